// The player's control on car records without a level: the analog amount,
// the steering ramp and its curve, the boost's timing and lock, boost
// rewards, the finish phase of players and AI cars, the Reset control,
// pushes, and holds by inhabitants.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "cars/car_local.h"
#include "engine/scn/scn.h"
#include "math/r3dvalue.h"
#include "testing/cars/fakerace.h"

using namespace r3dval;

// What control asks of parts not built yet (the network table's impulse),
// watched by the tests.
namespace {
int32_t gImpulses = 0;
r3dV gImpulseLinear{}, gImpulseAngular{};
scnINSTANCE* gImpulseOther = nullptr;
void watchImpulse(scnINSTANCE* other, carCAR_DATA*, const r3dV* linear, const r3dV* angular) {
  gImpulses++;
  gImpulseOther = other;
  gImpulseLinear = *linear;
  gImpulseAngular = *angular;
}
}  // namespace

namespace {

constexpr float kStep = 0.02f;
// The race's one gate, its direction point toward +x. Without a level under
// it a reset stands the car 2 above it.
const r3dV kGate = {4, 0, -3};
const r3dV kGateToward = {3, 0, 0};
constexpr float kNoGroundLift = 2.0f;
constexpr float kAngleSteer = 20.0f;
constexpr float kCurveMax = 30.0f;  // the steering curve: 0..1 onto 0..30 degrees

struct Rec {
  carCAR_DATA* car = nullptr;
  scnINSTANCE object{};
  carSETUP setup{};
  Rec() {
    car = static_cast<carCAR_DATA*>(std::calloc(1, sizeof(carCAR_DATA)));
    object.magic = SCN_INST_MAGIC;
    object.classId = CAR_CLASS_ID;
    object.classData = car;
    object.placement = identity();
    car->gameObject = &object;
    car->setup = &setup;
    car->body.mass = car->body.invMass = 1.0f;
    car->body.inertia = car->body.invInertia = identity();
    car->body.orientation = r3dQ{1, 0, 0, 0};
  }
  ~Rec() { std::free(car); }
  void hold(int32_t action, float value = 1.0f, int32_t flags = 0) {
    car->controls[action] = carCONTROL{carCTLF_HELD | flags, value};
  }
  void release() {
    for (carCONTROL& c : car->controls) c = carCONTROL{};
  }
};

class CarControl : public ::testing::Test {
 protected:
  void SetUp() override {
    gImpulses = 0;
    gmNETSERVICES net{};
    net.version = GM_NET_VERSION;
    net.carNetSendImpulse = watchImpulse;
    ASSERT_EQ(gmInstallNet(&net), 1);
    drovak::testing::installFakeRace();
    drovak::testing::fakeRace().gates = {{kGate, kGateToward}};
    curve = r3dSplCreate(R3D_SPL_LINEAR, R3D_SPL_CLAMP, 0);
    const r3dSPLKEY a{0, 0.0f, 0.0f}, b{0, 1.0f, kCurveMax};
    r3dSplInsertKey(curve, 0, &a);
    r3dSplInsertKey(curve, 1, &b);
    auto* sp = const_cast<carSTEER_PARAMS*>(carGetSteerParams(0));
    sp->curve = curve;
    sp->angleSteer = kAngleSteer;
    auto* ep = const_cast<carENGINE_PARAMS*>(carGetEngineParams(0));
    ep->boostSpeedUp = 5.0f;
    ep->boostSpeedDown = 40.0f;
    for (int i = 0; i < CAR_UPGRADE_LEVELS; i++) ep->boosterFactors[i] = 1.0f + 0.1f * float(i);
  }
  void TearDown() override {
    carTermTuning();
    r3dSplDestroy(curve);
    gmInstallNet(nullptr);
  }
  r3dSpline* curve = nullptr;
};

// ---- analog amount -----------------------------------------------------------

TEST_F(CarControl, AmountIsClampedAndLinearAtTheMiddleSensitivity) {
  struct Case {
    int32_t flags;
    float value;
    float amount;
  } cases[] = {{0, 0.3f, 0.3f},
               {0, 1.7f, 1.0f},
               {0, -0.5f, 0.0f},
               {carCTLF_ANALOG, 0.25f, 0.25f},
               {carCTLF_ANALOG, 2.0f, 1.0f}};
  Rec r;
  for (const Case& c : cases) {
    r.hold(carCTL_LEFT, c.value, c.flags);
    EXPECT_FLOAT_EQ(carControlAmount(r.car, carCTL_LEFT), c.amount) << c.flags << " " << c.value;
  }
}

// ---- steering ----------------------------------------------------------------

TEST_F(CarControl, KeySteeringNeverTurnsBeyondTheCurve) {
  Rec r;
  r.hold(carCTL_LEFT);
  float previous = 0.0f;
  for (int i = 0; i < 200; i++) {
    carSteer(r.car, kStep);
    const float input = r.car->steerInput;
    ASSERT_LE(input, 0.0f);
    // At rest the ramp runs at 4.5 a second until the curve gives the angle.
    if (std::fabs(previous) * kCurveMax <= kAngleSteer) {
      EXPECT_NEAR(previous - input, 4.5f * kStep, 1e-5f);
    }
    EXPECT_FLOAT_EQ(r.car->steerAngle, r3dSplEval(curve, std::fabs(input), nullptr));
    previous = input;
  }
  // It stops one step past the angle asked for, far from the far target.
  EXPECT_GT(r.car->steerAngle, kAngleSteer);
  EXPECT_LT(r.car->steerAngle, kAngleSteer + 4.5f * kStep * kCurveMax + 1e-3f);
}

TEST_F(CarControl, SteeringBackThroughZeroAtSixASecondWhateverTheSpeed) {
  for (const float speed : {0.0f, 3.0f, 12.0f}) {
    Rec r;
    r.car->body.velocity = V(0, 0, speed);
    r.car->steerInput = -0.6f;
    r.hold(carCTL_RIGHT);
    float input = r.car->steerInput;
    while (input < 0.0f) {
      carSteer(r.car, kStep);
      EXPECT_NEAR(r.car->steerInput - input, 6.0f * kStep, 1e-5f) << speed;
      input = r.car->steerInput;
    }
    carSteer(r.car, kStep);
    const float rate = speed <= 7.0f ? 4.5f - 0.5f * speed : 1.0f;
    EXPECT_NEAR(r.car->steerInput - input, rate * kStep, 1e-5f) << speed;
    EXPECT_LT(r.car->steerAngle, 0.0f);  // right turns the wheels the negative way
  }
}

TEST_F(CarControl, AnalogSteeringGoesStraightToTheAmount) {
  Rec r;
  r.car->steerInput = -0.3f;
  r.hold(carCTL_RIGHT, 0.5f, carCTLF_ANALOG);
  carSteer(r.car, kStep);
  EXPECT_FLOAT_EQ(r.car->steerAngle, -kAngleSteer * 0.5f);
  EXPECT_EQ(r.car->steerInput, 0.0f);
  r.release();
  carSteer(r.car, kStep);
  EXPECT_EQ(r.car->steerAngle, 0.0f);
}

// ---- boost -------------------------------------------------------------------

TEST_F(CarControl, BoostWaitsThenRunsDryThenLocksUntilRefilled) {
  Rec r;
  r.setup.raceState = 1;
  const float capacity = carGetBoostRating(&r.object);
  ASSERT_GT(capacity, 10.0f);
  r.car->boost.energy = capacity;
  carBOOST_STATE& b = r.car->boost;
  // Held from the start: nothing until the hold timer passes 0.9.
  int32_t frame = 0;
  float before = 0.0f;
  while (!b.boosting) {
    before = b.holdTime;
    carBoostStep(r.car, 1, kStep);
    ASSERT_LT(++frame, 100);
  }
  EXPECT_LE(before, 0.9f);
  EXPECT_GT(b.holdTime, 0.9f);
  // Boosting drains at the down rate and recharges at the up rate x factor x 0.95.
  const float e0 = b.energy;
  carBoostStep(r.car, 1, kStep);
  EXPECT_NEAR(e0 - b.energy, (40.0f - 5.0f * 0.95f) * kStep, 1e-4f);
  while (b.boosting) {
    carBoostStep(r.car, 1, kStep);
    ASSERT_LT(++frame, 1000);
  }
  EXPECT_EQ(b.locked, 1);
  EXPECT_LT(b.energy, 0.01f + 5.0f * kStep);
  // Locked while held, until the energy passes 10.000001.
  while (!b.boosting) {
    const float energy = b.energy;
    carBoostStep(r.car, 1, kStep);
    if (!b.boosting) {
      EXPECT_TRUE(energy <= 10.000001f || b.holdTime <= 0.9f);
    }
    ASSERT_LT(++frame, 2000);
  }
  EXPECT_GT(b.energy, 10.0f - 40.0f * kStep);
  // Releasing stops it at once and clears the lock.
  carBoostStep(r.car, 0, kStep);
  EXPECT_EQ(b.boosting, 0);
  EXPECT_EQ(b.boostTime, 0.0f);
  EXPECT_EQ(b.holdTime, 0.0f);
}

TEST_F(CarControl, BoostNeedsTheRace) {
  Rec r;
  r.car->boost.energy = 50.0f;
  carBoostStep(r.car, 1, 2.0f);
  EXPECT_EQ(r.car->boost.holdTime, 0.0f);
  EXPECT_EQ(r.car->boost.boosting, 0);
}

TEST_F(CarControl, AddedBoostStopsAtTheCapacity) {
  Rec r;
  const float capacity = carGetBoostRating(&r.object);
  carAddBoost(r.car, 10.0f);
  EXPECT_FLOAT_EQ(r.car->boost.energy, capacity < 10.0f ? capacity : 10.0f);
  carAddBoost(r.car, 1000.0f);
  EXPECT_FLOAT_EQ(r.car->boost.energy, capacity);
  r.car->boost.knockCount = 3;
  EXPECT_EQ(carGetKnockCount(&r.object), 3.0f);
  scnINSTANCE other{};
  EXPECT_EQ(carGetKnockCount(&other), 0.0f);
}

// ---- pre-step ------------------------------------------------------------------

TEST_F(CarControl, FinishPhaseBrakesAPlayerAndCountsNoDistance) {
  Rec r;
  r.setup.raceState = 2;
  r.hold(carCTL_FORW);
  r.object.placement.m[14] = 3.0f;
  carPreStep(r.car, kStep);
  EXPECT_EQ(r.car->controls[carCTL_FORW].flags, 0);
  EXPECT_EQ(r.car->controls[carCTL_BRAKE].flags, carCTLF_HELD);
  EXPECT_EQ(r.car->distance, 0.0f);
  r.setup.raceState = 1;
  r.object.placement.m[14] = 5.0f;
  carPreStep(r.car, kStep);
  EXPECT_FLOAT_EQ(r.car->distance, 2.0f);
}

TEST_F(CarControl, FinishedAICarBrakesStraightensAndStopsAfterTwoSeconds) {
  Rec r;
  r.car->kind = r.setup.kind = carKIND_AI;
  r.setup.raceState = 2;
  r.car->steerAngle = 30.0f;
  struct Sample {
    float t;
    int32_t brake;
    int32_t onPath;
  };
  const Sample samples[] = {{0.4f, 0, 0}, {0.6f, 1, 0}, {1.98f, 1, 0}, {2.02f, 1, 1}};
  float t = 0.0f;
  for (const Sample& s : samples) {
    while (t < s.t - 1e-4f) {
      carPreStep(r.car, kStep);
      t += kStep;
    }
    EXPECT_EQ((r.car->controls[carCTL_BRAKE].flags & carCTLF_HELD) != 0, s.brake != 0) << s.t;
    EXPECT_EQ(r.car->onRecordedPath, s.onPath) << s.t;
  }
  EXPECT_FLOAT_EQ(r.car->steerAngle, 0.0f);  // 120 a second reaches 0 from 30 in 0.25 s
}

TEST_F(CarControl, HeldResetPutsTheCarOnItsLastGateOnceASecond) {
  Rec r;
  r.setup.raceState = 1;
  r.hold(carCTL_RESET);
  // 3.5 s held, the car moved away before every step: at 1, 2 and 3 s it
  // stands on the gate facing +x, each time with the timer back to 0.
  int32_t resets = 0;
  for (int i = 0; i < 175; i++) {
    setRow(r.object.placement, 3, V(-7, 1, 9));
    r.car->body.position = V(-7, 1, 9);
    carPreStep(r.car, kStep);
    const r3dV at = row(r.object.placement, 3);
    if (at.x == -7.0f) continue;
    resets++;
    EXPECT_EQ(r.car->resetTimer, 0.0f) << i;
    EXPECT_NEAR(at.x, kGate.x, 1e-6f);
    EXPECT_NEAR(at.y, kGate.y + kNoGroundLift, 1e-6f);
    EXPECT_NEAR(at.z, kGate.z, 1e-6f);
    EXPECT_NEAR(row(r.object.placement, 2).x, 1.0f, 1e-6f);
  }
  EXPECT_EQ(resets, 3);
  EXPECT_EQ(drovak::testing::fakeRace().resetFlags.size(), 3u);
}

// ---- pushes and holds ----------------------------------------------------------

TEST_F(CarControl, PushAwayFromAPointAtTheCarsOrigin) {
  Rec r;
  r.car->kind = carKIND_AI;
  r.car->onRecordedPath = 1;
  setRow(r.object.placement, 3, V(3, 0, 4));
  r.car->body.position = V(3, 0.1f, 4);
  const r3dV from = V(0, 7, 0);
  carApplyPushImpulse(r.car, &from, 5.0f, 2.0f);
  EXPECT_NEAR(r.car->body.momentum.x, 3.0f, 1e-5f);
  EXPECT_NEAR(r.car->body.momentum.y, 2.0f, 1e-5f);
  EXPECT_NEAR(r.car->body.momentum.z, 4.0f, 1e-5f);
  // Applied 0.1 below the centre of mass, so it spins the car.
  const r3dV expected = cross(V(0, -0.1f, 0), V(3, 2, 4));
  EXPECT_NEAR(r.car->body.angularMomentum.x, expected.x, 1e-5f);
  EXPECT_NEAR(r.car->body.angularMomentum.z, expected.z, 1e-5f);
  EXPECT_EQ(r.car->onRecordedPath, 0);  // off its path: physics drives it back
}

TEST_F(CarControl, NetworkPushIsSentNotApplied) {
  Rec r;
  r.car->kind = carKIND_REMOTE;
  r.car->onRecordedPath = 1;
  setRow(r.object.placement, 3, V(0, 0, 2));
  r.car->body.position = V(0, 0, 2);
  const r3dV from = V(0, 0, 0);
  scnINSTANCE pusher{};
  carApplyPushImpulseNet(r.car, &pusher, &from, 4.0f, 1.0f);
  EXPECT_EQ(gImpulses, 1);
  EXPECT_EQ(gImpulseOther, &pusher);  // named, so the owner can tell it is near
  EXPECT_NEAR(gImpulseLinear.y, 1.0f, 1e-6f);
  EXPECT_NEAR(gImpulseLinear.z, 4.0f, 1e-6f);
  EXPECT_EQ(len(r.car->body.momentum), 0.0f);
  EXPECT_EQ(r.car->onRecordedPath, 1);
}

TEST_F(CarControl, HoldPlaceAndThrow) {
  Rec r;
  carHoldStart(r.car);
  EXPECT_EQ(r.car->held, 1);
  EXPECT_EQ(r.car->placed, 1);
  EXPECT_EQ(r.car->sinceRelease, -1.0f);
  r3dM m = identity();
  setRow(m, 3, V(1, 2, 3));
  carHoldPlace(r.car, &m);
  EXPECT_EQ(r.car->placed, 0);
  EXPECT_FLOAT_EQ(r.object.placement.m[13], 2.0f);
  EXPECT_FLOAT_EQ(r.car->body.position.y, 2.0f);  // no centre-of-mass height in these tables
  r.car->body.angularMomentum = V(1, 1, 1);
  const r3dV v = V(0, 2, 5);
  carHoldRelease(r.car, &v);
  EXPECT_EQ(r.car->held, 0);
  EXPECT_EQ(r.car->sinceRelease, 0.0f);
  EXPECT_FLOAT_EQ(r.car->body.momentum.z, 5.0f);
  EXPECT_EQ(len(r.car->body.angularMomentum), 0.0f);
}

}  // namespace
