// Writes language strings, plain and with every kind of conversion, as the
// seed corpus.
#include "testing/seedfiles.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  // The last text ends right after its percent sign, so a parser meets the terminator where a
  // conversion letter belongs.
  const char* const texts[] = {"%s starts the %s lap",
                               "%s: 100%% of the %s lap",
                               "[%-7s|%.2s]",
                               "%d%i%f%e%g%E%G%F",
                               "%s%n",
                               "%*d %.*f %1$s %ld %zu",
                               "%999.999s%s",
                               "50%"};
  std::vector<drovak::testing::NamedSeed> seeds;
  // The name is built before the element is added, so size() is still the text's index: seed0.txt
  // to seed7.txt.
  for (const char* s : texts) seeds.emplace_back("seed" + std::to_string(seeds.size()) + ".txt", s);
  return drovak::testing::writeSeeds(argv[1], seeds);
}
