// Writes the seed corpus of the expression fuzzer into argv[1] with the text writer.
#include <string>
#include <vector>

#include "fuzz/tiotext/text_seeds.h"
#include "testing/seedfiles.h"

int main(int argc, char** argv) {
  if (argc < 2 || tioInit() != 1) return 1;
  const char* texts[] = {
      "2 + 3 * 4\n10 - 4 - 3\n7 / 2.0\n-3 * 2\n'AB'\n",
      "ai[1] + 1\naf[2] * f\na2[0] == MakeR2DV(1, 2)\nv * 2 + MakeR3DV(1, 1, 1)\n",
      "s + \"x\" == \"textx\"\nStrLen(s) < 5 && i >= 7 || n\n",
      "Int(-2.9) + Float(3) / 0\n(-2147483647 - 1) / -1\n(-2147483647 - 1) % -1\n",
      "((((((((((1))))))))))\npow(2, 10) - abs(-1.5)\n0x10 | 010 ^ ~0 & !1\n",
  };
  std::vector<std::string> seeds;
  for (const char* text : texts) seeds.push_back(textBytes(text));
  // A long flat chain across lines: no nesting, whatever its length.
  std::string chain = "1";
  for (int i = 1; i < 600; ++i) chain += (i % 7 == 0 ? " * 2" : i % 3 == 0 ? " -\n1" : " + 1");
  seeds.push_back(textBytes((chain + "\n").c_str()));
  // A chain on one line longer than the reader's first line buffer (4096 bytes).
  std::string ones = "1";
  for (int i = 1; i < 2049; ++i) ones += "+1";
  seeds.push_back(textBytes((ones + "\r\n" + ones).c_str()));
  tioTerm(0);
  return drovak::testing::writeSeeds(argv[1], seeds);
}
