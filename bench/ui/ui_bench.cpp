// The first screen's cost: the game in-process on the demo data without a
// map, drawn by OpenGL (Mesa's llvmpipe) at 800 x 600 headless with the fixed
// step of 0.02 s. Once the menu frame's screen has faded in and its controls
// have settled, a run of frames is timed by the wall clock between the
// game's frame hooks, with the 2D calls (screen polygons and lines handed to
// the 3D driver) of each frame counted; then, as the baseline in the same
// run, the screen's dialog is disabled and the same number of frames draws
// nothing but the clear and the present; between them the screen once more
// with the device's batches off (every 2D call a GL draw). Counters: frames
// per second and 2D calls and GL draws per frame of each, and the screen's
// frame rate over the baseline's, beside its goal.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/headless_game.h"
#include "bench/timed_phases.h"
#include "game/gm.h"
#include "testing/gamerig.h"

namespace {

using drovak::bench::PhaseFigures;
using drovak::bench::TimedPhases;
using drovak::testing::GameRenderer;

constexpr int32_t kStepMs = 20;
constexpr int32_t kSettle = 40;      // frames after the fade-in: the controls' fades are over
constexpr int32_t kFrames = 300;     // timed frames of each phase
constexpr int32_t kGiveUp = 5000;    // frames, should the screen never show
constexpr double kGoalOfBase = 0.7;  // the screen's frame rate over clear-and-present's

void BM_FirstScreen(benchmark::State& state) {
  gmpDIALOG* dialog = nullptr;
  TimedPhases phases({kSettle, kFrames, kGiveUp,
                      [&] {
                        return !drovak::testing::gameBusy() &&
                               (dialog = drovak::testing::shownMenuScreen(gmUI().scrMainMenu)) != nullptr;
                      },
                      [&](bool base) { gmpEnableAddress(dialog->self, base ? 0 : 1); }, true});
  for (auto _ : state) {
    const drovak::testing::GameRun run = drovak::testing::runGame(
        {"uibench", "", kStepMs, 1, GameRenderer::kGl, ""}, [&](inp8Script&) { phases.frame(); });
    if (run.rc != 0 || phases.gaveUp()) {
      state.SkipWithError("the first screen did not show or the game did not end cleanly");
      std::fprintf(stderr, "%s\n", run.log.c_str());
      return;
    }
  }
  const PhaseFigures& s = phases.test();
  const PhaseFigures& u = phases.unbatched();
  const PhaseFigures& b = phases.base();
  // The goal's figure: the screen's frame rate over the baseline's.
  const double ofBase = s.seconds > 0 ? b.seconds / s.seconds : 0;
  state.counters["screen_fps"] = s.fps();
  state.counters["screen_2d_per_frame"] = s.callsPerFrame();
  state.counters["screen_gl_draws_per_frame"] = s.glDrawsPerFrame();
  state.counters["unbatched_fps"] = u.fps();
  state.counters["base_fps"] = b.fps();
  state.counters["base_2d_per_frame"] = b.callsPerFrame();
  state.counters["screen_over_base"] = b.seconds > 0 ? s.seconds / b.seconds : 0;
  state.counters["screen_fps_of_base"] = ofBase;
  std::printf(
      "first screen 800x600 headless: %.1f frames/s (%.2f ms a frame, %.2f ms of CPU), %.1f 2D calls a frame in "
      "%.1f GL draws; without batches %.1f frames/s (%.2f ms of CPU, %.1f GL draws); baseline (clear and "
      "present): %.1f frames/s (%.2f ms a frame, %.2f ms of CPU), %.1f 2D calls a frame\n"
      "main menu: %.2f of clear-and-present's frame rate (goal: at least %.2f)\n",
      s.fps(), s.msPerFrame(), s.cpuMsPerFrame(), s.callsPerFrame(), s.glDrawsPerFrame(), u.fps(),
      u.cpuMsPerFrame(), u.glDrawsPerFrame(), b.fps(), b.msPerFrame(), b.cpuMsPerFrame(), b.callsPerFrame(),
      ofBase, kGoalOfBase);
}
BENCHMARK(BM_FirstScreen)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Headless: no window, sound or configuration of the user's.
  benchHeadlessGame("/tmp/drovak-ui-bench");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
