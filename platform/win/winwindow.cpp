// The main window over SDL, or a null window headless, and one message queue
// for the thread. SDL's events and scripted events take one path: both become
// winEVENTs, and one translation turns those into messages, so a scripted
// test exercises the same table a player's keys go through.
#include "platform/win/winwindow.h"

#include "platform/win/winbox.h"
#include "platform/win/winclock.h"
#include "platform/win/winquit.h"
#include "platform/win/wintext.h"

#include <SDL.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

// ---- types -----------------------------------------------------------------

struct winWINDOW {
  std::string className;
  winWNDPROC proc = nullptr;
  SDL_Window* sdl = nullptr;  // null for a null window
  uint32_t sdlId = 0;
  int32_t visible = 0;
  int32_t maximized = 0;
  int32_t minimized = 0;
  int32_t cursorShown = 1;

  int32_t width = 0, height = 0;
  SDL_Window* surface = nullptr;  // a null window's drawing surface, made on demand
  struct {
    int32_t placed = 0;
    int32_t left = 0, top = 0, width = 0, height = 0;
    int32_t fullScreen = 0;
  } placement;
};

namespace {

struct Message {
  winWINDOW* window;
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
};

struct KeyEntry {
  SDL_Keycode key;
  uint32_t vk;
};

// ---- state -----------------------------------------------------------------

std::vector<winWINDOW*> g_windows;
std::deque<Message> g_queue;
std::deque<winEVENT> g_scripted;
std::string g_error;
winWINDOW* g_active = nullptr;          // the window with the focus
std::vector<std::string> g_registered;  // registered message names by id
bool g_lastKeyRepeat = false;           // SDL's text events carry no repeat flag: the key before them does
bool g_scriptedShift = false;           // a scripted Shift key is down
bool g_openGlSurfaces = true;           // a null window's surface is made for OpenGL
bool g_quitDelivered = false;           // a quit signal became a close once
constexpr uint32_t kVkShift = 0x10;

// Keys that have a virtual key besides letters, digits and F1-F24.
const KeyEntry kKeys[] = {
    {SDLK_BACKSPACE, 0x08},
    {SDLK_TAB, 0x09},
    {SDLK_RETURN, WIN_VK_RETURN},
    {SDLK_KP_ENTER, 0x0D},
    {SDLK_LSHIFT, 0x10},
    {SDLK_RSHIFT, 0x10},
    {SDLK_LCTRL, 0x11},
    {SDLK_RCTRL, 0x11},
    {SDLK_LALT, 0x12},
    {SDLK_RALT, 0x12},
    {SDLK_PAUSE, 0x13},
    {SDLK_CAPSLOCK, 0x14},
    {SDLK_ESCAPE, WIN_VK_ESCAPE},
    {SDLK_SPACE, 0x20},
    {SDLK_PAGEUP, 0x21},
    {SDLK_PAGEDOWN, 0x22},
    {SDLK_END, 0x23},
    {SDLK_HOME, 0x24},
    {SDLK_LEFT, 0x25},
    {SDLK_UP, 0x26},
    {SDLK_RIGHT, 0x27},
    {SDLK_DOWN, 0x28},
    {SDLK_PRINTSCREEN, 0x2C},
    {SDLK_INSERT, 0x2D},
    {SDLK_DELETE, 0x2E},
    {SDLK_KP_0, 0x60},
    {SDLK_KP_1, 0x61},
    {SDLK_KP_2, 0x62},
    {SDLK_KP_3, 0x63},
    {SDLK_KP_4, 0x64},
    {SDLK_KP_5, 0x65},
    {SDLK_KP_6, 0x66},
    {SDLK_KP_7, 0x67},
    {SDLK_KP_8, 0x68},
    {SDLK_KP_9, 0x69},
    {SDLK_KP_MULTIPLY, 0x6A},
    {SDLK_KP_PLUS, 0x6B},
    {SDLK_KP_MINUS, 0x6D},
    {SDLK_KP_PERIOD, 0x6E},
    {SDLK_KP_DIVIDE, 0x6F},
    {SDLK_NUMLOCKCLEAR, 0x90},
    {SDLK_SCROLLLOCK, 0x91},
    {SDLK_SEMICOLON, 0xBA},
    {SDLK_EQUALS, 0xBB},
    {SDLK_COMMA, 0xBC},
    {SDLK_MINUS, 0xBD},
    {SDLK_PERIOD, 0xBE},
    {SDLK_SLASH, 0xBF},
    {SDLK_BACKQUOTE, 0xC0},
    {SDLK_LEFTBRACKET, 0xDB},
    {SDLK_BACKSLASH, 0xDC},
    {SDLK_RIGHTBRACKET, 0xDD},
    {SDLK_QUOTE, 0xDE},
};

// ---- internal functions ----------------------------------------------------

bool isLive(winWINDOW* w) {
  for (winWINDOW* x : g_windows)
    if (x == w) return true;
  return false;
}

// Platform events go to the main window: the first one made.
winWINDOW* target(uint32_t sdlId) {
  for (winWINDOW* w : g_windows)
    if (sdlId == 0 || w->sdlId == sdlId) return w;
  return g_windows.empty() ? nullptr : g_windows.front();
}

intptr_t pointParam(int32_t x, int32_t y) {
  return static_cast<intptr_t>((static_cast<uint32_t>(x) & 0xFFFFu) |
                               ((static_cast<uint32_t>(y) & 0xFFFFu) << 16));
}

void queue(winWINDOW* w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (w) g_queue.push_back(Message{w, message, wParam, lParam});
}

// One event becomes its messages, as the original system would send them.
void translate(winWINDOW* w, const winEVENT& e) {
  switch (e.kind) {
    case WIN_EVENT_CLOSE: queue(w, WIN_WM_CLOSE, 0, 0); break;
    case WIN_EVENT_ACTIVATE:
      if (e.active) g_active = w;
      else if (g_active == w) g_active = nullptr;
      queue(w, WIN_WM_ACTIVATEAPP, e.active ? 1 : 0, 0);
      queue(w, WIN_WM_ACTIVATE, e.active ? 1 : 0, 0);
      break;
    case WIN_EVENT_KEY_DOWN:
    case WIN_EVENT_KEY_UP: {
      const uint32_t vk = winVirtualKey(e.key);
      if (!vk) break;
      const bool down = e.kind == WIN_EVENT_KEY_DOWN;
      if (vk == kVkShift) g_scriptedShift = down;
      // Alt turns keys into system keys, and F10 is one on its own.
      const bool sys = e.alt || vk == WIN_VK_F10;
      intptr_t lParam = 1;
      if (!down) lParam |= WIN_KEY_REPEAT | WIN_KEY_RELEASE;
      else if (e.repeat) lParam |= WIN_KEY_REPEAT;
      queue(w, down ? (sys ? WIN_WM_SYSKEYDOWN : WIN_WM_KEYDOWN) : (sys ? WIN_WM_SYSKEYUP : WIN_WM_KEYUP), vk,
            lParam);
      break;
    }
    case WIN_EVENT_CHAR: {
      // A character the language's code page has no byte for is not typed.
      const int32_t byte = winCodePageByte(e.character, winGetTextCodePage());
      if (byte > 0) queue(w, WIN_WM_CHAR, static_cast<uint32_t>(byte), 1 | (e.repeat ? WIN_KEY_REPEAT : 0));
      break;
    }
    case WIN_EVENT_MAXIMIZE: queue(w, WIN_WM_SYSCOMMAND, WIN_SC_MAXIMIZE, 0); break;
    case WIN_EVENT_MOUSE_MOVE:
      queue(w, WIN_WM_MOUSEMOVE, static_cast<uint32_t>(e.buttons), pointParam(e.x, e.y));
      break;
    case WIN_EVENT_MOUSE_DOWN:
    case WIN_EVENT_MOUSE_UP: {
      const bool down = e.kind == WIN_EVENT_MOUSE_DOWN;
      uint32_t message;
      if (e.button == 1)
        message = down ? (e.clicks >= 2 ? WIN_WM_LBUTTONDBLCLK : WIN_WM_LBUTTONDOWN) : WIN_WM_LBUTTONUP;
      else if (e.button == 3) message = down ? WIN_WM_RBUTTONDOWN : WIN_WM_RBUTTONUP;
      else break;  // the game has no messages for other buttons
      queue(w, message, static_cast<uint32_t>(e.buttons), pointParam(e.x, e.y));
      break;
    }
    default: break;
  }
}

int32_t mouseButtons(uint32_t state) {
  return ((state & SDL_BUTTON_LMASK) ? WIN_MK_LBUTTON : 0) | ((state & SDL_BUTTON_RMASK) ? WIN_MK_RBUTTON : 0);
}

// One SDL event as winEVENTs for its window.
void fromSdl(const SDL_Event& s) {
  winEVENT e;
  uint32_t id = 0;
  switch (s.type) {
    case SDL_QUIT: e.kind = WIN_EVENT_CLOSE; break;
    case SDL_WINDOWEVENT:
      id = s.window.windowID;
      if (s.window.event == SDL_WINDOWEVENT_CLOSE) e.kind = WIN_EVENT_CLOSE;
      else if (s.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) e = {.kind = WIN_EVENT_ACTIVATE, .active = 1};
      else if (s.window.event == SDL_WINDOWEVENT_FOCUS_LOST) e = {.kind = WIN_EVENT_ACTIVATE, .active = 0};
      else if (s.window.event == SDL_WINDOWEVENT_MAXIMIZED) {
        // Already maximized by the platform: the message only tells the game.
        if (winWINDOW* w = target(id)) w->maximized = 1;
        e.kind = WIN_EVENT_MAXIMIZE;
      } else if (s.window.event == SDL_WINDOWEVENT_RESTORED) {
        if (winWINDOW* w = target(id)) w->maximized = w->minimized = 0;
      } else if (s.window.event == SDL_WINDOWEVENT_MINIMIZED) {
        if (winWINDOW* w = target(id)) w->minimized = 1;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      id = s.key.windowID;
      e.kind = s.type == SDL_KEYDOWN ? WIN_EVENT_KEY_DOWN : WIN_EVENT_KEY_UP;
      e.key = s.key.keysym.sym;
      e.repeat = s.key.repeat;
      e.alt = (s.key.keysym.mod & KMOD_ALT) ? 1 : 0;
      if (s.type == SDL_KEYDOWN) g_lastKeyRepeat = s.key.repeat != 0;
      break;
    case SDL_TEXTINPUT: {
      // Each character of the text in turn (an input method may send several).
      winWINDOW* w = target(s.text.windowID);
      const char* text = s.text.text;
      while (const uint32_t c = winNextCodePoint(&text)) {
        winEVENT typed;
        typed.kind = WIN_EVENT_CHAR;
        typed.character = c == WIN_NOT_UTF8 ? 0 : c;
        typed.repeat = g_lastKeyRepeat ? 1 : 0;
        translate(w, typed);
      }
      return;
    }
    case SDL_MOUSEMOTION:
      id = s.motion.windowID;
      e = {
          .kind = WIN_EVENT_MOUSE_MOVE, .x = s.motion.x, .y = s.motion.y, .buttons = mouseButtons(s.motion.state)};
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      id = s.button.windowID;
      e = {.kind = s.type == SDL_MOUSEBUTTONDOWN ? WIN_EVENT_MOUSE_DOWN : WIN_EVENT_MOUSE_UP,
           .x = s.button.x,
           .y = s.button.y,
           .button = s.button.button,
           .buttons = mouseButtons(SDL_GetMouseState(nullptr, nullptr)),
           .clicks = s.button.clicks};
      break;
    default: return;
  }
  if (e.kind) translate(target(id), e);
}

bool anySdlWindow() {
  for (winWINDOW* w : g_windows)
    if (w->sdl) return true;
  return false;
}

// A quit signal first (a close, once), scripted events next, then the
// platform's; all become queued messages.
void gatherEvents() {
  if (!g_quitDelivered && !g_windows.empty() && winQuitSignal()) {
    g_quitDelivered = true;
    translate(target(0), winEVENT{.kind = WIN_EVENT_CLOSE});
  }
  while (!g_scripted.empty()) {
    winEVENT e = g_scripted.front();
    g_scripted.pop_front();
    translate(target(0), e);
  }
  // SDL turns SIGINT and SIGTERM into a quit event once any of its video
  // is up (display queries do that headless too): poll then as well, or
  // such a signal would be swallowed and the program never end.
  if (!anySdlWindow() && !winSdlEventsUp()) return;
  SDL_Event s;
  while (SDL_PollEvent(&s)) fromSdl(s);
}

}  // namespace

// ---- public functions ------------------------------------------------------

winWINDOW* winCreateWindow(const char* className, const char* title, int32_t width, int32_t height,
                           winWNDPROC proc, uint32_t flags) {
  g_error.clear();
  if (!className || !proc || width <= 0 || height <= 0) {
    g_error = "bad window arguments";
    return nullptr;
  }
  auto* w = new winWINDOW;
  w->className = className;
  w->proc = proc;
  w->width = width;
  w->height = height;
  if (!winIsHeadless()) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      g_error = SDL_GetError();
      delete w;
      return nullptr;
    }
    const uint32_t sdlFlags = SDL_WINDOW_HIDDEN | ((flags & WIN_WINDOW_OPENGL) ? SDL_WINDOW_OPENGL : 0);
    w->sdl = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                              sdlFlags);
    if (!w->sdl) {
      g_error = SDL_GetError();
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      delete w;
      return nullptr;
    }
    w->sdlId = SDL_GetWindowID(w->sdl);
    // SDL starts with typed text on; the game wants it only in text fields.
    winSetTextInput(winGetTextInput());
  }
  g_windows.push_back(w);
  if (!g_active) g_active = w;
  return w;
}

const char* winWindowError() { return g_error.c_str(); }

int winSdlEventsUp() { return SDL_WasInit(SDL_INIT_EVENTS) ? 1 : 0; }

void winDestroyWindow(winWINDOW* window) {
  if (!isLive(window)) return;
  winPumpEvents();
  std::erase_if(g_queue, [window](const Message& m) { return m.window == window; });
  std::erase(g_windows, window);
  if (g_active == window) g_active = nullptr;

  if (window->surface) {
    SDL_DestroyWindow(window->surface);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  if (window->sdl) {
    SDL_DestroyWindow(window->sdl);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  delete window;
}

winWINDOW* winFindWindow(const char* className) {
  if (!className) return nullptr;
  for (winWINDOW* w : g_windows)
    if (w->className == className) return w;
  return nullptr;
}

void winShowWindow(winWINDOW* window, int32_t show) {
  if (!isLive(window)) return;
  window->visible = show ? 1 : 0;
  if (window->sdl) {
    if (show) SDL_ShowWindow(window->sdl);
    else SDL_HideWindow(window->sdl);
  }
}

void winMinimizeWindow(winWINDOW* window, int32_t minimize) {
  if (!isLive(window)) return;
  window->minimized = minimize ? 1 : 0;
  if (!window->sdl) return;
  if (minimize) SDL_MinimizeWindow(window->sdl);
  else SDL_RestoreWindow(window->sdl);
}

int32_t winIsWindowMinimized(winWINDOW* window) { return isLive(window) ? window->minimized : 0; }
int32_t winIsWindow(winWINDOW* window) { return isLive(window) ? 1 : 0; }
winWINDOW* winGetActiveWindow() { return g_active; }

uint32_t winRegisterWindowMessage(const char* name) {
  if (!name || !*name) return 0;
  for (size_t i = 0; i < g_registered.size(); ++i)
    if (g_registered[i] == name) return WIN_WM_REGISTERED_FIRST + static_cast<uint32_t>(i);
  if (g_registered.size() > WIN_WM_REGISTERED_LAST - WIN_WM_REGISTERED_FIRST) return 0;
  g_registered.emplace_back(name);
  return WIN_WM_REGISTERED_FIRST + static_cast<uint32_t>(g_registered.size() - 1);
}

int32_t winIsWindowVisible(winWINDOW* window) { return isLive(window) ? window->visible : 0; }
int32_t winIsWindowMaximized(winWINDOW* window) { return isLive(window) ? window->maximized : 0; }
int32_t winIsNullWindow(winWINDOW* window) { return isLive(window) && !window->sdl ? 1 : 0; }
void* winNativeWindow(winWINDOW* window) { return isLive(window) ? window->sdl : nullptr; }

void* winDrawingSurface(winWINDOW* window) {
  if (!isLive(window)) return nullptr;
  if (window->sdl) return window->sdl;
  if (!window->surface) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    window->surface =
        SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, window->width, window->height,
                         SDL_WINDOW_HIDDEN | (g_openGlSurfaces ? SDL_WINDOW_OPENGL : 0));
    if (!window->surface) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  return window->surface;
}

void winSetOpenGLSurfaces(int32_t openGl) { g_openGlSurfaces = openGl != 0; }

int32_t winPlaceWindow(winWINDOW* window, int32_t left, int32_t top, int32_t width, int32_t height,
                       int32_t fullScreen) {
  if (!isLive(window) || width <= 0 || height <= 0) return 0;
  window->placement = {1, left, top, width, height, fullScreen ? 1 : 0};
  SDL_Window* w = window->sdl;
  if (!w) {
    winShowWindow(window, 1);
    return 1;
  }
  // Out of full screen first, so the size and position apply to the window.
  if (SDL_SetWindowFullscreen(w, 0) != 0) return 0;
  SDL_SetWindowSize(w, width, height);
  SDL_SetWindowPosition(w, left, top);
  if (fullScreen) {
    // The window covers its display itself: without a window manager to
    // carry out the full-screen request it would keep the mode's size, and
    // the frame is scaled to whatever the window covers.
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(w)), &bounds) == 0) {
      SDL_SetWindowPosition(w, bounds.x, bounds.y);
      SDL_SetWindowSize(w, bounds.w, bounds.h);
    }
    if (SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return 0;
  }
  winShowWindow(window, 1);
  return 1;
}

int32_t winGetPlacement(winWINDOW* window, int32_t* left, int32_t* top, int32_t* width, int32_t* height,
                        int32_t* fullScreen) {
  if (!isLive(window) || !window->placement.placed) return 0;
  const auto& p = window->placement;
  if (left) *left = p.left;
  if (top) *top = p.top;
  if (width) *width = p.width;
  if (height) *height = p.height;
  if (fullScreen) *fullScreen = p.fullScreen;
  return 1;
}

int32_t winGetClientSize(winWINDOW* window, int32_t* width, int32_t* height) {
  if (!isLive(window)) return 0;
  int32_t w = window->width, h = window->height;
  if (window->sdl) SDL_GetWindowSize(window->sdl, &w, &h);
  else if (window->placement.placed) {
    w = window->placement.width;
    h = window->placement.height;
  }
  if (width) *width = w;
  if (height) *height = h;
  return 1;
}

int32_t winShowCursor(winWINDOW* window, int32_t show) {
  if (!isLive(window)) return 0;
  window->cursorShown = show ? 1 : 0;
  // SDL's pointer is one for all its windows, and ours is the only one.
  if (window->sdl) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
  return 1;
}

int32_t winIsCursorShown(winWINDOW* window) { return isLive(window) ? window->cursorShown : 0; }

int32_t winIsShiftDown() {
  if (g_scriptedShift) return 1;
  return SDL_WasInit(SDL_INIT_VIDEO) && (SDL_GetModState() & KMOD_SHIFT) ? 1 : 0;
}

int32_t winStartupShift() {
  if (winIsShiftDown()) return 1;
  // The arguments lie zero-separated in one file of the system.
  FILE* f = std::fopen("/proc/self/cmdline", "rb");
  if (!f) return 0;
  std::string args;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) args.append(buf, n);
  std::fclose(f);
  for (const char* arg = args.c_str(); arg < args.c_str() + args.size(); arg += std::strlen(arg) + 1)
    if (std::strcmp(arg, "-shift") == 0) return 1;
  return 0;
}

int32_t winPostMessage(winWINDOW* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (!isLive(window)) return 0;
  queue(window, message, wParam, lParam);
  return 1;
}

intptr_t winSendMessage(winWINDOW* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (!isLive(window)) return 0;
  return window->proc(window, message, wParam, lParam);
}

intptr_t winDefWindowProc(winWINDOW* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  (void)lParam;
  if (!isLive(window)) return 0;
  if (message == WIN_WM_SYSCOMMAND && (wParam & 0xFFF0u) == WIN_SC_MAXIMIZE && !window->maximized) {
    window->maximized = 1;
    if (window->sdl) SDL_MaximizeWindow(window->sdl);
  }
  return 0;
}

int32_t winPumpEvents() {
  gatherEvents();
  int32_t n = 0;
  while (!g_queue.empty()) {
    Message m = g_queue.front();
    g_queue.pop_front();
    if (!isLive(m.window)) continue;
    m.window->proc(m.window, m.message, m.wParam, m.lParam);
    ++n;
  }
  return n;
}

int32_t winWaitEvent(uint32_t timeoutMs) {
  if (!g_queue.empty() || !g_scripted.empty() || (!g_quitDelivered && winQuitSignal())) return 1;
  if (anySdlWindow()) {
    SDL_Event s;
    if (!SDL_WaitEventTimeout(&s, static_cast<int>(timeoutMs))) return 0;
    fromSdl(s);
    return 1;
  }
  winSleepFor(timeoutMs);
  return 0;
}

uint32_t winVirtualKey(int32_t keycode) {
  if (keycode >= 'a' && keycode <= 'z') return static_cast<uint32_t>(keycode - 'a' + 'A');
  if (keycode >= '0' && keycode <= '9') return static_cast<uint32_t>(keycode);
  if (keycode >= SDLK_F1 && keycode <= SDLK_F12) return WIN_VK_F1 + static_cast<uint32_t>(keycode - SDLK_F1);
  if (keycode >= SDLK_F13 && keycode <= SDLK_F24)
    return WIN_VK_F1 + 12 + static_cast<uint32_t>(keycode - SDLK_F13);
  for (const KeyEntry& k : kKeys)
    if (k.key == keycode) return k.vk;
  return 0;
}

int32_t winKeycodeFromName(const char* name) {
  if (!name || !*name) return 0;
  if (!name[1]) {
    char c = name[0];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return winVirtualKey(c) ? c : 0;
  }
  // SDL spells the names of keycodes without a display.
  for (SDL_Keycode k = SDLK_F1; k <= SDLK_F12; ++k)
    if (!strcasecmp(SDL_GetKeyName(k), name)) return k;
  for (const KeyEntry& k : kKeys)
    if (!strcasecmp(SDL_GetKeyName(k.key), name)) return k.key;
  return 0;
}

void winPushEvent(const winEVENT& event) { g_scripted.push_back(event); }
void winClearEvents() {
  g_scripted.clear();
  g_scriptedShift = false;
}
