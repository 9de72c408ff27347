// The cars' effects on the flat test level: the scaled-integer reader, the
// dirt level choice, the light level's steps, the water contacts of a
// player's car and of another car, the dust emitters (which wheels raise
// dust on which surface and at what rate, cleaning in water, dirt, the
// camera reach, a standing emitter) and the exhaust's backfire, one per
// press of Jump.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "cars/car_local.h"
#include "cars/tests/sfx_fixture.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/obj/obj.h"
#include "engine/part/part.h"
#include "engine/svc/svc.h"
#include "game/config/gm_config.h"
#include "game/gm.h"
#include "math/r3dvalue.h"

using namespace r3dval;
using namespace drovak::carfx;

namespace {

// Curves: constant rates (per second) and a speed factor of 100 %.
constexpr float kDustRate = 30.0f;
constexpr float kSmokeRate = 40.0f;
constexpr float kRateScale = 0.66667f;  // of the dust curve's rate

class CarSFX : public EffectsFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start(
        "sfxcurves",
        {{CAR_DUST_RATE_CURVE, kDustRate}, {CAR_DUST_SPEED_CURVE, 100.0f}, {CAR_EXHAUST_CURVE, kSmokeRate}}));
    carPHYS_WORLD world = *carGetPhysWorld();
    world.surfaceKind = reportedKind;
    world.waterHeight = reportedWater;
    carSetPhysWorld(&world);
    g_kind = 1;
    g_water = false;
    // The dust's tuning: every surface at full intensity but gravel, no
    // spin dust, no shift of the front wheels' dust.
    for (const char* s : {"surf_default", "surf_sand", "surf_wetsand", "surf_dunesand"})
      setKey(VEKCFG_SESSION, s, "DustX_IntScale", 100);
    setKey(VEKCFG_SESSION, "surf_gravel", "DustX_IntScale", 0);
    setKey(VEKCFG_SESSION, "surf_sand", "DustX_ColorR", 200);
    setKey(VEKCFG_SESSION, "car_dustx", "WheelSpinThresh", 100);
    setKey(VEKCFG_SESSION, "car_dustx", "ShiftX", 0);
    setKey(VEKCFG_SESSION, "exhausted_gas", "ExplodeTime", 50);   // 0.5 s
    setKey(VEKCFG_SESSION, "exhausted_gas", "ExplodeColor", 50);  // grey 127.5
    setKey(VEKCFG_SESSION, "exhausted_gas", "WheelSpin", 100);
  }
  void TearDown() override { stop(); }
  void addCamera(const r3dV& at) {
    gmCAMERA* camera = gmCameraCreate(0, 0, 640, 480, gmCameraGetCount());
    ASSERT_NE(camera, nullptr);
    const r3dV up = V(0, 1, 0), view = V(0, 0, 1);
    r3dMMakeFrame(&at, nullptr, &up, &view, &camera->camera.matrix);
  }
  // The car moving along its own z axis (heading 0: world +z) at `speed` m/s.
  static void setSpeed(carCAR_DATA* car, float speed) { car->body.velocity = V(0, 0, speed); }
};

// ---- the reader, the dirt choice and the light step ------------------------------------

TEST_F(CarSFX, TheScaledReaderReadsIntegersUnsignedOverTheDivisor) {
  setKey(VEKCFG_SESSION, "fx", "Stored", 250);
  setKey(VEKCFG_SESSION, "fx", "Negative", -100);
  struct Case {
    int32_t create;
    const char* key;
    float divisor;
    float want;
  } cases[] = {
      {0, "Stored", 100.0f, 2.5f},
      {1, "Stored", 100.0f, 2.5f},    // a loaded value keeps its value
      {1, "Missing", 100.0f, 0.01f},  // made holding 1
      {0, "Absent", 100.0f, 0.0f},
      {0, "Negative", -1.0f, -4294967196.0f},  // 2^32 - 100, the sign from the divisor
      {0, "Stored", 0.0f, 0.0f},               // no infinity from data
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const float v = carSFXGetScaledParam(c.create, "fx", c.key, 1, c.divisor);
    EXPECT_FLOAT_EQ(v, c.want);
    EXPECT_FALSE(std::isnan(v));
  }
}

TEST_F(CarSFX, TheDirtAmountOrTheDeveloperLevelChoosesTheTexturePair) {
  struct Case {
    float dirt;
    int32_t count, forced, level;
    int32_t wantLevel;
    float wantBlend;
  } cases[] = {
      {1500.0f, 1, 0, 0, 0, 0.0f},                   // only the clean car: nothing changes
      {0.0f, 5, 0, 0, 0, 0.0f},                      // clean
      {1500.0f, 5, 0, 0, 2, 0.0f},                   // 1500 of 3000 over 4 steps of 750
      {1875.0f, 5, 0, 0, 2, 0.5f},                   // half way to level 3
      {3000.0f, 5, 0, 0, 3, 1.0f - 4.0f / 3000.0f},  // counts as 2999
      {-5.0f, 5, 0, 0, 0, 0.0f},
      {0.0f, 6, 1, 3, 3, 0.0f},     // "dt3" with more than four levels: level 3
      {0.0f, 4, 1, 3, 2, 1.0f},     // with four: the last level
      {2999.0f, 1, 1, 3, 0, 0.0f},  // a single texture: (0, 0)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dirt << " of " << c.count << " forced " << c.forced);
    const carDIRT_CHOICE d = carSFXChooseDirt(c.dirt, c.count, c.forced, c.level);
    EXPECT_EQ(d.level, c.wantLevel);
    EXPECT_NEAR(d.blend, c.wantBlend, 1e-5f);
  }
}

TEST_F(CarSFX, TheLightLevelMovesTowardItsTargetAtItsRateOutsideTheDeadBand) {
  struct Case {
    float level, target, want;
  } cases[] = {
      {1.0f, 0.95f, 1.0f},   // within the dead band of 0.1
      {1.0f, 0.5f, 0.8f},    // 0.2 a second for one second
      {0.4f, 0.55f, 0.55f},  // closer than a step: stops at the target
      {0.2f, 0.9f, 0.4f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(carSFXLightStep(c.level, c.target, 0.2f, 0.1f, 1.0f), c.want);
}

TEST_F(CarSFX, WithoutACameraInRangeACarIsInFullLight) {
  vekCfgAddSection(VEKCFG_APP, "Video");
  vekCfgAddInt(VEKCFG_APP, "Video", "VIDEO_Light")->data.i = 1;
  setKey(VEKCFG_SESSION, CAR_SFX_LIGHT_SECTION, "maxdist", 5);
  carSFXReadCFG(0);
  carCAR_DATA* car = addCar(0);
  ASSERT_NE(car, nullptr);
  ASSERT_EQ(carSFXCreate(car), 1);
  car->lightLevel = 0.3f;
  car->lightLevelSet = 1;
  addCamera(V(kLaneX, 1.0f, kLaneZ - 6.0f));  // 6 m off
  carSFXFrame(car, kStep);
  EXPECT_EQ(car->lightLevel, 1.0f);
  EXPECT_EQ(car->lightLevelSet, 0);
  // Within range the level is set again from full light (no light maps here).
  addCamera(V(kLaneX, 1.0f, kLaneZ - 2.0f));
  carSFXFrame(car, kStep);
  EXPECT_EQ(car->lightLevelSet, 1);
}

// ---- water contacts ----------------------------------------------------------------------

TEST_F(CarSFX, APlayersWheelsAndBodyMeetTheWaterAndOtherCarsStayDry) {
  carCAR_DATA* player = addCar(0);
  carCAR_DATA* other = addCar(-1, kLaneX - 3.0f);
  ASSERT_NE(player, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(carSFXCreate(player), 1);
  ASSERT_EQ(carSFXCreate(other), 1);
  const int32_t n = player->wheelCount;
  ASSERT_EQ(n, 4);
  const float r = player->wheels[0].radius;
  const carSFX_BODY* body = player->sfx->body;
  ASSERT_NE(body, nullptr);
  // The test box: 0.1 high around the car's position (a little more as the
  // car leans on its springs).
  EXPECT_NEAR(body->bodyHeight, 2.0f * drovak::testing::kBodyHalfY, 0.01f);
  // The water's surface half a radius over the ground: every wheel's
  // contact point lies below it; the body centre lies above it.
  g_water = true;
  g_waterY = 0.5f * r;
  carSFXFrame(player, kStep);
  carSFXFrame(other, kStep);
  for (int32_t i = 0; i < n; i++) {
    SCOPED_TRACE(i);
    float reach = 0, depth = 0, surface = 0;
    r3dV point, normal;
    EXPECT_EQ(carSFXGetWheelWater(player, i, &reach, &point, &normal, &surface, &depth), 1);
    EXPECT_FLOAT_EQ(reach, r);
    EXPECT_NEAR(point.y, 0.0f, 0.01f);  // on the ground
    EXPECT_NEAR(depth, point.y - g_waterY, 1e-5f);
    EXPECT_FLOAT_EQ(surface, g_waterY);
    EXPECT_EQ(carSFXGetWheelWater(other, i, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  }
  float bodyDepth = 0, bodyReach = 0;
  r3dV bodyPoint;
  const int32_t bodyWet = carSFXGetWheelWater(player, n, &bodyReach, &bodyPoint, nullptr, nullptr, &bodyDepth);
  EXPECT_FLOAT_EQ(bodyReach, 0.5f * body->bodyHeight);
  // The box's centre is the car's origin.
  EXPECT_NEAR(bodyPoint.y, player->gameObject->placement.m[13], 1e-4f);
  EXPECT_EQ(bodyWet, bodyDepth < bodyReach ? 1 : 0);
  // The band: the water in the lower half of the body's height.
  float bandDepth = 0, bandReach = 0;
  const int32_t band = carSFXGetWheelWater(player, n + 1, &bandReach, nullptr, nullptr, nullptr, &bandDepth);
  EXPECT_FLOAT_EQ(bandReach, 0.5f * bodyReach);
  EXPECT_FLOAT_EQ(bandDepth, bodyDepth - bandReach);
  EXPECT_EQ(band, bodyWet && std::fabs(bandDepth) < bandReach ? 1 : 0);
  // Raise the water to a quarter of the body's height: the band is wet.
  g_waterY = bodyPoint.y - 0.5f * drovak::testing::kBodyHalfY;
  carSFXFrame(player, kStep);
  EXPECT_EQ(carSFXGetWheelWater(player, n + 1, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
  // A test's own water answers in the contacts' place until null puts them back.
  carSFXSetWheelWater([](carCAR_DATA*, int32_t, float*, r3dV*, r3dV*, float*, float* depth) -> int32_t {
    if (depth) *depth = -7.0f;
    return 1;
  });
  float probed = 0;
  EXPECT_EQ(carSFXGetWheelWater(other, 0, nullptr, nullptr, nullptr, nullptr, &probed), 1);
  EXPECT_EQ(probed, -7.0f);
  carSFXSetWheelWater(nullptr);
  EXPECT_EQ(carSFXGetWheelWater(other, 0, nullptr, nullptr, nullptr, nullptr, &probed), 0);
  EXPECT_EQ(probed, 0.0f);
  // A car without effects answers dry with the normal up.
  carSFXFree(player);
  r3dV normal = V(0, 0, 0);
  EXPECT_EQ(carSFXGetWheelWater(player, 0, nullptr, nullptr, &normal, nullptr, nullptr), 0);
  EXPECT_EQ(normal.y, 1.0f);
}

// ---- dust ------------------------------------------------------------------------------

TEST_F(CarSFX, DustComesFromTheWheelsTheSurfaceAndTheDirectionSay) {
  carCAR_DATA* car = addCar(0);
  ASSERT_NE(car, nullptr);
  addCamera(V(kLaneX, 1.0f, kLaneZ - 3.0f));
  partEMITTER* dust[4];
  for (int32_t w = 0; w < 4; w++) ASSERT_NE(dust[w] = carDustMake(car, 1, w), nullptr);
  struct Case {
    int32_t kind;
    float speed;  // m/s along the car's z axis
    float factor[4];
  } cases[] = {
      {1, 2.0f, {0, 0, 1, 1}},                 // sand forward: the rear wheels
      {1, -2.0f, {0.5f, 0.5f, 0, 0}},          // backward: the front wheels at half
      {3, 2.0f, {1, 1, 1, 1}},                 // dune sand: every wheel
      {3, -2.0f, {0.5f, 0.5f, 0.25f, 0.25f}},  // backward: front half, rear a quarter
      {7, 2.0f, {0, 0, 1, 1}},                 // no section of its own: the default's
      {5, 2.0f, {0, 0, 0, 0}},                 // gravel, tuned to no intensity
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " speed " << c.speed);
    g_kind = c.kind;
    setSpeed(car, c.speed);
    for (int32_t w = 0; w < 4; w++) {
      partStep(dust[w], kStep);
      EXPECT_NEAR(dust[w]->rate, kDustRate * c.factor[w] * kRateScale, 1e-3f) << "wheel " << w;
    }
  }
  // The sand's colour on new particles.
  g_kind = 1;
  partStep(dust[2], kStep);
  EXPECT_EQ(dust[2]->red, 200.0f);
}

TEST_F(CarSFX, DustDirtiesTheCarOnlyNearACameraAndWaterWashesItOff) {
  carCAR_DATA* car = addCar(0);
  ASSERT_NE(car, nullptr);
  ASSERT_EQ(carSFXCreate(car), 1);
  partEMITTER* dust = carDustMake(car, 1, 2);
  ASSERT_NE(dust, nullptr);
  setSpeed(car, 2.0f);
  // No camera within 12 m of the wheel: no dust, no dirt.
  addCamera(V(kLaneX, 1.0f, kLaneZ - 20.0f));
  partStep(dust, kStep);
  EXPECT_EQ(dust->rate, 0.0f);
  EXPECT_EQ(car->sfx->dirt, 0.0f);
  addCamera(V(kLaneX, 1.0f, kLaneZ - 3.0f));
  partStep(dust, kStep);
  const float rate = kDustRate * kRateScale;
  EXPECT_NEAR(dust->rate, rate, 1e-3f);
  // A level without water: 0.1 of a unit per particle.
  EXPECT_NEAR(car->sfx->dirt, kStep * rate * 0.1f, 1e-4f);
  // In water the wheel raises no dust and the car loses 350 a second.
  car->sfx->dirt = 1000.0f;
  g_water = true;
  g_waterY = 1.0f;
  carSFXFrame(car, kStep);
  partStep(dust, kStep);
  EXPECT_EQ(dust->rate, 0.0f);
  EXPECT_FLOAT_EQ(car->sfx->dirt, 1000.0f - 350.0f * kStep);
  car->sfx->dirt = 10.0f;
  partStep(dust, kStep);
  EXPECT_EQ(car->sfx->dirt, 0.0f);  // never below clean
}

TEST_F(CarSFX, AStandingDustEmitterEmitsOneParticleAStep) {
  carCAR_DATA* car = addCar(0);
  ASSERT_NE(car, nullptr);
  addCamera(V(kLaneX, 1.0f, kLaneZ - 3.0f));
  partEMITTER* dust = carDustMake(car, 1, 3);
  ASSERT_NE(dust, nullptr);
  setSpeed(car, 2.0f);  // the rate of a moving car; the car itself stays
  // 20 particles a second over 0.125 s: 2.5; the first step moves the
  // emitter from the car's centre to the wheel and emits 2 on the way.
  partStep(dust, kStep);
  EXPECT_EQ(dust->emitted, 2);
  for (int32_t i = 0; i < 3; i++) {
    partStep(dust, kStep);
    EXPECT_EQ(dust->emitted, 1);
  }
}

// ---- exhaust -----------------------------------------------------------------------------

TEST_F(CarSFX, EachPressOfJumpAtSpeedMakesOneBackfireBurst) {
  carCAR_DATA* car = addCar(0);
  ASSERT_NE(car, nullptr);
  partEMITTER* smoke = carExhaustMake(car, 1);
  ASSERT_NE(smoke, nullptr);
  car->lod = -1;  // drawn at full detail: the pipe answers
  auto frame = [&](bool jump) {
    car->controls[carCTL_JUMP] = carCONTROL{jump ? carCTLF_HELD : 0, jump ? 1.0f : 0.0f};
    partStep(smoke, kStep);
    return smoke->rate;
  };
  // At 10 km/h or less Jump makes nothing.
  setSpeed(car, 8.0f / 3.6f);
  EXPECT_EQ(frame(true), 0.0f);
  EXPECT_EQ(frame(false), 0.0f);
  setSpeed(car, 20.0f / 3.6f);
  // Held for two seconds: one burst of 0.5 s (four steps at twice the rate).
  std::vector<float> rates, greys;
  for (int32_t i = 0; i < 16; i++) {
    rates.push_back(frame(true));
    greys.push_back(smoke->red);
  }
  std::vector<float> want(16, 0.0f);
  for (int32_t i = 0; i < 4; i++) want[i] = 2.0f * kSmokeRate;
  for (int32_t i = 0; i < 16; i++) EXPECT_NEAR(rates[size_t(i)], want[size_t(i)], 1e-3f) << i;
  // The smoke darkens by 512 a second down to half grey during the burst,
  // then brightens by 256 a second back to white.
  EXPECT_FLOAT_EQ(greys[0], 255.0f - 512.0f * kStep);
  EXPECT_FLOAT_EQ(greys[3], 127.5f);
  EXPECT_FLOAT_EQ(greys[4], 127.5f + 256.0f * kStep);
  EXPECT_FLOAT_EQ(greys[5], 127.5f + 2.0f * 256.0f * kStep);
  EXPECT_FLOAT_EQ(greys[15], 255.0f);
  // Released and pressed again: a second burst.
  frame(false);
  EXPECT_NEAR(frame(true), 2.0f * kSmokeRate, 1e-3f);
  // Seen only at a reduced detail: no smoke at all.
  car->lod = 0;
  EXPECT_EQ(frame(true), 0.0f);
}

}  // namespace
