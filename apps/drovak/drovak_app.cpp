// The game program's installer: the car, world and interface handlers go
// into the game's class table, the race services into the game's race table,
// the cars' synchronisation into the network table and the interface's
// entries into its table, before the start-up registers the classes.
// Depends on every layer above the game manager: the cars, the race and its
// world, the interface.
#include "apps/drovak/drovak_app.h"

#include "cars/car.h"
#include "race/race.h"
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
