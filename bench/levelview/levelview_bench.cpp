// The demo level: the time to load and convert it (QV read, textures,
// static level, windmill, the Dynamic gate and the map's services: shadow
// maps, animated textures, volumes, the sun) against a plain read of its
// files, and the frames
// per second of the level view at 640x480 headless, with the share of each
// frame that this thread (the renderer, the driver and the state it hands to
// OpenGL) spends, by its CPU time over the wall clock; the rest is llvmpipe's
// rasterizer threads and waiting. Best of the repetitions.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/cpu_clock.h"
#include "bench/plain_read.h"
#include "testing/framework.h"
#include "tools/levelview/levelview.h"
#include "tools/mkdata/demodata.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRepetitions = 5;
constexpr int kFrames = 60;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Reads the level's database and every picture of the texture folder.
size_t plainRead(const std::string& data) { return benchPlainReadLevel(data); }

}  // namespace

int main() {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  const std::string data = (std::filesystem::temp_directory_path() / "drovak-levelview-bench").string();
  drovak::testing::Framework framework;
  if (!framework.start({.title = "levelview bench",
                        .parts = drovak::testing::Parts::kFramework | drovak::testing::Parts::kData}))
    return 1;
  const bool written = mkdataWriteAll(data.c_str());
  framework.stop();
  if (!written) return 1;

  double bestRead = 1e9, bestLoad = 1e9;
  size_t bytes = 0;
  for (int r = 0; r < kRepetitions; ++r) {
    auto t0 = Clock::now();
    bytes = plainRead(data);
    bestRead = std::min(bestRead, seconds(t0, Clock::now()));
    levelview::View view;
    if (!view.start(data.c_str())) return 1;
    t0 = Clock::now();
    if (!view.loadLevel()) return 1;
    bestLoad = std::min(bestLoad, seconds(t0, Clock::now()));
  }
  std::printf(
      "load and convert the demo level: %.2f ms; plain read of its files (%zu bytes): %.3f ms; ratio %.1f\n",
      bestLoad * 1e3, bytes, bestRead * 1e3, bestLoad / bestRead);

  levelview::View view;
  if (!view.open(data.c_str())) return 1;
  double bestWall = 1e9, bestCpu = 0;
  for (int r = 0; r < kRepetitions; ++r) {
    const auto t0 = Clock::now();
    const double c0 = benchThreadSeconds();
    for (int i = 0; i < kFrames; ++i) {
      view.orbit(float(i) * 2.0f);
      if (!view.frame(1.0f / 60.0f, false)) return 1;
    }
    const double wall = seconds(t0, Clock::now());
    if (wall < bestWall) {
      bestWall = wall;
      bestCpu = benchThreadSeconds() - c0;
    }
  }
  std::printf(
      "demo view 640x480 headless: %.1f frames/s (%.2f ms a frame); renderer's thread %.2f ms a frame, %.0f%%\n",
      kFrames / bestWall, bestWall * 1e3 / kFrames, bestCpu * 1e3 / kFrames, 100.0 * bestCpu / bestWall);
  return 0;
}
