// The setup jobs' fixture: an install folder with a stub game that writes
// its folder and arguments, the program folder's settings file and language
// table, a configuration folder given with -ini as the game takes it, and
// the boxes shown, read back.
#pragma once

#include "core/framework/vekapp.h"
#include "platform/win/winbox.h"
#include "platform/win/windialog.h"
#include "platform/win/winregistry.h"
#include "setup/setup.h"
#include "testing/scratch.h"
#include "tools/strtab_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

// Runs whole setup jobs inside the test process and leaves their traces to be checked. SetUp
// builds a fresh folder tree for the test, and run feeds dialog steps and a command line to
// setupMain. What the job did is then read from this list of box texts, from the files, or through
// waitFor from what a started child wrote. The list is global because the box observer is a plain
// function without a user pointer, so SetUp must empty it.
inline std::vector<std::string> g_boxes;

inline void boxSeen(const char* text, const char*, uint32_t, int) { g_boxes.push_back(text); }

class SetupFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = drovak::testing::scratchDir(
        "jobs/" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Goes before the folders below are made, since they lie inside root_; an old game.txt would
    // also end waitFor at once.
    std::filesystem::remove_all(root_);
    // scratchDir takes a path below the scratch root, so the root and its slash are cut off,
    // leaving "jobs/<test>/install".
    program_ = drovak::testing::scratchDir(root_.substr(drovak::testing::scratchRoot().size() + 1) + "/install");
    config_ = root_ + "/config";
    std::filesystem::create_directories(config_);
    drovak::testing::writeText(program_ + "/" SETUP_INI_FILE,
                               "[DKSetup]\r\nLanguage=English\r\nBuild=9.87.6543\r\n");
    std::vector<StrTabEntry> texts = {{1, 0, "Drovak Setup"},  {2, 0, "Build %s"},    {10, 0, "Default"},
                                      {11, 0, "%d Hz"},        {500, 0, "no start"},  {502, 0, "game: %s"},
                                      {503, 0, "program: %s"}, {504, 0, "not found"}, {506, 0, "no script"},
                                      {600, 0, "profiles"},    {601, 0, "ghosts"},    {602, 0, "faces"}};
    for (int id = 1000; id <= 1032; ++id) texts.push_back({uint32_t(id), 0, "text " + std::to_string(id)});
    StrTabWriter w;
    w.header(0x10000);
    w.key(0x1234, 7);
    w.language("English");
    w.data(texts);
    ASSERT_TRUE(w.save((program_ + "/English.tbl").c_str()));
    gameOut_ = root_ + "/game.txt";
    // printf repeats its format for each argument, so "-shift" gives "<folder>|-shift|" and the
    // bounds between arguments stay visible.
    stub(program_ + "/" SETUP_GAME_PROGRAM, "printf '%s|' \"$PWD\" \"$@\" > \"" + gameOut_ + "\"\n");
    // A registered install folder would take the place of program_.
    winRegDeleteValue(SETUP_REG_KEY, SETUP_REG_INSTALL);
    g_boxes.clear();
    previous_ = winSetBoxObserver(boxSeen);
    winDialogClearScript();
  }
  void TearDown() override {
    winSetBoxObserver(previous_);
    winDialogClearScript();
  }

  static void stub(const std::string& path, const std::string& body) {
    drovak::testing::writeText(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
  }

  int run(const std::string& option, std::initializer_list<const char*> script = {}) {
    // Queued before setupMain, which runs the dialogs before it returns.
    for (const char* line : script) winDialogPushScript(line);
    VEKCommandLine cl;
    cl.Parse((option + " -ini " + config_).c_str());
    return setupMain(&cl, program_);
  }

  // A file a child writes, once it is there.
  static std::string waitFor(const std::string& path) {
    // Gives up after 600 waits of 50 ms, about 30 seconds.
    for (int i = 0; i < 600 && !std::filesystem::exists(path); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The shell creates the file before printf fills it, hence one more pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return drovak::testing::readText(path);
  }

  std::string root_, program_, config_, gameOut_;
  winBoxObserver previous_ = nullptr;
};
