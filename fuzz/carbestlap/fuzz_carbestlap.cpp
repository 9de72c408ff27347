// libFuzzer target of a best-lap message: only exactly 8 bytes with a finite
// time are taken, and what is taken encodes back to the same bytes. What is
// refused leaves a zeroed record.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cars/car_netcodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int32_t n = size > 1024 ? 1024 : static_cast<int32_t>(size);
  carNET_BESTLAP lap{-7, 7.0f};
  bool finite = n == CAR_NET_BESTLAP_SIZE;
  if (finite) {
    float f;
    std::memcpy(&f, data + 4, sizeof f);
    finite = std::isfinite(f);
  }
  const int32_t ok = carNetDecodeBestLap(data, n, &lap);
  if (ok != (finite ? 1 : 0)) std::abort();
  if (!ok) {
    if (lap.carNumber != 0 || lap.time != 0.0f) std::abort();
    return 0;
  }
  uint8_t again[CAR_NET_BESTLAP_SIZE];
  carNetEncodeBestLap(&lap, again);
  if (std::memcmp(again, data, CAR_NET_BESTLAP_SIZE) != 0) std::abort();
  return 0;
}
