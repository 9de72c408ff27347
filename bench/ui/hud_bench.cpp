// The race HUD's cost: the game in-process on the demo beach race, drawn by
// OpenGL (Mesa's llvmpipe) at 800 x 600 headless with the fixed step of
// 0.02 s. Once the race runs and the chase camera has settled, a run of
// frames is timed by the wall clock between the game's frame hooks with the
// HUD's overlays drawn (cockpit, gauges, mini-map, chat), counting the 2D
// calls of each frame; then, as the baseline in the same run, the overlays
// are disabled and the same number of frames draws the race alone. The car
// stands on its marker throughout (no key is pressed), so both phases see
// the same scene; between them the HUD once more with the device's batches
// off. Counters: frames per second, 2D calls and GL draws per frame of each,
// and the HUD's frame time over the baseline's, beside its goal.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/headless_game.h"
#include "bench/timed_phases.h"
#include "cars/car.h"
#include "game/gm.h"
#include "race/race.h"
#include "testing/gamerig.h"
#include "tools/mkdata/demodata.h"

namespace {

using drovak::bench::PhaseFigures;
using drovak::bench::TimedPhases;
using drovak::testing::GameRenderer;

constexpr int32_t kStepMs = 20;
constexpr int32_t kSettle = 60;     // frames after the car is ready: the countdown's zoom and the camera settled
constexpr int32_t kFrames = 300;    // timed frames of each phase
constexpr int32_t kGiveUp = 10000;  // frames, should the race never show
constexpr double kGoalCost = 1.15;  // the HUD's frame time over the race's without it

// The HUD's overlay addresses (the static scene, which draws the race, stays).
constexpr struct {
  uint32_t classId;
  int32_t number;
} kOverlays[] = {{GM_CLASS_COCKPIT, GM_COCKPIT_NUMBER},
                 {GM_CLASS_COCKPIT, GM_SPLIT_COCKPIT_NUMBER},
                 {GM_CLASS_MINIMAP, GM_MINIMAP_NUMBER},
                 {GM_CLASS_MINIMAP, GM_MINIMAP_NUMBER + 1},
                 {GM_CLASS_CHAT, GM_CHAT_NUMBER}};

void enableOverlays(int32_t on) {
  for (const auto& o : kOverlays)
    if (gmpADDRESS* a = gmpFindAddress(o.classId, o.number)) gmpEnableAddress(a, on);
}

bool carReady() {
  if (drovak::testing::gameBusy()) return false;
  const carCAR_DATA* car = carOf(gmGetPlayerInst(0));
  return car && car->ready;
}

void BM_RaceHud(benchmark::State& state) {
  const demoRACE_MAP& beach = demoRaceMap(DEMO_MAP_BEACH);
  TimedPhases phases({kSettle, kFrames, kGiveUp, carReady, [](bool base) { enableOverlays(base ? 0 : 1); }, true});
  for (auto _ : state) {
    gmSetCurTrack(beach.track);
    const drovak::testing::GameRun run = drovak::testing::runGame(
        {"hudbench", beach.db, kStepMs, 1, GameRenderer::kGl, ""}, [&](inp8Script&) { phases.frame(); });
    if (run.rc != 0 || phases.gaveUp()) {
      state.SkipWithError("the race did not show or the game did not end cleanly");
      std::fprintf(stderr, "%s\n", run.log.c_str());
      return;
    }
  }
  const PhaseFigures& h = phases.test();
  const PhaseFigures& u = phases.unbatched();
  const PhaseFigures& b = phases.base();
  const double cost = b.seconds > 0 ? h.seconds / b.seconds : 0;
  state.counters["hud_fps"] = h.fps();
  state.counters["hud_2d_per_frame"] = h.callsPerFrame();
  state.counters["hud_gl_draws_per_frame"] = h.glDrawsPerFrame();
  state.counters["unbatched_fps"] = u.fps();
  state.counters["base_fps"] = b.fps();
  state.counters["base_2d_per_frame"] = b.callsPerFrame();
  state.counters["base_gl_draws_per_frame"] = b.glDrawsPerFrame();
  state.counters["hud_over_base"] = cost;
  std::printf(
      "race 800x600 headless with the HUD: %.1f frames/s (%.2f ms a frame, %.2f ms of CPU), %.1f 2D calls a "
      "frame, %.1f GL draws; without batches %.1f frames/s (%.2f ms of CPU, %.1f GL draws); baseline (the "
      "race without the HUD's overlays): %.1f frames/s (%.2f ms a frame, %.2f ms of CPU), %.1f 2D calls a "
      "frame, %.1f GL draws; the HUD's own 2D calls: %.1f a frame\n"
      "race HUD: %.2fx the race without its overlays (goal: at most %.2fx)\n",
      h.fps(), h.msPerFrame(), h.cpuMsPerFrame(), h.callsPerFrame(), h.glDrawsPerFrame(), u.fps(),
      u.cpuMsPerFrame(), u.glDrawsPerFrame(), b.fps(), b.msPerFrame(), b.cpuMsPerFrame(), b.callsPerFrame(),
      b.glDrawsPerFrame(), h.callsPerFrame() - b.callsPerFrame(), cost, kGoalCost);
}
BENCHMARK(BM_RaceHud)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Headless: no window, sound or configuration of the user's.
  benchHeadlessGame("/tmp/drovak-hud-bench");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
