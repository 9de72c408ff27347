// The car panel and the two-player car panel: their items made from the
// descriptor lists, laid out from the layout settings, and filled with a car
// type's preview, texts and the player's cash.
// Depends on the frame's descriptor steps, the static text, the car preview
// and its preview sets, the car texts, the profiles and the money formatter.
#include "ui/panel/ui_panel.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "engine/font/font.h"
#include "game/gm.h"
#include "game/player/gm_player.h"
#include "game/raceui/gm_raceui.h"
#include "race/race.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/draw/ui_draw.h"
#include "ui/frame/ui_frame.h"
#include "ui/texts/ui_texts.h"

// ---- state -----------------------------------------------------------------

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
// The masks split a colour into its RGB and its top byte, so setColour can swap the first and keep
// the second.
constexpr uint32_t kRgb = 0x00FFFFFFu, kAlpha = 0xFF000000u;
constexpr uint32_t kExplainAlign = FONT_RIGHT | FONT_SHORTEN | FONT_PROPORTIONAL;  // 0x20003
constexpr uint32_t kNameAlign = FONT_BOTTOM | FONT_PROPORTIONAL;                   // 0x200001
constexpr int32_t kMoneyText = 64;

// The preview's default places: the lobby's car set-up page and the others.
constexpr gmpRECT kLobbyPreviewRect{0.0f, 0.05f, 0.55f, 0.65f};
// Rectangles are fractions of the screen, not pixels. This one holds until gmrCarPanelLayout
// replaces it with the settings' values.
constexpr gmpRECT kPreviewRect{0.035f, 0.0313333f, 0.665f, 0.7033333f};

// Places in the levels array of gmrSplitCarPanelSetCar. Callers fill it in this order: {3, 1, 0,
// 0} is booster 3, resonator 1, tires 0, skin 0.
constexpr int32_t kBooster = 0, kResonator = 1, kTires = 2, kSkin = 3;

// ---- internal functions ----------------------------------------------------

gmpDIALOG* validDialog(gmpDIALOG* d) { return d && d->magic == GMP_MAGIC ? d : nullptr; }

// A list has no count: it ends at the first entry whose layout is null, so each list passed here
// needs that closing entry. An id not in the list gives null.
const gmrCTRLDESC* descOf(const gmrCTRLDESC* list, int32_t id) {
  for (const gmrCTRLDESC* d = list; d->layout; ++d)
    if (d->id == id) return d;
  return nullptr;
}

// The dialog finds an item by class and id together, so the class is first taken from the list's
// descriptor. An unknown id or an invalid dialog gives null.
gmpADDRESS* itemOf(gmpDIALOG* dialog, const gmrCTRLDESC* list, int32_t id) {
  const gmrCTRLDESC* d = descOf(list, id);
  return d && validDialog(dialog) ? gmpDlgFindItem(dialog, d->classId, d->id) : nullptr;
}

gmpADDRESS* panelItem(gmpDIALOG* dialog, int32_t id) { return itemOf(dialog, gmrDescCarsComm, id); }

// Any player but 0 gets the second list, so callers check the range themselves.
const gmrCTRLDESC* splitList(int32_t player) { return player == 0 ? gmrDescCarsCommSplit : gmrDescCarsCommSplit2; }

bool validLevel(int32_t level) { return level >= 0 && level < GM_PLAYER_LEVELS; }
// Guards the indexing of gmrPreviewCars and gmrPreviewCams in bindPreview, which does no check of
// its own.
bool validType(int32_t type) { return type >= 0 && type < UI_PREVIEW_CARS; }

// The language's text as the static's text: never a format.
void setStringText(gmpADDRESS* label, int32_t id) {
  char text[UI_STATIC_TEXT];
  // A string missing from the table leaves the label empty rather than showing an unset buffer.
  if (!vekGetString(vekCurTable, id, text, sizeof text)) text[0] = '\0';
  gmrStaticPrintf(label, "%s", text);
}

void setColour(gmpADDRESS* item, uint32_t rgb) {
  // With dim grey 0xD0D0D0, a colour of 0x80FFFFFF becomes 0x80D0D0D0. A null item is skipped, so
  // gmrCarPanelDim may be called without a panel.
  if (item) gmpSetColor(item, (item->color & kAlpha) | (rgb & kRgb));
}

// The item of the descriptor made with the flags, or null.
gmpADDRESS* make(gmpDIALOG* dialog, const gmrCTRLDESC* list, int32_t id, uint32_t flags) {
  const gmrCTRLDESC* d = descOf(list, id);
  if (!d || !gmrCreateControl(dialog, d, flags)) return nullptr;
  return gmpDlgFindItem(dialog, d->classId, d->id);
}

// A name: the large font, bottom-aligned, white, the panel's caption, underlined.
gmpADDRESS* makeName(gmpDIALOG* dialog, const gmrCTRLDESC* list, int32_t id) {
  gmpADDRESS* name = make(dialog, list, id, UI_ITEM_SHOWN);
  if (!name) return nullptr;
  gmrStaticSetStyle(name, gmGetFont(GM_FONT_LARGE), kNameAlign, kWhite, 0);
  setStringText(name, UI_TEXT_CARPANEL_NAME);
  gmrStaticSetEdge(name, UI_FRAME_BOTTOM, 1);
  return name;
}

// The list's items from the section, moved down by `shift` reference pixels.
bool layoutMoved(gmpDIALOG* dialog, const gmrCTRLDESC* list, const char* section, int32_t shift) {
  // The layout sets the rectangles afresh from the section before the shift is added, so repeated
  // calls do not add up. A shift of 240 on a 600 high reference is 0.4: an item at y 300 goes from
  // 0.5 to 0.9.
  if (!gmrLayoutControls(dialog, list, section)) return false;
  const float dy = static_cast<float>(shift) / static_cast<float>(UI_LAYOUT_REF_H);
  for (const gmrCTRLDESC* d = list; d->layout; ++d) {
    gmpADDRESS* item = gmpDlgFindItem(dialog, d->classId, d->id);
    if (!item) return false;
    gmpRECT r = item->rect;
    r.y0 += dy;
    r.y1 += dy;
    gmpSetRect(item, &r);
  }
  return true;
}

// The section's shift2, when it has one.
bool shiftOf(const char* section, int32_t* shift) {
  return vekCfgGetIntIfPresent(VEKCFG_SESSION, section, UI_KEY_SHIFT2, shift) != 0;
}

// The second player's items from the section, moved down by its shift2.
bool layoutSecond(gmpDIALOG* dialog, const char* section) {
  int32_t shift = 0;
  // Without shift2 this fails before any item is placed.
  return shiftOf(section, &shift) && layoutMoved(dialog, gmrDescCarsCommSplit2, section, shift);
}

// Preview item bound to car `type` of the set.
void bindPreview(gmpADDRESS* preview, int32_t set, int32_t type) {
  // Set 0 serves the single panel and the first player, set 1 the second player. The type must
  // have passed validType.
  gmrAnimPreviewSet(preview, gmrPreviewCars[set][type], gmrPreviewCams[set][type]);
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrCarPanelCreate(gmpDIALOG* dialog, int32_t cashFlag, int32_t pageId) {
  if (!validDialog(dialog)) return 0;
  gmpADDRESS* preview = make(dialog, gmrDescCarsComm, UI_CARPANEL_PREVIEW, UI_ITEM_NOFOCUS);
  if (!preview) return 0;
  gmpSetRect(preview, pageId == UI_CARPANEL_LOBBY_PAGE ? &kLobbyPreviewRect : &kPreviewRect);
  gmpADDRESS* cashText = make(dialog, gmrDescCarsComm, UI_CARPANEL_CASH_TEXT, UI_ITEM_SHOWN);
  if (!cashText) return 0;
  gmrStaticSetStyle(cashText, gmGetFont(GM_FONT_LARGE), kNameAlign, kWhite, 0);
  // The cash caption item is made either way; the flag decides just whether it gets its text and
  // underline.
  if (cashFlag) {
    setStringText(cashText, UI_TEXT_CARPANEL_CASH);
    gmrStaticSetEdge(cashText, UI_FRAME_BOTTOM, 1);
  }
  gmpADDRESS* cash = make(dialog, gmrDescCarsComm, UI_CARPANEL_CASH, UI_ITEM_SHOWN);
  if (!cash) return 0;
  gmrStaticSetStyle(cash, gmGetFont(GM_FONT_LARGE), kNameAlign, kWhite, 0);
  if (!makeName(dialog, gmrDescCarsComm, UI_CARPANEL_NAME)) return 0;
  gmpADDRESS* explain = make(dialog, gmrDescCarsComm, UI_CARPANEL_EXPLAIN, UI_ITEM_SHOWN);
  if (!explain) return 0;
  gmrStaticSetStyle(explain, gmGetFont(GM_FONT_SMALL), kExplainAlign, kWhite, 0);
  return 1;
}

int32_t gmrCarPanelCreateLobby(gmpDIALOG* dialog, int32_t pageId) { return gmrCarPanelCreate(dialog, 0, pageId); }

// A 0 can also come from the second step, for example for a bad type, and then the panel has been
// made and still needs gmrCarPanelDestroy.
int32_t gmrCarPanelShow(gmpDIALOG* dialog, const gmPLAYER* profile, int32_t type, int32_t pageId) {
  if (!gmrCarPanelCreate(dialog, 1, pageId)) return 0;
  return gmrCarPanelSetCar(dialog, profile, type, 0);
}

int32_t gmrCarPanelSetCar(gmpDIALOG* dialog, const gmPLAYER* profile, int32_t type, int32_t dim) {
  gmpADDRESS* preview = panelItem(dialog, UI_CARPANEL_PREVIEW);
  gmpADDRESS* explain = panelItem(dialog, UI_CARPANEL_EXPLAIN);
  gmpADDRESS* name = panelItem(dialog, UI_CARPANEL_NAME);
  gmpADDRESS* cash = panelItem(dialog, UI_CARPANEL_CASH);
  // Everything is checked before the first change, so a refused call leaves the car, texts and
  // colours as they were.
  if (!validType(type) || !preview || !explain || !name || !cash) return 0;
  // There may be no current profile either; the cash text is then left empty below.
  if (!profile) profile = gmPlayerGetCurrent();
  // A car the profile does not own keeps the upgrades it had.
  gmrPreviewApplyProfile(profile, type);
  bindPreview(preview, 0, type);
  char description[UI_CAR_TEXT_MAX];
  // The empty braces stand for the texts not wanted here; the one buffer passed receives the
  // description.
  gmrGetCarTexts(type, {}, {}, {}, {description, static_cast<int32_t>(sizeof description)}, {});
  gmrStaticPrintf(explain, "%s", description);
  // The name's text stays the caption from creation; just its colour tells a dimmed car.
  setColour(name, dim ? UI_CARPANEL_DIM : kWhite);
  char money[kMoneyText] = "";
  if (profile && !gmFormatMoney(static_cast<float>(profile->cash), money, sizeof money)) money[0] = '\0';
  gmrStaticPrintf(cash, "%s", money);
  return 1;
}

int32_t gmrCarPanelSetCarUpgrades(gmpDIALOG* dialog, int32_t type, int32_t booster, int32_t resonator,
                                  int32_t tires, int32_t skin, int32_t dim) {
  gmpADDRESS* preview = panelItem(dialog, UI_CARPANEL_PREVIEW);
  gmpADDRESS* explain = panelItem(dialog, UI_CARPANEL_EXPLAIN);
  gmpADDRESS* name = panelItem(dialog, UI_CARPANEL_NAME);
  gmpADDRESS* cash = panelItem(dialog, UI_CARPANEL_CASH);
  if (!validType(type) || !validLevel(booster) || !validLevel(resonator) || !validLevel(tires) ||
      !validLevel(skin) || !preview || !explain || !name || !cash)
    return 0;
  // The levels go to the shared car of set 0, which the first player of the two-player panel also
  // shows, so both panels see the change for the same type.
  gmrPreviewSetUpgrades(0, type, booster, resonator, tires, skin);
  bindPreview(preview, 0, type);
  // Emptied, because the description and cash of an earlier gmrCarPanelSetCar would otherwise stay
  // beside this car.
  gmrStaticPrintf(explain, "%s", "");
  gmrStaticPrintf(cash, "%s", "");
  setColour(name, dim ? UI_CARPANEL_DIM : kWhite);
  return 1;
}

// Colours the description as well as the name, while gmrCarPanelSetCar recolours the name alone. A
// description dimmed here therefore stays dim until this is called with 0.
void gmrCarPanelDim(gmpDIALOG* dialog, int32_t dim) {
  const uint32_t rgb = dim ? UI_CARPANEL_DIM : kWhite;
  setColour(panelItem(dialog, UI_CARPANEL_NAME), rgb);
  setColour(panelItem(dialog, UI_CARPANEL_EXPLAIN), rgb);
}

void gmrCarPanelShowPreview(gmpDIALOG* dialog, int32_t on) {
  // The control takes a hide flag, hence the inversion. A hidden preview draws nothing, but its
  // car keeps turning.
  gmrAnimPreviewHide(panelItem(dialog, UI_CARPANEL_PREVIEW), on ? 0 : 1);
}

void gmrCarPanelDestroy(gmpDIALOG* dialog) { gmrDestroyControls(dialog, gmrDescCarsComm); }

int32_t gmrCarPanelLayout(gmpDIALOG* dialog) {
  if (!gmrLayoutControls(dialog, gmrDescCarsComm, UI_CARPANEL_SECTION)) return 0;
  // Only a two-player panel in the same dialog has a second car to move.
  bool second = false;
  // One item of the second list is enough to count as a second car; layoutMoved then needs all of
  // them.
  for (const gmrCTRLDESC* d = gmrDescCarsCommSplit2; d->layout; ++d)
    second = second || gmpDlgFindItem(dialog, d->classId, d->id);
  // Reads as (!second || layoutSecond(...)) ? 1 : 0: without a second car shift2 is not needed,
  // with one its absence gives 0. The first player's items are not touched here.
  return !second || layoutSecond(dialog, UI_CARPANEL_SECTION) ? 1 : 0;
}

int32_t gmrSplitCarPanelCreate(gmpDIALOG* dialog) {
  if (!validDialog(dialog)) return 0;
  for (int32_t player = 0; player < 2; ++player) {
    if (!make(dialog, splitList(player), UI_SPLITPANEL_PREVIEW[player], UI_ITEM_NOFOCUS)) return 0;
    if (!makeName(dialog, splitList(player), UI_SPLITPANEL_NAME[player])) return 0;
  }
  // The result is the layout's, so 0 may mean that the items exist but had no keys to place them.
  // They must still be removed with gmrSplitCarPanelDestroy.
  return gmrSplitCarPanelLayout(dialog);
}

// Both players are placed from the same section, the second lower by its shift2: with 250, a
// preview at y 100 appears at 350 of 600 for the second player.
int32_t gmrSplitCarPanelLayout(gmpDIALOG* dialog) {
  return gmrLayoutControls(dialog, gmrDescCarsCommSplit, UI_SPLITPANEL_SECTION) &&
                 layoutSecond(dialog, UI_SPLITPANEL_SECTION)
             ? 1
             : 0;
}

int32_t gmrSplitCarPanelSetCar(gmpDIALOG* dialog, int32_t player, int32_t type, const int32_t levels[4]) {
  // The player's range is checked first because it indexes the id arrays below.
  if (player < 0 || player > 1 || !validType(type) || !levels) return 0;
  for (int32_t i = 0; i < 4; ++i)
    if (!validLevel(levels[i])) return 0;
  gmpADDRESS* preview = itemOf(dialog, splitList(player), UI_SPLITPANEL_PREVIEW[player]);
  if (!preview) return 0;
  // The player number is also the preview set, so both players can show the same type with
  // different upgrades.
  gmrPreviewSetUpgrades(player, type, levels[kBooster], levels[kResonator], levels[kTires], levels[kSkin]);
  bindPreview(preview, player, type);
  return 1;
}

// Takes both lists whole, so it also clears a panel whose creation ended in a failed layout.
void gmrSplitCarPanelDestroy(gmpDIALOG* dialog) {
  gmrDestroyControls(dialog, gmrDescCarsCommSplit);
  gmrDestroyControls(dialog, gmrDescCarsCommSplit2);
}
