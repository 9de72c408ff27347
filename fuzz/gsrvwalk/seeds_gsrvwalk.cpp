// Writes the seed corpus of the packet-server walk fuzzer into argv[1]: a
// byte naming the refused id (0xFF: none), then items of the packer: the
// race's statistics and clock items, empty items, a packet filled to 999
// bytes, one with a one-byte tail and one whose last item runs past it.
#include <vector>

#include "game/net/gm_net.h"
#include "testing/seedfiles.h"

namespace {

struct Packet {
  uint8_t refused;
  std::vector<std::pair<int32_t, std::vector<uint8_t>>> items;
};

std::vector<uint8_t> packed(const Packet& p) {
  uint8_t packet[GM_SERVER_PACKET_SIZE];
  int32_t used = 0;
  for (const auto& [id, data] : p.items)
    gmServerPackItem(packet, &used, id, data.empty() ? nullptr : data.data(), static_cast<int32_t>(data.size()));
  std::vector<uint8_t> out = {p.refused};
  out.insert(out.end(), packet, packet + used);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::vector<uint8_t> stats(66, 3);
  const std::vector<uint8_t> clock = {0x10, 0x27, 0, 0};
  std::vector<std::vector<uint8_t>> seeds = {
      packed({0xFF, {{0, stats}, {1, clock}}}),
      packed({0xFF, {{0, {}}, {253, {1}}}}),
      packed({9, {{0, {1}}, {9, {2}}, {1, {3}}}}),
      packed({0xFF,
              {{0, std::vector<uint8_t>(255, 1)},
               {1, std::vector<uint8_t>(255, 2)},
               {2, std::vector<uint8_t>(255, 3)},
               {3, std::vector<uint8_t>(226, 4)}}}),
  };
  std::vector<uint8_t> tail = packed({0xFF, {{0, {1}}}});
  tail.push_back(1);
  seeds.push_back(tail);
  std::vector<uint8_t> past = packed({0xFF, {{0, {1}}, {1, {2, 3}}}});
  past.pop_back();
  seeds.push_back(past);
  return drovak::testing::writeSeeds(argv[1], seeds);
}
