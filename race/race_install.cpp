// Gathers the entries of the race's parts into one race services table and
// hands it to the game manager.
// Depends on the game manager's race table.
#include "race/race_local.h"

// ---- public functions ------------------------------------------------------

void raceInstall() {
  gmRACESERVICES services{};
  _raceTrackServices(services);
  _raceSetupServices(services);
  gmSetRaceServices(services);
}
