// The main menu on the game's own frames: the program in-process and
// headless on the OpenGL device (Mesa's llvmpipe), -dev without a map on the
// demo data, its settings naming the profile the first start makes (as
// `make run` starts it). Once the start-up is done the main menu fades in
// over that profile; a frame the game reads back is probed for the background
// where nothing else lies, the action button's face, a menu button's face,
// the header's title ink and the logo. Then the scripted keyboard takes the
// roads out: Esc (a developer start) leaves the menu for the root screen, Esc
// there brings it back, Backspace takes the back action, which asks the quit
// question in a message box: Esc answers no (the menu stays), Backspace asks
// again and Enter accepts the yes button, which ends the program cleanly.
// The expected colours (testing/frameprobe.h) come from the demo textures'
// pictures as the build wrote them, with the frame's order of drawing: the
// background plain, the sweeps, the background once more, added, then the
// buttons and the header over all of it (plain: their textures are opaque),
// and the logo last, added.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gm.h"
#include "platform/input8/input8.h"
#include "testing/frameprobe.h"
#include "testing/gamerig.h"
#include "testing/screencheck.h"
#include "tools/mkdata/demodata.h"
#include "ui/controls/ui_controls.h"
#include "ui/frame/ui_frame.h"
#include "ui/ui.h"

namespace {

// ---- the scenario -----------------------------------------------------------

constexpr int32_t kStepMs = 20;
// Frames after the screen's fade-in before the look: the controls' own fades
// (half a second) are over.
constexpr int32_t kSettle = 40;
constexpr int32_t kGiveUp = 3000;  // frames, should the screen never show or never end
// Frames a question stays up before it is answered, and the menu after a no
// before it is asked again: past the box's opening and closing (0.2 s each)
// and the fades of its items (0.5 s).
constexpr int32_t kAnswerAfter = 40;

// ---- what the frame hook saw --------------------------------------------------

struct Look {
  bool taken = false;
  gmFRAME frame;
  std::vector<std::string> problems;  // what the main menu's probes found
};

// After the look: left (Esc), back (Esc on the root), asked (Backspace),
// declined (Esc on the box), asked again (Backspace), accepted (Enter).
enum Step { kLooking, kLeft, kBack, kAsked, kDeclined, kAskedAgain, kAccepted };

struct Seen {
  int32_t frames = 0;
  int32_t shownAt = -1;  // the frame the screen's fade-in had ended
  Step step = kLooking;
  int32_t stepAt = 0;  // the frame the step began
  drovak::testing::MenuKeys keys;
  bool up = false;         // what the step waits for is on top
  int32_t questions = 0;   // question boxes seen, each with its two answers
  bool rootSeen = false;   // the root screen on top after the first Esc
  bool menuBack = false;   // the menu on top once more after the root's Esc
  bool menuAgain = false;  // the menu on top once more after the no
  std::string player;      // the current profile's name at the look
  bool gaveUp = false;
  drovak::testing::SweepHistory sweeps;
  Look look;
};
Seen g_seen;

// The main menu's screen in the menu frame, its fade-in done.
bool screenShown() { return drovak::testing::shownMenuScreen(gmUI().scrMainMenu) != nullptr; }

// The root screen on top, the main menu gone.
bool rootShown() {
  gmpDIALOG* d = gmpGetTopDialog();
  return d && d->self->proc == gmUI().scrRoot;
}

// The quit question's box on top: the message box with its question and
// the two answers, yes first.
bool questionShown() {
  gmpDIALOG* d = gmpGetTopDialog();
  if (!d || d->self->proc != gmrMsgBoxProc) return false;
  gmpADDRESS* text = gmpDlgFindItem(d, GM_CLASS_STATIC, UI_MSGBOX_TEXT);
  gmpADDRESS* yes = gmpDlgFindItem(d, GM_CLASS_MSGBOX_BUTTON, UI_MSGBOX_FIRST);
  gmpADDRESS* no = gmpDlgFindItem(d, GM_CLASS_MSGBOX_BUTTON, UI_MSGBOX_SECOND);
  return text && yes && no;
}

void press(inp8Script& keyboard, int32_t key) { g_seen.keys.tap(keyboard, key); }

// Moves on once the box (or the menu) has been up long enough.
void answer(inp8Script& keyboard, bool up, Step next, int32_t key) {
  Seen& s = g_seen;
  s.up = up;
  if (!up) {
    s.stepAt = s.frames;
    return;
  }
  if (s.frames - s.stepAt < kAnswerAfter) return;
  press(keyboard, key);
  s.step = next;
  s.stepAt = s.frames;
  s.up = false;
}

void frame(inp8Script& keyboard) {
  Seen& s = g_seen;
  if (++s.frames > kGiveUp) {
    if (!s.gaveUp) drovak::testing::closeGame();
    s.gaveUp = true;
    return;
  }
  // A press lasts a frame: the menu's actions are taken on the press.
  if (!s.keys.release(keyboard)) return;
  if (drovak::testing::gameBusy()) return;
  switch (s.step) {
    case kLooking: break;
    case kLeft: {
      const bool up = rootShown();
      s.rootSeen = s.rootSeen || up;
      answer(keyboard, up, kBack, INP8_SC_ESCAPE);
      return;
    }
    case kBack: {
      const bool up = screenShown();
      s.menuBack = s.menuBack || up;
      answer(keyboard, up, kAsked, INP8_SC_BACK);
      return;
    }
    case kAsked:
    case kAskedAgain: {
      const bool up = questionShown();
      if (up && !s.up) ++s.questions;
      answer(keyboard, up, s.step == kAsked ? kDeclined : kAccepted,
             s.step == kAsked ? INP8_SC_ESCAPE : INP8_SC_RETURN);
      return;
    }
    case kDeclined: {
      const bool up = screenShown();
      s.menuAgain = s.menuAgain || up;
      answer(keyboard, up, kAskedAgain, INP8_SC_BACK);
      return;
    }
    case kAccepted: return;
  }
  s.sweeps.remember();
  if (s.shownAt < 0) {
    if (screenShown()) s.shownAt = s.frames;
    return;
  }
  if (s.frames - s.shownAt < kSettle || s.sweeps.count() < drovak::testing::SweepHistory::kFrames) return;
  if (!s.look.taken) {
    s.look.problems = drovak::testing::probeMainMenuFrame(s.sweeps, &s.look.frame);
    s.look.taken = true;
    if (const gmPLAYER* p = gmPlayerGetCurrent()) s.player = p->name;
    return;
  }
  press(keyboard, INP8_SC_ESCAPE);
  s.step = kLeft;
  s.stepAt = s.frames;
}

TEST(ScreenGame, TheMainMenuDrawsOverTheNamedProfileAndQuitsOnYes) {
  g_seen = Seen();
  const drovak::testing::GameRun run =
      drovak::testing::runGame({"screengame", "", kStepMs, 5, drovak::testing::GameRenderer::kGl, ""}, frame);
  // The yes ended the program, not the test's own close; Esc left the menu
  // and came back to it, the no left it on top, and each Backspace asked.
  EXPECT_EQ(run.rc, 0);
  ASSERT_FALSE(g_seen.gaveUp) << "step " << g_seen.step << "\n" << run.log;
  EXPECT_EQ(g_seen.step, kAccepted);
  EXPECT_TRUE(g_seen.rootSeen);
  EXPECT_TRUE(g_seen.menuBack);
  EXPECT_TRUE(g_seen.menuAgain);
  EXPECT_EQ(g_seen.questions, 2);
  ASSERT_TRUE(g_seen.look.taken) << run.log;
  // The first start made the profile the settings name, and the menu chose it.
  EXPECT_EQ(g_seen.player, DEMO_DEFAULT_PLAYER);
  // The frame probed as testing/frameprobe.h says: the background where
  // nothing else lies, the logo, the menu buttons', the action button's and
  // the header's faces and the title's ink.
  const Look& look = g_seen.look;
  EXPECT_EQ(look.frame.width, 800);
  EXPECT_EQ(look.frame.height, 600);
  EXPECT_TRUE(look.problems.empty()) << drovak::testing::findingLines(look.problems);
}

}  // namespace
