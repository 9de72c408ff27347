// The whole chain on the headless OpenGL device: the demo data written with
// the builder, the level read through the QV reader, converted, placed and
// drawn by the static scene renderer at 640x480, checked by probes of the
// frame read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "engine/atx/atx.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"
#include "modeldb/pictures/pxa.h"
#include "testing/framework.h"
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

// The frame's 8-bit rounding and the device's expansion of narrow texture
// channels differ from the picture reader's by a step or two.
constexpr int kTolerance = 3;
// The probes' camera: the level's middle, the windmill on the left, wall and box behind.
constexpr float kOrbit = 46.0f;

// The sun disc's texture in the middle (white sun colour), and a distance in
// pixels below the sun's middle that lies outside the disc but inside the
// glare around it.
constexpr uint32_t kSunDisc = 0xFFF2B2;
constexpr int32_t kSunGlareAt = 45;

// A colour times a grey level (0..255), as the light-map stage multiplies.
uint32_t lit(uint32_t colour, int32_t level) {
  uint32_t out = 0;
  for (int s : {0, 8, 16}) out |= uint32_t((channel(colour, s) * level + 127) / 255) << s;
  return out;
}

// The middle of light-map block (bu, bv) on the ground.
r3dV groundBlock(int32_t bu, int32_t bv) {
  const float side = 2.0f * DEMO_GROUND_HALF / DEMO_LIGHTMAP_BLOCKS;
  return r3dV{-DEMO_GROUND_HALF + (float(bu) + 0.5f) * side, 0.0f, DEMO_GROUND_HALF - (float(bv) + 0.5f) * side};
}

// The caption's width from the font page itself: each glyph's inked columns
// in its cell, blanks DEMO_FONT_BLANK wide, DEMO_FONT_SPACING between.
int32_t captionWidth(const std::string& data) {
  pxaPICTURE* page = pxaLoadPicture((data + "/" DEMO_TEXTURE_DIR "/" DEMO_FONT_PAGE ".pxa").c_str());
  if (!page) return -1;
  const std::string caption = LEVELVIEW_CAPTION;
  int32_t width = DEMO_FONT_SPACING * (int32_t(caption.size()) - 1);
  for (const char c : caption) {
    if (c == ' ') {
      width += DEMO_FONT_BLANK;
      continue;
    }
    const int32_t cell = c - DEMO_FONT_FIRST_CHAR;
    const int32_t x0 = cell % DEMO_FONT_COLUMNS * DEMO_FONT_CELL, y0 = cell / DEMO_FONT_COLUMNS * DEMO_FONT_CELL;
    int32_t first = DEMO_FONT_CELL, last = -1;
    for (int32_t y = 0; y < DEMO_FONT_CELL; ++y)
      for (int32_t x = 0; x < DEMO_FONT_CELL; ++x) {
        imPIXEL px{};
        pxaGetImPixel(page, x0 + x, y0 + y, 0, &px);
        if (px.a > 0.0f) first = std::min(first, x), last = std::max(last, x);
      }
    width += last - first + 1;
  }
  pxaDestroyImage(page);
  return width;
}

class LevelView : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_data = drovak::testing::scratchPath("levelview");
    // The builder needs the framework and the data readers; the view starts its own.
    drovak::testing::Framework framework;
    ASSERT_TRUE(framework.start(
        {.title = "levelview data", .parts = drovak::testing::Parts::kFramework | drovak::testing::Parts::kData}))
        << framework.failure();
    const bool written = mkdataWriteAll(g_data.c_str());
    framework.stop();
    ASSERT_TRUE(written);
  }
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ASSERT_TRUE(view.open(g_data.c_str())) << "the level did not load, or no headless OpenGL device";
    view.orbit(kOrbit);
  }
  // A world point's pixel, which must lie on the screen.
  uint32_t at(const r3dV& p) {
    int32_t x = -1, y = -1;
    EXPECT_TRUE(view.project(p, &x, &y));
    EXPECT_TRUE(x >= 0 && x < kWidth && y >= 0 && y < kHeight) << x << "," << y;
    return view.pixel(x, y);
  }
  static int32_t captionWidth() { return ::captionWidth(g_data); }
  static std::string g_data;
  levelview::View view;
};
std::string LevelView::g_data;

// Each surface shows its texture's colour, the ground times its light map's
// level under the point (the middle of a light-map block, where filtering
// keeps the level exact); the sky is the clear colour.
TEST_F(LevelView, SurfacesShowTheirColours) {
  ASSERT_TRUE(view.frame(0.1f, true));
  EXPECT_LE(distance(view.pixel(kWidth / 2, 60), DEMO_COLOUR_SKY), kTolerance)
      << std::hex << view.pixel(kWidth / 2, 60);
  const float w = DEMO_WALL_Z;
  const struct {
    const char* name;
    float orbit;  // degrees; the sea lies beyond the ground on the far side
    r3dV at;
    uint32_t colour;
  } probes[] = {
      {"ground, block (1, 1)", kOrbit, groundBlock(1, 1), lit(DEMO_COLOUR_GROUND, demoLightMapLevel(1, 1))},
      {"ground, block (3, 0)", kOrbit, groundBlock(3, 0), lit(DEMO_COLOUR_GROUND, demoLightMapLevel(3, 0))},
      {"ground, block (0, 1)", kOrbit, groundBlock(0, 1), lit(DEMO_COLOUR_GROUND, demoLightMapLevel(0, 1))},
      {"wall", kOrbit, {2.0f, DEMO_WALL_HEIGHT * 0.5f, -w + 0.05f}, DEMO_COLOUR_WALL},
      {"box, beyond the shadow's reach", kOrbit, {5.3f, 1.5f, -0.95f}, DEMO_COLOUR_BOX},
      {"ramp", kOrbit, {-9.0f, 1.0f, 3.0f}, DEMO_COLOUR_RAMP},
      {"windmill's hub", kOrbit, {DEMO_WINDMILL_X + 1.05f, 1.0f, DEMO_WINDMILL_Z}, DEMO_COLOUR_BOX},
      {"sea", 290.0f, {3.0f * DEMO_GROUND_HALF, 0.0f, -30.0f}, DEMO_COLOUR_SEA},
  };
  float drawn = kOrbit;
  for (const auto& p : probes) {
    if (p.orbit != drawn) {
      view.orbit(drawn = p.orbit);
      ASSERT_TRUE(view.frame(0.0f, true));
    }
    const uint32_t got = at(p.at);
    EXPECT_LE(distance(got, p.colour), kTolerance)
        << p.name << ": got " << std::hex << got << ", expected " << (p.colour & 0xFFFFFF);
  }
}

TEST_F(LevelView, TheParticleAndTheCaptionAreDrawn) {
  ASSERT_TRUE(view.frame(0.1f, true));
  // The particle floats over the sky, in its emitter's colour where its
  // texture is opaque, blended into the sky toward its rim.
  int32_t sx = 0, sy = 0;
  ASSERT_TRUE(view.project(levelview::kSparkAt, &sx, &sy));
  EXPECT_LE(distance(view.pixel(sx, sy), levelview::kSparkColour), kTolerance) << std::hex << view.pixel(sx, sy);
  int spark = 0;
  for (int32_t y = sy - 20; y <= sy + 20; ++y)
    for (int32_t x = sx - 20; x <= sx + 20; ++x)
      spark += distance(view.pixel(x, y), levelview::kSparkColour) <= kTolerance;
  EXPECT_GT(spark, 4);
  EXPECT_LE(distance(view.pixel(sx, sy - 20), DEMO_COLOUR_SKY), kTolerance) << std::hex << view.pixel(sx, sy - 20);
  // The caption: ink pixels in its line, none below it, set proportionally:
  // its ink starts at its left edge and ends within the width of its glyphs'
  // ink on the font page plus the spacing, far short of a cell a character.
  int ink = 0, below = 0;
  int32_t left = kWidth, right = -1;
  for (int32_t y = levelview::kTextY; y < levelview::kTextY + 2 * DEMO_FONT_CELL; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      const bool isInk = distance(view.pixel(x, y), levelview::kTextColour & 0xFFFFFF) <= 0x50;
      (y < levelview::kTextY + DEMO_FONT_CELL ? ink : below) += isInk ? 1 : 0;
      if (isInk) left = std::min(left, x), right = std::max(right, x);
    }
  EXPECT_GT(ink, 100);
  EXPECT_EQ(below, 0);
  const int32_t width = captionWidth();
  ASSERT_GT(width, 0);
  EXPECT_LT(width, int32_t(std::strlen(LEVELVIEW_CAPTION)) * DEMO_FONT_CELL / 2);
  EXPECT_LE(left - levelview::kTextX, 1) << left;
  EXPECT_GE(left, levelview::kTextX);
  EXPECT_LT(right, levelview::kTextX + width) << right;
  EXPECT_GE(right, levelview::kTextX + width - 3) << right;
}

// The windmill's sails turn: between two frames half a second apart many of
// the pixels around their axis change, and some show the sails' colour.
TEST_F(LevelView, TheWindmillTurnsBetweenFrames) {
  ASSERT_NE(view.windmill(), nullptr);
  int32_t cx = 0, cy = 0, ex = 0, ey = 0;
  ASSERT_TRUE(view.project(r3dV{DEMO_WINDMILL_X + 1.1f, DEMO_WINDMILL_HUB_Y, DEMO_WINDMILL_Z}, &cx, &cy));
  ASSERT_TRUE(view.project(r3dV{DEMO_WINDMILL_X + 1.1f, DEMO_WINDMILL_HUB_Y + 4.0f, DEMO_WINDMILL_Z}, &ex, &ey));
  const int32_t r = std::abs(ey - cy);
  ASSERT_GT(r, 10);
  const auto around = [&] {
    std::vector<uint32_t> pixels;
    for (int32_t y = cy - r; y <= cy + r; ++y)
      for (int32_t x = cx - r; x <= cx + r; ++x) pixels.push_back(view.pixel(x, y));
    return pixels;
  };
  ASSERT_TRUE(view.frame(0.1f, true));
  const std::vector<uint32_t> before = around();
  ASSERT_TRUE(view.frame(0.5f, true));
  const std::vector<uint32_t> after = around();
  int changed = 0, sail = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    changed += distance(before[i], after[i]) > 40;
    sail += distance(after[i], DEMO_COLOUR_SAIL) <= kTolerance;
  }
  EXPECT_GT(changed, r * 4) << "radius " << r;
  EXPECT_GT(sail, r * 4) << "radius " << r;
}

// The map's services show in the frame: the blob shadow darkens the ground
// beside the box and leaves the ground beyond its reach as lit; the sun's disc
// and glare add light where the sun is on the screen.
TEST_F(LevelView, ShadowAndSunGlareShowInTheFrame) {
  // A few frames: the sun's sight test finds it, its flares fade in.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(view.frame(0.1f, i == 3));
  const uint32_t ground = lit(DEMO_COLOUR_GROUND, demoLightMapLevel(2, 2));
  const r3dV shade = levelview::kShadowAt;
  const uint32_t shaded = at(r3dV{shade.x, 0.0f, shade.z});
  for (int s : {0, 8, 16}) EXPECT_LE(channel(shaded, s), channel(ground, s) * 7 / 10) << std::hex << shaded;
  const uint32_t beyond = at(r3dV{shade.x, 0.0f, shade.z - 2.0f * levelview::kShadowRadius});
  EXPECT_LE(distance(beyond, ground), kTolerance) << std::hex << beyond;
  int32_t sx = 0, sy = 0;
  ASSERT_TRUE(view.project(r3dV{DEMO_SUN_X, DEMO_SUN_Y, DEMO_SUN_Z}, &sx, &sy));
  ASSERT_TRUE(sx >= 0 && sx < kWidth && sy >= 0 && sy < kHeight) << sx << "," << sy;
  // The disc's opaque middle, the glare only adds to it.
  const uint32_t sun = view.pixel(sx, sy), disc = kSunDisc;
  for (int s : {0, 8, 16}) EXPECT_GE(channel(sun, s), channel(disc, s) - kTolerance) << std::hex << sun;
  // Beside the disc the glare brightens the sky.
  const uint32_t glare = view.pixel(sx, sy + kSunGlareAt);
  for (int s : {0, 8, 16}) EXPECT_GE(channel(glare, s), channel(DEMO_COLOUR_SKY, s) + 8) << std::hex << glare;
}

// The Dynamic gate turns when its message arrives, and stays drawn: its
// leaf's wood shows beside the hinge.
TEST_F(LevelView, TheGateOpensOnItsMessage) {
  ASSERT_NE(view.gate(), nullptr);
  objINSTANCE* leaf = objFindName(view.gate()->tree, DEMO_GATE_LEAF);
  ASSERT_NE(leaf, nullptr);
  ASSERT_TRUE(view.frame(0.1f, false));
  const r3dM closed = leaf->world;
  view.send(DEMO_GATE_MSG_OPEN);
  ASSERT_TRUE(view.frame(0.5f, true));
  EXPECT_NE(std::memcmp(&closed, &leaf->world, sizeof closed), 0);
  const uint32_t wood = at(r3dV{DEMO_GATE_X + 0.2f, 1.0f, DEMO_GATE_Z});
  EXPECT_LE(distance(wood, DEMO_COLOUR_BOX), kTolerance) << std::hex << wood;
}

// Told before the view ever drew it, the gate still shows in the next frame.
TEST_F(LevelView, TheGateOpenedBeforeItsFirstFrameIsDrawn) {
  view.send(DEMO_GATE_MSG_OPEN);
  ASSERT_TRUE(view.frame(0.5f, true));
  const uint32_t wood = at(r3dV{DEMO_GATE_X + 0.2f, 1.0f, DEMO_GATE_Z});
  EXPECT_LE(distance(wood, DEMO_COLOUR_BOX), kTolerance) << std::hex << wood;
}

// The animated textures hold the sea and the buoy; the hut, visible only from
// inside its box, leaves the default view and shows from within.
TEST_F(LevelView, AnimatedTexturesAndVisibilityVolumesTakeTheLevel) {
  ASSERT_TRUE(view.frame(0.1f, false));
  EXPECT_EQ(atexGetCount(), 2);
  const objINSTANCE* hut = view.scene()->statics[DEMO_ID_HUT];
  ASSERT_NE(hut, nullptr);
  EXPECT_EQ(hut->layerMask & 1u, 0u);
  view.look(r3dV{-14.0f, 1.5f, -14.0f}, r3dV{-14.0f, 1.5f, 0.0f});
  ASSERT_TRUE(view.frame(0.1f, false));
  EXPECT_EQ(hut->layerMask & 1u, 1u);
}

}  // namespace
