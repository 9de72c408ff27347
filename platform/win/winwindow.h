// The main window and its message queue: an SDL window (created hidden) or,
// headless, a null window; the event pump that turns SDL's events, and the
// events a test scripts, into numbered window messages for the window's
// procedure; posted and sent messages; a wait with a time-out; the surface
// an OpenGL device draws in, the window's placement (window or desktop full
// screen) and size, and the system's mouse pointer over it.
// Message and key numbers are those callers of the original interface use
// (close 0x10, key down 0x100 with virtual-key numbers, mouse 0x200-0x205 ...).
// Depends on: SDL2 video inside the module; winclock.h for the headless wait;
// nothing of the project above the platform.
// Errors: creation answers null and winWindowError() tells why; calls on a
// null pointer do nothing and answer 0.
// Ownership: the layer owns the window records until winDestroyWindow.
// Threads: main thread only.
#pragma once

#include <cstdint>

struct winWINDOW;

// ---- Messages --------------------------------------------------------------

constexpr uint32_t WIN_WM_ACTIVATE = 0x0006;  // wParam 1 active, 0 inactive (after WM_ACTIVATEAPP)
constexpr uint32_t WIN_WM_CLOSE = 0x0010;
constexpr uint32_t WIN_WM_ACTIVATEAPP = 0x001C;  // wParam 1 active, 0 inactive
constexpr uint32_t WIN_WM_CANCELMODE = 0x001F;
constexpr uint32_t WIN_WM_COMPACTING = 0x0041;
constexpr uint32_t WIN_WM_KEYDOWN = 0x0100;  // wParam virtual key, lParam repeat bits
constexpr uint32_t WIN_WM_KEYUP = 0x0101;
constexpr uint32_t WIN_WM_CHAR = 0x0102;        // wParam the character (code point)
constexpr uint32_t WIN_WM_SYSKEYDOWN = 0x0104;  // a key with Alt held, or F10
constexpr uint32_t WIN_WM_SYSKEYUP = 0x0105;
constexpr uint32_t WIN_WM_SYSCOMMAND = 0x0112;  // wParam WIN_SC_*
constexpr uint32_t WIN_WM_INITMENUPOPUP = 0x0117;
constexpr uint32_t WIN_WM_MOUSEMOVE = 0x0200;  // lParam x | y << 16, wParam WIN_MK_*
constexpr uint32_t WIN_WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WIN_WM_LBUTTONUP = 0x0202;
constexpr uint32_t WIN_WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WIN_WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WIN_WM_RBUTTONUP = 0x0205;
constexpr uint32_t WIN_WM_ENTERMENULOOP = 0x0211;
constexpr uint32_t WIN_WM_EXITMENULOOP = 0x0212;
constexpr uint32_t WIN_WM_ENTERSIZEMOVE = 0x0231;
constexpr uint32_t WIN_WM_EXITSIZEMOVE = 0x0232;
constexpr uint32_t WIN_WM_USER = 0x0400;
// Registered messages (winRegisterWindowMessage) take ids in this range.
constexpr uint32_t WIN_WM_REGISTERED_FIRST = 0xC000;
constexpr uint32_t WIN_WM_REGISTERED_LAST = 0xFFFF;

constexpr uint32_t WIN_SC_MAXIMIZE = 0xF030;
constexpr uint32_t WIN_SC_KEYMENU = 0xF100;

constexpr uint32_t WIN_MK_LBUTTON = 0x01;
constexpr uint32_t WIN_MK_RBUTTON = 0x02;

// lParam of key and character messages: repeat count 1 in the low word, bit
// 30 when the key was already down (an auto-repeat), bit 31 on release.
constexpr intptr_t WIN_KEY_REPEAT = intptr_t{1} << 30;
constexpr intptr_t WIN_KEY_RELEASE = intptr_t{1} << 31;

// Virtual keys the game names.
constexpr uint32_t WIN_VK_RETURN = 0x0D;
constexpr uint32_t WIN_VK_ESCAPE = 0x1B;
constexpr uint32_t WIN_VK_F1 = 0x70;
constexpr uint32_t WIN_VK_F9 = 0x78;
constexpr uint32_t WIN_VK_F10 = 0x79;
constexpr uint32_t WIN_VK_F11 = 0x7A;

// ---- Types -----------------------------------------------------------------

// The window procedure: (window, message, wParam, lParam) -> result.
using winWNDPROC = intptr_t (*)(winWINDOW* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// A platform event as the pump sees it, before it becomes messages. SDL's
// events are turned into these; a test pushes its own.
constexpr int32_t WIN_EVENT_CLOSE = 1;
constexpr int32_t WIN_EVENT_ACTIVATE = 2;  // active: 1 gained, 0 lost
constexpr int32_t WIN_EVENT_KEY_DOWN = 3;  // key (keycode), repeat, alt
constexpr int32_t WIN_EVENT_KEY_UP = 4;    // key, alt
constexpr int32_t WIN_EVENT_CHAR = 5;      // character, repeat
constexpr int32_t WIN_EVENT_MAXIMIZE = 6;
constexpr int32_t WIN_EVENT_MOUSE_MOVE = 7;  // x, y, buttons (WIN_MK_*)
constexpr int32_t WIN_EVENT_MOUSE_DOWN = 8;  // x, y, button (1 left, 3 right), clicks
constexpr int32_t WIN_EVENT_MOUSE_UP = 9;    // x, y, button

struct winEVENT {
  int32_t kind = 0;
  int32_t key = 0;         // platform keycode (winKeycodeFromName)
  uint32_t character = 0;  // code point
  int32_t repeat = 0;
  int32_t alt = 0;
  int32_t active = 0;
  int32_t x = 0, y = 0;
  int32_t button = 0;
  int32_t buttons = 0;
  int32_t clicks = 1;
};

// ---- Functions -------------------------------------------------------------

// Creates the window hidden, `width` x `height`, titled `title`; `className`
// is the name winFindWindow looks for. Headless (winIsHeadless) the window is
// a null window: it has a queue and a procedure but nothing on screen.
// With WIN_WINDOW_OPENGL an OpenGL device can draw in it (winDrawingSurface).
constexpr uint32_t WIN_WINDOW_OPENGL = 0x1;
winWINDOW* winCreateWindow(const char* className, const char* title, int32_t width, int32_t height,
                           winWNDPROC proc, uint32_t flags = 0);
// Why the last creation failed ("" when it did not).
const char* winWindowError();
// Dispatches what is still queued for the window, then destroys it.
void winDestroyWindow(winWINDOW* window);
// The live window of this process with that class name, null when none.
winWINDOW* winFindWindow(const char* className);
void winShowWindow(winWINDOW* window, int32_t show);
// Minimises the window (1) or restores it (0); a null window only records it.
void winMinimizeWindow(winWINDOW* window, int32_t minimize);
// 1 while the window is minimised.
int32_t winIsWindowMinimized(winWINDOW* window);
// 1 while the window exists (made and not yet destroyed).
int32_t winIsWindow(winWINDOW* window);
// The window that has the focus, null when none of ours has it. A
// window made while none has it takes it (headless nothing else would give
// it); activation events move it.
winWINDOW* winGetActiveWindow();
int32_t winIsWindowVisible(winWINDOW* window);
// 1 once the window is maximized (by the default handling or the platform),
// 0 again when the platform restores it.
int32_t winIsWindowMaximized(winWINDOW* window);
int32_t winIsNullWindow(winWINDOW* window);
// The SDL window behind it (as an opaque pointer), null for a null window.
void* winNativeWindow(winWINDOW* window);

// The id of a message named `name`, the same for the same name within the
// process, in WIN_WM_REGISTERED_FIRST to WIN_WM_REGISTERED_LAST; 0 for a null
// or empty name or when every id is taken.
uint32_t winRegisterWindowMessage(const char* name);

// The SDL window an OpenGL device draws in: the window's own (made with
// WIN_WINDOW_OPENGL), or for a null window a hidden one of the window's size made on the first call (SDL's
// offscreen driver headless) and kept until winDestroyWindow. Null when SDL
// video cannot start.
void* winDrawingSurface(winWINDOW* window);
// Whether a null window's hidden surface is made for OpenGL (1, the default).
// A run on a device that draws nothing turns it off: the surface is then a
// plain hidden window and no OpenGL library is loaded (an OpenGL device
// refuses such a surface). Applies to surfaces made after the call.
void winSetOpenGLSurfaces(int32_t openGl);
// Places the window and shows it. In a window: a client area of width x
// height at (left, top), leaving full screen; the platform adds its own
// frame. Full screen: the desktop of the display holding (left, top), without
// a mode switch, so compositors and several monitors behave; the device's
// frame is scaled into it. A null window only records the placement.
// 1, or 0 for a dead window, a size of 0 or a call the platform refused.
int32_t winPlaceWindow(winWINDOW* window, int32_t left, int32_t top, int32_t width, int32_t height,
                       int32_t fullScreen);
// The last placement asked (any pointer may be null); 0 for a dead window or
// one never placed.
int32_t winGetPlacement(winWINDOW* window, int32_t* left, int32_t* top, int32_t* width, int32_t* height,
                        int32_t* fullScreen);
// The client area's size in pixels: the platform's (in a desktop full
// screen the display's), for a null window the last placement's, else the
// size it was made with. 1, or 0 for a dead window (sizes left alone).
int32_t winGetClientSize(winWINDOW* window, int32_t* width, int32_t* height);
// Shows (1) or hides (0) the system's mouse pointer over the window; a null
// window only records it. 1, or 0 for a dead window.
int32_t winShowCursor(winWINDOW* window, int32_t show);
// 1 while the pointer is shown over the window (so a new window), 0 once
// hidden; 0 for a dead window.
int32_t winIsCursorShown(winWINDOW* window);
// Whether a Shift key is held: the platform's keyboard state, or a Shift key
// down that scripted events delivered and no key up has released yet.
int32_t winIsShiftDown();
// Shift at start-up, before any window has the keyboard: the platform's
// modifier state, a scripted Shift, or the option "-shift" on the process's
// command line (read from the system, so every copy of this layer, the
// shared library's too, agrees).
int32_t winStartupShift();

// Queues a message for the window; 1, or 0 for a null window.
int32_t winPostMessage(winWINDOW* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Calls the window's procedure now and answers its result.
intptr_t winSendMessage(winWINDOW* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// What a message that the procedure does not handle does: maximize acts on
// the window (once), everything answers 0. A close does not destroy the
// window here: the owner does that.
intptr_t winDefWindowProc(winWINDOW* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Whether SDL's event queue is up (its video was started by a window or a
// display query); headless it then also carries SIGINT and SIGTERM as a close.
int winSdlEventsUp();
// Turns every pending platform and scripted event into messages and
// dispatches the queue until it is empty (messages posted meanwhile too).
// A focus change gives WIN_WM_ACTIVATEAPP, then WIN_WM_ACTIVATE.
// Answers the number of messages dispatched.
int32_t winPumpEvents();
// Blocks until an event or message waits or `timeoutMs` passes; 1 when one
// waits. Headless it sleeps the time-out through the clock's sleeper when
// nothing is scripted.
int32_t winWaitEvent(uint32_t timeoutMs);

// The virtual key of a platform keycode; 0 for a key without one.
uint32_t winVirtualKey(int32_t keycode);
// The keycode of a key name as the platform spells it ("F9", "a", "Escape",
// "Left"), 0 when unknown. Lets tests script keys without the platform's headers.
int32_t winKeycodeFromName(const char* name);

// The scripted event source of tests: events pushed here are delivered by
// the next pump, before the platform's own, in order.
void winPushEvent(const winEVENT& event);
void winClearEvents();
