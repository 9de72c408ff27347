// The window as an OpenGL device's surface and its placement: a null
// window's hidden surface (OpenGL or plain), an SDL window made for OpenGL,
// window and desktop full screen, and the Shift state of scripted keys (at
// start-up too).
// Mesa's GL driver leaks a few bytes when its windows come and go, so leak
// checking is off here.
#include "platform/win/winwindow.h"

#include "platform/win/winbox.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

intptr_t quietProc(winWINDOW*, uint32_t, uintptr_t, intptr_t) { return 0; }

winEVENT key(int32_t kind, const char* name) {
  winEVENT e;
  e.kind = kind;
  e.key = winKeycodeFromName(name);
  return e;
}

class WinWindowGl : public ::testing::Test {
 protected:
  void SetUp() override {
    winSetHeadless(1);
    winClearEvents();
    window_ = winCreateWindow("TEST_CLASS", "Test", 640, 480, quietProc);
    ASSERT_NE(window_, nullptr) << winWindowError();
  }
  void TearDown() override {
    winDestroyWindow(window_);
    winSetHeadless(-1);
  }
  winWINDOW* window_ = nullptr;
};

}  // namespace

// A null window records where it was placed and draws into a hidden surface
// of its own, made once; Shift delivered by scripted keys is held until released.
TEST_F(WinWindowGl, NullWindowRecordsPlacementAndHasAHiddenSurface) {
  int32_t left = -1, top = -1, width = 0, height = 0, full = -1;
  EXPECT_EQ(winGetPlacement(window_, &left, &top, &width, &height, &full), 0);  // never placed
  EXPECT_EQ(winPlaceWindow(window_, 0, 0, 0, 480, 0), 0);
  ASSERT_EQ(winPlaceWindow(window_, 10, 20, 800, 600, 1), 1);
  ASSERT_EQ(winGetPlacement(window_, &left, &top, &width, &height, &full), 1);
  EXPECT_EQ(std::vector<int32_t>({left, top, width, height, full}), std::vector<int32_t>({10, 20, 800, 600, 1}));
  EXPECT_TRUE(winIsWindowVisible(window_));
  EXPECT_EQ(winPlaceWindow(nullptr, 0, 0, 640, 480, 0), 0);

  void* surface = winDrawingSurface(window_);
  ASSERT_NE(surface, nullptr) << SDL_GetError();
  EXPECT_EQ(winDrawingSurface(window_), surface);
  auto* sdl = static_cast<SDL_Window*>(surface);
  EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL);
  EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_HIDDEN);
  EXPECT_EQ(winDrawingSurface(nullptr), nullptr);

  EXPECT_EQ(winIsShiftDown(), 0);
  // At start-up too (this test runs without "-shift").
  EXPECT_EQ(winStartupShift(), 0);
  winPushEvent(key(WIN_EVENT_KEY_DOWN, "Left Shift"));
  winPumpEvents();
  EXPECT_EQ(winIsShiftDown(), 1);
  EXPECT_EQ(winStartupShift(), 1);
  winPushEvent(key(WIN_EVENT_KEY_UP, "Left Shift"));
  winPumpEvents();
  EXPECT_EQ(winIsShiftDown(), 0);
  EXPECT_EQ(winStartupShift(), 0);
}

// A run on a device that draws nothing asks for plain surfaces: a null
// window's surface is then a hidden window without OpenGL; the setting holds
// for surfaces made after it.
TEST_F(WinWindowGl, PlainSurfacesAreMadeWithoutOpenGl) {
  winSetOpenGLSurfaces(0);
  void* surface = winDrawingSurface(window_);
  winSetOpenGLSurfaces(1);
  ASSERT_NE(surface, nullptr) << SDL_GetError();
  auto* sdl = static_cast<SDL_Window*>(surface);
  EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL);
  EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_HIDDEN);
  EXPECT_EQ(winDrawingSurface(window_), surface);  // kept as it was made

  winWINDOW* other = winCreateWindow("OTHER", "Other", 64, 32, quietProc);
  ASSERT_NE(other, nullptr);
  auto* glSurface = static_cast<SDL_Window*>(winDrawingSurface(other));
  ASSERT_NE(glSurface, nullptr) << SDL_GetError();
  EXPECT_TRUE(SDL_GetWindowFlags(glSurface) & SDL_WINDOW_OPENGL);
  winDestroyWindow(other);
}

// An SDL window is its own surface; full screen is the desktop kind and a
// later window placement leaves it.
TEST(WinWindowGlSdl, PlacementSwitchesBetweenWindowAndDesktopFullScreen) {
  winSetHeadless(0);
  winWINDOW* w = winCreateWindow("SDL_CLASS", "Vekstan Games", 640, 480, quietProc, WIN_WINDOW_OPENGL);
  winSetHeadless(-1);
  ASSERT_NE(w, nullptr) << winWindowError();
  auto* sdl = static_cast<SDL_Window*>(winNativeWindow(w));
  EXPECT_EQ(winDrawingSurface(w), sdl);
  EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL);

  ASSERT_EQ(winPlaceWindow(w, 0, 0, 800, 600, 0), 1);
  int width = 0, height = 0;
  SDL_GetWindowSize(sdl, &width, &height);
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 600);
  EXPECT_TRUE(winIsWindowVisible(w));
  EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN);

  int32_t clientWidth = 0, clientHeight = 0;
  ASSERT_EQ(winGetClientSize(w, &clientWidth, &clientHeight), 1);
  EXPECT_EQ(clientWidth, 800);
  EXPECT_EQ(clientHeight, 600);

  ASSERT_EQ(winPlaceWindow(w, 0, 0, 640, 480, 1), 1);
  EXPECT_EQ(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP, uint32_t(SDL_WINDOW_FULLSCREEN_DESKTOP));
  // The desktop's size, whatever the mode's.
  SDL_DisplayMode desktop{};
  ASSERT_EQ(SDL_GetDesktopDisplayMode(SDL_GetWindowDisplayIndex(sdl), &desktop), 0);
  ASSERT_EQ(winGetClientSize(w, &clientWidth, &clientHeight), 1);
  EXPECT_EQ(clientWidth, desktop.w);
  EXPECT_EQ(clientHeight, desktop.h);
  ASSERT_EQ(winPlaceWindow(w, 0, 0, 640, 480, 0), 1);
  EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN);
  winDestroyWindow(w);
}

// The pointer switch of an SDL window is SDL's own.
TEST(WinWindowGlSdl, ThePointerIsHiddenAndShownOverTheWindow) {
  winSetHeadless(0);
  winWINDOW* w = winCreateWindow("SDL_CLASS", "Vekstan Games", 640, 480, quietProc, WIN_WINDOW_OPENGL);
  winSetHeadless(-1);
  ASSERT_NE(w, nullptr) << winWindowError();
  ASSERT_EQ(winShowCursor(w, 0), 1);
  EXPECT_EQ(winIsCursorShown(w), 0);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  ASSERT_EQ(winShowCursor(w, 1), 1);
  EXPECT_EQ(winIsCursorShown(w), 1);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  winDestroyWindow(w);
}
