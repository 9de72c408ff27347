// libFuzzer target of the road cars' departure record: a record that is
// taken is exactly 12 bytes with a number not below 0, a direction of 0 or 1
// and a finite clock, and reads back as it was written.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "race/world/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int32_t n = size > 1024 ? 1024 : static_cast<int32_t>(size);
  for (int32_t fromHost = 0; fromHost < 2; ++fromHost) {
    rdcDEPARTURE d{};
    if (!roadcarDecodeDeparture(data, n, fromHost, &d)) continue;
    if (!fromHost || n != RDCR_DEPARTURE_SIZE) std::abort();
    if (d.number < 0 || (d.direction != 0 && d.direction != 1) || !std::isfinite(d.startClock)) std::abort();
    uint8_t again[RDCR_DEPARTURE_SIZE];
    roadcarEncodeDeparture(&d, again);
    if (std::memcmp(again, data, RDCR_DEPARTURE_SIZE) != 0) std::abort();
  }
  return 0;
}
