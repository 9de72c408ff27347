// The axis controller, the follow rig and the chase camera on car records
// without a level: rest values, ranges and rates of the controllers, the
// rig's degenerate update, the trailing distance with speed and boost, the
// swing around a spinning car, the camera above water and its planes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cars/car_local.h"
#include "core/messages/gmp.h"
#include "engine/svc/svc.h"
#include "game/gm.h"
#include "math/geometry/r3dgeo.h"
#include "math/r3dvalue.h"

using namespace r3dval;

namespace {

// The sea: everything below height 0 is under water (the world's entry).
int32_t seaUnderWater(const r3dV* point, float* depth) {
  if (depth) *depth = point->y;
  return point->y < -1e-6f ? 1 : 0;
}

constexpr float kStep = 0.02f;
constexpr float kWide = CAR_NO_LIMIT;
constexpr float kDistXZ = 1.0f;
constexpr float kHeight = 0.4f;

// ---- the axis controller ------------------------------------------------------

struct AxisCase {
  const char* what;
  ctlAXIS axis;
  float x;
  float expected;  // the correction of one 0.02 s step
};

TEST(CarAxis, OneStepCorrections) {
  const AxisCase cases[] = {
      {"default record reaches any rest value at once", {3.0f, 0, kWide, kWide, kWide, kWide, 0}, -7.0f, 10.0f},
      {"inside the dead zone nothing moves", {0.5f, 0.2f, 1, 1, 1, kWide, 0}, 0.6f, 0.0f},
      {"a height sinks at the pull speed", {0.5f, 0, 0.375f, 0.375f, 1, kWide, 0}, 0.6f, -kStep},
      {"close to rest the pull ends there", {0.5f, 0, 0.375f, 0.375f, 1, kWide, 0}, 0.51f, -0.01f},
      // 1.0 is beyond 0.5 + 0.375: the clamp speed moves it 0.1 and uses up the pull.
      {"beyond the range the clamp speed moves first", {0.5f, 0, 0.375f, 0.375f, 1, 5, 0}, 1.0f, -0.1f},
      {"the clamp reaches the range, the rest of the pull follows",
       {0.5f, 0, 0.375f, 0.375f, 10, kWide, 0},
       1.0f,
       -0.125f - (10 * kStep - 0.125f)},
  };
  for (const AxisCase& c : cases) {
    float correction = -1.0f;
    ctlAxisStep(c.x, kStep, &c.axis, &correction);
    EXPECT_NEAR(correction, c.expected, 1e-5f) << c.what;
  }
}

TEST(CarAxis, FalloffFadesThePullNearRest) {
  const ctlAXIS axis = {0.0f, 0.0f, 1.0f, 1.0f, 1.0f, kWide, 1.2f};
  float far = 0, near = 0, at = 1;
  ctlAxisStep(0.8f, kStep, &axis, &far);
  ctlAxisStep(0.05f, kStep, &axis, &near);
  ctlAxisStep(1e-7f, kStep, &axis, &at);
  EXPECT_LT(far, 0.0f);
  EXPECT_LT(near, 0.0f);
  EXPECT_LT(std::fabs(near), std::fabs(far) * 0.1f);
  EXPECT_EQ(at, 0.0f);
}

// ---- the follow rig ---------------------------------------------------------------

TEST(CarRig, TargetOnTheViewpointLeavesTheAxes) {
  ctlRIG rig;
  ASSERT_EQ(ctlRigInit(&rig), 1);
  rig.side = V(0, 0, 1);  // a frame of its own, to see that nothing touches it
  rig.forward = V(1, 0, 0);
  const r3dM target = identity();
  EXPECT_EQ(ctlRigUpdate(&rig, &target, kStep), 0);
  EXPECT_EQ(rig.side.z, 1.0f);
  EXPECT_EQ(rig.forward.x, 1.0f);
  EXPECT_EQ(rig.up.y, 1.0f);
}

TEST(CarRig, ResetPutsTheViewpointBehindAndAboveLookingAtTheTarget) {
  ctlRIG rig;
  ctlRigInit(&rig);
  const ctlAXIS distance = {2.0f, 0, kWide, kWide, 1, 1, 0}, height = {0.5f, 0, kWide, kWide, 1, 1, 0};
  ctlRigSetControllers(&rig, &distance, &height, nullptr, nullptr);
  // Target at (10, 0, 5) heading along +X.
  r3dM target = identity();
  setRow(target, 0, V(0, 0, -1));
  setRow(target, 2, V(1, 0, 0));
  setRow(target, 3, V(10, 0, 5));
  ASSERT_EQ(ctlRigUpdate(&rig, &target, CTL_RESET_STEP), 1);
  EXPECT_NEAR(rig.position.x, 8.0f, 1e-4f);
  EXPECT_NEAR(rig.position.y, 0.5f, 1e-4f);
  EXPECT_NEAR(rig.position.z, 5.0f, 1e-4f);
  const r3dV look = normalized(sub(V(10, 0, 5), rig.position));
  EXPECT_NEAR(dot(rig.forward, look), 1.0f, 1e-4f);
  EXPECT_NEAR(dot(rig.side, rig.forward), 0.0f, 1e-4f);
  EXPECT_GT(rig.up.y, 0.9f);
  // Then, with the target standing still, a plain step keeps it all.
  const r3dV before = rig.position;
  ASSERT_EQ(ctlRigUpdate(&rig, &target, kStep), 1);
  EXPECT_NEAR(len(sub(rig.position, before)), 0.0f, 1e-4f);
}

// A rig placed at (distance, height, yaw) from a target at the origin facing
// +z, looking at it; one step with the controllers of a case.
constexpr ctlAXIS kHold = {0, kWide, kWide, kWide, kWide, kWide, 0};  // never corrects

r3dV rigPlace(float d, float y, float yaw) {
  const float a = yaw * R3D_DEG2RAD;
  return V(-d * std::sin(a), y, -d * std::cos(a));
}

struct RigCase {
  const char* what;
  ctlAXIS distance, height, yaw;
  float d, y, yaw0;    // the rig before the step
  float ed, ey, eyaw;  // after it
};

TEST(CarRig, ControllersMoveTheViewpointAroundTheTarget) {
  const RigCase cases[] = {
      {"the distance pulled at its speed",
       {2, 0, kWide, kWide, 1, kWide, 0},
       kHold,
       kHold,
       3,
       0.5f,
       0,
       2.98f,
       0.5f,
       0},
      {"the height within its dead zone", kHold, {0.5f, 0.2f, 1, 1, 1, kWide, 0}, kHold, 3, 0.6f, 0, 3, 0.6f, 0},
      {"the height pulled down", kHold, {0.5f, 0, 1, 1, 1, kWide, 0}, kHold, 3, 0.6f, 0, 3, 0.58f, 0},
      // Beyond the 20 degrees the clamp speed (10) brings it back, no pull.
      {"the yaw beyond its range", kHold, kHold, {0, 0, 20, 20, 30, 10, 0}, 3, 0.5f, 30, 3, 0.5f, 29.8f},
      // Within it the pull 30 fades with (10 / 20)^2: 7.5 degrees a second.
      {"the yaw with falloff", kHold, kHold, {0, 0, 20, 20, 30, kWide, 2}, 3, 0.5f, 10, 3, 0.5f, 9.85f},
      {"the yaw on the other side", kHold, kHold, {0, 0, 20, 20, 30, kWide, 2}, 3, 0.5f, -10, 3, 0.5f, -9.85f},
  };
  const r3dM target = identity();
  for (const RigCase& c : cases) {
    SCOPED_TRACE(c.what);
    ctlRIG rig;
    ctlRigInit(&rig);
    ctlRigSetControllers(&rig, &c.distance, &c.height, &c.yaw, nullptr);
    rig.position = rigPlace(c.d, c.y, c.yaw0);
    rig.forward = normalized(sub(V(0, 0, 0), rig.position));
    ASSERT_EQ(ctlRigUpdate(&rig, &target, kStep), 1);
    const r3dV e = rigPlace(c.ed, c.ey, c.eyaw);
    EXPECT_NEAR(rig.position.x, e.x, 1e-4f);
    EXPECT_NEAR(rig.position.y, e.y, 1e-4f);
    EXPECT_NEAR(rig.position.z, e.z, 1e-4f);
    EXPECT_EQ(std::memcmp(&rig.lastTarget, &target, sizeof target), 0);
  }
}

TEST(CarRig, PitchTurnsTheViewTowardTheTargetAtItsRate) {
  // 2 behind and 1 above, looking level: 26.57 degrees above the target.
  struct Case {
    ctlAXIS pitch;
    float left;  // degrees between the view and the target after a step
  } cases[] = {{{0, 0, kWide, kWide, 45, kWide, 0}, 26.565f - 0.9f},
               {ctlAXIS{0, 0, kWide, kWide, kWide, kWide, 0}, 0.0f}};
  const r3dM target = identity();
  for (const Case& c : cases) {
    ctlRIG rig;
    ctlRigInit(&rig);
    ctlRigSetControllers(&rig, &kHold, &kHold, &kHold, &c.pitch);
    rig.position = V(0, 1, -2);
    rig.forward = V(0, 0, 1);
    ASSERT_EQ(ctlRigUpdate(&rig, &target, kStep), 1);
    const r3dV h = normalized(sub(V(0, 0, 0), rig.position));
    EXPECT_NEAR(r3dVAngle(&rig.forward, &h), c.left, 0.02f);
    EXPECT_NEAR(dot(rig.side, rig.forward), 0.0f, 1e-5f);
    EXPECT_NEAR(dot(rig.up, rig.forward), 0.0f, 1e-5f);
    EXPECT_GT(rig.up.y, 0.0f);
  }
}

// ---- the chase camera ---------------------------------------------------------------

struct Car {
  carCAR_DATA* car;
  Car() {
    car = static_cast<carCAR_DATA*>(std::calloc(1, sizeof(carCAR_DATA)));
    car->body.mass = car->body.invMass = 1.0f;
    car->body.inertia = car->body.invInertia = identity();
    car->body.orientation = r3dQ{1, 0, 0, 0};
    car->ready = 1;
    car->holdTime = 1000.0f;  // never held
  }
  ~Car() { std::free(car); }
  void hold(int32_t action) { car->controls[action] = carCONTROL{carCTLF_HELD, 1.0f}; }
  // Moves with the velocity and turns about Y with the spin (degrees per second).
  void move(const r3dV& velocity, float spin) {
    car->body.velocity = velocity;
    car->body.position = add(car->body.position, mul(velocity, kStep));
    car->body.angularVelocity = V(0, spin * R3D_DEG2RAD, 0);
    r3dQ turn, q = car->body.orientation;
    const r3dV y = V(0, 1, 0);
    r3dQFromAxisAngle(spin * kStep, &y, &turn);
    r3dQMultiply(&q, &turn, &car->body.orientation);
    r3dQNormalize(&car->body.orientation);
  }
  float trail() const {
    const r3dV d = sub(car->chase.rig.position, car->body.position);
    return std::sqrt(d.x * d.x + d.z * d.z);
  }
};

class ChaseCamera : public ::testing::Test {
 protected:
  void SetUp() override {
    params = const_cast<carCAMERA_PARAMS*>(carGetCameraParams());
    saved = *params;
    params->distXZ = {kDistXZ, 0, kWide, kWide, kWide, kWide, 0};
    params->height = {kHeight, 0, 0.75f * kHeight, 0.75f * kHeight, 1.0f, kWide, 0};
    params->angle = {0, 0, 90, 90, 0.5f, kWide, 1.2f};
    params->visTurn = 0.0f;
    params->angleUp = 20.0f;
    params->angleUpSpeed = 40.0f;
    params->angleUpDirAdd = 10.0f;
    params->angleUpSpeedDirAdd = 20.0f;
    gmpElapsedTime = kStep;
    gmWORLDSERVICES sea{};
    sea.version = GM_WORLD_VERSION;
    sea.objIsUnderWater = seaUnderWater;
    ASSERT_EQ(gmInstallWorld(&sea), 1);
  }
  void TearDown() override {
    *params = saved;
    gmInstallWorld(nullptr);
  }
  carCAMERA_PARAMS* params = nullptr;
  carCAMERA_PARAMS saved{};
};

struct TrailCase {
  float speed;
  bool boost;
  float factor;  // of the rest distance once caught up
};

TEST_F(ChaseCamera, TrailGrowsWithSpeedAndBoost) {
  const TrailCase cases[] = {{0.0f, false, 1.0f}, {6.0f, false, 1.25f}, {10.0f, false, 1.5f}, {10.0f, true, 1.7f}};
  for (const TrailCase& c : cases) {
    Car car;
    if (c.boost) {
      car.hold(carCTL_BOOST);
      car.hold(carCTL_FORW);
    }
    ASSERT_EQ(carCameraInit(car.car), 1);  // a reset: the boost's share is there at once
    EXPECT_NEAR(car.trail(), kDistXZ * (c.boost ? 1.2f : 1.0f), 1e-4f);
    EXPECT_NEAR(car.car->chase.rig.position.y - car.car->body.position.y, kHeight, 1e-4f);
    for (int i = 0; i < 250; ++i) {
      car.move(V(0, 0, c.speed), 0.0f);
      carCameraUpdate(car.car, kStep);
    }
    EXPECT_NEAR(car.trail(), kDistXZ * c.factor, 1e-3f) << c.speed << (c.boost ? " boost" : "");
    EXPECT_LT(car.car->chase.rig.position.z, car.car->body.position.z);  // behind
  }
}

TEST_F(ChaseCamera, SpinningCarIsFollowedAtThirtyDegreesPerSecond) {
  Car car;
  carCameraInit(car.car);
  float previous = std::atan2(car.car->chase.rig.position.x, car.car->chase.rig.position.z) * R3D_RAD2DEG;
  float largest = 0.0f;
  for (int i = 0; i < 50; ++i) {
    car.move(V(0, 0, 0), 360.0f);
    carCameraUpdate(car.car, kStep);
    const r3dV p = car.car->chase.rig.position;
    const float angle = std::atan2(p.x, p.z) * R3D_RAD2DEG;
    float turned = std::fabs(angle - previous);
    if (turned > 180.0f) turned = 360.0f - turned;
    largest = std::max(largest, turned);
    previous = angle;
  }
  EXPECT_GT(largest, 0.0f);
  EXPECT_LE(largest, 30.0f * kStep + 1e-3f);
}

TEST_F(ChaseCamera, HeldCarLeavesTheRigAloneUntilSettled) {
  Car car;
  carCameraInit(car.car);
  const r3dV before = car.car->chase.rig.position;
  // Held for a second and already put down in its carrier's hands.
  car.car->held = 1;
  car.car->placed = 0;
  car.car->holdTime = 1.0f;
  car.move(V(0, 0, 10), 0.0f);
  carCameraUpdate(car.car, kStep);
  EXPECT_NEAR(len(sub(car.car->chase.rig.position, before)), 0.0f, 1e-5f);
  // Settled: the trail comes back, a step's worth longer for the speed.
  car.car->held = 0;
  car.car->holdTime = 3.0f;
  carCameraUpdate(car.car, kStep);
  EXPECT_NEAR(car.trail(), kDistXZ + kStep, 1e-4f);
}

struct HoldCase {
  const char* what;
  int32_t ready, held, placed;
  float holdTime;
  int32_t dev;
  float trail, height;  // once snapped into place at speed 10
};

TEST_F(ChaseCamera, HoldsAndTheDeveloperSwitchChooseTheControllers) {
  const HoldCase cases[] = {
      {"settled, at speed", 1, 0, 0, 1000.0f, 0, 1.5f * kDistXZ, kHeight},
      {"not ready yet, held", 0, 1, 1, 0.0f, 0, 1.5f * kDistXZ, kHeight},
      {"held, not yet placed", 1, 1, 1, 0.0f, 0, 2.0f, 1.0f},
      {"held for 3 s", 1, 1, 0, 3.0f, 0, kDistXZ, kHeight},
      {"the developer's camera", 1, 0, 0, 1000.0f, 1, 1.04432f, 0.409091f},
  };
  for (const HoldCase& c : cases) {
    SCOPED_TRACE(c.what);
    Car car;
    car.car->ready = c.ready;
    car.car->held = c.held;
    car.car->placed = c.placed;
    car.car->holdTime = c.holdTime;
    car.car->body.velocity = V(0, 0, 10);
    gmDevSwitch = c.dev;
    ASSERT_EQ(carCameraInit(car.car), 1);
    gmDevSwitch = 0;
    EXPECT_NEAR(car.trail(), c.trail, 1e-4f);
    EXPECT_NEAR(car.car->chase.rig.position.y - car.car->body.position.y, c.height, 1e-4f);
  }
}

// Let go but not yet settled: as while held, the all-zero controllers
// correct nothing and the rig stands where it was.
TEST_F(ChaseCamera, ReleasedCarLeavesTheRigStandingUntilSettled) {
  Car car;
  carCameraInit(car.car);
  const r3dV before = car.car->chase.rig.position;
  car.car->holdTime = 2.9f;
  car.move(V(0, 0, 10), 90.0f);
  carCameraUpdate(car.car, kStep);
  EXPECT_NEAR(len(sub(car.car->chase.rig.position, before)), 0.0f, 1e-5f);
}

TEST_F(ChaseCamera, AppliedCameraHasItsPlanesAndStaysAboveWater) {
  Car car;
  car.car->body.position = V(0, 0.1f, 0);
  params->height = {-1.0f, 0, 0, 0, kWide, kWide, 0};  // the rig aims under the sea
  carCameraInit(car.car);
  ASSERT_LT(car.car->chase.rig.position.y, 0.0f);
  gmCAMERA camera{};
  r3dCameraInit(&camera.camera);
  r3dCameraSetNear(&camera.camera, 2.0f);
  r3dCameraSetFar(&camera.camera, 50.0f);
  carCameraApply(&camera, car.car);
  EXPECT_FLOAT_EQ(camera.camera.nearDist, 0.1f);
  EXPECT_FLOAT_EQ(camera.camera.farDist, 500.0f);
  EXPECT_FLOAT_EQ(camera.camera.viewDist, 0.1f);
  EXPECT_NEAR(camera.camera.matrix.m[13], 0.14f, 1e-5f);
  // The view still looks toward the car.
  const r3dV view = row(camera.camera.matrix, 2);
  EXPECT_GT(view.z, 0.5f);
}

}  // namespace
