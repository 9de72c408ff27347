// `make setup` without a display, as a process: scripts/run-game.sh --setup
// on a tree of the build's game and setup program presses the launcher's
// Play button by script; the launcher starts the game on the tree's
// configuration folder, as `make run` does, and the script ends it once its
// log shows it running.
#include "game/config/gm_config.h"
#include "testing/runprogram.h"
#include "testing/scratch.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

TEST(Dksetup, MakeSetupWithoutADisplayStartsTheGameFromTheLauncher) {
  const std::string scratch = drovak::testing::scratchDir("makesetup");
  const std::string tree = scratch + "/tree";
  fs::remove_all(tree);
  fs::create_directories(tree + "/apps/drovak");
  fs::create_symlink(DROVAK_GAME_PROGRAM, tree + "/apps/drovak/drovak");
  // The launcher's own folder is the build's, where the game lies beside it.
  fs::create_symlink(DROVAK_DKSETUP_PROGRAM, tree + "/apps/drovak/dksetup");
  fs::create_directory_symlink(DROVAK_DATA_DIR, tree + "/data");
  const char* display = std::getenv("DISPLAY");
  const std::string keptDisplay = display ? display : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  const drovak::testing::ProgramResult r = drovak::testing::runProgram(
      "/bin/sh", {std::string(std::getenv("DROVAK_SOURCE_DIR")) + "/scripts/run-game.sh", tree, "--setup"},
      scratch);
  if (display) setenv("DISPLAY", keptDisplay.c_str(), 1);
  const std::string log = drovak::testing::readText(tree + "/config/" GM_LOG_FILE);
  // The game the launcher started is gone when the script ends.
  const std::string said = "dksetup: started the game, pid ";
  const size_t at = r.out.find(said);
  const pid_t game = at == std::string::npos ? 0 : pid_t(std::atoi(r.out.c_str() + at + said.size()));
  if (game > 0 && ::kill(game, 0) == 0) {
    ::kill(game, SIGKILL);
    ADD_FAILURE() << "the game " << game << " still ran";
  }
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err << log;
  EXPECT_NE(r.out.find("dksetup: started the game, pid "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("the launcher started the game"), std::string::npos) << r.out;
  // The game ran on the tree's configuration folder, which the launcher passed on.
  EXPECT_NE(log.find("Drovak started"), std::string::npos) << log;
  EXPECT_NE(log.find(tree + "/config"), std::string::npos) << log;
}
