// A tap on the game's main menu: the program in-process and headless on the
// demo data (-dev without a map, the recording device). Once the main menu
// has settled, Tab goes down and up again between two of the game's frames,
// both before its one keyboard read of the next frame (as on-screen
// keyboards and input tools send a key), and the menu's focus moves to the
// next item, once: a frame reads the device's state, and a press let go
// before that read still counts.
#include <gtest/gtest.h>

#include "core/messages/gmp.h"
#include "game/gm.h"
#include "platform/input8/input8.h"
#include "testing/gamerig.h"
#include "ui/ui.h"

namespace {

constexpr int32_t kStepMs = 20;
constexpr int32_t kGiveUp = 3000;  // frames, should the menu never show
constexpr int32_t kSettle = 40;    // frames after the fade-in: the controls' own fades are over
// Frames after the tap before the focus is read: a second, past any repeat
// of a key that stayed down.
constexpr int32_t kAfter = 50;

struct Seen {
  int32_t frames = 0;
  int32_t shownAt = -1;
  int32_t tappedAt = -1;
  bool closed = false;
  gmpADDRESS* before = nullptr;    // the focus when Tab went down and up
  gmpADDRESS* expected = nullptr;  // the item after it
  gmpADDRESS* after = nullptr;     // the focus kAfter frames later
};
Seen g_seen;

void end() {
  if (!g_seen.closed) drovak::testing::closeGame();
  g_seen.closed = true;
}

void frame(inp8Script& keyboard) {
  Seen& s = g_seen;
  if (++s.frames > kGiveUp) end();
  if (s.closed || drovak::testing::gameBusy()) return;
  gmpDIALOG* d = drovak::testing::shownMenuScreen(gmUI().scrMainMenu);
  if (!d) return;
  if (s.shownAt < 0) s.shownAt = s.frames;
  if (s.frames - s.shownAt < kSettle) return;
  if (s.tappedAt < 0) {
    s.before = d->curItem;
    s.expected = gmpDlgNextItem(d, d->curItem);
    // Down and up before the read that follows this hook.
    keyboard.KeyDown(INP8_SC_TAB);
    keyboard.KeyUp(INP8_SC_TAB);
    s.tappedAt = s.frames;
    return;
  }
  if (s.frames - s.tappedAt < kAfter) return;
  s.after = d->curItem;
  end();
}

TEST(TapGame, ATabDownAndUpBetweenTwoFramesMovesTheMenusFocusOnce) {
  g_seen = Seen();
  const drovak::testing::GameRun run =
      drovak::testing::runGame({"tapgame", "", kStepMs, 5, drovak::testing::GameRenderer::kRecording, ""}, frame);
  const Seen& s = g_seen;
  EXPECT_EQ(run.rc, 0);
  ASSERT_LE(s.frames, kGiveUp) << run.log;
  ASSERT_GE(s.tappedAt, 0) << "the main menu never settled\n" << run.log;
  ASSERT_NE(s.expected, nullptr);
  ASSERT_NE(s.expected, s.before) << "the menu has a single item to focus";
  // Items of the menu, which stayed up all along: one step, neither none
  // nor two (two would be back at the first item or beyond the next).
  EXPECT_EQ(s.after, s.expected);
}

}  // namespace
