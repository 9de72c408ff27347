// The calls the menu screens share.
// Depends on the message framework, the game's input layouts, music and
// scene loading.
#include "ui/menus/ui_menus.h"

#include "core/framework/vek.h"
#include "game/gm.h"
#include "game/input/gm_input.h"

// ---- public functions ------------------------------------------------------

int32_t gmrMenusLoadRace(const char* map, const char* entry) {
  gmpCloseDialogs(0);
  gmcApplyInput(GM_INPUT_RACE);
  gmsMPStop();
  if (gmfLoadScene(map, entry)) return 1;
  vekError("Menus: the map \"%s\" does not load at \"%s\"", map ? map : "", entry ? entry : "");
  return 0;
}
