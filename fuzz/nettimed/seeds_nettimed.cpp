// Writes the seed corpus of the timed command fuzzer into argv[1]: a usual
// delay, the limit, one past it, a negative one and a body one byte short.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win/winpath.h"

namespace {

std::vector<uint8_t> body(uint32_t ms) {
  return {uint8_t(ms), uint8_t(ms >> 8), uint8_t(ms >> 16), uint8_t(ms >> 24), 0, 0, 0, 0};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::vector<std::vector<uint8_t>> seeds = {body(2000), body(10000), body(10001), body(0x80000000u)};
  std::vector<uint8_t> shorter = body(1000);
  shorter.pop_back();
  seeds.push_back(shorter);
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
