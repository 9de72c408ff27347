// Shared pieces of the media player's tests: a tap and an event waiter on
// the player, the loopback device it plays into, test signals and the clip
// of flat colours written with the encoder.
#pragma once

#include "platform/media/media.h"

#include "platform/sound8/sound8.h"
#include "testing/mediabytes.h"
#include "testing/scratch.h"
#include "testing/tones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace media_rig {

using drovak::testing::chordSamples;
using drovak::testing::fileBytes;
using drovak::testing::flacWithoutSound;
using drovak::testing::scratchPath;

constexpr uint32_t kMixRate = 44100;

// What the player hands to OpenAL, gathered by its tap.
struct Tap {
  std::mutex lock;
  std::vector<int16_t> samples;
  uint32_t channels = 0, rate = 0;

  static void take(void* context, const int16_t* s, uint32_t frames, uint32_t channels, uint32_t rate) {
    auto* tap = static_cast<Tap*>(context);
    std::lock_guard<std::mutex> guard(tap->lock);
    tap->samples.insert(tap->samples.end(), s, s + static_cast<size_t>(frames) * channels);
    tap->channels = channels;
    tap->rate = rate;
  }
};

// Wakes the test when the player posts an event.
struct Waiter {
  std::mutex lock;
  std::condition_variable cv;
  int notices = 0;

  static void notify(void* context) {
    auto* w = static_cast<Waiter*>(context);
    std::lock_guard<std::mutex> guard(w->lock);
    w->notices++;
    w->cv.notify_all();
  }
  // The next event, waiting up to 20 s of real time for it.
  bool next(mdPlayer* player, mdEvent* event) {
    std::unique_lock<std::mutex> guard(lock);
    return cv.wait_for(guard, std::chrono::seconds(20), [&] { return player->GetEvent(event); });
  }
};

// Noise over a tone, different on each channel: any lost or moved sample shows.
inline std::vector<int16_t> testSignal(size_t frames, uint32_t channels) {
  std::vector<int16_t> s(frames * channels);
  uint32_t x = 12345;
  for (size_t i = 0; i < s.size(); i++) {
    x = x * 1103515245u + 12345u;
    s[i] = static_cast<int16_t>(8000 * std::sin(static_cast<double>(i) * 0.01) +
                                static_cast<int>((x >> 16) % 4001) - 2000);
  }
  return s;
}

inline mdPcm pcmOf(const std::vector<int16_t>& samples, uint32_t channels, uint32_t rate) {
  return {samples.data(), samples.size() / channels, channels, rate};
}

// A free-running player of bytes in memory, run to its first event; null
// (the test failed) when the bytes do not open or it never ends.
inline mdPlayer* freeRunToEnd(const std::vector<uint8_t>& bytes, mdEvent* event) {
  mdPlayerSetup setup;
  setup.freeRun = true;
  mdPlayer* player = mdCreatePlayer(setup);
  Waiter waiter;
  player->SetNotify(Waiter::notify, &waiter);
  bool ended = false;
  EXPECT_EQ(player->OpenMemory(bytes.data(), bytes.size()), MD_OK) << player->LastError();
  if (player->IsOpen() && player->Run() == MD_OK) ended = waiter.next(player, event);
  player->SetNotify(nullptr, nullptr);
  EXPECT_TRUE(ended);
  if (ended) return player;
  player->Release();
  return nullptr;
}

// The loopback device the player plays into; the test pulls the mix.
struct Loopback {
  sd8System* system = sd8CreateLoopbackSystem(kMixRate);
  sd8Device* device = nullptr;
  Loopback() {
    if (system && system->CreateDevice(nullptr, &device) != SD8_OK) device = nullptr;
  }
  ~Loopback() {
    if (device) device->Release();
    if (system) system->Release();
  }
  // Renders 10 ms steps until the player's clock reaches ms (or it stops
  // moving for long), giving the decoder time between steps.
  void playUntil(mdPlayer* player, int64_t ms, std::vector<float>* mix = nullptr) {
    std::vector<float> step(441 * 2);
    for (int i = 0; i < 20000; i++) {
      int64_t at = 0;
      player->GetPosition(&at);
      if (at >= ms) return;
      ASSERT_EQ(sd8LoopbackRender(system, step.data(), 441), SD8_OK);
      if (mix) mix->insert(mix->end(), step.begin(), step.end());
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    FAIL() << "the clock never reached " << ms << " ms";
  }
  // Renders until the player posts an event.
  void playToEvent(mdPlayer* player, mdEvent* event) {
    std::vector<float> step(441 * 2);
    for (int i = 0; i < 20000; i++) {
      if (player->GetEvent(event)) return;
      ASSERT_EQ(sd8LoopbackRender(system, step.data(), 441), SD8_OK);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    FAIL() << "no event";
  }
};

constexpr uint32_t kClipWidth = 64, kClipHeight = 48, kClipFps = 10;
constexpr uint32_t kClipColours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};  // a colour each 500 ms

constexpr uint32_t kClipLastColour = 0xFF000000;

// A colour a shade darker (each channel 16 down, not below 0).
inline uint32_t shaded(uint32_t colour) {
  uint32_t out = colour & 0xFF000000;
  for (int shift : {0, 8, 16})
    out |= (((colour >> shift) & 0xFF) - std::min<uint32_t>((colour >> shift) & 0xFF, 16)) << shift;
  return out;
}

// The clip's pictures for pictureMs and its 440 Hz sound (stereo) for
// soundMs; both 2 s unless a test wants them apart. The encoder stores no
// picture that repeats the one before: a distinct clip has every other
// picture a shade darker and a last one of its own (kClipLastColour), so
// that each is decoded and the pictures last to their end.
inline std::string writeClip(const std::string& name = "clip.ogv", uint32_t pictureMs = 2000,
                             uint32_t soundMs = 2000, bool distinct = false) {
  const std::string path = scratchPath(name);
  std::vector<uint32_t> pixels;
  const uint32_t count = pictureMs * kClipFps / 1000;
  for (uint32_t frame = 0; frame < count; frame++) {
    uint32_t colour = kClipColours[frame * 1000 / kClipFps / 500];
    if (distinct) colour = frame + 1 == count ? kClipLastColour : frame % 2 ? shaded(colour) : colour;
    pixels.insert(pixels.end(), kClipWidth * kClipHeight, colour);
  }
  mdPictures pictures{pixels.data(), count, kClipWidth, kClipHeight, kClipFps};
  const std::vector<int16_t> sound = chordSamples({440}, kMixRate, size_t{kMixRate} * soundMs / 1000, 2, 3000);
  std::string error;
  EXPECT_EQ(mdEncodeVideo(path.c_str(), pictures, pcmOf(sound, 2, kMixRate), &error), MD_OK) << error;
  return path;
}

}  // namespace media_rig
