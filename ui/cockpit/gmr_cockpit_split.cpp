// The cockpit in the two split-screen modes: the depth cleared between the
// two viewports, the knot on the dividing line, the strip that compares the
// players' progress (race fractions in mode 9, the lag balance in mode 10)
// and both players' slots.
// Depends on the game's viewport cameras, players and modes, the race's
// fractions and lag balance, the render hardware and the 2D drawing.
#include "ui/cockpit/ui_cockpit_local.h"

#include "engine/rhw/rhw.h"
#include "engine/svc/svc.h"
#include "game/gm.h"
#include "math/geometry/r3dgeo.h"
#include "race/race.h"

#include <algorithm>
#include <cmath>

// ---- state -----------------------------------------------------------------

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kDraw = R2D_ALPHA;
constexpr int32_t kClearDepth = 1;
// The knot: 64 px high on the dividing line, 60 px wide, its bars reaching
// 2 px under it.
constexpr float kKnotHalfH = 32.0f, kKnotHalfW = 30.0f, kBarOverlap = 2.0f;
constexpr r2dRECT kKnotUv{0.03125f, 0.0f, 0.96875f, 1.0f};
constexpr r2dRECT kLeftBarUv{0.03125f, 0.0f, 0.0625f, 1.0f};
constexpr r2dRECT kRightBarUv{0.9375f, 0.0f, 0.96875f, 1.0f};
// The strip ends 32 px short of the right edge; its bar and ranges are 16 px
// high, ticks 16 x 16, markers 32 wide and 24 high, off the line by 8 px.
constexpr float kStripEnd = 32.0f, kBarHalf = 8.0f, kTick = 16.0f, kMarkerW = 32.0f, kMarkerNear = 8.0f,
                kMarkerFar = 16.0f;
constexpr int32_t kLapsMax = 7;
// The cells of "split_arrows": four rows, the bar, range A, range B and a
// row of three squares, the tick and the two players' markers.
constexpr r2dRECT kBarUv{0.0f, 0.0f, 1.0f, 0.25f};
constexpr r2dRECT kRangeUv[2] = {{0.0f, 0.25f, 1.0f, 0.5f}, {0.0f, 0.5f, 1.0f, 0.75f}};
constexpr r2dRECT kTickUv{0.0f, 0.75f, 0.25f, 1.0f};
constexpr r2dRECT kMarkerUv[UI_COCKPIT_PLAYERS] = {{0.5f, 0.75f, 0.75f, 1.0f}, {0.25f, 0.75f, 0.5f, 1.0f}};

struct Strip {
  float range[2][2];  // A and B: from, to
  int32_t ticks;
  float tick[kLapsMax + 1];
  float marker[UI_COCKPIT_PLAYERS];
};

// ---- internal functions ----------------------------------------------------

void drawPix(txmTEXTURE* t, const r2dRECT& px, const r2dRECT& uv) {
  r2dDrawTexRectPix(&px, t, kWhite, kDraw, &uv);
}

// The ranges, ticks and markers of the mode; false: no strip.
bool stripOf(int32_t mode, Strip* s) {
  if (mode == GM_MODE_SPLIT) {
    float p[UI_COCKPIT_PLAYERS] = {};
    const int32_t a = raceGetRaceFraction(gmGetPlayerInst(0), &p[0]);
    const int32_t b = raceGetRaceFraction(gmGetPlayerInst(1), &p[1]);
    const int32_t laps = gmGetNLaps();
    if ((!a && !b) || laps < 1 || laps > kLapsMax) return false;
    const float lo = std::min(p[0], p[1]), hi = std::max(p[0], p[1]);
    *s = Strip{{{0.0f, lo}, {lo, hi}}, 0, {}, {p[0], p[1]}};
    for (int32_t k = 0; k < laps; ++k) s->tick[s->ticks++] = float(k) / float(laps);
    s->tick[s->ticks++] = 1.0f;
    return true;
  }
  const float d = std::clamp(raceGetLagBalance(), -1.0f, 1.0f);
  const float half = std::fabs(d) * 0.5f;
  *s = Strip{{{0.0f, 0.5f - half}, {0.5f - half, 0.5f + half}}, 2, {0.0f, 1.0f}, {}};
  s->marker[0] = d >= 0.0f ? 0.5f + half : 0.5f - half;
  s->marker[1] = d >= 0.0f ? 0.5f - half : 0.5f + half;
  return true;
}

void drawStrip(float x0, float x1, float y) {
  txmTEXTURE* t = _gmrCockpit.arrows;
  Strip s{};
  if (!t || !stripOf(gmGetGameMode(), &s)) return;
  const auto at = [&](float f) { return x0 + (x1 - x0) * f; };
  drawPix(t, r2dRECT{x0, y - kBarHalf, x1, y + kBarHalf}, kBarUv);
  for (int32_t r = 0; r < 2; ++r)
    drawPix(t, r2dRECT{at(s.range[r][0]), y - kBarHalf, at(s.range[r][1]), y + kBarHalf}, kRangeUv[r]);
  for (int32_t k = 0; k < s.ticks; ++k)
    drawPix(
        t, r2dRECT{at(s.tick[k]) - kTick * 0.5f, y - kTick * 0.5f, at(s.tick[k]) + kTick * 0.5f, y + kTick * 0.5f},
        kTickUv);
  const float x1m = at(s.marker[1]), x0m = at(s.marker[0]);
  drawPix(t, r2dRECT{x1m - kMarkerW * 0.5f, y - kMarkerNear, x1m + kMarkerW * 0.5f, y + kMarkerFar}, kMarkerUv[1]);
  drawPix(t, r2dRECT{x0m - kMarkerW * 0.5f, y - kMarkerFar, x0m + kMarkerW * 0.5f, y + kMarkerNear}, kMarkerUv[0]);
}

}  // namespace

// ---- internal functions shared by the module's files ---------------------------

void _gmrCockpitDrawSplit() {
  gmCAMERA* top = gmCameraGet(0);
  gmCAMERA* low = gmCameraGet(1);
  if (!top || !low) return;
  const float W = _gmrCockpitW(), H = _gmrCockpitH();
  rhwClear(kClearDepth, 0, 0, 0, int32_t(top->camera.viewportH), int32_t(W), int32_t(low->camera.viewportY));
  const float y = 0.5f * H;
  const float knotX = _gmrCockpit.layout.splitUzelPosX * W;
  const float left = knotX - kKnotHalfW, right = knotX + kKnotHalfW;
  if (txmTEXTURE* knot = _gmrCockpit.knot) {
    drawPix(knot, r2dRECT{left, y - kKnotHalfH, right, y + kKnotHalfH}, kKnotUv);
    drawPix(knot, r2dRECT{0.0f, y - kKnotHalfH, left + kBarOverlap, y + kKnotHalfH}, kLeftBarUv);
    drawPix(knot, r2dRECT{right - kBarOverlap, y - kKnotHalfH, W, y + kKnotHalfH}, kRightBarUv);
  }
  drawStrip(right, W - kStripEnd, y);
  _gmrCockpitDrawPlayer(0);
  _gmrCockpitDrawPlayer(1);
}
