// The whole race, headless, on each demo race map (the beach of track 1, the
// sea shore of track 3 and the flat test level of the others): the program in-process on the demo
// data with -map of the map's database and a fixed step, its frames on the
// recording device. The map's entry script counts down and starts the race;
// a closed-loop driver on the race layout's keys takes the player's car round
// the gate chain past every checkpoint in order; the referee counts the laps
// and finishes the car, whose finish runs the map's finish script, which
// opens the finish screen; the driver's Esc there closes the map. The AI cars of the map's markers drive the
// demo data's recorded paths of the track and finish too. On the way the run checks that the game's sun found
// the map's marker and the flares' tuning of the settings folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cars/car.h"
#include "engine/flare/flare.h"
#include "game/gm.h"
#include "game/gm_messages.h"
#include "race/race.h"
#include "testing/gamerig.h"
#include "testing/quiet.h"
#include "testing/racedriver.h"
#include "tools/mkdata/demodata.h"

namespace {

using drovak::testing::RaceDriver;
using drovak::testing::RaceEvent;

constexpr int32_t kStepMs = 20;
constexpr float kStep = kStepMs / 1000.0f;
constexpr int32_t kGiveUp = 15000;  // frames: five minutes of the game's time
// The car is ready a few frames after the map started, the script's clock
// with the map's start.
constexpr float kCountdownSlack = 0.25f;
// An opponent's lap beside the loop's length at the paths' pace: its line
// is rounded at the bends and runs beside the middle, its pace a little off.
constexpr float kLapSlack = 0.3f;

int32_t count(const std::string& text, const std::string& what) {
  int32_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// What the game holds once the player's car is ready.
struct Ready {
  std::string trackMap;  // the current track's map
  bool seen = false;
  int32_t sunPresent = 0;  // the map's sun marker was found
  float sunX = 0, sunY = 0, sunZ = 0;
  float sunSize = 0, flareSize = 0;  // of the tuning section
  // Frame broadcasts stated quiet but answered other than 0 ("class message"),
  // and the classes of the addresses that state some.
  std::vector<std::string> quietTaken;
  std::vector<uint32_t> quietClasses;
};

// Every live address asked directly each frame broadcast its procedure
// states it leaves alone.
void askQuiet(Ready* r) {
  uint32_t classId = 0;
  int32_t number = 0;
  for (gmpADDRESS* a = gmpGetNextAddress(nullptr, &classId, &number); a;
       a = gmpGetNextAddress(a, &classId, &number)) {
    const std::vector<uint32_t> quiet = drovak::testing::statedFrameQuiet(a);
    if (quiet.empty()) continue;
    r->quietClasses.push_back(classId);
    char id[5];
    for (uint32_t m : quiet)
      if (a->proc(m, nullptr, 0, a->userData, a) != 0)
        r->quietTaken.push_back(std::string(gmpID2Str(classId, id)) + " " + std::to_string(m));
  }
}

void look(Ready* r) {
  r->seen = true;
  char map[GM_TRACK_NAME_MAX] = {};
  if (gmGetTrackInfo(gmGetCurTrack(), nullptr, map, nullptr, nullptr, nullptr)) r->trackMap = map;
  if (const flareSUN* sun = flareGetSun(0)) {
    r->sunPresent = sun->present;
    r->sunX = sun->position.x, r->sunY = sun->position.y, r->sunZ = sun->position.z;
    r->sunSize = sun->settings.sizeSun;
    r->flareSize = sun->settings.size[4];
  }
  askQuiet(r);
}

// A value of the demo data's flare tuning, as the flares read hundredths.
float flareHundredths(const char* key) {
  for (const demoTUNING_KEY& k : DEMO_LENS_FLARE)
    if (std::string(k.key) == key) return static_cast<float>(k.value) * 0.01f;
  ADD_FAILURE() << key;
  return -1;
}

class RaceGame : public ::testing::TestWithParam<int32_t> {};

std::string mapName(const ::testing::TestParamInfo<int32_t>& info) {
  return info.param == DEMO_MAP_BEACH ? "Beach" : info.param == DEMO_MAP_SEA ? "SeaShore" : "FlatTestLevel";
}

}  // namespace

TEST_P(RaceGame, ThePlayerDrivesEveryCheckpointAgainstTwoOpponentsOnTheirPaths) {
  const demoRACE_MAP& map = demoRaceMap(GetParam());
  gmSetCurTrack(map.track);
  gmSetGameMode(GM_MODE_DIRECT);  // the map's own markers make the racers

  RaceDriver driver(kGiveUp, kStep);
  Ready ready;
  // The race, not the drawing, is under test: the recording device.
  const drovak::testing::GameRigOptions options{std::string("racegame_") + map.db,         map.db, kStepMs, 5,
                                                drovak::testing::GameRenderer::kRecording, ""};
  const drovak::testing::GameRun run = drovak::testing::runGame(options, [&](inp8Script& keyboard) {
    driver.Frame(keyboard);
    if (!ready.seen && driver.readyFrame() >= 0) look(&ready);
  });
  const std::string& log = run.log;
  const std::string where = driver.Describe() + "\n" + log;

  EXPECT_EQ(run.rc, 0);
  ASSERT_FALSE(driver.gaveUp()) << "the race did not end in " << kGiveUp << " frames: " << where;
  ASSERT_GE(driver.readyFrame(), 0) << "the player's car was never ready: " << where;
  // The track's map is the level model's name; the load found it.
  EXPECT_STRCASEEQ(ready.trackMap.c_str(), map.model);
  EXPECT_EQ(count(log, "Map codes diff"), 0);
  // The map's sun where its marker stands, tuned by the settings folder's
  // section.
  EXPECT_EQ(ready.sunPresent, 1);
  EXPECT_FLOAT_EQ(ready.sunX, DEMO_SUN_X);
  EXPECT_FLOAT_EQ(ready.sunY, DEMO_SUN_Y);
  EXPECT_FLOAT_EQ(ready.sunZ, DEMO_SUN_Z);
  EXPECT_FLOAT_EQ(ready.sunSize, flareHundredths("SizeSun"));
  EXPECT_FLOAT_EQ(ready.flareSize, flareHundredths("Size5"));
  EXPECT_GT(ready.sunSize, 0.0f);
  // The statements of the frame broadcasts hold in the race.
  EXPECT_EQ(ready.quietTaken, std::vector<std::string>{});
  for (uint32_t id : {GM_CLASS_MINIMAP, GM_CLASS_COCKPIT, GM_ADR_INPUT, uint32_t(FLARE_SUN_CLASS), GM_ADR_SYSTEM})
    EXPECT_NE(std::find(ready.quietClasses.begin(), ready.quietClasses.end(), id), ready.quietClasses.end())
        << std::hex << id;
  ASSERT_EQ(driver.checkpoints(), DEMO_RACE_CHECKPOINTS) << where;
  const int32_t laps = driver.laps();
  ASSERT_GE(laps, 1);

  // The order: the start once, reaching the player's car from the countdown
  // a few seconds after the map started, then the laps 1 .. laps + 1 (the
  // first crossing of the start line begins lap 1, the last ends the race).
  const auto& events = driver.events();
  ASSERT_EQ(events.size(), static_cast<size_t>(laps + 2)) << where;
  const RaceEvent& start = events[0];
  ASSERT_EQ(start.kind, RaceEvent::kStart) << where;
  EXPECT_EQ(start.state, RACE_RACING);
  EXPECT_EQ(driver.startMessages(), 3) << "601 reaches every car of the map";
  EXPECT_GE((start.frame - driver.readyFrame()) * kStep, DEMO_COUNTDOWN_RACE - kCountdownSlack);
  EXPECT_GE(count(log, "execute finish script " GM_SCRIPT_LEVEL_FINISH), 1) << where;
  EXPECT_EQ(count(log, "execute finish script"), 1) << where;
  float sum = 0.0f, best = RACE_NO_TIME;
  for (int32_t k = 1; k <= laps + 1; ++k) {
    const RaceEvent& e = events[static_cast<size_t>(k)];
    ASSERT_EQ(e.kind, RaceEvent::kLap) << "event " << k;
    EXPECT_EQ(e.lap, k);
    // The grid stands just behind the start line: the first crossing comes
    // with the start.
    EXPECT_GE(e.frame, events[static_cast<size_t>(k - 1)].frame);
    EXPECT_GT(e.lapTime, 0.0f) << "lap " << k - 1;
    EXPECT_EQ(e.state, k == laps + 1 ? RACE_FINISHED : RACE_RACING) << "lap " << k;
    sum += e.lapTime;  // the run to the start line, then every lap
    if (k >= 2) best = std::min(best, e.lapTime);
  }
  const RaceEvent& finish = events.back();
  EXPECT_NEAR(sum, finish.raceTime, kStep + 1e-3f);

  // Every checkpoint in order, the start line first, lap after lap.
  const auto& passed = driver.passed();
  ASSERT_EQ(passed.size(), static_cast<size_t>(laps * DEMO_RACE_CHECKPOINTS + 1)) << where;
  for (size_t i = 0; i < passed.size(); ++i) EXPECT_EQ(passed[i], static_cast<int32_t>(i % DEMO_RACE_CHECKPOINTS));

  // The table: every car finished, in the order of the places; the
  // player's times its own; the opponents drove their recorded laps (a lap
  // of the demo paths takes them about the loop's length at the paths' pace).
  float loop = 0.0f;
  for (size_t i = 0; i < map.loop.size(); ++i) {
    const demoRACE_POINT &a = map.loop[i], &b = map.loop[(i + 1) % map.loop.size()];
    loop += std::hypot(b.x - a.x, b.z - a.z);
  }
  const float lapTime = loop / DEMO_PATH_SPEED;
  const auto& table = driver.table();
  ASSERT_EQ(table.size(), 3u);
  int32_t players = 0;
  for (size_t i = 0; i < table.size(); ++i) {
    const raceCAR_INFO& e = table[i];
    EXPECT_EQ(e.place, static_cast<int32_t>(i));
    EXPECT_EQ(e.finishPlace, static_cast<int32_t>(i));
    EXPECT_EQ(e.state, RACE_FINISHED);
    EXPECT_EQ(e.lap, laps + 1);
    if (e.car == driver.playerCar()) {
      ++players;
      EXPECT_FLOAT_EQ(e.raceTime, finish.raceTime);
      EXPECT_FLOAT_EQ(e.bestLap, best);
    } else {
      EXPECT_GT(e.bestLap, (1.0f - kLapSlack) * lapTime) << i;
      EXPECT_LT(e.bestLap, (1.0f + kLapSlack) * lapTime) << i;
    }
  }
  EXPECT_EQ(players, 1);
  // The finish screen's end closed the map.
  EXPECT_TRUE(driver.mapClosed()) << where;
}

INSTANTIATE_TEST_SUITE_P(DemoMaps, RaceGame, ::testing::Values(DEMO_MAP_BEACH, DEMO_MAP_TEST, DEMO_MAP_SEA),
                         mapName);

// A car wedged where backing up cannot free it (kicked against the beach's
// wall, say) stays there until the player presses the reset key: the test
// holds the player's car still a while after the start, and the driver, as a
// player, puts it back on the road with the key and still finishes.
TEST(RaceGamePinned, APinnedCarIsPutBackOnTheRoadWithTheResetKeyAndFinishes) {
  const demoRACE_MAP& map = demoRaceMap(DEMO_MAP_BEACH);
  gmSetCurTrack(map.track);
  gmSetGameMode(GM_MODE_DIRECT);
  RaceDriver driver(kGiveUp, kStep);
  constexpr int32_t kPinAfter = 150;    // frames of racing before the car is held
  constexpr int32_t kPinAtMost = 1500;  // frames: thirty seconds
  int32_t racingFrames = 0, pinnedFrames = 0;
  bool pinned = false;
  carSTATE_VEC held{};
  const drovak::testing::GameRigOptions options{
      "racegame_pinned", map.db, kStepMs, 5, drovak::testing::GameRenderer::kRecording, ""};
  const drovak::testing::GameRun run = drovak::testing::runGame(options, [&](inp8Script& keyboard) {
    driver.Frame(keyboard);
    carCAR_DATA* car = driver.playerCar() ? carOf(driver.playerCar()) : nullptr;
    if (!car || driver.events().empty() || driver.resets() > 0) return;
    if (++racingFrames == kPinAfter) {
      carGetState(car, &held);
      pinned = true;
    }
    if (pinned && pinnedFrames++ < kPinAtMost) carSetState(car, &held);
  });
  const std::string where = driver.Describe() + "\n" + run.log;
  EXPECT_EQ(run.rc, 0);
  ASSERT_TRUE(pinned) << where;
  ASSERT_FALSE(driver.gaveUp()) << where;
  EXPECT_EQ(driver.resets(), 1) << where;
  // Held for the driver's whole wait, not let go by the test first.
  EXPECT_LT(pinnedFrames, kPinAtMost) << where;
  ASSERT_FALSE(driver.events().empty());
  EXPECT_EQ(driver.events().back().state, RACE_FINISHED) << where;
  EXPECT_TRUE(driver.mapClosed()) << where;
}
