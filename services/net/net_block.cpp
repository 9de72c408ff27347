// Tagged data blocks. A block is sent as it lies in memory, so its layout is
// a wire format: capacity, used and a reference field (always 0: nothing
// local is stored there, a received value is ignored), each 4 bytes
// little-endian, then the items: tag, length, bytes. Blocks arrive at any
// alignment, so every field is read and written byte by byte.
#include "core/le.h"
#include "services/net/net.h"

#include "core/framework/vek.h"

#include <cstring>

namespace {

constexpr uint32_t kHeader = 12;       // capacity, used, reference
constexpr uint32_t kItemHeader = 8;    // tag, length
constexpr uint32_t kMinimumSize = 21;  // a header and room for one item of 1 byte

uint8_t* bytesOf(NetDataBlock* block) { return reinterpret_cast<uint8_t*>(block); }
const uint8_t* bytesOf(const NetDataBlock* block) { return reinterpret_cast<const uint8_t*>(block); }
uint32_t capacityOf(const uint8_t* b) { return leGet32(b); }
uint32_t usedOf(const uint8_t* b) { return leGet32(b + 4); }

// The item with the tag: its bytes' offset from the first item and its
// length. Lengths are unsigned and sums 64-bit, so an item claiming more than
// the used bytes ends the walk instead of wrapping.
bool find(const uint8_t* b, int32_t tag, uint32_t* offset, uint32_t* length) {
  if (!b || tag == 0) return false;
  const uint64_t used = usedOf(b);
  if (used > capacityOf(b)) return false;
  const uint8_t* items = b + kHeader;
  uint64_t at = 0;
  while (at + kItemHeader <= used) {
    const uint32_t t = leGet32(items + at);
    const uint32_t n = leGet32(items + at + 4);
    if (at + kItemHeader + n > used) return false;
    if (static_cast<int32_t>(t) == tag) {
      *offset = static_cast<uint32_t>(at + kItemHeader);
      *length = n;
      return true;
    }
    at += kItemHeader + n;
  }
  return false;
}

}  // namespace

NetDataBlock* netDataBlockCreate(uint32_t totalSize) {
  if (totalSize < kMinimumSize) return nullptr;
  uint8_t* b = static_cast<uint8_t*>(vekCalloc(1, totalSize));
  if (!b) return nullptr;
  lePut32(b, totalSize - kHeader);
  return reinterpret_cast<NetDataBlock*>(b);
}

void netDataBlockReset(NetDataBlock* block) {
  if (block) lePut32(bytesOf(block) + 4, 0);
}

const void* netDataBlockGetBuffer(const NetDataBlock* block, uint32_t* size) {
  if (!block || !size) return nullptr;
  *size = usedOf(bytesOf(block)) + kHeader;
  return block;
}

NetDataBlock* netDataBlockFromBuffer(void* bytes, uint32_t size) {
  if (!bytes || size < kHeader) return nullptr;
  uint8_t* b = static_cast<uint8_t*>(bytes);
  const uint32_t used = usedOf(b);
  if (static_cast<uint64_t>(used) + kHeader != size) return nullptr;
  lePut32(b, used);  // nothing can be added
  lePut32(b + 8, 0);
  return reinterpret_cast<NetDataBlock*>(b);
}

int32_t netDataBlockAdd(NetDataBlock* block, int32_t tag, const void* source, uint32_t length) {
  if (!block || tag == 0 || (length && !source)) return 0;
  uint8_t* b = bytesOf(block);
  uint32_t offset, present;
  if (find(b, tag, &offset, &present)) return 0;
  const uint32_t used = usedOf(b);
  if (static_cast<uint64_t>(used) + length + kItemHeader > capacityOf(b)) return 0;
  uint8_t* item = b + kHeader + used;
  lePut32(item, static_cast<uint32_t>(tag));
  lePut32(item + 4, length);
  if (length) std::memcpy(item + kItemHeader, source, length);
  lePut32(b + 4, used + kItemHeader + length);
  return 1;
}

int32_t netDataBlockGet(const NetDataBlock* block, int32_t tag, void* destination, uint32_t destinationSize,
                        uint32_t* length) {
  if (length) *length = 0;
  if (!block || !destination) return 0;
  uint32_t offset, n;
  if (!find(bytesOf(block), tag, &offset, &n) || n > destinationSize) return 0;
  if (n) std::memcpy(destination, bytesOf(block) + kHeader + offset, n);
  if (length) *length = n;
  return 1;
}
