// The game's sound as a player hears it: the game runs the demo test level
// with a scripted race (throttle held) and writes its mix, rendered by the
// loopback device, to a WAV file; the file's tones are probed window by
// window: the map's background plays from the map's start, the ground noise
// while the car stands, and the motor's driving tone comes with the throttle
// and the ground noise goes once the car is under way. Over the whole mix no
// sound starts or stops with a click and no line lies near 21 kHz.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/config/gm_config.h"
#include "game/sound/gm_sound.h"
#include "services/sound/wav/wav.h"
#include "testing/runprogram.h"
#include "testing/scratch.h"
#include "testing/tones.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_sounds.h"

namespace fs = std::filesystem;

namespace {

using drovak::testing::readText;
using drovak::testing::writeText;

constexpr double WINDOW_S = 0.25;

// The magnitude of one frequency in a window of the left channel (Goertzel),
// in sample units: a steady tone of amplitude A reads about A / 2.
double tone(const std::vector<float>& left, size_t from, size_t count, uint32_t rate, uint32_t hz) {
  const double k = 2.0 * std::cos(2.0 * M_PI * hz / rate);
  double s1 = 0, s2 = 0;
  for (size_t i = from; i < from + count; ++i) {
    const double s = left[i] + k * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2)) / double(count);
}

struct Window {
  double t, background, motor, ground;
};

TEST(GameSound, BackgroundPlaysAndTheMotorFollowsTheThrottle) {
  const std::string dir = drovak::testing::scratchDir("sound_game");
  fs::remove_all(dir);
  fs::create_directories(dir);
  writeText(dir + "/" GM_CONFIG_GM,
            "Debuglevel = 5\n" + readText(std::string(gmcDataFolder()) + "/" GM_CONFIG_GM));
  writeText(dir + "/" GM_AUTOEXEC_GM, "");
  const std::string capture = dir + "/mix.wav";
  ASSERT_EQ(setenv(GMS_CAPTURE_ENV, capture.c_str(), 1), 0);
  const drovak::testing::ProgramResult r = drovak::testing::runProgram(
      DROVAK_GAME_PROGRAM, {"-ini", dir, "-dev", "-map", DEMO_TEST_DB, "-drive", "3"}, dir);
  unsetenv(GMS_CAPTURE_ENV);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string log = readText(dir + "/" GM_LOG_FILE);
  ASSERT_NE(log.find("-drive: the player's car went"), std::string::npos) << log;

  wavSOUND mix;
  ASSERT_EQ(wavReadFile(capture, &mix), WAV_OK);
  ASSERT_EQ(mix.format.channels, 2);
  ASSERT_EQ(mix.format.bitsPerSample, 16);
  const uint32_t rate = mix.format.samplesPerSec;
  std::vector<float> both, left;
  for (size_t i = 0; i + 1 < mix.data.size(); i += 2)
    both.push_back(float(int16_t(uint16_t(mix.data[i] | mix.data[i + 1] << 8))) / 32768.0f);
  for (size_t i = 0; i < both.size(); i += 2) left.push_back(both[i]);
  const size_t n = size_t(rate * WINDOW_S);
  std::vector<Window> windows;
  for (size_t at = 0; at + n <= left.size(); at += n)
    windows.push_back({double(at) / rate, tone(left, at, n, rate, DEMO_HZ_BACKGROUND),
                       tone(left, at, n, rate, DEMO_HZ_MOTOR), tone(left, at, n, rate, DEMO_HZ_GROUND)});
  ASSERT_GT(windows.size(), 8u);

  // The background is the steadiest tone: its level once the map runs is the
  // measure; a tone counts as heard at a quarter of it, as silent below a
  // fiftieth.
  double full = 0;
  for (const Window& w : windows) full = std::max(full, w.background);
  ASSERT_GT(full, 0.01) << "no background in the mix";
  const double heard = full / 4, silent = full / 50;
  size_t start = 0;
  while (start < windows.size() && windows[start].background < heard) ++start;
  ASSERT_LT(start + 1, windows.size());
  // The map's first whole window: the car stands, its motor is off, the
  // ground noise plays.
  const Window& first = windows[start + 1];
  EXPECT_LT(first.motor, silent) << first.t;
  EXPECT_GT(first.ground, heard) << first.t;
  // Later the throttle moves the car: the motor drives, the ground noise is
  // gone (faster than 5 km/h), the background goes on.
  size_t driving = start + 1;
  while (driving < windows.size() && windows[driving].motor < heard) ++driving;
  ASSERT_LT(driving, windows.size()) << "the motor never drove";
  bool underWay = false;
  for (size_t i = driving; i < windows.size(); ++i)
    if (windows[i].motor > heard && windows[i].ground < silent && windows[i].background > heard) underWay = true;
  EXPECT_TRUE(underWay);

  // The demo's tones lie below 2.6 kHz and their sounds are at 22050 Hz:
  // above 16 kHz the mix holds only what a cut leaves, about a quarter of
  // its step (the mix was 0.022 here while stops cut and the resampling
  // left images; 0.002 without). The sounds starting and stopping here (the
  // ground noise, the motor) start at their own first sample, ramp in
  // mid-sound and ramp out.
  for (size_t side = 0; side < 2; ++side) {
    size_t at = 0;
    const double peak = drovak::testing::highPassPeak(both.data() + side, both.size() / 2, 2, rate, 16000, &at);
    EXPECT_LT(peak, 0.005) << "side " << side << " at " << double(at) / rate << " s";
  }
  // Images of the tones at 22050 - f (the motor's 1200 Hz at 20850 Hz) from
  // the resampling were 36 dB under the mix's strongest line.
  EXPECT_LT(drovak::testing::lineLevel(left.data(), left.size(), 1, rate, 15000, rate / 2.0), -60.0);
}

}  // namespace
