// Resets and recovery on the small physics level with a race of two gates:
// the placement on a gate, the per-step checks (off the level, under water,
// shot at, in a reset zone with its filter time), the bullet test, flipping
// a car upright against a wall, the steering roll, the AI turn-over and the
// AI emulation's hooks called directly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "cars/car_local.h"
#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "engine/scn/scn.h"
#include "game/gm.h"
#include "math/r3dvalue.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "testing/cars/fakerace.h"
#include "testing/cars/physlevel.h"
#include "testing/framework.h"

using namespace r3dval;
using drovak::testing::fakeRace;
using drovak::testing::holdControl;
using drovak::testing::PhysLevel;
using drovak::testing::placeTestCar;

namespace {

constexpr float kStep = 0.02f;
// The last gate passed stands at (5, 0, 0) on the ground, facing -z; a reset
// stands the car 0.6 above the ground there.
const r3dV kGatePos = {5, 0, 0};
constexpr float kGateStand = 0.6f;

// The water the world reports: the test point's height above the surface.
int32_t gUnderWater = 0;
float gDepth = 0.0f;
int32_t underWater(const r3dV*, float* depth) {
  *depth = gUnderWater ? gDepth : 0.0f;
  return gUnderWater;
}

struct CarDeleter {
  void operator()(carCAR_DATA* c) const { std::free(c); }
};
using CarPtr = std::unique_ptr<carCAR_DATA, CarDeleter>;
CarPtr newCar() { return CarPtr(static_cast<carCAR_DATA*>(std::calloc(1, sizeof(carCAR_DATA)))); }

r3dV framePos(const carCAR_DATA* car) {
  r3dM m;
  carGetCarMatrix(car, &m);
  return row(m, 3);
}

r3dV frameAxis(const carCAR_DATA* car, int32_t axis) {
  r3dM m;
  carGetCarMatrix(car, &m);
  return row(m, axis);
}

bool atGate(const carCAR_DATA* car) {
  const r3dV p = framePos(car);
  return std::fabs(p.x - kGatePos.x) < 1e-5f && std::fabs(p.y - (kGatePos.y + kGateStand)) < 1e-5f &&
         std::fabs(p.z - kGatePos.z) < 1e-5f && frameAxis(car, 2).z < -0.9999f;
}

// A volume node of the level, an axis-aligned box, with an optional script.
modOBJECT* addVolume(modOBJECT* root, const char* name, const BBOX& box, const char* script) {
  modOBJECT* node = modCreate(MOD_VOLUME);
  modSetName(node, name);
  node->exState |= MOD_VOL_STX_ACTIVE;
  auto* v = reinterpret_cast<modVOLUME*>(node);
  v->type = MOD_VOL_BOX;
  v->box = box;
  modAttach(node, root);
  if (script) {
    modOBJECT* s = modCreate(MOD_SCRIPT);
    modSetName(s, "Params");
    auto* text = reinterpret_cast<modSCRIPT*>(s);
    text->length = uint32_t(std::strlen(script));
    text->text = vekStrDup(script);
    modAttach(s, node);
  }
  return node;
}

class CarReset : public ::testing::Test {
 protected:
  void SetUp() override {
    drovak::testing::Bringup b;
    b.parts = drovak::testing::Parts::kAll;
    b.reports = drovak::testing::Channels::kErrors;
    ASSERT_TRUE(framework.start(b)) << framework.failure();
    drovak::testing::installFakeRace();
    fakeRace().gates = {{{0, 0, -5}, {0, 0, 1}}, {kGatePos, {0, 0, -2}}};
    fakeRace().lastGate = 1;
    gmWORLDSERVICES world{};
    world.version = GM_WORLD_VERSION;
    world.objIsUnderWater = underWater;
    gmInstallWorld(&world);
    gUnderWater = 0;
    // The tuning is the process's: a test that changes it leaves it as found.
    impulse = const_cast<carIMPULSE_PARAMS*>(carGetImpulseParams());
    savedImpulse = *impulse;
    car = newCar();
    placeTestCar(car.get(), {0, 0.3f, -3}, 0);
  }
  void TearDown() override {
    if (impulse) *impulse = savedImpulse;
    carResetTermZones();
    if (zones) modDestroy(zones);
    gmInstallWorld(nullptr);
    gmInstallUI(nullptr);
    gmDevSwitch = 0;
  }
  // Checks every step until the car is reset (its entry marked); the time
  // taken, or -1 within `limit` seconds.
  float timeToReset(float limit) {
    const size_t before = fakeRace().resetFlags.size();
    for (float t = kStep; t < limit + 1e-4f; t += kStep) {
      carResetChecks(car.get(), kStep);
      if (fakeRace().resetFlags.size() != before) return t;
    }
    return -1.0f;
  }
  void moveTo(const r3dV& p) {
    carSTATE_VEC s;
    carGetState(car.get(), &s);
    carSetStatePos(&s, &p);
    carSetState(car.get(), &s);
  }
  drovak::testing::Framework framework;
  PhysLevel level;
  CarPtr car;
  modOBJECT* zones = nullptr;
  carIMPULSE_PARAMS* impulse = nullptr;
  carIMPULSE_PARAMS savedImpulse{};
};

// ---- placement -------------------------------------------------------------------

TEST_F(CarReset, ACarIsPutOnItsLastGateStandingStill) {
  car->body.momentum = V(3, 1, 2);
  car->body.angularMomentum = V(0, 1, 0);
  carReset(car.get(), -1);
  EXPECT_TRUE(atGate(car.get()));
  EXPECT_EQ(len(car->body.momentum), 0.0f);
  EXPECT_EQ(len(car->body.angularMomentum), 0.0f);
  EXPECT_EQ(fakeRace().resetFlags.size(), 1u);
  // A gate beyond the last is the last; its heading goes to its direction point.
  fakeRace().lastGate = 0;
  carReset(car.get(), 7);
  EXPECT_TRUE(atGate(car.get()));
}

TEST_F(CarReset, BeforeItsFirstLapACarReturnsToItsStart) {
  carGetState(car.get(), &car->startState);
  moveTo(V(-6, 2, 4));
  fakeRace().lap = 0;
  carReset(car.get(), -1);
  EXPECT_NEAR(car->body.position.x, 0.0f, 1e-6f);
  EXPECT_NEAR(car->body.position.y, 0.3f, 1e-6f);
  EXPECT_NEAR(car->body.position.z, -3.0f, 1e-6f);
  // Asked for a gate by number it goes there all the same.
  carReset(car.get(), 1);
  EXPECT_TRUE(atGate(car.get()));
}

// ---- the checks --------------------------------------------------------------------

TEST_F(CarReset, ACarOffTheLevelReturnsToItsLastGate) {
  const BBOX box = level.scene()->grid->cells.box;
  struct Case {
    const char* what;
    r3dV at;
    int32_t kind;
    bool reset;
  } cases[] = {
      {"0.2 below the bottom", {0, box.miny - 0.2f, -3}, carKIND_PLAYER, true},
      {"0.05 below the bottom", {0, box.miny - 0.05f, -3}, carKIND_PLAYER, false},
      {"beyond the side", {box.maxx + 0.5f, 0.3f, -3}, carKIND_AI, true},
      {"beyond the far end", {0, 0.3f, box.minz - 0.5f}, carKIND_PLAYER, true},
      {"a ghost below the bottom", {0, box.miny - 0.2f, -3}, carKIND_GHOST, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    framework.reports.errors.clear();
    car->kind = c.kind;
    moveTo(c.at);
    carResetChecks(car.get(), kStep);
    EXPECT_EQ(atGate(car.get()), c.reset);
    EXPECT_EQ(framework.reports.error("is out of collision bbox"), c.reset);
  }
}

TEST_F(CarReset, UnderWaterACarIsResetAfterTwoSecondsOrHalfASecondDeep) {
  struct Case {
    float depth;  // of the test point 0.2 above the car, below the surface
    float from;
    float to;
  } cases[] = {{-0.1f, 1.98f, 2.04f}, {-0.6f, 0.48f, 0.54f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    fakeRace().texts.clear();
    gUnderWater = 1;
    gDepth = c.depth;
    const float t = timeToReset(3.0f);
    EXPECT_GT(t, c.from);
    EXPECT_LE(t, c.to);
    EXPECT_TRUE(atGate(car.get()));
    EXPECT_EQ(fakeRace().texts, std::vector<int32_t>{DROVAK_TEXT_CAR_DROWNED});
  }
  // Out of the water the timer starts again.
  gDepth = -0.6f;
  for (int i = 0; i < 20; i++) carResetChecks(car.get(), kStep);
  gUnderWater = 0;
  carResetChecks(car.get(), kStep);
  gUnderWater = 1;
  EXPECT_GT(timeToReset(1.0f), 0.48f);
}

TEST_F(CarReset, ThreeHitsWithinTwoSecondsResetTheCarTwoSecondsAfterTheFirst) {
  const r3dV from = V(0, 0.3f, -8);  // behind the car
  float t = 0.0f;
  size_t resets = fakeRace().resetFlags.size();
  float resetAt = -1.0f;
  for (int i = 0; i < 150 && resetAt < 0.0f; i++) {
    if (i == 0 || i == 25 || i == 50) carBulletHit(car.get(), &from);
    if (i == 0) {
      // Pushed away from the shot: forward and up.
      EXPECT_NEAR(car->body.momentum.z, 6.5f * car->body.mass, 1e-4f);
      EXPECT_NEAR(car->body.momentum.y, 3.25f * car->body.mass, 1e-4f);
    }
    carResetChecks(car.get(), kStep);
    t += kStep;
    if (fakeRace().resetFlags.size() != resets) resetAt = t;
  }
  EXPECT_GT(resetAt, 2.0f);
  EXPECT_LE(resetAt, 2.04f);
  EXPECT_EQ(car->world.bulletHits, 0);
  EXPECT_EQ(car->recovery.hit, 1);
  EXPECT_EQ(fakeRace().texts,
            (std::vector<int32_t>{DROVAK_TEXT_CAR_SHOT, DROVAK_TEXT_CAR_SHOT, DROVAK_TEXT_CAR_SHOT}));
  resets = fakeRace().resetFlags.size();
  for (int i = 0; i < 150; i++) carResetChecks(car.get(), kStep);
  EXPECT_EQ(fakeRace().resetFlags.size(), resets);  // counted down once
}

TEST_F(CarReset, ReadsZonesAndTheirFilterTimes) {
  zones = modCreate(MOD_MODEL);
  addVolume(zones, "car_reset_slow", {-8, -1, -8, -4, 2, -4},
            "Section Keys \"Params\"\n  FilterTime = 500\nEnd\n");
  addVolume(zones, "CAR_RESET_bare", {2, -1, -8, 4, 2, -4}, nullptr);
  addVolume(zones, "car_reset_blank", {2, -1, 4, 4, 2, 5}, "Section Keys \"Other\"\n  X = 1\nEnd\n");
  addVolume(zones, "car_shortcut_1", {-8, -1, 2, -4, 2, 4}, nullptr);
  ASSERT_EQ(carResetInitZones(zones), 1);
  ASSERT_EQ(carResetZoneCount(), 3);
  EXPECT_FLOAT_EQ(carResetZoneFilter(0), 0.5f);
  EXPECT_FLOAT_EQ(carResetZoneFilter(1), 0.01f);
  EXPECT_FLOAT_EQ(carResetZoneFilter(2), 0.01f);
  carResetTermZones();
  EXPECT_EQ(carResetZoneCount(), 0);
}

TEST_F(CarReset, AZoneResetsACarThatStaysLongerThanItsFilterTime) {
  zones = modCreate(MOD_MODEL);
  addVolume(zones, "car_reset_slow", {-8, -1, -8, -4, 2, -4},
            "Section Keys \"Params\"\n  FilterTime = 500\nEnd\n");
  addVolume(zones, "car_reset_bare", {2, -1, -8, 4, 2, -4}, nullptr);
  ASSERT_EQ(carResetInitZones(zones), 1);
  struct Case {
    r3dV at;
    float from;
    float to;
  } cases[] = {{{-6, 0.3f, -6}, 0.5f, 0.54f}, {{3, 0.3f, -6}, 0.02f, 0.04f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at.x);
    fakeRace().texts.clear();
    moveTo(c.at);
    const float t = timeToReset(1.0f);
    // The first step in the zone only notes it.
    EXPECT_GT(t - kStep, c.from - 1e-4f);
    EXPECT_LE(t - kStep, c.to);
    EXPECT_TRUE(atGate(car.get()));
    EXPECT_EQ(car->inResetZone, 0);
    EXPECT_EQ(fakeRace().texts, std::vector<int32_t>{DROVAK_TEXT_CAR_RESET});
  }
  // Leaving the zone before its time clears the dwell; coming back starts anew.
  moveTo(V(-6, 0.3f, -6));
  for (int i = 0; i < 20; i++) carResetChecks(car.get(), kStep);
  EXPECT_EQ(car->inResetZone, 1);
  moveTo(V(0, 0.3f, -6));
  carResetChecks(car.get(), kStep);
  EXPECT_EQ(car->inResetZone, 0);
  moveTo(V(-6, 0.3f, -6));
  EXPECT_GT(timeToReset(1.0f), 0.5f);
}

// ---- bullets ---------------------------------------------------------------------------

TEST_F(CarReset, AShotHitsOnlyThroughTheCarsBoxAndBySomeChance) {
  car->bodyHalf = V(0.12f, 0.05f, 0.17f);
  const r3dV pos = framePos(car.get());
  const r3dV from = add(pos, V(-3, 0, 0));
  const r3dV through = add(pos, V(3, 0, 0));
  // Across the car along x: twice the model's box reaches 0.34 to each side
  // and 0.1 up, so a shot 0.3 to the side and 0.09 up still meets it, one
  // 0.7 to the side not.
  const r3dV grazeFrom = add(from, V(0, 0.09f, 0.3f)), grazeTo = add(through, V(0, 0.09f, 0.3f));
  const r3dV besideFrom = add(from, V(0, 0, 0.7f)), besideTo = add(through, V(0, 0, 0.7f));
  r3dSrand(7);
  int32_t hits = 0, misses = 0;
  constexpr int32_t kShots = 4000;
  for (int32_t i = 0; i < kShots; i++) {
    r3dV hit{};
    if (carBulletHitTest(car.get(), &from, &through, &hit)) {
      hits++;
      EXPECT_EQ(hit.x, from.x);
    }
    misses += carBulletHitTest(car.get(), &besideFrom, &besideTo, nullptr);
  }
  // Another car than local player 0's is hit 15 % of the time.
  EXPECT_NEAR(double(hits) / kShots, 0.15, 0.025);
  EXPECT_EQ(misses, 0);
  int32_t grazed = 0;
  for (int32_t i = 0; i < 400; i++) grazed += carBulletHitTest(car.get(), &grazeFrom, &grazeTo, nullptr);
  EXPECT_GT(grazed, 0);
  EXPECT_EQ(carBulletHitTest(car.get(), &from, &from, nullptr), 0);  // no shot
  gmDevSwitch = 1;
  for (int32_t i = 0; i < 400; i++) EXPECT_EQ(carBulletHitTest(car.get(), &from, &through, nullptr), 0);
}

int32_t holderProc(uint32_t, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*) { return 1; }

TEST_F(CarReset, LocalPlayerZerosCarIsHitByTheChanceOfItsType) {
  // The car as a scene object on an address of its own, where the car is.
  scnINSTANCE object{};
  object.magic = SCN_INST_MAGIC;
  carGetCarMatrix(car.get(), &object.placement);
  gmpADDRESS* address =
      gmpCreateAddress(CAR_CLASS_ID, 0, GMPA_INSTANCE, holderProc, reinterpret_cast<vekPtrInt>(&object), 0);
  ASSERT_NE(address, nullptr);
  car->gameObject = &object;
  car->bodyHalf = V(0.12f, 0.05f, 0.17f);
  const r3dV pos = framePos(car.get());
  const r3dV from = add(pos, V(-3, 0, 0)), through = add(pos, V(3, 0, 0));
  // Player 0's car by its type; any other car (here local player 1's) 15 %
  // whatever its type.
  struct Case {
    int32_t type, player;
    float chance;
  } cases[] = {{carTYPE_OVERKILL, 0, 20}, {carTYPE_BUGGY, 0, 10}, {carTYPE_HUMMER, 0, 20}, {3, 0, 0},
               {carTYPE_OVERKILL, 1, 15}, {carTYPE_BUGGY, 1, 15}, {carTYPE_HUMMER, 1, 15}, {3, 1, 15}};
  r3dSrand(11);
  constexpr int32_t kShots = 4000;
  for (const Case& c : cases) {
    car->type = c.type;
    ASSERT_EQ(gmpSetFocus(address, GM_FOCUS_PLAYER_CAR + c.player, 0), 1);
    ASSERT_EQ(gmGetPlayerInst(c.player), &object);
    ASSERT_EQ(gmGetPlayerInst(1 - c.player), nullptr);
    EXPECT_FLOAT_EQ(carBulletChance(car.get()), c.chance) << "type " << c.type << " player " << c.player;
    // The shot's test goes by it.
    int32_t hits = 0;
    for (int32_t i = 0; i < kShots; i++) hits += carBulletHitTest(car.get(), &from, &through, nullptr);
    EXPECT_NEAR(double(hits) / kShots, c.chance / 100.0, 0.025) << "type " << c.type << " player " << c.player;
    gmpSetFocus(nullptr, GM_FOCUS_PLAYER_CAR + c.player, 0);
  }
  gmpDestroyAddress(CAR_CLASS_ID, 0);
}

// ---- flip and roll -------------------------------------------------------------------

TEST_F(CarReset, FlippingACarInAWallPushesItOutAndStandsItUp) {
  // On its roof against the wall at x = -3, facing along it.
  placeTestCar(car.get(), {-2.8f, 0.15f, 0}, 0);
  carSTATE_VEC s;
  carGetState(car.get(), &s);
  const r3dQ roof{0, 0, 0, 1};
  carSetStateQuat(&s, &roof);
  carSetState(car.get(), &s);
  car->body.momentum = V(1, 0, 0);
  carFlipUpright(car.get());
  const r3dV p = framePos(car.get());
  // Clear of the wall and the ground by the test sphere's radius.
  EXPECT_GE(p.x, -3.0f + 0.5f - 1e-4f);
  EXPECT_GE(p.y, 0.5f - 1e-4f);
  EXPECT_NEAR(p.z, 0.0f, 1e-4f);
  EXPECT_GT(frameAxis(car.get(), 1).y, 0.9999f);
  EXPECT_GT(frameAxis(car.get(), 2).z, 0.9999f);  // still facing +z
  EXPECT_EQ(len(car->body.momentum), 0.0f);
  EXPECT_TRUE(fakeRace().resetFlags.empty());
  cdtQUERY q{};
  q.flags = CDT_STATIC_ONLY;
  q.scene = level.scene();
  q.radius = 0.5f - 1e-4f;
  q.start = q.end = p;
  cdtRESULT hit{};
  EXPECT_EQ(cdtTest(&q, &hit), 0);
}

TEST_F(CarReset, SteeringRollsACarOnItsRoof) {
  impulse->momentFloorBackABS = 0.25f;
  struct Case {
    const char* what;
    bool roof;
    int32_t action;
    float amount;
    float moment;  // about the forward axis
  } cases[] = {{"Left at full lock on the roof", true, carCTL_LEFT, 1.0f, -0.5f},
               {"Right at half lock on the roof", true, carCTL_RIGHT, 0.5f, 0.375f},
               {"Left while upright", false, carCTL_LEFT, 1.0f, 0.0f},
               {"no steering on the roof", true, 0, 0.0f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    car = newCar();
    placeTestCar(car.get(), {0, 1.5f, -3}, 0);  // in the air: nothing touches
    if (c.roof) {
      carSTATE_VEC s;
      carGetState(car.get(), &s);
      const r3dQ roof{0, 0, 0, 1};
      carSetStateQuat(&s, &roof);
      carSetState(car.get(), &s);
    }
    if (c.action) holdControl(car.get(), c.action, c.amount);
    const r3dV forward = frameAxis(car.get(), 2);
    carRollStep(car.get(), kStep);
    EXPECT_EQ(car->rolling, c.moment != 0.0f ? 1 : 0);
    const r3dV l = car->body.angularMomentum;
    EXPECT_NEAR(dot(l, forward), c.moment * kStep, 1e-6f);
    EXPECT_NEAR(len(sub(l, mul(forward, dot(l, forward)))), 0.0f, 1e-6f);
  }
}

// ---- AI cars -------------------------------------------------------------------------------

TEST_F(CarReset, AnAICarTurnedOverForTwoSecondsFlipsUpright) {
  car->kind = carKIND_AI;
  carSTATE_VEC s;
  carGetState(car.get(), &s);
  const r3dQ roof{0, 0, 0, 1};
  carSetStateQuat(&s, &roof);
  s.v[1] = 0.06f;  // the body on the ground
  carSetState(car.get(), &s);
  ASSERT_EQ(carSpheresTouch(car.get(), 0.006f, carSPHERES_BODY), 1);
  float t = 0.0f;
  while (frameAxis(car.get(), 1).y < 0.0f && t < 3.0f) {
    carAIRecoveryChecks(car.get(), kStep);
    t += kStep;
  }
  EXPECT_GT(t, 2.0f);
  EXPECT_LE(t, 2.04f);
  EXPECT_EQ(car->recovery.turnedOver, 0.0f);
  EXPECT_TRUE(fakeRace().resetFlags.empty());
}

TEST_F(CarReset, AnAICarInOneOfItsResetVolumesIsReset) {
  car->kind = carKIND_AI;
  zones = modCreate(MOD_MODEL);
  car->resetZones[0] = addVolume(zones, "car_reset_own", {-1, -1, -4, 1, 2, -2}, nullptr);
  car->resetZoneCount = 1;
  carAIRecoveryChecks(car.get(), kStep);
  EXPECT_TRUE(atGate(car.get()));
  EXPECT_EQ(fakeRace().texts, std::vector<int32_t>{DROVAK_TEXT_CAR_RESET});
}

// The AI emulation's hooks on a racing AI car next to a reset zone, with
// "ProbAccum2" 2 for opponent 1 (its limit 6 ± 15 %).
TEST_F(CarReset, TheAIEmulationResetsAnOpponentLingeringAtAZone) {
  vekCfgAddSection(VEKCFG_SESSION, "AIEmu");
  ASSERT_TRUE(vekCfgAddInt(VEKCFG_SESSION, "AIEmu", "ProbAccum2"));
  vekCfgSetInt(VEKCFG_SESSION, "AIEmu", "ProbAccum2", 2);
  gmAIEmuProc(GMP_INIT_MAP, nullptr, 0, 0, nullptr);
  EXPECT_EQ(gmAIEmuGetProbAccum(1), 2.0f);
  zones = modCreate(MOD_MODEL);
  addVolume(zones, "car_reset_pit", {-1, -1, -8, 1, 0.1f, -6}, nullptr);
  ASSERT_EQ(carResetInitZones(zones), 1);
  carSETUP setup{};
  setup.raceState = 1;
  setup.number = 1;
  car->setup = &setup;
  car->kind = carKIND_AI;
  scnINSTANCE object{};
  object.magic = SCN_INST_MAGIC;
  object.classId = CAR_CLASS_ID;
  object.classData = car.get();
  car->gameObject = &object;
  const auto place = [&](const r3dV& p) {
    object.placement = identity();
    setRow(object.placement, 3, p);
  };
  EXPECT_EQ(carAIEmuReady(nullptr), 1);
  // 3 m from the zone: never.
  place(V(0, 0.3f, -2));
  EXPECT_EQ(carAIEmuTest(nullptr, &object), 0);
  EXPECT_EQ(car->recovery.nearTime, 0.0f);
  // 0.3 above its edge: the near time runs 0.8 a call from 1.
  place(V(0, 0.3f, -5));
  int32_t calls = 0, passed = 0;
  for (; calls < 20 && !passed; calls++) {
    fakeRace().clock += 0.8f;
    passed = carAIEmuTest(nullptr, &object);
  }
  ASSERT_EQ(passed, 1);
  const float limit = car->recovery.nearLimit;
  EXPECT_GE(limit, 5.1f - 1e-4f);
  EXPECT_LE(limit, 6.9f + 1e-4f);
  EXPECT_GT(1.0f + 0.8f * float(calls - 1), limit);
  EXPECT_LE(1.0f + 0.8f * float(calls - 2), limit);
  EXPECT_EQ(car->recovery.nearTime, 0.0f);
  // A long pause counts one second only.
  carAIEmuTest(nullptr, &object);
  fakeRace().clock += 5.0f;
  carAIEmuTest(nullptr, &object);
  EXPECT_NEAR(car->recovery.nearTime, 2.0f, 1e-5f);
  // Below the zone's top, or not racing, or not an AI car: never.
  place(V(0, -0.5f, -5));
  EXPECT_EQ(carAIEmuTest(nullptr, &object), 0);
  place(V(0, 0.3f, -5));
  setup.raceState = 2;
  EXPECT_EQ(carAIEmuTest(nullptr, &object), 0);
  setup.raceState = 1;
  car->kind = carKIND_PLAYER;
  EXPECT_EQ(carAIEmuTest(nullptr, &object), 0);
  car->kind = carKIND_AI;

  // The action resets a car up to 30 s behind, with its text.
  struct Case {
    float gap;
    int32_t lap;
    bool reset;
  } cases[] = {{-10.0f, 1, true}, {-40.0f, 1, false}, {0.0f, -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gap);
    place(V(0, 0.3f, -5));
    fakeRace().texts.clear();
    fakeRace().gap = c.gap;
    fakeRace().lap = c.lap;
    carAIEmuAction(nullptr, &object);
    EXPECT_EQ(row(object.placement, 3).x == kGatePos.x, c.reset);
    EXPECT_EQ(fakeRace().texts.size(), c.reset ? 1u : 0u);
  }
  gmAIEmuProc(GMP_TERM_MAP, nullptr, 0, 0, nullptr);
  car->gameObject = nullptr;
  car->setup = nullptr;
}

}  // namespace
