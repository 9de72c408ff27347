// The cars' network synchronisation on car records, through a fake of the
// network layer and lobby (sends kept, received records fed in): state sends
// by bandwidth level, the history and the network car's clock,
// interpolation, teleports, the correction, holds, impulses, best laps and
// contacts, and the messages of a rogue peer, refused with nothing applied;
// then a network car following a driven car on the flat test level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "cars/car_local.h"
#include "core/framework/vek.h"
#include "engine/scn/scn.h"
#include "math/r3dvalue.h"
#include "testing/cars/driverig.h"
#include "testing/cars/netfake.h"
#include "testing/framework.h"

using namespace r3dval;
using drovak::testing::carNetFake;
using drovak::testing::lobbyHandle;
using drovak::testing::lobbyRecord;
using drovak::testing::received;

namespace {

constexpr float kStep = 0.02f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int32_t kRogue = 2;  // lobby player 2 drives car 2, not car 1
constexpr int32_t kHost = 1;   // lobby player 1 hosts the session
constexpr uint32_t kStone = 'STNE';

std::vector<std::string> g_log;
int keepLog(uint32_t, const char* text) {
  g_log.emplace_back(text ? text : "");
  return 1;
}
bool logged(const std::string& part) {
  for (const std::string& l : g_log)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

// A car record without a level: mass 1, unit inertia, at rest at the origin.
struct NetCar {
  carCAR_DATA* car = nullptr;
  scnINSTANCE object{};
  carSETUP setup{};
  NetCar(int32_t kind, int32_t number) {
    car = static_cast<carCAR_DATA*>(std::calloc(1, sizeof(carCAR_DATA)));
    object.magic = SCN_INST_MAGIC;
    object.classId = CAR_CLASS_ID;
    object.number = number;
    object.classData = car;
    object.placement = identity();
    std::snprintf(object.name, sizeof object.name, "Car%d", int(number));
    car->gameObject = &object;
    car->setup = &setup;
    car->kind = setup.kind = kind;
    car->body.mass = car->body.invMass = 1.0f;
    car->body.inertia = car->body.invInertia = identity();
    car->body.orientation = r3dQ{1, 0, 0, 0};
  }
  ~NetCar() { std::free(car); }
  NetCar(const NetCar&) = delete;
  NetCar& operator=(const NetCar&) = delete;
  carNET_BLOCK& net() { return car->net; }
  float x() const { return car->body.position.x; }
};

carNET_SNAPSHOT snap(float time, float x, uint8_t control = 0) {
  carNET_SNAPSHOT s{};
  s.time = time;
  s.control = control;
  s.state.v[carSV_POS] = x;
  s.state.v[carSV_QUAT] = 1.0f;
  s.raceInfo[0] = 7;
  return s;
}

std::vector<uint8_t> stateBytes(const carNET_SNAPSHOT& s) {
  std::vector<uint8_t> b(CAR_NET_STATE_SIZE);
  carNetEncodeState(&s, b.data());
  return b;
}

std::vector<uint8_t> impulseBytes(uint32_t otherClass, int32_t otherNumber, int32_t carNumber, const r3dV& linear,
                                  const r3dV& angular = V(0, 0, 0)) {
  const carNET_IMPULSE m = {otherClass,           otherNumber, CAR_CLASS_ID, carNumber,
                            CAR_NET_IMPULSE_MARK, linear,      angular};
  std::vector<uint8_t> b(CAR_NET_IMPULSE_SIZE);
  carNetEncodeImpulse(&m, b.data());
  return b;
}

std::vector<uint8_t> bestLapBytes(int32_t number, float time) {
  const carNET_BESTLAP m = {number, time};
  std::vector<uint8_t> b(CAR_NET_BESTLAP_SIZE);
  carNetEncodeBestLap(&m, b.data());
  return b;
}

// The state as the network layer delivers it, from lobby player `from`, the
// time stamp's seconds as its arrival (ms).
void feedState(NetCar& c, const std::vector<uint8_t>& bytes, int32_t from, uint32_t arrivalMs) {
  const gmnRECV_REC r = received(GM_NET_ID_CAR_STATE, bytes, lobbyHandle(from), arrivalMs);
  gmNet().carNetReceiveState(c.car, &r);
}
void feed(NetCar& c, const carNET_SNAPSHOT& s, int32_t from = 1) {
  feedState(c, stateBytes(s), from, uint32_t(std::lround(s.time * 1000.0f)));
}

// One frame of a network car: its step, then the frame's end clears the
// new-state flag as the car step does.
void remoteStep(NetCar& c, float dt = kStep) {
  gmNet().carNetRemoteStep(c.car, dt);
  c.net().newState = 0;
}

// A scene object at a place, bound to its class's address as the game binds
// every object: what an impulse may name.
int32_t objectProc(uint32_t, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*) { return 1; }
struct Placed {
  scnINSTANCE object{};
  Placed(uint32_t classId, int32_t number, const r3dV& at) {
    object.magic = SCN_INST_MAGIC;
    object.classId = classId;
    object.number = number;
    object.placement = identity();
    setRow(object.placement, 3, at);
    object.address =
        gmpCreateAddress(classId, number, GMPA_INSTANCE, objectProc, reinterpret_cast<vekPtrInt>(&object), 10);
  }
  ~Placed() {
    if (object.address) gmpDestroyAddress(object.classId, object.number);
  }
  Placed(const Placed&) = delete;
  Placed& operator=(const Placed&) = delete;
};

class CarNet : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(
        framework.start({.parts = drovak::testing::Parts::kFramework | drovak::testing::Parts::kMessages}));
    drovak::testing::installCarNetFake();
    // Lobby player n drives car n: 0 here, 1 and 2 elsewhere.
    carNetFake().players = {lobbyRecord(0, 0), lobbyRecord(1, 1), lobbyRecord(kRogue, kRogue)};
    gmSetGameMode(GM_MODE_NET_CLIENT);
    g_log.clear();
    vekSetLogLevel(9);
    vekSetLogCB(keepLog);
  }
  void TearDown() override {
    vekSetLogCB(nullptr);
    gmSetGameMode(GM_MODE_DIRECT);
    drovak::testing::uninstallCarNetFake();
    framework.stop();
  }
  drovak::testing::Framework framework;
  // The states sent so far.
  int32_t stateSends() const {
    int32_t n = 0;
    for (const auto& s : carNetFake().sends) n += s.id == GM_NET_ID_CAR_STATE ? 1 : 0;
    return n;
  }
};

// ---- the table and the lobby --------------------------------------------------------

TEST_F(CarNet, TheInstallerPutsTheCarsEntriesIn) {
  EXPECT_EQ(gmNet().carNetSendState, &carNetSendState);
  EXPECT_EQ(gmNet().carNetRemoteStep, &carNetRemoteStep);
  EXPECT_EQ(gmNet().carNetReceiveImpulse, &carNetReceiveImpulse);
}

TEST_F(CarNet, ACarRegistersItsThreeMessages) {
  NetCar c(carKIND_PLAYER, 0);
  gmpADDRESS address{};
  c.object.address = &address;
  carNetRegister(c.car);
  const auto& r = carNetFake().registrations;
  ASSERT_EQ(r.size(), 3u);
  const struct {
    int32_t id;
    uint32_t message;
  } expected[] = {{0, 1009}, {1, 1010}, {2, 1017}};
  for (size_t i = 0; i < 3; i++) {
    EXPECT_EQ(r[i].id, expected[i].id);
    EXPECT_EQ(r[i].message, expected[i].message);
    EXPECT_EQ(r[i].address, &address);
  }
  carNetUnregister(c.car);
  EXPECT_EQ(carNetFake().unregistrations, std::vector<gmpADDRESS*>{&address});
  c.object.address = nullptr;  // without an address nothing registers
  carNetRegister(c.car);
  EXPECT_EQ(carNetFake().registrations.size(), 3u);
}

TEST_F(CarNet, TheSenderIsNamedByItsLobbyRecordsAddressNumber) {
  const struct {
    void* player;
    int32_t id;
  } cases[] = {{lobbyHandle(0), 0},
               {lobbyHandle(1), 1},
               {lobbyHandle(kRogue), kRogue},
               {lobbyHandle(4), -1},  // not in the lobby
               {nullptr, -1}};
  for (const auto& c : cases) {
    const gmnRECV_REC r = received(0, {}, c.player, 0);
    EXPECT_EQ(carNetSenderId(&r), c.id);
  }
  EXPECT_EQ(carNetSenderId(nullptr), -1);
  carNetFake().players[1].addrNum = -1;  // not yet given a car
  const gmnRECV_REC r = received(0, {}, lobbyHandle(1), 0);
  EXPECT_EQ(carNetSenderId(&r), -1);
  const gmRaceNet_PLAYER left = lobbyRecord(3, 3);
  EXPECT_EQ(carNetPlayerAddress(&left), 3);
  EXPECT_EQ(carNetPlayerAddress(nullptr), -1);
}

// ---- sending states ------------------------------------------------------------------

TEST_F(CarNet, EachLevelSendsItsRateWhateverTheControlsDoAtLevelsZeroAndOne) {
  const int32_t rates[CAR_NET_LEVELS] = {4, 6, 10, 15, 25};
  for (int32_t level = 0; level < CAR_NET_LEVELS; level++) {
    EXPECT_EQ(carNetStateRate(level), rates[level]);
    carNetFake().bpsLevel = level;
    carNetFake().sends.clear();
    NetCar c(carKIND_PLAYER, 0);
    constexpr int32_t kSeconds = 4;
    for (int32_t f = 0; f < kSeconds * 50; f++) {
      // At levels 0 and 1 the controls' chatter sends nothing early.
      if (level < 2) c.car->controls[carCTL_FORW].flags = f % 2 ? carCTLF_HELD : 0;
      gmNet().carNetSendState(c.car, kStep);
    }
    // A state whenever a whole period has gathered: rate x seconds, the last
    // perhaps a frame late by the float sum.
    EXPECT_LE(stateSends(), rates[level] * kSeconds) << level;
    EXPECT_GE(stateSends(), rates[level] * kSeconds - 1) << level;
    EXPECT_NEAR(c.net().clock, kSeconds, 1e-3);
  }
  EXPECT_EQ(carNetStateRate(-1), 4);
  EXPECT_EQ(carNetStateRate(9), 25);
}

TEST_F(CarNet, AStateGoesToEveryPlayerUnsequencedWithATimeOut) {
  carNetFake().bpsLevel = 2;
  NetCar c(carKIND_PLAYER, 0);
  c.car->body.position = V(1.5f, 2.0f, -3.0f);
  c.car->controls[carCTL_FORW] = carCONTROL{carCTLF_HELD, 1.0f};
  for (int f = 0; f < 10 && !stateSends(); f++) gmNet().carNetSendState(c.car, kStep);
  ASSERT_EQ(stateSends(), 1);
  const drovak::testing::NetSend& s = carNetFake().sends[0];
  EXPECT_EQ(s.player, -1);
  EXPECT_EQ(s.flags, 48u);  // non-sequential (0x10), no loopback (0x20)
  EXPECT_TRUE(s.withTimeout);
  EXPECT_EQ(s.timeoutMs, 1000u);
  carNET_SNAPSHOT back;
  ASSERT_EQ(carNetDecodeState(s.bytes.data(), int32_t(s.bytes.size()), &back), 1);
  EXPECT_EQ(back.control, carCF_FORW);
  EXPECT_FLOAT_EQ(back.time, c.net().clock);
  EXPECT_NEAR(back.state.v[carSV_POS], 1.5f, 0.01f);
  EXPECT_NEAR(back.state.v[carSV_POS + 2], -3.0f, 0.01f);
  EXPECT_EQ(back.raceInfo[0], carNetFake().raceInfo[0]);  // the race wrote them
  EXPECT_EQ(back.raceInfo[2], carNetFake().raceInfo[2]);
}

TEST_F(CarNet, OnlyTheLocalPlayersCarInANetworkRaceSends) {
  const struct {
    const char* what;
    int32_t mode;
    int32_t kind;
    int32_t session;
    bool clockRuns;
  } cases[] = {{"a single race", GM_MODE_SINGLE, carKIND_PLAYER, 1, false},
               {"an opponent", GM_MODE_NET_SERVER, carKIND_AI, 1, false},
               {"a network car", GM_MODE_NET_SERVER, carKIND_REMOTE, 1, false},
               {"no session", GM_MODE_NET_CLIENT, carKIND_PLAYER, 0, true}};
  for (const auto& c : cases) {
    gmSetGameMode(c.mode);
    carNetFake().session = c.session;
    carNetFake().sends.clear();
    NetCar car(c.kind, 0);
    for (int f = 0; f < 50; f++) gmNet().carNetSendState(car.car, kStep);
    EXPECT_EQ(stateSends(), 0) << c.what;
    EXPECT_EQ(car.net().clock > 0.0f, c.clockRuns) << c.what;
  }
}

TEST_F(CarNet, AtLevelTwoAControlChangeSendsAtOnceAndRestartsThePeriod) {
  carNetFake().bpsLevel = 2;  // period 0.1 s
  NetCar c(carKIND_PLAYER, 0);
  std::vector<int32_t> sentAt;
  int32_t changedAt = 0;
  for (int32_t f = 1; f <= 30; f++) {
    // The controls change 3 frames (0.06 s, over half the period) after the
    // first send.
    if (sentAt.size() == 1 && f == sentAt[0] + 3) {
      c.car->controls[carCTL_LEFT] = carCONTROL{carCTLF_HELD, 1.0f};
      changedAt = f;
    }
    const int32_t before = stateSends();
    gmNet().carNetSendState(c.car, kStep);
    if (stateSends() > before) sentAt.push_back(f);
  }
  // A period is 5 frames, 6 when the float sum of the frames falls short of it.
  ASSERT_GE(sentAt.size(), 4u);
  EXPECT_GE(sentAt[0], 5);
  EXPECT_LE(sentAt[0], 6);
  EXPECT_EQ(sentAt[1], changedAt);  // at once
  for (size_t i = 2; i < sentAt.size(); i++) {
    EXPECT_GE(sentAt[i] - sentAt[i - 1], 5) << i;  // the period counted again from the change
    EXPECT_LE(sentAt[i] - sentAt[i - 1], 6) << i;
  }
}

TEST_F(CarNet, AChangeWithinHalfAPeriodWaitsForIt) {
  carNetFake().bpsLevel = 3;  // period 1/15 s: half of it 1.67 frames
  NetCar c(carKIND_PLAYER, 0);
  std::vector<int32_t> sentAt;
  int32_t changedAt = 0;
  for (int32_t f = 1; f <= 20; f++) {
    if (sentAt.size() == 1 && f == sentAt[0] + 1) {
      c.car->controls[carCTL_BACK] = carCONTROL{carCTLF_HELD, 1.0f};
      changedAt = f;
    }
    const int32_t before = stateSends();
    gmNet().carNetSendState(c.car, kStep);
    if (stateSends() > before) sentAt.push_back(f);
  }
  ASSERT_GE(sentAt.size(), 2u);
  EXPECT_EQ(sentAt[1], changedAt + 1);  // 0.04 s after the last send, over half the period
}

TEST_F(CarNet, KeyChatterSendsAtMostEveryHalfPeriod) {
  carNetFake().bpsLevel = 2;
  NetCar c(carKIND_PLAYER, 0);
  for (int32_t f = 0; f < 50; f++) {
    c.car->controls[carCTL_JUMP].flags = f % 2 ? carCTLF_HELD : 0;
    gmNet().carNetSendState(c.car, kStep);
  }
  // 1 s: more than the 10 of the period, at most 1 / 0.05 s.
  EXPECT_GT(stateSends(), 10);
  EXPECT_LE(stateSends(), 20);
}

// ---- receiving states ----------------------------------------------------------------

TEST_F(CarNet, StatesFromTheCarsPlayerFillTheHistoryInTimeOrder) {
  NetCar c(carKIND_REMOTE, 1);
  feed(c, snap(1.0f, 1.0f));
  EXPECT_EQ(c.net().historyCount, 1);
  EXPECT_EQ(c.net().newState, 1);
  feed(c, snap(1.0f, 5.0f));  // the same time: dropped
  feed(c, snap(0.9f, 5.0f));  // earlier: dropped
  EXPECT_EQ(c.net().historyCount, 1);
  EXPECT_NEAR(c.net().history[0].state.v[carSV_POS], 1.0f, 0.01f) << "the first kept";
  for (int i = 1; i <= CAR_NET_HISTORY; i++) feed(c, snap(1.0f + 0.1f * float(i), float(i)));
  // 51 states: the oldest went.
  ASSERT_EQ(c.net().historyCount, CAR_NET_HISTORY);
  EXPECT_FLOAT_EQ(c.net().history[0].time, 1.1f);
  EXPECT_FLOAT_EQ(c.net().history[CAR_NET_HISTORY - 1].time, 1.0f + 0.1f * CAR_NET_HISTORY);
  for (int i = 1; i < CAR_NET_HISTORY; i++) EXPECT_LT(c.net().history[i - 1].time, c.net().history[i].time);
}

// A rogue peer's states: nothing of them reaches the car.
TEST_F(CarNet, RogueStatesAreDroppedWithNothingApplied) {
  struct Case {
    const char* what;
    int32_t size;
    float time;
    int32_t from;
    void* handle;
    int32_t kind;
  } cases[] = {
      {"another player's state for this car", CAR_NET_STATE_SIZE, 2.0f, kRogue, nullptr, carKIND_REMOTE},
      {"the local player's state for it", CAR_NET_STATE_SIZE, 2.0f, 0, nullptr, carKIND_REMOTE},
      {"a sender outside the lobby", CAR_NET_STATE_SIZE, 2.0f, -1, lobbyHandle(5), carKIND_REMOTE},
      {"no sender", CAR_NET_STATE_SIZE, 2.0f, -1, nullptr, carKIND_REMOTE},
      {"34 bytes", CAR_NET_STATE_SIZE - 1, 2.0f, 1, nullptr, carKIND_REMOTE},
      {"36 bytes", CAR_NET_STATE_SIZE + 1, 2.0f, 1, nullptr, carKIND_REMOTE},
      {"a NaN time", CAR_NET_STATE_SIZE, kNaN, 1, nullptr, carKIND_REMOTE},
      {"an infinite time", CAR_NET_STATE_SIZE, kInf, 1, nullptr, carKIND_REMOTE},
      {"a negative time", CAR_NET_STATE_SIZE, -1.0f, 1, nullptr, carKIND_REMOTE},
      {"a time past any race", CAR_NET_STATE_SIZE, 1e9f, 1, nullptr, carKIND_REMOTE},
      {"a state for the local car", CAR_NET_STATE_SIZE, 2.0f, 1, nullptr, carKIND_PLAYER},
  };
  for (const Case& c : cases) {
    NetCar car(c.kind, 1);
    std::vector<uint8_t> bytes = stateBytes(snap(2.0f, 9.0f));
    std::memcpy(bytes.data() + CAR_NET_AT_TIME, &c.time, sizeof c.time);
    bytes.resize(size_t(c.size), 0);
    void* handle = c.from >= 0 ? lobbyHandle(c.from) : c.handle;
    const gmnRECV_REC r = received(GM_NET_ID_CAR_STATE, bytes, handle, 2000);
    gmNet().carNetReceiveState(car.car, &r);
    EXPECT_EQ(car.net().historyCount, 0) << c.what;
    EXPECT_EQ(car.net().newState, 0) << c.what;
    remoteStep(car);
    EXPECT_EQ(car.x(), 0.0f) << c.what;
  }
  EXPECT_TRUE(logged("a state of a wrong size or time for Car1 refused"));
  EXPECT_TRUE(logged("a state time out of range for Car1 refused"));
}

// One state with a huge time stamp made every later state look late and
// froze the car for the rest of the race: now a stamp must lie within
// reach of the newest one.
TEST_F(CarNet, AHugeTimeStampDoesNotFreezeTheCar) {
  carNetFake().bpsLevel = 2;
  NetCar c(carKIND_REMOTE, 1);
  float t = 1.0f;
  for (; t < 1.35f; t += 0.1f) feed(c, snap(t, t));
  const int32_t before = c.net().historyCount;
  // 1000 s ahead of the newest, arriving 0.1 s after it.
  std::vector<uint8_t> far = stateBytes(snap(1000.0f, 50.0f));
  feedState(c, far, 1, uint32_t(std::lround(t * 1000.0f)));
  EXPECT_EQ(c.net().historyCount, before);
  EXPECT_TRUE(logged("a state time far ahead"));
  // The states that follow are taken and the car moves on with them.
  for (int f = 0; f < 100; f++) {
    if (f % 5 == 0) {
      feed(c, snap(t, t));
      t += 0.1f;
    }
    remoteStep(c);
  }
  EXPECT_GT(c.net().historyCount, before + 15);
  EXPECT_GT(c.x(), 2.5f);
}

// A first stamp far ahead (within the range) is not caught by the window;
// the sender's real clock, far behind it, starts the history again.
TEST_F(CarNet, AStampFarAheadOfTheSendersClockIsForgotten) {
  carNetFake().bpsLevel = 2;
  NetCar c(carKIND_REMOTE, 1);
  feedState(c, stateBytes(snap(90000.0f, 40.0f)), 1, 1000);
  remoteStep(c);
  float t = 1.0f;
  for (int f = 0; f < 100; f++) {
    if (f % 5 == 0) {
      feed(c, snap(t, t));
      t += 0.1f;
    }
    remoteStep(c);
  }
  EXPECT_TRUE(logged("state history starts again"));
  EXPECT_LT(c.net().history[c.net().historyCount - 1].time, 100.0f);
  EXPECT_NEAR(c.x(), t - 0.1f, 0.3f);
}

// ---- the network car's clock -----------------------------------------------------------

TEST_F(CarNet, TheClockJumpsOrIsNudgedByLevelAndDistance) {
  constexpr float kNewest = 20.0f;
  enum Outcome { kJump, kNudge, kWait };
  struct Case {
    int32_t level;
    float behind;  // target minus (clock + dt)
    Outcome outcome;
  } cases[] = {
      {0, 2.0f, kJump},   {1, 2.0f, kJump},  {2, 2.0f, kJump},  {3, 2.0f, kJump},  {4, 2.0f, kJump},
      {0, 1.2f, kNudge},  {1, 1.2f, kJump},  {2, 1.2f, kJump},  {2, 0.4f, kNudge}, {2, 0.05f, kNudge},
      {0, -1.2f, kNudge}, {2, -0.6f, kWait}, {1, -1.2f, kWait},
  };
  for (const Case& c : cases) {
    carNetFake().bpsLevel = c.level;
    NetCar car(carKIND_REMOTE, 1);
    feed(car, snap(kNewest - 3.0f, 1.0f));
    feed(car, snap(kNewest, 1.0f));
    const float target = kNewest - (c.level == 0 ? 0.075f : 0.0f);
    const float start = target - c.behind - kStep;
    car.net().clock = start;
    remoteStep(car);
    const float clock = car.net().clock;
    const std::string what = std::to_string(c.level) + " " + std::to_string(c.behind);
    switch (c.outcome) {
      case kJump: EXPECT_NEAR(clock, target - 0.000001f, 2e-5) << what; break;
      case kWait:
        EXPECT_EQ(clock, start) << what;
        EXPECT_EQ(car.x(), 0.0f) << what;  // the car stood still
        break;
      case kNudge: {
        // A tenth of the frame toward the target, less within 0.1 of it.
        const float off = std::fabs(c.behind);
        const float s = kStep * 0.1f * (off < 0.1f ? off * 10.0f : 1.0f);
        EXPECT_NEAR(clock, start + kStep + (c.behind > 0 ? s : -s), 2e-6) << what;
        break;
      }
    }
  }
}

// ---- interpolation and teleports ---------------------------------------------------------

TEST_F(CarNet, BetweenTwoStatesTheCarIsInterpolatedUnlessThePairIsATeleport) {
  const struct {
    float to;  // x of the later state, 0.1 s after x 0
    bool teleport;
  } cases[] = {{1.5f, false},  // 15 per second
               {2.0f, false},  // 20: the limit
               {3.0f, true}};  // 30: above 20 x sqrt(1.01), about 20.1
  for (const auto& c : cases) {
    g_log.clear();
    carNetFake().bpsLevel = 2;
    NetCar car(carKIND_REMOTE, 1);
    feed(car, snap(1.0f, 0.0f, carCF_FORW));
    feed(car, snap(1.1f, c.to));
    car.net().clock = 1.05f - kStep;
    remoteStep(car);
    const carNET_SNAPSHOT* h = car.net().history;  // the positions as they arrived, quantised
    const float f = (car.net().clock - h[0].time) / (h[1].time - h[0].time);
    ASSERT_GT(f, 0.4f);
    ASSERT_LT(f, 0.6f);
    const float a = h[0].state.v[carSV_POS], b = h[1].state.v[carSV_POS];
    if (c.teleport) {
      EXPECT_EQ(car.x(), b) << c.to;
      EXPECT_TRUE(logged("reset: dx=29.9")) << c.to;
    } else {
      EXPECT_NEAR(car.x(), a + f * (b - a), 1e-5) << c.to;
      EXPECT_FALSE(logged("reset: dx=")) << c.to;
    }
    // The older state's controls drive the car's wheels and sounds.
    EXPECT_TRUE(car.car->controls[carCTL_FORW].flags & carCTLF_HELD) << c.to;
    EXPECT_EQ(car.net().correction[0], 0.0f) << c.to;
  }
}

TEST_F(CarNet, TheNewestStatesRaceBytesGoToTheRaceOncePerNewState) {
  carNetFake().bpsLevel = 2;
  NetCar car(carKIND_REMOTE, 1);
  carNET_SNAPSHOT s = snap(1.0f, 0.0f);
  s.raceInfo[0] = 0x11;
  s.raceInfo[1] = 0x22;
  s.raceInfo[2] = 0x0D;
  feed(car, s);
  car.net().clock = 1.0f - kStep;
  remoteStep(car);
  remoteStep(car);  // no new state: nothing taken
  ASSERT_EQ(carNetFake().infoTaken.size(), 1u);
  EXPECT_EQ(carNetFake().infoTaken[0], (std::array<uint8_t, 3>{0x11, 0x22, 0x0D}));
  EXPECT_EQ(carNetFake().infoCars[0], &car.object);
}

// ---- correction and coasting -----------------------------------------------------------

TEST_F(CarNet, ACorrectionAbove0_3DisappearsAtOnceASmallerOneFades) {
  const struct {
    float correction;
    int32_t framesAtLeast;  // frames until it is gone
  } cases[] = {{0.31f, 0}, {0.2f, 20}};
  for (const auto& c : cases) {
    NetCar car(carKIND_REMOTE, 1);
    car.car->body.position = V(1.0f, 0, 0);  // what shows, the correction included
    car.net().correction[0] = c.correction;
    int32_t frames = 0;
    float last = car.x();
    while (car.net().correction[0] != 0.0f && frames < 500) {
      remoteStep(car);
      ++frames;
      EXPECT_LT(car.x(), last);  // each frame nearer to where it is
      last = car.x();
    }
    if (c.framesAtLeast == 0) EXPECT_EQ(frames, 1) << c.correction;
    else EXPECT_GE(frames, c.framesAtLeast) << c.correction;
    EXPECT_LT(frames, 200) << c.correction;
    EXPECT_NEAR(car.x(), 1.0f - c.correction, 1e-5) << c.correction;
  }
}

TEST_F(CarNet, PastTheNewestStateTheCarCoastsAndAHeldCarStays) {
  for (int32_t hold : {0, 1}) {
    NetCar car(carKIND_REMOTE, 1);
    car.car->body.momentum = V(2.0f, 0, 0);  // 2 per second, mass 1
    car.net().hold = hold;
    for (int f = 0; f < 10; f++) remoteStep(car);
    if (hold) {
      EXPECT_EQ(car.x(), 0.0f);
      EXPECT_EQ(car.car->body.momentum.x, 0.0f);
    } else {
      EXPECT_NEAR(car.x(), 2.0f * 10 * kStep, 1e-5);
    }
  }
}

// ---- impulses ----------------------------------------------------------------------------

// An impulse names the object that pushed: it is taken only from an object
// this machine has within contact reach of the car (a car only from the
// player who drives it, a world object only from the host, whose world it
// is), for the local player's own car, whole.
TEST_F(CarNet, ImpulsesReachTheLocalCarOnlyFromWhoeverMayPushIt) {
  const r3dV push = V(0.5f, 0.25f, 0);
  const Placed car1(CAR_CLASS_ID, 1, V(2, 0, 0)), stone(kStone, 4, V(0, 1, 1));
  const Placed farStone(kStone, 5, V(100, 0, 0)), farCar(CAR_CLASS_ID, 2, V(0, 0, 60));
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int32_t from;
    int32_t kind;
    bool applied;
  } cases[] = {
      {"car 1 beside, from its player", impulseBytes(CAR_CLASS_ID, 1, 0, push), 1, carKIND_PLAYER, true},
      {"a stone beside, from the host", impulseBytes(kStone, 4, 0, push), kHost, carKIND_PLAYER, true},
      {"a stone beside, from another player", impulseBytes(kStone, 4, 0, push), kRogue, carKIND_PLAYER, false},
      {"a stone from afar, from the host", impulseBytes(kStone, 5, 0, push), kHost, carKIND_PLAYER, false},
      {"car 2 from afar, from its player", impulseBytes(CAR_CLASS_ID, 2, 0, push), kRogue, carKIND_PLAYER, false},
      {"a stone not here", impulseBytes(kStone, 6, 0, push), kHost, carKIND_PLAYER, false},
      {"no other object", impulseBytes(CAR_NET_NO_CLASS, -1, 0, push), kHost, carKIND_PLAYER, false},
      {"the car itself", impulseBytes(CAR_CLASS_ID, 0, 0, push), 0, carKIND_PLAYER, false},
      {"car 1 named by another player", impulseBytes(CAR_CLASS_ID, 1, 0, push), kRogue, carKIND_PLAYER, false},
      {"car 1 named by a stranger", impulseBytes(CAR_CLASS_ID, 1, 0, push), 5, carKIND_PLAYER, false},
      {"for another car", impulseBytes(CAR_CLASS_ID, 1, 3, push), 1, carKIND_PLAYER, false},
      {"for a network car", impulseBytes(CAR_CLASS_ID, 1, 0, push), 1, carKIND_REMOTE, false},
      {"43 bytes", std::vector<uint8_t>(CAR_NET_IMPULSE_SIZE - 1, 0), 1, carKIND_PLAYER, false},
      {"45 bytes", std::vector<uint8_t>(CAR_NET_IMPULSE_SIZE + 1, 0), 1, carKIND_PLAYER, false},
      {"a NaN impulse", impulseBytes(CAR_CLASS_ID, 1, 0, V(kNaN, 0, 0)), 1, carKIND_PLAYER, false},
      {"an infinite turn", impulseBytes(CAR_CLASS_ID, 1, 0, push, V(0, kInf, 0)), 1, carKIND_PLAYER, false},
  };
  for (const Case& c : cases) {
    NetCar car(c.kind, 0);
    const gmnRECV_REC r = received(GM_NET_ID_CAR_IMPULSE, c.bytes, lobbyHandle(c.from), 0);
    gmNet().carNetReceiveImpulse(car.car, &r);
    if (c.applied) {
      EXPECT_EQ(car.car->body.momentum.x, push.x) << c.what;
      EXPECT_EQ(car.car->body.momentum.y, push.y) << c.what;
      EXPECT_EQ(car.net().contactCount, 1) << c.what;
    } else {
      EXPECT_EQ(car.car->body.momentum.x, 0.0f) << c.what;
      EXPECT_EQ(car.net().contactCount, 0) << c.what;
    }
  }
  EXPECT_TRUE(logged("an impulse naming a car its sender does not drive"));
  EXPECT_TRUE(logged("an impulse from an object out of reach"));
  EXPECT_TRUE(logged("an impulse naming a world object from a player who does not host"));
}

// How far "beside" reaches grows with the speeds: a car seen late by its
// sender may have moved on. At rest a stone 6 units away is too far; with
// the local car at 20 units a second it is within reach.
TEST_F(CarNet, ContactReachAllowsForWhatTheSenderSawLate) {
  const Placed stone(kStone, 4, V(6, 0, 0));
  const std::vector<uint8_t> bytes = impulseBytes(kStone, 4, 0, V(1, 0, 0));
  for (const float speed : {0.0f, 20.0f}) {
    NetCar car(carKIND_PLAYER, 0);
    car.car->body.velocity = V(speed, 0, 0);
    const gmnRECV_REC r = received(GM_NET_ID_CAR_IMPULSE, bytes, lobbyHandle(kHost), 0);
    gmNet().carNetReceiveImpulse(car.car, &r);
    EXPECT_EQ(car.car->body.momentum.x, speed > 0.0f ? 1.0f : 0.0f) << speed;
  }
}

TEST_F(CarNet, AnImpulseFromTheSameObjectWithin0_2sIsAppliedOnce) {
  const Placed car1(CAR_CLASS_ID, 1, V(1, 0, 0));
  NetCar car(carKIND_PLAYER, 0);
  const std::vector<uint8_t> bytes = impulseBytes(CAR_CLASS_ID, 1, 0, V(1, 0, 0));
  const gmnRECV_REC r = received(GM_NET_ID_CAR_IMPULSE, bytes, lobbyHandle(1), 0);
  gmNet().carNetReceiveImpulse(car.car, &r);
  gmNet().carNetAgePartners(car.car, 0.19f);
  gmNet().carNetReceiveImpulse(car.car, &r);
  EXPECT_EQ(car.car->body.momentum.x, 1.0f);
  gmNet().carNetAgePartners(car.car, 0.02f);  // 0.21 s
  gmNet().carNetReceiveImpulse(car.car, &r);
  EXPECT_EQ(car.car->body.momentum.x, 2.0f);
}

// The guard holds for every pair: eleven objects beside the car each push
// within 0.2 s; the eleventh cannot be remembered while the ten are fresh,
// and is refused; once the oldest's 0.2 s are over it takes that place.
TEST_F(CarNet, TheGuardHoldsForEveryPairBeyondTheTenKept) {
  std::vector<std::unique_ptr<Placed>> stones;
  for (int32_t i = 0; i <= CAR_NET_CONTACTS; ++i)
    stones.push_back(std::make_unique<Placed>(kStone, i, V(0.1f * float(i), 0, 1)));
  NetCar car(carKIND_PLAYER, 0);
  const auto push = [&](int32_t stone) {
    const std::vector<uint8_t> bytes = impulseBytes(kStone, stone, 0, V(1, 0, 0));
    const gmnRECV_REC r = received(GM_NET_ID_CAR_IMPULSE, bytes, lobbyHandle(kHost), 0);
    gmNet().carNetReceiveImpulse(car.car, &r);
    return car.car->body.momentum.x;
  };
  for (int32_t i = 0; i < CAR_NET_CONTACTS; ++i) {
    EXPECT_EQ(push(i), float(i + 1));
    gmNet().carNetAgePartners(car.car, 0.01f);
  }
  EXPECT_EQ(push(CAR_NET_CONTACTS), float(CAR_NET_CONTACTS));  // refused
  EXPECT_EQ(push(CAR_NET_CONTACTS), float(CAR_NET_CONTACTS));  // and again
  gmNet().carNetAgePartners(car.car, 0.11f);                   // the first is 0.21 s old
  EXPECT_EQ(push(CAR_NET_CONTACTS), float(CAR_NET_CONTACTS + 1));
  EXPECT_EQ(push(2), float(CAR_NET_CONTACTS + 1));  // the third still guarded
  EXPECT_TRUE(logged("an impulse beyond the contacts a car keeps"));
}

TEST_F(CarNet, AnImpulseIsClampedToTheBodysLimits) {
  const Placed car1(CAR_CLASS_ID, 1, V(1, 0, 0));
  NetCar car(carKIND_PLAYER, 0);
  car.car->body.mass = 2.0f;
  car.car->body.invMass = 0.5f;
  const carIMPULSE_PARAMS* p = carGetImpulseParams();
  const std::vector<uint8_t> bytes = impulseBytes(CAR_CLASS_ID, 1, 0, V(0, 1e30f, 0), V(-1e20f, 0, 0));
  const gmnRECV_REC r = received(GM_NET_ID_CAR_IMPULSE, bytes, lobbyHandle(1), 0);
  gmNet().carNetReceiveImpulse(car.car, &r);
  EXPECT_FLOAT_EQ(car.car->body.momentum.y, p->maxImpLinear * 2.0f);  // maxImpLinear x mass
  EXPECT_FLOAT_EQ(car.car->body.angularMomentum.x, -p->maxImpAng);
}

TEST_F(CarNet, AContactsImpulseIsSentOnceToEveryPlayer) {
  NetCar mine(carKIND_PLAYER, 0), theirs(carKIND_REMOTE, 1);
  const r3dV lin = V(0, 0, -3), ang = V(0.1f, 0, 0);
  gmNet().carNetSendImpulse(&mine.object, theirs.car, &lin, &ang);
  ASSERT_EQ(carNetFake().sends.size(), 1u);
  const drovak::testing::NetSend& s = carNetFake().sends[0];
  EXPECT_EQ(s.id, GM_NET_ID_CAR_IMPULSE);
  EXPECT_EQ(s.player, -1);
  EXPECT_EQ(s.flags, 0u);  // not guaranteed, in order, with loopback
  EXPECT_EQ(s.bytes, impulseBytes(CAR_CLASS_ID, 0, 1, lin, ang));
  // Within 0.2 s the same contact is not sent again, from either side.
  gmNet().carNetSendImpulse(&mine.object, theirs.car, &lin, &ang);
  EXPECT_EQ(carNetFake().sends.size(), 1u);
  carNetRememberContact(&theirs.net(), CAR_CLASS_ID, 0);
  gmNet().carNetSendImpulse(&theirs.object, mine.car, &lin, &ang);
  EXPECT_EQ(carNetFake().sends.size(), 1u);
  // A push without another object always goes.
  gmNet().carNetSendImpulse(nullptr, theirs.car, &lin, &ang);
  gmNet().carNetSendImpulse(nullptr, theirs.car, &lin, &ang);
  EXPECT_EQ(carNetFake().sends.size(), 3u);
  // Not a car: nothing.
  theirs.object.classId = kStone;
  gmNet().carNetSendImpulse(nullptr, theirs.car, &lin, &ang);
  EXPECT_EQ(carNetFake().sends.size(), 3u);
}

TEST_F(CarNet, RecentContactsKeepTenKeysAndReuseStaleOnes) {
  carNET_BLOCK n{};
  for (int32_t i = 0; i < CAR_NET_CONTACTS; i++) EXPECT_EQ(carNetRememberContact(&n, kStone, i), 1);
  EXPECT_EQ(n.contactCount, CAR_NET_CONTACTS);
  EXPECT_EQ(carNetRememberContact(&n, kStone, 99), 0);  // an eleventh while all are fresh: not remembered
  EXPECT_EQ(n.contactCount, CAR_NET_CONTACTS);
  for (const auto& k : n.contacts) EXPECT_NE(k.number, 99);
  n.contactAge[3] = 0.5f;
  EXPECT_EQ(carNetRememberContact(&n, kStone, 3), 1);  // the same key: renewed
  EXPECT_EQ(n.contactAge[3], 0.0f);
  n.contactAge[6] = 1.5f;
  carNetRememberContact(&n, kStone, 99);  // the first older than 1 s is taken
  EXPECT_EQ(n.contacts[6].number, 99);
  EXPECT_EQ(n.contactAge[6], 0.0f);
  EXPECT_EQ(n.contactCount, CAR_NET_CONTACTS);
  n.contactAge[8] = 0.3f;
  n.contactAge[2] = 0.25f;
  EXPECT_EQ(carNetRememberContact(&n, kStone, 77), 1);  // none stale: the oldest, its guard over
  EXPECT_EQ(n.contacts[8].number, 77);
}

// ---- best laps ---------------------------------------------------------------------------

TEST_F(CarNet, TheLocalCarsBestLapGoesGuaranteed) {
  carNetFake().bestLap = 42.5f;
  NetCar mine(carKIND_PLAYER, 0), theirs(carKIND_REMOTE, 1);
  gmNet().carNetSendBestLap(theirs.car);
  EXPECT_TRUE(carNetFake().sends.empty());
  gmNet().carNetSendBestLap(mine.car);
  ASSERT_EQ(carNetFake().sends.size(), 1u);
  EXPECT_EQ(carNetFake().sends[0].id, GM_NET_ID_CAR_BESTLAP);
  EXPECT_EQ(carNetFake().sends[0].flags, 40u);  // guaranteed (0x08), no loopback (0x20)
  EXPECT_EQ(carNetFake().sends[0].bytes, bestLapBytes(0, 42.5f));
  gmSetGameMode(GM_MODE_SINGLE);
  gmNet().carNetSendBestLap(mine.car);
  EXPECT_EQ(carNetFake().sends.size(), 1u);
}

TEST_F(CarNet, ABestLapIsTakenOnlyForANetworkCarFromItsPlayer) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int32_t from;
    int32_t kind;
    bool taken;
  } cases[] = {
      {"its player's", bestLapBytes(1, 61.5f), 1, carKIND_REMOTE, true},
      {"another player's", bestLapBytes(1, 1.0f), kRogue, carKIND_REMOTE, false},
      {"for another car", bestLapBytes(2, 61.5f), 1, carKIND_REMOTE, false},
      {"7 bytes", std::vector<uint8_t>(CAR_NET_BESTLAP_SIZE - 1, 1), 1, carKIND_REMOTE, false},
      {"9 bytes", std::vector<uint8_t>(CAR_NET_BESTLAP_SIZE + 1, 1), 1, carKIND_REMOTE, false},
      {"a NaN time", bestLapBytes(1, kNaN), 1, carKIND_REMOTE, false},
      {"an infinite time", bestLapBytes(1, kInf), 1, carKIND_REMOTE, false},
      {"a negative time", bestLapBytes(1, -3.0f), 1, carKIND_REMOTE, false},
      {"for a car not a network car", bestLapBytes(1, 61.5f), 1, carKIND_PLAYER, false},
  };
  for (const Case& c : cases) {
    carNetFake().bestLapsSet.clear();
    NetCar car(c.kind, 1);
    const gmnRECV_REC r = received(GM_NET_ID_CAR_BESTLAP, c.bytes, lobbyHandle(c.from), 0);
    gmNet().carNetReceiveSync(car.car, &r);
    if (c.taken) {
      EXPECT_EQ(carNetFake().bestLapsSet, std::vector<float>{61.5f}) << c.what;
      EXPECT_EQ(carNetFake().bestLapCars[0], &car.object) << c.what;
    } else {
      EXPECT_TRUE(carNetFake().bestLapsSet.empty()) << c.what;
    }
  }
  EXPECT_TRUE(logged("somebody wants to syncronize with non-network player Car1"));
  EXPECT_TRUE(logged("a best lap from another player for Car1 refused"));
}

// ---- a network car following a driven car -----------------------------------------------

// Car 0 drives on the flat test level; its states, as sent, reach car 1, a
// network car, each frame as from car 1's player. Car 1 shows car 0 where
// car 0 was at car 1's clock.
TEST_F(CarNet, ANetworkCarFollowsTheStatesOfADrivenCar) {
  drovak::testing::DriveRig rig;
  ASSERT_TRUE(rig.ok());
  carNetFake().bpsLevel = 2;
  carCAR_DATA* driven = rig.addCar(carKIND_PLAYER, V(0, 0.2f, 0), 0.0f);
  carCAR_DATA* shown = rig.addCar(carKIND_REMOTE, V(6.0f, 0.2f, 0), 0.0f);
  ASSERT_TRUE(driven && shown);
  rig.startRace();
  const std::vector<std::vector<drovak::testing::Cue>> cues = {
      {{0.0f, 4.0f, carCTL_FORW, 1.0f, 0}, {1.0f, 2.0f, carCTL_LEFT, 1.0f, 0}}, {}};
  struct Pose {
    float clock;
    r3dV position;
  };
  std::vector<Pose> path;  // car 0 by its own clock
  float worst = 0.0f;
  for (int32_t f = 0; f < 200; f++) {
    rig.run(1, cues);
    path.push_back({driven->net.clock, driven->body.position});
    for (const auto& s : carNetFake().sends)
      if (s.id == GM_NET_ID_CAR_STATE) {
        const gmnRECV_REC r = received(s.id, s.bytes, lobbyHandle(1), uint32_t(std::lround(rig.time() * 1000)));
        gmNet().carNetReceiveState(shown, &r);
      }
    carNetFake().sends.clear();
    if (f >= 50) {
      // Where car 0 was at car 1's clock, between two of its frames.
      const float t = shown->net.clock;
      size_t i = 1;
      while (i + 1 < path.size() && path[i].clock < t) i++;
      const Pose& a = path[i - 1];
      const Pose& b = path[i];
      const float u = (t - a.clock) / (b.clock - a.clock);
      const r3dV there = add(a.position, mul(sub(b.position, a.position), u));
      const float off = len(sub(shown->body.position, there));
      worst = off > worst ? off : worst;
    }
    driven->net.newState = shown->net.newState = 0;
  }
  EXPECT_GT(len(sub(driven->body.position, V(0, 0.2f, 0))), 5.0f);  // it did drive
  EXPECT_LT(shown->net.clock, driven->net.clock);                   // and the shown car runs behind it
  EXPECT_GT(shown->net.clock, driven->net.clock - 0.3f);
  EXPECT_LT(worst, 0.05f);
}

}  // namespace
