// The race set-up of a car: wheels and springs from the tuning, mass and
// inertia from the model's box, the AI coefficients, the opponent's path
// files, the start direction of a path, the braked settle at the start and
// the ghost's placement on the ground.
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
#include "testing/framework.h"
#include "testing/scratch.h"

using namespace r3dval;
using drovak::testing::carBoxModel;
using drovak::testing::DriveRig;
using drovak::testing::kBodyHalfX;
using drovak::testing::kBodyHalfY;
using drovak::testing::kBodyHalfZ;

// The path files and the race selection, as the tests set them.
namespace {
struct Load {
  int32_t slot;
  std::string name;
};
std::vector<Load> gLoads;
int32_t gLoadResult = 1;
int32_t gCreateResult = 1;
int32_t gCreates = 0;
int32_t gFrees = 0;
std::vector<std::string> gSaves;
std::vector<r3dV> gSamples;  // positions of the followed path's samples
int32_t gAILevel = 1;

int32_t slotOf(const carCAR_DATA* car, const carPATH* path) {
  for (int32_t i = 0; i < CAR_PATH_SLOTS; i++)
    if (path == &car->paths[i]) return i;
  return path == &car->recording ? CAR_PATH_SLOTS : -1;
}
}  // namespace

int32_t carPathLoad(carCAR_DATA* car, carPATH* path, const char* name) {
  gLoads.push_back({slotOf(car, path), name});
  return gLoadResult;
}
int32_t carCreatePath(carCAR_DATA*, carPATH*) {
  gCreates++;
  return gCreateResult;
}
void carPathFree(carPATH*) { gFrees++; }
int32_t carPathSave(const carPATH*, const char* name) {
  gSaves.push_back(name);
  return 1;
}
void carPathSampleState(const carPATH*, int32_t i, carSTATE_VEC* s) {
  *s = carSTATE_VEC{};
  carSetStatePos(s, &gSamples[size_t(i)]);
}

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
    std::free(car);
  }
};

class CarSetup : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_framework.start({.parts = drovak::testing::Parts::kData}); }
  static void TearDownTestSuite() { s_framework.stop(); }
  inline static drovak::testing::Framework s_framework;
  void SetUp() override {
    gLoads.clear();
    gSaves.clear();
    gSamples.clear();
    gLoadResult = gCreateResult = 1;
    gCreates = gFrees = 0;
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
  drovak::testing::writeText(dir + "/opp_2.dat", "x");
  drovak::testing::writeText(dir + "/both_2.dat", "x");
  drovak::testing::writeText(dir + "/both_3.dat", "x");
  struct Case {
    int32_t kind;
    std::string name;
    int32_t loadResult;
    int32_t result;
    std::vector<int32_t> slots;
  } cases[] = {
      {carKIND_AI, base, 1, 1, {0, 1}},  {carKIND_PLAYBACK, dir + "/both.dat", 1, 1, {0, 1, 2}},
      {carKIND_AI, "ab", 1, 1, {0}},     {carKIND_AI, base, 0, 0, {0}},
      {carKIND_PLAYER, "", 1, 1, {}},    {carKIND_PLAYER, base, 0, 1, {0}},
      {carKIND_REMOTE, base, 1, 1, {0}},
  };
  for (const Case& c : cases) {
    gLoads.clear();
    gLoadResult = c.loadResult;
    Rec r(c.kind);
    std::snprintf(r.car->fileName, sizeof r.car->fileName, "%s", c.name.c_str());
    EXPECT_EQ(carLoadOpponent(r.car, nullptr), c.result) << c.name;
    ASSERT_EQ(gLoads.size(), c.slots.size()) << c.kind << " " << c.name;
    for (size_t i = 0; i < c.slots.size(); i++) EXPECT_EQ(gLoads[i].slot, c.slots[i]);
    if (c.slots.size() > 1) {
      EXPECT_EQ(gLoads[1].name, c.name.substr(0, c.name.size() - 4) + "_2.dat");
    }
  }
}

TEST_F(CarSetup, APlayerInAGhostRaceRecordsItsOwnPath) {
  for (const int32_t create : {1, 0}) {
    gCreates = 0;
    gCreateResult = create;
    gmRaceFlags = 0x40;
    Rec r(carKIND_PLAYER);
    EXPECT_EQ(carLoadOpponent(r.car, nullptr), create);
    EXPECT_EQ(r.car->profileWriting, 1);
    EXPECT_EQ(gCreates, 1);
  }
  gmRaceFlags = 0;
  Rec r(carKIND_PLAYER);
  gCreates = 0;
  carLoadOpponent(r.car, nullptr);
  EXPECT_EQ(r.car->profileWriting, 0);
  EXPECT_EQ(gCreates, 0);
}

TEST_F(CarSetup, MultiGhostWritesItsPathBackAtTheEnd) {
  for (const uint32_t flags : {0x80u, 0x40u}) {
    gSaves.clear();
    gFrees = 0;
    gmRaceFlags = flags;
    Rec r(carKIND_GHOST);
    carPATH_REC* fake = reinterpret_cast<carPATH_REC*>(&r);
    r.car->paths[0].samples = fake;
    r.car->paths[0].count = 10;
    std::snprintf(r.car->fileName, sizeof r.car->fileName, "best.scg");
    carFreeBuffers(r.car);
    EXPECT_EQ(gSaves.size(), flags == 0x80u ? 1u : 0u);
    EXPECT_EQ(gFrees, 1 + CAR_PATH_SLOTS);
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
    gSamples = c.samples;
    r.car->paths[0].count = int32_t(c.samples.size());
    r.car->paths[0].samples = c.samples.empty() ? nullptr : reinterpret_cast<carPATH_REC*>(&r);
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
