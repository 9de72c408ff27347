// The beach's road cars in the game, from the demo data: three cars set up
// waiting; the race start sends the first off at once along one of the two
// routes across the beach, 2 m a second on its line, on the ground, its
// wheels spinning, near enough to the camera to be drawn, its headlights on
// exactly while it is in the seaside zone. Soon a car on the back route
// crosses the race's loop (its middle line, through the checkpoints and
// their gates) while the race runs.
#include <gtest/gtest.h>

#include <cmath>

#include "cars/car.h"
#include "engine/scn/scn.h"
#include "game/gm.h"
#include "math/geometry/r3dgeo.h"
#include "platform/input8/input8.h"
#include "race/race.h"
#include "race/race_net.h"
#include "race/world/hazards/hazards_local.h"
#include "testing/gamerig.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_roadcar.h"

namespace {

constexpr int32_t kStepMs = 20;
constexpr int32_t kDriveFrames = 150;  // 3 s after the departure
constexpr int32_t kMaxFrames = 40 * 1000 / kStepMs;
// A road car moves 2 m a second: a longer step between two frames is a
// departure's jump to its route's start.
constexpr float kMaxStep = 0.5f;

// A road car crossing the loop's middle line.
struct Crossing {
  scnINSTANCE* car = nullptr;
  r3dV at{};
  float routeTime = 0.0f;  // race clock since its departure
  bool racing = false;     // the player's car was racing then
};

struct Seen {
  int32_t frames = 0, driving = 0;
  bool started = false, closed = false;
  int32_t roadcars = 0, waitingAtStart = 0, set = 0;
  float startClock = 0.0f;
  scnINSTANCE* first = nullptr;
  int32_t firstFrame = -1;  // frames after the race start
  r3dV from{}, at{};
  float spin = 0.0f;
  int32_t visible = 0, lightsOn = -1;
  bool firstDone = false;
  scnINSTANCE* cars[3] = {};
  r3dV last[3]{};
  bool tracked[3] = {};
  Crossing crossing;
};
Seen g_seen;

void end() {
  if (!g_seen.closed) drovak::testing::closeGame();
  g_seen.closed = true;
}

r3dV posOf(const scnINSTANCE* o) { return {o->placement.m[12], o->placement.m[13], o->placement.m[14]}; }

// The first step of a driving road car across a line of the loop between
// two of its points (checkpoints and gates in driving order, closed).
void watchCrossings(scnSCENE* scene, carCAR_DATA* player) {
  Seen& s = g_seen;
  const auto& loop = demoRaceMap(DEMO_MAP_BEACH).loop;
  int32_t n = 0;
  for (scnINSTANCE* o = scene ? scene->firstLive : nullptr; o && n < 3; o = o->next) {
    const rdcRECORD* r = _rdcOf(o);
    if (!r) continue;
    const int32_t i = n++;
    s.cars[i] = o;
    const r3dV p = posOf(o);
    const bool step = s.tracked[i] && std::hypot(p.x - s.last[i].x, p.z - s.last[i].z) < kMaxStep;
    s.tracked[i] = !r->finished;
    if (step && !s.crossing.car) {
      const r3dV a{s.last[i].x, 0, s.last[i].z}, b{p.x, 0, p.z};
      for (size_t k = 0; k < loop.size(); ++k) {
        const demoRACE_POINT &u = loop[k], &v = loop[(k + 1) % loop.size()];
        const r3dV c{u.x, 0, u.z}, d{v.x, 0, v.z};
        float dist = 0;
        r3dV on{};
        if (r3dSegSegNear(&a, &b, &c, &d, 1e-3f, &dist, &on, nullptr) != 1) continue;
        s.crossing = {o,
                      {on.x, p.y, on.z},
                      netAnimClockGet() - r->startClock,
                      player->setup && player->setup->raceState == RACE_RACING};
        break;
      }
    }
    s.last[i] = p;
  }
}

void frame(inp8Script&) {
  Seen& s = g_seen;
  if (s.closed || ++s.frames > kMaxFrames) return end();
  scnINSTANCE* player = drovak::testing::gameBusy() ? nullptr : gmGetPlayerInst(0);
  carCAR_DATA* car = carOf(player);
  if (!car || !car->ready) return;
  scnSCENE* scene = gmGetScene();
  if (!s.started) {
    if (!car->setup || car->setup->raceState != 1) {
      // Before the start every road car waits.
      s.roadcars = s.waitingAtStart = s.set = 0;
      for (scnINSTANCE* o = scene ? scene->firstLive : nullptr; o; o = o->next)
        if (const rdcRECORD* r = _rdcOf(o)) {
          ++s.roadcars;
          s.waitingAtStart += r->finished;
          s.set += r->kind != nullptr;
        }
      return;
    }
    s.started = true;
  }
  ++s.driving;
  watchCrossings(scene, car);
  if (!s.first) {
    for (scnINSTANCE* o = scene ? scene->firstLive : nullptr; o && !s.first; o = o->next)
      if (const rdcRECORD* r = _rdcOf(o); r && !r->finished) {
        s.first = o;
        s.firstFrame = s.driving;
        s.from = posOf(o);
        s.startClock = r->startClock;
      }
    return;
  }
  if (!s.firstDone && s.driving - s.firstFrame >= kDriveFrames) {
    const rdcRECORD* r = _rdcOf(s.first);
    if (!r) return end();
    s.firstDone = true;
    s.at = posOf(s.first);
    s.spin = r->spin;
    s.visible = r->visible;
    s.lightsOn = r->lightsOn;
  }
  if (s.firstDone && s.crossing.car) end();
}

}  // namespace

TEST(RoadcarGame, TheRaceStartSendsARoadCarAcrossTheBeach) {
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {"roadcargame", DEMO_LEVEL_DB, kStepMs, 5, drovak::testing::GameRenderer::kRecording, ""}, frame);
  const Seen& s = g_seen;
  EXPECT_EQ(run.rc, 0);
  ASSERT_TRUE(s.started) << "the race never started; frames " << s.frames << "\n" << run.log;
  EXPECT_EQ(s.roadcars, 3);
  EXPECT_EQ(s.set, 3);
  EXPECT_EQ(s.waitingAtStart, 3);
  ASSERT_NE(s.first, nullptr);
  EXPECT_LE(s.firstFrame, 2);  // the first leaves at once
  ASSERT_TRUE(s.firstDone);
  // On one of the two lines, 0.75 up on the route less the body's 0.75 drop.
  const bool forward = std::fabs(s.from.z - DEMO_ROADCAR_FORW_Z) < 1e-3f;
  EXPECT_TRUE(forward || std::fabs(s.from.x - DEMO_ROADCAR_CROSS_X) < 1e-3f) << s.from.x << " " << s.from.z;
  EXPECT_NEAR(s.at.y, 0.0f, 1e-3f);
  // 3 s at 2 m a second along +x (forward, on its z) or -z (back, on its x).
  const float moved = forward ? s.at.x - s.from.x : s.from.z - s.at.z;
  EXPECT_NEAR(forward ? s.at.z - s.from.z : s.at.x - s.from.x, 0.0f, 1e-3f);
  EXPECT_NEAR(moved, 2.0f * kDriveFrames * kStepMs / 1000.0f, 0.1f);
  // The wheels spin at "Wheel" 720 degrees a second, kept within a turn.
  EXPECT_GT(s.spin, 0.0f);
  EXPECT_EQ(s.visible, 1);  // the camera behind the start is within 60
  const float* zone = DEMO_ROADCAR_ZONE_BOX;
  const bool inZone = s.at.x >= zone[0] && s.at.x <= zone[3] && s.at.z >= zone[2] && s.at.z <= zone[5];
  EXPECT_EQ(s.lightsOn, inZone ? 1 : 0) << s.at.x << " " << s.at.z;

  // The crossing: a car of the back route, on its line, over the loop's far
  // side (z 17 between x -2 and 8), 3.5 s into its route from z 24 at 2 m a
  // second, the race running.
  const Crossing& c = s.crossing;
  ASSERT_NE(c.car, nullptr) << "no road car crossed the loop in " << kMaxFrames * kStepMs / 1000 << " s";
  EXPECT_TRUE(c.racing);
  EXPECT_NEAR(c.at.x, DEMO_ROADCAR_CROSS_X, 1e-3f);
  EXPECT_NEAR(c.at.z, 17.0f, 1e-3f);
  EXPECT_NEAR(c.at.y, 0.0f, 1e-3f);
  EXPECT_NEAR(c.routeTime, (DEMO_ROADCAR_CROSS_Z0 - 17.0f) / 2.0f, 2.0f * kStepMs / 1000.0f);
}
