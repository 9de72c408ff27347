// The car set-up screen: its frame, tabs and car panel, the car page (buy,
// sell and paint a car type) and the upgrade pages (buy and sell one level
// of an upgrade kind at a time), the questions that confirm every deal and
// the blink of a freshly bought upgrade on the preview car.
// Depends on the profiles and the current car, the menu frame, the
// controls, the car and player panels, the preview, the car texts and
// prices and the money formatter.
#include "ui/menus/ui_setupcar.h"

#include "core/framework/vek.h"
#include "core/framework/vekstr.h"
#include "engine/font/font.h"
#include "game/gm.h"
#include "game/gm_messages.h"
#include "game/level/gm_level.h"
#include "game/player/gm_player.h"
#include "game/raceui/gm_raceui.h"
#include "race/race.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/draw/ui_draw.h"
#include "ui/menus/ui_menus.h"
#include "ui/panel/ui_panel.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

// ---- types -----------------------------------------------------------------

namespace {

using PriceCall = int32_t (*)(int32_t type, int32_t index, int32_t* out);
using TextsCall = int32_t (*)(int32_t type, int32_t level, gmrTEXTBUF texture, gmrTEXTBUF name,
                              gmrTEXTBUF shortName, gmrTEXTBUF description);

// What tells the upgrade pages apart.
struct Kind {
  // Takes the level's index, which is one less than the level, whereas texts takes the level
  // itself. For level 2 that is price(type, 1) but texts(type, 2).
  PriceCall price;
  // Indexed like price: entry 0 is what level 1 brings back.
  PriceCall resale;
  TextsCall texts;
  bool resaleLower;  // the resale line two lines down
  float laterBlink;  // the status of a level beyond the next
};

// The blink of the last purchase: the bought car's levels right after it.
struct Blink {
  bool running;
  // Summed from gmpElapsedTime on the page's timer, and compared with the blink's full time and
  // step.
  double elapsed;
  int32_t kind;  // UI_UPGRADE_*, -1 none
  int32_t car;
  // A copy, so blinkStep can lower a level for show without touching the profile.
  gmPLAYER_CAR levels;
};

// ---- state -----------------------------------------------------------------

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kPlain = FONT_PROPORTIONAL;
constexpr uint32_t kBottom = FONT_BOTTOM | FONT_PROPORTIONAL;
constexpr uint32_t kCentred = FONT_VCENTER | FONT_CENTER | FONT_PROPORTIONAL;
constexpr uint32_t kBottomRight = FONT_BOTTOM | FONT_RIGHT | FONT_PROPORTIONAL;
constexpr uint32_t kRight = FONT_RIGHT | FONT_PROPORTIONAL;
constexpr uint32_t kCentre = FONT_CENTER | FONT_PROPORTIONAL;
constexpr uint32_t kBottomCentre = FONT_BOTTOM | FONT_CENTER | FONT_PROPORTIONAL;
// The car enums slide in from below and draw their value narrower.
constexpr int32_t kCarSlide = 0x40000;
constexpr float kCarValueWidth = 0.8f;
constexpr int32_t kPageFade = 1;  // GMR_FADE_IN/OUT of one page's controls
// Level 0 means no upgrade and cannot be chosen, so there is one choice fewer than there are
// levels.
constexpr int32_t kLevelChoices = GM_PLAYER_LEVELS - 1;
constexpr int32_t kMoneyText = 64;
constexpr int32_t kText = UI_STATIC_TEXT;
// The result of a notice: no answer to act on.
constexpr int32_t kNoticeResult = 0;

constexpr Kind kKinds[UI_UPGRADE_KINDS] = {
    {gmrGetBoostPrice, gmrGetBoostResale, gmrGetBoostTexts, false, UI_UPGRADE_LATER_BLINK},
    {gmrGetResonatorPrice, gmrGetResonatorResale, gmrGetResonatorTexts, true, 0.0f},
    {gmrGetTiresPrice, gmrGetTiresResale, gmrGetTiresTexts, true, 0.0f},
};

gmrPAGES g_pages{};
// Set by upgradeInit. The buy, sell and show functions read it because their signatures carry no
// kind.
int32_t g_kind = UI_UPGRADE_BOOST;  // the upgrade page shown
Blink g_blink{false, 0.0, -1, 0, {}};

// ---- internal functions ----------------------------------------------------

bool validType(int32_t type) { return type >= 0 && type < GM_CAR_COUNT; }
// Used for the paint as well as for the levels, since skinOf tests against the same count.
bool validLevel(int32_t level) { return level >= 0 && level < GM_PLAYER_LEVELS; }

// A level of the profile's car entry; a value from a damaged file reads as 0.
int32_t levelOf(const gmPLAYER_CAR& car, int32_t kind) {
  const int32_t v = kind == UI_UPGRADE_BOOST       ? car.boost
                    : kind == UI_UPGRADE_RESONATOR ? car.resonator
                                                   : car.tires;
  return validLevel(v) ? v : 0;
}
// Gives write access to the raw field, without the range check of levelOf. Reading for a decision
// goes through levelOf.
int32_t& levelField(gmPLAYER_CAR& car, int32_t kind) {
  return kind == UI_UPGRADE_BOOST ? car.boost : kind == UI_UPGRADE_RESONATOR ? car.resonator : car.tires;
}
int32_t skinOf(const gmPLAYER_CAR& car) { return validLevel(car.skin) ? car.skin : 0; }
// The null and range tests come first, so the car array is indexed only with a valid type.
bool owns(const gmPLAYER* p, int32_t type) { return p && validType(type) && p->cars[type].available; }

// Money sums are taken in 64 bits and clamped into the profile's range.
int32_t clampMoney(int64_t sum) { return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX)); }

void moneyText(int64_t amount, char (&out)[kMoneyText]) {
  // A failed format leaves an empty text, so the labels can still be printed.
  if (!gmFormatMoney(static_cast<double>(amount), out, sizeof out)) out[0] = '\0';
}

gmpADDRESS* find(gmpDIALOG* d, uint32_t classId, int32_t id) {
  return d ? gmpDlgFindItem(d, classId, id) : nullptr;
}
gmpADDRESS* label(gmpDIALOG* d, int32_t id) { return find(d, GM_CLASS_STATIC, id); }
gmpADDRESS* button(gmpDIALOG* d, int32_t id) { return find(d, GM_CLASS_BUTTON, id); }

void setFocusable(gmpDIALOG* d, gmpADDRESS* item, bool on) {
  if (item) gmpDlgSetTabStop(d, item, on ? 1 : 0);
}

void setString(gmpADDRESS* a, int32_t id) { gmrStaticSetText(a, static_cast<vekPtrInt>(id)); }
// The text is passed as an argument to %s, so a percent sign inside it is shown and not read as a
// format.
void setText(gmpADDRESS* a, const char* text) { gmrStaticPrintf(a, "%s", text); }

void style(gmpDIALOG* d, int32_t id, int32_t font, uint32_t alignment) {
  gmrStaticSetStyle(label(d, id), gmGetFont(font), alignment, kWhite, 0);
}

// A failure is only logged, and the change stays in the profile in memory.
void save(gmPLAYER* p) {
  if (!gmPlayerSave(nullptr, p)) vekError("Car set-up: the profile could not be saved to %s", p->file);
}

// A one-button notice; its result is none of the pages'.
void notice(gmpDIALOG* d, int32_t textId) { gmrMessageBox(d, textId, UI_TEXT_OK, 0, kNoticeResult); }

// A yes/no question whose text is made here: the box's text is set once it
// has been pushed.
void ask(gmpDIALOG* d, const char* text, int32_t result) {
  // No text id is given, as the text follows below. If the box cannot be made, nothing is asked.
  if (!gmrMessageBox(d, 0, UI_TEXT_MSGBOX_YES, UI_TEXT_MSGBOX_NO, result)) return;
  gmpDIALOG* box = gmpGetTopDialog();
  // The top dialog should be the new box. If it is still d, the text is not written, which keeps
  // it out of this screen's own controls.
  if (box != d) setText(find(box, GM_CLASS_STATIC, UI_MSGBOX_TEXT), text);
}

// Every owned level's resale of the kind, from the owned level down to 1.
int64_t levelsResale(const gmPLAYER_CAR& car, int32_t type, int32_t kind) {
  int64_t sum = 0;
  // Level 3 adds the entries 2, 1 and 0. A level without a resale price adds nothing and the count
  // goes on.
  for (int32_t level = levelOf(car, kind); level >= 1; --level) {
    int32_t value = 0;
    if (kKinds[kind].resale(type, level - 1, &value)) sum += value;
  }
  return sum;
}

// Reads the profile without a null check; callers make sure of it and of the type first.
int64_t upgradesResale(const gmPLAYER* p, int32_t type) {
  int64_t sum = 0;
  for (int32_t kind = 0; kind < UI_UPGRADE_KINDS; ++kind) sum += levelsResale(p->cars[type], type, kind);
  return sum;
}

// The message carries the address of kPageFade, which lives as long as the program, so it stays
// valid however late it is read.
void sendFade(gmpADDRESS* item, bool in, gmpADDRESS* self) {
  if (item) gmpSend(item, in ? GMR_FADE_IN : GMR_FADE_OUT, &kPageFade, self);
}

// Each triple is slot, caption and id. The first failure ends the loop with the earlier buttons
// still there, and the page's init then removes them.
bool makeButtons(gmpDIALOG* d, std::initializer_list<std::array<int32_t, 3>> list, gmpADDRESS* self) {
  for (const auto& [slot, caption, id] : list) {
    if (!gmrAddMenuButton(d, slot, caption, id, 1, 0, 0)) return false;
    sendFade(button(d, id), true, self);
  }
  return true;
}

// Each button is looked up before it is destroyed, so ids that were never made can be in the list.
void destroyButtons(gmpDIALOG* d, std::initializer_list<int32_t> ids) {
  for (int32_t id : ids)
    if (button(d, id)) gmpDestroyAddress(GM_CLASS_BUTTON, id);
}

// Gives focus to one control by id and marks another as never focused; all the rest are only
// shown. The caller cleans up after a false.
bool makeControls(gmpDIALOG* d, const gmrCTRLDESC* list, int32_t focusable, int32_t unfocused) {
  for (const gmrCTRLDESC* c = list; c->layout; ++c) {
    const uint32_t flags = c->id == focusable   ? UI_ITEM_FOCUSABLE
                           : c->id == unfocused ? UI_ITEM_NOFOCUS
                                                : UI_ITEM_SHOWN;
    if (!gmrCreateControl(d, c, flags)) return false;
  }
  return true;
}

// A missing key does not stop the page: it is logged, and both the section and the car panel are
// tried.
void layout(gmpDIALOG* d, const gmrCTRLDESC* list, const char* section) {
  if (!gmrLayoutControls(d, list, section)) vekWarning("Car set-up: the layout in %s is incomplete", section);
  if (!gmrCarPanelLayout(d)) vekWarning("Car set-up: the car panel's layout is incomplete");
}

// An enum of the car names in the order given, values the types.
void fillCars(gmpADDRESS* field, const int32_t* order, int32_t count) {
  gmrEnumSetup(field, reinterpret_cast<vekPtrInt>(""), nullptr, 0.0f, 1);
  gmrEnumSetSlide(field, kCarSlide);
  gmrEnumSetValueWidth(field, kCarValueWidth);
  // The name's string id is worked out from the type by a fixed stride, so the car texts must stay
  // evenly spaced in the table. The value is the type, whatever the position in the list.
  for (int32_t i = 0; i < count; ++i) gmrEnumAddItem(field, UI_TEXT_CAR + UI_TEXT_CAR_STRIDE * order[i], order[i]);
  // Selected by value, because the order of the list need not follow the type numbers.
  gmrEnumSetCurrentByValue(field, gmGetCurCar(), 0);
}

// Returns the value unchecked; callers test the range before using it as an index.
int32_t chosen(gmpADDRESS* field) { return gmrEnumGetValue(field, gmrEnumGetCurrent(field)); }

// The preview car of the profile's entry (all 0 for a car not owned).
void previewProfileCar(const gmPLAYER* p, int32_t type) {
  // Puts the profile's levels and paint on preview car 0. With no profile or a bad type the
  // preview keeps what it shows.
  if (!p || !validType(type)) return;
  const gmPLAYER_CAR& c = p->cars[type];
  if (c.available)
    gmrPreviewSetUpgrades(0, type, levelOf(c, UI_UPGRADE_BOOST), levelOf(c, UI_UPGRADE_RESONATOR),
                          levelOf(c, UI_UPGRADE_TIRES), skinOf(c));
  else gmrPreviewSetUpgrades(0, type, 0, 0, 0, 0);
}

void stopBlink(bool showProfile) {
  const bool was = g_blink.running;
  // Saved before the reset below wipes it, since the profile's car is shown again afterwards.
  const int32_t car = g_blink.car;
  g_blink = Blink{false, 0.0, -1, 0, {}};
  // Needed when the blink stops at a moment that showed the lower level; without it the preview
  // could stay there.
  if (was && showProfile) previewProfileCar(gmPlayerGetCurrent(), car);
}

// ---- car page ----

gmpADDRESS* carEnum(gmpDIALOG* d) { return find(d, GM_CLASS_ENUM, UI_SETUPCAR_CAR_ENUM); }

// The lowest price of the car types, false when none has one.
bool lowestCarPrice(int32_t* out) {
  bool any = false;
  for (int32_t type = 0; type < GM_CAR_COUNT; ++type) {
    int32_t price = 0;
    // A type without a price cannot be bought and does not count.
    if (!gmrGetCarPrice(type, &price)) continue;
    *out = any ? std::min(*out, price) : price;
    any = true;
  }
  return any;
}

// Offers either buying or the things that need the car: painting, selling, the upgrade tabs and
// leaving.
void carButtons(gmpDIALOG* d, bool owned) {
  setFocusable(d, button(d, UI_SETUPCAR_BUY), !owned);
  // Starts at 1 because slot 0 holds the car page's own tab, which stays open so another car can
  // be picked.
  for (int32_t slot = 1; slot <= UI_SETUPCAR_SKIN_SLOT; ++slot) setFocusable(d, gmrFindMenuButton(d, slot), owned);
  // The sell button is reached by id.
  setFocusable(d, button(d, UI_SETUPCAR_SELL), owned);
  // The screen is not left with a car the profile does not own.
  setFocusable(d, gmrFindActionButton(d), owned);
  setFocusable(d, gmrFindBackButton(d), owned);
}

void nextSkin(gmPLAYER* p, int32_t type) {
  if (!owns(p, type)) return;
  gmPLAYER_CAR& c = p->cars[type];
  // Wraps round after the last paint: with four of them, 3 is followed by 0.
  const int32_t next = (skinOf(c) + 1) % GM_PLAYER_LEVELS;
  txmTEXTURE* first = nullptr;
  txmTEXTURE* second = nullptr;
  // Without textures for the next paint the car keeps its present one and nothing is saved.
  if (!gmrFindSkinTextures(type, next, &first, &second)) return;
  c.skin = next;
  previewProfileCar(p, type);
  save(p);
}

// Only checks and asks. The money moves in carAnswer, after the player has said yes.
void buyCar(gmpDIALOG* d, const gmPLAYER* p, int32_t type) {
  int32_t price = 0;
  if (!p || !validType(type) || p->cars[type].available) return;
  if (!gmrGetCarPrice(type, &price)) {
    vekWarning("Car set-up: car %d has no price", static_cast<int>(type));
    return;
  }
  // Cash equal to the price is enough.
  if (p->cash >= price)
    gmrMessageBox(d, UI_TEXT_SETUPCAR_BUY_QUESTION, UI_TEXT_MSGBOX_YES, UI_TEXT_MSGBOX_NO, UI_SETUPCAR_BUY);
  else notice(d, UI_TEXT_SETUPCAR_NO_MONEY);
}

// Checks that the sale is allowed and asks, naming the car's and the upgrades' money separately.
// The sale itself happens in carAnswer.
void sellCar(gmpDIALOG* d, const gmPLAYER* p, int32_t type) {
  if (!owns(p, type)) return;
  int32_t car = 0;
  gmrGetCarResale(type, &car);
  const int64_t upgrades = upgradesResale(p, type);
  bool other = false;
  for (int32_t t = 0; t < GM_CAR_COUNT; ++t) other = other || (t != type && p->cars[t].available);
  // With 100 in cash, 400 for the car and 50 for its upgrades the player would hold 550. If the
  // cheapest car costs 600 and no other is owned, the sale is refused, as it would leave no car
  // and no way to get one.
  int32_t lowest = 0;
  // Without another car the sale must leave the means to buy one.
  if (!other && (!lowestCarPrice(&lowest) || static_cast<int64_t>(p->cash) + car + upgrades < lowest)) {
    notice(d, UI_TEXT_SETUPCAR_SELL_REFUSED);
    return;
  }
  char carMoney[kMoneyText], upgradeMoney[kMoneyText], text[kText];
  moneyText(car, carMoney);
  moneyText(upgrades, upgradeMoney);
  gmrFormatText(text, sizeof text, UI_TEXT_FORMAT_SETUPCAR_SELL, "%s%s", carMoney, upgradeMoney);
  ask(d, text, UI_SETUPCAR_SELL);
}

// Carries out the deal that the box confirmed. Every condition is tested again against the present
// profile, and a result that fits neither deal changes nothing.
void carAnswer(gmpDIALOG* d, gmPLAYER* p, int32_t result) {
  const int32_t type = chosen(carEnum(d));
  if (!p || !validType(type)) return;
  gmPLAYER_CAR& c = p->cars[type];
  bool changed = false;
  int32_t price = 0;
  if (result == UI_SETUPCAR_BUY && !c.available && gmrGetCarPrice(type, &price) && p->cash >= price) {
    // The subtraction is done in 64 bits, then clamped back into the profile's field.
    p->cash = clampMoney(static_cast<int64_t>(p->cash) - price);
    c.available = 1;
    changed = true;
  } else if (result == UI_SETUPCAR_SELL && c.available) {
    // The value must be added before the levels are cleared below, because gmrCarValue counts the
    // resale of those levels.
    p->cash = clampMoney(static_cast<int64_t>(p->cash) + gmrCarValue(p, type));
    c.available = 0;
    c.boost = c.resonator = c.tires = 0;  // the paint stays
    changed = true;
  }
  if (changed) save(p);
  // Runs after any answer for a valid car and refreshes the labels, the preview and the buttons
  // that can be used.
  gmrShowCarPage(d);
}

// Makes the buttons and controls, styles and fills them, and lets gmrShowCarPage write the
// contents once the enum has its selection. A failure removes what was made and returns 0.
int32_t carInit(gmpDIALOG* d, gmpADDRESS* self) {
  if (!d) return 0;
  if (!makeButtons(d,
                   {{UI_SETUPCAR_SKIN_SLOT, UI_TEXT_SETUPCAR_SKIN, UI_SETUPCAR_SKIN},
                    {UI_SETUPCAR_BUY_SLOT, UI_TEXT_SETUPCAR_BUY, UI_SETUPCAR_BUY},
                    {UI_SETUPCAR_SELL_SLOT, UI_TEXT_SETUPCAR_SELL, UI_SETUPCAR_SELL}},
                   self) ||
      !makeControls(d, gmrDescSetCar, UI_SETUPCAR_CAR_ENUM, 0)) {
    destroyButtons(d, {UI_SETUPCAR_SKIN, UI_SETUPCAR_BUY, UI_SETUPCAR_SELL});
    gmrDestroyControls(d, gmrDescSetCar);
    return 0;
  }
  style(d, UI_SETUPCAR_INFO_LEFT, GM_FONT_SMALL, kPlain);
  style(d, UI_SETUPCAR_INFO_RIGHT, GM_FONT_SMALL, kPlain);
  style(d, UI_SETUPCAR_UPGRADES, GM_FONT_LARGE, kBottom);
  style(d, UI_SETUPCAR_STATUS, GM_FONT_LARGE, kCentred);
  // Set once here; gmrShowCarPage changes only the status text, so an empty status simply has
  // nothing to blink.
  gmrStaticSetBlink(label(d, UI_SETUPCAR_STATUS), UI_SETUPCAR_STATUS_BLINK);
  style(d, UI_SETUPCAR_PRICE, GM_FONT_SMALL, kBottomRight);
  fillCars(carEnum(d), UI_SETUPCAR_CAR_ORDER, GM_CAR_COUNT);
  layout(d, gmrDescSetCar, UI_SETUPCAR_CAR_SECTION);
  gmrShowCarPage(d);
  gmpDlgBroadcast(d, GMR_PAGE_FADE_IN, 0, 0, self);
  return 1;
}

void carTerm(gmpDIALOG* d) {
  // The choice is stored before the enum it is read from is destroyed.
  if (gmpADDRESS* field = carEnum(d)) gmSetCurCar(chosen(field));
  destroyButtons(d, {UI_SETUPCAR_SKIN, UI_SETUPCAR_BUY, UI_SETUPCAR_SELL});
  gmrDestroyControls(d, gmrDescSetCar);
}

// Returns 1 for a control of this page and 0 for others. The type is read from the enum, so each
// button acts on the car now shown.
int32_t carNotify(gmpDIALOG* d, gmpADDRESS* sender) {
  if (!sender) return 0;
  gmPLAYER* p = gmPlayerGetCurrent();
  const int32_t type = chosen(carEnum(d));
  if (sender->classId == GM_CLASS_ENUM && sender->number == UI_SETUPCAR_CAR_ENUM) {
    gmrShowCarPage(d);
    return 1;
  }
  if (sender->classId != GM_CLASS_BUTTON) return 0;
  switch (sender->number) {
    case UI_SETUPCAR_SKIN: nextSkin(p, type); return 1;
    case UI_SETUPCAR_BUY: buyCar(d, p, type); return 1;
    case UI_SETUPCAR_SELL: sellCar(d, p, type); return 1;
    default: return 0;
  }
}

// ---- upgrade pages ----

gmpADDRESS* levelEnum(gmpDIALOG* d) { return find(d, GM_CLASS_ENUM, UI_UPGRADE_LEVEL); }

// The current car and the chosen level index 0..2 (level + 1), when both are
// valid and the profile owns the car.
bool upgradeChoice(gmpDIALOG* d, const gmPLAYER* p, int32_t* type, int32_t* index) {
  *type = gmGetCurCar();
  *index = chosen(levelEnum(d));
  // Both outputs are written even when the answer is false, so they may hold invalid values then
  // and must not be used.
  return owns(p, *type) && *index >= 0 && *index < kLevelChoices;
}

void buyUpgrade(gmpDIALOG* d, const gmPLAYER* p) {
  int32_t type = 0, n = 0, price = 0;
  if (!upgradeChoice(d, p, &type, &n)) return;
  // With level 1 owned, index 1 (level 2) can be bought, index 0 brings the notice that it is
  // already there, and index 2 does nothing yet.
  const int32_t owned = levelOf(p->cars[type], g_kind);
  if (owned == n + 1) {
    notice(d, UI_TEXT_UPGRADE_HAVE);
    return;
  }
  // Only the next level is for sale.
  if (owned != n || !kKinds[g_kind].price(type, n, &price)) return;
  if (p->cash < price) {
    notice(d, UI_TEXT_UPGRADE_NO_MONEY);
    return;
  }
  char money[kMoneyText], text[kText];
  // The question states the cash left after the purchase, not the price.
  moneyText(static_cast<int64_t>(p->cash) - price, money);
  gmrFormatText(text, sizeof text, UI_TEXT_FORMAT_UPGRADE_QUESTION, "%s", money);
  ask(d, text, UI_UPGRADE_BUY);
}

void sellUpgrade(gmpDIALOG* d, const gmPLAYER* p) {
  int32_t type = 0, n = 0, resale = 0;
  if (!upgradeChoice(d, p, &type, &n)) return;
  // Only the highest owned level can be sold. With level 2 owned that is index 1; index 0 and
  // index 2 both bring the notice.
  if (levelOf(p->cars[type], g_kind) != n + 1) {
    notice(d, UI_TEXT_UPGRADE_NOT_OWNED);
    return;
  }
  if (!kKinds[g_kind].resale(type, n, &resale)) return;
  char money[kMoneyText], text[kText];
  // Here the figure is the cash after the sale.
  moneyText(static_cast<int64_t>(p->cash) + resale, money);
  gmrFormatText(text, sizeof text, UI_TEXT_FORMAT_UPGRADE_QUESTION, "%s", money);
  ask(d, text, UI_UPGRADE_SELL);
}

// The car panel shows levels and the player panel shows cash, and a deal changes both.
void refreshPanels(gmpDIALOG* d, const gmPLAYER* p, int32_t type) {
  gmrCarPanelSetCar(d, p, type, 0);
  gmrPlayerPanelSet(d, p, 0);
}

// Completes a purchase or a sale of one level. The chosen car and level are read again and the
// price or resale is looked up anew, so an answer that no longer fits the profile does nothing.
void upgradeAnswer(gmpDIALOG* d, gmPLAYER* p, int32_t result) {
  int32_t type = 0, n = 0, value = 0;
  if (!upgradeChoice(d, p, &type, &n)) return;
  gmPLAYER_CAR& c = p->cars[type];
  const int32_t owned = levelOf(c, g_kind);
  if (result == UI_UPGRADE_BUY && owned == n && kKinds[g_kind].price(type, n, &value) && p->cash >= value) {
    p->cash = clampMoney(static_cast<int64_t>(p->cash) - value);
    // Index n stands for level n + 1, so a purchase raises the level by exactly one.
    levelField(c, g_kind) = n + 1;
    save(p);
    refreshPanels(d, p, type);
    gmrUpgradeShow(d, 0);
    // After gmrUpgradeShow the buy button has lost its tab stop and sell has gained one, so the
    // focus moves there. Earlier the sell button could not yet take it.
    if (gmpADDRESS* sell = button(d, UI_UPGRADE_SELL)) gmpDlgSetCurItem(d, sell);
    // Taken after the level was raised, so the copy holds the new level, and blinkStep finds the
    // old one by subtracting 1.
    g_blink = Blink{true, 0.0, g_kind, type, c};
  } else if (result == UI_UPGRADE_SELL && owned == n + 1 && kKinds[g_kind].resale(type, n, &value)) {
    // A sale ends the blink, which would show the level sold.
    stopBlink(false);
    p->cash = clampMoney(static_cast<int64_t>(p->cash) + value);
    // Selling level n + 1 leaves level n, which is the next one for sale again.
    levelField(c, g_kind) = n;
    gmrUpgradeShow(d, 0);
    // The reverse of the purchase: buy is usable again once the page has been shown anew.
    if (gmpADDRESS* buy = button(d, UI_UPGRADE_BUY)) gmpDlgSetCurItem(d, buy);
    refreshPanels(d, p, type);
    save(p);
  }
}

// Advances the blink by one timer message and switches the preview between the level before the
// purchase and the bought one, until the time is up.
void blinkStep() {
  if (!g_blink.running) return;
  g_blink.elapsed += gmpElapsedTime;
  if (g_blink.elapsed > UI_SETUPCAR_BLINK_TIME) {
    stopBlink(true);
    return;
  }
  // Counts the steps that have fully passed: at 2.5 steps of time the loop ends with 2.
  int32_t steps = 0;
  while ((steps + 1) * UI_SETUPCAR_BLINK_STEP < g_blink.elapsed) ++steps;
  gmPLAYER_CAR shown = g_blink.levels;
  // Even counts show the level before the purchase and odd counts the new one, so the blink begins
  // with the old look. The floor of 0 keeps the level valid.
  if (steps % 2 == 0) levelField(shown, g_blink.kind) = std::max(0, levelOf(shown, g_blink.kind) - 1);
  gmrPreviewSetUpgrades(0, g_blink.car, levelOf(shown, UI_UPGRADE_BOOST), levelOf(shown, UI_UPGRADE_RESONATOR),
                        levelOf(shown, UI_UPGRADE_TIRES), skinOf(shown));
}

// Sets up the one page that serves all upgrade kinds; kind selects its label, pictures, prices and
// texts.
int32_t upgradeInit(gmpDIALOG* d, int32_t kind, gmpADDRESS* self) {
  if (!d) return 0;
  // Must be set before gmrUpgradeShow below, which picks its price and text functions by it.
  g_kind = kind;
  if (!makeButtons(d,
                   {{UI_UPGRADE_BUY_SLOT, UI_TEXT_UPGRADE_BUY, UI_UPGRADE_BUY},
                    {UI_UPGRADE_SELL_SLOT, UI_TEXT_UPGRADE_SELL, UI_UPGRADE_SELL}},
                   self) ||
      !makeControls(d, gmrDescSetDetail, UI_UPGRADE_LEVEL, UI_UPGRADE_CAR)) {
    destroyButtons(d, {UI_UPGRADE_BUY, UI_UPGRADE_SELL});
    gmrDestroyControls(d, gmrDescSetDetail);
    return 0;
  }
  style(d, UI_UPGRADE_LABEL, GM_FONT_LARGE, kBottom);
  setString(label(d, UI_UPGRADE_LABEL), UI_TEXT_UPGRADE_LABEL[kind]);
  style(d, UI_UPGRADE_INFO, GM_FONT_SMALL, kRight);
  style(d, UI_UPGRADE_STATUS, GM_FONT_LARGE, kCentre);
  style(d, UI_UPGRADE_STATUS_LINE, GM_FONT_SMALL, kBottomCentre);
  gmpADDRESS* levels = levelEnum(d);
  gmrEnumSetup(levels, reinterpret_cast<vekPtrInt>(""), nullptr, 0.0f, 1);
  // The items have no captions, because the name is written to the info label. Their values are
  // the level indexes 0 to 2.
  for (int32_t i = 0; i < kLevelChoices; ++i) gmrEnumAddItem(levels, reinterpret_cast<vekPtrInt>(""), i);
  // Plain type order. The enum was made without focus, so on this page it shows the current car
  // and is not for choosing.
  const int32_t order[GM_CAR_COUNT] = {0, 1, 2};
  fillCars(find(d, GM_CLASS_ENUM, UI_UPGRADE_CAR), order, GM_CAR_COUNT);
  layout(d, gmrDescSetDetail, UI_SETUPCAR_DETAIL_SECTION);
  const gmPLAYER* p = gmPlayerGetCurrent();
  const int32_t type = gmGetCurCar();
  gmrCarPanelSetCar(d, p, type, 0);
  // Pictures and selection are set up only for a car the profile owns; gmrUpgradeShow also leaves
  // the page as it is otherwise.
  if (owns(p, type)) {
    gmpADDRESS* shots = find(d, GM_CLASS_SHOTLIST, UI_UPGRADE_SHOTS);
    for (int32_t level = 1; level <= kLevelChoices; ++level) {
      char texture[UI_CAR_NAME_MAX];
      kKinds[kind].texts(type, level, {texture, sizeof texture}, {}, {}, {});
      // Level 1 goes in first, so that picture 0 matches level index 0 when gmrUpgradeShow selects
      // by index.
      if (!gmrShotListAddByName(shots, nullptr, texture, level - 1))
        vekWarning("Car set-up: no picture %s", texture);
    }
    // The next level to buy, or the top one.
    gmrEnumSetCurrent(levels, std::min(levelOf(p->cars[type], kind), kLevelChoices - 1), 0);
  }
  // Loading is passed as 1 because this is the first showing, not a change made by the player.
  gmrUpgradeShow(d, 1);
  gmpDlgBroadcast(d, GMR_PAGE_FADE_IN, 0, 0, self);
  return 1;
}

void upgradeTerm(gmpDIALOG* d) {
  // Puts the profile's real levels back on the preview car, so the next page does not start with
  // the blink's lower one.
  stopBlink(true);
  destroyButtons(d, {UI_UPGRADE_BUY, UI_UPGRADE_SELL});
  gmrDestroyControls(d, gmrDescSetDetail);
}

// Handles the messages of all three upgrade pages. A button asks its question through buyUpgrade
// or sellUpgrade, the answer returns as GMR_MSGBOX_RESULT, and the timer drives the blink that a
// purchase starts.
int32_t upgradePage(int32_t kind, uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                    gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  switch (message) {
    case GMP_INIT_DIALOG: return upgradeInit(d, kind, self);
    case GMP_TERM_DIALOG: upgradeTerm(d); return 1;
    case GMP_NOTIFY:
      if (!sender) return 0;
      if (sender->classId == GM_CLASS_ENUM && sender->number == UI_UPGRADE_LEVEL) {
        gmrUpgradeShow(d, 0);
        return 1;
      }
      if (sender->classId != GM_CLASS_BUTTON) return 0;
      if (sender->number == UI_UPGRADE_BUY) buyUpgrade(d, gmPlayerGetCurrent());
      else if (sender->number == UI_UPGRADE_SELL) sellUpgrade(d, gmPlayerGetCurrent());
      else return 0;
      return 1;
    case GMR_MSGBOX_RESULT:
      // A message whose param gives no result is ignored, though it still counts as handled.
      if (const int32_t* result = GMR_MSGBOX_RESULT.read(param)) upgradeAnswer(d, gmPlayerGetCurrent(), *result);
      return 1;
    case GMP_TIMER:
      blinkStep();
      gmrFocusColour(d, UI_UPGRADE_LEVEL, UI_UPGRADE_LABEL);
      gmrFocusColour(d, UI_UPGRADE_LEVEL, UI_UPGRADE_INFO);
      return 0;
    case GMR_PAGE_FADE_OUT:
      // The buttons are sent their fade one by one, as makeButtons did when they came in.
      sendFade(button(d, UI_UPGRADE_BUY), false, self);
      sendFade(button(d, UI_UPGRADE_SELL), false, self);
      return 0;
    default: return 0;
  }
}

// The page table holds plain functions with no room for a kind, so each kind has a small one that
// adds it.
int32_t pageBoost(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  return upgradePage(UI_UPGRADE_BOOST, message, sender, param, userData, self);
}
int32_t pageResonator(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                      gmpADDRESS* self) {
  return upgradePage(UI_UPGRADE_RESONATOR, message, sender, param, userData, self);
}
int32_t pageTires(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  return upgradePage(UI_UPGRADE_TIRES, message, sender, param, userData, self);
}

// ---- screen ----

constexpr gmrPAGEPROC kPages[UI_SETUPCAR_TABS] = {gmrPageCar, pageBoost, pageResonator, pageTires};

// Builds what the pages share, namely the header, the tabs and the car panel, before it starts the
// page handling, whose result becomes the screen's. The panel has to be there first, because each
// page's init lays it out and fills it.
int32_t screenInit(gmpDIALOG* d, gmpADDRESS* self) {
  if (!d) return 0;
  gmrScreenHeader(d, UI_TEXT_CAR_SETUP, UI_SETUPCAR_HEADER, UI_DEFAULT_ACTION_CAPTION, UI_SETUPCAR_ACTION,
                  UI_TEXT_BACK, UI_SETUPCAR_BACK);
  // Tab i gets slot i and the id UI_SETUPCAR_TAB_CAR + i, so the order of kPages must match the
  // order of the tab captions.
  for (int32_t i = 0; i < UI_SETUPCAR_TABS; ++i)
    gmrAddMenuButton(d, i, UI_TEXT_SETUPCAR_TAB[i], UI_SETUPCAR_TAB_CAR + i, 1, 0, 1);
  g_pages = gmrPAGES{kPages, UI_SETUPCAR_TABS, UI_SETUPCAR_TAB_CAR, UI_SETUPCAR_TAB_CAR};
  gmrCarPanelShow(d, gmPlayerGetCurrent(), gmGetCurCar(), 0);
  return gmrPagesProc(&g_pages, GMP_INIT_DIALOG, nullptr, 0, reinterpret_cast<vekPtrInt>(d), self);
}

}  // namespace

// ---- public functions ------------------------------------------------------

const gmrPAGEPROC gmrPageUpgrade[UI_UPGRADE_KINDS] = {pageBoost, pageResonator, pageTires};

// What selling the car brings in: its own resale plus that of every owned upgrade level, clamped
// to the profile's range. Without a profile or a valid type it is 0, and a car without a resale
// price counts as 0.
int32_t gmrCarValue(const gmPLAYER* profile, int32_t type) {
  if (!profile || !validType(type)) return 0;
  int32_t car = 0;
  gmrGetCarResale(type, &car);
  return clampMoney(car + upgradesResale(profile, type));
}

// Writes everything on the car page that depends on the chosen car. It runs at the start, at each
// change of the enum and after each answer, so it sets every label in every case and leaves no old
// text behind.
void gmrShowCarPage(gmpDIALOG* dialog) {
  gmPLAYER* p = gmPlayerGetCurrent();
  const int32_t type = chosen(carEnum(dialog));
  if (!p || !carEnum(dialog) || !validType(type)) return;
  gmrCarPanelSetCar(dialog, p, type, 0);
  // Made current at once, since the upgrade pages work on gmGetCurCar.
  gmSetCurCar(type);
  const gmPLAYER_CAR& c = p->cars[type];
  const bool owned = c.available != 0;
  char names[UI_UPGRADE_KINDS][UI_CAR_NAME_MAX];
  // A car not owned is described with level 0 of each kind, whatever its entry holds.
  for (int32_t kind = 0; kind < UI_UPGRADE_KINDS; ++kind)
    kKinds[kind].texts(type, owned ? levelOf(c, kind) : 0, {}, {names[kind], UI_CAR_NAME_MAX}, {}, {});
  char text[kText], money[kMoneyText];
  gmrFormatText(text, sizeof text, UI_TEXT_FORMAT_SETUPCAR_LEVELS, "%s%s%s", names[0], names[1], names[2]);
  setText(label(dialog, UI_SETUPCAR_INFO_RIGHT), text);
  gmpADDRESS* status = label(dialog, UI_SETUPCAR_STATUS);
  gmpADDRESS* price = label(dialog, UI_SETUPCAR_PRICE);
  if (owned) {
    setText(status, "");
    // An owned car shows what a sale would bring, and the same label shows the price otherwise.
    moneyText(gmrCarValue(p, type), money);
    gmrFormatText(text, sizeof text, UI_TEXT_FORMAT_SETUPCAR_VALUE, "%s", money);
    setText(price, text);
  } else {
    int32_t cost = 0;
    const bool priced = gmrGetCarPrice(type, &cost) != 0;
    moneyText(cost, money);
    // A car without a price shows an empty amount instead of a formatted 0.
    if (!priced) money[0] = '\0';
    gmrFormatText(text, sizeof text, UI_TEXT_FORMAT_SETUPCAR_PRICE, "%s", money);
    setText(price, text);
    if (!priced) {
      setText(status, "");
    } else if (p->cash < cost) {
      setString(status, UI_TEXT_SETUPCAR_SHORT);
    } else {
      gmrFormatText(text, sizeof text, UI_TEXT_FORMAT_SETUPCAR_CAN_BUY, "%s", money);
      setText(status, text);
    }
  }
  previewProfileCar(p, type);
  carButtons(dialog, owned);
}

// Compares the owned level with the chosen one, n + 1. With level 1 owned, index 0 is owned and
// can be sold, index 1 can be bought and index 2 comes later. With level 3 owned, index 0 lies
// below the top level and can be neither bought nor sold.
void gmrUpgradeShow(gmpDIALOG* dialog, int32_t loading) {
  const gmPLAYER* p = gmPlayerGetCurrent();
  int32_t type = 0, n = 0;
  if (!levelEnum(dialog) || !upgradeChoice(dialog, p, &type, &n)) return;
  const Kind& kind = kKinds[g_kind];
  const int32_t owned = levelOf(p->cars[type], g_kind);
  char name[UI_CAR_NAME_MAX], description[UI_CAR_TEXT_MAX], info[kText], line[kText] = "", money[kMoneyText];
  kind.texts(type, n + 1, {}, {name, sizeof name}, {}, {description, sizeof description});
  // Texts longer than a static holds are cut.
  if (std::snprintf(info, sizeof info, "%s\n%s", name, description) < 0) info[0] = '\0';
  gmpADDRESS* status = label(dialog, UI_UPGRADE_STATUS);
  int32_t statusId = 0, value = 0;
  // Both stay false unless a branch below finds a price or a resale, so a level without one cannot
  // be dealt in.
  bool buyable = false, sellable = false;
  float blink = 0.0f;
  if (owned < n) {
    statusId = UI_TEXT_UPGRADE_LATER;
    blink = kind.laterBlink;
  } else if (owned == n) {
    if (kind.price(type, n, &value)) {
      char caption[UI_CAR_NAME_MAX];
      if (!vekGetString(vekCurTable, UI_TEXT_UPGRADE_PRICE, caption, sizeof caption)) caption[0] = '\0';
      moneyText(value, money);
      // The price line is added behind the name and description in the same buffer. The text ends
      // inside the buffer, so at least one byte remains; a price that does not fit is cut.
      const size_t used = std::char_traits<char>::length(info);
      // On an error the text is ended where it stood before, which keeps the name and description.
      if (std::snprintf(info + used, sizeof info - used, "\n%s: %s", caption, money) < 0) info[used] = '\0';
      buyable = true;
    }
  } else if (owned == n + 1) {
    statusId = UI_TEXT_UPGRADE_OWNED;
    if (kind.resale(type, n, &value)) {
      char caption[UI_CAR_NAME_MAX];
      if (!vekGetString(vekCurTable, UI_TEXT_UPGRADE_RESALE, caption, sizeof caption)) caption[0] = '\0';
      moneyText(value, money);
      // Two line breaks push the resale down for the kinds that ask for it.
      if (std::snprintf(line, sizeof line, "%s%s %s", kind.resaleLower ? "\n\n" : "", caption, money) < 0)
        line[0] = '\0';
      sellable = true;
    }
  } else {
    if (!vekGetString(vekCurTable, UI_TEXT_UPGRADE_BELOW, line, sizeof line)) line[0] = '\0';
  }
  setText(label(dialog, UI_UPGRADE_INFO), info);
  if (statusId) setString(status, statusId);
  else setText(status, "");
  // Set at each showing, with 0 for all but a later level, so a blink from the level chosen before
  // does not go on.
  gmrStaticSetBlink(status, blink);
  setText(label(dialog, UI_UPGRADE_STATUS_LINE), line);
  gmrShotListSetCurrent(find(dialog, GM_CLASS_SHOTLIST, UI_UPGRADE_SHOTS), n, loading ? 0 : 1);
  // Depends on the price alone and not on the cash: with too little money the button still works,
  // and buyUpgrade answers with a notice.
  setFocusable(dialog, button(dialog, UI_UPGRADE_BUY), buyable);
  setFocusable(dialog, button(dialog, UI_UPGRADE_SELL), sellable);
}

int32_t gmrPageCar(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  switch (message) {
    case GMP_INIT_DIALOG: return carInit(d, self);
    case GMP_TERM_DIALOG: carTerm(d); return 1;
    case GMP_NOTIFY: return carNotify(d, sender);
    case GMR_MSGBOX_RESULT:
      // The box's answer goes to carAnswer, which tells the deals apart by the result that the
      // question was asked with.
      if (const int32_t* result = GMR_MSGBOX_RESULT.read(param)) carAnswer(d, gmPlayerGetCurrent(), *result);
      return 1;
    case GMP_TIMER: {
      gmpADDRESS* field = carEnum(d);
      // The panel gets 0 while the car enum is the dialog's current item and 1 otherwise, renewed
      // at each timer message.
      gmrCarPanelDim(d, field && d->curItem == field ? 0 : 1);
      gmrFocusColour(d, UI_SETUPCAR_CAR_ENUM, UI_SETUPCAR_PRICE);
      return 0;
    }
    case GMR_PAGE_FADE_OUT:
      // These are the buttons that carInit made, so the page sends them their fade itself.
      for (int32_t id : {UI_SETUPCAR_SKIN, UI_SETUPCAR_BUY, UI_SETUPCAR_SELL})
        sendFade(button(d, id), false, self);
      return 0;
    default: return 0;
  }
}

// Keeps leaving and closing for itself and passes everything else to the page handling, which
// serves the tabs and the page shown.
int32_t gmrScrSetupCar(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                       gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  switch (message) {
    case GMP_INIT_DIALOG: return screenInit(d, self);
    case GMP_TERM_DIALOG:
      // The page ends first, while the controls that it reads and destroys still exist. The blink
      // then stops without touching the preview, and the car panel goes last.
      gmrPagesProc(&g_pages, message, sender, param, userData, self);
      stopBlink(false);
      gmrCarPanelDestroy(d);
      return 1;
    case GMP_NOTIFY:
      // Action and back both leave, and only while the car is the profile's.
      if (sender && sender->classId == GM_CLASS_BUTTON &&
          (sender->number == UI_SETUPCAR_ACTION || sender->number == UI_SETUPCAR_BACK)) {
        // carButtons takes the tab stop away while the car is not owned, so the flag serves as
        // permission to leave. The press counts as handled either way and does not reach the
        // pages.
        if (sender->flags & GMPA_TABSTOP) gmrFadeThen(d, UI_FADE_TIME, GMR_FADE_OUT, GMR_CLOSE_SCREEN);
        return 1;
      }
      break;
    case GMR_CLOSE_SCREEN: gmpPopDialog(d, 1, 1, 1); return 0;
    default: break;
  }
  gmrPagesProc(&g_pages, message, sender, param, userData, self);
  return 1;
}
