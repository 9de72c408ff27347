// The people class with a fixed step, on scene objects built in code: a
// walker following its path file (positions over time, the loop, the turn
// limit), the animation rules driven by request flags, the knock-down
// threshold, the kick that pushes a car and posts text 20103 to a recording
// interface table, the sole prints of a walking person, the character
// light of a person standing on a light-mapped floor, and the AI
// emulation's hooks called directly.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cars/car.h"
#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/cdt/cdt.h"
#include "engine/flare/flare.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"
#include "engine/txm/txm.h"
#include "game/gamedata.h"
#include "game/gm.h"
#include "math/r3d.h"
#include "race/race.h"
#include "race/race_net.h"
#include "race/world/creatures/creatures_local.h"
#include "race/world/creatures/creatures_testface.h"
#include "race/world/creatures/tests/creature_fixture.h"
#include "testing/framework.h"
#include "testing/level.h"
#include "testing/scratch.h"

namespace {

using drovak::testing::Parts;

constexpr float kDt = 0.05f;

struct Chat {
  int32_t kind, text;
  std::string name;
};
std::vector<Chat> g_chat;

// No level: the people walk their paths on an empty scene.
class People : public creaturetest::CreatureTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(framework.start({.parts = Parts::kFramework | Parts::kData | Parts::kMessages,
                                 .reports = drovak::testing::Channels::kVekErrors}))
        << framework.failure();
    ASSERT_EQ(txmInit(nullptr, 16), 1);
    scene = scnCreate();
    ASSERT_NE(scene, nullptr);
    proto = drovak::testing::addProto(scene, "Walker", "People");
    gmUISERVICES ui{};
    ui.version = GM_UI_VERSION;
    ui.chatPost = [](int32_t kind, int32_t text, const char* name, int32_t) {
      g_chat.push_back({kind, text, name ? name : ""});
    };
    ASSERT_EQ(gmInstallUI(&ui), 1);
    g_chat.clear();
    // The five sequences: Brosok 3 s, Pendal 1.2 s, Hurt 1.6 s.
    const float lengths[PEOP_ANIMS] = {1.0f, 1.0f, 3.0f, 1.2f, 1.6f};
    for (int32_t i = 0; i < PEOP_ANIMS; ++i) {
      vekStrCopy(seqs[i].name, sizeof seqs[i].name, _peopleAnimSet()->names[i]);
      seqs[i].length = lengths[i];
      seqs[i].speed = 1.0f;
    }
  }
  void TearDown() override {
    for (scnINSTANCE* o : people) {
      send(GMP_DESTROY, o);
      o->seqs = nullptr;
      o->seqCount = 0;
    }
    for (scnINSTANCE* o = scene->firstLive; o; o = o->next)
      if (o->classId == CAR_CLASS_ID) o->classData = nullptr;
    scnDestroy(scene);
    gmInstallUI(nullptr);
    gmSetGameMode(0);
    flareTermShine();
    txmTerm();
    framework.stop();
  }
  static int32_t send(uint32_t message, scnINSTANCE* o, intptr_t param = 0) {
    static int tag = 0;
    return peopleHandlerCB(message, nullptr, param, reinterpret_cast<intptr_t>(o),
                           reinterpret_cast<gmpADDRESS*>(&tag));
  }
  // A person with hands and the five sequences, created and its animations set up.
  std::pair<scnINSTANCE*, peopRECORD*> person(const r3dV& at, const r3dV& facing) {
    scnINSTANCE* o = add(at, facing);
    o->classId = 'PEOP';
    o->seqs = seqs;
    o->seqCount = PEOP_ANIMS;
    for (const char* hand : {PEOP_HAND_LEFT, PEOP_HAND_RIGHT}) {
      objINSTANCE* h = objCreate();
      vekStrCopy(h->name, sizeof h->name, hand);
      objAttach(o->tree, h);
    }
    EXPECT_EQ(send(GMP_CREATE, o), 1);
    auto* p = static_cast<peopRECORD*>(o->classData);
    EXPECT_EQ(_peopleInitAnims(o, p), 1);
    p->initialised = 1;
    people.push_back(o);
    return {o, p};
  }
  scnINSTANCE* car(const r3dV& at, int32_t kind, const r3dV& velocity) {
    scnINSTANCE* o = addCar(proto, at, kind);
    carCAR_DATA* c = carOf(o);
    c->gameObject = o;
    c->body.mass = c->body.invMass = 1.0f;
    c->body.inertia = c->body.invInertia = c->body.worldInvInertia = r3dMIdentity;
    c->body.orientation = {1, 0, 0, 0};
    c->body.position = at;
    c->body.velocity = c->body.momentum = velocity;
    return o;
  }
  static r3dV pos(const scnINSTANCE* o) { return posOf(o); }

  scnSEQUENCE seqs[PEOP_ANIMS]{};
  std::vector<scnINSTANCE*> people;
};

// Nine points a half second apart along +x (kept: 0, 2, ... at whole
// seconds, x = 2 t), state k.
std::string writeWalk() {
  std::vector<peopPATH_POINT> pts;
  for (int32_t k = 0; k < 9; ++k) pts.push_back({0.5f * k, {1.0f * k, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 1.0f});
  const std::string path = drovak::testing::scratchPath("walk.dat");
  EXPECT_EQ(peoplePathWrite(path.c_str(), pts.data(), 9), 1);
  return path;
}

TEST_F(People, AWalkerFollowsItsPathAndStartsOverAtTheEnd) {
  auto [o, p] = person({0, 0, 0}, {1, 0, 0});
  ASSERT_EQ(peoplePathLoadFile(writeWalk().c_str(), &p->path), 1);
  ASSERT_EQ(p->path.count, 4);  // points 0, 2, 4, 6 at 0, 1, 2, 3 s
  // x = 2 t along the path: checked every half second.
  for (int32_t i = 1; i <= 50; ++i) {
    _peopleFollowPath(o, p, kDt);
    const float t = i * kDt;
    if (i % 10 == 0) {
      EXPECT_NEAR(pos(o).x, 2.0f * t, 1e-3f) << "t " << t;
    }
  }
  EXPECT_EQ(p->pathState, 1);
  // Past 3 s the last pose is taken and the path starts over.
  PeoplePathCursor& c = p->path;
  c.time = 2.99f;
  c.index = 3;
  _peopleFollowPath(o, p, kDt);  // 3.04 s: past the end
  EXPECT_NEAR(pos(o).x, 6.0f, 1e-4f);
  EXPECT_EQ(c.index, 0);
  EXPECT_EQ(c.time, 0.0f);
  _peopleFollowPath(o, p, kDt);
  EXPECT_NEAR(pos(o).x, 2.0f * kDt, 1e-4f);  // walking from the first pose again
}

// The class's step runs a path walker's time at the cars' tuning factor
// MAX_IMPULSE/coeffPeople, a float of the tuning (1 when missing): one
// second of frames walks it 2 m along the path at 1, 1 m at 0.5, none at 0.
TEST_F(People, APathWalkersTimeRunsAtTheTuningsFactor) {
  struct Case {
    bool keyed;
    float factor, x;
  };
  const Case cases[] = {{false, 1.0f, 2.0f}, {true, 0.5f, 1.0f}, {true, 0.0f, 0.0f}};
  vekCfgAddSection(VEKCFG_SESSION, "MAX_IMPULSE");
  vekCFGVALUE* key = nullptr;
  for (const Case& c : cases) {
    if (c.keyed && !key) key = vekCfgAddFloat(VEKCFG_SESSION, "MAX_IMPULSE", "coeffPeople");
    if (key) {
      ASSERT_EQ(vekCfgSetDefaultFloat(key, c.factor), 1);
    }
    ASSERT_EQ(carInitTuning(), 1);
    EXPECT_EQ(carGetImpulseParams()->coeffPeople, c.factor);
    auto [o, p] = person({0, 0, 0}, {1, 0, 0});
    ASSERT_EQ(peoplePathLoadFile(writeWalk().c_str(), &p->path), 1);
    p->hasPath = 1;
    gmpElapsedTime = kDt;
    for (int32_t i = 0; i < 20; ++i) send(GMP_TIMER, o);
    EXPECT_NEAR(pos(o).x, c.x, 1e-3f) << "factor " << c.factor;
    carTermTuning();
  }
}

TEST_F(People, AQuarterTurnOnThePathTakesHalfASecond) {
  auto [o, p] = person({0, 0, 0}, {1, 0, 0});
  // Heading +x until 1 s, then +z: the kept points 0 (+x), 1 (+z), 2 (+z).
  std::vector<peopPATH_POINT> pts;
  for (int32_t k = 0; k < 6; ++k)
    pts.push_back({0.5f * k, {0, 0, 0}, {k < 2 ? 1.0f : 0.0f, 0, k < 2 ? 0.0f : 1.0f}, 0});
  const std::string path = drovak::testing::scratchPath("turn.dat");
  ASSERT_EQ(peoplePathWrite(path.c_str(), pts.data(), 6), 1);
  ASSERT_EQ(peoplePathLoadFile(path.c_str(), &p->path), 1);
  p->path.time = 1.0f;
  p->path.index = 1;
  // At most 180 degrees a second: after 0.25 s at most 45 degrees, after
  // 0.5 s the whole turn.
  for (int32_t i = 0; i < 5; ++i) _peopleFollowPath(o, p, kDt);
  r3dV z;
  r3dMGetZAxis(&o->placement, &z);
  EXPECT_NEAR(std::atan2(z.x, z.z) * 180.0f / 3.14159265f, 45.0f, 0.5f);
  for (int32_t i = 0; i < 5; ++i) _peopleFollowPath(o, p, kDt);
  r3dMGetZAxis(&o->placement, &z);
  EXPECT_NEAR(z.z, 1.0f, 1e-4f);
}

TEST_F(People, AnimationRulesFollowTheRequests) {
  auto [o, p] = person({0, 0, 0}, {0, 0, 1});
  EXPECT_EQ(p->anim, PEOP_ANIM_STAND);
  _peopleAnimate(o, p, PEOP_REQ_WALK, kDt);
  EXPECT_EQ(p->anim, PEOP_ANIM_WALK);
  _peopleAnimate(o, p, PEOP_REQ_THROW, kDt);
  EXPECT_EQ(p->anim, PEOP_ANIM_THROW);
  _peopleAnimate(o, p, PEOP_REQ_KICK, kDt);  // a kick during the throw is ignored
  EXPECT_EQ(p->anim, PEOP_ANIM_THROW);
  _peopleAnimate(o, p, PEOP_REQ_KNOCKED, kDt);  // hit by a car: Hurt at once
  EXPECT_EQ(p->anim, PEOP_ANIM_HURT);
  _peopleAnimate(o, p, PEOP_REQ_WALK, kDt);  // nothing interrupts Hurt
  EXPECT_EQ(p->anim, PEOP_ANIM_HURT);
  for (int32_t i = 0; i < 40 && p->anim == PEOP_ANIM_HURT; ++i) _peopleAnimate(o, p, 0, kDt);
  EXPECT_EQ(p->anim, PEOP_ANIM_STAND);  // Hurt ends in Stand
  // A carrying person is not hurt.
  p->carrying = 1;
  EXPECT_EQ(_peopleAnimFromFlags(p, PEOP_REQ_KNOCKED), PEOP_ANIM_STAND);
  EXPECT_EQ(_peopleAnimFromFlags(p, PEOP_REQ_THROW | PEOP_REQ_KICK), PEOP_ANIM_THROW);
}

TEST_F(People, ACarFasterThan15KmhKnocksAPersonDown) {
  auto [o, p] = person({0, 0, 0}, {0, 0, 1});
  const r3dV slow{14.0f / 3.6f, 0, 0}, fast{16.0f / 3.6f, 0, 0};
  EXPECT_EQ(peopleKnockDown(o, &slow), 0);
  EXPECT_EQ(p->requests, 0u);
  EXPECT_EQ(peopleKnockDown(o, &fast), 1);
  EXPECT_EQ(p->requests, PEOP_REQ_KNOCKED);
}

TEST_F(People, AFastCarComingStraightOnIsKickedAwayWithText20103) {
  gmSetGameMode(GM_MODE_SINGLE);
  auto [o, p] = person({0, 0, 0}, {0, 0, 1});
  // 2 m ahead and fast: a kick; 2 m to the side: none; slow: none.
  scnINSTANCE* side = car({2, 0, 0}, carKIND_PLAYER, {0, 0, -6});
  scnINSTANCE* slow = car({0, 0, 2}, carKIND_PLAYER, {0, 0, -3});
  scnINSTANCE* ahead = car({0, 0, 2}, carKIND_PLAYER, {0, 0, -6});
  EXPECT_EQ(peopleChooseReaction(o, side, kDt, 1), 0u);
  EXPECT_EQ(peopleChooseReaction(o, slow, kDt, 1), 0u);
  EXPECT_EQ(peopleChooseReaction(o, ahead, kDt, 1), PEOP_REQ_KICK);
  // The kick lands once the car is within 1.1 after half a second, while
  // Pendal is between 0.65 and 1.0 s in.
  scnINSTANCE* close = car({0, 0, 1.0f}, carKIND_PLAYER, {0, 0, 0});
  carCAR_DATA* record = carOf(close);
  _peopleAnimate(o, p, PEOP_REQ_KICK, 0.0f);
  ASSERT_EQ(p->anim, PEOP_ANIM_KICK);
  float timer = 0.0f;
  int32_t steps = 0;
  while (g_chat.empty() && steps < 40) {
    _peopleAnimate(o, p, 0, kDt);
    peopleKick(o, close, kDt, &timer, p->anim == PEOP_ANIM_KICK);
    ++steps;
  }
  ASSERT_EQ(g_chat.size(), 1u);
  EXPECT_EQ(g_chat[0].text, DROVAK_TEXT_PEOPLE_HIT);
  EXPECT_EQ(g_chat[0].kind, 1);
  EXPECT_GT(o->time, 0.65f);
  EXPECT_GE(steps * kDt, 0.5f);
  // Mass 1: 4 away from the person (+z), 7 up.
  EXPECT_NEAR(record->body.momentum.z, 4.0f, 1e-3f);
  EXPECT_NEAR(record->body.momentum.y, 7.0f, 1e-3f);
  EXPECT_EQ(timer, 0.0f);
}

TEST_F(People, AWalkingPersonLeavesAlternatePrintsWithTheSwitchOn) {
  ASSERT_EQ(flareInitShine(FLARE_SHINE_CLASS, FLARE_SHINE_PRIORITY), 1);
  txmCREATE sole{PEOP_TEX_SOLE, 0, 0};
  ASSERT_NE(txmCreateTexture(&sole), nullptr);
  vekCfgAddSection(VEKCFG_APP, PEOP_SOLE_VIDEO_SECTION);
  vekCfgAddInt(VEKCFG_APP, PEOP_SOLE_VIDEO_SECTION, PEOP_SOLE_VIDEO_KEY);
  vekCfgSetInt(VEKCFG_APP, PEOP_SOLE_VIDEO_SECTION, PEOP_SOLE_VIDEO_KEY, 1);
  vekCfgAddSection(VEKCFG_SESSION, PEOP_SOLE_SECTION);
  vekCfgAddInt(VEKCFG_SESSION, PEOP_SOLE_SECTION, PEOP_SOLE_KEY_DELAY);
  vekCfgSetInt(VEKCFG_SESSION, PEOP_SOLE_SECTION, PEOP_SOLE_KEY_DELAY, 50);
  auto [o, p] = person({0, 0, 0}, {1, 0, 0});
  ASSERT_EQ(peoplePathLoadFile(writeWalk().c_str(), &p->path), 1);
  ASSERT_EQ(peopleInitSoles(o, &p->soles), 1);
  ASSERT_NE(p->soles, nullptr);
  // Walking 2 s along the path at a print state: one print a half second.
  int32_t prints = 0;
  for (int32_t i = 0; i < 40; ++i) {
    _peopleFollowPath(o, p, kDt);
    prints += peopleStepSoles(p->soles, &o->placement, PEOP_REQ_WALK, p->pathState, kDt);
  }
  EXPECT_EQ(prints, 4);
  EXPECT_EQ(flareGetShine(0)->callback, _peopleSoleRight);
  EXPECT_EQ(flareGetShine(1)->callback, _peopleSoleLeft);
}

// A person set up by the class stands on a floor whose light map is 0.4
// grey. Its first step samples it; fading 2 a second from full light, it
// stops within 0.1 of 0.4 (0.48 after 0.26 s) and its tree turns that grey.
TEST_F(People, AStandingPersonTakesTheLightMapBelowIt) {
  ASSERT_EQ(cdtInit(), 1);
  scnDestroy(scene);
  scene = drovak::testing::makeLevel({drovak::testing::quadMesh({-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, {-5, 0, -5})},
                                     BBOX{-5, -1, -5, 5, 5, 5}, 1, 1, 1, drovak::testing::FaceSource::All);
  proto = drovak::testing::addProto(scene, "Walker", "People");
  const imPIXEL grey{0.4f, 0.4f, 0.4f, 1, 0};
  txmTEXTURE* map = txmCreateColorTexture("floor_lm", 2, 2, 1, PXA_FMT_ARGB8888, 0, 0, &grey);
  ASSERT_NE(map, nullptr);
  objINSTANCE* floor = scene->statics[0];
  txmTEXTURE* textures[1] = {map};
  int32_t roles[1] = {TXM_ROLE_LIGHT};
  uint16_t uvIndex[4] = {};
  r2dV uv{0.5f, 0.5f};
  objFACE& face = floor->faces[0];
  face.layerCount = face.infoCount = 1;
  face.textures = textures;
  face.roles = roles;
  face.uvs = uvIndex;
  floor->uvs = &uv;
  floor->uvCount = 1;
  vekCfgAddSection(VEKCFG_APP, PEOP_SOLE_VIDEO_SECTION);
  vekCfgAddInt(VEKCFG_APP, PEOP_SOLE_VIDEO_SECTION, PEOP_SOLE_VIDEO_KEY);
  vekCfgSetInt(VEKCFG_APP, PEOP_SOLE_VIDEO_SECTION, PEOP_SOLE_VIDEO_KEY, 0);
  auto [o, p] = person({0, 0, 0}, {1, 0, 0});
  ASSERT_EQ(send(GMP_INIT, o), 1);
  objSetColorTree(o->tree, 0xFF123456u);
  gmpElapsedTime = 0.02f;
  send(GMP_TIMER, o);
  EXPECT_EQ(o->tree->color, 0xFF000000u + 244u * 0x10101u);  // 0.96: one step of fading
  for (int32_t i = 1; i < 13; ++i) send(GMP_TIMER, o);
  EXPECT_EQ(o->tree->color, 0xFF000000u + 122u * 0x10101u);  // 0.48
  for (int32_t i = 0; i < 10; ++i) send(GMP_TIMER, o);
  EXPECT_EQ(o->tree->color, 0xFF000000u + 122u * 0x10101u);  // within the tolerance: it stays
  face.layerCount = face.infoCount = 0;
  face.textures = nullptr;
  face.roles = nullptr;
  face.uvs = nullptr;
  floor->uvs = nullptr;
  floor->uvCount = 0;
  cdtTerm();
}

// The AI emulation's hooks, called as the emulation calls them. Ready only
// while the person is idle (no racing car near). The check passes an AI car
// 3 m from the person (not one 3.6 m away, not the player's), at most once
// in 20 s of race clock, only at its ProbAccum chance (0 and 100 here) and
// only far from the cameras (DistCam 10 m); the notice posts text 20103
// with the car's name.
TEST_F(People, TheEmulationActsOnAFarAICarNearAnIdlePersonOnceInTwentySeconds) {
  gmSetGameMode(GM_MODE_SINGLE);
  vekCfgAddSection(VEKCFG_SESSION, "AIEmu");
  vekCfgAddInt(VEKCFG_SESSION, "AIEmu", "ProbAccum1");
  vekCfgSetInt(VEKCFG_SESSION, "AIEmu", "ProbAccum1", 0);
  vekCfgAddInt(VEKCFG_SESSION, "AIEmu", "DistCam");
  vekCfgSetInt(VEKCFG_SESSION, "AIEmu", "DistCam", 100);
  gmAIEmuProc(GMP_INIT_MAP, nullptr, 0, 0, nullptr);
  ASSERT_EQ(netAnimClockStart(), 1);
  netAnimClockReset();
  netAnimClockUpdate(25.0f);
  auto [o, p] = person({0, 0, 0}, {0, 0, 1});
  gmpADDRESS self{};
  self.userData = reinterpret_cast<intptr_t>(o);
  p->active = 1;
  EXPECT_EQ(_peopleAIReady(&self), 0);
  p->active = 0;
  EXPECT_EQ(_peopleAIReady(&self), 1);

  scnINSTANCE* near = car({3.0f, 0, 0}, carKIND_AI, {0, 0, 0});
  scnINSTANCE* far = car({3.6f, 0, 0}, carKIND_AI, {0, 0, 0});
  scnINSTANCE* player = car({0, 0, 1.0f}, carKIND_PLAYER, {0, 0, 0});
  vekStrCopy(near->name, sizeof near->name, "Near");
  int32_t passes = 0;
  for (int32_t i = 0; i < 100; ++i) passes += _peopleAICheck(&self, near);
  EXPECT_EQ(passes, 0);  // ProbAccum 0
  vekCfgSetInt(VEKCFG_SESSION, "AIEmu", "ProbAccum1", 100);
  gmAIEmuProc(GMP_INIT_MAP, nullptr, 0, 0, nullptr);
  // A camera 3 m from the near car: not far enough from it.
  ASSERT_NE(gmCameraCreate(0, 0, 640, 480, 0), nullptr);
  gmCameraGet(0)->camera.matrix.m[12] = 3.0f;
  gmCameraGet(0)->camera.matrix.m[14] = 3.0f;
  EXPECT_EQ(_peopleAICheck(&self, near), 0);
  gmCameraGet(0)->camera.matrix.m[14] = 50.0f;
  EXPECT_EQ(_peopleAICheck(&self, far), 0);
  EXPECT_EQ(_peopleAICheck(&self, player), 0);  // players meet the person itself
  EXPECT_EQ(_peopleAICheck(&self, near), 1);
  EXPECT_EQ(carOf(near)->world.peopleEventTime, 25.0f);
  netAnimClockUpdate(19.0f);  // 44: 19 s after the event
  EXPECT_EQ(_peopleAICheck(&self, near), 0);
  netAnimClockUpdate(1.0f);  // 45: 20 s
  EXPECT_EQ(_peopleAICheck(&self, near), 1);
  EXPECT_EQ(carOf(near)->world.peopleEventTime, 45.0f);

  _peopleAINotify(&self, near);
  ASSERT_EQ(g_chat.size(), 1u);
  EXPECT_EQ(g_chat[0].kind, 1);
  EXPECT_EQ(g_chat[0].text, DROVAK_TEXT_PEOPLE_HIT);
  EXPECT_EQ(g_chat[0].name, "Near");
  gmCameraDestroy(gmCameraGet(0));
  netAnimClockStop();
  gmAIEmuProc(GMP_TERM_MAP, nullptr, 0, 0, nullptr);
}

}  // namespace
