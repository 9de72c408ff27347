// Writes language strings, plain and with every kind of conversion, as the
// seed corpus.
#include "testing/seedfiles.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const char* const seeds[] = {"%s starts the %s lap",
                               "%s: 100%% of the %s lap",
                               "[%-7s|%.2s]",
                               "%d%i%f%e%g%E%G%F",
                               "%s%n",
                               "%*d %.*f %1$s %ld %zu",
                               "%999.999s%s",
                               "50%"};
  bool ok = true;
  int n = 0;
  for (const char* s : seeds) {
    const std::string name = folder + "/seed" + std::to_string(n++) + ".txt";
    ok = drovak::testing::writeSeedFile(name, s) && ok;
  }
  return ok ? 0 : 1;
}
