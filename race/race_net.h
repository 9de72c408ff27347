// The race over the network: the race clock every machine shares, the race
// statistics the host referees for everyone and the race information of a
// car's state, and the replication of the world's objects (the classes'
// codecs, each object's snapshots, a client's ring of them played back on
// its own clock). The classes' own codecs live beside them: the characters'
// in race/world/creatures, the stones' in race/world/props.
// Depends on the game manager (game mode, the network table: packet server,
// session host, bandwidth level; the message framework's frame time) and the
// race table (race/race.h); the game's post-processor reaches the
// replication through the network table's entries that the program's
// installer puts in.
// Errors: calls answer 1/0 (or null); what comes from the wire is checked
// and dropped with a log line when it does not fit.
// Ownership: a replicated object's state lives in its class's record; the
// codec table keeps its codecs by pointer; a ring owns its items.
// Threads: main thread only.
#pragma once

#include <cstdint>

struct gmnRECV_REC;
struct gmSERVERITEM;
struct netANIMDESC;
struct raceCAR_INFO;
struct scnINSTANCE;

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
constexpr float NET_POS_RANGE = 200.0f;             // metres: a snapshot's position lies within +-this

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
// A snapshot's placement, the start of the classes' payloads: the position
// as three u16 within +-NET_POS_RANGE, then the orientation (w, x, y, z)
// packed in 6 bytes. Read back, an orientation that unpacks to nothing is
// the identity, any other is normalised.
constexpr int32_t NET_PLACE_BYTES = 12;
void netSnapPutPlacement(const float position[3], const float orientation[4], uint8_t* out);
void netSnapGetPlacement(const uint8_t* in, float position[3], float orientation[4]);
