// The interface's three bitmap fonts: the cockpit digits on the texture
// "cock_num", and a small and a large text font whose pages come from the
// language's own folder, so that each language brings its own glyphs. Built
// with the in-race interface (game event 16) and freed at its teardown.
// Depends on the bitmap fonts, the texture manager (the text pages' textures
// are made here and found in its paths) and the data I/O file search.
#include "game/raceui/gm_raceui_local.h"

#include "core/dataio/files/tiofiles.h"
#include "core/dataio/tfs.h"
#include "engine/font/font.h"
#include "engine/r2d/r2d.h"
#include "engine/txm/txm.h"

#include <cstring>
#include <string>
#include <vector>

// ---- types -----------------------------------------------------------------

namespace {

// fontCreate's values after the id and the name, in its order.
struct FontShape {
  int32_t propSpacing, fixedSpacing, lineGap, propBlank, fixedWidth, cellHeight;
  int32_t innerRow1, innerRow2, topRow, secondTopRow, lowerInnerRow, bottomRow;
};

// ---- state -----------------------------------------------------------------

constexpr int32_t FONT_ID = 0;
constexpr const char* FONT_NAME = "English";
constexpr FontShape kDigits = {-4, -15, 0, 10, 32, 64, 16, 16, 16, 16, 55, 55};
constexpr FontShape kSmall = {1, -16, -5, 6, 25, 28, 0, 0, 0, 0, 20, 27};
constexpr FontShape kLarge = {0, -8, 0, 6, 25, 28, 5, 5, 5, 5, 25, 25};
constexpr int32_t DIGITS_MISSING = '.';
constexpr int32_t TEXT_MISSING = '*';

// A text page's texture: a new slot loaded now from the texture paths, its
// picture kept after the upload (the font reads it), in the group the render
// acquisition loads with mask 64.
constexpr uint32_t PAGE_STATE_FLAGS = 3;
constexpr uint32_t PAGE_GROUP_64 = 0x40;
constexpr uint32_t PAGE_LOAD_FLAGS = TXM_CF_NEW_SLOT | TXM_CF_LOAD_NOW | TXM_LF_KEEP_SOURCE | PAGE_GROUP_64;
static_assert(PAGE_LOAD_FLAGS == 101);

fontFONT* g_fonts[GM_FONT_COUNT] = {};
// The text pages' textures, made here; the fonts only share them.
std::vector<txmTEXTURE*> g_pageTextures;
// The digits page's texture when made here (a database without it), freed
// with the digits font.
txmTEXTURE* g_digitsTexture = nullptr;

// ---- internal functions ----------------------------------------------------

fontFONT* createFont(const FontShape& s) {
  return fontCreate(FONT_ID, FONT_NAME, s.propSpacing, s.fixedSpacing, s.lineGap, s.propBlank, s.fixedWidth,
                    s.cellHeight, s.innerRow1, s.innerRow2, s.topRow, s.secondTopRow, s.lowerInnerRow,
                    s.bottomRow);
}

void freeFont(int32_t kind) {
  fontDestroy(g_fonts[kind]);
  g_fonts[kind] = nullptr;
  if (kind == GM_FONT_DIGITS && g_digitsTexture) {
    txmDestroyTexture(g_digitsTexture);
    g_digitsTexture = nullptr;
  }
}

// After the text fonts that shared them.
void freePageTextures() {
  for (txmTEXTURE* texture : g_pageTextures) txmDestroyTexture(texture);
  g_pageTextures.clear();
}

std::string languageFolder() { return std::string(gmcLanguageFolder()) + "/" + gmcLanguageName(); }

// A page's character list: false when the file is missing; an empty list
// for one too long or empty (the page then fails).
bool readCharList(const std::string& file, std::string* chars) {
  int size = 0;
  char* data = static_cast<char*>(tiobLoadMemory(file.c_str(), &size));
  if (!data) return false;
  chars->clear();
  if (size > 0 && size <= GM_FONT_LIST_MAX) chars->assign(data, strnlen(data, static_cast<size_t>(size)));
  else vekError("Character list %s: %i bytes, at most %i", file.c_str(), size, static_cast<int>(GM_FONT_LIST_MAX));
  vekFree(data);
  return true;
}

// One page of a text font: 1 added or skipped (no character list), 0 failed.
int32_t addTextPage(fontFONT* font, const std::string& folder, const std::string& name) {
  const txmCREATE create{name.c_str(), PAGE_STATE_FLAGS, PAGE_LOAD_FLAGS};
  txmTEXTURE* texture = txmCreateTexture(&create);
  if (!texture) {
    vekError("Can't create the font page %s", name.c_str());
    return 0;
  }
  std::string chars;
  if (!readCharList(folder + "/" + name + "." DROVAK_FONT_LIST_EXT, &chars)) {
    vekWarning("Font page %s has no character list: skipped", name.c_str());
    txmDestroyTexture(texture);
    return 1;
  }
  g_pageTextures.push_back(texture);
  if (!fontLoadPage(font, name.c_str(), chars.c_str(), 1)) {
    vekError("Can't add the font page %s", name.c_str());
    return 0;
  }
  return 1;
}

// Every "<stem>*.pxa" of the language folder, in the order of the search:
// 1, or 0 when there is none or a page fails (a fifth one too).
int32_t addTextPages(fontFONT* font, const char* stem) {
  const std::string folder = languageFolder();
  const std::string mask = folder + "/" + stem + "*.pxa";
  tioFINDDATA found;
  tioFINDSEARCH* search = tioFindFirstFile(mask.c_str(), &found);
  if (!search) {
    vekError("No font pages %s", mask.c_str());
    return 0;
  }
  int32_t ok = 1;
  do {
    if (found.flags & TIO_FA_DIRECTORY) continue;
    ok = addTextPage(font, folder, tfsAddExt(found.name, nullptr));
  } while (ok && tioFindNextFile(search, &found));
  tioFindClose(search);
  return ok;
}

// The database brings the digits texture with its picture; a database
// without it leaves it to the texture paths, like a text page.
void findDigitsTexture() {
  if (txmFind(DROVAK_FONT_DIGITS_PAGE)) return;
  const txmCREATE create{DROVAK_FONT_DIGITS_PAGE, PAGE_STATE_FLAGS, PAGE_LOAD_FLAGS};
  g_digitsTexture = txmCreateTexture(&create);
}

int32_t initDigits() {
  g_fonts[GM_FONT_DIGITS] = createFont(kDigits);
  fontFONT* font = g_fonts[GM_FONT_DIGITS];
  if (!font) return 0;
  findDigitsTexture();
  if (!fontLoadPage(font, DROVAK_FONT_DIGITS_PAGE, DROVAK_FONT_DIGITS_CHARS, 1)) {
    vekError("Can't add the font page %s", DROVAK_FONT_DIGITS_PAGE);
    freeFont(GM_FONT_DIGITS);
    return 0;
  }
  fontSetDefaultChar(font, DIGITS_MISSING);
  return 1;
}

int32_t initText() {
  g_fonts[GM_FONT_SMALL] = createFont(kSmall);
  g_fonts[GM_FONT_LARGE] = createFont(kLarge);
  if (!g_fonts[GM_FONT_SMALL] || !g_fonts[GM_FONT_LARGE]) return 0;
  if (!addTextPages(g_fonts[GM_FONT_SMALL], DROVAK_FONT_SMALL_STEM)) return 0;
  if (!addTextPages(g_fonts[GM_FONT_LARGE], DROVAK_FONT_LARGE_STEM)) return 0;
  fontSetDefaultChar(g_fonts[GM_FONT_SMALL], TEXT_MISSING);
  fontSetDefaultChar(g_fonts[GM_FONT_LARGE], TEXT_MISSING);
  return 1;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmInitFonts() {
  gmTermFonts();  // a second set-up starts afresh
  if (!initDigits()) return 0;
  if (initText()) {
    gmFitFontsToScreen(r2dGetScreenHeight());
    return 1;
  }
  freeFont(GM_FONT_SMALL);
  freeFont(GM_FONT_LARGE);
  freePageTextures();
  return 0;
}

void gmTermFonts() {
  for (int32_t kind = 0; kind < GM_FONT_COUNT; ++kind) freeFont(kind);
  freePageTextures();
}

fontFONT* gmGetFont(int32_t kind) { return kind >= 0 && kind < GM_FONT_COUNT ? g_fonts[kind] : nullptr; }

void gmFitFontsToScreen(int32_t height) {
  const float scale = height > 0 && height < GM_FONT_REF_HEIGHT
                          ? static_cast<float>(height) / static_cast<float>(GM_FONT_REF_HEIGHT)
                          : 1.0f;
  for (fontFONT* font : g_fonts)
    if (font) font->scale = scale;
}
