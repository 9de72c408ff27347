// Writes the seed corpus of the crab packet fuzzer into argv[1] with the
// packet writer: a crab come out on a beach, and one packet a byte short.
#include <cstdio>
#include <string>
#include <utility>

#include "race/world/world.h"
#include "testing/seedfiles.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: seeds_crabpacket <folder>\n");
    return 2;
  }
  const std::string dir = argv[1];
  const r3dV position{10.0f, 0.07f, 11.0f}, heading{0.0f, 0.0f, -1.0f};
  uint8_t packet[CRAB_PACKET_SIZE];
  crabEncodePacket(&position, &heading, packet);
  bool ok = true;
  for (const auto& [name, size] : {std::pair{"/crab.bin", CRAB_PACKET_SIZE}, std::pair{"/short.bin", 23}})
    ok = drovak::testing::writeSeedFile(dir + name, packet, static_cast<size_t>(size)) && ok;
  return ok ? 0 : 1;
}
