// The world step of the demo race map in the game: the program in-process
// and headless on the beach (-dev -map) with the fixed step of 0.02 s and
// the recording device, every creature class at work. Once the race is on,
// the crab's, the spider's and the gull's visibility prisms cover the whole
// beach (the start lies outside them), so each of them is out; the walker
// walks its path, the vultures fly their tracks; the beach's stones are
// thrown up every second in front of the chase camera so that none sleeps.
// Every world object's address is timed while it handles the frame's
// GMP_TIMER (the CPU time of the thread). Counters: the world's milliseconds
// a frame (the goal is under 2), and beside it the baseline measured in the
// same run, the player's car's handling of the same frames' GMP_TIMER, so
// that a slow machine shows in both; the classes with a creature out at the
// end (all 6 when each is at work) and the first stone's vertical travel,
// which shows that the stones do tumble.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>

#include "bench/cpu_clock.h"
#include "bench/headless_game.h"
#include "cars/car.h"
#include "core/messages/gmp.h"
#include "engine/scn/scn.h"
#include "game/gm.h"
#include "platform/input8/input8.h"
#include "race/world/world.h"
#include "testing/gamerig.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"

namespace {

constexpr int32_t kStepMs = 20;
constexpr float kStep = kStepMs / 1000.0f;
constexpr int32_t kFrames = 250;  // five seconds of race
constexpr int32_t kThrow = 50;    // frames between throws
constexpr int32_t kGiveUp = 60 * 1000 / kStepMs;
constexpr int32_t kMaxTimed = 64;

// The world's classes timed, and the car of the baseline.
constexpr uint32_t kWorldClasses[] = {WORLD_CLASS_STONE, WORLD_CLASS_PEOPLE, GULL_CLASS_ID,
                                      WORLD_CLASS_CRAB,  WORLD_CLASS_SPIDER, VULT_CLASS_ID};

struct Timed {
  gmpADDRESS* address;
  gmpPROC proc;  // its own handler
  bool world;    // else the player's car
};

struct Run {
  int32_t frames = 0, since = -1;
  bool closed = false;
  Timed timed[kMaxTimed] = {};
  int32_t timedCount = 0;
  double worldSecs = 0, carSecs = 0;
  int32_t worldFrames = 0;
  scnINSTANCE* stones[DEMO_STONES] = {};
  int32_t stoneCount = 0;
  double travel = 0;
  int32_t out = 0;  // classes with a creature out at the end
  bool ok = false;
};
Run g_run;

int32_t timedProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  for (int32_t i = 0; i < g_run.timedCount; ++i) {
    Timed& t = g_run.timed[i];
    if (t.address != self) continue;
    if (message != GMP_TIMER) return t.proc(message, sender, param, userData, self);
    const double t0 = benchThreadSeconds();
    const int32_t r = t.proc(message, sender, param, userData, self);
    (t.world ? g_run.worldSecs : g_run.carSecs) += benchThreadSeconds() - t0;
    return r;
  }
  return 0;
}

// The whole beach, up to 3 m above the sand.
BPRIZM beach() {
  const float h = DEMO_GROUND_HALF;
  BPRIZM p{};
  p.count = 4;
  p.c[0] = {-h, -h};
  p.c[1] = {h, -h};
  p.c[2] = {h, h};
  p.c[3] = {-h, h};
  p.ymin = -1.0f;
  p.ymax = 3.0f;
  return p;
}

bool isWorld(uint32_t classId) {
  for (uint32_t c : kWorldClasses)
    if (c == classId) return true;
  return false;
}

void time(scnINSTANCE* o, bool world) {
  Run& r = g_run;
  if (!o->address || r.timedCount >= kMaxTimed) return;
  r.timed[r.timedCount++] = {o->address, o->address->proc, world};
  o->address->proc = timedProc;
}

// Every world object timed, the prisms widened, the stones in view.
bool setUp(scnINSTANCE* player) {
  Run& r = g_run;
  scnSCENE* scene = gmGetScene();
  const r3dV car{player->placement.m[12], 0, player->placement.m[14]};
  const r3dV ahead{player->placement.m[8], 0, player->placement.m[10]};
  for (scnINSTANCE* o = scene ? scene->firstLive : nullptr; o; o = o->next) {
    if (isWorld(o->classId)) time(o, true);
    const BPRIZM all = beach();
    worldSetVisibility(o, &all);
    if (o->classId == WORLD_CLASS_STONE && r.stoneCount < DEMO_STONES) {
      // In a row across the road 4 m ahead of the car.
      const float side = -2.0f + static_cast<float>(r.stoneCount);
      const r3dV at{car.x + ahead.x * 4.0f - ahead.z * side, 0.5f, car.z + ahead.z * 4.0f + ahead.x * side};
      float state[13] = {at.x, at.y, at.z, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
      stoneSetState(o, state);
      stoneWake(o);
      r.stones[r.stoneCount++] = o;
    }
  }
  time(player, false);
  return r.stoneCount > 0;
}

void throwAll(int32_t round) {
  for (int32_t i = 0; i < g_run.stoneCount; ++i) {
    scnINSTANCE* s = g_run.stones[i];
    const r3dV at = {s->placement.m[12], s->placement.m[13] - 0.05f, s->placement.m[14]};
    const float a = 0.7f * static_cast<float>(i + round);
    const r3dV push = {0.6f * std::cos(a), 1.5f, 0.6f * std::sin(a)};
    stoneApplyImpulse(s, &at, &push);
  }
}

// The classes with at least one creature out: a stone awake, a person
// active, a gull, crab or spider out, a vulture shown.
int32_t classesOut() {
  bool out[6] = {};
  scnSCENE* scene = gmGetScene();
  for (scnINSTANCE* o = scene ? scene->firstLive : nullptr; o; o = o->next)
    for (int32_t k = 0; k < 6; ++k) out[k] = out[k] || (o->classId == kWorldClasses[k] && worldCreatureIsOut(o));
  int32_t n = 0;
  for (bool b : out) n += b ? 1 : 0;
  return n;
}

void frame(inp8Script&) {
  Run& r = g_run;
  if (++r.frames > kGiveUp && !r.closed) {
    r.closed = true;
    drovak::testing::closeGame();
  }
  scnINSTANCE* player = drovak::testing::gameBusy() ? nullptr : gmGetPlayerInst(0);
  carCAR_DATA* car = carOf(player);
  if (r.closed || !car || !car->ready) return;
  if (r.since < 0) {
    if (!car->setup || car->setup->raceState != 1) return;
    if (!setUp(player)) {
      r.closed = true;
      drovak::testing::closeGame();
      return;
    }
    r.since = 0;
    r.worldSecs = r.carSecs = 0;
  }
  if (r.since % kThrow == 0) throwAll(r.since / kThrow);
  if (r.stoneCount > 0) {
    static float lastY = 0;
    const float y = r.stones[0]->placement.m[13];
    if (r.since > 0) r.travel += std::fabs(y - lastY);
    lastY = y;
  }
  if (++r.since > kFrames) {
    r.worldFrames = kFrames;
    r.out = classesOut();
    r.ok = true;
    r.closed = true;
    // The handlers go back before the map ends.
    for (int32_t i = 0; i < r.timedCount; ++i) r.timed[i].address->proc = r.timed[i].proc;
    r.timedCount = 0;
    drovak::testing::closeGame();
  }
}

void BM_BeachWorldEveryCreature(benchmark::State& state) {
  benchHeadlessGame(drovak::testing::scratchPath("worldbench"));
  for (auto _ : state) {
    const drovak::testing::GameRun run = drovak::testing::runGame(
        {"worldbench", DEMO_LEVEL_DB, kStepMs, 1, drovak::testing::GameRenderer::kRecording, ""}, frame);
    if (run.rc != 0 || !g_run.ok) {
      state.SkipWithError("the beach's race did not run its frames");
      return;
    }
  }
  const double frames = static_cast<double>(g_run.worldFrames);
  state.counters["ms_per_frame"] = 1000.0 * g_run.worldSecs / frames;
  state.counters["baseline_ms_per_frame"] = 1000.0 * g_run.carSecs / frames;
  state.counters["classes_out"] = g_run.out;
  // The first stone's climbing and falling, metres a second: not 0 when the
  // stones tumble.
  state.counters["tumble_m_per_s"] = g_run.travel / (kStep * frames);
}
BENCHMARK(BM_BeachWorldEveryCreature)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
