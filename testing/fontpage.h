// Pictures built in code for tests. Font pages: a black, clear picture of glyph cells with
// chosen columns inked, so that tests and the font fuzzer's seeds know every
// glyph's measured left column and width.
// Depends on modeldb/pictures. Errors: null when the picture cannot be made.
// Ownership: the caller frees the picture with pxaDestroyImage.
// Threads: any.
#pragma once

#include <cstdint>
#include <vector>

#include "modeldb/pictures/pxa.h"

namespace drovak::testing {

// Columns first..last (within the cell) of cell `cell` are inked.
struct FontInk {
  int32_t cell;
  int32_t first, last;
};

// An ARGB8888 page of width x height pixels in cells of cellWidth x
// cellHeight, counted row by row from the top left. Each inked column has one
// white pixel, on a different row for neighbouring columns, so that a
// measure must look at every row of the cell.
pxaPICTURE* makeFontPage(uint32_t width, uint32_t height, int32_t cellWidth, int32_t cellHeight,
                         const std::vector<FontInk>& ink);

// A plain RGB565 picture of side x side pixels, one level, all black: for
// tests that need a picture and not its content.
pxaPICTURE* makeBlankPicture(uint32_t side);

}  // namespace drovak::testing
