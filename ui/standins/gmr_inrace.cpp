// The in-race menu's stand-in: an empty overlay that Esc closes again,
// resuming the race; this file goes when the in-race menu lands.
// Depends on the message framework and the game's pause.
#include "ui/race/ui_inrace.h"

#include "game/gm.h"
#include "game/settings/gm_layout.h"

// ---- public functions ------------------------------------------------------

int32_t gmrScrInRaceMenu(uint32_t message, gmpADDRESS*, vekPtrInt param, vekPtrInt, gmpADDRESS*) {
  if (message != GM_MSG_MENU_ACTIONS) return 1;
  const INPActionMap* map = GM_MSG_MENU_ACTIONS.read(param);
  const INPAction* cancel = map ? map->GetAction(GM_MENU_CANCEL) : nullptr;
  if (!cancel || !(cancel->flags & INP_AF_ACTIVE)) return 1;
  gmpPopDialog(gmpGetTopDialog(), 1, 1, 1);
  gmBroadcastPause(0, GM_PAUSE_OVERLAY);
  return 0;
}
