// Writes the seed names of the animated-texture grammar fuzzer, one file a
// name, into argv[1].
#include <cstdio>

#include "platform/win/winpath.h"
#include "testing/seedfiles.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  const char* names[] = {
      "wall_ANIMU4", "ANIMUS5T20", "animvs_x", "ANIMVR", "ANIMURT5",      "ANIMT10S",  "lamp_AnimTh",
      "sign_BLINK2", "BLINK7",     "ANIM",     "ANIMQ",  "ANIMU4_BLINK2", "ANIMU0",    "ANIMUS0",
      "BLINK999999", "ANIMT",      "road",     "_ANIM_", "ANIMV1T999999", "ANIMUS1T0",
  };
  if (winMkdirs(argv[1]) != 0) return 1;
  return drovak::testing::writeSeeds(argv[1], names);
}
