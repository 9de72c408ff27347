// The beach's road cars in the game, from the demo data: three cars set up
// waiting; the race start sends the first off at once along one of the two
// routes across the beach, 2 m a second on its line, on the ground, its
// wheels spinning, near enough to the camera to be drawn, its headlights on
// exactly while it is in the seaside zone.
#include <gtest/gtest.h>

#include <cmath>

#include "cars/car.h"
#include "engine/scn/scn.h"
#include "game/gm.h"
#include "platform/input8/input8.h"
#include "race/race.h"
#include "race/world/world_local.h"
#include "testing/gamerig.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_roadcar.h"

namespace {

constexpr int32_t kStepMs = 20;
constexpr int32_t kDriveFrames = 150;  // 3 s after the departure
constexpr int32_t kMaxFrames = 30 * 1000 / kStepMs;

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
};
Seen g_seen;

void end() {
  if (!g_seen.closed) drovak::testing::closeGame();
  g_seen.closed = true;
}

r3dV posOf(const scnINSTANCE* o) { return {o->placement.m[12], o->placement.m[13], o->placement.m[14]}; }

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
  if (s.driving - s.firstFrame < kDriveFrames) return;
  const rdcRECORD* r = _rdcOf(s.first);
  if (!r) return end();
  s.at = posOf(s.first);
  s.spin = r->spin;
  s.visible = r->visible;
  s.lightsOn = r->lightsOn;
  end();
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
  // On one of the two lines, 0.75 up on the route less the body's 0.75 drop.
  const bool forward = std::fabs(s.from.z - DEMO_ROADCAR_FORW_Z) < 1e-3f;
  EXPECT_TRUE(forward || std::fabs(s.from.z - DEMO_ROADCAR_BACK_Z) < 1e-3f) << s.from.z;
  EXPECT_NEAR(s.at.y, 0.0f, 1e-3f);
  EXPECT_NEAR(s.at.z, s.from.z, 1e-3f);
  // 3 s at 2 m a second along +x (forward) or -x (back).
  const float moved = (s.at.x - s.from.x) * (forward ? 1.0f : -1.0f);
  EXPECT_NEAR(moved, 2.0f * kDriveFrames * kStepMs / 1000.0f, 0.1f);
  // The wheels spin at "Wheel" 720 degrees a second, kept within a turn.
  EXPECT_GT(s.spin, 0.0f);
  EXPECT_EQ(s.visible, 1);  // the camera behind the start is within 60
  const bool inZone = s.at.x >= DEMO_ROADCAR_ZONE_BOX[0] && s.at.x <= DEMO_ROADCAR_ZONE_BOX[3];
  EXPECT_EQ(s.lightsOn, inZone ? 1 : 0) << s.at.x;
}
