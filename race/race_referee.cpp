// The referee's race table.
#include "race/race_local.h"

// ---- public functions ------------------------------------------------------

void _raceTrackServices(gmRACESERVICES&) {}
