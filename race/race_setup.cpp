// The race set-up of a loaded map.
#include "race/race_local.h"

// ---- public functions ------------------------------------------------------

void _raceSetupServices(gmRACESERVICES&) {}
