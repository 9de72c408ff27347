// The beach's seagull in the game: created from the demo data with its
// prisms and marker, set up with the data's tuning, out of sight while no
// car is in its visibility prism; once the player's car is in it (the prism
// widened over the start), it stands on the sand of its inhabit prism.
#include <gtest/gtest.h>

#include <cmath>

#include "cars/car.h"
#include "engine/scn/scn.h"
#include "game/gm.h"
#include "platform/input8/input8.h"
#include "race/world/creatures/creatures_local.h"
#include "race/world/creatures/creatures_testface.h"
#include "testing/gamerig.h"
#include "tools/mkdata/demodata.h"

namespace {

constexpr int32_t kStepMs = 20;
constexpr int32_t kSeenFrames = 25;  // half a second with the car in the prism
constexpr int32_t kMaxFrames = 30 * 1000 / kStepMs;

struct Seen {
  int32_t frames = 0, inPrism = 0;
  bool started = false, closed = false;
  bool created = false, hiddenAtStart = false;
  float speedRun = -1.0f;
  int32_t active = 0, state = 0;
  r3dV at{};
};
Seen g_seen;

void end() {
  if (!g_seen.closed) drovak::testing::closeGame();
  g_seen.closed = true;
}

scnINSTANCE* findGull() {
  scnSCENE* scene = gmGetScene();
  for (scnINSTANCE* o = scene ? scene->firstLive : nullptr; o; o = o->next)
    if (o->classId == GULL_CLASS_ID) return o;
  return nullptr;
}

void frame(inp8Script&) {
  Seen& s = g_seen;
  if (s.closed || ++s.frames > kMaxFrames) return end();
  scnINSTANCE* player = drovak::testing::gameBusy() ? nullptr : gmGetPlayerInst(0);
  carCAR_DATA* car = carOf(player);
  if (!car || !car->ready) return;
  if (!s.started) {
    s.started = car->setup && car->setup->raceState == 1;
    if (!s.started) return;
    scnINSTANCE* gull = findGull();
    auto* g = static_cast<gullRECORD*>(inhRecord(gull, GULL_CLASS_ID));
    if (!g) return end();
    s.created = g->inhabit.count == 4 && g->marker.x == DEMO_GULL_FLIGHT[0];
    s.hiddenAtStart = g->active == 0;
    s.speedRun = _gullGetSettings()->speedRun;
    // The start is outside the prism: widen it over the whole beach.
    g->visibility.c[0] = {-DEMO_GROUND_HALF, -DEMO_GROUND_HALF};
    g->visibility.c[1] = {DEMO_GROUND_HALF, -DEMO_GROUND_HALF};
    g->visibility.c[2] = {DEMO_GROUND_HALF, DEMO_GROUND_HALF};
    g->visibility.c[3] = {-DEMO_GROUND_HALF, DEMO_GROUND_HALF};
    return;
  }
  auto* g = static_cast<gullRECORD*>(inhRecord(findGull(), GULL_CLASS_ID));
  if (!g) return end();
  if (++s.inPrism < kSeenFrames) return;
  s.active = g->active;
  s.state = g->state;
  r3dMGetPos(&findGull()->placement, &s.at);
  end();
}

}  // namespace

TEST(GullGame, TheBeachsGullShowsUpOnTheSandWhenACarIsInItsPrism) {
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {"gullgame", DEMO_LEVEL_DB, kStepMs, 5, drovak::testing::GameRenderer::kRecording, ""}, frame);
  const Seen& s = g_seen;
  EXPECT_EQ(run.rc, 0);
  ASSERT_TRUE(s.started) << "the race never started; frames " << s.frames << "\n" << run.log;
  EXPECT_TRUE(s.created);
  EXPECT_TRUE(s.hiddenAtStart);  // the start lies outside its prism
  EXPECT_FLOAT_EQ(s.speedRun, DEMO_SEAGULL[0].value * 0.01f);
  ASSERT_EQ(s.active, 1);
  // Far from the car (the start is 16 m off): not frightened.
  EXPECT_TRUE(s.state == GULL_IDLE || s.state == GULL_WALK) << s.state;
  EXPECT_GE(s.at.x, DEMO_GULL_HOME[0] - 0.3f);
  EXPECT_LE(s.at.x, DEMO_GULL_HOME[2] + 0.3f);
  EXPECT_GE(s.at.z, DEMO_GULL_HOME[1] - 0.3f);
  EXPECT_LE(s.at.z, DEMO_GULL_HOME[3] + 0.3f);
  EXPECT_NEAR(s.at.y, 0.15f, 0.02f);  // its hover height over the sand
  EXPECT_EQ(run.log.find("sea-gull"), std::string::npos) << run.log;
}
