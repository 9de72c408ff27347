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

#include "core/r3dtypes.h"

#include <cstdint>

// Hands the race services to the game manager (before the start-up).
void raceInstall();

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

// Messages of the race beyond the game's.
constexpr uint32_t GM_LAP_DONE = 602;    // broadcast; parameter: the car's scene object
constexpr uint32_t GM_ACP_PASSED = 605;  // to 'A_CP' 0: a local player passed a checkpoint
constexpr uint32_t GM_ACP_MISSED = 606;  // to 'A_CP' 0: a local player drove past the next checkpoint
constexpr uint32_t GM_ADR_ACP = 'A_CP';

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

// ---- race clock ----------------------------------------------------------------
// One race clock for every machine. The host and local races run it on the
// frame time; a network client follows the host's clock through a ring of
// time-stamped snapshots.

constexpr int32_t NET_SNAP_RING_SIZE = 50;
constexpr int32_t NET_SNAP_HEADER = 5;   // float clock, then a flags byte
constexpr uint32_t NET_SNAP_IDLE = 0x1;  // the object rests: the ring starts again
constexpr float NET_LAG_LIMIT = 0.5f;
constexpr float NET_CLOCK_LAG_LIMIT = 60.0f;

// Snapshots {clock, flags, state} oldest first, played back on a clock of
// its own.
struct netSNAPRING {
  int32_t newData;  // a snapshot arrived this frame
  float clock;      // the playback clock
  uint32_t newestFlags;
  int32_t count;  // 0..NET_SNAP_RING_SIZE
  int32_t itemSize;
  int32_t receivedSize;  // an item on the wire without a decoder
  uint8_t* items;        // NET_SNAP_RING_SIZE x itemSize
  int32_t depth;         // playback this many snapshots behind the newest
  float offset;
};

int32_t netSnapRingCreate(netSNAPRING* ring, int32_t itemSize, int32_t receivedSize, int32_t depth, float offset);
void netSnapRingFree(netSNAPRING* ring);
const uint8_t* netSnapRingItem(const netSNAPRING* ring, int32_t i);  // null out of range
const uint8_t* netSnapRingPayload(const netSNAPRING* ring, int32_t i);
float netSnapRingTime(const netSNAPRING* ring, int32_t i);  // 0 out of range
float netSnapRingFraction(const netSNAPRING* ring, int32_t i, float time);
// Takes an item of itemSize bytes; stale and out-of-order ones are dropped (0).
int32_t netSnapRingPush(netSNAPRING* ring, const uint8_t* item);
// Moves the playback clock; the step taken. A negative limit is NET_LAG_LIMIT.
float netSnapRingFollow(netSNAPRING* ring, float dt, float lagLimit);
int32_t netSnapRingFind(const netSNAPRING* ring, float time);
int32_t netSnapRingFindInterval(const netSNAPRING* ring, int32_t* index);

int32_t netAnimClockStart();
void netAnimClockStop();
void netAnimClockReset();
// A packet from the host: a size byte, then the 4-byte clock.
void netAnimClockReceive(const uint8_t* packet);
void netAnimClockUpdate(float dt);
float netAnimClockGet();
int32_t netAnimClockIsRunning();
