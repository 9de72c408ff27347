// The race set-up of a car: wheels and springs from the tuning, mass and
// inertia from the model's box, the AI coefficients, the opponent's path
// files, the start direction of a path, the braked settle at the start, a
// player's start from its path file and the ghost's placement on the ground.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "cars/car_local.h"
#include "core/dataio/tio.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"
#include "game/gm.h"
#include "math/r3dvalue.h"
#include "testing/cars/driverig.h"
#include "testing/cars/paths.h"
#include "testing/framework.h"
#include "testing/scratch.h"

using namespace r3dval;
using drovak::testing::carBoxModel;
using drovak::testing::DriveRig;
using drovak::testing::kBodyHalfX;
using drovak::testing::kBodyHalfY;
using drovak::testing::kBodyHalfZ;

// The race selection, as the tests set it.
namespace {
int32_t gAILevel = 1;
}  // namespace

namespace {

struct Rec {
  carCAR_DATA* car = nullptr;
  scnINSTANCE object{};
  carSETUP setup{};
  explicit Rec(int32_t kind = carKIND_PLAYER) {
    car = static_cast<carCAR_DATA*>(std::calloc(1, sizeof(carCAR_DATA)));
    object.magic = SCN_INST_MAGIC;
    object.classId = CAR_CLASS_ID;
    object.classData = car;
    object.placement = object.invPlacement = identity();
    car->gameObject = &object;
    car->setup = &setup;
    car->kind = setup.kind = kind;
    car->followed = &car->paths[0];
    car->recorded = &car->recording;
    setup.personalCoeff = setup.commonCoeff = 1.0f;
  }
  ~Rec() {
    if (object.tree) objDestroy(object.tree);
    carPathFree(&car->recording);
    for (carPATH& p : car->paths) carPathFree(&p);
    std::free(car);
  }
};

class CarSetup : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_framework.start({.parts = drovak::testing::Parts::kData}); }
  static void TearDownTestSuite() { s_framework.stop(); }
  inline static drovak::testing::Framework s_framework;
  void SetUp() override {
    gmRaceFlags = 0;
    gmSetGameMode(GM_MODE_DIRECT);
  }
  void TearDown() override {
    gmRaceFlags = 0;
    gmSetGameMode(GM_MODE_DIRECT);
    carTermTuning();
  }
};

// ---- wheels, springs, mass -------------------------------------------------------

TEST_F(CarSetup, WheelsHangOnTheirMountsWithSpringsFromTheTuning) {
  struct Case {
    int32_t type;
    int32_t wheels;
  } cases[] = {{carTYPE_OVERKILL, 4}, {carTYPE_BUGGY, 4}, {carTYPE_HUMMER, 6}};
  // Corner signs of (dx, dz) by wheel: the middle pair of a six-wheeler as the rear.
  const float sx[6] = {1, -1, 1, -1, -1, -1}, sz[6] = {1, 1, -1, -1, -1, -1};
  for (const Case& c : cases) {
    auto* cdt = const_cast<carCDT_PARAMS*>(carGetCdtParams(c.type));
    cdt->wheelCount = c.wheels;
    for (int i = 0; i < 6; i++) cdt->wheelRadius[i] = 0.04f + 0.001f * float(i);
    auto* sp = const_cast<carSPRING_PARAMS*>(carGetSpringParams(c.type));
    sp->length = 0.06f;
    sp->lenMin = 0.03f;
    sp->lenMax = 0.09f;
    sp->kPos = 0.012f;
    sp->kSpeed = 4.0f;
    sp->dx = 0.01f;
    sp->touchPoint = 0.02f;
    sp->dz = 0.005f;
    Rec r;
    r.car->type = c.type;
    r.car->body.mass = 2.0f;
    carPART_ANIM& a = r.car->anim[0];
    a.wheelCount = c.wheels;
    for (int i = 0; i < c.wheels; i++) a.restPoints[i] = V(0.1f * float(i), 0.05f, -0.2f * float(i));
    carSetupWheelCount(r.car);
    carSetupWheels(r.car);
    ASSERT_EQ(r.car->wheelCount, c.wheels);
    for (int i = 0; i < c.wheels; i++) {
      const carWHEEL& w = r.car->wheels[i];
      EXPECT_FLOAT_EQ(w.radius, 0.04f + 0.001f * float(i));
      EXPECT_FLOAT_EQ(w.stiffness, 10.0f * 2.0f / (float(c.wheels) * 0.012f)) << c.type;
      EXPECT_FLOAT_EQ(w.damping, 4.0f);
      EXPECT_FLOAT_EQ(w.restLength, 0.06f);
      EXPECT_FLOAT_EQ(w.minLength, 0.03f);
      EXPECT_FLOAT_EQ(w.maxLength, 0.09f);
      EXPECT_FLOAT_EQ(w.staticCompression, 0.012f);
      EXPECT_FLOAT_EQ(w.mount.x, 0.1f * float(i) + sx[i] * 0.01f) << c.type << " " << i;
      EXPECT_FLOAT_EQ(w.mount.y, 0.07f);
      EXPECT_FLOAT_EQ(w.mount.z, -0.2f * float(i) + sz[i] * 0.005f) << c.type << " " << i;
    }
  }
}

TEST_F(CarSetup, MassOneWithTheInertiaOfTheModelsBox) {
  const float w = 2 * kBodyHalfX, h = 2 * kBodyHalfY, d = 2 * kBodyHalfZ;
  for (const int32_t type : {carTYPE_OVERKILL, carTYPE_BUGGY}) {
    Rec r;
    r.car->type = type;
    // Placed and turned: the box is taken in the car's own frame.
    const r3dV up = V(0, 1, 0);
    r3dQ q;
    r3dQFromAxisAngle(35.0f, &up, &q);
    r3dQToMatrix(&q, &r.object.placement);
    setRow(r.object.placement, 3, V(4, 1, -2));
    r3dMInverse(&r.object.placement, &r.object.invPlacement);
    r.object.tree = carBoxModel(r.object.placement);
    carSetMassProperties(r.car, 0.0f);
    const RigidBody& b = r.car->body;
    EXPECT_NEAR(b.mass, 1.0f, 1e-5f);
    EXPECT_NEAR(b.invMass, 1.0f, 1e-5f);
    const float roll = type == carTYPE_BUGGY ? 2.0f : 1.0f;
    EXPECT_NEAR(E(b.inertia, 0, 0), (h * h + d * d) / 12, 1e-5f);
    EXPECT_NEAR(E(b.inertia, 1, 1), (w * w + d * d) / 12, 1e-5f);
    EXPECT_NEAR(E(b.inertia, 2, 2), roll * (w * w + h * h) / 12, 1e-5f) << type;
    for (int k = 0; k < 3; k++) EXPECT_NEAR(E(b.invInertia, k, k) * E(b.inertia, k, k), 1.0f, 1e-4f);
  }
}

// ---- coefficients and opponent paths ------------------------------------------------

TEST_F(CarSetup, CoefficientsOutsideHalfToTwoBecomeOne) {
  struct Case {
    float given;
    float taken;
  } cases[] = {{0.4f, 1.0f}, {2.5f, 1.0f}, {0.5f, 0.5f}, {2.0f, 2.0f}, {1.3f, 1.3f}};
  for (const Case& c : cases) {
    Rec r(carKIND_AI);
    r.setup.personalCoeff = c.given;
    r.setup.commonCoeff = c.given;
    carLoadOpponent(r.car, nullptr);
    EXPECT_FLOAT_EQ(r.car->personalCoeff, c.taken) << c.given;
    EXPECT_FLOAT_EQ(r.car->commonCoeff, c.taken) << c.given;
  }
}

TEST_F(CarSetup, SingleRaceTakesTheCommonCoefficientOfItsDifficulty) {
  auto* ai = const_cast<carAI_PARAMS*>(carGetAIParams());
  const float levels[4] = {0.8f, 0.9f, 1.1f, 1.25f};
  for (int i = 0; i < 4; i++) ai->commonCoeffs[i] = levels[i];
  gmSetGameMode(GM_MODE_SINGLE);
  for (gAILevel = 0; gAILevel < 5; gAILevel++) {
    gmSetAILevel(gAILevel);
    Rec r(carKIND_AI);
    carSetAICoeff(r.car, 1.5f);
    EXPECT_FLOAT_EQ(r.car->commonCoeff, gAILevel < 4 ? levels[gAILevel] : 1.5f);
  }
  gAILevel = 1;
  gmSetAILevel(gAILevel);
}

TEST_F(CarSetup, OpponentsLoadTheirSecondAndThirdPaths) {
  const std::string dir = drovak::testing::scratchDir("opponents");
  const std::string base = dir + "/opp.dat";
  // Paths of 3, 4 and 5 samples tell the slots apart.
  const auto line = [](int32_t n) { return drovak::testing::straightLine(V(0, 0, 0), n, 0.1f); };
  ASSERT_TRUE(drovak::testing::writePathFile(base, line(3)));
  ASSERT_TRUE(drovak::testing::writePathFile(dir + "/opp_2.dat", line(4)));
  ASSERT_TRUE(drovak::testing::writePathFile(dir + "/both.dat", line(3)));
  ASSERT_TRUE(drovak::testing::writePathFile(dir + "/both_2.dat", line(4)));
  ASSERT_TRUE(drovak::testing::writePathFile(dir + "/both_3.dat", line(5)));
  drovak::testing::writeText(dir + "/bad.dat", "not a path");
  struct Case {
    int32_t kind;
    std::string name;
    int32_t result;
    int32_t counts[CAR_PATH_SLOTS];  // samples loaded into each slot
  } cases[] = {
      {carKIND_AI, base, 1, {3, 4, 0}},
      {carKIND_PLAYBACK, dir + "/both.dat", 1, {3, 4, 5}},
      {carKIND_AI, dir + "/none.dat", 1, {0, 0, 0}},  // reported; the car settles without a path
      {carKIND_AI, dir + "/bad.dat", 0, {0, 0, 0}},   // damaged: refused
      {carKIND_PLAYER, "", 1, {0, 0, 0}},
      {carKIND_PLAYER, base, 1, {3, 0, 0}},
      {carKIND_PLAYER, dir + "/none.dat", 1, {0, 0, 0}},
      {carKIND_REMOTE, base, 1, {3, 0, 0}},
  };
  for (const Case& c : cases) {
    Rec r(c.kind);
    std::snprintf(r.car->fileName, sizeof r.car->fileName, "%s", c.name.c_str());
    EXPECT_EQ(carLoadOpponent(r.car, nullptr), c.result) << c.name;
    for (int32_t i = 0; i < CAR_PATH_SLOTS; i++)
      EXPECT_EQ(r.car->paths[i].count, c.counts[i]) << c.name << " " << i;
  }
}

TEST_F(CarSetup, APlayerInAGhostRaceRecordsItsOwnPath) {
  gmRaceFlags = 0x40;
  {
    Rec r(carKIND_PLAYER);
    EXPECT_EQ(carLoadOpponent(r.car, nullptr), 1);
    EXPECT_EQ(r.car->profileWriting, 1);
    EXPECT_EQ(r.car->recording.capacity, CAR_PATH_CAPACITY);
    EXPECT_EQ(r.car->recording.crushCapacity, CAR_PATH_CAPACITY);
    EXPECT_EQ(r.car->recording.count, 0);
  }
  gmRaceFlags = 0;
  Rec r(carKIND_PLAYER);
  carLoadOpponent(r.car, nullptr);
  EXPECT_EQ(r.car->profileWriting, 0);
  EXPECT_EQ(r.car->recording.samples, nullptr);
}

TEST_F(CarSetup, MultiGhostWritesItsPathBackAtTheEnd) {
  const std::string dir = drovak::testing::scratchDir("multighost");
  for (const uint32_t flags : {0x80u, 0x40u}) {
    gmRaceFlags = flags;
    // The track's folder of the ghosts does not exist yet.
    const std::string name = dir + "/" + std::to_string(flags) + "/Track1/best.scg";
    Rec r(carKIND_GHOST);
    drovak::testing::buildPath(&r.car->paths[0], drovak::testing::straightLine(V(1, 0, 2), 10, 0.05f));
    std::snprintf(r.car->fileName, sizeof r.car->fileName, "%s", name.c_str());
    carFreeBuffers(r.car);
    for (const carPATH& p : r.car->paths) EXPECT_EQ(p.samples, nullptr);
    carPATH back{};
    Rec reader(carKIND_PLAYER);  // a player's load answers 0 for a missing file
    EXPECT_EQ(carPathLoad(reader.car, &back, name.c_str()), flags == 0x80u ? 1 : 0) << flags;
    EXPECT_EQ(back.count, flags == 0x80u ? 10 : 0);
    if (back.count == 10) {
      EXPECT_EQ(back.samples[9].state.v[carSV_POS + 2], 2.0f + 9 * 0.05f);
    }
    carPathFree(&back);
  }
}

// ---- start direction and placement ---------------------------------------------------

TEST_F(CarSetup, StartDirectionLooksNineUnitsDownThePath) {
  struct Case {
    std::vector<r3dV> samples;
    r3dV direction;
  } cases[] = {
      {{}, V(0, 0, 1)},  // the car's own heading
      {{V(5, 0, 5)}, V(0, 0, 1)},
      {{V(0, 0, 0), V(3, 1, 4), V(6, 2, 8), V(9, 0, 8)}, V(0.6f, 0, 0.8f)},      // the 10 from the start
      {{V(0, 0, 0), V(0, 0, -2), V(1, 0, -4)}, V(0.24253562f, 0, -0.9701425f)},  // ends first
  };
  for (const Case& c : cases) {
    Rec r;
    if (!c.samples.empty()) drovak::testing::buildPath(&r.car->paths[0], c.samples);
    r3dV d;
    carPathStartDirection(r.car, &d);
    EXPECT_NEAR(d.x, c.direction.x, 1e-5f);
    EXPECT_NEAR(d.y, 0.0f, 1e-6f);
    EXPECT_NEAR(d.z, c.direction.z, 1e-5f);
  }
}

TEST_F(CarSetup, PlayerSettlesBrakedUnderItsOwnPhysics) {
  DriveRig rig;
  const float y0 = 0.25f;
  carCAR_DATA* car = rig.addCar(carKIND_PLAYER, V(1, y0, -5), 30.0f);
  ASSERT_NE(car, nullptr);
  EXPECT_NEAR(car->body.mass, 1.0f, 1e-5f);
  // It came down onto the ground, then let go of the brakes.
  EXPECT_LT(car->body.position.y, y0);
  EXPECT_GT(car->body.position.y, 0.0f);
  for (const carCONTROL& c : car->controls) EXPECT_EQ(c.flags, 0);
  EXPECT_EQ(car->settling, 0);
  // The start state is the settled state; the last position is where it stands.
  carSTATE_VEC now;
  carGetState(car, &now);
  for (int i = 0; i < carSV_SIZE; i++) EXPECT_EQ(now.v[i], car->startState.v[i]) << i;
  EXPECT_EQ(car->lastPos.x, car->gameObject->placement.m[12]);
  EXPECT_EQ(car->lastPos.z, car->gameObject->placement.m[14]);
  EXPECT_EQ(car->holdTime, 2000000.0f);
  EXPECT_EQ(car->onRecordedPath, 1);
}

// A player's or network racer's path file says only where the car starts:
// it stands still at the pose of the first sample, whatever speed the
// sample was recorded at, and the path is dropped. The marker the car was
// made at (facing 30 degrees, 3 m away) is left behind.
TEST_F(CarSetup, APlayersPathGivesOnlyItsStartPose) {
  // 4 m/s along +x, the sample step apart: 8 cm a sample.
  std::vector<r3dV> line;
  for (int i = 0; i < 40; i++) line.push_back(V(-2.0f + 0.08f * float(i), 0.1f, -6.0f));
  for (int32_t kind : {carKIND_PLAYER, carKIND_REMOTE}) {
    DriveRig rig;
    carCAR_DATA* car = rig.addCar(kind, V(1, 0.25f, -5), 30.0f,
                                  [&](carCAR_DATA* c) { drovak::testing::buildPath(c->followed, line); });
    ASSERT_NE(car, nullptr) << kind;
    // Where the file puts it, not slid on along the recorded motion.
    EXPECT_NEAR(car->body.position.x, -2.0f, 0.02f) << kind;
    EXPECT_NEAR(car->body.position.z, -6.0f, 0.02f) << kind;
    EXPECT_GT(car->body.position.y, 0.0f) << kind;
    EXPECT_LT(car->body.position.y, 0.1f + 0.3f) << kind;  // came down onto the ground
    // Still over the ground and not turning; the springs may rock it yet.
    EXPECT_LT(std::hypot(car->body.velocity.x, car->body.velocity.z), 0.01f) << kind;
    EXPECT_LT(std::fabs(car->body.angularVelocity.y), 0.05f) << kind;
    r3dM m;
    carGetCarMatrix(car, &m);
    EXPECT_NEAR(E(m, 1, 1), 1.0f, 0.01f) << kind;  // upright
    EXPECT_NEAR(E(m, 2, 0), 1.0f, 0.01f) << kind;  // facing along the recorded line, not the marker's way
    EXPECT_EQ(car->followed->samples, nullptr) << kind;
    EXPECT_EQ(car->followed->count, 0) << kind;
    // The start state is where it stands.
    EXPECT_EQ(car->startState.v[carSV_POS], car->body.position.x) << kind;
    EXPECT_EQ(car->startState.v[carSV_POS + 2], car->body.position.z) << kind;
  }
}

// A first sample that cannot be a pose leaves the car at its marker, facing
// the marker's way.
TEST_F(CarSetup, AStartSampleThatIsNoPoseKeepsTheMarker) {
  struct Case {
    int first, count;  // state elements spoilt
    float value;
  } cases[] = {
      {carSV_POS, 1, std::nanf("")},
      {carSV_POS + 1, 1, INFINITY},
      {carSV_QUAT, 1, std::nanf("")},
      {carSV_QUAT, 4, 0.0f},  // no turn at all
  };
  std::vector<r3dV> line;
  for (int i = 0; i < 10; i++) line.push_back(V(-2.0f + 0.08f * float(i), 0.1f, -6.0f));
  for (const Case& c : cases) {
    DriveRig rig;
    carCAR_DATA* car = rig.addCar(carKIND_PLAYER, V(1, 0.25f, -5), 30.0f, [&](carCAR_DATA* made) {
      drovak::testing::buildPath(made->followed, line);
      for (int k = 0; k < c.count; k++) made->followed->samples[0].state.v[c.first + k] = c.value;
    });
    ASSERT_NE(car, nullptr) << c.first;
    EXPECT_NEAR(car->body.position.x, 1.0f, 0.02f) << c.first;
    EXPECT_NEAR(car->body.position.z, -5.0f, 0.02f) << c.first;
    EXPECT_TRUE(std::isfinite(car->body.position.y)) << c.first;
    EXPECT_LT(std::hypot(car->body.velocity.x, car->body.velocity.z), 0.01f) << c.first;
    r3dM m;
    carGetCarMatrix(car, &m);
    EXPECT_NEAR(E(m, 2, 0), 0.5f, 0.01f) << c.first;  // sin 30 degrees
    EXPECT_EQ(car->followed->samples, nullptr) << c.first;
  }
}

TEST_F(CarSetup, GhostStandsOnTheGroundAtItsStart) {
  DriveRig rig;
  carCAR_DATA* ghost = rig.addCar(carKIND_GHOST, V(-1, 0.4f, -4), 90.0f);
  ASSERT_NE(ghost, nullptr);
  for (int i = 2; i < ghost->wheelCount; i++) {
    r3dV hub;
    carGetWheelHub(ghost, i, 0, &hub);
    EXPECT_NEAR(hub.y, ghost->wheels[i].radius + 0.003f, 1e-4f) << i;
    const carWHEEL& w = ghost->wheels[i];
    EXPECT_FLOAT_EQ(w.length, w.restLength - 0.95f * w.staticCompression);
  }
  r3dM m;
  carGetCarMatrix(ghost, &m);
  EXPECT_NEAR(E(m, 1, 1), 1.0f, 1e-5f);             // upright
  EXPECT_NEAR(std::fabs(E(m, 2, 0)), 1.0f, 1e-5f);  // facing its own heading, along x
  EXPECT_EQ(len(ghost->body.momentum), 0.0f);
  EXPECT_EQ(ghost->replayActive, 0);  // no ghost race: nothing to replay
}

}  // namespace
