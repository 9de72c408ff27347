// Test helper: the sound manager up on the recording sound device (no sound
// card, nothing heard): the device opened with 3D and effects, the manager's
// sounds and channels (the game's extension sizes), and a sound folder in
// the test's scratch space where named silent WAV files are written.
// Depends on: the sound manager, the snd8 layer, platform/sound8's fake and
// the WAV writer.
// Errors: start and addSound answer false on any failure.
// Ownership: the rig owns the fake device and ends everything in stop (and
// its destructor).
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <string>

class sd8System;

namespace drovak::testing {

class SoundRig {
 public:
  SoundRig() = default;
  ~SoundRig() { stop(); }
  SoundRig(const SoundRig&) = delete;
  SoundRig& operator=(const SoundRig&) = delete;

  // Needs the framework and the data I/O running.
  bool start(const std::string& folder);
  void stop();
  // A silent 8 kHz mono 16-bit file `name`.wav of ms milliseconds.
  bool addSound(const std::string& name, uint32_t ms = 500);
  sd8System* system() const { return system_; }

 private:
  sd8System* system_ = nullptr;
  std::string folder_;
};

}  // namespace drovak::testing
