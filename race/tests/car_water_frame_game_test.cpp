// The player's car's wake on the game's own frames: the program in-process on
// the demo data with -dev -map of the cars' flat test level, drawn headless
// on the OpenGL device. Once the car stands on its marker it is held as an
// inhabitant holds a car, put down across the south slope of the pool (the
// water "Water_pool" at DEMO_TEST_WATER_Y) facing -x and let go: its downhill
// wheels stand in the water, about 1 cm under the surface. When the race has
// started and the chase camera has settled behind the car, a point on the
// water 8 cm behind the rear downhill wheel, on that wheel's wake quad, is
// read back three times: with the wake at the demo tuning's alpha "ForwA"
// 200, with the quad's alpha halved, and with the wake's block held aside
// (the water alone, twice). The wake is an alpha blend of its picture
// (0xE0F0FF) over the water: the pixel moves from the water's colour toward
// the picture's by one share on every channel. Each wake quad drawn over the
// point blends with its vertex alpha times its alpha picture's (half): the
// wheel's quad and, 8 cm behind the rear wheel, the body's band too (0.5 by
// 0.3 about the body), so the share is 1 - (1 - a1)(1 - a2), the quads'
// alphas read back from their vertices at each look.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "cars/car.h"
#include "cars/car_sfx.h"
#include "cars/car_water.h"
#include "core/framework/vek.h"
#include "game/gm.h"
#include "testing/gamerig.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_carwater.h"

namespace {

using drovak::testing::closeGame;

constexpr int32_t kStepMs = 20;
constexpr int32_t kGiveUp = 2000;  // frames, should the load never end
constexpr int32_t kSettle = 10;    // frames on the marker: the car on its springs
// Frames after the put-down: the countdown ends, the chase camera's rest
// after a hold (3 s of the race) runs out and the camera comes round.
constexpr int32_t kStill = 450;
constexpr int32_t kBetween = 2;  // frames after a change before its look
constexpr int32_t kWheel = 3;    // rear right, on the downhill side
// The pool: x -8..-4, z -4..0; its south side slopes from the ground (y 0)
// at its edge down to its floor 1 m in. Across the slope at z -3.7 the
// wheels (0.12 to each side) stand on ground 1.2 cm above and below the
// water (-0.03).
constexpr float kPoolX = DEMO_TEST_POOL_X + 2.0f, kAcrossZ = DEMO_TEST_POOL_Z + 0.3f;
constexpr float kWheelX = 0.12f;
constexpr float kDrop = 0.01f;
// The probe: on the wheel's quad (0.24 long), 8 cm behind its contact (+x).
constexpr float kBehind = 0.08f;
constexpr uint32_t kWakeRgb = DEMO_WAKE_ARGB & 0xFFFFFFu;
constexpr float kMaskAlpha = float(DEMO_WAKE_ALPHA_ARGB >> 24) / 255.0f;

float slopeAt(float z) { return -DEMO_TEST_POOL_DEPTH * (z - DEMO_TEST_POOL_Z); }

struct Rgb {
  int r = 0, g = 0, b = 0;
};

enum class Phase { kWait, kOnMarker, kStanding, kHalf, kWater, kDone };

struct Seen {
  Phase phase = Phase::kWait;
  int32_t frames = 0, at = 0;
  bool closed = false;
  bool projected = true;
  float lift = 0.0f;  // the car's origin above its wheels' lowest points
  int32_t wet = 0;    // the wheel's entry at the first look
  float depth = 0.0f, reach = 0.0f;
  r3dV probe{};
  Rgb wake, half, water, water2;
  float expected = 0.0f, expectedHalf = 0.0f;  // the share the covering quads give
  int32_t covering = 0;                        // wake quads over the probe at the first look
  carCAR_DATA* car = nullptr;
  carWAKE* held = nullptr;  // the wake's block while it is held aside
};
Seen g_seen;

void end() {
  Seen& s = g_seen;
  if (s.car && s.held && carOf(gmGetPlayerInst(0)) == s.car && s.car->sfx) s.car->sfx->wake = s.held;
  s.held = nullptr;
  if (!s.closed) closeGame();
  s.closed = true;
}

Rgb probe(const r3dV& world) {
  uint32_t width = 0, height = 0, w = 0;
  const std::vector<uint32_t> frame = drovak::testing::grabFrame(&width, &height);
  if (frame.empty() || !drovak::testing::probeFrame(frame, width, height, world, &w)) {
    g_seen.projected = false;
    return {};
  }
  return {int(w >> 16 & 0xFF), int(w >> 8 & 0xFF), int(w & 0xFF)};
}

// Put down across the slope facing -x (its z axis -x, its x axis +z), 1 cm
// above the slope under its uphill wheels; let go at rest.
void putDown(carCAR_DATA* car) {
  r3dM m = r3dMIdentity;
  m.m[0] = 0.0f, m.m[2] = 1.0f;
  m.m[8] = -1.0f, m.m[10] = 0.0f;
  m.m[12] = kPoolX;
  m.m[13] = slopeAt(kAcrossZ - kWheelX) + g_seen.lift + kDrop;
  m.m[14] = kAcrossZ;
  carHoldStart(car);
  carHoldPlace(car, &m);
  const r3dV still{0.0f, 0.0f, 0.0f};
  carHoldRelease(car, &still);
}

// Whether p lies inside the quad seen from above (a convex quad either way round).
bool inside(const rendWVERTEX* q, const r3dV& p) {
  int32_t sides = 0;
  for (int32_t k = 0; k < 4; k++) {
    const rendWVERTEX &a = q[k], &b = q[(k + 1) % 4];
    const float c = (b.x - a.x) * (p.z - a.z) - (b.z - a.z) * (p.x - a.x);
    sides += c > 0.0f ? 1 : (c < 0.0f ? -1 : 0);
  }
  return sides == 4 || sides == -4;
}

// The share of the wake's colour at p: each quad drawn over it blends with
// its vertex alpha times the alpha picture's.
float coverShare(const carWAKE* wake, const carCAR_DATA* car, const r3dV& p, int32_t* count) {
  const int32_t n = car->wheelCount < CAR_SFX_MAX_WHEELS ? car->wheelCount : CAR_SFX_MAX_WHEELS;
  float left = 1.0f;
  *count = 0;
  for (int32_t i = 0; i <= n + 1; i++) {
    const carWAKE_REC& r = wake->recs[i];
    if (i == n || !r.inWater || !inside(r.quad, p)) continue;
    left *= 1.0f - float(r.quad[0].color >> 24) / 255.0f * kMaskAlpha;
    ++*count;
  }
  return 1.0f - left;
}

void next(Phase phase) {
  g_seen.phase = phase;
  g_seen.at = g_seen.frames;
}

void frame(inp8Script&) {
  Seen& s = g_seen;
  if (++s.frames > kGiveUp) end();
  scnINSTANCE* object = drovak::testing::gameBusy() ? nullptr : gmGetPlayerInst(0);
  carCAR_DATA* car = carOf(object);
  if (!car || !car->ready || s.closed || !gmCameraGet(0) || !car->sfx) return;
  const int32_t t = s.frames - s.at;
  r3dV point{};
  switch (s.phase) {
    case Phase::kWait:
      s.car = car;
      drovak::testing::hideRaceOverlays();
      next(Phase::kOnMarker);
      break;
    case Phase::kOnMarker:
      if (t < kSettle) break;
      carSFXGetWheelWater(car, 0, nullptr, &point, nullptr, nullptr, nullptr);
      s.lift = object->placement.m[13] - point.y;
      putDown(car);
      next(Phase::kStanding);
      break;
    case Phase::kStanding: {
      if (t < kStill || !car->sfx->wake) break;
      float surface = 0.0f;
      s.wet = carSFXGetWheelWater(car, kWheel, &s.reach, &point, nullptr, &surface, &s.depth);
      s.probe = {point.x + kBehind, surface, point.z};
      s.wake = probe(s.probe);
      s.expected = coverShare(car->sfx->wake, car, s.probe, &s.covering);
      car->sfx->wake->cfg.alpha *= 0.5f;
      next(Phase::kHalf);
      break;
    }
    case Phase::kHalf: {
      if (t < kBetween) break;
      int32_t covering = 0;
      s.half = probe(s.probe);
      s.expectedHalf = coverShare(car->sfx->wake, car, s.probe, &covering);
      car->sfx->wake->cfg.alpha *= 2.0f;
      s.held = car->sfx->wake;
      car->sfx->wake = nullptr;
      next(Phase::kWater);
      break;
    }
    case Phase::kWater:
      if (t == kBetween) s.water = probe(s.probe);
      if (t < 2 * kBetween) break;
      s.water2 = probe(s.probe);
      next(Phase::kDone);
      end();
      break;
    default: break;
  }
}

std::string text(const Rgb& c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// The share by which `with` lies from `without` toward the wake's colour,
// per channel.
void shares(const Rgb& with, const Rgb& without, float out[3]) {
  const int wake[3] = {int(kWakeRgb >> 16 & 0xFF), int(kWakeRgb >> 8 & 0xFF), int(kWakeRgb & 0xFF)};
  const int a[3] = {with.r, with.g, with.b}, b[3] = {without.r, without.g, without.b};
  for (int c = 0; c < 3; c++) out[c] = float(a[c] - b[c]) / float(wake[c] - b[c]);
}

}  // namespace

TEST(CarWaterFrameGame, TheWakeIsBlendedOverThePoolByItsAlpha) {
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {"carwater", DEMO_TEST_DB, kStepMs, 5, drovak::testing::GameRenderer::kGl, ""}, frame);
  const Seen& s = g_seen;
  EXPECT_EQ(run.rc, 0);
  ASSERT_EQ(s.phase, Phase::kDone) << "frames " << s.frames << "\n" << run.log;
  ASSERT_TRUE(s.projected) << "the probe fell outside the frame";
  // The wheel stands in the water, within 0.3 of its reach of the surface:
  // its quad has the full alpha.
  ASSERT_EQ(s.wet, 1);
  EXPECT_LT(std::fabs(s.depth), 0.3f * s.reach) << s.depth;
  // The water alone stands still: two looks agree.
  EXPECT_NEAR(s.water.r, s.water2.r, 2) << text(s.water) << " " << text(s.water2);
  EXPECT_NEAR(s.water.g, s.water2.g, 2);
  EXPECT_NEAR(s.water.b, s.water2.b, 2);
  SCOPED_TRACE("wake " + text(s.wake) + ", half " + text(s.half) + ", water " + text(s.water));
  // The wheel's quad and the band lie over the probe: 8 cm behind the wheel
  // is within the band's 0.25 behind the body's middle.
  EXPECT_EQ(s.covering, 2);
  const int wake[3] = {int(kWakeRgb >> 16 & 0xFF), int(kWakeRgb >> 8 & 0xFF), int(kWakeRgb & 0xFF)};
  const int water[3] = {s.water.r, s.water.g, s.water.b};
  for (int c = 0; c < 3; c++)
    ASSERT_GT(std::abs(wake[c] - water[c]), 40) << "the water too near the wake's colour";
  float full[3], half[3];
  shares(s.wake, s.water, full);
  shares(s.half, s.water, half);
  // A quad at the full alpha alone would give 200/255 x 128/255 = 0.39.
  const float one = float(DEMO_WAKE_ALPHA) / 255.0f * kMaskAlpha;
  EXPECT_GT(s.expected, one);
  for (int c = 0; c < 3; c++) {
    SCOPED_TRACE(c);
    EXPECT_NEAR(full[c], full[0], 0.03f);  // one share on every channel: an alpha blend
    EXPECT_NEAR(full[c], s.expected, 0.03f);
    EXPECT_NEAR(half[c], s.expectedHalf, 0.03f);
    EXPECT_LT(half[c], full[c] - 0.1f);
  }
}
