// Writes the seed corpus of the snapshot fuzzer into argv[1], each file its
// class's pick byte and then an item from the encoders: a walking character
// of a 6-sequence object, a resting one without a sequence, a tumbling stone,
// the tower at its limit, the host's clock, and a character a byte short.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "race/race.h"
#include "race/race_net.h"
#include "race/world/world.h"
#include "testing/seedfiles.h"

namespace {

std::vector<uint8_t> header(uint8_t pick, float clock, uint8_t flags) {
  std::vector<uint8_t> b(1 + NET_SNAP_HEADER);
  b[0] = pick;
  std::memcpy(b.data() + 1, &clock, sizeof clock);
  b[1 + 4] = flags;
  return b;
}

std::vector<uint8_t> character(float clock, uint8_t flags, int32_t seq, int32_t seqCount) {
  std::vector<uint8_t> b = header(static_cast<uint8_t>(0 | seqCount << 2), clock, flags);
  netCHARSTATE s{};
  s.position = {12.5f, -0.75f, 199.0f};
  s.orientation[0] = 0.92388f;  // 45 degrees about the vertical
  s.orientation[2] = 0.38268f;
  s.seq = seq;
  s.seqTime = 1.25f;
  uint8_t payload[NET_CHAR_PAYLOAD];
  netCharEncode(&s, payload);
  b.insert(b.end(), payload, payload + NET_CHAR_PAYLOAD);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: seeds_snapshots <folder>\n");
    return 2;
  }
  std::vector<std::vector<uint8_t>> seeds;
  seeds.push_back(character(3.5f, 0, 2, 6));
  seeds.push_back(character(4.0f, NET_SNAP_IDLE, -1, 0));
  std::vector<uint8_t> stone = header(1, 7.25f, 0);
  const float state[NET_STONE_STATE] = {-3.0f, 0.4f,  150.0f, 0.7071f, 0.7071f, 0.0f, 0.0f,
                                        0.6f,  -1.2f, 0.0f,   0.05f,   -0.3f,   2.0f};
  uint8_t payload[NET_STONE_PAYLOAD];
  netStoneEncode(state, payload);
  stone.insert(stone.end(), payload, payload + NET_STONE_PAYLOAD);
  seeds.push_back(stone);
  std::vector<uint8_t> tower = header(2, 9.0f, 0);
  const float angle = 50.0f;
  uint8_t bytes[RDCR_TOWER_SIZE];
  std::memcpy(bytes, &angle, sizeof angle);
  tower.insert(tower.end(), bytes, bytes + RDCR_TOWER_SIZE);
  seeds.push_back(tower);
  std::vector<uint8_t> clock(1 + NET_CLOCK_BYTES);
  clock[0] = 3 | 1 << 2;
  netAnimClockEncode(61.5f, clock.data() + 1);
  seeds.push_back(clock);
  std::vector<uint8_t> cut = character(5.0f, 0, 1, 3);
  cut.pop_back();
  seeds.push_back(cut);
  return drovak::testing::writeSeeds(argv[1], seeds);
}
