// Writes the seed corpus of the file-name fuzzer into argv[1]: names with
// drives, shares, both delimiters and quotes, copy patterns and masks, one
// name a line as the fuzzer reads them.
#include <cstdio>

#include "testing/seedfiles.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const char* names[] = {
      "C:\\Game\\Data\\car.qv\nData/Models\npxa",
      "\\\\server\\share\\dir\\file.tar.gz\n*.bak\n.txt",
      "\"quoted name.txt\" \n?a*.t?t\n",
      "level01.lvl\n*.*\nlvl",
      "a.b.c\n*.x.*\nb",
      "folder\nfirst.txt\nsecond.txt",
      "dir/sub:stream.dat\nsub\nrepl",
  };
  return drovak::testing::writeSeeds(argv[1], names);
}
