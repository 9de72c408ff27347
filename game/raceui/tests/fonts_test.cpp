// The interface fonts and the in-race interface instances, in-process over a
// language folder whose pages are written here with the picture writer: the
// text pages' search, skip and limit, the missing-glyph character, the six
// controls and their teardown; then the demo data's pages read by the real
// set-up, and the game program without the text pages failing at stage 93.
#include "game/raceui/gm_raceui_local.h"
#include "game/raceui/gm_raceui_testface.h"

#include "core/dataio/tio.h"
#include "core/framework/vekapp.h"
#include "core/messages/gmp.h"
#include "engine/font/font.h"
#include "engine/r2d/r2d.h"
#include "engine/sscn/sscn.h"
#include "engine/txm/txm.h"
#include "game/config/gm_config_testface.h"
#include "modeldb/mod.h"
#include "modeldb/pictures/pxa.h"
#include "testing/fontpage.h"
#include "testing/framework.h"
#include "testing/runprogram.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using drovak::testing::FontInk;
using drovak::testing::makeFontPage;
using drovak::testing::readText;
using drovak::testing::writeText;

// The text fonts' cell; the digits font's.
constexpr int32_t TEXT_CELL_W = 25, TEXT_CELL_H = 28;
constexpr int32_t DIGITS_CELL_W = 32, DIGITS_CELL_H = 64;

// A page whose cell i is inked in columns 2 .. 2 + i % 7: each character of
// the list has a width of its own within seven neighbours.
pxaPICTURE* page(int32_t cellW, int32_t cellH, int32_t cells) {
  const int32_t columns = 8;
  std::vector<FontInk> ink;
  for (int32_t i = 0; i < cells; ++i) ink.push_back({i, 2, 2 + i % 7});
  const int32_t rows = (cells + columns - 1) / columns;
  return makeFontPage(static_cast<uint32_t>(columns * cellW), static_cast<uint32_t>(rows * cellH), cellW, cellH,
                      ink);
}

// The digits' strokes: texels of the page picture that are white and
// mostly opaque (a glyph's dark rim is not).
bool strokeAt(const fontFONT* font, int32_t page, int32_t x, int32_t y) {
  imPIXEL px{};
  pxaGetImPixel(font->pictures[page], x, y, 0, &px);
  return px.a >= 0.5f && px.r >= 0.8f && px.g >= 0.8f && px.b >= 0.8f;
}

// The first and the last screen column of a laid-out glyph's strokes.
std::pair<int32_t, int32_t> strokeColumns(const fontFONT* font, const fontGLYPHQUAD& q) {
  std::pair<int32_t, int32_t> columns{INT32_MAX, INT32_MIN};
  for (int32_t x = q.texLeft; x <= q.texRight; ++x)
    for (int32_t y = q.texTop; y <= q.texBottom; ++y)
      if (strokeAt(font, q.page, x, y)) {
        columns.first = std::min(columns.first, q.left + x - q.texLeft);
        columns.second = std::max(columns.second, q.left + x - q.texLeft);
      }
  return columns;
}

// Refuses the creation of one class's controls (0 for none).
uint32_t g_refused = 0;
int32_t controlProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  if (message == GMP_CREATE && self->classId == g_refused) return 0;
  return _gmStandInClassProc(message, sender, param, userData, self);
}

class Fonts : public ::testing::Test {
 protected:
  drovak::testing::Framework framework;
  std::string lang_;    // the language folder
  std::string folder_;  // the language's own folder

  void SetUp() override {
    using drovak::testing::Parts;
    ASSERT_TRUE(framework.start({.title = "Drovak",
                                 .parts = Parts::kFramework | Parts::kData | Parts::kMessages,
                                 .messages = {200, 50, 50, 150, 20}}))
        << framework.failure();
    ASSERT_EQ(txmInit(nullptr, 100), 1);
    for (uint32_t c : {GM_CLASS_COCKPIT, GM_CLASS_MINIMAP, GM_CLASS_PROGRESS, GM_CLASS_CHAT}) {
      char id[5];
      ASSERT_TRUE(gmpRegisterClass(c, gmpID2Str(c, id), controlProc, 99));
    }
    g_refused = 0;
    lang_ = drovak::testing::scratchPath(::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(lang_);
    useLanguageFolder(lang_);
    folder_ = lang_ + "/" + gmcLanguageName();
    fs::create_directories(folder_);
    ASSERT_EQ(txmAddPath(folder_.c_str(), GM_TXM_TAG_LANGUAGE), 1);
  }
  void TearDown() override {
    gmTermRaceInterface();
    gmTermFonts();
    framework.stop(drovak::testing::Parts::kMessages);
    txmTerm();
    _gmcResetOptions();
    framework.stop();
  }

  static void useLanguageFolder(const std::string& folder) {
    _gmcResetOptions();
    VEKCommandLine line;
    line.Parse(("-lang " + folder).c_str());
    ASSERT_EQ(_gmcParseCmdLine(&line), 1);
    ASSERT_EQ(gmcLanguageFolder(), folder);
  }
  // <name>.pxa in the language's own folder.
  void writePicture(const std::string& name, pxaPICTURE* p) {
    const std::string file = folder_ + "/" + name + ".pxa";
    const int written = pxaWriteFile(file.c_str(), p);
    pxaDestroyImage(p);
    ASSERT_EQ(written, 1);
  }
  // A text page with its character list (none for a null list).
  void writePage(const std::string& name, const char* chars, int32_t cells = 16) {
    writePicture(name, page(TEXT_CELL_W, TEXT_CELL_H, cells));
    if (chars) writeText(folder_ + "/" + name + "." DROVAK_FONT_LIST_EXT, chars);
  }
  // The digits texture as the database leaves it: its picture in memory.
  static void addDigitsTexture() {
    const txmCREATE create{DROVAK_FONT_DIGITS_PAGE, 0, TXM_CF_NEW_SLOT};
    txmTEXTURE* t = txmCreateTexture(&create);
    ASSERT_NE(t, nullptr);
    pxaPICTURE* p = page(DIGITS_CELL_W, DIGITS_CELL_H, 15);
    ASSERT_EQ(txmSetTextureImage(t, p, 1), 1);
    pxaDestroyImage(p);
  }
  // Everything a set-up needs: digits, one small and one large page.
  void writeAll() {
    addDigitsTexture();
    writePage(DROVAK_FONT_SMALL_STEM "_a", "AB*");
    writePage(DROVAK_FONT_LARGE_STEM "_a", "AB*");
  }
  static int32_t glyphPage(int32_t kind, char c) { return gmGetFont(kind)->glyphs[static_cast<uint8_t>(c)].page; }
};

}  // namespace

// ---- fonts -----------------------------------------------------------------

TEST_F(Fonts, BuildsTheThreeFontsWithTheirCells) {
  writeAll();
  ASSERT_EQ(gmInitFonts(), 1);
  const struct {
    int32_t kind;
    int32_t cellW, cellH, top, bottom;
  } fonts[] = {{GM_FONT_DIGITS, DIGITS_CELL_W, DIGITS_CELL_H, 16, 55},
               {GM_FONT_SMALL, TEXT_CELL_W, TEXT_CELL_H, 0, 27},
               {GM_FONT_LARGE, TEXT_CELL_W, TEXT_CELL_H, 5, 25}};
  for (const auto& f : fonts) {
    SCOPED_TRACE(f.kind);
    const fontFONT* font = gmGetFont(f.kind);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->fixedWidth, f.cellW);
    EXPECT_EQ(font->cellHeight, f.cellH);
    EXPECT_EQ(font->topRow, f.top);
    EXPECT_EQ(font->bottomRow, f.bottom);
  }
  EXPECT_EQ(glyphPage(GM_FONT_DIGITS, ','), 0);  // the last digit character
  EXPECT_EQ(gmGetFont(GM_FONT_COUNT), nullptr);
  EXPECT_EQ(gmGetFont(-1), nullptr);
  gmTermFonts();
  for (int32_t kind = 0; kind < GM_FONT_COUNT; ++kind) EXPECT_EQ(gmGetFont(kind), nullptr);
}

// The fonts are made at the screen's scale, and follow its height: below
// the interface's reference height they shrink with it, above it they keep
// their size.
TEST_F(Fonts, TheFontsShrinkWithAScreenBelowTheReference) {
  writeAll();
  const int32_t width = r2dGetScreenWidth(), height = r2dGetScreenHeight();
  r2dSetScreenSize(640, 480);
  const int32_t init = gmInitFonts();
  r2dSetScreenSize(width, height);
  ASSERT_EQ(init, 1);
  for (int32_t kind = 0; kind < GM_FONT_COUNT; ++kind) EXPECT_FLOAT_EQ(gmGetFont(kind)->scale, 0.8f) << kind;
  const struct {
    int32_t height;
    float scale;
  } cases[] = {{GM_FONT_REF_HEIGHT, 1.0f}, {768, 1.0f}, {300, 0.5f}, {0, 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    gmFitFontsToScreen(c.height);
    for (int32_t kind = 0; kind < GM_FONT_COUNT; ++kind) EXPECT_FLOAT_EQ(gmGetFont(kind)->scale, c.scale);
  }
  gmTermFonts();
  gmFitFontsToScreen(480);  // no fonts: nothing to do
}

// Whatever fails, the text fonts go; the digits font stays when it was made.
TEST_F(Fonts, MissingPagesFailTheSetUp) {
  const struct {
    const char* name;
    bool digits, small, large;
  } cases[] = {
      {"no Velm20 page", true, false, true},
      {"no Velm26 page", true, true, false},
      {"no digits texture", false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    if (txmTEXTURE* t = txmFind(DROVAK_FONT_DIGITS_PAGE)) txmDestroyTexture(t);
    if (c.digits) addDigitsTexture();
    if (c.small) writePage(DROVAK_FONT_SMALL_STEM "_a", "AB*");
    if (c.large) writePage(DROVAK_FONT_LARGE_STEM "_a", "AB*");
    EXPECT_EQ(gmInitFonts(), 0);
    EXPECT_EQ(gmGetFont(GM_FONT_DIGITS) != nullptr, c.digits);
    EXPECT_EQ(gmGetFont(GM_FONT_SMALL), nullptr);
    EXPECT_EQ(gmGetFont(GM_FONT_LARGE), nullptr);
    gmTermFonts();
  }
}

// A database without the digits texture leaves it to the texture paths; the
// texture made for it goes with the font.
TEST_F(Fonts, DigitsTextureFromTheTexturePaths) {
  writePage(DROVAK_FONT_SMALL_STEM "_a", "AB*");
  writePage(DROVAK_FONT_LARGE_STEM "_a", "AB*");
  writePicture(DROVAK_FONT_DIGITS_PAGE, page(DIGITS_CELL_W, DIGITS_CELL_H, 15));
  ASSERT_EQ(gmInitFonts(), 1);
  EXPECT_EQ(glyphPage(GM_FONT_DIGITS, '0'), 0);
  EXPECT_NE(txmFind(DROVAK_FONT_DIGITS_PAGE), nullptr);
  gmTermFonts();
  EXPECT_EQ(txmFind(DROVAK_FONT_DIGITS_PAGE), nullptr);
}

// A page without its character list is skipped (its texture goes with it);
// the others load in the order of the search.
TEST_F(Fonts, PageWithoutItsListIsSkipped) {
  writeAll();
  writePage(DROVAK_FONT_SMALL_STEM "_b", nullptr);
  writePage(DROVAK_FONT_SMALL_STEM "_c", "CD");
  ASSERT_EQ(gmInitFonts(), 1);
  EXPECT_EQ(glyphPage(GM_FONT_SMALL, 'A'), 0);
  EXPECT_EQ(glyphPage(GM_FONT_SMALL, 'C'), 1);
  EXPECT_EQ(gmGetFont(GM_FONT_SMALL)->pictures[2], nullptr);
  EXPECT_EQ(txmFind(DROVAK_FONT_SMALL_STEM "_b"), nullptr);
  // The pages' textures hold their pictures, in the first-load group.
  const txmTEXTURE* t = txmFind(DROVAK_FONT_SMALL_STEM "_c");
  ASSERT_NE(t, nullptr);
  EXPECT_NE(t->source, nullptr);
  EXPECT_EQ(t->flags & 3u, 3u);
  EXPECT_EQ(t->loadFlags & 0x40u, 0x40u);
  gmTermFonts();
  EXPECT_EQ(txmFind(DROVAK_FONT_SMALL_STEM "_c"), nullptr);
}

// A font holds four pages; a fifth fails the set-up. A list too long for a
// page fails it too.
TEST_F(Fonts, FifthPageOrOverlongListFails) {
  writeAll();
  for (const char* n : {"_b", "_c", "_d"}) writePage(std::string(DROVAK_FONT_LARGE_STEM) + n, "CD");
  ASSERT_EQ(gmInitFonts(), 1);
  writePage(DROVAK_FONT_LARGE_STEM "_e", "EF");
  EXPECT_EQ(gmInitFonts(), 0);
  EXPECT_EQ(gmGetFont(GM_FONT_LARGE), nullptr);
  EXPECT_EQ(txmFind(DROVAK_FONT_LARGE_STEM "_a"), nullptr);
  fs::remove(folder_ + "/" DROVAK_FONT_LARGE_STEM "_e.pxa");
  ASSERT_EQ(gmInitFonts(), 1);
  writeText(folder_ + "/" DROVAK_FONT_SMALL_STEM "_a." DROVAK_FONT_LIST_EXT,
            std::string(GM_FONT_LIST_MAX + 1, 'A'));
  EXPECT_EQ(gmInitFonts(), 0);
}

// A character without a glyph is measured and drawn as the font's missing-
// glyph character: '*' for the text fonts, '.' for the digits.
TEST_F(Fonts, CharactersNotOnThePagesDrawAsTheDefault) {
  addDigitsTexture();
  writePage(DROVAK_FONT_SMALL_STEM "_a", "AB*CDEF");
  writePage(DROVAK_FONT_LARGE_STEM "_a", "A*");
  ASSERT_EQ(gmInitFonts(), 1);
  const struct {
    int32_t kind;
    char missing, shown;
  } cases[] = {{GM_FONT_SMALL, 'Z', '*'}, {GM_FONT_LARGE, 'q', '*'}, {GM_FONT_DIGITS, 'x', '.'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    fontFONT* font = gmGetFont(c.kind);
    EXPECT_EQ(font->defaultChar, c.shown);
    EXPECT_EQ(fontGetCharWidth(font, c.missing, FONT_PROPORTIONAL),
              fontGetCharWidth(font, c.shown, FONT_PROPORTIONAL));
    const fontRECT rect{0, 0, 400, 100};
    const char missing[2] = {c.missing, 0}, shown[2] = {c.shown, 0};
    fontGLYPHQUAD a[2], b[2];
    int32_t na = 0, nb = 0;
    ASSERT_EQ(fontLayoutText(font, missing, &rect, 0, 0xFFFFFFFF, 0, nullptr, a, 2, &na, 0, 0), 1);
    ASSERT_EQ(fontLayoutText(font, shown, &rect, 0, 0xFFFFFFFF, 0, nullptr, b, 2, &nb, 0, 0), 1);
    ASSERT_EQ(na, 1);
    ASSERT_EQ(nb, 1);
    EXPECT_EQ(a[0].texLeft, b[0].texLeft);
    EXPECT_EQ(a[0].texRight, b[0].texRight);
    EXPECT_EQ(a[0].texture, b[0].texture);
  }
  // The small font's own glyphs keep their widths.
  EXPECT_NE(fontGetCharWidth(gmGetFont(GM_FONT_SMALL), 'F', FONT_PROPORTIONAL),
            fontGetCharWidth(gmGetFont(GM_FONT_SMALL), '*', FONT_PROPORTIONAL));
}

// ---- the in-race interface -------------------------------------------------

TEST_F(Fonts, SetUpMakesTheControlsAndTeardownRemovesThem) {
  writeAll();
  const txmCREATE cube{GM_RACER_CUBE_MAP, 0, TXM_CF_NEW_SLOT};
  txmTEXTURE* cubeMap = txmCreateTexture(&cube);
  ASSERT_NE(cubeMap, nullptr);
  ASSERT_NE(gmpCreateAddress(SSCN_CLASS, GM_STATSCENE_NUMBER, 0, _gmStandInClassProc, 0, 1), nullptr);
  gmpADDRESS* messages = gmpCreateAddress(GM_ADR_MESSAGES, GM_MESSAGES_NUMBER, 0, _gmStandInClassProc, 0, 1);
  ASSERT_NE(messages, nullptr);

  ASSERT_EQ(gmInitRaceInterface(), 1);
  const struct {
    uint32_t classId;
    int32_t number;
  } controls[] = {{GM_CLASS_COCKPIT, GM_COCKPIT_NUMBER},   {GM_CLASS_COCKPIT, GM_SPLIT_COCKPIT_NUMBER},
                  {GM_CLASS_MINIMAP, GM_MINIMAP_NUMBER},   {GM_CLASS_MINIMAP, GM_MINIMAP_NUMBER + 1},
                  {GM_CLASS_PROGRESS, GM_PROGRESS_NUMBER}, {GM_CLASS_CHAT, GM_CHAT_NUMBER}};
  for (const auto& c : controls) {
    const gmpADDRESS* a = gmpFindAddress(c.classId, c.number);
    ASSERT_NE(a, nullptr) << c.number;
    EXPECT_EQ(a->flags, 2u) << c.number;
  }
  EXPECT_EQ(gmpFindAddress(GM_CLASS_COCKPIT, GM_COCKPIT_NUMBER)->proc, controlProc);
  EXPECT_EQ(gmpFindAddress(GM_CLASS_COCKPIT, GM_SPLIT_COCKPIT_NUMBER)->proc, gmUI().splitCockpitProc);
  gmpADDRESS* bar = gmpFindAddress(GM_CLASS_PROGRESS, GM_PROGRESS_NUMBER);
  EXPECT_EQ(bar->priority, 99);
  EXPECT_FLOAT_EQ(bar->rect.x0, 0.025f);
  EXPECT_FLOAT_EQ(bar->rect.y1, 0.95f);
  EXPECT_NE(messages->flags & GMPA_ENABLED, 0u);
  gmpDIALOG* root = gmpGetTopDialog();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root, _gmRaceRootDialog());
  EXPECT_EQ(root->self->proc, gmUI().scrRoot);
  EXPECT_EQ(root->pushFlags & GMPD_STOPCLOSE, GMPD_STOPCLOSE);
  EXPECT_EQ(gmGetRacerCubeMap(), cubeMap);
  EXPECT_NE(gmGetFont(GM_FONT_SMALL), nullptr);

  gmTermRaceInterface();
  for (const auto& c : controls) EXPECT_EQ(gmpFindAddress(c.classId, c.number), nullptr) << c.number;
  EXPECT_EQ(gmpFindAddress(SSCN_CLASS, GM_STATSCENE_NUMBER), nullptr);
  EXPECT_EQ(gmpGetTopDialog(), nullptr);
  EXPECT_EQ(_gmRaceRootDialog(), nullptr);
  EXPECT_EQ(gmGetRacerCubeMap(), nullptr);
  EXPECT_EQ(gmGetFont(GM_FONT_SMALL), nullptr);
}

// A mini-map that cannot be made does not fail the set-up; any other
// control does, and then nothing of the set-up is left.
TEST_F(Fonts, OnlyTheMiniMapsMayBeMissing) {
  writeAll();
  const struct {
    uint32_t refused;
    int32_t result;
  } cases[] = {{GM_CLASS_MINIMAP, 1}, {GM_CLASS_COCKPIT, 0}, {GM_CLASS_PROGRESS, 0}, {GM_CLASS_CHAT, 0}};
  for (const auto& c : cases) {
    char id[5];
    SCOPED_TRACE(gmpID2Str(c.refused, id));
    g_refused = c.refused;
    EXPECT_EQ(gmInitRaceInterface(), c.result);
    if (c.result) {
      EXPECT_EQ(gmpFindAddress(GM_CLASS_MINIMAP, GM_MINIMAP_NUMBER), nullptr);
      EXPECT_NE(gmpFindAddress(GM_CLASS_CHAT, GM_CHAT_NUMBER), nullptr);
      gmTermRaceInterface();
    } else {
      EXPECT_EQ(gmpFindAddress(GM_CLASS_CHAT, GM_CHAT_NUMBER) == nullptr, true);
      EXPECT_EQ(gmpFindAddress(GM_CLASS_MINIMAP, GM_MINIMAP_NUMBER), nullptr);
      EXPECT_EQ(gmGetFont(GM_FONT_DIGITS), nullptr);
      EXPECT_EQ(gmpGetTopDialog(), nullptr);
    }
  }
}

// ---- the demo data ---------------------------------------------------------

// The demo set's pages, as the start-up meets them: the database's texture
// nodes made and the first textures loaded, then the fonts built over the
// language's own folder with every printable character on a page.
TEST_F(Fonts, DemoDataBuildsTheFonts) {
  const std::string demo = drovak::testing::scratchPath("demo-data");
  fs::remove_all(demo);
  ASSERT_TRUE(mkdataWriteAll(demo.c_str()));
  useLanguageFolder(demo + "/" DROVAK_LANGUAGE_DIR);
  txmClearPaths();
  ASSERT_EQ(txmAddPath((demo + "/" DROVAK_LANGUAGE_DIR "/" + gmcLanguageName()).c_str(), GM_TXM_TAG_LANGUAGE), 1);
  ASSERT_EQ(txmAddPath((demo + "/" DEMO_TEXTURE_DIR).c_str(), 1), 1);
  ASSERT_EQ(modInit(), 1);
  modOBJECT* root = modbLoadPath((demo + "/" DEMO_MODEL_DIR "/" DEMO_MAIN_DB).c_str());
  ASSERT_NE(root, nullptr);
  modSetDBRoot(root);
  EXPECT_EQ(_gmfLoadDatabaseTextures(), 1);
  EXPECT_EQ(_gmfPreloadTextures(), 1);
  // The fonts at their own size: on the interface's reference screen.
  r2dSetScreenSize(GM_FONT_REF_HEIGHT * 4 / 3, GM_FONT_REF_HEIGHT);
  const int32_t init = gmInitFonts();
  r2dSetScreenSize(R2D_SCREEN_WIDTH, R2D_SCREEN_HEIGHT);
  modSetDBRoot(nullptr);  // frees the tree
  modTerm();
  ASSERT_EQ(init, 1);
  for (int32_t c = 33; c <= 126; ++c) {
    EXPECT_GE(glyphPage(GM_FONT_SMALL, static_cast<char>(c)), 0) << c;
    EXPECT_GE(glyphPage(GM_FONT_LARGE, static_cast<char>(c)), 0) << c;
  }
  for (const char* c = DROVAK_FONT_DIGITS_CHARS; *c; ++c) {
    EXPECT_EQ(glyphPage(GM_FONT_DIGITS, *c), 0) << *c;
    EXPECT_GT(fontGetCharWidth(gmGetFont(GM_FONT_DIGITS), *c, FONT_PROPORTIONAL), 0) << *c;
  }
  EXPECT_GT(fontGetTextWidth(gmGetFont(GM_FONT_SMALL), "Loading...", FONT_PROPORTIONAL), 0);
  // The cockpit's digits in any pair, set proportionally (each ink 4 pixels
  // into the one before) and with the fixed advance: white strokes two
  // columns apart at least, and none in a cell row the font leaves undrawn.
  const fontFONT* digits = gmGetFont(GM_FONT_DIGITS);
  for (const char* c = DROVAK_FONT_DIGITS_CHARS; *c; ++c) {
    const fontGLYPH& g = digits->glyphs[static_cast<uint8_t>(*c)];
    const int32_t top = g.y - digits->topRow;
    int32_t strokes = 0;
    for (int32_t y = 0; y < digits->cellHeight; ++y)
      for (int32_t x = 0; x < digits->fixedWidth; ++x)
        if (strokeAt(digits, g.page, g.x + x, top + y)) {
          ++strokes;
          EXPECT_TRUE(y >= digits->topRow && y <= digits->bottomRow) << *c << " has a stroke in row " << y;
        }
    EXPECT_GT(strokes, 0) << *c;
  }
  const fontRECT room{0, 0, 400, 100};
  for (uint32_t flags : {FONT_PROPORTIONAL, 0u})
    for (const char* a = DROVAK_FONT_DIGITS_CHARS; *a; ++a)
      for (const char* b = DROVAK_FONT_DIGITS_CHARS; *b; ++b) {
        const char pair[] = {*a, *b, 0};
        fontGLYPHQUAD quads[2];
        int32_t count = 0;
        ASSERT_EQ(fontLayoutText(digits, pair, &room, flags, 0xFFFFFFFFu, 0, nullptr, quads, 2, &count, 0, 0), 1);
        ASSERT_EQ(count, 2) << pair;
        const auto first = strokeColumns(digits, quads[0]), second = strokeColumns(digits, quads[1]);
        EXPECT_GE(second.first - first.second - 1, 2) << "\"" << pair << "\", flags " << flags;
      }
  // The cursor and the system font page are in the texture manager too.
  EXPECT_EQ(txmLoadAll(nullptr, 0), 0);
  const txmTEXTURE* cursor = txmFind(DROVAK_CURSOR_TEXTURE);
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(cursor->width, DEMO_CURSOR_SIZE);
  EXPECT_NE(txmFind(DEMO_FONT_PAGE), nullptr);
}

// Without the text pages the start-up stops at the in-race interface's stage.
TEST(FontsProgram, StartUpWithoutTheTextPagesFailsAtStage93) {
  // The language tables of the build's demo data, without its font pages.
  _gmcResetOptions();
  const std::string data = gmcDataFolder();
  const std::string dir = drovak::testing::scratchDir("nopages");
  const std::string lang = dir + "/lang", config = dir + "/config";
  fs::remove_all(lang);
  fs::remove_all(config);
  for (const char* tables : {DROVAK_LANGUAGE_GAME_DIR, DROVAK_LANGUAGE_SYSTEM_DIR}) {
    fs::create_directories(lang + "/" + tables);
    fs::copy(data + "/" DROVAK_LANGUAGE_DIR "/" + tables, lang + "/" + tables);
  }
  fs::create_directories(config);
  writeText(config + "/" GM_AUTOEXEC_GM, "Quit\n");
  const drovak::testing::ProgramResult r =
      drovak::testing::runProgram(DROVAK_GAME_PROGRAM, {"-ini", config, "-lang", lang}, dir);
  const std::string log = readText(config + "/" GM_LOG_FILE) + r.err;
  EXPECT_NE(log.find("Start-up failed at stage 93: code 593"), std::string::npos) << log;
  EXPECT_NE(log.find("No font pages"), std::string::npos) << log;
}
