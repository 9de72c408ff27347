#include "platform/win/winwindow.h"

#include "platform/win/winbox.h"
#include "platform/win/winclock.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace {

struct Seen {
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> g_seen;

intptr_t recordProc(winWINDOW*, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  g_seen.push_back({message, wParam, lParam});
  return 0;
}

class WinWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    winSetHeadless(1);
    g_seen.clear();
    winClearEvents();
    window_ = winCreateWindow("TEST_CLASS", "Test", 640, 480, recordProc);
    ASSERT_NE(window_, nullptr) << winWindowError();
  }
  void TearDown() override {
    winDestroyWindow(window_);
    winSetHeadless(-1);
  }
  winWINDOW* window_ = nullptr;
};

winEVENT key(int32_t kind, const char* name, int32_t repeat = 0, int32_t alt = 0) {
  winEVENT e;
  e.kind = kind;
  e.key = winKeycodeFromName(name);
  e.repeat = repeat;
  e.alt = alt;
  return e;
}

}  // namespace

TEST_F(WinWindow, HeadlessWindowIsANullWindowCreatedHidden) {
  EXPECT_TRUE(winIsNullWindow(window_));
  EXPECT_EQ(winNativeWindow(window_), nullptr);
  EXPECT_EQ(winFindWindow("TEST_CLASS"), window_);
  EXPECT_EQ(winFindWindow("OTHER"), nullptr);
  EXPECT_FALSE(winIsWindowVisible(window_));
  winShowWindow(window_, 1);
  EXPECT_TRUE(winIsWindowVisible(window_));
  winShowWindow(window_, 0);
  EXPECT_FALSE(winIsWindowVisible(window_));
  winMinimizeWindow(window_, 1);  // nothing to minimise headless
  EXPECT_FALSE(winIsWindowVisible(window_));
}

// A null window is the size it was made or last placed; its pointer
// switch is only remembered.
TEST_F(WinWindow, NullWindowSizeAndPointerAreRecorded) {
  int32_t width = 0, height = 0;
  ASSERT_EQ(winGetClientSize(window_, &width, &height), 1);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  ASSERT_EQ(winPlaceWindow(window_, 0, 0, 1280, 720, 1), 1);
  ASSERT_EQ(winGetClientSize(window_, &width, &height), 1);
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 720);
  EXPECT_EQ(winGetClientSize(nullptr, &width, &height), 0);

  EXPECT_EQ(winIsCursorShown(window_), 1);
  EXPECT_EQ(winShowCursor(window_, 0), 1);
  EXPECT_EQ(winIsCursorShown(window_), 0);
  EXPECT_EQ(winShowCursor(window_, 1), 1);
  EXPECT_EQ(winIsCursorShown(window_), 1);
  EXPECT_EQ(winShowCursor(nullptr, 0), 0);
  EXPECT_EQ(winIsCursorShown(nullptr), 0);
}

TEST_F(WinWindow, KeyNamesGiveVirtualKeys) {
  const struct {
    const char* name;
    uint32_t vk;
  } cases[] = {{"a", 'A'},    {"Z", 'Z'},       {"7", '7'},       {"F1", 0x70},   {"F9", 0x78},    {"F11", 0x7A},
               {"F12", 0x7B}, {"Escape", 0x1B}, {"Return", 0x0D}, {"Left", 0x25}, {"Space", 0x20}, {"Tab", 0x09}};
  for (const auto& c : cases) {
    int32_t code = winKeycodeFromName(c.name);
    EXPECT_NE(code, 0) << c.name;
    EXPECT_EQ(winVirtualKey(code), c.vk) << c.name;
  }
  EXPECT_EQ(winKeycodeFromName("NoSuchKey"), 0);
  EXPECT_EQ(winVirtualKey(0), 0u);
}

TEST_F(WinWindow, RegisteredMessagesAreOneIdPerName) {
  const uint32_t a = winRegisterWindowMessage("TestMessageA");
  const uint32_t b = winRegisterWindowMessage("TestMessageB");
  EXPECT_GE(a, WIN_WM_REGISTERED_FIRST);
  EXPECT_LE(a, WIN_WM_REGISTERED_LAST);
  EXPECT_GE(b, WIN_WM_REGISTERED_FIRST);
  EXPECT_NE(a, b);
  EXPECT_EQ(winRegisterWindowMessage("TestMessageA"), a);
  EXPECT_EQ(winRegisterWindowMessage(""), 0u);
  EXPECT_EQ(winRegisterWindowMessage(nullptr), 0u);
  // Such a message reaches the procedure like any other.
  winPostMessage(window_, a, 3, 4);
  winPumpEvents();
  EXPECT_EQ(g_seen, (std::vector<Seen>{{a, 3, 4}}));
}

TEST_F(WinWindow, FocusMinimisingAndExistence) {
  EXPECT_TRUE(winIsWindow(window_));
  EXPECT_EQ(winGetActiveWindow(), window_);  // the first window takes the focus
  winEVENT e;
  e.kind = WIN_EVENT_ACTIVATE;
  e.active = 0;
  winPushEvent(e);
  winPumpEvents();
  EXPECT_EQ(winGetActiveWindow(), nullptr);
  e.active = 1;
  winPushEvent(e);
  winPumpEvents();
  EXPECT_EQ(winGetActiveWindow(), window_);

  EXPECT_FALSE(winIsWindowMinimized(window_));
  winMinimizeWindow(window_, 1);
  EXPECT_TRUE(winIsWindowMinimized(window_));
  winMinimizeWindow(window_, 0);
  EXPECT_FALSE(winIsWindowMinimized(window_));

  winWINDOW* other = winCreateWindow("OTHER", "Other", 64, 64, recordProc);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(winGetActiveWindow(), window_);  // made while another has the focus
  winDestroyWindow(other);
  EXPECT_FALSE(winIsWindow(other));
  EXPECT_FALSE(winIsWindow(nullptr));
  EXPECT_FALSE(winIsWindowMinimized(nullptr));
}

// Every kind of scripted event and the messages the procedure gets for it.
TEST_F(WinWindow, ScriptedEventsBecomeWindowMessages) {
  winEVENT close;
  close.kind = WIN_EVENT_CLOSE;
  winEVENT active;
  active.kind = WIN_EVENT_ACTIVATE;
  active.active = 1;
  winEVENT inactive = active;
  inactive.active = 0;
  winEVENT ch;
  ch.kind = WIN_EVENT_CHAR;
  ch.character = 'q';
  winEVENT chRepeat = ch;
  chRepeat.repeat = 1;
  winEVENT maximize;
  maximize.kind = WIN_EVENT_MAXIMIZE;
  winEVENT move;
  move.kind = WIN_EVENT_MOUSE_MOVE;
  move.x = 10;
  move.y = 20;
  move.buttons = WIN_MK_LBUTTON;
  winEVENT down = move;
  down.kind = WIN_EVENT_MOUSE_DOWN;
  down.button = 1;
  winEVENT dbl = down;
  dbl.clicks = 2;
  winEVENT up = down;
  up.kind = WIN_EVENT_MOUSE_UP;
  up.buttons = 0;
  winEVENT rdown = up;
  rdown.kind = WIN_EVENT_MOUSE_DOWN;
  rdown.button = 3;
  winEVENT rup = rdown;
  rup.kind = WIN_EVENT_MOUSE_UP;
  winEVENT middle = rdown;
  middle.button = 2;
  const intptr_t at = 10 | (20 << 16);
  const struct {
    winEVENT event;
    std::vector<Seen> seen;
  } cases[] = {
      {close, {{WIN_WM_CLOSE, 0, 0}}},
      {active, {{WIN_WM_ACTIVATEAPP, 1, 0}, {WIN_WM_ACTIVATE, 1, 0}}},
      {inactive, {{WIN_WM_ACTIVATEAPP, 0, 0}, {WIN_WM_ACTIVATE, 0, 0}}},
      {key(WIN_EVENT_KEY_DOWN, "F9"), {{WIN_WM_KEYDOWN, WIN_VK_F9, 1}}},
      {key(WIN_EVENT_KEY_DOWN, "a", 1), {{WIN_WM_KEYDOWN, 'A', 1 | WIN_KEY_REPEAT}}},
      {key(WIN_EVENT_KEY_UP, "a"), {{WIN_WM_KEYUP, 'A', 1 | WIN_KEY_REPEAT | WIN_KEY_RELEASE}}},
      {key(WIN_EVENT_KEY_DOWN, "x", 0, 1), {{WIN_WM_SYSKEYDOWN, 'X', 1}}},
      {key(WIN_EVENT_KEY_DOWN, "F10"), {{WIN_WM_SYSKEYDOWN, WIN_VK_F10, 1}}},
      {key(WIN_EVENT_KEY_DOWN, "NoSuchKey"), {}},
      {ch, {{WIN_WM_CHAR, 'q', 1}}},
      {chRepeat, {{WIN_WM_CHAR, 'q', 1 | WIN_KEY_REPEAT}}},
      {maximize, {{WIN_WM_SYSCOMMAND, WIN_SC_MAXIMIZE, 0}}},
      {move, {{WIN_WM_MOUSEMOVE, WIN_MK_LBUTTON, at}}},
      {down, {{WIN_WM_LBUTTONDOWN, WIN_MK_LBUTTON, at}}},
      {dbl, {{WIN_WM_LBUTTONDBLCLK, WIN_MK_LBUTTON, at}}},
      {up, {{WIN_WM_LBUTTONUP, 0, at}}},
      {rdown, {{WIN_WM_RBUTTONDOWN, 0, at}}},
      {rup, {{WIN_WM_RBUTTONUP, 0, at}}},
      {middle, {}},
  };
  int n = 0;
  for (const auto& c : cases) {
    g_seen.clear();
    winPushEvent(c.event);
    EXPECT_EQ(winWaitEvent(0), 1) << n;
    EXPECT_EQ(winPumpEvents(), static_cast<int32_t>(c.seen.size())) << n;
    EXPECT_EQ(g_seen, c.seen) << n;
    ++n;
  }
}

// SDL turns SIGTERM into a quit once its video is up, which the render
// device's enumeration does headless too: the signal must still reach the
// null window as a close, or a headless game could not be stopped.
TEST_F(WinWindow, TerminationSignalClosesTheHeadlessWindow) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no SDL video here: " << SDL_GetError();
  ASSERT_TRUE(winSdlEventsUp());
  std::raise(SIGTERM);
  EXPECT_EQ(winPumpEvents(), 1);
  EXPECT_EQ(g_seen, (std::vector<Seen>{{WIN_WM_CLOSE, 0, 0}}));
  SDL_QuitSubSystem(SDL_INIT_VIDEO);  // gives SIGTERM its old handler back
}

intptr_t g_posted = 0;
intptr_t postingProc(winWINDOW* w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  g_seen.push_back({message, wParam, lParam});
  // A message posted while the queue is pumped is pumped in the same pass.
  if (message == WIN_WM_USER + 6 && g_posted++ == 0) winPostMessage(w, WIN_WM_USER + 5, 1, 0);
  return 7;
}

TEST_F(WinWindow, PostedMessagesWaitForThePumpSentOnesDoNot) {
  winWINDOW* w = winCreateWindow("POSTING", "Posting", 64, 64, postingProc);
  ASSERT_NE(w, nullptr);
  g_posted = 0;
  EXPECT_EQ(winPostMessage(w, WIN_WM_USER + 6, 128, 5), 1);
  EXPECT_TRUE(g_seen.empty());
  EXPECT_EQ(winSendMessage(w, WIN_WM_USER + 5, 0, 0), 7);
  EXPECT_EQ(g_seen, (std::vector<Seen>{{WIN_WM_USER + 5, 0, 0}}));
  g_seen.clear();
  EXPECT_EQ(winPumpEvents(), 2);
  EXPECT_EQ(g_seen, (std::vector<Seen>{{WIN_WM_USER + 6, 128, 5}, {WIN_WM_USER + 5, 1, 0}}));
  // Destroying dispatches what is still queued for the window first.
  g_seen.clear();
  winPostMessage(w, WIN_WM_USER + 5, 0, 0);
  winDestroyWindow(w);
  EXPECT_EQ(g_seen, (std::vector<Seen>{{WIN_WM_USER + 5, 0, 0}}));
  EXPECT_EQ(winPostMessage(w, WIN_WM_USER + 5, 0, 0), 0);
  EXPECT_EQ(winSendMessage(w, WIN_WM_USER + 5, 0, 0), 0);
}

uint64_t g_fakeNs = 0;
uint64_t fakeSource() { return g_fakeNs; }
void fakeSleeper(uint32_t ms) { g_fakeNs += uint64_t{ms} * 1000000u; }

// Headless, a wait with nothing scripted sleeps its time-out on the clock.
TEST_F(WinWindow, HeadlessWaitSleepsTheTimeOut) {
  winSetTimeSource(fakeSource);
  winSetSleeper(fakeSleeper);
  g_fakeNs = 0;
  EXPECT_EQ(winWaitEvent(1000), 0);
  EXPECT_EQ(winTimeMs(), 1000u);
  winEVENT close;
  close.kind = WIN_EVENT_CLOSE;
  winPushEvent(close);
  EXPECT_EQ(winWaitEvent(1000), 1);
  EXPECT_EQ(winTimeMs(), 1000u);
  winClearEvents();
  winSetSleeper(nullptr);
  winSetTimeSource(nullptr);
}

// The maximize message's default handling maximizes (the low four bits of
// the command are the platform's own); other commands and a close leave the
// window as it is: its owner destroys it.
TEST_F(WinWindow, DefaultHandlingOfMessages) {
  EXPECT_FALSE(winIsWindowMaximized(window_));
  EXPECT_EQ(winDefWindowProc(window_, WIN_WM_SYSCOMMAND, WIN_SC_KEYMENU, 0), 0);
  EXPECT_EQ(winDefWindowProc(window_, WIN_WM_USER, WIN_SC_MAXIMIZE, 0), 0);
  EXPECT_FALSE(winIsWindowMaximized(window_));
  EXPECT_EQ(winDefWindowProc(window_, WIN_WM_SYSCOMMAND, WIN_SC_MAXIMIZE | 2, 0), 0);
  EXPECT_TRUE(winIsWindowMaximized(window_));
  EXPECT_EQ(winDefWindowProc(window_, WIN_WM_SYSCOMMAND, WIN_SC_MAXIMIZE, 0), 0);
  EXPECT_TRUE(winIsWindowMaximized(window_));
  EXPECT_EQ(winDefWindowProc(window_, WIN_WM_CLOSE, 0, 0), 0);
  EXPECT_EQ(winFindWindow("TEST_CLASS"), window_);  // a close does not destroy
  EXPECT_EQ(winDefWindowProc(nullptr, WIN_WM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(winIsWindowMaximized(nullptr));
  EXPECT_TRUE(g_seen.empty());  // nothing went to the procedure
}

// With SDL video (the offscreen driver here) the window is SDL's, created
// hidden, and scripted events still reach it.
TEST(WinWindowSdl, SdlWindowIsCreatedHidden) {
  winSetHeadless(0);
  g_seen.clear();
  winWINDOW* w = winCreateWindow("SDL_CLASS", "Vekstan Games", 640, 480, recordProc);
  winSetHeadless(-1);
  ASSERT_NE(w, nullptr) << winWindowError();
  EXPECT_FALSE(winIsNullWindow(w));
  EXPECT_NE(winNativeWindow(w), nullptr);
  EXPECT_FALSE(winIsWindowVisible(w));
  winShowWindow(w, 1);
  EXPECT_TRUE(winIsWindowVisible(w));
  // Minimised and restored (the pause of the game), it stays a shown window.
  winMinimizeWindow(w, 1);
  winMinimizeWindow(w, 0);
  EXPECT_TRUE(winIsWindowVisible(w));
  winEVENT close;
  close.kind = WIN_EVENT_CLOSE;
  winPushEvent(close);
  winPumpEvents();
  EXPECT_EQ(g_seen, (std::vector<Seen>{{WIN_WM_CLOSE, 0, 0}}));
  winDestroyWindow(w);
  EXPECT_EQ(winFindWindow("SDL_CLASS"), nullptr);
}
