// The creature classes' handlers put into the game's class table, with the
// road cars' and the animated objects'.
// Depends on the game manager's class table.
#include "race/world/creatures/creatures_local.h"

#include "game/gm.h"
#include "race/world/hazards/hazards.h"
#include "race/world/scenery/scenery.h"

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
