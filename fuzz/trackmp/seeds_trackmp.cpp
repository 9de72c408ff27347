// Writes the seed corpus of the "TrackMP" fuzzer into argv[1]: the demo
// data's lines, a quoted file name, a missing word, a bad kind and another
// command.
#include "testing/seedfiles.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const char* const lines[] = {
      "TrackMP map music0.flac cycle 0", "trackmp MENU \"my song.ogg\" stop 1", "TrackMP map a.ogg stop",
      "TrackMP disc a.ogg stop 0",       "TrackMP map a.ogg cycle -2147483649", "Select 1",
  };
  return drovak::testing::writeSeeds(argv[1], lines);
}
