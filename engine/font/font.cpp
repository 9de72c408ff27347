// Bitmap fonts: pages of glyph cells, glyph measuring, text layout into
// glyph quads and their drawing as screen polygons.
#include "engine/font/font.h"
#include "engine/font/font_local.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/dataio/tfs.h"
#include "core/framework/vek.h"
#include "engine/rend/rend.h"
#include "engine/rhw/rhw.h"
#include "engine/txm/txm.h"
#include "modeldb/pictures/pxa.h"

// ---- Types -------------------------------------------------------------------

namespace {

// Page textures are made like other interface textures: kept source, no
// search of the texture paths, a slot of their own.
constexpr uint32_t kPageTextureFlags = 0x7;
constexpr uint32_t kPageCreateFlags = 0x69;
// Glyph positions are 16-bit.
constexpr uint32_t kPageSideMax = 0xFFFF;
// A channel this far from the black, clear background counts as ink.
constexpr float kInk = 0.0001f;
constexpr char kDots[] = "...";
constexpr int32_t kDotCount = 3;

// Drawn texts whose corners are kept: sets of a few, picked by the key's hash.
constexpr uint32_t kKeptSets = 32, kKeptWays = 4;
// Longer texts, and texts of more glyphs, are laid out every time.
constexpr size_t kKeptTextMax = 255;
constexpr int32_t kKeptQuadsMax = 64;

// What of a font decides a text's corners besides its glyph records (which
// change only through fontLoadPage). Fields are public, so they are compared
// each time rather than trusted.
struct FontShape {
  float scale;
  int32_t propSpacing, fixedSpacing, lineGap, propBlank;
  int32_t fixedWidth, glyphHeight, defaultChar;
  txmTEXTURE* textures[FONT_PAGES];
  float texelWidth[FONT_PAGES], texelHeight[FONT_PAGES];
};

// One page's quads of a drawn text, in drawing order.
struct Run {
  txmTEXTURE* texture;
  int32_t first, count;
};

// A drawn text's corners by everything that decides them. The text is held
// in the record: keeping one allocates nothing once the corners' store has
// grown.
struct KeptText {
  const fontFONT* font;
  fontRECT rect;
  uint32_t flags, color;
  int32_t x, y;
  uint32_t length;
  FontShape shape;
  char text[kKeptTextMax];
  std::vector<rendVERTEX> vertices;
  std::vector<Run> runs;  // none: the text lays out no glyph
};

// A set's ways by their keys' hashes and last uses, apart from the records:
// a look-up reads one small block and only the record whose hash matches.
struct KeptSet {
  uint64_t hash[kKeptWays];
  uint64_t lastUse[kKeptWays];
  bool used[kKeptWays];
};

// ---- State ---------------------------------------------------------------------

// The quads of one drawn text and their corners; the corners' words past
// the first coordinate set are zero from the start and never written.
fontGLYPHQUAD g_quads[FONT_DRAW_QUADS];
rendVERTEX g_vertices[FONT_DRAW_QUADS * 4];
// Texts drawn lately, so that one drawn again unchanged skips its layout.
KeptSet g_keptSets[kKeptSets];
KeptText g_kept[kKeptSets][kKeptWays];
uint64_t g_uses = 0;
// Keys laid out once lately: a text is kept when it comes again, so that
// one changing every frame (a clock) never pays for keeping.
constexpr uint32_t kSeenKeys = 256;
uint64_t g_seen[kSeenKeys];
// A test's look at every text drawn (font_testface.h).
using fontDRAWHOOK = void (*)(const fontTEXT* text, void* user);
fontDRAWHOOK g_drawHook = nullptr;
void* g_drawHookUser = nullptr;

// ---- Internal functions ----------------------------------------------------------

// Whole pixels of a scaled size; far out-of-range values are held at a size
// no screen reaches rather than overflowing the conversion.
int32_t pixels(float v) {
  if (!(v > -1e9f)) return v != v ? 0 : -1000000000;
  if (v > 1e9f) return 1000000000;
  return static_cast<int32_t>(v);
}

// A size times the font's scale in whole pixels: the nearest (an unscaled
// size is whole already), so that a shrunk font keeps its one-pixel gaps.
int32_t scaledSize(float v) { return pixels(std::round(v)); }

bool hasGlyph(const fontFONT* font, uint8_t c) { return font->glyphs[c].page >= 0; }

bool hasPages(const fontFONT* font) {
  for (const pxaPICTURE* p : font->pictures)
    if (p) return true;
  return false;
}

// The glyph drawn for a character: its own, else the default one, else none.
const fontGLYPH* glyphFor(const fontFONT* font, uint8_t c) {
  if (hasGlyph(font, c)) return &font->glyphs[c];
  const auto d = static_cast<uint8_t>(font->defaultChar);
  if (d && hasGlyph(font, d)) return &font->glyphs[d];
  return nullptr;
}

bool inked(const pxaPICTURE* picture, int32_t x, int32_t y) {
  imPIXEL px;
  pxaGetImPixel(picture, x, y, 0, &px);
  return std::fabs(px.r) >= kInk || std::fabs(px.g) >= kInk || std::fabs(px.b) >= kInk || std::fabs(px.a) >= kInk;
}

void measureGlyph(fontFONT* font, int32_t page, uint8_t c, int32_t cell, int32_t cellsPerRow) {
  const pxaPICTURE* picture = font->pictures[page];
  const int32_t cw = font->fixedWidth, ch = font->cellHeight;
  const int32_t x0 = (cell % cellsPerRow) * cw, y0 = (cell / cellsPerRow) * ch;
  int32_t first = -1, last = -1;
  int32_t top = font->glyphHeight, bottom = -1;  // ink rows of the glyph box
  for (int32_t col = 0; col < cw; ++col)
    for (int32_t row = 0; row < ch; ++row) {
      if (!inked(picture, x0 + col, y0 + row)) continue;
      if (first < 0) first = col;
      last = col;
      const int32_t inBox = row - font->topRow;
      if (inBox < 0 || inBox >= font->glyphHeight) continue;
      top = std::min(top, inBox);
      bottom = std::max(bottom, inBox);
    }
  fontGLYPH& g = font->glyphs[c];
  g.page = page;
  g.x = static_cast<uint16_t>(x0);
  g.y = static_cast<uint16_t>(y0 + font->topRow);
  g.left = static_cast<uint16_t>(first < 0 ? 0 : first);
  g.width = static_cast<uint16_t>(first < 0 ? 0 : last - first + 1);
  g.inkTop = static_cast<uint16_t>(bottom < 0 ? 1 : top);
  g.inkBottom = static_cast<uint16_t>(bottom < 0 ? 0 : bottom);
}

// Walks the character list over the page's cells.
void measurePage(fontFONT* font, int32_t page, const char* chars, int32_t cellsPerRow, int32_t cells) {
  int32_t cell = 0;
  for (const char* p = chars; *p; ++p) {
    const auto c = static_cast<uint8_t>(*p);
    if (c == 10 || c == 13) {
      cell = 0;
      continue;
    }
    if (cell >= cells) {
      vekWarning("fontLoadPage(): %s: characters past the last cell of page %d dropped\n", font->name,
                 static_cast<int>(page));
      return;
    }
    if (c != ' ') measureGlyph(font, page, c, cell, cellsPerRow);
    ++cell;
  }
}

// The page's picture and texture: the shared texture's, or a picture file
// loaded into a new texture named after the file.
bool openPage(const char* name, int shared, pxaPICTURE** picture, txmTEXTURE** texture) {
  if (shared) {
    txmTEXTURE* t = txmFind(name);
    if (!t || !t->source) return false;
    *picture = t->source;
    *texture = t;
    return true;
  }
  pxaPICTURE* p = pxaLoadPicture(name);
  if (!p) return false;
  char base[TXM_NAME_SIZE];
  std::snprintf(base, sizeof base, "%s", tfsGetName(name));
  char* dot = std::strrchr(base, '.');
  if (dot) *dot = 0;
  const txmCREATE create{base, kPageTextureFlags, kPageCreateFlags};
  txmTEXTURE* t = txmCreateTexture(&create);
  bool ok = t && txmSetTextureImage(t, p, 1);
  ok = ok && (!rhwIsInitedHW() || txmLoadTexture(t, nullptr));
  if (!ok) {
    if (t) txmDestroyTexture(t);
    pxaDestroyImage(p);
    return false;
  }
  *picture = p;
  *texture = t;
  return true;
}

void closePage(fontFONT* font, int32_t page) {
  if (!font->shared[page]) {
    if (font->textures[page]) txmDestroyTexture(font->textures[page]);
    pxaDestroyImage(font->pictures[page]);
  }
  font->pictures[page] = nullptr;
  font->textures[page] = nullptr;
  font->shared[page] = 0;
}

struct Layout {
  const fontFONT* font;
  int32_t height;  // a glyph's scaled height
  fontRECT rect;
  uint32_t flags;
  uint32_t color;
  int32_t colorCount;
  const uint32_t* colors;
  int32_t colorIndex;
  fontGLYPHQUAD* quads;
  int32_t capacity;
  int32_t count;
};

// Screen pixels back to page texels; unscaled, dividing by 1 changes nothing.
int32_t texels(int64_t v, float scale) {
  const auto f = static_cast<float>(v);
  return pixels(scale == 1.0f ? f : f / scale);
}

// One glyph's quad, clipped to the rectangle; false when nothing is left.
bool glyphQuad(const Layout& L, const fontGLYPH& g, int64_t x, int64_t y, int32_t width, uint32_t color,
               fontGLYPHQUAD* out) {
  const fontFONT* f = L.font;
  const int64_t left = x, top = y, right = x + width - 1, bottom = y + L.height - 1;
  const int64_t cl = std::max<int64_t>(left, L.rect.left), ct = std::max<int64_t>(top, L.rect.top);
  const int64_t cr = std::min<int64_t>(right, L.rect.right), cb = std::min<int64_t>(bottom, L.rect.bottom);
  if (cl > cr || ct > cb) return false;
  out->page = g.page;
  out->texture = f->textures[g.page];
  out->left = static_cast<int32_t>(cl);
  out->top = static_cast<int32_t>(ct);
  out->right = static_cast<int32_t>(cr);
  out->bottom = static_cast<int32_t>(cb);
  // Clipped-off pixels move the texel box; a scaled glyph maps back by the scale.
  out->texLeft = g.x + ((L.flags & FONT_PROPORTIONAL) ? g.left : 0) + texels(cl - left, f->scale);
  out->texTop = g.y + texels(ct - top, f->scale);
  out->texRight = out->texLeft + texels(cr - cl + 1, f->scale) - 1;
  out->texBottom = out->texTop + texels(cb - ct + 1, f->scale) - 1;
  out->color = color;
  return true;
}

// Lays out one line from x; false once the quad array is full.
// The top of a block of `lines` lines, as the flags align it in the rectangle.
int64_t blockTop(const Layout& L, int32_t lines, int32_t y) {
  const fontFONT* font = L.font;
  const int64_t height = int64_t{L.rect.bottom} - L.rect.top;
  const int32_t block = scaledSize((static_cast<float>(lines - 1) * static_cast<float>(font->lineGap) +
                                    static_cast<float>(lines * font->glyphHeight)) *
                                   font->scale);
  int64_t py = int64_t{L.rect.top} + y;
  if (L.flags & FONT_BOTTOM) py += height - block;
  else if (L.flags & FONT_VCENTER) py += (height - block) / 2;
  return py;
}

// The left end of a line `lineWidth` wide, as the flags align it.
int64_t lineLeft(const Layout& L, int32_t lineWidth, int32_t x) {
  const int64_t width = int64_t{L.rect.right} - L.rect.left;
  int64_t px = int64_t{L.rect.left} + x;
  if (L.flags & FONT_RIGHT) px += width - lineWidth;
  else if (L.flags & FONT_CENTER) px += (width - lineWidth) / 2;
  return px;
}

// One character of a line at x, its width and glyph (null: a blank) looked
// up by the caller; false when the quads are full.
bool layoutChar(Layout& L, const fontGLYPH* g, int32_t width, int32_t spacing, int64_t& x, int64_t y) {
  const uint32_t color = (L.colors && L.colorIndex < L.colorCount) ? L.colors[L.colorIndex] : L.color;
  ++L.colorIndex;
  if (width <= 0) return true;
  if (g && glyphQuad(L, *g, x, y, width, color, &L.quads[L.count]) && ++L.count == L.capacity) return false;
  x += width + spacing;
  return true;
}

bool layoutLine(Layout& L, const char* line, int64_t x, int64_t y) {
  const int32_t spacing = fontGetSpacing(L.font, L.flags);
  for (const char* p = line; *p && *p != '\n'; ++p) {
    if (x > L.rect.right) break;
    const auto c = static_cast<uint8_t>(*p);
    const int32_t width = fontGetCharWidth(L.font, c, L.flags);
    if (!layoutChar(L, width > 0 && c != ' ' ? glyphFor(L.font, c) : nullptr, width, spacing, x, y)) return false;
  }
  return true;
}

// The line cut so that it ends in "...": the first j characters, j the
// smallest count whose j + 1 characters and the dots reach the width. The
// result never overruns `out` (FONT_LINE_BUFFER bytes).
void shortenLine(const fontFONT* font, const char* line, int32_t length, int64_t width, uint32_t flags,
                 char* out) {
  char trial[FONT_TEXT_MAX + kDotCount + 1];
  int32_t j = length > 0 ? length - 1 : 0;
  for (int32_t k = 0; k + 1 <= length; ++k) {
    std::memcpy(trial, line, static_cast<size_t>(k + 1));
    std::memcpy(trial + k + 1, kDots, kDotCount + 1);
    if (fontGetTextWidth(font, trial, flags) >= width) {
      j = k;
      break;
    }
  }
  if (j > FONT_LINE_BUFFER - kDotCount - 1) j = FONT_LINE_BUFFER - kDotCount - 1;
  std::memcpy(out, line, static_cast<size_t>(j));
  std::memcpy(out + j, kDots, kDotCount + 1);
}

// The text's lines as layout takes them: a copy of at most FONT_TEXT_MAX
// characters in `buffer`, split at line breaks into `lines`; their count.
int32_t splitLines(const char* text, char (&buffer)[FONT_TEXT_MAX + 1], const char* (&lines)[FONT_LINES_MAX]) {
  const size_t kept = strnlen(text, FONT_TEXT_MAX);
  std::memcpy(buffer, text, kept);
  buffer[kept] = 0;
  int32_t count = 0;
  for (const char* p = buffer; p && count < FONT_LINES_MAX; p = std::strchr(p, '\n')) {
    if (count) ++p;
    lines[count++] = p;
  }
  return count;
}

// The line as layout draws it, shortened with "..." when the flags ask for
// it and it does not fit (into `shortened`), and its width.
const char* lineAsLaidOut(const fontFONT* font, const char* line, const fontRECT* rect, uint32_t flags,
                          char (&shortened)[FONT_LINE_BUFFER], int32_t* lineWidth) {
  // Positions are wide: rectangles, offsets and sizes are the caller's.
  const int64_t width = int64_t{rect->right} - rect->left;
  *lineWidth = fontGetTextWidth(font, line, flags);
  if (!(flags & FONT_SHORTEN) || !hasGlyph(font, '.') || *lineWidth < width) return line;
  const auto length = static_cast<int32_t>(std::strcspn(line, "\n"));
  shortenLine(font, line, length, width, flags, shortened);
  *lineWidth = fontGetTextWidth(font, shortened, flags);
  return shortened;
}

// A line's extent laid out from x as layoutLine advances, nothing clipped:
// its last pixel column (x - 1 for a line of nothing that takes room) and
// the rows of its glyph box that its glyphs ink (top above bottom: none).
struct LineInk {
  int64_t end;
  int32_t top, bottom;
};
LineInk lineInk(const fontFONT* font, const char* line, int64_t x, uint32_t flags) {
  const int32_t spacing = fontGetSpacing(font, flags);
  LineInk ink{x - 1, font->glyphHeight, -1};
  for (const char* p = line; *p && *p != '\n'; ++p) {
    const auto c = static_cast<uint8_t>(*p);
    const int32_t width = fontGetCharWidth(font, c, flags);
    if (width <= 0) continue;
    const fontGLYPH* g = c == ' ' ? nullptr : glyphFor(font, c);
    if (g && g->inkTop <= g->inkBottom) {
      ink.top = std::min<int32_t>(ink.top, g->inkTop);
      ink.bottom = std::max<int32_t>(ink.bottom, g->inkBottom);
    }
    ink.end = x + width - 1;
    x += width + spacing;
  }
  return ink;
}

void setPageMaterial(txmTEXTURE* texture) {
  rendMATERIAL m{};
  m.flags = RENDM_NO_DRIVER_XFORM | RENDM_BLEND | RENDM_ALPHA;
  m.textureCount = 1;
  m.textures[0] = texture;
  m.roles[0] = TXM_ROLE_BASE;
  rendSetMaterial(&m);
}

// The quad's corners from the top left, counter-clockwise on screen.
void quadCorners(const fontGLYPHQUAD& q, const fontFONT* font, rendVERTEX v[4]) {
  const float tu = font->texelWidth[q.page], tv = font->texelHeight[q.page];
  const float ul = q.texLeft * tu, ur = (q.texRight + 1) * tu;
  const float vt = q.texTop * tv, vb = (q.texBottom + 1) * tv;
  // Pixel centres lie on whole coordinates: the quad covers its pixels whole.
  const float l = q.left - 0.5f, t = q.top - 0.5f, r = q.right + 0.5f, b = q.bottom + 0.5f;
  const float corners[4][4] = {{l, t, ul, vt}, {l, b, ul, vb}, {r, b, ur, vb}, {r, t, ur, vt}};
  // The words past the first coordinate set stay zero in g_vertices.
  for (int i = 0; i < 4; ++i)
    rendPlaceScreenVertex(&v[i], corners[i][0], corners[i][1], q.color, corners[i][2], corners[i][3]);
}

// The laid-out quads' corners into g_vertices and their page runs in order;
// the number of runs.
int32_t buildRuns(const fontGLYPHQUAD* quads, int32_t n, const fontFONT* font, Run* runs) {
  int32_t count = 0, first = 0;
  while (first < n) {
    txmTEXTURE* texture = quads[first].texture;
    int32_t end = first;
    for (; end < n && quads[end].texture == texture; ++end) quadCorners(quads[end], font, &g_vertices[4 * end]);
    runs[count++] = Run{texture, first, end - first};
    first = end;
  }
  return count;
}

// Each run under its page's material, handed over in one go, with the
// font's own linear-filter option while they are drawn; a scaled font's
// glyphs are always filtered (nearest texels would drop whole columns).
void drawRuns(const rendVERTEX* vertices, const Run* runs, int32_t count, const fontFONT* font) {
  const int saved = rhwGetRenderFlags(RHW_OPT_LINEAR) ? 1 : 0;
  const int linear = (font->id & 1) || font->scale != 1.0f ? 1 : 0;
  // Setting the option it already has changes nothing.
  const bool change = saved != linear;
  if (change) rhwSetRenderFlags(RHW_OPT_LINEAR, linear);
  for (int32_t i = 0; i < count; ++i) {
    setPageMaterial(runs[i].texture);
    rendRenderScreenQuads(runs[i].count, &vertices[4 * runs[i].first], nullptr);
  }
  if (change) rhwSetRenderFlags(RHW_OPT_LINEAR, saved);
}

fontRECT toPixelRect(const r2dRECT& r) {
  return fontRECT{pixels(r.left), pixels(r.top), pixels(r.right), pixels(r.bottom)};
}

FontShape shapeOf(const fontFONT* f) {
  FontShape s{};
  s.scale = f->scale;
  s.propSpacing = f->propSpacing;
  s.fixedSpacing = f->fixedSpacing;
  s.lineGap = f->lineGap;
  s.propBlank = f->propBlank;
  s.fixedWidth = f->fixedWidth;
  s.glyphHeight = f->glyphHeight;
  s.defaultChar = f->defaultChar;
  for (int32_t i = 0; i < FONT_PAGES; ++i) {
    s.textures[i] = f->textures[i];
    s.texelWidth[i] = f->texelWidth[i];
    s.texelHeight[i] = f->texelHeight[i];
  }
  return s;
}

bool sameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// The kept shape against the font as it is now, field by field as shapeOf
// takes them, floats by their bits (as the whole record compared).
bool sameShape(const FontShape& s, const fontFONT* f) {
  if (!sameBits(s.scale, f->scale) || s.propSpacing != f->propSpacing || s.fixedSpacing != f->fixedSpacing ||
      s.lineGap != f->lineGap || s.propBlank != f->propBlank || s.fixedWidth != f->fixedWidth ||
      s.glyphHeight != f->glyphHeight || s.defaultChar != f->defaultChar)
    return false;
  for (int32_t i = 0; i < FONT_PAGES; ++i)
    if (s.textures[i] != f->textures[i] || !sameBits(s.texelWidth[i], f->texelWidth[i]) ||
        !sameBits(s.texelHeight[i], f->texelHeight[i]))
      return false;
  return true;
}

uint64_t mix(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001B3ull; }

uint64_t hashOf(const fontTEXT& t, size_t length) {
  uint64_t h = 0xCBF29CE484222325ull;
  // Eight characters a step, the rest one by one.
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t word;
    std::memcpy(&word, t.text + i, 8);
    h = mix(h, word);
  }
  for (; i < length; ++i) h = mix(h, static_cast<uint8_t>(t.text[i]));
  h = mix(h, length);
  h = mix(h, reinterpret_cast<uintptr_t>(t.font));
  h = mix(h, static_cast<uint32_t>(t.rect.left) ^ (uint64_t{static_cast<uint32_t>(t.rect.top)} << 32));
  h = mix(h, static_cast<uint32_t>(t.rect.right) ^ (uint64_t{static_cast<uint32_t>(t.rect.bottom)} << 32));
  h = mix(h, t.flags ^ (uint64_t{t.color} << 32));
  h = mix(h, static_cast<uint32_t>(t.x) ^ (uint64_t{static_cast<uint32_t>(t.y)} << 32));
  return h ^ (h >> 29);
}

// The kept record against the text, every input compared (the hash only
// picks the record).
bool sameText(const KeptText& k, const fontTEXT& t, size_t length) {
  return k.font == t.font && k.flags == t.flags && k.color == t.color && k.x == t.x && k.y == t.y &&
         k.rect.left == t.rect.left && k.rect.top == t.rect.top && k.rect.right == t.rect.right &&
         k.rect.bottom == t.rect.bottom && k.length == length && std::memcmp(k.text, t.text, length) == 0 &&
         sameShape(k.shape, t.font);
}

// A text of one colour and of a kept length; its length in `length`.
bool keepable(const fontTEXT& t, size_t* length) {
  if (!t.font || !t.text || (t.colors && t.colorCount > 0)) return false;
  *length = strnlen(t.text, kKeptTextMax + 1);
  return *length <= kKeptTextMax;
}

void keep(uint32_t set, uint32_t way, uint64_t hash, const fontTEXT& t, size_t length, const Run* runs,
          int32_t runCount, int32_t quads) {
  KeptSet& s = g_keptSets[set];
  s.used[way] = true;
  s.hash[way] = hash;
  s.lastUse[way] = ++g_uses;
  KeptText& k = g_kept[set][way];
  k.font = t.font;
  k.shape = shapeOf(t.font);
  k.rect = t.rect;
  k.flags = t.flags;
  k.color = t.color;
  k.x = t.x;
  k.y = t.y;
  k.length = static_cast<uint32_t>(length);
  std::memcpy(k.text, t.text, length);
  k.vertices.assign(g_vertices, g_vertices + 4 * quads);
  k.runs.assign(runs, runs + runCount);
}

// Fonts changed through the calls: nothing kept may stand for them now.
void forgetKept() {
  for (KeptSet& set : g_keptSets)
    for (bool& used : set.used) used = false;
}

// True when the key was laid out lately; notes it otherwise.
bool seenBefore(uint64_t hash) {
  uint64_t& seen = g_seen[hash % kSeenKeys];
  if (seen == hash) return true;
  seen = hash;
  return false;
}

// What a text's characters lay out as, worked out once for its measuring
// and its layout: the width fontGetCharWidth gives and the glyph drawn.
struct CharWidths {
  int32_t spacing, blank, fixed;
  bool proportional;
};

CharWidths charWidthsOf(const fontFONT* font, uint32_t flags) {
  return CharWidths{fontGetSpacing(font, flags), fontGetSpaceWidth(font, flags), fontGetFixedWidth(font),
                    (flags & FONT_PROPORTIONAL) != 0};
}

// fontGetCharWidth's width for a character neither the end nor a line break.
int32_t charWidth(const fontFONT* font, const CharWidths& w, uint8_t c, const fontGLYPH** glyph) {
  if (c == 10 || c == 13) {
    *glyph = nullptr;
    return FONT_LINE_BREAK;
  }
  const fontGLYPH* g = c == ' ' ? nullptr : glyphFor(font, c);
  *glyph = g;
  if (!g) return w.blank;
  if (!w.proportional) return w.fixed;
  return scaledSize(g->width * font->scale);
}

// Texts of one line up to this many characters take the one-line layout.
constexpr size_t kOneLineMax = 64;

// The layout of a text of one short line that needs no shortening, as the
// line-by-line layout lays it out, with each character's glyph and width
// looked up once and no copy of the text; false (nothing laid out) for any
// other text.
bool layoutOneLine(Layout& L, const char* text, int32_t x, int32_t y) {
  const fontFONT* font = L.font;
  const CharWidths w = charWidthsOf(font, L.flags);
  int32_t widths[kOneLineMax];
  const fontGLYPH* glyphs[kOneLineMax];
  size_t n = 0;
  // The line's width as fontGetTextWidth measures it: up to the first line break.
  int64_t total = 0;
  bool measuring = true;
  for (; text[n]; ++n) {
    if (n == kOneLineMax || text[n] == '\n') return false;
    widths[n] = charWidth(font, w, static_cast<uint8_t>(text[n]), &glyphs[n]);
    if (widths[n] < 0) measuring = false;
    if (measuring) total += (n ? w.spacing : 0) + widths[n];
  }
  const auto lineWidth = static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
  if ((L.flags & FONT_SHORTEN) && hasGlyph(font, '.') && lineWidth >= int64_t{L.rect.right} - L.rect.left)
    return false;
  if (lineWidth <= 0) return true;
  const int64_t py = blockTop(L, 1, y);
  int64_t px = lineLeft(L, lineWidth, x);
  for (size_t i = 0; i < n && px <= L.rect.right; ++i)
    if (!layoutChar(L, glyphs[i], widths[i], w.spacing, px, py)) break;
  return true;
}

}  // namespace

// ---- Public functions: fonts and pages ----------------------------------------------

fontFONT* fontCreate(int32_t id, const char* name, int32_t propSpacing, int32_t fixedSpacing, int32_t lineGap,
                     int32_t propBlank, int32_t fixedWidth, int32_t cellHeight, int32_t innerRow1,
                     int32_t innerRow2, int32_t topRow, int32_t secondTopRow, int32_t lowerInnerRow,
                     int32_t bottomRow) {
  if (!name) return nullptr;
  // Cells are counted by dividing the page by the cell size.
  if (fixedWidth <= 0 || fixedWidth > INT16_MAX || cellHeight <= 0 || cellHeight > UINT16_MAX) return nullptr;
  if (topRow < 0 || secondTopRow < 0 || bottomRow > cellHeight - 1 || lowerInnerRow > bottomRow ||
      innerRow1 > lowerInnerRow || innerRow2 > lowerInnerRow || topRow > innerRow1 || secondTopRow > innerRow2)
    return nullptr;
  auto* f = static_cast<fontFONT*>(vekCalloc(1, sizeof(fontFONT)));
  if (!f) return nullptr;
  f->id = id;
  std::snprintf(f->name, sizeof f->name, "%s", name);
  f->scale = 1.0f;
  f->propSpacing = propSpacing;
  f->fixedSpacing = fixedSpacing;
  f->lineGap = lineGap;
  f->propBlank = propBlank;
  f->fixedWidth = static_cast<int16_t>(fixedWidth);
  f->cellHeight = static_cast<uint16_t>(cellHeight);
  f->topRow = static_cast<uint16_t>(topRow);
  f->secondTopRow = static_cast<uint16_t>(secondTopRow);
  f->innerRow1 = static_cast<uint16_t>(innerRow1);
  f->innerRow2 = static_cast<uint16_t>(innerRow2);
  f->lowerInnerRow = static_cast<uint16_t>(lowerInnerRow);
  f->bottomRow = static_cast<uint16_t>(bottomRow);
  for (fontGLYPH& g : f->glyphs) g.page = -1;
  f->glyphHeight = static_cast<int16_t>(bottomRow - topRow + 1);
  f->secondHeight = static_cast<int16_t>(bottomRow - secondTopRow + 1);
  return f;
}

void fontDestroy(fontFONT* font) {
  if (!font) return;
  forgetKept();
  for (int32_t i = 0; i < FONT_PAGES; ++i)
    if (font->pictures[i]) closePage(font, i);
  vekFree(font);
}

int fontLoadPage(fontFONT* font, const char* name, const char* chars, int shared) {
  if (!font || !name || !*name || !chars || !*chars) return 0;
  int32_t page = 0;
  while (page < FONT_PAGES && font->pictures[page]) ++page;
  if (page == FONT_PAGES) return 0;
  pxaPICTURE* picture = nullptr;
  txmTEXTURE* texture = nullptr;
  if (!openPage(name, shared, &picture, &texture)) return 0;
  forgetKept();
  font->pictures[page] = picture;
  font->textures[page] = texture;
  font->shared[page] = shared ? 1 : 0;
  const uint32_t width = picture->header.width, height = picture->header.height;
  const int32_t cellsPerRow = width > kPageSideMax ? 0 : static_cast<int32_t>(width) / font->fixedWidth;
  const int32_t rows = height > kPageSideMax ? 0 : static_cast<int32_t>(height) / font->cellHeight;
  if (cellsPerRow * rows == 0) {
    closePage(font, page);
    return 0;
  }
  measurePage(font, page, chars, cellsPerRow, cellsPerRow * rows);
  font->texelWidth[page] = 1.0f / static_cast<float>(width);
  font->texelHeight[page] = 1.0f / static_cast<float>(height);
  font->halfTexelU[page] = 0.5f / static_cast<float>(width);
  font->halfTexelV[page] = 0.5f / static_cast<float>(height);
  return 1;
}

int fontCheckTextures(const fontFONT* font) {
  if (!font) return 0;
  for (int32_t i = 0; i < FONT_PAGES; ++i)
    if (font->pictures[i] && !(font->textures[i]->flags & TXM_SF_IN_VIDEO)) return 0;
  return 1;
}

void fontSetDefaultChar(fontFONT* font, int32_t ch) {
  if (!font) return;
  const auto c = static_cast<uint8_t>(ch);
  forgetKept();
  font->defaultChar = static_cast<int16_t>(hasGlyph(font, c) ? c : 0);
}

// ---- Public functions: measuring ---------------------------------------------------------

int32_t fontGetSpacing(const fontFONT* font, uint32_t flags) {
  if (!font) return 0;
  return scaledSize(((flags & FONT_PROPORTIONAL) ? font->propSpacing : font->fixedSpacing) * font->scale);
}

int32_t fontGetSpaceWidth(const fontFONT* font, uint32_t flags) {
  if (!font) return 0;
  return scaledSize(((flags & FONT_PROPORTIONAL) ? font->propBlank : font->fixedWidth) * font->scale);
}

int32_t fontGetHeight(const fontFONT* font) { return font ? scaledSize(font->glyphHeight * font->scale) : 0; }

int32_t fontGetFixedWidth(const fontFONT* font) { return font ? scaledSize(font->fixedWidth * font->scale) : 0; }

int32_t fontGetCharWidth(const fontFONT* font, int32_t ch, uint32_t flags) {
  const auto c = static_cast<uint8_t>(ch);
  if (c == 0) return FONT_END_OF_TEXT;
  if (c == 10 || c == 13) return FONT_LINE_BREAK;
  if (!font) return 0;
  const fontGLYPH* g = c == ' ' ? nullptr : glyphFor(font, c);
  if (!g) return fontGetSpaceWidth(font, flags);
  if (!(flags & FONT_PROPORTIONAL)) return fontGetFixedWidth(font);
  return scaledSize(g->width * font->scale);
}

int32_t fontGetTextWidth(const fontFONT* font, const char* text, uint32_t flags) {
  return fontGetTextWidthN(font, text, INT32_MAX, flags);
}

int32_t fontGetTextWidthN(const fontFONT* font, const char* text, int32_t n, uint32_t flags) {
  if (!font || !text) return 0;
  const int32_t spacing = fontGetSpacing(font, flags);
  int64_t total = 0;  // wide: spacings are the caller's and may be large
  for (int32_t i = 0; i < n; ++i) {
    const int32_t w = fontGetCharWidth(font, static_cast<uint8_t>(text[i]), flags);
    if (w < 0) break;
    total += (i ? spacing : 0) + w;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}

// ---- Public functions: layout and drawing ------------------------------------------------

int fontLayoutText(const fontFONT* font, const char* text, const fontRECT* rect, uint32_t flags, uint32_t color,
                   int32_t colorCount, const uint32_t* colors, fontGLYPHQUAD* quads, int32_t capacity,
                   int32_t* count, int32_t x, int32_t y) {
  if (count) *count = 0;
  if (!font || !text || !rect || !quads || !count || capacity <= 0 || !hasPages(font) || !*text) return 0;
  Layout L{font,   scaledSize(font->glyphHeight * font->scale),
           *rect,  flags,
           color,  colorCount,
           colors, 0,
           quads,  capacity,
           0};
  if (layoutOneLine(L, text, x, y)) {
    *count = L.count;
    return 1;
  }
  return _fontLayoutTextLines(font, text, rect, flags, color, colorCount, colors, quads, capacity, count, x, y);
}

int _fontLayoutTextLines(const fontFONT* font, const char* text, const fontRECT* rect, uint32_t flags,
                         uint32_t color, int32_t colorCount, const uint32_t* colors, fontGLYPHQUAD* quads,
                         int32_t capacity, int32_t* count, int32_t x, int32_t y) {
  if (count) *count = 0;
  if (!font || !text || !rect || !quads || !count || capacity <= 0 || !hasPages(font) || !*text) return 0;
  char buffer[FONT_TEXT_MAX + 1];
  const char* lines[FONT_LINES_MAX];
  const int32_t lineCount = splitLines(text, buffer, lines);

  Layout L{font,   scaledSize(font->glyphHeight * font->scale),
           *rect,  flags,
           color,  colorCount,
           colors, 0,
           quads,  capacity,
           0};
  int64_t py = blockTop(L, lineCount, y);
  const int32_t step = scaledSize((static_cast<float>(font->lineGap) + font->glyphHeight) * font->scale);
  char shortened[FONT_LINE_BUFFER];
  bool room = true;
  for (int32_t i = 0; i < lineCount && room; ++i) {
    if (i) ++L.colorIndex;  // the line break takes a colour too
    int32_t lineWidth = 0;
    const char* line = lineAsLaidOut(font, lines[i], rect, flags, shortened, &lineWidth);
    if (lineWidth > 0) room = layoutLine(L, line, lineLeft(L, lineWidth, x), py);
    py += step;
    if (py > rect->bottom) break;
  }
  *count = L.count;
  return 1;
}

int fontTextExtent(const fontFONT* font, const char* text, const fontRECT* rect, uint32_t flags, int32_t x,
                   int32_t y, fontRECT* extent) {
  if (!font || !text || !rect || !extent || !hasPages(font) || !*text) return 0;
  char buffer[FONT_TEXT_MAX + 1];
  const char* lines[FONT_LINES_MAX];
  const int32_t lineCount = splitLines(text, buffer, lines);
  const Layout L{font, scaledSize(font->glyphHeight * font->scale), *rect, flags, 0, 0, nullptr, 0, nullptr, 0, 0};
  const int64_t top = blockTop(L, lineCount, y);
  const int32_t step = scaledSize((static_cast<float>(font->lineGap) + font->glyphHeight) * font->scale);
  int64_t left = INT64_MAX, right = INT64_MIN, inkTop = INT64_MAX, inkBottom = INT64_MIN;
  char shortened[FONT_LINE_BUFFER];
  for (int32_t i = 0; i < lineCount; ++i) {
    int32_t lineWidth = 0;
    const char* line = lineAsLaidOut(font, lines[i], rect, flags, shortened, &lineWidth);
    if (lineWidth <= 0) continue;
    const int64_t from = lineLeft(L, lineWidth, x);
    const LineInk ink = lineInk(font, line, from, flags);
    left = std::min(left, from);
    right = std::max(right, ink.end);
    if (ink.top > ink.bottom) continue;
    // Scaled rows, as the glyph quads scale them.
    const int64_t lineTop = top + int64_t{i} * step;
    inkTop = std::min(inkTop, lineTop + scaledSize(ink.top * font->scale));
    inkBottom = std::max(inkBottom, lineTop + std::min(scaledSize((ink.bottom + 1) * font->scale), L.height) - 1);
  }
  if (left > right) return 0;
  // Without ink, the lines' whole height.
  if (inkTop > inkBottom) {
    inkTop = top;
    inkBottom = top + int64_t{lineCount - 1} * step + L.height - 1;
  }
  const auto held = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  *extent = fontRECT{held(left), held(inkTop), held(right), held(inkBottom)};
  return 1;
}

void fontSetDrawHook(fontDRAWHOOK hook, void* user) {
  g_drawHook = hook;
  g_drawHookUser = user;
}

int fontDrawTextPix(const fontTEXT* t) {
  if (t && t->font && t->text && !*t->text) return 1;
  if (!t) return 0;
  if (g_drawHook && t->font && t->text) g_drawHook(t, g_drawHookUser);
  // A text drawn again with the same font, rectangle, flags and colour draws
  // the corners it had.
  bool keepIt = false;
  uint32_t set = 0, way = 0;
  uint64_t hash = 0;
  size_t length = 0;
  if (keepable(*t, &length)) {
    hash = hashOf(*t, length);
    set = static_cast<uint32_t>(hash % kKeptSets);
    KeptSet& s = g_keptSets[set];
    for (uint32_t w = 0; w < kKeptWays; ++w) {
      if (s.used[w] && s.hash[w] == hash && sameText(g_kept[set][w], *t, length)) {
        s.lastUse[w] = ++g_uses;
        const KeptText& k = g_kept[set][w];
        if (k.runs.empty()) return 0;
        drawRuns(k.vertices.data(), k.runs.data(), static_cast<int32_t>(k.runs.size()), t->font);
        return 1;
      }
      if (!s.used[w] || (s.used[way] && s.lastUse[w] < s.lastUse[way])) way = w;
    }
    keepIt = seenBefore(hash);
  }
  int32_t n = 0;
  if (!fontLayoutText(t->font, t->text, &t->rect, t->flags, t->color, t->colorCount, t->colors, g_quads,
                      FONT_DRAW_QUADS, &n, t->x, t->y))
    return 0;
  if (n == 0) {
    if (keepIt) keep(set, way, hash, *t, length, nullptr, 0, 0);
    return 0;
  }
  Run runs[FONT_DRAW_QUADS];
  const int32_t runCount = buildRuns(g_quads, n, t->font, runs);
  drawRuns(g_vertices, runs, runCount, t->font);
  if (keepIt && n <= kKeptQuadsMax) keep(set, way, hash, *t, length, runs, runCount, n);
  return 1;
}

int fontDrawText(fontFONT* font, const char* text, const r2dRECT* rect, uint32_t flags, uint32_t color) {
  return fontDrawTextEx(font, text, rect, flags, color, 0.0f, 0.0f);
}

int fontDrawTextEx(fontFONT* font, const char* text, const r2dRECT* rect, uint32_t flags, uint32_t color, float x,
                   float y) {
  if (!rect) return 0;
  const fontTEXT t{font, text, toPixelRect(*rect), flags, color, 0, nullptr, pixels(x), pixels(y)};
  return fontDrawTextPix(&t);
}

int fontDrawTextClip(fontFONT* font, const char* text, const r2dRECT* rect, uint32_t flags, uint32_t color,
                     int32_t colorCount, const uint32_t* colors) {
  if (!rect) return 0;
  const fontTEXT t{font, text, toPixelRect(*rect), flags, color, colorCount, colors, 0, 0};
  return fontDrawTextPix(&t);
}
