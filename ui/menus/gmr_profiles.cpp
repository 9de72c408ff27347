// The player profiles screen and the new-player dialog: the table of the
// profiles and its sort, the face chooser over the player panel, creation,
// deletion and the choice of the current profile.
// Depends on the player profiles and faces, the race choice, the user
// settings, the menu frame, the controls, the shared drawing and the
// player panel.
#include "ui/menus/ui_profiles.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "engine/font/font.h"
#include "engine/r2d/r2d.h"
#include "game/gamedata.h"
#include "game/gm.h"
#include "game/gm_messages.h"
#include "game/input/gm_input.h"
#include "game/level/gm_level.h"
#include "game/player/gm_player.h"
#include "game/raceui/gm_raceui.h"
#include "game/settings/gm_layout.h"
#include "modeldb/pictures/pxa.h"
#include "ui/controls/ui_controls.h"
#include "ui/draw/ui_draw.h"
#include "ui/frame/ui_frame.h"
#include "ui/menus/ui_menus.h"
#include "ui/panel/ui_panel.h"
#include "ui/texts/ui_texts.h"

#include <strings.h>
#include <algorithm>
#include <cmath>
#include <cstdio>

// ---- state -----------------------------------------------------------------

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
// Text flags: the name column's header and cells, the other columns.
constexpr uint32_t kHeaderName = FONT_VCENTER | FONT_PROPORTIONAL;
constexpr uint32_t kHeaderCentred = FONT_VCENTER | FONT_CENTER | FONT_PROPORTIONAL;
constexpr uint32_t kCellName = FONT_BOTTOM | FONT_PROPORTIONAL;
constexpr uint32_t kCellCentred = FONT_BOTTOM | FONT_CENTER | FONT_PROPORTIONAL;
// Channel 3 is the top byte of a colour. The fades of the new-player dialog change it, and
// drawNewPlayer reads it back with shade >> 24.
constexpr int32_t kAlphaChannel = 3;
// The fade parameter of one control's own fade (not the whole screen's).
constexpr int32_t kOneControl = 1;
// A new profile's race choice.
constexpr int32_t kNewLaps = 5;
// Size of the label buffer in buildNewPlayer. The caption buffer there is one char longer, so a
// label of 127 characters still fits with its colon and terminator: 127 + 1 + 1 = 129.
constexpr int32_t kCaption = 128;

// State shared by the screen and the new-player dialog. The dialog finds the screen through the
// dialog pointer to hand over the typed name. The editable pointer can outlive its profile, so
// read it through editable(), which drops it once the profile has left the list. The address of
// sort goes to the table as the comparison's parameter.
struct Screen {
  gmpDIALOG* dialog = nullptr;  // the profiles screen while it is open
  gmPLAYER* editable = nullptr;
  int32_t sort = UI_SORT_START;
};
Screen g;

// The dialog's own close has started (its fade-out runs).
bool g_newPlayerClosing = false;

// Fonts set by gmrProfilesSetFonts. While g_fontsSet is true both pointers are used as they are,
// even if one of them is null; otherwise the game's fonts are looked up at the time of use.
fontFONT* g_small = nullptr;
fontFONT* g_large = nullptr;
bool g_fontsSet = false;

// ---- internal functions ----------------------------------------------------

fontFONT* smallFont() { return g_fontsSet ? g_small : gmGetFont(GM_FONT_SMALL); }
fontFONT* largeFont() { return g_fontsSet ? g_large : gmGetFont(GM_FONT_LARGE); }

// Carries a text id in a pointer. The result is no readable string yet: makeTable passes it
// through vekConvertPtr before "%s" formats it.
const char* text(int32_t id) { return reinterpret_cast<const char*>(static_cast<vekPtrInt>(id)); }

// Accepts a null dialog and then finds nothing, so the lookups below can be called without a check
// of their own.
gmpADDRESS* item(gmpDIALOG* d, uint32_t classId, int32_t id) {
  return d ? gmpDlgFindItem(d, classId, id) : nullptr;
}
gmpADDRESS* tableOf(gmpDIALOG* d) { return item(d, GM_CLASS_TABLE, UI_PROFILES_TABLE); }
gmpADDRESS* chooserOf(gmpDIALOG* d) { return item(d, GM_CLASS_ENUM, UI_PROFILES_FACE); }
gmpADDRESS* buttonOf(gmpDIALOG* d, int32_t id) { return item(d, GM_CLASS_BUTTON, id); }

// A profile pointer still in the list (a deletion may have freed it).
bool listed(const gmPLAYER* p) {
  // The walk compares addresses and reads nothing through p, so it also works for a pointer whose
  // profile is already freed. A null from gmPlayerGet ends the list.
  if (!p) return false;
  for (int32_t i = 0; gmPLAYER* q = gmPlayerGet(i); ++i)
    if (q == p) return true;
  return false;
}

// The row's data is the profile pointer that gmrProfilesFill stored with it. It is checked against
// the list first, because a row can still hold a profile that has been removed.
gmPLAYER* selected(gmpDIALOG* d) {
  auto* p = static_cast<gmPLAYER*>(gmrTableGetSelData(tableOf(d)));
  return listed(p) ? p : nullptr;
}

gmPLAYER* editable() {
  if (!listed(g.editable)) g.editable = nullptr;
  return g.editable;
}

int32_t sign(double v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// Adapts gmrProfilesCompare to the table's callback. The parameter points to g.sort, so g.sort has
// to hold the wanted order before gmrTableSort is called.
int32_t compareRows(void* a, void* b, void* parameter) {
  return gmrProfilesCompare(static_cast<const gmPLAYER*>(a), static_cast<const gmPLAYER*>(b),
                            *static_cast<const int32_t*>(parameter));
}

int32_t sortCaption(int32_t sort) {
  switch (sort & UI_SORT_KEYS) {
    case UI_SORT_SCORE: return UI_TEXT_PROFILES_SORT[1];
    case UI_SORT_CASH: return UI_TEXT_PROFILES_SORT[2];
    case UI_SORT_TIME: return UI_TEXT_PROFILES_SORT[3];
    default: return UI_TEXT_PROFILES_SORT[0];
  }
}

void message(gmpDIALOG* d, int32_t textId) { gmrMessageBox(d, textId, UI_TEXT_OK, 0, 0); }

// A null control is skipped: init only warns when a button could not be made, and the screen runs
// on without it.
void setFocusable(gmpDIALOG* d, gmpADDRESS* a, bool on) {
  if (a) gmpDlgSetTabStop(d, a, on ? 1 : 0);
}

// The name the settings give the menus' first profile.
void rememberChoice(const gmPLAYER* p) {
  // The section and the entry are added before the value is set, so the name has a place in the
  // settings even on a first start.
  vekCfgAddSection(VEKCFG_APP, GM_SETTING_PLAYER_SECTION);
  vekCfgAddString(VEKCFG_APP, GM_SETTING_PLAYER_SECTION, GM_SETTING_PLAYER_NAME, GM_PLAYER_NAME_MAX);
  vekCfgSetString(VEKCFG_APP, GM_SETTING_PLAYER_SECTION, GM_SETTING_PLAYER_NAME, p->name);
}

void fillRow(gmpADDRESS* table, int32_t row, const gmPLAYER* p) {
  char time[32];
  gmrTimeToText(p->playTime, time, sizeof time, UI_TIME_FULL);
  gmrTableSetCellText(table, row, 0, smallFont(), kCellName, kWhite, 0, "%s", p->name);
  gmrTableSetCellText(table, row, 1, smallFont(), kCellCentred, kWhite, 0, "%i", p->score);
  gmrTableSetCellText(table, row, 2, smallFont(), kCellCentred, kWhite, 0, "%i", p->cash);
  gmrTableSetCellText(table, row, 3, smallFont(), kCellCentred, kWhite, 0, "%s", time);
}

// False leaves behind whatever was already created, such as a table without its header. The caller
// has to clean up, which init does through term.
bool makeTable(gmpDIALOG* d) {
  gmpADDRESS* table = gmpDlgCreateItem(d, GM_CLASS_TABLE, UI_PROFILES_TABLE, UI_ITEM_FOCUSABLE);
  if (!table) return false;
  gmpSetRect(table, &UI_PROFILES_TABLE_RECT);
  if (!gmrTableInit(table, nullptr, UI_PROFILES_COLUMNS, UI_PROFILES_WIDTHS, UI_PROFILES_TABLE_STYLE, 0) ||
      !gmrTableCreateHeader(table, UI_PROFILES_HEADER_HEIGHT, nullptr))
    return false;
  for (int32_t c = 0; c < UI_PROFILES_COLUMNS; ++c)
    gmrTableSetHeaderText(table, c, largeFont(), c == 0 ? kHeaderName : kHeaderCentred, kWhite, "%s",
                          vekConvertPtr(text(UI_TEXT_PROFILES_HEAD[c])));
  return true;
}

// The chooser over the panel's face: its arrows step through the faces.
bool makeChooser(gmpDIALOG* d) {
  gmpADDRESS* chooser = gmpDlgCreateItem(d, GM_CLASS_ENUM, UI_PROFILES_FACE, UI_ITEM_SHOWN);
  if (!chooser) return false;
  gmrEnumSetup(chooser, reinterpret_cast<vekPtrInt>(""), nullptr, 0.0f, 1);
  // Each item's value is its face index, which gmrProfileSetFace reads back to fetch the picture.
  for (int32_t i = 0; i < gmFaceGetCount(); ++i) gmrEnumAddItem(chooser, reinterpret_cast<vekPtrInt>(""), i);
  gmrEnumSetCurrent(chooser, 0, 0);
  return true;
}

// The chooser takes the face's place once the panel has its layout.
void placeChooser(gmpDIALOG* d) {
  // With no panel the index below would be -1, so the chooser keeps its place.
  if (gmrPlayerPanelCount() <= 0) return;
  // The picture's id is the description's id plus one stride for each panel before the last. With
  // one panel the offset is 0, with three it is two strides, so the chooser lies over the face of
  // the newest panel.
  const gmrCTRLDESC face = gmrDescPlayersComm[0];
  gmpADDRESS* picture =
      gmpDlgFindItem(d, face.classId, face.id + UI_PLRPANEL_STRIDE * (gmrPlayerPanelCount() - 1));
  gmpADDRESS* chooser = chooserOf(d);
  if (picture && chooser) gmpSetRect(chooser, &picture->rect);
}

// Runs both when the screen ends and when init gives up halfway, so each control is looked up
// before it is destroyed. The lookup also ties the control to this dialog, since gmpDestroyAddress
// gets just a class and an id.
void term(gmpDIALOG* d) {
  if (g.dialog == d) g.dialog = nullptr;
  g.editable = nullptr;
  if (tableOf(d)) gmpDestroyAddress(GM_CLASS_TABLE, UI_PROFILES_TABLE);
  if (item(d, GM_CLASS_SCROLLBAR, UI_PROFILES_SCROLL)) gmpDestroyAddress(GM_CLASS_SCROLLBAR, UI_PROFILES_SCROLL);
  if (chooserOf(d)) gmpDestroyAddress(GM_CLASS_ENUM, UI_PROFILES_FACE);
  gmrPlayerPanelRemove(d);
}

int32_t init(gmpDIALOG* d, gmpADDRESS* self) {
  (void)self;
  if (!d) return 0;
  g.dialog = d;
  g.sort = UI_SORT_START;
  // Without a current profile (the first start) the default one may take a face.
  g.editable =
      gmPlayerGetCurrent() ? nullptr : gmPlayerFind(_vekGetString(vekCurTable, DROVAK_TEXT_DEFAULT_PLAYER));
  // A decoration not made leaves the screen without it; without its table
  // the screen is refused.
  const bool decorated =
      gmrScreenHeader(d, UI_TEXT_PROFILES_TITLE, UI_PROFILES_HEADER, UI_DEFAULT_ACTION_CAPTION, UI_PROFILES_ACTION,
                      UI_TEXT_PROFILES_BACK, UI_PROFILES_BACK) &&
      gmrAddMenuButton(d, UI_PROFILES_NEW_SLOT, UI_TEXT_PROFILES_NEW, UI_PROFILES_NEW, 1, 0, 0) &&
      gmrAddMenuButton(d, UI_PROFILES_DELETE_SLOT, UI_TEXT_PROFILES_DELETE, UI_PROFILES_DELETE, 1, 0, 0) &&
      gmrAddMenuButton(d, UI_PROFILES_SORT_SLOT, sortCaption(g.sort), UI_PROFILES_SORT, 1, 0, 0) &&
      gmrAddMenuButton(d, UI_PROFILES_FACE_SLOT, UI_TEXT_PROFILES_FACE, UI_PROFILES_CHANGE_FACE, 1, 0, 0);
  if (!decorated) vekWarning("Profiles: a button or the header was not made");
  if (!makeTable(d)) {
    vekError("Profiles: the table was not made");
    term(d);
    return 0;
  }
  // The rows go in before the scroll bar exists, and gmrProfilesFill skips the bar's sync while
  // there is none. The bar is then attached to a table that is already filled.
  gmrProfilesFill(d);
  if (!gmrTableAttachScrollBar(tableOf(d), UI_PROFILES_SCROLL, UI_PROFILES_SCROLL_WIDTH))
    vekWarning("Profiles: the scroll bar was not made");
  // Without a current profile the panel waits for a selection.
  if (gmrPlayerPanelCreate(d)) {
    if (gmPLAYER* current = gmPlayerGetCurrent()) gmrPlayerPanelSet(d, current, 0);
    gmrPlayerPanelLayout(d);
  }
  if (makeChooser(d)) placeChooser(d);
  // Comes last because it sets the tab stops of the buttons and the chooser made above, and shows
  // the profile of the selected row in the panel.
  gmrProfilesUpdate(d);
  return 1;
}

// Use the selected profile and leave.
void choose(gmpDIALOG* d) {
  // Without a selection nothing happens and the screen stays open. Otherwise the profile becomes
  // current before the fade starts, because GMR_CLOSE_SCREEN refuses to close while no profile is
  // current.
  gmPLAYER* p = selected(d);
  if (!p) return;
  gmPlayerSelect(p);
  rememberChoice(p);
  gmrFadeThen(d, UI_FADE_TIME, GMR_FADE_OUT, GMR_CLOSE_SCREEN);
}

// Deletes nothing itself. The question's answer comes back as GMR_MSGBOX_RESULT with
// UI_PROFILES_DELETE_RESULT, and deleteSelected does the work. The last remaining profile is
// refused here without a question.
void askDelete(gmpDIALOG* d) {
  if (!selected(d)) message(d, UI_TEXT_PROFILES_NONE);
  else if (gmrTableGetRowCount(tableOf(d)) < 2) message(d, UI_TEXT_PROFILES_LAST);
  else
    gmrMessageBox(d, UI_TEXT_PROFILES_DELETE_QUESTION, UI_TEXT_MSGBOX_YES, UI_TEXT_MSGBOX_NO,
                  UI_PROFILES_DELETE_RESULT);
}

void deleteSelected(gmpDIALOG* d) {
  gmpADDRESS* table = tableOf(d);
  gmPLAYER* p = selected(d);
  // The conditions of askDelete are tested again, because the answer arrives as a later message
  // and the selection is read afresh.
  if (!p || gmrTableGetRowCount(table) < 2) {
    message(d, UI_TEXT_PROFILES_LAST);
    return;
  }
  // The store refuses the current profile.
  if (p == gmPlayerGetCurrent()) gmPlayerSelect(nullptr);
  // Pointers to the profile are dropped and its row number is taken before the removal, since p
  // must not be used after it.
  if (g.editable == p) g.editable = nullptr;
  const int32_t row = gmrTableGetSel(table);
  if (!gmPlayerRemove(p)) {
    message(d, UI_TEXT_PROFILES_NOT_DELETED);
    return;
  }
  gmrTableDeleteRow(table, row);
  // The refill rebuilds the rows from the profile list and picks the selection again. The update
  // then brings the panel, the race choice and the tab stops in line with that selection.
  gmrProfilesFill(d);
  gmrProfilesUpdate(d);
}

void startSort(gmpDIALOG* d) {
  gmpADDRESS* button = buttonOf(d, UI_PROFILES_SORT);
  const int32_t one = kOneControl;
  // The sort button alone gets the fade-out here, with kOneControl as its parameter. gmrFadeThen
  // is given an empty message where choose passes GMR_FADE_OUT, and GMR_SORT_NEXT then leads to
  // nextSort.
  if (button) gmpSend(button, GMR_FADE_OUT, &one, nullptr);
  gmrFadeThen(d, UI_FADE_TIME, {}, GMR_SORT_NEXT);
}

void nextSort(gmpDIALOG* d) {
  // The state moves on first, since both the comparison and the caption read it. The caption is
  // changed between the button's fade-out and its fade-in, so the text does not switch in full
  // view.
  g.sort = gmrProfilesNextSort(g.sort);
  gmrTableSort(tableOf(d), compareRows, &g.sort);
  if (gmpADDRESS* button = buttonOf(d, UI_PROFILES_SORT)) {
    gmrButtonSetCaption(button, sortCaption(g.sort));
    const int32_t one = kOneControl;
    gmpSend(button, GMR_FADE_IN, &one, nullptr);
  }
}

void createProfile(gmpDIALOG* d, const char* name) {
  // An empty name is ignored without a message, while a name already in the list is reported. Both
  // tests come before the race choice is reset, so a refused name leaves that choice alone.
  if (!name || !*name) return;
  if (gmPlayerFind(name)) {
    message(d, UI_TEXT_PROFILES_TAKEN);
    return;
  }
  // The new profile starts from a fresh race choice, which its save takes.
  gmSetCurCar(0);
  gmSetCurTrack(0);
  gmSetNLaps(kNewLaps);
  gmSetAILevel(0);
  gmPLAYER* p = gmPlayerCreate(name, nullptr);
  if (!p) {
    message(d, UI_TEXT_PROFILES_NOT_MADE);
    return;
  }
  // A profile that cannot be saved becomes neither current nor editable, and its name is not
  // written to the settings.
  if (!gmPlayerSave(nullptr, p)) {
    vekWarning("Profiles: the new profile %s cannot be saved to %s", p->name, p->file);
    message(d, UI_TEXT_PROFILE_NOT_SAVED);
    return;
  }
  g.editable = p;
  // Selected before the refill, because gmrProfilesFill puts the selection on the current
  // profile's row.
  gmPlayerSelect(p);
  rememberChoice(p);
  gmrProfilesFill(d);
  // The chooser returns to its first face before gmrProfileSetFace reads it. Otherwise the new
  // profile would get the face last stepped to for another one. That call also saves the profile
  // again, now with its face.
  gmrEnumSetCurrent(chooserOf(d), 0, 0);
  gmrProfilesUpdate(d);
  gmrProfileSetFace(d);
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrProfilesCompare(const gmPLAYER* a, const gmPLAYER* b, int32_t sortState) {
  // A null sorts behind a profile whatever the direction, because this returns before the reverse
  // flag is applied. Two nulls are equal.
  if (!a || !b) return a ? -1 : b ? 1 : 0;
  int32_t order = 0;
  switch (sortState & UI_SORT_KEYS) {
    case UI_SORT_SCORE: order = a->score < b->score ? -1 : a->score > b->score ? 1 : 0; break;
    case UI_SORT_CASH: order = a->cash < b->cash ? -1 : a->cash > b->cash ? 1 : 0; break;
    case UI_SORT_TIME: order = sign(static_cast<double>(a->playTime) - b->playTime); break;
    // The name order is negated, unlike the number keys: "Anna" against "Bert" gives 1, while a
    // score of 10 against 20 gives -1. Letter case is ignored. UI_SORT_REVERSE swaps both results.
    default: order = -sign(strcasecmp(a->name, b->name)); break;
  }
  return sortState & UI_SORT_REVERSE ? -order : order;
}

int32_t gmrProfilesNextSort(int32_t sortState) {
  // The keys run name, score, cash, time and back to name, and an unknown key also leads to name.
  // The direction flag is masked off for the comparison and put back at the end.
  int32_t key = sortState & UI_SORT_KEYS;
  key = key == UI_SORT_NAME    ? UI_SORT_SCORE
        : key == UI_SORT_SCORE ? UI_SORT_CASH
        : key == UI_SORT_CASH  ? UI_SORT_TIME
                               : UI_SORT_NAME;
  return (sortState & UI_SORT_REVERSE) | key;
}

int32_t gmrProfilesGetSort() { return g.sort; }

gmPLAYER* gmrProfilesGetEditable() { return editable(); }

int32_t gmrProfilesFill(gmpDIALOG* dialog) {
  gmpADDRESS* table = tableOf(dialog);
  if (!table) return 0;
  gmrTableClear(table);
  for (int32_t i = 0; gmPLAYER* p = gmPlayerGet(i); ++i) {
    // gmrTableAddRow's result is taken as one more than the row's index: 1 means row 0. A result
    // of 0 gives -1 and ends the filling, leaving the rows added so far.
    const int32_t row = gmrTableAddRow(table, UI_PROFILES_ROW_HEIGHT, p) - 1;
    if (row < 0) break;
    fillRow(table, row, p);
  }
  const int32_t row = gmrTableFindRow(table, gmPlayerGetCurrent());
  // A negative row, when the current profile is not found, falls back to row 0.
  gmrTableSetSel(table, row >= 0 ? row : 0);
  gmrTableSort(table, compareRows, &g.sort);
  if (item(dialog, GM_CLASS_SCROLLBAR, UI_PROFILES_SCROLL)) gmrTableSyncScrollBar(table);
  return 1;
}

int32_t gmrProfilesUpdate(gmpDIALOG* dialog) {
  if (!tableOf(dialog)) return 0;
  // Selecting a row is enough to load that profile's last car, track, laps and AI level into the
  // game's race choice. Without a selection the race choice and the panel stay as they are, and
  // Back and Delete lose their tab stops.
  gmPLAYER* p = selected(dialog);
  setFocusable(dialog, buttonOf(dialog, UI_PROFILES_BACK), p != nullptr);
  setFocusable(dialog, buttonOf(dialog, UI_PROFILES_DELETE), p != nullptr);
  if (p) {
    gmSetCurCar(p->lastCar);
    gmSetCurTrack(p->lastTrack);
    gmSetNLaps(p->lastLaps);
    gmSetAILevel(p->lastAILevel);
    gmrPlayerPanelSet(dialog, p, 0);
    placeChooser(dialog);
  }
  // The chooser shows no face of its own: the face changes only when the
  // player steps it, never by a selection.
  setFocusable(dialog, chooserOf(dialog), p && p == editable());
  return 1;
}

int32_t gmrProfileSetFace(gmpDIALOG* dialog) {
  // Works on the editable profile, which need not be the selected one. That is why the panel is
  // refreshed only if the two are the same, and the player texture only if the profile is current.
  gmPLAYER* p = editable();
  gmpADDRESS* chooser = chooserOf(dialog);
  if (!p || !chooser) return 0;
  pxaPICTURE* face = gmFaceGet(gmrEnumGetValue(chooser, gmrEnumGetCurrent(chooser)), nullptr, 0);
  if (!face) face = gmFaceGetDefault(1);
  // Without a picture the profile keeps the face it has.
  if (!face) return 0;
  // The profile owns its picture, so the old one is destroyed before the pointer is replaced. This
  // waits until a new face is at hand, so a failed load costs nothing.
  pxaDestroyImage(p->face);
  p->face = face;
  if (p == gmPlayerGetCurrent()) gmFaceSetPlayerTexture(p);
  if (p == selected(dialog)) gmrPlayerPanelSet(dialog, p, 0);
  if (!gmPlayerSave(nullptr, p)) vekWarning("Profiles: the face of %s cannot be saved to %s", p->name, p->file);
  return 1;
}

int32_t gmrProfilesOnButton(gmpDIALOG* dialog, gmpADDRESS* sender, vekPtrInt param) {
  (void)param;
  if (!dialog || !sender) return 0;
  // The chooser and the table are matched by number and class together; the same number on a
  // control of another class is not handled. What remains has to be a button.
  switch (static_cast<int32_t>(sender->number)) {
    case UI_PROFILES_FACE:
      if (sender->classId != GM_CLASS_ENUM) return 0;
      gmrProfileSetFace(dialog);
      return 1;
    case UI_PROFILES_TABLE:
      if (sender->classId != GM_CLASS_TABLE) return 0;
      gmrProfilesUpdate(dialog);
      return 1;
    default: break;
  }
  if (sender->classId != GM_CLASS_BUTTON) return 0;
  switch (static_cast<int32_t>(sender->number)) {
    case UI_PROFILES_ACTION:
    case UI_PROFILES_BACK: choose(dialog); return 1;
    case UI_PROFILES_NEW: gmpPushDialog(gmrDlgNewPlayer, 0, 0); return 1;
    case UI_PROFILES_DELETE: askDelete(dialog); return 1;
    case UI_PROFILES_SORT: startSort(dialog); return 1;
    case UI_PROFILES_CHANGE_FACE:
      // Makes the selected profile the editable one. The update that follows gives the chooser its
      // tab stop, because selection and editable profile now agree.
      if (gmPLAYER* p = selected(dialog)) g.editable = p;
      gmrProfilesUpdate(dialog);
      return 1;
    default: return 0;
  }
}

int32_t gmrScrProfiles(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                       gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  switch (message) {
    case GMP_INIT_DIALOG: return init(d, self);
    case GMP_TERM_DIALOG: term(d); return 1;
    case GMP_NOTIFY: gmrProfilesOnButton(d, sender, param); return 1;
    case GM_MSG_DOUBLE_CLICK:
      if (sender && sender->classId == GM_CLASS_TABLE) choose(d);
      return 1;
    case GMR_SORT_NEXT: nextSort(d); return 1;
    case GMR_MSGBOX_RESULT: {
      const int32_t* result = GMR_MSGBOX_RESULT.read(param);
      if (result && *result == UI_PROFILES_DELETE_RESULT) deleteSelected(d);
      return 1;
    }
    case GMR_NEWPLAYER_NAME: createProfile(d, GMR_NEWPLAYER_NAME.read(param)); return 1;
    case GMR_CLOSE_SCREEN:
      // The screen stays until a profile is current.
      if (!gmPlayerGetCurrent()) return 1;
      gmpPopDialog(d, 1, 1, 1);
      return 0;
    default: return 1;
  }
}

void gmrProfilesSetFonts(fontFONT* small, fontFONT* large) {
  // One font is enough to switch both over, and the other is then used as null. Passing two nulls
  // brings back the game's fonts.
  g_fontsSet = small || large;
  g_small = small;
  g_large = large;
}

// ---- new-player dialog ------------------------------------------------------

namespace {

bool pressed(const INPActionMap* map, int32_t action) {
  if (!map || action >= map->GetActionCount()) return false;
  const INPAction* a = map->GetAction(action);
  return a && (a->flags & INP_AF_ACTIVE);
}

bool buildNewPlayer(gmpDIALOG* d, gmpADDRESS* self) {
  gmpADDRESS* edit = gmpDlgCreateItem(d, GM_CLASS_EDIT, UI_NEWPLAYER_EDIT, UI_ITEM_FOCUSABLE);
  gmpADDRESS* ok = gmpDlgCreateItem(d, GM_CLASS_MSGBOX_BUTTON, UI_NEWPLAYER_OK, UI_ITEM_FOCUSABLE);
  gmpADDRESS* cancel = gmpDlgCreateItem(d, GM_CLASS_MSGBOX_BUTTON, UI_NEWPLAYER_CANCEL, UI_ITEM_FOCUSABLE);
  if (!edit || !ok || !cancel) return false;
  char label[kCaption], caption[kCaption + 1];
  // A missing text leaves an empty label, so the caption is then just the colon.
  if (!vekGetString(vekCurTable, UI_TEXT_NEWPLAYER_CAPTION, label, sizeof label)) label[0] = '\0';
  std::snprintf(caption, sizeof caption, "%s:", label);
  gmpSetRect(edit, &UI_NEWPLAYER_EDIT_RECT);
  gmrEditSetup(edit, reinterpret_cast<vekPtrInt>(caption), nullptr, UI_NEWPLAYER_SPLIT, 0, 0);
  gmrEditSetMaxLength(edit, UI_NEWPLAYER_NAME_MAX);
  gmrEditSetRefused(edit, UI_NEWPLAYER_REFUSED);
  gmpSetRect(ok, &UI_NEWPLAYER_OK_RECT);
  gmrMsgBoxButtonSetCaption(ok, UI_TEXT_OK, 1);
  gmpSetRect(cancel, &UI_NEWPLAYER_CANCEL_RECT);
  gmrMsgBoxButtonSetCaption(cancel, UI_TEXT_CANCEL, 0);
  gmpDlgSetCurItem(d, edit);
  gmpSetColor(self, UI_NEWPLAYER_SHADE);
  gmpStartFade(self, kAlphaChannel, 0, UI_NEWPLAYER_SHADE_ALPHA, UI_FADE_TIME, 0, 1);
  gmpDlgBroadcast(d, GMR_PAGE_FADE_IN, 0, 0, self);
  return true;
}

void closeNewPlayer(gmpDIALOG* d, gmpADDRESS* self, bool accept) {
  // Further clicks or keys during the fade-out are ignored, so the first decision stands. The flag
  // is cleared when the dialog is next initialised.
  if (g_newPlayerClosing) return;
  g_newPlayerClosing = true;
  // The decision travels as the fade's message number. The dialog stays on the stack until
  // GMR_DIALOG_ACCEPT or GMR_DIALOG_CANCEL reaches gmrDlgNewPlayer, which pops it.
  gmpStartFade(self, kAlphaChannel, UI_NEWPLAYER_SHADE_ALPHA, 0, UI_FADE_TIME,
               accept ? GMR_DIALOG_ACCEPT.number : GMR_DIALOG_CANCEL.number, 1);
  gmpDlgBroadcast(d, GMR_PAGE_FADE_OUT, 0, 0, self);
}

void drawNewPlayer(gmpADDRESS* self) {
  // The running fade changes this colour, and the panel takes its alpha from the same top byte, so
  // shade and panel fade together. At 0 both are invisible; at 175 rounding gives the panel 255,
  // where cutting off would give 254.
  const uint32_t shade = gmpGetColor(self);
  const r2dRECT whole{0.0f, 0.0f, 1.0f, 1.0f};
  r2dDrawRect(&whole, shade, R2D_ALPHA);
  // Rounded: 175 times the factor is just below 255 in floats.
  const long alpha = std::min(255L, std::lround(static_cast<float>(shade >> 24) * UI_NEWPLAYER_PANEL_ALPHA));
  const r2dRECT panel{UI_NEWPLAYER_PANEL.x0, UI_NEWPLAYER_PANEL.y0, UI_NEWPLAYER_PANEL.x1, UI_NEWPLAYER_PANEL.y1};
  gmrDrawPanel(&panel, UI_PANEL_FILLED, (static_cast<uint32_t>(alpha) << 24) | kWhite, R2D_ALPHA);
}

void acceptNewPlayer(gmpDIALOG* d) {
  // The name is copied out before the pop, since the edit control belongs to the dialog. The pop
  // comes before the send, so a message box opened by createProfile lies over the profiles screen.
  // An empty name, or a screen that is no longer open, ends here without a profile.
  char name[GM_PLAYER_NAME_MAX] = "";
  gmrEditGetText(gmpDlgFindItem(d, GM_CLASS_EDIT, UI_NEWPLAYER_EDIT), name, sizeof name);
  gmpPopDialog(d, 1, 1, 1);
  if (name[0] && g.dialog && g.dialog->self) gmpSend(g.dialog->self, GMR_NEWPLAYER_NAME, name, nullptr);
}

}  // namespace

int32_t gmrDlgNewPlayer(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                        gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  switch (message) {
    case GMP_INIT_DIALOG:
      g_newPlayerClosing = false;
      if (!d || !buildNewPlayer(d, self)) return 0;
      break;
    case GMP_DRAW:
      // The shade and the panel are drawn first, so the controls drawn by the broadcast lie on
      // top.
      drawNewPlayer(self);
      gmpDlgBroadcast(d, GMR_DRAW, 0, 0, self);
      break;
    case GMP_NOTIFY:
      if (!sender) return 1;
      // A notification from the edit field counts as OK. A message box button other than OK
      // cancels, and other senders are ignored.
      if (sender->classId == GM_CLASS_EDIT ||
          (sender->classId == GM_CLASS_MSGBOX_BUTTON && static_cast<int32_t>(sender->number) == UI_NEWPLAYER_OK))
        closeNewPlayer(d, self, true);
      else if (sender->classId == GM_CLASS_MSGBOX_BUTTON) closeNewPlayer(d, self, false);
      return 1;
    case GM_MSG_MENU_ACTIONS: {
      const INPActionMap* map = GM_MSG_MENU_ACTIONS.read(param);
      // Accept is tested first and wins if both actions are active. With neither, the message goes
      // on to gmDefDialogProc.
      if (pressed(map, GM_MENU_ACCEPT)) closeNewPlayer(d, self, true);
      else if (pressed(map, GM_MENU_CANCEL)) closeNewPlayer(d, self, false);
      else break;
      return 1;
    }
    case GMR_DIALOG_ACCEPT: acceptNewPlayer(d); return 0;
    case GMR_DIALOG_CANCEL: gmpPopDialog(d, 1, 1, 1); return 0;
    default: break;
  }
  return gmDefDialogProc(message, sender, param, userData, self);
}
