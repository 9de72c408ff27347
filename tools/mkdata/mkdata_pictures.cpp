// The pictures of the demo set: the textures the engine asks for by name
// (shadows, particle, sun and lens flare, detail, the racer cube map), the
// checkpoint arrows' frames and the level's own, drawn procedurally in
// several pixel formats with their mip levels; and the fonts' glyph pages
// (the system font's here), rendered by FreeType into cells of the
// bitmap-font layout, with a dark rim round the glyphs where asked.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "modeldb/pictures/pxa.h"
#include "platform/fontraster/fontraster.h"
#include "race/race.h"
#include "race/world/world.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/mkdata_local.h"

// ---- types -----------------------------------------------------------------

namespace {

using mkdata::makePicture;
using mkdata::Paint;

struct Texture {
  std::string name;
  int format;
  uint32_t side;
  Paint paint;
};

// ---- internal functions ----------------------------------------------------

imPIXEL rgba(float r, float g, float b, float a) { return {r, g, b, a, 0}; }

// How much of the light a blob shadow takes at its middle.
constexpr float kShadowDensity = 0.6f;
constexpr uint32_t kEuro = 0x20AC;  // the euro sign's code point
// How dark a glyph's rim is at its full width.
constexpr float kRimAlpha = 0.7f;

// The coverage of each cell moved across it so that its ink, with `margin`
// columns each side, lies in the cell's middle (a column further left when
// the spare columns are odd); what then falls outside the cell is cut.
std::vector<uint8_t> centredInCells(const std::vector<uint8_t>& grey, const fontRasterCells& c, int32_t margin) {
  const int32_t width = c.columns * c.cellWidth;
  std::vector<uint8_t> out(grey.size(), 0);
  for (int32_t cell = 0; cell < c.columns * c.rows; ++cell) {
    const int32_t x0 = (cell % c.columns) * c.cellWidth, y0 = (cell / c.columns) * c.cellHeight;
    const auto at = [&](int32_t x, int32_t y) { return static_cast<size_t>(y0 + y) * width + x0 + x; };
    int32_t first = c.cellWidth, last = -1;
    for (int32_t y = 0; y < c.cellHeight; ++y)
      for (int32_t x = 0; x < c.cellWidth; ++x)
        if (grey[at(x, y)]) {
          first = std::min(first, x);
          last = std::max(last, x);
        }
    if (last < 0) continue;
    const int32_t inked = last - first + 1 + 2 * margin;
    const int32_t by = (c.cellWidth - inked) / 2 + margin - first;
    for (int32_t y = 0; y < c.cellHeight; ++y)
      for (int32_t x = 0; x < c.cellWidth; ++x)
        if (x + by >= 0 && x + by < c.cellWidth) out[at(x + by, y)] = grey[at(x, y)];
  }
  return out;
}

// A rim `radius` pixels wide round the glyphs: the strongest coverage within
// a disc of that radius (its edge pixels partly), 0..1, never across cells.
std::vector<float> rimOf(const std::vector<uint8_t>& grey, const fontRasterCells& c, int32_t radius) {
  const int32_t width = c.columns * c.cellWidth, height = c.rows * c.cellHeight;
  std::vector<float> out(grey.size(), 0.0f);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const int32_t cellX = x - x % c.cellWidth, cellY = y - y % c.cellHeight;
      float strongest = 0.0f;
      for (int32_t dy = -radius; dy <= radius; ++dy)
        for (int32_t dx = -radius; dx <= radius; ++dx) {
          const int32_t sx = x + dx, sy = y + dy;
          if (sx < cellX || sy < cellY || sx >= cellX + c.cellWidth || sy >= cellY + c.cellHeight) continue;
          const float reach = std::clamp(
              static_cast<float>(radius) + 0.5f - std::hypot(static_cast<float>(dx), static_cast<float>(dy)), 0.0f,
              1.0f);
          strongest =
              std::max(strongest, reach * static_cast<float>(grey[static_cast<size_t>(sy) * width + sx]) / 255.0f);
        }
      out[static_cast<size_t>(y) * width + x] = strongest;
    }
  return out;
}

// 1 at the centre, 0 from the rim outwards.
float disc(float u, float v) {
  const float du = u - 0.5f, dv = v - 0.5f;
  const float d = 1.0f - std::sqrt(du * du + dv * dv) * 2.0f;
  return d < 0.0f ? 0.0f : d;
}

// A channel value 0..255 as a level that the pixel writer's truncation keeps
// exact in any channel width where the value is representable.
float level8(uint32_t value) { return (static_cast<float>(value) + 0.5f) / 255.0f; }

// Every pixel the ARGB colour `argb`.
Paint flat(uint32_t argb) {
  const imPIXEL px{level8(argb >> 16 & 0xFF), level8(argb >> 8 & 0xFF), level8(argb & 0xFF), level8(argb >> 24),
                   0};
  return [px](float, float) { return px; };
}

// A disc that is 0 on the outer ring of pixels too: projected shadows clamp
// their coordinates, which repeats the rim across the rest of the face.
float blob(float u, float v) {
  const float du = u - 0.5f, dv = v - 0.5f;
  const float d = 1.0f - std::sqrt(du * du + dv * dv) / 0.45f;
  return d < 0.0f ? 0.0f : d;
}

float checker(float u, float v, int n) {
  return ((static_cast<int>(u * n) + static_cast<int>(v * n)) & 1) ? 1.0f : 0.0f;
}

// An arrow pointing down, lowered by `drop` (a share of the picture): a
// shaft over a head, in the ARGB colour on a clear ground.
Paint arrow(float drop, uint32_t argb) {
  const Paint colour = flat(argb);
  return [=](float u, float v) {
    const float x = std::fabs(u - 0.5f), y = v - drop;
    const bool shaft = y >= 0.1f && y < 0.5f && x < 0.12f;
    const bool head = y >= 0.5f && y < 0.85f && x < 0.85f - y;
    return shaft || head ? colour(u, v) : rgba(0, 0, 0, 0);
  };
}

std::vector<Texture> textures() {
  std::vector<Texture> t = {
      // A blob shadow darkens by its colour (the frame times one minus it).
      {DEMO_TEX_SHADOW_CHAR, PXA_FMT_ARGB8888, 16,
       [](float u, float v) {
         const float d = kShadowDensity * blob(u, v);
         return rgba(d, d, d, d);
       }},
      {DEMO_TEX_SHADOW_WHITE, PXA_FMT_ARGB4444, 16, [](float u, float v) { return rgba(1, 1, 1, blob(u, v)); }},
      {DEMO_TEX_SHADOW_WHITE_INV, PXA_FMT_ARGB4444, 16,
       [](float u, float v) { return rgba(1, 1, 1, 1.0f - blob(u, v)); }},
      // A soft rim around an opaque core, where a particle shows its own colour.
      {DEMO_TEX_PARTICLE, PXA_FMT_ARGB8888, 16,
       [](float u, float v) { return rgba(1, 1, 1, disc(u, v) > 0.5f ? 1.0f : disc(u, v) / 0.5f); }},
      {DEMO_TEX_SUN, PXA_FMT_ARGB8888, 16,
       [](float u, float v) {
         imPIXEL px = flat(DEMO_COLOUR_SUN)(u, v);
         px.a = disc(u, v) > 0.3f ? 1.0f : disc(u, v) / 0.3f;
         return px;
       }},
      {DEMO_TEX_FLARE1, PXA_FMT_ARGB1555, 16,
       [](float u, float v) { return rgba(1, 0.8f, 0.4f, disc(u, v) > 0.2f ? 1.0f : 0.0f); }},
      {DEMO_TEX_FLARE2, PXA_FMT_ARGB4444, 16,
       [](float u, float v) { return rgba(0.5f, 0.8f, 1, disc(u, v) * disc(u, v)); }},
      {DEMO_TEX_FLARE3, PXA_FMT_AI88, 16,
       [](float u, float v) {
         const float d = disc(u, v);
         return rgba(1, 1, 1, d > 0.1f && d < 0.3f ? 1.0f : 0.0f);
       }},
      {DEMO_TEX_SHINE, PXA_FMT_ARGB4444, 8, [](float u, float v) { return rgba(1, 1, 1, disc(u, v)); }},
      // The surfaces' textures, flat in their colours, and the ground's light
      // map in flat blocks, so that every pixel of them is known exactly.
      {DEMO_TEX_SAND, PXA_FMT_RGB565, 16, flat(DEMO_COLOUR_GROUND)},
      {DEMO_TEX_LIGHTMAP, PXA_FMT_RGB888, 16,
       [](float u, float v) {
         const auto block = [](float at) { return static_cast<int32_t>(at * DEMO_LIGHTMAP_BLOCKS); };
         const float c = level8(static_cast<uint32_t>(demoLightMapLevel(block(u), block(v))));
         return rgba(c, c, c, 1);
       }},
      {DEMO_TEX_ROCK, PXA_FMT_RGB332, 16, flat(DEMO_COLOUR_WALL)},
      {DEMO_TEX_SEA, PXA_FMT_ARGB8332, 16, flat(DEMO_COLOUR_SEA)},
      {DEMO_TEX_WOOD, PXA_FMT_ARGB4444, 16, flat(DEMO_COLOUR_BOX)},
      {DEMO_TEX_CONCRETE, PXA_FMT_ARGB4444, 16, flat(DEMO_COLOUR_RAMP)},
      {DEMO_TEX_PAINT, PXA_FMT_RGB565, 8, flat(DEMO_COLOUR_PAINT)},
      {DEMO_TEX_SAIL, PXA_FMT_ARGB4444, 8, flat(DEMO_COLOUR_SAIL)},
  };
  // Detail levels 1..6 ("detailer", "detailer2".."detailer6"), finer each.
  for (int32_t d = 1; d <= DEMO_DETAIL_LEVELS; ++d) {
    const std::string name = d == 1 ? std::string(DEMO_TEX_DETAIL) : DEMO_TEX_DETAIL + std::to_string(d);
    const int n = 2 * d;
    t.push_back({name, d % 2 ? PXA_FMT_I8 : PXA_FMT_RGB565, 16, [n](float u, float v) {
                   const float c = 0.5f + 0.25f * checker(u, v, n);
                   return rgba(c, c, c, 1);
                 }});
  }
  // The checkpoint arrows bob down over their three frames.
  for (int32_t f = 1; f <= ACP_FRAMES; ++f) {
    const float drop = 0.05f * static_cast<float>(f - 1);
    t.push_back({demoArrowTexture(ACP_TEXTURE_COMMON, f), PXA_FMT_ARGB4444, 16, arrow(drop, DEMO_COLOUR_ARROW)});
    t.push_back(
        {demoArrowTexture(ACP_TEXTURE_CUSTOM, f), PXA_FMT_ARGB4444, 16, arrow(drop, DEMO_COLOUR_ARROW_START)});
  }
  // The cube map is found by its own name and loaded face by face: the base
  // picture and the faces 1..6, each a tint of its axis.
  t.push_back(
      {DEMO_TEX_CUBE, PXA_FMT_RGB565, 8, [](float, float v) { return rgba(0.5f, 0.7f, 1 - 0.3f * v, 1); }});
  for (int32_t f = 1; f <= DEMO_CUBE_FACES; ++f) {
    const float r = f == 1 || f == 2 ? 1.0f : 0.5f, g = f == 3 || f == 4 ? 1.0f : 0.5f;
    const float b = f >= 5 ? 1.0f : 0.5f;
    t.push_back({std::string(DEMO_TEX_CUBE) + "." + std::to_string(f), PXA_FMT_RGB565, 8,
                 [r, g, b](float, float v) { return rgba(r * (1 - 0.3f * v), g, b, 1); }});
  }
  return t;
}

}  // namespace

// ---- module functions ------------------------------------------------------

namespace mkdata {

Paint flatPaint(uint32_t argb) { return flat(argb); }

// Every level down to 1 x 1, each painted anew so that small levels keep
// their shape.
pxaPICTURE* makePicture(int format, uint32_t side, const Paint& paint) {
  pxaHEADER h{};
  h.width = side;
  h.height = side;
  uint32_t levels = 1;
  while ((side >> levels) > 0 && levels < static_cast<uint32_t>(PXA_LEVELS_MAX)) ++levels;
  h.mipCount = levels;
  h.dataOffset = PXA_HEADER_SIZE;
  pxaHeaderApplyFormat(&h, format);
  pxaPICTURE* p = pxaCreateImage(&h);
  if (!p) return nullptr;
  for (uint32_t l = 0; l < levels; ++l) {
    const int32_t s = static_cast<int32_t>(side >> l);
    for (int32_t y = 0; y < s; ++y)
      for (int32_t x = 0; x < s; ++x) {
        const imPIXEL px = paint((x + 0.5f) / s, (y + 0.5f) / s);
        pxaSetImPixel(p, x, y, static_cast<int32_t>(l), &px);
      }
  }
  return p;
}

bool writeTextures(const std::string& out) {
  const std::string dir = join(out, DEMO_TEXTURE_DIR);
  if (!makeFolder(dir)) return false;
  for (const Texture& t : textures())
    if (!writePicture(dir, t.name, makePicture(t.format, t.side, t.paint))) return false;
  return true;
}

// White glyphs whose alpha is FreeType's coverage on a clear page: the font
// measures ink as any channel off (0, 0, 0, 0). With a rim each glyph gets a
// dark border of that width, which the font measures as ink too, and stands
// in the middle of its cell, as a fixed advance sets it.
bool writeGlyphPage(const std::string& dir, const std::string& name, const GlyphFace& face,
                    const std::string& chars, const fontRasterCells& cells) {
  std::vector<uint8_t> grey;
  std::string error;
  // The bytes are Latin-1 but for the money sign the game writes.
  std::vector<uint32_t> codes;
  for (char c : chars) codes.push_back(c == GM_EURO_SIGN ? kEuro : static_cast<unsigned char>(c));
  if (!fontRasterRenderCodes(face.ttf, face.pixels, codes, cells, &grey, &error))
    return fail("cannot render the font page " + name + " from " + face.ttf + ": " + error);
  const auto width = static_cast<uint32_t>(cells.columns * cells.cellWidth);
  const auto height = static_cast<uint32_t>(cells.rows * cells.cellHeight);
  std::vector<float> rim;
  if (face.rim > 0) {
    grey = centredInCells(grey, cells, face.rim);
    rim = rimOf(grey, cells, face.rim);
  }
  pxaHEADER h{};
  h.width = width;
  h.height = height;
  h.mipCount = 1;
  h.dataOffset = PXA_HEADER_SIZE;
  pxaHeaderApplyFormat(&h, PXA_FMT_ARGB8888);
  pxaPICTURE* p = pxaCreateImage(&h);
  if (p) {
    for (uint32_t y = 0; y < h.height; ++y)
      for (uint32_t x = 0; x < h.width; ++x) {
        const size_t i = static_cast<size_t>(y) * width + x;
        const float a = static_cast<float>(grey[i]) / 255.0f;
        // White over the rim's black.
        const float alpha = rim.empty() ? a : a + (1.0f - a) * rim[i] * kRimAlpha;
        const float c = alpha > 0.0f ? a / alpha : 0.0f;
        const imPIXEL px = alpha > 0.0f ? rgba(c, c, c, alpha) : rgba(0, 0, 0, 0);
        pxaSetImPixel(p, static_cast<int32_t>(x), static_cast<int32_t>(y), 0, &px);
      }
  }
  return writePicture(dir, name, p);
}

bool writeFontPage(const std::string& out) {
  const fontRasterCells cells{DEMO_FONT_CELL, DEMO_FONT_CELL, DEMO_FONT_COLUMNS, DEMO_FONT_ROWS,
                              DEMO_FONT_BASELINE};
  return writeGlyphPage(join(out, DEMO_TEXTURE_DIR), DEMO_FONT_PAGE, {DEMO_FONT_TTF, DEMO_FONT_PIXELS},
                        demoFontChars(), cells);
}

}  // namespace mkdata

// ---- public functions ------------------------------------------------------

const char* demoFontChars() {
  static const std::string chars = [] {
    std::string s;
    for (int c = DEMO_FONT_FIRST_CHAR; c <= DEMO_FONT_LAST_CHAR; ++c) s += static_cast<char>(c);
    return s;
  }();
  return chars.c_str();
}

std::string demoArrowTexture(const char* pattern, int32_t frame) {
  char name[64];
  std::snprintf(name, sizeof name, pattern, static_cast<int>(frame));
  return name;
}
