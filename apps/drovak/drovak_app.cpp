// The game program's hook for the layers above the game manager: the car and
// world class handlers go into the game's class table, and the race services
// into the game's race table, before the start-up registers the classes.
// Built into the program only (the game's tests run without it).
#include "cars/car.h"
#include "game/gm.h"
#include "race/race.h"
#include "race/world/world.h"

void gmInstallProgramClasses() {
  carInstallClasses();
  raceInstall();
  acpInstall();
}
