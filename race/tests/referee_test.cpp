// The referee with scripted car positions on a square lap of 200 m: laps and
// the finish, skipped checkpoints, the wrong way, photo finishes, best laps,
// hidden cars, time trials, the split-screen lag rule, the pass radii and
// the numbers of the distance line.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "race/race_testface.h"
#include "race/tests/race_fixture.h"

using namespace racetest;

// The split screen's lag setting of these tests (the race choice's own
// answer is not linked here).
namespace {
int32_t g_lagType = 1, g_lagMetre = 30;
}  // namespace
int32_t gmGetTwoPlayersLag(int32_t* value) {
  if (value) *value = g_lagMetre;
  return value ? g_lagType : 0;
}

namespace {

constexpr float kDt = 0.1f;

// The point s metres along the lap from the start line.
r3dV along(float s) {
  s = std::fmod(s, 200.0f);
  if (s < 0.0f) s += 200.0f;
  if (s < 50.0f) return {0, 0, s};
  if (s < 100.0f) return {s - 50.0f, 0, 50};
  if (s < 150.0f) return {50, 0, 150.0f - s};
  return {200.0f - s, 0, 0};
}

class Referee : public RaceTest {
 protected:
  void SetUp() override {
    RaceTest::SetUp();
    squareTrack();
    arrows();
    ASSERT_EQ(netAnimClockStart(), 1);
    netAnimClockReset();
  }
  void TearDown() override {
    netAnimClockStop();
    RaceTest::TearDown();
  }
  void start() {
    ASSERT_EQ(raceInitTable(), 1);
    raceStart();
  }
  void frame(float dt = kDt) {
    netAnimClockUpdate(dt);
    raceUpdate(dt);
  }
  // Drives the cars from their distances along the lap at their speeds (m/s).
  void drive(const std::vector<Car*>& cars, std::vector<float>& s, const std::vector<float>& speed,
             float seconds) {
    for (int32_t f = 0; f < static_cast<int32_t>(std::lround(seconds / kDt)); ++f) {
      for (size_t i = 0; i < cars.size(); ++i) {
        s[i] += speed[i] * kDt;
        cars[i]->place(along(s[i]));
      }
      frame();
    }
  }
  // The table holds these cars in this order.
  static const raceCAR_INFO* expectOrder(const std::vector<Car*>& cars) {
    int32_t count = 0;
    const raceCAR_INFO* table = raceGetTable(&count);
    EXPECT_EQ(count, static_cast<int32_t>(cars.size()));
    for (int32_t i = 0; i < count && i < static_cast<int32_t>(cars.size()); ++i)
      EXPECT_EQ(table[i].car, &cars[i]->object) << "place " << i;
    return table;
  }
  raceCAR_INFO entry(Car& car) {
    raceCAR_INFO e{};
    EXPECT_EQ(raceGetEntry(&car.object, &e), 1);
    return e;
  }
};

TEST_F(Referee, TableOfTheMapsCars) {
  Car& a = addCar(carKIND_PLAYER, along(0), 0);
  Car& b = addCar(carKIND_AI, along(1));
  start();
  const raceCAR_INFO* table = expectOrder({&a, &b});
  EXPECT_EQ(table[0].lap, 0);
  EXPECT_EQ(table[0].finishPlace, -1);
  EXPECT_EQ(table[0].bestLap, RACE_NO_TIME);
  EXPECT_EQ(table[0].minDistToNext, RACE_NO_TIME);
  EXPECT_EQ(table[0].resetDist, 1);
  // Seven cars are too many; without race information there is no table.
  for (int i = 0; i < 5; ++i) addCar(carKIND_AI, along(2.0f * i));
  EXPECT_EQ(raceInitTable(), 0);
  expectOrder({});
  raceMapInfoClear();
  EXPECT_EQ(raceInitTable(), 1);
  EXPECT_EQ(raceFindEntry(&a.object), nullptr);
  EXPECT_EQ(raceGetLastCheckpoint(&a.object), -1);
  EXPECT_EQ(raceGetAvgSpeedKmh(&a.object), 0.0f);
}

TEST_F(Referee, LapsAndFinishWithThreeLaps) {
  Car& car = addCar(carKIND_PLAYER, along(-5), 0);
  start();
  std::vector<float> s{-5.0f};
  drive({&car}, s, {10.0f}, 0.3f);  // behind the start line
  raceCAR_INFO e = entry(car);
  EXPECT_EQ(e.lap, 0);
  EXPECT_NEAR(e.lapTime, 0.3f, 1e-4f);
  drive({&car}, s, {10.0f}, 0.1f);  // 1 m before the marker: within 1.6
  EXPECT_EQ(entry(car).lap, 1);
  EXPECT_EQ(entry(car).lapTime, 0.0f);
  EXPECT_EQ(entry(car).nextCheckpoint, 1);
  EXPECT_EQ(raceGetLastCheckpoint(&car.object), 0);
  drive({&car}, s, {10.0f}, 59.9f);  // 2 m before the start line for the 4th time
  e = entry(car);
  EXPECT_EQ(e.lap, 3);
  EXPECT_EQ(e.state, RACE_RACING);
  EXPECT_NEAR(raceDistance(e.lap, e.distInLap), 598.0f, 0.5f);
  drive({&car}, s, {10.0f}, 0.1f);
  e = entry(car);
  EXPECT_EQ(e.lap, 4);
  EXPECT_EQ(e.state, RACE_FINISHED);
  EXPECT_EQ(car.setup.raceState, RACE_FINISHED);
  EXPECT_EQ(e.finishPlace, 0);
  EXPECT_EQ(countEvents("lapDone"), 4);
  EXPECT_EQ(countEvents("acpPassed"), 13);
  EXPECT_EQ(countEvents("chat", DROVAK_TEXT_CAR_LAP), 2);  // laps 2 and 3
  EXPECT_EQ(countEvents("chat", DROVAK_TEXT_CAR_FINISHED), 1);
  EXPECT_EQ(countEvents("cockpitMessage", GM_COCKPIT_FINISHED), 1);
  // Finished: the average is the race over the race time.
  EXPECT_NEAR(e.avgSpeed, 600.0f / e.raceTime, 1e-3f);
  // Nothing more counts.
  drive({&car}, s, {10.0f}, 10.0f);
  EXPECT_EQ(entry(car).lap, 4);
  EXPECT_EQ(countEvents("lapDone"), 4);
  float fraction = 0.0f;
  ASSERT_EQ(raceGetRaceFraction(&car.object, &fraction), 1);
  EXPECT_NEAR(fraction, 1.0f, 1e-3f);
}

TEST_F(Referee, SkippedCheckpointIsNoPassAndTheArrowHearsOfIt) {
  cameras(1);
  Car& car = addCar(carKIND_PLAYER, along(-1), 0);
  start();
  frame();
  ASSERT_EQ(entry(car).nextCheckpoint, 1);
  // Past cp_2 three metres to its side, then on round the lap.
  const r3dV path[] = {{3, 0, 46}, {3, 0, 50}, {3, 0, 53}, {3, 0, 56}, {3, 0, 60}};
  for (const r3dV& p : path) {
    car.place(p);
    frame();
  }
  EXPECT_EQ(countEvents("acpMissed"), 1);
  std::vector<float> s{100.0f};
  drive({&car}, s, {10.0f}, 10.5f);  // through cp_3, cp_4 and the start line
  const raceCAR_INFO e = entry(car);
  EXPECT_EQ(e.nextCheckpoint, 1);
  EXPECT_EQ(e.lap, 1);
  EXPECT_EQ(countEvents("lapDone"), 1);
  EXPECT_EQ(countEvents("acpPassed"), 1);
  EXPECT_EQ(countEvents("acpMissed"), 1);
}

TEST_F(Referee, WrongWayShowsAfterSixSecondsBackwards) {
  cameras(1);
  lookAlong(0, {0, 0, -1});
  Car& car = addCar(carKIND_PLAYER, along(-1), 0);
  start();
  std::vector<float> s{-1.0f};
  drive({&car}, s, {10.0f}, 3.0f);  // to 29 m
  drive({&car}, s, {-2.0f}, 7.0f);  // back to 15 m, facing backwards
  ASSERT_GT(countEvents("wrongWay"), 0);
  EXPECT_EQ(g_events.back().call, "wrongWay");
  EXPECT_EQ(g_events.back().value, 1.0f);
  EXPECT_EQ(entry(car).lap, 1);
  EXPECT_EQ(entry(car).nextCheckpoint, 1);
}

TEST_F(Referee, PhotoFinishKeepsTheTableOrder) {
  gmSetNLaps(1);
  Car& a = addCar(carKIND_AI, along(-3));
  Car& b = addCar(carKIND_AI, along(-3));
  Car& c = addCar(carKIND_AI, along(-3));
  start();
  std::vector<float> s{-3.0f, -3.0f, -4.0f};
  drive({&a, &b, &c}, s, {10.0f, 10.0f, 10.0f}, 21.0f);
  const raceCAR_INFO* table = expectOrder({&a, &b, &c});
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(table[i].state, RACE_FINISHED);
  EXPECT_EQ(table[0].raceTime, table[1].raceTime);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(table[i].finishPlace, i);
  // The order is a strict weak one: equal keys are neither before the other.
  EXPECT_FALSE(_raceEntryBefore(table[0], table[1], 1));
  EXPECT_FALSE(_raceEntryBefore(table[1], table[0], 1));
  EXPECT_FALSE(_raceEntryBefore(table[0], table[0], 1));
  EXPECT_TRUE(_raceEntryBefore(table[1], table[2], 1));
  raceCAR_INFO racing = table[0];
  racing.state = RACE_RACING;
  EXPECT_TRUE(_raceEntryBefore(table[2], racing, 1));
}

TEST_F(Referee, BestLapMessageOnlyFromLapThreeAndNeverInTimeTrials) {
  struct Case {
    int32_t mode;
    int32_t messages;
  };
  for (const Case c : {Case{1, 1}, Case{2, 0}, Case{3, 0}}) {
    SCOPED_TRACE(c.mode);
    g_events.clear();
    gmSetGameMode(c.mode);
    while (!cars_.empty()) {
      gmpDestroyAddress(CAR_CLASS_ID, static_cast<int32_t>(cars_.size() - 1));
      cars_.pop_back();
    }
    Car& car = addCar(carKIND_PLAYER, along(-1), 0);
    start();
    std::vector<float> s{-1.0f};
    drive({&car}, s, {10.0f}, 20.2f);  // lap 1 in 20 s
    EXPECT_EQ(entry(car).lap, 2);
    EXPECT_NEAR(entry(car).bestLap, 20.0f, 0.15f);
    EXPECT_EQ(countEvents("bestLapMessage"), 0);
    EXPECT_EQ(countEvents("lapTime"), 1);  // the first lap's time, as lap 2 starts
    drive({&car}, s, {20.0f}, 10.0f);      // lap 2 in 10 s
    EXPECT_EQ(entry(car).lap, 3);
    EXPECT_NEAR(entry(car).bestLap, 10.0f, 0.15f);
    drive({&car}, s, {10.0f}, 20.0f);  // lap 3 slower: no new best
    EXPECT_NEAR(entry(car).bestLap, 10.0f, 0.15f);
    EXPECT_EQ(countEvents("bestLapMessage"), c.messages);
    EXPECT_EQ(countEvents("profileBestLap"), 2);
    EXPECT_EQ(countEvents("lapTime"), 3);
    raceTermTable();
  }
}

// The demo race's cars play recorded paths: each whole lap still gives
// them a best lap in the table (the results show it), quietly: no cockpit
// message, no profile record.
TEST_F(Referee, PlaybackCarsKeepTheirBestLapQuietly) {
  gmSetGameMode(GM_MODE_DEMO);
  Car& car = addCar(carKIND_PLAYBACK, along(-1), 0);
  start();
  std::vector<float> s{-1.0f};
  drive({&car}, s, {10.0f}, 20.2f);  // lap 1 in 20 s
  EXPECT_NEAR(entry(car).bestLap, 20.0f, 0.15f);
  drive({&car}, s, {20.0f}, 10.0f);  // lap 2 in 10 s
  EXPECT_EQ(entry(car).lap, 3);
  EXPECT_NEAR(entry(car).bestLap, 10.0f, 0.15f);
  EXPECT_EQ(countEvents("bestLapMessage"), 0);
  EXPECT_EQ(countEvents("profileBestLap"), 0);
}

TEST_F(Referee, SixCarsSortByDistanceWithEqualOnesInTableOrder) {
  std::vector<Car*> cars;
  for (int i = 0; i < 6; ++i) cars.push_back(&addCar(carKIND_AI, along(-1)));
  start();
  std::vector<float> s(6, -1.0f);
  // The second and the fourth drive alike: equal distances keep their order.
  drive(cars, s, {10.0f, 30.0f, 5.0f, 30.0f, 20.0f, 1.0f}, 3.0f);
  const raceCAR_INFO* table = expectOrder({cars[1], cars[3], cars[4], cars[0], cars[2], cars[5]});
  EXPECT_EQ(table[0].raceDist, table[1].raceDist);
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(table[i].place, i);
}

TEST_F(Referee, HiddenCarSortsBehindEveryRacingCar) {
  Car& player = addCar(carKIND_PLAYER, along(-1), 0);
  Car& hidden = addCar(carKIND_AI, along(-1));
  Car& other = addCar(carKIND_AI, along(-1));
  Car& waiting = addCar(carKIND_AI, along(-20), -1, RACE_WAITING);
  start();
  std::vector<float> s{-1.0f, -1.0f, -1.0f};
  drive({&player, &hidden, &other}, s, {10.0f, 30.0f, 5.0f}, 3.0f);
  hidden.object.flags |= SCNF_DISABLED;
  frame();
  const raceCAR_INFO* table = expectOrder({&player, &other, &hidden, &waiting});
  EXPECT_LE(table[2].raceDist, -2000000.0f);
  EXPECT_EQ(table[0].gap, 0.0f);
  EXPECT_EQ(table[0].raceDist, 0.0f);
  EXPECT_LT(table[1].raceDist, 0.0f);
  EXPECT_LT(table[1].gap, 0.0f);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(table[i].place, i);
  EXPECT_EQ(table[3].avgSpeed, RACE_START_SPEED);
}

TEST_F(Referee, TimeTrialNeverFinishesAndAveragesSeven) {
  gmSetNLaps(1);
  gmRaceFlags = GM_RACE_FLAG_GHOST_OWN;
  Car& car = addCar(carKIND_PLAYER, along(-1), 0);
  start();
  std::vector<float> s{-1.0f};
  drive({&car}, s, {25.0f}, 20.0f);
  const raceCAR_INFO e = entry(car);
  EXPECT_EQ(e.lap, 3);
  EXPECT_EQ(e.state, RACE_RACING);
  EXPECT_EQ(e.avgSpeed, 7.0f);
  EXPECT_NEAR(raceGetAvgSpeedKmh(&car.object), 25.2f, 1e-4f);
}

TEST_F(Referee, AverageSpeedBlendsFromSevenOverTheFirstMinute) {
  Car& car = addCar(carKIND_PLAYER, along(-1), 0);
  start();
  std::vector<float> s{-1.0f};
  drive({&car}, s, {13.0f}, 30.0f);
  const raceCAR_INFO e = entry(car);
  const float real = raceDistance(e.lap, e.distInLap) / e.raceTime;
  const float t = e.raceTime / 60.0f;
  EXPECT_NEAR(e.avgSpeed, (1.0f - t) * 7.0f + t * real, 1e-3f);
}

TEST_F(Referee, LagRuleAddsUpOverSeveralPeriods) {
  gmSetGameMode(GM_MODE_SPLIT_LAG);
  Car& p0 = addCar(carKIND_PLAYER, along(0.5f), 0);
  Car& p1 = addCar(carKIND_PLAYER, along(0.5f), 1);
  start();
  frame();
  ASSERT_EQ(entry(p0).lap, 1);
  g_events.clear();
  auto hold = [&](float a, float b, float seconds) {
    p0.place(along(a));
    p1.place(along(b));
    for (int32_t f = 0; f < static_cast<int32_t>(std::lround(seconds / kDt)); ++f) frame();
  };
  hold(40.0f, 5.0f, 3.0f);  // 35 m apart (the lag is 30 m)
  const float first = _raceLagTime();
  EXPECT_GT(first, 1.5f);
  EXPECT_LT(first, 3.05f);
  hold(40.0f, 39.0f, 1.5f);  // the shown distance catches up within a second
  const float settled = _raceLagTime();
  EXPECT_LT(settled - first, 1.0f);
  hold(40.0f, 39.0f, 2.0f);  // close together: nothing more
  EXPECT_EQ(_raceLagTime(), settled);
  EXPECT_EQ(entry(p1).state, RACE_RACING);
  p1.place(along(5.0f));
  float before = _raceLagTime();
  for (int32_t f = 0; f < 200 && entry(p1).state == RACE_RACING; ++f) {
    before = _raceLagTime();
    frame();
  }
  EXPECT_LE(before, 7.5f);
  EXPECT_GT(_raceLagTime(), 7.5f);
  EXPECT_EQ(entry(p0).state, RACE_FINISHED);
  EXPECT_EQ(entry(p1).state, RACE_FINISHED);
  EXPECT_EQ(countEvents("lapDone"), 2);
  EXPECT_GT(countEvents("messageLine", RACE_MSG_LINE_LAG), 0);
  // The balance: player 0 ahead is positive, clamped to 1.
  EXPECT_EQ(raceGetLagBalance(), 1.0f);
}

TEST_F(Referee, AIPassesFurtherFromTheMarkerThanAPlayer) {
  struct Case {
    int32_t kind;
    float offset;  // metres beside cp_2
    int32_t passes;
  };
  const Case cases[] = {{carKIND_AI, 2.8f, 1},
                        {carKIND_AI, 2.95f, 0},
                        {carKIND_PLAYER, 1.55f, 1},
                        {carKIND_PLAYER, 2.0f, 0},
                        {carKIND_GHOST, 2.0f, 0}};
  // A tuning that gives the cars' type a boost tank (rated 100), so that the
  // reward for a checkpoint shows in the energy.
  auto* engine = const_cast<carENGINE_PARAMS*>(carGetEngineParams(0));
  engine->boostSpeedUp = 5.0f;
  for (float& f : engine->boosterFactors) f = 1.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " at " << c.offset);
    while (!cars_.empty()) {
      gmpDestroyAddress(CAR_CLASS_ID, static_cast<int32_t>(cars_.size() - 1));
      cars_.pop_back();
    }
    Car& car = addCar(c.kind, {c.offset, 0, 50});
    start();
    raceFindEntry(&car.object)->nextCheckpoint = 1;
    ASSERT_EQ(carGetBoostRating(&car.object), 100.0f);
    const float boost = car.record->boost.energy;
    frame();
    EXPECT_EQ(entry(car).nextCheckpoint, c.passes ? 2 : 1);
    EXPECT_EQ(car.record->boost.energy, boost + (c.passes ? RACE_CHECKPOINT_BOOST : 0.0f));
  }
  carTermTuning();
}

TEST_F(Referee, RaceTextsShownByMode) {
  Car& player = addCar(carKIND_PLAYER, along(0));
  Car& ai = addCar(carKIND_AI, along(0));
  Car& remote = addCar(carKIND_REMOTE, along(0));
  remote.record->net.hold = 1;
  struct Case {
    int32_t mode;
    int32_t player, ai, remote;
  };
  const Case cases[] = {{1, 1, 1, 0}, {4, 1, 1, 0}, {5, 1, 1, 0}, {2, 0, 0, 0},
                        {7, 1, 1, 0}, {8, 1, 1, 0}, {9, 0, 0, 0}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    gmSetGameMode(c.mode);
    EXPECT_EQ(gmIsCarMsgShown(&player.object, 1, 1), c.player) << c.mode;
    EXPECT_EQ(gmIsCarMsgShown(&ai.object, 1, 1), c.ai) << c.mode;
    EXPECT_EQ(gmIsCarMsgShown(&remote.object, 1, 1), c.remote) << c.mode;
  }
  gmSetGameMode(GM_MODE_SINGLE);
  EXPECT_EQ(gmIsCarMsgShown(&player.object, 1, 0), 0);
  EXPECT_EQ(gmIsCarMsgShown(&ai.object, 0, 1), 0);
  EXPECT_EQ(gmIsCarMsgShown(nullptr, 1, 1), 0);
}

TEST_F(Referee, SetLapAndBestLapFromTheCars) {
  Car& car = addCar(carKIND_AI, along(40));
  start();
  raceSetLap(&car.object, 2);
  raceCAR_INFO e = entry(car);
  EXPECT_EQ(e.lap, 2);
  EXPECT_EQ(e.nextCheckpoint, 1);
  EXPECT_EQ(e.resetDist, 0);
  EXPECT_EQ(e.locState, 1);
  EXPECT_NEAR(raceDistance(e.lap, e.distInLap), 240.0f, 1e-3f);
  EXPECT_NEAR(raceDistInLap(2, 240.0f), 40.0f, 1e-3f);
  EXPECT_EQ(raceSetBestLap(&car.object, 33.0f), 1);
  EXPECT_EQ(entry(car).bestLap, 33.0f);
  Car stray;
  EXPECT_EQ(raceSetBestLap(&stray.object, 33.0f), 0);
  raceSetResetFlag(&car.object);
  EXPECT_EQ(entry(car).resetDist, 1);
  int32_t place = -1, lap = -1;
  float dist = -1.0f, lapTime = -1.0f, best = -1.0f;
  ASSERT_EQ(raceGetCarInfo(&car.object, &place, &dist, &lapTime, &best, &lap), 1);
  EXPECT_EQ(lap, 2);
  EXPECT_NEAR(dist, 240.0f, 1e-3f);
  EXPECT_EQ(raceGetCarInfo(&car.object, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
}

// The cars reach their entries through the game's race services: the
// referee's own values, the average speed turned into km/h once; a car
// outside the table reads as without a race.
TEST_F(Referee, CarsReadAndSetTheirEntriesThroughTheGame) {
  gmRACESERVICES services{};
  services.version = GM_RACE_VERSION;
  _raceTrackServices(services);
  gmInstallRace(&services);
  Car& car = addCar(carKIND_PLAYER, along(-1), 0);
  start();
  Car& late = addCar(carKIND_AI, along(5));
  std::vector<float> s{-1.0f};
  drive({&car}, s, {13.0f}, 30.0f);
  const raceCAR_INFO e = entry(car);
  ASSERT_GT(e.avgSpeed, RACE_START_SPEED);
  EXPECT_FLOAT_EQ(carGetRaceValue(&car.object), e.avgSpeed * 3.6f);
  EXPECT_FLOAT_EQ(carGetRaceValue(&car.object), raceGetAvgSpeedKmh(&car.object));
  int32_t place = -5, lap = -5;
  float dist = -5.0f, lapTime = -5.0f, best = -5.0f;
  ASSERT_EQ(gmRaceGetCarInfo(&car.object, &place, &dist, &lapTime, &best, &lap), 1);
  EXPECT_EQ(place, e.place);
  EXPECT_EQ(lap, e.lap);
  EXPECT_EQ(lapTime, e.lapTime);
  EXPECT_EQ(best, e.bestLap);
  EXPECT_FLOAT_EQ(dist, raceDistance(e.lap, e.distInLap));
  gmRaceSetCarLap(&car.object, e.lap + 2);
  EXPECT_EQ(entry(car).lap, e.lap + 2);
  EXPECT_EQ(entry(car).nextCheckpoint, 1);

  EXPECT_EQ(carGetRaceValue(&late.object), 0.0f);
  ASSERT_EQ(gmRaceGetCarInfo(&late.object, &place, &dist, &lapTime, &best, &lap), 0);
  EXPECT_EQ(place, -1);
  EXPECT_EQ(lap, -1);
  EXPECT_EQ(lapTime, 0.0f);
  EXPECT_EQ(dist, 0.0f);
  gmRaceSetCarLap(&late.object, 3);
  EXPECT_EQ(raceFindEntry(&late.object), nullptr);
}

}  // namespace

namespace {

TEST_F(Referee, DebugDrawShowsThePlayersDistancesAndTheSwitchToggles) {
  cameras(1);
  addCar(carKIND_PLAYER, along(10), 0);
  start();
  frame();
  raceDebugDraw(gmCameraGet(0));
  raceDebugDraw(nullptr);
  EXPECT_EQ(countEvents("messageLine", RACE_MSG_LINE_DIST), 1);
  EXPECT_EQ(_raceDebugDrawOn(), 0);
  raceToggleDebugDraw("stat");
  EXPECT_EQ(_raceDebugDrawOn(), 1);
  raceToggleDebugDraw("stat");
  EXPECT_EQ(_raceDebugDrawOn(), 0);
}

}  // namespace

namespace {

// The distance line's numbers against the C formatter's "%f": the edges of
// rounding (ties of dyadic values go to even), signs, the smallest and the
// largest sizes written, and a spread of bit patterns.
TEST(DistanceLine, NumbersAreWrittenAsTheFormatterWrites) {
  std::vector<float> values = {0.0f,
                               -0.0f,
                               1.0f,
                               -1.0f,
                               0.0078125f,
                               0.0234375f,
                               -0.0234375f,
                               0.5e-6f,
                               1.5e-6f,
                               4.76837158e-7f,
                               1e-7f,
                               -1e-9f,
                               123.456789f,
                               99999.9999f,
                               1e-45f,
                               8388607.5f,
                               8796093022208.0f * 0.99999f,
                               0.999999f,
                               0.9999995f,
                               12.34375f};
  uint32_t bits = 0x12345678u;
  for (int i = 0; i < 20000; ++i) {
    bits = bits * 1664525u + 1013904223u;
    float v = 0.0f;
    std::memcpy(&v, &bits, sizeof v);
    values.push_back(v);
  }
  int written = 0;
  for (float v : values) {
    char want[512], got[64];
    std::snprintf(want, sizeof want, "%f", double(v));
    char* end = _raceWriteFixed(got, v);
    const bool reachable = std::isfinite(v) && std::fabs(v) < 8796093022208.0f;  // 2^43
    ASSERT_EQ(end != nullptr, reachable) << want;
    if (!end) continue;
    ++written;
    *end = 0;
    EXPECT_STREQ(got, want) << "bits " << std::hex << bits;
  }
  EXPECT_GT(written, 10000);  // most patterns are small enough to be written
}

}  // namespace
