// The world-object collisions with a fixed step: the table in order, the
// culls (camera reach, pairs in the table, centre distance) and the
// candidates' order, the player's car first, the demo race's wider reach,
// the pre-checks, the object limit; the responses that reach the classes'
// recording sinks (knocks, squashes, hits), bonuses and hit windows, the
// stone's push by a road car and the energy guard of push-outs with stones;
// in a network race a car's stone contact handed to the stone class.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cars/car.h"
#include "core/messages/gmp.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "game/gm.h"
#include "game/gm_tables.h"
#include "math/dynamics/r3ddyn.h"
#include "math/r3d.h"
#include "math/r3dvalue.h"
#include "race/world/collisions/ocol_local.h"
#include "race/world/collisions/ocol_testface.h"
#include "testing/framework.h"
#include "testing/level.h"

namespace {

using r3dval::len2;

using drovak::testing::Framework;
using drovak::testing::Parts;

// Each object's spheres: radius and offsets from its placement.
struct Spheres {
  std::vector<carCOLL_SPHERE> local;
};
std::vector<std::pair<scnINSTANCE*, Spheres>> g_spheres;

void spheresOf(scnINSTANCE* object, int32_t* count, carCOLL_SPHERE* out) {
  *count = 0;
  for (auto& [o, s] : g_spheres)
    if (o == object)
      for (const carCOLL_SPHERE& c : s.local)
        out[(*count)++] = {c.x + object->placement.m[12], c.y + object->placement.m[13],
                           c.z + object->placement.m[14], c.radius};
}

// What reached the classes and the responses.
struct Call {
  std::string what;
  scnINSTANCE* a;
  scnINSTANCE* b;
  int32_t i, j;
};
std::vector<Call> g_calls;
RigidBody g_stoneBodies[OCOL_MAX_OBJECTS + 1];
std::vector<scnINSTANCE*> g_stones;

int32_t recordResponse(scnINSTANCE* a, scnINSTANCE* b, int32_t i, int32_t j, const carCOLL_SPHERE*,
                       const carCOLL_SPHERE*, const r3dV*, const r3dV*) {
  g_calls.push_back({"response", a, b, i, j});
  return 1;
}

RigidBody* stoneBody(scnINSTANCE* o) {
  for (size_t k = 0; k < g_stones.size(); k++)
    if (g_stones[k] == o) return &g_stoneBodies[k];
  return nullptr;
}

void unitBody(RigidBody* b, r3dV at, float mass = 1.0f) {
  *b = RigidBody{};
  b->mass = mass;
  b->invMass = 1.0f / mass;
  for (int k = 0; k < 4; k++) b->inertia.m[k * 5] = b->invInertia.m[k * 5] = 1.0f;
  b->orientation = {1, 0, 0, 0};
  b->position = at;
  rbIntegrate(b, 0.0f);
}

class OcolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(framework.start({.parts = Parts::kFramework | Parts::kData | Parts::kModels | Parts::kMessages,
                                 .reports = drovak::testing::Channels::kVekErrors}))
        << framework.failure();
    scene = scnCreate();
    ASSERT_NE(scene, nullptr);
    proto = drovak::testing::addProto(scene, "thing", "Thing");
    ASSERT_NE(gmCameraCreate(0, 0, 640, 480, 0), nullptr);
    g_spheres.clear();
    g_calls.clear();
    g_stones.clear();
    gmRaceFlags = 0;
    gmSetGameMode(GM_MODE_SINGLE);
    ocolCLASSHOOKS hooks{};
    hooks.spheres = spheresOf;
    for (uint32_t id : {CAR_CLASS_ID, WORLD_CLASS_PEOPLE, WORLD_CLASS_CRAB, WORLD_CLASS_SPIDER, WORLD_CLASS_DOG})
      ASSERT_EQ(ocolSetClass(id, &hooks), 1);
    hooks.body = stoneBody;
    hooks.setHit = [](scnINSTANCE* o) { g_calls.push_back({"stoneHit", o, nullptr, 0, 0}); };
    hooks.bodyRestored = [](scnINSTANCE* o) { g_calls.push_back({"stoneRestored", o, nullptr, 0, 0}); };
    ASSERT_EQ(ocolSetClass(WORLD_CLASS_STONE, &hooks), 1);
    hooks = ocolCLASSHOOKS{};
    hooks.spheres = spheresOf;
    hooks.knockDown = [](scnINSTANCE* o, scnINSTANCE* car, const r3dV*) {
      g_calls.push_back({"knockDown", o, car, 0, 0});
      return 1;
    };
    ASSERT_EQ(ocolSetClass(WORLD_CLASS_PEOPLE, &hooks), 1);
    hooks = ocolCLASSHOOKS{};
    hooks.spheres = spheresOf;
    hooks.squash = [](scnINSTANCE* o) { g_calls.push_back({"squash", o, nullptr, 0, 0}); };
    ASSERT_EQ(ocolSetClass(WORLD_CLASS_SPIDER, &hooks), 1);
    hooks.squash = nullptr;
    hooks.setHit = [](scnINSTANCE* o) { g_calls.push_back({"dogHit", o, nullptr, 0, 0}); };
    ASSERT_EQ(ocolSetClass(WORLD_CLASS_DOG, &hooks), 1);
    gmUISERVICES ui{};
    ui.version = GM_UI_VERSION;
    ui.chatPost = [](int32_t kind, int32_t textId, const char*, int32_t) {
      g_calls.push_back({"chat" + std::to_string(kind) + ":" + std::to_string(textId), nullptr, nullptr, 0, 0});
    };
    ASSERT_EQ(gmInstallUI(&ui), 1);
  }
  void TearDown() override {
    ocolReset();
    for (uint32_t id : {CAR_CLASS_ID, WORLD_CLASS_STONE, WORLD_CLASS_PEOPLE, WORLD_CLASS_CRAB, WORLD_CLASS_SPIDER,
                        WORLD_CLASS_DOG})
      ocolSetClass(id, nullptr);
    for (uint32_t a : {CAR_CLASS_ID, WORLD_CLASS_STONE})
      for (uint32_t b : {CAR_CLASS_ID, WORLD_CLASS_STONE, WORLD_CLASS_PEOPLE}) ocolSetResponse(a, b, nullptr);
    gmInstallUI(nullptr);
    for (scnINSTANCE* o = scene->firstLive; o; o = o->next) o->classData = nullptr;
    while (gmCameraGetCount() > 0) gmCameraDestroy(gmCameraGet(gmCameraGetCount() - 1));
    framework.stop(Parts::kMessages);
    scnDestroy(scene);
    gmRaceFlags = 0;
    gmSetGameMode(GM_MODE_DIRECT);
    framework.stop();
  }

  scnINSTANCE* add(uint32_t classId, r3dV at, std::vector<carCOLL_SPHERE> spheres = {{0, 0, 0, 0.3f}}) {
    scnPLACEMENT pl{};
    scnInitPlacement(nullptr, nullptr, &pl);
    scnINSTANCE* o = scnCreateInstProto(scene, proto, &pl);
    const r3dV up{0, 1, 0}, fwd{0, 0, 1};
    r3dMMakeFrame(&at, nullptr, &up, &fwd, &o->placement);
    o->classId = classId;
    g_spheres.push_back({o, Spheres{spheres}});
    if (classId == WORLD_CLASS_STONE) {
      unitBody(&g_stoneBodies[g_stones.size()], at);
      g_stones.push_back(o);
    }
    return o;
  }
  carCAR_DATA* car(scnINSTANCE* o) { return carOf(o); }
  scnINSTANCE* addCar(r3dV at, int32_t kind = carKIND_AI, int32_t number = 0) {
    scnINSTANCE* o = add(CAR_CLASS_ID, at);
    records.push_back(std::make_unique<carCAR_DATA>());
    carCAR_DATA* c = records.back().get();
    c->kind = kind;
    c->gameObject = o;
    unitBody(&c->body, at);
    for (float& t : c->worldContactTimers) t = 10.0f;
    o->classData = c;
    o->number = number;
    o->address = gmpCreateAddress(CAR_CLASS_ID, number, GMPA_INSTANCE, carProc, reinterpret_cast<vekPtrInt>(o), 0);
    return o;
  }
  void makePlayer(scnINSTANCE* o) { gmpSetFocus(o->address, GM_FOCUS_PLAYER_CAR + 0, 0); }
  static int32_t carProc(uint32_t, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*) { return 1; }

  Framework framework;
  scnSCENE* scene = nullptr;
  scnPROTO* proto = nullptr;
  std::vector<std::unique_ptr<carCAR_DATA>> records;
};

TEST_F(OcolTest, TableRegistersInOrderAndRefusesWhatItCannotTake) {
  ASSERT_EQ(ocolInitScene(scene), 1);
  EXPECT_EQ(_ocolClassCount(), OCOL_TABLE_CLASSES);
  ASSERT_EQ(_ocolPairCount(), OCOL_TABLE_PAIRS);
  const uint32_t order[OCOL_TABLE_PAIRS][2] = {
      {'$CAR', '$CAR'}, {'$CAR', 'STON'}, {'STON', 'STON'}, {'$CAR', 'PEOP'}, {'$CAR', 'GUAM'},
      {'$CAR', 'CRAB'}, {'$CAR', 'SPDR'}, {'$CAR', 'RDCR'}, {'STON', 'RDCR'}, {'$CAR', 'DOG$'}};
  for (int32_t i = 0; i < OCOL_TABLE_PAIRS; i++) {
    EXPECT_EQ(_ocolPair(i)->a->classId, order[i][0]) << i;
    EXPECT_EQ(_ocolPair(i)->b->classId, order[i][1]) << i;
  }
  // Road cars, dogs' absence aside, lent nothing: no spheres, but registered.
  int32_t n = 5;
  carCOLL_SPHERE s[OCOL_MAX_SPHERES];
  _ocolPair(7)->b->spheres(nullptr, &n, s);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(ocolRegisterPair('XXXX', CAR_CLASS_ID, nullptr, recordResponse), 0);
  EXPECT_EQ(ocolRegisterPair(CAR_CLASS_ID, CAR_CLASS_ID, nullptr, nullptr), 0);
  EXPECT_EQ(_ocolPairCount(), OCOL_TABLE_PAIRS);
  EXPECT_EQ(ocolRegisterClass('AAAA', spheresOf), 1);
  EXPECT_EQ(ocolRegisterClass('BBBB', spheresOf), 1);
  EXPECT_EQ(ocolRegisterClass('CCCC', spheresOf), 0);  // ten classes at most
  EXPECT_EQ(ocolRegisterClass('DDDD', nullptr), 0);
  EXPECT_EQ(ocolSetClass('XXXX', nullptr), 0);
}

TEST_F(OcolTest, CullsAndCandidateOrder) {
  ocolSetResponse(CAR_CLASS_ID, WORLD_CLASS_STONE, recordResponse);
  ocolSetResponse(WORLD_CLASS_STONE, WORLD_CLASS_STONE, recordResponse);
  ocolSetResponse(CAR_CLASS_ID, WORLD_CLASS_PEOPLE, recordResponse);
  // Scene order (the newest first): a stone before the car, so the pair's
  // class order puts the car first; a person beyond the camera's reach; a
  // stone 3 m off (a candidate, but its centre is out of reach); a crab,
  // which has no pair with stones.
  add(WORLD_CLASS_CRAB, {0, 0, 9.5f}, {});
  scnINSTANCE* far = add(WORLD_CLASS_STONE, {3.5f, 0, 0});
  add(WORLD_CLASS_PEOPLE, {12, 0, 0});
  scnINSTANCE* carObj = addCar({0, 0, 0});
  scnINSTANCE* stone = add(WORLD_CLASS_STONE, {0.5f, 0, 0});
  ASSERT_EQ(ocolInitScene(scene), 1);
  EXPECT_EQ(_ocolObjectCount(), 5);
  ocolProcessFrame(0.02f);
  // Near objects: stone, car, far stone, crab (the person is 12 from the camera).
  ASSERT_EQ(_ocolCandidateCount(), 4);
  const struct {
    scnINSTANCE* a;
    scnINSTANCE* b;
  } expected[] = {{carObj, stone}, {stone, far}, {carObj, far}, {carObj, nullptr}};
  for (int32_t k = 0; k < 3; k++) {
    EXPECT_EQ(_ocolCandidate(k)->a, expected[k].a) << k;
    EXPECT_EQ(_ocolCandidate(k)->b, expected[k].b) << k;
  }
  EXPECT_EQ(_ocolCandidate(3)->b->classId, WORLD_CLASS_CRAB);
  // Only the car and the first stone touch (0.5 apart, radii 0.3).
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].a, carObj);
  EXPECT_EQ(g_calls[0].b, stone);
}

TEST_F(OcolTest, PlayersCarComesFirstAndDemoWidensTheReach) {
  ocolSetResponse(CAR_CLASS_ID, CAR_CLASS_ID, recordResponse);
  scnINSTANCE* other = addCar({0, 0, 0}, carKIND_AI, 1);
  scnINSTANCE* player = addCar({0.62f, 0, 0}, carKIND_PLAYER, 0);
  makePlayer(player);
  ASSERT_EQ(ocolInitScene(scene), 1);
  ocolProcessFrame(0.02f);
  EXPECT_TRUE(g_calls.empty());      // 0.62 > 0.6
  gmRaceFlags |= GM_RACE_FLAG_DEMO;  // 0.62 < 0.66
  ocolProcessFrame(0.02f);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].a, player);
  EXPECT_EQ(g_calls[0].b, other);
}

TEST_F(OcolTest, GhostsAndNoCollisionCarsPassThrough) {
  ocolSetResponse(CAR_CLASS_ID, CAR_CLASS_ID, recordResponse);
  scnINSTANCE* ghost = addCar({0, 0, 0}, carKIND_GHOST);
  addCar({0.3f, 0, 0});
  scnINSTANCE* person = add(WORLD_CLASS_PEOPLE, {0, 0, 0.3f});
  car(ghost)->world.noCollision = 1;
  ASSERT_EQ(ocolInitScene(scene), 1);
  ocolProcessFrame(0.02f);
  // The ghost skips the other car by the pre-check and the person by its
  // no-collision flag; the AI car still knocks into the person (slowly: no
  // knock-down) and is pushed out of it.
  for (const Call& c : g_calls) EXPECT_NE(c.what, "response");
  for (const Call& c : g_calls) EXPECT_NE(c.what, "knockDown");
  EXPECT_EQ(_ocolCandidateCount(), 1);
  EXPECT_EQ(_ocolCandidate(0)->b, person);
}

TEST_F(OcolTest, OnlyAHundredObjectsTakePart) {
  for (int32_t i = 0; i < OCOL_MAX_OBJECTS + 1; i++) add(WORLD_CLASS_STONE, {float(i), 100, 0});
  ASSERT_EQ(ocolInitScene(scene), 1);
  EXPECT_EQ(ocolCollectObjects(), -1);
  EXPECT_EQ(_ocolObjectCount(), OCOL_MAX_OBJECTS);
  // The first hundred in scene order, the newest first: the first one made is left out.
  EXPECT_EQ(_ocolObject(0)->placement.m[12], float(OCOL_MAX_OBJECTS));
  EXPECT_EQ(_ocolObject(OCOL_MAX_OBJECTS - 1)->placement.m[12], 1.0f);
}

TEST_F(OcolTest, AnObjectOnItsWayOutLeavesTheList) {
  scnINSTANCE* a = add(WORLD_CLASS_STONE, {0, 0, 0});
  scnINSTANCE* b = add(WORLD_CLASS_STONE, {0.2f, 0, 0});
  add(WORLD_CLASS_ROADCAR, {0, 0, 0}, {});
  ASSERT_EQ(ocolInitScene(scene), 1);
  EXPECT_EQ(_ocolObjectCount(), 3);
  EXPECT_EQ(ocolOnInstanceGone(b), 1);
  ASSERT_EQ(_ocolObjectCount(), 2);
  EXPECT_TRUE(_ocolObject(0) != b && _ocolObject(1) != b);
  EXPECT_TRUE(_ocolObject(0) == a || _ocolObject(1) == a);
}

TEST_F(OcolTest, CarCarContactCountsAsNewOnceEveryTwoSecondsAndArmsTheHitWindow) {
  scnINSTANCE* other = addCar({0, 0, 0}, carKIND_AI, 1);
  scnINSTANCE* player = addCar({0.5f, 0, 0}, carKIND_PLAYER, 0);
  makePlayer(player);
  car(player)->body.momentum = {-1, 0, 0};
  rbIntegrate(&car(player)->body, 0.0f);
  // The opponent rides its path at sample 37; its last search ended at 5.
  carPATH path{};
  path.index = 37;
  car(other)->followed = &path;
  car(other)->onRecordedPath = 1;
  car(other)->driver.ai.startIndex = 5;
  ASSERT_EQ(ocolInitScene(scene), 1);
  ocolProcessFrame(0.02f);
  EXPECT_EQ(car(player)->worldContactTimers[CAR_WT_CAR_CONTACT], 0.0f);
  EXPECT_FLOAT_EQ(car(other)->hitMeasure[0], OCOL_HIT_WINDOW);
  EXPECT_EQ(car(other)->world.crashRequest[CAR_SOUND_CAR_CRASH], 1);
  EXPECT_EQ(car(player)->world.crashRequest[CAR_SOUND_CAR_CRASH], 1);
  // Knocked off its path, it looks for the way back from where it was.
  EXPECT_EQ(car(other)->onRecordedPath, 0);
  EXPECT_EQ(car(other)->driver.ai.startIndex, 37);
  car(other)->followed = nullptr;
  // Pushed apart: the player's car no longer moves into the other.
  EXPECT_GE(car(player)->body.velocity.x - car(other)->body.velocity.x, 0.0f);
  // A second contact 1 s later is not new: no new window.
  car(other)->hitMeasure[0] = 0.0f;
  for (float* t : {&car(player)->worldContactTimers[0], &car(other)->worldContactTimers[0]}) *t = 1.0f;
  ocolProcessFrame(0.02f);
  EXPECT_EQ(car(other)->hitMeasure[0], 0.0f);
  EXPECT_EQ(car(player)->worldContactTimers[CAR_WT_CAR_CONTACT], 1.0f);
}

TEST_F(OcolTest, FastCarKnocksAPersonDownAndEarnsTheBonusOnceInTwoSeconds) {
  scnINSTANCE* player = addCar({0, 0, 0}, carKIND_PLAYER, 0);
  makePlayer(player);
  scnINSTANCE* person = add(WORLD_CLASS_PEOPLE, {0.4f, 0, 0});
  carCAR_DATA* c = car(player);
  c->body.momentum = {20.0f / 3.6f, 0, 0};  // 20 km/h
  rbIntegrate(&c->body, 0.0f);
  c->boost.energy = 0;
  ASSERT_EQ(ocolInitScene(scene), 1);
  ocolProcessFrame(0.02f);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].what, "knockDown");
  EXPECT_EQ(g_calls[0].a, person);
  EXPECT_EQ(c->heavyHit, 1);
  EXPECT_EQ(c->boost.knockCount, 1);
  EXPECT_EQ(c->worldContactTimers[CAR_WT_PEOPLE_BONUS], 0.0f);
  EXPECT_EQ(c->world.crashRequest[CAR_SOUND_OBJECT_HIT], 1);
  // Pushed out of the person: no longer moving into it.
  EXPECT_LE(c->body.velocity.x, 0.0f + 1e-4f);
  c->body.momentum = {20.0f / 3.6f, 0, 0};
  rbIntegrate(&c->body, 0.0f);
  ocolProcessFrame(0.02f);
  EXPECT_EQ(c->boost.knockCount, 1);  // knocked again, no second bonus
  EXPECT_EQ(g_calls.size(), 2u);
}

TEST_F(OcolTest, SpiderIsSquashedAndDogHeadPostsItsTextOnceInFiveSeconds) {
  scnINSTANCE* player = addCar({0, 0, 0}, carKIND_PLAYER, 0);
  makePlayer(player);
  scnINSTANCE* spider = add(WORLD_CLASS_SPIDER, {0.4f, 0, 0});
  ASSERT_EQ(ocolInitScene(scene), 1);
  ocolProcessFrame(0.02f);
  ASSERT_FALSE(g_calls.empty());
  EXPECT_EQ(g_calls[0].what, "squash");
  EXPECT_EQ(g_calls[0].a, spider);
  // A dog whose fifth sphere touches.
  g_calls.clear();
  g_spheres.back().second.local.clear();
  std::vector<carCOLL_SPHERE> dog(5, carCOLL_SPHERE{0, 5, 0, 0.2f});
  dog[OCOL_DOG_HEAD_SPHERE] = {0, 0, 0, 0.2f};
  scnINSTANCE* d = add(WORLD_CLASS_DOG, {-0.4f, 0, 0}, dog);
  ASSERT_EQ(ocolInitScene(scene), 1);
  carCAR_DATA* c = car(player);
  for (int32_t k = 0; k < 3; k++) {
    c->body.momentum = {-20.0f / 3.6f, 0, 0};
    rbIntegrate(&c->body, 0.0f);
    c->body.position = {0, 0, 0};
    ocolProcessFrame(0.02f);
    c->worldContactTimers[CAR_WT_DOG_MESSAGE] += 1.0f;  // a second between the touches
  }
  int32_t texts = 0, hits = 0;
  for (const Call& call : g_calls) {
    texts += call.what == "chat1:" + std::to_string(OCOL_TEXT_DOG);
    hits += call.what == "dogHit" && call.a == d;
  }
  EXPECT_EQ(texts, 1);
  EXPECT_EQ(hits, 3);
}

TEST_F(OcolTest, RoadCarGivesTheStoneExactlyUnitSpeedAlongTheNormal) {
  scnINSTANCE* stone = add(WORLD_CLASS_STONE, {0, 0, 0});
  RigidBody* b = stoneBody(stone);
  unitBody(b, {0, 0, 0}, 3.0f);
  const r3dV normal{0.6f, 0, 0.8f};
  ocolStoneRoadCarResponse(stone, nullptr, 0, 0, nullptr, nullptr, nullptr, &normal);
  EXPECT_NEAR(b->velocity.x, 0.6f, 1e-6f);
  EXPECT_NEAR(b->velocity.z, 0.8f, 1e-6f);
  EXPECT_NEAR(len2(b->angularVelocity), 0.0f, 1e-12f);  // pushed at its centre
  EXPECT_EQ(g_calls.back().what, "stoneHit");
}

// The two-sided push-out kicks touching bodies apart by 0.2 even at rest:
// with a stone the energy it would add is taken back.
TEST_F(OcolTest, PushOutWithAStoneNeverAddsEnergy) {
  scnINSTANCE* a = add(WORLD_CLASS_STONE, {0, 0, 0});
  scnINSTANCE* b = add(WORLD_CLASS_STONE, {0.4f, 0, 0});
  ocolStoneStoneResponse(a, b, 0, 0, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NEAR(len2(stoneBody(a)->velocity) + len2(stoneBody(b)->velocity), 0.0f, 1e-12f);
  // Moving toward each other at 1 each: the push-out may reflect, never gain.
  unitBody(stoneBody(a), {0, 0, 0});
  unitBody(stoneBody(b), {0.4f, 0, 0});
  stoneBody(a)->momentum = {1, 0, 0};
  stoneBody(b)->momentum = {-1, 0, 0};
  rbIntegrate(stoneBody(a), 0.0f);
  rbIntegrate(stoneBody(b), 0.0f);
  ocolStoneStoneResponse(a, b, 0, 0, nullptr, nullptr, nullptr, nullptr);
  const float e = 0.5f * (len2(stoneBody(a)->velocity) + len2(stoneBody(b)->velocity));
  EXPECT_LE(e, 1.0f + 1e-5f);
  EXPECT_LT(stoneBody(a)->velocity.x, stoneBody(b)->velocity.x);  // separating
  // A state that goes non-finite is undone and the stone class told.
  unitBody(stoneBody(a), {0, 0, 0});
  unitBody(stoneBody(b), {0.4f, 0, 0});
  stoneBody(b)->invMass = INFINITY;
  const r3dV before = stoneBody(a)->position;
  g_calls.clear();
  ocolStoneStoneResponse(a, b, 0, 0, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(std::isfinite(stoneBody(b)->velocity.x));
  EXPECT_EQ(stoneBody(a)->position.x, before.x);
  int32_t restored = 0;
  for (const Call& c : g_calls) restored += c.what == "stoneRestored";
  EXPECT_EQ(restored, 2);
}

// In a network race a car's contact with a stone goes to the stone class
// after the push-out: the push the car gave, at the contact point, and
// whether this machine drives the car (the class notes or reports it);
// outside a network race nothing goes.
struct NetContact {
  scnINSTANCE* stone;
  scnINSTANCE* car;
  int32_t ownCar;
  r3dV point;
  r3dV push;
};
std::vector<NetContact> g_netContacts;
TEST_F(OcolTest, NetworkRaceStoneContactsGoToTheStoneClass) {
  ocolCLASSHOOKS hooks = *ocolGetClass(WORLD_CLASS_STONE);
  hooks.netContact = [](scnINSTANCE* stone, scnINSTANCE* car, int32_t ownCar, const r3dV* point,
                        const r3dV* push) {
    g_netContacts.push_back({stone, car, ownCar, *point, *push});
  };
  ASSERT_EQ(ocolSetClass(WORLD_CLASS_STONE, &hooks), 1);
  g_netContacts.clear();
  gmSetGameMode(GM_MODE_NET_CLIENT);
  scnINSTANCE* stone = add(WORLD_CLASS_STONE, {0.5f, 0, 0});
  stone->number = 4;
  scnINSTANCE* mine = addCar({0, 0, 0}, carKIND_PLAYER, 2);
  car(mine)->body.momentum = {3, 0, 0};
  rbIntegrate(&car(mine)->body, 0.0f);
  const r3dV before = stoneBody(stone)->momentum;
  EXPECT_EQ(ocolCarStoneResponse(mine, stone, 0, 0, nullptr, nullptr, nullptr, nullptr), 1);
  const r3dV after = stoneBody(stone)->momentum;
  ASSERT_GT(after.x, before.x);
  ASSERT_EQ(g_netContacts.size(), 1u);
  EXPECT_EQ(g_netContacts[0].stone, stone);
  EXPECT_EQ(g_netContacts[0].car, mine);
  EXPECT_EQ(g_netContacts[0].ownCar, 1);
  EXPECT_EQ(g_netContacts[0].push.x, after.x - before.x);
  EXPECT_EQ(g_netContacts[0].push.y, after.y - before.y);
  EXPECT_NEAR(g_netContacts[0].point.x, 0.25f, 1e-5f);  // the centres' midpoint
  // Another machine's car, on a client and on the host.
  scnINSTANCE* remote = addCar({1.0f, 0, 0}, carKIND_REMOTE, 3);
  ocolCarStoneResponse(remote, stone, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(g_netContacts.size(), 2u);
  EXPECT_EQ(g_netContacts[1].car, remote);
  EXPECT_EQ(g_netContacts[1].ownCar, 0);
  gmSetGameMode(GM_MODE_NET_SERVER);
  ocolCarStoneResponse(remote, stone, 0, 0, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(g_netContacts.size(), 3u);
  // Outside a network race none.
  gmSetGameMode(GM_MODE_SINGLE);
  ocolCarStoneResponse(mine, stone, 0, 0, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(g_netContacts.size(), 3u);
}

TEST(OcolContact, CentreContact) {
  r3dV p, n;
  const r3dV a{1, 2, 3}, b{1, 2, 1};
  ocolMakeCentreContact(&a, &b, &p, &n);
  EXPECT_FLOAT_EQ(p.z, 2.0f);
  EXPECT_FLOAT_EQ(n.z, 1.0f);
  ocolMakeCentreContact(&a, &a, &p, &n);
  EXPECT_FLOAT_EQ(n.x, 1.0f);
  EXPECT_FLOAT_EQ(p.y, 2.0f);
}

}  // namespace
