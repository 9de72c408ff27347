// Renders characters of a TrueType font into a grey bitmap of equal cells,
// one character a cell, row by row from the top left; FreeType does the
// outlines. Only the demo data builder uses it (font pages).
// Depends on FreeType alone; knows nothing of the rest of the project.
// Errors: false with a short reason in `error` (a missing or unreadable font
// file, a size or cell that cannot hold a glyph). Ownership: the caller owns
// the bitmap. Threads: any; each call opens and closes its own library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct fontRasterCells {
  int32_t cellWidth = 0, cellHeight = 0;
  int32_t columns = 0;   // cells a row; the bitmap is columns x cellWidth wide
  int32_t rows = 0;      // the bitmap is rows x cellHeight high
  int32_t baseline = 0;  // row of the baseline within a cell
  // The em's width in pixels when glyphs are drawn narrower or wider than
  // the face (a condensed set of digits); 0: as wide as the em is high.
  int32_t emWidth = 0;
};

// Renders chars[i] (8-bit codes taken as Unicode code points) into cell i at
// pixelSize pixels (the em height; its width cells.emWidth when set);
// coverage 0..255, row after row, width = columns x cellWidth. Glyph parts
// outside their cell are cut. A character the font lacks leaves its cell
// empty.
bool fontRasterRender(const char* ttfPath, int32_t pixelSize, const std::string& chars,
                      const fontRasterCells& cells, std::vector<uint8_t>* grey, std::string* error);
// The same for Unicode code points: a page whose bytes stand for other
// characters than Latin-1's (a code page's currency sign) names them here.
bool fontRasterRenderCodes(const char* ttfPath, int32_t pixelSize, const std::vector<uint32_t>& codes,
                           const fontRasterCells& cells, std::vector<uint8_t>* grey, std::string* error);
