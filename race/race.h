// The race: the race choice and the racers of a loaded map, the tracks and
// their championship and opponent tables, the checkpoints and gates of a
// map and the referee's race table. The race clock, the statistics of a
// network race and the replication of the world's objects have their own
// face (race/race_net.h).
// Depends on the game manager (settings, scripts, scene, cameras, focus
// channels) and the cars (their records and set-up); the game manager
// reaches it only through the handler of 'RACE' and the race services table
// that raceInstall hands over.
// Errors: calls answer 1/0 (or null) and log the reason.
// Ownership: the module owns the map information, the racer set-up records
// and the race table; callers get copies or pointers valid until the map ends.
// Threads: main thread only.
#pragma once

#include "core/r3dtypes.h"
#include "race/race_trackmaps.h"  // the mini-maps' constants

#include <cstdint>

// Hands the handler of 'RACE', the race services and the replication's
// entries of the network table to the game manager (before the start-up).
void raceInstall();

struct carSETUP;
struct modOBJECT;
struct scnINSTANCE;
struct txmTEXTURE;

// ---- race choice and racers ----
// The game mode, lap count, track, car and opponent level live with the game
// manager (game/gm.h); here are the split-screen players' choices, the car
// markers of a loaded map and the racers built from them: one set-up record
// per racer, kept until the map ends, which each car points at.
//
// The gm... calls here and below keep the game's prefix because the game, the
// interface and the scripts call them by that name; they read and write the
// race's own state (the split-screen choice, the racer records, the track
// and opponent tables), so they live with it: the game layer sits below the
// race and could not reach that state without calling up.

constexpr int32_t RACE_MAX_RACERS = 6;

// The ten car and upgrade keys of the settings section "TwoPlayers" copied
// in or out of the split-screen choice; 1.
int32_t gmTwoPlayersRead();
int32_t gmTwoPlayersWrite();
// Split-screen player 0 or 1: car type 0..2; upgrade kind 0 boost,
// 1 resonator, 2 tires, 3 skin, level 0..3. Setters answer 0 for bad
// arguments, getters 0.
int32_t gmSetTwoPlayersCar(int32_t player, int32_t type);
int32_t gmGetTwoPlayersCar(int32_t player);
int32_t gmSetTwoPlayersUpgrade(int32_t player, int32_t kind, int32_t level);
int32_t gmGetTwoPlayersUpgrade(int32_t player, int32_t kind);
// The split-screen end: lagType (0 without an out value), with fixedNLaps
// (type 2) or lagMetre (any other type) in *value. The setter writes the
// value and then lagType (2, or 1 for any other type); 1.
int32_t gmGetTwoPlayersLag(int32_t* value);
int32_t gmSetTwoPlayersLag(int32_t type, int32_t value);

// The map walker of the car markers ('INST' nodes of class '$CAR', folders
// walked): each is detached into the racer node list; the one named "Player"
// gives the start pose. A seventh fails the walk (0).
int32_t gmCollectRacerNode(modOBJECT* node, uint32_t message, intptr_t parameter);
// Destroys the collected markers still held and empties the list.
void gmFreeRacerNodes();
// The set-up of the loaded map for its race (message 608): cameras, racers,
// their records, the cars and the players' focus. 1, or 0 with the reason
// logged.
int32_t _gmSetupMap();
// Fills one racer's record from the profile, the opponent tables, the lobby
// or the split-screen choice; kind, number and racer index are set before.
int32_t gmFillRacerSetup(carSETUP* setup);
// Whether local player n's car exists and has finished (race state 2).
int32_t gmIsPlayerFinished(int32_t player);
// On a lap done: once the local players have finished, runs the map's
// "LevelFinish" (or "ChampionshipWin") scene script. 1 when it ran.
int32_t gmRunFinishScript(scnINSTANCE* car);
// Split screen: the tuning's field of view and aspect for every viewport camera.
void gmSetupSplitCamera();
// The racers of the map: count and record i (null outside).
int32_t raceGetRacerCount();
carSETUP* raceGetRacer(int32_t index);
// The start pose of a player's car without a marker.
void raceGetStartPose(float position[3], float direction[3]);

// ---- tracks, championship and opponents ----
// The ten tracks' opponent tables of "AIlayouts.ini", the recorded paths and
// ghosts of the racers, the mini-map tables and the money format. Track
// index 0..9; other indices answer 0 (or null). Path and face names from the
// scripts must stay inside their data folders.

#define RACE_PATH_CAR_PROFILES "CarProfilesPath"  // recorded paths "<name>.dat"
#define RACE_PATH_GHOSTS "GhostPath"              // ghosts "<sub>/Track<t>_Car<c>.scg"
constexpr int32_t RACE_AI_PLAYERS = 7;            // AIPlayer1..7

// Whether AI number n (1..5) takes part in a race of the mode on the track.
int32_t gmIsAIInRace(int32_t track, int32_t number, int32_t mode);
// An AI racer's record for its number: 1, or 0 for a missing key or AI player.
int32_t gmReadAIOpponent(int32_t track, carSETUP* setup);
// A demo racer's record for its number: 1 or 0.
int32_t gmReadDemoOpponent(int32_t track, carSETUP* setup);
// Name, skin, car type and face of AI player 1..7: 1 or 0.
int32_t gmReadAIPlayer(int32_t player, carSETUP* setup);
// The recorded path of local player 0 or 1, of a network racer, the ghost
// file: 1 or 0 for a missing key (a path file not found is empty, still 1).
int32_t gmGetPlayerPathFile(int32_t track, carSETUP* setup, int32_t player);
int32_t gmGetNetPathFile(int32_t track, carSETUP* setup);
int32_t gmGetGhostFile(int32_t track, carSETUP* setup);
// The track's mini-map texture (race/race_trackmaps.h names it; null when it
// does not load) and its three calibration points: world (x, z) and map (u, v), six
// floats each; outputs may be null.
txmTEXTURE* gmLoadTrackMap(int32_t track, float* worldPoints, float* mapPoints);
// The mark (u, v) of checkpoint 0..7 on the mini-map; (0, 0) beyond the last.
int32_t gmGetTrackMapCheckpoint(int32_t track, int32_t checkpoint, float* uv);
// Money with the user's currency (setting "Currency"), groups of three; a
// double keeps every 32-bit amount exact.
int32_t gmFormatMoney(double amount, char* buffer, int32_t size);
// The euro's byte in the texts (the Cyrillic code page's): fonts draw it there.
constexpr char GM_EURO_SIGN = '\x88';
// Currency kind 0 dollar, 1 euro (GM_EURO_SIGN); group width and decimals
// 0..15. 1, or 0 for bad arguments. NaN counts as 0; the integer part is
// clamped to the 64-bit range.
int32_t gmFormatNumber(double value, int32_t currency, int32_t groupWidth, int32_t decimals, char* buffer,
                       int32_t size);

struct modOBJECT;
struct scnINSTANCE;
struct gmCAMERA;
struct raceCAR_INFO;

// ---- checkpoints and guidance ----------------------------------------------
// The map's "Checkpoints" folder: markers "cp_1".."cp_8" (the first is the
// start line) and below each its gate markers "cp_<n>_1".."cp_<n>_32". A
// chain of gate boxes runs from marker to marker round the lap; every race
// distance is measured along it. Keys of a marker (or of the folder, for all
// of them): "width", "height", "expand".

constexpr int32_t RACE_MAX_CHECKPOINTS = 8;
constexpr int32_t RACE_MAX_GATES = 32;  // per checkpoint
constexpr float RACE_GATE_WIDTH = 2.0f;
constexpr float RACE_GATE_HEIGHT = 1.0f;
constexpr float RACE_GATE_EXPAND = 0.1f;

// One box from a marker to the next.
struct raceGATE {
  r3dV start;       // the marker where the gate begins
  r3dV direction;   // unit, towards the next marker
  r3dV vertical;    // up made perpendicular to the direction, times 2 x height
  r3dV lateral;     // direction x vertical, times 2 x width
  float length;     // marker to marker
  float expand;     // reach before the start and beyond the end
  float startDist;  // from the start line along the chain
  float lateralSq;
  float verticalSq;
};

struct raceCHECKPOINT {
  raceGATE gates[RACE_MAX_GATES];
  r3dV position;  // its marker
  float dist;     // from the start line
  int32_t nGates;
};

// The guidance of one viewport player: the cockpit's arrow, progress bar
// and wrong-way sign.
struct raceGUIDE {
  float turnRate;  // degrees a second
  float rate;      // progress a second
  int32_t snapRequest;
  int32_t snapMode;  // ten times faster until the arrow is within 1 degree
  float blinkTimer;  // the arrow hides above 0.25
  float arrowAngle;  // [-180, 180)
  float targetAngle;
  float alpha;
  float progress;  // 1 just after a checkpoint, 0 at the next
  float targetProgress;
  float wrongWayTime;  // 0..12 seconds facing against the track
};

// Reads the checkpoints below the map's root. 0 for too many checkpoints or
// gates, or when the last map's information was not cleared (then it is);
// a map without the folder or with one checkpoint has no race information
// and still answers 1.
int32_t raceMapInfoInit(modOBJECT* root);
void raceMapInfoClear();
int32_t raceMapInfoReset();  // clears; 1
int32_t raceIsMapInfoValid();
int32_t raceGetNCheckpoints();  // 0 without race information
float raceGetTrackLength();     // the lap length in metres
// Position and distance from the start line of checkpoint i; either output
// may be null. 0 without race information or for a bad index.
int32_t raceGetCheckpoint(int32_t i, r3dV* position, float* dist);
int32_t raceGetNGates(int32_t i);  // 0 for a bad index
const raceGATE* raceGetGate(int32_t i, int32_t j);
// Whether the entry's car lies in the gate box, and its fraction along it.
int32_t raceGateTest(const raceCAR_INFO* entry, const raceGATE* gate, float* fraction);
// Sets the entry's location fields (locState, locCheckpoint, locGate, locFraction).
void raceLocate(raceCAR_INFO* entry);

// Guidance of viewport player 0 or 1 (other numbers answer 0).
int32_t raceGuideReset(int32_t player);
void raceGuideSnap(int32_t player);  // after the player passed a checkpoint
// One frame; a null entry (the car is not racing) resets instead. 0 when
// the player has no viewport camera.
int32_t raceGuideUpdate(int32_t player, const raceCAR_INFO* entry, float dt);
// The arrow angle (degrees), an unused value (0), the progress, the alpha
// and whether the arrow shows; any output may be null.
int32_t raceGuideGet(int32_t player, float* angle, float* second, float* progress, float* alpha, int32_t* visible);

// Developer mode: the key sequence "stat" toggles the gate drawing.
void raceRegisterDebugSwitch();
void raceToggleDebugDraw(const char* text);
void raceDebugDraw(gmCAMERA* camera);

// ---- race table and referee --------------------------------------------------
// One entry per car of the map, kept sorted by place. The referee updates
// them on every frame of 'RACE' 0: checkpoints, laps, finish, progress,
// speeds, gaps and places, and feeds the cockpit. Without race information
// it does nothing and every query answers as for a car not in the race.

constexpr int32_t RACE_MAX_CARS = 6;
constexpr float RACE_NO_TIME = 2000000.0f;  // a best lap not yet driven; no smallest distance

constexpr int32_t RACE_WAITING = 0, RACE_RACING = 1, RACE_FINISHED = 2;

// One race entry.
struct raceCAR_INFO {
  scnINSTANCE* car;
  int32_t state;  // RACE_WAITING, RACE_RACING, RACE_FINISHED
  int32_t lap;    // 0 before the start line, nLaps + 1 once finished
  float distInLap;
  float avgSpeed;  // m/s
  float raceTime;
  float lapTime;
  float gap;       // seconds to local player 0 (positive: ahead)
  float raceDist;  // relative to local player 0
  int32_t place;
  int32_t finishPlace;  // -1 until finished
  float bestLap;        // RACE_NO_TIME until the first lap is complete
  float smoothDist;
  int32_t resetDist;  // the next race distance is taken without smoothing
  int32_t locState;   // 0 in no gate, 1 in a gate of its own segment, 2 of another
  int32_t locCheckpoint;
  int32_t locGate;
  float locFraction;
  int32_t forward;  // location state 2: behind its next checkpoint
  int32_t nextCheckpoint;
  float distAlong;   // left to the next checkpoint along the track
  float distToNext;  // straight to the next checkpoint's marker
  float minDistToNext;
  int32_t missedSent;
  int32_t netReported;
};

// Builds the table from the '$CAR' objects in address order. 0 (and an empty
// table) for a seventh car; 1 without race information (empty table).
int32_t raceInitTable();
void raceTermTable();
void raceStart();  // the start time is the race clock now
int32_t raceUpdate(float dt);
// The whole table in place order; count may be null.
const raceCAR_INFO* raceGetTable(int32_t* count);
raceCAR_INFO* raceFindEntry(scnINSTANCE* car);
int32_t raceGetEntry(scnINSTANCE* car, raceCAR_INFO* out);
// Any output may be null; the race distance is 0 before the first lap.
int32_t raceGetCarInfo(scnINSTANCE* car, int32_t* place, float* raceDistance, float* lapTime, float* bestLap,
                       int32_t* lap);
int32_t raceGetLastCheckpoint(scnINSTANCE* car);  // -1 when not in the race
int32_t raceGetRaceFraction(scnINSTANCE* car, float* out);
float raceGetLagBalance();  // -1..1, split screen: player 0 ahead is positive
float raceGetAvgSpeedKmh(scnINSTANCE* car);
void raceSetResetFlag(scnINSTANCE* car);
void raceSetLap(scnINSTANCE* car, int32_t lap);
int32_t raceSetBestLap(scnINSTANCE* car, float time);
float raceDistance(int32_t lap, float distInLap);
float raceDistInLap(int32_t lap, float raceDistance);
// Whether race texts are posted for this car in the current game mode.
int32_t gmIsCarMsgShown(scnINSTANCE* car, int32_t forAI, int32_t forPlayer);
