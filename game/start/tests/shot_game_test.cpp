// The player's screenshots read back: the game in-process headless on the
// demo test level (OpenGL through llvmpipe), a frame of the race read from
// the device, then TGA and picture shots of it. An earlier run's Shot0001
// stays; the run's shots take the next free numbers across both modes, each
// file the frame's size with the frame's pixels, its top row the frame's
// top row; a mode that is neither writes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "game/gm.h"
#include "game/start/gm_start_testface.h"
#include "modeldb/pictures/pxa.h"
#include "modeldb/pictures/tga.h"
#include "platform/win/winpath.h"
#include "testing/frameprobe.h"
#include "testing/gamerig.h"
#include "tools/mkdata/demodata.h"

namespace {

constexpr int32_t kGiveUp = 3000;  // frames, should the map never come up
constexpr int32_t kRaceFrames = 30;
constexpr char kEarlier[] = "an earlier run's shot";

struct Point {
  int32_t x, y;
  uint32_t frame;  // 0x00RRGGBB
  uint32_t tga = 0, pxa = 0;
};

struct Seen {
  bool taken = false;
  int32_t width = 0, height = 0;
  int32_t tgaFirst = 0, tgaSecond = 0, pxa = 0, otherMode = -1;
  std::string folder;
  std::vector<std::string> files;
  std::string earlierAfter;
  int32_t tgaWidth = 0, tgaHeight = 0, pxaWidth = 0, pxaHeight = 0;
  std::vector<Point> points;
};

std::string readAll(const std::string& path) {
  std::string text;
  if (FILE* f = winFopen(path.c_str(), "rb")) {
    char buffer[256];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

void takeShots(Seen& s) {
  gmFRAME frame;
  if (!gmdReadFrame(&frame)) return;
  s.taken = true;
  s.width = frame.width;
  s.height = frame.height;
  s.folder = gmdScreenshotFolder();
  std::filesystem::remove_all(s.folder);  // an earlier run of this test's
  winMkdirs(s.folder.c_str());
  winWriteFileAtomic((s.folder + "/Shot0001.tga").c_str(), kEarlier, sizeof kEarlier - 1);
  _gmdResetShots();
  s.tgaFirst = gmdSaveScreenshot(GM_SHOT_TGA);
  s.tgaSecond = gmdSaveScreenshot(GM_SHOT_TGA);
  s.pxa = gmdSaveScreenshot(GM_SHOT_PXA);
  s.otherMode = gmdSaveScreenshot(1);
  std::vector<winDIRENTRY> entries;
  winListDir(s.folder.c_str(), &entries);
  for (const winDIRENTRY& e : entries) s.files.push_back(e.name);
  std::sort(s.files.begin(), s.files.end());
  s.earlierAfter = readAll(s.folder + "/Shot0001.tga");

  tgaHEADER header{};
  imIMAGE* tga = tgaLoadImage((s.folder + "/Shot0003.tga").c_str(), &header);
  pxaPICTURE* pxa = pxaLoadPicture((s.folder + "/Shot0004.pxa").c_str());
  if (tga) {
    s.tgaWidth = tga->width;
    s.tgaHeight = tga->height;
  }
  if (pxa) {
    s.pxaWidth = static_cast<int32_t>(pxa->header.width);
    s.pxaHeight = static_cast<int32_t>(pxa->header.height);
  }
  // The top and bottom rows' middles, and a quarter in from a corner.
  const int32_t xs[] = {frame.width / 2, frame.width / 2, frame.width / 4};
  const int32_t ys[] = {2, frame.height - 3, frame.height / 4};
  for (size_t i = 0; i < std::size(xs); ++i) {
    Point p{xs[i], ys[i], frame.at(xs[i], ys[i])};
    // The TGA reader's image keeps the bottom row first; a picture keeps
    // its top row first.
    if (tga && tga->width == frame.width && tga->height == frame.height)
      p.tga = drovak::testing::pictureWord(*imPixelAt(tga, p.x, tga->height - 1 - p.y));
    if (pxa && s.pxaWidth == frame.width && s.pxaHeight == frame.height) {
      imPIXEL px{};
      pxaGetImPixel(pxa, p.x, p.y, 0, &px);
      p.pxa = drovak::testing::pictureWord(px);
    }
    s.points.push_back(p);
  }
  imDestroyImage(tga);
  pxaDestroyImage(pxa);
}

TEST(ShotGame, ScreenshotsReadBackAsTheFrameInNumberOrder) {
  Seen s;
  int32_t frames = 0, raceFrames = 0;
  drovak::testing::GameRigOptions options;
  options.scratch = "shots";
  options.map = DEMO_TEST_DB;
  const drovak::testing::GameRun run = drovak::testing::runGame(options, [&](inp8Script&) {
    if (++frames > kGiveUp || s.taken) {
      drovak::testing::closeGame();
      return;
    }
    if (drovak::testing::gameBusy() || ++raceFrames < kRaceFrames) return;
    takeShots(s);
    drovak::testing::closeGame();
  });
  EXPECT_EQ(run.rc, 0) << run.log;
  ASSERT_TRUE(s.taken) << run.log;
  EXPECT_EQ(s.tgaFirst, 1);
  EXPECT_EQ(s.tgaSecond, 1);
  EXPECT_EQ(s.pxa, 1);
  EXPECT_EQ(s.otherMode, 0);
  // The earlier Shot0001 stays; the numbers go on across the modes; no
  // temporary file is left.
  EXPECT_EQ(s.files, (std::vector<std::string>{"Shot0001.tga", "Shot0002.tga", "Shot0003.tga", "Shot0004.pxa"}));
  EXPECT_EQ(s.earlierAfter, kEarlier);
  EXPECT_EQ(s.tgaWidth, s.width);
  EXPECT_EQ(s.tgaHeight, s.height);
  EXPECT_EQ(s.pxaWidth, s.width);
  EXPECT_EQ(s.pxaHeight, s.height);
  ASSERT_EQ(s.points.size(), 3u);
  // Sky above, ground below: a picture upside down would not match.
  EXPECT_NE(s.points[0].frame, s.points[1].frame);
  for (const Point& p : s.points) {
    EXPECT_EQ(p.tga, p.frame) << p.x << "," << p.y;
    EXPECT_EQ(p.pxa, p.frame) << p.x << "," << p.y;
  }
}

}  // namespace
