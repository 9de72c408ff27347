// Writes the seed corpus of the font page fuzzer: pages built with known
// inked columns, with cell sizes, flags and character lists that fill,
// overrun and restart the cells. Usage: seeds_fontpage <folder>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/dataio/tio.h"
#include "fontpage_input.h"
#include "testing/fontpage.h"
#include "testing/seedfiles.h"

namespace {

using drovak::testing::FontInk;

bool writeSeed(const std::string& dir, const std::string& name, uint8_t cellW, uint8_t cellH, uint8_t flags,
               const std::string& chars, uint32_t width, uint32_t height, const std::vector<FontInk>& ink) {
  pxaPICTURE* p = drovak::testing::makeFontPage(width, height, cellW, cellH, ink);
  if (!p) return false;
  const std::string tmp = dir + "/" + name + ".pxa.tmp";
  const bool written = pxaWriteFile(tmp.c_str(), p) == 1;
  pxaDestroyImage(p);
  if (!written) return false;
  std::ifstream in(tmp, std::ios::binary);
  const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::remove(tmp.c_str());
  // Cell bytes are stored so that 1 + byte % kCellMax gives the size back.
  std::string seed;
  seed += static_cast<char>(cellW - 1);
  seed += static_cast<char>(cellH - 1);
  seed += static_cast<char>(flags);
  seed += static_cast<char>(chars.size());
  seed += chars;
  seed.append(file.begin(), file.end());
  return drovak::testing::writeSeedFile(dir + "/" + name, seed);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: seeds_fontpage <folder>\n");
    return 2;
  }
  if (tioInit() != 1) return 1;
  const std::string dir = argv[1];
  const std::vector<FontInk> ink = {{0, 1, 5}, {1, 0, 6}, {2, 2, 3}, {3, 0, 0}, {6, 3, 7}};
  bool ok = writeSeed(dir, "page8", 8, 8, 0x03, "AB.I E\xC4\nC", 64, 32, ink);
  ok = writeSeed(dir, "centred", 8, 8, 0x51, "AB\nB.A\n\nAAAA", 64, 32, ink) && ok;
  ok = writeSeed(dir, "overrun", 4, 6, 0xA3, "ABCDEFGHIJKLMNOP", 16, 12, {{0, 0, 3}, {5, 1, 1}}) && ok;
  ok = writeSeed(dir, "nocell", 16, 16, 0x01, "AB", 8, 8, {}) && ok;
  tioTerm(0);
  return ok ? 0 : 1;
}
