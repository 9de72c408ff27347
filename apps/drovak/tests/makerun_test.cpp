// `make run` without a display, as a process: scripts/run-game.sh on a tree
// of the build's game and demo data walks a player's road with the scripted
// keyboard and leaves the menu's and the race's frames beside the tree, and
// a screenshot taken by the race's key in the configuration folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "game/gm.h"
#include "testing/pngsize.h"
#include "testing/runprogram.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_media.h"
#include "ui/menus/ui_mainmenu.h"
#include "ui/menus/ui_singlerace.h"

namespace fs = std::filesystem;

namespace {

using drovak::testing::pngSize;
using drovak::testing::ProgramResult;
using drovak::testing::readText;
using drovak::testing::runProgram;
using drovak::testing::writeText;

std::string scratch() { return drovak::testing::scratchDir("makerun"); }

}  // namespace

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
  // F7 in the race: a new numbered screenshot, named by the script.
  EXPECT_NE(log.find("-keys: step 10, the focus on item"), std::string::npos) << log;
  const std::string said = "the screenshot key's file is ";
  const size_t named = r.out.find(said);
  ASSERT_NE(named, std::string::npos) << r.out;
  const std::string shot = r.out.substr(named + said.size(), r.out.find('\n', named) - named - said.size());
  EXPECT_NE(shot.find("/Screenshots/Shot"), std::string::npos) << shot;
  EXPECT_NE(log.find("/Screenshots/" + shot.substr(shot.rfind('/') + 1) + " was saved"), std::string::npos)
      << shot << "\n"
      << log;
}
