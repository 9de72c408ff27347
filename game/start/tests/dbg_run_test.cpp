// The debug tools in the running game, a process run headless on the demo
// data with a scripted keyboard: the race's screenshot key on the player's
// road from the main menu writes the next free numbered file of the
// configuration folder's "Screenshots" (an earlier run's file stays); in
// developer mode a typed "I" frees the camera, Left turns it (the frames
// before and after differ across the view) and "F" steps one frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "game/start/gm_start.h"
#include "game/start/gm_start_local.h"
#include "modeldb/pictures/tga.h"
#include "testing/framework.h"
#include "testing/runprogram.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"

namespace fs = std::filesystem;
using drovak::testing::ProgramResult;
using drovak::testing::readText;
using drovak::testing::writeText;

namespace {

std::string scratch() { return drovak::testing::scratchDir("dbgrun"); }

ProgramResult runGame(const std::vector<std::string>& args) {
  return drovak::testing::runProgram(DROVAK_GAME_PROGRAM, args, scratch());
}

// A configuration folder with the demo data's config.gm after lines of the
// test's own (the log kept open after the start-up).
std::string configFolder(const std::string& name, const std::string& lines) {
  const std::string dir = scratch() + "/" + name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  writeText(dir + "/" GM_CONFIG_GM,
            "Debuglevel = 5\n" + lines + readText(std::string(gmcDataFolder()) + "/" GM_CONFIG_GM));
  // As `make run` starts a new folder: the demo data's user settings, which
  // name the profile the first start makes.
  fs::copy_file(std::string(gmcDataFolder()) + "/" DEMO_USER_SETTINGS_FILE, dir + "/" GM_SETTINGS_FILE);
  return dir;
}

std::string shotPath(const std::string& config, int n) {
  char name[32];
  std::snprintf(name, sizeof name, "/Shot%04d.tga", n);
  return config + "/" GM_SHOT_FOLDER + name;
}

// The share of pixels whose colour differs by more than a little between
// two pictures of one size; -1 when either cannot be read or the sizes differ.
double changedShare(const std::string& a, const std::string& b) {
  drovak::testing::Framework io;
  if (!io.start({.parts = drovak::testing::Parts::kFramework | drovak::testing::Parts::kData})) return -1;
  tgaHEADER ha{}, hb{};
  imIMAGE* ia = tgaLoadImage(a.c_str(), &ha);
  imIMAGE* ib = tgaLoadImage(b.c_str(), &hb);
  double share = -1;
  if (ia && ib && ia->width == ib->width && ia->height == ib->height && ia->width > 0) {
    size_t changed = 0;
    const size_t n = size_t(ia->width) * size_t(ia->height);
    for (size_t i = 0; i < n; ++i) {
      const imPIXEL& p = ia->pixels[i];
      const imPIXEL& q = ib->pixels[i];
      const float d = std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
      if (d > 0.06f) ++changed;
    }
    share = double(changed) / double(n);
  }
  imDestroyImage(ia);
  imDestroyImage(ib);
  return share;
}

}  // namespace

// A player's road as `make run` takes it headless (Single race, Race), then
// F7 in the race: the shot is the next number whose file does not exist.
TEST(DebugTools, TheScreenshotKeyWritesTheNextFreeNumberedFile) {
  const std::string config = configFolder("shot", "");
  fs::create_directories(config + "/" GM_SHOT_FOLDER);
  writeText(shotPath(config, 1), "an earlier run's shot");
  ProgramResult r = runGame({"-ini", config, "-keys", "3 tab tab tab enter 2 enter 3 f7 1", "-drive", "8"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string log = readText(config + "/" GM_LOG_FILE);
  EXPECT_EQ(readText(shotPath(config, 1)), "an earlier run's shot");
  EXPECT_NE(log.find("File " + shotPath(config, 2) + " was saved"), std::string::npos) << log;
  drovak::testing::Framework io;
  ASSERT_TRUE(io.start({.parts = drovak::testing::Parts::kFramework | drovak::testing::Parts::kData}));
  tgaHEADER header{};
  imIMAGE* image = tgaLoadImage(shotPath(config, 2).c_str(), &header);
  ASSERT_NE(image, nullptr) << log;
  EXPECT_EQ(image->width, 800);  // the headless display mode
  EXPECT_EQ(image->height, 600);
  imDestroyImage(image);
  // The earlier shot and the new one, nothing left beside them.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(fs::path(shotPath(config, 2)).parent_path()))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Shot0001.tga", "Shot0002.tga"}));
}

// Developer mode: "I" typed in the race frees the camera (and freezes the
// game), Left turns it a quarter round in one frame ("ZeroAngle" 4500 a
// second, 20 ms a frame), "F" steps one frame; F7 takes the frames. A
// "ZeroSpeed" of 0 keeps the camera in place while it turns (the key script
// holds the throttle, Up, from the race's start).
TEST(DebugTools, IFreesTheCameraLeftTurnsItAndFSteps) {
  const std::string config =
      configFolder("camera", "Set \"FixedTime\" 20\nSet \"ZeroAngle\" 4500\nSet \"ZeroSpeed\" 0\n");
  ProgramResult r = runGame(
      {"-ini", config, "-dev", "-map", DEMO_TEST_DB, "-keys", "8 f7 1 i 1 f7 1 f7 1 left 1 f7 1 f 1 f7 1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string log = readText(config + "/" GM_LOG_FILE);
  EXPECT_NE(log.find("Debug camera: free"), std::string::npos) << log;
  EXPECT_NE(log.find("Debug camera: one frame"), std::string::npos) << log;
  for (int n = 1; n <= 5; ++n) ASSERT_TRUE(fs::exists(shotPath(config, n))) << n << "\n" << log;
  // Frozen with the free camera standing: two frames a second apart alike.
  const double standing = changedShare(shotPath(config, 2), shotPath(config, 3));
  EXPECT_GE(standing, 0.0);
  EXPECT_LT(standing, 0.01);
  // The turn: much of the view changed.
  EXPECT_GT(changedShare(shotPath(config, 3), shotPath(config, 4)), 0.2);
}
