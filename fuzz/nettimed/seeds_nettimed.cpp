// Writes the seed corpus of the timed command fuzzer into argv[1]: a usual
// delay, the limit, one past it, a negative one and a body one byte short.
#include <vector>

#include "testing/seedfiles.h"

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
  return drovak::testing::writeSeeds(argv[1], seeds);
}
