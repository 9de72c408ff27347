// Monitors from SDL's displays, a single 640x480x32 one headless, or the
// list a test scripted. SDL video is started on first use and kept.

#include "platform/win/windisplay.h"

#include "platform/win/winbox.h"

#include <SDL.h>

#include <cstdio>
#include <vector>

// ---- State -----------------------------------------------------------------

namespace {

// Kept apart from the list because an empty script is valid too: the count is then 0 and each
// index is refused.
bool g_scripted = false;
std::vector<winDISPLAY> g_script;

// ---- Internal functions ----------------------------------------------------

winDISPLAY headlessDisplay() {
  winDISPLAY d{};
  d.right = d.workRight = 640;
  d.bottom = d.workBottom = 480;
  d.primary = 1;
  d.depth = 32;
  std::snprintf(d.name, sizeof d.name, "%s", "Headless");
  return d;
}

// Tries once and keeps the outcome in the static, a failure included, so later calls neither start
// video again nor retry it.
bool videoUp() {
  static int state = -1;
  if (state < 0) state = (SDL_WasInit(SDL_INIT_VIDEO) || SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) ? 1 : 0;
  return state == 1;
}

// Headless, or without SDL video, the machine has its one stand-in monitor.
bool realDisplays() { return !winIsHeadless() && videoUp() && SDL_GetNumVideoDisplays() > 0; }

bool sdlDisplay(int32_t index, winDISPLAY* out) {
  SDL_Rect bounds{}, usable{};
  if (SDL_GetDisplayBounds(index, &bounds) != 0) return false;
  // Without usable bounds the work area falls back to the whole monitor, so it is not left as an
  // empty rectangle.
  if (SDL_GetDisplayUsableBounds(index, &usable) != 0) usable = bounds;
  *out = {};
  out->left = bounds.x;
  out->top = bounds.y;
  out->right = bounds.x + bounds.w;
  out->bottom = bounds.y + bounds.h;
  out->workLeft = usable.x;
  out->workTop = usable.y;
  out->workRight = usable.x + usable.w;
  out->workBottom = usable.y + usable.h;
  // SDL puts the primary display at the desktop origin.
  out->primary = bounds.x == 0 && bounds.y == 0;
  SDL_DisplayMode desk{};
  if (SDL_GetDesktopDisplayMode(index, &desk) == 0) {
    int bpp = int(SDL_BITSPERPIXEL(desk.format));
    // A format with 24 colour bits stored in 4 bytes, such as XRGB8888, counts as 32; packed
    // 3-byte pixels stay 24.
    out->depth = bpp == 24 && SDL_BYTESPERPIXEL(desk.format) == 4 ? 32 : bpp;
  }
  if (const char* name = SDL_GetDisplayName(index)) std::snprintf(out->name, sizeof out->name, "%s", name);
  return true;
}

}  // namespace

// ---- Public functions ------------------------------------------------------

int32_t winGetDisplayCount() {
  if (g_scripted) return int32_t(g_script.size());
  return realDisplays() ? SDL_GetNumVideoDisplays() : 1;
}

int winGetDisplay(int32_t index, winDISPLAY* out) {
  if (!out || index < 0 || index >= winGetDisplayCount()) return 0;
  if (g_scripted) {
    *out = g_script[size_t(index)];
    // A scripted name may fill the array with no terminator; ending the copy here caps it at 31
    // characters.
    out->name[sizeof out->name - 1] = 0;
    return 1;
  }
  if (!realDisplays()) {
    *out = headlessDisplay();
    return 1;
  }
  return sdlDisplay(index, out) ? 1 : 0;
}

void* winDisplayHandle(int32_t index) {
  if (index < 0 || index >= winGetDisplayCount()) return nullptr;
  // The added 1 keeps the first monitor's handle from being null, the answer for a bad index:
  // index 0 gives 1, index 2 gives 3.
  return reinterpret_cast<void*>(uintptr_t(index) + 1);
}

void winSetDisplays(const winDISPLAY* displays, int32_t count) {
  // A count of 0, or a null list with a count of 0 or more, scripts a machine without monitors;
  // only a negative count ends scripting.
  g_scripted = count >= 0;
  g_script.clear();
  if (g_scripted && displays) g_script.assign(displays, displays + count);
}
