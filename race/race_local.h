// Internals of the race module, shared by its files only.
#pragma once

#include "game/gm.h"
#include "race/race.h"

// Each part of the module puts its entries into the game's race table.
void _raceTrackServices(gmRACESERVICES& services);  // checkpoints, referee, clock
void _raceSetupServices(gmRACESERVICES& services);  // race choice, racers, finish script
