// The car physics on a small level built in code, stepped with a fixed frame
// time: the frame split, the step limiter, bisection to contact, rest on the
// springs, push-out, gears and engine, surface drag, stuck lifts and a whole
// scripted run whose final state must hash the same on every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "cars/car_local.h"
#include "math/r3dvalue.h"
#include "testing/cars/fakerace.h"
#include "testing/cars/physlevel.h"

using namespace r3dval;
using drovak::testing::holdControl;
using drovak::testing::kCarRestY;
using drovak::testing::PhysLevel;
using drovak::testing::placeTestCar;
using drovak::testing::releaseControls;
using drovak::testing::stateHash;

namespace {

// The water probe of the effects, set by the tests: depth of the wheels'
// contact points below the water surface (negative: above it).
int32_t gWater = 0;
float gWaterDepth = 0.0f;

int32_t testWater(carCAR_DATA*, int32_t, float* reach, r3dV* point, r3dV* normal, float* surfaceHeight,
                  float* depth) {
  if (reach) *reach = 0.0f;
  if (point) *point = r3dV{0, 0, 0};
  if (normal) *normal = r3dV{0, 1, 0};
  if (surfaceHeight) *surfaceHeight = 0.0f;
  if (depth) *depth = gWater ? gWaterDepth : 0.0f;
  return gWater;
}

constexpr float kStep = 0.02f;

// The race's gates: the last one the car passed stands at (5, 0, 0) on the
// ground, its direction point 2 toward -z.
const r3dV kGatePos = {5, 0, 0};
const r3dV kGateToward = {0, 0, -2};
constexpr float kGateStand = 0.6f;  // a reset stands the car this far above the ground

struct CarDeleter {
  void operator()(carCAR_DATA* c) const { std::free(c); }
};
using CarPtr = std::unique_ptr<carCAR_DATA, CarDeleter>;

CarPtr newCar() { return CarPtr(static_cast<carCAR_DATA*>(std::calloc(1, sizeof(carCAR_DATA)))); }

carCONTACT groundContact(carCAR_DATA* car, const r3dV& point, const r3dV& normal, int32_t mesh) {
  carCONTACT c{};
  c.rb.a = &car->body;
  c.rb.pointA = point;
  c.rb.pointB = point;
  c.rb.normal = normal;
  c.inContact = 1;
  c.hit.index = mesh;
  c.hit.point = point;
  return c;
}

void setVelocity(carCAR_DATA* car, const r3dV& v) {
  carSTATE_VEC s;
  carGetState(car, &s);
  const r3dV p = mul(v, car->body.mass), still = V(0, 0, 0);
  carSetStateMomentum(&s, &p);
  carSetStateAngMomentum(&s, &still);
  carSetState(car, &s);
}

class CarPhysics : public ::testing::Test {
 protected:
  void SetUp() override {
    gWater = 0;
    carSFXSetWheelWater(testWater);
    car = newCar();
    drovak::testing::installFakeRace();
    drovak::testing::fakeRace().gates = {{{0, 0, -5}, {0, 0, 1}}, {kGatePos, kGateToward}};
    drovak::testing::fakeRace().lastGate = 1;
  }
  void TearDown() override { carSFXSetWheelWater(nullptr); }
  // The car put back on the last gate: its frame at the gate, facing its
  // direction point, standing still.
  void expectAtLastGate(const carCAR_DATA* c) {
    r3dM m;
    carGetCarMatrix(c, &m);
    EXPECT_NEAR(m.m[12], kGatePos.x, 1e-5f);
    EXPECT_NEAR(m.m[13], kGatePos.y + kGateStand, 1e-5f);
    EXPECT_NEAR(m.m[14], kGatePos.z, 1e-5f);
    EXPECT_NEAR(m.m[10], -1.0f, 1e-5f);  // forward z
    EXPECT_NEAR(m.m[5], 1.0f, 1e-5f);    // upright
    EXPECT_EQ(len(c->body.momentum), 0.0f);
    EXPECT_EQ(len(c->body.angularMomentum), 0.0f);
  }
  // The settle steps of the race set-up: braked, springs finding the ground.
  void settle(carCAR_DATA* c) {
    holdControl(c, carCTL_BRAKE, 1.0f);
    for (int i = 0; i < 100; i++) {
      c->settling = 1;
      carSubStep(c, kStep);
      c->settling = 0;
    }
    releaseControls(c);
  }
  void frames(carCAR_DATA* c, int n, float dt = kStep) {
    carCAR_DATA* list[1] = {c};
    for (int i = 0; i < n; i++) carStepCars(list, 1, dt);
  }
  PhysLevel level;
  CarPtr car;
};

// ---- the frame split ----------------------------------------------------------

TEST(CarFrameSplit, PiecesOfTwoHundredthsAndTwoHalves) {
  struct Case {
    float dt;
    std::vector<float> pieces;
  };
  const Case cases[] = {
      {0.019f, {0.019f}},
      {0.02f, {0.01f, 0.01f}},
      {0.038f, {0.019f, 0.019f}},
      {0.05f, {0.02f, 0.015f, 0.015f}},
      {0.2f, {0.02f, 0.02f, 0.02f, 0.02f, 0.02f, 0.02f, 0.02f, 0.02f, 0.02f, 0.01f, 0.01f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dt);
    float pieces[CAR_MAX_PIECES];
    const int32_t n = carSplitFrame(c.dt, pieces, CAR_MAX_PIECES);
    ASSERT_EQ(n, int32_t(c.pieces.size()));
    float sum = 0.0f;
    for (int32_t i = 0; i < n; i++) {
      EXPECT_NEAR(pieces[i], c.pieces[i], 1e-6f);
      sum += pieces[i];
    }
    EXPECT_NEAR(sum, c.dt, 1e-6f);
    if (n >= 2) {
      EXPECT_EQ(pieces[n - 1], pieces[n - 2]);
      EXPECT_GT(pieces[n - 1], 0.009f);
      EXPECT_LE(pieces[n - 1], 0.019f + 1e-7f);
    }
  }
}

// ---- step limiter and bisection ---------------------------------------------------

TEST_F(CarPhysics, StepLimiterKeepsEverySphereWithinItsRadius) {
  placeTestCar(car.get(), {0, 0.4f, 0}, 0);
  struct Case {
    const char* what;
    r3dV velocity;
    bool limited;
  };
  const Case cases[] = {
      {"free fall far above the ground", {0, -1, 0}, false},
      {"diving into the ground", {0, -30, 0}, true},
      {"standing still beside the ground", {0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    placeTestCar(car.get(), {0, 0.4f, 0}, 0);
    setVelocity(car.get(), c.velocity);
    carCOLL_SPHERE a[CAR_MAX_SPHERES], b[CAR_MAX_SPHERES];
    int32_t na = 0, nb = 0;
    carGetCollisionSpheres(car.get(), &na, a);
    const float t = carLimitStep(car.get(), kStep, 0, nullptr);
    carGetCollisionSpheres(car.get(), &nb, b);
    ASSERT_EQ(na, 13);
    ASSERT_EQ(nb, na);
    if (!c.limited) {
      EXPECT_EQ(t, kStep);
      continue;
    }
    ASSERT_GT(t, 0.0f);
    EXPECT_LT(t, kStep);
    // The first try is the time to move 0.9 radius, then halvings of it.
    const float first = 0.9f * 0.05f / 30.0f;
    EXPECT_LE(t, first * 1.0001f);
    const float ratio = first / t;
    EXPECT_NEAR(ratio, std::round(ratio), 1e-3f);
    EXPECT_LE(ratio, 512.0f);
    for (int32_t i = 0; i < na; i++) {
      const float moved = len(sub(V(b[i].x, b[i].y, b[i].z), V(a[i].x, a[i].y, a[i].z)));
      EXPECT_LE(moved, 0.99f * a[i].radius);
    }
  }
}

TEST_F(CarPhysics, BisectionStopsJustBeforeTheGround) {
  placeTestCar(car.get(), {0, 0.2f, 0}, 0);
  setVelocity(car.get(), {0, -8, 0});
  carSTATE_VEC s;
  carGetState(car.get(), &s);
  carCONTACT contacts[CAR_MAX_CONTACTS];
  int32_t n = 0;
  float t = 0.0f;
  carCollisionBisect(car.get(), &s, kStep, 0, nullptr, &n, contacts, CAR_MAX_CONTACTS, &t, nullptr, nullptr);
  EXPECT_GE(t, 0.0f);
  EXPECT_LT(t, kStep);
  EXPECT_EQ(carSpheresTouch(car.get(), 0.0f, carSPHERES_ALL), 0);
  for (int32_t i = 0; i < n; i++) {
    EXPECT_EQ(contacts[i].inContact, 1);
    EXPECT_NEAR(contacts[i].rb.normal.y, 1.0f, 1e-4f);
  }
  // A whole piece from the same state would have gone through.
  carSetState(car.get(), &s);
  carSTATE_VEC through;
  carEulerStep(car.get(), &s, kStep, &through, carStateDerivative, 0, nullptr, nullptr, nullptr);
  carSetState(car.get(), &through);
  EXPECT_EQ(carSpheresTouch(car.get(), 0.0f, carSPHERES_ALL), 1);
}

// ---- rest --------------------------------------------------------------------------

// Frames until the state stops changing; the number of frames, or -1.
int framesToRest(carCAR_DATA* c, int most) {
  carCAR_DATA* list[1] = {c};
  carSTATE_VEC a, b;
  carGetState(c, &a);
  for (int i = 1; i <= most; i++) {
    carStepCars(list, 1, kStep);
    carGetState(c, &b);
    if (std::memcmp(&a, &b, sizeof a) == 0) return i;
    a = b;
  }
  return -1;
}

TEST_F(CarPhysics, SettledCarRestsExactlyOnItsSprings) {
  placeTestCar(car.get(), {0, 0.1f, -3}, 0);
  settle(car.get());
  ASSERT_GT(framesToRest(car.get(), 300), 0);
  carSTATE_VEC a, b;
  carGetState(car.get(), &a);
  frames(car.get(), 50);
  carGetState(car.get(), &b);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  EXPECT_EQ(len(car->body.velocity), 0.0f);
  EXPECT_EQ(len(car->body.angularVelocity), 0.0f);
  EXPECT_EQ(carSpheresTouch(car.get(), 0.0f, carSPHERES_ALL), 0);
  EXPECT_EQ(carSpheresTouch(car.get(), 0.03f, carSPHERES_WHEELS), 1);
  for (int32_t i = 0; i < 4; i++) EXPECT_LT(car->wheels[i].length, car->wheels[i].restLength);
  // The springs carry the car near its static compression.
  EXPECT_NEAR(car->body.position.y, kCarRestY, 0.03f);
}

TEST_F(CarPhysics, SlowCarInContactRestsEvenOnTheRamp) {
  // Pitched nose up along the ramp, wheels just above it, and slow, still
  // and in contact for long enough already.
  const float pitch = std::atan(0.25f / 1.5f) * RAD2DEG;
  placeTestCar(car.get(), {0, 0.3f, 2.8f}, 0);
  carSTATE_VEC s;
  carGetState(car.get(), &s);
  for (float sign : {1.0f, -1.0f}) {
    r3dQ q;
    const r3dV x{1, 0, 0};
    r3dQFromAxisAngle(sign * pitch, &x, &q);
    carSetStateQuat(&s, &q);
    carSetState(car.get(), &s);
    r3dM m;
    carGetCarMatrix(car.get(), &m);
    if (m.m[9] > 0.0f) break;  // the nose (z axis) rises
  }
  while (!carSpheresTouch(car.get(), 0.004f, carSPHERES_WHEELS)) {
    s.v[1] -= 0.0005f;
    carSetState(car.get(), &s);
  }
  const float timers[4] = {2.1f, 2.1f, 0.0f, 1.1f};
  std::memcpy(car->restTimers, timers, sizeof timers);
  carSTATE_VEC before, after;
  carGetState(car.get(), &before);
  frames(car.get(), 100);
  carGetState(car.get(), &after);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  EXPECT_EQ(len(car->body.velocity), 0.0f);
  // Any driving control ends the rest, and the car rolls back down.
  holdControl(car.get(), carCTL_LEFT, 1.0f);
  frames(car.get(), 30);
  EXPECT_LT(car->body.position.z, s.v[2] - 0.01f);
}

TEST_F(CarPhysics, DrivingControlWakesARestingCar) {
  placeTestCar(car.get(), {0, 0.1f, -3}, 0);
  settle(car.get());
  frames(car.get(), 200);
  ASSERT_EQ(len(car->body.velocity), 0.0f);
  holdControl(car.get(), carCTL_FORW, 1.0f);
  frames(car.get(), 25);
  EXPECT_GT(car->body.velocity.z, 0.5f);
}

// ---- push-out and friction -----------------------------------------------------------

TEST_F(CarPhysics, PushOutSeparatesAtFivePerHundred) {
  placeTestCar(car.get(), {0, 1, 0}, 0);
  RigidBody other{};
  other.mass = other.invMass = 1.0f;
  struct Case {
    const char* what;
    r3dV velocity;
    bool twoBodies;
    float separating;
  };
  const Case cases[] = {
      {"resting contact with the world", {0, 0, 0}, false, 0.05f},
      {"approaching the world", {0, -1, 0}, false, 0.05f},
      {"separating fast enough already", {0, 0.5f, 0}, false, 0.5f},
      {"resting contact of two bodies", {0, 0, 0}, true, 0.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    placeTestCar(car.get(), {0, 1, 0}, 0);
    setVelocity(car.get(), c.velocity);
    other.velocity = other.momentum = V(0, 0, 0);
    // A contact straight under the centre of mass: no turning.
    carCONTACT k = groundContact(car.get(), car->body.position, V(0, 1, 0), 0);
    if (c.twoBodies) {
      k.rb.b = &other;
      k.rb.pointB = other.position = sub(car->body.position, V(0, 1, 0));
    }
    EXPECT_EQ(carPushOutContacts(1, &k, 0), 1);
    const float rel = car->body.velocity.y - (c.twoBodies ? other.velocity.y : 0.0f);
    EXPECT_NEAR(rel, c.separating, 1e-5f);
  }
}

TEST_F(CarPhysics, BodyFrictionTakesTheFirstSlidingBodyContactOnly) {
  placeTestCar(car.get(), {0, 1, 0}, 0);
  setVelocity(car.get(), {2, 0, 0});
  carCONTACT k[2] = {groundContact(car.get(), car->body.position, V(0, 1, 0), 0),
                     groundContact(car.get(), car->body.position, V(0, 1, 0), 0)};
  k[0].wheelSphere = 1;  // wheels get no body friction
  carApplyBodyFriction(2, k, 0.01f);
  EXPECT_NEAR(car->body.velocity.x, 2.0f - 0.1f, 1e-5f);
  // The impulse never reverses the slide.
  setVelocity(car.get(), {0.05f, 0, 0});
  carApplyBodyFriction(2, k, 0.02f);
  EXPECT_NEAR(car->body.velocity.x, 0.0f, 1e-6f);
}

// ---- gears, engine and drag ------------------------------------------------------------

TEST_F(CarPhysics, BackBrakesAboveTwoAndReversesBelow) {
  placeTestCar(car.get(), {0, 1, 0}, 0);
  struct Case {
    int32_t gear;
    int32_t action;
    float speed;  // along the car's z axis, signed
    int32_t brake;
    int32_t gearAfter;
  };
  const Case cases[] = {
      {0, carCTL_BACK, 2.5f, 1, 0},    {0, carCTL_BACK, 1.5f, 0, -1},  {0, carCTL_BACK, 2.0f, 0, -1},
      {-1, carCTL_FORW, -2.5f, 1, -1}, {-1, carCTL_FORW, -1.5f, 0, 0}, {0, carCTL_FORW, 5.0f, 0, 0},
  };
  carCONTACT none[CAR_MAX_WHEELS] = {};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    releaseControls(car.get());
    car->gear = c.gear;
    holdControl(car.get(), c.action, 1.0f);
    setVelocity(car.get(), {0, 0, c.speed});
    carFORCES f{};
    EXPECT_EQ(carDriveForces(car.get(), kStep, 0, none, &f), c.brake);
    EXPECT_EQ(car->brake, c.brake);
    EXPECT_EQ(car->gear, c.gearAfter);
  }
}

TEST_F(CarPhysics, ReverseDriveFadesBetweenTheThresholds) {
  placeTestCar(car.get(), {0, 1, 0}, 0);
  car->gear = -1;
  holdControl(car.get(), carCTL_BACK, 1.0f);
  struct Case {
    float speed;
    float force;
  };
  for (const Case& c : {Case{0.0f, -4}, Case{2.8f, -4}, Case{3.0833335f, -2}, Case{3.3333335f, 0}, Case{4, 0}}) {
    SCOPED_TRACE(c.speed);
    setVelocity(car.get(), {0, 0, -c.speed});
    EXPECT_NEAR(carEngineForce(car.get(), nullptr), c.force, 1e-4f);
  }
  car->boost.boosting = 1;
  setVelocity(car.get(), {0, 0, 0});
  EXPECT_NEAR(carEngineForce(car.get(), nullptr), -6.0f, 1e-6f);
}

TEST_F(CarPhysics, EngineForceIsZeroWhereItsCurveCannotBeRead) {
  placeTestCar(car.get(), {0, 1, 0}, 0);
  auto* ep = const_cast<carENGINE_PARAMS*>(carGetEngineParams(0));
  struct Case {
    const char* what;
    float throttle;
    float resonatorFactor;
    int32_t resonatorLevel;
    float speed;
    bool zero;
  };
  const Case cases[] = {
      {"full throttle from standstill", 1.0f, 1.0f, 0, 0.0f, false},
      {"analog throttle at zero", 0.0f, 1.0f, 0, 0.0f, true},
      {"resonator factor missing", 1.0f, 0.0f, 0, 0.0f, true},
      {"resonator level out of range", 1.0f, 1.0f, 7, 0.0f, true},
      {"negative resonator level", 1.0f, 1.0f, -1, 0.0f, true},
      {"at the top speed", 1.0f, 1.0f, 0, 20.1f * 0.2777778f, true},
      {"just below the top speed", 1.0f, 1.0f, 0, 20.1f * 0.2777778f - 0.01f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    holdControl(car.get(), carCTL_FORW, c.throttle);
    ep->resonatorFactors[0] = c.resonatorFactor;
    car->upgrades[0].resonator = c.resonatorLevel;
    setVelocity(car.get(), {0, 0, c.speed});
    const float f = carEngineForce(car.get(), nullptr);
    EXPECT_TRUE(std::isfinite(f));
    if (c.zero) EXPECT_EQ(f, 0.0f);
    else EXPECT_GT(f, 0.0f);
  }
  ep->resonatorFactors[0] = 1.0f;
  car->upgrades[0].resonator = 0;
}

TEST_F(CarPhysics, TyreLevelOutsideTheTableGivesNoGrip) {
  placeTestCar(car.get(), {0, 1, 0}, 0);
  for (int32_t tire : {-1, 0, 3, 4, 100}) {
    SCOPED_TRACE(tire);
    car->upgrades[0].tire = tire;
    const bool valid = tire >= 0 && tire <= 3;
    EXPECT_EQ(carTyreGrip(car.get(), 0) > 0.0f, valid);
    EXPECT_EQ(carTyreGrip(car.get(), 1) > 0.0f, valid);
  }
}

TEST_F(CarPhysics, OnlyRearWheelsOnGentleFacesDrive) {
  placeTestCar(car.get(), {0, 0.1f, -3}, 0);
  settle(car.get());
  holdControl(car.get(), carCTL_FORW, 1.0f);
  carCONTACT wc[CAR_MAX_WHEELS] = {};
  for (int32_t i = 0; i < 4; i++) {
    r3dV hub;
    carGetWheelHub(car.get(), i, 0, &hub);
    wc[i] = groundContact(car.get(), sub(hub, V(0, 0.05f, 0)), V(0, 1, 0), 0);
  }
  const float steep = 50.0f * DEG2RAD;
  struct Case {
    const char* what;
    r3dV wheel3Normal;
    bool wheel3Drives;
  };
  for (const Case& c :
       {Case{"flat", {0, 1, 0}, true}, Case{"steeper than 46", {0, std::cos(steep), -std::sin(steep)}, false}}) {
    SCOPED_TRACE(c.what);
    wc[3].rb.normal = c.wheel3Normal;
    carFORCES f{};
    car->springsActive = 1;
    ASSERT_EQ(carDriveForces(car.get(), kStep, 4, wc, &f), 0);
    for (int32_t i = 0; i < 2; i++) EXPECT_EQ(len(car->wheels[i].driveForce), 0.0f);
    EXPECT_GT(car->wheels[2].driveForce.z, 0.0f);
    EXPECT_EQ(len(car->wheels[3].driveForce) > 0.0f, c.wheel3Drives);
  }
  // With the brake held nothing drives, and the chosen tyres hold against the slide.
  holdControl(car.get(), carCTL_BRAKE, 1.0f);
  setVelocity(car.get(), {1, 0, 1});
  carFORCES f{};
  carTYRE_FRAME frames[2];
  int32_t k = 0, brake = 0;
  carSelectTyres(car.get(), kStep, &k, frames, &f, 4, wc, &brake);
  EXPECT_EQ(brake, 1);
  ASSERT_EQ(k, 2);
  for (int32_t i = 0; i < 4; i++) EXPECT_EQ(len(car->wheels[i].driveForce), 0.0f);
  for (int32_t j = 0; j < k; j++) {
    EXPECT_NEAR(frames[j].lateral.x, std::sqrt(0.5f), 1e-3f);
    EXPECT_NEAR(frames[j].lateral.z, std::sqrt(0.5f), 1e-3f);
  }
}

TEST_F(CarPhysics, DragOfSandAndWater) {
  placeTestCar(car.get(), {0, 1, 0}, 0);
  setVelocity(car.get(), {0, 0, 2});
  const carTIRE_PARAMS* tp = carGetTireParams(0);
  const float r = 0.05f;
  struct Case {
    const char* what;
    int32_t mesh;
    int32_t water;
    float depth;
    float coeff;  // drag = coeff × |v|² against the motion
  };
  const Case cases[] = {
      {"ground", drovak::testing::kGround, 0, 0, 0},
      {"sand", drovak::testing::kSand, 0, 0, tp->coeffDeepSand},
      {"deep water", drovak::testing::kGround, 1, -r, tp->coeffWater},
      {"shallow water: a quarter of the wheel", drovak::testing::kGround, 1, 0.75f * r, 0},
      {"half the wheel in water", drovak::testing::kGround, 1, 0.4f * r, tp->coeffWater * 0.5f},
      {"a wheel radius above the water, on sand", drovak::testing::kSand, 1, 2 * r, tp->coeffDeepSand},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gWater = c.water;
    gWaterDepth = c.depth;
    carCONTACT wc[CAR_MAX_WHEELS] = {};
    wc[0] = groundContact(car.get(), car->body.position, V(0, 1, 0), c.mesh);
    carFORCES f{};
    carSurfaceDrag(car.get(), kStep, 1, wc, &f);
    r3dV sum = V(0, 0, 0);
    for (int32_t i = 0; i < f.count; i++) sum = add(sum, f.forces[i]);
    EXPECT_NEAR(sum.z, -c.coeff * 4.0f, 1e-5f);
    EXPECT_EQ(sum.x, 0.0f);
  }
  gWater = 0;
}

// ---- suspension and events -----------------------------------------------------------------

TEST_F(CarPhysics, SpringsPushOnlyWithGroundAndBelowRest) {
  placeTestCar(car.get(), {0, 1, 0}, 0);
  car->springsActive = 1;
  carCONTACT wc[CAR_MAX_WHEELS] = {};
  r3dV total, torque;
  carSpringForceTotal(car.get(), kStep, &total, 0, wc);
  carSpringTorque(car.get(), kStep, &torque, 0, wc);
  EXPECT_EQ(len(total), 0.0f);
  EXPECT_EQ(len(torque), 0.0f);
  for (int32_t i = 0; i < 4; i++) wc[i] = groundContact(car.get(), car->body.position, V(0, 1, 0), 0);
  struct Case {
    float length;
    bool pushes;
  };
  for (const Case& c : {Case{0.048f, true}, Case{0.0589f, true}, Case{0.0591f, false}, Case{0.08f, false}}) {
    SCOPED_TRACE(c.length);
    for (int32_t i = 0; i < 4; i++) {
      car->wheels[i].length = c.length;
      car->wheels[i].lengthChange = 0.0f;
    }
    carSpringForceTotal(car.get(), kStep, &total, 4, wc);
    EXPECT_EQ(total.y > 0.0f, c.pushes);
  }
  // The damping part never outgrows the spring part by the cap.
  carWHEEL w = car->wheels[0];
  w.length = w.restLength - w.clearance;
  w.lengthChange = -0.01f;
  EXPECT_EQ(carSpringForce(&w, kStep), 0.0f);
}

TEST_F(CarPhysics, SurfaceOfTheStrongestContactEvent) {
  placeTestCar(car.get(), {0, 1, 0}, 0);
  setVelocity(car.get(), {0, 0, -1});
  const r3dV p = car->body.position;
  struct Case {
    const char* what;
    r3dV normals[2];
    int32_t meshes[2];
    int32_t surface;
    int32_t headOn;
  };
  const Case cases[] = {
      {"equal speeds keep the earlier",
       {{0, 0, -1}, {0, 0, -1}},
       {drovak::testing::kSand, drovak::testing::kWall},
       3,
       0},
      {"slower head-on beats faster glancing",
       {{0, 0, -1}, {0.5f, 0, 0.8660254f}},
       {drovak::testing::kWall, drovak::testing::kSand},
       3,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    carClearContactEvents(car.get());
    carCONTACT k[2] = {groundContact(car.get(), p, c.normals[0], c.meshes[0]),
                       groundContact(car.get(), p, c.normals[1], c.meshes[1])};
    carAddContactEvents(car.get(), 1, 2, k);
    EXPECT_EQ(car->events.bodyCount, 2);
    EXPECT_EQ(car->events.surfaceHit.surface, c.surface);
    EXPECT_EQ(car->events.surfaceHit.headOn, c.headOn);
    carEVENTS copy;
    EXPECT_EQ(carCopyContactEvents(car.get(), &copy), 1);
    EXPECT_EQ(copy.surfaceHit.surface, c.surface);
    EXPECT_EQ(carCopyContactEvents(car.get(), nullptr), 0);
  }
}

TEST_F(CarPhysics, SpinSlipIsFullAtTwentyRadiansASecond) {
  placeTestCar(car.get(), {0, 1, 0}, 0);
  struct Case {
    float spin, ground, slip;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{10, 0, 0.5f}, Case{20, 0, 1}, Case{0, 40, 1}, Case{25, 15, 0.5f}}) {
    car->wheels[0].rollingSpin = c.spin;
    car->wheels[0].driveSpin = 0;
    car->wheels[0].groundSpin = c.ground;
    float total = 0, slip = 0;
    EXPECT_NEAR(carGetWheelSpinSlip(car.get(), 0, &total, &slip), c.slip, 1e-6f);
    EXPECT_EQ(total, c.spin);
  }
}

TEST_F(CarPhysics, WheelSpinFollowsThrottleGroundAndBrake) {
  placeTestCar(car.get(), {0, 0.1f, -3}, 0);
  settle(car.get());
  const float maxSpin = carGetTireParams(0)->speedAngMaxRel;
  struct Case {
    const char* what;
    int32_t action;
    float value;
    float target;  // drive spin after long enough, at standstill
  };
  // Touching the ground the target falls with the speed, to 0 at 4 m/s.
  const float k = 1.0f - len(car->body.velocity) / 4.0f;
  ASSERT_GT(k, 0.0f);
  const Case cases[] = {
      {"throttle", carCTL_FORW, 1.0f, maxSpin},
      {"light throttle does nothing", carCTL_FORW, 0.3f, 0.0f},
      {"back", carCTL_BACK, 1.0f, -maxSpin},
      {"brake", carCTL_BRAKE, 1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    releaseControls(car.get());
    holdControl(car.get(), c.action, c.value);
    car->brake = c.action == carCTL_BRAKE;
    for (int32_t i = 0; i < 4; i++) car->wheels[i].driveSpin = 0.5f * maxSpin;
    for (int i = 0; i < 200; i++) carUpdateWheelSpin(car.get(), kStep);
    for (int32_t i = 0; i < 4; i++) {
      EXPECT_NEAR(car->wheels[i].driveSpin, c.target * k, 1e-3f);
      EXPECT_LE(std::fabs(car->wheels[i].spin), 6.2831855f);
      if (car->brake) {
        EXPECT_EQ(car->wheels[i].rollingSpin, 0.0f);
      }
    }
  }
}

TEST_F(CarPhysics, WheelContactIsCachedForTheFrame) {
  placeTestCar(car.get(), {0, 0.1f, -3}, 0);
  settle(car.get());
  carCONTACT c;
  ASSERT_EQ(carGetWheelContact(car.get(), &car->body, 0, CAR_WHEEL_PROBE, &c), 1);
  EXPECT_NEAR(c.rb.pointA.y, 0.0f, 1e-5f);
  EXPECT_NEAR(c.rb.normal.y, 1.0f, 1e-5f);
  float lateral = 1.0f;
  carTYRE_FRAME frame;
  ASSERT_EQ(carGetWheelSlip(car.get(), 0, 0.0f, &lateral, &frame), 1);
  EXPECT_EQ(frame.wheel, 0);
  EXPECT_EQ(frame.radius, car->wheels[0].radius);
  EXPECT_NEAR(lateral, 0.0f, 0.05f);
  // Lifted off the ground the cached contact stays until the next frame.
  carSTATE_VEC s;
  carGetState(car.get(), &s);
  s.v[1] += 1.0f;
  carSetState(car.get(), &s);
  EXPECT_EQ(carGetWheelContact(car.get(), &car->body, 0, CAR_WHEEL_PROBE, nullptr), 1);
  car->wheelContactValid[0] = 0;
  EXPECT_EQ(carGetWheelContact(car.get(), &car->body, 0, CAR_WHEEL_PROBE, nullptr), 0);
}

// The ground of a wheel through a matrix the caller made: the frame's
// contact when the wheel touches, else the bottom of the wheel below its hub;
// the same bits the contact and hub calls give, and one query per wheel and
// frame whichever call makes it.
TEST_F(CarPhysics, TheGroundOfAWheelIsItsContactOrTheBottomBelowItsHub) {
  placeTestCar(car.get(), {0, 0.1f, -3}, 0);
  settle(car.get());
  carSTATE_VEC rest;
  carGetState(car.get(), &rest);
  struct Case {
    const char* what;
    float lift;     // above the settled car
    float heading;  // degrees about the up axis
    int32_t touching;
  } cases[] = {
      {"on the ground", 0.0f, 0.0f, 1},
      {"on the ground, turned", 0.0f, 30.0f, 1},
      {"a metre up", 1.0f, 0.0f, 0},
      {"a metre up, turned", 1.0f, -75.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    carSTATE_VEC s = rest;
    s.v[carSV_POS + 1] += c.lift;
    if (c.heading != 0.0f) {
      // Turned about the world's up axis: every wheel keeps its height.
      const r3dV up = V(0, 1, 0);
      r3dQ yaw, settled, q;
      r3dQFromAxisAngle(c.heading, &up, &yaw);
      carGetStateQuat(&rest, &settled);
      r3dQMultiply(&yaw, &settled, &q);
      carSetStateQuat(&s, &q);
    }
    carSetState(car.get(), &s);
    r3dM m;
    carGetCarMatrix(car.get(), &m);
    for (int32_t w = 0; w < car->wheelCount; w++) {
      SCOPED_TRACE(w);
      // A new frame: the wheel's contact is queried again.
      car->wheelContactValid[w] = 0;
      r3dV ground{};
      ASSERT_EQ(carGetWheelGround(car.get(), &m, w, &ground), c.touching);
      ASSERT_EQ(car->wheelContactValid[w], 1);
      carCONTACT kept;
      ASSERT_EQ(carGetWheelContact(car.get(), &car->body, w, CAR_WHEEL_PROBE, &kept), c.touching);
      car->wheelContactValid[w] = 0;
      carCONTACT fresh;
      ASSERT_EQ(carGetWheelContact(car.get(), &car->body, w, CAR_WHEEL_PROBE, &fresh), c.touching);
      EXPECT_EQ(std::memcmp(&kept, &fresh, sizeof kept), 0);
      r3dV want = fresh.rb.pointA;
      if (!c.touching) {
        carGetWheelHub(car.get(), w, 0, &want);
        want.y -= car->wheels[w].radius;
      }
      EXPECT_EQ(std::memcmp(&ground, &want, sizeof want), 0);
      // On the flat ground at height 0 the wheel stands on it; lifted, its
      // bottom hangs the lift above it, give or take the springs' travel.
      EXPECT_NEAR(ground.y, c.lift, c.touching ? 1e-4f : 0.1f);
    }
  }
}

// The car's matrix and world inverse inertia, kept while the orientation
// and tensor stay, follow every change of either: each step below gives the
// bits the plain rigid-body calls give for the body as it stands.
TEST_F(CarPhysics, PoseFollowsEveryChangeOfOrientationAndTensor) {
  placeTestCar(car.get(), {0, 3, -5}, 0);
  const r3dV com = V(0, carGetCdtParams(car->type)->centerMassY, 0);
  // After carSetState the world inverse inertia too.
  auto expectPlain = [&](const char* what, bool set = true) {
    SCOPED_TRACE(what);
    r3dM got, want;
    carGetCarMatrix(car.get(), &got);
    rbGetMatrix(&car->body, &want, &com);
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0);
    RigidBody plain = car->body;
    rbUpdateWorldInvInertia(&plain);
    if (set) {
      EXPECT_EQ(std::memcmp(&car->body.worldInvInertia, &plain.worldInvInertia, sizeof plain.worldInvInertia), 0);
    }
    r3dM inertia, plainInertia;
    carGetWorldInertia(car.get(), &inertia);
    rbGetWorldInertia(&car->body, &plainInertia);
    EXPECT_EQ(std::memcmp(&inertia, &plainInertia, sizeof inertia), 0);
  };
  carSTATE_VEC s;
  carGetState(car.get(), &s);
  const r3dQ turned{0.8f, 0.0f, 0.6f, 0.0f}, tipped{0.6f, 0.8f, 0.0f, 0.0f};
  carSetStateQuat(&s, &turned);
  carSetState(car.get(), &s);
  expectPlain("set");
  r3dM first;
  carGetCarMatrix(car.get(), &first);
  // A quarter turn's matrix differs from the first one's: a stale memo shows.
  car->body.orientation = tipped;
  expectPlain("orientation written by the physics", false);
  r3dM second;
  carGetCarMatrix(car.get(), &second);
  EXPECT_NE(std::memcmp(&first, &second, sizeof first), 0);
  car->body.orientation = turned;
  car->body.position = V(1, 2, 3);
  carSetState(car.get(), &s);
  expectPlain("back to the first pose");
  // A new tensor with the same orientation is turned into the world again.
  for (int k : {0, 5, 10}) car->body.invInertia.m[k] *= 2.0f;
  carSetState(car.get(), &s);
  expectPlain("new tensor");
  // -0 and 0 give the same rotation; either way the bits are the plain ones.
  const r3dQ negZero{0.8f, -0.0f, 0.6f, -0.0f};
  carSetStateQuat(&s, &negZero);
  carSetState(car.get(), &s);
  expectPlain("signed zeros");
}

// A state looked at gives the matrix and speed the same state gives once set,
// bit for bit, whatever the pose memo holds, and leaves the car untouched.
TEST_F(CarPhysics, AStateLookedAtPlacesTheCarAsSettingItWould) {
  placeTestCar(car.get(), {0, 3, -5}, 0);
  carSTATE_VEC base;
  carGetState(car.get(), &base);
  struct Case {
    const char* what;
    r3dQ q;
    r3dV position, momentum;
    float mass;
    bool memoHoldsIt;  // the car was set to this very state before
  };
  const Case cases[] = {
      {"unit turn, memo elsewhere", {0.8f, 0.0f, 0.6f, 0.0f}, V(1, 2, 3), V(3, 0, 4), 1.0f, false},
      {"unit turn, memo on it", {0.8f, 0.0f, 0.6f, 0.0f}, V(1, 2, 3), V(3, 0, 4), 1.0f, true},
      {"long quaternion", {1.6f, 0.2f, 1.2f, -0.4f}, V(-7, 0.5f, 12), V(0, -2, 1), 2.0f, false},
      {"long quaternion, memo on it", {1.6f, 0.2f, 1.2f, -0.4f}, V(-7, 0.5f, 12), V(0, -2, 1), 2.0f, true},
      {"signed zeros", {0.8f, -0.0f, 0.6f, -0.0f}, V(0, 0, 0), V(0, 0, 0), 0.5f, false},
      {"tipped, heavy", {0.6f, 0.8f, 0.0f, 0.0f}, V(100, -3, 0.25f), V(-9, 9, 0.5f), 4.0f, false},
  };
  const r3dQ elsewhere{0.0f, 0.0f, 1.0f, 0.0f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    car->body.mass = c.mass;
    car->body.invMass = 1.0f / c.mass;
    carSTATE_VEC s = base;
    carSetStateQuat(&s, &c.q);
    carSetStatePos(&s, &c.position);
    carSetStateMomentum(&s, &c.momentum);
    carSTATE_VEC other = base;
    carSetStateQuat(&other, &elsewhere);
    carSetState(car.get(), c.memoHoldsIt ? &s : &other);
    car->body.velocity = V(5, 5, 5);  // as a frame's end leaves it
    const RigidBody bodyBefore = car->body;
    const carPOSE_MEMO poseBefore = car->pose;
    r3dM looked;
    float speed = -1.0f;
    carStatePlacement(car.get(), &s, &looked, &speed);
    EXPECT_EQ(std::memcmp(&car->body, &bodyBefore, sizeof bodyBefore), 0);
    EXPECT_EQ(std::memcmp(&car->pose, &poseBefore, sizeof poseBefore), 0);
    carSetState(car.get(), &s);
    r3dM set;
    carGetCarMatrix(car.get(), &set);
    EXPECT_EQ(std::memcmp(&looked, &set, sizeof set), 0);
    const float setSpeed = len(car->body.velocity);
    EXPECT_EQ(std::memcmp(&speed, &setSpeed, sizeof speed), 0);
    // A reader's check: the speed is the momentum's length over the mass.
    EXPECT_NEAR(speed, len(c.momentum) / c.mass, 1e-5f);
    EXPECT_NEAR(looked.m[13], c.position.y - carGetCdtParams(car->type)->centerMassY * looked.m[5], 1e-4f);
  }
}

// ---- limits, stuck cars --------------------------------------------------------------------

TEST_F(CarPhysics, MomentaAreClampedLinearPerMassAngularNot) {
  for (float mass : {1.0f, 2.0f}) {
    SCOPED_TRACE(mass);
    car = newCar();
    placeTestCar(car.get(), {0, 3, -5}, 0);
    car->body.mass = mass;
    car->body.invMass = 1.0f / mass;
    carSTATE_VEC s;
    carGetState(car.get(), &s);
    const r3dV p{0, 0, 1000}, l{50, 0, 0};
    carSetStateMomentum(&s, &p);
    carSetStateAngMomentum(&s, &l);
    carSetState(car.get(), &s);
    carSubStep(car.get(), 0.001f);
    EXPECT_NEAR(len(car->body.momentum), 20.0f * mass, 0.02f * mass);
    EXPECT_NEAR(len(car->body.angularMomentum), 1.0f, 1e-3f);
  }
}

TEST_F(CarPhysics, StuckCarLiftsAndCountsToFive) {
  // On its roof, a body sphere 2 mm into the ground: every lift frees it.
  // Each stuck piece in a row lifts twice as far; the fifth puts the car back
  // on its last gate, but a settling car is not reset and goes on lifting by
  // 0.096.
  struct Case {
    int32_t before;
    int32_t settling;
    float lift;
    int32_t after;
  };
  const Case cases[] = {{0, 0, 0.003f, 1}, {1, 0, 0.006f, 2}, {2, 0, 0.012f, 3},
                        {3, 0, 0.024f, 4}, {4, 0, 0.048f, 5}, {5, 1, 0.096f, 5}};
  carSTATE_VEC s;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    car = newCar();
    placeTestCar(car.get(), {0, 0.1f, -3}, 0);
    carGetState(car.get(), &s);
    const r3dQ roof{0, 0, 0, 1};
    carSetStateQuat(&s, &roof);
    carSetState(car.get(), &s);
    carCOLL_SPHERE spheres[CAR_MAX_SPHERES];
    int32_t n = 0;
    carGetCollisionSpheres(car.get(), &n, spheres);
    float lowest = 1e9f;
    for (int32_t i = 4; i < n; i++) lowest = std::min(lowest, spheres[i].y - spheres[i].radius);
    s.v[1] -= lowest + 0.002f;
    carSetState(car.get(), &s);
    ASSERT_EQ(carSpheresTouch(car.get(), 0.0f, carSPHERES_WHEELS), 0);
    ASSERT_EQ(carSpheresTouch(car.get(), 0.0f, carSPHERES_BODY), 1);
    car->stuckCount = c.before;
    car->settling = c.settling;
    const float y = car->body.position.y;
    carSubStep(car.get(), kStep);
    EXPECT_EQ(car->stuckCount, c.after);
    if (c.after == 5 && !c.settling) {
      expectAtLastGate(car.get());
    } else {
      EXPECT_NEAR(car->body.position.y, y + c.lift, 1e-6f);
    }
  }

  // Pressed into the side wall: every lift touches too, so each stuck piece
  // puts the car back where it was; the fifth in a row puts it on the last
  // gate.
  car = newCar();
  placeTestCar(car.get(), {-2.96f, 0.3f, 0}, 0);
  ASSERT_EQ(carSpheresTouch(car.get(), 0.0f, carSPHERES_BODY), 1);
  const r3dV at = car->body.position;
  for (int32_t i = 1; i <= 5; i++) {
    SCOPED_TRACE(i);
    carSubStep(car.get(), kStep);
    EXPECT_EQ(car->stuckCount, i);
    if (i == 5) break;
    EXPECT_EQ(car->body.position.x, at.x);
    EXPECT_EQ(car->body.position.y, at.y);
    EXPECT_EQ(car->body.position.z, at.z);
  }
  expectAtLastGate(car.get());
}

// ---- a whole scripted run -----------------------------------------------------------------

struct ScriptStep {
  int frames;
  int32_t action;  // held for these frames, 0 none
  float steer;     // degrees
};

// Where a step of the script left the car: position, speed along its
// forward axis, heading about +y (degrees).
struct StepEnd {
  r3dV position;
  float forwardSpeed;
  float heading;
};

StepEnd stepEnd(const carCAR_DATA* car) {
  r3dM m;
  carGetCarMatrix(car, &m);
  const r3dV forward = V(E(m, 2, 0), E(m, 2, 1), E(m, 2, 2));
  return {car->body.position, dot(car->body.velocity, forward), std::atan2(forward.x, forward.z) * R3D_RAD2DEG};
}

uint64_t scriptedRun(carCAR_DATA* car, std::vector<uint64_t>* trail, std::vector<StepEnd>* ends = nullptr) {
  placeTestCar(car, {0, 0.1f, -3}, 0);
  holdControl(car, carCTL_BRAKE, 1.0f);
  for (int i = 0; i < 100; i++) {
    car->settling = 1;
    carSubStep(car, kStep);
    car->settling = 0;
  }
  releaseControls(car);
  const ScriptStep script[] = {
      {90, carCTL_FORW, 0}, {40, carCTL_FORW, 10}, {60, carCTL_FORW, -8}, {30, carCTL_BRAKE, 0},
      {60, carCTL_BACK, 0}, {40, carCTL_BACK, 15}, {50, carCTL_FORW, 0},  {50, 0, 0},
  };
  carCAR_DATA* list[1] = {car};
  uint64_t h = 1469598103934665603ull;
  for (const ScriptStep& st : script) {
    releaseControls(car);
    if (st.action) holdControl(car, st.action, 1.0f);
    for (int f = 0; f < st.frames; f++) {
      car->steerAngle = st.steer;
      carStepCars(list, 1, f % 3 == 0 ? 0.033f : kStep);
      carSTATE_VEC s;
      carGetState(car, &s);
      h = stateHash(s, h);
    }
    if (trail) trail->push_back(h);
    if (ends) ends->push_back(stepEnd(car));
  }
  return h;
}

TEST_F(CarPhysics, ScriptedRunRepeatsBitForBit) {
  std::vector<uint64_t> first, second;
  std::vector<StepEnd> ends;
  const r3dV start = V(0, 0.1f, -3);
  const uint64_t a = scriptedRun(car.get(), &first, &ends);
  ASSERT_EQ(ends.size(), 8u);
  for (int i = 0; i < 3; i++) EXPECT_TRUE(std::isfinite((&car->body.position.x)[i]));
  // What the script does, step by step: ahead along +z; a turn one way, then
  // the other; reverse drives it back toward the start.
  const float ahead = ends[0].position.z - start.z;
  EXPECT_GT(ahead, 1.0f);
  EXPECT_LT(std::fabs(ends[0].position.x - start.x), 0.1f * ahead);
  EXPECT_GT(ends[0].forwardSpeed, 0.5f);
  const float turn1 = ends[1].heading - ends[0].heading, turn2 = ends[2].heading - ends[1].heading;
  EXPECT_GT(std::fabs(turn1), 2.0f);
  EXPECT_GT(std::fabs(turn2), 2.0f);
  EXPECT_LT(turn1 * turn2, 0.0f);
  EXPECT_LT(ends[4].forwardSpeed, 0.0f);
  EXPECT_LT(ends[4].position.z, ends[3].position.z);
  CarPtr again = newCar();
  const uint64_t b = scriptedRun(again.get(), &second);
  EXPECT_EQ(a, b);
  EXPECT_EQ(first, second);
  // Changes only with the physics or the tuning of the test car.
  EXPECT_EQ(a, 0xe8feef6452de2429ull) << std::hex << a;
}

}  // namespace
