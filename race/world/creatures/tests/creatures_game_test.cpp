// Every creature class of the beach in the game: the program in-process
// headless on the demo data with -dev -map of the beach, a fixed step, the
// recording device and a scripted keyboard. Once the race is on, the crab's,
// the spider's and the gull's visibility prisms are widened over the whole
// beach (the start lies outside them), the gull's home is moved beside the
// start and the beach's ball is put on the road just ahead; the player's car
// drives straight ahead for a while. Each class is there and acts: the car
// pushes the ball, the people are active, the gull takes fright at the
// car, the crab comes out and walks, the spider runs, the vultures fly. In
// developer mode each class listed its debug switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cars/car.h"
#include "core/framework/vekcfg.h"
#include "engine/scn/scn.h"
#include "game/gm.h"
#include "platform/input8/input8.h"
#include "race/world/creatures/creatures_local.h"
#include "race/world/props/props.h"
#include "testing/gamerig.h"
#include "tools/mkdata/demodata.h"

namespace {

constexpr int32_t kStepMs = 20;
constexpr int32_t kDrive = 100;  // frames of throttle: 2 s
constexpr int32_t kRun = 250;    // frames watched after the start: 5 s
constexpr int32_t kGiveUp = 30 * 1000 / kStepMs;
constexpr float kBallAhead = 2.5f;  // metres ahead of the car's start

// What is watched of each class: how many there are, the farthest any of
// them went from where it was at the start, and whether one showed its act.
struct Watch {
  uint32_t classId;
  const char* name;
  int32_t count = 0;
  float moved = 0;
  bool acted = false;
};

struct Seen {
  int32_t frames = 0, since = -1;
  bool closed = false, held = false;
  scnINSTANCE* ball = nullptr;
  r3dV ballStart{};
  float ballMoved = 0;
  Watch watch[6] = {{WORLD_CLASS_STONE, "stones"}, {WORLD_CLASS_PEOPLE, "people"},  {GULL_CLASS_ID, "gulls"},
                    {WORLD_CLASS_CRAB, "crabs"},   {WORLD_CLASS_SPIDER, "spiders"}, {VULT_CLASS_ID, "vultures"}};
  static constexpr int32_t kMax = 16;
  scnINSTANCE* objects[kMax] = {};
  r3dV starts[kMax] = {};
  int32_t kinds[kMax] = {};
  int32_t objectCount = 0;
  std::vector<std::string> switchesNotFollowing;  // of the world's debug switches
};
Seen g_seen;

void finish() {
  if (!g_seen.closed) drovak::testing::closeGame();
  g_seen.closed = true;
}

r3dV posOf(const scnINSTANCE* o) { return {o->placement.m[12], o->placement.m[13], o->placement.m[14]}; }

void widen(BPRIZM* prism) {
  const float h = DEMO_GROUND_HALF;
  prism->count = 4;
  prism->c[0] = {-h, -h};
  prism->c[1] = {h, -h};
  prism->c[2] = {h, h};
  prism->c[3] = {-h, h};
}

// The creatures found, the prisms widened, the gull's home beside the car
// and the ball ahead of it on the road.
bool setUp(scnINSTANCE* player) {
  Seen& s = g_seen;
  scnSCENE* scene = gmGetScene();
  const r3dV car = posOf(player);
  const r3dV ahead{player->placement.m[8], 0, player->placement.m[10]};
  for (scnINSTANCE* o = scene ? scene->firstLive : nullptr; o; o = o->next) {
    for (int32_t k = 0; k < 6; ++k) {
      if (o->classId != s.watch[k].classId || s.objectCount >= Seen::kMax) continue;
      ++s.watch[k].count;
      s.objects[s.objectCount] = o;
      s.starts[s.objectCount] = posOf(o);
      s.kinds[s.objectCount++] = k;
    }
    if (o->classId == WORLD_CLASS_STONE && std::strcmp(o->name, kDemoStones[0].name) == 0) s.ball = o;
    if (auto* g = static_cast<gullRECORD*>(inhRecord(o, GULL_CLASS_ID))) {
      widen(&g->visibility);
      // A square metre two metres beside the start: within the fright reach.
      const float x = car.x + 2.0f, z = car.z;
      g->inhabit.c[0] = {x + 0.5f, z - 0.5f};
      g->inhabit.c[1] = {x - 0.5f, z - 0.5f};
      g->inhabit.c[2] = {x - 0.5f, z + 0.5f};
      g->inhabit.c[3] = {x + 0.5f, z + 0.5f};
    }
    if (auto* c = static_cast<crabRECORD*>(inhRecord(o, WORLD_CLASS_CRAB))) {
      c->visibility.type = 2;  // a prism
      widen(&c->visibility.prism);
    }
    if (auto* sp = static_cast<spdrRECORD*>(inhRecord(o, WORLD_CLASS_SPIDER))) widen(&sp->visibility);
  }
  if (!s.ball) return false;
  s.ballStart = {car.x + ahead.x * kBallAhead, 0.3f, car.z + ahead.z * kBallAhead};
  float state[STONE_STATE_SIZE] = {s.ballStart.x, s.ballStart.y, s.ballStart.z, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  stoneSetState(s.ball, state);
  stoneWake(s.ball);
  return true;
}

// Whether an object shows its class's act now.
bool acts(int32_t kind, scnINSTANCE* o) {
  switch (kind) {
    case 2: {
      const auto* g = static_cast<gullRECORD*>(inhRecord(o, GULL_CLASS_ID));
      return g && (g->state == GULL_FRIGHT || g->state == GULL_FLIGHT);
    }
    case 3: {
      const auto* c = static_cast<crabRECORD*>(inhRecord(o, WORLD_CLASS_CRAB));
      return c && c->active;
    }
    case 1: {
      const auto* p = static_cast<peopRECORD*>(inhRecord(o, WORLD_CLASS_PEOPLE));
      return p && p->active;
    }
    case 4: {
      const auto* sp = static_cast<spdrRECORD*>(inhRecord(o, WORLD_CLASS_SPIDER));
      return sp && sp->moving;
    }
    default: return false;
  }
}

void watch() {
  Seen& s = g_seen;
  for (int32_t i = 0; i < s.objectCount; ++i) {
    const r3dV p = posOf(s.objects[i]);
    Watch& w = s.watch[s.kinds[i]];
    w.moved = std::max(w.moved, std::hypot(p.x - s.starts[i].x, p.z - s.starts[i].z));
    w.acted = w.acted || acts(s.kinds[i], s.objects[i]);
  }
  const r3dV b = posOf(s.ball);
  s.ballMoved = std::max(s.ballMoved, std::hypot(b.x - s.ballStart.x, b.z - s.ballStart.z));
}

void frame(inp8Script& keyboard) {
  Seen& s = g_seen;
  if (++s.frames > kGiveUp) finish();
  scnINSTANCE* player = drovak::testing::gameBusy() ? nullptr : gmGetPlayerInst(0);
  carCAR_DATA* car = carOf(player);
  if (s.closed || !car || !car->ready) return;
  if (s.since < 0) {
    if (!car->setup || car->setup->raceState != 1) return;
    if (!setUp(player)) return finish();
    s.since = 0;
    // Each world class listed its debug switch at the program's start.
    for (const char* name : {"seagull", "crab", "spider", "roadcar", "dog", "Guard", "vulture", "wlodsound",
                             "WLOD_RenderBSphere", "WLOD_RenderBPrizm"}) {
      vekCfgSetInt(VEKCFG_APP, nullptr, name, 1);
      if (gmdGetDebugVar(name) != 1) s.switchesNotFollowing.push_back(name);
      vekCfgSetInt(VEKCFG_APP, nullptr, name, 0);
    }
  }
  ++s.since;
  const bool throttle = s.since <= kDrive;
  if (throttle != s.held) {
    s.held = throttle;
    if (throttle) keyboard.KeyDown(INP8_SC_UP);
    else keyboard.KeyUp(INP8_SC_UP);
  }
  watch();
  if (s.since >= kRun) finish();
}

}  // namespace

TEST(CreaturesGame, EveryCreatureClassOfTheBeachIsThereAndActs) {
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {"creaturesgame", DEMO_LEVEL_DB, kStepMs, 5, drovak::testing::GameRenderer::kRecording, ""}, frame);
  const Seen& s = g_seen;
  EXPECT_EQ(run.rc, 0);
  ASSERT_GE(s.since, kRun) << "the race never ran its five seconds; frames " << s.frames << "\n" << run.log;
  const Watch& stones = s.watch[0];
  const Watch& people = s.watch[1];
  const Watch& gulls = s.watch[2];
  const Watch& crabs = s.watch[3];
  const Watch& spiders = s.watch[4];
  const Watch& vultures = s.watch[5];
  EXPECT_EQ(stones.count, DEMO_STONES);
  EXPECT_EQ(people.count, 2);
  EXPECT_EQ(gulls.count, 1);
  EXPECT_EQ(crabs.count, 1);
  EXPECT_EQ(spiders.count, 1);
  EXPECT_EQ(vultures.count, VULT_PROFILES);
  // The car, driven 2 s straight at it from 2.5 m, pushes the ball along.
  EXPECT_GT(s.ballMoved, 0.5f);
  // The people are active with the car within their reach.
  EXPECT_TRUE(people.acted);
  // Two metres from the car: frightened, then off.
  EXPECT_TRUE(gulls.acted);
  EXPECT_TRUE(crabs.acted);
  EXPECT_GT(crabs.moved, 0.2f);
  EXPECT_TRUE(spiders.acted);
  EXPECT_GT(spiders.moved, 0.2f);
  // The nearer track's circle is 8 m round: a quarter lap in 5 s of 20.
  EXPECT_GT(vultures.moved, 4.0f);
  EXPECT_EQ(s.switchesNotFollowing, std::vector<std::string>{});  // -dev: every switch listed
}
