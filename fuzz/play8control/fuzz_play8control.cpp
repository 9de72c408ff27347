// Reads arbitrary bytes as one connection message of the peer layer. Nothing
// may read past the input; a message that decodes keeps every limit, and
// (but for a join of another version, read only as far as its version) its
// encoding is the input again: the format has one way to write each message
// (a batch's numbers in their shortest form). A batch's items lie inside the
// input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/play8/play8_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> copy(data, data + size);  // an exact-size heap block: any over-read shows
  p8wire::Message m;
  if (!p8wire::decode(copy.data(), copy.size(), &m)) return 0;
  if (m.info.name.size() > p8wire::kMaxNameUnits || m.desc.name.size() > p8wire::kMaxNameUnits ||
      m.info.data.size() > P8_MAX_USER_DATA || m.desc.data.size() > P8_MAX_USER_DATA ||
      m.bytes.size() > P8_MAX_USER_DATA || m.payloadSize > P8_MAX_USER_DATA || m.members.size() >= P8_MAX_PLAYERS)
    __builtin_trap();
  if (m.kind == p8wire::KIND_DATA && m.payload + m.payloadSize != copy.data() + copy.size()) __builtin_trap();
  if (m.kind == p8wire::KIND_BATCH) {
    if (m.items.empty() || m.items.size() > p8wire::kMaxBatchItems || (m.sendFlags & ~p8wire::kBatchClassFlags))
      __builtin_trap();
    for (const p8wire::Item& it : m.items)
      if (it.size > P8_MAX_USER_DATA || it.data < copy.data() || it.data + it.size > copy.data() + copy.size())
        __builtin_trap();
  } else if (!m.items.empty()) {
    __builtin_trap();
  }
  if (m.kind == p8wire::KIND_JOIN_REQ && m.version != p8wire::kVersion) return 0;
  if (p8wire::encode(m) != copy) __builtin_trap();
  return 0;
}
