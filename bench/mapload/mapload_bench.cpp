// The demo map's load in the game, headless and in-process: the time of
// each loading stage (one a frame, the frame's drawing included) and of the
// whole load, against a plain read of the map's files (the level database,
// its per-face collision file and the pictures). Each repetition runs the
// start-up with -map on the build's demo data, and the close after the last
// stage unloads the map and ends the game. Best of the repetitions.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/plain_read.h"
#include "core/framework/vekapp.h"
#include "game/gm.h"
#include "tools/mkdata/demodata.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRepetitions = 3;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

size_t plainRead(const std::string& data) {
  return benchPlainReadLevel(data, {data + "/" DEMO_MODEL_DIR "/" DEMO_LEVEL_CDTF});
}

// One load: the time from one step to the next goes to the stage that ran.
struct Run {
  std::map<int32_t, std::pair<std::string, double>> stages;
  double total = 0;
  bool done = false;
  Clock::time_point last;
};
Run g_run;

void stepped(int32_t stage, const char* name, int32_t result) {
  const Clock::time_point now = Clock::now();
  if (stage == 0) {
    gmSetFrameLimit(0);  // frames as fast as they come
  } else {
    auto& s = g_run.stages[stage];
    s.first = name;
    s.second += seconds(g_run.last, now);
    g_run.total += seconds(g_run.last, now);
  }
  g_run.last = now;
  if (stage == GM_LOAD_LAST_STAGE) g_run.done = true;
  // The end of the load either way closes the game: the map is unloaded first.
  if (stage == GM_LOAD_LAST_STAGE || result == 0) gmPostClose();
}

}  // namespace

int main() {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("DROVAK_HEADLESS", "1", 1);
  const std::string config = (std::filesystem::temp_directory_path() / "drovak-mapload-bench").string();
  std::filesystem::create_directories(config);
  std::filesystem::remove(config + "/" GM_CONFIG_GM);  // the demo data's config.gm is read
  std::ofstream(config + "/" GM_AUTOEXEC_GM) << "";
  const std::string commandLine = "-dev -ini \"" + config + "\" -map " DEMO_LEVEL_DB;

  double bestRead = 1e9;
  size_t bytes = 0;
  Run best;
  best.total = 1e9;
  gmfSetStageHook(stepped);
  for (int r = 0; r < kRepetitions; ++r) {
    g_run = Run();
    vekApp.Init(commandLine.c_str());
    gmcInitPreset();
    vekApp.Term();
    if (!g_run.done) {
      std::fprintf(stderr, "the demo map did not load; see %s/%s\n", config.c_str(), GM_LOG_FILE);
      return 1;
    }
    if (g_run.total < best.total) best = g_run;
    const auto t0 = Clock::now();
    bytes = plainRead(gmcDataFolder());
    bestRead = std::min(bestRead, seconds(t0, Clock::now()));
  }
  gmfSetStageHook(nullptr);
  double unnamed = 0;
  for (const auto& [stage, s] : best.stages) {
    if (s.first.empty()) unnamed += s.second;
    else std::printf("  stage %2d %-18s %8.3f ms\n", stage, s.first.c_str(), s.second * 1e3);
  }
  std::printf("  the frames of the numbers without a stage: %.3f ms\n", unnamed * 1e3);
  std::printf(
      "load of the demo map (stages 1..%d, one a frame): %.2f ms; plain read of its files (%zu bytes): "
      "%.3f ms; ratio %.1f\n",
      GM_LOAD_LAST_STAGE, best.total * 1e3, bytes, bestRead * 1e3, best.total / bestRead);
  return 0;
}
