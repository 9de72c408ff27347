// Writes the seed corpus of the race statistics fuzzer into argv[1]: the
// host's items of three racing cars, of six after a finish (66 bytes), an
// empty one and one a byte short, each from the race's packer.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "race/race.h"
#include "race/race_net.h"
#include "testing/seedfiles.h"

namespace {

std::vector<uint8_t> item(int32_t cars, bool finished) {
  raceSTAT_PACKET p;
  raceStatClear(&p);
  for (int32_t i = 0; i < cars; ++i) {
    raceCAR_INFO e{};
    e.gap = 4.5f * static_cast<float>(i) - 3.0f;
    e.state = finished && i == 0 ? RACE_FINISHED : RACE_RACING;
    e.raceTime = 60.0f + static_cast<float>(i);
    e.avgSpeed = 7.5f;
    raceStatPack(&p, &e, finished ? RACE_STAT_TIMES : i == 0 ? RACE_STAT_FIRST : RACE_STAT_OTHER, i);
  }
  return std::vector<uint8_t>(p.data, p.data + p.size);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: seeds_racestats <folder>\n");
    return 2;
  }
  std::vector<uint8_t> cut = item(3, true);
  cut.pop_back();
  const std::vector<std::vector<uint8_t>> seeds = {item(3, false), item(RACE_STAT_RECORDS, true), {}, cut};
  return drovak::testing::writeSeeds(argv[1], seeds);
}
