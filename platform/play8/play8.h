// play8: peer sessions of up to eight game machines over UDP. A peer hosts a
// session or joins one found by enumeration; the host relays every message
// between the others (a star), stamping each with the sender's id taken from
// its connection. Notifications reach the peer's handler on the peer's own
// service thread, with no lock held, so the handler may send. Addresses are
// small values (service provider, host name, port, GUIDs). Two peers answer
// this interface: the ENet one (p8CreatePeer) and a scripted fake
// (testing/play8fake.h) for the tests of the layers above.
// Depends on ENet 1.3 inside the module and POSIX sockets; nothing of the
// project.
// Errors: calls answer a p8Result (P8_OK or a code, never an exception);
// asynchronous calls end in a notification.
// Ownership: Release frees a peer or an address; a message handed to the
// handler lives for that call only, except a received buffer the handler
// keeps (P8_PENDING) until ReturnBuffer.
// Threads: calls from any thread, the handler on the service thread; no
// handler call begins after Close returns. Close must not be called from the
// handler.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---- Results ---------------------------------------------------------------

enum p8Result : int32_t {
  P8_OK = 0,
  P8_PENDING = 1,  // the handler keeps a received buffer; also "started" for async calls
  P8_ERR_INVALIDPARAM = -1,
  P8_ERR_INVALIDCALL = -2,  // not now, or not on this peer
  P8_ERR_NOTINITIALIZED = -3,
  P8_ERR_ALREADYINITIALIZED = -4,
  P8_ERR_NOTHOST = -5,         // only the host may do this
  P8_ERR_INVALIDPLAYER = -6,   // no such player in the session
  P8_ERR_BUFFERTOOSMALL = -7,  // the size asked for is stored
  P8_ERR_NOCONNECTION = -8,    // no session
  P8_ERR_HOSTREJECTEDCONNECTION = -9,
  P8_ERR_HOSTTERMINATEDSESSION = -10,
  P8_ERR_CONNECTIONLOST = -11,
  P8_ERR_TIMEDOUT = -12,
  P8_ERR_USERCANCEL = -13,
  P8_ERR_ADDRESSING = -14,  // no usable address, or the port cannot be bound
  P8_ERR_UNSUPPORTED = -15,
  P8_ERR_OUTOFMEMORY = -16,
  P8_ERR_GENERIC = -17,
};
const char* p8ResultText(int32_t result);  // never null

// ---- Records ---------------------------------------------------------------

struct p8Guid {
  uint8_t b[16];
};
inline bool operator==(const p8Guid& x, const p8Guid& y) {
  for (int i = 0; i < 16; i++)
    if (x.b[i] != y.b[i]) return false;
  return true;
}
inline bool operator!=(const p8Guid& x, const p8Guid& y) { return !(x == y); }

using p8Id = uint32_t;                 // a player, never 0 in a session
constexpr p8Id P8_ID_ALL_PLAYERS = 0;  // every player (a send's target)
using p8Handle = uint32_t;             // an asynchronous operation, never 0
using p8Buffer = uintptr_t;            // a received buffer kept by the handler

constexpr uint32_t P8_MAX_PLAYERS = 8;       // a session's limit whatever its description asks
constexpr uint32_t P8_MAX_NAME = 64;         // UTF-16 units of a name, the terminating zero included
constexpr uint32_t P8_MAX_USER_DATA = 1024;  // bytes of a message, player data or application data
constexpr uint16_t P8_DEFAULT_PORT = 27240;  // the port an address of port 0 (or none) means
constexpr uint32_t P8_MAX_SEND_INTERVAL_MS = 1000;

// Service providers. TCP/IP is the only one on this platform; a serial
// provider is never listed.
extern const p8Guid P8_SP_TCPIP;
extern const p8Guid P8_SP_SERIAL;

struct p8ProviderInfo {
  p8Guid guid;
  char name[64];  // UTF-8, terminated
};

struct p8SPCaps {
  uint32_t size;  // sizeof(p8SPCaps)
  uint32_t flags;
  uint32_t numThreads;
  uint32_t defaultEnumCount;
  uint32_t defaultEnumRetryIntervalMs;
  uint32_t defaultEnumTimeoutMs;
  uint32_t maxEnumPayloadSize;
  uint32_t buffersPerThread;
  uint32_t systemBufferSize;
};

// A session's description. The name and data are pointed at: by the caller
// when given, into the caller's buffer after the record when filled by
// GetApplicationDesc or carried by a notification.
struct p8AppDesc {
  uint32_t size;        // sizeof(p8AppDesc)
  uint32_t flags;       // none are defined: no migration of the host, no password
  p8Guid instance;      // made by Host; names one session
  p8Guid application;   // the game's identity
  uint32_t maxPlayers;  // 0 or above P8_MAX_PLAYERS: P8_MAX_PLAYERS
  uint32_t currentPlayers;
  const char16_t* sessionName;  // at most P8_MAX_NAME - 1 units, terminated; may be null
  const void* appData;
  uint32_t appDataSize;  // at most P8_MAX_USER_DATA
};

// A player's information. As filled by GetPeerInfo the name and data point
// into the caller's buffer after the record.
constexpr uint32_t P8_INFO_NAME = 0x1;
constexpr uint32_t P8_INFO_DATA = 0x2;
constexpr uint32_t P8_PLAYER_LOCAL = 0x2;
constexpr uint32_t P8_PLAYER_HOST = 0x4;
struct p8PlayerInfo {
  uint32_t size;         // sizeof(p8PlayerInfo)
  uint32_t infoFlags;    // which of name and data SetPeerInfo sets; both as filled
  const char16_t* name;  // at most P8_MAX_NAME - 1 units, terminated; may be null
  const void* data;
  uint32_t dataSize;     // at most P8_MAX_USER_DATA
  uint32_t playerFlags;  // P8_PLAYER_LOCAL, P8_PLAYER_HOST (as filled)
};

// Send flags (the values the game's own messages name).
constexpr uint32_t P8_SEND_NOCOMPLETE = 0x02;          // no send-complete notification
constexpr uint32_t P8_SEND_GUARANTEED = 0x08;          // reliable; otherwise it may be lost, and expires
constexpr uint32_t P8_SEND_NONSEQUENTIAL = 0x10;       // may overtake earlier messages
constexpr uint32_t P8_SEND_NOLOOPBACK = 0x20;          // a send to every player leaves the sender out
constexpr uint32_t P8_SEND_DEFAULT_TIMEOUT_MS = 3000;  // unguaranteed sends given time-out 0

// CancelAsyncOperation's flags, used with handle 0.
constexpr uint32_t P8_CANCEL_CONNECT = 0x1;
constexpr uint32_t P8_CANCEL_ENUM = 0x2;
constexpr uint32_t P8_CANCEL_SEND = 0x4;
constexpr uint32_t P8_CANCEL_ALL = 0x7;

// Close's flag: drop the connections without telling anyone (a crash, for
// the tests of the others' side).
constexpr uint32_t P8_CLOSE_IMMEDIATE = 0x1;

// Why a player left.
enum p8DestroyReason : uint32_t {
  P8_DESTROY_NORMAL = 1,
  P8_DESTROY_CONNECTIONLOST = 2,
  P8_DESTROY_SESSIONTERMINATED = 3,
  P8_DESTROY_HOSTDESTROYEDPLAYER = 4,
};

// ---- Addresses -------------------------------------------------------------

// Component names and the types of their values.
#define P8_KEY_APPLICATION_INSTANCE "applicationinstance"
#define P8_KEY_BAUD "baud"
#define P8_KEY_DEVICE "device"
#define P8_KEY_FLOWCONTROL "flowcontrol"
#define P8_KEY_HOSTNAME "hostname"
#define P8_KEY_PARITY "parity"
#define P8_KEY_PORT "port"
#define P8_KEY_PROGRAM "program"
#define P8_KEY_STOPBITS "stopbits"
enum p8DataType : uint32_t {
  P8_DATATYPE_STRING_ANSI = 1,  // bytes with their terminating zero counted
  P8_DATATYPE_DWORD = 2,        // 4 bytes
  P8_DATATYPE_GUID = 3,         // 16 bytes
  P8_DATATYPE_BINARY = 4,
};

// A service provider and named components. The host name is a numeric IPv4
// address or a name resolved when used; without one an enumeration searches
// the local network.
class p8Address {
 public:
  void Release();
  p8Result Duplicate(p8Address** out) const;
  p8Result SetSP(const p8Guid& sp);
  p8Result GetSP(p8Guid* sp) const;
  // Adds or replaces a component; at most 16, values of at most 256 bytes.
  p8Result AddComponent(const char* name, const void* data, uint32_t size, uint32_t type);
  // Copies a component's value: P8_ERR_BUFFERTOOSMALL (and the size wanted)
  // when *size is short, P8_ERR_INVALIDPARAM when absent.
  p8Result GetComponent(const char* name, void* data, uint32_t* size, uint32_t* type) const;

  struct Component {
    std::string name;
    uint32_t type;
    std::vector<uint8_t> value;
  };

 private:
  friend p8Result p8CreateAddress(p8Address** out);
  p8Address() = default;
  ~p8Address() = default;
  bool hasSP_ = false;
  p8Guid sp_{};
  std::vector<Component> components_;
};
p8Result p8CreateAddress(p8Address** out);

// ---- Notifications ---------------------------------------------------------

enum p8MsgId : uint32_t {
  P8_MSG_ENUM_HOSTS_RESPONSE = 1,  // p8MsgEnumHostsResponse
  P8_MSG_APPLICATION_DESC = 2,     // no record: the description changed
  P8_MSG_CONNECT_COMPLETE = 3,     // p8MsgConnectComplete
  P8_MSG_TERMINATE_SESSION = 4,    // p8MsgTerminateSession
  P8_MSG_CREATE_PLAYER = 5,        // p8MsgPlayer
  P8_MSG_DESTROY_PLAYER = 6,       // p8MsgDestroyPlayer
  P8_MSG_PEER_INFO = 7,            // p8MsgPlayer
  P8_MSG_RECEIVE = 8,              // p8MsgReceive
  P8_MSG_SEND_COMPLETE = 9,        // p8MsgAsyncComplete
  P8_MSG_ASYNC_OP_COMPLETE = 10,   // p8MsgAsyncComplete: an enumeration ended
  P8_MSG_ENUM_HOSTS_QUERY = 11,    // no record: a host answered a query
};

struct p8MsgEnumHostsResponse {
  const p8AppDesc* desc;  // name and application data included
  p8Address* sender;      // the host's address (hostname, port); the handler duplicates to keep
  p8Address* device;      // the device the answer came through
  uint32_t roundTripMs;
};
struct p8MsgConnectComplete {
  p8Handle handle;
  p8Result result;  // P8_OK, P8_ERR_HOSTREJECTEDCONNECTION, or another failure
};
struct p8MsgTerminateSession {
  p8Result result;   // P8_ERR_HOSTTERMINATEDSESSION, P8_ERR_CONNECTIONLOST, or P8_OK (ended here)
  const void* data;  // the host's terminate data ('KILL' when it removed this player)
  uint32_t size;
};
struct p8MsgPlayer {
  p8Id id;
};
struct p8MsgDestroyPlayer {
  p8Id id;
  uint32_t reason;  // p8DestroyReason
};
struct p8MsgReceive {
  p8Id sender;  // from the connection the message came on, never from its bytes
  const uint8_t* data;
  uint32_t size;
  p8Buffer buffer;  // kept when the handler answers P8_PENDING
};
struct p8MsgAsyncComplete {
  p8Handle handle;
  p8Result result;
};

// The handler answers P8_OK, or P8_PENDING to keep a received buffer.
using p8Handler = p8Result (*)(void* context, uint32_t msgId, void* msg);

// ---- The peer --------------------------------------------------------------

// What a peer's wire did, for the benchmark: ENet's counters.
struct p8Stats {
  uint64_t bytesSent;
  uint64_t bytesReceived;
  uint64_t datagramsSent;
  uint64_t datagramsReceived;
  uint64_t simulatedLosses;  // received datagrams the link simulator dropped
  // Of bytesSent, the host's relays of its clients' messages: each copy's
  // item in its batch, its size and sender included (the batches' and
  // datagrams' own headers are shared with the host's messages and not
  // counted here).
  uint64_t bytesRelayed;
};

// Knobs of a peer; the defaults are a player's.
struct p8PeerOptions {
  uint16_t defaultPort = P8_DEFAULT_PORT;  // what port 0 (or none) in an address means
  bool ephemeralPort = false;              // tests: port 0 binds any free port (GetLocalPort tells it)
  uint32_t joinTimeoutMs = 5000;           // a connection without a valid join is dropped after it
  uint32_t peerTimeoutMs = 10000;          // a silent connection is lost after it
  uint32_t enumRetryMs = 1000;             // the provider's default retry interval
  // Link simulator, on every datagram this peer receives (tests only): a
  // share lost, a delay added, the draws from a seeded generator. (ENet has a
  // hook on received datagrams only; give every peer of a test the same
  // knobs to load both directions.) The delay of each datagram is drawn
  // from delayMs - jitterMs .. delayMs + jitterMs (jitterMs at most delayMs);
  // the simulator is this peer's incoming line, one queue, so a datagram
  // never overtakes one that arrived before it (jitter as a queue makes it):
  // what the peer promises of its send classes' order holds as on a wire.
  float lossRate = 0.0f;
  uint32_t delayMs = 0;
  uint32_t jitterMs = 0;
  uint32_t seed = 1;
  // Where a search of the local network sends its queries (IPv4 texts);
  // empty: the broadcast address of every IPv4 interface that has one.
  std::vector<std::string> broadcastTargets;
};

class p8Peer {
 public:
  virtual void Release() = 0;  // closes first
  virtual p8Result Initialize(void* context, p8Handler handler, uint32_t flags) = 0;
  // Ends any session (as a leave; with P8_CLOSE_IMMEDIATE without a word,
  // so the others see the connection lost) and stops the service thread.
  virtual p8Result Close(uint32_t flags) = 0;

  // Providers: a list with *count entries of room; P8_ERR_BUFFERTOOSMALL
  // with the count needed stored when short.
  virtual p8Result EnumServiceProviders(p8ProviderInfo* out, uint32_t* count, uint32_t flags) = 0;
  virtual p8Result GetSPCaps(const p8Guid& sp, p8SPCaps* caps, uint32_t flags) = 0;

  // Hosting: binds the device's port, makes the instance GUID and reports
  // the local player (CREATE_PLAYER, local and host) before it returns.
  virtual p8Result Host(const p8AppDesc& desc, p8Address* const* devices, uint32_t deviceCount,
                        uint32_t flags) = 0;
  // Fills the record and, after it, the name and data (*size: the bytes of
  // room, set to the bytes needed).
  virtual p8Result GetApplicationDesc(p8AppDesc* buffer, uint32_t* size, uint32_t flags) = 0;
  // Host only: every peer, the host too, gets APPLICATION_DESC.
  virtual p8Result SetApplicationDesc(const p8AppDesc& desc, uint32_t flags) = 0;

  // Enumeration: queries for sessions of desc.application, repeated every
  // retry interval (0: the provider's default) `count` times (0: without
  // end) until the time-out (0: none) or a cancel; each answer is an
  // ENUM_HOSTS_RESPONSE. P8_PENDING with the handle.
  virtual p8Result EnumHosts(const p8AppDesc& desc, p8Address* host, p8Address* device, uint32_t count,
                             uint32_t retryMs, uint32_t timeoutMs, p8Handle* handle, uint32_t flags) = 0;
  // A handle, or with handle 0 every operation of the kinds in flags.
  virtual p8Result CancelAsyncOperation(p8Handle handle, uint32_t flags) = 0;
  // Joins the session of desc.instance at the host's address; ends in
  // CONNECT_COMPLETE. P8_PENDING with the handle.
  virtual p8Result Connect(const p8AppDesc& desc, p8Address* host, p8Address* device, p8Handle* handle,
                           uint32_t flags) = 0;

  // The local player's name and data; PEER_INFO reaches every peer, this one
  // too.
  virtual p8Result SetPeerInfo(const p8PlayerInfo& info, uint32_t flags) = 0;
  virtual p8Result GetPeerInfo(p8Id id, p8PlayerInfo* buffer, uint32_t* size, uint32_t flags) = 0;

  // To a player (its own id loops back) or P8_ID_ALL_PLAYERS. A message
  // waits in its connection's queue for the next flush (see
  // SetSendInterval). Unguaranteed sends not gone within the time-out (0:
  // P8_SEND_DEFAULT_TIMEOUT_MS) are dropped; a guaranteed send with time-out
  // 0 never expires. P8_OK once queued; SEND_COMPLETE (unless NOCOMPLETE)
  // then too. A message holds 1 to P8_MAX_USER_DATA bytes (an empty one is
  // no message: P8_ERR_INVALIDPARAM).
  virtual p8Result SendTo(p8Id target, const void* data, uint32_t size, uint32_t timeoutMs, p8Handle* handle,
                          uint32_t flags) = 0;
  virtual p8Result ReturnBuffer(p8Buffer buffer, uint32_t flags) = 0;

  // Host only: the player's peer gets TERMINATE_SESSION (host terminated,
  // with the data), the others DESTROY_PLAYER (host destroyed player).
  virtual p8Result DestroyPeer(p8Id id, const void* data, uint32_t size, uint32_t flags) = 0;
  // Host only: every client gets TERMINATE_SESSION (host terminated).
  virtual p8Result TerminateSession(const void* data, uint32_t size, uint32_t flags) = 0;

  // Not of the original set: the bound port (0 without a socket) and the
  // wire's counters.
  virtual uint16_t GetLocalPort() = 0;
  virtual void GetStats(p8Stats* stats) = 0;
  // Not of the original set: each connection's queue leaves packed, one ENet
  // packet a send class, at most once every `ms` (0: whenever the service
  // thread runs, at once after a send; at most P8_MAX_SEND_INTERVAL_MS); a
  // connection's queue also leaves before any control message on it, so
  // guaranteed messages keep their order with joins, leaves and kills.
  // Flush sends the queues whose interval has passed (the game's frame
  // calls it after its sends); the service thread does so as well.
  virtual p8Result SetSendInterval(uint32_t ms) = 0;
  virtual p8Result Flush() = 0;
  // Not of the original set (tests): the link simulator drops, from now on,
  // every datagram that comes from this UDP port (0: from every sender but
  // the peer itself), those it still delays too: a cable pulled at this
  // end. Pull it at the other end too (that peer's cut of this one's port)
  // to cut both ways; the connection is then lost after the time-out.
  // P8_ERR_UNSUPPORTED for a peer without a link simulator.
  virtual p8Result SimulateCut(uint16_t port) = 0;
  // Not of the original set (tests of a peer that breaks the protocol):
  // bytes sent as they are, a message of the peers' protocol, on a
  // client's connection to the host (guaranteed). P8_ERR_NOCONNECTION
  // without one; P8_ERR_UNSUPPORTED for a peer without a wire.
  virtual p8Result SendProtocolBytes(const void* bytes, uint32_t size) = 0;

 protected:
  ~p8Peer() = default;
};

// A peer over ENet. Null options: a player's defaults.
p8Result p8CreatePeer(const p8PeerOptions* options, p8Peer** out);

// ---- This machine ----------------------------------------------------------

// The host's name (terminated, cut to the room) and its IPv4 addresses as
// dotted texts, at most `max`, in the interfaces' order.
bool p8GetHostName(char* out, uint32_t size);
uint32_t p8GetLocalAddresses(char (*out)[64], uint32_t max);
