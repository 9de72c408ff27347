// The set-up of the benchmarks that run the whole game in-process: headless
// (SDL's offscreen video, no sound device) and with a scratch and
// configuration folder of their own under /tmp, so no user's settings are
// read. Values already in the environment win.
#pragma once

#include <cstdlib>
#include <string>

inline void benchHeadlessGame(const std::string& home) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  setenv("DROVAK_HEADLESS", "1", 0);
  setenv("DROVAK_TEST_TMP", home.c_str(), 0);
  setenv("DROVAK_CONFIG_HOME", (home + "/config").c_str(), 0);
}
