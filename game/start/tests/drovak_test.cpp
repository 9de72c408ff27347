// Tests of the game program as a process: it runs headless on the demo data
// with a configuration folder of its own, "Quit" in "autoexec.gm" ends it
// with exit code 0, a second start while one runs leaves the running game's
// log alone, a wrong command line ends with a message, and so does a missing
// shared library or a missing mandatory export of it; a failed start-up ends
// with a failure status; a scripted race ends by itself and leaves a shot of
// the race; a key script that cannot be read ends the run.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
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
#include "testing/pngsize.h"
#include "testing/runprogram.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_gamelib.h"
#include "tools/mkdata/demodata_media.h"

namespace fs = std::filesystem;
using drovak::testing::pngSize;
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

// The start-up dialogs as a player meets them, headless (each answers its
// default button and says so on stderr): the first start asks for the
// language (two demo languages) and the hardware (no driver stored); the
// next start asks nothing; "-shift" asks both again; a failed start shows
// the failure report.
TEST(Drovak, StartupDialogsAtTheFirstStartWithShiftAndOnFailure) {
  // A per-user store of its own: nothing remembered yet.
  const std::string home = scratch() + "/dialogs-home";
  fs::remove_all(home);
  const char* before = std::getenv("DROVAK_CONFIG_HOME");
  const std::string kept = before ? before : "";
  setenv("DROVAK_CONFIG_HOME", home.c_str(), 1);
  const std::string language = "[dialog 104, default 1009]", hardware = "[dialog 104, default 1036]";
  const std::string config = configFolder("dialogs", "Quit\n");
  const struct {
    const char* name;
    std::vector<std::string> extra;
    bool asked;
  } starts[] = {{"first start", {}, true}, {"second start", {}, false}, {"with -shift", {"-shift"}, true}};
  for (const auto& s : starts) {
    std::vector<std::string> args = {"-ini", config};
    args.insert(args.end(), s.extra.begin(), s.extra.end());
    ProgramResult r = runGame(args);
    EXPECT_EQ(r.exitCode, 0) << s.name << "\n" << r.err;
    // Both answered with their default: OK takes English, Continue the driver.
    EXPECT_EQ(r.err.find(language + " Drovak -> 1") != std::string::npos, s.asked) << s.name << "\n" << r.err;
    EXPECT_EQ(r.err.find(hardware + " Drovak -> 1") != std::string::npos, s.asked) << s.name << "\n" << r.err;
  }
  writeText(config + "/" GM_CONFIG_GM, "Database = \"" DEMO_MODEL_DIR "/none.qv\"\n");
  ProgramResult failed = runGame({"-ini", config});
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_NE(failed.err.find("[dialog 107, default 1011] Vekstan Games -> 1"), std::string::npos) << failed.err;
  if (before) setenv("DROVAK_CONFIG_HOME", kept.c_str(), 1);
  else unsetenv("DROVAK_CONFIG_HOME");
}

// SIGTERM (as `timeout`, a service manager or a logout sends it), SIGINT
// (Ctrl+C) or SIGHUP (a closed terminal) while a start-up dialog waits for
// a person at a display, and while the failure report does: the game ends
// at once, without a start-up failure, exit 0.
// The display is SDL's offscreen driver, taken for a person's
// (DROVAK_HEADLESS=0): the dialogs are drawn and wait. The hardware dialog
// asks when no driver is stored: the first start (headless) remembered the
// language, its settings file is then removed.
TEST(Drovak, AQuitSignalEndsAWaitingStartUpDialogOrFailureReportAtOnce) {
  const std::string home = scratch() + "/quit-home";
  fs::remove_all(home);
  const char* before = std::getenv("DROVAK_CONFIG_HOME");
  const std::string kept = before ? before : "";
  setenv("DROVAK_CONFIG_HOME", home.c_str(), 1);
  const std::string config = configFolder("quitsignal", "Quit\n");
  ASSERT_EQ(runGame({"-ini", config}).exitCode, 0);
  const std::string script = readText(config + "/" GM_CONFIG_GM);
  const struct {
    const char* name;
    std::string configGm;
    const char* waits;  // on stderr or in the log once the dialog waits
    int signal;
  } cases[] = {
      {"hardware dialog", script, "_GM_INIT_HWDRIVER", SIGTERM},
      {"hardware dialog", script, "_GM_INIT_HWDRIVER", SIGINT},
      // A line that cannot be read fails the start-up at stage 20.
      {"failure report", script + "Set \"Inp_Sync\" x\n", "Start-up failed at stage 20", SIGHUP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", signal " + std::to_string(c.signal));
    fs::remove(config + "/" GM_SETTINGS_FILE);
    fs::remove(config + "/" GM_SETTINGS_FILE ".bak");
    fs::remove(config + "/" GM_LOG_FILE);  // the last case's log tells nothing of this one
    writeText(config + "/" GM_AUTOEXEC_GM, "");
    writeText(config + "/" GM_CONFIG_GM, c.configGm);
    setenv("DROVAK_HEADLESS", "0", 1);
    using Clock = std::chrono::steady_clock;
    Clock::time_point seen{}, signalled{};
    ProgramResult r = drovak::testing::runProgram(
        DROVAK_GAME_PROGRAM, {"-ini", config, "-debug", "8"}, scratch(), [&](int pid, const std::string& err) {
          const Clock::time_point now = Clock::now();
          if (seen == Clock::time_point{} &&
              (err.find(c.waits) != std::string::npos ||
               readText(config + "/" GM_LOG_FILE).find(c.waits) != std::string::npos))
            seen = now;
          // A second for the dialog to be up and waiting, then the signal.
          if (seen != Clock::time_point{} && signalled == Clock::time_point{} &&
              now - seen > std::chrono::seconds(1)) {
            kill(pid, c.signal);
            signalled = now;
          }
          if (now - (signalled != Clock::time_point{} ? signalled : seen) > std::chrono::seconds(60) &&
              seen != Clock::time_point{})
            kill(pid, SIGKILL);
        });
    const auto took = Clock::now() - signalled;
    setenv("DROVAK_HEADLESS", "1", 1);
    const std::string log = readText(config + "/" GM_LOG_FILE);
    ASSERT_NE(signalled, Clock::time_point{}) << r.err << log;
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_LT(took, std::chrono::seconds(20)) << "not at once";
    EXPECT_NE(r.err.find("quit signal " + std::to_string(c.signal) + ", closed"), std::string::npos) << r.err;
    if (std::string(c.name) == "hardware dialog") {
      EXPECT_EQ(r.err.find("Start-up failed"), std::string::npos) << r.err;
      EXPECT_EQ(log.find("Start-up failed"), std::string::npos) << log;
    }
  }
  if (before) setenv("DROVAK_CONFIG_HOME", kept.c_str(), 1);
  else unsetenv("DROVAK_CONFIG_HOME");
}
