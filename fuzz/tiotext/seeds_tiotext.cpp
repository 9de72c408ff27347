// Writes the seed corpus of the text fuzzer into argv[1] with the text
// writer: each style's comments, every directive, numbers, strings, byte lists.
#include <string>
#include <vector>

#include "fuzz/tiotext/text_seeds.h"
#include "testing/seedfiles.h"

int main(int argc, char** argv) {
  if (argc < 2 || tioInit() != 1) return 1;
  const char* texts[] = {
      "// comment\nword 0x1F 017 -12UL 1.5e3 \"a\\tb\" name: value\n",
      "# comment\n$hrc@word% 12 # tail\n",
      "' basic\nword 3.25 'x'\n",
      "#define A 3\n#define S \"text\" + \"more\"\n#if A > 2 && StrLen(S) == 8\nyes\n#else\nno\n#endif\n"
      "#ifdef A\n#undef A\n#endif\n#ifndef A\nok\n#endif\n#pragma protected S\n#pragma hidden S\n#message hi\n"
      "#warning careful\n#error bad\n#pragma include \"inc\"\n#include \"missing.txt\"\n#end\nafter\n",
      "#if 0\n#if 1\n#else\n#endif\n#else\nx\n#endif\n#if 1\n",
      "first\n#include \"main.txt\"\n#if 1\n#include <main.txt>\n#endif\nlast\n",
      "#include \"inc/defs.txt\"\nopen 1\n#endif\n#pragma include \"inc\"\n#include <deep.txt>\n#if DEFS == "
      "2\nNAME\n#endif\n",
      ("(1 + 2) * 3 - 4 / 2 % 3 == 5 || !0 && ~1 < 2\nMakeR3DV(1, 2, 3) * 2 + MakeR3DV(1, 1, 1)\nInt(2.5) + "
       "pow(2, "
       "3)\n"),
  };
  std::vector<std::string> seeds;
  for (const char* text : texts)
    for (int style : {0, 1, 2, 3, 0x80}) seeds.push_back(textBytes(text, style));
  // Lines longer than the reader's first line buffer (4096 bytes): a comment,
  // a skipped one that once came in pieces, a word line without its line end.
  const std::string filler(4095, 'c');
  const std::string longLines =
      "// " + filler + "\r\n#if 0\n" + filler + " #endif\n#endif\nword " + filler + " \"" + filler + "\"";
  for (int style : {0, 0x80}) seeds.push_back(textBytes(longLines.c_str(), style));
  // A byte list, written by its own writer.
  tioHANDLE* w = tioInitMemory(nullptr, 0, TIO_WRITE);
  tiohbWriteByte(w, 0);
  const unsigned char bytes[45] = {1, 2, 3, 0xFF, 0x80};
  tiohPutsPack(w, bytes, sizeof bytes);
  const std::string pack(static_cast<const char*>(tiohGetMemoryPtr(w)), static_cast<size_t>(tiohGetFileSize(w)));
  tiohTermHandle(w);
  tioTerm(0);
  if (drovak::testing::writeSeeds(argv[1], seeds)) return 1;
  return drovak::testing::writeSeedFile(std::string(argv[1]) + "/seed-pack", pack) ? 0 : 1;
}
