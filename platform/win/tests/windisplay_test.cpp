/*
 * Checks the monitor list the program is given: the single headless monitor first, then lists
 * scripted in its place. The fixture forces headless mode before each test and afterwards undoes
 * both settings, so no scripted list reaches the next test.
 */
#include "platform/win/windisplay.h"
#include "platform/win/winbox.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class Displays : public ::testing::Test {
 protected:
  void SetUp() override { winSetHeadless(1); }
  void TearDown() override {
    winSetDisplays(nullptr, -1);
    winSetHeadless(-1);
  }
};

TEST_F(Displays, HeadlessThereIsOne640x480x32PrimaryMonitor) {
  ASSERT_EQ(winGetDisplayCount(), 1);
  winDISPLAY d{};
  ASSERT_EQ(winGetDisplay(0, &d), 1);
  EXPECT_EQ(d.left, 0);
  EXPECT_EQ(d.top, 0);
  EXPECT_EQ(d.right, 640);
  EXPECT_EQ(d.bottom, 480);
  EXPECT_EQ(d.workRight, 640);
  EXPECT_EQ(d.workBottom, 480);
  EXPECT_NE(d.primary, 0);
  EXPECT_EQ(d.depth, 32);
  EXPECT_STRNE(d.name, "");
  // A handle is the index plus one, so monitor 0 gets 1 and differs from the null of a bad index.
  EXPECT_EQ(winDisplayHandle(0), reinterpret_cast<void*>(uintptr_t(1)));
}

TEST_F(Displays, BadIndicesAnswerNothing) {
  winDISPLAY d{};
  for (int32_t index : {-1, 1, 1000}) {
    EXPECT_EQ(winGetDisplay(index, &d), 0) << index;
    EXPECT_EQ(winDisplayHandle(index), nullptr) << index;
  }
  EXPECT_EQ(winGetDisplay(0, nullptr), 0);
}

TEST_F(Displays, AScriptedListIsAnsweredUntilWithdrawn) {
  winDISPLAY list[2] = {};
  list[0].right = 1024;
  list[0].bottom = 768;
  list[0].depth = 16;
  // The answer must give up the last byte to a terminator, or the strlen below would run past the
  // array.
  std::memset(list[1].name, 'x', sizeof list[1].name);  // unterminated
  winSetDisplays(list, 2);
  ASSERT_EQ(winGetDisplayCount(), 2);
  winDISPLAY d{};
  ASSERT_EQ(winGetDisplay(0, &d), 1);
  EXPECT_EQ(d.right, 1024);
  EXPECT_EQ(d.depth, 16);
  EXPECT_EQ(d.primary, 0);
  ASSERT_EQ(winGetDisplay(1, &d), 1);
  EXPECT_EQ(std::strlen(d.name), sizeof d.name - 1);
  EXPECT_EQ(winDisplayHandle(1), reinterpret_cast<void*>(uintptr_t(2)));
  // Count 0 scripts a machine without monitors; only -1 brings the headless one back.
  winSetDisplays(nullptr, 0);
  EXPECT_EQ(winGetDisplayCount(), 0);
  EXPECT_EQ(winDisplayHandle(0), nullptr);
  winSetDisplays(nullptr, -1);
  EXPECT_EQ(winGetDisplayCount(), 1);
}

}  // namespace
