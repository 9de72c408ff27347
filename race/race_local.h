// Internals of the race module, shared by its files only.
#pragma once

#include "game/gm.h"
#include "game/gm_tables.h"
#include "race/race.h"
#include "race/race_net.h"

// The referee's entries of the game's race table: the table built again,
// the clock, the cars' queries.
void _raceTrackServices(gmRACESERVICES& services);

struct modOBJECT;
struct scnSCENE;
struct scrpSCRIPT;

// ---- the race address ----
// The race's steps of 'RACE' 0 (race_install.cpp) kept by the other parts:
// the start pose back to the origin, the racers and their set-up records
// cleared, the car markers of a map's level model collected (0 fails the
// map), both players' guidance reset.
void _raceResetStartPose();
void _raceClearRacers();
int32_t _raceCollectRacers(modOBJECT* staticModel);
void _raceResetGuides();

// ---- race choice and racers ----

// The prototype of a car type (the interface's car texts give it once they
// exist): "Car1".."Car3" into name (16 bytes).
void _raceCarProtoName(int32_t type, char* name);
// The display name of a car type (16 bytes, from the language table).
void _raceCarTypeName(int32_t type, char* name);

// ---- tracks, championship and opponents ----

// The faces the opponents' names are looked up in (the test face's calls can
// replace the game's).
using raceFACEFIND = pxaPICTURE* (*)(const char* fileName, int32_t copy);
using raceFACEDEFAULT = pxaPICTURE* (*)(int32_t copy);
// "AIlayouts.ini" of the script list, or null.
const scrpSCRIPT* _raceAILayouts();
// The full name of the recorded path "<name>.dat" into the record's path
// file; empty when the name is unsafe or no such file exists.
void _raceFindPathFile(carSETUP* setup, const char* name);

struct r3dCamera;

// ---- checkpoints and guidance ----------------------------------------------

// Where a car is and where it looks: its scene object's placement.
r3dV _raceCarPos(const scnINSTANCE* car);
r3dV _raceCarForward(const scnINSTANCE* car);
// The gate test on a point.
int32_t _raceGateTestPoint(const raceGATE* gate, const r3dV* point, float* fraction);
// One frame of a player's guidance with the camera's forward axis; answers
// whether the car goes the wrong way.
int32_t _raceGuideStep(raceGUIDE* guide, const r3dV* forward, const raceCAR_INFO* entry, float dt);
raceGUIDE* _raceGuide(int32_t player);  // null for another player
// A float's value as "%f" prints it (six decimals, the exact value rounded
// half to even, "-" for any negative sign) at `out`, which has room for 32
// characters; the end written, or null (nothing written) for a value not a
// finite number below 2^43 in size, which the caller leaves to the formatter.
char* _raceWriteFixed(char* out, float value);

// ---- race table and referee --------------------------------------------------

constexpr float RACE_PASS_RADIUS = 1.6f;
constexpr float RACE_PASS_RADIUS_AI = 2.88f;
constexpr float RACE_CHECKPOINT_BOOST = 10.0f;
constexpr float RACE_START_SPEED = 7.0f;  // m/s, before the average means something
constexpr float RACE_LAG_END_TIME = 7.5f;
constexpr int32_t RACE_MSG_LINE_DIST = 8;  // message console lines of the referee
constexpr int32_t RACE_MSG_LINE_LAG = 9;
// Texts and cockpit messages.
constexpr int32_t RACE_CHAT_EVENT = 1;
constexpr float RACE_COCKPIT_SHOW_TIME = 2.0f;

// The progress of an entry along the gates (also used by raceSetLap).
void _raceUpdateProgress(raceCAR_INFO* entry, float dt);
// The table's order: finished before racing before waiting; finished ones
// by race time (mode 10: by their last place), the others by distance.
bool _raceEntryBefore(const raceCAR_INFO& a, const raceCAR_INFO& b, int32_t mode);
// The table itself, for the statistics that rebuild it on a client.
raceCAR_INFO* _raceEntries(int32_t* count);

// ---- race statistics over the network ----------------------------------------

// Forgets the last statistics item taken (a table built or ended).
void _raceStatReset();
