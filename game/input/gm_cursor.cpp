// The input modes and the menu cursor 'GMSI'. gmcApplyInput's device half
// switches the devices between the menus (keyboards and joysticks, the mouse
// only for a drawn cursor) and a race (keyboards and the players' named
// joysticks). The cursor turns mouse movement and buttons into hover, click
// and double-click messages for the interface item under it: in full screen
// from the mouse device, drawn here; in a window from the window's mouse
// messages, mapped from the window's pixels to the frame's, with the system
// cursor, which is hidden otherwise.
// Depends on the message framework, the input devices, the settings store,
// the 2D screen size, the renderer's screen polygons, the platform window
// (its size and pointer) and gfx8's rule of where the frame lies in it.
#include "game/input/gm_input_local.h"
#include "game/settings/gm_layout.h"

#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/r2d/r2d.h"
#include "engine/rend/rend.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "platform/gfx8/gfx8.h"
#include "platform/win/winwindow.h"
#include "services/input/inp.h"

#include <strings.h>
#include <algorithm>
#include <cmath>
#include <iterator>

// ---- types -----------------------------------------------------------------

namespace {

// Cursor events; each sends its message to the item under the cursor.
enum CursorEvent : int32_t {
  EV_MOVE = 100,
  EV_LEFT_DOWN = 101,
  EV_DOUBLE_CLICK = 102,
  EV_RIGHT_DOWN = 103,
  EV_LEFT_UP = 104,
  EV_RIGHT_UP = 105,
};

struct JoystickOwner {
  const char* kbdJoy;
  const char* name;
  const char* sens;
  const char* deadZone;
};

// ---- state -----------------------------------------------------------------

constexpr int32_t INPUT_MENUS = 1;
constexpr int32_t INPUT_RACE = 2;
constexpr int32_t RACE_MOUSE_SENS = 80;
constexpr int32_t CURSOR_SIZE = 32;
constexpr int32_t EDGE_STOP = 10;         // the cursor stops this many pixels before the right and bottom
constexpr float MOVE_THRESHOLD = 0.001f;  // of the screen, between two move messages
constexpr uint32_t CURSOR_MATERIAL = RENDM_NO_DRIVER_XFORM | RENDM_ALPHA | RENDM_BLEND;
constexpr uint32_t WHITE = 0xFFFFFFFFu;

// Player 1 first: a joystick named by both players is player 1's.
constexpr JoystickOwner kJoystickOwners[] = {
    {"KbdJoy1", "Joy1Name", "Joy1Sens", "Joy1DZone"},
    {"KbdJoy2", "Joy2Name", "Joy2Sens", "Joy2DZone"},
};

struct Cursor {
  int32_t mode = GM_CURSOR_NONE;
  int32_t x = 0, y = 0;
  txmTEXTURE* texture = nullptr;
  bool left = false, right = false;  // the button states of the last event
  float doubleClickMs = -1.0f;       // -1: not running
  float lastMove[2] = {-1.0f, -1.0f};
  int32_t systemX = 0, systemY = 0;  // the system cursor, from the window's mouse messages
};
Cursor g_cursor;

// ---- internal functions ----------------------------------------------------

void screenSize(int32_t* width, int32_t* height) {
  *width = r2dGetScreenWidth();
  *height = r2dGetScreenHeight();
  if (*width <= 0 || *height <= 0) {
    *width = GM_WINDOW_WIDTH;
    *height = GM_WINDOW_HEIGHT;
  }
}

// The name a player's joystick must have, "" when the player uses none.
void menuDevice(INPDevice* dev) {
  switch (dev->GetType()) {
    case INP_KIND_KEYBOARD:
    case INP_KIND_JOYSTICK: dev->SetEnabled(true); break;
    case INP_KIND_MOUSE: dev->SetEnabled(g_cursor.mode == GM_CURSOR_DRAWN); break;
    default: dev->SetEnabled(false); break;
  }
}

// A pad drives the race only as its player's pad (gmInputPadOf), with
// that player's sensitivity and dead zone.
void raceDevice(INPDevice* dev, INPDevice* const (&pads)[2]) {
  switch (dev->GetType()) {
    case INP_KIND_KEYBOARD: dev->SetEnabled(true); return;
    case INP_KIND_MOUSE:
      dev->SetEnabled(false);
      dev->SetProperty(INP_PROP_SENS, RACE_MOUSE_SENS);
      return;
    case INP_KIND_JOYSTICK:
      for (int32_t p = 0; p < 2; ++p) {
        if (pads[p] != dev) continue;
        dev->SetProperty(INP_PROP_SENS, gmcQuietInt("Input", kJoystickOwners[p].sens, 0));
        dev->SetProperty(INP_PROP_DEADZONE, gmcQuietInt("Input", kJoystickOwners[p].deadZone, 0));
        dev->SetEnabled(true);
        return;
      }
      dev->SetEnabled(false);
      return;
    default: dev->SetEnabled(false); return;
  }
}

uint32_t messageOf(int32_t event) {
  switch (event) {
    case EV_MOVE: return GM_MSG_CURSOR_MOVE;
    case EV_LEFT_DOWN: return GM_MSG_LEFT_DOWN;
    case EV_DOUBLE_CLICK: return GM_MSG_DOUBLE_CLICK;
    case EV_RIGHT_DOWN: return GM_MSG_RIGHT_DOWN;
    case EV_LEFT_UP: return GM_MSG_LEFT_UP;
    case EV_RIGHT_UP: return GM_MSG_RIGHT_UP;
    default: return 0;
  }
}

// The mouse device's state as a drawn-cursor event; false without a mouse.
bool readMouse(int32_t width, int32_t height, int32_t* event) {
  InputDeviceManager* manager = gmInputGetManager();
  float fx = 0.0f, fy = 0.0f;
  bool left = false, right = false;
  if (!manager || !manager->GetMouseState(&fx, &fy, nullptr, &left, &right)) return false;
  g_cursor.x = std::clamp(static_cast<int32_t>(std::trunc(width * fx)), 0, width - EDGE_STOP);
  g_cursor.y = std::clamp(static_cast<int32_t>(std::trunc(height * fy)), 0, height - EDGE_STOP);
  *event = left && !g_cursor.left     ? EV_LEFT_DOWN
           : right && !g_cursor.right ? EV_RIGHT_DOWN
           : !left && g_cursor.left   ? EV_LEFT_UP
           : !right && g_cursor.right ? EV_RIGHT_UP
                                      : EV_MOVE;
  g_cursor.left = left;
  g_cursor.right = right;
  if (*event == EV_LEFT_DOWN) {
    if (g_cursor.doubleClickMs < 0.0f) g_cursor.doubleClickMs = 0.0f;
    else *event = EV_DOUBLE_CLICK;
  }
  return true;
}

// One cursor event: at the given pixel position, or (null) from the mouse device.
void cursorEvent(const int32_t* position, int32_t event, gmpADDRESS* sender) {
  if (g_cursor.doubleClickMs >= 0.0f) {
    g_cursor.doubleClickMs += gmpElapsedTime * 1000.0f;
    if (g_cursor.doubleClickMs > static_cast<float>(gmcQuietInt(nullptr, "DblClick", 0)))
      g_cursor.doubleClickMs = -1.0f;
  }
  int32_t width = 0, height = 0;
  screenSize(&width, &height);
  if (position) {
    g_cursor.x = position[0];
    g_cursor.y = position[1];
  } else if (!readMouse(width, height, &event)) {
    return;
  }
  gmpDIALOG* top = gmpGetTopDialog();
  if (gmpDlgIsLocked(top)) return;
  float point[2] = {static_cast<float>(g_cursor.x) / static_cast<float>(width),
                    static_cast<float>(g_cursor.y) / static_cast<float>(height)};
  gmpADDRESS* item = gmpDlgHitTest(top, point, 0);
  gmpADDRESS* holder = gmpGetFocus(1);
  if (item != holder) {
    if (holder) gmpSend(holder, GM_MSG_CURSOR_LEAVE, 0, sender);
    gmpSetFocus(item, 1, 0);
    if (item) gmpSend(item, GM_MSG_CURSOR_ENTER, 0, sender);
  }
  if (!item) return;
  if (event == EV_MOVE) {
    if (std::fabs(point[0] - g_cursor.lastMove[0]) <= MOVE_THRESHOLD &&
        std::fabs(point[1] - g_cursor.lastMove[1]) <= MOVE_THRESHOLD)
      return;
    g_cursor.lastMove[0] = point[0];
    g_cursor.lastMove[1] = point[1];
  }
  if (const uint32_t message = messageOf(event))
    gmpSend(item, message, reinterpret_cast<vekPtrInt>(point), sender);
}

// A window point as a pixel of the frame: a window of another size (a
// desktop full screen) shows the frame scaled with its aspect kept, and a
// point on a bar beside it clamps to the frame's edge.
void toFrame(int32_t* position) {
  int32_t width = 0, height = 0, frameWidth = 0, frameHeight = 0;
  if (!winGetClientSize(_gmMainWindow, &width, &height) || width <= 0 || height <= 0) return;
  screenSize(&frameWidth, &frameHeight);
  const gfx8Point p = gfx8DisplayToFrame(uint32_t(width), uint32_t(height), uint32_t(frameWidth),
                                         uint32_t(frameHeight), position[0], position[1]);
  position[0] = p.x;
  position[1] = p.y;
}

// A window mouse message forwarded by the window hook.
void windowMouse(const gmWINMOUSE* m, gmpADDRESS* self) {
  int32_t event = 0;
  switch (m->message) {
    case WIN_WM_MOUSEMOVE: event = EV_MOVE; break;
    case WIN_WM_LBUTTONDOWN: event = EV_LEFT_DOWN; break;
    case WIN_WM_LBUTTONUP: event = EV_LEFT_UP; break;
    case WIN_WM_LBUTTONDBLCLK: event = EV_DOUBLE_CLICK; break;
    case WIN_WM_RBUTTONDOWN: event = EV_RIGHT_DOWN; break;
    case WIN_WM_RBUTTONUP: event = EV_RIGHT_UP; break;
    default: return;
  }
  // Client coordinates may be negative while the mouse is captured.
  int32_t position[2] = {static_cast<int16_t>(m->lParam & 0xFFFF),
                         static_cast<int16_t>((m->lParam >> 16) & 0xFFFF)};
  toFrame(position);
  g_cursor.systemX = position[0];
  g_cursor.systemY = position[1];
  cursorEvent(position, event, self);
}

void frame(gmpADDRESS* self) {
  if (g_cursor.mode == GM_CURSOR_SYSTEM && !gmpGetFocus(1)) {
    const int32_t position[2] = {g_cursor.systemX, g_cursor.systemY};
    cursorEvent(position, EV_MOVE, self);
  } else if (g_cursor.mode == GM_CURSOR_DRAWN) {
    cursorEvent(nullptr, EV_MOVE, self);
  }
}

void draw() {
  if (g_cursor.mode != GM_CURSOR_DRAWN) return;
  txmTEXTURE* texture = g_cursor.texture;
  if (gmpADDRESS* hovered = gmpGetFocus(1)) gmpSend(hovered, GM_MSG_CURSOR_TEXTURE, &texture, nullptr);
  if (!texture) return;
  rendMATERIAL material{};
  material.flags = CURSOR_MATERIAL;
  material.textureCount = 1;
  material.textures[0] = texture;
  rendSetMaterial(&material);
  const float x0 = static_cast<float>(g_cursor.x), y0 = static_cast<float>(g_cursor.y);
  const float x1 = x0 + CURSOR_SIZE, y1 = y0 + CURSOR_SIZE;
  const rendVERTEX corners[4] = {
      {x0, y0, 0.0f, 1.0f, WHITE, 0.0f, 0.0f, {}},
      {x0, y1, 0.0f, 1.0f, WHITE, 0.0f, 1.0f, {}},
      {x1, y1, 0.0f, 1.0f, WHITE, 1.0f, 1.0f, {}},
      {x1, y0, 0.0f, 1.0f, WHITE, 1.0f, 0.0f, {}},
  };
  rendRenderPolyCompat(4, corners, &material);
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmcSetWindowMode(int32_t mode) {
  const bool exclusive = gmcQuietInt("RHW", "WindowMode", 0) == 0 || mode == INPUT_RACE;
  gmInputSetProperty(INP_PROP_FULLSCREEN, exclusive ? 1 : 0);
  if (mode != INPUT_MENUS) g_cursor.mode = GM_CURSOR_NONE;
  else g_cursor.mode = exclusive ? GM_CURSOR_DRAWN : GM_CURSOR_SYSTEM;
  // The desktop's pointer shows only where it is the menu cursor.
  winShowCursor(_gmMainWindow, g_cursor.mode == GM_CURSOR_SYSTEM ? 1 : 0);
  return 1;
}

void _gmcSetInputDevices(int32_t mode) {
  InputDeviceManager* manager = gmInputGetManager();
  if (!manager || (mode != INPUT_MENUS && mode != INPUT_RACE)) return;
  INPDevice* const pads[2] = {gmInputPadOf(manager, 0), gmInputPadOf(manager, 1)};
  // Each race layout reads its own player's pad only.
  if (mode == INPUT_RACE)
    for (int32_t p = 0; p < 2; ++p) gmInputBindPad(gmcGetLayout(GM_LAYOUT_RACE1 + p), pads[p]);
  for (int32_t i = 0; i < manager->GetNDevices(); ++i) {
    INPDevice* dev = manager->GetDevice(i);
    if (!dev) continue;
    if (mode == INPUT_MENUS) menuDevice(dev);
    else raceDevice(dev, pads);
  }
}

// Frame broadcasts the procedure answers with 0 and nothing done, stated to
// the framework when its address is made: a broadcast passes it by.
const uint32_t kCursorQuiet[] = {GMP_AFTER_CAMERA_CHANGE, GMP_RENDER, GM_FRAME_TICK2, GM_FRAME_TICK3};

int32_t gmCursorProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  switch (message) {
    // The texture belongs to the texture manager, which ends after the
    // application: it is forgotten with it, so no later draw reaches it.
    case GMP_DESTROY:
    case GMP_TERM_APP: g_cursor.texture = nullptr; return 1;
    case GMP_CREATE:
      gmpSetQuietMessages(gmCursorProc, kCursorQuiet, static_cast<int32_t>(std::size(kCursorQuiet)));
      return 1;
    case GMP_SYSTEM_STOP:
    case GMP_SYSTEM_RESUME:
    case GMP_TIMER_CLASS:
    // A map's start and end are taken too: the loader fails a map on any refusal.
    case GMP_INIT_MAP:
    case GMP_TERM_MAP:
    case GMP_INIT:
    case GMP_TERM: return 1;
    case GMP_TIMER: frame(self); return 1;
    case GMP_DRAW: draw(); return 1;
    case GMP_INIT_APP: g_cursor.texture = txmFind("cursor"); return 1;
    case GM_MSG_WINDOW_MOUSE:
      if (g_cursor.mode == GM_CURSOR_SYSTEM && param) windowMouse(GM_MSG_WINDOW_MOUSE.read(param), self);
      return 1;
    case GM_MSG_SCREEN_SIZE:
      if (const int32_t* size = GM_MSG_SCREEN_SIZE.read(param)) {
        g_cursor.x = size[0] / 2;
        g_cursor.y = size[1] / 2;
      }
      return 1;
    default: return 0;
  }
}

int32_t gmCursorMode() { return g_cursor.mode; }

void gmCursorGetPos(int32_t* x, int32_t* y) {
  if (x) *x = g_cursor.x;
  if (y) *y = g_cursor.y;
}

void _gmCursorReset() { g_cursor = Cursor{}; }
