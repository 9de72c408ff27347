// The sea shore raced from the track list: the program in-process headless
// on the demo data with -dev and no map, drawn on the recording device. Over
// the main menu the track list is read for the track whose map is the sea
// shore; a new player's profile may race it (the single race's check), and
// it is loaded as the single race screen loads its track. The race is the
// track's: the player and the layout's five opponents on their recorded
// laps. The player's car stays at its start beside the sea, where the splash
// spot lies 9 m ahead in its camera's view. The sea is live: the level has water,
// the shown sea is water to the cars, the spray bursts at the splash spot,
// and no car ends up in the sea while the opponents drive their laps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cars/car.h"
#include "game/gm.h"
#include "game/player/gm_player.h"
#include "platform/input8/input8.h"
#include "race/race.h"
#include "race/world/water/water.h"
#include "race/world/water/waterfx.h"
#include "testing/gamerig.h"
#include "testing/menurace.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_water.h"
#include "ui/menus/ui_menus.h"
#include "ui/menus/ui_singlerace.h"

namespace {

using drovak::testing::closeGame;

constexpr int32_t kStepMs = 20;
constexpr int32_t kGiveUp = 4000;    // frames
constexpr int32_t kSettle = 40;      // frames the menus are up before the race is chosen
constexpr int32_t kWatch = 300;      // frames of racing watched
constexpr float kStoodStill = 0.1f;  // m from its start: the player's car, no key held
constexpr float kDroveOff = 5.0f;    // m from its start: an opponent on its lap
constexpr int32_t kOpponents = 5;

struct Seen {
  int32_t frames = 0, raceFrames = -1;
  bool closed = false;
  int32_t track = -1, open = -1, verified = -1, loadAsked = -1;
  std::string name, map;
  int32_t raceTrack = -1, mode = -1, racers = 0, opponents = 0, opponentsWithPaths = 0;
  int32_t hasWater = -1;
  int32_t mostShownSea = 0;  // pieces of water the cars can stand in
  int32_t mostSpray = 0;     // running spray emitters
  int32_t inSea = 0;         // frames a car stood in the sea
  std::vector<r3dV> starts;
  std::vector<float> farthest;
  r3dV playerStart{};
  float playerFarthest = 0.0f;
};
Seen g_seen;
drovak::testing::MenuRace g_race(kSettle);

void end() {
  if (!g_seen.closed) closeGame();
  g_seen.closed = true;
}

bool inSea(const r3dV& p) {
  return p.x > DEMO_SEA_X0 && p.x < DEMO_SEA_X1 && p.z > DEMO_SEA_Z0 && p.z < DEMO_SEA_Z1;
}

r3dV placeOf(const scnINSTANCE* o) { return {o->placement.m[12], o->placement.m[13], o->placement.m[14]}; }

// Over the menus: the track of the sea shore's map from the track list,
// checked and loaded as the single race screen does.
void chooseTrack() {
  Seen& s = g_seen;
  for (int32_t t = 0; t < GM_TRACK_COUNT && s.track < 0; ++t) {
    char name[GM_TRACK_NAME_MAX] = "", map[GM_TRACK_NAME_MAX] = "";
    if (gmGetTrackInfo(t, name, map, nullptr, nullptr, nullptr) && std::string(map) == DEMO_SHORE_MODEL) {
      s.track = t;
      s.name = name;
      s.map = map;
    }
  }
  if (s.track < 0) return end();
  gmSetGameMode(GM_MODE_SINGLE);
  gmSetCurTrack(s.track);
  s.open = gmPlayerIsTrackOpen(gmPlayerGetCurrent(), s.track);
  s.verified = gmfVerifyRace();
  s.loadAsked = gmrMenusLoadRace(s.map.c_str(), UI_RACE_ENTRY);
}

void takeRacers() {
  Seen& s = g_seen;
  s.raceTrack = gmGetCurTrack();
  s.mode = gmGetGameMode();
  s.racers = raceGetRacerCount();
  for (int32_t i = 0; i < s.racers; ++i) {
    const carSETUP* r = raceGetRacer(i);
    if (!r || !r->gameObject) continue;
    s.starts.push_back(placeOf(r->gameObject));
    s.farthest.push_back(0.0f);
    if (r->kind != carKIND_AI) continue;
    ++s.opponents;
    const carCAR_DATA* car = carOf(r->gameObject);
    if (car && car->followed && car->followed->count > 0) ++s.opponentsWithPaths;
  }
}

void frame(inp8Script&) {
  Seen& s = g_seen;
  if (++s.frames > kGiveUp) end();
  if (s.closed || drovak::testing::gameBusy()) return;
  const carCAR_DATA* car = g_race.frame(chooseTrack);
  if (!car || car->setup->raceState != 1) return;
  const r3dV p = placeOf(car->gameObject);
  if (s.raceFrames < 0) {
    takeRacers();
    s.hasWater = wlodLevelHasWater();
    s.playerStart = p;
  }
  ++s.raceFrames;
  s.playerFarthest = std::max(s.playerFarthest, std::hypot(p.x - s.playerStart.x, p.z - s.playerStart.z));
  s.mostShownSea = std::max(s.mostShownSea, wlodCDTCount());
  s.mostSpray = std::max(s.mostSpray, wsplRunningEmitters());
  for (int32_t i = 0, k = 0; i < raceGetRacerCount(); ++i) {
    const carSETUP* r = raceGetRacer(i);
    if (!r || !r->gameObject || k >= int32_t(s.starts.size())) continue;
    const r3dV at = placeOf(r->gameObject), from = s.starts[size_t(k)];
    if (inSea(at)) ++s.inSea;
    s.farthest[size_t(k)] = std::max(s.farthest[size_t(k)], std::hypot(at.x - from.x, at.z - from.z));
    ++k;
  }
  if (s.raceFrames >= kWatch) end();
}

}  // namespace

TEST(SeaShoreGame, ThePlayerRacesTheSeaShoreFromTheTrackList) {
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {"seashoregame", "", kStepMs, 5, drovak::testing::GameRenderer::kRecording, ""}, frame);
  const Seen& s = g_seen;
  EXPECT_EQ(run.rc, 0);
  // The track list names the sea shore's map; a new player may race it.
  ASSERT_GE(s.track, 0) << "no track loads " << DEMO_SHORE_MODEL << "\n" << run.log;
  EXPECT_EQ(s.track, demoRaceMap(DEMO_MAP_SEA).track);
  EXPECT_FALSE(s.name.empty());
  EXPECT_EQ(s.name.find("???"), std::string::npos) << s.name;
  EXPECT_EQ(s.open, 1);
  EXPECT_EQ(s.verified, 1);
  EXPECT_EQ(s.loadAsked, 1);
  ASSERT_GE(s.raceFrames, 0) << "the race never started; frames " << s.frames << "\n" << run.log;
  // The race is the track's single race: no other track's map.
  EXPECT_EQ(s.raceTrack, s.track);
  EXPECT_EQ(s.mode, GM_MODE_SINGLE);
  EXPECT_EQ(run.log.find("Map codes diff"), std::string::npos);
  EXPECT_EQ(s.racers, 1 + kOpponents);
  EXPECT_EQ(s.opponents, kOpponents);
  EXPECT_EQ(s.opponentsWithPaths, kOpponents);
  // The sea is live.
  EXPECT_EQ(s.hasWater, 1);
  EXPECT_GT(s.mostShownSea, 0);
  EXPECT_GT(s.mostSpray, 0);
  // The player's car stood at its start, the splash spot ahead of it; every
  // opponent drove off along its lap, and nobody into the sea: none was taken
  // for a car stuck in it either.
  ASSERT_EQ(s.farthest.size(), size_t(1 + kOpponents));
  EXPECT_NEAR(s.playerStart.x, DEMO_SHORE_START_X, kStoodStill);
  EXPECT_NEAR(s.playerStart.z, DEMO_SHORE_START_Z, kStoodStill);
  EXPECT_LT(s.playerFarthest, kStoodStill);
  for (size_t k = 1; k < s.farthest.size(); ++k) EXPECT_GT(s.farthest[k], kDroveOff) << "racer " << k;
  EXPECT_EQ(s.inSea, 0);
  EXPECT_EQ(run.log.find("reset AI-car"), std::string::npos) << run.log;
}
