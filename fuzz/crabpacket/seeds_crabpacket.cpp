// Writes the seed corpus of the crab packet fuzzer into argv[1] with the
// packet writer: a crab come out on a beach, and one packet a byte short.
#include <cstdio>
#include <string>

#include "race/world/world.h"
#include "testing/seedfiles.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: seeds_crabpacket <folder>\n");
    return 2;
  }
  const r3dV position{10.0f, 0.07f, 11.0f}, heading{0.0f, 0.0f, -1.0f};
  uint8_t packet[CRAB_PACKET_SIZE];
  crabEncodePacket(&position, &heading, packet);
  const drovak::testing::NamedSeed seeds[] = {{"crab.bin", packet, sizeof packet},
                                              {"short.bin", packet, sizeof packet - 1}};
  return drovak::testing::writeSeeds(argv[1], seeds);
}
