// The root screen: the debug console and the loading desktop as items, the
// screen Esc falls back to (the race HUD while a race runs, else the main
// menu); it never closes.
// Depends on the game manager's dialog stack, level and settings, the race
// HUD and the frame (the main menu the installer names to it).
#include "ui/race/ui_race.h"

#include "game/gm.h"
#include "game/settings/gm_layout.h"
#include "ui/frame/ui_frame.h"

// ---- internal functions ----------------------------------------------------

namespace {

// Outside developer mode the desktop shows and the console hides; in it,
// the other way round.
void showDesktop() {
  const int32_t dev = gmcIsDevMode();
  if (gmpADDRESS* con = gmpFindAddress(GM_ADR_CONSOLE, GM_CONSOLE_NUMBER)) gmpEnableAddress(con, dev);
  if (gmpADDRESS* desk = gmpFindAddress(GM_ADR_DESKTOP, GM_DESKTOP_NUMBER)) gmpEnableAddress(desk, !dev);
}

void init(gmpDIALOG* d) {
  if (gmpADDRESS* con = gmpFindAddress(GM_ADR_CONSOLE, GM_CONSOLE_NUMBER)) gmpDlgAddItem(d, con);
  if (gmpADDRESS* desk = gmpFindAddress(GM_ADR_DESKTOP, GM_DESKTOP_NUMBER)) gmpDlgAddItem(d, desk);
  showDesktop();
}

// Esc (back) once the game runs and no map is loading: the race HUD again
// while a race runs, else the main menu.
void back(const INPActionMap* map) {
  const INPAction* cancel = map ? map->GetAction(GM_MENU_CANCEL) : nullptr;
  if (!cancel || !(cancel->flags & INP_AF_ACTIVE)) return;
  if (gmpFindAddress(GM_ADR_STARTUP, 0) || gmpFindAddress(GM_ADR_LOAD, 0)) return;
  if (!gmcIsDevMode()) showDesktop();
  if (gmRaceFlags & GM_RACE_FLAG_RUNNING) {
    gmpClearGMPIdle();
    gmfSetRaceHud(gmpPushDialog(gmrScrRaceHud, 0, GM_PUSH_HUD));
  } else {
    gmrPushMainMenu();
  }
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrScrRoot(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  switch (message) {
    case GMP_INIT_DIALOG:
      if (d) init(d);
      break;
    case GMP_DLG_CLOSE: return 0;
    case GM_MSG_MENU_ACTIONS: back(GM_MSG_MENU_ACTIONS.read(param)); break;
    default: break;
  }
  return gmDefDialogProc(message, sender, param, userData, self);
}
