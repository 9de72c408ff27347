// Message boxes and the debugger trap of the platform layer.
// Boxes show through SDL when there is a display; headless (no display, or
// DROVAK_HEADLESS set, or in tests) they write their text to stderr and answer
// from a scripted reply. Style bits and answer codes are the numbers callers
// of the original interface pass and expect.
// Depends on: SDL2 (message boxes) inside the module; nothing of the project.
// Errors: a box always answers; one SDL cannot show goes to stderr and takes
// the headless answer. Ownership: texts are only read during the call.
// Threads: the main thread only (SDL boxes; the reply queue is not locked).
#pragma once
#include <cstdint>

// Button sets (low nibble of the style).
constexpr uint32_t WIN_MB_OK = 0x00;
constexpr uint32_t WIN_MB_OKCANCEL = 0x01;
constexpr uint32_t WIN_MB_ABORTRETRYIGNORE = 0x02;
constexpr uint32_t WIN_MB_YESNOCANCEL = 0x03;
constexpr uint32_t WIN_MB_YESNO = 0x04;
constexpr uint32_t WIN_MB_RETRYCANCEL = 0x05;
// Icons.
constexpr uint32_t WIN_MB_ICONERROR = 0x10;
constexpr uint32_t WIN_MB_ICONQUESTION = 0x20;
constexpr uint32_t WIN_MB_ICONWARNING = 0x30;
constexpr uint32_t WIN_MB_ICONINFORMATION = 0x40;
// Default button.
constexpr uint32_t WIN_MB_DEFBUTTON2 = 0x100;
constexpr uint32_t WIN_MB_DEFBUTTON3 = 0x200;

// Answer codes.
constexpr int WIN_IDOK = 1;
constexpr int WIN_IDCANCEL = 2;
constexpr int WIN_IDABORT = 3;
constexpr int WIN_IDRETRY = 4;
constexpr int WIN_IDIGNORE = 5;
constexpr int WIN_IDYES = 6;
constexpr int WIN_IDNO = 7;

// Shows a box and returns the answer code. `owner` is the platform window
// (may be null). Text and caption are 8-bit code-page text.
int winMessageBox(void* owner, const char* text, const char* caption, uint32_t style);

// The answer a box gives with no one to ask: its default button.
int winBoxDefaultAnswer(uint32_t style);

// Headless form. `winSetHeadless(-1)` returns to automatic choice: headless
// with DROVAK_HEADLESS set to anything but "0", with SDL's offscreen or dummy
// video driver, or without DISPLAY and WAYLAND_DISPLAY. DROVAK_HEADLESS=0
// says a display is there whatever else (SDL's offscreen driver then draws
// the windows a person would see: a test of what waits for a person).
void winSetHeadless(int headless);
bool winIsHeadless();

// Scripted replies for the headless form: each box takes the next reply from
// the queue; with an empty queue it takes the default button. The environment
// variable DROVAK_BOX_REPLY (an answer code) sets a standing reply.
void winPushBoxReply(int answer);
void winClearBoxReplies();

// Observer called with every box shown (tests read texts back from it).
using winBoxObserver = void (*)(const char* text, const char* caption, uint32_t style, int answer);
winBoxObserver winSetBoxObserver(winBoxObserver observer);

// True when a debugger is tracing this process.
bool winDebuggerAttached();
// Breaks into the debugger when one is attached; returns true if it did.
bool winDebugBreak();
