// The monitors of the machine, from SDL's displays: their desktop bounds,
// work areas, names, desktop colour depths and which one is primary.
// Headless (winIsHeadless) there is one 640x480x32 primary monitor; tests may
// script their own list. A monitor's handle is its index + 1, the same opaque
// handle the gfx8 OpenGL system answers for the adapter on that display.
// Depends on: SDL2 video inside the module; nothing of the project.
// Errors: a query of a bad index answers 0; a display SDL cannot describe is
// reported without name (empty) or depth (0).
// Ownership: records are copied into the caller's. Threads: main thread only.
#pragma once
#include <cstdint>

struct winDISPLAY {
  int32_t left, top, right, bottom;  // desktop coordinates, right/bottom exclusive
  int32_t workLeft, workTop, workRight, workBottom;
  int32_t primary;  // non-zero for the primary monitor
  int32_t depth;    // bits per pixel of its desktop; 0 when unknown
  char name[32];    // empty when the platform gives none
};

int32_t winGetDisplayCount();
int winGetDisplay(int32_t index, winDISPLAY* out);  // 1, or 0 for a bad index
void* winDisplayHandle(int32_t index);              // null for a bad index

// Tests: answer this list instead of the platform's (copied; count < 0 returns
// to the platform's displays).
void winSetDisplays(const winDISPLAY* displays, int32_t count);
