// Internals of the network library: the NetSystem that holds what would
// otherwise be statics (so several systems live in one process), the session
// and player records, the "_NET" records the peer's thread queues, and the
// calls the library's files share.
// Depends on the library's face, the pool and platform/play8.
// Threads: the handler and the pool's free callback get their NetSystem from
// the peer's context and touch only the "_NET" pool, the address count and the
// peer (the probe echo, returned buffers); everything else is main thread.
#pragma once

#include "core/le.h"
#include "platform/play8/play8.h"
#include "services/net/net.h"
#include "services/net/netpool.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

// ---- Limits ------------------------------------------------------------------

constexpr int32_t NET_DEFAULT_USER_DATA = 1024;
constexpr int32_t NET_DEFAULT_POOL_LEN = 128;
constexpr uint32_t NET_MAX_SESSIONS = 17;  // the found ones and the active one
constexpr uint32_t NET_MAX_FOUND = 16;
constexpr uint32_t NET_MAX_PLAYERS = 8;
constexpr uint32_t NET_MAX_LOCAL_ADDR = 16;
constexpr uint32_t NET_NAME_UNITS = 64;  // a name in UTF-16, the terminating zero included
constexpr uint32_t NET_NAME_CHARS = 64;  // the same name in the game's code page
// A "_NET" slot: a record's header and message copy fit in the room, the
// data copy (at most the user data size) follows; the slot may not pass the
// limit, so user data above 7680 bytes cannot start the system.
constexpr uint32_t NET_RECORD_ROOM = 512;
constexpr uint32_t NET_SLOT_LIMIT = 8192;
constexpr uint32_t NET_PROBE_PERIOD_MS = 10000;
constexpr uint32_t NET_PROBE_TIMEOUT_MS = 3000;

// ---- "_NET" records ----------------------------------------------------------------

enum netRecordType : uint32_t {
  NET_REC_HOST_FOUND = 1,
  NET_REC_APP_DESC = 2,
  NET_REC_CONNECT = 3,
  NET_REC_TERMINATE = 4,
  NET_REC_PLAYER_CREATE = 5,
  NET_REC_PLAYER_DESTROY = 6,
  NET_REC_PLAYER_INFO = 7,
  NET_REC_RECEIVE = 8,
  NET_REC_PROBE_ANSWER = 9,
};

// Every slot starts with this; the message copy follows it, the data copy the
// message. The generation is the peer's at the push: records of an older
// peer are released, never applied.
struct netRecordHeader {
  uint32_t type;
  uint32_t generation;
  uint32_t messageLength;
  uint32_t dataLength;
};

// Record 1. The description's name and data pointers are cleared in the
// copy; the name travels here, the data as the record's data.
struct netRecHostFound {
  p8AppDesc desc;
  uint32_t hasName;
  uint32_t latencyMs;
  p8Address* sender;  // duplicates the record owns
  p8Address* device;
  char16_t name[NET_NAME_UNITS];
};
struct netRecValue {  // records 3 (connect state), 4 (reason), 5 and 7 (player id)
  uint32_t value;
};
struct netRecDestroy {  // record 6
  p8Id id;
  uint32_t reason;  // netDestroyReason
};
// Record 8: the bytes stay in the peer's buffer until the record is applied
// or released.
struct netRecReceive {
  p8Id sender;
  p8Buffer buffer;
  uint32_t timeMs;
  const uint8_t* data;
  uint32_t size;
};
struct netRecProbe {  // record 9
  p8Id sender;
  uint32_t tag;
  uint32_t flags;
  uint32_t echoedMs;
  uint32_t receivedMs;
};
static_assert(sizeof(netRecordHeader) + sizeof(netRecHostFound) <= NET_RECORD_ROOM);
static_assert(sizeof(netRecordHeader) + sizeof(netRecReceive) <= NET_RECORD_ROOM);
static_assert(sizeof(netRecordHeader) + sizeof(netRecProbe) <= NET_RECORD_ROOM);

// ---- Sessions and players ------------------------------------------------------

constexpr int32_t NET_PLAYER_IN_USE = 0x1;
constexpr int32_t NET_PLAYER_LOCAL = 0x2;
constexpr int32_t NET_PLAYER_HOST = 0x4;
static_assert(NET_PLAYER_LOCAL == static_cast<int32_t>(P8_PLAYER_LOCAL));
static_assert(NET_PLAYER_HOST == static_cast<int32_t>(P8_PLAYER_HOST));

struct netPLAYER {
  int32_t index;
  netSESSION* session;
  int32_t flags;
  p8Id id;  // kept when the record goes out of use
  int32_t latencyMs;
  uint32_t lastProbeMs;
  int32_t probeOpen;  // the last probe is not answered yet
  // A p8PlayerInfo as the peer fills it, its name and data pointing into the
  // buffer; the local player's own change puts the name at netInfoNameOffset
  // and the data at netInfoDataOffset.
  uint8_t* info;
  uint32_t infoSize;
};

struct netSESSION {
  int32_t taken;  // the record holds a session (of the table or being made)
  uint32_t slot;
  int32_t state;  // NET_SESS_ST_*
  uint32_t connectSt;
  p8Address* host;
  p8Address* device;
  netPLAYER players[NET_MAX_PLAYERS];
  netPLAYER* playerLocal;
  netPLAYER* playerHost;
  uint8_t* received;
  uint32_t receivedSize;
  int32_t latencyMs;
  // A p8AppDesc, the name (UTF-16) at netDescNameOffset, the data at
  // netDescDataOffset; its pointers point into the buffer.
  uint8_t* desc;
  uint32_t descSize;
  char name[NET_NAME_CHARS];
};

constexpr size_t netAlignUp(size_t n) { return (n + 15) & ~static_cast<size_t>(15); }
constexpr uint32_t netDescNameOffset = static_cast<uint32_t>(netAlignUp(sizeof(p8AppDesc)));
constexpr uint32_t netDescDataOffset = netDescNameOffset + NET_NAME_UNITS * sizeof(char16_t);
constexpr uint32_t netInfoNameOffset = static_cast<uint32_t>(netAlignUp(sizeof(p8PlayerInfo)));
constexpr uint32_t netInfoDataOffset = netInfoNameOffset + NET_NAME_UNITS * sizeof(char16_t);

inline p8AppDesc* netDesc(netSESSION* s) { return reinterpret_cast<p8AppDesc*>(s->desc); }
inline p8PlayerInfo* netInfo(netPLAYER* p) { return reinterpret_cast<p8PlayerInfo*>(p->info); }

// ---- Providers ------------------------------------------------------------------

struct netPROVIDER {
  int32_t supported;
  int32_t id;
  const p8ProviderInfo* entry;  // in the enumeration buffer
  p8SPCaps caps;
  char name[128];
};

// ---- The system ---------------------------------------------------------------------

using netPeerFactory = p8Result (*)(const p8PeerOptions* options, p8Peer** out);

struct NetSystem {
  // The system.
  int32_t userDataSize = 0;
  int32_t poolLen = 0;
  int32_t initialised = 0;
  int32_t terminating = 0;  // netSystemTerm runs: no peer reset
  char hostName[64] = {};
  int32_t localAddrCount = 0;
  char localAddr[NET_MAX_LOCAL_ADDR][64] = {};
  netGUID appGuid = {};
  p8Peer* peer = nullptr;
  int32_t peerInitialised = 0;
  std::atomic<uint32_t> generation{0};  // bumped on each Initialize
  NetPool* netPool = nullptr;
  NetPool* usrPool = nullptr;
  // The options the next netSystemInit gives its peer.
  netPEER_OPTIONS options = {};
  uint32_t sendPeriodMs = 0;  // every peer's, from its Initialize on
  char broadcast[64] = {};
  // Addresses the library holds (duplicates and its own), for the tests.
  std::atomic<int32_t> addressesHeld{0};
  // The last message id the peer's thread did not know, logged by the main
  // thread (the log is not for other threads).
  std::atomic<uint32_t> unknownMsgId{0};
  // Each sender's received messages waiting in "_NET": a full pool drops
  // the oldest of the sender with the most, so that one peer's flood cannot
  // push out the others' messages. One that sends more than the pool holds
  // in one frame (between two ticks) is noted for the main thread, which
  // drops it as misbehaving (on the host).
  struct Share {
    p8Id id = 0;
    int32_t waiting = 0;
    int32_t arrived = 0;  // since the last tick
    bool over = false;    // noted, not yet handled
    bool dropped = false;
  };
  std::mutex shareLock;
  Share shares[2 * NET_MAX_PLAYERS] = {};

  // Sessions.
  netSESSION* sessions[NET_MAX_SESSIONS] = {};
  netSESSION* active = nullptr;
  p8Handle enumHandle = 0;
  netSESSION* found[NET_MAX_FOUND] = {};
  p8Handle connectHandle = 0;
  // Session records, taken in turn: an ended record is taken again only
  // after every other, and there are more than the table and the events of
  // "_USR" can name, so a stale handle an event still carries is never a
  // new session's and stays refused.
  std::vector<netSESSION> records;
  size_t nextRecord = 0;

  // Providers.
  netPROVIDER providers[2] = {};
  p8ProviderInfo* providerList = nullptr;
  uint32_t providerCount = 0;
  int32_t selected = -1;
  p8Address* deviceAddress = nullptr;
  netSETUP_DATA setup = {};
};

// The system public calls act on.
NetSystem& netCurrent();

// ---- Shared internals (net_system.cpp) -----------------------------------------------

// The game's 8-bit text (code page 1252) and UTF-16, each way: at most
// room - 1 units or bytes, terminated; a character without a byte becomes '?'.
void _netTextToWide(const char* text, char16_t* out, uint32_t room);
void _netTextFromWide(const char16_t* text, char* out, uint32_t room);

// Addresses through the library's count.
p8Address* _netAddrDuplicate(NetSystem& sys, const p8Address* address);
p8Address* _netAddrCreate(NetSystem& sys);
void _netAddrRelease(NetSystem& sys, p8Address* address);

// Refused (0) when the message passes the record's room or the data the
// user data size.
int32_t _netPoolPushRecord(NetSystem& sys, uint32_t type, const void* message, uint32_t messageLength,
                           const void* data, uint32_t dataLength);
int32_t _netPoolPushEvent(NetSystem& sys, uint32_t type, netSESSION* session, intptr_t a, intptr_t b);
int32_t _netSystemSessionStart(NetSystem& sys, int32_t warn);
int32_t _netSystemSessionEnd(NetSystem& sys, int32_t warn);
// Close and Initialize again, unless the system is terminating.
void _netSystemResetPeer(NetSystem& sys);
// A frame begins (netSystemTick): the senders' counts of what arrived in
// one frame start again.
void _netShareNewFrame(NetSystem& sys);

// ---- Sessions (net_session.cpp) ------------------------------------------------------

int32_t _netSessionCheck(NetSystem& sys, const netSESSION* session);
netSESSION* _netSessionCreate(NetSystem& sys);
// Ends a session of the table (the public netSessionEnd on a given system).
int32_t _netSessionEnd(NetSystem& sys, netSESSION* session);
int32_t _netSessionUpdateAppDesc(NetSystem& sys, netSESSION* session);
int32_t _netEnumInit(NetSystem& sys);
void _netEnumTerm(NetSystem& sys);
void _netEnumCancel(NetSystem& sys);
void _netEnumClear(NetSystem& sys);
int32_t _netConnectInit(NetSystem& sys);
void _netConnectTerm(NetSystem& sys);
int32_t _netAddrSetupData(NetSystem& sys, int32_t provider, p8Address* address, const netSETUP_DATA* setup);
// Records 1 to 4.
void _netApplyHostFound(NetSystem& sys, const netRecHostFound& rec, const uint8_t* data, uint32_t size);
void _netApplyAppDesc(NetSystem& sys);
void _netApplyConnect(NetSystem& sys, uint32_t state);
void _netApplyTerminate(NetSystem& sys, uint32_t reason);

// ---- Players (net_player.cpp) ------------------------------------------------------------

int32_t _netPlayerCheck(NetSystem& sys, const netPLAYER* player);
int32_t _netPlayerUpdateInfo(NetSystem& sys, netPLAYER* player);
// Records 5 to 8.
void _netApplyPlayerCreate(NetSystem& sys, p8Id id);
void _netApplyPlayerDestroy(NetSystem& sys, p8Id id, uint32_t reason);
void _netApplyPlayerInfo(NetSystem& sys, p8Id id);
void _netApplyReceive(NetSystem& sys, const netRecReceive& rec);

// ---- Providers and the probe (net_prov.cpp) ------------------------------------------------

int32_t _netProvInit(NetSystem& sys);
void _netProvTerm(NetSystem& sys);
const char* _netProvName(int32_t id);
void _netPlayerSendProbe(NetSystem& sys, netPLAYER* player);
// Record 9.
void _netApplyProbeAnswer(NetSystem& sys, const netRecProbe& rec);
// The peer's thread: a received message that is a probe is handled here
// (1); anything else is not a probe (0).
int32_t _netProbeReceive(NetSystem& sys, const p8MsgReceive& msg);
