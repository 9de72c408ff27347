// The cockpit page of the options screen: which parts of the race cockpit
// show (standings list, mini-map, direction arrow) and which chat lines it
// lets through, previewed on a picture of the cockpit with a layer per
// option; the focused option's layer blinks. Stored when the page ends; the
// chat priority also reaches a running race's chat console at once.
// Depends on the menu frame's descriptor lists and layout, the enum, static
// and shot-list controls, the user settings and the chat console.
#include "ui/options/ui_options.h"

#include "core/framework/vek.h"
#include "engine/font/font.h"
#include "engine/svc/svc.h"
#include "game/gm.h"
#include "game/raceui/gm_raceui.h"
#include "ui/chat/ui_chat.h"
#include "ui/cockpit/ui_cockpit.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/frame/ui_frame.h"
#include "ui/options/ui_options_local.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <numbers>

// ---- state -----------------------------------------------------------------

namespace {

#define SECTION_PLAYER "Player"
#define KEY_CHAT_PRIOR "AutoChatPrior"

constexpr _optCOLUMN kColumn{{0.14f, 0.2f, 0.65f, 0.24166667f}, 0.5f, 0.6f, 0.5f};
// In the rows' order, top down.
constexpr _optROW kRows[] = {
    {UI_OPT_COCK_LIST, _optKind::kEnum, 0, 0, 0},
    {UI_OPT_COCK_MAP, _optKind::kEnum, 0, 0, 0},
    {UI_OPT_COCK_ARROW, _optKind::kEnum, 0, 0, 0},
    {UI_OPT_COCK_CHAT, _optKind::kEnum, 0, 0, 0},
};
constexpr int32_t kRowCount = static_cast<int32_t>(std::size(kRows));

// Each option with its layer and the letter of the layer's pictures.
struct Option {
  int32_t row;
  int32_t layer;
  char letter;
  const char* key;  // section "Cockpit", or the chat priority's
};
constexpr Option kOptions[] = {
    {UI_OPT_COCK_ARROW, UI_OPT_COCK_LAYER_ARROW, UI_OPT_COCK_LETTERS[0], UI_COCKPIT_DIRECT_ARROW},
    {UI_OPT_COCK_MAP, UI_OPT_COCK_LAYER_MAP, UI_OPT_COCK_LETTERS[1], UI_COCKPIT_SHOW_MAP},
    {UI_OPT_COCK_LIST, UI_OPT_COCK_LAYER_LIST, UI_OPT_COCK_LETTERS[2], UI_COCKPIT_SHOW_LIST},
    {UI_OPT_COCK_CHAT, UI_OPT_COCK_LAYER_CHAT, UI_OPT_COCK_LETTERS[3], nullptr},
};
// The part of each picture drawn.
constexpr gmpRECT kRegion{0.0f, 0.0f, 1.0f, 0.765625f};
constexpr gmpRECT kPictureRect{0.34625f, 0.545f, 0.66625f, 0.87166667f};
constexpr gmpRECT kNameRect{0.14f, 0.68333334f, 0.37125f, 0.725f};

struct Page {
  float timer = 0.0f;
  gmpADDRESS* focused = nullptr;
} g;

// ---- internal functions ----------------------------------------------------

gmpADDRESS* picture(gmpDIALOG* d, int32_t id) { return d ? gmpDlgFindItem(d, GM_CLASS_SHOTLIST, id) : nullptr; }

bool layout(gmpDIALOG* d) {
  if (gmrLayoutControls(d, gmrDescOptCockpit, UI_OPT_COCKPIT_SECTION)) return true;
  vekError("Options: the cockpit page's layout in %s is incomplete", UI_OPT_COCKPIT_SECTION);
  return false;
}

bool makePictures(gmpDIALOG* d) {
  if (!gmrCreateControls(d, gmrDescOptCockpit, UI_ITEM_SHOWN)) return false;
  for (int32_t id = UI_OPT_COCK_PICTURE; id <= UI_OPT_COCK_LAYER_CHAT; ++id) {
    gmpADDRESS* p = picture(d, id);
    gmpSetRect(p, &kPictureRect);
    gmrShotListSetRegion(p, &kRegion);
  }
  if (!gmrShotListAddByName(picture(d, UI_OPT_COCK_PICTURE), nullptr, UI_OPT_COCK_ALL, 0)) return false;
  gmrShotListSetCurrent(picture(d, UI_OPT_COCK_PICTURE), 0, 0);
  for (const Option& o : kOptions)
    for (int32_t n = 0; n < 2; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, UI_OPT_COCK_LAYER, o.letter, static_cast<int>(n));
      if (!gmrShotListAddByName(picture(d, o.layer), nullptr, name, n)) return false;
    }
  gmrShotListSetCurrent(picture(d, UI_OPT_COCK_LAYER_MAP), 1, 0);
  gmpADDRESS* name = gmpDlgFindItem(d, GM_CLASS_STATIC, UI_OPT_COCK_NAME);
  gmpSetRect(name, &kNameRect);
  gmrStaticSetStyle(name, gmGetFont(GM_FONT_LARGE), FONT_BOTTOM | FONT_PROPORTIONAL, 0xFFFFFF, 0);
  return true;
}

void fill(gmpDIALOG* d) {
  for (const Option& o : kOptions) {
    gmpADDRESS* f = _optEnum(d, o.row);
    if (o.key) {
      gmrEnumSetChoice20(f);
      gmrEnumSetCurrent(f, _optSetting(UI_COCKPIT_SETTINGS, o.key) ? 1 : 0, 0);
    } else {
      gmrEnumAddItem(f, UI_TEXT_OPTIONS_CHAT_ALL, 0);
      gmrEnumAddItem(f, UI_TEXT_OPTIONS_CHAT_PLAYERS, 1);
      gmrEnumSetCurrent(f, _optSetting(SECTION_PLAYER, KEY_CHAT_PRIOR) ? 1 : 0, 0);
    }
  }
}

int32_t init(gmpDIALOG* d, gmpADDRESS* self) {
  g = Page{};
  if (!_optMakeColumn(d, kColumn, kRows, kRowCount)) return 0;
  if (!makePictures(d)) {
    vekError("Options: the cockpit page's pictures (%s and its layers) cannot be shown", UI_OPT_COCK_ALL);
    return 0;
  }
  if (!layout(d)) return 0;
  fill(d);
  gmpDlgBroadcast(d, GMR_PAGE_FADE_IN, 0, 0, self);
  return 1;
}

// The layers follow the options: an option on shows its layer (the second
// picture while it has the focus, blinking), one off hides it.
void timer(gmpDIALOG* d) {
  if (d->curItem != g.focused) {
    g.focused = d->curItem;
    g.timer = UI_OPT_COCK_BLINK_START;
  }
  g.timer -= gmpElapsedTime;
  if (g.timer < 0.0f) g.timer += UI_OPT_COCK_BLINK;
  const float blink = gmrOptCockpitBlink(g.timer);
  for (const Option& o : kOptions) {
    gmpADDRESS* f = _optEnum(d, o.row);
    gmpADDRESS* layer = picture(d, o.layer);
    const bool on = _optValue(f) != 0, focused = f && d->curItem == f;
    gmrShotListSetHideLarge(layer, on ? 0 : 1);
    if (on) gmrShotListSetCurrent(layer, focused ? 1 : 0, 0);
    gmrShotListSetLargeAlpha(layer, on && focused ? blink : 1.0f);
  }
}

void store(gmpDIALOG* d) {
  for (const Option& o : kOptions) {
    const int32_t value = _optValue(_optEnum(d, o.row));
    if (o.key) {
      _optStore(UI_COCKPIT_SETTINGS, o.key, value);
      continue;
    }
    _optStore(SECTION_PLAYER, KEY_CHAT_PRIOR, value);
    if (gmpADDRESS* console = gmpFindAddress(GM_CLASS_CHAT, GM_CHAT_NUMBER))
      gmrChatConsoleSetKindLimit(console, value);
  }
}

// Stores the options unless the page never started (its fields unfilled).
void term(gmpDIALOG* d, bool stored) {
  if (stored) store(d);
  _optDestroyColumn(kRows, kRowCount);
  gmrDestroyControls(d, gmrDescOptCockpit);
}

}  // namespace

// ---- public functions ------------------------------------------------------

float gmrOptCockpitBlink(float t) {
  return t > 0.0f ? 0.9f * std::sin(2.0f * std::numbers::pi_v<float> * t) + 0.1f : 0.1f;
}

int32_t gmrPageOptCockpit(uint32_t message, gmpADDRESS*, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  if (!d) return 0;
  switch (message) {
    case GMP_INIT_DIALOG: return init(d, self);
    case GMP_TERM_DIALOG: term(d, gmrPageStored(param)); return 1;
    case GMP_TIMER: timer(d); return 0;
    case GM_RELOAD_PARAMS: layout(d); return 0;
    default: return 0;
  }
}
