// libFuzzer target of the timed command body's reader: each input is a
// body as the network hands it; a body under 8 bytes is refused, any other
// gives a delay within 0..10000 ms equal to its first word when that is in
// range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ui/race/ui_netbody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto n = static_cast<int32_t>(size > 1024 ? 1024 : size);
  const int32_t delay = gmrNetReadTimedDelay(n ? data : nullptr, n);
  if (n < UI_NET_TIMED_BODY) {
    if (delay != -1) std::abort();
    return 0;
  }
  if (delay < 0 || delay > UI_NET_DELAY_MAX_MS) std::abort();
  const int64_t word =
      static_cast<int32_t>(data[0] | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24);
  if (word >= 0 && word <= UI_NET_DELAY_MAX_MS && delay != word) std::abort();
  return 0;
}
