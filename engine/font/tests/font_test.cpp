// Bitmap fonts on a 64x32 page of 8x8 cells built in code with known inked
// columns: creation checks, page loading (from a file and shared), glyph
// measuring, text widths, layout (lines, "..." shortening, alignment,
// clipping, colours) and the quads drawn through a recording driver.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/framework/vek.h"
#include "engine/font/font.h"
#include "engine/font/font_local.h"
#include "engine/font/font_testface.h"
#include "engine/rhw/rhw.h"
#include "engine/txm/txm.h"
#include "testing/fontpage.h"
#include "testing/framework.h"
#include "testing/rendrec.h"
#include "testing/scratch.h"

namespace {

using drovak::testing::FontInk;
using drovak::testing::RendCall;
using drovak::testing::RendRecorder;

// ---- The page -------------------------------------------------------------------

constexpr uint32_t kPageW = 64, kPageH = 32;
constexpr int32_t kCell = 8;
constexpr int32_t kTop = 1, kBottom = 6, kGlyphH = kBottom - kTop + 1;
constexpr int32_t kPropSpacing = 1, kFixedSpacing = 0, kLineGap = 2, kPropBlank = 3;

// A in cell 0 (columns 1-5), B in 1 (0-6), '.' in 2 (2-3), I in 3 (column 0
// only), cell 4 skipped by a blank, E in 5 (empty), 0xC4 in 6 (3-7); C after
// a line break lands in cell 0 again.
const char kChars[] = "AB.I E\xC4\nC";
const std::vector<FontInk> kInk = {{0, 1, 5}, {1, 0, 6}, {2, 2, 3}, {3, 0, 0}, {6, 3, 7}};

struct PictureFree {
  void operator()(pxaPICTURE* p) const { pxaDestroyImage(p); }
};
using PicturePtr = std::unique_ptr<pxaPICTURE, PictureFree>;

struct FontFree {
  void operator()(fontFONT* f) const { fontDestroy(f); }
};
using FontPtr = std::unique_ptr<fontFONT, FontFree>;

FontPtr makeFont(int32_t id = 0) {
  return FontPtr(fontCreate(id, "test", kPropSpacing, kFixedSpacing, kLineGap, kPropBlank, kCell, kCell, 2, 2,
                            kTop, kTop, 5, kBottom));
}

class Font : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(framework.start(
        {.parts = drovak::testing::Parts::kData, .reports = drovak::testing::Channels::kVekWarnings}))
        << framework.failure();
    ASSERT_EQ(txmInit(nullptr, 16), 1);
    dir_ = drovak::testing::scratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    page_ = dir_ + "/albet8.pxa";
    PicturePtr p(drovak::testing::makeFontPage(kPageW, kPageH, kCell, kCell, kInk));
    ASSERT_TRUE(p);
    ASSERT_EQ(pxaWriteFile(page_.c_str(), p.get()), 1);
    font_ = makeFont();
    ASSERT_TRUE(font_);
    ASSERT_EQ(fontLoadPage(font_.get(), page_.c_str(), kChars, 0), 1);
  }
  void TearDown() override {
    font_.reset();
    txmTerm();
    framework.stop();
  }

  // Lays out into a local array; the quads, or none when layout refused.
  std::vector<fontGLYPHQUAD> layout(const char* text, fontRECT rect, uint32_t flags, int32_t x = 0, int32_t y = 0,
                                    int32_t colorCount = 0, const uint32_t* colors = nullptr,
                                    int32_t capacity = 64) {
    std::vector<fontGLYPHQUAD> quads(64);
    int32_t n = -1;
    EXPECT_EQ(fontLayoutText(font_.get(), text, &rect, flags, 0xFFFFFFFFu, colorCount, colors, quads.data(),
                             capacity, &n, x, y),
              1);
    quads.resize(static_cast<size_t>(n < 0 ? 0 : n));
    return quads;
  }

  drovak::testing::Framework framework;
  std::string dir_, page_;
  FontPtr font_;
};

// ---- Creation and pages ------------------------------------------------------------

TEST(FontCreate, RefusesBadCellsAndRowOrders) {
  struct Case {
    const char* what;
    const char* name;
    int32_t width, height, inner1, inner2, top, top2, lower, bottom;
    bool ok;
  };
  const Case cases[] = {
      {"good", "f", 8, 8, 2, 2, 1, 1, 5, 6, true},
      {"rows at their limits", "f", 8, 8, 7, 7, 7, 7, 7, 7, true},
      {"null name", nullptr, 8, 8, 2, 2, 1, 1, 5, 6, false},
      {"zero width", "f", 0, 8, 2, 2, 1, 1, 5, 6, false},
      {"zero height", "f", 8, 0, 0, 0, 0, 0, 0, 0, false},
      {"negative width", "f", -8, 8, 2, 2, 1, 1, 5, 6, false},
      {"bottom past the cell", "f", 8, 8, 2, 2, 1, 1, 5, 8, false},
      {"lower inner below bottom", "f", 8, 8, 2, 2, 1, 1, 7, 6, false},
      {"first inner below lower", "f", 8, 8, 6, 2, 1, 1, 5, 6, false},
      {"second inner below lower", "f", 8, 8, 2, 6, 1, 1, 5, 6, false},
      {"top below first inner", "f", 8, 8, 2, 2, 3, 1, 5, 6, false},
      {"second top below second inner", "f", 8, 8, 2, 2, 1, 3, 5, 6, false},
  };
  for (const Case& c : cases) {
    fontFONT* f =
        fontCreate(7, c.name, 1, 0, 2, 3, c.width, c.height, c.inner1, c.inner2, c.top, c.top2, c.lower, c.bottom);
    EXPECT_EQ(f != nullptr, c.ok) << c.what;
    if (!f) continue;
    EXPECT_EQ(f->scale, 1.0f);
    EXPECT_EQ(f->defaultChar, 0);
    EXPECT_EQ(f->glyphHeight, c.bottom - c.top + 1);
    EXPECT_EQ(f->secondHeight, c.bottom - c.top2 + 1);
    for (const fontGLYPH& g : f->glyphs) EXPECT_EQ(g.page, -1);
    fontDestroy(f);
  }
}

TEST_F(Font, MeasuresInkedColumnsOfEveryListedCell) {
  struct Case {
    uint8_t c;
    uint16_t x, left, width;
  };
  const Case cases[] = {
      {'A', 0, 1, 5},  {'B', 8, 0, 7},   {'.', 16, 2, 2}, {'I', 24, 0, 1},
      {'E', 40, 0, 0}, {0xC4, 48, 3, 5}, {'C', 0, 1, 5},  // C again in cell 0
  };
  for (const Case& c : cases) {
    const fontGLYPH& g = font_->glyphs[c.c];
    EXPECT_EQ(g.page, 0) << c.c;
    EXPECT_EQ(g.x, c.x) << c.c;
    EXPECT_EQ(g.y, kTop) << c.c;
    EXPECT_EQ(g.left, c.left) << c.c;
    EXPECT_EQ(g.width, c.width) << c.c;
  }
  EXPECT_EQ(font_->glyphs[uint8_t(' ')].page, -1);
  EXPECT_EQ(font_->glyphs[uint8_t('Z')].page, -1);
  EXPECT_FLOAT_EQ(font_->texelWidth[0], 1.0f / 64);
  EXPECT_FLOAT_EQ(font_->halfTexelV[0], 0.5f / 32);
  // The texture is named after the file, and holds the page.
  txmTEXTURE* t = txmFind("albet8");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(font_->textures[0], t);
  EXPECT_EQ(t->width, 64);
  EXPECT_EQ(font_->shared[0], 0);
  EXPECT_TRUE(framework.reports.warnings.empty());
}

TEST_F(Font, PagesAreRefusedWithoutLeavingAnything) {
  PicturePtr small(drovak::testing::makeFontPage(4, 32, 4, 8, {}));
  const std::string smallPath = dir_ + "/small.pxa";
  ASSERT_EQ(pxaWriteFile(smallPath.c_str(), small.get()), 1);
  fontFONT* f = font_.get();
  EXPECT_EQ(fontLoadPage(nullptr, page_.c_str(), "A", 0), 0);
  EXPECT_EQ(fontLoadPage(f, "", "A", 0), 0);
  EXPECT_EQ(fontLoadPage(f, page_.c_str(), "", 0), 0);
  EXPECT_EQ(fontLoadPage(f, (dir_ + "/missing.pxa").c_str(), "A", 0), 0);
  EXPECT_EQ(fontLoadPage(f, "nosuchtexture", "A", 1), 0);
  // Narrower than one cell: no cell at all.
  EXPECT_EQ(fontLoadPage(f, smallPath.c_str(), "Q", 0), 0);
  EXPECT_EQ(txmFind("small"), nullptr);
  EXPECT_EQ(f->pictures[1], nullptr);
  EXPECT_EQ(f->glyphs[uint8_t('Q')].page, -1);
  // Four pages at most.
  for (int i = 1; i < FONT_PAGES; ++i) EXPECT_EQ(fontLoadPage(f, page_.c_str(), "A", 0), 1);
  EXPECT_EQ(fontLoadPage(f, page_.c_str(), "A", 0), 0);
  EXPECT_EQ(f->glyphs[uint8_t('A')].page, FONT_PAGES - 1);
}

TEST_F(Font, SharedPagesUseTheTextureAndStayWithIt) {
  txmTEXTURE* owned = font_->textures[0];
  PicturePtr p(drovak::testing::makeFontPage(kPageW, kPageH, kCell, kCell, kInk));
  const txmCREATE create{"sharedpage", 0, TXM_CF_NEW_SLOT};
  txmTEXTURE* t = txmCreateTexture(&create);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(txmSetTextureImage(t, p.get(), 1), 1);
  ASSERT_EQ(fontLoadPage(font_.get(), "sharedpage", "\n\n  B", 1), 1);
  EXPECT_EQ(font_->pictures[1], t->source);
  EXPECT_EQ(font_->shared[1], 1);
  EXPECT_EQ(font_->glyphs[uint8_t('B')].page, 1);
  EXPECT_EQ(font_->glyphs[uint8_t('B')].x, 16);  // two blanks skip two cells
  EXPECT_EQ(font_->glyphs[uint8_t('B')].left, 2);

  EXPECT_EQ(fontCheckTextures(font_.get()), 0);
  owned->flags |= TXM_SF_IN_VIDEO;
  t->flags |= TXM_SF_IN_VIDEO;
  EXPECT_EQ(fontCheckTextures(font_.get()), 1);
  owned->flags &= ~TXM_SF_IN_VIDEO;
  t->flags &= ~TXM_SF_IN_VIDEO;

  font_.reset();
  EXPECT_EQ(txmFind("albet8"), nullptr);
  EXPECT_EQ(txmFind("sharedpage"), t);
  EXPECT_NE(t->source, nullptr);
}

TEST_F(Font, CharactersPastTheLastCellEndTheListButThePageCounts) {
  const std::string list = std::string(32, ' ') + "QR";
  ASSERT_EQ(fontLoadPage(font_.get(), page_.c_str(), list.c_str(), 0), 1);
  EXPECT_EQ(font_->glyphs[uint8_t('Q')].page, -1);
  EXPECT_EQ(font_->glyphs[uint8_t('R')].page, -1);
  EXPECT_EQ(framework.reports.warnings.size(), 1u);
}

// ---- Measuring -------------------------------------------------------------------------

TEST_F(Font, CharacterWidthsProportionalAndFixed) {
  struct Case {
    int32_t c;
    int32_t prop, fixed;
  };
  const Case cases[] = {
      {0, FONT_END_OF_TEXT, FONT_END_OF_TEXT},
      {10, FONT_LINE_BREAK, FONT_LINE_BREAK},
      {13, FONT_LINE_BREAK, FONT_LINE_BREAK},
      {' ', kPropBlank, kCell},
      {'A', 5, kCell},
      {'I', 1, kCell},
      {'E', 0, kCell},
      {0xC4, 5, kCell},
      {static_cast<char>(0xC4), 5, kCell},  // a signed char indexes the same glyph
      {'Z', kPropBlank, kCell},             // no glyph, no default: a blank
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fontGetCharWidth(font_.get(), c.c, FONT_PROPORTIONAL), c.prop) << c.c;
    EXPECT_EQ(fontGetCharWidth(font_.get(), c.c, 0), c.fixed) << c.c;
  }
  fontSetDefaultChar(font_.get(), 'Z');  // no glyph: no default
  EXPECT_EQ(font_->defaultChar, 0);
  fontSetDefaultChar(font_.get(), 'B');
  EXPECT_EQ(font_->defaultChar, 'B');
  EXPECT_EQ(fontGetCharWidth(font_.get(), 'Z', FONT_PROPORTIONAL), 7);

  EXPECT_EQ(fontGetSpacing(font_.get(), FONT_PROPORTIONAL), kPropSpacing);
  EXPECT_EQ(fontGetSpacing(font_.get(), 0), kFixedSpacing);
  EXPECT_EQ(fontGetSpaceWidth(font_.get(), FONT_PROPORTIONAL), kPropBlank);
  EXPECT_EQ(fontGetHeight(font_.get()), kGlyphH);
  EXPECT_EQ(fontGetFixedWidth(font_.get()), kCell);
  // Scaled sizes are the nearest whole pixels: a font shrunk for a small
  // screen keeps its one-pixel spacing (truncated, its letters would touch).
  font_->scale = 1.5f;
  EXPECT_EQ(fontGetHeight(font_.get()), 9);
  EXPECT_EQ(fontGetCharWidth(font_.get(), 'A', FONT_PROPORTIONAL), 8);  // 7.5
  font_->scale = 0.8f;
  EXPECT_EQ(fontGetSpacing(font_.get(), FONT_PROPORTIONAL), 1);         // 0.8
  EXPECT_EQ(fontGetCharWidth(font_.get(), 'A', FONT_PROPORTIONAL), 4);  // 4.0
  EXPECT_EQ(fontGetCharWidth(font_.get(), 'B', FONT_PROPORTIONAL), 6);  // 5.6
}

TEST_F(Font, TextWidthsStopAtTheFirstLineBreak) {
  struct Case {
    const char* text;
    int32_t n;
    uint32_t flags;
    int32_t width;
  };
  const Case cases[] = {
      {"AB", -1, FONT_PROPORTIONAL, 5 + 1 + 7},
      {"AB\nIII", -1, FONT_PROPORTIONAL, 13},
      {"AB\rIII", -1, FONT_PROPORTIONAL, 13},
      {"A B", -1, FONT_PROPORTIONAL, 5 + 1 + 3 + 1 + 7},
      {"AB", -1, 0, 16},
      {"", -1, FONT_PROPORTIONAL, 0},
      {"ABI", 2, FONT_PROPORTIONAL, 13},
      {"ABI", 0, FONT_PROPORTIONAL, 0},
  };
  for (const Case& c : cases) {
    const int32_t w = c.n < 0 ? fontGetTextWidth(font_.get(), c.text, c.flags)
                              : fontGetTextWidthN(font_.get(), c.text, c.n, c.flags);
    EXPECT_EQ(w, c.width) << c.text;
  }
}

// ---- Layout ------------------------------------------------------------------------------

struct Box {
  int32_t left, top, right, bottom;
};

void expectQuad(const fontGLYPHQUAD& q, Box screen, Box texels) {
  EXPECT_EQ(q.left, screen.left);
  EXPECT_EQ(q.top, screen.top);
  EXPECT_EQ(q.right, screen.right);
  EXPECT_EQ(q.bottom, screen.bottom);
  EXPECT_EQ(q.texLeft, texels.left);
  EXPECT_EQ(q.texTop, texels.top);
  EXPECT_EQ(q.texRight, texels.right);
  EXPECT_EQ(q.texBottom, texels.bottom);
}

TEST_F(Font, AlignsLinesAndTheBlock) {
  // "AB" is 13 pixels wide and 6 high; the rectangle 50 x 20.
  const fontRECT r{10, 20, 60, 40};
  struct Case {
    uint32_t flags;
    int32_t x, y;
  };
  const Case cases[] = {
      {FONT_PROPORTIONAL, 10, 20},
      {FONT_PROPORTIONAL | FONT_RIGHT, 10 + 37, 20},
      {FONT_PROPORTIONAL | FONT_CENTER, 10 + 18, 20},
      {FONT_PROPORTIONAL | FONT_BOTTOM, 10, 20 + 14},
      {FONT_PROPORTIONAL | FONT_VCENTER, 10, 20 + 7},
      {FONT_PROPORTIONAL | FONT_RIGHT | FONT_BOTTOM, 47, 34},
  };
  for (const Case& c : cases) {
    const std::vector<fontGLYPHQUAD> q = layout("AB", r, c.flags);
    ASSERT_EQ(q.size(), 2u) << std::hex << c.flags;
    expectQuad(q[0], {c.x, c.y, c.x + 4, c.y + 5}, {1, kTop, 5, kBottom});
    expectQuad(q[1], {c.x + 6, c.y, c.x + 12, c.y + 5}, {8, kTop, 14, kBottom});
    EXPECT_EQ(q[0].page, 0);
    EXPECT_EQ(q[0].texture, font_->textures[0]);
  }
  // Fixed advance: whole cells, no spacing here.
  const std::vector<fontGLYPHQUAD> f = layout("AB", r, 0);
  ASSERT_EQ(f.size(), 2u);
  expectQuad(f[0], {10, 20, 17, 25}, {0, kTop, 7, kBottom});
  expectQuad(f[1], {18, 20, 25, 25}, {8, kTop, 15, kBottom});
  // Offsets move everything.
  const std::vector<fontGLYPHQUAD> o = layout("A", r, FONT_PROPORTIONAL, 3, 4);
  ASSERT_EQ(o.size(), 1u);
  expectQuad(o[0], {13, 24, 17, 29}, {1, kTop, 5, kBottom});
}

TEST_F(Font, LinesBlanksEmptyCellsAndHighBytes) {
  const fontRECT r{0, 0, 63, 31};
  // Two lines: the block is 6 + 2 + 6 high; the second line 8 lower. A blank
  // and an empty cell give no quad; the empty cell no advance either.
  const std::vector<fontGLYPHQUAD> q = layout("A B\nIEA\xC4", r, FONT_PROPORTIONAL | FONT_VCENTER);
  ASSERT_EQ(q.size(), 5u);
  const int32_t y0 = (31 - 14) / 2, y1 = y0 + 8;
  expectQuad(q[0], {0, y0, 4, y0 + 5}, {1, kTop, 5, kBottom});
  expectQuad(q[1], {10, y0, 16, y0 + 5}, {8, kTop, 14, kBottom});
  expectQuad(q[2], {0, y1, 0, y1 + 5}, {24, kTop, 24, kBottom});
  expectQuad(q[3], {2, y1, 6, y1 + 5}, {1, kTop, 5, kBottom});
  expectQuad(q[4], {8, y1, 12, y1 + 5}, {51, kTop, 55, kBottom});
  // Layout stops below the rectangle.
  EXPECT_EQ(layout("A\nA\nA\nA\nA", fontRECT{0, 0, 63, 9}, FONT_PROPORTIONAL).size(), 2u);
}

TEST_F(Font, ShortensLinesThatDoNotFitWithDots) {
  // "ABABAB" is 41 wide; "ABA..." (28) is the longest cut below 30.
  const fontRECT r{0, 0, 30, 10};
  const std::vector<fontGLYPHQUAD> q = layout("ABABAB\nAB", r, FONT_PROPORTIONAL | FONT_SHORTEN);
  ASSERT_EQ(q.size(), 8u);
  const int32_t lefts[] = {0, 6, 14, 20, 23, 26};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(q[static_cast<size_t>(i)].left, lefts[i]) << i;
  for (int i = 3; i < 6; ++i) EXPECT_EQ(q[static_cast<size_t>(i)].texLeft, 16 + 2) << i;
  EXPECT_EQ(q[5].right, 27);
  EXPECT_EQ(q[6].top, 8);  // the short line stays whole

  // Right-aligned, the shortened line is aligned by its new width.
  const std::vector<fontGLYPHQUAD> rq = layout("ABABAB", r, FONT_PROPORTIONAL | FONT_SHORTEN | FONT_RIGHT);
  ASSERT_EQ(rq.size(), 6u);
  EXPECT_EQ(rq[0].left, 2);

  // Without shortening the line is cut at the edge: the A at 28 keeps three
  // columns, the B after it would start outside.
  const std::vector<fontGLYPHQUAD> cut = layout("ABABAB", r, FONT_PROPORTIONAL);
  ASSERT_EQ(cut.size(), 5u);
  expectQuad(cut[4], {28, 0, 30, 5}, {1, kTop, 3, kBottom});
}

// The extent of a text that nothing clips is the box of the quads layout
// gives it; a text that does not fit reaches past its rectangle as the
// alignment places it, whole, however layout cuts it.
TEST_F(Font, ExtentsAreTheWholeTextAsAlignedInItsRectangle) {
  struct Case {
    const char* text;
    fontRECT rect;
    uint32_t flags;
    int32_t x, y;
  };
  const uint32_t prop = FONT_PROPORTIONAL;
  const Case fit[] = {
      {"AB", {10, 20, 60, 40}, prop, 0, 0},
      {"AB", {10, 20, 60, 40}, prop | FONT_RIGHT | FONT_BOTTOM, 0, 0},
      {"AB", {10, 20, 60, 40}, prop | FONT_CENTER | FONT_VCENTER, 0, 0},
      {"AB", {10, 20, 60, 40}, 0, 0, 0},
      {"BA", {10, 20, 60, 40}, prop, 3, 4},
      {"A B\nIEA\xC4", {0, 0, 63, 31}, prop | FONT_VCENTER, 0, 0},
      {"BA\nA", {0, 0, 63, 31}, prop | FONT_RIGHT, 0, 0},
  };
  for (const Case& c : fit) {
    SCOPED_TRACE(c.text);
    const std::vector<fontGLYPHQUAD> q = layout(c.text, c.rect, c.flags, c.x, c.y);
    ASSERT_FALSE(q.empty());
    fontRECT ink{q[0].left, q[0].top, q[0].right, q[0].bottom};
    for (const fontGLYPHQUAD& g : q)
      ink = {std::min(ink.left, g.left), std::min(ink.top, g.top), std::max(ink.right, g.right),
             std::max(ink.bottom, g.bottom)};
    fontRECT e{};
    ASSERT_EQ(fontTextExtent(font_.get(), c.text, &c.rect, c.flags, c.x, c.y, &e), 1);
    EXPECT_EQ(e.left, ink.left);
    EXPECT_EQ(e.top, ink.top);
    EXPECT_EQ(e.right, ink.right);
    EXPECT_EQ(e.bottom, ink.bottom);
  }
  // "ABABAB" is 41 wide in a rectangle 30 wide: cut on the frame, its
  // extent is all 41 columns, from the left edge or (right aligned) ending
  // where the rectangle's width ends; shortened, it is the "ABA..." drawn.
  // Lines below the rectangle, which layout drops, still count.
  const Case cut[] = {
      {"ABABAB", {0, 0, 30, 10}, prop, 0, 0},
      {"ABABAB", {0, 0, 30, 10}, prop | FONT_SHORTEN, 0, 0},
      {"ABABAB", {0, 0, 30, 10}, prop | FONT_RIGHT, 0, 0},
      {"A\nA\nA", {0, 0, 63, 9}, prop, 0, 0},
      {"AB ", {0, 0, 63, 9}, prop, 0, 0},  // a trailing blank takes its room
  };
  // (A inks box rows 1..5, B rows 0..5.)
  const fontRECT want[] = {{0, 0, 40, 5}, {0, 0, 27, 5}, {-11, 0, 29, 5}, {0, 1, 4, 21}, {0, 0, 16, 5}};
  for (size_t i = 0; i < std::size(cut); ++i) {
    SCOPED_TRACE(i);
    fontRECT e{};
    ASSERT_EQ(fontTextExtent(font_.get(), cut[i].text, &cut[i].rect, cut[i].flags, 0, 0, &e), 1);
    EXPECT_EQ(e.left, want[i].left);
    EXPECT_EQ(e.top, want[i].top);
    EXPECT_EQ(e.right, want[i].right);
    EXPECT_EQ(e.bottom, want[i].bottom);
  }
  fontRECT e{};
  const fontRECT r{0, 0, 63, 31};
  // Vertically the rows the glyphs ink: a page whose only glyph inks cell
  // rows 2..4 (one pixel a column, column c on row 7 - c), box rows 1..3.
  FontPtr low = makeFont();
  PicturePtr p(drovak::testing::makeFontPage(kPageW, kPageH, kCell, kCell, {{0, 3, 5}}));
  const std::string page = dir_ + "/low.pxa";
  ASSERT_EQ(pxaWriteFile(page.c_str(), p.get()), 1);
  ASSERT_EQ(fontLoadPage(low.get(), page.c_str(), "A", 0), 1);
  ASSERT_EQ(fontTextExtent(low.get(), "A\nA", &r, prop | FONT_BOTTOM, 0, 0, &e), 1);
  const int32_t block = 2 * kGlyphH + kLineGap, top = 31 - block;
  EXPECT_EQ(e.top, top + 1);
  EXPECT_EQ(e.bottom, top + kGlyphH + kLineGap + 3);
  EXPECT_EQ(e.right - e.left, 2);
  EXPECT_EQ(fontTextExtent(font_.get(), "", &r, prop, 0, 0, &e), 0);
  EXPECT_EQ(fontTextExtent(font_.get(), "\n", &r, prop, 0, 0, &e), 0);
  EXPECT_EQ(fontTextExtent(nullptr, "A", &r, prop, 0, 0, &e), 0);
  EXPECT_EQ(fontTextExtent(font_.get(), "A", nullptr, prop, 0, 0, &e), 0);
}

TEST_F(Font, ShortenedLinesStayInsideTheirBuffer) {
  // A line far longer than the shortening buffer, in a rectangle so wide
  // that the cut would fall beyond it: the line still ends in dots.
  const std::string line(FONT_TEXT_MAX, 'I');
  const fontRECT r{0, 0, 2 * FONT_TEXT_MAX - 3, 10};
  std::vector<fontGLYPHQUAD> quads(FONT_DRAW_QUADS);
  int32_t n = 0;
  ASSERT_EQ(fontLayoutText(font_.get(), line.c_str(), &r, FONT_PROPORTIONAL | FONT_SHORTEN, 0, 0, nullptr,
                           quads.data(), FONT_DRAW_QUADS, &n, 0, 0),
            1);
  ASSERT_EQ(n, FONT_LINE_BUFFER - 1);
  EXPECT_EQ(quads[static_cast<size_t>(n - 1)].texLeft, 18);  // a dot
  EXPECT_EQ(quads[static_cast<size_t>(n - 4)].texLeft, 24);  // the last I kept
}

TEST_F(Font, ClipsGlyphsWithMatchingTexels) {
  const fontRECT r{10, 10, 40, 13};
  // Cut by the left edge: A starts at 8, keeps columns 10..12 of the screen
  // and texels 3..5; the bottom edge keeps four rows.
  const std::vector<fontGLYPHQUAD> q = layout("A", r, FONT_PROPORTIONAL, -2, -1);
  ASSERT_EQ(q.size(), 1u);
  expectQuad(q[0], {10, 10, 12, 13}, {3, kTop + 1, 5, kTop + 4});
  // Wholly outside: nothing.
  EXPECT_TRUE(layout("A", r, FONT_PROPORTIONAL, -20, 0).empty());
  // A doubled font maps screen pixels back to half as many texels.
  font_->scale = 2.0f;
  const std::vector<fontGLYPHQUAD> s = layout("A", fontRECT{0, 0, 63, 31}, FONT_PROPORTIONAL, -4, 0);
  ASSERT_EQ(s.size(), 1u);
  expectQuad(s[0], {0, 0, 5, 11}, {3, kTop, 5, kBottom});
}

TEST_F(Font, ColoursComeFromTheArrayThenTheGivenColour) {
  const uint32_t colors[] = {0xFF000001u, 0xFF000002u, 0xFF000003u};
  const fontRECT r{0, 0, 63, 31};
  std::vector<fontGLYPHQUAD> q = layout("ABIA", r, FONT_PROPORTIONAL, 0, 0, 3, colors);
  ASSERT_EQ(q.size(), 4u);
  EXPECT_EQ(q[0].color, colors[0]);
  EXPECT_EQ(q[2].color, colors[2]);
  EXPECT_EQ(q[3].color, 0xFFFFFFFFu);
  // A line break takes an entry; a blank too.
  q = layout("A\n B", r, FONT_PROPORTIONAL, 0, 0, 3, colors);
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].color, colors[0]);
  EXPECT_EQ(q[1].color, 0xFFFFFFFFu);
}

TEST_F(Font, OneLineTextsLayOutAsLineByLine) {
  // Every text laid out by fontLayoutText and by the line-by-line layout it
  // leaves other texts to: the same quads, field by field. The table covers
  // the short texts of one line and their neighbours: line breaks, returns,
  // lengths about the one-line limit, shortening, alignment, offsets,
  // clipping, colour arrays, blanks, unknown characters, a scaled font and
  // full quad arrays.
  const uint32_t colors[] = {0xFF000001u, 0xFF000002u, 0xFF000003u};
  const std::string longest(64, 'A'), tooLong(65, 'A'), wide(40, 'B');
  struct Case {
    std::string text;
    fontRECT rect;
    uint32_t flags;
    int32_t x, y, colorCount, capacity;
    float scale;
  };
  const fontRECT screen{0, 0, 639, 479}, narrow{10, 20, 60, 40};
  const uint32_t prop = FONT_PROPORTIONAL;
  const Case cases[] = {
      {"AB", narrow, prop, 0, 0, 0, 64, 1.0f},
      {"AB", narrow, prop | FONT_RIGHT, 0, 0, 0, 64, 1.0f},
      {"AB", narrow, prop | FONT_CENTER | FONT_VCENTER, 3, -2, 0, 64, 1.0f},
      {"AB", narrow, FONT_BOTTOM | FONT_CENTER, 0, 0, 0, 64, 1.0f},
      {"0:12.34", screen, prop | FONT_CENTER, 0, 0, 0, 64, 1.0f},
      {"-0:05.95", narrow, prop | FONT_RIGHT | FONT_BOTTOM, 0, 0, 0, 64, 1.0f},
      {"A B I\xC4", screen, prop, 0, 0, 3, 64, 1.0f},
      {"A B I\xC4", screen, 0, 0, 0, 3, 64, 1.0f},
      {"AE A", screen, prop, 0, 0, 0, 64, 1.0f},
      {"A\rB", screen, prop | FONT_CENTER, 0, 0, 3, 64, 1.0f},
      {"\rAB", screen, prop | FONT_RIGHT, 0, 0, 0, 64, 1.0f},
      {"AB\nBA", screen, prop | FONT_CENTER, 0, 0, 3, 64, 1.0f},
      {"AB\n", narrow, prop | FONT_VCENTER, 0, 0, 0, 64, 1.0f},
      {"\nAB", narrow, prop | FONT_BOTTOM, 0, 0, 0, 64, 1.0f},
      {"ABABAB", fontRECT{0, 0, 30, 10}, prop | FONT_SHORTEN, 0, 0, 0, 64, 1.0f},
      {"ABABAB", fontRECT{0, 0, 30, 10}, prop | FONT_SHORTEN | FONT_RIGHT, 0, 0, 0, 64, 1.0f},
      {"ABA", fontRECT{0, 0, 30, 10}, prop | FONT_SHORTEN | FONT_CENTER, 0, 0, 0, 64, 1.0f},
      {"ABABAB", fontRECT{0, 0, 30, 10}, prop, 0, 0, 0, 64, 1.0f},
      {"AB", fontRECT{10, 10, 40, 13}, prop, -2, -1, 0, 64, 1.0f},
      {"AB", fontRECT{10, 10, 40, 13}, prop, -20, 0, 0, 64, 1.0f},
      {"AB", narrow, prop | FONT_RIGHT, 0, 0, 0, 64, 0.0f},
      {"AB", screen, prop | FONT_CENTER, -4, 0, 0, 64, 2.0f},
      {"I.I", screen, prop | FONT_SHORTEN, 0, 0, 0, 64, 1.5f},
      {"   ", screen, prop | FONT_CENTER, 0, 0, 0, 64, 1.0f},
      {"EEE", screen, prop, 0, 0, 0, 64, 1.0f},
      {"ABAB", screen, prop, 0, 0, 0, 3, 1.0f},
      {longest, fontRECT{0, 0, 2000, 100}, prop, 0, 0, 0, 64, 1.0f},
      {tooLong, fontRECT{0, 0, 2000, 100}, prop, 0, 0, 0, 64, 1.0f},
      {wide, fontRECT{0, 0, 100, 10}, prop | FONT_SHORTEN | FONT_RIGHT, 0, 0, 3, 64, 1.0f},
  };
  const auto fieldsOf = [](const fontGLYPHQUAD& q) {
    return std::vector<int64_t>{q.page,    q.left,   q.top,      q.right,     q.bottom,
                                q.texLeft, q.texTop, q.texRight, q.texBottom, q.color};
  };
  for (const Case& c : cases) {
    font_->scale = c.scale;
    std::vector<fontGLYPHQUAD> fast(64), lines(64);
    int32_t nf = -1, nl = -1;
    ASSERT_EQ(fontLayoutText(font_.get(), c.text.c_str(), &c.rect, c.flags, 0xFF123456u, c.colorCount, colors,
                             fast.data(), c.capacity, &nf, c.x, c.y),
              1)
        << c.text;
    ASSERT_EQ(_fontLayoutTextLines(font_.get(), c.text.c_str(), &c.rect, c.flags, 0xFF123456u, c.colorCount,
                                   colors, lines.data(), c.capacity, &nl, c.x, c.y),
              1)
        << c.text;
    ASSERT_EQ(nf, nl) << c.text << " flags " << std::hex << c.flags;
    for (int32_t i = 0; i < nf; ++i) {
      const fontGLYPHQUAD &a = fast[static_cast<size_t>(i)], &b = lines[static_cast<size_t>(i)];
      EXPECT_EQ(fieldsOf(a), fieldsOf(b)) << c.text << " quad " << i << " flags " << std::hex << c.flags;
      EXPECT_EQ(a.texture, b.texture) << c.text << " quad " << i;
    }
  }
  font_->scale = 1.0f;
  // Worked out by hand beside the table: "AB" centred in 50 pixels is 13
  // wide and starts 18 in; the capacity of 3 stops "ABAB" at three quads.
  const std::vector<fontGLYPHQUAD> centred = layout("AB", narrow, prop | FONT_CENTER);
  ASSERT_EQ(centred.size(), 2u);
  EXPECT_EQ(centred[0].left, 10 + 18);
  EXPECT_EQ(layout("ABAB", screen, prop, 0, 0, 0, nullptr, 3).size(), 3u);
}

TEST_F(Font, LayoutRefusesAndStopsAtCapacity) {
  const fontRECT r{0, 0, 63, 31};
  fontGLYPHQUAD quads[4];
  int32_t n = 9;
  EXPECT_EQ(fontLayoutText(nullptr, "A", &r, 0, 0, 0, nullptr, quads, 4, &n, 0, 0), 0);
  EXPECT_EQ(n, 0);
  n = 9;
  EXPECT_EQ(fontLayoutText(font_.get(), "A", &r, 0, 0, 0, nullptr, quads, 0, &n, 0, 0), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(fontLayoutText(font_.get(), "", &r, 0, 0, 0, nullptr, quads, 4, &n, 0, 0), 0);
  EXPECT_EQ(fontLayoutText(font_.get(), "A", nullptr, 0, 0, 0, nullptr, quads, 4, &n, 0, 0), 0);
  FontPtr empty = makeFont();
  EXPECT_EQ(fontLayoutText(empty.get(), "A", &r, 0, 0, 0, nullptr, quads, 4, &n, 0, 0), 0);
  // Full after two quads: success with two.
  EXPECT_EQ(fontLayoutText(font_.get(), "ABAB", &r, 0, 0, 0, nullptr, quads, 2, &n, 0, 0), 1);
  EXPECT_EQ(n, 2);
}

TEST_F(Font, ExtremeSizesAndRectanglesStayInRange) {
  FontPtr wide(fontCreate(0, "wide", INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, kCell, kCell, 2, 2, kTop, kTop, 5,
                          kBottom));
  ASSERT_TRUE(wide);
  ASSERT_EQ(fontLoadPage(wide.get(), page_.c_str(), kChars, 0), 1);
  EXPECT_GT(fontGetTextWidth(wide.get(), "A B A B", FONT_PROPORTIONAL), 0);
  const fontRECT r{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  fontGLYPHQUAD quads[8];
  int32_t n = 0;
  for (uint32_t flags :
       {FONT_PROPORTIONAL | FONT_RIGHT | FONT_BOTTOM, FONT_SHORTEN | FONT_CENTER | FONT_VCENTER}) {
    EXPECT_EQ(fontLayoutText(wide.get(), "AB\nAB", &r, flags, 0, 0, nullptr, quads, 8, &n, INT32_MAX, INT32_MIN),
              1);
    for (int32_t i = 0; i < n; ++i) EXPECT_LE(quads[i].left, quads[i].right);
  }
  const r2dRECT huge{-1e30f, -1e30f, 1e30f, 1e30f};
  fontDrawTextEx(wide.get(), "AB", &huge, FONT_PROPORTIONAL, 0, 1e30f, -1e30f);
}

// ---- Drawing -----------------------------------------------------------------------------

TEST_F(Font, DrawsQuadsAsScreenPolygonsWithOneMaterialAPage) {
  RendRecorder rec;
  PicturePtr p(drovak::testing::makeFontPage(kPageW, kPageH, kCell, kCell, kInk));
  const txmCREATE create{"second", 0, TXM_CF_NEW_SLOT};
  txmTEXTURE* second = txmCreateTexture(&create);
  ASSERT_EQ(txmSetTextureImage(second, p.get(), 1), 1);
  ASSERT_EQ(fontLoadPage(font_.get(), "second", "\nI", 1), 1);  // I now on page 1

  const r2dRECT rect{10.7f, 20.9f, 60.2f, 40.5f};
  ASSERT_EQ(fontDrawText(font_.get(), "ABI", &rect, FONT_PROPORTIONAL, 0x80FF0000u), 1);
  ASSERT_EQ(rec.calls.size(), 5u);
  EXPECT_EQ(rec.calls[0].kind, RendCall::kMaterial);
  EXPECT_EQ(rec.calls[3].kind, RendCall::kMaterial);
  EXPECT_EQ(rec.calls[0].material.flags, 0x200003u);
  EXPECT_EQ(rec.calls[0].material.textureCount, 1);
  EXPECT_EQ(rec.calls[0].material.textures[0], font_->textures[0]);
  EXPECT_EQ(rec.calls[3].material.textures[0], second);

  // A: screen 10..14 x 20..25, texels 1..5 x 1..6 of the 64 x 32 page.
  const RendCall& a = rec.calls[1];
  ASSERT_EQ(a.kind, RendCall::kScreenPoly);
  ASSERT_EQ(a.vertices.size(), 4u);
  const float l = 9.5f, t = 19.5f, r = 14.5f, b = 25.5f;
  const float ul = 1 / 64.0f, ur = 6 / 64.0f, vt = 1 / 32.0f, vb = 7 / 32.0f;
  const float want[4][4] = {{l, t, ul, vt}, {l, b, ul, vb}, {r, b, ur, vb}, {r, t, ur, vt}};
  for (int i = 0; i < 4; ++i) {
    const rendVERTEX& v = a.vertices[static_cast<size_t>(i)];
    EXPECT_FLOAT_EQ(v.x, want[i][0]);
    EXPECT_FLOAT_EQ(v.y, want[i][1]);
    EXPECT_FLOAT_EQ(v.u, want[i][2]);
    EXPECT_FLOAT_EQ(v.v, want[i][3]);
    EXPECT_EQ(v.color, 0x80FF0000u);
  }
  EXPECT_EQ(rec.calls[2].kind, RendCall::kScreenPoly);
  EXPECT_EQ(rec.calls[4].kind, RendCall::kScreenPoly);

  // The cache is reset for each text: the next one sets its material again.
  rec.calls.clear();
  const fontTEXT text{font_.get(), "A", {0, 0, 63, 31}, FONT_PROPORTIONAL, 0xFFFFFFFFu, 0, nullptr, 0, 0};
  ASSERT_EQ(fontDrawTextPix(&text), 1);
  EXPECT_EQ(rec.only(RendCall::kMaterial).size(), 1u);

  // An empty text is done; one that lays out nothing fails.
  rec.calls.clear();
  EXPECT_EQ(fontDrawText(font_.get(), "", &rect, 0, 0), 1);
  EXPECT_EQ(fontDrawText(font_.get(), "   ", &rect, FONT_PROPORTIONAL, 0), 0);
  EXPECT_EQ(fontDrawText(font_.get(), "A", nullptr, 0, 0), 0);
  EXPECT_TRUE(rec.calls.empty());
}

// The screen polygons' corners of one drawn text, and its result.
struct Drawn {
  int result;
  std::vector<rendVERTEX> corners;
  size_t materials;
};

Drawn drawAndRecord(fontFONT* font, const char* text, const r2dRECT& rect, uint32_t flags, uint32_t colour) {
  RendRecorder rec;
  Drawn d{fontDrawText(font, text, &rect, flags, colour), {}, 0};
  for (const RendCall& c : rec.only(RendCall::kScreenPoly))
    d.corners.insert(d.corners.end(), c.vertices.begin(), c.vertices.end());
  d.materials = rec.only(RendCall::kMaterial).size();
  return d;
}

bool sameCorners(const std::vector<rendVERTEX>& a, const std::vector<rendVERTEX>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].u != b[i].u || a[i].v != b[i].v || a[i].color != b[i].color)
      return false;
  return true;
}

// The draw hook sees each text asked for, kept or laid out, once a draw;
// an empty text and a removed hook see nothing.
TEST_F(Font, TheDrawHookSeesEveryTextDrawn) {
  RendRecorder rec;
  struct Seen {
    std::vector<std::string> texts;
    std::vector<uint32_t> flags;
  } seen;
  fontSetDrawHook(
      [](const fontTEXT* t, void* user) {
        auto* s = static_cast<Seen*>(user);
        s->texts.emplace_back(t->text);
        s->flags.push_back(t->flags);
      },
      &seen);
  const r2dRECT rect{0.0f, 0.0f, 63.0f, 31.0f};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(fontDrawText(font_.get(), "AB", &rect, FONT_PROPORTIONAL, 0xFFFFFFFFu), 1);
  EXPECT_EQ(fontDrawText(font_.get(), "", &rect, FONT_PROPORTIONAL, 0xFFFFFFFFu), 1);
  EXPECT_EQ(fontDrawText(font_.get(), "I", &rect, FONT_CLIP, 0xFFFFFFFFu), 1);
  fontSetDrawHook(nullptr, nullptr);
  EXPECT_EQ(fontDrawText(font_.get(), "B", &rect, FONT_PROPORTIONAL, 0xFFFFFFFFu), 1);
  EXPECT_EQ(seen.texts, (std::vector<std::string>{"AB", "AB", "AB", "I"}));
  EXPECT_EQ(seen.flags.back(), FONT_CLIP);
}

TEST_F(Font, ATextDrawnAgainShowsEveryChangeAtOnce) {
  const r2dRECT rect{10.0f, 20.0f, 60.0f, 40.0f};
  const Drawn first = drawAndRecord(font_.get(), "AB", rect, FONT_PROPORTIONAL, 0xFFFFFFFFu);
  ASSERT_EQ(first.result, 1);
  ASSERT_EQ(first.corners.size(), 8u);
  // A at 10 (5 wide), one spacing, B at 16: left edges half a pixel before.
  EXPECT_EQ(first.corners[0].x, 9.5f);
  EXPECT_EQ(first.corners[4].x, 15.5f);

  // Unchanged: the same calls and corners again, frame after frame.
  for (int frame = 0; frame < 3; ++frame) {
    const Drawn again = drawAndRecord(font_.get(), "AB", rect, FONT_PROPORTIONAL, 0xFFFFFFFFu);
    EXPECT_EQ(again.result, 1);
    EXPECT_EQ(again.materials, first.materials);
    EXPECT_TRUE(sameCorners(again.corners, first.corners));
  }

  struct Case {
    const char* name;
    const char* text;
    r2dRECT rect;
    uint32_t flags, colour;
    float firstLeft, secondLeft;  // the quads' left edges; < 0: no second quad
  };
  const Case cases[] = {
      {"text changes", "BA", rect, FONT_PROPORTIONAL, 0xFFFFFFFFu, 9.5f, 17.5f},  // B is 7 wide
      {"rectangle moves", "AB", {13.0f, 20.0f, 63.0f, 40.0f}, FONT_PROPORTIONAL, 0xFFFFFFFFu, 12.5f, 18.5f},
      // Right-aligned: 13 wide in a width of 50, A at 10 + 37.
      {"flags change", "AB", rect, FONT_PROPORTIONAL | FONT_RIGHT, 0xFFFFFFFFu, 46.5f, 52.5f},
      {"colour changes", "AB", rect, FONT_PROPORTIONAL, 0x80FF0000u, 9.5f, 15.5f},
      {"text shortens", "A", rect, FONT_PROPORTIONAL, 0xFFFFFFFFu, 9.5f, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Drawn d = drawAndRecord(font_.get(), c.text, c.rect, c.flags, c.colour);
    ASSERT_EQ(d.result, 1);
    const size_t corners = c.secondLeft < 0.0f ? 4u : 8u;
    ASSERT_EQ(d.corners.size(), corners);
    EXPECT_EQ(d.corners[0].x, c.firstLeft);
    if (c.secondLeft >= 0.0f) {
      EXPECT_EQ(d.corners[4].x, c.secondLeft);
    }
    for (const rendVERTEX& v : d.corners) EXPECT_EQ(v.color, c.colour);
    // Drawn in further frames, it stays as it is.
    for (int frame = 0; frame < 3; ++frame)
      EXPECT_TRUE(sameCorners(drawAndRecord(font_.get(), c.text, c.rect, c.flags, c.colour).corners, d.corners));
  }

  // A size of the font set straight in its record shows too: twice the
  // scale, A is 10 wide and B starts at 10 + 10 + 2.
  font_->scale = 2.0f;
  const Drawn scaled = drawAndRecord(font_.get(), "AB", rect, FONT_PROPORTIONAL, 0xFFFFFFFFu);
  ASSERT_EQ(scaled.corners.size(), 8u);
  EXPECT_EQ(scaled.corners[2].x, 19.5f);
  EXPECT_EQ(scaled.corners[4].x, 21.5f);
  font_->scale = 1.0f;
  EXPECT_TRUE(
      sameCorners(drawAndRecord(font_.get(), "AB", rect, FONT_PROPORTIONAL, 0xFFFFFFFFu).corners, first.corners));
  // So do the spacing (B 3 further right) and a page's texel size (every u
  // twice as far along the page).
  font_->propSpacing += 3;
  const Drawn spaced = drawAndRecord(font_.get(), "AB", rect, FONT_PROPORTIONAL, 0xFFFFFFFFu);
  ASSERT_EQ(spaced.corners.size(), 8u);
  EXPECT_EQ(spaced.corners[4].x, first.corners[4].x + 3.0f);
  font_->propSpacing -= 3;
  const float texel = font_->texelWidth[0];
  font_->texelWidth[0] = texel * 2.0f;
  const Drawn wider = drawAndRecord(font_.get(), "AB", rect, FONT_PROPORTIONAL, 0xFFFFFFFFu);
  ASSERT_EQ(wider.corners.size(), 8u);
  EXPECT_EQ(wider.corners[2].u, first.corners[2].u * 2.0f);
  font_->texelWidth[0] = texel;
  EXPECT_TRUE(
      sameCorners(drawAndRecord(font_.get(), "AB", rect, FONT_PROPORTIONAL, 0xFFFFFFFFu).corners, first.corners));

  // A default character set later draws where the character had no glyph.
  const Drawn before = drawAndRecord(font_.get(), "AZ", rect, FONT_PROPORTIONAL, 0xFFFFFFFFu);
  EXPECT_EQ(before.corners.size(), 4u);
  fontSetDefaultChar(font_.get(), 'B');
  const Drawn after = drawAndRecord(font_.get(), "AZ", rect, FONT_PROPORTIONAL, 0xFFFFFFFFu);
  EXPECT_EQ(after.corners.size(), 8u);

  // A text that lays out nothing keeps failing.
  EXPECT_EQ(drawAndRecord(font_.get(), "   ", rect, FONT_PROPORTIONAL, 0).result, 0);
  EXPECT_EQ(drawAndRecord(font_.get(), "   ", rect, FONT_PROPORTIONAL, 0).result, 0);
}

// Many texts in turn, more than are kept, each drawn again: every one comes
// out as it was laid out, wherever it is in the rotation.
TEST_F(Font, ManyTextsInTurnEachDrawAsLaidOut) {
  std::vector<std::string> texts;
  for (int i = 0; i < 300; ++i) texts.push_back(std::string(1 + i % 5, "ABI."[i % 4]) + (i % 2 ? "B" : "A"));
  for (int round = 0; round < 3; ++round)
    for (size_t i = 0; i < texts.size(); ++i) {
      const float left = static_cast<float>(i % 7);
      const r2dRECT rect{left, 0.0f, 63.0f, 31.0f};
      const Drawn d =
          drawAndRecord(font_.get(), texts[i].c_str(), rect, FONT_PROPORTIONAL, 0xFF000000u | uint32_t(i));
      const std::vector<fontGLYPHQUAD> quads =
          layout(texts[i].c_str(), fontRECT{static_cast<int32_t>(left), 0, 63, 31}, FONT_PROPORTIONAL);
      ASSERT_EQ(d.corners.size(), quads.size() * 4) << texts[i];
      for (size_t q = 0; q < quads.size(); ++q) {
        EXPECT_EQ(d.corners[4 * q].x, static_cast<float>(quads[q].left) - 0.5f) << texts[i];
        EXPECT_EQ(d.corners[4 * q + 2].y, static_cast<float>(quads[q].bottom) + 0.5f) << texts[i];
        EXPECT_EQ(d.corners[4 * q].color, 0xFF000000u | uint32_t(i)) << texts[i];
      }
    }
}

// Long texts that differ only in one character, anywhere from the first to
// the last of the longest kept length, drawn in turn and again: each comes
// out as its own layout, the glyph that differs at its place.
TEST_F(Font, LongTextsDifferingInOneCharacterEachDrawTheirOwn) {
  // Blanks lay out no glyph: a long text of two glyphs fits any rectangle.
  const r2dRECT rect{0.0f, 0.0f, 4000.0f, 31.0f};
  for (const size_t length : {9u, 16u, 17u, 255u}) {
    std::vector<std::string> texts;
    for (const size_t at : {size_t{0}, size_t{7}, size_t{8}, length - 2, length - 1}) {
      for (const char c : {'A', 'B'}) {
        std::string t(length, ' ');
        t[at] = c;
        t[at == 0 ? length - 1 : 0] = 'I';  // a second glyph, away from the changing one
        texts.push_back(t);
      }
    }
    for (int round = 0; round < 3; ++round)
      for (const std::string& t : texts) {
        SCOPED_TRACE(testing::Message() << "length " << length << " round " << round);
        const Drawn d = drawAndRecord(font_.get(), t.c_str(), rect, FONT_PROPORTIONAL, 0xFFFFFFFFu);
        const std::vector<fontGLYPHQUAD> quads = layout(t.c_str(), fontRECT{0, 0, 4000, 31}, FONT_PROPORTIONAL);
        ASSERT_EQ(quads.size(), 2u);
        ASSERT_EQ(d.corners.size(), 8u);
        for (size_t q = 0; q < 2; ++q) {
          EXPECT_EQ(d.corners[4 * q].x, static_cast<float>(quads[q].left) - 0.5f);
          EXPECT_EQ(d.corners[4 * q + 2].x, static_cast<float>(quads[q].right) + 0.5f);
          EXPECT_EQ(d.corners[4 * q].u, static_cast<float>(quads[q].texLeft) * font_->texelWidth[0]);
        }
      }
  }
}

// ---- With the hardware open ---------------------------------------------------------------

// One windowed 640x480 driver whose every command succeeds, and a texture
// side that takes every upload.
rhwDRIVER g_driver;
rhwMODE g_mode{640, 480, 0, 32, 60, 0};
std::vector<uint32_t> g_linearWhileDrawing;

int32_t driverProc(int32_t, void*, uintptr_t) { return 1; }
int enumDevices() { return 1; }
int32_t driverList(rhwDRIVER** out, int32_t) {
  g_driver = rhwDRIVER{};
  std::snprintf(g_driver.name, sizeof g_driver.name, "%s", "font test driver");
  g_driver.caps = RHW_CAPS_HWRASTER | RHW_CAPS_USABLE | RHW_CAPS_WINDOW;
  g_driver.proc = driverProc;
  g_driver.modeCount = 1;
  g_driver.modes = static_cast<rhwMODE**>(vekCalloc(2, sizeof(rhwMODE*)));
  g_driver.modes[0] = &g_mode;
  out[0] = &g_driver;
  return 1;
}
void freeDriverList() {}
int takeTexture(txmTEXTURE*, int32_t) { return 1; }
int notePoly(int32_t, rendVERTEX*, const rendMATERIAL*) {
  g_linearWhileDrawing.push_back(rhwGetRenderFlags(RHW_OPT_LINEAR));
  return 1;
}

class FontHardware : public Font {
 protected:
  void SetUp() override {
    const rhwDRIVERSOURCE source{enumDevices, driverList, freeDriverList};
    rhwRegisterDriverSource(&source);
    txmAttachHW(0, takeTexture, nullptr, nullptr, nullptr);
    Font::SetUp();
    ASSERT_EQ(rhwInit(), 1);
    ASSERT_EQ(rhwSelectDriver(rhwFindDriver("font test driver")), 1);
    ASSERT_EQ(rhwRequestMode(&g_mode, this, RHW_REQ_WINDOW), 1);
    ASSERT_EQ(rhwInitHW(), 1);
    g_linearWhileDrawing.clear();
  }
  void TearDown() override {
    font_.reset();
    rhwTerm();
    rhwRegisterDriverSource(nullptr);
    Font::TearDown();
    txmAttachHW(0, nullptr, nullptr, nullptr, nullptr);
  }
};

TEST_F(FontHardware, PagesLoadAtOnceAndEachFontSetsTheLinearFilterAScaledOneAlways) {
  // The fixture's page came before the hardware; a page added now is in
  // video memory at once.
  EXPECT_EQ(fontCheckTextures(font_.get()), 0);
  FontPtr odd = makeFont(1);
  ASSERT_EQ(fontLoadPage(odd.get(), page_.c_str(), kChars, 0), 1);
  EXPECT_EQ(fontCheckTextures(odd.get()), 1);

  RendRecorder rec;
  rendSetScreenPolyCB(notePoly);
  const r2dRECT rect{0, 0, 63, 31};
  for (uint32_t before : {0u, RHW_OPT_LINEAR}) {
    ASSERT_EQ(rhwSetRenderFlags(RHW_OPT_LINEAR, before != 0), 1);
    g_linearWhileDrawing.clear();
    ASSERT_EQ(fontDrawText(odd.get(), "AB", &rect, FONT_PROPORTIONAL, 0), 1);
    ASSERT_EQ(fontDrawText(font_.get(), "A", &rect, FONT_PROPORTIONAL, 0), 1);
    EXPECT_EQ(g_linearWhileDrawing, (std::vector<uint32_t>{RHW_OPT_LINEAR, RHW_OPT_LINEAR, 0}));
    EXPECT_EQ(rhwGetRenderFlags(RHW_OPT_LINEAR), before);
    // A scaled font is filtered whatever its id: nearest texels would drop
    // whole columns of its glyphs.
    g_linearWhileDrawing.clear();
    font_->scale = 0.8f;
    ASSERT_EQ(fontDrawText(font_.get(), "A", &rect, FONT_PROPORTIONAL, 0), 1);
    font_->scale = 1.0f;
    EXPECT_EQ(g_linearWhileDrawing, (std::vector<uint32_t>{RHW_OPT_LINEAR}));
    EXPECT_EQ(rhwGetRenderFlags(RHW_OPT_LINEAR), before);
  }
}

}  // namespace
