// The split-screen race against the single race: the game in-process on the
// demo beach, drawn by OpenGL (Mesa's llvmpipe) at 800 x 600 headless with
// the fixed step of 0.02 s, each started from the menus as a player's race
// starts (the menus' road into a race): the single race at its race entry
// (the player's car and the track's opponents), the split-screen race at
// "2PLEntry" (two player cars, two views). Once the countdown is over and a
// stretch has passed, a run of frames is timed by the wall clock between the
// game's frame hooks. Each run is a child process of its own, started from
// the same settings. The single race is the baseline; the split race's rate
// is printed beside it with their ratio. A run counts only when its frame is
// 800 x 600 and the mode and cars are the race's.
// --benchmark_repetitions=N: the best of N runs of each.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/headless_game.h"
#include "game/gm.h"
#include "game/objects/gm_objects.h"
#include "race/race.h"
#include "testing/gamerig.h"
#include "testing/machines.h"
#include "ui/menus/ui_menus.h"
#include "ui/twoplayer/ui_twoplayer.h"
#include "ui/ui.h"

namespace {

constexpr int32_t kStepMs = 20;
constexpr int32_t kSettle = 300;    // frames after the cars are made: the countdown over
constexpr int32_t kFrames = 400;    // timed frames
constexpr int32_t kMenus = 30;      // frames the main menu stands before the race is asked for
constexpr int32_t kGiveUp = 10000;  // frames, should the race never come
constexpr uint32_t kWidth = 800, kHeight = 600;
constexpr const char* kRaceEntry = "RaceEntry";

enum Config { kSingle = 0, kSplit = 1 };
constexpr const char* kNames[] = {"single", "split"};

struct Figures {
  int32_t ok = 0;
  int32_t frames = 0;
  double wallSeconds = 0;
  double fps() const { return wallSeconds > 0 ? frames / wallSeconds : 0; }
};
Figures g_best[2];

Figures runOnce(int32_t config) {
  using Clock = std::chrono::steady_clock;
  Figures f;
  int32_t frames = 0, menuFrames = 0, since = -1;
  bool asked = false, closed = false, rightRace = false;
  uint32_t width = 0, height = 0;
  Clock::time_point wall{};
  const auto close = [&] {
    closed = true;
    drovak::testing::closeGame();
  };
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {std::string("split_bench_") + kNames[config], "", kStepMs, 1, drovak::testing::GameRenderer::kGl, ""},
      [&](inp8Script&) {
        if (closed) return;
        if (++frames > kGiveUp) return close();
        if (drovak::testing::gameBusy()) return;
        if (!asked) {
          if (!drovak::testing::shownMenuScreen(gmUI().scrMainMenu) || ++menuFrames < kMenus) return;
          char map[GM_TRACK_NAME_MAX] = "";
          gmGetTrackInfo(gmGetCurTrack(), nullptr, map, nullptr, nullptr, nullptr);
          gmSetGameMode(config == kSplit ? GM_MODE_SPLIT_LAG : GM_MODE_SINGLE);
          if (config == kSplit) gmTwoPlayersRead();
          asked = true;
          if (!gmrMenusLoadRace(map, config == kSplit ? UI_TWOPLAYERS_ENTRY : kRaceEntry)) close();
          return;
        }
        if (!gmGetPlayerInst(0) || (config == kSplit && !gmGetPlayerInst(1))) return;
        const int32_t k = ++since - kSettle;
        const Clock::time_point now = Clock::now();
        if (k > 0) {
          ++f.frames;
          f.wallSeconds += std::chrono::duration<double>(now - wall).count();
        }
        if (k == kFrames) {
          drovak::testing::grabFrame(&width, &height);
          const int32_t mode = gmGetGameMode();
          rightRace = config == kSplit ? mode == GM_MODE_SPLIT_LAG && gmCameraGetCount() >= 2
                                       : mode == GM_MODE_SINGLE && !gmGetPlayerInst(1);
          return close();
        }
        wall = Clock::now();
      });
  f.ok = run.rc == 0 && f.frames == kFrames && width == kWidth && height == kHeight && rightRace;
  if (!f.ok)
    std::fprintf(stderr, "%s run failed: %d frames timed, %u x %u, the race %s\nsee %s\n", kNames[config],
                 int(f.frames), width, height, rightRace ? "right" : "not the one asked for", run.config.c_str());
  return f;
}

// A fresh child process for one run: each starts from the same settings.
Figures inChild(int32_t config) {
  return drovak::testing::inChildProcess<Figures>([config] { return runOnce(config); });
}

void BM_DemoRace(benchmark::State& state, int32_t config) {
  Figures f;
  for (auto _ : state) f = inChild(config);
  if (!f.ok) {
    state.SkipWithError("the run did not race as asked (see the message above)");
    return;
  }
  if (!g_best[config].ok || f.fps() > g_best[config].fps()) g_best[config] = f;
  state.counters["fps"] = f.fps();
  state.counters["ms_per_frame"] = f.frames ? f.wallSeconds * 1e3 / f.frames : 0;
  state.SetLabel(config == kSingle ? "baseline" : "two views");
}

void summary() {
  std::printf("demo race, beach, %u x %u headless (llvmpipe), %d frames timed a run:\n", kWidth, kHeight, kFrames);
  for (int32_t c : {kSingle, kSplit})
    if (g_best[c].ok) std::printf("  %-7s %6.1f frames/s\n", kNames[c], g_best[c].fps());
  if (g_best[kSingle].ok && g_best[kSplit].ok)
    std::printf("  split / single: %.2f\n", g_best[kSplit].fps() / g_best[kSingle].fps());
}

}  // namespace

int main(int argc, char** argv) {
  benchHeadlessGame("/tmp/drovak-split-bench");
  for (int32_t c : {kSingle, kSplit})
    benchmark::RegisterBenchmark((std::string("BM_DemoRace/") + kNames[c]).c_str(), BM_DemoRace, c)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  summary();
  return 0;
}
