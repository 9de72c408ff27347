// Internals of the race module, shared by its files only.
#pragma once

#include "game/gm.h"
#include "race/race.h"

// Each part of the module puts its entries into the game's race table.
void _raceTrackServices(gmRACESERVICES& services);  // checkpoints, referee, clock
void _raceSetupServices(gmRACESERVICES& services);  // race choice, racers, finish script

struct scnSCENE;
struct scrpSCRIPT;

// ---- race choice and racers ----

// Tests: the scene the cars are made in (null: the game's).
void _raceSetScene(scnSCENE* scene);
// The prototype of a car type (the interface's car texts give it once they
// exist): "Car1".."Car3" into name (16 bytes).
void _raceCarProtoName(int32_t type, char* name);
// The display name of a car type (16 bytes, from the language table).
void _raceCarTypeName(int32_t type, char* name);

// ---- tracks, championship and opponents ----

// Tests: the faces the opponents' names are looked up in (nulls: the game's).
using raceFACEFIND = pxaPICTURE* (*)(const char* fileName, int32_t copy);
using raceFACEDEFAULT = pxaPICTURE* (*)(int32_t copy);
void _raceSetFaceCalls(raceFACEFIND find, raceFACEDEFAULT fallback);
// "AIlayouts.ini" of the script list, or null.
const scrpSCRIPT* _raceAILayouts();
// The full name of the recorded path "<name>.dat" into the record's path
// file; empty when the name is unsafe or no such file exists.
void _raceFindPathFile(carSETUP* setup, const char* name);
