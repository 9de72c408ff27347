// The race: the race choice and the racers of a loaded map, the tracks and
// their championship and opponent tables, the checkpoints and gates of a
// map, the referee's race table and the race clock. Depends on the game
// manager (settings, scripts, scene, cameras, focus channels) and the cars
// (their records and set-up); the game manager reaches it only through the
// race services table that raceInstall hands over.
// Errors: calls answer 1/0 (or null) and log the reason.
// Ownership: the module owns the map information, the racer set-up records
// and the race table; callers get copies or pointers valid until the map ends.
// Threads: main thread only.
#pragma once

#include <cstdint>

// Hands the race services to the game manager (before the start-up).
void raceInstall();
