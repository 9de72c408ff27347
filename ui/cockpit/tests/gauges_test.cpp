// The cockpit's instruments on the interface harness: the dial sectors for
// every angle case and the split dial's clockwise half against the
// polygons worked out from the dial's rectangle, the mirrored right dial, a
// value above the scale, the needles' directions, the setters' player rule,
// the overtaking markers and their setting, the textures a map needs and
// what each message changes in the drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/framework/vekcfg.h"
#include "engine/r2d/r2d.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "game/gm.h"
#include "game/gm_messages.h"
#include "testing/quiet.h"
#include "testing/uiharness.h"
#include "ui/cockpit/ui_cockpit.h"
#include "ui/cockpit/ui_gauges.h"
#include "ui/desc/ui_desc.h"

namespace {

using namespace drovak::testing;

constexpr int32_t kNumber = 10005;  // the game's second cockpit address
constexpr float kW = static_cast<float>(UiHarness::kScreenWidth),
                kH = static_cast<float>(UiHarness::kScreenHeight);
constexpr float kPi = 3.14159265358979f;
constexpr float kPixel = 0.01f;  // tolerance of a position in pixels

const std::vector<std::string> kSingleTextures = {UI_TEX_DIAL_FACE, UI_TEX_DIAL_SECTOR, UI_TEX_DIAL_NEEDLES,
                                                  UI_TEX_OVERTAKING};
const std::vector<std::string> kSplitTextures = {UI_TEX_SPLIT_FACE, UI_TEX_SPLIT_SECTOR1, UI_TEX_SPLIT_SECTOR2,
                                                 UI_TEX_SPLIT_NEEDLES};

int32_t cockpitClass(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  return 1;
}

// A point of a dial's unit square in pixels (u, v from the upper left).
struct Unit {
  float u, v;
};

class Gauges : public ::testing::Test {
 protected:
  void SetUp() override { start(GM_MODE_SINGLE, allTextures()); }
  void TearDown() override {
    if (gauges) gmpSend(gauges, GMP_TERM_MAP, 0, nullptr);
  }

  static std::vector<std::string> allTextures() {
    std::vector<std::string> all = kSingleTextures;
    all.insert(all.end(), kSplitTextures.begin(), kSplitTextures.end());
    return all;
  }

  // A fresh harness with these textures, the instruments' address on its
  // dialog, the map started in `mode`; the layout at its defaults with the
  // markers' anchors at (100, 300) and (700, 300), the markers on.
  void start(int32_t mode, const std::vector<std::string>& textures) {
    if (gauges) gmpSend(gauges, GMP_TERM_MAP, 0, nullptr);
    gauges = nullptr;
    ui.stop();
    ASSERT_TRUE(ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(), textures))
        << ui.failure();
    ASSERT_TRUE(ui.addClass(GM_CLASS_COCKPIT, "GMR_Cockpit", cockpitClass, 99));
    gauges = gmpCreateAddress(GM_CLASS_COCKPIT, kNumber, 0, gmrSplitCockpitProc, 0, -1);
    ASSERT_TRUE(gauges);
    ASSERT_TRUE(gmpDlgAddItem(ui.dialog(), gauges));
    gmpEnableAddress(gauges, 1);
    gmSetGameMode(mode);
    ASSERT_TRUE(setSettingInt(UI_COCKPIT_SETTINGS, UI_COCKPIT_DIRECT_ARROW, 1));
    layout(UI_SECTION_COCKPIT, {{UI_KEY_DIAL_SHIFT_X, 0},
                                {UI_KEY_DIAL_SHIFT_Y, 0},
                                {UI_KEY_DIAL_ANG_MIN, UI_DIAL_ANG_MIN},
                                {UI_KEY_DIAL_ANG_MAX, UI_DIAL_ANG_MAX},
                                {UI_KEY_OVERTAKING_ANG_MIN, UI_OVERTAKING_DEF_MIN},
                                {UI_KEY_OVERTAKING_ANG_MAX, UI_OVERTAKING_DEF_MAX},
                                {UI_KEY_OVERTAKING_OFFSET_X, 0},
                                {UI_KEY_OVERTAKING_LEFT_X, 100},
                                {UI_KEY_OVERTAKING_LEFT_Y, 300},
                                {UI_KEY_OVERTAKING_RIGHT_X, 700},
                                {UI_KEY_OVERTAKING_RIGHT_Y, 300}});
    layout(UI_SECTION_COCKPIT_SPLIT, {{UI_KEY_SPLIT_ANG_MIN[0], UI_DIAL_ANG_MIN},
                                      {UI_KEY_SPLIT_ANG_MAX[0], UI_DIAL_ANG_MAX},
                                      {UI_KEY_SPLIT_ANG_MIN[1], UI_DIAL_ANG_MIN},
                                      {UI_KEY_SPLIT_ANG_MAX[1], UI_SPLIT_HALF1_ANG_MAX},
                                      {UI_KEY_SPLIT_SHIFT_X[0], UI_SPLIT_SHIFT_BIAS},
                                      {UI_KEY_SPLIT_SHIFT_Y[0], UI_SPLIT_SHIFT_BIAS},
                                      {UI_KEY_SPLIT_SHIFT_X[1], UI_SPLIT_SHIFT_BIAS},
                                      {UI_KEY_SPLIT_SHIFT_Y[1], UI_SPLIT_SHIFT_BIAS}});
    EXPECT_EQ(gmpSend(gauges, GMP_INIT, 0, nullptr), 1);
  }

  // Floats in the layout store, read at once.
  void layout(const char* section, std::initializer_list<std::pair<const char*, float>> keys) {
    for (const auto& [key, value] : keys) ASSERT_TRUE(setLayoutFloat(section, key, value)) << key;
    EXPECT_EQ(gmpSend(gauges, GM_RELOAD_PARAMS, 0, nullptr), 1);
  }

  int32_t initMap() { return gmpSend(gauges, GMP_INIT_MAP, 0, nullptr); }

  // The screen polygons of one draw drawn with the texture.
  std::vector<RendCall> drawn(const char* texture) {
    ui.draw();
    std::vector<RendCall> out;
    for (const RendCall& c : ui.calls())
      if (c.kind == RendCall::kScreenPoly && c.material.textureCount > 0 && c.material.textures[0] &&
          std::string(c.material.textures[0]->name) == texture)
        out.push_back(c);
    return out;
  }

  // The polygon's corners are the unit points placed on the dial (mirrored:
  // from its right edge), their texture coordinates the unit points.
  static void expectOnDial(const RendCall& poly, const r2dRECT& px, bool mirrored, const std::vector<Unit>& unit) {
    ASSERT_EQ(poly.vertices.size(), unit.size());
    for (size_t i = 0; i < unit.size(); ++i) {
      const float u = mirrored ? 1.0f - unit[i].u : unit[i].u;
      EXPECT_NEAR(poly.vertices[i].x, px.left + u * (px.right - px.left), kPixel) << i;
      EXPECT_NEAR(poly.vertices[i].y, px.top + unit[i].v * (px.bottom - px.top), kPixel) << i;
      EXPECT_NEAR(poly.vertices[i].u, unit[i].u, 1e-5) << i;
      EXPECT_NEAR(poly.vertices[i].v, unit[i].v, 1e-5) << i;
    }
  }

  // A needle's angle in degrees (mirrored: as seen on the unmirrored dial):
  // from its pivot (the middle of corners 0 and 3) to its tip (1 and 2).
  static float needleAngle(const RendCall& needle, bool mirrored) {
    const auto& v = needle.vertices;
    const float dx = (v[1].x + v[2].x - v[0].x - v[3].x) * 0.5f, dy = (v[1].y + v[2].y - v[0].y - v[3].y) * 0.5f;
    return std::atan2(-dy, mirrored ? -dx : dx) * 180.0f / kPi;
  }
  static float pivotX(const RendCall& needle) { return (needle.vertices[0].x + needle.vertices[3].x) * 0.5f; }

  // A quad's corners (left top, left bottom, right bottom, right top) are
  // the rectangle's (fractions) turned by `angle` degrees about the anchor
  // (pixels), counter-clockwise on the screen.
  static void expectTurned(const RendCall& quad, const r2dRECT& rect, r2dV anchor, float angle) {
    const r2dRECT p = pixels(rect.left, rect.top, rect.right, rect.bottom);
    const r2dV corners[4] = {{p.left, p.top}, {p.left, p.bottom}, {p.right, p.bottom}, {p.right, p.top}};
    const float c = std::cos(angle * kPi / 180.0f), s = std::sin(angle * kPi / 180.0f);
    ASSERT_EQ(quad.vertices.size(), 4u);
    for (int i = 0; i < 4; ++i) {
      const float dx = corners[i].x - anchor.x, dy = corners[i].y - anchor.y;
      EXPECT_NEAR(quad.vertices[i].x, anchor.x + dx * c + dy * s, kPixel) << i;
      EXPECT_NEAR(quad.vertices[i].y, anchor.y - dx * s + dy * c, kPixel) << i;
    }
  }

  static r2dRECT pixels(float x0, float y0, float x1, float y1) {
    return r2dRECT{x0 * kW, y0 * kH, x1 * kW, y1 * kH};
  }

  UiHarness ui;
  gmpADDRESS* gauges = nullptr;
};

const r2dRECT kLeftDial = {UI_DIAL_LEFT_X0 * kW, UI_DIAL_Y0* kH, UI_DIAL_LEFT_X1* kW, UI_DIAL_Y1* kH};
const r2dRECT kRightDial = {UI_DIAL_RIGHT_X0 * kW, UI_DIAL_Y0* kH, UI_DIAL_RIGHT_X1* kW, UI_DIAL_Y1* kH};
constexpr Unit kLR{1, 1}, kUR{1, 0}, kUL{0, 0}, kLL{0, 1}, kC{0.5f, 0.5f};

float tanDeg(float a) { return std::tan(a * kPi / 180.0f); }

// The left dial's boost energy sector with the scale turned into degrees
// (angles 0..100 over 0..100): nothing up to -45, a triangle to the right
// edge below 45, to the upper-right corner at 45, a quadrilateral over the
// top edge up to 135, the upper half of the square from 135 on. The left
// dial is 256 px square, from (-20, 384): a = 0 ends at the right edge's
// middle (236, 512).
TEST_F(Gauges, LeftDialSectorAcrossTheAngleCases) {
  layout(UI_SECTION_COCKPIT, {{UI_KEY_DIAL_ANG_MIN, 0.0f}, {UI_KEY_DIAL_ANG_MAX, 100.0f}});
  ASSERT_EQ(initMap(), 1);
  EXPECT_NEAR(kLeftDial.right - kLeftDial.left, 256.0f, kPixel);
  EXPECT_NEAR(kLeftDial.bottom - kLeftDial.top, 256.0f, 0.05f);
  const struct {
    float angle;
    std::vector<Unit> polygon;
  } cases[] = {
      {-60.0f, {}},
      {-45.0f, {}},
      {0.0f, {kLR, kC, {1.0f, 0.5f}}},
      {30.0f, {kLR, kC, {1.0f, (1.0f - tanDeg(30.0f)) / 2}}},
      {45.0f, {kLR, kC, kUR}},
      {90.0f, {kLR, kC, {0.5f, 0.0f}, kUR}},
      {120.0f, {kLR, kC, {(1.0f / tanDeg(120.0f) + 1.0f) / 2, 0.0f}, kUR}},
      {135.0f, {kLR, kUL, kUR}},
      {200.0f, {kLR, kUL, kUR}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    // The power level at -45 and the right dial's values at -22.5 (of 50)
    // fill nothing: the one sector is the energy's.
    gmrCockpitSetGauges(0, -22.5f, -22.5f, c.angle, -45.0f);
    const std::vector<RendCall> sectors = drawn(UI_TEX_DIAL_SECTOR);
    ASSERT_EQ(sectors.size(), c.polygon.empty() ? 0u : 1u);
    if (!c.polygon.empty()) expectOnDial(sectors[0], kLeftDial, false, c.polygon);
    // Its needle (the left dial's second) points at the same angle.
    const std::vector<RendCall> needles = drawn(UI_TEX_DIAL_NEEDLES);
    ASSERT_EQ(needles.size(), 4u);
    const float want = c.angle > 180.0f ? c.angle - 360.0f : c.angle;
    EXPECT_NEAR(needleAngle(needles[1], false), want, 0.01f);
    EXPECT_NEAR(pivotX(needles[1]), 108.0f, kPixel);
  }
}

// Every frame broadcast but the timer class is stated quiet: each answers 0
// and the dials draw as before; the draw it acts on still comes.
TEST_F(Gauges, FrameBroadcastsPassTheInstrumentsBy) {
  const std::vector<uint32_t> quiet = {GMP_TIMER,  GMP_DRAW,       GMP_AFTER_CAMERA_CHANGE,
                                       GMP_RENDER, GM_FRAME_TICK2, GM_FRAME_TICK3};
  EXPECT_EQ(drovak::testing::statedFrameQuiet(gauges), quiet);
  ASSERT_EQ(initMap(), 1);
  gmrCockpitSetGauges(0, 10.0f, 20.0f, 90.0f, 30.0f);
  const std::vector<RendCall> before = drawn(UI_TEX_DIAL_NEEDLES);
  ASSERT_EQ(before.size(), 4u);  // two needles a dial
  for (uint32_t m : quiet) {
    EXPECT_EQ(gmrSplitCockpitProc(m, nullptr, 0, gauges->userData, gauges), 0) << m;
    EXPECT_EQ(gmpBroadcastClass(GM_CLASS_COCKPIT, m, 0, GMPB_PRIORITY), 0) << m;
  }
  const std::vector<RendCall> after = drawn(UI_TEX_DIAL_NEEDLES);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    ASSERT_EQ(after[i].vertices.size(), before[i].vertices.size());
    for (size_t k = 0; k < after[i].vertices.size(); ++k) {
      EXPECT_EQ(after[i].vertices[k].x, before[i].vertices[k].x);
      EXPECT_EQ(after[i].vertices[k].y, before[i].vertices[k].y);
    }
  }
  // The draw still reads the values: another energy turns its needle.
  gmrCockpitSetGauges(0, 10.0f, 20.0f, 45.0f, 30.0f);
  const std::vector<RendCall> turned = drawn(UI_TEX_DIAL_NEEDLES);
  ASSERT_EQ(turned.size(), 4u);
  EXPECT_GT(std::fabs(needleAngle(turned[1], false) - needleAngle(after[1], false)), 1.0f);
}

// The right dial (speed and booster level on 0..50) is the left one
// mirrored: its face's texture runs from u = 1 at its left edge, its
// sectors' corners mirror about its middle with their texture coordinates
// kept. A speed of 80 lies beyond the scale: its needle turns past 135 to
// -45 + 180 x 80 / 50 = 243 degrees, its sector stays the upper half.
TEST_F(Gauges, RightDialIsMirroredAndAValueAboveTheScaleGoesPastTheEnd) {
  ASSERT_EQ(initMap(), 1);
  // Speed 20: -45 + 180 x 20 / 50 = 27 degrees; booster level 30: 63.
  gmrCockpitSetGauges(0, 20.0f, 30.0f, 0.0f, 0.0f);
  const std::vector<DrawnQuad> quads = ui.draw();
  std::vector<DrawnQuad> faces;
  for (const DrawnQuad& q : quads)
    if (q.name == UI_TEX_DIAL_FACE) faces.push_back(q);
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_NEAR(faces[1].rect.left, UI_DIAL_RIGHT_X0, 1e-5);
  EXPECT_FLOAT_EQ(faces[1].uv.left, 1.0f);
  EXPECT_FLOAT_EQ(faces[1].uv.right, 0.0f);
  EXPECT_FLOAT_EQ(faces[0].uv.left, 0.0f);

  std::vector<RendCall> sectors = drawn(UI_TEX_DIAL_SECTOR);
  ASSERT_EQ(sectors.size(), 2u);  // the left dial's values are at -45
  expectOnDial(sectors[0], kRightDial, true, {kLR, kC, {1.0f, (1.0f - tanDeg(27.0f)) / 2}});
  expectOnDial(sectors[1], kRightDial, true, {kLR, kC, {(1.0f / tanDeg(63.0f) + 1.0f) / 2, 0.0f}, kUR});
  // Mirrored, the lower-right corner is the right dial's lower left.
  EXPECT_NEAR(sectors[0].vertices[0].x, kRightDial.left, kPixel);
  std::vector<RendCall> needles = drawn(UI_TEX_DIAL_NEEDLES);
  ASSERT_EQ(needles.size(), 4u);
  EXPECT_NEAR(needleAngle(needles[2], true), 63.0f, 0.01f);  // booster level first
  EXPECT_NEAR(needleAngle(needles[3], true), 27.0f, 0.01f);  // the speed over it

  gmrCockpitSetGauges(0, 80.0f, 30.0f, 0.0f, 0.0f);
  sectors = drawn(UI_TEX_DIAL_SECTOR);
  ASSERT_EQ(sectors.size(), 2u);
  expectOnDial(sectors[0], kRightDial, true, {kLR, kUL, kUR});
  needles = drawn(UI_TEX_DIAL_NEEDLES);
  EXPECT_NEAR(needleAngle(needles[3], true), 243.0f - 360.0f, 0.01f);
}

// The numbers' line: the right dial grown by 2 px up and 6 px down is 264
// px high from 382; the box from 0.332 of its width - 4 px to 0.668 + 4 px
// ends at its middle, 514: two white lines at 514 and 515.
TEST_F(Gauges, NumbersLineUnderTheBox) {
  ASSERT_EQ(initMap(), 1);
  ui.draw();
  std::vector<RendCall> lines;
  for (const RendCall& c : ui.calls())
    if (c.kind == RendCall::kScreenLine && c.vertices[0].color == 0xEFFFFFFFu) lines.push_back(c);
  ASSERT_EQ(lines.size(), 4u);  // two per dial, the right dial's first
  const float w = kRightDial.right - kRightDial.left;
  EXPECT_NEAR(lines[0].vertices[0].x, kRightDial.left + 0.332f * w - 4.0f, kPixel);
  EXPECT_NEAR(lines[0].vertices[1].x, kRightDial.left + 0.668f * w + 4.0f, kPixel);
  EXPECT_NEAR(lines[0].vertices[0].y, 514.0f, 0.05f);
  EXPECT_NEAR(lines[1].vertices[0].y, 515.0f, 0.05f);
}

// The split dial's 0..50 half turns clockwise from the lower-right corner
// below the diagonal: the 0..100 half reflected about it. Scale turned into
// degrees (0..-50 over 0..50): nothing at -35 (or anywhere above -45), a
// triangle to the bottom edge, to the lower-left corner at -135, over the
// left edge to -225, the lower half from there on. Player 0's square of
// 255 px stands on (16, 300 - 30); player 1's on (400, 600).
TEST_F(Gauges, SplitDialClockwiseHalfAcrossTheAngleCases) {
  start(GM_MODE_SPLIT, allTextures());
  layout(UI_SECTION_COCKPIT_SPLIT, {{UI_KEY_SPLIT_ANG_MIN[1], 0.0f},
                                    {UI_KEY_SPLIT_ANG_MAX[1], -50.0f},
                                    {UI_KEY_SPLIT_SHIFT_X[0], 216.0f},
                                    {UI_KEY_SPLIT_SHIFT_Y[0], 170.0f},
                                    {UI_KEY_SPLIT_SHIFT_X[1], 600.0f}});
  ASSERT_EQ(initMap(), 1);
  const r2dRECT dial0{16.0f, 270.0f - UI_SPLIT_DIAL_SIZE, 16.0f + UI_SPLIT_DIAL_SIZE, 270.0f};
  const r2dRECT dial1{400.0f, 600.0f - UI_SPLIT_DIAL_SIZE, 400.0f + UI_SPLIT_DIAL_SIZE, 600.0f};
  const struct {
    float angle;
    std::vector<Unit> polygon;
  } cases[] = {
      {-35.0f, {}},
      {-40.0f, {}},
      {-60.0f, {kLR, kC, {(1.0f - tanDeg(-30.0f)) / 2, 1.0f}}},
      {-90.0f, {kLR, kC, {0.5f, 1.0f}}},
      {-135.0f, {kLR, kC, kLL}},
      {-180.0f, {kLR, kC, {0.0f, 0.5f}, kLL}},
      {-225.0f, {kLR, kUL, kLL}},
      {-250.0f, {kLR, kUL, kLL}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    // The speed fills with the first sector texture; the booster level at
    // 0 and the 0..100 half's values at -45 fill nothing.
    gmrCockpitSetGauges(0, -c.angle, 0.0f, 0.0f, 0.0f);
    gmrCockpitSetGauges(1, 0.0f, 0.0f, 0.0f, 0.0f);
    const std::vector<RendCall> sectors = drawn(UI_TEX_SPLIT_SECTOR1);
    ASSERT_EQ(sectors.size(), c.polygon.empty() ? 0u : 1u);
    if (!c.polygon.empty()) expectOnDial(sectors[0], dial0, false, c.polygon);
    EXPECT_TRUE(drawn(UI_TEX_SPLIT_SECTOR2).empty());
  }
  // Player 1's values reach player 1's dial only: its power level of 50 on
  // the 0..100 half is 45 degrees.
  gmrCockpitSetGauges(1, 0.0f, 0.0f, 0.0f, 50.0f);
  const std::vector<RendCall> power = drawn(UI_TEX_SPLIT_SECTOR2);
  ASSERT_EQ(power.size(), 1u);
  expectOnDial(power[0], dial1, false, {kLR, kC, kUR});
  std::vector<DrawnQuad> faces;
  for (const DrawnQuad& q : ui.draw())
    if (q.name == UI_TEX_SPLIT_FACE) faces.push_back(q);
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_NEAR(faces[0].rect.top * kH, dial0.top, kPixel);
  EXPECT_NEAR(faces[1].rect.left * kW, dial1.left, kPixel);
  EXPECT_TRUE(drawn(UI_TEX_DIAL_FACE).empty());
  EXPECT_TRUE(drawn(UI_TEX_OVERTAKING).empty());  // no markers in split screen
}

// Outside split screen the player argument is ignored (the last call wins);
// in split screen it picks the dial, and another player changes nothing.
TEST_F(Gauges, PlayerArgumentOnlyCountsInSplitScreen) {
  ASSERT_EQ(initMap(), 1);
  gmrCockpitSetGauges(0, 10.0f, 0.0f, 0.0f, 0.0f);
  gmrCockpitSetGauges(1, 25.0f, 0.0f, 0.0f, 0.0f);  // -45 + 180 x 25 / 50 = 45 degrees
  std::vector<RendCall> needles = drawn(UI_TEX_DIAL_NEEDLES);
  ASSERT_EQ(needles.size(), 4u);
  EXPECT_NEAR(needleAngle(needles[3], true), 45.0f, 0.01f);

  start(GM_MODE_SPLIT_LAG, allTextures());
  ASSERT_EQ(initMap(), 1);
  gmrCockpitSetGauges(1, 25.0f, 0.0f, 0.0f, 0.0f);  // -45 - 180 x 25 / 50 = -135
  gmrCockpitSetGauges(2, 50.0f, 0.0f, 0.0f, 0.0f);
  gmrCockpitSetGauges(-1, 50.0f, 0.0f, 0.0f, 0.0f);
  needles = drawn(UI_TEX_SPLIT_NEEDLES);
  ASSERT_EQ(needles.size(), 8u);  // four per dial, the speed's last
  EXPECT_NEAR(needleAngle(needles[3], false), -45.0f, 0.01f);
  EXPECT_NEAR(needleAngle(needles[7], false), -135.0f, 0.01f);
}

// The markers: bases always (left from x - 0.12 to the anchor, the right
// mirrored), each pointer only while its side is set, turned about the
// anchor: intensity 0 is 25 degrees, above 1 the right marker's -(-24).
// With DirectArrow off nothing of them is drawn.
TEST_F(Gauges, OvertakingMarkersFollowTheSidesAndTheSetting) {
  layout(UI_SECTION_COCKPIT, {{UI_KEY_OVERTAKING_OFFSET_X, -40.0f}});
  ASSERT_EQ(initMap(), 1);
  const float x = 100.0f / 800.0f, y = 0.5f, half = UI_OVERTAKING_H / 2, offset = -40.0f / 800.0f;
  const r2dV anchor{x * kW, y * kH};

  gmrCockpitSetOvertaking(1, 0.0f);
  std::vector<RendCall> markers = drawn(UI_TEX_OVERTAKING);
  ASSERT_EQ(markers.size(), 3u);  // the left pointer, the two bases
  const std::vector<DrawnQuad> bases = UiHarness::drawnQuads({markers[1], markers[2]});
  EXPECT_NEAR(bases[0].rect.left, x - UI_OVERTAKING_BASE_W, 1e-5);
  EXPECT_NEAR(bases[0].rect.right, x, 1e-5);
  EXPECT_NEAR(bases[0].rect.top, y - half, 1e-5);
  EXPECT_FLOAT_EQ(bases[0].uv.left, UI_OVERTAKING_SPLIT_U);
  EXPECT_NEAR(bases[1].rect.left, 700.0f / 800.0f, 1e-5);
  EXPECT_NEAR(bases[1].rect.right, 700.0f / 800.0f + UI_OVERTAKING_BASE_W, 1e-5);
  EXPECT_FLOAT_EQ(bases[1].uv.left, 1.0f);
  EXPECT_FLOAT_EQ(bases[1].uv.right, UI_OVERTAKING_SPLIT_U);
  // The pointer: its rectangle beside the anchor turned by 25 degrees
  // about it, the pointer's region of the texture.
  expectTurned(markers[0], {x + offset, y - half, x + offset + UI_OVERTAKING_POINTER_W, y + half}, anchor, 25.0f);
  EXPECT_FLOAT_EQ(markers[0].vertices[2].u, UI_OVERTAKING_SPLIT_U);

  // The right side with an intensity above 1: the right pointer alone, its
  // rectangle on the other side of its anchor, turned by -(-24) degrees,
  // its region mirrored.
  gmrCockpitSetOvertaking(2, 2.0f);
  markers = drawn(UI_TEX_OVERTAKING);
  ASSERT_EQ(markers.size(), 3u);  // the left base, the right pointer, the right base
  const float xr = 700.0f / 800.0f;
  expectTurned(markers[1], {xr - offset - UI_OVERTAKING_POINTER_W, y - half, xr - offset, y + half},
               {xr * kW, y * kH}, 24.0f);
  EXPECT_FLOAT_EQ(markers[1].vertices[0].u, UI_OVERTAKING_SPLIT_U);

  gmrCockpitSetOvertaking(0, 0.0f);
  EXPECT_EQ(drawn(UI_TEX_OVERTAKING).size(), 2u);
  gmrCockpitSetOvertaking(3, 0.5f);
  vekCfgSetInt(VEKCFG_APP, UI_COCKPIT_SETTINGS, UI_COCKPIT_DIRECT_ARROW, 0);
  EXPECT_TRUE(drawn(UI_TEX_OVERTAKING).empty());
  EXPECT_EQ(drawn(UI_TEX_DIAL_FACE).size(), 2u);
}

// GMP_INIT_MAP answers 0 while a texture of the mode's set is missing, and
// never asks for the other mode's; nothing is then drawn without its
// texture. GMP_INIT clears the values.
TEST_F(Gauges, MapStartNeedsTheModesTextures) {
  const struct {
    int32_t mode;
    const char* missing;
    int32_t answer;
  } cases[] = {
      {GM_MODE_SINGLE, nullptr, 1},
      {GM_MODE_SINGLE, UI_TEX_DIAL_SECTOR, 0},
      {GM_MODE_SINGLE, UI_TEX_OVERTAKING, 0},
      {GM_MODE_SINGLE, UI_TEX_SPLIT_FACE, 1},
      {GM_MODE_SPLIT, nullptr, 1},
      {GM_MODE_SPLIT, UI_TEX_SPLIT_SECTOR2, 0},
      {GM_MODE_SPLIT_LAG, UI_TEX_SPLIT_NEEDLES, 0},
      {GM_MODE_SPLIT, UI_TEX_DIAL_FACE, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.missing ? c.missing : "none") + " in mode " + std::to_string(c.mode));
    std::vector<std::string> textures;
    for (const std::string& t : allTextures())
      if (!c.missing || t != c.missing) textures.push_back(t);
    start(c.mode, textures);
    EXPECT_EQ(initMap(), c.answer);
    gmrCockpitSetGauges(0, 25.0f, 25.0f, 50.0f, 50.0f);
    gmrCockpitSetOvertaking(1, 0.5f);
    ui.draw();
    for (const RendCall& call : ui.calls()) {
      if (call.kind == RendCall::kScreenPoly) {
        EXPECT_EQ(call.material.textureCount, 1);
      }
    }
  }
  EXPECT_EQ(drawn(UI_TEX_SPLIT_SECTOR1).size(), 2u);
  EXPECT_EQ(gmpSend(gauges, GMP_INIT, 0, nullptr), 1);
  EXPECT_TRUE(drawn(UI_TEX_SPLIT_SECTOR1).empty());
}

// One draw of the instruments as text, a line a polygon or line: its kind,
// texture and corners (position and texture coordinates).
std::vector<std::string> drawing(UiHarness& ui) {
  ui.draw();
  std::vector<std::string> out;
  for (const RendCall& c : ui.calls()) {
    if (c.kind != RendCall::kScreenPoly && c.kind != RendCall::kScreenLine) continue;
    std::string line = c.kind == RendCall::kScreenPoly ? "poly" : "line";
    if (c.material.textureCount > 0 && c.material.textures[0])
      line += std::string(" ") + c.material.textures[0]->name;
    for (const rendVERTEX& v : c.vertices)
      line += " " + std::to_string(v.x) + "," + std::to_string(v.y) + "/" + std::to_string(v.u) + "," +
              std::to_string(v.v);
    out.push_back(line);
  }
  return out;
}

// What each message does to the instruments, seen in what they draw after
// it. Creation fills the screen in white. With the map's textures found,
// values set and the left pointer shown: the life-cycle messages with
// nothing to do are taken (1) and a message of the race the instruments do
// not handle is not (0), and neither moves anything drawn; the layout is
// read again on GM_RELOAD_PARAMS and only then (a shift of 16 px moves the
// dials apart); a race's start (GMP_INIT) puts every needle back to the
// scale's start and hides the pointers; the map's end lets go of the
// textures, so nothing of them is drawn, and the next map's start finds them
// again.
TEST_F(Gauges, EachMessageAndWhatItChanges) {
  EXPECT_FLOAT_EQ(gauges->rect.x0, 0.0f);
  EXPECT_FLOAT_EQ(gauges->rect.y1, 1.0f);
  EXPECT_EQ(gauges->color, 0xFFFFFFFFu);
  ASSERT_EQ(initMap(), 1);
  // -45 + 180 x 25 / 50 = -45 + 180 x 50 / 100 = 45 degrees for every needle.
  gmrCockpitSetGauges(0, 25.0f, 25.0f, 50.0f, 50.0f);
  gmrCockpitSetOvertaking(1, 0.5f);
  std::vector<RendCall> needles = drawn(UI_TEX_DIAL_NEEDLES);
  ASSERT_EQ(needles.size(), 4u);  // the left dial's two, then the right's
  for (size_t i = 0; i < needles.size(); ++i) EXPECT_NEAR(needleAngle(needles[i], i >= 2), 45.0f, 0.01f) << i;
  EXPECT_EQ(drawn(UI_TEX_OVERTAKING).size(), 3u);  // the left pointer and both bases
  const std::vector<std::string> shown = drawing(ui);
  ASSERT_FALSE(shown.empty());

  const struct {
    uint32_t message;
    int32_t answer;
  } still[] = {{GMP_SET_USERDATA, 1}, {GMP_TIMER_CLASS, 1}, {GMP_INIT_APP, 1},
               {GMP_TERM_APP, 1},     {GMP_TERM, 1},        {GM_MSG_SCREEN_SIZE, 1},
               {GMP_TIMER, 0},        {GM_RACE_START, 0},   {GM_RACE_RESTART, 0}};
  for (const auto& c : still) {
    EXPECT_EQ(gmpSend(gauges, c.message, 0, nullptr), c.answer) << c.message;
    EXPECT_EQ(drawing(ui), shown) << c.message;
  }

  // The layout: written, it changes nothing until it is read again.
  ASSERT_TRUE(setLayoutFloat(UI_SECTION_COCKPIT, UI_KEY_DIAL_SHIFT_X, 16.0f));
  EXPECT_EQ(drawing(ui), shown);
  EXPECT_EQ(gmpSend(gauges, GM_RELOAD_PARAMS, 0, nullptr), 1);
  std::vector<DrawnQuad> faces;
  for (const DrawnQuad& q : ui.draw())
    if (q.name == UI_TEX_DIAL_FACE) faces.push_back(q);
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_NEAR(faces[0].rect.left, UI_DIAL_LEFT_X0 - 16.0f / 800.0f, 1e-5);
  EXPECT_NEAR(faces[1].rect.left, UI_DIAL_RIGHT_X0 + 16.0f / 800.0f, 1e-5);
  layout(UI_SECTION_COCKPIT, {{UI_KEY_DIAL_SHIFT_X, 0.0f}});
  EXPECT_EQ(drawing(ui), shown);

  // A race's start.
  EXPECT_EQ(gmpSend(gauges, GMP_INIT, 0, nullptr), 1);
  needles = drawn(UI_TEX_DIAL_NEEDLES);
  ASSERT_EQ(needles.size(), 4u);
  for (size_t i = 0; i < needles.size(); ++i)
    EXPECT_NEAR(needleAngle(needles[i], i >= 2), UI_DIAL_ANG_MIN, 0.01f) << i;
  EXPECT_EQ(drawn(UI_TEX_OVERTAKING).size(), 2u);  // the bases alone

  // The map's end and the next map's start.
  EXPECT_EQ(gmpSend(gauges, GMP_TERM_MAP, 0, nullptr), 1);
  for (const std::string& texture : kSingleTextures) EXPECT_TRUE(drawn(texture.c_str()).empty()) << texture;
  EXPECT_EQ(initMap(), 1);
  gmrCockpitSetGauges(0, 25.0f, 25.0f, 50.0f, 50.0f);  // values at 0 would fill no sector
  for (const std::string& texture : kSingleTextures) EXPECT_FALSE(drawn(texture.c_str()).empty()) << texture;
}

}  // namespace
