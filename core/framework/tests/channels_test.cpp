/*
 * Checks the print, message, warning, error and log channels, the message boxes, the progress and
 * assert callbacks, and the memory functions. The recording callbacks take no context argument, so
 * they write to globals that the tests read back. The fixture empties those globals before a test
 * and removes the framework's callbacks after it. Boxes run headless: a test pushes the reply
 * first and then calls the function that asks.
 */
#include "core/framework/vek.h"
#include "platform/win/winbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_texts;
std::vector<uint32_t> g_levels;
bool g_sawNull = false;

// Returning 42 shows that vekMessage and vekError pass on the callback's own result. Null is
// stored as an empty string, because a std::string cannot be built from null; g_sawNull keeps the
// difference.
int textCB(const char* t) {
  if (!t) g_sawNull = true;
  g_texts.emplace_back(t ? t : "");
  return 42;
}
// The answer 7 differs from the 0 that a dropped message gives.
int logCB(uint32_t level, const char* t) {
  g_levels.push_back(level);
  g_texts.emplace_back(t ? t : "");
  return 7;
}

struct BoxSeen {
  std::string text, caption;
  uint32_t style = 0;
};
std::vector<BoxSeen> g_boxes;
void boxObserver(const char* text, const char* caption, uint32_t style, int) {
  g_boxes.push_back({text ? text : "", caption ? caption : "", style});
}

class Channels : public ::testing::Test {
 protected:
  void SetUp() override {
    g_texts.clear();
    g_levels.clear();
    g_sawNull = false;
    g_boxes.clear();
    winSetHeadless(1);
    // A reply left in the queue would answer the next test's first box.
    winClearBoxReplies();
    winSetBoxObserver(boxObserver);
  }
  void TearDown() override {
    vekSetPrintCB(nullptr);
    vekSetMessageCB(nullptr);
    vekSetWarningCB(nullptr);
    vekSetErrorCB(nullptr);
    vekSetLogCB(nullptr);
    vekSetAssertCB(nullptr);
    vekSetProgressCB(nullptr);
    winSetBoxObserver(nullptr);
  }
};

}  // namespace

TEST_F(Channels, EachChannelFormatsIntoItsCallbackAndSettersReturnThePrevious) {
  EXPECT_EQ(vekSetPrintCB(textCB), nullptr);
  EXPECT_EQ(vekSetPrintCB(textCB), textCB);
  vekSetMessageCB(textCB);
  vekSetWarningCB(textCB);
  vekSetErrorCB(textCB);
  vekPrint("p%d", 1);
  EXPECT_EQ(vekMessage("m%s", "x"), 42);
  vekWarning("w");
  EXPECT_EQ(vekError("e%03d", 5), 42);
  EXPECT_EQ(g_texts, (std::vector<std::string>{"p1", "mx", "w", "e005"}));
  // A null format reaches the callback as null.
  vekPrint(nullptr);
  EXPECT_TRUE(g_sawNull);
}

TEST_F(Channels, SilentWithoutCallback) {
  EXPECT_EQ(vekMessage("nobody"), 0);
  EXPECT_EQ(vekError("nobody"), 0);
  // Level 0 passes any unsigned threshold, so this 0 comes from the missing callback.
  EXPECT_EQ(vekLogPrintf(0, "nobody"), 0);
  EXPECT_TRUE(g_texts.empty());
}

TEST_F(Channels, LongTextIsCutTo1023AndTerminated) {
  vekSetPrintCB(textCB);
  // Longer than both limits, 1023 for print and 4095 for the log.
  std::string big(5000, 'a');
  vekPrint("%s", big.c_str());
  ASSERT_EQ(g_texts.size(), 1u);
  EXPECT_EQ(g_texts[0].size(), 1023u);
  vekSetLogCB(logCB);
  vekSetLogLevel(5);
  vekLogPrintf(1, "%s", big.c_str());
  EXPECT_EQ(g_texts[1].size(), 4095u);
}

TEST_F(Channels, LogThresholdIsUnsignedAndInclusive) {
  vekSetLogCB(logCB);
  // With threshold 5, levels 5 and 0 pass and 6 is dropped. Read as signed, 0xFFFFFFFF would be -1
  // and would pass too.
  vekSetLogLevel(5);
  EXPECT_EQ(vekLogPrintf(5, "at %d", 5), 7);
  EXPECT_EQ(vekLogPrintf(6, "above"), 0);
  EXPECT_EQ(vekLogPrintf(0xFFFFFFFFu, "huge"), 0);  // not negative: dropped
  EXPECT_EQ(vekLogPrintf(0, "fatal"), 7);
  EXPECT_EQ(g_texts, (std::vector<std::string>{"at 5", "fatal"}));
  EXPECT_EQ(g_levels, (std::vector<uint32_t>{5, 0}));
  vekSetLogLevel(0);
}

TEST_F(Channels, BoxesUseTheTitleAndAnswerCodes) {
  ASSERT_EQ(vekInit(nullptr), 1);
  EXPECT_STREQ(vekGetAppTitle(), "Vekstan Studio");
  vekErrorBox("bad %d", 3);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].text, "bad 3");
  EXPECT_EQ(g_boxes[0].caption, "Vekstan Studio");
  EXPECT_EQ(g_boxes[0].style, WIN_MB_OK | WIN_MB_ICONERROR);

  // One pushed reply answers one box: the first question gets No, the second finds the queue empty
  // and gets the default, Yes.
  winPushBoxReply(VEK_IDNO);
  EXPECT_EQ(vekQuestionBox("go?"), VEK_IDNO);
  EXPECT_EQ(vekQuestionBox("go?"), VEK_IDYES);

  std::string longTitle(400, 't');
  ASSERT_EQ(vekInit(longTitle.c_str()), 1);
  EXPECT_EQ(std::string(vekGetAppTitle()).size(), 255u);
  // The fixture does not reset the title, so the text that vekInit(nullptr) is checked against is
  // put back here.
  vekSetAppTitle("Vekstan Studio");
  vekTerm();
}

TEST_F(Channels, ProgressAnswersOneWithoutCallback) {
  EXPECT_EQ(vekProgress("file", VEK_PROGRESS_STEP, 10), 1);
  // Only operation 5 with a value above 3 gives 0, so the last check also proves that the
  // operation code arrives unchanged.
  vekSetProgressCB([](const void*, int32_t op, int32_t v) -> int32_t { return op == 5 && v > 3 ? 0 : 1; });
  EXPECT_EQ(vekProgress(nullptr, VEK_PROGRESS_STEP, 2), 1);
  EXPECT_EQ(vekProgress(nullptr, VEK_PROGRESS_STEP, 4), 0);
}

TEST_F(Channels, AssertChain) {
  // A user hook that handles the event: no box, no break.
  vekSetAssertCB([](const char*, int32_t, int32_t) -> int32_t { return 1; });
  EXPECT_EQ(vekRaiseSignal("mod.cpp", 10, 1), 0);
  EXPECT_TRUE(g_boxes.empty());

  // A hook that declines: the box decides; Retry continues, Cancel asks to break.
  vekSetAssertCB([](const char*, int32_t, int32_t) -> int32_t { return 0; });
  winPushBoxReply(VEK_IDRETRY);
  EXPECT_EQ(vekSignalQuery("mod.cpp", 10, 1), 0);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].caption, "Raise signal");
  EXPECT_NE(g_boxes[0].text.find("File ID: mod.cpp, 10\n"), std::string::npos);
  EXPECT_EQ(g_boxes[0].style, WIN_MB_RETRYCANCEL | WIN_MB_ICONERROR | WIN_MB_DEFBUTTON2);

  // Unscripted, the default button is Cancel: break wanted. With no debugger
  // attached the signal is logged on the error channel and the program goes on.
  vekSetErrorCB(textCB);
  // The declining hook is still installed, so the signal reaches the box.
  EXPECT_EQ(vekRaiseSignal("mod.cpp", 11, 1), 1);
  if (!winDebuggerAttached()) {
    ASSERT_EQ(g_texts.size(), 1u);
    EXPECT_NE(g_texts[0].find("no debugger"), std::string::npos);
  }
  // Abort is not a button of this box, yet it counts as a wish to break, like Cancel.
  winPushBoxReply(VEK_IDABORT);
  EXPECT_EQ(vekSignalQuery("x", 1, 1), 1);
}

TEST(Memory, StrDupAndZeroSizes) {
  EXPECT_EQ(vekStrDup(nullptr), nullptr);
  char* s = vekStrDup("abc");
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s, "abc");
  vekFree(s);
  // Plain malloc(0) may return null; vekMalloc must give a pointer that can be freed.
  void* z = vekMalloc(0);
  EXPECT_NE(z, nullptr);
  vekFree(z);
  auto* c = static_cast<unsigned char*>(vekCalloc(16, 4));
  ASSERT_NE(c, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(c[i], 0);
  c = static_cast<unsigned char*>(vekRealloc(c, 128));
  ASSERT_NE(c, nullptr);
  vekFree(c);
}
