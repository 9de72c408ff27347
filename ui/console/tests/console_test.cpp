// The debug console on the interface harness: typed characters, the line's
// limit, confirmed lines broadcast to a command address, the history, the
// output's line breaks and paging with the caption font (8-pixel rows).
#include <gtest/gtest.h>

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

}  // namespace
