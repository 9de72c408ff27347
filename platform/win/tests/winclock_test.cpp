/*
 * Drives the clock from g_fakeNs, so that time moves only when a test or the fake sleeper changes
 * it. The setters return what they replace, with null for the built-in source or sleeper. A test
 * that injects one puts null back at its end, as the setting outlives the test.
 */
#include "platform/win/winclock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

uint64_t g_fakeNs = 0;
uint64_t fakeSource() { return g_fakeNs; }

TEST(WinClock, InjectedSourceDrivesBothCounters) {
  winTIMESOURCE previous = winSetTimeSource(fakeSource);
  EXPECT_EQ(previous, nullptr);
  struct Case {
    uint64_t ns;
    uint32_t ms;
  } cases[] = {
      {0, 0},
      {999999, 0},
      {1000000, 1},
      {123456789012ull, 123456},
      {(uint64_t{1} << 32) * 1000000u + 5000000u, 5},  // the millisecond counter wraps
  };
  for (const Case& c : cases) {
    g_fakeNs = c.ns;
    EXPECT_EQ(winTimeMs(), c.ms) << c.ns;
    uint64_t ticks = winPerfCounter(), freq = winPerfFrequency();
    // Whole seconds and the rest are compared apart: 123456789012 ns is 123 s and 456789012 ns,
    // while multiplying all the ticks by 1000000000 could overflow 64 bits.
    EXPECT_EQ(ticks / freq, c.ns / 1000000000u);
    EXPECT_EQ((ticks % freq) * 1000000000u / freq, c.ns % 1000000000u);
  }
  EXPECT_EQ(winSetTimeSource(nullptr), fakeSource);
}

TEST(WinClock, RealClockIsMonotonic) {
  winSetTimeSource(nullptr);
  uint64_t a = winPerfCounter();
  winSleepMs(1);
  uint64_t b = winPerfCounter();
  EXPECT_GT(b, a);
  EXPECT_EQ(winPerfFrequency(), 1000000000u);
}

std::vector<uint32_t> g_slept;
void fakeSleeper(uint32_t ms) {
  g_slept.push_back(ms);
  // Moves the clock on as a real sleep would, so that a second look at the time finds the deadline
  // reached.
  g_fakeNs += uint64_t{ms} * 1000000u;
}

// The deadline is absolute: a wait ends at it whatever the start, a deadline
// already past (also across the wrap) does not wait.
TEST(WinClock, SleepUntilWaitsOnlyForWhatIsLeft) {
  winSetTimeSource(fakeSource);
  winSetSleeper(fakeSleeper);
  struct Case {
    uint64_t nowMs;
    uint32_t deadline;
    std::vector<uint32_t> slept;
  } cases[] = {
      {100, 133, {33}},
      {133, 133, {}},
      {150, 133, {}},
      {(uint64_t{1} << 32) - 10, 20, {30}},        // ahead across the wrap
      {(uint64_t{1} << 32) + 5, 0xFFFFFFF0u, {}},  // behind across the wrap
  };
  for (const Case& c : cases) {
    g_fakeNs = c.nowMs * 1000000u;
    g_slept.clear();
    winSleepUntilMs(c.deadline);
    // Modulo 2^32, deadline 20 lies 30 ms after 2^32 - 10, while 0xFFFFFFF0 lies 21 ms before 5.
    EXPECT_EQ(g_slept, c.slept) << c.nowMs;
  }
  EXPECT_EQ(winSetSleeper(nullptr), fakeSleeper);
  winSetTimeSource(nullptr);
}

}  // namespace
