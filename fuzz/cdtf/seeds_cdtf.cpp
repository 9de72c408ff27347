// Writes the seed corpus of the per-face collision fuzzer into argv[1]: for
// a few level shapes, the shape bytes followed by a file from the demo
// data's writer with every second face marked.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/cdtf/cdtf_shape.h"
#include "game/gm.h"
#include "testing/framework.h"
#include "testing/seedfiles.h"
#include "tools/mkdata/demodata.h"

// Each row of shape bytes is decoded into cells whose entries index a face count. Each entry gets
// a bitmap, and the row's bitmaps go through a temporary file whose bytes are read back behind the
// raw shape bytes. One failed write makes the later rows skip theirs, and then no seeds are
// written and the exit code is 1.
int main(int argc, char** argv) {
  drovak::testing::Framework framework;
  if (argc < 2 || !framework.start({.title = "cdtf seeds"})) return 1;
  const std::string folder = argv[1];
  const uint8_t shapes[][kShapeBytes] = {
      {1, 4, 1, 0, 0, 3, 2, 0}, {3, 10, 0, 1, 90, 4, 4, 3}, {0, 0, 0, 0, 0, 1, 0, 0}, {2, 200, 3, 0, 0, 2, 3, 1}};
  bool ok = true;
  std::vector<std::string> seeds;
  for (const auto& bytes : shapes) {
    const CdtfShape shape = cdtfShapeOf(bytes);
    std::vector<std::vector<uint8_t>> bitmaps;
    for (const auto& cell : shape.cells)
      for (int32_t m : cell) {
        const int32_t faces = shape.faces[static_cast<size_t>(m)];
        std::vector<uint8_t> bits(static_cast<size_t>(gmCdtfBitmapBytes(faces)), 0);
        // Face f is bit f % 8 of byte f / 8, lowest bit first: 10 faces give 0x55, 0x01.
        for (int32_t f = 0; f < faces; f += 2) bits[static_cast<size_t>(f / 8)] |= uint8_t(1u << (f % 8));
        bitmaps.push_back(bits);
      }
    const std::string file = folder + "/file.tmp";
    ok = ok && mkdataWriteCdtf(file.c_str(), bitmaps);
    std::ifstream in(file, std::ios::binary);
    const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The explicit length keeps the zero bytes of a shape, at which a plain C string would end.
    seeds.push_back(std::string(reinterpret_cast<const char*>(bytes), kShapeBytes) + body);
    std::remove(file.c_str());
  }
  framework.stop();
  if (!ok) std::fprintf(stderr, "cannot make the per-face collision seeds\n");
  return ok ? drovak::testing::writeSeeds(folder, seeds) : 1;
}
