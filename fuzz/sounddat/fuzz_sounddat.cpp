// Reads arbitrary bytes as a sound data file: at most 1000 entries, each with
// a terminated name, whatever the end offsets and field sizes. Nothing may
// read past the input, leak the entries of a refused file, or hang.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/dataio/tio.h"
#include "gamelib/vekgdata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = tioInit() == 1;
  if (!started || size > (1u << 20)) return 0;
  vekSoundDatEntry** entries = nullptr;
  const int32_t n = vekgReadSoundDatMemory(size ? data : reinterpret_cast<const uint8_t*>(""), size, &entries);
  if (n < -1 || n > VEK_SOUNDDAT_MAX || (n >= 0) != (entries != nullptr)) __builtin_trap();
  for (int32_t i = 0; i < n; ++i)
    if (entries[i]->size != VEK_SOUNDDAT_SIZE || strnlen(entries[i]->name, VEK_SOUNDDAT_NAME) == VEK_SOUNDDAT_NAME)
      __builtin_trap();
  vekgFreeSoundDat(entries, n < 0 ? 0 : n);
  return 0;
}
