// The guard with a fixed step of 1/64 s: hidden until a player's car is in
// his visibility volume; a car held in the guard volume draws a burst 0.15 s
// after it was taken and then every 1.25 s, the shot request from 1.5 above
// him at the car, and after the third the car is taken again; he turns to
// the car at 360 degrees a second; a car within 0.8 is kicked instead, once
// a kick, at least 0.5 s apart, with the people's text; a car outside the
// guard volume only brings him out; his spheres; the AI emulation is ready
// only while he hides; prototypes without the volumes are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "cars/car.h"
#include "core/framework/vek.h"
#include "core/messages/gmp.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "game/gamedata.h"
#include "game/gm.h"
#include "game/gm_messages.h"
#include "game/gm_tables.h"
#include "math/dynamics/r3ddyn.h"
#include "math/r3d.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "modeldb/mod_kinds2.h"
#include "race/world/creatures/dogguard_local.h"
#include "race/world/creatures/tests/creature_fixture.h"
#include "race/world/hazards/hazards.h"
#include "testing/framework.h"
#include "testing/level.h"

namespace {

using drovak::testing::Parts;

constexpr float kDt = 1.0f / 64.0f;  // exact: the tracker's delays add up without rounding
const r3dV kPost{10, 0, 10};
const BBOX kSeen{0, -1, 0, 20, 3, 20};
const BBOX kKeep{5, -1, 5, 15, 3, 15};

struct Shot {
  int32_t step;
  r3dV origin;
  scnINSTANCE* target;
};
std::vector<Shot> g_shots;
int32_t g_step = 0;
std::vector<int32_t> g_texts;

int32_t burstProc(uint32_t message, gmpADDRESS*, vekPtrInt param, vekPtrInt, gmpADDRESS*) {
  if (message != GM_BURST_SHOT.number) return 1;
  const bmngSHOT* shot = GM_BURST_SHOT.read(param);
  g_shots.push_back({g_step, shot->origin, shot->target});
  return 1;
}

using creaturetest::carProc;
using creaturetest::unitBody;

modOBJECT* boxVolume(const char* name, const BBOX& box) {
  modOBJECT* volume = modCreate(MOD_VOLUME);
  modSetName(volume, name);
  auto* v = reinterpret_cast<modVOLUME*>(volume);
  v->type = MOD_VOL_BOX;
  v->box = box;
  return volume;
}

// He stands on no level: the scene is an empty one.
class Guard : public creaturetest::CreatureTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(framework.start({.parts = Parts::kFramework | Parts::kData | Parts::kModels | Parts::kMessages,
                                 .reports = drovak::testing::Channels::kVekErrors}))
        << framework.failure();
    scene = scnCreate();
    ASSERT_NE(scene, nullptr);
    carProto = drovak::testing::addProto(scene, "car", "Car");
    guardProto = drovak::testing::addProto(scene, "guard", "Guard");
    model = modCreate(MOD_MODEL);
    modAttach(boxVolume(GUARD_VOLUME_VISIBILITY, kSeen), model);
    modAttach(boxVolume(GUARD_VOLUME_GUARD, kKeep), model);
    guardProto->model = model;
    const struct {
      const char* name;
      float length;
    } anims[GUARD_ANIMS] = {{GUARD_SEQ_KICK, 1.0f}, {GUARD_SEQ_SHOOT, 0.5f}, {GUARD_SEQ_STAND, 1.0f}};
    for (int32_t i = 0; i < GUARD_ANIMS; ++i) {
      vekStrCopy(seqs[i].name, sizeof seqs[i].name, anims[i].name);
      seqs[i].length = anims[i].length;
      seqs[i].speed = 1.0f;
    }
    burst = gmpCreateAddress(GM_ADR_BURST, 0, GMPA_INSTANCE, burstProc, 0, 0);
    ASSERT_NE(burst, nullptr);
    g_shots.clear();
    g_texts.clear();
    g_step = 0;
    gmSetGameMode(GM_MODE_SINGLE);
    gmUISERVICES ui{};
    ui.version = GM_UI_VERSION;
    ui.chatPost = [](int32_t, int32_t textId, const char*, int32_t) { g_texts.push_back(textId); };
    ASSERT_EQ(gmInstallUI(&ui), 1);
  }
  void TearDown() override {
    gmInstallUI(nullptr);
    if (guard) {
      _guardDestroy(guard);
      guard->seqs = nullptr;
      guard->seqCount = 0;
    }
    for (scnINSTANCE* o = scene->firstLive; o; o = o->next)
      if (o->classId == CAR_CLASS_ID) o->classData = nullptr;
    guardProto->model = nullptr;
    modDestroy(model);
    framework.stop(Parts::kMessages);
    scnDestroy(scene);
    gmSetGameMode(GM_MODE_DIRECT);
    framework.stop();
  }
  scnINSTANCE* addCar(const r3dV& at) {
    scnINSTANCE* o = CreatureTest::addCar(carProto, at, carKIND_PLAYER);
    carCAR_DATA* c = carOf(o);
    c->gameObject = o;
    unitBody(&c->body, at);
    o->address = gmpCreateAddress(CAR_CLASS_ID, static_cast<int32_t>(cars.size()), GMPA_INSTANCE, carProc,
                                  reinterpret_cast<vekPtrInt>(o), 0);
    gmpSetFocus(o->address, GM_FOCUS_PLAYER_CAR + 0, 0);
    return o;
  }
  guardRECORD* makeGuard() {
    guard = add(guardProto, kPost);
    guard->classId = WORLD_CLASS_GUARD;
    guard->seqs = seqs;
    guard->seqCount = GUARD_ANIMS;
    guard->address = gmpCreateAddress(WORLD_CLASS_GUARD, guards++, GMPA_INSTANCE, carProc,
                                      reinterpret_cast<vekPtrInt>(guard), 0);
    EXPECT_EQ(_guardCreate(guard), 1);
    auto* g = static_cast<guardRECORD*>(guard->classData);
    EXPECT_EQ(_guardSetup(guard, g), 1);
    return g;
  }
  void step(guardRECORD* g) {
    ++g_step;
    _guardStep(guard, g, kDt);
  }
  r3dV facing() const {
    r3dV z;
    r3dMGetZAxis(&guard->placement, &z);
    return z;
  }

  scnPROTO* carProto = nullptr;
  scnPROTO* guardProto = nullptr;
  modOBJECT* model = nullptr;
  scnINSTANCE* guard = nullptr;
  gmpADDRESS* burst = nullptr;
  int32_t guards = 0;
  scnSEQUENCE seqs[GUARD_ANIMS]{};
};

TEST_F(Guard, BurstsComeAtFifteenHundredthsThenEveryOneAndAQuarterSeconds) {
  guardRECORD* g = makeGuard();
  step(g);
  EXPECT_EQ(g->out, 0);  // no car
  // A player's car 3 to his right (+x), standing in both volumes.
  scnINSTANCE* car = addCar({13, 0, 10});
  for (int32_t i = 0; i < 200; ++i) {
    step(g);
    if (!g_shots.empty() && g_shots.back().step == g_step) {
      EXPECT_EQ(g->state, GUARD_SHOOTING) << g_step;
    }
  }
  EXPECT_EQ(g->out, 1);
  // Taken at step 2; 0.15 s is 9.6 steps: the first burst at the tenth step
  // after; then every 80 steps (1.25 s); after the third the car is let go,
  // taken again the next step and shot at ten steps later.
  ASSERT_EQ(g_shots.size(), 4u);
  const int32_t expected[4] = {2 + 10, 2 + 10 + 80, 2 + 10 + 160, 2 + 10 + 160 + 1 + 10};
  for (int32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(g_shots[k].step, expected[k]) << k;
    EXPECT_EQ(g_shots[k].target, car);
    EXPECT_FLOAT_EQ(g_shots[k].origin.x, kPost.x);
    EXPECT_FLOAT_EQ(g_shots[k].origin.y, kPost.y + GUARD_MUZZLE_HEIGHT);
    EXPECT_FLOAT_EQ(g_shots[k].origin.z, kPost.z);
  }
  // Turned from +z to the car at +x: a quarter turn at 5.625 degrees a step
  // ends within one step of it.
  EXPECT_GT(facing().x, std::cos(5.625f * R3D_DEG2RAD));
  EXPECT_EQ(g_texts.size(), 0u);  // no kick
}

TEST_F(Guard, ACarWithinPointEightIsKickedOnceAKickAndNotShot) {
  const struct {
    float distance;
    bool kicks;
  } cases[] = {{0.5f, true}, {0.79f, true}, {0.81f, false}, {1.5f, false}};
  for (const auto& c : cases) {
    g_shots.clear();
    g_texts.clear();
    guardRECORD* g = makeGuard();
    const r3dV at{kPost.x + c.distance, 0, kPost.z};
    scnINSTANCE* car = addCar(at);
    carCAR_DATA* record = carOf(car);
    std::vector<int32_t> pushes;
    for (int32_t i = 0; i < 4 * 64; ++i) {
      step(g);
      if (record->body.momentum.x != 0.0f || record->body.momentum.y != 0.0f) {
        pushes.push_back(g_step);
        EXPECT_GT(record->body.momentum.x, 0.0f);  // away from the guard
        EXPECT_GT(record->body.momentum.y, 0.0f);
        EXPECT_GT(guard->time, 0.65f);  // in the kick's window
        EXPECT_LT(guard->time, 1.0f);
      }
      unitBody(&record->body, at);
    }
    if (c.kicks) {
      EXPECT_EQ(g->state, GUARD_KICKING) << c.distance;
      EXPECT_TRUE(g_shots.empty()) << c.distance;
      // A push in each second of kicking (the kick's loop), 0.5 s apart at least.
      EXPECT_GE(pushes.size(), 3u) << c.distance;
      EXPECT_LE(pushes.size(), 4u) << c.distance;
      for (size_t k = 1; k < pushes.size(); ++k) EXPECT_GE(pushes[k] - pushes[k - 1], 32) << c.distance;
      EXPECT_EQ(g_texts.size(), pushes.size());
      if (!g_texts.empty()) {
        EXPECT_EQ(g_texts[0], DROVAK_TEXT_PEOPLE_HIT);
      }
    } else {
      EXPECT_TRUE(pushes.empty()) << c.distance;
      EXPECT_EQ(g_shots.size(), 4u) << c.distance;  // 12, 92, 172 and 183 of 256
    }
    // Cleared for the next case.
    _guardDestroy(guard);
    guard->seqs = nullptr;
    guard->seqCount = 0;
    guard = nullptr;
    car->classData = nullptr;
    car->classId = 0;
    car->placement.m[12] = 100.0f;
    g_step = 0;
  }
}

TEST_F(Guard, ACarOutsideTheGuardVolumeOnlyBringsHimOut) {
  guardRECORD* g = makeGuard();
  scnINSTANCE* car = addCar({2, 0, 10});  // seen, not held
  for (int32_t i = 0; i < 128; ++i) step(g);
  EXPECT_EQ(g->out, 1);
  EXPECT_TRUE(g_shots.empty());
  EXPECT_EQ(g->anim, 2);                 // stand
  EXPECT_NEAR(facing().z, 1.0f, 1e-5f);  // not turned to the car
  int32_t count = 0;
  carCOLL_SPHERE spheres[OCOL_MAX_SPHERES];
  guardGetSpheres(guard, &count, spheres);
  ASSERT_EQ(count, 2);
  EXPECT_FLOAT_EQ(spheres[0].y, kPost.y);
  EXPECT_FLOAT_EQ(spheres[1].y, kPost.y + GUARD_SPHERE_RADIUS);
  EXPECT_EQ(_guardAIReady(guard->address), 0);  // out: the emulation waits
  // Gone: hidden, no spheres, the emulation may act.
  car->placement.m[12] = 100.0f;
  step(g);
  EXPECT_EQ(g->out, 0);
  guardGetSpheres(guard, &count, spheres);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(_guardAIReady(guard->address), 1);
}

TEST_F(Guard, PrototypesWithoutTheirVolumesAreRefused) {
  guardProto->model = nullptr;
  scnINSTANCE* o = add(guardProto, kPost);
  EXPECT_EQ(_guardCreate(o), 0);
  modOBJECT* bare = modCreate(MOD_MODEL);
  modAttach(boxVolume(GUARD_VOLUME_VISIBILITY, kSeen), bare);
  guardProto->model = bare;
  EXPECT_EQ(_guardCreate(o), 0);
  EXPECT_EQ(o->classData, nullptr);
  const auto& errors = framework.reports.errors;
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("Guard_Man: visibility volume not found"), std::string::npos);
  EXPECT_NE(errors[1].find("Guard_Man: guard volume not found"), std::string::npos);
  guardProto->model = model;
  modDestroy(bare);
}

}  // namespace
