// The debug console on the interface harness: typed characters, the line's
// limit, confirmed lines broadcast to a command address, the history, the
// output's line breaks and paging with the caption font (8-pixel rows).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/font/font.h"
#include "game/gm.h"
#include "testing/uiharness.h"
#include "ui/console/ui_console.h"
#include "ui/controls/ui_controls.h"

namespace {

using namespace drovak::testing;

std::vector<std::string> g_commands;

// A command address that takes "GO" and leaves every other line.
int32_t commandProc(uint32_t message, gmpADDRESS*, vekPtrInt param, vekPtrInt, gmpADDRESS*) {
  if (message != GMP_COMMAND.number) return 1;
  const char* text = GMP_COMMAND.read(param);
  g_commands.emplace_back(text);
  return std::strcmp(text, "GO") == 0 ? 0 : 1;
}

class Console : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(), {})) << ui.failure();
    ASSERT_TRUE(ui.addClass(GM_ADR_CONSOLE, "GMR_Console", gmrConsoleProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_COMMAND, "GMR_Command", commandProc, 10));
    ASSERT_TRUE(gmpCreateAddress(GM_CLASS_COMMAND, 1, 0, commandProc, 0, 10));
    con = gmpDlgCreateItem(ui.dialog(), GM_ADR_CONSOLE, 10000, 0);
    ASSERT_TRUE(con);
    g_commands.clear();
  }
  void type(const std::string& text) {
    for (char ch : text) {
      const int32_t key = static_cast<uint8_t>(ch);
      gmpSend(con, GMP_KEY_PRESSED, &key, nullptr);
    }
  }
  int32_t actions(std::initializer_list<int32_t> pressed) {
    const INPActionMap map = UiHarness::menuMap(pressed);
    return gmpSend(con, GM_MSG_MENU_ACTIONS, &map, nullptr);
  }

  UiHarness ui;
  gmpADDRESS* con = nullptr;
};

TEST_F(Console, LineTakesAtMost255Characters) {
  type(std::string(UI_CONSOLE_LINE_MAX + 3, 'a'));
  EXPECT_EQ(std::strlen(gmrConsoleInputLine(con)), size_t(UI_CONSOLE_LINE_MAX));
  const int32_t control = 31;
  gmpSend(con, GMP_KEY_PRESSED, &control, nullptr);
  EXPECT_EQ(std::strlen(gmrConsoleInputLine(con)), size_t(UI_CONSOLE_LINE_MAX));
}

TEST_F(Console, ConfirmedLinesGoToTheCommandsAndTheSameLineTwiceIsKeptOnce) {
  type("GO");
  actions({UI_CONSOLE_CONFIRM});
  type("GO");
  actions({UI_CONSOLE_CONFIRM});
  EXPECT_EQ(g_commands, (std::vector<std::string>{"GO", "GO"}));
  EXPECT_EQ(gmrConsoleHistoryCount(con), 2);  // "GO" and the empty line being edited
  type("XY");
  actions({UI_CONSOLE_CONFIRM});
  EXPECT_EQ(gmrConsoleHistoryCount(con), 3);
  ASSERT_EQ(gmrConsoleOutputCount(con), 4);
  EXPECT_STREQ(gmrConsoleOutputLine(con, 2), ">XY");
  EXPECT_STREQ(gmrConsoleOutputLine(con, 3), "Unknown command XY");
  // Recall: the previous line, then back past the newest to an empty line.
  actions({UI_CONSOLE_PREVIOUS});
  EXPECT_STREQ(gmrConsoleInputLine(con), "XY");
  actions({UI_CONSOLE_PREVIOUS});
  EXPECT_STREQ(gmrConsoleInputLine(con), "GO");
  actions({UI_CONSOLE_NEXT});
  actions({UI_CONSOLE_NEXT});
  EXPECT_STREQ(gmrConsoleInputLine(con), "");
  // Erase at the cursor's place.
  type("ABC");
  actions({UI_CONSOLE_LEFT});
  actions({UI_CONSOLE_ERASE});
  EXPECT_STREQ(gmrConsoleInputLine(con), "AC");
}

TEST_F(Console, TwoLineBreaksGiveThreeLinesAndATrailingOneNone) {
  gmrConsolePrintf(con, "%s\n%s\n%s", "A", "B", "C");
  EXPECT_EQ(gmrConsoleOutputCount(con), 3);
  gmrConsolePrintf(con, "%s\n", "D");
  EXPECT_EQ(gmrConsoleOutputCount(con), 4);
  EXPECT_STREQ(gmrConsoleOutputLine(con, 3), "D");
  gmrConsolePrintf(nullptr, "%s", "lost");
  gmrConsolePrintf(ui.dialog()->self, "%s", "lost");
  EXPECT_EQ(gmrConsoleOutputCount(con), 4);
}

// A console ten caption rows high pages by eight (two rows are the input
// line's): 26 one-letter lines A..Z, the newest Z at the bottom; up ends
// on R, J, then B (A and B shown) and no further (B less 8 is above the
// top); down comes back to the newest. Each drawn row is one glyph, the letter of its line.
TEST_F(Console, PagingMovesByTheRowsAboveTheInputLine) {
  fontFONT* font = ui.captionFont();
  ASSERT_TRUE(font);
  ASSERT_EQ(gmrConsoleSetFont(con, font), 1);
  const int32_t lh = fontGetHeight(font);
  ASSERT_GT(lh, 0);
  const gmpRECT rect{0.0f, 0.0f, 0.5f, (float(10 * lh) + 0.5f) / float(UiHarness::kScreenHeight)};
  gmpSetRect(con, &rect);
  for (char letter = 'A'; letter <= 'Z'; ++letter) gmrConsolePrintf(con, "%c", letter);
  // The letters of the drawn rows, top-down (8 x 8 cells, 8 to a page row).
  auto shown = [&] {
    std::string letters;
    float y = -1.0f;
    for (const DrawnQuad& q : ui.draw()) {
      if (q.name != UiHarness::kCaptionPage) continue;
      EXPECT_GT(q.rect.top, y);
      y = q.rect.top;
      letters += static_cast<char>('A' + int(std::floor(q.uv.left * 8.0f)) + 8 * int(std::floor(q.uv.top * 4.0f)));
    }
    return letters;
  };
  EXPECT_EQ(shown(), "STUVWXYZ");
  for (const char* want : {"KLMNOPQR", "CDEFGHIJ", "AB", "AB"}) {
    EXPECT_EQ(actions({UI_CONSOLE_PAGE_UP}), 1);
    EXPECT_EQ(shown(), want);
  }
  EXPECT_EQ(gmrConsoleViewLine(con), 1);
  for (const char* want : {"CDEFGHIJ", "KLMNOPQR", "STUVWXYZ"}) {
    EXPECT_EQ(actions({UI_CONSOLE_PAGE_DOWN}), 1);
    EXPECT_EQ(shown(), want);
  }
  EXPECT_EQ(gmrConsoleViewLine(con), -1);
  EXPECT_EQ(actions({UI_CONSOLE_LEFT}), 0);  // no paging key
}

}  // namespace
