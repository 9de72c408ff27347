// Writes the seed corpus of the sea fuzzer into argv[1]: a grid piece in two
// levels of detail below a group, two pieces side by side with a vertex of
// one on the other's edge, and a degenerate piece (every corner the same).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "testing/seedfiles.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A grid of cells x cells quads of side `step` quarters from (x0, 0).
void grid(Bytes& b, uint8_t flags, int32_t cells, int32_t x0, int32_t step) {
  const int32_t row = cells + 1;
  b.push_back(flags);
  b.push_back(static_cast<uint8_t>(row * row - 3));
  b.push_back(static_cast<uint8_t>(cells * cells - 1));
  for (int32_t z = 0; z < row; z++)
    for (int32_t x = 0; x < row; x++)
      b.insert(b.end(), {static_cast<uint8_t>(x0 + x * step), 0, static_cast<uint8_t>(z * step)});
  for (int32_t z = 0; z < cells; z++)
    for (int32_t x = 0; x < cells; x++) {
      const auto a = static_cast<uint8_t>(z * row + x);
      b.insert(b.end(), {1, a, static_cast<uint8_t>(a + row), static_cast<uint8_t>(a + row + 1),
                         static_cast<uint8_t>(a + 1)});
    }
}

void tail(Bytes& b) {
  const uint8_t tuning[] = {50, 9, 100, 10, 20, 20, 100, 40, 50, 10, 10, 10, 200, 2, 10, 5, 20, 125, 100};
  b.insert(b.end(), std::begin(tuning), std::end(tuning));
  for (int32_t f = 0; f < 6; f++) b.insert(b.end(), {17, 8, 8});
}

// The dressing after the tail: a coast strip of 2 x 2 quads whose faces
// take a base layer over coordinates 0..8 and an alpha layer over 9..17,
// then a stream of one quad with its coordinates.
void dressing(Bytes& b) {
  grid(b, 0, 2, 40, 4);
  b.push_back(0);  // a stream
  grid(b, 0, 1, 60, 8);
  for (int32_t v = 0; v < 18; v++)
    b.insert(b.end(), {static_cast<uint8_t>(v % 3 * 8), static_cast<uint8_t>(v % 2 * 16)});
  for (int32_t z = 0; z < 2; z++)
    for (int32_t x = 0; x < 2; x++) {
      const auto a = static_cast<uint8_t>(z * 3 + x);
      const uint8_t corners[4] = {a, static_cast<uint8_t>(a + 3), static_cast<uint8_t>(a + 4),
                                  static_cast<uint8_t>(a + 1)};
      b.insert(b.end(), {2, 0, 1});
      for (uint8_t c : corners) b.insert(b.end(), {c, static_cast<uint8_t>(c + 9)});
    }
  for (int32_t v = 0; v < 8; v++) b.insert(b.end(), {static_cast<uint8_t>(v * 4), static_cast<uint8_t>(v * 2)});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: seeds_watersea <folder>\n");
    return 2;
  }
  Bytes lods{1};
  grid(lods, 1 | (1 << 1), 2, 0, 8);
  grid(lods, 1 | (2 << 1), 4, 0, 4);
  tail(lods);
  Bytes seam{1};
  grid(seam, 1 << 1, 2, 0, 8);
  grid(seam, 1 << 1, 1, 16, 16);
  tail(seam);
  Bytes dressed{0};
  grid(dressed, 1 << 1, 2, 0, 8);
  tail(dressed);
  dressing(dressed);
  Bytes flat{0, 1 << 1, 0, 0, 1, 1, 1, 2, 3, 1, 1, 1, 1, 1, 1, 3, 0, 0, 0};
  tail(flat);
  const drovak::testing::NamedSeed seeds[] = {
      {"lods.bin", lods}, {"seam.bin", seam}, {"flat.bin", flat}, {"dressed.bin", dressed}};
  return drovak::testing::writeSeeds(argv[1], seeds);
}
