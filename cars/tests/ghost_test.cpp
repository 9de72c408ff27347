// The ghost lap handover of a time trial (modes 2 and 3) on demo cars: local
// player 0's recording becomes the ghost's path when its lap beats the
// ghost's, never when it is slower; the first lap only starts the ghost; the
// ghost's arrays, grown to the recording's capacity at set-up, take a lap of
// any length up to it. The race table is a fake of the race services.
#include "cars/tests/car_fixture.h"

#include <cstring>

namespace {

using cartest::SceneTest;

// The race table's answers: the lap and lap time of the car that asks.
int32_t g_lap = 0;
float g_lapTime = 0.0f;
int32_t g_setLaps = 0;

int32_t carInfo(scnINSTANCE*, int32_t* place, float*, float* lapTime, float*, int32_t* lap) {
  if (place) *place = 0;
  if (lapTime) *lapTime = g_lapTime;
  if (lap) *lap = g_lap;
  return 1;
}

// A lap recorded by the player: n samples 0.02 s apart along x at height y.
void record(carPATH* path, int32_t n, float y) {
  path->index = n;
  path->count = n;
  path->time = 0.02f * float(n);
  for (int32_t i = 0; i < n; i++) {
    path->samples[i].time = 0.02f * float(i + 1);
    path->samples[i].state.v[carSV_POS] = 0.1f * float(i);
    path->samples[i].state.v[carSV_POS + 1] = y;
  }
}

class GhostLap : public SceneTest, public ::testing::WithParamInterface<uint32_t> {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    gmRACESERVICES race{};
    race.version = GM_RACE_VERSION;
    race.carInfo = carInfo;
    race.setCarLap = [](scnINSTANCE*, int32_t) { g_setLaps++; };
    gmInstallRace(&race);
    g_setLaps = 0;
  }
  void TearDown() override {
    gmRaceFlags = 0;
    SceneTest::TearDown();
  }
  // The player's car (local player 0) and its ghost, as the set-up leaves
  // them: the recording's room, the ghost's path grown to it with a lap of
  // `ghostSamples` in it.
  bool makeRace(uint32_t flags, int32_t ghostSamples) {
    gmRaceFlags = flags;
    player = makeCar(0);
    carSETUP ghostSetup{};
    ghostSetup.kind = carKIND_GHOST;
    const carCREATE create{CAR_CREATE_MAGIC, &ghostSetup};
    ghostObject = gmCreateInstanceParam(scene, nullptr, DEMO_CAR_MODEL, nullptr, &create, 0);
    if (!player || !ghostObject) return false;
    me = carOf(player);
    ghost = carOf(ghostObject);
    me->setup = &playerSetup;
    playerSetup.kind = carKIND_PLAYER;
    playerSetup.raceState = 1;
    gmpSetFocus(player->address, GM_FOCUS_PLAYER_CAR, 0);
    if (gmGetPlayerInst(0) != player) return false;
    if (!carCreatePath(me, me->recorded)) return false;
    carPATH* g = ghost->followed;
    if (!carPathAlloc(g, ghostSamples, 0)) return false;
    record(g, ghostSamples, 1.0f);
    if (!carPathResizeSamples(g, me->recorded->capacity) || !carPathResizeCrush(g, me->recorded->crushCapacity))
      return false;
    me->ghostCar = ghostObject;
    ghost->ready = 1;
    return true;
  }
  void lapDone(int32_t lap, float lapTime) {
    g_lap = lap;
    g_lapTime = lapTime;
    gmpSend(player->address, GM_LAP_DONE, GM_LAP_DONE.param(player), nullptr);
  }

  scnINSTANCE* player = nullptr;
  scnINSTANCE* ghostObject = nullptr;
  carCAR_DATA* me = nullptr;
  carCAR_DATA* ghost = nullptr;
  carSETUP playerSetup{};
};

// Mode 2 (the own ghost, race flag 0x40) and mode 3 (the stored ghosts, 0x80).
TEST_P(GhostLap, AFasterLapReplacesTheGhostAndASlowerOneDoesNot) {
  {
    ASSERT_TRUE(makeRace(GetParam(), 300));  // the ghost's lap: 300 samples, 6 s
    const float ghostTime = carPathLastTime(ghost->followed);
    ASSERT_FLOAT_EQ(ghostTime, 6.0f);
    // The first lap only starts the ghost and the recording.
    record(me->recorded, 50, 2.0f);
    lapDone(1, 1.0f);
    EXPECT_EQ(ghost->ghostActive, 1);
    EXPECT_EQ(me->recorded->index, 0);
    EXPECT_EQ(ghost->followed->count, 300);
    // A slower lap: the ghost keeps its own, both start again.
    ghost->followed->index = 40;
    record(me->recorded, 400, 2.0f);
    lapDone(2, 8.0f);
    EXPECT_EQ(ghost->followed->count, 300);
    EXPECT_EQ(ghost->followed->samples[0].state.v[carSV_POS + 1], 1.0f);
    EXPECT_EQ(ghost->followed->index, 0);
    EXPECT_EQ(me->recorded->index, 0);
    EXPECT_EQ(g_setLaps, 0);
    // A faster lap of 250 samples: the ghost's path now, its lap the player's.
    record(me->recorded, 250, 2.0f);
    lapDone(3, 5.0f);
    ASSERT_EQ(ghost->followed->count, 250);
    EXPECT_EQ(std::memcmp(ghost->followed->samples, me->recorded->samples, 250 * sizeof(carPATH_REC)), 0);
    EXPECT_EQ(g_setLaps, 1);
    EXPECT_EQ(ghost->upgrades[ghost->type].skin, (me->upgrades[me->type].skin + 1) % CAR_UPGRADE_LEVELS);
    EXPECT_FLOAT_EQ(carPathLastTime(ghost->followed), 5.0f);
    // Then a lap longer than the ghost's first one, yet faster than the new one,
    // still fits: the arrays hold the recording's capacity.
    record(me->recorded, 1000, 3.0f);
    lapDone(4, 4.0f);
    ASSERT_EQ(ghost->followed->count, 1000);
    EXPECT_EQ(ghost->followed->samples[999].state.v[carSV_POS + 1], 3.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(TimeTrials, GhostLap,
                         ::testing::Values(GM_RACE_FLAG_GHOST_OWN, GM_RACE_FLAG_GHOST_MULTI));

}  // namespace
