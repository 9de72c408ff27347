// The cars' water effects: the spray's rate by depth and speed, its launch
// direction, which wheels of which cars throw it and only in water, its
// back splashes; the wake's and the water trace's quads on entries built in
// code (corners, alpha, texture scroll, the edge cases of depth, speed,
// reversing and a horizontal projection axis); their blocks' creation.
#include <gtest/gtest.h>

#include <cmath>

#include "cars/car_local.h"
#include "cars/car_water.h"
#include "cars/tests/sfx_fixture.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/obj/obj.h"
#include "engine/part/part.h"
#include "game/config/gm_config.h"
#include "game/gm.h"
#include "math/r3dvalue.h"

using namespace r3dval;
using namespace drovak::carfx;

namespace {

constexpr float kSprayRate = 40.0f;  // the constant curve: particles a second
constexpr float kLife = 0.6f;        // "TimeLife" 60, no spread

int32_t emitterCount() {
  int32_t n = 0, number = 0;
  uint32_t id = 0;
  for (gmpADDRESS* a = gmpGetNextAddress(nullptr, &id, &number); a; a = gmpGetNextAddress(a, &id, &number))
    if (id == PART_CLASS) n++;
  return n;
}

class CarWater : public EffectsFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start("watercurves", {{CAR_SPRAY_CURVE, kSprayRate}}));
    carPHYS_WORLD world = *carGetPhysWorld();
    world.waterHeight = reportedWater;
    carSetPhysWorld(&world);
    g_water = false;
    setKey(VEKCFG_SESSION, CAR_SPRAY_SECTION, "TimeLife", 60);
    setKey(VEKCFG_SESSION, CAR_SPRAY_SECTION, "TimeLifeDisp", 0);
  }
  void TearDown() override { stop(); }
};

// ---- spray ---------------------------------------------------------------------------

TEST(CarSpray, TheRateFollowsTheWetChordAboveFifteenKmh) {
  const float r = 0.05f;
  struct Case {
    float depth, speed;
    int32_t curve;
    float value, want;
  } cases[] = {
      {0.0f, 20.0f, 1, 30.0f, 60.0f},           // half submerged: the chord is the diameter
      {-0.03f, 20.0f, 1, 30.0f, 30.0f * 1.6f},  // chord 2 x 0.04 over r
      {0.03f, 20.0f, 1, 30.0f, 30.0f * 1.6f},   // above the surface alike
      {-0.05f, 20.0f, 1, 30.0f, 0.0f},          // just under: no chord
      {-0.06f, 20.0f, 1, 30.0f, 0.0f},          // deeper than the radius
      {0.0f, 15.0f, 1, 30.0f, 0.0f},            // 15 km/h is not enough
      {0.0f, 20.0f, 0, 30.0f, 0.0f},            // no curve
      {0.0f, 20.0f, 1, -5.0f, 0.0f},            // a curve below 0 throws nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "depth " << c.depth << " speed " << c.speed);
    EXPECT_NEAR(carSprayRate(r, c.depth, c.speed, c.curve, c.value), c.want, 1e-3f);
  }
}

TEST(CarSpray, TheDirectionLeansOutAndUpAndASpanOfZeroStaysFinite) {
  const r3dV forward = V(0, 0, 1), up = V(0, 1, 0), side = V(1, 0, 0);
  // At the chord's middle, 90 degrees: straight up.
  r3dV d = carSprayDirection(0.0f, 0.04f, 90.0f, 45.0f, forward, up, side);
  EXPECT_NEAR(d.y, 1.0f, 1e-5f);
  // 135 degrees: up and out along the side, equally.
  d = carSprayDirection(0.0f, 0.04f, 135.0f, 45.0f, forward, up, side);
  EXPECT_NEAR(d.x, d.y, 1e-5f);
  EXPECT_GT(d.x, 0.0f);
  // A span of 0 from the tuning: along the chord only, no NaN.
  d = carSprayDirection(0.02f, 0.04f, 120.0f, 0.0f, forward, up, side);
  EXPECT_FALSE(std::isnan(d.x) || std::isnan(d.y) || std::isnan(d.z));
  EXPECT_NEAR(d.z, 1.0f, 1e-5f);
}

TEST_F(CarWater, APlayersWheelsThrowSprayInWaterOnlyAndOtherCarsNone) {
  setKey(VEKCFG_APP, "Video", CAR_WATER_SWITCH, 1);
  setKey(VEKCFG_APP, "Video", "VIDEO_ExhaustGas", 0);  // the spray's emitters only
  carCAR_DATA* player = addCar(0);
  carCAR_DATA* other = addCar(-1, kLaneX - 3.0f);
  ASSERT_NE(player, nullptr);
  ASSERT_NE(other, nullptr);
  // The effects manager gives the player's car one emitter per wheel and the
  // other car one per rear wheel.
  int32_t before = emitterCount();
  ASSERT_EQ(carSFXCreate(player), 1);
  EXPECT_EQ(emitterCount() - before, player->wheelCount);
  before = emitterCount();
  ASSERT_EQ(carSFXCreate(other), 1);
  EXPECT_EQ(emitterCount() - before, 2);
  // Switched off: none.
  setKey(VEKCFG_APP, "Video", CAR_WATER_SWITCH, 0);
  before = emitterCount();
  EXPECT_EQ(carSprayCreate(player, 1, 0), 1);
  EXPECT_EQ(emitterCount(), before);

  partEMITTER* spray[4];
  partEMITTER* otherSpray = carSprayMake(other, 0, 2);
  for (int32_t w = 0; w < 4; w++) ASSERT_NE(spray[w] = carSprayMake(player, 1, w), nullptr);
  ASSERT_NE(otherSpray, nullptr);
  const float kmh = 20.0f;
  player->body.velocity = V(0, 0, kmh / 3.6f);
  other->body.velocity = V(0, 0, kmh / 3.6f);
  auto frame = [&] {
    carSFXFrame(player, kStep);
    carSFXFrame(other, kStep);
    for (partEMITTER* e : spray) partStep(e, kStep);
    partStep(otherSpray, kStep);
  };
  // Dry: nothing.
  frame();
  for (partEMITTER* e : spray) EXPECT_EQ(e->rate, 0.0f);
  // The surface at the wheels' contacts: each wheel half in, the most spray.
  g_water = true;
  g_waterY = 0.0f;
  frame();
  for (int32_t w = 0; w < 4; w++) {
    SCOPED_TRACE(w);
    float depth = 0.0f, surface = 0.0f;
    r3dV point;
    ASSERT_EQ(carSFXGetWheelWater(player, w, nullptr, &point, nullptr, &surface, &depth), 1);
    const float r = player->wheels[w].radius;
    EXPECT_NEAR(spray[w]->rate, kSprayRate * 2.0f * std::sqrt(r * r - depth * depth) / r, 1e-2f);
    EXPECT_GT(spray[w]->rate, 1.9f * kSprayRate);
    // The emitter sits at the contact on the surface.
    EXPECT_FLOAT_EQ(spray[w]->position.x, point.x);
    EXPECT_FLOAT_EQ(spray[w]->position.y, surface);
  }
  // The other car's entries are never probed: dry.
  EXPECT_EQ(otherSpray->rate, 0.0f);
  // Slower than 15 km/h: none.
  player->body.velocity = V(0, 0, 10.0f / 3.6f);
  frame();
  for (partEMITTER* e : spray) EXPECT_EQ(e->rate, 0.0f);
}

TEST_F(CarWater, HalfTheSprayIsBackSplashesWithAThirdOfTheLifeAndNoGravity) {
  carCAR_DATA* car = addCar(0);
  ASSERT_NE(car, nullptr);
  ASSERT_EQ(carSFXCreate(car), 1);
  partEMITTER* e = carSprayMake(car, 1, 2);
  ASSERT_NE(e, nullptr);
  car->body.velocity = V(0, 0, 20.0f / 3.6f);
  g_water = true;
  g_waterY = 0.0f;
  carSFXFrame(car, kStep);
  int32_t full = 0, back = 0, other = 0;
  for (int32_t step = 0; step < 15; step++) {
    partStep(e, 0.05f);  // younger than a back splash's life
    for (int32_t i = 0; i < e->capacity; i++) {
      partPARTICLE* p = partGetParticle(e, i);
      if (!p || p->life < 0.0f || p->lifetime - p->life > 0.0f) continue;  // only this step's
      if (std::fabs(p->lifetime - kLife) < 1e-5f) full++;
      else if (std::fabs(p->lifetime - kLife / 3.0f) < 1e-5f) back++;
      else other++;
    }
  }
  EXPECT_EQ(other, 0);
  ASSERT_GT(full + back, 20);
  EXPECT_NEAR(float(back) / float(full + back), 0.5f, 0.2f);
  // A particle keeps its vertical speed: no gravity.
  partPARTICLE* p = nullptr;
  for (int32_t i = 0; i < e->capacity && !p; i++)
    if (partPARTICLE* q = partGetParticle(e, i); q && q->life > 0.2f) p = q;
  ASSERT_NE(p, nullptr);
  const float vy = p->velocity.y;
  partStep(e, 0.05f);
  EXPECT_EQ(p->velocity.y, vy);
}

// ---- wake ------------------------------------------------------------------------------

constexpr carWAKE_CFG kWake = {0.12f, 0.06f, 0.25f, 0.15f, 200.0f, 0.005f, 0.1f};

carWAKE_INPUT wheelEntry(float depth) {
  carWAKE_INPUT in{};
  in.inWater = 1;
  in.depth = depth;
  in.reach = 0.05f;
  in.surfaceHeight = 0.02f;
  in.point = V(1.0f, 0.02f + depth, 2.0f);
  in.normal = V(0, 1, 0);
  in.d = V(0, 0, 1);
  in.y = V(0, 1, 0);
  in.halfLength = 0.1f;
  in.halfWidth = 0.05f;
  return in;
}

TEST(CarWake, AWheelsQuadLiesOnTheWaterAroundItsContact) {
  carWAKE_REC rec{};
  carWAKE_INPUT in = wheelEntry(-0.02f);
  ASSERT_EQ(carWakeEntry(&rec, &kWake, &in, 0.02f), 1);
  // Lateral = D x up = -x: corners along +-z by the half length and +-x by
  // the half width, about the contact moved up to the surface and lifted.
  const float y = 0.02f + 0.005f;
  const r3dV want[4] = {V(0.95f, y, 2.1f), V(1.05f, y, 2.1f), V(1.05f, y, 1.9f), V(0.95f, y, 1.9f)};
  for (int32_t k = 0; k < 4; k++) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(rec.quad[k].x, want[k].x, 1e-5f);
    EXPECT_NEAR(rec.quad[k].y, want[k].y, 1e-5f);
    EXPECT_NEAR(rec.quad[k].z, want[k].z, 1e-5f);
    EXPECT_EQ(rec.quad[k].extra[0], float(k == 1 || k == 2));  // the alpha picture's corners
    EXPECT_EQ(rec.quad[k].extra[1], float(k >= 2));
  }
  EXPECT_EQ(rec.quad[2].u, 1.0f);
  EXPECT_EQ(rec.quad[2].v, 1.0f);
  // 0.02 under: past 0.3 of the reach, alpha 1 - (0.02 - 0.015) / 0.035 of 200.
  EXPECT_EQ(rec.quad[0].color >> 24, uint32_t(200.0f * (1.0f - 0.005f / 0.035f)));
  EXPECT_EQ(rec.quad[0].color & 0xFFFFFFu, 0xFFFFFFu);
}

TEST(CarWake, TheEntryIsSkippedWhenTooDeepTooFarOrItsAxisIsLevel) {
  struct Case {
    const char* what;
    float depth;
    r3dV y;
    int32_t band;
  } cases[] = {
      {"deeper than the reach", -0.06f, V(0, 1, 0), 0},
      {"the band above its reach", 0.05f, V(0, 1, 0), 1},
      {"a level projection axis", -0.02f, V(1, 0, 0), 0},
      {"a steep axis that moves the centre past the reach", -0.04f, V(0.995f, 0.0998f, 0), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    carWAKE_REC rec{};
    rec.inWater = 1;
    carWAKE_INPUT in = wheelEntry(c.depth);
    in.y = c.y;
    in.band = c.band;
    EXPECT_EQ(carWakeEntry(&rec, &kWake, &in, 0.02f), 0);
    EXPECT_EQ(rec.inWater, 0);
    for (const rendWVERTEX& v : rec.quad) EXPECT_FALSE(std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z));
  }
}

TEST(CarWake, TheBandFadesWithDepthAndTheTextureStepsAfterItsDelay) {
  carWAKE_REC rec{};
  carWAKE_INPUT in = wheelEntry(-0.01f);
  in.band = 1;
  in.reach = 0.04f;
  ASSERT_EQ(carWakeEntry(&rec, &kWake, &in, 0.05f), 1);
  EXPECT_EQ(rec.quad[0].color >> 24, uint32_t(200.0f * 0.75f));
  EXPECT_EQ(rec.quad[2].u, 4.0f);  // the band repeats its texture four times
  EXPECT_EQ(rec.vOffset, 0.0f);    // 0.05 s: not yet a step
  ASSERT_EQ(carWakeEntry(&rec, &kWake, &in, 0.06f), 1);
  // 0.11 s > 0.1: the offset steps back by 5 x dt, wrapped into 0..100.
  EXPECT_NEAR(rec.vOffset, 100.0f - 5.0f * 0.06f, 1e-4f);
  EXPECT_EQ(rec.timer, 0.0f);
  // Out of the water and back: the animation starts again.
  in.inWater = 0;
  EXPECT_EQ(carWakeEntry(&rec, &kWake, &in, 0.02f), 0);
  in.inWater = 1;
  ASSERT_EQ(carWakeEntry(&rec, &kWake, &in, 0.02f), 1);
  EXPECT_EQ(rec.quad[0].v, 0.0f);
}

// ---- water trace ------------------------------------------------------------------------

constexpr carWTRACE_CFG kTrace = {0.1f,  0.3f,   0.04f, 0.08f, 0.15f, 0.4f, 0.1f,
                                  0.16f, 180.0f, 40.0f, 0.5f,  0.5f,  1.5f};

// The trace's random numbers: 0, 1, 0, 1, ..., counted from each entry made.
int32_t g_draws = 0;
float leastThenMost() { return static_cast<float>(g_draws++ % 2); }

carWTRACE_INPUT traceEntry(int32_t forward, float speed) {
  g_draws = 0;
  carWTRACE_INPUT in{};
  in.inWater = 1;
  in.depth = -0.01f;
  in.reach = 0.05f;
  in.surfaceHeight = 0.02f;
  in.point = V(1.0f, 0.01f, 2.0f);
  in.normal = V(0, 1, 0);
  in.speed = speed;
  in.forward = forward;
  in.x = V(1, 0, 0);
  in.z = V(0, 0, 1);
  in.scroll = 100.0f;
  in.random = leastThenMost;
  return in;
}

TEST(CarWTrace, TheLeadingEndIsShortAndBrightAndReversingSwapsTheEnds) {
  // 10 km/h: the ends at 0.25 + 0.25 = half their lengths.
  struct Case {
    int32_t forward;
    r3dV corner0, corner2;
    float scrolled;  // the offset after one step of 0.1 s at 100 %
  } cases[] = {
      {1, V(1.04f, 0, 2.05f), V(0.92f, 0, 1.85f), 100.0f - 0.1f},
      {0, V(0.96f, 0, 1.95f), V(1.08f, 0, 2.15f), 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.forward);
    carWTRACE_REC rec{};
    const carWTRACE_INPUT in = traceEntry(c.forward, 10.0f);
    ASSERT_EQ(carWTraceEntry(&rec, &kTrace, &in, 0.1f), 1);
    const float y = 0.02f + 0.01f;  // on the surface, a wheel's lift
    EXPECT_NEAR(rec.quad[0].x, c.corner0.x, 1e-5f);
    EXPECT_NEAR(rec.quad[0].z, c.corner0.z, 1e-5f);
    EXPECT_NEAR(rec.quad[2].x, c.corner2.x, 1e-5f);
    EXPECT_NEAR(rec.quad[2].z, c.corner2.z, 1e-5f);
    for (const rendWVERTEX& v : rec.quad) EXPECT_NEAR(v.y, y, 1e-6f);
    // 0.01 under the surface, within 0.75 of the reach: full alpha of each end.
    EXPECT_EQ(rec.quad[0].color >> 24, 180u);
    EXPECT_EQ(rec.quad[3].color >> 24, 40u);
    EXPECT_NEAR(rec.vOffset, c.scrolled, 1e-4f);
  }
}

TEST(CarWTrace, TheTraceNeedsSpeedAndAWheelWithinItsReach) {
  carWTRACE_REC rec{};
  carWTRACE_INPUT in = traceEntry(1, 0.5f);
  EXPECT_EQ(carWTraceEntry(&rec, &kTrace, &in, 0.1f), 0);
  in = traceEntry(1, 10.0f);
  in.depth = -0.06f;
  EXPECT_EQ(carWTraceEntry(&rec, &kTrace, &in, 0.1f), 0);
  EXPECT_EQ(rec.inWater, 0);
  // The body lifts its quads 5 cm.
  in = traceEntry(1, 10.0f);
  in.body = 1;
  ASSERT_EQ(carWTraceEntry(&rec, &kTrace, &in, 0.1f), 1);
  EXPECT_NEAR(rec.quad[0].y, 0.07f, 1e-6f);
}

TEST(CarWTrace, TheAlphaFactorFallsOverTheLastQuarterOfTheReach) {
  struct Case {
    float depth;
    int32_t body;
    float want;
  } cases[] = {
      {-0.02f, 0, 1.0f},
      {-0.02f, 1, 1.0f},  // within 0.75 of the reach
      {-0.06f, 0, 0.4f},
      {-0.06f, 1, 0.0f},  // beyond it, under the surface
      {0.06f, 0, 0.1f},
      {0.06f, 1, 0.4f},  // beyond it, above
      // 0.045: 0.6 of the way from 0.75 of the reach to the reach
      {-0.045f, 0, 1.0f - 0.6f * 0.6f},
      {-0.045f, 1, 1.0f - 0.6f},
      {0.045f, 0, 1.0f - 0.9f * 0.6f},
      {0.045f, 1, 1.0f - 0.6f * 0.6f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.depth << " body " << c.body);
    EXPECT_NEAR(carWTraceAlpha(c.depth, 0.05f, c.body), c.want, 1e-5f);
  }
}

TEST(CarWTrace, TheTextureWidthsBreatheBetweenTheirLimits) {
  carWTRACE_REC rec{};
  carWTRACE_INPUT in = traceEntry(1, 10.0f);
  // New widths from the random values: the least and the most.
  ASSERT_EQ(carWTraceEntry(&rec, &kTrace, &in, 0.0f), 1);
  EXPECT_EQ(rec.width1, 0.5f);
  EXPECT_EQ(rec.width2, 1.5f);
  // One second: width 1 grows by 0.5 x 0.75, width 2 shrinks by 0.5 x 1.25.
  ASSERT_EQ(carWTraceEntry(&rec, &kTrace, &in, 1.0f), 1);
  EXPECT_NEAR(rec.width1, 0.875f, 1e-5f);
  EXPECT_NEAR(rec.width2, 0.875f, 1e-5f);
  // Three more: width 1 passes 1.5 and comes back, turning down.
  for (int32_t i = 0; i < 3; i++) carWTraceEntry(&rec, &kTrace, &in, 1.0f);
  EXPECT_EQ(rec.dir1, -1);
  EXPECT_NEAR(rec.width1, 2.0f * 1.5f - (0.875f + 3.0f * 0.375f), 1e-4f);
}

TEST(CarWTrace, ANewTraceDrawsItsTwoWidthsAndNothingElseDoes) {
  carWTRACE_REC rec{};
  carWTRACE_INPUT in = traceEntry(1, 10.0f);
  for (int32_t i = 0; i < 5; i++) ASSERT_EQ(carWTraceEntry(&rec, &kTrace, &in, 0.02f), 1);
  EXPECT_EQ(g_draws, 2);
  // Out of the water nothing is drawn; back in, a new trace draws again.
  in.inWater = 0;
  for (int32_t i = 0; i < 5; i++) EXPECT_EQ(carWTraceEntry(&rec, &kTrace, &in, 0.02f), 0);
  EXPECT_EQ(g_draws, 2);
  in.inWater = 1;
  ASSERT_EQ(carWTraceEntry(&rec, &kTrace, &in, 0.0f), 1);
  EXPECT_EQ(g_draws, 4);
  EXPECT_EQ(rec.width1, 0.5f);
  EXPECT_EQ(rec.width2, 1.5f);
}

// ---- blocks -------------------------------------------------------------------------------

TEST_F(CarWater, WithoutTheirTexturesTheWakeHasNoBlockAndTheTraceDrawsNothing) {
  carCAR_DATA* car = addCar(0);
  ASSERT_NE(car, nullptr);
  ASSERT_EQ(carSFXCreate(car), 1);
  // The level has neither picture: the wake leaves nothing, the trace keeps
  // its block.
  EXPECT_EQ(car->sfx->wake, nullptr);
  ASSERT_NE(car->sfx->waterTrace, nullptr);
  EXPECT_EQ(car->sfx->waterTrace->texture, nullptr);
  EXPECT_EQ(carWakeCreate(car), 0);
  carSFXFree(car);
  EXPECT_EQ(car->sfx, nullptr);
  // Switched off: no block, and that is no failure.
  setKey(VEKCFG_APP, "Video", CAR_WATER_SWITCH, 0);
  ASSERT_EQ(carSFXCreate(car), 1);
  EXPECT_EQ(car->sfx->waterTrace, nullptr);
  EXPECT_EQ(carWTraceCreate(car), 1);
}

}  // namespace
