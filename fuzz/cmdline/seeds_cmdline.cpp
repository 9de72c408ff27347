// Writes the seed corpus of the command-line fuzzer into argv[1]: typical
// start lines of the game and its tools, quoted paths, options at the end.
#include <cstdio>

#include "testing/seedfiles.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const char* lines[] = {
      "drovak -w 800 -h 600 -log",
      "drovak.exe \"C:\\Program Files\\Drovak\\data\" -Window -fullscreen",
      "tool -o \"out file.pak\" \"in dir\\*.txt\" -v",
      "-option",
      "  \t-a\t\"\"  -b \"unterminated value",
      "\"a\"b\"c\" /x -X x -",
      "",
  };
  return drovak::testing::writeSeeds(argv[1], lines);
}
