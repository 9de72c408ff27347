// The level of the per-face collision fuzzer: kShapeBytes leading bytes give
// the objects' face counts and the two grid cells' entries, so the seeds
// and the fuzzer agree on the bitmaps a file must hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t kShapeBytes = 8;

struct CdtfShape {
  std::vector<int32_t> faces;               // per object
  std::vector<std::vector<int32_t>> cells;  // per cell its objects
};

inline CdtfShape cdtfShapeOf(const uint8_t* b) {
  CdtfShape s;
  const int32_t objects = 1 + b[0] % 4;
  for (int32_t m = 0; m < objects; ++m) s.faces.push_back(b[1 + m] * 3);
  for (int32_t c = 0; c < 2; ++c) {
    s.cells.emplace_back();
    for (int32_t e = 0; e < b[5 + c] % 5; ++e) s.cells.back().push_back((e * 7 + b[7]) % objects);
  }
  return s;
}
