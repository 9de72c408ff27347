// The interface's shared set-up and drawing functions: the video effect
// switches that the two quality settings give, read back from the user
// settings; the slide, arrow marks, frames, panels and skin cells as the
// 2D calls a recording driver receives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/r2d/r2d.h"
#include "engine/rhw/rhw.h"
#include "engine/txm/txm.h"
#include "testing/framework.h"
#include "testing/rendrec.h"
#include "ui/draw/ui_draw.h"

namespace {

using namespace drovak::testing;
using drovak::testing::RendCall;
using drovak::testing::RendRecorder;

// The switches by what they follow: the render quality's light (a) and
// detail (b) values, the effects quality's large (c) and small (d) effects,
// and the ones always on.
const char* const kRenderA[] = {"VIDEO_LightMaps", "VIDEO_Light", "VIDEO_EnvMap", "VIDEO_WaterCoast"};
// Together the five lists name the 20 switches of the table in gmr_setup.cpp. They are kept by
// hand, so a new switch is checked only once it is added here as well.
const char* const kRenderB[] = {"VIDEO_CharLight", "VIDEO_Detailer"};
const char* const kEffectsC[] = {"VIDEO_CarShadow", "VIDEO_DustEff",       "VIDEO_ExhaustGas", "VIDEO_WaterTrace",
                                 "VIDEO_Burst",     "VIDEO_RoadCarShadow", "VIDEO_Stream"};
const char* const kEffectsD[] = {"VIDEO_DirtCarEff", "VIDEO_HatchSmokeEff", "VIDEO_PeopSole", "VIDEO_WheelTrace"};
const char* const kAlwaysOn[] = {"VIDEO_AnimObj", "VIDEO_Fog", "VIDEO_Sun"};
// A value none of the cases writes, so a key that was never set can be told from one set to 0 or
// 1.
constexpr int32_t kUnset = -77;

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    Bringup b;
    b.parts = Parts::kFramework;
    ASSERT_TRUE(framework.start(b)) << framework.failure();
    // The section must exist before the tests can add their qualities to it.
    ASSERT_TRUE(vekCfgAddSection(VEKCFG_APP, UI_VIDEO_SECTION));
  }
  void TearDown() override { EXPECT_TRUE(framework.stop()); }

  // An ASSERT that fails in this helper leaves only the helper; the calling test records the
  // failure and goes on.
  static void setQualities(int32_t render, int32_t effects) {
    for (auto [key, value] : {std::pair{UI_VIDEO_RENDER_QUALITY, render}, {UI_VIDEO_EFFECTS_QUALITY, effects}}) {
      ASSERT_TRUE(vekCfgAddInt(VEKCFG_APP, UI_VIDEO_SECTION, key));
      vekCfgSetInt(VEKCFG_APP, UI_VIDEO_SECTION, key, value);
    }
  }
  static int32_t get(const char* key) {
    // A missing key leaves v as it was, so the caller gets kUnset.
    int32_t v = kUnset;
    vekCfgGetInt(VEKCFG_APP, UI_VIDEO_SECTION, key, &v);
    return v;
  }
  // Taking the array by reference lets the compiler deduce its length, so the loop covers a list
  // of any size.
  template <size_t N>
  static void expectAll(const char* const (&keys)[N], int32_t value, const std::string& what) {
    for (const char* key : keys) EXPECT_EQ(get(key), value) << key << " " << what;
  }

  Framework framework;
};

// At render quality 1 the pair's two values differ, which shows a switch that follows the wrong
// one: lights on, character light and detailer off.
TEST_F(Settings, RenderOneEffectsTwoLightsWithoutDetailAndEveryEffect) {
  setQualities(1, 2);
  gmrApplyVideoQuality();
  EXPECT_EQ(get("VIDEO_LightMaps"), 1);
  EXPECT_EQ(get("VIDEO_CharLight"), 0);
  EXPECT_EQ(get("VIDEO_Detailer"), 0);
  expectAll(kEffectsC, 1, "1/2");
  expectAll(kEffectsD, 1, "1/2");
  expectAll(kAlwaysOn, 1, "1/2");
}

TEST_F(Settings, EachQualityGivesItsPair) {
  // q 0 -> (0, 0), 1 -> (1, 0), 2 -> (1, 1), anything else -> (q, q).
  const struct {
    int32_t render, effects;
    // The values expected for the lists kRenderA, kRenderB, kEffectsC and kEffectsD, in that
    // order.
    int32_t a, b, c, d;
  } cases[] = {
      {0, 0, 0, 0, 0, 0}, {2, 1, 1, 1, 1, 0}, {0, 2, 0, 0, 1, 1}, {3, -1, 3, 3, -1, -1}, {7, 0, 7, 7, 0, 0}};
  for (const auto& c : cases) {
    setQualities(c.render, c.effects);
    // The settings aren't cleared between cases, so each run must also overwrite the values left
    // by the one before.
    gmrApplyVideoQuality();
    const std::string what = std::to_string(c.render) + "/" + std::to_string(c.effects);
    expectAll(kRenderA, c.a, what);
    expectAll(kRenderB, c.b, what);
    expectAll(kEffectsC, c.c, what);
    expectAll(kEffectsD, c.d, what);
    expectAll(kAlwaysOn, 1, what);
  }
}

// Only the render quality is set, so the function must stop before it writes. The light maps start
// at 1, the opposite of what render quality 0 would give, so a stray write would show.
TEST_F(Settings, WithoutAQualityTheSwitchesStay) {
  ASSERT_TRUE(vekCfgAddInt(VEKCFG_APP, UI_VIDEO_SECTION, UI_VIDEO_RENDER_QUALITY));
  vekCfgSetInt(VEKCFG_APP, UI_VIDEO_SECTION, UI_VIDEO_RENDER_QUALITY, 0);
  ASSERT_TRUE(vekCfgAddInt(VEKCFG_APP, UI_VIDEO_SECTION, "VIDEO_LightMaps"));
  vekCfgSetInt(VEKCFG_APP, UI_VIDEO_SECTION, "VIDEO_LightMaps", 1);
  gmrApplyVideoQuality();
  EXPECT_EQ(get("VIDEO_LightMaps"), 1);
  // Fog is always switched on when the switches are written, so finding it unset proves that none
  // of the writing took place.
  EXPECT_EQ(get("VIDEO_Fog"), kUnset);
}

}  // namespace

namespace {

// ---- drawing on the recording driver -----------------------------------------

constexpr int32_t kTextureSlots = 16;
// The alpha is neither 0 nor 255, which lets the frame test see that the shadow keeps it while the
// colour goes to black.
constexpr uint32_t kColor = 0x80FF8040u;

class Drawing : public ::testing::Test {
 protected:
  void SetUp() override {
    Bringup b;
    b.parts = Parts::kFramework;
    ASSERT_TRUE(framework.start(b)) << framework.failure();
    ASSERT_EQ(txmInit(nullptr, kTextureSlots), 1);
    // On this 640 x 480 screen a fraction of 0.1 is 64 pixels across and 48 down, so the expected
    // positions are easy to work out.
    r2dInit(R2D_SCREEN_WIDTH, R2D_SCREEN_HEIGHT);
  }
  // Taken down in the reverse of the order in SetUp(), as the 2D drawing and the textures were
  // started on top of the framework.
  void TearDown() override {
    r2dTerm();
    txmTerm();
    EXPECT_TRUE(framework.stop());
  }
  // The drawing functions look their textures up by name, so a texture with just a name and zeros
  // is enough.
  static txmTEXTURE* make(const char* name) {
    const txmCREATE c{name, 0, 0};
    return txmCreateTexture(&c);
  }
  std::vector<RendCall> polys() const { return rec.only(RendCall::kScreenPoly); }
  std::vector<RendCall> lines() const { return rec.only(RendCall::kScreenLine); }

  Framework framework;
  // Collects the calls over the whole test, so a test that draws more than once clears it in
  // between. The refusals test relies on the set-up itself recording nothing.
  RendRecorder rec;
};

// Corners 0 (left, top) and 2 (right, bottom) of a recorded quad, in pixels
// and texture coordinates.
void expectQuad(const RendCall& poly, r2dRECT px, r2dRECT uv, const std::string& what) {
  // The size is asserted first because the checks below index the vertices. Two opposite corners
  // fix the rectangle, and mirrored art shows as a u that falls from corner 0 to corner 2.
  ASSERT_EQ(poly.vertices.size(), 4u) << what;
  EXPECT_FLOAT_EQ(poly.vertices[0].x, px.left) << what;
  EXPECT_FLOAT_EQ(poly.vertices[0].y, px.top) << what;
  EXPECT_FLOAT_EQ(poly.vertices[2].x, px.right) << what;
  EXPECT_FLOAT_EQ(poly.vertices[2].y, px.bottom) << what;
  EXPECT_FLOAT_EQ(poly.vertices[0].u, uv.left) << what;
  EXPECT_FLOAT_EQ(poly.vertices[0].v, uv.top) << what;
  EXPECT_FLOAT_EQ(poly.vertices[2].u, uv.right) << what;
  EXPECT_FLOAT_EQ(poly.vertices[2].v, uv.bottom) << what;
}

// One selected driver that can change the gamma, not opened: the render
// hardware keeps a gamma in (0.000001, 20] and refuses others.
int32_t gammaProc(int32_t, void*, uintptr_t) { return 1; }
// A driver with no more than a name, the gamma capability and a procedure that answers 1 to
// everything.
rhwDRIVER gammaDriver() {
  rhwDRIVER d{};
  std::snprintf(d.name, sizeof d.name, "gamma (not opened)");
  d.caps = RHW_CAPS_GAMMA;
  d.proc = gammaProc;
  return d;
}
// It has static storage because gammaList() hands out its address.
rhwDRIVER gGammaDriver = gammaDriver();
int gammaEnum() { return 1; }
// Fills in one entry, which must agree with the count from gammaEnum().
int32_t gammaList(rhwDRIVER** out, int32_t) {
  out[0] = &gGammaDriver;
  return 1;
}
// There is nothing to release, since the driver is a static object.
void gammaFree() {}

TEST_F(Settings, GammaGoesToTheHardwareAsHundredthsOnlyWhenChangesAreAllowed) {
  const rhwDRIVERSOURCE source{gammaEnum, gammaList, gammaFree};
  // The source is registered before rhwInit(), so that the driver can be found by name and
  // selected afterwards.
  rhwRegisterDriverSource(&source);
  ASSERT_EQ(rhwInit(), 1);
  ASSERT_EQ(rhwSelectDriver(rhwFindDriver(gGammaDriver.name)), 1);
  EXPECT_EQ(gmrSetGamma(100), 0);  // no setting
  ASSERT_TRUE(vekCfgAddInt(VEKCFG_APP, nullptr, UI_GAMMA_CHANGES));
  // The setting now exists but forbids changes, which is a different path from the missing one
  // above and must give 0 as well.
  vekCfgSetInt(VEKCFG_APP, nullptr, UI_GAMMA_CHANGES, 0);
  EXPECT_EQ(gmrSetGamma(100), 0);
  vekCfgSetInt(VEKCFG_APP, nullptr, UI_GAMMA_CHANGES, 1);
  // 2000 x 0.01 = 20 is the hardware's largest gamma, 2001 above it.
  EXPECT_EQ(gmrSetGamma(100), 1);
  EXPECT_EQ(gmrSetGamma(2000), 1);
  EXPECT_EQ(gmrSetGamma(2001), 0);
  // Gamma 0 lies below the range, so the refusal comes from the hardware and not from the setting.
  EXPECT_EQ(gmrSetGamma(0), 0);
  rhwTerm();
  // Unregistered at the end, because the source is a local of this test and the later tests
  // shouldn't meet its driver.
  rhwRegisterDriverSource(nullptr);
}

// The slide functions only do arithmetic on their arguments and a counter, so no fixture is
// needed.
TEST(Slide, EverySecondFieldComesFromTheOtherSide) {
  float angle[2], start[2];
  r2dV dir[2];
  gmrSlideInit(&angle[0], &dir[0], &start[0]);
  gmrSlideInit(&angle[1], &dir[1], &start[1]);
  // The counter runs on for the whole process, so the first angle depends on earlier calls; only
  // the difference between two neighbours is fixed.
  EXPECT_FLOAT_EQ(std::fabs(angle[1] - angle[0]), 180.0f);
  EXPECT_NEAR(std::fabs(dir[0].x), 1.0f, 1e-5f);
  // Opposite directions cancel out. The check is approximate because the cosine and sine of a
  // rounded pi aren't exact.
  EXPECT_NEAR(dir[0].x + dir[1].x, 0.0f, 1e-5f);
  EXPECT_EQ(start[0], 0.0f);
  // Half a screen away before the start, half of that at 0.25 s with start
  // 0, in place from 0.5 s on.
  const r2dV right{1.0f, 0.0f};
  const struct {
    // dx is the shift expected along x. In the last case the slide has run 0.2 of its 0.4 seconds,
    // so half of the 0.5 distance is left: 0.25.
    float t, start, dx;
  } cases[] = {
      {0.0f, 0.1f, 0.5f}, {0.25f, 0.0f, 0.25f}, {0.5f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {0.3f, 0.1f, 0.25f}};
  for (const auto& c : cases) {
    // A fresh rectangle for each case, since the offset is added in place.
    gmpRECT r{0.1f, 0.2f, 0.3f, 0.4f};
    gmrSlideOffset(&r, c.t, &right, 0.0f, c.start);
    EXPECT_FLOAT_EQ(r.x0, 0.1f + c.dx) << c.t;
    EXPECT_FLOAT_EQ(r.x1, 0.3f + c.dx) << c.t;
    // The direction has no y part, so the field must not move vertically.
    EXPECT_FLOAT_EQ(r.y0, 0.2f) << c.t;
  }
}

TEST_F(Drawing, ArrowMarkCellsBySizeLitAndMirrored) {
  txmTEXTURE* arrows = make(UI_TEX_ARROWS);
  ASSERT_TRUE(arrows);
  // Centre (320, 240) on the 640 x 480 screen.
  const struct {
    // The four cases take each pairing of lit and mirrored once, and each size twice.
    int32_t lit, mirrored, large;
    float w, h;
    r2dRECT uv;
  } cases[] = {{1, 0, 1, 32.0f, 32.0f, {0.5f, 0.0f, 1.0f, 0.5f}},
               {0, 0, 0, 14.4f, 13.8f, {0.5f, 0.5f, 1.0f, 1.0f}},
               {1, 1, 0, 14.4f, 13.8f, {1.0f, 0.0f, 0.5f, 0.5f}},
               {0, 1, 1, 32.0f, 32.0f, {1.0f, 0.5f, 0.5f, 1.0f}}};
  for (const auto& c : cases) {
    // Without this, the count of one quad would fail from the second case on.
    rec.calls.clear();
    gmrDrawArrowMark(kColor, 0.5f, 0.5f, c.lit, c.mirrored, c.large);
    const std::vector<RendCall> p = polys();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].material.textures[0], arrows);
    EXPECT_EQ(p[0].vertices[0].color, kColor);
    // The mark is centred on its position: the small one spans 312.8 to 327.2 across and 233.1 to
    // 246.9 down.
    expectQuad(p[0], {320.0f - c.w / 2, 240.0f - c.h / 2, 320.0f + c.w / 2, 240.0f + c.h / 2}, c.uv,
               std::to_string(c.lit) + std::to_string(c.mirrored));
  }
}

TEST_F(Drawing, FrameLinesAndShadow) {
  // The bottom edge at y = 48 (0.1 of 480), from x = 64 to 320, three rows.
  const r2dRECT rect{0.1f, 0.05f, 0.5f, 0.1f};
  EXPECT_EQ(gmrDrawFrame(&rect, kColor, 3, UI_FRAME_BOTTOM), 1);
  const std::vector<RendCall> l = lines();
  // Three rows of colour and two shadow lines.
  ASSERT_EQ(l.size(), 5u);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(l[i].vertices[0].x, 64.0f);
    EXPECT_FLOAT_EQ(l[i].vertices[1].x, 320.0f);
    EXPECT_FLOAT_EQ(l[i].vertices[0].y, 48.0f + static_cast<float>(i));
    EXPECT_EQ(l[i].vertices[0].color, kColor);
  }
  // The shadow: black with the colour's alpha, one pixel right below the
  // last row, then down the right end over the three rows.
  EXPECT_FLOAT_EQ(l[3].vertices[0].x, 65.0f);
  EXPECT_FLOAT_EQ(l[3].vertices[1].x, 321.0f);
  EXPECT_FLOAT_EQ(l[3].vertices[0].y, 51.0f);
  EXPECT_EQ(l[3].vertices[0].color, 0x80000000u);
  EXPECT_FLOAT_EQ(l[4].vertices[0].x, 320.0f);
  EXPECT_FLOAT_EQ(l[4].vertices[0].y, 48.0f);
  EXPECT_FLOAT_EQ(l[4].vertices[1].y, 51.0f);
  // The top edge in pixels starts at the top.
  rec.calls.clear();
  // This variant takes pixels directly, so 20 stays 20. One row and the two shadow lines make
  // three calls.
  const r2dRECT px{10.0f, 20.0f, 30.0f, 40.0f};
  EXPECT_EQ(gmrDrawFramePix(&px, kColor, 1, UI_FRAME_TOP), 1);
  ASSERT_EQ(lines().size(), 3u);
  EXPECT_FLOAT_EQ(lines()[0].vertices[0].y, 20.0f);
}

TEST_F(Drawing, FrameRefusalsAndEmptyRectangles) {
  // No height here and no width in the next one: both count as done and return 1, though nothing
  // may be drawn.
  const r2dRECT flat{0.1f, 0.2f, 0.5f, 0.2f};
  const r2dRECT thin{0.3f, 0.1f, 0.3f, 0.5f};
  const r2dRECT rect{0.1f, 0.1f, 0.5f, 0.5f};
  const struct {
    const r2dRECT* rect;
    // The number of rows, the edge and the expected return value; the last case passes an edge
    // that is neither top nor bottom.
    int32_t n, edge, result;
  } cases[] = {{&flat, 2, UI_FRAME_BOTTOM, 1},
               {&thin, 2, UI_FRAME_TOP, 1},
               {nullptr, 2, UI_FRAME_TOP, 0},
               {&rect, 0, UI_FRAME_TOP, 0},
               {&rect, 2, 0x200000, 0}};
  for (const auto& c : cases) EXPECT_EQ(gmrDrawFrame(c.rect, kColor, c.n, c.edge), c.result);
  // Checked once after the loop, so it covers the refused calls and the empty rectangles alike.
  EXPECT_TRUE(rec.calls.empty());
}

TEST_F(Drawing, PanelNineSlicesAndOutline) {
  txmTEXTURE* filled = make(UI_TEX_PANEL);
  txmTEXTURE* outline = make(UI_TEX_PANEL_OUTLINE);
  ASSERT_TRUE(filled && outline);
  // 64..320 x 48..240 pixels: corners of 32 leave a 192 x 128 centre.
  const r2dRECT rect{0.1f, 0.1f, 0.5f, 0.5f};
  // The inner cuts fall at 64 + 32 = 96 and 320 - 32 = 288 across, and at 48 + 32 = 80 and 240 -
  // 32 = 208 down.
  gmrDrawPanel(&rect, UI_PANEL_FILLED, kColor, R2D_ALPHA);
  std::vector<RendCall> p = polys();
  ASSERT_EQ(p.size(), 9u);
  expectQuad(p[0], {64, 48, 96, 80}, {0, 0, 0.125f, 0.25f}, "top-left");
  expectQuad(p[1], {96, 48, 288, 80}, {0.125f, 0, 0.25f, 0.25f}, "top");
  // The u coordinates run backwards, from 0.125 to 0: the right side is the left side's art
  // mirrored.
  expectQuad(p[2], {288, 48, 320, 80}, {0.125f, 0, 0, 0.25f}, "top-right");
  expectQuad(p[3], {288, 80, 320, 208}, {0.125f, 0.25f, 0, 0.5f}, "right");
  expectQuad(p[4], {288, 208, 320, 240}, {0.125f, 0.75f, 0, 1}, "bottom-right");
  expectQuad(p[5], {96, 208, 288, 240}, {0.125f, 0.75f, 0.25f, 1}, "bottom");
  expectQuad(p[6], {64, 208, 96, 240}, {0, 0.75f, 0.125f, 1}, "bottom-left");
  expectQuad(p[7], {64, 80, 96, 208}, {0, 0.25f, 0.125f, 0.5f}, "left");
  // The centre stretches a tiny patch of the texture, 0.01 wide and high, over the whole middle.
  expectQuad(p[8], {96, 80, 288, 208}, {0.4f, 0.4f, 0.41f, 0.41f}, "centre");
  for (const RendCall& c : p) {
    EXPECT_EQ(c.material.textures[0], filled);
    EXPECT_EQ(c.vertices[0].color, kColor);
  }
  rec.calls.clear();
  gmrDrawPanel(&rect, UI_PANEL_OUTLINE, kColor, R2D_ALPHA);
  p = polys();
  // The outline has no centre, so it is one quad short of the filled panel.
  ASSERT_EQ(p.size(), 8u);
  // The outline's corner cell is 0.25 wide in u, twice the filled panel's 0.125, so a mix-up of
  // the two tables would show here.
  expectQuad(p[0], {64, 48, 96, 80}, {0, 0, 0.25f, 0.25f}, "outline top-left");
  expectQuad(p[4], {288, 208, 320, 240}, {0.25f, 0.75f, 0, 1}, "outline bottom-right");
  for (const RendCall& c : p) EXPECT_EQ(c.material.textures[0], outline);
}

TEST_F(Drawing, SkinAndCameraCells) {
  r2dRECT uv{};
  // The lookup isn't remembered as a failure: the same call has to succeed once the texture has
  // been made below.
  EXPECT_EQ(gmrSkinCell(0, 0, &uv), nullptr);  // no texture yet
  txmTEXTURE* skins = make(UI_TEX_SKINS);
  ASSERT_TRUE(skins);
  // Rows by (3 - type) mod 3: type 0 the first, type 2 the second, type 1
  // the third (the fourth holds the camera); skins by column.
  const struct {
    int32_t type, skin;
    // The expected left and top of the cell. Type 1 with skin 3 is column 3, row 2: 0.75 +
    // 0.0234375 and 0.5 + 0.0234375.
    float u0, v0;
  } cases[] = {{0, 0, 0.0234375f, 0.0234375f}, {1, 3, 0.7734375f, 0.5234375f}, {2, 1, 0.2734375f, 0.2734375f}};
  for (const auto& c : cases) {
    ASSERT_EQ(gmrSkinCell(c.type, c.skin, &uv), skins);
    EXPECT_FLOAT_EQ(uv.left, c.u0);
    EXPECT_FLOAT_EQ(uv.top, c.v0);
    EXPECT_FLOAT_EQ(uv.right, c.u0 + 0.1953125f);
    EXPECT_FLOAT_EQ(uv.bottom, c.v0 + 0.1953125f);
  }
  // Each pair is one step outside a limit, and the texture exists by now, so the null can only
  // come from the range check.
  for (auto [type, skin] : {std::pair{-1, 0}, {3, 0}, {0, 4}, {0, -1}})
    EXPECT_EQ(gmrSkinCell(type, skin, &uv), nullptr);
  ASSERT_EQ(gmrCameraCell(&uv), skins);
  // The camera's cell is in the first column of the fourth row, 0.75 + 0.0234375 down, a row that
  // no car type reaches.
  EXPECT_FLOAT_EQ(uv.top, 0.7734375f);
  EXPECT_FLOAT_EQ(uv.right, 0.21875f);
}

}  // namespace
