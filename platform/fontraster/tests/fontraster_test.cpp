// The rasteriser draws glyphs inside their own cells, leaves the blank and
// unknown ones empty, and refuses a missing font or cells it cannot fill.
#include <gtest/gtest.h>

#include "platform/fontraster/fontraster.h"

namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

int inkIn(const std::vector<uint8_t>& g, const fontRasterCells& c, int cell) {
  const int w = c.columns * c.cellWidth;
  const int x0 = (cell % c.columns) * c.cellWidth, y0 = (cell / c.columns) * c.cellHeight;
  int ink = 0;
  for (int y = 0; y < c.cellHeight; ++y)
    for (int x = 0; x < c.cellWidth; ++x) ink += g[static_cast<size_t>(y0 + y) * w + x0 + x] > 0;
  return ink;
}

// Columns (or rows) of the cell that hold any ink.
int inkLines(const std::vector<uint8_t>& g, const fontRasterCells& c, int cell, bool columns) {
  const int w = c.columns * c.cellWidth;
  const int x0 = (cell % c.columns) * c.cellWidth, y0 = (cell / c.columns) * c.cellHeight;
  const int across = columns ? c.cellWidth : c.cellHeight, along = columns ? c.cellHeight : c.cellWidth;
  int lines = 0;
  for (int i = 0; i < across; ++i) {
    bool ink = false;
    for (int j = 0; j < along && !ink; ++j) {
      const int x = columns ? i : j, y = columns ? j : i;
      ink = g[static_cast<size_t>(y0 + y) * w + x0 + x] > 0;
    }
    lines += ink;
  }
  return lines;
}

TEST(FontRaster, GlyphsLandInTheirCells) {
  const fontRasterCells c{16, 16, 4, 2, 12};
  std::vector<uint8_t> grey;
  std::string error;
  ASSERT_TRUE(fontRasterRender(kFont, 13, "A \x01W", c, &grey, &error)) << error;
  ASSERT_EQ(grey.size(), 64u * 32u);
  EXPECT_GT(inkIn(grey, c, 0), 10);
  EXPECT_EQ(inkIn(grey, c, 1), 0);  // a blank
  EXPECT_EQ(inkIn(grey, c, 2), 0);  // no glyph for a control code
  EXPECT_GT(inkIn(grey, c, 3), inkIn(grey, c, 0) / 2);
  for (int cell = 4; cell < 8; ++cell) EXPECT_EQ(inkIn(grey, c, cell), 0);
}

// Code points reach characters past Latin-1: the euro sign draws, the
// control code its byte is in Latin-1 does not.
TEST(FontRaster, CodePointsNameCharactersPastLatin1) {
  const fontRasterCells c{16, 16, 2, 1, 12};
  std::vector<uint8_t> grey;
  std::string error;
  ASSERT_TRUE(fontRasterRenderCodes(kFont, 13, {0x20AC, 0x88}, c, &grey, &error)) << error;
  EXPECT_GT(inkIn(grey, c, 0), 10);
  EXPECT_EQ(inkIn(grey, c, 1), 0);
  EXPECT_FALSE(fontRasterRenderCodes(kFont, 13, {'A', 'B', 'C'}, c, &grey, &error));
}

// An em narrower than high draws the glyph narrower and as high.
TEST(FontRaster, ANarrowEmSqueezesTheGlyph) {
  fontRasterCells c{48, 48, 1, 1, 40};
  std::vector<uint8_t> square, narrow;
  std::string error;
  ASSERT_TRUE(fontRasterRender(kFont, 40, "O", c, &square, &error)) << error;
  c.emWidth = 20;
  ASSERT_TRUE(fontRasterRender(kFont, 40, "O", c, &narrow, &error)) << error;
  const int wide = inkLines(square, c, 0, true), thin = inkLines(narrow, c, 0, true);
  EXPECT_GT(wide, 24);
  EXPECT_GE(thin, wide / 2 - 2);
  EXPECT_LE(thin, wide / 2 + 2);
  EXPECT_EQ(inkLines(narrow, c, 0, false), inkLines(square, c, 0, false));
}

TEST(FontRaster, Refusals) {
  std::vector<uint8_t> grey;
  std::string error;
  const fontRasterCells good{16, 16, 2, 1, 12};
  EXPECT_FALSE(fontRasterRender("/nonexistent/font.ttf", 13, "A", good, &grey, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(fontRasterRender(kFont, 13, "ABC", good, &grey, &error));  // three characters, two cells
  EXPECT_FALSE(fontRasterRender(kFont, 0, "A", good, &grey, &error));
  EXPECT_FALSE(fontRasterRender(kFont, 13, "A", {16, 16, 2, 1, 16}, &grey, &error));      // baseline outside
  EXPECT_FALSE(fontRasterRender(kFont, 13, "A", {16, 16, 2, 1, 12, -1}, &grey, &error));  // a negative em width
}

}  // namespace
