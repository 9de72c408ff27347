// Reads arbitrary bytes as an enumeration query and as a reply. Nothing may
// read past the input; a query that decodes is exactly the padded size, a
// reply that decodes is never larger than a query and writes back to the
// same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/play8/play8_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> copy(data, data + size);
  p8wire::EnumQuery q;
  if (p8wire::decodeEnumQuery(copy.data(), copy.size(), &q)) {
    if (copy.size() != p8wire::kEnumQuerySize || p8wire::encodeEnumQuery(q) != copy) __builtin_trap();
  }
  p8wire::EnumReply r;
  if (p8wire::decodeEnumReply(copy.data(), copy.size(), &r)) {
    if (copy.size() > p8wire::kEnumQuerySize || r.currentPlayers > r.desc.maxPlayers) __builtin_trap();
    if (p8wire::encodeEnumReply(r) != copy) __builtin_trap();
  }
  return 0;
}
