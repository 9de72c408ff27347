// Writes the seed corpus of the key-script fuzzer into argv[1]: the script
// `make run` uses, keys in other cases, the limits of a wait, a word of no
// step and an empty file name.
#include "testing/seedfiles.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const char* const scripts[] = {
      "3 shot=build/menu-frame.png tab tab tab enter 2 enter",
      "TAB Esc\tspace back up down left right",
      "600 0.001 1e2",
      "tab fly enter",
      "shot= 0 -1 nan",
      "2 i 0.5 left f F7 q !",
  };
  return drovak::testing::writeSeeds(argv[1], scripts);
}
