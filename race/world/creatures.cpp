// The creature classes' handlers put into the game's class table, and the
// settings reader the creatures share.
// Depends on the game manager's class table and the settings stores.
#include "race/world/world_local.h"

#include "core/framework/vekcfg.h"
#include "game/gm.h"

// ---- internal functions shared by the world's sources -----------------------

int32_t _worldCfgInt(intptr_t store, const char* section, const char* key, int32_t* out) {
  vekCFGSECTION* found = vekCfgFindSection(store, section);
  if (!found || !vekCfgFindValue(found, key, 0)) return 0;
  return vekCfgGetInt(store, section, key, out) ? 1 : 0;
}

// ---- public functions ------------------------------------------------------

void worldCreaturesInstall() {
  gmSetClassProc(VULT_CLASS_ID, vultureHandlerCB);
  peopleInstall();
  gullInstall();
  crabInstall();
  spiderInstall();
  // The dogs and the guards.
  dogInstall();
  guardInstall();
  // The road cars.
  roadcarInstall();
  // The animated scene objects and the glints.
  animInstall();
}
