// The sound manager on the recording device for tests of its users.
#include "testing/soundrig.h"

#include "platform/sound8/sound8_fake.h"
#include "services/sound/snm.h"
#include "services/sound/wav/wav.h"

#include <filesystem>
#include <vector>

namespace drovak::testing {

namespace {
constexpr uint32_t RATE = 8000;
constexpr int32_t MAX_SOUNDS = 64;
// The game's extension sizes (two pointers and two counts a state, a
// pointer and an int a channel), so users that keep bytes there find room.
constexpr int32_t STATE_EXTENSION = 32, CHANNEL_EXTENSION = 16;
}  // namespace

bool SoundRig::start(const std::string& folder) {
  stop();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  folder_ = folder;
  system_ = sd8CreateFakeSystem(sd8FakeSetup{});
  if (!system_ || !snd8UseSystem(system_)) return false;
  snd8DRIVER drivers[2];
  int32_t def = -1;
  if (snd8EnumDrivers(drivers, 2, &def) < 1 || def < 0) return false;
  if (snd8Open(&drivers[def], 1.0f, 1, 1) != SND8_OPEN_OK) return false;
  snmSetAvailable(1);
  return snmInit(MAX_SOUNDS) && snmAddSoundPath(folder.c_str(), 0) &&
         snmChannelInit(STATE_EXTENSION, CHANNEL_EXTENSION);
}

void SoundRig::stop() {
  if (!system_) return;
  snmChannelTerm();
  snmTerm();
  snd8Close();
  snd8UseSystem(nullptr);
  system_->Release();
  system_ = nullptr;
}

bool SoundRig::addSound(const std::string& name, uint32_t ms) {
  const sd8WaveFormat f = wavPcmFormat(RATE, 1, 16);
  const std::vector<uint8_t> data(size_t(ms) * f.avgBytesPerSec / 1000, 0);
  return wavWriteFile(folder_ + "/" + name + ".wav", f, data.data(), data.size()) == WAV_OK;
}

}  // namespace drovak::testing
