// Writes the seed corpus of the .pxa fuzzer with the library's own writer:
// a picture of every format, with mip levels, one with an extra block, and
// one of a layout built from masks. Usage: seeds_pxa <folder>
#include <cstdio>
#include <string>
#include <vector>

#include "core/dataio/tio.h"
#include "modeldb/pictures/pxa.h"
#include "testing/seedfiles.h"

namespace {

bool write(const std::string& name, pxaHEADER h, uint32_t width, uint32_t height, uint32_t levels, bool extra) {
  h.width = width;
  h.height = height;
  h.mipCount = levels;
  pxaPICTURE* p = pxaCreateImage(&h);
  if (!p) return false;
  for (uint32_t i = 0; i < levels; ++i)
    for (int32_t y = 0; y < static_cast<int32_t>(height >> i); ++y)
      for (int32_t x = 0; x < static_cast<int32_t>(width >> i); ++x) {
        const imPIXEL px{x / 8.0f, y / 8.0f, (x ^ y) / 8.0f, 1.0f - x / 8.0f, 0};
        pxaSetImPixel(p, x, y, static_cast<int32_t>(i), &px);
      }
  bool ok = !extra || pxaSetExtraBlock(p, "extra block", 11);
  ok = ok && pxaWriteFile(name.c_str(), p) == 1;
  pxaDestroyImage(p);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: seeds_pxa <folder>\n");
    return 2;
  }
  if (tioInit() != 1) return 1;
  std::vector<drovak::testing::NamedSeed> seeds;
  for (int id = 0; id < PXA_FMT_COUNT; ++id) {
    pxaHEADER h{};
    pxaHeaderApplyFormat(&h, id);
    seeds.emplace_back("format" + std::to_string(id) + ".pxa",
                       [h, id](const std::string& f) { return write(f, h, 8, 4, id % 3 + 1, id == 4); });
  }
  pxaHEADER masks{};
  _pxaHeaderApplyFormat(&masks, 0x00FF, 0, 0, 0, 0xFF00);
  seeds.emplace_back("masks.pxa", [masks](const std::string& f) { return write(f, masks, 6, 3, 2, false); });
  const int rc = drovak::testing::writeSeeds(argv[1], seeds);
  tioTerm(0);
  return rc;
}
