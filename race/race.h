// The race: the race choice and the racers of a loaded map, the tracks and
// their championship and opponent tables, the checkpoints and gates of a
// map, the referee's race table, the race clock, the race statistics of a
// network race and the replication of the world's objects. Depends on the
// game manager (settings, scripts, scene, cameras, focus channels, the
// network table) and the cars (their records and set-up); the game manager
// reaches it only through the handler of 'RACE', the race services table
// that raceInstall hands over and the replication's network table entries.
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
struct gmSERVERITEM;
struct gmnRECV_REC;
struct modOBJECT;
struct netANIMDESC;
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

// ---- race clock ----------------------------------------------------------------
// One race clock for every machine. The host and local races run it on the
// frame time; a network client follows the host's clock through a ring of
// time-stamped snapshots.
// The net... prefix names the network race, not the network services: the
// clock runs in every race (a local race starts it too) and reads the game
// mode, and the snapshot ring plays back the host's replicated world objects;
// both belong to the race's world, which the network services only carry.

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

// A network race registers 'GSYS' with the packet server at the clock's
// rate of the bandwidth level, and the host sends its clock to the clients
// each frame as the item of 'GSYS' (not guaranteed).
constexpr int32_t NET_CLOCK_BYTES = 4;  // the item: the host's clock, f32
int32_t netAnimClockStart();
void netAnimClockStop();
void netAnimClockReset();
// A packet-server item to 'GSYS' (GM_SERVER_PACKET) on a network client:
// taken only when netAnimClockDecode takes it from the session's host.
void netAnimClockReceive(const gmSERVERITEM* item);
void netAnimClockUpdate(float dt);
float netAnimClockGet();
int32_t netAnimClockIsRunning();
// The clock's item: NET_CLOCK_BYTES written; read back only from the host,
// of exactly that size and finite (1; else 0, nothing written).
void netAnimClockEncode(float clock, uint8_t* out);
int32_t netAnimClockDecode(const uint8_t* data, int32_t size, int32_t fromHost, float* clock);
// The clock's send rate at a bandwidth level 0..4 (the nearest outside).
int32_t netAnimClockRate(int32_t bpsLevel);

// ---- race statistics over the network ------------------------------------------
// In a network race the host referees for everyone: each frame it packs its
// sorted table into a statistics item of 'RACE' for the packet server, and a
// client rebuilds its table from the latest item it took (only from the
// session's host, only naming the race's cars). A car's own machine reports
// its lap, state and distance in the race information of its state messages,
// which the host takes for the remote cars instead of refereeing them.

constexpr int32_t RACE_STAT_RECORDS = 6;                                // at most, one per car
constexpr int32_t RACE_STAT_SHORT = 3;                                  // bytes of a record without times
constexpr int32_t RACE_STAT_LONG = 11;                                  // with them, once a car has finished
constexpr int32_t RACE_STAT_SIZE = RACE_STAT_RECORDS * RACE_STAT_LONG;  // 66
constexpr float RACE_STAT_GAP = 600.0f;                                 // gaps are sent within +-600 s
constexpr int32_t RACE_STAT_ADDRESSES = 8;                              // a car's address number 0..7 fits
// Record kinds: the first record and the others while nobody has finished
// (read alike), and every record with times from the first finish on.
constexpr int32_t RACE_STAT_OTHER = 0, RACE_STAT_FIRST = 1, RACE_STAT_TIMES = 2;

// One machine's statistics item: the records, the read/write position and
// the bytes used.
struct raceSTAT_PACKET {
  int32_t count;
  int32_t position;
  int32_t size;
  uint8_t data[RACE_STAT_SIZE];
};

// A record as read.
struct raceSTAT_RECORD {
  int32_t address;  // the car's '$CAR' address number
  int32_t state;    // RACE_WAITING, RACE_RACING, RACE_FINISHED
  int32_t kind;
  float gap;
  float raceTime;
  float avgSpeed;
};

void raceStatClear(raceSTAT_PACKET* packet);
// Appends an entry's record (raceTime and avgSpeed only for RACE_STAT_TIMES):
// 1, or 0 and nothing written for a full packet, a kind, state or address
// outside its field, or times that are not finite.
int32_t raceStatPack(raceSTAT_PACKET* packet, const raceCAR_INFO* entry, int32_t kind, int32_t address);
// Reads the records of an item (raceTime and 0 stand for the times of short
// records): their count, or -1 with nothing written for an item that is not
// a whole number of records, holds more than RACE_STAT_RECORDS, mixes short
// and long ones, sets a bit outside the fields, a state above RACE_FINISHED
// or times that are not finite. An empty item holds 0 records.
int32_t raceStatUnpack(const uint8_t* data, int32_t size, raceSTAT_RECORD* records, float raceTime);
// A statistics item of the packet server (603 to 'RACE'): on a network
// client, from the session's host and readable, it replaces the item the
// client rebuilds its table from; anything else is dropped (logged). Bytes
// beyond RACE_STAT_SIZE are cut.
void raceSetStatPacket(const gmSERVERITEM* item);
// The step of the referee's frame: the host sends its table, a client
// rebuilds its own from the last item (every frame, until a newer one).
void raceStatSync(float raceTime);

// The race information of a car's network state: bytes 0-1 its distance in
// the lap within +-RACE_NET_DIST, byte 2 bits 0-1 its state and bits 2-5 its
// lap (0..RACE_NET_LAPS); bits 6-7 are the car state's and stay as they are.
constexpr int32_t RACE_NET_INFO_SIZE = 3;
constexpr float RACE_NET_DIST = 1000.0f;
constexpr int32_t RACE_NET_LAPS = 15;
void raceInfoEncode(float distInLap, int32_t state, int32_t lap, uint8_t* info);
// 1, or 0 (nothing written) for a state above RACE_FINISHED.
int32_t raceInfoDecode(const uint8_t* info, float* distInLap, int32_t* state, int32_t* lap);
// A car's entry into its outgoing state (zeros without an entry).
void raceNetEncodeInfo(scnINSTANCE* car, uint8_t* info);
// On the host, a remote car's received information into its entry, which
// the referee then no longer works out itself: 1, or 0 when refused (not the
// host, no entry, not a remote car, unreadable).
int32_t raceNetDecodeInfo(scnINSTANCE* car, const uint8_t* info);

// ---- replication of world objects ------------------------------------------
// In a network race the host runs the level's moving inhabitants and loose
// props and the clients show them: each replicated object sends time-stamped
// snapshots of its state through the packet server (its address registered
// at its class's rate of the bandwidth level), and a client keeps them in
// its ring and plays them back on the ring's clock: between two snapshots
// by its class's mix, after the newest by its class's step. Each class
// registers its codec (netAnimSetClass); the game's post-processor runs the
// rest through the network table's entries below. A snapshot is taken only
// from the session's host, of its class's exact size, with finite values
// and, for characters, a sequence the object has.

constexpr int32_t NET_ANIM_LEVELS = 5;              // bandwidth levels 0..4 (GM_NET_BPS_LEVELS)
constexpr int32_t NET_ANIM_CLASSES = 8;             // codecs registered at once
constexpr int32_t NET_ANIM_CONTACTS = 10;           // a stone's recent contacts
constexpr int32_t NET_SNAP_MAX = 255;               // bytes of a snapshot on the wire
constexpr uint32_t NET_SNAP_FLAGS = NET_SNAP_IDLE;  // the header's flag bits in use

// A contact's hitting object: class id and address number (-1 for none).
struct netANIMCONTACT {
  int32_t classId;
  int32_t number;
};

// The sending side of an object: its own clock, the flags it is sent with
// (NET_SNAP_IDLE while it rests or is out of play, as its class marks it;
// such a snapshot goes guaranteed and then none while it stays so), its
// send rate, and the recent contacts of a stone with their timers.
struct netANIMCLOCK {
  float clock;
  uint32_t flags;
  uint32_t sentFlags;
  int32_t sendRate;  // -1 until set
  int32_t contactCount;
  float contactTimers[NET_ANIM_CONTACTS];
  netANIMCONTACT contacts[NET_ANIM_CONTACTS];
};

constexpr int32_t NET_STONE_STATE = 13;  // floats: position, quaternion (w, x, y, z), momenta

struct netANIMCODEC;

// The replication state of an object, inside its class's private record.
struct netANIMSTATE {
  int32_t active;
  netANIMCLOCK record;
  netSNAPRING ring;
  // A stone's playback: the correction fading out, the playback time and
  // the state last shown, and the contacts taken.
  float correction[NET_STONE_STATE];
  float lastApplied;
  int32_t shownStored;
  float shown[NET_STONE_STATE];
  int32_t contactsTaken;
  const netANIMCODEC* codec;
};

// A class's replication: its snapshots a second by bandwidth level (-1: not
// replicated), payload and decoded sizes, playback depth and offset, the
// state in an object's record (null: none), the encoder of a payload (bytes
// written, 0 for none), the decoder of a received payload into a kept state
// (1/0; null keeps the payload as it came), and the playback steps between
// snapshot index and index + 1 and after the newest snapshot.
struct netANIMCODEC {
  uint32_t classId;
  int32_t rates[NET_ANIM_LEVELS];
  int32_t payloadSize;
  int32_t stateSize;
  int32_t depth;
  float offset;
  netANIMSTATE* (*state)(scnINSTANCE* object);
  int32_t (*encode)(scnINSTANCE* object, uint8_t* out, int32_t room);
  int32_t (*decode)(scnINSTANCE* object, const uint8_t* payload, uint8_t* state);
  void (*between)(scnINSTANCE* object, netANIMSTATE* state, int32_t index, float step);
  void (*after)(scnINSTANCE* object, netANIMSTATE* state, float step);
};

// Registers (or replaces) a class's codec, kept by pointer: 1, or 0 when it
// is incomplete, its sizes do not fit a snapshot or the table is full.
int32_t netAnimSetClass(const netANIMCODEC* codec);
void netAnimClearClass(uint32_t classId);
const netANIMCODEC* netAnimGetClass(uint32_t classId);

// The network table's entries (raceInstall puts them in), and the calls of
// the classes.
netANIMSTATE* netAnimGetState(scnINSTANCE* object);  // null: not replicated now
void netAnimGetDesc(scnINSTANCE* object, netANIMDESC* out);
int32_t netAnimInit(scnINSTANCE* object, netANIMSTATE* state, const netANIMDESC* desc);
int32_t netAnimIsActive(const netANIMSTATE* state);
int32_t netAnimProc(uint32_t message, intptr_t param, scnINSTANCE* object, netANIMSTATE* state);
void netAnimFree(netANIMSTATE* state);
// Whether the object is replicated in this race: on the host, on a client, either.
int32_t netAnimIsServer(scnINSTANCE* object);
int32_t netAnimIsClient(scnINSTANCE* object);
int32_t netAnimIsReplicated(scnINSTANCE* object);
// The class's rate at the session's bandwidth level (-1: not replicated).
int32_t netAnimGetSendRate(scnINSTANCE* object);
// The rate the packet server sends the object's snapshots at.
void netAnimSetSendRate(scnINSTANCE* object, netANIMSTATE* state, int32_t rate);
// The host marks an object resting or out of play (or back in it).
void netAnimSetIdle(netANIMSTATE* state, int32_t idle);
// A client's playback: whether the object rests or is out of play (also
// before any snapshot came).
int32_t netAnimIsIdle(const netANIMSTATE* state);
// A snapshot on the wire: its size is the class's header and payload, its
// clock finite and its flags in use; 1 with them, else 0.
int32_t netSnapReadHeader(const uint8_t* data, int32_t size, int32_t expected, float* clock, uint32_t* flags);

// ---- characters (people, dogs, guards) ----
// Payload: position as three u16 within +-NET_POS_RANGE, the orientation
// packed in 6 bytes, the played sequence (the one faded to during a fade;
// 255 none) and its time in 8 bits over 0..NET_SEQ_TIME.
constexpr int32_t NET_CHAR_PAYLOAD = 14;
constexpr float NET_POS_RANGE = 200.0f;
constexpr float NET_SEQ_TIME = 5.0f;
constexpr int32_t NET_SEQ_NONE = 255;
constexpr float NET_CHAR_JUMP = 1.0f;  // metres between snapshots that jump instead of slide
constexpr int32_t NET_CHAR_DEPTH = 4;  // played back this many snapshots behind the newest
struct netCHARSTATE {
  r3dV position;
  float orientation[4];  // w, x, y, z
  int32_t seq;           // -1 none
  float seqTime;
};
constexpr int32_t NET_CHAR_STATE = static_cast<int32_t>(sizeof(netCHARSTATE));  // 36
void netCharEncode(const netCHARSTATE* state, uint8_t* out);
// 1, or 0 (nothing written) for a payload of another size or a sequence
// index the object does not have (seqCount sequences).
int32_t netCharDecode(const uint8_t* payload, int32_t size, int32_t seqCount, netCHARSTATE* out);
// The state at fraction f from a to b: b whole when they are a jump apart.
void netCharMix(const netCHARSTATE* a, const netCHARSTATE* b, float f, netCHARSTATE* out);
// A character's codec steps: the object's placement and sequence encoded,
// decoded against its sequences, played back between and after snapshots.
int32_t netCharEncodeObject(scnINSTANCE* object, uint8_t* out, int32_t room);
int32_t netCharDecodeObject(scnINSTANCE* object, const uint8_t* payload, uint8_t* state);
void netCharBetween(scnINSTANCE* object, netANIMSTATE* state, int32_t index, float step);
void netCharAfter(scnINSTANCE* object, netANIMSTATE* state, float step);

// ---- stones ----
// Payload: position as three u16 within +-NET_POS_RANGE, the orientation
// packed in 6 bytes, the linear and angular momentum as six f32.
constexpr int32_t NET_STONE_PAYLOAD = 36;
constexpr float NET_STONE_DROP = 0.8f;  // metres of correction dropped at once
void netStoneEncode(const float state[NET_STONE_STATE], uint8_t* out);
// 1, or 0 (nothing written) for another size or momenta not finite.
int32_t netStoneDecode(const uint8_t* payload, int32_t size, float out[NET_STONE_STATE]);
// Position and momenta linear, orientation spherical.
void netStoneMix(const float a[NET_STONE_STATE], const float b[NET_STONE_STATE], float f,
                 float out[NET_STONE_STATE]);
// The correction's fade over dt: dropped beyond NET_STONE_DROP, else each
// value toward 0 at twice its size a second (position at least 0.1).
void netStoneDecay(float correction[NET_STONE_STATE], float dt);
// state += sign x correction, value by value; an orientation nearly gone
// becomes the identity.
void netStoneAdd(float state[NET_STONE_STATE], const float correction[NET_STONE_STATE], float sign);

// A stone contact (GM_NET_ID_STONE), little-endian: the hitting object's
// class id and address number (-1 none), 'STON' and the stone's number,
// -1.0, the contact point and the impulse (f32 x 3 each).
constexpr int32_t NET_STONE_CONTACT_SIZE = 44;
constexpr float NET_CONTACT_RECENT = 0.2f;  // seconds a contact of the same hitter is not sent or taken again
constexpr float NET_CONTACT_STALE = 1.0f;   // seconds after which its slot is free
struct netSTONECONTACT {
  netANIMCONTACT hitter;
  int32_t stoneClass;
  int32_t stoneNumber;
  r3dV point;
  r3dV impulse;
};
void netStoneEncodeContact(const netSTONECONTACT* contact, uint8_t* out);
// 1, or 0 (nothing written) for another size, a marker other than -1.0 or
// values that are not finite.
int32_t netStoneDecodeContact(const uint8_t* data, int32_t size, netSTONECONTACT* out);
// Whether the hitter touched the stone within NET_CONTACT_RECENT seconds.
int32_t netStoneIsRecent(const netANIMSTATE* state, const netANIMCONTACT* hitter);
// Notes a contact: the hitter's slot, the first stale one or a new one
// while there is room; its timer restarts. 1 when noted.
int32_t netStoneRememberContact(netANIMSTATE* state, const netANIMCONTACT* hitter);
// A client's contact with a replicated stone to every machine (not
// guaranteed), unless the hitter touched it just before: 1 when sent.
int32_t netStoneSendContact(scnINSTANCE* hitter, scnINSTANCE* stone, const r3dV* point, const r3dV* impulse);
// On the host: whether a received contact is taken for this stone: its
// class and number, sent by the hitting car's own player, not a recent
// hitter; the impulse comes back clamped to maxImpulse (a stone's mass
// times the cars' maxImpLinear). A taken contact is counted and
// remembered; the stone applies it.
int32_t netStoneTakeContact(scnINSTANCE* stone, netANIMSTATE* state, const gmnRECV_REC* message, float maxImpulse,
                            netSTONECONTACT* out);
