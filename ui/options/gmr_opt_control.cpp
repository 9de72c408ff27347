// The controllers page: per local player the controller kind, the pad (by
// its name among the device manager's joysticks), its sensitivity and dead
// zone; read from the settings when the page is made, written back when it
// ends. The second player's rows lie below the first's by plr2YShift.
// Depends on the menu frame's descriptor lists and layout, the enum, slider
// and static controls, the device manager and the settings store.
#include "ui/options/ui_opt_control.h"
#include "ui/options/ui_opt_control_local.h"

#include "core/framework/vekcfg.h"
#include "engine/font/font.h"
#include "game/gm.h"
#include "game/input/gm_input.h"
#include "game/raceui/gm_raceui.h"
#include "services/input/inp.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/frame/ui_frame.h"

#include <strings.h>

#include <cstdint>

// ---- state -----------------------------------------------------------------

namespace {

constexpr uint32_t kHeading = FONT_BOTTOM | FONT_PROPORTIONAL;  // 0x200001
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr float kSplit = 0.5f, kSliderSplit = 0.4f;
constexpr int32_t kArrowMark = 1;
constexpr int32_t kSliderMin = 0, kSliderMax = 100, kSliderStep = 10;

// ---- internal functions ----------------------------------------------------

gmpADDRESS* item(gmpDIALOG* d, uint32_t classId, int32_t id) {
  return d ? gmpDlgFindItem(d, classId, id) : nullptr;
}
int32_t rowId(int32_t player, int32_t first) { return first + UI_OPT_CONTROL_ROW_STEP * player; }
gmpADDRESS* kindOf(gmpDIALOG* d, int32_t p) { return item(d, GM_CLASS_ENUM, rowId(p, UI_OPT_CONTROL_KIND)); }
gmpADDRESS* padOf(gmpDIALOG* d, int32_t p) { return item(d, GM_CLASS_ENUM, rowId(p, UI_OPT_CONTROL_PAD)); }
gmpADDRESS* sensOf(gmpDIALOG* d, int32_t p) { return item(d, GM_CLASS_SLIDER, rowId(p, UI_OPT_CONTROL_SENS)); }
gmpADDRESS* deadOf(gmpDIALOG* d, int32_t p) { return item(d, GM_CLASS_SLIDER, rowId(p, UI_OPT_CONTROL_DEAD)); }

bool secondPlayerRow(int32_t id) {
  return id == UI_OPT_CONTROL_PLAYER2 ||
         (id >= rowId(1, UI_OPT_CONTROL_KIND) && id <= rowId(1, UI_OPT_CONTROL_DEAD));
}

uint32_t flagsOf(const gmrCTRLDESC& c) { return c.classId == GM_CLASS_STATIC ? UI_ITEM_SHOWN : UI_ITEM_FOCUSABLE; }

void fillPads(gmpADDRESS* pads) {
  gmrEnumAddItem(pads, UI_TEXT_NOTHING_BOUND, 0);
  InputDeviceManager* manager = gmrHotKeyDevices();
  for (int32_t i = 0; manager && i < manager->GetNDevices(); ++i) {
    INPDevice* dev = manager->GetDevice(i);
    if (dev && dev->GetType() == INP_TYPE_JOYSTICK)
      gmrEnumAddItem(pads, reinterpret_cast<vekPtrInt>(dev->GetName()), _gmrPadValue(i));
  }
}

bool create(gmpDIALOG* d) {
  for (const gmrCTRLDESC* c = gmrDescControl; c->layout; ++c)
    if (!gmrCreateControl(d, c, flagsOf(*c))) return false;
  fontFONT* large = gmGetFont(GM_FONT_LARGE);
  for (int32_t p = 0; p < 2; ++p) {
    gmrStaticSetStyle(item(d, GM_CLASS_STATIC, p ? UI_OPT_CONTROL_PLAYER2 : UI_OPT_CONTROL_PLAYER1), large,
                      kHeading, kWhite, 0);
    gmpADDRESS* kind = kindOf(d, p);
    gmrEnumSetup(kind, UI_TEXT_OPT_KIND_CAPTION, large, kSplit, kArrowMark);
    for (int32_t k = 0; k < 3; ++k) gmrEnumAddItem(kind, UI_TEXT_OPT_KIND[k], k);
    gmpADDRESS* pads = padOf(d, p);
    gmrEnumSetup(pads, UI_TEXT_OPT_PAD_CAPTION, large, kSplit, kArrowMark);
    gmrEnumSetLongText(pads, 1);
    fillPads(pads);
    const int32_t captions[2] = {UI_TEXT_OPT_SENS_CAPTION, UI_TEXT_OPT_DEAD_CAPTION};
    gmpADDRESS* sliders[2] = {sensOf(d, p), deadOf(d, p)};
    for (int32_t s = 0; s < 2; ++s) {
      gmrSliderSetup(sliders[s], captions[s], large, kSliderSplit);
      gmrSliderSetRange(sliders[s], kSliderMin, kSliderMax, kSliderStep);
    }
  }
  return true;
}

// The rows from the section; the second player's moved down, their heights kept.
bool layOut(gmpDIALOG* d) {
  if (!gmrLayoutControls(d, gmrDescControl, UI_OPT_CONTROL_SECTION)) return false;
  const int32_t shift = vekCfgIntOr(VEKCFG_SESSION, UI_OPT_CONTROL_SECTION, UI_KEY_PLR2_Y_SHIFT, 0);
  const float dy = static_cast<float>(shift) / static_cast<float>(UI_LAYOUT_REF_H);
  for (const gmrCTRLDESC* c = gmrDescControl; c->layout; ++c) {
    if (!secondPlayerRow(c->id)) continue;
    gmpADDRESS* a = item(d, c->classId, c->id);
    gmpRECT r{};
    if (!a || !gmpGetRect(a, &r)) continue;
    r.y0 += dy;
    r.y1 += dy;
    gmpSetRect(a, &r);
  }
  return true;
}

// The kind the player drives with, as the race reads the settings: a pad
// kind without a pad's name is the keyboard (the kind's default is a pad
// kind, for everyone).
int32_t drivenKind(const gmrPLAYERINPUT& in) {
  return (in.kind == 1 || in.kind == 2) && !in.name.empty() ? in.kind : 0;
}

void fill(gmpDIALOG* d) {
  for (int32_t p = 0; p < 2; ++p) {
    const gmrPLAYERINPUT in = _gmrReadPlayerInput(p);
    gmrEnumSetCurrent(kindOf(d, p), drivenKind(in), 0);
    gmpADDRESS* pads = padOf(d, p);
    const int32_t index = _gmrPadIndexOf(p, in.name);
    gmrEnumSetCurrentByValue(pads, index >= 0 ? _gmrPadValue(index) : 0, 0);
    gmrSliderSetPos(sensOf(d, p), in.sens);
    gmrSliderSetPos(deadOf(d, p), in.deadZone);
  }
}

void focusable(gmpDIALOG* d, gmpADDRESS* a, bool on) {
  if (a) gmpDlgSetTabStop(d, a, on ? 1 : 0);
}

void enable(gmpDIALOG* d) {
  for (int32_t p = 0; p < 2; ++p) {
    const bool kind = gmrEnumGetCurrent(kindOf(d, p)) > 0;
    const bool pad = kind && gmrEnumGetCurrent(padOf(d, p)) > 0;
    focusable(d, padOf(d, p), kind);
    focusable(d, sensOf(d, p), pad);
    focusable(d, deadOf(d, p), pad);
  }
}

void store(gmpDIALOG* d) {
  InputDeviceManager* manager = gmrHotKeyDevices();
  for (int32_t p = 0; p < 2; ++p) {
    gmpADDRESS* kind = kindOf(d, p);
    gmpADDRESS* pads = padOf(d, p);
    if (!kind || !pads) continue;
    gmrPLAYERINPUT in = _gmrReadPlayerInput(p);
    // A kind shown as it was read stays as stored: a pad kind without a
    // pad's name is shown as the keyboard, and a page left as it was writes
    // nothing new.
    const int32_t shown = gmrEnumGetCurrent(kind);
    if (shown != drivenKind(in)) in.kind = shown;
    const int32_t value = gmrEnumGetValue(pads, gmrEnumGetCurrent(pads));
    INPDevice* dev = manager && value > 0 ? manager->GetDevice(_gmrPadIndex(value)) : nullptr;
    if (dev) {
      in.name = dev->GetName();
      in.sens = gmrSliderGetPos(sensOf(d, p));
      in.deadZone = gmrSliderGetPos(deadOf(d, p));
    } else {
      in.name.clear();
    }
    _gmrWritePlayerInput(p, in);
  }
}

int32_t init(gmpDIALOG* d, gmpADDRESS* self) {
  if (!d || !create(d)) {
    vekError("Controllers page: a control cannot be made");
    if (d) gmrDestroyControls(d, gmrDescControl);
    return 0;
  }
  if (!layOut(d)) vekWarning("Controllers page: the layout in %s is incomplete", UI_OPT_CONTROL_SECTION);
  fill(d);
  enable(d);
  gmpDlgBroadcast(d, GMR_PAGE_FADE_IN, 0, 0, self);
  return 1;
}

}  // namespace

// ---- public functions ------------------------------------------------------

gmrPLAYERINPUT _gmrReadPlayerInput(int32_t player) {
  const gmPLAYERKEYS& k = GM_PLAYER_KEYS[player == 1 ? 1 : 0];
  gmrPLAYERINPUT in;
  vekCfgGetInt(VEKCFG_APP, GM_INPUT_SECTION, k.kind, &in.kind);
  char name[UI_OPT_PAD_NAME_MAX] = "";
  vekCfgGetString(VEKCFG_APP, GM_INPUT_SECTION, k.name, name, sizeof name);
  in.name = name;
  vekCfgGetInt(VEKCFG_APP, GM_INPUT_SECTION, k.sens, &in.sens);
  vekCfgGetInt(VEKCFG_APP, GM_INPUT_SECTION, k.deadZone, &in.deadZone);
  vekCfgGetInt(VEKCFG_APP, GM_INPUT_SECTION, k.layout, &in.layout);
  return in;
}

void _gmrWritePlayerInput(int32_t player, const gmrPLAYERINPUT& in) {
  const gmPLAYERKEYS& k = GM_PLAYER_KEYS[player == 1 ? 1 : 0];
  vekCfgSetInt(VEKCFG_APP, GM_INPUT_SECTION, k.kind, in.kind);
  vekCfgSetString(VEKCFG_APP, GM_INPUT_SECTION, k.name, in.name.c_str());
  vekCfgSetInt(VEKCFG_APP, GM_INPUT_SECTION, k.sens, in.sens);
  vekCfgSetInt(VEKCFG_APP, GM_INPUT_SECTION, k.deadZone, in.deadZone);
  vekCfgSetInt(VEKCFG_APP, GM_INPUT_SECTION, k.layout, in.layout);
}

int32_t _gmrPadIndexOf(int32_t player, const std::string& name) {
  InputDeviceManager* manager = gmrHotKeyDevices();
  if (!manager || name.empty()) return -1;
  // The pad the race gives the player, when it has this name; else the
  // first of the name (the other player holds it, or the kind is 0).
  INPDevice* own = gmInputPadOf(manager, player);
  int32_t first = -1;
  for (int32_t i = 0; i < manager->GetNDevices(); ++i) {
    INPDevice* dev = manager->GetDevice(i);
    if (!dev || dev->GetType() != INP_TYPE_JOYSTICK || strcasecmp(dev->GetName(), name.c_str()) != 0) continue;
    if (dev == own) return i;
    if (first < 0) first = i;
  }
  return first;
}

int32_t gmrPageOptControls(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                           gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  switch (message) {
    case GMP_INIT_DIALOG: return init(d, self);
    case GMP_TERM_DIALOG:
      if (d) {
        if (gmrPageStored(param)) store(d);
        gmrDestroyControls(d, gmrDescControl);
      }
      return 1;
    case GMP_NOTIFY:
      if (!sender || sender->classId != GM_CLASS_ENUM) return 0;
      switch (static_cast<int32_t>(sender->number)) {
        case UI_OPT_CONTROL_KIND:
        case UI_OPT_CONTROL_PAD:
        case UI_OPT_CONTROL_KIND + UI_OPT_CONTROL_ROW_STEP:
        case UI_OPT_CONTROL_PAD + UI_OPT_CONTROL_ROW_STEP: enable(d); return 1;
        default: return 0;
      }
    default: return 0;
  }
}
