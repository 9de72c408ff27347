// libFuzzer target of the crab packet: a packet that is taken is exactly
// 24 bytes of finite values, and reads back as it was written.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "race/world/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  r3dV position{}, heading{};
  const int32_t n = size > 1024 ? 1024 : static_cast<int32_t>(size);
  if (!crabDecodePacket(data, n, 1, &position, &heading)) return 0;
  if (n != CRAB_PACKET_SIZE) std::abort();
  for (float f : {position.x, position.y, position.z, heading.x, heading.y, heading.z})
    if (!std::isfinite(f)) std::abort();
  uint8_t again[CRAB_PACKET_SIZE];
  crabEncodePacket(&position, &heading, again);
  if (std::memcmp(again, data, CRAB_PACKET_SIZE) != 0) std::abort();
  return 0;
}
