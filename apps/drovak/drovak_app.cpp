// The game program's installer: each module above the game manager puts in
// its own handlers of the game's class table and its own entries of the
// tables of calls up (the interface's, the world's, the cars', the race's
// and the network table's groups), before the start-up registers the
// classes.
// Depends on every layer above the game manager: the cars, the race and its
// world, the interface.
#include "apps/drovak/drovak_app.h"

#include "cars/car.h"
#include "race/race.h"
#include "race/race_net.h"
#include "race/world/water/water.h"
#include "race/world/water/waterfx.h"
#include "race/world/world.h"
#include "ui/texts/ui_texts.h"
#include "ui/ui.h"

// ---- public functions ------------------------------------------------------

void gmInstallProgramClasses() {
  carInstallClasses();
  carNetInstall();
  raceInstall();
  acpInstall();
  ocolInstall();
  stoneInstall();
  worldCreaturesInstall();
  wlodInstall();
  bmngInstall();
  fogInstall();
  waterFxInstall();
  gmrInstall();
  uiTextsInstall();
}
