// The first screen's cost: the game in-process on the demo data without a
// map, drawn by OpenGL (Mesa's llvmpipe) at 800 x 600 headless with the fixed
// step of 0.02 s. Once the menu frame's screen has faded in and its controls
// have settled, a run of frames is timed by the wall clock between the
// game's frame hooks, with the 2D calls (screen polygons and lines handed to
// the 3D driver) of each frame counted; then, as the baseline in the same
// run, the screen's dialog is disabled and the same number of frames draws
// nothing but the clear and the present. Counters: frames per second and 2D
// calls per frame of both, and the screen's frame time over the baseline's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/draw_calls.h"
#include "bench/headless_game.h"
#include "game/gm.h"
#include "testing/gamerig.h"
#include "ui/frame/ui_frame.h"

namespace {

using Clock = std::chrono::steady_clock;
using drovak::testing::GameRenderer;

constexpr int32_t kStepMs = 20;
constexpr int32_t kSettle = 40;    // frames after the fade-in: the controls' fades are over
constexpr int32_t kFrames = 300;   // timed frames of each phase
constexpr int32_t kGiveUp = 5000;  // frames, should the screen never show

enum class Phase { kWaiting, kSettling, kScreen, kBase, kDone };

struct Figures {
  double seconds = 0;
  int64_t calls = 0;
  double fps() const { return seconds > 0 ? kFrames / seconds : 0; }
  double callsPerFrame() const { return double(calls) / kFrames; }
};

struct Run {
  Phase phase = Phase::kWaiting;
  int32_t frames = 0, inPhase = 0;
  Clock::time_point mark;
  Figures screen, base;
  gmpDIALOG* dialog = nullptr;
  bool gaveUp = false;
};
Run g_run;
using drovak::bench::DrawCalls;

gmpDIALOG* shownScreen() {
  gmpDIALOG* d = gmpGetTopDialog();
  const gmrFRAME* f = gmrFrameOf(d);
  return f && d->self->proc == gmrMenuFrameProc && f->screen == gmUI().scrMainMenu && f->shown &&
                 !f->pendingMessage
             ? d
             : nullptr;
}

// The hook runs once a frame: the time between two hooks is a frame's.
void frame(inp8Script&) {
  Run& r = g_run;
  if (++r.frames > kGiveUp && r.phase != Phase::kDone) {
    r.gaveUp = true;
    r.phase = Phase::kDone;
    DrawCalls::stop();
    drovak::testing::closeGame();
    return;
  }
  const Clock::time_point now = Clock::now();
  switch (r.phase) {
    case Phase::kWaiting:
      if (drovak::testing::gameBusy() || !(r.dialog = shownScreen())) return;
      r.phase = Phase::kSettling;
      r.inPhase = 0;
      return;
    case Phase::kSettling:
      if (++r.inPhase < kSettle) return;
      r.phase = Phase::kScreen;
      r.inPhase = 0;
      DrawCalls::start();
      r.mark = now;
      return;
    case Phase::kScreen:
      if (++r.inPhase < kFrames) return;
      r.screen = {std::chrono::duration<double>(now - r.mark).count(), DrawCalls::take()};
      gmpEnableAddress(r.dialog->self, 0);
      r.phase = Phase::kBase;
      r.inPhase = 0;
      r.mark = Clock::now();
      return;
    case Phase::kBase:
      if (++r.inPhase < kFrames) return;
      r.base = {std::chrono::duration<double>(now - r.mark).count(), DrawCalls::take()};
      DrawCalls::stop();
      gmpEnableAddress(r.dialog->self, 1);
      r.phase = Phase::kDone;
      drovak::testing::closeGame();
      return;
    case Phase::kDone: return;
  }
}

void BM_FirstScreen(benchmark::State& state) {
  for (auto _ : state) {
    g_run = Run();
    const drovak::testing::GameRun run =
        drovak::testing::runGame({"uibench", "", kStepMs, 1, GameRenderer::kGl, ""}, frame);
    if (run.rc != 0 || g_run.gaveUp) {
      state.SkipWithError("the first screen did not show or the game did not end cleanly");
      std::fprintf(stderr, "%s\n", run.log.c_str());
      return;
    }
  }
  const Figures& s = g_run.screen;
  const Figures& b = g_run.base;
  state.counters["screen_fps"] = s.fps();
  state.counters["screen_2d_per_frame"] = s.callsPerFrame();
  state.counters["base_fps"] = b.fps();
  state.counters["base_2d_per_frame"] = b.callsPerFrame();
  state.counters["screen_over_base"] = b.seconds > 0 ? s.seconds / b.seconds : 0;
  std::printf(
      "first screen 800x600 headless: %.1f frames/s (%.2f ms a frame), %.1f 2D calls a frame; "
      "baseline (clear and present): %.1f frames/s (%.2f ms a frame), %.1f 2D calls a frame\n",
      s.fps(), s.seconds * 1e3 / kFrames, s.callsPerFrame(), b.fps(), b.seconds * 1e3 / kFrames,
      b.callsPerFrame());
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
