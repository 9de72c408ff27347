// The hot-key field '&HKY': a game action's two bindings side by side; the
// player picks a slot (one choice shared by every field), starts a capture
// with the screen's consent and presses a key, button or control, which
// the field stores and tells its screen about.
// Depends on the fields' shared fade and caption, the input devices'
// capture (the game's input layer's manager unless one was given), the
// language table, the 2D and font drawing.
#include "ui/controls/ui_controls.h"
#include "ui/controls/ui_controls_local.h"

#include "core/framework/vek.h"
#include "core/framework/vekstr.h"
#include "engine/font/font.h"
#include "engine/r2d/r2d.h"
#include "game/gm_messages.h"
#include "game/input/gm_input.h"
#include "game/raceui/gm_raceui.h"
#include "game/settings/gm_layout.h"
#include "platform/input8/input8.h"
#include "services/input/inp.h"

// ---- types -----------------------------------------------------------------

namespace {

constexpr int32_t kCaptionSize = 128;
constexpr int32_t kSlots = 2;

struct gmrHOTKEY {
  fontFONT* font;
  char caption[kCaptionSize];
  float split[kSlots];  // where each slot begins, shares of the width
  INPBinding slots[kSlots];
  int32_t captureSlot;  // -1: not capturing
  int32_t armed;
  float mouse[2];
  uiFIELDFADE fade;
  float textOffset;
  float scrollPause;
  int32_t textWrapped;
  int32_t notifiedSlot;  // the notification's parameter
};

// ---- state -----------------------------------------------------------------

constexpr float kScrollPause = 2.0f;  // seconds
constexpr float kScrollSpeed = 0.1f;  // screens a second
constexpr float kCaptionGap = 40.0f;  // pixels between the caption and slot 0
constexpr float kTextInset = 16.0f;   // pixels from a slot's left edge
constexpr uint32_t kCapturing = 0xFF0000;
constexpr uint32_t kTextFlags = FONT_BOTTOM | FONT_PROPORTIONAL;
constexpr char kSeparator = '+';

int32_t g_selectedSlot = 0;               // shared by every hot-key field
InputDeviceManager* g_devices = nullptr;  // null: the game's input layer's

// ---- internal functions ----------------------------------------------------

gmrHOTKEY* recordOf(gmpADDRESS* a) { return _gmrFieldRecord<gmrHOTKEY>(a, GM_CLASS_HOTKEY); }

InputDeviceManager* devices() { return g_devices ? g_devices : gmInputGetManager(); }
bool focusedField(const gmpADDRESS* self) { return _gmrFocusable(self) && _gmrFocused(self); }

// The slots in normalised units: slot 0 from the first split, slot 1 from
// the second to the right edge.
r2dRECT slotRect(const gmrHOTKEY* h, const gmpADDRESS* self, int32_t slot) {
  const gmpRECT r = _gmrFieldRect(self, &h->fade);
  const float w = r.x1 - r.x0;
  const float left = r.x0 + h->split[slot] * w;
  const float right = slot == 0 ? r.x0 + h->split[1] * w : r.x1;
  return {left, r.y0, right, r.y1};
}

int32_t slotAt(const gmrHOTKEY* h, const gmpADDRESS* self, const float* p) {
  for (int32_t i = 0; i < kSlots; ++i) {
    const r2dRECT s = slotRect(h, self, i);
    if (p[0] >= s.left && p[0] <= s.right && p[1] >= s.top && p[1] <= s.bottom) return i;
  }
  return -1;
}

void notify(gmrHOTKEY* h, gmpADDRESS* self, int32_t slot) {
  h->notifiedSlot = slot;
  gmpDlgSend(self->dialog, GMP_NOTIFY, GMP_NOTIFY.param(&h->notifiedSlot), self);
}

void unbind(gmrHOTKEY* h, gmpADDRESS* self, int32_t slot) {
  h->slots[slot] = INPBinding{};
  notify(h, self, slot);
}

void endCapture(gmrHOTKEY* h) {
  if (h->captureSlot < 0) return;
  if (InputDeviceManager* m = devices()) m->EndCapture();
  h->captureSlot = -1;
  h->scrollPause = kScrollPause;
}

void startCapture(gmrHOTKEY* h, gmpADDRESS* self) {
  InputDeviceManager* m = devices();
  if (!m) return;
  int32_t slot = g_selectedSlot;
  if (!gmpDlgSend(self->dialog, GMR_HOTKEY_CAPTURE, GMR_HOTKEY_CAPTURE.param(&slot), self)) return;
  h->captureSlot = g_selectedSlot;
  m->ClearStates();
  m->BeginCapture(m->GetKeyboard(), 0);
}

// Esc and Backspace go on to the screen (its back action), as on every
// other screen: a player backing out keeps every key. Delete, which the
// page's hint names, clears the chosen slot. While a capture runs every
// action stays here: the key pressed is the binding, but Esc ends the
// capture and binds nothing.
int32_t actions(gmrHOTKEY* h, gmpADDRESS* self, const INPActionMap* map) {
  if (h->captureSlot >= 0) {
    if (_gmrMenuPressed(map, GM_MENU_CANCEL)) endCapture(h);
    return 1;
  }
  if (_gmrMenuPressed(map, GM_MENU_LEFT)) g_selectedSlot = 0;
  else if (_gmrMenuPressed(map, GM_MENU_RIGHT)) g_selectedSlot = 1;
  else if (_gmrMenuPressed(map, GM_MENU_ACCEPT)) startCapture(h, self);
  else if (_gmrMenuPressed(map, GM_MENU_DELETE)) unbind(h, self, g_selectedSlot);
  else return 0;
  return 1;
}

// The captured combination is Esc alone: the capture's end, not a key.
bool escapeAlone(InputDeviceManager* m, const INPDevice* device, int32_t count, const int32_t* controls) {
  auto* keyboard = static_cast<DEV_KEYBOARD*>(m->GetKeyboard());
  return keyboard && device == keyboard && count == 1 && controls[0] == keyboard->ControlOfScan(INP8_SC_ESCAPE);
}

void timer(gmrHOTKEY* h, gmpADDRESS* self) {
  _gmrFieldFadeStep(&h->fade);
  if (h->scrollPause > 0.0f) h->scrollPause -= gmpElapsedTime;
  else h->textOffset -= kScrollSpeed * gmpElapsedTime;
  if (h->captureSlot < 0) return;
  InputDeviceManager* m = devices();
  if (!m || !_gmrFocused(self)) {
    endCapture(h);
    return;
  }
  INPDevice* device = nullptr;
  int32_t controls[INP_BINDING_KEYS] = {};
  int32_t count = INP_BINDING_KEYS;
  if (!m->PollCapture(&device, &count, controls)) return;
  const int32_t slot = h->captureSlot;
  if (count > 0 && device && !escapeAlone(m, device, count, controls)) {
    INPBinding b;
    b.SetDevice(device);
    b.SetKeys(count, controls);
    h->slots[slot] = b;
    notify(h, self, slot);
  }
  endCapture(h);
  h->textOffset = 0.0f;
}

void drawSlot(gmrHOTKEY* h, const gmpADDRESS* self, int32_t slot, uint32_t alpha, bool lit) {
  const r2dRECT rect = slotRect(h, self, slot);
  uint32_t colour = alpha | (lit && h->armed && slot == g_selectedSlot ? 0xFFFFFF : 0xD0D0D0);
  if (slot == h->captureSlot) colour = alpha | kCapturing;
  const float inset = kTextInset / static_cast<float>(r2dGetScreenWidth());
  // An unbound slot's text stands where a key's name would.
  if (!h->slots[slot].keyCount) {
    const r2dRECT at{rect.left + inset, rect.top, rect.right, rect.bottom};
    _gmrFieldDrawText(h->font, vekConvertPtr(reinterpret_cast<const char*>(UI_TEXT_NOTHING_BOUND)), at, kTextFlags,
                      colour);
    return;
  }
  InputDeviceManager* m = devices();
  const char* text = m ? h->slots[slot].GetText(m, kSeparator) : nullptr;
  if (!text || !h->font) return;
  const float room = rect.right - rect.left - inset;
  const float width = static_cast<float>(fontGetTextWidth(h->font, text, FONT_PROPORTIONAL)) /
                      static_cast<float>(r2dGetScreenWidth());
  // A text that fits stands still; one wider than its slot runs out to the
  // left, clipped by the slot, and comes back from the right, then rests
  // again.
  const r2dRECT at{rect.left + inset, rect.top, rect.right, rect.bottom};
  if (!(width > room)) {
    _gmrFieldDrawText(h->font, text, at, kTextFlags, colour);
    return;
  }
  if (h->textOffset < -width) {
    h->textOffset = room;
    h->textWrapped = 1;
  }
  if (h->textWrapped && h->textOffset <= 0.0f) {
    h->textOffset = 0.0f;
    h->textWrapped = 0;
    h->scrollPause = kScrollPause;
  }
  r2dRECT px;
  r2dToScreenRect(&at, &px);
  fontDrawTextEx(h->font, text, &px, kTextFlags | FONT_CLIP, colour,
                 h->textOffset * static_cast<float>(r2dGetScreenWidth()), 0.0f);
}

void draw(gmrHOTKEY* h, const gmpADDRESS* self) {
  const bool lit = focusedField(self);
  const uint32_t colour = _gmrFieldColour(lit, &h->fade);
  const gmpRECT r = _gmrFieldRect(self, &h->fade);
  const float gap = kCaptionGap / static_cast<float>(r2dGetScreenWidth());
  const r2dRECT caption{r.x0, r.y0, r.x0 + h->split[0] * (r.x1 - r.x0) - gap, r.y1};
  _gmrFieldDrawCaption(h->font, h->caption, caption, UI_FIELD_CAPTION_RAISE, colour, true, _gmrFocusable(self));
  for (int32_t i = 0; i < kSlots; ++i) drawSlot(h, self, i, colour & 0xFF000000u, lit);
}

int32_t create(gmpADDRESS* self) {
  auto* h = static_cast<gmrHOTKEY*>(vekCalloc(1, sizeof(gmrHOTKEY)));
  if (!h) {
    vekLogPrintf(0, "HOTKEY: No memory\n");
    return 0;
  }
  h->font = gmGetFont(GM_FONT_LARGE);
  for (INPBinding& b : h->slots) b = INPBinding{};
  h->captureSlot = -1;
  h->scrollPause = kScrollPause;
  _gmrFieldFadeInit(&h->fade);
  gmpSetUserData(self, reinterpret_cast<vekPtrInt>(h));
  const gmpRECT whole{0.0f, 0.0f, 1.0f, 1.0f};
  gmpSetRect(self, &whole);
  gmpSetColor(self, 0xFFFFFFFF);
  return 1;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrHotKeyProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                      gmpADDRESS* self) {
  int32_t result = 0;
  if (gmrControlPrologue(message, sender, param, userData, self, create, &result)) return result;
  auto* h = reinterpret_cast<gmrHOTKEY*>(userData);
  if (!h || !self) return 0;
  if (const float* p = _gmrFieldMousePoint(message, param)) {
    h->mouse[0] = p[0];
    h->mouse[1] = p[1];
    if (focusedField(self)) {
      const int32_t slot = slotAt(h, self, p);
      if (slot >= 0) {
        g_selectedSlot = slot;
        h->armed = 1;
      }
    } else {
      h->armed = 0;
    }
  }
  switch (message) {
    case GMP_DESTROY:
      endCapture(h);
      vekFree(h);
      gmpSetUserData(self, 0);
      return 1;
    case GMP_TIMER: timer(h, self); return 1;
    case GMP_DLG_SETFOCUS: h->armed = 1; return 1;
    case GMP_DLG_KILLFOCUS:
      endCapture(h);
      h->armed = 0;
      return 1;
    case GM_MSG_CURSOR_ENTER:
      if (_gmrFocusable(self) && self->dialog && self->dialog->curItem != self)
        gmpDlgSetCurItem(self->dialog, self);
      return 1;
    case GM_MSG_CURSOR_LEAVE: h->armed = 0; return 1;
    case GM_MSG_LEFT_UP:
      if (h->armed && h->captureSlot < 0) startCapture(h, self);
      return 1;
    case GM_MSG_RIGHT_UP:
      if (focusedField(self) && h->captureSlot < 0) unbind(h, self, g_selectedSlot);
      return 1;
    case GM_MSG_MENU_ACTIONS: return actions(h, self, GM_MSG_MENU_ACTIONS.read(param));
    case GMR_DRAW: draw(h, self); return 1;
    case GMR_FADE_IN:
    case GMR_PAGE_FADE_IN: _gmrFieldFadeStart(&h->fade, true); return 1;
    case GMR_FADE_OUT:
    case GMR_PAGE_FADE_OUT: _gmrFieldFadeStart(&h->fade, false); return 1;
    case GMP_SET_COLOR: return 1;
    default: return 0;
  }
}

int32_t gmrHotKeySetup(gmpADDRESS* hotkey, vekPtrInt captionOrId, fontFONT* font, float firstSplit,
                       float secondSplit, int32_t) {
  gmrHOTKEY* h = recordOf(hotkey);
  if (!h) return 0;
  _gmrFieldCopyText(h->caption, kCaptionSize, captionOrId);
  h->font = font ? font : gmGetFont(GM_FONT_LARGE);
  h->split[0] = firstSplit;
  h->split[1] = secondSplit;
  return 1;
}

int32_t gmrHotKeySetBinding(gmpADDRESS* hotkey, int32_t slot, const INPBinding* binding) {
  gmrHOTKEY* h = recordOf(hotkey);
  if (!h || slot < 0 || slot >= kSlots) return 0;
  h->slots[slot] = binding ? *binding : INPBinding{};
  return 1;
}

int32_t gmrHotKeyGetBinding(gmpADDRESS* hotkey, int32_t slot, INPBinding* out) {
  gmrHOTKEY* h = recordOf(hotkey);
  if (!h || !out || slot < 0 || slot >= kSlots) return 0;
  *out = h->slots[slot];
  return 1;
}

int32_t gmrHotKeyGetSelectedSlot(gmpADDRESS* hotkey) { return recordOf(hotkey) ? g_selectedSlot : 0; }

void gmrHotKeyUseDevices(InputDeviceManager* manager) { g_devices = manager; }

InputDeviceManager* gmrHotKeyDevices() { return devices(); }
