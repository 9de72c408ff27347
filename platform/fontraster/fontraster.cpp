// FreeType rendering of character cells; see fontraster.h.
#include "platform/fontraster/fontraster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstddef>

// ---- internal functions ----------------------------------------------------

namespace {

// Fills one 8-bit coverage bitmap, laid out as a grid of cells, from a list of character codes.
// The string entry point widens its bytes and calls the code point one, which checks the
// arguments, opens the font, clears the bitmap and passes each glyph FreeType renders to blit.
// Failures leave through failWith, so a null error still gets false.
bool failWith(std::string* error, const char* text) {
  if (error) *error = text;
  return false;
}

// Copies a rendered glyph bitmap into its cell, cutting what falls outside.
void blit(const FT_Bitmap& bm, int32_t left, int32_t top, int32_t cellX, int32_t cellY, const fontRasterCells& c,
          std::vector<uint8_t>& out) {
  const int32_t width = c.columns * c.cellWidth;
  for (int32_t y = 0; y < static_cast<int32_t>(bm.rows); ++y) {
    // FreeType's top counts up from the baseline: with baseline 12 and top 10, glyph row 0 lands
    // on cell row 2.
    const int32_t cy = c.baseline - top + y;
    if (cy < 0 || cy >= c.cellHeight) continue;
    // Rows are pitch bytes apart, which may differ from the width.
    const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
    for (int32_t x = 0; x < static_cast<int32_t>(bm.width); ++x) {
      const int32_t cx = left + x;
      if (cx < 0 || cx >= c.cellWidth) continue;
      out[static_cast<size_t>(cellY + cy) * width + cellX + cx] = row[x];
    }
  }
}

}  // namespace

// ---- public functions ------------------------------------------------------

bool fontRasterRender(const char* ttfPath, int32_t pixelSize, const std::string& chars,
                      const fontRasterCells& cells, std::vector<uint8_t>* grey, std::string* error) {
  std::vector<uint32_t> codes;
  // Where char is signed, byte 0xE9 would otherwise widen to 0xFFFFFFE9.
  for (char c : chars) codes.push_back(static_cast<unsigned char>(c));
  return fontRasterRenderCodes(ttfPath, pixelSize, codes, cells, grey, error);
}

bool fontRasterRenderCodes(const char* ttfPath, int32_t pixelSize, const std::vector<uint32_t>& chars,
                           const fontRasterCells& cells, std::vector<uint8_t>* grey, std::string* error) {
  if (!ttfPath || !grey || pixelSize <= 0 || cells.cellWidth <= 0 || cells.cellHeight <= 0 || cells.columns <= 0 ||
      cells.rows <= 0 || cells.baseline < 0 || cells.baseline >= cells.cellHeight || cells.emWidth < 0)
    return failWith(error, "bad arguments");
  // Multiplied in 64 bits so that a large grid cannot overflow the check.
  if (static_cast<int64_t>(chars.size()) > static_cast<int64_t>(cells.columns) * cells.rows)
    return failWith(error, "more characters than cells");
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib)) return failWith(error, "FreeType did not start");
  FT_Face face = nullptr;
  if (FT_New_Face(lib, ttfPath, 0, &face)) {
    FT_Done_FreeType(lib);
    return failWith(error, "cannot open the font file");
  }
  // A width of 0 is FreeType's own "as high".
  bool ok = FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(cells.emWidth), static_cast<FT_UInt>(pixelSize)) == 0;
  if (ok) {
    // Zeroing everything first is what leaves skipped characters and unused cells empty.
    grey->assign(static_cast<size_t>(cells.columns) * cells.cellWidth * cells.rows * cells.cellHeight, 0);
    for (size_t i = 0; i < chars.size(); ++i) {
      const FT_ULong code = chars[i];
      const FT_UInt glyph = FT_Get_Char_Index(face, code);
      // Index 0 is the font's missing-glyph picture, which must not be drawn.
      if (!glyph) continue;
      if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER)) {
        // Leaves the loop instead of returning, so the face and library are still released; cells
        // already drawn stay in grey.
        ok = false;
        break;
      }
      const FT_GlyphSlot g = face->glyph;
      const int32_t col = static_cast<int32_t>(i) % cells.columns;
      const int32_t row = static_cast<int32_t>(i) / cells.columns;
      blit(g->bitmap, g->bitmap_left, g->bitmap_top, col * cells.cellWidth, row * cells.cellHeight, cells, *grey);
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  // A refused pixel size also ends here, with grey untouched.
  return ok || failWith(error, "FreeType could not render a glyph");
}
