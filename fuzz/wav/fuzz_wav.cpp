// Reads arbitrary bytes as a WAV file. Nothing may read past the input or
// hang; a sound that is read has a valid PCM format and whole frames, and the
// writer's file of it reads back the same.
#include <cstddef>
#include <cstdint>

#include "services/sound/wav/wav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wavSOUND sound;
  if (wavRead(size ? data : reinterpret_cast<const uint8_t*>(""), size, &sound) != WAV_OK) return 0;
  const sd8WaveFormat& f = sound.format;
  if (f.formatTag != SD8_FORMAT_PCM || (f.channels != 1 && f.channels != 2) ||
      (f.bitsPerSample != 8 && f.bitsPerSample != 16) || f.blockAlign != f.channels * f.bitsPerSample / 8 ||
      f.avgBytesPerSec != f.samplesPerSec * f.blockAlign || sound.data.empty() ||
      sound.data.size() % f.blockAlign || sound.data.size() > size)
    __builtin_trap();
  std::vector<uint8_t> file = wavWrite(f, sound.data.data(), sound.data.size());
  wavSOUND again;
  if (wavRead(file.data(), file.size(), &again) != WAV_OK || again.data != sound.data) __builtin_trap();
  return 0;
}
