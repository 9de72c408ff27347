// Writes the seed corpus of the script fuzzer into argv[1] with the text writer.
#include <string>
#include <vector>

#include "fuzz/tiotext/text_seeds.h"
#include "testing/seedfiles.h"

// Passes script texts through textBytes while the tio library is up, shuts it down, then has
// writeSeeds store the results.
int main(int argc, char** argv) {
  if (argc < 2 || tioInit() != 1) return 1;
  // The scripts use GMP_CREATE and LIMIT, which fuzz_scrp.cpp registers as constants, so a rename
  // there must be followed here.
  const char* texts[] = {
      "Section Keys \"K\"\n  a = 10\n  b (Int) = 3\n  c (Bool)\n  d (String) = \"x\" + \"y\"\n"
      "  e (r3dV) = {1, 2, LIMIT}\n  f (r2dV[2]) = {0, 0}, {1, 1}\n  g (Float[3]) = 1, 2, 3\nEnd\n",
      "Section OnMessage PRE, GMP_CREATE, \"sender\"\n  Goto done\n  LIMIT + GMP_CREATE * 2\n"
      "  If LIMIT > 3 goto done\ndone:\n  Int(2.5)\nEnd\nSection OnMessage POST, 7\nEnd\n",
      "Section Other\n anything\nEnd\n#define X 3\nSection Keys \"K\"\n a (Int[2]) = X, X * 2\nEnd\n",
  };
  std::vector<std::string> seeds;
  for (const char* text : texts) seeds.push_back(textBytes(text));
  // The strings in seeds own their bytes, so they outlast the library.
  tioTerm(0);
  return drovak::testing::writeSeeds(argv[1], seeds);
}
