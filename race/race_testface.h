// Test face of the race: calls that only tests (tests/, testing/, bench/,
// fuzz/) make, to put a scene and face calls of their own in and read its state. They are defined in the module's
// sources because they reach its statics; product code never includes this file (scripts/check-includes.sh keeps
// it so).
#pragma once

#include "race/race_local.h"

// The scene the cars are made in (null: the game's).
void _raceSetScene(scnSCENE* scene);
// The face picture calls replaced.
void _raceSetFaceCalls(raceFACEFIND find, raceFACEDEFAULT fallback);
int32_t _raceDebugDrawOn();
float _raceLagTime();                 // the split-screen lag time gathered so far
const netSNAPRING* _raceClockRing();  // the client's ring of host clocks
