// The key-binding page: the eight car actions of the player shown (6100),
// two bindings each in hot-key fields; the layout enumeration picks a preset
// or the player's own map, and editing a binding makes the layout the
// player's own. A key the other player's active map uses is told below.
// Bindings are stored at each change; the maps keep joystick bindings
// without a device (the race binds them to the player's pad).
// Depends on the menu frame's descriptor lists and layout, the enum,
// static and hot-key controls, the control layouts and the device manager.
#include "ui/options/ui_opt_control.h"
#include "ui/options/ui_opt_control_local.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "engine/font/font.h"
#include "game/gm.h"
#include "game/input/gm_input.h"
#include "game/raceui/gm_raceui.h"
#include "game/settings/gm_layout.h"
#include "game/settings/gm_settings.h"
#include "services/input/inp.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/frame/ui_frame.h"
#include "ui/texts/ui_texts.h"

#include <cstdint>

// ---- state -----------------------------------------------------------------

namespace {

constexpr uint32_t kHeadingAlign = FONT_BOTTOM | FONT_PROPORTIONAL;  // 0x200001
constexpr uint32_t kHeadingColour = 0xFFD0D0D0, kWarnColour = 0xFFFFFF, kPlainColour = 0xD0D0D0;
constexpr float kSplit = 0.5f, kValueWidth = 0.7f, kLaterSplit = 0.4f;
// The eight key rows: left of the menu buttons' bars (which begin at 0.68)
// and below the page's choices and heading, which the layout places above
// y 0.3333.
constexpr float kRowX0 = 0.14125f, kRowX1 = 0.67f, kRowTop = 0.3333333f, kRowH = 0.0416667f, kRowGap = 0.0166667f;
constexpr float kHotKeySplit = 0.34f, kSecondSlot = 0.67f;
constexpr int32_t kArrowMark = 1;
constexpr int32_t UI_OPT_EXPLAIN_MAX = 256;

int32_t g_shown = 0;                          // the player shown
int32_t g_explained = 0, g_explainedRow = 0;  // what the explanation last told

// ---- internal functions ----------------------------------------------------

gmpADDRESS* item(gmpDIALOG* d, uint32_t classId, int32_t id) {
  return d ? gmpDlgFindItem(d, classId, id) : nullptr;
}
gmpADDRESS* row(gmpDIALOG* d, int32_t r) { return item(d, GM_CLASS_HOTKEY, UI_OPT_KEYS_ROW_IDS[r]); }
gmpADDRESS* layoutEnum(gmpDIALOG* d) { return item(d, GM_CLASS_ENUM, UI_OPT_KEYS_LAYOUT); }
gmpADDRESS* explain(gmpDIALOG* d) { return item(d, GM_CLASS_STATIC, UI_OPT_KEYS_EXPLAIN); }

INPActionMap* activeMap(int32_t player) { return gmcGetLayout(player ? GM_LAYOUT_RACE2 : GM_LAYOUT_RACE1); }
INPActionMap* ownMap(int32_t player) { return gmcGetLayout(player ? GM_LAYOUT_OWN2 : GM_LAYOUT_OWN1); }
INPActionMap* mapOf(int32_t player, int32_t layout) {
  return layout >= 0 && layout < GM_LAYOUT_PRESETS ? gmcGetLayout(layout) : ownMap(player);
}

bool hasPad(const gmrPLAYERINPUT& in) { return in.kind != 0 && !in.name.empty(); }

// The player's pad for naming its bindings: listed under its name.
INPDevice* padOf(int32_t player) {
  const gmrPLAYERINPUT in = _gmrReadPlayerInput(player);
  InputDeviceManager* manager = gmrHotKeyDevices();
  if (!manager || !hasPad(in)) return nullptr;
  const int32_t index = _gmrPadIndexOf(player, in.name);
  return index >= 0 ? manager->GetDevice(index) : nullptr;
}

// Each player's active map as the chosen layout holds it, so that the
// warning reads what that player's race would use.
void refreshActive(int32_t player) {
  INPActionMap* active = activeMap(player);
  INPActionMap* chosen = mapOf(player, _gmrReadPlayerInput(player).layout);
  if (active && chosen && active != chosen) active->Copy(*chosen);
}

void showMap(gmpDIALOG* d, const INPActionMap* map) {
  INPDevice* pad = padOf(g_shown);
  for (int32_t r = 0; r < UI_OPT_KEYS_ROWS; ++r) {
    gmpADDRESS* hk = row(d, r);
    for (int32_t slot = 0; slot < 2; ++slot) {
      const INPBinding* b = map ? map->GetBinding(UI_OPT_KEYS_ROW_ACTIONS[r], slot) : nullptr;
      if (!b) {
        gmrHotKeySetBinding(hk, slot, nullptr);
        continue;
      }
      INPBinding shown = *b;
      if (shown.kind == INP_KIND_JOYSTICK && pad) shown.SetDevice(pad);
      gmrHotKeySetBinding(hk, slot, &shown);
    }
  }
}

// The fields' bindings into the map, without their devices.
void storeRows(gmpDIALOG* d, INPActionMap* map) {
  if (!map) return;
  for (int32_t r = 0; r < UI_OPT_KEYS_ROWS; ++r) {
    gmpADDRESS* hk = row(d, r);
    if (!hk) continue;
    const int32_t action = UI_OPT_KEYS_ROW_ACTIONS[r];
    map->ClearAction(action);
    for (int32_t slot = 0; slot < 2; ++slot) {
      INPBinding b;
      if (!gmrHotKeyGetBinding(hk, slot, &b) || b.keyCount <= 0 || b.kind == INP_KIND_NONE) continue;
      b.SetDeviceKind(b.kind);
      map->AddBinding(action, b);
    }
  }
}

void applyLayout(gmpDIALOG* d) {
  gmpADDRESS* layouts = layoutEnum(d);
  const int32_t value = gmrEnumGetValue(layouts, gmrEnumGetCurrent(layouts));
  if (value < 0 || value > UI_OPT_LAYOUT_OWN) return;
  gmrPLAYERINPUT in = _gmrReadPlayerInput(g_shown);
  in.layout = value;
  _gmrWritePlayerInput(g_shown, in);
  refreshActive(g_shown);
  showMap(d, mapOf(g_shown, value));
}

void showPlayer(gmpDIALOG* d, int32_t player) {
  if (player != g_shown) storeRows(d, activeMap(g_shown));
  g_shown = player == 1 ? 1 : 0;
  showMap(d, activeMap(g_shown));
  gmpADDRESS* layouts = layoutEnum(d);
  gmrEnumClear(layouts);
  gmrEnumAddItem(layouts, UI_TEXT_OPT_LAYOUT[UI_OPT_LAYOUT_OWN], UI_OPT_LAYOUT_OWN);
  gmrEnumAddItem(layouts, UI_TEXT_OPT_LAYOUT[0], 0);
  gmrEnumAddItem(layouts, UI_TEXT_OPT_LAYOUT[1], 1);
  const gmrPLAYERINPUT in = _gmrReadPlayerInput(g_shown);
  if (hasPad(in))
    for (int32_t v = UI_OPT_LAYOUT_FIRST_PAD; v < GM_LAYOUT_PRESETS; ++v)
      gmrEnumAddItem(layouts, UI_TEXT_OPT_LAYOUT[v], v);
  int32_t index = 0;
  for (int32_t i = 0; i < gmrEnumGetCount(layouts); ++i)
    if (gmrEnumGetValue(layouts, i) == in.layout) index = i;
  gmrEnumSetCurrent(layouts, index, 0);
  applyLayout(d);
}

// The page's rule of equal bindings: one kind, a code in common, and the
// same device unless either names none; so a preset's key (no device) and
// the same key just captured (the keyboard) are one.
bool sameKey(const INPBinding& a, const INPBinding& b) {
  if (a.keyCount <= 0 || b.keyCount <= 0 || a.kind != b.kind || a.kind == INP_KIND_NONE) return false;
  if (a.device && b.device && a.device != b.device) return false;
  for (int32_t i = 0; i < a.keyCount && i < INP_BINDING_KEYS; ++i)
    for (int32_t j = 0; j < b.keyCount && j < INP_BINDING_KEYS; ++j)
      if (a.keys[i] == b.keys[j]) return true;
  return false;
}

void changed(gmpDIALOG* d, gmpADDRESS* field, int32_t slot) {
  gmrPLAYERINPUT in = _gmrReadPlayerInput(g_shown);
  in.layout = UI_OPT_LAYOUT_OWN;
  _gmrWritePlayerInput(g_shown, in);
  gmrEnumSetCurrentByValue(layoutEnum(d), UI_OPT_LAYOUT_OWN, 1);
  INPBinding bound;
  if (slot >= 0 && slot < 2 && gmrHotKeyGetBinding(field, slot, &bound) && bound.keyCount > 0)
    for (int32_t r = 0; r < UI_OPT_KEYS_ROWS; ++r) {
      gmpADDRESS* hk = row(d, r);
      for (int32_t s = 0; s < 2; ++s) {
        if (hk == field && s == slot) continue;
        INPBinding other;
        if (gmrHotKeyGetBinding(hk, s, &other) && sameKey(bound, other)) gmrHotKeySetBinding(hk, s, nullptr);
      }
    }
  storeRows(d, ownMap(g_shown));
  storeRows(d, activeMap(g_shown));
}

// The focused field's binding, when the other player's active map has it.
void explainFocus(gmpDIALOG* d) {
  gmpADDRESS* text = explain(d);
  if (!text) return;
  gmpADDRESS* focus = d->curItem;
  INPBinding b;
  if (focus && focus->classId == GM_CLASS_HOTKEY &&
      gmrHotKeyGetBinding(focus, gmrHotKeyGetSelectedSlot(focus), &b) && b.keyCount > 0)
    if (const INPActionMap* other = activeMap(1 - g_shown))
      for (int32_t r = 0; r < UI_OPT_KEYS_ROWS; ++r)
        for (int32_t s = 0; s < 2; ++s) {
          const INPBinding* o = other->GetBinding(UI_OPT_KEYS_ROW_ACTIONS[r], s);
          if (!o || !sameKey(b, *o)) continue;
          gmrStaticSetStyle(text, gmGetFont(GM_FONT_SMALL), FONT_PROPORTIONAL, kWarnColour, 0);
          g_explained = g_shown ? UI_TEXT_OPT_KEYS_USED_BY_2 : UI_TEXT_OPT_KEYS_USED_BY_1;
          g_explainedRow = UI_OPT_KEYS_ROW_IDS[r];
          char line[UI_OPT_EXPLAIN_MAX];
          gmrFormatText(
              line, sizeof line, g_shown ? UI_TEXT_OPT_KEYS_USED_BY_2 : UI_TEXT_OPT_KEYS_USED_BY_1, "%s",
              vekConvertPtr(reinterpret_cast<const char*>(static_cast<vekPtrInt>(UI_OPT_KEYS_ROW_IDS[r]))));
          gmrStaticPrintf(text, "%s", line);
          return;
        }
  gmrStaticSetStyle(text, gmGetFont(GM_FONT_SMALL), FONT_PROPORTIONAL, kPlainColour, 0);
  gmrStaticSetText(text, UI_TEXT_OPT_KEYS_EXPLAIN);
  g_explained = UI_TEXT_OPT_KEYS_EXPLAIN;
  g_explainedRow = 0;
}

// Keyboards, and the shown player's own pad when it has one; nothing else.
int32_t allowCapture() {
  InputDeviceManager* manager = gmrHotKeyDevices();
  INPDevice* pad = padOf(g_shown);
  for (int32_t i = 0; manager && i < manager->GetNDevices(); ++i) {
    INPDevice* dev = manager->GetDevice(i);
    if (dev) dev->SetEnabled(dev->GetType() == INP_TYPE_KEYBOARD || (pad && dev == pad));
  }
  return 1;
}

bool create(gmpDIALOG* d) {
  fontFONT* large = gmGetFont(GM_FONT_LARGE);
  gmpADDRESS* heading = gmpDlgCreateItem(d, GM_CLASS_STATIC, UI_OPT_KEYS_HEADING, UI_ITEM_SHOWN);
  if (!heading) return false;
  gmpSetRect(heading, &UI_PROVISIONAL_RECT);
  gmrStaticSetText(heading, UI_OPT_KEYS_HEADING);
  gmrStaticSetStyle(heading, large, kHeadingAlign, kHeadingColour, 0);
  for (int32_t r = 0; r < UI_OPT_KEYS_ROWS; ++r) {
    gmpADDRESS* hk = gmpDlgCreateItem(d, GM_CLASS_HOTKEY, UI_OPT_KEYS_ROW_IDS[r], UI_ITEM_FOCUSABLE);
    if (!hk) return false;
    const float y0 = kRowTop + static_cast<float>(r) * (kRowH + kRowGap);
    const gmpRECT rect{kRowX0, y0, kRowX1, y0 + kRowH};
    gmpSetRect(hk, &rect);
    gmrHotKeySetup(hk, UI_OPT_KEYS_ROW_IDS[r], large, kHotKeySplit, kSecondSlot, 0);
  }
  for (const gmrCTRLDESC* c = gmrDescControlPlayer; c->layout; ++c)
    if (!gmrCreateControl(d, c, c->classId == GM_CLASS_STATIC ? UI_ITEM_SHOWN : UI_ITEM_FOCUSABLE)) return false;
  gmpADDRESS* showFor = item(d, GM_CLASS_ENUM, UI_OPT_KEYS_SHOW_FOR);
  gmrEnumSetup(showFor, UI_TEXT_OPT_SHOW_FOR_CAPTION, large, kSplit, kArrowMark);
  for (int32_t p = 0; p < 2; ++p) gmrEnumAddItem(showFor, UI_TEXT_OPT_SHOW_FOR[p], p);
  gmrEnumSetup(layoutEnum(d), UI_TEXT_OPT_LAYOUT_CAPTION, large, kSplit, kArrowMark);
  for (gmpADDRESS* e : {showFor, layoutEnum(d)}) {
    gmrEnumSetValueWidth(e, kValueWidth);
    gmrEnumSetSplit(e, kLaterSplit);
  }
  gmrStaticSetStyle(explain(d), gmGetFont(GM_FONT_SMALL), FONT_PROPORTIONAL, kPlainColour, 0);
  return true;
}

void destroy(gmpDIALOG* d) {
  gmpDestroyAddress(GM_CLASS_STATIC, UI_OPT_KEYS_HEADING);
  for (int32_t id : UI_OPT_KEYS_ROW_IDS) gmpDestroyAddress(GM_CLASS_HOTKEY, id);
  gmrDestroyControls(d, gmrDescControlPlayer);
}

int32_t init(gmpDIALOG* d, gmpADDRESS* self) {
  if (!d || !create(d)) {
    vekError("Key-binding page: a control cannot be made");
    if (d) destroy(d);
    return 0;
  }
  if (!gmrLayoutControls(d, gmrDescControlPlayer, UI_OPT_KEYS_SECTION) ||
      !gmrLayoutControl(item(d, GM_CLASS_STATIC, UI_OPT_KEYS_HEADING), UI_OPT_KEYS_SECTION, UI_KEY_RECT_LINES))
    vekWarning("Key-binding page: the layout in %s is incomplete", UI_OPT_KEYS_SECTION);
  for (int32_t p = 0; p < 2; ++p) refreshActive(p);
  g_shown = 0;
  gmrEnumSetCurrent(item(d, GM_CLASS_ENUM, UI_OPT_KEYS_SHOW_FOR), 0, 0);
  showPlayer(d, 0);
  gmpDlgBroadcast(d, GMR_PAGE_FADE_IN, 0, 0, self);
  return 1;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrPageOptKeys(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                       gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  if (!d) return 0;
  switch (message) {
    case GMP_INIT_DIALOG: return init(d, self);
    case GMP_TERM_DIALOG:
      // The menus' devices again (the capture left only some enabled).
      gmcApplyInput(GM_INPUT_MENUS);
      destroy(d);
      return 1;
    case GMP_TIMER: explainFocus(d); return 0;
    case GMR_HOTKEY_CAPTURE: return allowCapture();
    case GMP_NOTIFY:
      if (!sender) return 0;
      if (sender->classId == GM_CLASS_HOTKEY) {
        const auto* slot = reinterpret_cast<const int32_t*>(param);
        changed(d, sender, slot ? *slot : -1);
        return 1;
      }
      if (sender->classId != GM_CLASS_ENUM) return 0;
      if (sender->number == UI_OPT_KEYS_SHOW_FOR) showPlayer(d, gmrEnumGetCurrent(sender));
      else if (sender->number == UI_OPT_KEYS_LAYOUT) applyLayout(d);
      else return 0;
      return 1;
    default: return 0;
  }
}

void gmrOptControlsCommit() {
  gmcWriteBindings();
  if (!gmcWriteSettings()) vekWarning("The controls were kept, but the settings file could not be written");
}

int32_t _gmrOptKeysExplained(int32_t* rowId) {
  if (rowId) *rowId = g_explainedRow;
  return g_explained;
}

int32_t _gmrOptKeysShown() { return g_shown; }
