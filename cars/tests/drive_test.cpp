// The drive harness: cars brought to the start by the race set-up on the
// demo data's flat test level and driven by scripted control timelines with the
// fixed step. It checks what a player sees (the start at rest, steering and
// boost timing, a jump, the Reset control, the wall and the ramp) and that
// whole runs of several cars repeat bit for bit, against golden hashes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cars/car_local.h"
#include "math/r3dvalue.h"
#include "testing/cars/driverig.h"
#include "testing/cars/fakerace.h"
#include "tools/mkdata/demodata.h"

using namespace r3dval;
using drovak::testing::Cue;
using drovak::testing::DriveRig;
using drovak::testing::kCarRestY;
using drovak::testing::kDriveStep;

namespace {

constexpr int32_t kSecond = 50;  // frames

// The race's last gate on the test level's loop, its direction point
// toward +z; a reset stands a car 0.6 above the ground there.
const r3dV kGate = {0, 0, -9};
constexpr float kGateStand = 0.6f;

void installGate() {
  drovak::testing::installFakeRace();
  drovak::testing::fakeRace().gates = {{kGate, V(0, 0, 1)}};
}

TEST(CarDrive, AJumpNeedsTheGroundAFreshPressAndHalfASecond) {
  DriveRig rig;
  carCAR_DATA* car = rig.addCar(carKIND_PLAYER, V(0, 0.2f, -6), 0.0f);
  ASSERT_NE(car, nullptr);
  rig.startRace();
  rig.run(kSecond);
  // Jump held from 1 s to 3 s: one jump only; the latch waits for a release.
  const std::vector<std::vector<Cue>> held = {{{1.0f, 3.0f, carCTL_JUMP, 1.0f, 0}}};
  int32_t jumps = 0;
  float top = car->body.position.y;
  for (int f = 0; f < 2 * kSecond; f++) {
    const float before = car->jumpTimer;
    rig.run(1, held);
    if (car->jumpTimer < before) jumps++;
    top = std::fmax(top, car->body.position.y);
  }
  EXPECT_EQ(jumps, 1);
  EXPECT_GT(top, kCarRestY + 0.05f);
  // Pressed again at once after landing and release: jumps again.
  rig.run(kSecond / 2);
  const float t = rig.time();
  const float before = car->jumpTimer;
  rig.run(1, {{{t, t + 1.0f, carCTL_JUMP, 1.0f, 0}}});
  EXPECT_LT(car->jumpTimer, before);
  // In the air a press does nothing.
  const float airborne = car->jumpTimer;
  rig.run(kSecond / 10);
  rig.run(1, {{{0.0f, 100.0f, carCTL_JUMP, 1.0f, 0}}});
  EXPECT_GT(car->jumpTimer, airborne);
}

TEST(CarDrive, BoostStartsNineTenthsAfterTheRaceStartAndStopsWithForw) {
  DriveRig rig;
  carCAR_DATA* car = rig.addCar(carKIND_PLAYER, V(0, 0.2f, -8), 0.0f);
  ASSERT_NE(car, nullptr);
  rig.startRace();
  const std::vector<std::vector<Cue>> cues = {
      {{0.0f, 2.0f, carCTL_BOOST, 1.0f, 0}, {0.0f, 1.5f, carCTL_FORW, 1.0f, 0}}};
  float first = -1.0f, last = -1.0f;
  for (int f = 0; f < 2 * kSecond; f++) {
    rig.run(1, cues);
    if (car->boost.boosting) {
      if (first < 0.0f) first = rig.time();
      last = rig.time();
    }
  }
  EXPECT_NEAR(first, 0.92f, 0.021f);
  EXPECT_NEAR(last, 1.5f, 0.021f);
  EXPECT_EQ(car->boost.boosting, 0);
  EXPECT_GT(car->body.position.z, -8.0f + 0.5f);
}

TEST(CarDrive, ResetHeldPutsTheCarOnItsLastGateOncePerSecond) {
  installGate();
  DriveRig rig;
  carCAR_DATA* car = rig.addCar(carKIND_PLAYER, V(0, 0.2f, -6), 0.0f);
  ASSERT_NE(car, nullptr);
  rig.startRace();
  // Driving forward with R held: each second the car is back on the gate,
  // 3 m behind where it started, and falls from 0.6 above the ground.
  const std::vector<std::vector<Cue>> cues = {
      {{0.0f, 10.0f, carCTL_RESET, 1.0f, 0}, {0.0f, 10.0f, carCTL_FORW, 1.0f, 0}}};
  size_t resets = 0;
  for (int f = 0; f < 7 * kSecond / 2; f++) {
    rig.run(1, cues);
    if (drovak::testing::fakeRace().resetFlags.size() == resets) continue;
    resets = drovak::testing::fakeRace().resetFlags.size();
    r3dM m;
    carGetCarMatrix(car, &m);
    EXPECT_NEAR(m.m[12], kGate.x, 0.01f) << f;
    EXPECT_NEAR(m.m[14], kGate.z, 0.05f) << f;
    EXPECT_GT(m.m[13], kGate.y + kGateStand - 0.05f) << f;
  }
  EXPECT_EQ(resets, 3u);
}

TEST(CarDrive, JumpRightsACarTurnedOver) {
  installGate();
  DriveRig rig;
  carCAR_DATA* car = rig.addCar(carKIND_PLAYER, V(0, 0.3f, -6), 0.0f);
  ASSERT_NE(car, nullptr);
  rig.startRace();
  // Dropped on its left side, the car comes to rest on its roof.
  carSTATE_VEC s;
  carGetState(car, &s);
  const float h = std::sqrt(0.5f);
  const r3dQ side{h, 0, 0, h};
  carSetStateQuat(&s, &side);
  s.v[carSV_POS + 1] += 0.25f;  // clear of the ground, the wheels sideways
  carSetState(car, &s);
  r3dM m;
  rig.run(2 * kSecond);
  carGetCarMatrix(car, &m);
  ASSERT_LT(m.m[5], -0.99f);  // its flat body tipped it onto the roof
  const r3dV lay = row(m, 3);
  const float t = rig.time();
  rig.run(kSecond, {{{t, t + 0.1f, carCTL_JUMP, 1.0f, 0}}});
  carGetCarMatrix(car, &m);
  EXPECT_GT(m.m[5], 0.95f);                                      // back on its wheels
  EXPECT_LT(len(V(m.m[12] - lay.x, 0, m.m[14] - lay.z)), 0.5f);  // where it lay
  EXPECT_TRUE(drovak::testing::fakeRace().resetFlags.empty());   // not put back on a gate
}

// The heading of a car: the angle of its forward axis about +y.
float heading(const carCAR_DATA* car) {
  r3dM m;
  carGetCarMatrix(car, &m);
  return std::atan2(E(m, 2, 0), E(m, 2, 2)) * R3D_RAD2DEG;
}

TEST(CarDrive, LeftAndRightTurnTheCarOppositeWays) {
  float turned[2] = {};
  for (int k = 0; k < 2; k++) {
    DriveRig rig;
    carCAR_DATA* car = rig.addCar(carKIND_PLAYER, V(0, 0.2f, -8), 0.0f);
    ASSERT_NE(car, nullptr);
    rig.startRace();
    const int32_t action = k == 0 ? carCTL_LEFT : carCTL_RIGHT;
    const float h0 = heading(car);
    rig.run(2 * kSecond, {{{0.0f, 10.0f, carCTL_FORW, 1.0f, 0}, {0.5f, 10.0f, action, 1.0f, 0}}});
    // Left turns the wheels the positive way, never beyond the curve's angle.
    EXPECT_GT(k == 0 ? car->steerAngle : -car->steerAngle, drovak::testing::kAngleSteer - 1e-3f);
    EXPECT_LE(std::fabs(car->steerAngle), drovak::testing::kSteerMax);
    turned[k] = heading(car) - h0;
  }
  EXPECT_GT(std::fabs(turned[0]), 10.0f);
  EXPECT_GT(std::fabs(turned[1]), 10.0f);
  EXPECT_LT(turned[0] * turned[1], 0.0f);
}

TEST(CarDrive, TheWallStopsACarDrivingIntoIt) {
  DriveRig rig;
  ASSERT_TRUE(rig.ok());
  // From behind the sand straight on through it to the wall.
  carCAR_DATA* car = rig.addCar(carKIND_PLAYER, V(DEMO_TEST_SAND_X + 1.0f, 0.2f, DEMO_TEST_START_Z), 0.0f);
  ASSERT_NE(car, nullptr);
  rig.startRace();
  float furthest = car->body.position.z;
  bool sand = false;
  for (int f = 0; f < 10 * kSecond; f++) {
    rig.run(1, {{{0.0f, 100.0f, carCTL_FORW, 1.0f, 0}}});
    const r3dV p = car->body.position;
    furthest = std::fmax(furthest, p.z);
    sand = sand || (p.x > DEMO_TEST_SAND_X && p.x < DEMO_TEST_SAND_X + DEMO_TEST_TILE && p.z > DEMO_TEST_SAND_Z &&
                    p.z < DEMO_TEST_SAND_Z + DEMO_TEST_TILE);
  }
  EXPECT_TRUE(sand);                             // it crossed the sand
  EXPECT_GT(furthest, DEMO_TEST_WALL_Z - 0.5f);  // reached the wall
  EXPECT_LT(furthest, DEMO_TEST_WALL_Z);         // and never went through it
}

TEST(CarDrive, ACarClimbsTheRamp) {
  DriveRig rig;
  ASSERT_TRUE(rig.ok());
  carCAR_DATA* car = rig.addCar(carKIND_PLAYER, V(0, 0.2f, DEMO_TEST_RAMP_Z0 - 3.0f), 0.0f);
  ASSERT_NE(car, nullptr);
  rig.startRace();
  float highest = 0.0f;
  for (int f = 0; f < 4 * kSecond; f++) {
    rig.run(1, {{{0.0f, 100.0f, carCTL_FORW, 1.0f, 0}}});
    highest = std::fmax(highest, car->body.position.y);
  }
  EXPECT_GT(highest, kCarRestY + 0.75f * DEMO_TEST_RAMP_TOP);
}

// Six cars, each with its own timeline, for ten seconds; where each car is
// at the end of every second.
struct SixCarRun {
  uint64_t hash = 0;
  std::vector<uint64_t> checkpoints;
  std::vector<std::vector<r3dV>> positions;  // [second][car]
  std::vector<std::vector<float>> headings;  // [second][car]
  std::vector<int32_t> resets;               // each reset: the cars then on the gate
};

SixCarRun sixCarRun() {
  SixCarRun out;
  installGate();
  DriveRig rig;
  if (!rig.ok() || !drovak::testing::addSixCars(rig)) return out;
  rig.startRace();
  const std::vector<std::vector<Cue>> cues = drovak::testing::sixCarTimelines();
  out.positions.push_back({});
  for (int32_t i = 0; i < rig.count(); i++) out.positions[0].push_back(rig.car(i)->body.position);
  for (int k = 0; k < 10; k++) {
    for (int f = 0; f < kSecond; f++) {
      const size_t before = drovak::testing::fakeRace().resetFlags.size();
      rig.run(1, cues);
      if (drovak::testing::fakeRace().resetFlags.size() == before) continue;
      // A reset car is back on the gate this frame.
      int32_t atGate = 0;
      for (int32_t i = 0; i < rig.count(); i++) {
        const r3dV p = rig.car(i)->body.position;
        if (std::hypot(p.x - kGate.x, p.z - kGate.z) < 0.05f && p.y > kGateStand - 0.05f) atGate++;
      }
      out.resets.push_back(atGate);
    }
    out.checkpoints.push_back(rig.hash());
    out.positions.emplace_back();
    out.headings.emplace_back();
    for (int32_t i = 0; i < rig.count(); i++) {
      out.positions.back().push_back(rig.car(i)->body.position);
      out.headings.back().push_back(heading(rig.car(i)));
    }
  }
  out.hash = rig.hash();
  return out;
}

TEST(CarDrive, SixCarRunRepeatsBitForBit) {
  const SixCarRun a = sixCarRun(), b = sixCarRun();
  ASSERT_NE(a.hash, 0u);
  ASSERT_EQ(a.positions.size(), 11u);
  // The timelines, read off: car i holds Forw from 0.3 i s, so after one
  // second cars 0..2 have driven ahead (+z) and cars 4 and 5 still stand;
  // car 0 steers right and car 1 left from 1 s on, which has turned them
  // opposite ways by 2 s.
  for (int32_t i = 0; i < 6; i++) {
    SCOPED_TRACE(i);
    const r3dV from = a.positions[0][size_t(i)], at1 = a.positions[1][size_t(i)];
    if (i <= 2) {
      EXPECT_GT(at1.z - from.z, 0.1f);
    }
    if (i >= 4) {
      EXPECT_LT(std::hypot(at1.x - from.x, at1.z - from.z), 0.03f);  // settling on its springs only
    }
  }
  EXPECT_LT(a.headings[1][0] * a.headings[1][1], 0.0f);
  // The cars that leave the level or stick fast come back on the gate.
  EXPECT_FALSE(a.resets.empty());
  for (int32_t n : a.resets) EXPECT_EQ(n, 1);
  EXPECT_EQ(a.resets, b.resets);
  EXPECT_EQ(a.hash, b.hash);
  EXPECT_EQ(a.checkpoints, b.checkpoints);
  // Golden: any change of the physics, the set-up or the control shows here.
  EXPECT_EQ(a.hash, 0xdcfd27a62ddf740bull) << std::hex << a.hash;
}

}  // namespace
