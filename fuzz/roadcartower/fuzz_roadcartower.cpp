// libFuzzer target of the gun tower's angle record: an angle that is taken
// comes from exactly 4 bytes from the host and is finite within +-180.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "race/world/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int32_t n = size > 1024 ? 1024 : static_cast<int32_t>(size);
  for (int32_t fromHost = 0; fromHost < 2; ++fromHost) {
    float angle = 0.0f;
    if (!roadcarDecodeTower(data, n, fromHost, &angle)) continue;
    if (!fromHost || n != RDCR_TOWER_SIZE || !std::isfinite(angle) || std::fabs(angle) > 180.0f) std::abort();
  }
  return 0;
}
