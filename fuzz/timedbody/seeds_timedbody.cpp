// Writes the seed corpus of the timed body fuzzer into argv[1]: a 1000 ms
// body, one over the limit, one byte short and a longer one.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win/winpath.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::vector<std::vector<uint8_t>> seeds = {{0xE8, 0x03, 0, 0, 1, 0, 0, 0},
                                                   {0xFF, 0xFF, 0, 0, 0, 0, 0, 0},
                                                   {0xE8, 0x03, 0, 0, 0, 0, 0},
                                                   {0x10, 0x27, 0, 0, 0, 0, 0, 0, 9, 9}};
  int index = 0;
  for (const std::vector<uint8_t>& s : seeds) {
    const std::string file = std::string(argv[1]) + "/seed-" + std::to_string(index++);
    if (!winWriteFileAtomic(file.c_str(), s.data(), s.size())) {
      std::fprintf(stderr, "cannot write %s\n", file.c_str());
      return 1;
    }
  }
  return 0;
}
