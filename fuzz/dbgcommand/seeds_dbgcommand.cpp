// Writes the seed corpus of the console-command fuzzer into argv[1]: the
// lines of the debug module's commands as a command file holds them, with
// each kind of value, the errors, and a map name that leaves its folder.
#include "testing/seedfiles.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const char* const lines[] = {
      "Set",
      "Set GML_Fps on",
      "set FixedTime -20",
      "Set FuzzText \"two words\"",
      "Set FuzzText \"open",
      "Set GML_Fps maybe",
      "Set \"GML_Fps\" 1",
      "Set NoSuchKey 1",
      "Map beach.qv RaceEntry",
      "Map ../../etc/passwd",
      "Map",
      "Quit now",
  };
  return drovak::testing::writeSeeds(argv[1], lines);
}
