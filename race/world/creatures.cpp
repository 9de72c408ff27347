// The creature classes' handlers put into the game's class table.
// Depends on the game manager's class table.
#include "race/world/world_local.h"

#include "game/gm.h"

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
