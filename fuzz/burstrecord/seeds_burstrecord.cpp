// Writes the seed corpus of the burst record fuzzer into argv[1] with the
// record writer: a bullet that hit a car, and one record a byte short.
#include <cstdio>
#include <string>

#include "race/world/world.h"
#include "testing/seedfiles.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: seeds_burstrecord <folder>\n");
    return 2;
  }
  bmngNET_BURST b{};
  b.point = {12.0f, 0.1f, -30.0f};
  b.normal = {0.0f, 1.0f, 0.0f};
  b.sound = 1;
  b.carHit = 1;
  b.car = 2;
  b.pushFrom = {8.0f, 2.5f, -34.0f};
  uint8_t record[BMNG_NET_BURST_SIZE];
  bmngEncodeBurst(&b, record);
  const drovak::testing::NamedSeed seeds[] = {{"hit.bin", record, sizeof record},
                                              {"short.bin", record, sizeof record - 1}};
  return drovak::testing::writeSeeds(argv[1], seeds);
}
