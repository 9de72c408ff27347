// The network library: one peer (platform/play8) for sessions of at most 8
// players. The peer's thread only copies notifications into the pool "_NET";
// once a frame the main thread applies them to the sessions and players and
// queues events in "_USR" for the game, which pops them one at
// a time. Sessions are hosted or joined after enumeration; players send to
// one another or to all; each player's latency is probed every 10 s with
// the "_SYN" message; tagged data blocks carry the session's and players'
// settings.
// Sessions have no password: anyone who reaches the port may join a session
// of the same game and version while it has room.
// Depends on platform/play8 (the peer), the framework's log and memory.
// Errors: calls answer 0 or null and log an error line; handles are checked
// against the tables before use.
// Ownership: sessions and players belong to the library; a handle carried by
// an event may be stale and is then refused. Data blocks are freed with
// vekFree by whoever created them.
// Threads: main thread only; the peer's thread touches the "_NET" pool alone.
#pragma once

#include <cstdint>

struct netSESSION;
struct netPLAYER;
struct NetSystem;
struct NetDataBlock;

// ---- Records ---------------------------------------------------------------

struct netGUID {
  uint8_t b[16];
};

// An event of "_USR".
enum netEventType : uint32_t {
  NET_EVENT_SESSION_INFO = 1,    // b: latency of a found session, 0 for a description change
  NET_EVENT_CONNECT = 2,         // the active session's connect completed (see its connect state)
  NET_EVENT_TERMINATED = 3,      // b: netTermReason
  NET_EVENT_PLAYER_CREATE = 4,   // a: the player
  NET_EVENT_PLAYER_DESTROY = 5,  // a: the player, b: netDestroyReason
  NET_EVENT_PLAYER_INFO = 6,     // a: the player
  NET_EVENT_RECEIVE = 7,  // a: the sending player, b: receive time (ms); bytes through netSessionGetRecieveData*
};
struct netEvent {
  uint32_t type;  // netEventType
  netSESSION* session;
  intptr_t a;
  intptr_t b;
};

enum netTermReason : int32_t {
  NET_TERM_OTHER = 0,
  NET_TERM_LOCAL = 1,     // ended here
  NET_TERM_HOST = 2,      // the host ended it
  NET_TERM_CONNLOST = 3,  // the connection was lost
  NET_TERM_KILLED = 4,    // the host removed this player
};
enum netDestroyReason : int32_t {
  NET_DESTROY_OTHER = 0,
  NET_DESTROY_KILLED = 1,  // the host removed the player
  NET_DESTROY_TERMINATED = 2,
  NET_DESTROY_CONNLOST = 3,
  NET_DESTROY_NORMAL = 4,
};

// Session states and connect states.
constexpr int32_t NET_SESS_ST_FREE = 0;
constexpr int32_t NET_SESS_ST_FOUND = 1;
constexpr int32_t NET_SESS_ST_HOST = 2;
constexpr int32_t NET_SESS_ST_CLIENT = 3;
constexpr uint32_t NET_CONNECT_ERROR = 0;
constexpr uint32_t NET_CONNECT_ESTABLISH = 1;
constexpr uint32_t NET_CONNECT_REFUSE = 2;

// Service providers.
constexpr int32_t NET_PROV_TCPIP = 0;
constexpr int32_t NET_PROV_SERIAL = 1;

// What an address of a provider is built from (the mask's components).
constexpr uint32_t NET_SD_APP_INST = 0x1;
constexpr uint32_t NET_SD_BAUD = 0x2;
constexpr uint32_t NET_SD_DEVICE = 0x4;
constexpr uint32_t NET_SD_FLOW_CTRL = 0x8;
constexpr uint32_t NET_SD_HOST_NAME = 0x10;
constexpr uint32_t NET_SD_PARITY = 0x20;
constexpr uint32_t NET_SD_PHONE = 0x40;
constexpr uint32_t NET_SD_PORT = 0x80;
constexpr uint32_t NET_SD_STOP_BITS = 0x200;
struct netSETUP_DATA {
  uint32_t mask;
  netGUID appInstance;
  uint32_t baud;
  netGUID device;
  uint32_t flowControl;  // 0 NONE, 1 DTR, 2 RTS, 3 XONXOFF, 4 RTSDTR
  char hostName[128];
  uint32_t parity;  // 0 NONE, 1 MARK, 2 EVEN, 3 SPACE, 4 ODD
  char phone[128];
  uint16_t port;     // 0: the game's default port
  int32_t stopBits;  // 0 "1", 1 "2", 2 "1.5"
};

// Send flags.
constexpr uint32_t NET_SEND_GUARANTEED = 0x08;
constexpr uint32_t NET_SEND_NONSEQUENTIAL = 0x10;
constexpr uint32_t NET_SEND_NOLOOPBACK = 0x20;

// The latency probe the library sends every player and answers itself, 12
// bytes little-endian: the tag, the flags, the requester's send time (ms). A
// message of exactly this size that starts with the tag never reaches the
// game, whatever its flags.
constexpr uint32_t NET_PROBE_TAG = '_SYN';  // bytes 4E 59 53 5F
constexpr uint32_t NET_PROBE_SIZE = 12;
constexpr uint32_t NET_PROBE_REQUEST = 1;
constexpr uint32_t NET_PROBE_ANSWER = 2;
// A player's latency (half a probe's round trip) is taken only from the
// answer to the last probe sent to it, once, and is at most this: a peer
// that answers late or echoes a time of its own choosing cannot make the
// others wait on it.
constexpr int32_t NET_LATENCY_MAX_MS = 3000;

// The destroy data the host sends with a player it removes (4 bytes, little-
// endian); the removed player's session ends with NET_TERM_KILLED.
constexpr uint32_t NET_KILL_TAG = 'KILL';

// A send's target for every player.
inline netPLAYER* const NET_PLAYER_ALL = reinterpret_cast<netPLAYER*>(static_cast<intptr_t>(-1));

// Knobs of the peer the next netSystemInit makes; the defaults are a
// player's. Tests use ephemeral ports, short time-outs, a lossy link and
// 127.0.0.1 as the local network.
struct netPEER_OPTIONS {
  uint16_t defaultPort;    // 0: the game's fixed default
  int32_t ephemeralPort;   // port 0 binds any free port
  uint32_t joinTimeoutMs;  // 0: 5000
  uint32_t peerTimeoutMs;  // 0: 10000
  float lossRate;
  uint32_t delayMs;
  uint32_t jitterMs;  // at most delayMs
  uint32_t seed;
  const char* broadcastTarget;  // null: every interface's broadcast address
};

// ---- The system ------------------------------------------------------------

int32_t netSystemInit(const netGUID* appGuid, int32_t userDataSize, int32_t poolLen);
void netSystemTerm();
int32_t netSystemGetNLocalAddr();
const char* netSystemGetLocalAddr(int32_t index);
void netSystemTick();
// 0 with the size of the waiting event, 1 when nothing waits.
int32_t netSystemDispatch(uint32_t* size);
int32_t _netPoolPopMsg(void* destination, uint32_t size);
// Taken by the next netSystemInit; null: a player's defaults.
void netSystemSetPeerOptions(const netPEER_OPTIONS* options);
// The least time in ms between two departures of what waits for one
// connection (0: as soon as the peer's thread runs; at most 1000): every
// message sent to a connection in that time leaves in one datagram. Kept
// across sessions; netSystemTick sends what is due. 1, or 0 for a period
// over the limit, which changes nothing.
int32_t netSystemSetSendPeriod(uint32_t ms);
// The bound port of the peer (0 without one).
uint16_t netSystemGetLocalPort();
// Not of the original set (tests of a peer that breaks the protocol, the
// rogue tool's): bytes sent as a message of the peers' own protocol on this
// client's connection to the host. 1, or 0 without one.
int32_t netSystemSendProtocolBytes(const void* bytes, uint32_t size);

// Several systems in one process (a host and clients side by side): every
// call acts on the current one, the process's own unless another was chosen.
NetSystem* netSystemNew();
void netSystemDelete(NetSystem* system);     // terminates it first
NetSystem* netSystemUse(NetSystem* system);  // null: the process's own; answers the previous

// ---- Data blocks -------------------------------------------------------------

NetDataBlock* netDataBlockCreate(uint32_t totalSize);
void netDataBlockReset(NetDataBlock* block);
const void* netDataBlockGetBuffer(const NetDataBlock* block, uint32_t* size);
NetDataBlock* netDataBlockFromBuffer(void* bytes, uint32_t size);
int32_t netDataBlockAdd(NetDataBlock* block, int32_t tag, const void* source, uint32_t length);
int32_t netDataBlockGet(const NetDataBlock* block, int32_t tag, void* destination, uint32_t destinationSize,
                        uint32_t* length);

// ---- Sessions ----------------------------------------------------------------

netSESSION* netSessionGetActive();
netSESSION* netSessionStart(int32_t maxPlayers, const char* name, const void* data, uint32_t size);
netSESSION* netSessionConnectBegin(netSESSION* found);
int32_t netSessionConnectCancel(netSESSION* session);
int32_t netSessionEnd(netSESSION* session);
uint32_t netSessionGetConnectSt(netSESSION* session);
int32_t netSessionGetLatencyMS(netSESSION* session);
int32_t netSessionGetNCurPlayers(netSESSION* session);
int32_t netSessionGetNMaxPlayers(netSESSION* session);
const char* netSessionGetName(netSESSION* session);
uint32_t netSessionGetDataSize(netSESSION* session);
const void* netSessionGetDataPointer(netSESSION* session);
int32_t netSessionSetData(netSESSION* session, const void* data, uint32_t size);
netPLAYER* netSessionGetPlayerLocal(netSESSION* session);
// The player hosting the session, as the peer reports it (null when none is
// known or the handle is bad).
netPLAYER* netSessionGetPlayerHost(netSESSION* session);
uint32_t netSessionGetRecieveDataSize(netSESSION* session);
const void* netSessionGetRecieveDataPointer(netSESSION* session);

int32_t netEnumSessionsBegin(uint32_t retryMs);
void netEnumSessionsCancel();

// ---- Players -------------------------------------------------------------------

int32_t netPlayerSetData(const char* name, const void* data, uint32_t size, int32_t fSetName, int32_t fSetData);
uint32_t netPlayerGetDataSize(netPLAYER* player);
const void* netPlayerGetDataPointer(netPLAYER* player);
int32_t netPlayerKill(netPLAYER* player);
int32_t netPlayerGetLatencyMS(netPLAYER* player);
int32_t netPlayerSendTo(netPLAYER* player, const void* data, uint32_t size, uint32_t flags, uint32_t timeoutMs);
int32_t netSendTo(netPLAYER* player, const void* data, uint32_t size, uint32_t flags, uint32_t timeoutMs);

// ---- Providers -----------------------------------------------------------------

int32_t netSuppProvGetList(int32_t* ids, int32_t max);
int32_t netSuppProvSelect(int32_t id, const netSETUP_DATA* setup);
