// The setup program as a user starts it, in processes of its own: the
// program copied into an install folder fixture beside a stub game, with
// the settings file, table and documentation the demo data builder wrote
// beside the built program. The files' contract: every string id the
// program shows is in the table.
#include "core/framework/vek.h"
#include "core/framework/vekstr.h"
#include "platform/win/windialog.h"
#include "setup/setup.h"
#include "testing/runprogram.h"
#include "testing/scratch.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using drovak::testing::readText;
using drovak::testing::scratchDir;
using drovak::testing::writeText;

namespace {

const fs::path kBuilt = fs::path(DROVAK_DKSETUP_PROGRAM).parent_path();

// Runs a shell command line; its exit status and standard output.
int runShell(const std::string& line, std::string* out) {
  FILE* p = ::popen(line.c_str(), "r");
  if (!p) return -1;
  char buf[512];
  size_t n;
  out->clear();
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
  const int status = ::pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string shellQuoted(const std::string& s) { return "'" + s + "'"; }

class DksetupProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = scratchDir("program");
    fs::remove_all(root_);
    install_ = scratchDir("program/install");
    config_ = scratchDir("program/config");
    for (const char* f : {SETUP_INI_FILE, "English." SETUP_TABLE_EXT, SETUP_DOCS_FILE}) {
      fs::create_directories(fs::path(install_ + "/" + f).parent_path());
      fs::copy_file(kBuilt / f, install_ + "/" + f);
    }
    fs::copy_file(DROVAK_DKSETUP_PROGRAM, install_ + "/dksetup");
    out_ = root_ + "/game.txt";
    writeText(install_ + "/" SETUP_GAME_PROGRAM,
              "#!/bin/sh\nprintf '%s|' \"$PWD\" \"$@\" > " + shellQuoted(out_) + "\n");
    ::chmod((install_ + "/" SETUP_GAME_PROGRAM).c_str(), 0755);
  }

  int run(const std::string& args, const std::string& script, std::string* out) {
    return runShell("cd / && DKSETUP_SCRIPT=" + shellQuoted(script) + " " + shellQuoted(install_ + "/dksetup") +
                        " " + args + " -ini " + shellQuoted(config_) + " 2>&1",
                    out);
  }

  std::string root_, install_, config_, out_;
};

}  // namespace

TEST(DksetupFiles, EveryTextTheProgramShowsIsInTheTable) {
  const setupINI ini = setupReadIni(kBuilt.string());
  EXPECT_EQ(ini.language, "English");
  EXPECT_EQ(ini.build.rfind("1.00.", 0), 0u) << ini.build;
  vekSTRTABLE* table = vekLoadTable((kBuilt / ("English." SETUP_TABLE_EXT)).c_str());
  ASSERT_NE(table, nullptr);
  // Captions, formats, failures and progress texts; then every control of the four dialogs.
  std::vector<int32_t> ids = {1, 2, 10, 11, 600, 601, 602};
  for (int32_t id = 500; id <= 508; ++id) ids.push_back(id);
  for (int32_t d = 101; d <= 104; ++d) {
    const winDLGTEMPLATE* t = setupFindTemplate(d);
    ASSERT_NE(t, nullptr);
    for (int32_t i = 0; i < t->count; ++i)
      if (t->items[i].textId) ids.push_back(t->items[i].textId);
  }
  for (int32_t id = 1000; id <= 1032; ++id) ids.push_back(id);
  for (int32_t id : ids) EXPECT_TRUE(vekHasString(table, uint32_t(id), 0)) << id;
  // The formats take one value each.
  EXPECT_NE(std::string(_vekGetString(table, 2)).find("%s"), std::string::npos);
  EXPECT_NE(std::string(_vekGetString(table, 11)).find("%d"), std::string::npos);
  vekFreeTable(table);
  EXPECT_NE(readText((kBuilt / SETUP_DOCS_FILE).string()).find("<html>"), std::string::npos);
}

TEST_F(DksetupProgram, WithoutAnOptionItEndsAtOnce) {
  std::string out;
  EXPECT_EQ(run("", "press 1000", &out), 0);
  EXPECT_EQ(out, "");
  EXPECT_FALSE(fs::exists(out_));
}

TEST_F(DksetupProgram, PlayStartsTheGameAndSaysWhich) {
  std::string out;
  ASSERT_EQ(run("-startup", "press 1000", &out), 0) << out;
  EXPECT_EQ(out.rfind("dksetup: started the game, pid ", 0), 0u) << out;
  for (int i = 0; i < 400 && !fs::exists(out_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(readText(out_), fs::canonical(install_).string() + "|-ini|" + config_ + "|");
}

TEST_F(DksetupProgram, EditorRewritesTheConfigurationFoldersScript) {
  writeText(config_ + "/config.gm", "Set \"VIDEO_VSync\" 0\nSet \"NET_Init\" 1 # network\n");
  std::string out;
  ASSERT_EQ(run("-config", "check 1019 1;check 1024 0;press 1014", &out), 0) << out;
  EXPECT_EQ(readText(config_ + "/config.gm"), "Set \"VIDEO_VSync\" 1\r\nSet \"NET_Init\" 0 # network\r\n");
}

TEST_F(DksetupProgram, SilentRemovalLeavesTheScript) {
  writeText(config_ + "/config.gm", "PlayerPath = \"./Players\"\n");
  for (const char* f : {"Drovak.vek", "Drovak.vek.bak", "game_dbg.log", "Players/x.scp"})
    writeText(config_ + "/" + f, "x");
  std::string out;
  ASSERT_EQ(run("-installall", "", &out), 0) << out;
  for (const char* f : {"Drovak.vek", "Drovak.vek.bak", "game_dbg.log", "Players/x.scp"})
    EXPECT_FALSE(fs::exists(config_ + "/" + f)) << f;
  EXPECT_TRUE(fs::exists(config_ + "/config.gm"));
}

// A quit signal (SIGTERM as `timeout` or a logout sends it, SIGINT as
// Ctrl+C does, SIGHUP as a closed terminal does) while a dialog waits for a
// person at a display (SDL's offscreen driver taken for one): the program
// ends at once with exit 0; nothing removed, written or started.
TEST_F(DksetupProgram, AQuitSignalEndsTheWaitingDialogAtOnce) {
  const struct {
    const char* job;
    int signal;
  } cases[] = {{"-uninstall", SIGTERM}, {"-config", SIGINT}, {"-install", SIGHUP}};
  for (const char* f : {"Drovak.vek", "Drovak.vek.bak", "game_dbg.log"}) writeText(config_ + "/" + f, "x");
  writeText(config_ + "/config.gm", "Set \"VIDEO_VSync\" 0\n");
  setenv("DROVAK_HEADLESS", "0", 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.job) + ", signal " + std::to_string(c.signal));
    const drovak::testing::FolderBytes config = drovak::testing::folderBytes(config_),
                                       install = drovak::testing::folderBytes(install_);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point signalled{};
    const drovak::testing::ProgramResult r = drovak::testing::runProgram(
        install_ + "/dksetup", {c.job, "-ini", config_}, root_, [&](int pid, const std::string&) {
          const Clock::time_point now = Clock::now();
          // The dialog is up and waiting well within two seconds.
          if (signalled == Clock::time_point{} && now - start > std::chrono::seconds(2)) {
            kill(pid, c.signal);
            signalled = now;
          }
          if (now - start > std::chrono::seconds(60)) kill(pid, SIGKILL);
        });
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_LT(Clock::now() - signalled, std::chrono::seconds(10)) << "not at once";
    EXPECT_NE(r.err.find("quit signal " + std::to_string(c.signal) + ", closed"), std::string::npos) << r.err;
    EXPECT_EQ(drovak::testing::folderChanges(config, drovak::testing::folderBytes(config_)), "");
    EXPECT_EQ(drovak::testing::folderChanges(install, drovak::testing::folderBytes(install_)), "");
    EXPECT_FALSE(fs::exists(out_)) << "the game was started";
  }
  setenv("DROVAK_HEADLESS", "1", 1);
}
