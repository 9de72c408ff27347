// The game input layer 'GINP': owns the input device manager from its
// creation to its destruction, runs the devices once a frame and hands their
// values to the holder of focus channel 0, which reads them through action
// maps. The screens' default procedure moves the focus between a screen's
// items by the menu map and offers accept and cancel to the items.
// Depends on the message framework, the input devices, the settings store
// and the render hardware (fog switch) with 2D drawing (item frames).
#include "game/input/gm_input_local.h"
#include "game/settings/gm_layout.h"

#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/r2d/r2d.h"
#include "engine/rhw/rhw.h"
#include "engine/svc/svc.h"
#include "services/input/inp.h"

#include <iterator>
#include <new>
#include <string>

// ---- types -----------------------------------------------------------------

namespace {

// One binding of the menu map: an action, a device kind and its codes.
struct MenuKey {
  int32_t action;
  int32_t kind;
  int32_t count;
  int32_t codes[2];
};

// ---- state -----------------------------------------------------------------

constexpr int32_t KEY_ESCAPE = 1, KEY_BACKSPACE = 30, KEY_TAB = 31, KEY_ENTER = 57, KEY_LSHIFT = 58, KEY_LALT = 72,
                  KEY_SPACE = 73, KEY_INSERT = 78, KEY_DELETE = 79, KEY_HOME = 80, KEY_END = 81, KEY_PAGE_UP = 82,
                  KEY_PAGE_DOWN = 83, KEY_LEFT = 84, KEY_RIGHT = 85, KEY_UP = 86, KEY_DOWN = 87,
                  KEY_PAD_ENTER = 100;
constexpr int32_t JOY_BUTTON1 = 1, JOY_X_NEG = 23, JOY_X_POS = 24, JOY_Y_NEG = 25, JOY_Y_POS = 26, JOY_RZ_NEG = 31,
                  JOY_RZ_POS = 32;

// Keyboard bindings first, then the joystick's, each in action order.
constexpr MenuKey kMenuKeys[] = {
    {GM_MENU_LEFT, INP_KIND_KEYBOARD, 1, {KEY_LEFT}},
    {GM_MENU_RIGHT, INP_KIND_KEYBOARD, 1, {KEY_RIGHT}},
    {GM_MENU_UP, INP_KIND_KEYBOARD, 1, {KEY_UP}},
    {GM_MENU_DOWN, INP_KIND_KEYBOARD, 1, {KEY_DOWN}},
    {GM_MENU_HOME, INP_KIND_KEYBOARD, 1, {KEY_HOME}},
    {GM_MENU_END, INP_KIND_KEYBOARD, 1, {KEY_END}},
    {GM_MENU_PAGE_UP, INP_KIND_KEYBOARD, 1, {KEY_PAGE_UP}},
    {GM_MENU_PAGE_DOWN, INP_KIND_KEYBOARD, 1, {KEY_PAGE_DOWN}},
    {GM_MENU_NEXT, INP_KIND_KEYBOARD, 1, {KEY_TAB}},
    {GM_MENU_PREV, INP_KIND_KEYBOARD, 2, {KEY_LSHIFT, KEY_TAB}},
    {GM_MENU_ACCEPT, INP_KIND_KEYBOARD, 1, {KEY_ENTER}},
    {GM_MENU_ACCEPT, INP_KIND_KEYBOARD, 1, {KEY_PAD_ENTER}},
    {GM_MENU_CANCEL, INP_KIND_KEYBOARD, 1, {KEY_ESCAPE}},
    {GM_MENU_SPACE, INP_KIND_KEYBOARD, 1, {KEY_SPACE}},
    {GM_MENU_BACKSPACE, INP_KIND_KEYBOARD, 1, {KEY_BACKSPACE}},
    {GM_MENU_INSERT, INP_KIND_KEYBOARD, 1, {KEY_INSERT}},
    {GM_MENU_DELETE, INP_KIND_KEYBOARD, 1, {KEY_DELETE}},
    {GM_MENU_WINDOW_MODE, INP_KIND_KEYBOARD, 2, {KEY_LALT, KEY_ENTER}},
    {GM_MENU_LEFT, INP_KIND_JOYSTICK, 1, {JOY_X_NEG}},
    {GM_MENU_RIGHT, INP_KIND_JOYSTICK, 1, {JOY_X_POS}},
    {GM_MENU_UP, INP_KIND_JOYSTICK, 1, {JOY_Y_NEG}},
    {GM_MENU_DOWN, INP_KIND_JOYSTICK, 1, {JOY_Y_POS}},
    {GM_MENU_NEXT, INP_KIND_JOYSTICK, 1, {JOY_RZ_POS}},
    {GM_MENU_PREV, INP_KIND_JOYSTICK, 1, {JOY_RZ_NEG}},
    {GM_MENU_ACCEPT, INP_KIND_JOYSTICK, 1, {JOY_BUTTON1}},
};

constexpr uint32_t WHITE = 0xFFFFFFFFu;
#define GM_CONTROLLER_DB "gamecontrollerdb.txt"

InputDeviceManager* g_manager = nullptr;
INPActionMap* g_menuMap = nullptr;

// ---- internal functions ----------------------------------------------------

INPActionMap* buildMenuMap() {
  auto* map = new (std::nothrow) INPActionMap;
  if (!map) return nullptr;
  for (const MenuKey& key : kMenuKeys) {
    INPBinding b;
    b.SetDeviceKind(key.kind);
    b.SetKeys(key.count, key.codes);
    map->AddBinding(key.action, b);
  }
  map->SetAllModes(INP_MODE_PRESS);
  return map;
}

int32_t create() {
  _gmDriveInstall();
  // The player's own controller database beside the settings names and maps
  // pads SDL's does not know.
  const char* folder = gmcConfigFolder();
  inp8SetControllerMappings(folder && folder[0] ? std::string(folder) + "/" GM_CONTROLLER_DB : std::string());
  g_manager = new (std::nothrow) InputDeviceManager;
  if (!g_manager) return 0;
  g_manager->SetProperty(INP_PROP_WINDOW, reinterpret_cast<intptr_t>(_gmMainWindow));
  g_manager->SetProperty(INP_PROP_SYNC, gmcQuietInt(nullptr, "Inp_Sync", 0));
  for (int32_t i = 0; i < g_manager->GetNDevices(); ++i)
    if (INPDevice* dev = g_manager->GetDevice(i)) dev->SetEnabled(true);
  g_menuMap = buildMenuMap();
  return 1;
}

void destroy() {
  delete g_menuMap;
  g_menuMap = nullptr;
  if (g_manager) g_manager->Term();
  delete g_manager;
  g_manager = nullptr;
  _gmDriveRemove();
}

bool isActive(const INPActionMap* map, int32_t action) {
  const INPAction* a = map->GetAction(action);
  return a && (a->flags & INP_AF_ACTIVE);
}

// The first of the actions that is active, else 0.
template <size_t N>
int32_t firstActive(const INPActionMap* map, const int32_t (&actions)[N]) {
  for (int32_t action : actions)
    if (isActive(map, action)) return action;
  return 0;
}

// The dialog record of a screen's own address, else null.
gmpDIALOG* screenOf(vekPtrInt userData, gmpADDRESS* self) {
  auto* d = reinterpret_cast<gmpDIALOG*>(userData);
  return d && d->magic == GMP_MAGIC && d->self == self ? d : nullptr;
}

// Accept or cancel: the first focusable item, going round once, that takes
// the action becomes current and gets the menu actions.
void offerAction(gmpDIALOG* d, int32_t action, const INPActionMap* map, gmpADDRESS* self) {
  gmpADDRESS* first = gmpDlgNextItem(d, nullptr);
  gmpADDRESS* item = first;
  while (item) {
    if (gmpSend(item, GM_MSG_TAKES_ACTION, &action, self)) {
      gmpDlgSetCurItem(d, item);
      gmpSend(item, GM_MSG_MENU_ACTIONS, map, self);
      return;
    }
    item = gmpDlgNextItem(d, item);
    if (item == first) return;
  }
}

int32_t menuActions(gmpDIALOG* d, const INPActionMap* map, gmpADDRESS* self) {
  if (!map) return 0;
  static constexpr int32_t kNext[] = {GM_MENU_NEXT, GM_MENU_DOWN, GM_MENU_RIGHT};
  static constexpr int32_t kPrev[] = {GM_MENU_PREV, GM_MENU_UP, GM_MENU_LEFT};
  static constexpr int32_t kOffered[] = {GM_MENU_ACCEPT, GM_MENU_CANCEL};
  if (firstActive(map, kNext)) {
    gmpDlgSetCurItem(d, gmpDlgNextItem(d, d->curItem));
    return 1;
  }
  if (firstActive(map, kPrev)) {
    gmpDlgSetCurItem(d, gmpDlgPrevItem(d, d->curItem));
    return 1;
  }
  if (const int32_t action = firstActive(map, kOffered)) {
    offerAction(d, action, map, self);
    return 1;
  }
  if (isActive(map, GM_MENU_WINDOW_MODE) && gmpFindAddress(GM_ADR_RENDER, 0))
    gmpSendTo(GM_ADR_RENDER, 0, GM_WINDOW_MAXIMIZE, 0, self);
  return 0;
}

// The items' rectangles as white frames, a layout aid switched by a setting.
void drawItemFrames(const gmpDIALOG* d) {
  // Asked every frame of every dialog: the record is kept.
  static vekCFGKEPT kept{};
  int32_t on = 0;
  if (!vekCfgGetIntKeptQuiet(&kept, VEKCFG_APP, nullptr, "RenderControlRect", &on) || !on) return;
  for (int32_t i = 0; i < d->itemCount; ++i) {
    const gmpRECT& r = d->items[i]->rect;
    const r2dRECT rect{r.x0, r.y0, r.x1, r.y1};
    r2dDrawRect(&rect, WHITE, R2D_FRAME);
  }
}

// Device values: the menu map follows the devices; an unlocked screen's
// current item, else the screen itself, gets the menu actions. True when
// the current item took them.
bool deviceValues(gmpDIALOG* d, InputDeviceManager* devices, gmpADDRESS* self) {
  if (!g_menuMap) return false;
  g_menuMap->Update(devices);
  if (gmpDlgIsLocked(d)) return false;
  const INPActionMap* map = g_menuMap;
  if (gmpADDRESS* cur = d->curItem)
    if (gmpSend(cur, GM_MSG_MENU_ACTIONS, map, self)) return true;
  gmpSend(self, GM_MSG_MENU_ACTIONS, map, self);
  return false;
}

}  // namespace

// ---- public functions ------------------------------------------------------

// Frame broadcasts the procedure answers with 0 and nothing done, stated to
// the framework when its address is made: a broadcast passes it by.
const uint32_t kInputQuiet[] = {GMP_DRAW, GMP_AFTER_CAMERA_CHANGE, GMP_RENDER, GM_FRAME_TICK2, GM_FRAME_TICK3};

int32_t gmInputProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  switch (message) {
    case GMP_CREATE:
      gmpSetQuietMessages(gmInputProc, kInputQuiet, static_cast<int32_t>(std::size(kInputQuiet)));
      return create();
    case GMP_DESTROY: destroy(); return 1;
    case GMP_TIMER:
      if (g_manager) {
        g_manager->ProcessFrame();
        if (gmpADDRESS* holder = gmpGetFocus(0)) gmpSend(holder, GM_MSG_DEVICE_VALUES, g_manager, self);
      }
      return 1;
    case GMP_INIT_APP:
      // Off and on again: every device is acquired with its final cooperative level.
      if (g_manager) {
        g_manager->Activate(false);
        g_manager->Activate(true);
      }
      return 1;
    default: return message == GMP_TIMER_CLASS || (message >= GMP_TERM_APP && message <= GMP_TERM) ? 1 : 0;
  }
}

InputDeviceManager* gmInputGetManager() { return g_manager; }
INPActionMap* gmInputGetMenuMap() { return g_menuMap; }

int gmInputWindowHook(winWINDOW* window, uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result) {
  if (!g_manager) return 0;
  return g_manager->HandleMessage(window, message, wParam, lParam, result) ? 1 : 0;
}

void gmInputSetProperty(int32_t property, intptr_t value) {
  if (g_manager) g_manager->SetProperty(property, value);
}

int32_t gmDefDialogProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                        gmpADDRESS* self) {
  gmpDIALOG* d = screenOf(userData, self);
  if (d) {
    switch (message) {
      case GMP_DLG_ACTIVATE:
        gmpSend(self, GMR_ACTIVATED, 0, self);
        gmpSetFocus(nullptr, 1, 0);
        break;
      case GMP_DRAW:
        if (gmpIsAddressActive(self)) rhwSetRenderFlags(RHW_OPT_FOG, 0);
        drawItemFrames(d);
        break;
      case GM_MSG_DEVICE_VALUES:
        if (deviceValues(d, GM_MSG_DEVICE_VALUES.read(param), self)) return 1;
        break;
      case GMP_KEY_PRESSED:
        if (d->curItem) gmpSend(d->curItem, GMP_KEY_PRESSED, param, self);
        break;
      case GM_MSG_MENU_ACTIONS: return menuActions(d, GM_MSG_MENU_ACTIONS.read(param), self);
      default: break;
    }
  }
  if (message >= GMP_INIT_APP && message <= GMP_TERM) return 1;
  return gmpDefDialogProc(message, sender, param, userData, self);
}
