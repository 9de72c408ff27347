// drovak-levelview <data folder> <png file> [seconds]: the demo level, the
// camera circling it. With a display it shows a window for the given seconds
// (default 6); without one (no DISPLAY or WAYLAND_DISPLAY, or
// SDL_VIDEODRIVER=offscreen) it draws a few frames headless and writes the
// last one to the PNG file. Exit code 0 on success.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/png/pngfile.h"
#include "tools/levelview/levelview.h"
#include "tools/mkdata/demodata.h"

namespace {

bool headless() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && std::strcmp(driver, "offscreen") == 0) return true;
  return !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: drovak-levelview <data folder> <png file> [seconds]\n");
    return 2;
  }
  const bool offscreen = headless();
  if (offscreen) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  double seconds = 6.0;
  if (argc > 3) {
    char* end = nullptr;
    seconds = std::strtod(argv[3], &end);
    if (end == argv[3] || *end || !std::isfinite(seconds) || seconds <= 0) {
      std::fprintf(stderr, "drovak-levelview: seconds must be a number above 0, not \"%s\"\n", argv[3]);
      return 2;
    }
  }
  levelview::View view;
  if (!view.open(argv[1], !offscreen)) return 1;
  constexpr float kDegreesPerSecond = 40.0f;
  // The gate swings open while the camera circles.
  view.orbit(30.0f);
  view.send(DEMO_GATE_MSG_OPEN);
  if (offscreen) {
    // A few frames a tenth of a second apart; the last is kept.
    constexpr int kFrames = 5;
    for (int i = 0; i < kFrames; ++i) {
      view.orbit(30.0f + kDegreesPerSecond * 0.1f * float(i));
      if (!view.frame(0.1f, i == kFrames - 1)) return 1;
    }
    std::string error;
    if (!pngWriteRgb(argv[2], view.image().data(), levelview::kWidth, levelview::kHeight, &error)) {
      std::fprintf(stderr, "levelview: %s\n", error.c_str());
      return 1;
    }
    std::printf("levelview: no display; %d frames drawn headless, the last in %s\n", kFrames, argv[2]);
    return 0;
  }
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto last = start;
  int frames = 0;
  for (;;) {
    const auto now = Clock::now();
    const float t = std::chrono::duration<float>(now - start).count();
    if (t >= seconds) break;
    view.orbit(30.0f + kDegreesPerSecond * t);
    if (!view.frame(std::chrono::duration<float>(now - last).count(), false)) return 1;
    last = now;
    ++frames;
  }
  std::printf("levelview: %d frames in %.1f s\n", frames, seconds);
  return 0;
}
