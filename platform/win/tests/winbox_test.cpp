/*
 * Answers message boxes without a user and checks the button that comes back. An observer copies
 * each box's text and answer into two globals, which the test compares with what it expects.
 * Pushed replies are used up in order; once they run out, the style's default button answers
 * again.
 */
#include "platform/win/winbox.h"

#include <gtest/gtest.h>

#include <string>

namespace {
std::string g_lastText;
int g_lastAnswer = 0;
void observe(const char* text, const char*, uint32_t, int answer) {
  g_lastText = text ? text : "";
  g_lastAnswer = answer;
}
}  // namespace

TEST(WinBox, HeadlessAnswersDefaultButtonThenScriptedReplies) {
  winSetHeadless(1);
  // A reply left in the queue would answer before the defaults checked below.
  winClearBoxReplies();
  winSetBoxObserver(observe);
  struct Case {
    uint32_t style;
    int expected;
  } cases[] = {
      {WIN_MB_OK | WIN_MB_ICONERROR, WIN_IDOK},
      {WIN_MB_YESNO | WIN_MB_ICONQUESTION, WIN_IDYES},
      {WIN_MB_RETRYCANCEL | WIN_MB_ICONERROR | WIN_MB_DEFBUTTON2, WIN_IDCANCEL},
      {WIN_MB_YESNOCANCEL | WIN_MB_DEFBUTTON3, WIN_IDCANCEL},
  };
  // The style picks the button: DEFBUTTON2 on retry/cancel gives cancel, DEFBUTTON3 on
  // yes/no/cancel the third, also cancel.
  for (const Case& c : cases) {
    EXPECT_EQ(winMessageBox(nullptr, "text", "cap", c.style), c.expected) << c.style;
    EXPECT_EQ(g_lastAnswer, c.expected);
  }
  winPushBoxReply(WIN_IDNO);
  winPushBoxReply(WIN_IDRETRY);
  EXPECT_EQ(winMessageBox(nullptr, "first", "cap", WIN_MB_YESNO), WIN_IDNO);
  EXPECT_EQ(g_lastText, "first");
  EXPECT_EQ(winMessageBox(nullptr, "second", "cap", WIN_MB_RETRYCANCEL), WIN_IDRETRY);
  // Queue empty again: default button.
  EXPECT_EQ(winMessageBox(nullptr, "third", "cap", WIN_MB_YESNO), WIN_IDYES);
  winSetBoxObserver(nullptr);
}

TEST(WinBox, NoDebuggerNoBreak) {
  // Tests do not run under a debugger in CI; the trap must then be a no-op.
  if (winDebuggerAttached()) GTEST_SKIP();
  EXPECT_FALSE(winDebugBreak());
}
