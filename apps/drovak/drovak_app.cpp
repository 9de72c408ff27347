// The game program's installer: the car and world class handlers go into the
// game's class table and the race services into the game's race table,
// before the start-up registers the classes.
// Depends on every layer above the game manager: the cars, the race and its
// world.
#include "apps/drovak/drovak_app.h"

#include "cars/car.h"
#include "race/race.h"
#include "race/world/world.h"

// ---- public functions ------------------------------------------------------

void gmInstallProgramClasses() {
  carInstallClasses();
  raceInstall();
  acpInstall();
}
