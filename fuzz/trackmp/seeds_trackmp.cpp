// Writes the seed corpus of the "TrackMP" fuzzer into argv[1]: the demo
// data's lines, a quoted file name, a missing word, a bad kind and another
// command.
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const char* const lines[] = {
      "TrackMP map music0.flac cycle 0", "trackmp MENU \"my song.ogg\" stop 1", "TrackMP map a.ogg stop",
      "TrackMP disc a.ogg stop 0",       "TrackMP map a.ogg cycle -2147483649", "Select 1",
  };
  int index = 0;
  for (const char* line : lines) {
    const std::string file = std::string(argv[1]) + "/seed-" + std::to_string(index++);
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f || std::fputs(line, f) < 0 || std::fclose(f) != 0) {
      std::fprintf(stderr, "cannot write %s\n", file.c_str());
      return 1;
    }
  }
  return 0;
}
