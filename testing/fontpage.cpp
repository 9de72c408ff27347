// Font pages built in code (see fontpage.h).
#include "testing/fontpage.h"

namespace drovak::testing {

pxaPICTURE* makeFontPage(uint32_t width, uint32_t height, int32_t cellWidth, int32_t cellHeight,
                         const std::vector<FontInk>& ink) {
  pxaHEADER h{};
  h.width = width;
  h.height = height;
  h.mipCount = 1;
  h.dataOffset = PXA_HEADER_SIZE;
  pxaHeaderApplyFormat(&h, PXA_FMT_ARGB8888);
  pxaPICTURE* p = pxaCreateImage(&h);
  if (!p) return nullptr;
  const imPIXEL clear{0, 0, 0, 0, 0};
  const imPIXEL white{1, 1, 1, 1, 0};
  pxaFill(p, 0, &clear);
  // Only whole cells count: a 100 pixel wide page with 16 pixel cells has 6 a row, its last 4
  // columns unused. A cell width of 0 or less, or above the page's width, gives 0, and the page
  // stays clear instead of dividing by zero below.
  const int32_t perRow = cellWidth > 0 ? static_cast<int32_t>(width) / cellWidth : 0;
  for (const FontInk& k : ink) {
    if (perRow == 0) break;
    const int32_t x0 = (k.cell % perRow) * cellWidth, y0 = (k.cell / perRow) * cellHeight;
    // The ink climbs from the cell's bottom row: with a height of 16, column 0 inks row 15, column
    // 1 row 14, and column 16 row 15 again.
    for (int32_t col = k.first; col <= k.last; ++col)
      pxaSetImPixel(p, x0 + col, y0 + cellHeight - 1 - col % cellHeight, 0, &white);
  }
  return p;
}

pxaPICTURE* makeBlankPicture(uint32_t side) {
  pxaHEADER h{};
  h.width = h.height = side;
  h.mipCount = 1;
  h.dataOffset = PXA_HEADER_SIZE;
  pxaHeaderApplyFormat(&h, PXA_FMT_RGB565);
  return pxaCreateImage(&h);
}

}  // namespace drovak::testing
