// libFuzzer target of the packet server's item walk: each input is a
// received packet's payload. The walk hands over whole items in order, each
// inside the payload and right after the one before; it ends at the end of
// the payload, or reports an item without both header bytes or with data
// past the payload exactly where it lies; a refused id stops it. Packing the
// items taken again gives the payload's bytes up to where the walk ended.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/framework/vek.h"
#include "game/net/gm_net.h"

namespace {

struct Walk {
  const uint8_t* begin;
  const uint8_t* next;  // where the next item must start
  int32_t refused;      // an id the callback refuses (-1: none)
  std::vector<uint8_t> repacked;
  uint32_t sum;
};

int32_t take(void* context, int32_t id, const gmSERVERITEM* item) {
  auto* w = static_cast<Walk*>(context);
  if (id < 0 || id > 255 || !item || item->size < 0 || item->size > GM_SERVER_ITEM_MAX) std::abort();
  if (item->data != w->next + 2 || w->next[0] != id || w->next[1] != item->size) std::abort();
  if (id == w->refused) return 0;
  for (int32_t i = 0; i < item->size; ++i) w->sum += item->data[i];
  w->repacked.push_back(static_cast<uint8_t>(id));
  w->repacked.push_back(static_cast<uint8_t>(item->size));
  w->repacked.insert(w->repacked.end(), item->data, item->data + item->size);
  w->next = item->data + item->size;
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 2048) return 0;
  // The first byte names the refused id; the rest is the payload, copied
  // exactly so that a read past it is caught.
  const size_t n = size - 1;
  auto* copy = static_cast<uint8_t*>(vekMalloc(n ? n : 1));
  if (n) std::memcpy(copy, data + 1, n);
  Walk w{copy, copy, data[0] == 0xFF ? -1 : data[0], {}, 0};
  const int32_t end = gmServerWalkItems(n ? copy : nullptr, static_cast<int32_t>(n), take, &w);
  const size_t at = static_cast<size_t>(w.next - copy);
  switch (end) {
    case GM_SERVER_WALK_END:
      if (at != n) std::abort();
      break;
    case GM_SERVER_WALK_SHORT:
      if (n - at != 1) std::abort();
      break;
    case GM_SERVER_WALK_PAST:
      if (n - at < 2 || static_cast<size_t>(copy[at + 1]) <= n - at - 2) std::abort();
      break;
    case GM_SERVER_WALK_STOPPED:
      if (n - at < 2 || copy[at] != w.refused || static_cast<size_t>(copy[at + 1]) > n - at - 2) std::abort();
      break;
    default: std::abort();
  }
  if (w.repacked.size() != at || (at && std::memcmp(w.repacked.data(), copy, at) != 0)) std::abort();
  // The items packed into a packet again read back as they were, while they fit.
  uint8_t packet[GM_SERVER_PACKET_SIZE];
  int32_t used = 0;
  for (size_t i = 0; i + 2 <= w.repacked.size();) {
    const int32_t length = w.repacked[i + 1];
    if (!gmServerPackItem(packet, &used, w.repacked[i], w.repacked.data() + i + 2, length)) break;
    i += 2 + static_cast<size_t>(length);
  }
  if (used >= GM_SERVER_PACKET_SIZE || (used && std::memcmp(packet, w.repacked.data(), static_cast<size_t>(used))))
    std::abort();
  vekFree(copy);
  return 0;
}
