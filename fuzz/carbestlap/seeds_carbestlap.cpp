// Writes the seed corpus of the best-lap fuzzer into argv[1] with the
// best-lap encoder: a lap of car 1, and one message a byte short.
#include <cstdio>
#include <string>
#include <utility>

#include "cars/car_netcodec.h"
#include "testing/seedfiles.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: seeds_carbestlap <folder>\n");
    return 2;
  }
  const std::string dir = argv[1];
  const carNET_BESTLAP lap = {1, 61.25f};
  uint8_t bytes[CAR_NET_BESTLAP_SIZE];
  carNetEncodeBestLap(&lap, bytes);
  bool ok = true;
  for (const auto& [name, size] : {std::pair{"/lap.bin", sizeof bytes}, std::pair{"/short.bin", sizeof bytes - 1}})
    ok = drovak::testing::writeSeedFile(dir + name, bytes, size) && ok;
  return ok ? 0 : 1;
}
