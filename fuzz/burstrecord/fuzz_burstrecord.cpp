// libFuzzer target of the burst record: a record that is taken is exactly
// 48 bytes of finite values with both points inside the level's box and
// flags of 0 or 1, and reads back as it was written.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "race/world/world.h"

namespace {

const BBOX kLevel{-200.0f, -50.0f, -200.0f, 200.0f, 100.0f, 200.0f};

bool inside(const r3dV& p) {
  return p.x >= kLevel.minx && p.x <= kLevel.maxx && p.y >= kLevel.miny && p.y <= kLevel.maxy &&
         p.z >= kLevel.minz && p.z <= kLevel.maxz;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bmngNET_BURST b{};
  const int32_t n = size > 1024 ? 1024 : static_cast<int32_t>(size);
  if (bmngDecodeBurst(data, n, 0, &kLevel, &b)) std::abort();  // never from another player
  if (!bmngDecodeBurst(data, n, 1, &kLevel, &b)) return 0;
  if (n != BMNG_NET_BURST_SIZE) std::abort();
  for (float f : {b.normal.x, b.normal.y, b.normal.z})
    if (!std::isfinite(f)) std::abort();
  if (!inside(b.point) || !inside(b.pushFrom) || (b.sound & ~1) || (b.carHit & ~1) || b.car < 0) std::abort();
  uint8_t again[BMNG_NET_BURST_SIZE];
  bmngEncodeBurst(&b, again);
  if (std::memcmp(again, data, BMNG_NET_BURST_SIZE) != 0) std::abort();
  return 0;
}
