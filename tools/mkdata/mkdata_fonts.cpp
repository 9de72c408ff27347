// The interface's font data of the demo set: the small and large text fonts'
// pages with their character lists in the language's own folder, the cockpit
// digits and the menu cursor as textures, and the texture nodes that put the
// digits, the cursor and the system font page into the texture manager at
// start-up (added to the main database written before).
#include <string>

#include "core/dataio/files/tiofiles.h"
#include "game/gamedata.h"
#include "modeldb/mod.h"
#include "modeldb/pictures/pxa.h"
#include "platform/fontraster/fontraster.h"
#include "race/race.h"
#include "race/world/world.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/mkdata_local.h"

// ---- types -----------------------------------------------------------------

namespace {

struct TextFont {
  const char* stem;
  int32_t pixels;    // FreeType em height
  int32_t emWidth;   // FreeType em width, 0: as high
  int32_t baseline;  // row within a cell
};

// ---- state -----------------------------------------------------------------

// The small font's glyphs fill the whole cell height; the large font's lie
// in rows 5..25 of theirs. The small font's ink takes rows 8..23: a text set
// at the top of a row of its line step (the cell less its line gap of 5) or
// at the bottom of a 20-row one keeps its ascenders and descenders. It is
// set a little narrower than the face: the cockpit's standings give a gap
// ("+0:00.79") a column of 70 pixels, which must hold it clear of the
// panel's frame.
constexpr TextFont kTextFonts[] = {
    {DROVAK_FONT_SMALL_STEM, 16, 15, 21},
    {DROVAK_FONT_LARGE_STEM, 19, 0, 20},
};
// The cockpit digits are drawn with a spacing of -4 pixels between their
// measured inks, and with a fixed advance of 17 over 32-pixel cells: tall
// narrow bold digits (14 or 15 pixels across) with a dark rim of 4 pixels,
// whose rims overlap and whose strokes stay apart either way, each in the
// middle of its cell, where a fixed advance centres it. The glyph rows are
// 16..55, the rim included.
constexpr int32_t kDigitsPixels = 40, kDigitsEmWidth = 22;
constexpr int32_t kDigitsBaseline = 50;
constexpr int32_t kDigitsRim = 4;

// The game's texture bit of a 'GLTX' node (usrState) that loads it with the
// first textures of the start-up, mask 64. A node's own picture stays in
// memory after the upload, where the fonts read it.
constexpr uint32_t kGltxFirstLoad = 0x8;

constexpr int32_t kFirstChar = 32, kLastChar = 126;
constexpr int32_t kCellsPerPage = DEMO_TEXT_FONT_COLUMNS * DEMO_TEXT_FONT_ROWS;
static_assert(DEMO_TEXT_FONT_PAGES * kCellsPerPage >= kLastChar - kFirstChar + 2);  // and the euro sign

// ---- internal functions ----------------------------------------------------

// An arrow with its tip at the top left: a head (a triangle whose upper
// edge runs down the left side) and a tail slanting down to the right.
bool inArrow(float u, float v) {
  const bool head = u >= 0.0f && v >= u && v <= 0.75f - 0.3636f * u;
  const float du = u - 0.2f, dv = v - 0.55f;
  const float along = du * 0.447f + dv * 0.894f, across = du * 0.894f - dv * 0.447f;
  const bool tail = along >= 0.0f && along <= 0.42f && across >= -0.07f && across <= 0.07f;
  return head || tail;
}

pxaPICTURE* makeCursor() {
  pxaHEADER h{};
  h.width = h.height = static_cast<uint32_t>(DEMO_CURSOR_SIZE);
  h.mipCount = 1;
  h.dataOffset = PXA_HEADER_SIZE;
  pxaHeaderApplyFormat(&h, PXA_FMT_ARGB8888);
  pxaPICTURE* p = pxaCreateImage(&h);
  if (!p) return nullptr;
  const float n = static_cast<float>(DEMO_CURSOR_SIZE);
  const auto inside = [n](int32_t x, int32_t y) { return inArrow((x + 0.5f) / n, (y + 0.5f) / n); };
  for (int32_t y = 0; y < DEMO_CURSOR_SIZE; ++y)
    for (int32_t x = 0; x < DEMO_CURSOR_SIZE; ++x) {
      const bool in = inside(x, y);
      const bool rim = in && !(inside(x - 1, y) && inside(x + 1, y) && inside(x, y - 1) && inside(x, y + 1));
      const float c = rim ? 0.0f : 1.0f;
      const imPIXEL px{c, c, c, in ? 1.0f : 0.0f, 0};
      pxaSetImPixel(p, x, y, 0, &px);
    }
  return p;
}

bool writeTextFont(const std::string& dir, const TextFont& font) {
  const fontRasterCells cells{DEMO_TEXT_FONT_CELL_W, DEMO_TEXT_FONT_CELL_H, DEMO_TEXT_FONT_COLUMNS,
                              DEMO_TEXT_FONT_ROWS,   font.baseline,         font.emWidth};
  for (int32_t n = 0; n < DEMO_TEXT_FONT_PAGES; ++n) {
    const std::string page = demoTextFontPage(font.stem, n), chars = demoTextFontChars(n);
    if (!mkdata::writeGlyphPage(dir, page, {DEMO_FONT_TTF, font.pixels}, chars, cells)) return false;
    const std::string list = dir + "/" + page + "." DROVAK_FONT_LIST_EXT;
    if (tiobSaveMemory(list.c_str(), chars.data(), static_cast<int>(chars.size())) != 1)
      return mkdata::fail("cannot write " + list);
  }
  return true;
}

// The texture nodes go beside the database's other nodes, below its root,
// each with a copy of its picture from the textures folder: the game then
// finds them without any texture path.
bool addTextureNodes(const std::string& out) {
  const std::string path = mkdata::join(mkdata::join(out, DEMO_MODEL_DIR), DEMO_MAIN_DB);
  modOBJECT* root = modbLoadPath(path.c_str());
  if (!root) return mkdata::fail("cannot read " + path);
  const struct {
    const char* name;
    bool fontPage;
  } nodes[] = {{DROVAK_FONT_DIGITS_PAGE, true},
               {DEMO_FONT_PAGE, true},
               {DROVAK_CURSOR_TEXTURE, false},
               // What the engine's effect classes ask for by name when the application starts.
               {DEMO_TEX_SHADOW_CHAR, false},
               {DEMO_TEX_SHADOW_WHITE, false},
               {DEMO_TEX_SHADOW_WHITE_INV, false},
               {DEMO_TEX_PARTICLE, false},
               {DEMO_TEX_SUN, false},
               {DEMO_TEX_FLARE1, false},
               {DEMO_TEX_FLARE2, false},
               {DEMO_TEX_FLARE3, false},
               {DEMO_TEX_SHINE, false},
               {DEMO_TEX_DETAIL, false},
               {DEMO_TEX_DETAIL "2", false},
               {DEMO_TEX_DETAIL "3", false},
               {DEMO_TEX_DETAIL "4", false},
               {DEMO_TEX_DETAIL "5", false},
               {DEMO_TEX_DETAIL "6", false}};
  const auto add = [&](const char* name, bool fontPage) {
    modOBJECT* node = modCreate(MOD_GLBTEXTURE);
    if (!node) return false;
    modSetName(node, name);
    modAttach(node, root);
    if (fontPage) node->usrState |= kGltxFirstLoad;
    const std::string file = mkdata::join(mkdata::join(out, DEMO_TEXTURE_DIR), name) + ".pxa";
    auto* texture = reinterpret_cast<modGLBTEXTURE*>(node);
    return (texture->picture = pxaLoadPicture(file.c_str())) != nullptr;
  };
  bool ok = true;
  for (const auto& n : nodes) ok = ok && add(n.name, n.fontPage);
  // The checkpoint arrows' frames are asked for at application start too.
  for (int32_t f = 1; f <= ACP_FRAMES; ++f)
    for (const char* pattern : {ACP_TEXTURE_COMMON, ACP_TEXTURE_CUSTOM})
      ok = ok && add(demoArrowTexture(pattern, f).c_str(), false);
  ok = ok && mkdata::writeQV(path, root);
  modDestroy(root);
  return ok ? true : mkdata::fail("cannot add the texture nodes to " + path);
}

}  // namespace

// ---- module functions ------------------------------------------------------

namespace mkdata {

bool writeFonts(const std::string& out) {
  const std::string language = join(join(out, DROVAK_LANGUAGE_DIR), DROVAK_LANGUAGE_DEFAULT);
  if (!makeFolder(language)) return false;
  for (const TextFont& font : kTextFonts)
    if (!writeTextFont(language, font)) return false;
  const std::string textures = join(out, DEMO_TEXTURE_DIR);
  const fontRasterCells digits{DEMO_DIGITS_CELL_W, DEMO_DIGITS_CELL_H, DEMO_DIGITS_COLUMNS,
                               DEMO_DIGITS_ROWS,   kDigitsBaseline,    kDigitsEmWidth};
  return writeGlyphPage(textures, DROVAK_FONT_DIGITS_PAGE, {DEMO_FONT_BOLD_TTF, kDigitsPixels, kDigitsRim},
                        DROVAK_FONT_DIGITS_CHARS, digits) &&
         writePicture(textures, DROVAK_CURSOR_TEXTURE, makeCursor()) && addTextureNodes(out);
}

}  // namespace mkdata

// ---- public functions ------------------------------------------------------

std::string demoTextFontPage(const char* stem, int32_t n) { return std::string(stem) + "_" + std::to_string(n); }

// Page n holds the next kCellsPerPage characters from 32 on; the blank of
// page 0 skips its first cell. The last page ends with the euro sign, which
// money is written with.
std::string demoTextFontChars(int32_t n) {
  std::string chars;
  const int32_t first = kFirstChar + n * kCellsPerPage;
  for (int32_t c = first; c < first + kCellsPerPage && c <= kLastChar; ++c) chars += static_cast<char>(c);
  if (n == DEMO_TEXT_FONT_PAGES - 1) chars += GM_EURO_SIGN;
  return chars;
}
