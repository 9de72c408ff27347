// The cockpit's instruments '&CCK' 10005: the dials (face, value sectors,
// needles, numbers), the split-screen dials and the overtaking markers.
// Depends on the game manager (game mode, fonts, layout and user settings),
// the texture manager, the 2D and font drawing and the interface's frame
// line.
#include "ui/cockpit/ui_gauges.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "core/r3dtypes.h"
#include "engine/font/font.h"
#include "engine/r2d/r2d.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "game/gm.h"
#include "ui/cockpit/ui_cockpit.h"
#include "ui/cockpit/ui_cockpit_local.h"
#include "ui/desc/ui_desc.h"
#include "ui/draw/ui_draw.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <utility>

// ---- types -----------------------------------------------------------------

namespace {

struct Gauges {
  float speed, boosterLevel, boostEnergy, powerLevel;
};

struct Layout {
  r2dV shift;  // single-screen dials, fractions of the screen
  float angMin, angMax;
  float overtakingMin, overtakingMax;
  float overtakingOffsetX;
  r2dV overtakingLeft, overtakingRight;
  float splitMin[2], splitMax[2];  // by half: 0..100, 0..50
  r2dV splitShift[2];              // by player
};

// Which way a sector turns from the lower-right corner: counter-clockwise
// above the diagonal, clockwise below it (the split dial's 0..50 half).
enum class Turn { kUp, kDown };

// A needle's cell of the needle texture: the first value's or the second's.
enum class Needle { kFirst, kSecond };

// ---- state -----------------------------------------------------------------

constexpr vekPtrInt kLayoutStore = VEKCFG_SESSION;
constexpr float kRef800 = 1.0f / 800.0f, kRef600 = 1.0f / 600.0f;
constexpr float kEpsilon = 0.000001f;
constexpr float kDegrees = 3.14159265358979f / 180.0f;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kTextColour = 0xEFFFFFFFu;
constexpr uint32_t kDrawFlags = R2D_ALPHA;

// The unit square of a dial: u, v from 0 at the left and top to 1.
constexpr r2dV kCentre{0.5f, 0.5f}, kLowerRight{1.0f, 1.0f}, kUpperRight{1.0f, 0.0f}, kUpperLeft{0.0f, 0.0f};
constexpr float kSectorStart = -45.0f, kSectorDiagonal = 45.0f, kSectorFull = 135.0f;
// The clockwise half is the counter-clockwise one reflected about the
// diagonal from the upper-left to the lower-right corner: angle a there is
// kReflect - a here.
constexpr float kReflect = -90.0f;

constexpr r2dRECT kFaceMirrored{1.0f, 0.0f, 0.0f, 1.0f};
constexpr float kNeedleCellV[2][2] = {{0.0f, 0.5f}, {0.5f, 1.0f}};  // by Needle: top and bottom v
constexpr r2dRECT kOvertakingBase{UI_OVERTAKING_SPLIT_U, 0.0f, 1.0f, 1.0f};
constexpr r2dRECT kOvertakingBaseMirrored{1.0f, 0.0f, UI_OVERTAKING_SPLIT_U, 1.0f};
constexpr r2dRECT kOvertakingPointer{0.0f, 0.0f, UI_OVERTAKING_SPLIT_U, 1.0f};
constexpr r2dRECT kOvertakingPointerMirrored{UI_OVERTAKING_SPLIT_U, 0.0f, 0.0f, 1.0f};

// Numbers: the single dial's rectangle grows by these pixels first; the
// number's box in fractions of it, widened by kNumberPad pixels each side.
constexpr float kTextGrowUp = 2.0f, kTextGrowDown = 6.0f;
constexpr float kNumberLeft = 0.332f, kNumberRight = 0.668f, kNumberTop = 0.3125f, kNumberPad = 4.0f;
constexpr float kSplitTextInset = 70.0f;  // pixels inside the split dial's sides
// Pixels between the split dial's halves: the boost's number and label end
// short of the middle, the speed's start past it, so that they never read as
// one ("Boostkm/h", "601").
constexpr float kSplitHalfGap = 12.0f;
constexpr int32_t kLineThickness = 2;
constexpr float kLabelGap = 2.0f;  // pixels between the line and the label
constexpr uint32_t kNumberFlags = FONT_BOTTOM | FONT_CENTER;
constexpr uint32_t kLabelFlags = FONT_BOTTOM | FONT_CENTER | FONT_PROPORTIONAL;
constexpr uint32_t kSplitNumberLeftFlags = FONT_BOTTOM | FONT_RIGHT;
constexpr uint32_t kSplitNumberRightFlags = FONT_BOTTOM;
constexpr int32_t kPrintLimit = 1000000000;  // a value beyond prints as this

constexpr int32_t kSides = 2;
constexpr int32_t kSideLeft = 1, kSideRight = 2;

constexpr Layout kDefaultLayout = {{0.0f, 0.0f},
                                   UI_DIAL_ANG_MIN,
                                   UI_DIAL_ANG_MAX,
                                   UI_OVERTAKING_DEF_MIN,
                                   UI_OVERTAKING_DEF_MAX,
                                   0.0f,
                                   {0.0f, 0.0f},
                                   {0.0f, 0.0f},
                                   {UI_DIAL_ANG_MIN, UI_DIAL_ANG_MIN},
                                   {UI_DIAL_ANG_MAX, UI_SPLIT_HALF1_ANG_MAX},
                                   {{0.0f, 0.0f}, {0.0f, 0.0f}}};

Gauges g_single = {};
Gauges g_split[2] = {};
int32_t g_sides = 0;
float g_intensity[kSides] = {};  // left, right
Layout g_layout = kDefaultLayout;

struct Textures {
  txmTEXTURE *face, *sector, *needles, *overtaking;
  txmTEXTURE *splitFace, *splitSector1, *splitSector2, *splitNeedles;
};
Textures g_tex = {};

// ---- internal functions ----------------------------------------------------

bool splitScreen() {
  const int32_t mode = gmGetGameMode();
  return mode == GM_MODE_SPLIT || mode == GM_MODE_SPLIT_LAG;
}

// A layout number of either type; false (the value kept) when missing.
bool readNumber(const char* section, const char* key, float* out) {
  return vekCfgGetNumberIfPresent(kLayoutStore, section, key, out) != 0;
}

void readScaled(const char* section, const char* key, float scale, float bias, float* out) {
  float v = 0.0f;
  if (readNumber(section, key, &v)) *out = (v - bias) * scale;
}

void readLayout() {
  Layout& l = g_layout;
  readScaled(UI_SECTION_COCKPIT, UI_KEY_DIAL_SHIFT_X, kRef800, 0.0f, &l.shift.x);
  readScaled(UI_SECTION_COCKPIT, UI_KEY_DIAL_SHIFT_Y, kRef600, 0.0f, &l.shift.y);
  readScaled(UI_SECTION_COCKPIT, UI_KEY_DIAL_ANG_MIN, 1.0f, 0.0f, &l.angMin);
  readScaled(UI_SECTION_COCKPIT, UI_KEY_DIAL_ANG_MAX, 1.0f, 0.0f, &l.angMax);
  readScaled(UI_SECTION_COCKPIT, UI_KEY_OVERTAKING_ANG_MIN, 1.0f, 0.0f, &l.overtakingMin);
  readScaled(UI_SECTION_COCKPIT, UI_KEY_OVERTAKING_ANG_MAX, 1.0f, 0.0f, &l.overtakingMax);
  readScaled(UI_SECTION_COCKPIT, UI_KEY_OVERTAKING_OFFSET_X, kRef800, 0.0f, &l.overtakingOffsetX);
  readScaled(UI_SECTION_COCKPIT, UI_KEY_OVERTAKING_LEFT_X, kRef800, 0.0f, &l.overtakingLeft.x);
  readScaled(UI_SECTION_COCKPIT, UI_KEY_OVERTAKING_LEFT_Y, kRef600, 0.0f, &l.overtakingLeft.y);
  readScaled(UI_SECTION_COCKPIT, UI_KEY_OVERTAKING_RIGHT_X, kRef800, 0.0f, &l.overtakingRight.x);
  readScaled(UI_SECTION_COCKPIT, UI_KEY_OVERTAKING_RIGHT_Y, kRef600, 0.0f, &l.overtakingRight.y);
  const float bias = static_cast<float>(UI_SPLIT_SHIFT_BIAS);
  for (int32_t i = 0; i < 2; ++i) {
    readScaled(UI_SECTION_COCKPIT_SPLIT, UI_KEY_SPLIT_ANG_MIN[i], 1.0f, 0.0f, &l.splitMin[i]);
    readScaled(UI_SECTION_COCKPIT_SPLIT, UI_KEY_SPLIT_ANG_MAX[i], 1.0f, 0.0f, &l.splitMax[i]);
    readScaled(UI_SECTION_COCKPIT_SPLIT, UI_KEY_SPLIT_SHIFT_X[i], kRef800, bias, &l.splitShift[i].x);
    readScaled(UI_SECTION_COCKPIT_SPLIT, UI_KEY_SPLIT_SHIFT_Y[i], kRef600, bias, &l.splitShift[i].y);
  }
}

// Each texture not found yet; true when all are there.
bool find(std::initializer_list<std::pair<txmTEXTURE**, const char*>> list) {
  bool all = true;
  for (const auto& [slot, name] : list) {
    if (!*slot) *slot = txmFind(name);
    if (!*slot) {
      vekError("Can't find \"%s\" texture", name);
      all = false;
    }
  }
  return all;
}

int32_t initMap() {
  if (splitScreen())
    return find({{&g_tex.splitFace, UI_TEX_SPLIT_FACE},
                 {&g_tex.splitSector1, UI_TEX_SPLIT_SECTOR1},
                 {&g_tex.splitSector2, UI_TEX_SPLIT_SECTOR2},
                 {&g_tex.splitNeedles, UI_TEX_SPLIT_NEEDLES}})
               ? 1
               : 0;
  if (!find({{&g_tex.face, UI_TEX_DIAL_FACE},
             {&g_tex.sector, UI_TEX_DIAL_SECTOR},
             {&g_tex.needles, UI_TEX_DIAL_NEEDLES}}))
    return 0;
  return find({{&g_tex.overtaking, UI_TEX_OVERTAKING}}) ? 1 : 0;
}

// The needle's angle for a value on a scale: angMin at 0, angMax at max.
float angleOf(float value, float max, float angMin, float angMax) {
  if (std::fabs(max) < kEpsilon) return angMin;
  return angMin + (angMax - angMin) * value / max;
}

// The sector from the lower-right corner counter-clockwise to angle a,
// in the unit square; its corner count (0: nothing).
int32_t sectorUp(float a, r2dV out[4]) {
  if (a <= kSectorStart) return 0;
  out[0] = kLowerRight;
  if (a >= kSectorFull) {
    out[1] = kUpperLeft;
    out[2] = kUpperRight;
    return 3;
  }
  out[1] = kCentre;
  if (std::fabs(a - kSectorDiagonal) < kEpsilon) {
    out[2] = kUpperRight;
    return 3;
  }
  const float t = std::tan(a * kDegrees);
  if (a < kSectorDiagonal) {
    out[2] = r2dV{1.0f, (1.0f - t) * 0.5f};
    return 3;
  }
  out[2] = r2dV{(1.0f / t + 1.0f) * 0.5f, 0.0f};
  out[3] = kUpperRight;
  return 4;
}

int32_t sectorCorners(float a, Turn turn, r2dV out[4]) {
  if (turn == Turn::kUp) return sectorUp(a, out);
  const int32_t n = sectorUp(kReflect - a, out);
  for (int32_t i = 0; i < n; ++i) out[i] = r2dV{out[i].y, out[i].x};
  return n;
}

// A point of the dial's unit square in pixels; a mirrored dial runs from
// its right edge.
r2dV onDial(const r2dRECT& px, r2dV p, bool mirrored) {
  const float u = mirrored ? 1.0f - p.x : p.x;
  return r2dV{px.left + u * (px.right - px.left), px.top + p.y * (px.bottom - px.top)};
}

// The sector's texture coordinates are its places in the square, also on a
// mirrored dial.
void gmrCockpitDrawSector(const r2dRECT& px, bool mirrored, float angle, Turn turn, txmTEXTURE* texture) {
  r2dV unit[4];
  const int32_t n = sectorCorners(angle, turn, unit);
  if (n == 0 || !texture) return;
  r2dV points[4];
  for (int32_t i = 0; i < n; ++i) points[i] = onDial(px, unit[i], mirrored);
  r2dDrawTexPolyPix(n, points, unit, texture, kWhite, kDrawFlags);
}

// The needle's picture lies along u, pivot at u = 0, tip at u = 1: its
// corners in pixels and their texture coordinates.
void needleQuad(const r2dRECT& px, bool mirrored, float angle, Needle needle, r2dV points[4], r2dV uv[4]) {
  const float c = std::cos(angle * kDegrees), s = std::sin(angle * kDegrees);
  const r2dV along{c * UI_NEEDLE_LENGTH, -s * UI_NEEDLE_LENGTH};
  const r2dV across{s * UI_NEEDLE_WIDTH * 0.5f, c * UI_NEEDLE_WIDTH * 0.5f};
  const r2dV unit[4] = {{kCentre.x - across.x, kCentre.y - across.y},
                        {kCentre.x + along.x - across.x, kCentre.y + along.y - across.y},
                        {kCentre.x + along.x + across.x, kCentre.y + along.y + across.y},
                        {kCentre.x + across.x, kCentre.y + across.y}};
  const float* v = kNeedleCellV[needle == Needle::kFirst ? 0 : 1];
  const r2dV cell[4] = {{0.0f, v[0]}, {1.0f, v[0]}, {1.0f, v[1]}, {0.0f, v[1]}};
  for (int32_t i = 0; i < 4; ++i) {
    points[i] = onDial(px, unit[i], mirrored);
    uv[i] = cell[i];
  }
}

// The second value's needle, then the first's over it, in one go: both
// share the needle texture.
void gmrCockpitDrawNeedles(const r2dRECT& px, bool mirrored, float second, float first, txmTEXTURE* texture) {
  if (!texture) return;
  r2dV points[8], uv[8];
  needleQuad(px, mirrored, second, Needle::kSecond, points, uv);
  needleQuad(px, mirrored, first, Needle::kFirst, points + 4, uv + 4);
  r2dDrawTexQuadsPix(2, points, uv, texture, kWhite, kDrawFlags);
}

// Face, the sectors of v1 and v2, the needles of v2 and v1.
void gmrCockpitDrawDial(const r2dRECT& px, bool mirrored, float v1, float v2, float max) {
  if (g_tex.face) r2dDrawTexRectPix(&px, g_tex.face, kWhite, kDrawFlags, mirrored ? &kFaceMirrored : nullptr);
  const float a1 = angleOf(v1, max, g_layout.angMin, g_layout.angMax);
  const float a2 = angleOf(v2, max, g_layout.angMin, g_layout.angMax);
  gmrCockpitDrawSector(px, mirrored, a1, Turn::kUp, g_tex.sector);
  gmrCockpitDrawSector(px, mirrored, a2, Turn::kUp, g_tex.sector);
  gmrCockpitDrawNeedles(px, mirrored, a2, a1, g_tex.needles);
}

// A value truncated toward zero; NaN and values beyond the limit print
// as 0 and the limit.
void printValue(float value, char (&text)[16]) {
  int32_t i = 0;
  if (value >= static_cast<float>(kPrintLimit)) i = kPrintLimit;
  else if (value <= -static_cast<float>(kPrintLimit)) i = -kPrintLimit;
  else if (value == value) i = static_cast<int32_t>(value);
  // Decimal as "%i" writes it, without the formatter's cost every frame.
  *std::to_chars(text, text + sizeof text - 1, i).ptr = 0;
}

void drawNumber(float value, const r2dRECT& box, uint32_t flags) {
  fontFONT* digits = gmGetFont(GM_FONT_DIGITS);
  if (!digits) return;
  char text[16];
  printValue(value, text);
  fontDrawText(digits, text, &box, flags, kTextColour);
}

// The label's box: under the number's line, one line of the large font.
void drawLabel(int32_t textId, float left, float right, float lineBottom, uint32_t flags) {
  fontFONT* font = gmGetFont(GM_FONT_LARGE);
  const char* text = vekConvertPtr(reinterpret_cast<const char*>(static_cast<vekPtrInt>(textId)));
  if (!font || !text || !text[0]) return;
  const float top = lineBottom + kLabelGap;
  const r2dRECT box{left, top, right, top + static_cast<float>(fontGetHeight(font))};
  fontDrawText(font, text, &box, flags, kTextColour);
}

void gmrCockpitDrawDialText(const r2dRECT& dial, float value, int32_t textId) {
  const r2dRECT r{dial.left, dial.top - kTextGrowUp, dial.right, dial.bottom + kTextGrowDown};
  const float w = r.right - r.left, h = r.bottom - r.top;
  const r2dRECT box{r.left + kNumberLeft * w - kNumberPad, r.top + kNumberTop * h,
                    r.left + kNumberRight * w + kNumberPad, (r.top + r.bottom) * 0.5f};
  drawNumber(value, box, kNumberFlags);
  gmrDrawFramePix(&box, kTextColour, kLineThickness, UI_FRAME_BOTTOM);
  drawLabel(textId, r.left, r.right, box.bottom + static_cast<float>(kLineThickness), kLabelFlags);
}

// Pixels of a point turned by `angle` degrees (counter-clockwise on the
// screen) about the pivot.
r2dV turned(r2dV p, r2dV pivot, float angle) {
  const float c = std::cos(angle * kDegrees), s = std::sin(angle * kDegrees);
  const float dx = p.x - pivot.x, dy = p.y - pivot.y;
  return r2dV{pivot.x + dx * c + dy * s, pivot.y - dx * s + dy * c};
}

// The marker at its anchor (fractions of the screen): the pointer while its
// side is set, then the base, mirrored for the right marker.
void gmrCockpitDrawOvertaking(r2dV anchor, float intensity, bool shown, bool right) {
  txmTEXTURE* t = g_tex.overtaking;
  if (!t) return;
  const float half = UI_OVERTAKING_H * 0.5f;
  if (shown) {
    const Layout& l = g_layout;
    float angle = intensity < 0.0f   ? l.overtakingMin
                  : intensity > 1.0f ? l.overtakingMax
                                     : l.overtakingMin + (l.overtakingMax - l.overtakingMin) * intensity;
    const float x0 =
        right ? anchor.x - l.overtakingOffsetX - UI_OVERTAKING_POINTER_W : anchor.x + l.overtakingOffsetX;
    if (right) angle = -angle;
    const r2dRECT rect{x0, anchor.y - half, x0 + UI_OVERTAKING_POINTER_W, anchor.y + half};
    r2dRECT px;
    r2dToScreenRect(&rect, &px);
    const r2dV pivot{anchor.x * static_cast<float>(r2dGetScreenWidth()),
                     anchor.y * static_cast<float>(r2dGetScreenHeight())};
    const r2dRECT& uv = right ? kOvertakingPointerMirrored : kOvertakingPointer;
    const r2dV points[4] = {turned({px.left, px.top}, pivot, angle), turned({px.left, px.bottom}, pivot, angle),
                            turned({px.right, px.bottom}, pivot, angle), turned({px.right, px.top}, pivot, angle)};
    const r2dV uvs[4] = {{uv.left, uv.top}, {uv.left, uv.bottom}, {uv.right, uv.bottom}, {uv.right, uv.top}};
    r2dDrawTexPolyPix(4, points, uvs, t, kWhite, kDrawFlags);
  }
  const float x0 = right ? anchor.x : anchor.x - UI_OVERTAKING_BASE_W;
  const r2dRECT base{x0, anchor.y - half, x0 + UI_OVERTAKING_BASE_W, anchor.y + half};
  r2dDrawTexRect(&base, t, kWhite, kDrawFlags, right ? &kOvertakingBaseMirrored : &kOvertakingBase);
}

void drawSingle() {
  const Layout& l = g_layout;
  const r2dRECT left{UI_DIAL_LEFT_X0 - l.shift.x, UI_DIAL_Y0 + l.shift.y, UI_DIAL_LEFT_X1 - l.shift.x,
                     UI_DIAL_Y1 + l.shift.y};
  const r2dRECT right{UI_DIAL_RIGHT_X0 + l.shift.x, UI_DIAL_Y0 + l.shift.y, UI_DIAL_RIGHT_X1 + l.shift.x,
                      UI_DIAL_Y1 + l.shift.y};
  r2dRECT leftPx, rightPx;
  r2dToScreenRect(&left, &leftPx);
  r2dToScreenRect(&right, &rightPx);
  const Gauges& g = g_single;
  gmrCockpitDrawDial(leftPx, false, g.boostEnergy, g.powerLevel, UI_DIAL_MAX_100);
  gmrCockpitDrawDial(rightPx, true, g.speed, g.boosterLevel, UI_DIAL_MAX_50);
  gmrCockpitDrawDialText(rightPx, g.speed, UI_TEXT_SPEED);
  gmrCockpitDrawDialText(leftPx, g.boostEnergy, UI_TEXT_BOOST);
  if (!_gmrCockpitDirectArrow()) return;
  gmrCockpitDrawOvertaking(l.overtakingLeft, g_intensity[0], (g_sides & kSideLeft) != 0, false);
  gmrCockpitDrawOvertaking(l.overtakingRight, g_intensity[1], (g_sides & kSideRight) != 0, true);
}

// The 0..100 half counter-clockwise above the diagonal (power level, boost
// energy), the 0..50 half clockwise below it (booster level, speed).
void gmrCockpitDrawSplitDial(const r2dRECT& px, const Gauges& g) {
  const Layout& l = g_layout;
  if (g_tex.splitFace) r2dDrawTexRectPix(&px, g_tex.splitFace, kWhite, kDrawFlags, nullptr);
  const float power = angleOf(g.powerLevel, UI_DIAL_MAX_100, l.splitMin[0], l.splitMax[0]);
  const float energy = angleOf(g.boostEnergy, UI_DIAL_MAX_100, l.splitMin[0], l.splitMax[0]);
  gmrCockpitDrawSector(px, false, power, Turn::kUp, g_tex.splitSector2);
  gmrCockpitDrawSector(px, false, energy, Turn::kUp, g_tex.splitSector1);
  gmrCockpitDrawNeedles(px, false, power, energy, g_tex.splitNeedles);
  const float booster = angleOf(g.boosterLevel, UI_DIAL_MAX_50, l.splitMin[1], l.splitMax[1]);
  const float speed = angleOf(g.speed, UI_DIAL_MAX_50, l.splitMin[1], l.splitMax[1]);
  gmrCockpitDrawSector(px, false, booster, Turn::kDown, g_tex.splitSector2);
  gmrCockpitDrawSector(px, false, speed, Turn::kDown, g_tex.splitSector1);
  gmrCockpitDrawNeedles(px, false, booster, speed, g_tex.splitNeedles);
}

void gmrCockpitDrawSplitText(const r2dRECT& px, const Gauges& g) {
  const r2dRECT box{px.left + kSplitTextInset, px.top, px.right - kSplitTextInset, (px.top + px.bottom) * 0.5f};
  const float middle = (box.left + box.right) * 0.5f;
  const float leftEnd = middle - 0.5f * kSplitHalfGap, rightStart = middle + 0.5f * kSplitHalfGap;
  drawNumber(g.boostEnergy, r2dRECT{box.left, box.top, leftEnd, box.bottom}, kSplitNumberLeftFlags);
  drawNumber(g.speed, r2dRECT{rightStart, box.top, box.right, box.bottom}, kSplitNumberRightFlags);
  gmrDrawFramePix(&box, kTextColour, kLineThickness, UI_FRAME_BOTTOM);
  const float line = box.bottom + static_cast<float>(kLineThickness);
  drawLabel(UI_TEXT_BOOST, box.left, leftEnd, line, kSplitNumberLeftFlags | FONT_PROPORTIONAL);
  drawLabel(UI_TEXT_SPEED, rightStart, box.right, line, kSplitNumberRightFlags | FONT_PROPORTIONAL);
}

// Each player's square dial stands on the lower-left corner of its view
// (the upper view ends at half the screen), moved by its shift.
void drawSplit() {
  const float w = static_cast<float>(r2dGetScreenWidth()), h = static_cast<float>(r2dGetScreenHeight());
  constexpr float kViewBottom[2] = {0.5f, 1.0f};
  for (int32_t p = 0; p < 2; ++p) {
    const r2dV& shift = g_layout.splitShift[p];
    const float left = shift.x * w, bottom = (kViewBottom[p] + shift.y) * h;
    const r2dRECT px{left, bottom - UI_SPLIT_DIAL_SIZE, left + UI_SPLIT_DIAL_SIZE, bottom};
    gmrCockpitDrawSplitDial(px, g_split[p]);
    gmrCockpitDrawSplitText(px, g_split[p]);
  }
}

}  // namespace

// ---- public functions ------------------------------------------------------

void gmrCockpitSetGauges(int32_t player, float speed, float boosterLevel, float boostEnergy, float powerLevel) {
  Gauges* g = &g_single;
  if (splitScreen()) {
    if (player < 0 || player > 1) return;
    g = &g_split[player];
  }
  *g = Gauges{speed, boosterLevel, boostEnergy, powerLevel};
}

void gmrCockpitSetOvertaking(int32_t sideFlags, float intensity) {
  g_sides = sideFlags;
  if (sideFlags & kSideLeft) g_intensity[0] = intensity;
  else if (sideFlags & kSideRight) g_intensity[1] = intensity;
}

// Frame broadcasts the procedure answers with 0 and nothing done, stated to
// the framework when its address is made: a broadcast passes it by.
const uint32_t kSplitQuiet[] = {GMP_TIMER,  GMP_DRAW,       GMP_AFTER_CAMERA_CHANGE,
                                GMP_RENDER, GM_FRAME_TICK2, GM_FRAME_TICK3};

int32_t gmrSplitCockpitProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                            gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  switch (message) {
    case GMP_CREATE: {
      gmpSetQuietMessages(gmrSplitCockpitProc, kSplitQuiet, static_cast<int32_t>(std::size(kSplitQuiet)));
      const gmpRECT screen{0.0f, 0.0f, 1.0f, 1.0f};
      gmpSetRect(self, &screen);
      gmpSetColor(self, kWhite);
      return 1;
    }
    case GMP_DRAW_ITEM:
      if (splitScreen()) drawSplit();
      else drawSingle();
      return 1;
    case GMP_INIT_MAP: return initMap();
    case GMP_TERM_MAP: g_tex = Textures{}; return 1;
    case GMP_INIT:
      g_single = Gauges{};
      g_split[0] = g_split[1] = Gauges{};
      g_sides = 0;
      g_intensity[0] = g_intensity[1] = 0.0f;
      return 1;
    case GM_RELOAD_PARAMS: readLayout(); return 1;
    case GMP_DESTROY:
    case GMP_SET_USERDATA:
    case GMP_TIMER_CLASS:
    case GMP_INIT_APP:
    case GMP_TERM_APP:
    case GMP_TERM:
    case GM_MSG_SCREEN_SIZE: return 1;
    default: return 0;
  }
}
