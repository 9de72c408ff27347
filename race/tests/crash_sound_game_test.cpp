// A crash and a reset as the player hears them: the program in-process and
// headless on the flat test level's race (the recording device, -dev, a fixed
// step, the two opponents of the map's markers on their paths), its mix
// rendered by the loopback device into a WAV file. Once the race runs the
// player's reset key puts the car back on its start, then the arrow keys
// steer it into the nearer opponent until the world's collisions report the
// contact. The demo data gives the collision channel's car-car hit and its
// reset a tone each: the reset's is heard first, with no crash in the mix up
// to then; the crash's is heard after it, as loud as a state of a 2D channel
// plays (the level's background the measure).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cars/car.h"
#include "game/gm.h"
#include "game/sound/gm_sound.h"
#include "platform/input8/input8.h"
#include "race/race.h"
#include "services/sound/wav/wav.h"
#include "testing/gamerig.h"
#include "testing/scratch.h"
#include "testing/tones.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_sounds.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kStepMs = 20;
constexpr int32_t kGiveUp = 3000;    // frames, should the race never start or the cars never meet
constexpr float kResetAfter = 1.1f;  // s of racing before the reset key
constexpr int32_t kResetHeld = 2;    // frames the reset key is held
// The chase starts once the reset's tone (0.3 s) has played out: the mix
// follows the wall clock, and a fast machine runs the fixed step far ahead
// of it, so until then each frame takes a step's time on the clock too (the
// opponents get no farther than at the clock's pace).
constexpr std::chrono::milliseconds kResetPlayed{500};
// Frames heard after the contact: the mix follows the clock, the game's
// fixed step may run well ahead of it.
constexpr int32_t kAfterHit = 150;
constexpr double kWindowS = 0.05;  // the mix is probed in windows this long

enum class Phase { kWait, kReset, kChase, kAfter, kDone };

struct Seen {
  Phase phase = Phase::kWait;
  int32_t frames = 0;
  int32_t phaseFrames = 0;
  bool closed = false;
  scnINSTANCE* target = nullptr;  // the opponent chased
  float contactTimer = -1;        // the player's car-contact timer last frame
  int32_t resetFrame = -1, hitFrame = -1;
  std::chrono::steady_clock::time_point resetAt;
  drovak::testing::ArrowKeys keys;
} g_seen;

void next(Phase p) {
  g_seen.phase = p;
  g_seen.phaseFrames = 0;
}

void end() {
  if (!g_seen.closed) drovak::testing::closeGame();
  g_seen.closed = true;
}

r3dV positionOf(const scnINSTANCE* o) { return {o->placement.m[12], o->placement.m[13], o->placement.m[14]}; }

// The opponent nearest the player's car.
scnINSTANCE* nearestOpponent(const r3dV& from) {
  scnINSTANCE* best = nullptr;
  float bestD = 1e9f;
  for (int32_t i = 0; i < raceGetRacerCount(); ++i) {
    const carSETUP* s = raceGetRacer(i);
    if (!s || s->kind != carKIND_AI || !s->gameObject) continue;
    const r3dV p = positionOf(s->gameObject);
    const float d = std::hypot(p.x - from.x, p.z - from.z);
    if (d < bestD) {
      bestD = d;
      best = s->gameObject;
    }
  }
  return best;
}

void frame(inp8Script& keyboard) {
  Seen& s = g_seen;
  if (++s.frames > kGiveUp) end();
  scnINSTANCE* object = drovak::testing::gameBusy() ? nullptr : gmGetPlayerInst(0);
  carCAR_DATA* car = carOf(object);
  if (!car || !car->ready || s.closed) return;
  ++s.phaseFrames;
  const float timer = car->worldContactTimers[CAR_WT_CAR_CONTACT];
  // The car-car response restarts both cars' timers at a new contact.
  const bool contact = s.contactTimer > 0.0f && timer < s.contactTimer;
  s.contactTimer = timer;
  switch (s.phase) {
    case Phase::kWait:
      // The reset key takes once the car has raced for a second.
      if (!car->setup || car->setup->raceState != 1 || car->resetTimer < kResetAfter) return;
      keyboard.KeyDown(INP8_SC_R);
      s.resetFrame = s.frames;
      s.resetAt = std::chrono::steady_clock::now();
      next(Phase::kReset);
      break;
    case Phase::kReset:
      if (s.phaseFrames == kResetHeld) keyboard.KeyUp(INP8_SC_R);
      if (s.phaseFrames < kResetHeld) return;
      if (std::chrono::steady_clock::now() - s.resetAt < kResetPlayed) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
        return;
      }
      s.target = nearestOpponent(positionOf(object));
      next(Phase::kChase);
      break;
    case Phase::kChase: {
      if (contact) {
        s.hitFrame = s.frames;
        s.keys.hold(keyboard, false, false, false, false);
        next(Phase::kAfter);
        return;
      }
      if (!s.target) return end();
      // Facing +z, the left key turns toward +x.
      const r3dV at = positionOf(object), to = positionOf(s.target);
      const r3dV f{object->placement.m[8], 0.0f, object->placement.m[10]};
      const r3dV d{to.x - at.x, 0.0f, to.z - at.z};
      const float error = std::atan2(f.z * d.x - f.x * d.z, f.x * d.x + f.z * d.z);
      s.keys.hold(keyboard, true, false, error > 0.05f, error < -0.05f);
      break;
    }
    case Phase::kAfter:
      if (s.phaseFrames < kAfterHit) return;
      next(Phase::kDone);
      end();
      break;
    case Phase::kDone: break;
  }
}

double tone(const float* samples, size_t count, uint32_t rate, uint32_t hz) {
  return drovak::testing::toneAmplitude(samples, count, 1, double(rate), double(hz));
}

struct Window {
  double background, crash, reset;
};

}  // namespace

TEST(CrashSoundGame, TheResetAndThenTheCrashIntoAnOpponentAreHeard) {
  const std::string dir = drovak::testing::scratchDir("crashsound_mix");
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string capture = dir + "/mix.wav";
  ASSERT_EQ(setenv(GMS_CAPTURE_ENV, capture.c_str(), 1), 0);
  const demoRACE_MAP& map = demoRaceMap(DEMO_MAP_TEST);
  gmSetCurTrack(map.track);
  gmSetGameMode(GM_MODE_DIRECT);  // the map's own markers make the racers
  g_seen = Seen();
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {"crashsound", map.db, kStepMs, 5, drovak::testing::GameRenderer::kRecording, ""}, frame);
  unsetenv(GMS_CAPTURE_ENV);
  EXPECT_EQ(run.rc, 0);
  const Seen& s = g_seen;
  ASSERT_GT(s.resetFrame, 0) << "the race never started\n" << run.log;
  ASSERT_GT(s.hitFrame, 0) << "the cars never met in " << s.frames << " frames";

  wavSOUND mix;
  ASSERT_EQ(wavReadFile(capture, &mix), WAV_OK) << run.log;
  ASSERT_EQ(mix.format.channels, 2);
  ASSERT_EQ(mix.format.bitsPerSample, 16);
  const uint32_t rate = mix.format.samplesPerSec;
  const std::vector<float> left = drovak::testing::pcm16Channel(mix.data, 2, 0);
  const size_t n = size_t(rate * kWindowS);
  std::vector<Window> windows;
  for (size_t at = 0; at + n <= left.size(); at += n)
    windows.push_back({tone(&left[at], n, rate, DEMO_HZ_BACKGROUND), tone(&left[at], n, rate, DEMO_HZ_CAR_CRASH),
                       tone(&left[at], n, rate, DEMO_HZ_RESET)});
  ASSERT_GT(windows.size(), 20u);
  // The background plays steadily from the map's start: its level is the
  // measure; a tone counts as heard at a quarter of it, as silent below a
  // twentieth.
  double full = 0;
  for (const Window& w : windows) full = std::max(full, w.background);
  ASSERT_GT(full, 0.01) << "no background in the mix";
  const double heard = full / 4, silent = full / 20;
  size_t reset = 0;
  while (reset < windows.size() && windows[reset].reset < heard) ++reset;
  ASSERT_LT(reset, windows.size()) << "no reset in the mix";
  size_t crash = reset;
  while (crash < windows.size() && windows[crash].crash < heard) ++crash;
  double loudest = 0;
  for (const Window& w : windows) loudest = std::max(loudest, w.crash);
  ASSERT_LT(crash, windows.size()) << "no crash after the reset; loudest " << loudest << " of " << full;
  // Until the reset had played, nothing crashed.
  size_t resetEnd = reset;
  while (resetEnd < windows.size() && windows[resetEnd].reset >= silent) ++resetEnd;
  EXPECT_LE(resetEnd, crash);
  for (size_t i = 0; i < resetEnd; ++i) EXPECT_LT(windows[i].crash, silent) << "window " << i;
}
