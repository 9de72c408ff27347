// libFuzzer target of the timed body reader: each input is a race-again or
// back body as the network hands it; a body of at least 8 bytes reads, its
// delay within 0..10000 ms and equal to its first four bytes where those
// are in range; a shorter one does not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ui/race/ui_race.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto n = static_cast<int32_t>(size > 1024 ? 1024 : size);
  uint32_t delay = 0xFFFFFFFFu;
  const int32_t read = gmrReadTimedBody(data, n, &delay);
  if (read != (n >= UI_NET_TIMED_BODY ? 1 : 0)) std::abort();
  if (!read) return 0;
  const uint32_t raw =
      uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
  if (delay > UI_NET_DELAY_MAX_MS || (raw <= UI_NET_DELAY_MAX_MS && delay != raw)) std::abort();
  return 0;
}
