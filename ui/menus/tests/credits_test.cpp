// The credits on the interface harness, with a language table made here and
// a font whose drawn glyphs read back as text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/framework/vekstr.h"
#include "engine/font/font.h"
#include "testing/uiharness.h"
#include "tools/strtab_writer.h"
#include "ui/menus/ui_notices.h"

using namespace drovak::testing;

namespace {

constexpr const char* kReadPage = "credits_font";
constexpr const char* kGlyphs = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789$ ";

class Credits : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(), {})) << ui.failure();
    ASSERT_TRUE(reading.make(kReadPage, kGlyphs));
    gmrCreditsSetFont(reading.font());
  }
  void TearDown() override {
    gmrCreditsSetFont(nullptr);
    reading.destroy();
    vekCurTable = nullptr;
    if (table) vekFreeTable(table);
    ui.stop();
  }
  // The credits' lines as strings 50001, 50002, ...
  void lines(const std::vector<std::string>& text) {
    std::vector<StrTabEntry> entries;
    for (size_t i = 0; i < text.size(); ++i)
      entries.push_back({uint32_t(UI_TEXT_CREDITS_FIRST + int32_t(i)), 0, text[i]});
    const std::vector<uint8_t> bytes = StrTabWriter::build(0x20000, "English", 0x1234567, 0x89AB, entries);
    vekCurTable = nullptr;
    if (table) vekFreeTable(table);
    table = _vekLoadTableMemory(bytes.data(), bytes.size());
    ASSERT_TRUE(table);
    vekCurTable = table;
  }
  // One step of `seconds`: what it answered, the text drawn and the alpha of
  // its first glyph.
  struct Step {
    int32_t result;
    std::string text;
    uint32_t alpha;
  };
  Step step(float seconds) {
    ui.takeDrawn();
    gmpElapsedTime = seconds;
    Step s{gmrCreditsStep(), "", 0};
    std::vector<DrawnQuad> glyphs;
    for (const DrawnQuad& q : UiHarness::drawnQuads(ui.takeDrawn()))
      if (q.name == kReadPage) glyphs.push_back(q);
    s.text = reading.read(glyphs);
    if (!glyphs.empty()) s.alpha = glyphs.front().colour >> 24;
    return s;
  }

  UiHarness ui;
  ReadingFont reading;
  vekSTRTABLE* table = nullptr;
};

// Three blocks: each "$" line ends one; the last has none. A name line's
// leading space draws no glyph.
const std::vector<std::string> kThreeBlocks = {"AB", " C", "$", "D", "$", "E"};

TEST_F(Credits, BlocksFollowTheEndLines) {
  lines(kThreeBlocks);
  ASSERT_EQ(gmrCreditsStart(), 6);
  EXPECT_EQ(gmrCreditsNextBlock(0), 3);
  EXPECT_EQ(gmrCreditsNextBlock(3), 5);
  EXPECT_EQ(gmrCreditsNextBlock(5), -1);
  EXPECT_EQ(gmrCreditsNextBlock(-1), -1);
  // A block end as the last line leaves nothing after it.
  lines({"A", "$"});
  ASSERT_EQ(gmrCreditsStart(), 2);
  EXPECT_EQ(gmrCreditsNextBlock(0), -1);
}

TEST_F(Credits, TextEndsAtTheFirstMissingStringAndAt200Lines) {
  lines({"A", "B", "", "C"});
  EXPECT_EQ(gmrCreditsStart(), 2);
  std::vector<std::string> many(UI_CREDITS_LINES + 5, "X");
  many[UI_CREDITS_LINES - 1] = "LAST";
  lines(many);
  EXPECT_EQ(gmrCreditsStart(), UI_CREDITS_LINES);
  EXPECT_STREQ(gmrCreditsLine(UI_CREDITS_LINES - 1), "LAST");
  EXPECT_EQ(gmrCreditsLine(UI_CREDITS_LINES), nullptr);
  lines({std::string(150, 'L')});
  ASSERT_EQ(gmrCreditsStart(), 1);
  EXPECT_EQ(std::string(gmrCreditsLine(0)).size(), size_t(UI_CREDITS_LINE_CHARS));
}

// The show starts 6 s into its cycle: the first block fades in at once,
// stays 6 s, cross-fades into the next (alpha 510 t), and after the last
// block has faded out the step answers 0.
TEST_F(Credits, BlocksCrossFadeInOrderThenTheShowEnds) {
  lines(kThreeBlocks);
  ASSERT_EQ(gmrCreditsStart(), 6);
  Step s = step(0.25f);  // t = 0.25: block 0 at half
  EXPECT_EQ(s.result, 1);
  EXPECT_EQ(s.text, "ABC");
  EXPECT_EQ(s.alpha, 127u);
  s = step(0.5f);  // 6.75 - 6.5: block 0 shown opaque
  EXPECT_EQ(gmrCreditsShown(), 0);
  EXPECT_EQ(gmrCreditsNext(), 3);
  EXPECT_EQ(s.text, "ABC");
  EXPECT_EQ(s.alpha, 255u);
  s = step(5.5f);  // 5.75 s into its cycle: still alone
  EXPECT_EQ(s.text, "ABC");
  s = step(0.5f);  // t = 0.25: the old block at 127, the new one at 127
  EXPECT_EQ(s.text, "ABCD");
  s = step(0.5f);  // past the fade: the second block alone
  EXPECT_EQ(s.text, "D");
  EXPECT_EQ(gmrCreditsShown(), 3);
  EXPECT_EQ(gmrCreditsNext(), 5);
  s = step(6.0f);
  EXPECT_EQ(s.text, "DE");
  s = step(0.5f);
  EXPECT_EQ(s.text, "E");
  EXPECT_EQ(gmrCreditsNext(), -1);
  s = step(6.1f);  // the last block fades out alone
  EXPECT_EQ(s.text, "E");
  EXPECT_LT(s.alpha, 255u);
  s = step(0.5f);
  EXPECT_EQ(s.result, 0);
  EXPECT_EQ(s.text, "");
}

// Rows from 92 in a 640 x 480 screen, each the font's height + 1 and 5
// apart; a title line is underlined, a name line (leading space) is not.
TEST_F(Credits, RowsAndUnderlines) {
  lines({"A", " B", "C"});
  ASSERT_EQ(gmrCreditsStart(), 3);
  ui.takeDrawn();
  gmrCreditsDrawBlock(0, 0xFF000000u);
  const std::vector<DrawnQuad> quads = UiHarness::drawnQuads(ui.takeDrawn());
  std::vector<DrawnQuad> glyphs;
  for (const DrawnQuad& q : quads)
    if (q.name == kReadPage) glyphs.push_back(q);
  ASSERT_EQ(reading.read(glyphs), "ABC");
  const float sy = float(UiHarness::kScreenHeight) / 480.0f;
  const float row = float(fontGetHeight(reading.font())) + 1.0f;
  const float tops[3] = {92.0f, 92.0f + (row + 5.0f), 92.0f + 2 * (row + 5.0f)};
  const char* order = "ABC";
  for (int32_t k = 0; k < 3; ++k) {
    const std::string one(1, order[k]);
    bool found = false;
    for (const DrawnQuad& q : glyphs)
      if (reading.read({q}) == one) {
        found = true;
        EXPECT_NEAR(q.rect.top * UiHarness::kScreenHeight, tops[k] * sy, 1.5f) << one;
      }
    EXPECT_TRUE(found) << one;
  }
  EXPECT_EQ(glyphs.front().colour, 0xFFFFFFFFu);  // white, the alpha given
}

}  // namespace
