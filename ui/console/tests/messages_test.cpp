// The screen messages panel and the desktop on the interface harness with
// the caption font (8 x 8 cells, capitals only): the nine places the
// placement flags pick, "ShowFPS" gating the drawing and the slots' time,
// the grid's alignment, cuts and per-frame clearing, runs of one colour
// drawn as one text at their column; the desktop's picture and caption.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/framework/vekcfg.h"
#include "engine/font/font.h"
#include "engine/txm/txm.h"
#include "game/gm.h"
#include "testing/uiharness.h"
#include "ui/console/ui_console.h"
#include "ui/controls/ui_controls.h"

namespace {

using namespace drovak::testing;

constexpr uint32_t kWhite = 0xFFFFFFFFu, kRed = 0xFFFF0000u;

class Messages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(), {"desk"}))
        << ui.failure();
    ASSERT_TRUE(ui.addClass(GM_ADR_MESSAGES, "GMR_Messages", gmrMessagesProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_ADR_DESKTOP, "GMR_Desktop", gmrDesktopProc, UI_CONTROL_PRIORITY));
    ASSERT_NE(vekCfgAddInt(VEKCFG_APP, nullptr, "ShowFPS"), nullptr);
    showFps(1);
    panel = gmpDlgCreateItem(ui.dialog(), GM_ADR_MESSAGES, 1, 0);
    ASSERT_TRUE(panel);
    font = ui.captionFont();
    ASSERT_TRUE(font);
    gmrMessagesSetFont(panel, font);
  }
  static void showFps(int32_t on) { vekCfgSetInt(VEKCFG_APP, nullptr, "ShowFPS", on); }
  // One frame of a second: the panel's draw; the caption glyphs drawn.
  std::vector<DrawnQuad> drawSecond() {
    gmpElapsedTime = 1.0f;
    std::vector<DrawnQuad> glyphs;
    for (const DrawnQuad& q : ui.draw(GMP_DRAW))
      if (q.name == UiHarness::kCaptionPage) glyphs.push_back(q);
    return glyphs;
  }

  UiHarness ui;
  gmpADDRESS* panel = nullptr;
  fontFONT* font = nullptr;
};

TEST_F(Messages, PlacementFlagsPickTheSlot) {
  const struct {
    uint32_t flags;
    int32_t slot;
  } cases[] = {{0, 0},        {0x40000, 1},  {0x20000, 2},  {0x400000, 3}, {0x440000, 4},
               {0x420000, 5}, {0x200000, 6}, {0x240000, 7}, {0x220000, 8}, {0x410000, 3}};
  for (const auto& c : cases) {
    gmrMessagesPost(panel, c.flags, "S%c", 'A' + c.slot);
    EXPECT_EQ(std::string(gmrMessagesSlotText(panel, c.slot)), std::string("S") + char('A' + c.slot)) << c.flags;
  }
}

// A text posted as it is reads as the formatter would write it, cut alike.
TEST_F(Messages, TextPostedAsItIsMatchesTheFormattedText) {
  gmrMessagesPost(panel, 0, "FreeSnd:%d", 7);
  const std::string formatted = gmrMessagesSlotText(panel, 0);
  gmrMessagesPost(panel, 0, "%s", "FreeSnd:7");
  EXPECT_EQ(gmrMessagesSlotText(panel, 0), formatted);
  const std::string longer(300, 'x');
  gmrMessagesPost(panel, 0, "%s", longer.c_str());
  EXPECT_EQ(std::string(gmrMessagesSlotText(panel, 0)), longer.substr(0, 255));
  gmrMessagesPost(panel, 0, "%s%s", "ab", "cd");
  EXPECT_STREQ(gmrMessagesSlotText(panel, 0), "abcd");
}

// A text shows five seconds: drawn at 1..5 s left, gone after the sixth
// frame. While "ShowFPS" is 0 nothing draws and its time stands still.
TEST_F(Messages, SlotsShowForFiveSecondsOnlyWhileShowFpsIsOn) {
  gmrMessagesPost(panel, 0, "%s", "AB");
  showFps(0);
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(drawSecond().empty());
  EXPECT_STREQ(gmrMessagesSlotText(panel, 0), "AB");
  showFps(1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(drawSecond().size(), 2u) << i;
  EXPECT_EQ(drawSecond().size(), 2u);  // 5 - 6 < 0: drawn once more, then emptied
  EXPECT_STREQ(gmrMessagesSlotText(panel, 0), "");
  EXPECT_TRUE(drawSecond().empty());
}

// 800 x 600 of 8-pixel cells: 100 columns; runs of one colour are one text.
TEST_F(Messages, GridPrintsAlignedCutAndClearedEachFrame) {
  int32_t columns = 0, rows = 0;
  gmrMessagesGridSize(panel, &columns, &rows);
  EXPECT_EQ(columns, UiHarness::kScreenWidth / fontGetFixedWidth(font));
  EXPECT_EQ(rows, UiHarness::kScreenHeight / fontGetHeight(font));
  ASSERT_EQ(columns, 100);
  EXPECT_EQ(gmrMessagesPrintAt(panel, -1, -1, kWhite, "%s", "XYZ"), 3);
  EXPECT_EQ(gmrMessagesGridChar(panel, columns - 3, rows - 1), 'X');
  EXPECT_EQ(gmrMessagesGridChar(panel, columns - 1, rows - 1), 'Z');
  EXPECT_EQ(gmrMessagesPrintAt(panel, columns - 2, 0, kWhite, "%s", "ABCD"), 2);  // cut at the row's end
  EXPECT_EQ(gmrMessagesPrintAt(panel, columns, 0, kWhite, "%s", "A"), 0);
  EXPECT_EQ(gmrMessagesPrintAt(panel, 0, rows, kWhite, "%s", "A"), 0);
  EXPECT_EQ(gmrMessagesPrintAt(panel, -2, 0, kWhite, "%s", "A"), 0);
  EXPECT_EQ(drawSecond().size(), 5u);
  EXPECT_EQ(gmrMessagesGridChar(panel, columns - 1, rows - 1), 0);
  EXPECT_TRUE(drawSecond().empty());
  // After a frame with nothing printed, a print is cleared with its frame again.
  EXPECT_EQ(gmrMessagesPrintAt(panel, 0, 0, kWhite, "%s", "Q"), 1);
  EXPECT_EQ(drawSecond().size(), 1u);
  EXPECT_EQ(gmrMessagesGridChar(panel, 0, 0), 0);
  EXPECT_TRUE(drawSecond().empty());

  // Row 2: "AB" white from column 10, "C" red beside it: two texts, the
  // second starting at column 12 (12 / 100 of the width).
  gmrMessagesPrintAt(panel, 10, 2, kWhite, "%s", "AB");
  gmrMessagesPrintAt(panel, 12, 2, kRed, "%s", "C");
  const std::vector<DrawnQuad> g = drawSecond();
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[0].colour, kWhite);
  EXPECT_EQ(g[2].colour, kRed);
  EXPECT_NEAR(g[2].rect.left, 0.12f, 1.5f / float(UiHarness::kScreenWidth));
  EXPECT_NEAR(g[0].rect.top, 2.0f * float(fontGetHeight(font)) / float(UiHarness::kScreenHeight),
              1.5f / float(UiHarness::kScreenHeight));
  // Nothing printed without "ShowFPS", and nothing kept for later.
  gmrMessagesPrintAt(panel, 0, 0, kWhite, "%s", "A");
  showFps(0);
  EXPECT_TRUE(drawSecond().empty());
  showFps(1);
  EXPECT_TRUE(drawSecond().empty());
}

// The desktop: the picture over the whole screen, the caption centred; a
// missing picture keeps the one shown, null shows none.
TEST_F(Messages, DesktopShowsItsPictureAndCaption) {
  gmpADDRESS* desktop = gmpDlgCreateItem(ui.dialog(), GM_ADR_DESKTOP, 1, 0);
  ASSERT_TRUE(desktop);
  gmrDesktopSetFont(desktop, font);
  // The harness has no device: the picture counts as on it already.
  txmTEXTURE* desk = txmFind("desk");
  ASSERT_TRUE(desk);
  desk->flags |= TXM_SF_IN_VIDEO;
  EXPECT_EQ(gmrDesktopSet(desktop, "desk", "AB", 0), 1);
  EXPECT_EQ(gmrDesktopSet(panel, "desk", "AB", 0), 0);
  std::vector<DrawnQuad> quads = ui.draw();
  ASSERT_EQ(quads.size(), 3u);
  EXPECT_EQ(quads[0].name, "desk");
  EXPECT_FLOAT_EQ(quads[0].rect.left, 0.0f);
  EXPECT_FLOAT_EQ(quads[0].rect.right, 1.0f);
  EXPECT_FLOAT_EQ(quads[0].rect.bottom, 1.0f);
  // Two glyphs 6 pixels apart (11 wide) around the middle of 800 x 600.
  EXPECT_NEAR((quads[1].rect.left + quads[2].rect.right) / 2.0f, 0.5f, 2.0f / float(UiHarness::kScreenWidth));
  EXPECT_NEAR((quads[1].rect.top + quads[1].rect.bottom) / 2.0f, 0.5f, 4.0f / float(UiHarness::kScreenHeight));

  EXPECT_EQ(gmrDesktopSet(desktop, "no such picture", nullptr, 0), 1);
  EXPECT_STREQ(gmrDesktopCaption(desktop), "");
  quads = ui.draw();
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].name, "desk");
  EXPECT_EQ(gmrDesktopSet(desktop, nullptr, std::string(300, 'A').c_str(), 0), 1);
  EXPECT_EQ(gmrDesktopTexture(desktop), nullptr);
  EXPECT_EQ(std::string(gmrDesktopCaption(desktop)).size(), 255u);
}

}  // namespace
