// Reads arbitrary bytes as a received data block, then as a list of items to
// add to a fresh one. Nothing may read or write past the input or the
// destinations; an item that is read fits the destination and lies inside the
// block; every item added reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/framework/vek.h"
#include "services/net/net.h"

namespace {

uint32_t le32(const uint8_t* p) {
  return p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Tags tried on every block: the seeds' and two the input itself names.
void probe(const NetDataBlock* block, const uint8_t* data, size_t size, uint32_t used) {
  std::vector<int32_t> tags = {'LAPS', 'TRAK', 'CARS', 'MODE', 'NAME', 0, -1};
  if (size >= 16) tags.push_back(int32_t(le32(data + 12)));
  if (size >= 32) tags.push_back(int32_t(le32(data + 28)));
  for (int32_t tag : tags) {
    uint8_t small[4];
    uint8_t large[256];
    uint32_t length = 12345;
    if (netDataBlockGet(block, tag, small, sizeof small, &length) && (length > sizeof small || length + 8 > used))
      __builtin_trap();
    if (netDataBlockGet(block, tag, large, sizeof large, &length) && (length > sizeof large || length + 8 > used))
      __builtin_trap();
    if (tag == 0 && length != 0) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  // An exact heap copy, so that any read past the received bytes is caught.
  uint8_t* copy = static_cast<uint8_t*>(vekMalloc(size ? size : 1));
  if (size) std::memcpy(copy, data, size);
  if (NetDataBlock* block = netDataBlockFromBuffer(copy, uint32_t(size))) {
    if (size < 12 || le32(copy + 4) + uint64_t(12) != size || le32(copy) != le32(copy + 4) || le32(copy + 8) != 0)
      __builtin_trap();
    probe(block, data, size, uint32_t(size - 12));
    if (netDataBlockAdd(block, 'XTRA', data, 0)) __builtin_trap();  // no room on a received block
  }
  vekFree(copy);

  // The input as items: 1 byte length (up to 63), 4 bytes tag, the bytes.
  NetDataBlock* fresh = netDataBlockCreate(21 + (size % 200));
  if (!fresh) __builtin_trap();
  struct Added {
    int32_t tag;
    const uint8_t* bytes;
    uint32_t length;
  };
  std::vector<Added> added;
  for (size_t at = 0; at + 5 <= size;) {
    const uint32_t length = data[at] & 63;
    const int32_t tag = int32_t(le32(data + at + 1));
    at += 5;
    if (length > size - at) break;
    if (netDataBlockAdd(fresh, tag, data + at, length)) added.push_back({tag, data + at, length});
    at += length;
  }
  for (const Added& a : added) {
    uint8_t out[64];
    uint32_t length = 0;
    if (!netDataBlockGet(fresh, a.tag, out, sizeof out, &length) || length != a.length ||
        (length && std::memcmp(out, a.bytes, length)))
      __builtin_trap();
  }
  vekFree(fresh);
  return 0;
}
