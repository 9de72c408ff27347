// Tests of the game program as a process: it runs headless on the demo data
// with a configuration folder of its own, "Quit" in "autoexec.gm" ends it
// with exit code 0, a second start while one runs leaves the running game's
// log alone, a wrong command line ends with a message, and so does a missing
// shared library or a missing mandatory export of it; a failed start-up ends
// with a failure status; a scripted race ends by itself and leaves a shot of
// the race; `make run` without a display plays the intro and the menu music
// and walks a player's road to a race with the scripted keyboard, leaving the
// menu's and the race's frames; a key script that cannot be read ends the
// run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/framework/vekcfg.h"
#include "game/start/gm_start_local.h"
#include "gamelib/vekgame.h"
#include "platform/win/winlock.h"
#include "testing/runprogram.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_gamelib.h"
#include "tools/mkdata/demodata_media.h"
#include "ui/menus/ui_mainmenu.h"
#include "ui/menus/ui_singlerace.h"

namespace fs = std::filesystem;
using drovak::testing::ProgramResult;
using drovak::testing::runProgram;

namespace {

using drovak::testing::readText;
using drovak::testing::writeText;

std::string scratch() { return drovak::testing::scratchDir("game"); }

ProgramResult runGame(const std::vector<std::string>& args) {
  return runProgram(DROVAK_GAME_PROGRAM, args, scratch());
}

// A configuration folder of its own: the command file given and, unless the
// demo data's is to be read, a config.gm (the car tuning in the settings
// folder and the textures of the database's car prototypes are needed at
// start-up).
std::string configFolder(const std::string& name, const std::string& autoexec, bool ownConfigGm = true) {
  std::string dir = scratch() + "/" + name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  if (ownConfigGm)
    writeText(dir + "/" GM_CONFIG_GM, "Database = \"" DEMO_MODEL_DIR "/" DEMO_MAIN_DB
                                      "\"\nTexturepath = \"" DEMO_TEXTURE_DIR "\"\nScriptPath = \"" DEMO_SCRIPT_DIR
                                      "\"\nSettingsPath = \"" DEMO_SLIDER_DIR "\"\n" DEMO_CONFIG_PROFILE_LINES);
  writeText(dir + "/" GM_AUTOEXEC_GM, autoexec);
  return dir;
}

// A PNG's width and height (IHDR's, big-endian at bytes 16 and 20); 0, 0
// when the file is no PNG.
std::pair<uint32_t, uint32_t> pngSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> head(24);
  const std::vector<uint8_t> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size())) ||
      !std::equal(signature.begin(), signature.end(), head.begin()))
    return {0, 0};
  auto word = [&](size_t at) {
    return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 | uint32_t(head[at + 2]) << 8 | head[at + 3];
  };
  return {word(16), word(20)};
}

}  // namespace

TEST(Drovak, QuitInAutoexecEndsWithZero) {
  const std::string config = configFolder("quit", "Quit\n");
  ProgramResult r = runGame({"-ini", config});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string log = readText(config + "/" GM_LOG_FILE);
  EXPECT_NE(log.find("Loading " GM_AUTOEXEC_GM), std::string::npos) << log;
  EXPECT_EQ(log.find("Start-up failed"), std::string::npos) << log;
  // The settings file is written at every normal end.
  EXPECT_TRUE(fs::exists(config + "/" GM_SETTINGS_FILE));
}

// What `make run` does: the demo data the build wrote, its config.gm, and a
// configuration folder that holds only the command file.
TEST(Drovak, RunsOnTheDemoDataOfTheBuild) {
  const std::string config = configFolder("demo", "Quit\n", false);
  ProgramResult r = runGame({"-ini", config});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string log = readText(config + "/" GM_LOG_FILE);
  EXPECT_NE(log.find("Loading " GM_AUTOEXEC_GM), std::string::npos) << log;
  EXPECT_EQ(log.find("Start-up failed"), std::string::npos) << log;
}

// The running game holds the instance lock (here: this test); a second start
// ends with 0 before it opens, and so truncates, the log.
TEST(Drovak, SecondInstanceLeavesTheRunningGamesLogIntact) {
  const std::string config = configFolder("second", "Quit\n");
  const std::string running = "the running game's log\n";
  writeText(config + "/" GM_LOG_FILE, running);
  ASSERT_TRUE(winAcquireInstanceLock(GM_INSTANCE_LOCK));
  ProgramResult r = runGame({"-ini", config});
  winReleaseInstanceLock(GM_INSTANCE_LOCK);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("Current instance canceled"), std::string::npos) << r.err;
  EXPECT_EQ(readText(config + "/" GM_LOG_FILE), running);
  EXPECT_FALSE(fs::exists(config + "/" GM_SETTINGS_FILE));
  // Once the lock is free the game starts as usual.
  r = runGame({"-ini", config});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(readText(config + "/" GM_LOG_FILE), running);
}

// What `make run` does headless: the demo race map with a scripted race of
// two seconds. The game holds the throttle from the start, closes by itself
// and leaves the frame on screen in the -shot file, a PNG of the display
// mode (800 x 600: the hardware choice's first size the headless display has).
TEST(Drovak, AScriptedRaceEndsByItselfWithAShotOfTheRace) {
  const std::string config = configFolder("drive", "", false);
  // The log stays open after the start-up.
  writeText(config + "/" GM_CONFIG_GM,
            "Debuglevel = 5\n" + readText(std::string(gmcDataFolder()) + "/" GM_CONFIG_GM));
  const std::string shot = config + "/race.png";
  ProgramResult r = runGame({"-ini", config, "-dev", "-map", DEMO_TEST_DB, "-drive", "2", "-shot", shot});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string log = readText(config + "/" GM_LOG_FILE);
  EXPECT_NE(log.find("-drive: the scripted race is over"), std::string::npos) << log;
  // A car left alone stands on its marker; two seconds of throttle from rest
  // take it metres down the level (some 8 m: the engine pulls 6 m/s^2 from
  // rest, still 2 at the top speed).
  const size_t went = log.find("-drive: the player's car went ");
  ASSERT_NE(went, std::string::npos) << log;
  EXPECT_GT(std::atof(log.c_str() + went + std::strlen("-drive: the player's car went ")), 2.0) << log;
  EXPECT_EQ(pngSize(shot), std::make_pair(800u, 600u)) << shot;
}

// `make run` without a display: scripts/run-game.sh on a tree of the build's
// game and demo data walks a player's road (no -dev) with the scripted
// keyboard. The intro plays its two parts, the main menu comes with a demo
// track playing and its frame is saved; three Tabs put the focus on Single
// race, Enter opens its screen with the Race button focused, Enter loads the
// beach, and the throttle is held for two seconds of race; the script ends
// with both frames (800 x 600) beside the tree.
TEST(Drovak, MakeRunWithoutADisplayWalksThePlayersRoadToARace) {
  const std::string tree = scratch() + "/tree";
  fs::remove_all(scratch() + "/menu-frame.png");
  fs::remove_all(scratch() + "/race-frame.png");
  fs::remove_all(tree);
  fs::create_directories(tree + "/apps/drovak");
  fs::create_symlink(DROVAK_GAME_PROGRAM, tree + "/apps/drovak/drovak");
  fs::create_directory_symlink(gmcDataFolder(), tree + "/data");
  // The log stays open after the start-up.
  writeText(tree + "/config/" GM_CONFIG_GM,
            "Debuglevel = 5\n" + readText(std::string(gmcDataFolder()) + "/" GM_CONFIG_GM));
  const char* display = std::getenv("DISPLAY");
  const std::string keptDisplay = display ? display : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  ProgramResult r = runProgram(
      "/bin/sh", {std::string(std::getenv("DROVAK_SOURCE_DIR")) + "/scripts/run-game.sh", tree}, scratch());
  if (display) setenv("DISPLAY", keptDisplay.c_str(), 1);
  const std::string log = readText(tree + "/config/" GM_LOG_FILE);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err << log;
  EXPECT_EQ(log.find("are for the developer mode"), std::string::npos) << log;
  EXPECT_NE(log.find("Intro: " DEMO_INTRO_VIDEO ", 2 parts"), std::string::npos) << log;
  const size_t music = log.find("Music: ");
  ASSERT_NE(music, std::string::npos) << log;
  // With Sound/Snd_Style unset the first style is 0 or 1 at random: one of
  // the demo tracks.
  const std::string line = log.substr(music, log.find('\n', music) - music);
  const bool demoTrack = std::any_of(std::begin(kDemoMusic), std::end(kDemoMusic), [&](const DemoChord& c) {
    return line.find(std::string(DEMO_MUSIC_DIR "/") + c.file) != std::string::npos;
  });
  EXPECT_TRUE(demoTrack) << line;
  EXPECT_EQ(line.find("not running"), std::string::npos) << line;
  // Enter went with the focus on Single race (step 6), then on the Race
  // button of its screen (step 8); the beach loaded by its track's map name.
  EXPECT_NE(log.find("-keys: step 6, the focus on item " + std::to_string(UI_MAIN_MENU_SINGLE)), std::string::npos)
      << log;
  EXPECT_NE(log.find("-keys: step 8, the focus on item " + std::to_string(UI_RACE_ACTION)), std::string::npos)
      << log;
  EXPECT_NE(log.find("Loading map " DEMO_LEVEL_MODEL), std::string::npos) << log;
  EXPECT_NE(log.find("-drive: the scripted race is over"), std::string::npos) << log;
  const size_t went = log.find("-drive: the player's car went ");
  ASSERT_NE(went, std::string::npos) << log;
  EXPECT_GT(std::atof(log.c_str() + went + std::strlen("-drive: the player's car went ")), 1.0) << log;
  for (const char* frame : {"menu-frame.png", "race-frame.png"})
    EXPECT_EQ(pngSize(scratch() + "/" + frame), std::make_pair(800u, 600u)) << frame << "\n" << r.out;
}

// A key script with a word that is no step ends the run at once, with an
// error that names the word.
TEST(Drovak, AKeyScriptThatCannotBeReadEndsTheRun) {
  const std::string config = configFolder("badkeys", "", false);
  writeText(config + "/" GM_CONFIG_GM,
            "Debuglevel = 5\n" + readText(std::string(gmcDataFolder()) + "/" GM_CONFIG_GM));
  ProgramResult r = runGame({"-ini", config, "-dev", "-keys", "tab fly enter"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string log = readText(config + "/" GM_LOG_FILE);
  EXPECT_NE(log.find("-keys: \"fly\" is no key name"), std::string::npos) << log;
  EXPECT_NE(log.find("the key script cannot be read; the game closes"), std::string::npos) << log;
  EXPECT_EQ(log.find("-keys: step"), std::string::npos) << "no key was pressed\n" << log;
}

TEST(Drovak, QuoteInAnArgumentIsRefused) {
  ProgramResult r = runGame({"-ini", "a\"b"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("double quote"), std::string::npos) << r.err;
}

// The library the environment names: the build's own, a missing file, and a
// library without the mandatory VEKGameInitLang.
TEST(Drovak, StartUpWithAndWithoutTheLibrary) {
  const struct {
    const char* name;
    const char* library;  // null: the build's own
    int exitCode;
    const char* text;  // in the log or on stderr
  } cases[] = {
      {"library", nullptr, 0, "Language: English"},
      {"nolibrary", "/nonexistent/" VEKGAME_LIBRARY, 1, "The dynamic link library VEKGame20.dll can't be load"},
      {"noexport", DROVAK_VEKGAME_STUB, VEK_EXIT_FATAL, "missing run-time function _VEKGameInitLang@8"},
  };
  for (const auto& c : cases) {
    const std::string config = configFolder(c.name, "Quit\n");
    if (c.library) setenv(GM_DLL_PATH_ENV, c.library, 1);
    else unsetenv(GM_DLL_PATH_ENV);
    ProgramResult r = runGame({"-ini", config});
    unsetenv(GM_DLL_PATH_ENV);
    const std::string log = readText(config + "/" GM_LOG_FILE);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.err << log;
    const bool told = log.find(c.text) != std::string::npos || r.err.find(c.text) != std::string::npos;
    EXPECT_TRUE(told) << c.name << "\n" << r.err << log;
    if (c.exitCode == 0) {
      EXPECT_EQ(log.find("Start-up failed"), std::string::npos) << log;
    }
  }
}

// A failed start-up ends with a non-zero status (its code, 531, does not fit
// one byte: 1), after a report that names the code with its text.
TEST(Drovak, AFailedStartUpEndsWithAFailureStatus) {
  const std::string config = configFolder("failed", "Quit\n");
  writeText(config + "/" GM_CONFIG_GM, "Database = \"" DEMO_MODEL_DIR "/none.qv\"\n");
  ProgramResult r = runGame({"-ini", config});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("Error code: 531\nThe model database cannot be loaded."), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("???"), std::string::npos) << r.err;
  EXPECT_EQ(gmExitStatus(531), 1);
  EXPECT_EQ(gmExitStatus(0), 0);
  EXPECT_EQ(gmExitStatus(-1), 1);
  EXPECT_EQ(gmExitStatus(200), 200);
}
