// Writes the seed corpus of the GM_NET fuzzer into argv[1]: a flag byte
// (bit 0: from the host) and a packet of the encoder: game messages of ids
// 4, 5 and 9 with payloads of 0, 1 and 2 bytes, the mark that reorders the
// table, a relay of each sub-kind, kinds 2 and 3, and broken lengths.
#include <vector>

#include "game/net/gm_net.h"
#include "testing/seedfiles.h"

namespace {

std::vector<uint8_t> message(uint8_t flags, int32_t id, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> out(1 + GMN_SEND_BUFFER);
  out[0] = flags;
  const int32_t n = gmnEncodeMessage(id, payload.empty() ? nullptr : payload.data(),
                                     static_cast<int32_t>(payload.size()), out.data() + 1, GMN_SEND_BUFFER);
  out.resize(1 + static_cast<size_t>(n));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::vector<std::vector<uint8_t>> seeds;
  for (uint8_t flags : {0, 1})
    for (int32_t id : {GM_NET_ID_SERVER, 5, static_cast<int32_t>(GM_NET_ID_START)}) {
      seeds.push_back(message(flags, id, {}));
      seeds.push_back(message(flags, id, {0x41}));
      seeds.push_back(message(flags, id, {0x41, 0x42}));
    }
  seeds.push_back(message(0, 5, {0xEE, 1, 2}));
  seeds.push_back({1, 0xC1, 'A', 'N', 'Z', 'F', 0, 0, 0, 0, 0xEF, 3, 0, 0, 7});  // relay to an address
  seeds.push_back({1, 0x85, 0xEF, 3, 0, 0, 9, 0, 0, 0});                         // relay broadcast
  seeds.push_back({1, 0xC9, 'N', 'G', 'Z', 'F', 0xEF, 3, 0, 0, 8, 0, 0, 0});     // relay to a class
  seeds.push_back({1, 0x1D, 0});                                                 // a preset relay
  seeds.push_back({0, 0x12, 5, 1});
  seeds.push_back({0, 0x13});
  seeds.push_back({0, 0x10});
  seeds.push_back({0, 0x30, 5, 1});
  seeds.push_back({0, 0x20, 5, 6, 7});
  return drovak::testing::writeSeeds(argv[1], seeds);
}
