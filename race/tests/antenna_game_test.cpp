// The cars' antenna, bullet smoke and level water in the game: the program
// in-process headless on the demo data with -dev -map, a fixed step and the
// recording device, the cache folder in the test's scratch space.
// On the beach the player's car, put on the back straight, drives up it under
// the low ceiling: before it the antenna stands above the ceiling's height,
// under it the tip is bent below it and the scrape plays, louder with speed.
// Each car has a smoke emitter of its own, and an opponent's goes with the
// opponent. The first start builds the bend table into the cache folder; on
// the next start (the sea beach) it is read back, not built again. The
// beach's name lists no water, the sea beach's does: the cars' dust asks so.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cars/car.h"
#include "core/messages/gmp.h"
#include "engine/part/part.h"
#include "game/gm.h"
#include "platform/input8/input8.h"
#include "services/sound/snm.h"
#include "testing/gamerig.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_antenna.h"
#include "tools/mkdata/demodata_water.h"

namespace {

using drovak::testing::closeGame;

constexpr int32_t kStepMs = 20;
constexpr int32_t kGiveUp = 3000;  // frames, should the load never end
constexpr int32_t kMaxCars = 16;
constexpr int32_t kLinks = 4;
// The back straight runs up x 9.5 towards +z; the car is put on it 4 m
// before the ceiling, facing +z, and drives on to 1 m beyond it. The
// antenna stands at the car's back (0.12 m behind its origin).
constexpr float kRoadX = (DEMO_CEILING_BOX[0] + DEMO_CEILING_BOX[3]) / 2, kAimZ = 14.0f;
constexpr float kPutZ = DEMO_CEILING_BOX[2] - 4.0f;
constexpr float kCeilingLow = DEMO_CEILING_BOX[1];
constexpr float kUnderFrom = DEMO_CEILING_BOX[2] + 0.5f, kUnderTo = DEMO_CEILING_BOX[5];
constexpr float kBeforeFrom = kPutZ + 1.0f, kBeforeTo = DEMO_CEILING_BOX[2] - 1.0f;  // in the open
constexpr float kPastZ = DEMO_CEILING_BOX[5] + 1.0f;
constexpr float kCruise = 2.0f;  // m/s: a slow pass, time for the antenna to bend
constexpr float kSteer = 0.05f;  // radians of heading error left alone
#define CACHE_FILE "car_antenna_Car1_H2F.data"

struct Smoke {
  void* emitter = nullptr;
  uint32_t classId = 0, number = 0;
};

struct Seen {
  int32_t frames = 0;
  bool started = false, closed = false;
  int32_t hasWater = -1;
  // Smoke: every car's, and the opponent taken out.
  int32_t cars = 0, withSmoke = 0, distinct = 0;
  Smoke player, gone;
  int32_t goneAt = -1;
  bool goneAlive = true, playerAlive = false;
  // The antenna: the tip's height in the open and under the ceiling.
  float tipBefore = -1.0f, tipUnder = 10.0f;
  int32_t framesUnder = 0, scraping = 0, silentBefore = 0, framesBefore = 0;
  float volumeSlow = 1.0f, speedSlow = 0.0f, volumeFast = -100.0f, speedFast = 0.0f;
  bool hasChannel = false;
};
Seen g_seen;

void end() {
  if (!g_seen.closed) closeGame();
  g_seen.closed = true;
}

bool alive(const Smoke& s) {
  gmpADDRESS* a = s.emitter ? gmpFindAddress(s.classId, static_cast<int32_t>(s.number)) : nullptr;
  return a && a->userData == reinterpret_cast<vekPtrInt>(s.emitter);
}

Smoke smokeOf(scnINSTANCE* object) {
  carCAR_DATA* car = carOf(object);
  Smoke s;
  if (!car || !car->world.burst) return s;
  auto* e = static_cast<partEMITTER*>(car->world.burst);
  s = {e, e->classId, e->number};
  return s;
}

// Every car's emitter; the last opponent's address ended.
void takeSmoke(scnINSTANCE* player) {
  Seen& s = g_seen;
  scnINSTANCE* cars[kMaxCars] = {};
  int32_t count = 0;
  carListCars(&count, cars, 0);
  s.cars = count;
  std::vector<void*> seen;
  scnINSTANCE* last = nullptr;
  for (int32_t i = 0; i < count && i < kMaxCars; ++i) {
    const Smoke smoke = smokeOf(cars[i]);
    if (!smoke.emitter || !alive(smoke)) continue;
    ++s.withSmoke;
    if (std::find(seen.begin(), seen.end(), smoke.emitter) == seen.end()) seen.push_back(smoke.emitter);
    if (cars[i] == player) s.player = smoke;
    else last = cars[i];
  }
  s.distinct = static_cast<int32_t>(seen.size());
  if (!last || !last->address) return;
  s.gone = smokeOf(last);
  gmpDestroyAddress(last->address->classId, static_cast<int32_t>(last->address->number));
  s.goneAt = s.frames;
}

// The car on the back straight, facing up it, standing.
void put(carCAR_DATA* car, const scnINSTANCE* object) {
  r3dM m = r3dMIdentity;
  m.m[12] = kRoadX, m.m[13] = object->placement.m[13], m.m[14] = kPutZ;
  const r3dV still{0.0f, 0.0f, 0.0f};
  carHoldStart(car);
  carHoldPlace(car, &m);
  carHoldRelease(car, &still);
}

// Holds the throttle below the cruising speed and steers along the road.
void drive(inp8Script& keyboard, const scnINSTANCE* object, const carCAR_DATA* car) {
  static bool held[3] = {};
  const float* m = object->placement.m;
  const float fx = m[8], fz = m[10];
  const float dx = kRoadX - m[12], dz = kAimZ - m[14];
  const float error = std::atan2(fz * dx - fx * dz, fx * dx + fz * dz);
  const r3dV& v = car->body.velocity;
  const bool want[3] = {v.x * fx + v.z * fz<kCruise, error> kSteer, error < -kSteer};
  const int32_t scans[3] = {INP8_SC_UP, INP8_SC_LEFT, INP8_SC_RIGHT};
  for (int32_t i = 0; i < 3; ++i) {
    if (want[i] == held[i]) continue;
    held[i] = want[i];
    if (want[i]) keyboard.KeyDown(scans[i]);
    else keyboard.KeyUp(scans[i]);
  }
}

float tipHeight(scnINSTANCE* object) {
  r3dV links[kLinks];
  const int32_t n = carGetAntennaLinks(object, links, kLinks);
  float top = -1.0f;
  for (int32_t i = 1; i < n; ++i) top = std::max(top, links[i].y);
  return top;
}

void underCeiling(inp8Script& keyboard) {
  Seen& s = g_seen;
  if (++s.frames > kGiveUp) end();
  scnINSTANCE* object = drovak::testing::gameBusy() ? nullptr : gmGetPlayerInst(0);
  carCAR_DATA* car = carOf(object);
  if (!car || !car->ready || s.closed) return;
  if (!s.started) {
    s.started = car->setup && car->setup->raceState == 1;
    if (!s.started) return;
    const carPHYS_WORLD* w = carGetPhysWorld();
    s.hasWater = w && w->levelHasWater ? w->levelHasWater() : -1;
    takeSmoke(object);
    put(car, object);
    return;
  }
  if (s.goneAt >= 0 && s.frames == s.goneAt + 2) {
    s.goneAlive = alive(s.gone);
    s.playerAlive = alive(s.player);
  }
  drive(keyboard, object, car);
  auto* channel = static_cast<snmCHANNEL*>(carGetAntennaChannel(object));
  s.hasChannel = s.hasChannel || channel;
  const float x = object->placement.m[12], z = object->placement.m[14];
  const float tip = tipHeight(object);
  const float speed = carGetSpeed(object, nullptr);
  if (z > kBeforeFrom && z < kBeforeTo) {
    s.tipBefore = std::max(s.tipBefore, tip);
    ++s.framesBefore;
    if (channel && !snmChannelIsPlaying(channel)) ++s.silentBefore;
  }
  const bool under = z > kUnderFrom && z < kUnderTo && x > DEMO_CEILING_BOX[0] && x < DEMO_CEILING_BOX[3];
  if (under) {
    ++s.framesUnder;
    s.tipUnder = tip;  // the last frame under it: the antenna had the pass to bend
    snmSTATE* state = channel ? snmChannelGetState(channel, 0) : nullptr;
    if (state && snmChannelIsState(channel, 0)) {
      ++s.scraping;
      if (speed < s.speedSlow || s.speedSlow == 0.0f) s.speedSlow = speed, s.volumeSlow = state->volume;
      if (speed > s.speedFast) s.speedFast = speed, s.volumeFast = state->volume;
    }
  }
  if (z > kPastZ) end();
}

std::string cacheHome() { return drovak::testing::scratchDir("antenna_cache"); }
std::string cacheFile() { return cacheHome() + "/drovak/" CACHE_FILE; }

}  // namespace

TEST(AntennaGame, UnderTheBeachCeilingTheAntennaBendsAndScrapes) {
  std::filesystem::remove_all(cacheHome());
  std::filesystem::create_directories(cacheHome());
  setenv("XDG_CACHE_HOME", cacheHome().c_str(), 1);
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {"antennagame", DEMO_LEVEL_DB, kStepMs, 5, drovak::testing::GameRenderer::kRecording, ""}, underCeiling);
  const Seen& s = g_seen;
  EXPECT_EQ(run.rc, 0);
  ASSERT_TRUE(s.started) << "the race never started; frames " << s.frames << "\n" << run.log;
  // The first start found no table and built one into the cache folder.
  EXPECT_TRUE(std::filesystem::exists(cacheFile())) << cacheFile();
  // The beach's name lists no water.
  EXPECT_EQ(s.hasWater, 0);
  // Every car its own smoke; the opponent's goes with it, the player's stays.
  EXPECT_GE(s.cars, 2);
  EXPECT_EQ(s.withSmoke, s.cars);
  EXPECT_EQ(s.distinct, s.cars);
  ASSERT_GE(s.goneAt, 0);
  EXPECT_FALSE(s.goneAlive);
  EXPECT_TRUE(s.playerAlive);
  // In the open the antenna stands above the ceiling's height (its chain of
  // 0.3 m on a mount 0.11 m up); under it the tip is bent below it.
  ASSERT_GT(s.framesBefore, 0);
  ASSERT_GT(s.framesUnder, 10) << "the car never passed under the ceiling";
  EXPECT_GT(s.tipBefore, kCeilingLow);
  EXPECT_LT(s.tipUnder, kCeilingLow);
  EXPECT_GT(s.tipUnder, DEMO_ANTENNA_STUB[1]);
  // The scrape: silent in the open, playing under the ceiling, from -15 dB
  // at 1 km/h rising 15 dB over the next 34 km/h.
  ASSERT_TRUE(s.hasChannel);
  EXPECT_EQ(s.silentBefore, s.framesBefore);
  EXPECT_GT(s.scraping, s.framesUnder / 2);
  // (The volume was set in the physics step, the speed read at the next
  // frame's start: a frame's change of speed, about 0.2 km/h, is 0.1 dB.)
  EXPECT_NEAR(s.volumeSlow, -15.0f + (s.speedSlow - 1.0f) * 15.0f / 34.0f, 0.25f);
  EXPECT_NEAR(s.volumeFast, -15.0f + (s.speedFast - 1.0f) * 15.0f / 34.0f, 0.25f);
  EXPECT_LT(s.volumeFast, 0.0f);
}

namespace {

struct Next {
  int32_t frames = 0;
  bool started = false, closed = false;
  int32_t hasWater = -1;
  int32_t links = 0;
};
Next g_next;

void nextStart(inp8Script&) {
  Next& s = g_next;
  if (++s.frames > kGiveUp && !s.closed) {
    closeGame();
    s.closed = true;
  }
  scnINSTANCE* object = drovak::testing::gameBusy() ? nullptr : gmGetPlayerInst(0);
  carCAR_DATA* car = carOf(object);
  if (!car || !car->ready || s.closed || !car->setup || car->setup->raceState != 1) return;
  s.started = true;
  const carPHYS_WORLD* w = carGetPhysWorld();
  s.hasWater = w && w->levelHasWater ? w->levelHasWater() : -1;
  r3dV links[kLinks];
  s.links = carGetAntennaLinks(object, links, kLinks);
  closeGame();
  s.closed = true;
}

}  // namespace

TEST(AntennaGame, TheNextStartReadsTheTableAndTheSeaBeachHasWater) {
  ASSERT_TRUE(std::filesystem::exists(cacheFile())) << "runs after the ceiling's test, which writes the table";
  struct stat before {};
  ASSERT_EQ(stat(cacheFile().c_str(), &before), 0);
  setenv("XDG_CACHE_HOME", cacheHome().c_str(), 1);
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {"antennanext", DEMO_WATER_DB, kStepMs, 5, drovak::testing::GameRenderer::kRecording, ""}, nextStart);
  EXPECT_EQ(run.rc, 0);
  ASSERT_TRUE(g_next.started) << "frames " << g_next.frames << "\n" << run.log;
  EXPECT_EQ(g_next.links, kLinks);
  // Read back: not built again (that writes the file anew), the file as the
  // first start left it.
  struct stat after {};
  ASSERT_EQ(stat(cacheFile().c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(g_next.hasWater, 1);
}
