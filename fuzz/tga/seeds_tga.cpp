// Writes the seed corpus of the TGA fuzzer: files of 16, 24 and 32 bits from
// the library's writer, and, from the test byte builder, run-length files,
// colour-mapped files raw and run-length, and bottom-up right-to-left rows.
// Usage: seeds_tga <folder>
#include <cstdio>
#include <string>
#include <vector>

#include "core/dataio/tio.h"
#include "modeldb/pictures/tga.h"
#include "testing/seedfiles.h"
#include "testing/tgabytes.h"

namespace {

using drovak::testing::TgaFile;

// A 5 x 3 picture in the format as the library's writer writes it.
drovak::testing::SeedWriter image(imFORMAT format) {
  return [format](const std::string& name) {
    imIMAGE* im = imCreateImage(5, 3);
    if (!im) return false;
    im->format = format;
    for (int32_t x = 0; x < 5; ++x)
      for (int32_t y = 0; y < 3; ++y) *imPixelAt(im, x, y) = imPIXEL{x / 4.0f, y / 2.0f, 0.5f, (x + y) / 6.0f, 0};
    const bool ok = tgaWriteImage(im, name.c_str()) == 1;
    imDestroyImage(im);
    return ok;
  };
}

// A 4 x 2 file of the given type whose rows repeat values, so that
// run-length rows hold both kinds of packet.
TgaFile sample(uint8_t type, int valueBytes, bool mapped) {
  TgaFile f;
  f.imageType = type;
  f.width = 4;
  f.height = 2;
  f.depth = static_cast<uint8_t>(8 * valueBytes);
  f.id = "seed";
  if (mapped) {
    f.colorMapType = 1;
    f.mapLength = 3;
    f.mapEntryBits = 24;
    f.map = {0, 0, 255, 0, 255, 0, 255, 0, 0};
  }
  for (int r = 0; r < 2; ++r) {
    std::vector<uint8_t> row;
    for (int x = 0; x < 4; ++x)
      for (int b = 0; b < valueBytes; ++b) row.push_back(static_cast<uint8_t>(x < 2 ? r + b : x + b));
    const std::vector<uint8_t> packed = type >= 9 ? drovak::testing::tgaRleRow(row, valueBytes) : row;
    f.pixels.insert(f.pixels.end(), packed.begin(), packed.end());
  }
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: seeds_tga <folder>\n");
    return 2;
  }
  if (tioInit() != 1) return 1;
  using drovak::testing::tgaBytes;
  TgaFile flipped = sample(2, 3, false);
  flipped.descriptor = TGA_RIGHT_TO_LEFT;
  const drovak::testing::NamedSeed seeds[] = {{"w16.tga", image(imFORMAT{0, 16, {5, 5, 5, 1}})},
                                              {"w24.tga", image(imFORMAT{0, 24, {8, 8, 8, 0}})},
                                              {"w32.tga", image(imFORMAT{0, 32, {8, 8, 8, 8}})},
                                              {"rle24.tga", tgaBytes(sample(10, 3, false))},
                                              {"rle32.tga", tgaBytes(sample(10, 4, false))},
                                              {"rle16.tga", tgaBytes(sample(10, 2, false))},
                                              {"map8.tga", tgaBytes(sample(1, 1, true))},
                                              {"maprle8.tga", tgaBytes(sample(9, 1, true))},
                                              {"flipped.tga", tgaBytes(flipped)}};
  const int rc = drovak::testing::writeSeeds(argv[1], seeds);
  tioTerm(0);
  return rc;
}
