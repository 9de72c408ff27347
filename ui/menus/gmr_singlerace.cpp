// The single-race and time-trial screens: their decoration, the shared page
// table, the buttons, the check of the race choice and the race's start.
// Depends on the race choice and the profiles, the map loader, the input
// modes and the music, the menu frame, the message box and the pages.
#include "ui/menus/ui_singlerace.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "game/gm.h"
#include "game/input/gm_input.h"
#include "ui/controls/ui_controls.h"
#include "ui/frame/ui_frame.h"
#include "ui/menus/ui_mapinfo.h"
#include "ui/menus/ui_menus.h"
#include "ui/menus/ui_stats.h"
#include "ui/sound/ui_sound.h"

#include <cstdint>

// ---- state -----------------------------------------------------------------

namespace {

constexpr gmrPAGEPROC kPages[UI_RACE_TABS] = {gmrPageRaceSetup, gmrPageMapInfo, gmrPageStatistics};
constexpr int32_t kTabCaptions[UI_RACE_TABS] = {UI_TEXT_TAB_RACE_SETUP, UI_TEXT_TAB_MAP_INFO,
                                                UI_TEXT_TAB_STATISTICS};
// The music as the race's start leaves it: the default style, stopped.

// One of the two screens is open at a time; they share the page table.
gmrPAGES g_pages{kPages, UI_RACE_TABS, UI_RACE_TAB_SETUP, 0};
// The page stored before the check of the choice, shown again when the
// choice is refused.
int32_t g_checkedPage = 0;

// ---- internal functions ----------------------------------------------------

bool isTab(int32_t id) { return id >= UI_RACE_TAB_SETUP && id < UI_RACE_TAB_SETUP + UI_RACE_TABS; }

int32_t init(gmpDIALOG* d, bool timeTrial, vekPtrInt userData, gmpADDRESS* self) {
  if (!d) return 0;
  // A control not made leaves the screen without it; a page not made
  // refuses the screen.
  gmrScreenHeader(d, timeTrial ? UI_TEXT_TIME_TRIAL : UI_TEXT_SINGLE_RACE, UI_RACE_HEADER,
                  UI_DEFAULT_ACTION_CAPTION, UI_RACE_ACTION, UI_TEXT_MAIN_MENU_TITLE, UI_RACE_BACK);
  for (int32_t i = 0; i < UI_RACE_TABS; ++i)
    gmrAddMenuButton(d, i, kTabCaptions[i], UI_RACE_TAB_SETUP + i, 1, 0, 1);
  gmrAddMenuButton(d, UI_RACE_CAR_SETUP_SLOT, UI_TEXT_CAR_SETUP, UI_RACE_CAR_SETUP, 1, 0, 0);
  if (timeTrial) gmSetGameMode(GM_MODE_OWN_GHOST);
  else if (gmPlayerGetCurrent()) gmSetGameMode(GM_MODE_SINGLE);
  g_pages = gmrPAGES{kPages, UI_RACE_TABS, UI_RACE_TAB_SETUP, 0};
  g_checkedPage = 0;
  return gmrPagesProc(&g_pages, GMP_INIT_DIALOG, nullptr, 0, userData, self);
}

// The page's choice is stored; the race starts after the screen's fade-out,
// or the refusal shows and the page comes back once the box has closed.
void check(gmpDIALOG* d, vekPtrInt userData, gmpADDRESS* self) {
  g_checkedPage = g_pages.current;
  gmrPagesProc(&g_pages, GMP_TERM_DIALOG, nullptr, 0, userData, self);
  if (gmfVerifyRace()) {
    gmrFadeThen(d, UI_FADE_TIME, GMR_FADE_OUT, GMR_ACTION);
    return;
  }
  if (!gmrMessageBox(d, UI_TEXT_RACE_REFUSED, UI_TEXT_OK, 0, UI_RACE_REFUSED_RESULT))
    gmrPagesProc(&g_pages, GMR_SWITCH_PAGE, nullptr, g_checkedPage, userData, self);
}

void setGhostMode(uint32_t flag, int32_t mode) {
  gmRaceFlags = (gmRaceFlags & ~GM_RACE_FLAG_GHOSTS) | flag;
  gmSetGameMode(mode);
}

// Every screen closes, so nothing of the dialog is used after the close.
void startRace(bool timeTrial) {
  g_pages.current = 0;
  char map[GM_TRACK_NAME_MAX] = "";
  const int32_t track = gmGetCurTrack();
  gmGetTrackInfo(track, nullptr, map, nullptr, nullptr, nullptr);
  if (timeTrial) {
    int32_t ghosts = 0;
    if (!vekCfgGetInt(VEKCFG_APP, UI_SETTING_GHOST_SECTION, UI_SETTING_GHOST_MODE, &ghosts)) ghosts = 0;
    if (ghosts == 1) setGhostMode(GM_RACE_FLAG_GHOST_MULTI, GM_MODE_GHOSTS);
    else setGhostMode(GM_RACE_FLAG_GHOST_OWN, GM_MODE_OWN_GHOST);
  } else if (gmPLAYER* profile = gmPlayerGetCurrent()) {
    profile->lastLaps = gmGetNLaps();
    gmrProfileStoreRaceChoice();
  }
  gmrMenusLoadRace(map, UI_RACE_ENTRY);
}

int32_t raceScreen(bool timeTrial, uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                   gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  switch (message) {
    case GMP_INIT_DIALOG: return init(d, timeTrial, userData, self);
    case GMP_TERM_DIALOG:
      if (isTab(g_pages.current)) gmrPagesProc(&g_pages, message, sender, param, userData, self);
      gmrMainMenuResetShow();
      return 1;
    case GMP_NOTIFY:
      if (gmrRaceOnButton(d, sender, param)) return 1;
      break;
    case GMR_SWITCH_PAGE:
      if (static_cast<int32_t>(param) == UI_RACE_SWITCH_START) {
        check(d, userData, self);
        return 1;
      }
      gmrPagesProc(&g_pages, message, sender, param, userData, self);
      return 1;
    case GMR_MSGBOX_RESULT:
      if (!isTab(g_pages.current) && isTab(g_checkedPage))
        gmrPagesProc(&g_pages, GMR_SWITCH_PAGE, nullptr, g_checkedPage, userData, self);
      return 1;
    case GMR_ACTION: startRace(timeTrial); return 1;
    case GMR_OPEN_SCREEN: gmrPushScreen(GMR_OPEN_SCREEN.read(param)); return 1;
    case GMR_CLOSE_SCREEN: gmpPopDialog(d, 1, 1, 1); return 0;
    case GMR_UPDATE_ACTION: gmrScrUpdateActionButton(d); return 1;
    default: break;
  }
  gmrPagesProc(&g_pages, message, sender, param, userData, self);
  return 1;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrScrSingleRace(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                         gmpADDRESS* self) {
  return raceScreen(false, message, sender, param, userData, self);
}

int32_t gmrScrTimeTrial(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                        gmpADDRESS* self) {
  return raceScreen(true, message, sender, param, userData, self);
}

int32_t gmrRaceCurrentPage() { return g_pages.current; }

int32_t gmrRaceOnButton(gmpDIALOG* dialog, gmpADDRESS* sender, vekPtrInt param) {
  (void)param;
  if (!dialog || !sender || sender->classId != GM_CLASS_BUTTON) return 0;
  const auto id = static_cast<int32_t>(sender->number);
  switch (id) {
    case UI_RACE_ACTION:
      if (gmrFadeThen(dialog, UI_RACE_START_FADE, GMR_PAGE_FADE_OUT, {GMR_SWITCH_PAGE, UI_RACE_SWITCH_START}))
        play(UI_RACE_START_SOUND, UI_RACE_ACTION);
      return 1;
    case UI_RACE_BACK: gmrFadeThen(dialog, UI_FADE_TIME, GMR_FADE_OUT, GMR_CLOSE_SCREEN); return 1;
    case UI_RACE_CAR_SETUP: gmrOpenAfterFade(dialog, gmrScrSetupCar); return 1;
    default: break;
  }
  if (!isTab(id)) return 0;
  // The tab already shown, or none while the choice is checked: nothing.
  if (id != g_pages.current && isTab(g_pages.current))
    gmrFadeThen(dialog, UI_FADE_TIME, GMR_PAGE_FADE_OUT, {GMR_SWITCH_PAGE, id});
  return 1;
}
