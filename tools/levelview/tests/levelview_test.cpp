// The whole chain on the headless OpenGL device: the demo data written with
// the builder, the level read through the QV reader, converted, placed and
// drawn by the static scene renderer at 640x480, checked by probes of the
// frame read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"
#include "testing/scratch.h"
#include "tools/levelview/levelview.h"
#include "tools/mkdata/demodata.h"

namespace {

using levelview::kHeight;
using levelview::kWidth;

int channel(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }
int distance(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int s : {0, 8, 16}) worst = std::max(worst, std::abs(channel(a, s) - channel(b, s)));
  return worst;
}

class LevelView : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_data = drovak::testing::scratchPath("levelview");
    // The builder needs the framework and the data readers; the view starts its own.
    vekSetStartupFlags(0);
    ASSERT_EQ(vekInit("levelview data"), 1);
    ASSERT_EQ(tioInit(), 1);
    const bool written = mkdataWriteAll(g_data.c_str());
    tioTerm(0);
    vekTerm();
    ASSERT_TRUE(written);
  }
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ASSERT_TRUE(view.open(g_data.c_str())) << "the level did not load, or no headless OpenGL device";
    view.orbit(46.0f);
  }
  // A world point's pixel, which must lie on the screen.
  uint32_t at(const r3dV& p) {
    int32_t x = -1, y = -1;
    EXPECT_TRUE(view.project(p, &x, &y));
    EXPECT_TRUE(x >= 0 && x < kWidth && y >= 0 && y < kHeight) << x << "," << y;
    return view.pixel(x, y);
  }
  static std::string g_data;
  levelview::View view;
};
std::string LevelView::g_data;

TEST_F(LevelView, TheLevelItsParticleAndItsCaptionAreDrawn) {
  ASSERT_TRUE(view.frame(0.1f, true));
  // Sky: the clear colour above the horizon.
  EXPECT_LE(distance(view.pixel(kWidth / 2, 60), DEMO_COLOUR_SKY), 4) << std::hex << view.pixel(kWidth / 2, 60);
  // Ground: the light sand texture in front of the camera, near grey-white.
  const uint32_t ground = at(r3dV{6.0f, 0.0f, 14.0f});
  EXPECT_GT(distance(ground, DEMO_COLOUR_SKY), 40) << std::hex << ground;
  for (int s : {0, 8, 16}) EXPECT_GE(channel(ground, s), 0xB0) << std::hex << ground;
  // Wall: brick-textured, far from the sky and from the ground's brightness in its dark bricks.
  const uint32_t wall = at(r3dV{2.0f, DEMO_WALL_HEIGHT * 0.5f, -DEMO_WALL_Z + 0.05f});
  EXPECT_GT(distance(wall, DEMO_COLOUR_SKY), 40) << std::hex << wall;
  // Sea: beyond the ground's edge, blue above red.
  const uint32_t sea = at(r3dV{DEMO_GROUND_HALF + 2.0f, 0.0f, 0.0f});
  EXPECT_GT(channel(sea, 0) - channel(sea, 16), 0x20) << std::hex << sea;
  // The particle floats over the sky: its quad is not the sky's colour.
  int32_t sx = 0, sy = 0;
  ASSERT_TRUE(view.project(r3dV{0.0f, 9.0f, 0.0f}, &sx, &sy));
  EXPECT_GT(distance(view.pixel(sx, sy), DEMO_COLOUR_SKY), 40) << std::hex << view.pixel(sx, sy);
  // The caption: ink pixels in its line, none below it.
  int ink = 0, below = 0;
  for (int32_t y = levelview::kTextY; y < levelview::kTextY + 2 * DEMO_FONT_CELL; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      const bool isInk = distance(view.pixel(x, y), levelview::kTextColour & 0xFFFFFF) <= 0x50;
      (y < levelview::kTextY + DEMO_FONT_CELL ? ink : below) += isInk ? 1 : 0;
    }
  EXPECT_GT(ink, 100);
  EXPECT_EQ(below, 0);
}

TEST_F(LevelView, TheWindmillTurnsBetweenFrames) {
  ASSERT_NE(view.windmill(), nullptr);
  objINSTANCE* sails = objFindName(view.windmill()->tree, DEMO_WINDMILL_SAILS);
  ASSERT_NE(sails, nullptr);
  ASSERT_TRUE(view.frame(0.1f, true));
  const r3dM before = sails->local;
  ASSERT_TRUE(view.frame(0.5f, true));
  EXPECT_NE(std::memcmp(&before, &sails->local, sizeof before), 0);
}

}  // namespace
