// Bitmap fonts: pictures divided into equal cells, one character a cell, up
// to four pages a font. Adding a page measures each listed glyph's inked
// columns, so a font sets text proportionally or with a fixed advance. Text
// layout splits lines, shortens those that do not fit with "...", aligns
// them in a pixel rectangle, clips glyphs to it and gives one textured quad
// per visible glyph, a text's quads drawn page by page as runs of screen quads.
// Depends on engine/rend (materials, screen polygons), engine/txm (page
// textures), engine/rhw (the linear-filter option set per font, and whether
// textures can be loaded at once), modeldb/pictures (page pictures) and
// engine/r2d (the four-float rectangle).
// Errors: null or 0 results; a character list that runs past the last cell
// is cut there with a warning and the page still counts.
// Ownership: fontDestroy frees the font, the pictures and textures of the
// pages it owns; a shared page's texture stays the texture manager's.
// Threads: main thread only; the quad and corner arrays of drawing, and the
// corners of lately drawn texts (kept until their font changes through these
// calls or is destroyed), are process-wide.
#pragma once

#include <cstdint>

#include "engine/r2d/r2d.h"

struct pxaPICTURE;
struct txmTEXTURE;

// ---- Types -----------------------------------------------------------------

constexpr int32_t FONT_PAGES = 4;
constexpr int32_t FONT_NAME_SIZE = 80;
constexpr int32_t FONT_GLYPHS = 256;
constexpr int32_t FONT_TEXT_MAX = 1023;    // characters of a laid-out text
constexpr int32_t FONT_LINES_MAX = 256;    // lines of a laid-out text
constexpr int32_t FONT_LINE_BUFFER = 512;  // bytes of a shortened line, terminator included
constexpr int32_t FONT_DRAW_QUADS = 512;   // quads one fontDrawTextPix draws at most

// Layout flags.
constexpr uint32_t FONT_PROPORTIONAL = 0x1;  // measured widths, proportional spacing and blank
constexpr uint32_t FONT_SHORTEN = 0x2;       // end lines that do not fit with "..."
// The caller scrolls or clips the text in its rectangle on purpose (an edit
// field's text, a list that rolls): layout ignores it, a check of what is
// drawn lets such a text run past its rectangle.
constexpr uint32_t FONT_CLIP = 0x4;
constexpr uint32_t FONT_CENTER = 0x10000;    // centre lines horizontally
constexpr uint32_t FONT_RIGHT = 0x20000;     // align lines right
constexpr uint32_t FONT_VCENTER = 0x100000;  // centre the block vertically
constexpr uint32_t FONT_BOTTOM = 0x200000;   // align the block to the bottom

// fontGetCharWidth's answers for the ends of text and line.
constexpr int32_t FONT_END_OF_TEXT = -1;
constexpr int32_t FONT_LINE_BREAK = -2;

struct fontGLYPH {
  int32_t page;    // -1: no glyph
  uint16_t left;   // first inked column in the cell
  uint16_t width;  // inked columns, 0 for an empty cell
  uint16_t x, y;   // the cell in the page; y includes the glyph top row
  // Rows of the glyph box its ink takes, from the box's top; top above
  // bottom for a glyph without ink there.
  uint16_t inkTop, inkBottom;
};

struct fontFONT {
  int32_t id;  // bit 0: the linear-filter render option while its quads are drawn (always when scaled)
  char name[FONT_NAME_SIZE];
  pxaPICTURE* pictures[FONT_PAGES];  // null: page free
  txmTEXTURE* textures[FONT_PAGES];
  int32_t shared[FONT_PAGES];  // 1: the texture is not the font's
  float texelWidth[FONT_PAGES], texelHeight[FONT_PAGES];
  float halfTexelU[FONT_PAGES], halfTexelV[FONT_PAGES];
  float scale;  // multiplies every width and height
  int32_t propSpacing;
  int32_t fixedSpacing;
  int32_t lineGap;
  int32_t propBlank;
  int16_t fixedWidth;  // cell width; the advance and blank of fixed setting
  uint16_t cellHeight;
  // Glyph top row, second top row, two inner rows, lower inner row, glyph
  // bottom row: positions within a cell. Only top and bottom steer layout.
  uint16_t topRow, secondTopRow, innerRow1, innerRow2, lowerInnerRow, bottomRow;
  fontGLYPH glyphs[FONT_GLYPHS];  // by unsigned character code
  int16_t defaultChar;            // drawn for characters without a glyph; 0 = none
  int16_t glyphHeight;            // bottom row - top row + 1
  int16_t secondHeight;           // bottom row - second top row + 1
};

// One laid-out glyph; boxes are inclusive pixels of the screen and the page.
struct fontGLYPHQUAD {
  int32_t page;
  txmTEXTURE* texture;
  int32_t left, top, right, bottom;
  int32_t texLeft, texTop, texRight, texBottom;
  uint32_t color;  // ARGB
};

// A pixel rectangle of layout.
struct fontRECT {
  int32_t left, top, right, bottom;
};

// Everything fontDrawTextPix needs. A colour array gives the characters'
// colours in order (line breaks take an entry too); past its end `color`.
struct fontTEXT {
  fontFONT* font;
  const char* text;
  fontRECT rect;
  uint32_t flags;
  uint32_t color;
  int32_t colorCount;
  const uint32_t* colors;
  int32_t x, y;  // offsets added to the rectangle's left and top
};

// ---- Fonts and pages ---------------------------------------------------------------

// Null for a null name, a cell of no width or height, or row positions that
// break: bottom <= cell height - 1, lower inner <= bottom, each inner <=
// lower inner, top <= first inner, second top <= second inner.
fontFONT* fontCreate(int32_t id, const char* name, int32_t propSpacing, int32_t fixedSpacing, int32_t lineGap,
                     int32_t propBlank, int32_t fixedWidth, int32_t cellHeight, int32_t innerRow1,
                     int32_t innerRow2, int32_t topRow, int32_t secondTopRow, int32_t lowerInnerRow,
                     int32_t bottomRow);
void fontDestroy(fontFONT* font);
// Adds a page from a picture file, or with `shared` from the texture of that
// name (which must hold its source picture). `chars` lists the characters
// cell by cell from the top left: a blank skips a cell, a line break (10 or
// 13) goes back to cell 0. 1, or 0 with nothing kept.
int fontLoadPage(fontFONT* font, const char* name, const char* chars, int shared);
// 1 when every page texture is in video memory.
int fontCheckTextures(const fontFONT* font);
// A character without a glyph sets no default (0).
void fontSetDefaultChar(fontFONT* font, int32_t ch);

// ---- Measuring (times the scale, whole pixels: a scaled size the nearest) -----------------

int32_t fontGetSpacing(const fontFONT* font, uint32_t flags);
int32_t fontGetSpaceWidth(const fontFONT* font, uint32_t flags);
int32_t fontGetHeight(const fontFONT* font);
int32_t fontGetFixedWidth(const fontFONT* font);
// FONT_END_OF_TEXT for 0, FONT_LINE_BREAK for 10 and 13, the blank width for
// 32; a character without a glyph is measured as the default character, and
// as a blank when that has none either.
int32_t fontGetCharWidth(const fontFONT* font, int32_t ch, uint32_t flags);
// Up to the end or the first line break: the first width, then spacing and
// width for each further character.
int32_t fontGetTextWidth(const fontFONT* font, const char* text, uint32_t flags);
int32_t fontGetTextWidthN(const fontFONT* font, const char* text, int32_t n, uint32_t flags);

// ---- Layout and drawing ----------------------------------------------------------------

// 1 with the quads in `quads`, or 0 with count 0 for a null argument, a
// capacity of 0 or less, a font without pages or an empty text.
int fontLayoutText(const fontFONT* font, const char* text, const fontRECT* rect, uint32_t flags, uint32_t color,
                   int32_t colorCount, const uint32_t* colors, fontGLYPHQUAD* quads, int32_t capacity,
                   int32_t* count, int32_t x, int32_t y);
// The box the text takes in the rectangle as the flags align it, inclusive
// pixels: its lines as drawn (shortened when the flags ask for it) but not
// clipped,
// from the highest row its glyphs ink to the lowest (a text of blanks and
// uninked glyphs: its lines' whole height).
// 0 for a null argument, a font without pages or a text without a glyph or
// blank to lay out.
int fontTextExtent(const fontFONT* font, const char* text, const fontRECT* rect, uint32_t flags, int32_t x,
                   int32_t y, fontRECT* extent);
// 1 (also for an empty text), 0 when layout fails or gives no quad. A short
// text of one colour drawn again unchanged (text, rectangle, offsets, flags,
// colour, the font's sizes and pages) draws the corners it had last time.
int fontDrawTextPix(const fontTEXT* text);
// Rectangles and offsets in pixels, truncated to whole ones.
int fontDrawText(fontFONT* font, const char* text, const r2dRECT* rect, uint32_t flags, uint32_t color);
int fontDrawTextEx(fontFONT* font, const char* text, const r2dRECT* rect, uint32_t flags, uint32_t color, float x,
                   float y);
int fontDrawTextClip(fontFONT* font, const char* text, const r2dRECT* rect, uint32_t flags, uint32_t color,
                     int32_t colorCount, const uint32_t* colors);
