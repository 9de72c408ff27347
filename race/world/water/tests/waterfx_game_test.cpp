// The water's dressing in the game: the program in-process headless on the
// demo data with -dev -map of the demo beach map with the sea, a fixed step
// and the recording device. The level's stream, pool and falling water, its
// waterfall, its splash spot and the sea's shore points for the rescue are
// set up; the player's car put by the splash spot (its camera close behind)
// sees the spray burst; the stream's clock runs with the race clock; the
// water's sound channels, switched to their state every frame, start it once
// and play on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cars/car.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"
#include "game/gm.h"
#include "platform/input8/input8.h"
#include "platform/win/winclock.h"
#include "race/world/water/water.h"
#include "race/world/water/waterfx.h"
#include "services/sound/snm.h"
#include "testing/gamerig.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_sounds.h"
#include "tools/mkdata/demodata_water.h"
#include "tools/mkdata/demodata_waterfx.h"

namespace {

using drovak::testing::closeGame;

constexpr int32_t kStepMs = 20;
constexpr int32_t kGiveUp = 3000;  // frames
constexpr int32_t kWatch = 100;    // frames by the splash spot

// A water channel's state timer over the watched frames: a start of its
// state sets the timer back to the state's start.
struct WaterChannel {
  const char* name;
  int32_t current = 0;  // frames with the state current
  int32_t restarts = 0;
  uint32_t timer = 0;
};

struct Seen {
  int32_t frames = 0, watched = 0;
  WaterChannel sounds[2] = {{WSND_CHANNEL}, {WSPL_CHANNEL}};
  // The platform clock the sound manager runs on, and its time over the
  // watched frames as the manager counts it (a long frame cut short).
  uint32_t lastTime = 0, soundTime = 0;
  bool started = false, closed = false;
  int32_t streams = 0, falls = 0, splashSpots = 0, shorePoints = 0, strips = 0, waveSpots = 0;
  int32_t kinds[3] = {-1, -1, -1};
  int32_t mostEmitters = 0;
  float streamTime0 = 0.0f, streamTime1 = 0.0f;
};
Seen g_seen;

void end() {
  if (!g_seen.closed) closeGame();
  g_seen.closed = true;
}

void followSounds(Seen& s) {
  for (WaterChannel& w : s.sounds)
    for (int32_t i = 0; i < SNM_CHANNELS; i++) {
      const snmCHANNEL* c = snmChannelGet(i);
      if (!c || !(c->flags & SNM_CH_ALLOCATED) || std::strcmp(c->name, w.name) != 0) continue;
      if (snmChannelGetCurrent(c) != 0) continue;
      const uint32_t timer = snmChannelGetTimer(c);
      if (w.current++ > 0 && timer < w.timer) w.restarts++;
      w.timer = timer;
    }
}

void frame(inp8Script&) {
  Seen& s = g_seen;
  if (++s.frames > kGiveUp) end();
  scnINSTANCE* object = drovak::testing::gameBusy() ? nullptr : gmGetPlayerInst(0);
  carCAR_DATA* car = carOf(object);
  if (!car || !car->ready || s.closed) return;
  if (!s.started) {
    s.started = car->setup && car->setup->raceState == 1;
    if (!s.started) return;
    s.streams = wstrCount();
    for (int32_t i = 0; i < s.streams && i < 3; i++) s.kinds[i] = wstrKind(i);
    s.falls = wfallCount();
    s.splashSpots = wsplSpotCount();
    s.shorePoints = wlodAIEmuPointCount();
    s.strips = wcstCount();
    s.waveSpots = wwavSpotCount();
    s.streamTime0 = wstrTime(0);
    // The car 4 m from the splash spot, its camera behind it.
    r3dM m = object->placement;
    m.m[12] = DEMO_FX_SPLASH_X + 4.0f, m.m[13] = 0.05f, m.m[14] = DEMO_FX_SPLASH_Z;
    const r3dV still{0.0f, 0.0f, 0.0f};
    carHoldStart(car);
    carHoldPlace(car, &m);
    carHoldRelease(car, &still);
    return;
  }
  s.mostEmitters = std::max(s.mostEmitters, wsplRunningEmitters());
  const uint32_t now = winTimeMs();
  if (s.watched > 0) s.soundTime += std::min(now - s.lastTime, SNM_MAX_STEP_MS);
  s.lastTime = now;
  followSounds(s);
  if (++s.watched == kWatch) {
    s.streamTime1 = wstrTime(0);
    end();
  }
}

}  // namespace

TEST(WaterFxGame, TheDressingIsSetUpAndTheSprayBursts) {
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {"waterfxgame", DEMO_WATER_DB, kStepMs, 5, drovak::testing::GameRenderer::kRecording, ""}, frame);
  const Seen& s = g_seen;
  EXPECT_EQ(run.rc, 0);
  ASSERT_TRUE(s.started) << "the race never started; frames " << s.frames << "\n" << run.log;
  // The map's stream, pool and falling water, in the level's order.
  EXPECT_EQ(s.streams, 3);
  EXPECT_EQ(s.falls, 1);
  EXPECT_EQ(s.splashSpots, 1);
  EXPECT_GT(s.shorePoints, 0);
  // The default video settings: coast strips on, quality 2 (wave spots set up).
  EXPECT_EQ(s.strips, 1);
  EXPECT_EQ(s.waveSpots, 1);
  // One viewport camera: one emitter a burst.
  EXPECT_EQ(s.mostEmitters, 1);
  // The stream's clock runs on the race clock, in view or not: 100 frames of 20 ms.
  EXPECT_NEAR(s.streamTime1 - s.streamTime0, kWatch * kStepMs * 0.001f, 0.1f);
  // The sea's sound plays every watched frame and is never started again:
  // its timer ran the whole watch (the sound manager's clock is the
  // platform's; a restart every frame held it at a frame's time). The splash
  // by its spot starts again only when a pass of its tone is over.
  const uint32_t span = s.soundTime;
  const WaterChannel &sea = s.sounds[0], &splash = s.sounds[1];
  EXPECT_EQ(sea.current, kWatch);
  EXPECT_EQ(sea.restarts, 0);
  EXPECT_GE(sea.timer + SNM_MAX_STEP_MS, span);
  EXPECT_GT(splash.current, kWatch / 2);
  uint32_t pass = 0;
  for (const DemoTone& t : kDemoTones)
    if (std::strcmp(t.name, DEMO_SOUND_SPLASH) == 0) pass = t.ms;
  ASSERT_GT(pass, 0u);
  EXPECT_LE(splash.restarts, int32_t(span / pass) + 1);
}
