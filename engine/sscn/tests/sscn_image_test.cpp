// The static scene renderer on the headless OpenGL device: a small level
// drawn through the '&SCN' address, a particle and text drawn by game
// objects on top, and the screen-fade overlay, checked by probes of the
// read-back frame.
#include <memory>

#include "engine/font/font.h"
#include "engine/part/part.h"
#include "engine/sscn/tests/sscn_stage.h"
#include "engine/txm/txm.h"
#include "tools/spark.h"

namespace {

using d3d8rtest::distance;
using sscntest::Quad;

constexpr int kTolerance = 12;
constexpr uint32_t kClear = 0xFF000040u;
constexpr uint32_t kGround = 0xFF00C000u;  // the level quad, pixels 16..47 of the 64x64 view
constexpr uint32_t kInk = 0xFFFF0000u;     // the text, pixels 8..23
constexpr uint32_t kSpark = 0xFF0000FFu;   // the particle, opaque, pixels 26..37 about the middle

#define EXPECT_RGB(actual, expected) \
  EXPECT_LE(distance((actual), (expected)), kTolerance) << std::hex << "0x" << (actual) << " vs 0x" << (expected)

fontFONT* g_font = nullptr;

// A game object's drawing: one solid glyph at pixels 8..23.
void drawText(gmCAMERA*) {
  const r2dRECT at{8, 8, 200, 100};
  fontDrawText(g_font, "X", &at, 0, kInk);
}

struct FontFree {
  void operator()(fontFONT* f) const { fontDestroy(f); }
};

class Image : public sscntest::Stage {
 protected:
  void SetUp() override {
    ASSERT_TRUE(open(true, {Quad{-2.5f, -2.5f, 2.5f, 2.5f, 5.0f, kGround}})) << "no headless OpenGL device";
    camera(0, 0, 0, 64, 64);
    // A page of one 16x16 cell, white and opaque: the glyph "X" is solid.
    const imPIXEL white{1.0f, 1.0f, 1.0f, 1.0f, 0};
    ASSERT_NE(txmCreateColorTexture("glyphs", 16, 16, 1, PXA_FMT_ARGB8888, TXM_SF_ALPHA, TXM_CF_NEW_SLOT, &white),
              nullptr);
    font.reset(fontCreate(0, "probe", 1, 0, 0, 4, 16, 16, 4, 4, 0, 0, 12, 15));
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(fontLoadPage(font.get(), "glyphs", "X", 1), 1);
    g_font = font.get();
    sscntest::g_onRender = drawText;
    ASSERT_EQ(gmpInitClasses(8), 1);
    ASSERT_EQ(partInitClass(PART_CLASS, PART_PRIORITY), 1);
    ASSERT_NE(rig.solid("particle", 0xFFFFFFFFu), nullptr);
    ASSERT_EQ(partRendInit(), 1);
    spark();
  }
  // One blue particle in front of the level's middle: half size 240 / depth 4 x
  // the view's 64 / 640 = 6 pixels.
  static void spark() { ASSERT_TRUE(drovak::tools::emitStillSpark(kSpark, 240, r3dV{0, 0, 4}, 100)); }
  void TearDown() override {
    partRendTerm();
    g_font = nullptr;
    font.reset();
    Stage::TearDown();
  }
  std::unique_ptr<fontFONT, FontFree> font;
};

TEST_F(Image, TheLevelWithAParticleAndTextOnTopAreDrawnAndTheFadeDarkensThem) {
  frame(kClear);
  EXPECT_RGB(rig.pixel(4, 40), kClear & 0xFFFFFF);    // outside the quad and the text
  EXPECT_RGB(rig.pixel(20, 40), kGround & 0xFFFFFF);  // the level
  // The particle covers the level's middle in its own colour.
  for (uint32_t x : {27u, 32u, 36u}) EXPECT_RGB(rig.pixel(x, 32), kSpark & 0xFFFFFF) << x;
  EXPECT_RGB(rig.pixel(24, 32), kGround & 0xFFFFFF);  // left of the particle
  EXPECT_RGB(rig.pixel(12, 12), kInk & 0xFFFFFF);     // text over the clear colour
  EXPECT_RGB(rig.pixel(20, 20), kInk & 0xFFFFFF);     // text over the level
  EXPECT_RGB(rig.pixel(30, 12), kClear & 0xFFFFFF);   // right of the glyph

  // Half the screen's brightness goes under an overlay of alpha 0x80.
  gmpSetColor(fade, 0x80000000u);
  frame(kClear);
  EXPECT_RGB(rig.pixel(20, 40), 0x006000u);
  EXPECT_RGB(rig.pixel(12, 12), 0x7F0000u);
  EXPECT_RGB(rig.pixel(4, 40), 0x000020u);
}

}  // namespace
