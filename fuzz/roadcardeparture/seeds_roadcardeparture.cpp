// Writes the seed corpus of the departure record fuzzer into argv[1] with the
// record writer: a forward departure, a back one, and one a byte short.
#include <cstdio>
#include <string>
#include <vector>

#include "race/world/world.h"
#include "testing/seedfiles.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: seeds_roadcardeparture <folder>\n");
    return 2;
  }
  struct Seed {
    const char* name;
    rdcDEPARTURE record;
    int32_t size;
  };
  const Seed seeds[] = {{"forward.bin", {3, 1, 12.5f}, RDCR_DEPARTURE_SIZE},
                        {"back.bin", {0, 0, 0.0f}, RDCR_DEPARTURE_SIZE},
                        {"short.bin", {1, 1, 1.0f}, RDCR_DEPARTURE_SIZE - 1}};
  std::vector<drovak::testing::NamedSeed> files;
  for (const Seed& s : seeds) {
    uint8_t bytes[RDCR_DEPARTURE_SIZE];
    roadcarEncodeDeparture(&s.record, bytes);
    files.emplace_back(s.name, bytes, static_cast<size_t>(s.size));
  }
  return drovak::testing::writeSeeds(argv[1], files);
}
