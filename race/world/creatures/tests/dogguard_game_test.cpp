// The beach's dog and guard in the game: created from the demo data with
// their volumes and body objects, the dog's tuning read, both hidden while
// the player's car waits at the start far from them; once their volumes are
// widened over the start, the dog comes out at home and runs at the car,
// and the guard comes out, turns to the car and fires.
#include <gtest/gtest.h>

#include <cmath>

#include "cars/car.h"
#include "engine/scn/scn.h"
#include "game/gm.h"
#include "math/geometry/r3dgeo.h"
#include "platform/input8/input8.h"
#include "race/world/creatures/creatures_testface.h"
#include "race/world/creatures/dogguard_local.h"
#include "testing/gamerig.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_dogguard.h"

namespace {

constexpr int32_t kStepMs = 20;
constexpr int32_t kWatchFrames = 50;  // a second after the volumes widen
constexpr int32_t kMaxFrames = 30 * 1000 / kStepMs;

struct Seen {
  int32_t frames = 0, watched = 0;
  bool started = false, closed = false;
  bool dogMade = false, guardMade = false, hiddenAtStart = false;
  float coneAngle = -1.0f;
  r3dV dogOut{};
  bool dogWasOut = false;
  int32_t dogRan = 0, guardOut = 0, guardShots = 0;
  float guardFacingCar = -2.0f;
};
Seen g_seen;

void end() {
  if (!g_seen.closed) drovak::testing::closeGame();
  g_seen.closed = true;
}

scnINSTANCE* find(uint32_t classId) {
  scnSCENE* scene = gmGetScene();
  for (scnINSTANCE* o = scene ? scene->firstLive : nullptr; o; o = o->next)
    if (o->classId == classId) return o;
  return nullptr;
}

r3dBVOL beach() {
  r3dBVOL v{};
  v.type = R3D_BVOL_BOX;
  v.box = {-DEMO_GROUND_HALF, -1.0f, -DEMO_GROUND_HALF, DEMO_GROUND_HALF, 3.0f, DEMO_GROUND_HALF};
  return v;
}

void frame(inp8Script&) {
  Seen& s = g_seen;
  if (s.closed || ++s.frames > kMaxFrames) return end();
  scnINSTANCE* player = drovak::testing::gameBusy() ? nullptr : gmGetPlayerInst(0);
  carCAR_DATA* car = carOf(player);
  if (!car || !car->ready) return;
  scnINSTANCE* dog = find(WORLD_CLASS_DOG);
  scnINSTANCE* guard = find(WORLD_CLASS_GUARD);
  auto* d = static_cast<dogRECORD*>(inhRecord(dog, WORLD_CLASS_DOG));
  auto* g = static_cast<guardRECORD*>(inhRecord(guard, WORLD_CLASS_GUARD));
  if (!d || !g || !d->tracker || !g->tracker) return end();
  if (!s.started) {
    s.started = car->setup && car->setup->raceState == 1;
    if (!s.started) return;
    s.dogMade = d->active == 1 && d->body[DOG_BODY_PARTS - 1] != nullptr;
    s.guardMade = g->active == 1;
    s.hiddenAtStart = d->out == 0 && g->out == 0;
    s.coneAngle = _dogGetSettings()->coneAngle;
    // The start lies outside their volumes: widen them over the beach.
    const r3dBVOL all = beach();
    trkSetVolumes(d->tracker, &all, &all);
    trkSetVolumes(g->tracker, &all, &all);
    return;
  }
  if (d->out && !s.dogWasOut) {
    s.dogWasOut = true;
    r3dMGetPos(&dog->placement, &s.dogOut);
  }
  s.dogRan += d->state == DOG_RUN;
  s.guardOut = g->out;
  s.guardShots += g->state == GUARD_SHOOTING;
  if (++s.watched < kWatchFrames) return;
  r3dV z, at, to;
  r3dMGetZAxis(&guard->placement, &z);
  r3dMGetPos(&guard->placement, &at);
  // The car he holds (one of the three at the start).
  scnINSTANCE* held = g->tracker->stepTarget ? g->tracker->stepTarget : g->tracker->previous;
  r3dMGetPos(&(held ? held : player)->placement, &to);
  const float dx = to.x - at.x, dz = to.z - at.z;
  s.guardFacingCar = (z.x * dx + z.z * dz) / std::hypot(dx, dz);
  end();
}

}  // namespace

TEST(DogGuardGame, TheBeachsDogRunsAtTheCarAndItsGuardFires) {
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {"dogguardgame", DEMO_LEVEL_DB, kStepMs, 5, drovak::testing::GameRenderer::kRecording, ""}, frame);
  const Seen& s = g_seen;
  EXPECT_EQ(run.rc, 0);
  ASSERT_TRUE(s.started) << "the race never started; frames " << s.frames << "\n" << run.log;
  EXPECT_TRUE(s.dogMade);
  EXPECT_TRUE(s.guardMade);
  EXPECT_TRUE(s.hiddenAtStart);
  EXPECT_FLOAT_EQ(s.coneAngle, static_cast<float>(DEMO_DOG[0].value));
  // Out at home, on the sand.
  ASSERT_TRUE(s.dogWasOut);
  EXPECT_NEAR(s.dogOut.x, DEMO_DOG_HOME[0], 0.01f);
  EXPECT_NEAR(s.dogOut.z, DEMO_DOG_HOME[2], 0.01f);
  EXPECT_NEAR(s.dogOut.y, 0.0f, 0.05f);
  // The car stands 16 m off: the dog runs toward it.
  EXPECT_GT(s.dogRan, 10);
  // The guard fired (0.15 s after taking the car, then 1.25 s later) and
  // faces the car.
  EXPECT_EQ(s.guardOut, 1);
  EXPECT_GE(s.guardShots, 1);
  EXPECT_GT(s.guardFacingCar, 0.99f);
  EXPECT_EQ(run.log.find("dog provalilsya"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("NE MOGU"), std::string::npos) << run.log;
}
