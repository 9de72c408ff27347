// libFuzzer target of the snapshots: the first byte picks the class (and, for
// characters, how many sequences the object has), the rest is the item. A
// snapshot that is read has exactly its class's size, a finite clock, no flag
// out of use and a payload of finite values in range (a character's
// sequence one the object has); a clock item only from the host, of 4 bytes,
// finite. What is read goes into a ring of its class, which stays in order.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "race/race.h"
#include "race/race_net.h"
#include "race/world/world.h"

namespace {

bool unitQuaternion(const float q[4]) {
  const float n = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
  return std::isfinite(n) && std::fabs(n - 1.0f) < 1e-3f;
}

bool inRange(float v, float range) { return std::isfinite(v) && std::fabs(v) <= range; }

// The item kept in a ring of the class's sizes; the ring's clocks rise.
void keep(int32_t stateSize, int32_t payloadSize, const uint8_t* item, const uint8_t* state) {
  netSNAPRING ring{};
  if (!netSnapRingCreate(&ring, NET_SNAP_HEADER + stateSize, NET_SNAP_HEADER + payloadSize, 0, 0.0f)) return;
  uint8_t kept[NET_SNAP_HEADER + 64] = {};
  std::memcpy(kept, item, NET_SNAP_HEADER);
  std::memcpy(kept + NET_SNAP_HEADER, state, static_cast<size_t>(stateSize));
  if (!netSnapRingPush(&ring, kept)) std::abort();  // a finite clock into an empty ring
  float later = 0.0f;
  std::memcpy(&later, item, sizeof later);
  later = std::nextafter(later, INFINITY);
  std::memcpy(kept, &later, sizeof later);
  if (std::isfinite(later) && !netSnapRingPush(&ring, kept)) std::abort();
  for (int32_t i = 1; i < ring.count; ++i)
    if (!(netSnapRingTime(&ring, i) > netSnapRingTime(&ring, i - 1))) std::abort();
  netSnapRingFree(&ring);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1024) return 0;
  const uint8_t pick = data[0];
  const uint8_t* item = data + 1;
  const int32_t n = static_cast<int32_t>(size - 1);
  float clock = 0.0f;
  uint32_t flags = 0;
  switch (pick & 3) {
    case 0: {  // a character: people, dogs, guards
      if (!netSnapReadHeader(item, n, NET_SNAP_HEADER + NET_CHAR_PAYLOAD, &clock, &flags)) return 0;
      if (n != NET_SNAP_HEADER + NET_CHAR_PAYLOAD || !std::isfinite(clock) || (flags & ~NET_SNAP_FLAGS))
        std::abort();
      const int32_t seqCount = pick >> 2;
      netCHARSTATE s{};
      if (!netCharDecode(item + NET_SNAP_HEADER, NET_CHAR_PAYLOAD, seqCount, &s)) {
        if (item[NET_SNAP_HEADER + 12] != NET_SEQ_NONE && item[NET_SNAP_HEADER + 12] < seqCount) std::abort();
        return 0;
      }
      if (s.seq >= seqCount || s.seq < -1 || !inRange(s.position.x, NET_POS_RANGE) ||
          !inRange(s.position.y, NET_POS_RANGE) || !inRange(s.position.z, NET_POS_RANGE) ||
          !unitQuaternion(s.orientation) || !(s.seqTime >= 0.0f && s.seqTime <= NET_SEQ_TIME))
        std::abort();
      uint8_t again[NET_CHAR_PAYLOAD];
      netCharEncode(&s, again);
      if (again[12] != item[NET_SNAP_HEADER + 12]) std::abort();
      keep(NET_CHAR_STATE, NET_CHAR_PAYLOAD, item, reinterpret_cast<const uint8_t*>(&s));
      return 0;
    }
    case 1: {  // a stone
      if (!netSnapReadHeader(item, n, NET_SNAP_HEADER + NET_STONE_PAYLOAD, &clock, &flags)) return 0;
      if (n != NET_SNAP_HEADER + NET_STONE_PAYLOAD) std::abort();
      float s[NET_STONE_STATE];
      if (!netStoneDecode(item + NET_SNAP_HEADER, NET_STONE_PAYLOAD, s)) return 0;
      for (int32_t i = 0; i < 3; ++i)
        if (!inRange(s[i], NET_POS_RANGE)) std::abort();
      if (!unitQuaternion(s + 3)) std::abort();
      for (int32_t i = 7; i < NET_STONE_STATE; ++i)
        if (!std::isfinite(s[i])) std::abort();
      // The momenta go back as they came.
      uint8_t again[NET_STONE_PAYLOAD];
      netStoneEncode(s, again);
      if (std::memcmp(again + 12, item + NET_SNAP_HEADER + 12, 24) != 0) std::abort();
      keep(static_cast<int32_t>(sizeof s), NET_STONE_PAYLOAD, item, reinterpret_cast<const uint8_t*>(s));
      return 0;
    }
    case 2: {  // the gun tower of a road car
      if (!netSnapReadHeader(item, n, NET_SNAP_HEADER + RDCR_TOWER_SIZE, &clock, &flags)) return 0;
      float angle = 0.0f;
      if (!roadcarDecodeTower(item + NET_SNAP_HEADER, RDCR_TOWER_SIZE, 1, &angle)) return 0;
      if (!inRange(angle, 180.0f)) std::abort();
      keep(RDCR_TOWER_SIZE, RDCR_TOWER_SIZE, item, item + NET_SNAP_HEADER);
      return 0;
    }
    default: {  // the race clock, from the host or not
      const int32_t fromHost = (pick >> 2) & 1;
      if (!netAnimClockDecode(item, n, fromHost, &clock)) return 0;
      if (!fromHost || n != NET_CLOCK_BYTES || !std::isfinite(clock)) std::abort();
      uint8_t again[NET_CLOCK_BYTES];
      netAnimClockEncode(clock, again);
      if (std::memcmp(again, item, NET_CLOCK_BYTES) != 0) std::abort();
      return 0;
    }
  }
}
