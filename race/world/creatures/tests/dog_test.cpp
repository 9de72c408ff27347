// The dog with a fixed step over a floor built in code: the chase point in
// the cone ahead of the car, clamped between the near and far distances;
// the turn input's targets and its limit of 6 a second; out at home when a
// player's car comes near (not for an AI car), the run to the chase point,
// the attack for TimeAttack and the new chase point after it; hidden at a
// restart; its channel's growl and the yelp after a hit; its body spheres
// in the collisions, where running into its head posts text 20109 once in
// 5 s; prototypes without the attack volume or a body object are refused;
// in a network race the host's snapshots and a client's dog shown from them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cars/car.h"
#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/cdt/cdt.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "engine/vis/vis.h"
#include "game/gm.h"
#include "game/gm_tables.h"
#include "math/dynamics/r3ddyn.h"
#include "math/r3d.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "modeldb/mod_kinds2.h"
#include "race/race.h"
#include "race/race_net.h"
#include "race/world/collisions/ocol.h"
#include "race/world/creatures/creatures_testface.h"
#include "race/world/creatures/dogguard_local.h"
#include "race/world/creatures/tests/creature_fixture.h"
#include "services/sound/snm.h"
#include "testing/framework.h"
#include "testing/gnetfake.h"
#include "testing/level.h"
#include "testing/scratch.h"
#include "testing/soundrig.h"

namespace {

using drovak::testing::Parts;

constexpr float kDt = 0.05f;
// A cone of 30 degrees, the chase point 1 to 2 (slow) or 6 (fast) from the
// car, reached within 0.3, attacks of 1 s, the run animation at speed 1.
const dogSETTINGS kTuning{30.0f, 1.0f, 2.0f, 6.0f, 0.3f, 1.0f, 1.0f};
const r3dV kHome{10, 0, 16};
// The body objects around the dog's origin, in DOG_BODY's order: the paws
// low, the head high and ahead.
const r3dV kBody[DOG_BODY_PARTS] = {
    {-0.15f, 0.2f, 0.3f}, {0.15f, 0.2f, 0.3f}, {-0.15f, 0.2f, -0.3f}, {0.15f, 0.2f, -0.3f}, {0, 0.45f, 0.55f}};

std::vector<std::string> g_texts;

// The cars' one sphere: radius 0.3 at the car.
void carSphere(scnINSTANCE* object, int32_t* count, carCOLL_SPHERE* out) {
  out[0] = {object->placement.m[12], object->placement.m[13], object->placement.m[14], 0.3f};
  *count = 1;
}

using creaturetest::carProc;
using creaturetest::unitBody;

class Dog : public creaturetest::CreatureTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startLevel(Parts::kMessages, 2.0f));
    carProto = drovak::testing::addProto(scene, "car", "Car");
    dogProto = drovak::testing::addProto(scene, "dog", "Dog");
    for (int32_t i = 0; i < DOG_BODY_PARTS; ++i) {
      objINSTANCE* part = objCreate();
      vekStrCopy(part->name, sizeof part->name, DOG_BODY[i]);
      part->local = r3dMIdentity;
      r3dMTranslate(&part->local, kBody[i].x, kBody[i].y, kBody[i].z, R3D_SET);
      objAttach(dogProto->tree, part);
    }
    model = modCreate(MOD_MODEL);
    modOBJECT* volume = modCreate(MOD_VOLUME);
    modSetName(volume, DOG_VOLUME);
    auto* v = reinterpret_cast<modVOLUME*>(volume);
    v->type = MOD_VOL_BOX;
    v->box = {0, -1, 0, 20, 3, 20};
    modAttach(volume, model);
    dogProto->model = model;
    const char* names[DOG_ANIMS] = {DOG_SEQ_RUN, DOG_SEQ_STAND, DOG_SEQ_ATTACK};
    nameSeqs(seqs, names, DOG_ANIMS);
    saved = *_dogGetSettings();
    gmSetGameMode(GM_MODE_SINGLE);
    g_texts.clear();
    gmUISERVICES ui{};
    ui.version = GM_UI_VERSION;
    ui.chatPost = [](int32_t kind, int32_t textId, const char*, int32_t) {
      g_texts.push_back(std::to_string(kind) + ":" + std::to_string(textId));
    };
    ASSERT_EQ(gmInstallUI(&ui), 1);
  }
  void TearDown() override {
    _dogSetSettings(saved);
    ocolReset();
    ocolSetClass(CAR_CLASS_ID, nullptr);
    ocolSetClass(WORLD_CLASS_DOG, nullptr);
    gmInstallUI(nullptr);
    while (gmCameraGetCount() > 0) gmCameraDestroy(gmCameraGet(gmCameraGetCount() - 1));
    if (dog) {
      dog->sound[0] = nullptr;
      _dogDestroy(dog);
      dog->seqs = nullptr;
      dog->seqCount = 0;
    }
    dogProto->model = nullptr;
    modDestroy(model);
    framework.stop(Parts::kMessages);
    gmSetGameMode(GM_MODE_DIRECT);
    stopLevel();
  }
  scnINSTANCE* addCar(const r3dV& at, int32_t kind = carKIND_PLAYER) {
    scnINSTANCE* o = CreatureTest::addCar(carProto, at, kind);
    carCAR_DATA* c = carOf(o);
    c->gameObject = o;
    unitBody(&c->body, at);
    for (float& t : c->worldContactTimers) t = 10.0f;
    const int32_t number = static_cast<int32_t>(cars.size()) - 1;
    o->number = number;
    o->address = gmpCreateAddress(CAR_CLASS_ID, number, GMPA_INSTANCE, carProc, reinterpret_cast<vekPtrInt>(o), 0);
    return o;
  }
  // A dog at home facing -z (toward the cars below), set up.
  dogRECORD* makeDog() {
    dog = add(dogProto, kHome, {0, 0, -1});
    dog->classId = WORLD_CLASS_DOG;
    dog->seqs = seqs;
    dog->seqCount = DOG_ANIMS;
    EXPECT_EQ(_dogCreate(dog), 1);
    auto* d = static_cast<dogRECORD*>(dog->classData);
    EXPECT_EQ(_dogSetup(scene, dog, d), 1);
    _dogSetSettings(kTuning);  // the set-up read the (empty) section
    return d;
  }
  void steps(dogRECORD* d, int32_t n) {
    for (int32_t i = 0; i < n; ++i) _dogStep(scene, dog, d, kDt);
  }
  r3dV pos() const { return posOf(dog); }

  scnPROTO* carProto = nullptr;
  scnPROTO* dogProto = nullptr;
  modOBJECT* model = nullptr;
  scnINSTANCE* dog = nullptr;
  scnSEQUENCE seqs[DOG_ANIMS]{};
  dogSETTINGS saved{};
};

// A car at (10, 0, 10) heading +z; the cone is 30 degrees.
TEST_F(Dog, TheChasePointLiesInTheConeAheadOfTheCarBetweenNearAndFar) {
  _dogSetSettings(kTuning);
  const float c30 = std::cos(30.0f * R3D_DEG2RAD);
  const struct {
    r3dV dog;
    float speed;
    r3dV chase;
  } cases[] = {
      {{10, 0, 13}, 0.0f, {10, 0, 12}},          // ahead, 3 off: cut to the slow far of 2
      {{10, 0, 13}, 1.0f, {10, 0, 13}},          // ahead within the fast far of 6: where it is
      {{10, 0, 10.5f}, 1.0f, {10, 0, 11}},       // too close: out to the near 1
      {{12, 0, 8}, 1.0f, {10.5f, 0, 10 + c30}},  // behind on the +x side: the cone's +x edge, 1 off
      {{7, 0, 11}, 1.0f, {9.5f, 0, 10 + c30}},   // off the cone on the -x side: its -x edge
  };
  for (const auto& c : cases) {
    dogRECORD d{};
    d.walker.position = c.dog;
    d.speed = c.speed;
    const r3dV p = _dogChasePoint(&d, {10, 0, 10}, {0, 0, 1});
    EXPECT_NEAR(p.x, c.chase.x, 1e-4f) << c.dog.x << " " << c.dog.z;
    EXPECT_NEAR(p.z, c.chase.z, 1e-4f) << c.dog.x << " " << c.dog.z;
  }
}

// The dog at the origin heading +z: the turn input's target by where the
// point lies, reached at 6 a second (0.3 a step).
TEST_F(Dog, TheTurnInputHeadsForItsTargetAtSixASecond) {
  const float s45 = std::sin(45.0f * R3D_DEG2RAD);
  const struct {
    r3dV point;
    float target;
  } cases[] = {
      {{0.02f, 0, 5}, 0.0f},                                         // straight ahead: at once 0
      {{5, 0, 5}, 0.1f + (s45 - 0.05f) * 3.0526316f},                // 45 degrees right: about 2.1
      {{-5, 0, 0.1f}, -3.0f},                                        // nearly square left: capped at 3
      {{0.5f, 0, -5}, 5.0f - 2.0f * 0.5f / std::hypot(0.5f, 5.0f)},  // behind, a little right: nearly 5
      {{5, 0, -0.01f}, 3.0f},                                        // behind, square: 5 - 2 = 3
  };
  for (const auto& c : cases) {
    dogRECORD d{};
    d.walker.heading = {0, 0, 1};
    d.turn = 0.0f;
    float last = 0.0f;
    for (int32_t i = 1; i <= 30; ++i) {
      _dogSteer(&d, c.point, kDt);
      EXPECT_LE(std::fabs(d.turn - last), 6.0f * kDt + 1e-5f) << c.point.x << " step " << i;
      last = d.turn;
      if (c.target != 0.0f && i == 1) {
        EXPECT_NEAR(d.turn, std::copysign(0.3f, c.target), 1e-5f) << c.point.x;
      }
    }
    EXPECT_NEAR(d.turn, c.target, 1e-3f) << c.point.x << " " << c.point.z;
  }
  // Already turning hard left, a point behind on the right: back through 0
  // at 0.3 a step.
  dogRECORD d{};
  d.walker.heading = {0, 0, 1};
  d.turn = -3.0f;
  _dogSteer(&d, {0.5f, 0, -5}, kDt);
  EXPECT_NEAR(d.turn, -2.7f, 1e-5f);
}

TEST_F(Dog, APlayersCarNearHomeBringsItOutToChaseAndAttackThenAGoneCarHidesIt) {
  dogRECORD* d = makeDog();
  steps(d, 2);
  EXPECT_EQ(d->out, 0);  // no car
  scnINSTANCE* ai = addCar({10, 0, 10}, carKIND_AI);
  steps(d, 2);
  EXPECT_EQ(d->out, 0);  // an AI car does not wake the tracker
  ai->placement.m[12] = 40.0f;
  // A player's car 6 below home, standing, heading +z (at the dog).
  scnINSTANCE* car = addCar({10, 0, 10});
  steps(d, 1);
  ASSERT_EQ(d->out, 1);
  EXPECT_NEAR(pos().x, kHome.x, 1e-4f);  // out at home, on the floor
  EXPECT_NEAR(pos().z, kHome.z, 1e-4f);
  EXPECT_NEAR(pos().y, 0.0f, 0.02f);
  // It runs to the chase point: the car stands, so the far distance shrinks
  // only while it attacks; it arrives within RadReach of a point 1..6 ahead.
  int32_t n = 0;
  while (d->state != DOG_ATTACK && n < 400) {
    steps(d, 1);
    ++n;
    if (d->state == DOG_RUN) {
      EXPECT_EQ(d->forward, 1.0f);
    }
  }
  ASSERT_EQ(d->state, DOG_ATTACK) << n;
  const r3dV at = pos();
  const float off = std::hypot(at.x - 10.0f, at.z - 10.0f);
  EXPECT_GE(off, kTuning.radNear - kTuning.radReach);
  EXPECT_LE(off, kTuning.radFarFar + kTuning.radReach);
  EXPECT_GT(at.z, 10.0f);  // ahead of the car
  EXPECT_EQ(d->anim, 2);   // attack
  // It attacks for TimeAttack (20 steps), facing the car; the slow car
  // lets the speed factor fall, so the next chase point is nearer.
  const float speed = d->speed;
  steps(d, 20);
  EXPECT_EQ(d->state, DOG_ATTACK);
  EXPECT_LT(d->speed, speed);
  r3dV z;
  r3dMGetZAxis(&dog->placement, &z);
  EXPECT_LT(z.z, -0.9f);  // facing the car
  n = 0;
  while (d->state == DOG_ATTACK && n < 100) {
    steps(d, 1);
    ++n;
  }
  EXPECT_LE(n, 2);               // re-placed once the attack is over
  EXPECT_EQ(d->state, DOG_RUN);  // toward a nearer point
  // The car leaves: hidden.
  car->placement.m[12] = 40.0f;
  steps(d, 1);
  EXPECT_EQ(d->out, 0);
}

TEST_F(Dog, ARestartHidesItAndItComesOutAtHomeAgainTheEmulationActsOnlyWhileItHides) {
  dogRECORD* d = makeDog();
  addCar({10, 0, 10});
  steps(d, 30);
  ASSERT_EQ(d->out, 1);
  ASSERT_GT(std::hypot(pos().x - kHome.x, pos().z - kHome.z), 0.5f);
  // The AI emulation acts only while the dog hides.
  gmpADDRESS self{};
  self.userData = reinterpret_cast<vekPtrInt>(dog);
  EXPECT_EQ(_dogAIReady(&self), 0);
  EXPECT_EQ(dogHandlerCB(GM_RACE_RESTART, nullptr, 0, reinterpret_cast<intptr_t>(dog), &self), 1);
  EXPECT_EQ(d->out, 0);
  EXPECT_EQ(_dogAIReady(&self), 1);
  steps(d, 1);
  EXPECT_EQ(d->out, 1);
  EXPECT_NEAR(pos().x, kHome.x, 1e-4f);
  EXPECT_NEAR(pos().z, kHome.z, 1e-4f);
}

// The channel over the sound manager on the recording device.
TEST_F(Dog, ItsChannelGrowlsWhileItAttacksAndYelpsAfterAHit) {
  drovak::testing::SoundRig sound;
  ASSERT_TRUE(sound.start(drovak::testing::scratchDir("dog_sounds")));
  modOBJECT* node = modCreate(MOD_SNDCHANNEL);
  modSetName(node, "dog_voice");
  for (const char* file : {"dog_growl", "dog_yelp"}) {
    modOBJECT* s = modCreate(MOD_SOUND);
    modSetName(s, file);
    modAttach(s, node);
    ASSERT_TRUE(sound.addSound(file));
  }
  snmCHANNEL* channel = snmChannelCreate(node);
  ASSERT_NE(channel, nullptr);
  dogRECORD* d = makeDog();
  dog->sound[0] = channel;
  addCar({10, 0, 10});
  steps(d, 1);
  EXPECT_EQ(snmChannelGetCurrent(channel), -1);  // out, not attacking
  int32_t n = 0;
  while (d->anim != 2 && n < 400) {
    steps(d, 1);
    ++n;
  }
  ASSERT_EQ(d->anim, 2);
  EXPECT_EQ(snmChannelGetCurrent(channel), DOG_SOUND_ATTACK);
  dogSetHit(dog);
  steps(d, 1);
  EXPECT_EQ(snmChannelGetCurrent(channel), DOG_SOUND_YELP);  // during the attack too
  EXPECT_EQ(d->hit, 0);
  dog->sound[0] = nullptr;
  snmChannelDelete(channel, 0);
  modDestroy(node);
  sound.stop();
}

// In the collisions: no spheres while hidden; out, five at the body
// objects; a player's car driven into the head at 20 km/h for 6 s makes it
// yelp every touch and posts the dog's text at the first touch and again
// once 5 s have passed.
TEST_F(Dog, RunningIntoItsHeadPostsTheTextOnceInFiveSeconds) {
  dogInstall();
  ocolCLASSHOOKS carHooks{};
  carHooks.spheres = carSphere;
  ASSERT_EQ(ocolSetClass(CAR_CLASS_ID, &carHooks), 1);
  dogRECORD* d = makeDog();
  steps(d, 1);  // placed, hidden
  int32_t count = -1;
  carCOLL_SPHERE spheres[OCOL_MAX_SPHERES];
  dogGetSpheres(dog, &count, spheres);
  EXPECT_EQ(count, 0);
  d->out = 1;
  dogGetSpheres(dog, &count, spheres);
  ASSERT_EQ(count, DOG_BODY_PARTS);
  for (int32_t i = 0; i < DOG_BODY_PARTS; ++i) {
    // The dog faces -z: its local x and z are the world's turned half round.
    EXPECT_NEAR(spheres[i].x, kHome.x - kBody[i].x, 1e-4f) << i;
    EXPECT_NEAR(spheres[i].y, kHome.y + kBody[i].y, 1e-4f) << i;
    EXPECT_NEAR(spheres[i].z, kHome.z - kBody[i].z, 1e-4f) << i;
    EXPECT_EQ(spheres[i].radius, DOG_SPHERE_RADIUS);
  }
  // A car in front of the head, touching it only.
  const r3dV head{spheres[OCOL_DOG_HEAD_SPHERE].x, spheres[OCOL_DOG_HEAD_SPHERE].y,
                  spheres[OCOL_DOG_HEAD_SPHERE].z};
  const r3dV at{head.x, head.y, head.z - 0.4f};
  scnINSTANCE* car = addCar(at);
  gmpSetFocus(car->address, GM_FOCUS_PLAYER_CAR + 0, 0);
  gmCAMERA* camera = gmCameraCreate(0, 0, 640, 480, 0);
  ASSERT_NE(camera, nullptr);
  camera->camera.matrix.m[12] = kHome.x;  // the collisions look near a camera only
  camera->camera.matrix.m[14] = kHome.z;
  ASSERT_EQ(ocolInitScene(scene), 1);
  carCAR_DATA* c = carOf(car);
  std::vector<int32_t> textFrames;
  int32_t hits = 0;
  for (int32_t frame = 0; frame < 120; ++frame) {
    unitBody(&c->body, at);
    c->body.momentum = {0, 0, 20.0f / 3.6f};
    rbIntegrate(&c->body, 0.0f);
    car->placement.m[12] = at.x, car->placement.m[13] = at.y, car->placement.m[14] = at.z;
    const size_t before = g_texts.size();
    ocolProcessFrame(kDt);
    if (g_texts.size() > before) textFrames.push_back(frame);
    hits += d->hit;
    d->hit = 0;
    for (float& t : c->worldContactTimers) t += kDt;  // the car step's count
  }
  EXPECT_EQ(hits, 120);
  ASSERT_EQ(textFrames.size(), 2u);
  EXPECT_EQ(g_texts[0], std::to_string(OCOL_CHAT_RACE) + ":" + std::to_string(OCOL_TEXT_DOG));
  EXPECT_EQ(textFrames[0], 0);
  // Again at the first frame whose timer is past 5 s: 101 steps of 0.05.
  EXPECT_NEAR(textFrames[1], 101, 1);
}

// The AI emulation's check of a far AI car: within 3.5 of the dog, at
// least 20 s of race clock after that car's last bite, at its ProbAccum
// chance (100 here); the notice posts the dog's text.
TEST_F(Dog, TheEmulationBitesAnAICarWithinReachOnceInTwentySeconds) {
  vekCfgAddSection(VEKCFG_SESSION, "AIEmu");
  vekCfgAddInt(VEKCFG_SESSION, "AIEmu", "ProbAccum1");
  vekCfgSetInt(VEKCFG_SESSION, "AIEmu", "ProbAccum1", 100);
  gmAIEmuProc(GMP_INIT_MAP, nullptr, 0, 0, nullptr);
  ASSERT_EQ(netAnimClockStart(), 1);
  netAnimClockReset();
  netAnimClockUpdate(25.0f);
  makeDog();
  gmpADDRESS self{};
  self.userData = reinterpret_cast<vekPtrInt>(dog);
  scnINSTANCE* near = addCar({kHome.x + 3.0f, 0, kHome.z}, carKIND_AI);
  scnINSTANCE* far = addCar({kHome.x + 3.6f, 0, kHome.z}, carKIND_AI);
  scnINSTANCE* player = addCar({kHome.x, 0, kHome.z + 1.0f});
  EXPECT_EQ(_dogAICheck(&self, far), 0);
  EXPECT_EQ(_dogAICheck(&self, player), 0);  // players meet the dog itself
  EXPECT_EQ(_dogAICheck(&self, near), 1);
  EXPECT_EQ(carOf(near)->world.dogIncident, 25.0f);
  netAnimClockUpdate(19.0f);  // 44: 19 s after the bite
  EXPECT_EQ(_dogAICheck(&self, near), 0);
  netAnimClockUpdate(1.0f);  // 45: 20 s
  EXPECT_EQ(_dogAICheck(&self, near), 1);
  _dogAINotify(&self, near);
  ASSERT_EQ(g_texts.size(), 1u);
  EXPECT_EQ(g_texts[0], std::to_string(OCOL_CHAT_RACE) + ":" + std::to_string(OCOL_TEXT_DOG));
  netAnimClockStop();
  gmAIEmuProc(GMP_TERM_MAP, nullptr, 0, 0, nullptr);
}

// In a network race the host sends what its dog does, once and guaranteed
// while it hides; a client's dog is out only while the newest snapshot says
// so, and is shown where the host's was four snapshots before the newest.
TEST_F(Dog, InANetworkRaceAClientsDogFollowsTheHosts) {
  static int host, client;
  drovak::testing::GnetFake net;
  net.host = &host;
  net.bpsLevel = 2;
  ASSERT_TRUE(net.install());
  dogInstall();  // its codec among the rest
  const float savedStep = gmpElapsedTime;
  gmpElapsedTime = kDt;
  gmSetGameMode(GM_MODE_NET_SERVER);
  dogRECORD* d = makeDog();
  dog->address = gmpCreateAddress(WORLD_CLASS_DOG, 0, GMPA_INSTANCE, carProc, reinterpret_cast<vekPtrInt>(dog), 0);
  netANIMDESC desc{};
  netAnimGetDesc(dog, &desc);
  ASSERT_EQ(netAnimGetState(dog), &d->net);
  EXPECT_EQ(desc.sendRate, 10);
  EXPECT_EQ(desc.receivedSize, NET_SNAP_HEADER + NET_CHAR_PAYLOAD);
  ASSERT_EQ(netAnimInit(dog, &d->net, &desc), 1);
  netAnimProc(GMP_INIT, 0, dog, &d->net);
  const auto frame = [&] {
    steps(d, 1);
    netAnimProc(GMP_TIMER, 0, dog, &d->net);
  };
  frame();
  frame();  // no car: hidden
  std::vector<drovak::testing::GnetFake::Item> items = net.itemsOf(dog->address);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].guaranteed, 1);
  EXPECT_EQ(items[0].data[4], NET_SNAP_IDLE);
  addCar({10, 0, 10});
  for (int32_t i = 0; i < 10; ++i) frame();
  ASSERT_EQ(d->out, 1);
  items = net.itemsOf(dog->address);
  ASSERT_EQ(items.size(), 11u);
  EXPECT_EQ(items.back().guaranteed, 0);
  ASSERT_EQ(items.back().data.size(), static_cast<size_t>(NET_SNAP_HEADER + NET_CHAR_PAYLOAD));
  netCHARSTATE last{};
  ASSERT_EQ(netCharDecode(items.back().data.data() + NET_SNAP_HEADER, NET_CHAR_PAYLOAD, DOG_ANIMS, &last), 1);
  EXPECT_NEAR(last.position.x, pos().x, 0.01f);
  EXPECT_NEAR(last.position.z, pos().z, 0.01f);
  EXPECT_EQ(last.seq, dog->seq);
  // The client's dog, moved away and started again: hidden until a snapshot.
  gmSetGameMode(GM_MODE_NET_CLIENT);
  ASSERT_EQ(netAnimInit(dog, &d->net, &desc), 1);
  const r3dV away{0.0f, 0.0f, 0.0f}, ahead{0.0f, 0.0f, 1.0f};
  scnSetPosHeading(dog, &away, &ahead);
  steps(d, 1);
  EXPECT_EQ(d->out, 0);
  const auto receive = [&](const std::vector<uint8_t>& bytes, const void* from) {
    const gmSERVERITEM item{static_cast<int32_t>(bytes.size()), bytes.data(), from};
    netAnimProc(GM_SERVER_PACKET, GM_SERVER_PACKET.param(&item), dog, &d->net);
  };
  for (const auto& item : items) {
    receive(item.data, &client);  // not the host's: dropped
    receive(item.data, &host);
  }
  ASSERT_EQ(d->net.ring.count, 11);
  steps(d, 1);
  EXPECT_EQ(d->out, 1);
  const float target = netSnapRingTime(&d->net.ring, 11 - 1 - NET_CHAR_DEPTH);
  d->net.ring.clock = target - kDt;
  netAnimProc(GMP_TIMER, 0, dog, &d->net);
  netCHARSTATE shown{};
  ASSERT_EQ(netCharDecode(items[6].data.data() + NET_SNAP_HEADER, NET_CHAR_PAYLOAD, DOG_ANIMS, &shown), 1);
  EXPECT_NEAR(pos().x, shown.position.x, 0.05f);
  EXPECT_NEAR(pos().z, shown.position.z, 0.05f);
  EXPECT_EQ(dog->seq, shown.seq);
  // The host hides it again.
  std::vector<uint8_t> hidden = items.back().data;
  const float later = netSnapRingTime(&d->net.ring, 10) + kDt;
  std::memcpy(hidden.data(), &later, sizeof later);
  hidden[4] = NET_SNAP_IDLE;
  receive(hidden, &host);
  steps(d, 1);
  EXPECT_EQ(d->out, 0);
  netAnimFree(&d->net);
  netAnimClearClass(WORLD_CLASS_DOG);
  gmpElapsedTime = savedStep;
}

TEST_F(Dog, PrototypesWithoutTheAttackVolumeOrABodyObjectAreRefused) {
  dogProto->model = nullptr;
  scnINSTANCE* o = add(dogProto, kHome);
  EXPECT_EQ(_dogCreate(o), 0);
  EXPECT_EQ(o->classData, nullptr);
  dogProto->model = model;
  objINSTANCE* head = objFindNameAll(o->tree, "HEAD");
  ASSERT_NE(head, nullptr);
  head->name[0] = 'X';
  EXPECT_EQ(_dogCreate(o), 0);
  EXPECT_EQ(o->classData, nullptr);
  const auto& errors = framework.reports.errors;
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("dog: attack volume not found"), std::string::npos);
  EXPECT_NE(errors[1].find("HEAD"), std::string::npos);
  head->name[0] = 'H';
  EXPECT_EQ(_dogCreate(o), 1);
  _dogDestroy(o);
}

}  // namespace
