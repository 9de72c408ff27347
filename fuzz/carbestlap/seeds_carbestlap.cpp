// Writes the seed corpus of the best-lap fuzzer into argv[1] with the
// best-lap encoder: a lap of car 1, and one message a byte short.
#include <cstdio>
#include <string>

#include "cars/car_netcodec.h"
#include "testing/seedfiles.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: seeds_carbestlap <folder>\n");
    return 2;
  }
  const carNET_BESTLAP lap = {1, 61.25f};
  uint8_t bytes[CAR_NET_BESTLAP_SIZE];
  carNetEncodeBestLap(&lap, bytes);
  const drovak::testing::NamedSeed seeds[] = {{"lap.bin", bytes, sizeof bytes},
                                              {"short.bin", bytes, sizeof bytes - 1}};
  return drovak::testing::writeSeeds(argv[1], seeds);
}
