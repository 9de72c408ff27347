// The player's car at the start of a single race, raced from the track list:
// the program in-process headless on the demo data with -dev and no map,
// drawn on the recording device. The track is loaded as the single race
// screen loads it, so the player's car takes its start from the player's
// path file of the track. Through the countdown it stands where that file's
// first sample stands, still and facing along the lap's first leg; once the
// race is on, two seconds of throttle take it down that leg, as the headless
// "make run" drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "cars/car.h"
#include "cars/car_path.h"
#include "core/dataio/tio.h"
#include "game/gm.h"
#include "game/level/gm_level.h"
#include "platform/input8/input8.h"
#include "testing/gamerig.h"
#include "testing/menurace.h"
#include "tools/mkdata/demodata.h"
#include "ui/menus/ui_menus.h"
#include "ui/menus/ui_singlerace.h"

namespace {

using drovak::testing::closeGame;

constexpr int32_t kStepMs = 20;
constexpr int32_t kGiveUp = 3000;   // frames
constexpr int32_t kSettle = 40;     // frames the menus are up before the race is chosen
constexpr int32_t kThrottle = 100;  // frames of throttle once the race is on: 2 s
constexpr float kStill = 0.05f;     // m/s over the ground
constexpr float kOnStart = 0.05f;   // m from the file's start
constexpr float kAlong = 0.996f;    // cosine of 5 degrees
constexpr float kUnderWay = 2.0f;   // m down the first leg after the throttle

struct Seen {
  int32_t frames = 0, raceFrames = -1;
  bool closed = false;
  int32_t loadAsked = -1, mode = -1;
  std::string map, file;
  bool fileRead = false;
  r3dV fileStart{};  // the player's path file's first sample
  int32_t countdownFrames = 0;
  float worstOffStart = 0.0f, worstSpeed = 0.0f, worstAlong = 1.0f;
  float startSpeed = -1.0f;  // the first frame of the race
  r3dV end{};                // after the throttle
};
Seen g_seen;
drovak::testing::MenuRace g_race(kSettle);
int32_t g_map = DEMO_MAP_BEACH;

void end() {
  if (!g_seen.closed) closeGame();
  g_seen.closed = true;
}

r3dV placeOf(const scnINSTANCE* o) { return {o->placement.m[12], o->placement.m[13], o->placement.m[14]}; }
r3dV forwardOf(const scnINSTANCE* o) { return {o->placement.m[8], o->placement.m[9], o->placement.m[10]}; }

// The lap's first leg on the ground: from the start marker to the first
// marker after the start line, its unit direction and length.
r3dV firstLeg(float* length) {
  const demoRACE_MAP& m = demoRaceMap(g_map);
  const float dx = m.loop[1].x - m.startX, dz = m.loop[1].z - m.startZ;
  *length = std::hypot(dx, dz);
  return {dx / *length, 0.0f, dz / *length};
}

float horizontalCos(const r3dV& a, const r3dV& b) {
  const float la = std::hypot(a.x, a.z), lb = std::hypot(b.x, b.z);
  return la > 0.0f && lb > 0.0f ? (a.x * b.x + a.z * b.z) / (la * lb) : -1.0f;
}

// The first sample of the file the player's car was given, read with the
// cars' own reader.
void readStartFile(const carCAR_DATA* car) {
  Seen& s = g_seen;
  s.file = car->fileName;
  tioHANDLE* h = tioInitFile(s.file.c_str(), TIO_READ);
  if (!h) return;
  carPATH path{};
  carPATH_FILE header{};
  if (carPathRead(h, &path, &header) && carPathHasSamples(&path)) {
    carPathGetPoint(&path, 0, &s.fileStart, nullptr);
    s.fileRead = true;
  }
  tiohTermHandle(h);
  carPathFree(&path);
}

void chooseTrack() {
  Seen& s = g_seen;
  const int32_t track = demoRaceMap(g_map).track;
  char name[GM_TRACK_NAME_MAX] = "", map[GM_TRACK_NAME_MAX] = "";
  if (!gmGetTrackInfo(track, name, map, nullptr, nullptr, nullptr)) return end();
  s.map = map;
  gmSetGameMode(GM_MODE_SINGLE);
  gmSetCurTrack(track);
  s.loadAsked = gmrMenusLoadRace(s.map.c_str(), UI_RACE_ENTRY);
}

void frame(inp8Script& keyboard) {
  static drovak::testing::ArrowKeys arrows;
  Seen& s = g_seen;
  if (++s.frames > kGiveUp) end();
  if (s.closed || drovak::testing::gameBusy()) return;
  carCAR_DATA* car = g_race.frame(chooseTrack);
  if (!car) return;
  const scnINSTANCE* player = car->gameObject;
  const r3dV p = placeOf(player), v = car->body.velocity;
  const float speed = std::hypot(v.x, v.z);
  if (car->setup->raceState != 1) {
    if (s.countdownFrames++ == 0) {
      readStartFile(car);
      s.mode = gmGetGameMode();
    }
    s.worstOffStart = std::max(s.worstOffStart, std::hypot(p.x - s.fileStart.x, p.z - s.fileStart.z));
    s.worstSpeed = std::max(s.worstSpeed, speed);
    float leg = 0.0f;
    s.worstAlong = std::min(s.worstAlong, horizontalCos(forwardOf(player), firstLeg(&leg)));
    return;
  }
  if (++s.raceFrames == 0) s.startSpeed = speed;
  arrows.hold(keyboard, s.raceFrames < kThrottle, false, false, false);
  if (s.raceFrames >= kThrottle) {
    s.end = p;
    end();
  }
}

class RaceStartGame : public ::testing::TestWithParam<int32_t> {};

}  // namespace

TEST_P(RaceStartGame, ThePlayersCarStandsStillOnItsPathFilesStart) {
  g_seen = Seen{};
  g_race = drovak::testing::MenuRace(kSettle);
  g_map = GetParam();
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {"racestart" + std::to_string(g_map), "", kStepMs, 5, drovak::testing::GameRenderer::kRecording, ""}, frame);
  const Seen& s = g_seen;
  EXPECT_EQ(run.rc, 0);
  ASSERT_EQ(s.loadAsked, 1) << run.log;
  ASSERT_GT(s.countdownFrames, 0) << "the player's car was never ready\n" << run.log;
  EXPECT_EQ(s.mode, GM_MODE_SINGLE);
  // The single race gave the player's car the track's path file, which
  // starts at the map's start marker.
  ASSERT_TRUE(s.fileRead) << "no path file read from \"" << s.file << "\"";
  const demoRACE_MAP& m = demoRaceMap(g_map);
  EXPECT_NEAR(s.fileStart.x, m.startX, 1e-3f);
  EXPECT_NEAR(s.fileStart.z, m.startZ, 1e-3f);
  // Through the countdown: on that start, still, facing down the first leg.
  EXPECT_LT(s.worstOffStart, kOnStart);
  EXPECT_LT(s.worstSpeed, kStill);
  EXPECT_GT(s.worstAlong, kAlong);
  ASSERT_GE(s.raceFrames, kThrottle) << "the race never started or ended early\n" << run.log;
  EXPECT_LT(s.startSpeed, kStill);
  // Two seconds of throttle: under way down the first leg, on the road and
  // short of its end.
  float leg = 0.0f;
  const r3dV dir = firstLeg(&leg);
  const float dx = s.end.x - m.startX, dz = s.end.z - m.startZ;
  const float along = dx * dir.x + dz * dir.z, across = dx * dir.z - dz * dir.x;
  EXPECT_GT(along, kUnderWay);
  EXPECT_LT(along, leg);
  EXPECT_LT(std::fabs(across), std::strtof(DEMO_RACE_WIDTH, nullptr));  // the road's half width
}

INSTANTIATE_TEST_SUITE_P(Maps, RaceStartGame, ::testing::Values(DEMO_MAP_BEACH, DEMO_MAP_SEA),
                         [](const ::testing::TestParamInfo<int32_t>& i) {
                           return std::string(i.param == DEMO_MAP_BEACH ? "Beach" : "SeaShore");
                         });
