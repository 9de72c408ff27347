// Writes the seed corpus of the tower angle fuzzer into argv[1]: -12.5
// degrees, the limit 50, and a record a byte short.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "race/world/world.h"
#include "testing/seedfiles.h"

// Turns each angle into four bytes, low byte first, and hands the named records to writeSeeds,
// whose result becomes the exit code; without a folder it prints the usage and returns 2.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: seeds_roadcartower <folder>\n");
    return 2;
  }
  struct Seed {
    const char* name;
    float angle;
    int32_t size;
  };
  const Seed seeds[] = {{"turned.bin", -12.5f, RDCR_TOWER_SIZE},
                        {"limit.bin", 50.0f, RDCR_TOWER_SIZE},
                        {"short.bin", 1.0f, RDCR_TOWER_SIZE - 1}};
  std::vector<drovak::testing::NamedSeed> files;
  for (const Seed& s : seeds) {
    uint32_t bits = 0;
    std::memcpy(&bits, &s.angle, 4);
    // Shifting fixes the byte order whatever the host's: -12.5f has the bits 0xC1480000, giving 00
    // 00 48 C1. The four initialisers need RDCR_TOWER_SIZE to be at least 4.
    const uint8_t bytes[RDCR_TOWER_SIZE] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                                            static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
    files.emplace_back(s.name, bytes, static_cast<size_t>(s.size));
  }
  return drovak::testing::writeSeeds(argv[1], files);
}
