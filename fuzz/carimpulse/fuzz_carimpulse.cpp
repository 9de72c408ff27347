// libFuzzer target of a contact impulse message: only exactly 44 bytes whose
// seven floats are finite are taken, and what is taken encodes back to the
// same bytes. What is refused leaves a zeroed record.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cars/car_netcodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int32_t n = size > 1024 ? 1024 : static_cast<int32_t>(size);
  carNET_IMPULSE m;
  std::memset(&m, 0xAB, sizeof m);
  bool finite = n == CAR_NET_IMPULSE_SIZE;
  for (int at = 16; finite && at < CAR_NET_IMPULSE_SIZE; at += 4) {
    float f;
    std::memcpy(&f, data + at, sizeof f);
    finite = std::isfinite(f);
  }
  const int32_t ok = carNetDecodeImpulse(data, n, &m);
  if (ok != (finite ? 1 : 0)) std::abort();
  if (!ok) {
    const carNET_IMPULSE zero{};
    if (std::memcmp(&m, &zero, sizeof m) != 0) std::abort();
    return 0;
  }
  uint8_t again[CAR_NET_IMPULSE_SIZE];
  carNetEncodeImpulse(&m, again);
  if (std::memcmp(again, data, CAR_NET_IMPULSE_SIZE) != 0) std::abort();
  return 0;
}
