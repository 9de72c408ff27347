// Writes the seed corpus of the stone contact fuzzer into argv[1], each file
// the sending player's byte and a message from the contact writer: car 2's
// hit from its own player, the same from another player, an impulse far
// beyond any limit, no hitter, and a message a byte short.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "cars/car.h"
#include "race/race_net.h"
#include "race/world/props/props.h"
#include "testing/seedfiles.h"

namespace {

std::vector<uint8_t> message(uint8_t from, int32_t car, float push, bool cut = false) {
  netSTONECONTACT c{};
  c.hitter = car < 0 ? netANIMCONTACT{-1, -1} : netANIMCONTACT{static_cast<int32_t>(CAR_CLASS_ID), car};
  c.stoneClass = 'STON';
  c.stoneNumber = 5;
  c.point = {1.5f, 0.25f, -4.0f};
  c.impulse = {push, 0.5f * push, 0.0f};
  std::vector<uint8_t> b(1 + NET_STONE_CONTACT_SIZE);
  b[0] = from;
  netStoneEncodeContact(&c, b.data() + 1);
  if (cut) b.pop_back();
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: seeds_stonecontact <folder>\n");
    return 2;
  }
  const std::vector<std::vector<uint8_t>> seeds = {message(1, 2, 3.0f), message(2, 2, 3.0f), message(1, 2, 1e30f),
                                                   message(1, -1, 3.0f), message(1, 2, 3.0f, true)};
  return drovak::testing::writeSeeds(argv[1], seeds);
}
