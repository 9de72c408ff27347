// The car sounds on the recording sound device with an injected clock, cars
// driven on the demo data's flat test level: the channels a car gets by
// type and viewport, a node of another state count left silent, the motor's
// modes from a standstill to the motor switching off, the landing hit and
// rolling state by surface kind (kinds outside the table count as none),
// the hit triggers, the voice budget by sound quality and the tunnel reverb.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cars/car_local.h"
#include "cars/tests/sfx_fixture.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/vvol/vvol.h"
#include "game/gm.h"
#include "math/r3dvalue.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "platform/sound8/sound8_fake.h"
#include "services/sound/snm.h"
#include "testing/cars/carsounds.h"
#include "testing/cars/driverig.h"
#include "testing/framework.h"
#include "testing/maprecord.h"
#include "testing/scratch.h"
#include "testing/soundrig.h"

using namespace r3dval;
using drovak::testing::carSoundAddress;
using drovak::testing::carSoundRoot;
using drovak::testing::Cue;
using drovak::testing::DriveRig;
using drovak::testing::kDriveStep;
using drovak::testing::kOnceMs;
using namespace drovak::carfx;

namespace {

constexpr uint32_t kStepMs = 20;  // kDriveStep

uint32_t g_now = 0;
uint32_t clockNow() { return g_now; }

// A channel's states frame by frame, with the repeats and idle frames left out.
std::vector<int32_t> changes(const std::vector<int32_t>& states) {
  std::vector<int32_t> out;
  for (int32_t s : states)
    if (s >= 0 && (out.empty() || out.back() != s)) out.push_back(s);
  return out;
}

class CarSound : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(framework.start(allParts())) << framework.failure();
    rig = std::make_unique<DriveRig>();
    ASSERT_TRUE(rig->ok());
    ASSERT_TRUE(sounds.start(drovak::testing::scratchDir("carsounds")));
    g_now = 1000;
    snmSetClock(clockNow);
    snmSetPause(0);
    snmSetQuality(2);
    snmUpdate(0, 0, nullptr, nullptr, 0.0f);  // starts the update's clock
    setQuality(2);
    gmpElapsedTime = kDriveStep;
    g_kind = 1;
    useNodes();
  }
  void TearDown() override {
    for (int32_t i = 0; rig && i < rig->count(); ++i) carSoundDelete(rig->car(i));
    carSoundTerm();
    if (vmng) gmpSend(vmng, GMP_TERM_MAP, 0, nullptr);
    if (level) modDestroy(level);
    sounds.stop();
    snmSetClock(nullptr);
    modSetDBRoot(nullptr);
    rig.reset();
    framework.stop();
  }
  void setQuality(int32_t q) {
    vekCfgAddSection(VEKCFG_APP, "Sound");
    vekCfgAddInt(VEKCFG_APP, "Sound", "SoundQuality")->data.i = q;
  }
  // The database root with the cars' nodes (one of another state count, or
  // missing with -1), looked up as at application start.
  void useNodes(const std::string& oddNode = "", int32_t oddStates = 0) {
    modOBJECT* root = carSoundRoot(sounds, oddNode, oddStates);
    ASSERT_NE(root, nullptr);
    modSetDBRoot(root);
    carSoundInit();
  }
  // A racing car of the lane with its address (player 0 or 1, or none) and
  // its channels.
  carCAR_DATA* addCar(const r3dV& at, int32_t player, int32_t type = carTYPE_OVERKILL) {
    // Every car of the rig drives by its cues; only the focus makes a player.
    carCAR_DATA* car = rig->addCar(carKIND_PLAYER, at, 0.0f);
    if (!car || !carSoundAddress(car->gameObject, player)) return nullptr;
    car->type = type;
    car->ready = 1;
    rig->setupOf(car)->raceState = 1;
    created = carSoundCreate(car);
    // As the map's load does after its objects made their channels.
    snmLoadAllSounds();
    return car;
  }
  // One frame as the game runs it: the physics and the budget (the class's
  // tick), each car's sounds (its timer message), then the manager's update.
  void frame(const std::vector<std::vector<Cue>>& cues = {}) {
    rig->run(1, cues);
    carSoundBudget();
    for (int32_t i = 0; i < rig->count(); ++i) carSoundFrame(rig->car(i), GMP_TIMER);
    g_now += kStepMs;
    sd8FakeAdvance(sounds.system(), kStepMs);
    snmUpdate(0, 0, nullptr, nullptr, kDriveStep);
  }
  // The channels made from a node, in the order they were made.
  static std::vector<snmCHANNEL*> channels(const std::string& node) {
    std::vector<snmCHANNEL*> out;
    for (int32_t i = 0; i < SNM_CHANNELS; ++i)
      if (snmCHANNEL* c = snmChannelGet(i); c->kind != SNM_KIND_FREE && node == c->name) out.push_back(c);
    return out;
  }
  static std::vector<std::string> allChannels() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < SNM_CHANNELS; ++i)
      if (snmCHANNEL* c = snmChannelGet(i); c->kind != SNM_KIND_FREE) out.push_back(c->name);
    return out;
  }
  static snmCHANNEL* channel(const std::string& node) {
    const std::vector<snmCHANNEL*> list = channels(node);
    return list.size() == 1 ? list[0] : nullptr;
  }
  static float speed(carCAR_DATA* car) { return carGetSpeed(car->gameObject, nullptr); }

  drovak::testing::Framework framework;
  std::unique_ptr<DriveRig> rig;
  drovak::testing::SoundRig sounds;
  gmpADDRESS* vmng = nullptr;
  modOBJECT* level = nullptr;  // the tunnel's map
  int32_t created = 0;
};

// ---- the channels ----------------------------------------------------------------

TEST_F(CarSound, ACarGetsTheNodesOfItsTypeSixForAViewportPlayerTwoForOthers) {
  struct Case {
    int32_t type, player;
    std::vector<std::string> nodes;
  } cases[] = {
      {carTYPE_OVERKILL,
       0,
       {"car_motor", "car_motor_2", "car_suspension", "car_CDT&Boost", "car_Surfaces", "car_motor_ws"}},
      {1,
       0,
       {"car_motor_b", "car_motor_b_2", "car_suspension", "car_CDT&Boost", "car_Surfaces", "car_motor_b_ws"}},
      {2,
       1,
       {"car_motor_h", "car_motor_h_2", "car_suspension", "car_CDT&Boost", "car_Surfaces", "car_motor_h_ws"}},
      {1, -1, {"carAI_motor", "carAI_Surfaces"}},
      {CAR_TYPE_COUNT, 0, {}},
  };
  float x = -8.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " player " << c.player);
    carCAR_DATA* car = addCar(V(x, kStand, kLaneZ), c.player, c.type);
    x += 2.0f;
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(created, c.type < CAR_TYPE_COUNT ? 1 : 0);
    EXPECT_EQ(allChannels(), c.nodes);
    carSoundDelete(car);
    EXPECT_TRUE(allChannels().empty());
    gmpDestroyAddress(CAR_CLASS_ID, car->gameObject->number);
  }
  EXPECT_FALSE(framework.reports.error("some car sound can't be load"));
}

TEST_F(CarSound, ANodeOfAnotherStateCountIsMadeButNeverDrivenAndAMissingOneIsReported) {
  struct Case {
    const char* node;
    int32_t states;  // -1: missing
  } cases[] = {{"car_motor", 6}, {"car_Surfaces", 17}, {"car_CDT&Boost", 6}, {"car_motor", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.node << " with " << c.states);
    useNodes(c.node, c.states);
    framework.reports.errors.clear();
    carCAR_DATA* car = addCar(V(kLaneX, kStand, kLaneZ), 0);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(channels(c.node).size(), c.states < 0 ? 0u : 1u);
    EXPECT_EQ(framework.reports.error("some car sound can't be load to memory or converted"), c.states < 0);
    // Two seconds of throttle: the motor and the rolling on the ground
    // (kind 1, state 0) play unless their node is the odd one; an object hit
    // at the start holds the motor back only for its frame, even when the
    // collision channel cannot play it.
    const std::vector<std::vector<Cue>> cues(size_t(rig->count()), {{0.0f, 100.0f, carCTL_FORW, 1.0f, 0}});
    carSoundHit(car, CAR_SOUND_HIT_OBJECT);
    std::vector<int32_t> odd, motor, rolling;
    for (int32_t f = 0; f < 100; ++f) {
      frame(cues);
      if (snmCHANNEL* o = channel(c.node)) odd.push_back(snmChannelGetCurrent(o));
      if (snmCHANNEL* m = channel("car_motor")) motor.push_back(snmChannelGetCurrent(m));
      if (snmCHANNEL* s = channel("car_Surfaces")) rolling.push_back(snmChannelGetCurrent(s));
    }
    EXPECT_GT(speed(car), 2.0f);
    EXPECT_TRUE(changes(odd).empty());
    if (std::string(c.node) != "car_motor") {
      EXPECT_EQ(changes(motor), (std::vector<int32_t>{0, 1}));
    }
    if (std::string(c.node) != "car_Surfaces") {
      EXPECT_EQ(changes(rolling), std::vector<int32_t>{0});
    }
    carSoundDelete(car);
    gmpDestroyAddress(CAR_CLASS_ID, car->gameObject->number);
  }
}

// ---- the motor -------------------------------------------------------------------

// Idle for 1 s (the mode timers run), throttle or reverse from 1 s to 2 s,
// rolling for a second, then the brake to a stop.
TEST_F(CarSound, TheMotorStartsAtOneKmhDrivesSlowsIdlesAndSwitchesOff) {
  struct Case {
    int32_t action, startState;
    float z;  // room to roll out ahead or behind
  } cases[] = {{carCTL_FORW, 0, kLaneZ}, {carCTL_BACK, 6, -kLaneZ}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startState);
    carCAR_DATA* car = addCar(V(kLaneX, kStand, c.z), 0);
    ASSERT_NE(car, nullptr);
    std::vector<std::vector<Cue>> cues(size_t(rig->count()));
    const float t0 = rig->time(), throttleFrom = t0 + 1.0f, throttleTo = t0 + 2.0f;
    cues.back() = {{throttleFrom, throttleTo, c.action, 1.0f, 0}, {t0 + 3.0f, t0 + 100.0f, carCTL_BRAKE, 1.0f, 0}};
    snmCHANNEL* motor = channel("car_motor");
    snmCHANNEL* motor2 = channel("car_motor_2");
    ASSERT_NE(motor, nullptr);
    ASSERT_NE(motor2, nullptr);
    std::vector<int32_t> states, states2;
    std::vector<float> speeds, times;
    std::vector<bool> held;
    for (int32_t f = 0; f < 15 * 50; ++f) {
      frame(cues);
      held.push_back(car->controls[c.action].flags & carCTLF_HELD);
      states.push_back(snmChannelGetCurrent(motor));
      states2.push_back(snmChannelGetCurrent(motor2));
      speeds.push_back(speed(car));
      times.push_back(rig->time() - t0);  // the end of the frame
    }
    // Nothing sounds until the car reaches 1 km/h; that frame starts it.
    size_t start = 0;
    while (start < states.size() && states[start] < 0) ++start;
    ASSERT_LT(start, states.size());
    EXPECT_EQ(states[start], c.startState);
    EXPECT_GE(speeds[start], 1.0f);
    ASSERT_GT(start, 0u);
    EXPECT_LT(speeds[start - 1], 1.0f);
    EXPECT_GT(times[start], 1.0f);
    // The next frame drives (state 1) up to the release.
    EXPECT_EQ(states[start + 1], 1);
    // Released: mode 3 for a frame fades the drive state out over 1000 ms
    // into the idle state 2, and starts the second motor in state 0 (the
    // motor time of state 1 counts as 0).
    size_t release = start;
    while (release < held.size() && held[release]) ++release;
    ASSERT_LT(release, held.size());
    ASSERT_GT(speeds[release], 5.0f);
    EXPECT_EQ(states[release - 1], 1);
    EXPECT_EQ(states2[release - 1], -1);
    EXPECT_EQ(states2[release], 0);
    size_t idle = release;
    while (idle < states.size() && states[idle] == 1) ++idle;
    ASSERT_LT(idle, states.size());
    EXPECT_EQ(states[idle], 2);
    EXPECT_NEAR(times[idle] - times[release], 1.0f, 0.041f);
    // Braked below 2 km/h the mode is 0: the second motor stops; 4 s later
    // the motor plays its switching-off state 3 once and falls silent.
    size_t slow = release;
    while (slow < speeds.size() && speeds[slow] >= 2.0f) ++slow;
    ASSERT_LT(slow, speeds.size());
    EXPECT_EQ(states2[slow], -1);
    size_t off = slow;
    while (off < states.size() && states[off] != 3) ++off;
    ASSERT_LT(off, states.size());
    EXPECT_NEAR(times[off] - times[slow], 4.0f, 0.041f);
    EXPECT_EQ(changes(std::vector<int32_t>(states.begin() + long(start), states.end())),
              (std::vector<int32_t>{c.startState, 1, 2, 3}));
    EXPECT_EQ(states.back(), -1);
    carSoundDelete(car);
    gmpDestroyAddress(CAR_CLASS_ID, car->gameObject->number);
  }
}

// ---- surfaces and hits -----------------------------------------------------------

// A jump with the throttle held: the landing is a head-on hit of the kind
// below; kinds outside 0..10 count as 0 (no states).
TEST_F(CarSound, ALandingPlaysTheHitOfItsSurfaceThenItsRollingState) {
  struct Case {
    int32_t kind;
    std::vector<int32_t> states;
  } cases[] = {{5, {4, 8, 4}}, {7, {3, 7, 3}}, {11, {}}, {-1, {}}, {0x10005, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    g_kind = c.kind;
    carPHYS_WORLD world = *carGetPhysWorld();
    world.surfaceKind = reportedKind;
    carSetPhysWorld(&world);
    carCAR_DATA* car = addCar(V(kLaneX, kStand, kLaneZ), 0);
    ASSERT_NE(car, nullptr);
    std::vector<std::vector<Cue>> cues(size_t(rig->count()));
    const float t0 = rig->time();
    cues.back() = {{t0, t0 + 1000.0f, carCTL_FORW, 1.0f, 0}, {t0 + 1.0f, t0 + 1.1f, carCTL_JUMP, 1.0f, 0}};
    snmCHANNEL* surfaces = channel("car_Surfaces");
    snmCHANNEL* suspension = channel("car_suspension");
    ASSERT_NE(surfaces, nullptr);
    std::vector<int32_t> states, springs;
    for (int32_t f = 0; f < 100; ++f) {
      frame(cues);
      states.push_back(snmChannelGetCurrent(surfaces));
      springs.push_back(snmChannelGetCurrent(suspension));
    }
    EXPECT_EQ(changes(states), c.states);
    // The take-off with jump held (0) and the landing (1) on every kind.
    EXPECT_EQ(changes(springs), (std::vector<int32_t>{0, 1}));
    if (!c.states.empty()) {
      // The hit plays its sound to the end before the rolling starts again.
      const auto hit = std::find(states.begin(), states.end(), c.states[1]);
      const auto rolling = std::find(hit, states.end(), c.states[2]);
      EXPECT_NEAR(float(rolling - hit) * float(kStepMs), float(kOnceMs), 2.0f * float(kStepMs));
    }
    carSoundDelete(car);
    gmpDestroyAddress(CAR_CLASS_ID, car->gameObject->number);
  }
}

// A car-car contact plays state 0 of the collision channel, an object hit
// state 1, a reset 6; each trigger once, one a frame. The world's requests
// in the car record come to the same, taken with the next frame; the car's
// reset sets its own trigger.
TEST_F(CarSound, HitTriggersPlayTheirStateOnceEachOneAFrame) {
  struct Case {
    std::vector<int32_t> triggers;
    std::vector<int32_t> requests;  // set in the record, as the world's collisions do
    bool reset;                     // the car put back on its gate
    std::vector<int32_t> states;
  } cases[] = {{{CAR_SOUND_HIT_CAR}, {}, false, {0}},
               {{CAR_SOUND_HIT_OBJECT}, {}, false, {1}},
               {{CAR_SOUND_RESET}, {}, false, {6}},
               {{CAR_SOUND_HIT_OBJECT, CAR_SOUND_HIT_CAR}, {}, false, {0, 1}},
               {{CAR_SOUND_HIT_CAR, CAR_SOUND_RESET}, {}, false, {6, 0}},
               {{}, {CAR_SOUND_CAR_CRASH}, false, {0}},
               {{}, {CAR_SOUND_OBJECT_HIT}, false, {1}},
               {{}, {CAR_SOUND_OBJECT_HIT, CAR_SOUND_CAR_CRASH}, false, {0, 1}},
               {{}, {}, true, {6}},
               {{}, {CAR_SOUND_CAR_CRASH}, true, {6, 0}}};
  carCAR_DATA* car = addCar(V(kLaneX, kStand, kLaneZ), 0);
  ASSERT_NE(car, nullptr);
  snmCHANNEL* hits = channel("car_CDT&Boost");
  ASSERT_NE(hits, nullptr);
  for (int32_t f = 0; f < 25; ++f) frame();  // settled on its wheels
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    ASSERT_EQ(snmChannelGetCurrent(hits), -1);
    for (int32_t t : c.triggers) carSoundHit(car, t);
    for (int32_t r : c.requests) car->world.crashRequest[r] = 1;
    if (c.reset) carReset(car, -1);
    std::vector<int32_t> states;
    for (int32_t f = 0; f < 30; ++f) {
      frame();
      states.push_back(snmChannelGetCurrent(hits));
      EXPECT_EQ(car->world.crashRequest[CAR_SOUND_CAR_CRASH] + car->world.crashRequest[CAR_SOUND_OBJECT_HIT], 0);
    }
    EXPECT_EQ(changes(states), c.states);
    // The last state played to its end, nothing followed.
    EXPECT_EQ(states.back(), -1);
  }
}

// Requests of a car that plays no hits (another car, or a player's car the
// budget keeps silent) are taken all the same: none sounds later.
TEST_F(CarSound, RequestsOfACarThatCannotPlayThemAreDropped) {
  carCAR_DATA* player = addCar(V(kLaneX, kStand, kLaneZ), 0);
  carCAR_DATA* other = addCar(V(kLaneX + 2.0f, kStand, kLaneZ), -1);
  ASSERT_NE(player, nullptr);
  ASSERT_NE(other, nullptr);
  snmCHANNEL* hits = channel("car_CDT&Boost");
  ASSERT_NE(hits, nullptr);
  for (int32_t f = 0; f < 25; ++f) frame();
  // Not ready: the budget silences the player's car for a frame.
  player->ready = 0;
  carSoundBudget();
  player->ready = 1;
  for (carCAR_DATA* c : {player, other}) c->world.crashRequest[CAR_SOUND_CAR_CRASH] = 1;
  carSoundFrame(player, GMP_TIMER);
  carSoundFrame(other, GMP_TIMER);
  for (carCAR_DATA* c : {player, other}) EXPECT_EQ(c->world.crashRequest[CAR_SOUND_CAR_CRASH], 0);
  std::vector<int32_t> states;
  for (int32_t f = 0; f < 30; ++f) {
    frame();
    states.push_back(snmChannelGetCurrent(hits));
  }
  EXPECT_TRUE(changes(states).empty());
}

// ---- the voice budget ------------------------------------------------------------

// Player 0's car and three others 4, 7 and 11 units beside it, all driving
// for a second at each quality in turn: quality 0 leaves the others silent
// (also those that sounded before), 1 lets the nearest sound, 2 all within 10.
TEST_F(CarSound, SoundQualityGivesOtherCarsTheirVoices) {
  struct Case {
    std::vector<int32_t> qualities;
    std::vector<bool> sounding;
  } cases[] = {{{0}, {false, false, false}},
               {{1}, {true, false, false}},
               {{2}, {true, true, false}},
               {{2, 0}, {false, false, false}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.qualities.back());
    rig.reset();  // a level's end takes the physics' world with it
    rig = std::make_unique<DriveRig>();
    ASSERT_TRUE(rig->ok());
    const int32_t base = 0;
    ASSERT_NE(addCar(V(0.0f, kStand, kLaneZ), 0), nullptr);
    for (float x : {-4.0f, 7.0f, -11.0f}) ASSERT_NE(addCar(V(x, kStand, kLaneZ), -1), nullptr);
    const std::vector<std::vector<Cue>> cues(4, {{0.0f, 100.0f, carCTL_FORW, 1.0f, 0}});
    for (int32_t q : c.qualities) {
      setQuality(q);
      for (int32_t f = 0; f < 50; ++f) frame(cues);
    }
    snmCHANNEL* player = channel("car_motor");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(snmChannelGetCurrent(player), 1);
    const std::vector<snmCHANNEL*> motors = channels("carAI_motor");
    ASSERT_EQ(motors.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_GT(speed(rig->car(base + 1 + int32_t(i))), 2.0f);
      EXPECT_EQ(snmChannelIsPlaying(motors[i]) == 1, c.sounding[i]) << i;
    }
    for (int32_t i = 0; i < rig->count(); ++i) {
      carSoundDelete(rig->car(i));
      gmpDestroyAddress(CAR_CLASS_ID, rig->car(i)->gameObject->number);
    }
  }
}

// ---- tunnels ---------------------------------------------------------------------

// A "car_tunnel" box ahead in the lane: the reverb-capable motor asks for
// preset 14 once inside; its playing buffer takes it only when the channel
// binds a buffer again (the idle state after the release).
TEST_F(CarSound, InATunnelTheMotorGetsTheStoneCorridorReverbAtItsNextBuffer) {
  level = modCreate(MOD_EMPTY);
  modOBJECT* tunnel = modCreate(MOD_VOLUME);
  modSetName(tunnel, "car_tunnel_A");
  tunnel->exState |= MOD_VOL_STX_ACTIVE;
  auto* v = reinterpret_cast<modVOLUME*>(tunnel);
  v->type = MOD_VOL_BOX;
  v->box = {kLaneX - 2, -1, kLaneZ + 1.0f, kLaneX + 2, 3, 11};
  modAttach(tunnel, level);
  vmng = gmpCreateAddress(VMNG_CLASS, 0, 0, vmngProc, 0, 0);
  ASSERT_NE(vmng, nullptr);
  const gmMAPRECORD map = drovak::testing::mapRecord(level, nullptr);
  ASSERT_EQ(gmpSend(vmng, GMP_INIT_MAP, &map, nullptr), 1);
  carCAR_DATA* car = addCar(V(kLaneX, kStand, kLaneZ), 0);
  ASSERT_NE(car, nullptr);
  snmCHANNEL* motor = channel("car_motor");
  snmCHANNEL* suspension = channel("car_suspension");
  ASSERT_NE(motor, nullptr);
  ASSERT_TRUE(motor->flags & SNM_CH_REVERB);
  ASSERT_FALSE(suspension->flags & SNM_CH_REVERB);
  const std::vector<std::vector<Cue>> cues(1, {{0.0f, 2.0f, carCTL_FORW, 1.0f, 0}});
  auto bufferReverb = [&] {
    const sd8FakeBufferState* b = motor->buffer ? sd8FakeBufferOf(motor->buffer->buffer) : nullptr;
    return b ? b->reverb : -100;
  };
  bool entered = false;
  for (int32_t f = 0; f < 200; ++f) {
    frame(cues);
    const bool inside = car->body.position.z > kLaneZ + 1.0f;
    EXPECT_EQ((motor->flags & SNM_CH_REVERB_ON) != 0, inside) << f;
    EXPECT_FALSE(suspension->flags & SNM_CH_REVERB_ON);
    if (inside && !entered) {
      entered = true;
      EXPECT_EQ(motor->reverb, 14);
      // Still the drive state's buffer, playing without reverb.
      EXPECT_EQ(snmChannelGetCurrent(motor), 1);
      EXPECT_EQ(bufferReverb(), SD8_REVERB_NONE);
    }
  }
  ASSERT_TRUE(entered);
  EXPECT_EQ(snmChannelGetCurrent(motor), 2);
  EXPECT_EQ(bufferReverb(), 14);
}

}  // namespace
