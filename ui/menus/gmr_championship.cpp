// The championship screen: its decoration and tabs, the roads out of it (the
// race entry screen, a practice race, the car set-up, back), the reset of
// the profile's championship, and the standings page of the ten tracks.
// Depends on the player profiles and the race choice, the championship
// data, the menu frame, the controls, the player panel, the map loader and
// the game's money formatter.
#include "ui/menus/ui_championship.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "engine/font/font.h"
#include "game/gm.h"
#include "race/race.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/frame/ui_frame.h"
#include "ui/menus/ui_mapinfo.h"
#include "ui/menus/ui_menus.h"
#include "ui/menus/ui_raceentry.h"
#include "ui/menus/ui_stats.h"
#include "ui/panel/ui_panel.h"
#include "ui/sound/ui_sound.h"
#include "ui/texts/ui_texts.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

// ---- state -----------------------------------------------------------------

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
// Text flags: the track column and header on the middle line, the other
// columns centred, the track's name on the bottom line, its lines right.
constexpr uint32_t kLeft = FONT_VCENTER | FONT_PROPORTIONAL;
constexpr uint32_t kCentred = FONT_VCENTER | FONT_CENTER | FONT_PROPORTIONAL;
constexpr uint32_t kName = FONT_BOTTOM | FONT_PROPORTIONAL;
constexpr uint32_t kInfo = FONT_RIGHT | FONT_PROPORTIONAL;
constexpr int32_t kMoneyMax = 32;
constexpr int32_t kLineMax = 256;
// Tab n shows caption n and page n, and its button has the id UI_CHAMP_TAB_STANDINGS + n, so this
// table, kPages and the tab ids must stay in the same order.
constexpr int32_t kTabCaption[UI_CHAMP_TABS] = {UI_TEXT_CHAMPIONSHIP, UI_TEXT_TAB_MAP_INFO,
                                                UI_TEXT_TAB_STATISTICS};
constexpr gmrPAGEPROC kPages[UI_CHAMP_TABS] = {gmrPageChampStandings, gmrPageMapInfo, gmrPageStatistics};
// The player panel's name shows after its prefix.
constexpr int32_t kNamePrefix = 1;
// The menus' music: the style play list, stopped for the race.

gmrPAGES g_pages{kPages, UI_CHAMP_TABS, UI_CHAMP_TAB_STANDINGS, UI_CHAMP_TAB_STANDINGS};
// The tab a practice check ended, started again when the check refused.
int32_t g_storedTab = UI_CHAMP_TAB_STANDINGS;

fontFONT* g_small = nullptr;
fontFONT* g_large = nullptr;
// Tells fonts chosen through gmrChampSetFonts from the game's own. While it is false, smallFont
// and largeFont ask gmGetFont at each call and keep no pointer.
bool g_fontsSet = false;

// ---- internal functions ----------------------------------------------------

fontFONT* smallFont() { return g_fontsSet ? g_small : gmGetFont(GM_FONT_SMALL); }
fontFONT* largeFont() { return g_fontsSet ? g_large : gmGetFont(GM_FONT_LARGE); }

// Packs a text id into a pointer value. The result is no readable address: it has to go through
// vekConvertPtr, as in language, before it is printed or copied.
const char* stringRef(int32_t id) { return reinterpret_cast<const char*>(static_cast<vekPtrInt>(id)); }
const char* language(int32_t id) { return vekConvertPtr(stringRef(id)); }

bool trackOk(int32_t track) { return track >= 0 && track < GM_TRACK_COUNT; }
vekPtrInt asParam(gmpDIALOG* d) { return reinterpret_cast<vekPtrInt>(d); }

// Answers null for a null dialog or one without the magic mark, so the lookups below can be used
// while the screen is only partly built. Callers test the result or pass it to setFocusable, which
// accepts null.
gmpADDRESS* item(gmpDIALOG* d, uint32_t classId, int32_t id) {
  return d && d->magic == GMP_MAGIC ? gmpDlgFindItem(d, classId, id) : nullptr;
}
gmpADDRESS* tableOf(gmpDIALOG* d) { return item(d, GM_CLASS_TABLE, UI_CHAMP_TABLE); }
gmpADDRESS* buttonOf(gmpDIALOG* d, int32_t id) { return item(d, GM_CLASS_BUTTON, id); }

void setFocusable(gmpADDRESS* a, bool on) {
  if (!a) return;
  if (on) a->flags |= GMPA_TABSTOP;
  else a->flags &= ~GMPA_TABSTOP;
}

// False once the practice check has ended the page. boxResult relies on this to know that a page
// must be built again, and the tab buttons to ignore clicks meanwhile.
bool pageCurrent() {
  return g_pages.current >= g_pages.firstTab && g_pages.current < g_pages.firstTab + g_pages.count;
}

void box(gmpDIALOG* d, int32_t textId, int32_t result) { gmrMessageBox(d, textId, UI_TEXT_OK, 0, result); }

// Money as the player reads it; the bare number when the formatter refuses.
void money(double amount, char* out) {
  if (!gmFormatMoney(amount, out, kMoneyMax)) std::snprintf(out, kMoneyMax, "%.0f", amount);
}

struct Prices {
  int32_t access = 0, tariff = 0;
  int32_t prizes[3] = {};
};
// The record starts at zero, so a price that gmGetTrackPrices leaves unwritten reads as 0.
Prices pricesOf(int32_t track) {
  Prices p;
  gmGetTrackPrices(track, &p.access, &p.tariff, p.prizes);
  return p;
}

// Both the call and its answer must be nonzero; a check that fails counts as not all first.
bool allFirst(const gmPLAYER* profile) {
  int32_t all = 0;
  return gmPlayerCheckTracks(profile, &all) && all;
}

// Guards the index into UI_CHAMP_PLACE: bestPlace counts only after at least one race and inside
// 0..UI_CHAMP_PLACES - 1. The track must already be in range, since it indexes the profile
// directly.
bool placed(const gmPLAYER* profile, int32_t track) {
  const gmPLAYER_TRACK& t = profile->tracks[track];
  return t.raceCount > 0 && t.bestPlace >= 0 && t.bestPlace < UI_CHAMP_PLACES;
}

// The closed track's message: the last track asks for every first place
// once the score is there.
int32_t lockedText(const gmPLAYER* profile, int32_t track) {
  if (track != GM_TRACK_COUNT - 1) return UI_TEXT_CHAMP_LOCKED;
  return allFirst(profile) ? UI_TEXT_CHAMP_LOCKED : UI_TEXT_CHAMP_LOCKED_LAST;
}

// Scrolls the row to the middle of the view where it can be.
void toMiddle(gmpADDRESS* table, int32_t row) {
  // With 6 visible rows, row 8 puts row 5 at the top; row 1 would give -2 and is held at 0. A
  // negative row leaves the view alone.
  if (row >= 0) gmrTableSetTop(table, std::max(0, row - gmrTableVisibleRows(table) / 2));
}

// ---- internal functions: the screen ------------------------------------------

int32_t pageProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, gmpDIALOG* d, gmpADDRESS* self) {
  return gmrPagesProc(&g_pages, message, sender, param, asParam(d), self);
}

// The paid race: open track, enough money, an accepted race choice, then
// the race entry screen over this one.
void race(gmpDIALOG* d) {
  gmPLAYER* profile = gmPlayerGetCurrent();
  const int32_t track = gmGetCurTrack();
  if (!profile || !trackOk(track)) return;
  if (!gmPlayerIsTrackOpen(profile, track)) {
    box(d, lockedText(profile, track), 0);
    return;
  }
  // Cash equal to the fee is enough: 500 against a tariff of 500 goes on. The fee is only compared
  // here, not taken.
  if (profile->cash < pricesOf(track).tariff) {
    box(d, UI_TEXT_NO_CASH_FOR_FEE, 0);
    return;
  }
  // The mode is set before gmfVerifyRace, as practice does with its own mode, so that the check
  // runs under the mode of the race that is asked for.
  gmSetGameMode(GM_MODE_CHAMP);
  if (!gmfVerifyRace()) {
    // The rebuild result does nothing on this road: the page still stands, so pageCurrent is true
    // when boxResult gets it.
    box(d, UI_TEXT_RACE_REFUSED, UI_CHAMP_RESULT_REBUILD);
    return;
  }
  play(UI_SOUND_CONFIRM, UI_CHAMP_ACTION);
  // Comes back to gmrScrChampionship as GMR_ACTION, whose branch for values other than
  // UI_CHAMP_GO_PRACTICE pushes the race entry screen.
  gmpSend(d->self, GMR_ACTION, UI_CHAMP_GO_ENTRY, d->self);
}

// The current page has ended; a practice race of the current track when the
// race choice is accepted.
void practice(gmpDIALOG* d) {
  gmSetGameMode(GM_MODE_CHAMP_PRACTICE);
  if (gmfVerifyRace()) {
    // After the fade, GMR_ACTION with UI_CHAMP_GO_PRACTICE reaches the screen, which calls
    // startPractice. The practice mode stays set for the race.
    gmrFadeThen(d, UI_FADE_TIME, GMR_FADE_OUT, {GMR_ACTION, UI_CHAMP_GO_PRACTICE});
    return;
  }
  // The refused check leaves the screen open, so the mode goes back to the championship. The box
  // then carries the rebuild result, and boxResult starts the tab kept in g_storedTab.
  gmSetGameMode(GM_MODE_CHAMP);
  box(d, UI_TEXT_CHAMP_PRACTICE_REFUSED, UI_CHAMP_RESULT_REBUILD);
}

// Every screen down to the root goes; the map loads at its race entry. The
// practice pays and earns nothing.
void startPractice() {
  char map[GM_TRACK_NAME_MAX] = "";
  gmGetTrackInfo(gmGetCurTrack(), nullptr, map, nullptr, nullptr, nullptr);
  gmrMenusLoadRace(map, UI_CHAMP_PRACTICE_ENTRY);
}

// Searches from the top, so the first hit is the highest: with cars 0, 2 and 5 owned it answers 5.
// Car 0 is the answer when none is owned.
int32_t highestOwnedCar(const gmPLAYER* profile) {
  for (int32_t car = GM_CAR_COUNT - 1; car >= 0; --car)
    if (gmPlayerIsCarEnabled(profile, car)) return car;
  return 0;
}

// Gaps do not stop this search: with tracks 0, 1 and 3 open it answers 3, where the fallback of
// gmrChampStartTrack would stop at 1. Track 0 stands for none open.
int32_t highestOpenTrack(const gmPLAYER* profile) {
  for (int32_t track = GM_TRACK_COUNT - 1; track >= 0; --track)
    if (gmPlayerIsTrackOpen(profile, track)) return track;
  return 0;
}

void refresh(gmpDIALOG* d, gmpADDRESS* self);

// The championship starts over: the start values, the highest car owned and
// the highest track open, saved.
void reset(gmpDIALOG* d, gmpADDRESS* self) {
  gmPLAYER* profile = gmPlayerGetCurrent();
  if (!profile) return;
  // Runs before the car and track are chosen, because both searches must read the profile as it is
  // after the reset. When it fails, the selections are left alone and nothing is saved.
  if (!gmPlayerSetStartValues(profile)) {
    vekError("Championship: the start values of %s are missing", GM_SCRIPT_CHAMPIONSHIP);
    return;
  }
  profile->lastCar = highestOwnedCar(profile);
  // The game's current car and track are set along with the profile's, because screenTerm copies
  // the current ones back into the profile and would otherwise bring the old choice back.
  gmSetCurCar(profile->lastCar);
  profile->lastTrack = highestOpenTrack(profile);
  gmSetCurTrack(profile->lastTrack);
  // The table and its texts exist only while the standings page is up, so on another tab the reset
  // changes the profile without touching them.
  const bool standings = g_pages.current == UI_CHAMP_TAB_STANDINGS;
  if (standings) gmrChampShowTrack(d);
  // A failed save does not undo the reset: the new values stay in memory, the player is told, and
  // the page is still refreshed.
  if (!gmPlayerSave(nullptr, profile)) {
    vekError("Championship: the profile %s was not saved", profile->file);
    box(d, UI_TEXT_PROFILE_NOT_SAVED, 0);
  }
  if (standings) refresh(d, self);
}

// Acts on two results only. The 0 carried by plain notices, or a result that cannot be read,
// changes nothing.
void boxResult(gmpDIALOG* d, vekPtrInt param, gmpADDRESS* self) {
  const int32_t* result = GMR_MSGBOX_RESULT.read(param);
  if (!result) return;
  if (*result == UI_CHAMP_RESULT_RESET) {
    reset(d, self);
  } else if (*result == UI_CHAMP_RESULT_REBUILD && !pageCurrent()) {
    // Only a page the check ended is built again; a refused paid race
    // leaves its page standing.
    pageProc(GMR_SWITCH_PAGE, nullptr, g_storedTab, d, self);
  }
}

// Builds the header, tabs and side buttons first and starts the standings page last. Any control
// that cannot be made ends it with 0, before the championship is marked as running.
int32_t screenInit(gmpDIALOG* d, gmpADDRESS* self) {
  if (!d) return 0;
  if (!gmrScreenHeader(d, UI_TEXT_CHAMPIONSHIP, UI_CHAMP_HEADER, UI_DEFAULT_ACTION_CAPTION, UI_CHAMP_ACTION,
                       UI_TEXT_MAIN_MENU_TITLE, UI_CHAMP_BACK))
    return 0;
  for (int32_t tab = 0; tab < UI_CHAMP_TABS; ++tab)
    if (!gmrAddMenuButton(d, tab, kTabCaption[tab], UI_CHAMP_TAB_STANDINGS + tab, 1, 0, 1)) return 0;
  if (!gmrAddMenuButton(d, UI_CHAMP_SLOT_SETUP, UI_TEXT_CAR_SETUP, UI_CHAMP_SETUP, 1, 0, 0) ||
      !gmrAddMenuButton(d, UI_CHAMP_SLOT_PRACTICE, UI_TEXT_CHAMP_PRACTICE, UI_CHAMP_PRACTICE, 1, 0, 0))
    return 0;
  // Stays set until GMR_CLOSE_SCREEN clears it.
  gmPlayerSetChampionshipRunning(1);
  gmSetGameMode(GM_MODE_CHAMP);
  // These variables outlive the screen, so the tab left open on an earlier visit has to be
  // replaced before the page handler starts its first page.
  g_pages = gmrPAGES{kPages, UI_CHAMP_TABS, UI_CHAMP_TAB_STANDINGS, UI_CHAMP_TAB_STANDINGS};
  g_storedTab = UI_CHAMP_TAB_STANDINGS;
  return pageProc(GMP_INIT_DIALOG, nullptr, 0, d, self);
}

// The page ends first, while the dialog is still there for it. The car and track are then noted in
// the profile in memory; no save is made here.
void screenTerm(gmpDIALOG* d, gmpADDRESS* self) {
  pageProc(GMP_TERM_DIALOG, nullptr, 0, d, self);
  if (gmPLAYER* profile = gmPlayerGetCurrent()) {
    profile->lastCar = gmGetCurCar();
    profile->lastTrack = gmGetCurTrack();
  }
  gmrMainMenuResetShow();
}

// ---- internal functions: the standings page -------------------------------------

bool readFloat(const char* key, float* out) {
  return vekCfgGetFloatIfPresent(VEKCFG_SESSION, UI_CHAMP_SECTION, key, out) != 0;
}

struct TableLayout {
  float header = UI_CHAMP_HEADER_HEIGHT;
  float row = UI_CHAMP_ROW_HEIGHT;
  float widths[UI_CHAMP_COLUMNS] = {};
};

// The layout's table keys; the widths kept as made unless the four given
// leave the fifth within 0..1.
TableLayout tableLayout() {
  // Starts from the built-in values, so a layout that is refused still gives a usable table. The
  // heights are read straight into the result: one that was found is kept even when the widths are
  // refused.
  TableLayout t;
  std::copy(std::begin(UI_CHAMP_WIDTHS), std::end(UI_CHAMP_WIDTHS), t.widths);
  bool ok =
      readFloat(UI_KEY_TABLE_MAIN_HEAD_HEIGHT, &t.header) && readFloat(UI_KEY_TABLE_MAIN_ITEM_HEIGHT, &t.row);
  float widths[UI_CHAMP_COLUMNS] = {};
  float rest = 1.0f;
  for (int32_t i = 0; i < UI_CHAMP_COLUMNS - 1; ++i) {
    char key[64];
    std::snprintf(key, sizeof key, UI_KEY_TABLE_MAIN_COL_WIDHT, static_cast<int>(i));
    // ok stands last so that every width key is read even after an earlier one failed; placed
    // first, it would skip the remaining reads.
    ok = readFloat(key, &widths[i]) && widths[i] >= 0.0f && ok;
    rest -= widths[i];
  }
  // Widths 0.3, 0.2, 0.2 and 0.1 leave 0.2 for the last column; four that add up to 1.1 leave -0.1
  // and are refused. ok also carries the heights' result, so a missing height key keeps the
  // built-in widths too.
  if (ok && rest >= 0.0f && rest <= 1.0f) {
    widths[UI_CHAMP_COLUMNS - 1] = rest;
    std::copy(std::begin(widths), std::end(widths), t.widths);
  } else {
    vekWarning("Championship: the table keys in %s are missing or out of range", UI_CHAMP_SECTION);
  }
  return t;
}

// The track is stored plus one so that track 0 is not a null pointer. trackOfData takes the one
// off again: null becomes -1, which trackOk refuses.
void* rowData(int32_t track) { return reinterpret_cast<void*>(static_cast<intptr_t>(track + 1)); }
int32_t trackOfData(void* data) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(data)) - 1; }

// The description ends at the entry without a layout. Only the table takes the focus. On failure
// the controls already made are left for pageTerm, which pageInit calls.
bool createControls(gmpDIALOG* d) {
  for (const gmrCTRLDESC* c = gmrDescChamp; c->layout; ++c)
    if (!gmrCreateControl(d, c, c->id == UI_CHAMP_TABLE ? UI_ITEM_FOCUSABLE : UI_ITEM_SHOWN)) return false;
  return true;
}

bool setUpTable(gmpDIALOG* d, const TableLayout& layout) {
  gmpADDRESS* table = tableOf(d);
  if (!gmrTableInit(table, nullptr, UI_CHAMP_COLUMNS, layout.widths, UI_CHAMP_TABLE_STYLE, 0) ||
      !gmrTableCreateHeader(table, layout.header, nullptr))
    return false;
  // The texts are passed as arguments to \"%s\", so a percent sign in a translation is printed and
  // not read as a format. Column 0 holds the track and is left-aligned like its cells.
  for (int32_t c = 0; c < UI_CHAMP_COLUMNS; ++c)
    gmrTableSetHeaderText(table, c, largeFont(), c ? kCentred : kLeft, kWhite, "%s",
                          vekConvertPtr(stringRef(UI_TEXT_CHAMP_HEAD[c])));
  return true;
}

void setUpStatics(gmpDIALOG* d) {
  gmrStaticSetStyle(item(d, GM_CLASS_STATIC, UI_CHAMP_TRACK_NAME), largeFont(), kName, kWhite, 0);
  gmrStaticSetStyle(item(d, GM_CLASS_STATIC, UI_CHAMP_TRACK_INFO), smallFont(), kInfo, kWhite, 0);
}

// Kept outside pageInit because gmrChampFillTable receives only the dialog. It must be set before
// the table is filled, or the rows get the previous height.
float g_rowHeight = UI_CHAMP_ROW_HEIGHT;

// Brings the page in line with the profile and the current track. Names, fees and prizes in the
// rows are not rewritten; those come from gmrChampFillTable. Scrolling comes last, once
// gmrChampShowTrack has set the selection.
void refresh(gmpDIALOG* d, gmpADDRESS* self) {
  if (gmPLAYER* profile = gmPlayerGetCurrent()) gmrPlayerPanelSet(d, profile, kNamePrefix);
  gmpDlgBroadcast(d, GMR_UPDATE_ACTION, 0, 0, self);
  gmrChampShowTrack(d);
  gmrChampUpdatePlaces(d);
  toMiddle(tableOf(d), gmGetCurTrack());
}

// Serves both a normal end and a pageInit that stopped halfway, so the scroll bar and the reset
// button are looked up before they are destroyed.
void pageTerm(gmpDIALOG* d) {
  gmrDestroyControls(d, gmrDescChamp);
  if (item(d, GM_CLASS_SCROLLBAR, UI_CHAMP_SCROLL)) gmpDestroyAddress(GM_CLASS_SCROLLBAR, UI_CHAMP_SCROLL);
  gmrPlayerPanelRemove(d);
  if (buttonOf(d, UI_CHAMP_RESET)) gmpDestroyAddress(GM_CLASS_BUTTON, UI_CHAMP_RESET);
}

// The order matters: the controls must exist before the table is set up, the columns before the
// rows, and the start track must be chosen before refresh shows it. After the panel is made, each
// failure goes through pageTerm so that no half-built page stays behind.
int32_t pageInit(gmpDIALOG* d, gmpADDRESS* self) {
  gmPLAYER* profile = gmPlayerGetCurrent();
  if (!d || !gmrPlayerPanelCreate(d)) return 0;
  if (profile) gmrPlayerPanelSet(d, profile, kNamePrefix);
  const TableLayout layout = tableLayout();
  g_rowHeight = layout.row;
  if (!createControls(d) || !setUpTable(d, layout)) {
    pageTerm(d);
    return 0;
  }
  gmrChampFillTable(d);
  setUpStatics(d);
  if (!gmrLayoutControls(d, gmrDescChamp, UI_CHAMP_SECTION))
    vekWarning("Championship: the layout in %s is incomplete", UI_CHAMP_SECTION);
  // The scroll bar was attached while the table was being filled, before the layout was applied,
  // so it is matched to the table again.
  gmrTableSyncScrollBar(tableOf(d));
  gmrPlayerPanelLayout(d);
  // Moves the choice off a closed track before it is shown. The selection made while filling may
  // still be the old one; refresh corrects it.
  gmSetCurTrack(gmrChampStartTrack(profile, gmGetCurTrack()));
  if (!gmrAddMenuButton(d, UI_CHAMP_SLOT_RESET, UI_TEXT_CHAMP_RESET, UI_CHAMP_RESET, 1, 0, 0)) {
    pageTerm(d);
    return 0;
  }
  // The reset button belongs to this page and not to the screen, so the page fades it itself, here
  // and again under GMR_PAGE_FADE_OUT.
  gmpSend(buttonOf(d, UI_CHAMP_RESET), GMR_FADE_IN, nullptr, self);
  refresh(d, self);
  gmpDlgBroadcast(d, GMR_PAGE_FADE_IN, 0, 0, self);
  return 1;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrChampCurrentPage() { return pageCurrent() ? g_pages.current : 0; }

// Answers 1 when the button was one of the screen's. A null sender is allowed and answers 0, which
// covers a double click when no action button is found; without a current player no button acts.
int32_t gmrChampOnButton(gmpDIALOG* dialog, gmpADDRESS* sender, vekPtrInt param) {
  if (!dialog || !sender || sender->classId != GM_CLASS_BUTTON || !gmPlayerGetCurrent()) return 0;
  gmpADDRESS* self = dialog->self;
  const int32_t id = static_cast<int32_t>(sender->number);
  switch (id) {
    case UI_CHAMP_ACTION: race(dialog); return 1;
    case UI_CHAMP_BACK: gmrFadeThen(dialog, UI_FADE_TIME, GMR_FADE_OUT, GMR_CLOSE_SCREEN); return 1;
    case UI_CHAMP_TAB_STANDINGS:
    case UI_CHAMP_TAB_MAP_INFO:
    case UI_CHAMP_TAB_STATISTICS:
      // Between the end of a page and its rebuilding there is nothing to switch from, so the click
      // is taken and dropped.
      if (pageCurrent()) pageProc(GMP_NOTIFY, sender, param, dialog, self);
      return 1;
    case UI_CHAMP_SETUP: gmrOpenAfterFade(dialog, gmrScrSetupCar); return 1;
    case UI_CHAMP_RESET:
      // Only asks. The reset itself runs when boxResult receives UI_CHAMP_RESULT_RESET.
      gmrMessageBox(dialog, UI_TEXT_CHAMP_RESET_QUESTION, UI_TEXT_MSGBOX_YES, UI_TEXT_MSGBOX_NO,
                    UI_CHAMP_RESULT_RESET);
      return 1;
    case UI_CHAMP_PRACTICE:
      play(UI_SOUND_CONFIRM, UI_CHAMP_ACTION);
      // First step of the practice road: the page fades, then GMR_SWITCH_PAGE with
      // UI_CHAMP_GO_PRACTICE makes the screen end the page and run practice, which either fades on
      // to the race or reports the refusal.
      gmrFadeThen(dialog, UI_FADE_TIME, GMR_PAGE_FADE_OUT, {GMR_SWITCH_PAGE, UI_CHAMP_GO_PRACTICE});
      return 1;
    default: return 0;
  }
}

// Cases that break pass the message on to the current page as well; cases that return keep it from
// the page. The answer is 0 where the screen has been closed or could not start.
int32_t gmrScrChampionship(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                           gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  switch (message) {
    case GMP_INIT_DIALOG: return screenInit(d, self);
    case GMP_TERM_DIALOG: screenTerm(d, self); return 1;
    case GMP_DLG_ACTIVATE:
      if (!gmPlayerGetCurrent()) return 0;
      // The screen renews the panel and the action button, then breaks so that the page gets the
      // activation too and refreshes itself.
      gmrPlayerPanelSet(d, gmPlayerGetCurrent(), kNamePrefix);
      gmrScrUpdateActionButton(d);
      break;
    case GMP_NOTIFY:
      // Button clicks end here, tab clicks reaching the page handler through gmrChampOnButton.
      // Notices from other controls, such as a row chosen in the table, go on to the page.
      if (sender && sender->classId == GM_CLASS_BUTTON) {
        gmrChampOnButton(d, sender, param);
        return 1;
      }
      break;
    // A second click on the selected row races as the action button does.
    case GM_MSG_DOUBLE_CLICK:
      if (sender && sender->classId == GM_CLASS_TABLE && sender->number == UI_CHAMP_TABLE)
        gmrChampOnButton(d, gmrFindActionButton(d), 0);
      return 1;
    case GMR_SWITCH_PAGE:
      // Any other value is an ordinary tab change, which the page handler deals with.
      if (static_cast<int32_t>(param) != UI_CHAMP_GO_PRACTICE) break;
      // Noted before the page is ended, because afterwards pageCurrent no longer tells which tab
      // was open.
      g_storedTab = pageCurrent() ? g_pages.current : UI_CHAMP_TAB_STANDINGS;
      pageProc(GMP_TERM_DIALOG, nullptr, 0, d, self);
      practice(d);
      return 1;
    case GMR_ACTION:
      if (static_cast<int32_t>(param) == UI_CHAMP_GO_PRACTICE) {
        startPractice();
        return 0;  // the screen is gone
      }
      gmrPushInRace(gmrScrRaceEntry, GM_PUSH_OVERLAY);
      return 1;
    case GMR_MSGBOX_RESULT: boxResult(d, param, self); return 1;
    case GMR_UPDATE_ACTION:
      // Keeps the practice button out of the tab order while the current track is closed.
      // gmrChampShowTrack broadcasts this message, so calling it or refresh from here could start
      // an endless round.
      setFocusable(buttonOf(d, UI_CHAMP_PRACTICE),
                   gmPlayerIsTrackOpen(gmPlayerGetCurrent(), gmGetCurTrack()) != 0);
      gmrScrUpdateActionButton(d);
      return 1;
    case GMR_CLOSE_SCREEN:
      gmPlayerSetChampionshipRunning(0);
      gmpPopDialog(d, 1, 1, 1);
      // The dialog has just been popped, so nothing after this point may use it; breaking out
      // would pass it to the page handler.
      return 0;
    case GMR_OPEN_SCREEN: gmrPushScreen(GMR_OPEN_SCREEN.read(param)); return 1;
    default: break;
  }
  pageProc(message, sender, param, d, self);
  return 1;
}

int32_t gmrPageChampStandings(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                              gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  switch (message) {
    case GMP_INIT_DIALOG: return pageInit(d, self);
    case GMP_TERM_DIALOG: pageTerm(d); return 1;
    case GMP_DLG_ACTIVATE: refresh(d, self); return 1;
    case GMP_NOTIFY:
      if (sender && sender->classId == GM_CLASS_TABLE && sender->number == UI_CHAMP_TABLE) {
        const int32_t* row = reinterpret_cast<const int32_t*>(param);
        // The row number serves directly as the track, because gmrChampFillTable adds the rows in
        // track order. Sorting the table would break this.
        if (row && trackOk(*row)) {
          // Set before gmrChampShowTrack, which takes the track from the game and not from its
          // caller. A closed track can be chosen too; its texts then say that it is closed.
          gmSetCurTrack(*row);
          gmrChampShowTrack(d);
        }
        return 1;
      }
      return 0;
    case GMR_PAGE_FADE_OUT: gmpSend(buttonOf(d, UI_CHAMP_RESET), GMR_FADE_OUT, nullptr, self); return 1;
    default: return 0;
  }
}

// Closed is tested before the result, so an old place on a closed track is not shown. placed then
// keeps the index inside UI_CHAMP_PLACE. An invalid track gives 0.
int32_t gmrChampPlaceText(const gmPLAYER* profile, int32_t track) {
  if (!trackOk(track)) return 0;
  if (!profile || !gmPlayerIsTrackOpen(profile, track)) return UI_TEXT_CHAMP_CLOSED;
  if (!placed(profile, track)) return UI_TEXT_CHAMP_NO_PLACE;
  return UI_TEXT_CHAMP_PLACE[profile->tracks[track].bestPlace];
}

// Keeps an open current track. Otherwise it walks up from track 0 and stops at the first closed
// one: with 0, 1 and 3 open and 2 current, the answer is 1. With none open it is 0.
int32_t gmrChampStartTrack(const gmPLAYER* profile, int32_t current) {
  if (trackOk(current) && gmPlayerIsTrackOpen(profile, current)) return current;
  int32_t last = 0;
  for (int32_t track = 0; track < GM_TRACK_COUNT && gmPlayerIsTrackOpen(profile, track); ++track) last = track;
  return last;
}

void gmrChampFillTable(gmpDIALOG* dialog) {
  gmpADDRESS* table = tableOf(dialog);
  if (!table) return;
  // The chosen track is read from the row's data before the clear removes the rows; -1 means
  // nothing was selected.
  const int32_t selected = gmrTableGetSel(table) >= 0 ? trackOfData(gmrTableGetSelData(table)) : -1;
  gmrTableClear(table);
  for (int32_t track = 0; track < GM_TRACK_COUNT; ++track) {
    // The answer less one is the new row's index, so an answer of 0 becomes -1 and ends the fill.
    const int32_t row = gmrTableAddRow(table, g_rowHeight, rowData(track)) - 1;
    if (row < 0) return;
    char name[GM_TRACK_NAME_MAX] = "";
    gmGetTrackInfo(track, name, nullptr, nullptr, nullptr, nullptr);
    const Prices p = pricesOf(track);
    char fee[kMoneyMax];
    money(p.tariff, fee);
    gmrTableSetCellText(table, row, 0, smallFont(), kLeft, kWhite, 0, "%s", name);
    gmrTableSetCellText(table, row, 1, smallFont(), kCentred, kWhite, 0, "%i", static_cast<int>(p.access));
    gmrTableSetCellText(table, row, 2, smallFont(), kCentred, kWhite, 0, "%s", fee);
    gmrTableSetCellText(table, row, 4, smallFont(), kCentred, kWhite, 0, "%i/%i/%i", static_cast<int>(p.prizes[0]),
                        static_cast<int>(p.prizes[1]), static_cast<int>(p.prizes[2]));
  }
  // The scroll bar is attached on the first fill only; a later fill finds it and just matches it
  // to the new rows.
  if (!item(dialog, GM_CLASS_SCROLLBAR, UI_CHAMP_SCROLL))
    gmrTableAttachScrollBar(table, UI_CHAMP_SCROLL, UI_CHAMP_SCROLL_WIDTH);
  else gmrTableSyncScrollBar(table);
  // Fills column 3, which the loop above skips. Kept apart so that refresh can renew the places
  // without rebuilding the rows.
  gmrChampUpdatePlaces(dialog);
  // An earlier selection wins over the game's current track, which is then set to match it. On a
  // first fill nothing was selected and the current track is used.
  const int32_t row = trackOk(selected) ? selected : gmGetCurTrack();
  if (!trackOk(row)) return;
  gmrTableSetSel(table, row);
  toMiddle(table, row);
  if (trackOk(selected)) gmSetCurTrack(selected);
}

void gmrChampUpdatePlaces(gmpDIALOG* dialog) {
  gmpADDRESS* table = tableOf(dialog);
  const gmPLAYER* profile = gmPlayerGetCurrent();
  // Rows stand for tracks here, so the smaller count keeps the loop inside both the table and the
  // track list, also after a fill that stopped early.
  const int32_t rows = std::min(gmrTableGetRowCount(table), GM_TRACK_COUNT);
  for (int32_t row = 0; row < rows; ++row)
    gmrTableSetCellText(table, row, 3, smallFont(), kCentred, kWhite, 0, "%s",
                        vekConvertPtr(stringRef(gmrChampPlaceText(profile, row))));
}

// Shows the game's current track everywhere at once: selection, practice button, action button,
// panel and the texts below the table. Callers that change the track set it first.
void gmrChampShowTrack(gmpDIALOG* dialog) {
  gmpADDRESS* table = tableOf(dialog);
  const int32_t track = gmGetCurTrack();
  if (!table || !trackOk(track)) return;
  gmrTableSetSel(table, track);
  const gmPLAYER* profile = gmPlayerGetCurrent();
  const bool open = gmPlayerIsTrackOpen(profile, track) != 0;
  setFocusable(buttonOf(dialog, UI_CHAMP_PRACTICE), open);
  gmpDlgBroadcast(dialog, GMR_UPDATE_ACTION, 0, 0, dialog->self);
  if (profile) gmrPlayerPanelSet(dialog, profile, kNamePrefix);

  char name[GM_TRACK_NAME_MAX] = "";
  gmGetTrackInfo(track, name, nullptr, nullptr, nullptr, nullptr);
  gmrStaticPrintf(item(dialog, GM_CLASS_STATIC, UI_CHAMP_TRACK_NAME), "%s", name);

  const Prices p = pricesOf(track);
  char fee[kMoneyMax], prizes[3][kMoneyMax];
  money(p.tariff, fee);
  for (int32_t i = 0; i < 3; ++i) money(p.prizes[i], prizes[i]);
  char prices[kLineMax], prizeLine[kLineMax], place[kLineMax];
  // The fee is already formatted as money and goes in as a string, while the access value stays a
  // plain number.
  gmrFormatText(prices, sizeof prices, UI_TEXT_CHAMP_PRICES, "%d%s", static_cast<int>(p.access), fee);
  gmrFormatText(prizeLine, sizeof prizeLine, UI_TEXT_CHAMP_PRIZES, "%s%s%s", prizes[0], prizes[1], prizes[2]);
  if (!profile || !open) {
    // Follows lockedText: the last track names its special condition until every first place is
    // won. Without a profile that condition counts as unmet.
    const bool last = track == GM_TRACK_COUNT - 1 && !(profile && allFirst(profile));
    vekStrCopy(place, sizeof place, language(last ? UI_TEXT_CHAMP_INFO_LAST_CLOSED : UI_TEXT_CHAMP_INFO_CLOSED));
  } else if (!placed(profile, track)) {
    vekStrCopy(place, sizeof place, language(UI_TEXT_CHAMP_INFO_NO_PLACE));
  } else {
    gmrFormatText(place, sizeof place, UI_TEXT_CHAMP_BEST_PLACE, "%s",
                  language(UI_TEXT_CHAMP_PLACE[profile->tracks[track].bestPlace]));
  }
  gmrStaticPrintf(item(dialog, GM_CLASS_STATIC, UI_CHAMP_TRACK_INFO), "%s\n%s\n%s", prices, prizeLine, place);
}

// Two nulls return to the game's fonts. Only the pointers are stored, so the fonts must outlive
// their use here. Controls already styled are not restyled; the new fonts count from the next text
// or style that is set.
void gmrChampSetFonts(fontFONT* small, fontFONT* large) {
  g_fontsSet = small || large;
  g_small = small;
  g_large = large;
}
