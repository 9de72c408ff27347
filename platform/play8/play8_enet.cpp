// play8 over ENet: one ENetHost and one service thread a peer, sessions as a
// star around the host. The thread waits on the socket (and a wake-up event)
// outside the lock, services ENet and the timers under the lock, and then
// calls the handler with no lock held, so the handler may call back in (the
// probe's echo sends from there). Enumeration datagrams share the socket:
// ENet's intercept callback sees every datagram first. The users' messages
// (the host's relays too) wait in a queue for each connection and leave as
// one batch a send class, at most once every send interval: a datagram's own
// headers (some 50 bytes with IP and UDP) are paid once for all of them.
// Sessions are open: anyone who reaches the port and speaks the protocol with
// the right application and instance may join; the host checks the version,
// the GUIDs, the player limit and that the joiner's address and port is not
// in the session already (one game, one socket), and nothing else.
// Depends on ENet 1.3, POSIX (poll, eventfd, getifaddrs) and the crash
// handler of platform/win (the service thread's stack).
#include <enet/enet.h>
#include <enet/time.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <random>
#include <thread>
#include <unordered_set>

#include "platform/play8/play8.h"
#include "platform/play8/play8_wire.h"
#include "platform/win/wincrash.h"

namespace {

using p8wire::Message;

constexpr size_t kHostConnections = 16;  // the players and a few joins in progress
constexpr size_t kClientConnections = 2;
constexpr int kServiceMs = 5;           // the longest wait on the socket: ENet's resends and our timers
constexpr uint32_t kLeaveWaitMs = 250;  // how long Close waits for its leave to be acknowledged
constexpr uint32_t kTickStallMs = 500;  // the link simulator's wake-ups taken as lost after it
// A connection's queue leaves at once when it holds this much, whatever the
// interval.
constexpr size_t kMaxQueued = 16 * 1024;

// Milliseconds of the steady clock, which setting the system's time does not move. The session's
// deadlines and timers are on it. Elapsed times are unsigned differences, so a stored time must
// not be later than the now it is subtracted from.
uint64_t nowMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::once_flag gEnetOnce;
// Written once inside call_once and read after it, so all peers of the process share one
// enet_initialize, and a failed one is not tried again.
bool gEnetReady = false;

// Four 32-bit draws fill the 16 bytes. Host names its session with the result, so two sessions of
// one application stay apart.
p8Guid randomGuid() {
  std::random_device rd;
  p8Guid g;
  for (int i = 0; i < 16; i += 4) {
    const uint32_t v = rd();
    std::memcpy(g.b + i, &v, 4);
  }
  return g;
}

// A null name gives an empty string, and a longer one is cut without an error to what the wire
// format takes.
std::u16string cutName(const char16_t* s) {
  std::u16string out;
  for (uint32_t i = 0; s && s[i] && i < p8wire::kMaxNameUnits; i++) out.push_back(s[i]);
  return out;
}

// The "hostname" component as text (an ANSI string or bytes up to a zero).
bool readHostName(const p8Address* a, std::string* out) {
  if (!a) return false;
  // One byte more than the 256 AddComponent allows, so any value fits with a zero after it. A
  // binary component needs that zero: nothing makes it end with one.
  char buf[257] = {};
  uint32_t size = sizeof buf - 1;
  uint32_t type = 0;
  if (a->GetComponent(P8_KEY_HOSTNAME, buf, &size, &type) != P8_OK) return false;
  buf[size < sizeof buf ? size : sizeof buf - 1] = 0;
  *out = buf;
  return !out->empty();
}

// 0 stands for no usable port, and EnumHosts, Connect and Host then choose their own. A component
// of the wrong size or above 65535 counts as none: 70000 gives 0 rather than being cut to 4464.
uint16_t readPort(const p8Address* a) {
  if (!a) return 0;
  uint32_t port = 0;
  uint32_t size = sizeof port;
  uint32_t type = 0;
  if (a->GetComponent(P8_KEY_PORT, &port, &size, &type) != P8_OK || size != 4 || port > 0xFFFF) return 0;
  return static_cast<uint16_t>(port);
}

// A numeric address is tried first and needs no name server; only another name goes to the
// look-up, which may block. Callers therefore must not hold mu_.
bool resolve(const std::string& name, uint16_t port, ENetAddress* out) {
  out->port = port;
  if (enet_address_set_host_ip(out, name.c_str()) == 0) return true;
  return enet_address_set_host(out, name.c_str()) == 0;
}

// The broadcast address of every IPv4 interface that has one.
std::vector<uint32_t> interfaceBroadcasts() {
  std::vector<uint32_t> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    // The flag is tested too because ifa_broadaddr shares its storage with a point-to-point link's
    // destination, which is no broadcast address.
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !(a->ifa_flags & IFF_BROADCAST) || !a->ifa_broadaddr)
      continue;
    out.push_back(reinterpret_cast<const sockaddr_in*>(a->ifa_broadaddr)->sin_addr.s_addr);
  }
  freeifaddrs(list);
  return out;
}

// The caller releases the result, which is null when the address could not be made. With a null
// hostName the address carries the port alone, as for the local device in an enumeration's answer.
p8Address* makeAddress(const char* hostName, uint16_t port) {
  p8Address* a = nullptr;
  if (p8CreateAddress(&a) != P8_OK) return nullptr;
  a->SetSP(P8_SP_TCPIP);
  if (hostName)
    a->AddComponent(P8_KEY_HOSTNAME, hostName, static_cast<uint32_t>(std::strlen(hostName) + 1),
                    P8_DATATYPE_STRING_ANSI);
  const uint32_t p = port;
  a->AddComponent(P8_KEY_PORT, &p, 4, P8_DATATYPE_DWORD);
  return a;
}

// A received buffer: the ENet packet (the payload inside it) or our own copy.
struct RecvBuffer {
  // Set when the payload lies inside an ENet packet, which must then live as long as this buffer;
  // null when copy holds the bytes. data points into one or the other, so a filled RecvBuffer is
  // not to be copied.
  ENetPacket* packet = nullptr;
  std::vector<uint8_t> copy;
  const uint8_t* data = nullptr;
  uint32_t size = 0;
};

void freeBuffer(RecvBuffer* b) {
  if (b->packet) enet_packet_destroy(b->packet);
  delete b;
}

// A notification waiting for the service thread.
struct Notice {
  // Names the message and with it the fields that matter; the others keep their defaults. deliver
  // turns the notice into the record the handler sees.
  uint32_t msgId = 0;
  p8Id id = 0;
  uint32_t reason = 0;
  p8Result result = P8_OK;
  p8Handle handle = 0;
  std::vector<uint8_t> bytes;  // TERMINATE_SESSION's data
  // Owned by the notice until deliver takes it; whoever drops a notice undelivered must free it.
  RecvBuffer* buffer = nullptr;
  uint64_t deadline = 0;  // an unguaranteed loopback message is dropped after it
  // ENUM_HOSTS_RESPONSE
  p8wire::Desc desc;
  uint32_t currentPlayers = 0;
  uint32_t roundTripMs = 0;
  ENetAddress from{};
  uint16_t localPort = 0;
};

int interceptThunk(ENetHost* host, ENetEvent* event);

// A user's message waiting for its connection's flush.
struct Pending {
  uint32_t id = 0;        // the batch item's id: the target to the host, the sender from it
  uint32_t flags = 0;     // the send flags
  uint64_t deadline = 0;  // unguaranteed: dropped when still here after it (0: never)
  bool relayed = false;   // the host passes on a client's message
  std::vector<uint8_t> bytes;
};

// A message's send class: the channel it takes (see p8wire::channelOf).
uint32_t classOf(uint32_t sendFlags) {
  // Guaranteed wins over non-sequential: a message with both flags travels as a plain guaranteed
  // one.
  if (sendFlags & P8_SEND_GUARANTEED) return P8_SEND_GUARANTEED;
  return sendFlags & P8_SEND_NONSEQUENTIAL;
}

// One connection's queue.
struct Link {
  std::deque<Pending> queue;
  size_t bytes = 0;
  // 0 before the first flush, which makes a new connection's first message due at once.
  uint64_t lastFlush = 0;
};

// Locks: lifeMu_ is taken before mu_, and bufMu_ never together with mu_. The private methods that
// touch the session expect mu_ held, whether by the service thread or by a caller; deliver must
// run without it, since the handler may call back into this object. ENet does not lock its own
// structures, so host_ and its peers are used under mu_ too.
class EnetPeer final : public p8Peer {
 public:
  explicit EnetPeer(const p8PeerOptions& options);
  ~EnetPeer();
  bool ready() const { return wakeFd_ >= 0; }

  void Release() override;
  p8Result Initialize(void* context, p8Handler handler, uint32_t flags) override;
  p8Result Close(uint32_t flags) override;
  p8Result EnumServiceProviders(p8ProviderInfo* out, uint32_t* count, uint32_t flags) override;
  p8Result GetSPCaps(const p8Guid& sp, p8SPCaps* caps, uint32_t flags) override;
  p8Result Host(const p8AppDesc& desc, p8Address* const* devices, uint32_t deviceCount, uint32_t flags) override;
  p8Result GetApplicationDesc(p8AppDesc* buffer, uint32_t* size, uint32_t flags) override;
  p8Result SetApplicationDesc(const p8AppDesc& desc, uint32_t flags) override;
  p8Result EnumHosts(const p8AppDesc& desc, p8Address* host, p8Address* device, uint32_t count, uint32_t retryMs,
                     uint32_t timeoutMs, p8Handle* handle, uint32_t flags) override;
  p8Result CancelAsyncOperation(p8Handle handle, uint32_t flags) override;
  p8Result Connect(const p8AppDesc& desc, p8Address* host, p8Address* device, p8Handle* handle,
                   uint32_t flags) override;
  p8Result SetPeerInfo(const p8PlayerInfo& info, uint32_t flags) override;
  p8Result GetPeerInfo(p8Id id, p8PlayerInfo* buffer, uint32_t* size, uint32_t flags) override;
  p8Result SendTo(p8Id target, const void* data, uint32_t size, uint32_t timeoutMs, p8Handle* handle,
                  uint32_t flags) override;
  p8Result ReturnBuffer(p8Buffer buffer, uint32_t flags) override;
  p8Result DestroyPeer(p8Id id, const void* data, uint32_t size, uint32_t flags) override;
  p8Result TerminateSession(const void* data, uint32_t size, uint32_t flags) override;
  uint16_t GetLocalPort() override;
  void GetStats(p8Stats* stats) override;
  p8Result SetSendInterval(uint32_t ms) override;
  p8Result SimulateCut(uint16_t port) override;
  p8Result SendProtocolBytes(const void* bytes, uint32_t size) override;
  p8Result Flush() override;

  // Called by ENet from inside enet_host_service, so mu_ is held already and must not be locked
  // again here.
  int intercept(ENetHost* host);

 private:
  // Host goes from IDLE to HOSTING; a client goes from IDLE through CONNECTING (no answer yet) and
  // JOINING (accepted, the members still coming) to JOINED. A failed connect returns to IDLE,
  // while ENDED lasts until Close: Host and Connect both demand IDLE.
  enum class Mode { IDLE, HOSTING, CONNECTING, JOINING, JOINED, ENDED };
  struct Player {
    p8Id id = 0;
    uint32_t flags = 0;  // P8_PLAYER_LOCAL, P8_PLAYER_HOST
    p8wire::Info info;
    // Null for the host's own player and for every player a client knows, so a test of it picks
    // out the remote clients.
    ENetPeer* conn = nullptr;  // the host's connection to a client
  };
  // The host's view of one connection, in ENetPeer::data.
  struct Conn {
    // PENDING has an ENet connection but no accepted join; JOINED has a player; REMOVED has lost
    // its player or never got one and only waits for its goodbye to go through, its messages
    // ignored.
    enum State { PENDING, JOINED, REMOVED } state = PENDING;
    p8Id id = 0;
    uint64_t since = 0;  // connected (PENDING) or refused or removed (REMOVED)
    Link link;           // what waits for this client
  };
  // One running enumeration, kept in enums_ until its end time or a cancel; both report
  // P8_MSG_ASYNC_OP_COMPLETE with its handle. Close drops it without a notice.
  struct EnumOp {
    p8Handle handle = 0;
    p8Guid application{};
    std::vector<ENetAddress> targets;
    uint32_t count = 0;  // 0: without end
    uint32_t sent = 0;
    uint32_t retryMs = 0;
    uint32_t timeoutMs = 0;
    uint64_t start = 0;
    uint64_t nextSend = 0;
    uint64_t endAt = 0;  // 0: none yet
  };
  // A datagram the simulator holds back: a copy of its bytes, because ENet reuses its receive
  // buffer, and the sender, because the wake-up that releases it comes from this peer itself.
  struct Delayed {
    uint64_t due = 0;
    ENetAddress from{};
    std::vector<uint8_t> bytes;
  };

  // Service thread.
  void serviceLoop();
  void serviceLocked();
  void dropStalledLocked();
  void deliver(Notice& n);
  void wake();
  uint64_t post(Notice&& n);
  bool onServiceThread() const { return std::this_thread::get_id() == threadId_; }
  void handleEvent(ENetEvent& ev);
  void onConnect(ENetPeer* peer, uint32_t data);
  void onDisconnect(ENetPeer* peer, uint32_t data);
  void hostReceive(ENetPeer* peer, ENetPacket* packet);
  void clientReceive(ENetPacket* packet);
  void timersLocked(uint64_t now);

  // Host side.
  void handleJoin(ENetPeer* peer, Conn* conn, const Message& m);
  bool sameGameConnected(const ENetPeer* peer) const;
  bool relay(Conn* conn, p8Id to, uint32_t sendFlags, const uint8_t* data, uint32_t size);
  void dropConn(ENetPeer* peer);
  void removePlayer(p8Id id, uint32_t reason);
  void sendToClients(const Message& m, p8Id except);
  void answerQuery(const ENetAddress& from, const uint8_t* data, size_t size);

  // Client side.
  void takeReply(const ENetAddress& from, const uint8_t* data, size_t size);
  void connectDone(p8Result result);
  void failConnect(p8Result result);
  void finishJoin();
  void endClientSession(p8Result result, const std::vector<uint8_t>& data, uint32_t ownReason);

  // Both.
  ENetHost* createHost(uint16_t port, size_t connections);
  void destroyHostLocked();
  void leaveLocked();
  void resetSessionLocked();
  Player* findPlayer(p8Id id);
  void sendMessage(ENetPeer* peer, const Message& m);
  Link* linkOf(ENetPeer* peer);
  void queueItem(ENetPeer* peer, Pending&& item);
  void flushLink(ENetPeer* peer, Link& link, uint64_t now);
  void flushDueLocked(uint64_t now);
  void sendBatch(ENetPeer* peer, Message& batch, size_t relayedBytes);
  void sendDatagram(const ENetAddress& to, const std::vector<uint8_t>& bytes);
  void postReceive(p8Id sender, RecvBuffer* b, uint64_t deadline);
  p8Handle newHandle();
  p8wire::Desc descFrom(const p8AppDesc& d) const;
  bool simActive() const { return options_.lossRate > 0.0f || options_.delayMs > 0 || cut_; }
  // A datagram from this peer's own port number is let through, as the simulator's wake-ups come
  // from there. With cutPort_ 0 every other port is cut.
  bool cutOff(const ENetAddress& from) const {
    return cut_ && from.port != localPort_ && (cutPort_ == 0 || from.port == cutPort_);
  }

  const p8PeerOptions options_;
  int wakeFd_ = -1;

  std::mutex lifeMu_;  // Initialize and Close
  std::mutex mu_;      // everything below
  std::condition_variable deliveredCv_;
  std::thread thread_;
  // Tells the handler's calls from those of other threads. Close clears it, so that a later thread
  // given the same id is not taken for the service thread.
  std::thread::id threadId_;
  std::atomic<bool> stopping_{false};
  bool initialized_ = false;
  bool stop_ = false;
  void* context_ = nullptr;
  p8Handler handler_ = nullptr;

  std::deque<Notice> notices_;
  // How many notices were ever posted; delivered_ is how many are dealt with. Notices keep their
  // order, so the one that post numbered 7 is done once delivered_ reaches 7.
  uint64_t posted_ = 0;
  uint64_t delivered_ = 0;

  ENetHost* host_ = nullptr;
  uint16_t localPort_ = 0;
  p8Stats statsBase_{};  // counters of hosts already destroyed, and of our own datagrams

  Mode mode_ = Mode::IDLE;
  p8wire::Desc desc_;
  p8wire::Info localInfo_;
  std::vector<Player> players_;  // in the order they joined (a client: itself first)
  p8Id localId_ = 0;
  p8Id hostId_ = 0;
  // Counts up and is not set back within a session, so a player who left does not pass its id to
  // the next; 0 is no player.
  p8Id nextId_ = 1;
  ENetPeer* server_ = nullptr;  // a client's connection to the host
  Link serverLink_;             // what waits for the host
  uint32_t sendIntervalMs_ = 0;
  p8Handle connectHandle_ = 0;
  bool connectReported_ = false;
  std::vector<p8Id> expected_;  // the members a joining client waits for
  std::vector<EnumOp> enums_;
  p8Handle nextHandle_ = 1;

  // Link simulator (tests).
  std::mt19937 rng_;
  std::deque<Delayed> delayed_;
  // The datagram just handed back. ENet reads its bytes after the intercept has returned, so they
  // need a place that outlives the call.
  Delayed reinjected_;
  // Wake-up datagrams sent and not yet seen; timersLocked sends only the difference between this
  // and the number due.
  uint32_t ticksInFlight_ = 0;
  uint64_t lastTickSent_ = 0;
  uint64_t lastTickSeen_ = 0;
  uint64_t lastDue_ = 0;  // the incoming line's queue: no datagram leaves it before an earlier one
  bool cut_ = false;
  uint16_t cutPort_ = 0;

  std::mutex bufMu_;  // the buffers a handler kept; they outlive Close
  std::unordered_set<RecvBuffer*> kept_;
};

// ENet's intercept callback gets no user pointer, so the thread that services a host leaves the
// owner here: the service thread for its whole run, and Close while it waits for the goodbye.
thread_local EnetPeer* tServicing = nullptr;

int interceptThunk(ENetHost* host, ENetEvent*) { return tServicing ? tServicing->intercept(host) : 0; }

EnetPeer::EnetPeer(const p8PeerOptions& options) : options_(options), rng_(options.seed) {
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

EnetPeer::~EnetPeer() {
  // Buffers the handler kept and nobody gave back go with the object; ReturnBuffer may be called
  // until then, after Close too.
  for (RecvBuffer* b : kept_) freeBuffer(b);
  if (wakeFd_ >= 0) close(wakeFd_);
}

// ---- Lifecycle ---------------------------------------------------------------

void EnetPeer::Release() {
  bool open;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Copied out under the lock, which must be free again before Close takes it.
    open = initialized_;
  }
  if (open) Close(0);
  delete this;
}

p8Result EnetPeer::Initialize(void* context, p8Handler handler, uint32_t) {
  std::lock_guard<std::mutex> life(lifeMu_);
  std::lock_guard<std::mutex> lock(mu_);
  if (initialized_) return P8_ERR_ALREADYINITIALIZED;
  if (!handler) return P8_ERR_INVALIDPARAM;
  context_ = context;
  handler_ = handler;
  resetSessionLocked();
  stop_ = false;
  stopping_ = false;
  initialized_ = true;
  thread_ = std::thread(&EnetPeer::serviceLoop, this);
  // mu_ is still held, so the new thread waits at its first lock until its id is stored and
  // onServiceThread can be relied on.
  threadId_ = thread_.get_id();
  return P8_OK;
}

// Without P8_CLOSE_IMMEDIATE the goodbye is queued first, the thread joined, and the socket then
// serviced from here until the other side has acknowledged or 250 ms are over. With it the socket
// just goes, and the others find out by their time-out. Afterwards the object can be initialised
// again.
p8Result EnetPeer::Close(uint32_t flags) {
  std::lock_guard<std::mutex> life(lifeMu_);
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!initialized_) return P8_ERR_NOTINITIALIZED;
    // From the handler this would join the very thread it runs on.
    if (onServiceThread()) return P8_ERR_INVALIDCALL;
    if (!(flags & P8_CLOSE_IMMEDIATE)) leaveLocked();
    stop_ = true;
    stopping_ = true;
  }
  // mu_ is free by now: the thread needs it to see stop_, and join would otherwise wait for ever.
  wake();
  thread_.join();
  std::lock_guard<std::mutex> lock(mu_);
  threadId_ = std::thread::id();
  if (host_ && !(flags & P8_CLOSE_IMMEDIATE)) {
    // Let the leave go out and be acknowledged; what arrives meanwhile is
    // dropped.
    tServicing = this;
    const uint64_t end = nowMs() + kLeaveWaitMs;
    for (;;) {
      bool busy = false;
      for (size_t i = 0; i < host_->peerCount; i++)
        if (host_->peers[i].state != ENET_PEER_STATE_DISCONNECTED) busy = true;
      if (!busy || nowMs() >= end) break;
      ENetEvent ev;
      if (enet_host_service(host_, &ev, 5) > 0 && ev.type == ENET_EVENT_TYPE_RECEIVE)
        enet_packet_destroy(ev.packet);
    }
    tServicing = nullptr;
  }
  destroyHostLocked();
  for (Notice& n : notices_)
    if (n.buffer) freeBuffer(n.buffer);
  notices_.clear();
  resetSessionLocked();
  initialized_ = false;
  // Counts the dropped notices as dealt with, so a Host call still waiting for one of them
  // returns.
  delivered_ = posted_;
  deliveredCv_.notify_all();
  return P8_OK;
}

// Back to a peer with no session. What is the peer's own stays: its player info, the send
// interval, the statistics, the handle counter and the buffers the handler kept. host_ is not
// touched either, so Close destroys it first.
void EnetPeer::resetSessionLocked() {
  mode_ = Mode::IDLE;
  desc_ = p8wire::Desc();
  players_.clear();
  localId_ = hostId_ = 0;
  nextId_ = 1;
  server_ = nullptr;
  serverLink_ = Link();
  connectHandle_ = 0;
  connectReported_ = false;
  expected_.clear();
  enums_.clear();
  delayed_.clear();
  ticksInFlight_ = 0;
  lastDue_ = 0;
  cut_ = false;
  cutPort_ = 0;
}

// Sends what ends this peer's part in a session; the service goes on long
// enough to deliver it.
void EnetPeer::leaveLocked() {
  enums_.clear();
  if (!host_) return;
  if (mode_ == Mode::HOSTING) {
    Message t;
    t.kind = p8wire::KIND_TERMINATE;
    t.reason = P8_DESTROY_SESSIONTERMINATED;
    for (size_t i = 0; i < host_->peerCount; i++) {
      ENetPeer* peer = &host_->peers[i];
      Conn* c = static_cast<Conn*>(peer->data);
      if (!c) continue;
      if (c->state == Conn::JOINED) {
        sendMessage(peer, t);
        // The later form waits until the queued packets are sent; a plain disconnect would throw
        // the termination away.
        enet_peer_disconnect_later(peer, p8wire::kLeave);
      } else {
        enet_peer_disconnect_now(peer, 0);
        delete c;
        peer->data = nullptr;
      }
    }
  } else if (server_) {
    // The waiting messages must be on the wire before the disconnect, because enet_peer_disconnect
    // empties ENet's own send queues.
    flushLink(server_, serverLink_, nowMs());
    enet_host_flush(host_);
    enet_peer_disconnect(server_, p8wire::kLeave);
  }
  mode_ = Mode::ENDED;
  enet_host_flush(host_);
}

// Opens the socket and sets localPort_ as a side effect; the caller stores the host. Null means
// that ENet did not start, no host could be made on the port or the compressor could not be set,
// and then nothing stays open.
ENetHost* EnetPeer::createHost(uint16_t port, size_t connections) {
  std::call_once(gEnetOnce, [] { gEnetReady = enet_initialize() == 0; });
  if (!gEnetReady) return nullptr;
  ENetAddress address{};
  address.host = ENET_HOST_ANY;
  address.port = port;
  ENetHost* h = enet_host_create(&address, connections, p8wire::kChannelCount, 0, 0);
  if (!h) return nullptr;
  // The two limits are the size of one packet, sent or received, and the received data that may
  // wait on one connection. dropStalledLocked works with the same two numbers.
  h->maximumPacketSize = p8wire::kMaxPacket;
  h->maximumWaitingData = p8wire::kMaxWaitingData;
  h->intercept = interceptThunk;
  // Every peer of this version compresses its datagrams (ENet keeps a
  // datagram plain when that is shorter) and reads compressed ones.
  if (enet_host_compress_with_range_coder(h) != 0) {
    enet_host_destroy(h);
    return nullptr;
  }
  // Port 0 lets the system choose, so the real one is asked back; the simulator's wake-ups and
  // GetLocalPort need it.
  ENetAddress bound{};
  localPort_ = enet_socket_get_address(h->socket, &bound) == 0 ? bound.port : port;
  return h;
}

void EnetPeer::destroyHostLocked() {
  if (!host_) return;
  for (size_t i = 0; i < host_->peerCount; i++) {
    // ENet knows nothing of what data points to, so the Conns go before the host does; deleting a
    // null one does nothing.
    delete static_cast<Conn*>(host_->peers[i].data);
    host_->peers[i].data = nullptr;
  }
  statsBase_.bytesSent += host_->totalSentData;
  statsBase_.bytesReceived += host_->totalReceivedData;
  statsBase_.datagramsSent += host_->totalSentPackets;
  statsBase_.datagramsReceived += host_->totalReceivedPackets;
  enet_host_destroy(host_);
  host_ = nullptr;
  server_ = nullptr;
  serverLink_ = Link();
  localPort_ = 0;
}

// ---- Service thread ----------------------------------------------------------

void EnetPeer::wake() {
  const uint64_t one = 1;
  if (write(wakeFd_, &one, sizeof one) < 0) {
    // Already signalled (the counter is full): the thread wakes anyway.
  }
}

// mu_ must be held. The result is the notice's number, for a caller who waits on delivered_. The
// service thread needs no wake-up: what it posts inside serviceLocked it delivers in the same
// pass, and what its handler posts it picks up in the next.
uint64_t EnetPeer::post(Notice&& n) {
  notices_.push_back(std::move(n));
  if (!onServiceThread()) wake();
  return ++posted_;
}

void EnetPeer::serviceLoop() {
  winCrashThreadBegin();  // the crash handler's own stack in this thread too
  tServicing = this;
  std::deque<Notice> batch;
  for (;;) {
    int fd = -1;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (stop_) break;
      // The socket may be replaced while poll runs without the lock, so it is read anew in each
      // pass.
      if (host_) fd = host_->socket;
    }
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {fd, POLLIN, 0}};
    poll(fds, fd >= 0 ? 2 : 1, kServiceMs);
    // Reading sets the eventfd back to 0, however often wake was called; left unread, it would
    // make every later poll return at once.
    if (fds[0].revents & POLLIN) {
      uint64_t count;
      if (read(wakeFd_, &count, sizeof count) < 0) count = 0;
    }
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (stop_) break;
      serviceLocked();
      // batch is empty here, so the swap takes all notices at one stroke, and the handler runs
      // without the lock while new ones gather.
      batch.swap(notices_);
    }
    while (!batch.empty()) {
      Notice n = std::move(batch.front());
      batch.pop_front();
      if (stopping_) {
        if (n.buffer) freeBuffer(n.buffer);
      } else {
        deliver(n);
      }
      std::lock_guard<std::mutex> lock(mu_);
      // Counted after the handler has returned, so Host's wait ends only when its CREATE_PLAYER
      // has been handled.
      delivered_++;
      deliveredCv_.notify_all();
    }
  }
  // Notices not begun are dropped by Close; hand back the ones taken.
  for (Notice& n : batch)
    if (n.buffer) freeBuffer(n.buffer);
  tServicing = nullptr;
}

void EnetPeer::serviceLocked() {
  if (host_) {
    ENetEvent ev;
    // At most 1024 events a pass, so that steady traffic cannot keep the lock and hold up the
    // notices.
    for (int i = 0; i < 1024 && enet_host_service(host_, &ev, 0) > 0; i++) handleEvent(ev);
    dropStalledLocked();
  }
  // Read after the events: those may have stored a since or a lastTickSeen_ of their own, and a
  // now older than that would make the unsigned difference huge and the timer run out at once.
  const uint64_t now = nowMs();
  timersLocked(now);
  if (host_) {
    flushDueLocked(now);
    enet_host_flush(host_);
  }
}

// Messages held behind a lost one count against the waiting limit; once it
// is full ENet refuses even the resend that would release them, and the
// connection would stall for good. Such a connection is dropped as lost
// before the limit is reached, so both sides hear of it.
// So is a connection silent for the peer's time-out: ENet itself judges the
// time-out only when a resend's own timer runs out, and those double, so it
// would hear of a cut link up to about twice the time-out late. Every
// command it sends is acknowledged, and it pings an idle link, so a live
// link is never silent that long. (Its clock of the last acknowledgement
// is 0 until the first: the connection's own handshake is ENet's to time.)
void EnetPeer::dropStalledLocked() {
  const enet_uint32 now = enet_time_get();
  for (size_t i = 0; host_ && i < host_->peerCount; i++) {
    ENetPeer* peer = &host_->peers[i];
    if (peer->state != ENET_PEER_STATE_CONNECTED) continue;
    const bool silent =
        peer->lastReceiveTime != 0 && ENET_TIME_DIFFERENCE(now, peer->lastReceiveTime) >= options_.peerTimeoutMs;
    if (!silent && peer->totalWaitingData + p8wire::kMaxPacket < p8wire::kMaxWaitingData) continue;
    if (peer == server_) {
      // enet_peer_disconnect_now raises no event, so onDisconnect is called by hand; its 0 makes a
      // joined client report a lost connection, not a host that left.
      enet_peer_disconnect_now(peer, 0);
      onDisconnect(peer, 0);
    } else if (peer->data) {
      dropConn(peer);
    } else {
      enet_peer_disconnect_now(peer, 0);
    }
  }
}

void EnetPeer::deliver(Notice& n) {
  switch (n.msgId) {
    case P8_MSG_RECEIVE: {
      // Judged only now, when the handler is free: a loopback message that waited too long behind
      // slow ones is dropped.
      if (n.deadline && nowMs() > n.deadline) {
        freeBuffer(n.buffer);
        return;
      }
      RecvBuffer* b = n.buffer;
      {
        // Kept before the call: the handler may hand it to a thread that
        // returns it before the handler itself returns.
        std::lock_guard<std::mutex> lock(bufMu_);
        kept_.insert(b);
      }
      p8MsgReceive msg{n.id, b->data, b->size, reinterpret_cast<p8Buffer>(b)};
      // P8_PENDING leaves the buffer with the handler until ReturnBuffer. Any other result frees
      // it here, unless it was already returned during the call; erase then finds nothing.
      if (handler_(context_, n.msgId, &msg) != P8_PENDING) {
        std::lock_guard<std::mutex> lock(bufMu_);
        if (kept_.erase(b)) freeBuffer(b);
      }
      return;
    }
    case P8_MSG_ENUM_HOSTS_RESPONSE: {
      char ip[64] = {};
      enet_address_get_host_ip(&n.from, ip, sizeof ip);
      // Both addresses, the name and the data live only until the handler returns; it duplicates
      // or copies what it wants to keep.
      p8Address* sender = makeAddress(ip, n.from.port);
      p8Address* device = makeAddress(nullptr, n.localPort);
      n.desc.name.push_back(0);
      p8AppDesc desc{};
      desc.size = sizeof desc;
      desc.flags = n.desc.flags;
      desc.instance = n.desc.instance;
      desc.application = n.desc.application;
      desc.maxPlayers = n.desc.maxPlayers;
      desc.currentPlayers = n.currentPlayers;
      desc.sessionName = n.desc.name.c_str();
      desc.appData = n.desc.data.empty() ? nullptr : n.desc.data.data();
      desc.appDataSize = static_cast<uint32_t>(n.desc.data.size());
      if (sender && device) {
        p8MsgEnumHostsResponse msg{&desc, sender, device, n.roundTripMs};
        handler_(context_, n.msgId, &msg);
      }
      if (sender) sender->Release();
      if (device) device->Release();
      return;
    }
    case P8_MSG_CONNECT_COMPLETE: {
      p8MsgConnectComplete msg{n.handle, n.result};
      handler_(context_, n.msgId, &msg);
      return;
    }
    case P8_MSG_TERMINATE_SESSION: {
      p8MsgTerminateSession msg{n.result, n.bytes.empty() ? nullptr : n.bytes.data(),
                                static_cast<uint32_t>(n.bytes.size())};
      handler_(context_, n.msgId, &msg);
      return;
    }
    case P8_MSG_CREATE_PLAYER:
    case P8_MSG_PEER_INFO: {
      p8MsgPlayer msg{n.id};
      handler_(context_, n.msgId, &msg);
      return;
    }
    case P8_MSG_DESTROY_PLAYER: {
      p8MsgDestroyPlayer msg{n.id, n.reason};
      handler_(context_, n.msgId, &msg);
      return;
    }
    case P8_MSG_SEND_COMPLETE:
    case P8_MSG_ASYNC_OP_COMPLETE: {
      p8MsgAsyncComplete msg{n.handle, n.result};
      handler_(context_, n.msgId, &msg);
      return;
    }
    default:  // APPLICATION_DESC, ENUM_HOSTS_QUERY: no record
      handler_(context_, n.msgId, nullptr);
      return;
  }
}

void EnetPeer::handleEvent(ENetEvent& ev) {
  switch (ev.type) {
    case ENET_EVENT_TYPE_CONNECT: onConnect(ev.peer, ev.data); break;
    // A received packet passes to the receive method, which destroys it or hands it to a
    // RecvBuffer; one that belongs to nobody is destroyed here.
    case ENET_EVENT_TYPE_RECEIVE:
      if (ev.peer == server_) clientReceive(ev.packet);
      else if (mode_ == Mode::HOSTING && ev.peer->data) hostReceive(ev.peer, ev.packet);
      else enet_packet_destroy(ev.packet);
      break;
    case ENET_EVENT_TYPE_DISCONNECT: onDisconnect(ev.peer, ev.data); break;
    default: break;
  }
}

void EnetPeer::onConnect(ENetPeer* peer, uint32_t data) {
  // 0 keeps ENet's default for the resend limit; with the minimum and the maximum equal, only the
  // time since the oldest unanswered send decides.
  enet_peer_timeout(peer, 0, options_.peerTimeoutMs, options_.peerTimeoutMs);
  if (peer == server_) {
    if (mode_ != Mode::CONNECTING) return;
    // The ENet connection alone joins nobody: the request carries what handleJoin checks, and this
    // player's info.
    Message m;
    m.kind = p8wire::KIND_JOIN_REQ;
    m.magic = p8wire::kMagic;
    m.version = p8wire::kVersion;
    m.application = desc_.application;
    m.instance = desc_.instance;
    m.info = localInfo_;
    sendMessage(peer, m);
    return;
  }
  // A peer of this protocol passes kMagic as its connect data (see Connect); another is cut off
  // before it gets a Conn.
  if (mode_ != Mode::HOSTING || data != p8wire::kMagic) {
    enet_peer_disconnect_now(peer, 0);
    return;
  }
  // PENDING from now: the join must come as the first message and within joinTimeoutMs.
  Conn* c = new Conn();
  c->since = nowMs();
  peer->data = c;
}

void EnetPeer::onDisconnect(ENetPeer* peer, uint32_t data) {
  if (peer == server_) {
    server_ = nullptr;
    if (mode_ == Mode::CONNECTING || mode_ == Mode::JOINING) {
      // Non-zero data can only come from the other side, so something answered; 0 is also what
      // ENet's own time-out gives.
      if (!connectReported_) connectDone(data ? P8_ERR_NOCONNECTION : P8_ERR_TIMEDOUT);
      players_.clear();
      mode_ = Mode::IDLE;
    } else if (mode_ == Mode::JOINED) {
      const bool left = data == p8wire::kLeave;
      endClientSession(left ? P8_ERR_HOSTTERMINATEDSESSION : P8_ERR_CONNECTIONLOST, {},
                       left ? P8_DESTROY_SESSIONTERMINATED : P8_DESTROY_CONNECTIONLOST);
    }
    return;
  }
  Conn* c = static_cast<Conn*>(peer->data);
  if (!c) return;
  // Cleared first: with no Conn, linkOf finds nothing to send to on this connection while the
  // others are told.
  peer->data = nullptr;
  // A REMOVED connection ends here without a notice: DestroyPeer or TerminateSession gave it
  // already, or the join was refused.
  if (c->state == Conn::JOINED && mode_ == Mode::HOSTING)
    removePlayer(c->id, data == p8wire::kLeave ? P8_DESTROY_NORMAL : P8_DESTROY_CONNECTIONLOST);
  delete c;
}

void EnetPeer::timersLocked(uint64_t now) {
  if (host_ && mode_ == Mode::HOSTING) {
    // Connections that never joined, or were refused or removed and linger.
    for (size_t i = 0; i < host_->peerCount; i++) {
      ENetPeer* peer = &host_->peers[i];
      Conn* c = static_cast<Conn*>(peer->data);
      // since starts again when a connection is refused or removed, so it has joinTimeoutMs once
      // more to finish its goodbye.
      if (!c || c->state == Conn::JOINED || now - c->since <= options_.joinTimeoutMs) continue;
      delete c;
      peer->data = nullptr;
      enet_peer_disconnect_now(peer, 0);
    }
  }
  for (size_t i = 0; i < enums_.size();) {
    EnumOp& op = enums_[i];
    // A late pass does not catch up: the next query is retryMs after this one. With count 3,
    // retryMs 500 and timeoutMs 0 they leave at 0, 500 and 1000, and the last sets the end to
    // 1500. An endless one (count 0) ends by the endAt that EnumHosts gave it, or by a cancel.
    if (host_ && now >= op.nextSend && (op.count == 0 || op.sent < op.count)) {
      p8wire::EnumQuery q;
      q.application = op.application;
      // The answer brings handle and time back: takeReply finds the enumeration by the first and
      // the round trip by the second.
      q.handle = op.handle;
      q.time = static_cast<uint32_t>(now);
      const std::vector<uint8_t> bytes = p8wire::encodeEnumQuery(q);
      for (const ENetAddress& to : op.targets) sendDatagram(to, bytes);
      op.sent++;
      op.nextSend = now + op.retryMs;
      if (op.count && op.sent == op.count) op.endAt = now + (op.timeoutMs ? op.timeoutMs : op.retryMs);
    }
    if (op.endAt && now >= op.endAt) {
      Notice n;
      n.msgId = P8_MSG_ASYNC_OP_COMPLETE;
      n.handle = op.handle;
      post(std::move(n));
      enums_.erase(enums_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    i++;
  }
  if (host_ && options_.delayMs) {
    // One wake-up datagram to itself for each delayed datagram now due.
    uint32_t due = 0;
    // Stops at the first not yet due, which is right because intercept keeps the queue in order of
    // due.
    for (const Delayed& d : delayed_) {
      if (d.due > now) break;
      due++;
    }
    // Both times old means that the wake-ups themselves were lost on the way. The count is cleared
    // so that new ones are sent; otherwise the queue could stand still.
    if (ticksInFlight_ && now - lastTickSent_ > kTickStallMs && now - lastTickSeen_ > kTickStallMs)
      ticksInFlight_ = 0;
    ENetAddress self{};
    enet_address_set_host_ip(&self, "127.0.0.1");
    self.port = localPort_;
    std::vector<uint8_t> tick(4);
    const uint32_t magic = p8wire::kTickMagic;
    for (int i = 0; i < 4; i++) tick[i] = static_cast<uint8_t>(magic >> (8 * i));
    // ENet takes in data only when its socket has a datagram, so each delayed one needs a real one
    // to carry it in.
    while (ticksInFlight_ < due) {
      sendDatagram(self, tick);
      ticksInFlight_++;
      lastTickSent_ = now;
    }
  }
}

// The intercept sees every datagram before ENet: the link simulator's loss
// and delay (a delayed datagram is handed back to ENet in place of a
// wake-up datagram, with its own sender), and the enumeration datagrams.
int EnetPeer::intercept(ENetHost* h) {
  // Returning 1 keeps the datagram from ENet; returning 0 lets ENet read receivedData as it now
  // stands.
  const uint64_t now = nowMs();
  const uint8_t* data = h->receivedData;
  size_t size = h->receivedDataLength;
  ENetAddress from = h->receivedAddress;
  uint32_t magic = p8wire::datagramMagic(data, size);
  if (simActive()) {
    if (magic == p8wire::kTickMagic && size == 4) {
      // timersLocked may already have cleared the count, so a late wake-up must not take it below
      // 0.
      if (ticksInFlight_) ticksInFlight_--;
      lastTickSeen_ = now;
      if (delayed_.empty() || delayed_.front().due > now) return 1;
      reinjected_ = std::move(delayed_.front());
      delayed_.pop_front();
      data = reinjected_.bytes.data();
      size = reinjected_.bytes.size();
      from = reinjected_.from;
      h->receivedData = reinjected_.bytes.data();
      h->receivedDataLength = size;
      h->receivedAddress = from;
      magic = p8wire::datagramMagic(data, size);
      if (cutOff(from)) return 1;
    } else {
      if (cutOff(from)) return 1;
      if (options_.lossRate > 0.0f &&
          std::uniform_real_distribution<float>(0.0f, 1.0f)(rng_) < options_.lossRate) {
        statsBase_.simulatedLosses++;
        return 1;
      }
      if (options_.delayMs) {
        uint64_t due = now + options_.delayMs;
        if (options_.jitterMs) {
          const int64_t j = options_.jitterMs;
          // With delayMs 100 and jitterMs 20 this gives now + 80 to now + 120. p8CreatePeer
          // refuses a jitter above the delay, so it is never before now.
          due = due - options_.jitterMs + std::uniform_int_distribution<int64_t>(0, 2 * j)(rng_);
        }
        // Behind what waits already: the queue leaves from its front, in
        // order, and its times stay in order too (so the wake-ups count the
        // due ones right); the delay stays within its bounds, the one
        // before being due no later.
        due = std::max(due, lastDue_);
        lastDue_ = due;
        delayed_.push_back(Delayed{due, from, std::vector<uint8_t>(data, data + size)});
        return 1;
      }
    }
  }
  if (magic == p8wire::kEnumQueryMagic) {
    answerQuery(from, data, size);
    return 1;
  }
  if (magic == p8wire::kEnumReplyMagic) {
    takeReply(from, data, size);
    return 1;
  }
  // A wake-up with no use here, as when the simulator is off, is still no ENet datagram and stops
  // at this point.
  return magic == p8wire::kTickMagic ? 1 : 0;
}

// ---- Host side ---------------------------------------------------------------

void EnetPeer::hostReceive(ENetPeer* peer, ENetPacket* packet) {
  Conn* conn = static_cast<Conn*>(peer->data);
  // Once decoded, m points into the packet for its payload and items, so the packet must outlive
  // their use. It is destroyed on each way out, except where a RecvBuffer takes it.
  Message m;
  if (!p8wire::decode(packet->data, packet->dataLength, &m)) {
    enet_packet_destroy(packet);
    // conn is deleted by this, so it must not be touched afterwards.
    dropConn(peer);
    return;
  }
  if (conn->state == Conn::REMOVED) {
    enet_packet_destroy(packet);
    return;
  }
  if (conn->state == Conn::PENDING) {
    if (m.kind == p8wire::KIND_JOIN_REQ) handleJoin(peer, conn, m);
    else dropConn(peer);
    enet_packet_destroy(packet);
    return;
  }
  switch (m.kind) {
    case p8wire::KIND_DATA: {
      if (!relay(conn, m.to, m.sendFlags, m.payload, m.payloadSize)) {
        enet_packet_destroy(packet);
        return;
      }
      RecvBuffer* b = new RecvBuffer();
      b->packet = packet;
      b->data = m.payload;
      b->size = m.payloadSize;
      postReceive(conn->id, b, 0);
      return;
    }
    case p8wire::KIND_BATCH:
      // Each item as a message of its own, in order; the ones for the host
      // copied out of the packet.
      for (const p8wire::Item& it : m.items) {
        if (!relay(conn, it.id, m.sendFlags, it.data, it.size)) continue;
        RecvBuffer* b = new RecvBuffer();
        b->copy.assign(it.data, it.data + it.size);
        b->data = b->copy.data();
        b->size = it.size;
        postReceive(conn->id, b, 0);
      }
      enet_packet_destroy(packet);
      return;
    case p8wire::KIND_INFO_SET: {
      enet_packet_destroy(packet);
      Player* p = findPlayer(conn->id);
      if (!p) return;
      // Only the fields the client changed are taken over. The INFO that goes out holds the whole,
      // and the sender gets it too, which is how its own PEER_INFO arises.
      if (m.info.flags & P8_INFO_NAME) p->info.name = m.info.name;
      if (m.info.flags & P8_INFO_DATA) p->info.data = m.info.data;
      p->info.flags |= m.info.flags;
      Message out;
      out.kind = p8wire::KIND_INFO;
      out.id = p->id;
      out.info = p->info;
      sendToClients(out, 0);
      Notice n;
      n.msgId = P8_MSG_PEER_INFO;
      n.id = conn->id;
      post(std::move(n));
      return;
    }
    default:  // a client never sends the others: a kill, a termination, a forged join
      enet_packet_destroy(packet);
      dropConn(peer);
      return;
  }
}

// A game speaks from one socket: another connection from the same address
// and port, in the session or joining, is that game again.
bool EnetPeer::sameGameConnected(const ENetPeer* peer) const {
  for (size_t i = 0; i < host_->peerCount; i++) {
    const ENetPeer& other = host_->peers[i];
    const Conn* c = static_cast<const Conn*>(other.data);
    // Connections without a Conn or already removed do not count, so a game just thrown out may
    // join anew from the same socket.
    if (&other == peer || !c || c->state == Conn::REMOVED) continue;
    if (other.address.host == peer->address.host && other.address.port == peer->address.port) return true;
  }
  return false;
}

void EnetPeer::handleJoin(ENetPeer* peer, Conn* conn, const Message& m) {
  // The host is a player too: with maxPlayers 4 it takes three clients.
  const uint32_t limit = std::min(desc_.maxPlayers, P8_MAX_PLAYERS);
  if (m.version != p8wire::kVersion || m.application != desc_.application || m.instance != desc_.instance ||
      players_.size() >= limit || sameGameConnected(peer)) {
    Message no;
    no.kind = p8wire::KIND_JOIN_REJECT;
    no.reason = static_cast<uint32_t>(P8_ERR_HOSTREJECTEDCONNECTION);
    sendMessage(peer, no);
    enet_peer_disconnect_later(peer, 0);
    conn->state = Conn::REMOVED;
    conn->since = nowMs();
    return;
  }
  const p8Id id = nextId_++;
  // The order matters to the client: the acknowledgement lists the ids to wait for, and only then
  // come their ADDs, all on the one reliable channel. The joiner itself is not in the list; it
  // learns its own id from ack.id.
  Message ack;
  ack.kind = p8wire::KIND_JOIN_ACK;
  ack.id = id;
  ack.hostId = hostId_;
  ack.desc = desc_;
  for (const Player& p : players_) ack.members.push_back(p.id);
  sendMessage(peer, ack);
  Message add;
  add.kind = p8wire::KIND_PLAYER_ADD;
  for (const Player& p : players_) {
    add.id = p.id;
    add.info = p.info;
    sendMessage(peer, add);
  }
  Player joiner;
  joiner.id = id;
  joiner.info = m.info;
  joiner.conn = peer;
  add.id = id;
  add.info = m.info;
  // Done before the joiner is in players_, so only the others are told.
  sendToClients(add, 0);
  players_.push_back(std::move(joiner));
  conn->state = Conn::JOINED;
  conn->id = id;
  Notice n;
  n.msgId = P8_MSG_CREATE_PLAYER;
  n.id = id;
  post(std::move(n));
}

// A client's message: stamped with its connection's id whatever it claims,
// queued for the others it is for; true when the host is among its
// receivers.
bool EnetPeer::relay(Conn* conn, p8Id to, uint32_t sendFlags, const uint8_t* data, uint32_t size) {
  const p8Id from = conn->id;
  for (const Player& p : players_) {
    // The host's own player has no connection, so its copy is left to the caller, by way of the
    // result.
    if (!p.conn || p.id == from || (to != P8_ID_ALL_PLAYERS && p.id != to)) continue;
    Pending item;
    item.id = from;
    item.flags = sendFlags;
    item.relayed = true;
    item.bytes.assign(data, data + size);
    queueItem(p.conn, std::move(item));
  }
  return to == P8_ID_ALL_PLAYERS || to == localId_;
}

// For a connection that breaks the protocol, falls silent or fills up. enet_peer_disconnect_now
// raises no event, so the player is removed by hand, and the Conn is deleted last because its id
// is still needed.
void EnetPeer::dropConn(ENetPeer* peer) {
  Conn* c = static_cast<Conn*>(peer->data);
  peer->data = nullptr;
  enet_peer_disconnect_now(peer, 0);
  if (c && c->state == Conn::JOINED) removePlayer(c->id, P8_DESTROY_CONNECTIONLOST);
  delete c;
}

void EnetPeer::removePlayer(p8Id id, uint32_t reason) {
  auto it = std::find_if(players_.begin(), players_.end(), [&](const Player& p) { return p.id == id; });
  if (it == players_.end()) return;
  // Erased before the message goes out, so the one who left gets no news of it. Pointers from
  // findPlayer are void after this.
  players_.erase(it);
  Message m;
  m.kind = p8wire::KIND_PLAYER_REMOVE;
  m.id = id;
  m.reason = reason;
  sendToClients(m, 0);
  Notice n;
  n.msgId = P8_MSG_DESTROY_PLAYER;
  n.id = id;
  n.reason = reason;
  post(std::move(n));
}

void EnetPeer::sendToClients(const Message& m, p8Id except) {
  for (const Player& p : players_)
    if (p.conn && p.id != except) sendMessage(p.conn, m);
}

void EnetPeer::answerQuery(const ENetAddress& from, const uint8_t* data, size_t size) {
  p8wire::EnumQuery q;
  if (mode_ != Mode::HOSTING || !p8wire::decodeEnumQuery(data, size, &q) || q.application != desc_.application)
    return;
  p8wire::EnumReply r;
  r.handle = q.handle;
  r.time = q.time;
  r.currentPlayers = static_cast<uint32_t>(players_.size());
  r.desc = desc_;
  const std::vector<uint8_t> bytes = p8wire::encodeEnumReply(r);
  if (bytes.size() > size) return;  // never more than was asked with
  sendDatagram(from, bytes);
  // Only a query that gets an answer is reported; the handler gets no record with it.
  Notice n;
  n.msgId = P8_MSG_ENUM_HOSTS_QUERY;
  post(std::move(n));
}

// ---- Client side -------------------------------------------------------------

void EnetPeer::takeReply(const ENetAddress& from, const uint8_t* data, size_t size) {
  p8wire::EnumReply r;
  if (!p8wire::decodeEnumReply(data, size, &r)) return;
  const uint64_t now = nowMs();
  for (const EnumOp& op : enums_) {
    if (op.handle != r.handle || op.application != r.desc.application) continue;
    // Unsigned on 32 bits, so it holds across the wrap: sent at 0xFFFFFFF0 and back at 0x10 gives
    // 32 ms.
    const uint32_t rtt = static_cast<uint32_t>(now) - r.time;
    if (rtt > now - op.start) return;  // not an echo of one of ours
    Notice n;
    n.msgId = P8_MSG_ENUM_HOSTS_RESPONSE;
    n.desc = std::move(r.desc);
    n.currentPlayers = r.currentPlayers;
    n.roundTripMs = rtt;
    n.from = from;
    n.localPort = localPort_;
    post(std::move(n));
    return;
  }
}

void EnetPeer::clientReceive(ENetPacket* packet) {
  Message m;
  // The client only ignores what it cannot read; the host drops the connection for it.
  if (!p8wire::decode(packet->data, packet->dataLength, &m)) {
    enet_packet_destroy(packet);
    return;
  }
  if (mode_ == Mode::CONNECTING) {
    if (m.kind == p8wire::KIND_JOIN_REJECT) {
      failConnect(P8_ERR_HOSTREJECTEDCONNECTION);
    } else if (m.kind == p8wire::KIND_JOIN_ACK) {
      // finishJoin waits until players_ holds every member and this player, so the list must add
      // up: the host in it, no 0, no id twice and not this player's own. With a doubled id the
      // join would never end.
      bool ok = m.desc.instance == desc_.instance && m.desc.application == desc_.application &&
                std::find(m.members.begin(), m.members.end(), m.hostId) != m.members.end();
      for (size_t i = 0; i < m.members.size(); i++) {
        if (m.members[i] == 0 || m.members[i] == m.id) ok = false;
        for (size_t j = 0; j < i; j++)
          if (m.members[j] == m.members[i]) ok = false;
      }
      if (!ok) {
        failConnect(P8_ERR_GENERIC);
      } else {
        localId_ = m.id;
        hostId_ = m.hostId;
        desc_ = m.desc;
        Player self;
        self.id = localId_;
        self.flags = P8_PLAYER_LOCAL;
        self.info = localInfo_;
        players_.assign(1, self);
        expected_ = m.members;
        mode_ = Mode::JOINING;
      }
    }
    enet_packet_destroy(packet);
    return;
  }
  if (mode_ == Mode::JOINING) {
    // Only a member from the list counts, and once. All else that arrives before the session is
    // complete is dropped.
    if (m.kind == p8wire::KIND_PLAYER_ADD &&
        std::find(expected_.begin(), expected_.end(), m.id) != expected_.end() && !findPlayer(m.id)) {
      Player p;
      p.id = m.id;
      p.flags = m.id == hostId_ ? P8_PLAYER_HOST : 0;
      p.info = m.info;
      players_.push_back(std::move(p));
      // With expected members 1 and 2 this is true at the third entry: this player and those two.
      if (players_.size() == expected_.size() + 1) finishJoin();
    }
    enet_packet_destroy(packet);
    return;
  }
  if (mode_ != Mode::JOINED) {
    enet_packet_destroy(packet);
    return;
  }
  Notice n;
  switch (m.kind) {
    case p8wire::KIND_DATA: {
      // A message from a sender this client does not know, or from itself, is not passed on; break
      // then destroys the packet.
      if (!findPlayer(m.from) || m.from == localId_) break;
      RecvBuffer* b = new RecvBuffer();
      b->packet = packet;
      b->data = m.payload;
      b->size = m.payloadSize;
      postReceive(m.from, b, 0);
      return;
    }
    case p8wire::KIND_BATCH:
      for (const p8wire::Item& it : m.items) {
        if (!findPlayer(it.id) || it.id == localId_) continue;
        RecvBuffer* b = new RecvBuffer();
        b->copy.assign(it.data, it.data + it.size);
        b->data = b->copy.data();
        b->size = it.size;
        postReceive(it.id, b, 0);
      }
      break;
    case p8wire::KIND_PLAYER_ADD:
      if (findPlayer(m.id)) break;
      {
        Player p;
        p.id = m.id;
        p.info = m.info;
        players_.push_back(std::move(p));
      }
      n.msgId = P8_MSG_CREATE_PLAYER;
      n.id = m.id;
      post(std::move(n));
      break;
    case p8wire::KIND_PLAYER_REMOVE: {
      // Its own end and the host's come as a TERMINATE or a lost connection, not as the removal of
      // one player.
      if (m.id == localId_ || m.id == hostId_) break;
      auto it = std::find_if(players_.begin(), players_.end(), [&](const Player& p) { return p.id == m.id; });
      if (it == players_.end()) break;
      players_.erase(it);
      n.msgId = P8_MSG_DESTROY_PLAYER;
      n.id = m.id;
      n.reason = m.reason;
      post(std::move(n));
      break;
    }
    case p8wire::KIND_INFO: {
      Player* p = findPlayer(m.id);
      if (!p) break;
      p->info = m.info;
      // localInfo_ follows what the host made of the change, so a later join sends the same.
      if (m.id == localId_) localInfo_ = m.info;
      n.msgId = P8_MSG_PEER_INFO;
      n.id = m.id;
      post(std::move(n));
      break;
    }
    case p8wire::KIND_APP_DESC:
      if (m.desc.instance != desc_.instance || m.desc.application != desc_.application) break;
      desc_ = m.desc;
      n.msgId = P8_MSG_APPLICATION_DESC;
      post(std::move(n));
      break;
    case p8wire::KIND_TERMINATE:
      // The session ends first: mode_ is ENDED when the disconnect's event comes, and onDisconnect
      // then reports nothing more.
      endClientSession(P8_ERR_HOSTTERMINATEDSESSION, m.bytes, m.reason);
      if (server_) enet_peer_disconnect(server_, p8wire::kLeave);
      break;
    default: break;
  }
  enet_packet_destroy(packet);
}

void EnetPeer::connectDone(p8Result result) {
  Notice n;
  n.msgId = P8_MSG_CONNECT_COMPLETE;
  n.handle = connectHandle_;
  n.result = result;
  post(std::move(n));
  connectHandle_ = 0;
  connectReported_ = true;
}

// The peer is free for another Connect at once.
void EnetPeer::failConnect(p8Result result) {
  connectDone(result);
  // No event follows this form of disconnect, so server_ is cleared here and not in onDisconnect.
  if (server_) enet_peer_disconnect_now(server_, p8wire::kLeave);
  server_ = nullptr;
  players_.clear();
  mode_ = Mode::IDLE;
}

void EnetPeer::finishJoin() {
  // The handler hears of each member, then of its own player, and last of P8_OK: when the connect
  // completes it knows every player.
  mode_ = Mode::JOINED;
  for (p8Id id : expected_) {
    Notice n;
    n.msgId = P8_MSG_CREATE_PLAYER;
    n.id = id;
    post(std::move(n));
  }
  Notice self;
  self.msgId = P8_MSG_CREATE_PLAYER;
  self.id = localId_;
  post(std::move(self));
  expected_.clear();
  connectDone(P8_OK);
}

void EnetPeer::endClientSession(p8Result result, const std::vector<uint8_t>& data, uint32_t ownReason) {
  // TERMINATE_SESSION goes before the players' ends. ownReason applies to this peer's own player:
  // the host may have removed it alone, while the others always end with the session here.
  Notice t;
  t.msgId = P8_MSG_TERMINATE_SESSION;
  t.result = result;
  t.bytes = data;
  post(std::move(t));
  for (const Player& p : players_) {
    Notice n;
    n.msgId = P8_MSG_DESTROY_PLAYER;
    n.id = p.id;
    n.reason = p.id == localId_ ? ownReason : P8_DESTROY_SESSIONTERMINATED;
    post(std::move(n));
  }
  players_.clear();
  mode_ = Mode::ENDED;
}

// ---- Both ----------------------------------------------------------------------

EnetPeer::Player* EnetPeer::findPlayer(p8Id id) {
  if (id == 0) return nullptr;
  // The pointer is into a vector: it holds only until players_ grows or shrinks.
  for (Player& p : players_)
    if (p.id == id) return &p;
  return nullptr;
}

// A control message goes after what waits for its connection, so that the
// two keep their order.
void EnetPeer::sendMessage(ENetPeer* peer, const Message& m) {
  if (Link* link = linkOf(peer)) flushLink(peer, *link, nowMs());
  const std::vector<uint8_t> bytes = p8wire::encode(m);
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
  // ENet owns the packet once enet_peer_send took it; after a failure it is still ours to destroy.
  if (packet && enet_peer_send(peer, p8wire::kChannelReliable, packet) < 0) enet_packet_destroy(packet);
}

Link* EnetPeer::linkOf(ENetPeer* peer) {
  if (!peer) return nullptr;
  // A client has one queue, in the object itself; the host has one in each Conn. Null, for a
  // connection with neither, makes queueItem drop the message.
  if (peer == server_) return &serverLink_;
  Conn* c = static_cast<Conn*>(peer->data);
  return c ? &c->link : nullptr;
}

void EnetPeer::queueItem(ENetPeer* peer, Pending&& item) {
  Link* link = linkOf(peer);
  if (!link) return;
  link->bytes += item.bytes.size();
  link->queue.push_back(std::move(item));
  if (link->bytes >= kMaxQueued) flushLink(peer, *link, nowMs());
}

// Everything queued for one connection leaves now: the expired unguaranteed
// messages dropped, the rest packed into batches by send class in their
// order (ENet keeps the order within a class; the classes never had one
// between them).
void EnetPeer::flushLink(ENetPeer* peer, Link& link, uint64_t now) {
  if (link.queue.empty()) return;
  link.lastFlush = now;
  // One pass over the queue for each class. The items point at the bytes of the queued messages,
  // so the queue is cleared only after the last batch is encoded.
  for (const uint32_t cls : {P8_SEND_GUARANTEED, P8_SEND_NONSEQUENTIAL, 0u}) {
    Message batch;
    batch.kind = p8wire::KIND_BATCH;
    batch.sendFlags = cls;
    size_t bytes = p8wire::kBatchHeader;
    size_t relayedBytes = 0;
    for (const Pending& p : link.queue) {
      if (classOf(p.flags) != cls) continue;
      if (!(p.flags & P8_SEND_GUARANTEED) && p.deadline && now > p.deadline) continue;
      const uint32_t size = static_cast<uint32_t>(p.bytes.size());
      const size_t add = p8wire::itemSize(p.id, size);
      // A full batch leaves before the item is added. An empty one takes it whatever its size:
      // with 100 bytes of the budget left, an item that adds 120 starts the next batch, and one
      // above the whole budget travels alone.
      if (!batch.items.empty() &&
          (bytes + add > p8wire::kBatchBudget || batch.items.size() == p8wire::kMaxBatchItems)) {
        sendBatch(peer, batch, relayedBytes);
        batch.items.clear();
        bytes = p8wire::kBatchHeader;
        relayedBytes = 0;
      }
      batch.items.push_back(p8wire::Item{p.id, p.bytes.data(), size});
      bytes += add;
      if (p.relayed) relayedBytes += add;
    }
    if (!batch.items.empty()) sendBatch(peer, batch, relayedBytes);
  }
  link.queue.clear();
  link.bytes = 0;
}

void EnetPeer::sendBatch(ENetPeer* peer, Message& batch, size_t relayedBytes) {
  const uint32_t cls = batch.sendFlags;
  // Neither flag means unreliable but sequenced: ENet then drops a packet older than one it has
  // already taken.
  const uint32_t flags = cls & P8_SEND_GUARANTEED      ? ENET_PACKET_FLAG_RELIABLE
                         : cls & P8_SEND_NONSEQUENTIAL ? ENET_PACKET_FLAG_UNSEQUENCED
                                                       : 0;
  const std::vector<uint8_t> bytes = p8wire::encode(batch);
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
  if (!packet) return;
  if (enet_peer_send(peer, p8wire::channelOf(cls), packet) < 0) {
    enet_packet_destroy(packet);
    return;
  }
  statsBase_.bytesRelayed += relayedBytes;
}

void EnetPeer::flushDueLocked(uint64_t now) {
  if (!host_) return;
  // With an interval of 0 all that waits is due at each pass; with 50, a link flushed at 1000 is
  // due again from 1050.
  const auto due = [&](const Link& l) { return !l.queue.empty() && now - l.lastFlush >= sendIntervalMs_; };
  if (server_ && due(serverLink_)) flushLink(server_, serverLink_, now);
  if (mode_ != Mode::HOSTING) return;
  for (const Player& p : players_) {
    Link* link = linkOf(p.conn);
    if (link && due(*link)) flushLink(p.conn, *link, now);
  }
}

void EnetPeer::sendDatagram(const ENetAddress& to, const std::vector<uint8_t>& bytes) {
  ENetBuffer buffer;
  buffer.data = const_cast<uint8_t*>(bytes.data());
  buffer.dataLength = bytes.size();
  // Sent past ENet, whose counters miss it, so it is counted here. One that the socket refuses is
  // neither counted nor tried again.
  if (enet_socket_send(host_->socket, &to, &buffer, 1) > 0) {
    statsBase_.bytesSent += bytes.size();
    statsBase_.datagramsSent++;
  }
}

void EnetPeer::postReceive(p8Id sender, RecvBuffer* b, uint64_t deadline) {
  Notice n;
  n.msgId = P8_MSG_RECEIVE;
  n.id = sender;
  n.buffer = b;
  n.deadline = deadline;
  post(std::move(n));
}

p8Handle EnetPeer::newHandle() {
  const p8Handle h = nextHandle_++;
  // 0 means no handle, to CancelAsyncOperation as well, so the counter skips it when it wraps.
  if (nextHandle_ == 0) nextHandle_ = 1;
  return h;
}

p8wire::Desc EnetPeer::descFrom(const p8AppDesc& d) const {
  p8wire::Desc out;
  out.flags = d.flags;
  out.instance = d.instance;
  out.application = d.application;
  out.maxPlayers = d.maxPlayers == 0 || d.maxPlayers > P8_MAX_PLAYERS ? P8_MAX_PLAYERS : d.maxPlayers;
  out.name = cutName(d.sessionName);
  if (d.appData && d.appDataSize)
    out.data.assign(static_cast<const uint8_t*>(d.appData),
                    static_cast<const uint8_t*>(d.appData) + d.appDataSize);
  return out;
}

// ---- Calls ---------------------------------------------------------------------

p8Result EnetPeer::EnumServiceProviders(p8ProviderInfo* out, uint32_t* count, uint32_t) {
  if (!count) return P8_ERR_INVALIDPARAM;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!initialized_) return P8_ERR_NOTINITIALIZED;
  }
  if (*count < 1 || !out) {
    *count = 1;
    return P8_ERR_BUFFERTOOSMALL;
  }
  out[0] = p8ProviderInfo{};
  out[0].guid = P8_SP_TCPIP;
  std::snprintf(out[0].name, sizeof out[0].name, "%s", "TCP/IP");
  *count = 1;
  return P8_OK;
}

p8Result EnetPeer::GetSPCaps(const p8Guid& sp, p8SPCaps* caps, uint32_t) {
  if (!caps) return P8_ERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(mu_);
  if (!initialized_) return P8_ERR_NOTINITIALIZED;
  if (sp != P8_SP_TCPIP) return P8_ERR_UNSUPPORTED;
  *caps = p8SPCaps{};
  caps->size = sizeof *caps;
  caps->numThreads = 1;
  caps->defaultEnumCount = 5;
  caps->defaultEnumRetryIntervalMs = options_.enumRetryMs;
  caps->defaultEnumTimeoutMs = options_.enumRetryMs;
  caps->systemBufferSize = p8wire::kMaxPacket;
  return P8_OK;
}

p8Result EnetPeer::Host(const p8AppDesc& desc, p8Address* const* devices, uint32_t deviceCount, uint32_t) {
  uint64_t ticket;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!initialized_) return P8_ERR_NOTINITIALIZED;
    if (mode_ != Mode::IDLE) return P8_ERR_INVALIDCALL;
    if (desc.appDataSize > P8_MAX_USER_DATA || (desc.appDataSize && !desc.appData) || (deviceCount && !devices))
      return P8_ERR_INVALIDPARAM;
    // Only the first device is looked at. No port there means the default one, or with
    // ephemeralPort whatever the system gives.
    uint16_t port = deviceCount ? readPort(devices[0]) : 0;
    if (port == 0 && !options_.ephemeralPort) port = options_.defaultPort;
    // A socket made for an enumeration is not bound where a host must be.
    destroyHostLocked();
    host_ = createHost(port, kHostConnections);
    if (!host_) return P8_ERR_ADDRESSING;
    desc_ = descFrom(desc);
    // The caller's instance is not used; each session gets a new one, which joiners must name.
    desc_.instance = randomGuid();
    nextId_ = 1;
    localId_ = hostId_ = nextId_++;
    Player self;
    self.id = localId_;
    self.flags = P8_PLAYER_LOCAL | P8_PLAYER_HOST;
    self.info = localInfo_;
    players_.assign(1, self);
    mode_ = Mode::HOSTING;
    Notice n;
    n.msgId = P8_MSG_CREATE_PLAYER;
    n.id = localId_;
    ticket = post(std::move(n));
    // From the handler there is no waiting: the notice can only be delivered after it returns.
    if (onServiceThread()) return P8_OK;
  }
  std::unique_lock<std::mutex> lock(mu_);
  // Host returns only when the handler has seen the host's own player, or when the peer is being
  // closed.
  deliveredCv_.wait(lock, [&] { return delivered_ >= ticket || stopping_; });
  return P8_OK;
}

p8Result EnetPeer::GetApplicationDesc(p8AppDesc* buffer, uint32_t* size, uint32_t) {
  if (!size) return P8_ERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(mu_);
  if (!initialized_) return P8_ERR_NOTINITIALIZED;
  if (mode_ != Mode::HOSTING && mode_ != Mode::JOINED) return P8_ERR_NOCONNECTION;
  const size_t nameBytes = (desc_.name.size() + 1) * sizeof(char16_t);
  // One block: the record, the name with its zero, then the data, with the record's pointers aimed
  // into the same buffer. A name of 4 units takes 10 bytes, so with 6 bytes of data the caller
  // needs 16 beyond the record. Nothing is written to the buffer while it is too small.
  const size_t need = sizeof(p8AppDesc) + nameBytes + desc_.data.size();
  if (!buffer || *size < need) {
    *size = static_cast<uint32_t>(need);
    return P8_ERR_BUFFERTOOSMALL;
  }
  uint8_t* base = reinterpret_cast<uint8_t*>(buffer);
  char16_t* name = reinterpret_cast<char16_t*>(base + sizeof(p8AppDesc));
  std::copy(desc_.name.begin(), desc_.name.end(), name);
  name[desc_.name.size()] = 0;
  uint8_t* data = base + sizeof(p8AppDesc) + nameBytes;
  if (!desc_.data.empty()) std::memcpy(data, desc_.data.data(), desc_.data.size());
  *buffer = p8AppDesc{};
  buffer->size = sizeof(p8AppDesc);
  buffer->flags = desc_.flags;
  buffer->instance = desc_.instance;
  buffer->application = desc_.application;
  buffer->maxPlayers = desc_.maxPlayers;
  buffer->currentPlayers = static_cast<uint32_t>(players_.size());
  buffer->sessionName = name;
  buffer->appData = desc_.data.empty() ? nullptr : data;
  buffer->appDataSize = static_cast<uint32_t>(desc_.data.size());
  *size = static_cast<uint32_t>(need);
  return P8_OK;
}

p8Result EnetPeer::SetApplicationDesc(const p8AppDesc& desc, uint32_t) {
  std::lock_guard<std::mutex> lock(mu_);
  if (!initialized_) return P8_ERR_NOTINITIALIZED;
  if (mode_ == Mode::JOINED) return P8_ERR_NOTHOST;
  if (mode_ != Mode::HOSTING) return P8_ERR_NOCONNECTION;
  if (desc.appDataSize > P8_MAX_USER_DATA || (desc.appDataSize && !desc.appData)) return P8_ERR_INVALIDPARAM;
  p8wire::Desc d = descFrom(desc);
  // The limit cannot go below the players already in. Application and instance stay as they are,
  // since clients compare them before they take a new description.
  if (d.maxPlayers < players_.size()) return P8_ERR_INVALIDPARAM;
  d.instance = desc_.instance;
  d.application = desc_.application;
  desc_ = std::move(d);
  Message m;
  m.kind = p8wire::KIND_APP_DESC;
  m.desc = desc_;
  sendToClients(m, 0);
  enet_host_flush(host_);
  Notice n;
  n.msgId = P8_MSG_APPLICATION_DESC;
  post(std::move(n));
  return P8_OK;
}

p8Result EnetPeer::EnumHosts(const p8AppDesc& desc, p8Address* host, p8Address*, uint32_t count, uint32_t retryMs,
                             uint32_t timeoutMs, p8Handle* handle, uint32_t) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // A first look only, to save a useless look-up; the state is tested again once the lock is
    // back, as it may have changed meanwhile.
    if (!initialized_) return P8_ERR_NOTINITIALIZED;
  }
  // Name look-ups block: done before the lock.
  uint16_t port = readPort(host);
  if (!port) port = options_.defaultPort;
  std::vector<ENetAddress> targets;
  std::string name;
  // A named host is asked alone; otherwise the configured broadcast targets, and only without
  // those the interfaces' own. Configured targets that are not numeric addresses are passed over.
  if (readHostName(host, &name)) {
    ENetAddress a{};
    if (!resolve(name, port, &a)) return P8_ERR_ADDRESSING;
    targets.push_back(a);
  } else if (!options_.broadcastTargets.empty()) {
    for (const std::string& t : options_.broadcastTargets) {
      ENetAddress a{};
      a.port = port;
      if (enet_address_set_host_ip(&a, t.c_str()) == 0) targets.push_back(a);
    }
  } else {
    for (uint32_t b : interfaceBroadcasts()) targets.push_back(ENetAddress{b, port});
  }
  if (targets.empty()) return P8_ERR_ADDRESSING;
  std::lock_guard<std::mutex> lock(mu_);
  if (!initialized_) return P8_ERR_NOTINITIALIZED;
  // Allowed in every other state: a host or a joined client asks over the socket it has.
  if (mode_ == Mode::ENDED) return P8_ERR_INVALIDCALL;
  if (!host_) {
    host_ = createHost(0, kClientConnections);
    if (!host_) return P8_ERR_ADDRESSING;
  }
  EnumOp op;
  op.handle = newHandle();
  op.application = desc.application;
  op.targets = std::move(targets);
  op.count = count;
  op.retryMs = retryMs ? retryMs : options_.enumRetryMs;
  op.timeoutMs = timeoutMs;
  op.start = op.nextSend = nowMs();
  // An endless enumeration takes timeoutMs as its whole length; a counted one gets its end when
  // the last query leaves.
  if (count == 0 && timeoutMs) op.endAt = op.start + timeoutMs;
  if (handle) *handle = op.handle;
  enums_.push_back(std::move(op));
  wake();
  return P8_PENDING;
}

p8Result EnetPeer::CancelAsyncOperation(p8Handle handle, uint32_t flags) {
  std::lock_guard<std::mutex> lock(mu_);
  if (!initialized_) return P8_ERR_NOTINITIALIZED;
  bool found = false;
  for (size_t i = 0; i < enums_.size();) {
    // A handle picks one operation; 0 picks all of the kinds named in flags.
    if (handle ? enums_[i].handle == handle : (flags & P8_CANCEL_ENUM) != 0) {
      Notice n;
      n.msgId = P8_MSG_ASYNC_OP_COMPLETE;
      n.handle = enums_[i].handle;
      n.result = P8_ERR_USERCANCEL;
      post(std::move(n));
      enums_.erase(enums_.begin() + static_cast<std::ptrdiff_t>(i));
      found = true;
      continue;
    }
    i++;
  }
  const bool connecting = (mode_ == Mode::CONNECTING || mode_ == Mode::JOINING) && connectHandle_;
  if (connecting && (handle ? handle == connectHandle_ : (flags & P8_CANCEL_CONNECT) != 0)) {
    failConnect(P8_ERR_USERCANCEL);
    found = true;
  }
  if (handle && !found) return P8_ERR_INVALIDPARAM;  // unknown, finished, or a send ENet has already taken
  return P8_OK;
}

p8Result EnetPeer::Connect(const p8AppDesc& desc, p8Address* host, p8Address*, p8Handle* handle, uint32_t) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!initialized_) return P8_ERR_NOTINITIALIZED;
  }
  std::string name;
  if (!readHostName(host, &name)) return P8_ERR_ADDRESSING;
  uint16_t port = readPort(host);
  if (!port) port = options_.defaultPort;
  ENetAddress address{};
  if (!resolve(name, port, &address)) return P8_ERR_ADDRESSING;
  std::lock_guard<std::mutex> lock(mu_);
  if (!initialized_) return P8_ERR_NOTINITIALIZED;
  if (mode_ != Mode::IDLE || connectHandle_) return P8_ERR_INVALIDCALL;
  if (!host_) {
    host_ = createHost(0, kClientConnections);
    if (!host_) return P8_ERR_ADDRESSING;
  }
  // The magic goes with the connect request, and onConnect on the other side looks for it there.
  server_ = enet_host_connect(host_, &address, p8wire::kChannelCount, p8wire::kMagic);
  if (!server_) return P8_ERR_GENERIC;
  // Set now, since this time-out also covers the handshake with a host that never answers.
  enet_peer_timeout(server_, 0, options_.peerTimeoutMs, options_.peerTimeoutMs);
  // Only these two are known yet; the host's answer must match them and then brings the rest.
  desc_ = p8wire::Desc();
  desc_.application = desc.application;
  desc_.instance = desc.instance;
  // The lock is still held, so no event of this connection is handled before the handle and mode_
  // are set.
  connectHandle_ = newHandle();
  connectReported_ = false;
  mode_ = Mode::CONNECTING;
  if (handle) *handle = connectHandle_;
  enet_host_flush(host_);
  wake();
  return P8_PENDING;
}

p8Result EnetPeer::SetPeerInfo(const p8PlayerInfo& info, uint32_t) {
  if (info.dataSize > P8_MAX_USER_DATA || (info.dataSize && !info.data && (info.infoFlags & P8_INFO_DATA)))
    return P8_ERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(mu_);
  if (!initialized_) return P8_ERR_NOTINITIALIZED;
  p8wire::Info change;
  change.flags = info.infoFlags & (P8_INFO_NAME | P8_INFO_DATA);
  if (change.flags & P8_INFO_NAME) change.name = cutName(info.name);
  // P8_INFO_DATA with size 0 clears the data, as change.data then stays empty.
  if ((change.flags & P8_INFO_DATA) && info.dataSize)
    change.data.assign(static_cast<const uint8_t*>(info.data),
                       static_cast<const uint8_t*>(info.data) + info.dataSize);
  if (change.flags & P8_INFO_NAME) localInfo_.name = change.name;
  if (change.flags & P8_INFO_DATA) localInfo_.data = change.data;
  // Kept in every state, so info set before Host or Connect goes into the host's own player or the
  // join request.
  localInfo_.flags |= change.flags;
  if (mode_ == Mode::HOSTING) {
    Player* self = findPlayer(localId_);
    if (self) self->info = localInfo_;
    Message m;
    m.kind = p8wire::KIND_INFO;
    m.id = localId_;
    m.info = localInfo_;
    sendToClients(m, 0);
    enet_host_flush(host_);
    Notice n;
    n.msgId = P8_MSG_PEER_INFO;
    n.id = localId_;
    post(std::move(n));
  } else if (mode_ == Mode::JOINED && server_) {
    // The host's INFO comes back to this peer too: its PEER_INFO then.
    Message m;
    m.kind = p8wire::KIND_INFO_SET;
    m.info = change;
    sendMessage(server_, m);
    enet_host_flush(host_);
  }
  return P8_OK;
}

p8Result EnetPeer::GetPeerInfo(p8Id id, p8PlayerInfo* buffer, uint32_t* size, uint32_t) {
  if (!size) return P8_ERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(mu_);
  if (!initialized_) return P8_ERR_NOTINITIALIZED;
  const Player* p = findPlayer(id);
  if (!p) return P8_ERR_INVALIDPLAYER;
  const bool hasName = p->info.flags & P8_INFO_NAME;
  // Laid out as in GetApplicationDesc, except that a name never set takes no room and gives a null
  // pointer; a name set to nothing gives an empty string.
  const size_t nameBytes = hasName ? (p->info.name.size() + 1) * sizeof(char16_t) : 0;
  const size_t need = sizeof(p8PlayerInfo) + nameBytes + p->info.data.size();
  if (!buffer || *size < need) {
    *size = static_cast<uint32_t>(need);
    return P8_ERR_BUFFERTOOSMALL;
  }
  uint8_t* base = reinterpret_cast<uint8_t*>(buffer);
  char16_t* name = reinterpret_cast<char16_t*>(base + sizeof(p8PlayerInfo));
  if (hasName) {
    std::copy(p->info.name.begin(), p->info.name.end(), name);
    name[p->info.name.size()] = 0;
  }
  uint8_t* data = base + sizeof(p8PlayerInfo) + nameBytes;
  if (!p->info.data.empty()) std::memcpy(data, p->info.data.data(), p->info.data.size());
  *buffer = p8PlayerInfo{};
  buffer->size = sizeof(p8PlayerInfo);
  buffer->infoFlags = P8_INFO_NAME | P8_INFO_DATA;
  buffer->name = hasName ? name : nullptr;
  buffer->data = p->info.data.empty() ? nullptr : data;
  buffer->dataSize = static_cast<uint32_t>(p->info.data.size());
  buffer->playerFlags = p->flags;
  *size = static_cast<uint32_t>(need);
  return P8_OK;
}

p8Result EnetPeer::SendTo(p8Id target, const void* data, uint32_t size, uint32_t timeoutMs, p8Handle* handle,
                          uint32_t flags) {
  if (size == 0 || size > P8_MAX_USER_DATA || !data) return P8_ERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(mu_);
  if (!initialized_) return P8_ERR_NOTINITIALIZED;
  if (mode_ != Mode::HOSTING && mode_ != Mode::JOINED) return P8_ERR_NOCONNECTION;
  if (target != P8_ID_ALL_PLAYERS && !findPlayer(target)) return P8_ERR_INVALIDPLAYER;
  const bool guaranteed = flags & P8_SEND_GUARANTEED;
  // Without a time-out a guaranteed message gets no deadline, and another gets the default. At
  // 1000 with timeoutMs 200 an unguaranteed one may leave until 1200.
  const uint32_t timeout = timeoutMs ? timeoutMs : guaranteed ? 0 : P8_SEND_DEFAULT_TIMEOUT_MS;
  const uint64_t deadline = timeout ? nowMs() + timeout : 0;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  if ((target == P8_ID_ALL_PLAYERS && !(flags & P8_SEND_NOLOOPBACK)) || target == localId_) {
    // A copy, since the handler gets it later, when the caller's data may be gone.
    RecvBuffer* b = new RecvBuffer();
    b->copy.assign(bytes, bytes + size);
    b->data = b->copy.data();
    b->size = size;
    postReceive(localId_, b, deadline);
  }
  std::vector<ENetPeer*> to;
  if (mode_ == Mode::HOSTING) {
    for (const Player& p : players_)
      if (p.conn && (target == P8_ID_ALL_PLAYERS || p.id == target)) to.push_back(p.conn);
  } else if (target != localId_ && server_) {
    to.push_back(server_);  // the host passes it on
  }
  for (ENetPeer* peer : to) {
    Pending item;
    // A client names the target, as the host knows the sender by its connection; the host names
    // itself as the sender.
    item.id = mode_ == Mode::HOSTING ? localId_ : target;
    item.flags = flags;
    item.deadline = guaranteed ? 0 : deadline;
    item.bytes.assign(bytes, bytes + size);
    queueItem(peer, std::move(item));
  }
  // With an interval the service thread's own passes come soon enough; without one the message
  // should leave at once.
  if (!to.empty() && sendIntervalMs_ == 0) wake();
  // A send completes once queued.
  const p8Handle h = newHandle();
  if (handle) *handle = h;
  if (!(flags & P8_SEND_NOCOMPLETE)) {
    Notice n;
    n.msgId = P8_MSG_SEND_COMPLETE;
    n.handle = h;
    post(std::move(n));
  }
  return P8_OK;
}

p8Result EnetPeer::ReturnBuffer(p8Buffer buffer, uint32_t) {
  RecvBuffer* b = reinterpret_cast<RecvBuffer*>(buffer);
  std::lock_guard<std::mutex> lock(bufMu_);
  // The pointer is looked up before it is followed, so a value that is not a kept buffer is
  // refused and not read.
  if (!kept_.erase(b)) return P8_ERR_INVALIDPARAM;
  freeBuffer(b);
  return P8_OK;
}

p8Result EnetPeer::DestroyPeer(p8Id id, const void* data, uint32_t size, uint32_t) {
  if (size > P8_MAX_USER_DATA || (size && !data)) return P8_ERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(mu_);
  if (!initialized_) return P8_ERR_NOTINITIALIZED;
  if (mode_ == Mode::JOINED || mode_ == Mode::JOINING || mode_ == Mode::CONNECTING) return P8_ERR_NOTHOST;
  if (mode_ != Mode::HOSTING) return P8_ERR_NOCONNECTION;
  Player* p = findPlayer(id);
  if (!p || !p->conn) return P8_ERR_INVALIDPLAYER;  // not here, or the host itself
  // Kept apart from p, which removePlayer makes invalid.
  ENetPeer* victim = p->conn;
  Message t;
  t.kind = p8wire::KIND_TERMINATE;
  t.reason = P8_DESTROY_HOSTDESTROYEDPLAYER;
  t.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  sendMessage(victim, t);
  enet_peer_disconnect_later(victim, 0);
  Conn* c = static_cast<Conn*>(victim->data);
  if (c) {
    // REMOVED before the player goes, so the disconnect event that follows finds nothing more to
    // report.
    c->state = Conn::REMOVED;
    c->since = nowMs();
  }
  removePlayer(id, P8_DESTROY_HOSTDESTROYEDPLAYER);
  enet_host_flush(host_);
  return P8_OK;
}

p8Result EnetPeer::TerminateSession(const void* data, uint32_t size, uint32_t) {
  if (size > P8_MAX_USER_DATA || (size && !data)) return P8_ERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(mu_);
  if (!initialized_) return P8_ERR_NOTINITIALIZED;
  if (mode_ == Mode::JOINED || mode_ == Mode::JOINING || mode_ == Mode::CONNECTING) return P8_ERR_NOTHOST;
  if (mode_ != Mode::HOSTING) return P8_ERR_NOCONNECTION;
  Message t;
  t.kind = p8wire::KIND_TERMINATE;
  t.reason = P8_DESTROY_SESSIONTERMINATED;
  if (size) t.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  for (size_t i = 0; i < host_->peerCount; i++) {
    ENetPeer* peer = &host_->peers[i];
    Conn* c = static_cast<Conn*>(peer->data);
    if (!c) continue;
    if (c->state == Conn::JOINED) {
      sendMessage(peer, t);
      enet_peer_disconnect_later(peer, p8wire::kLeave);
      // The Conn stays until the disconnect's event or destroyHostLocked deletes it; as REMOVED it
      // brings no further notice.
      c->state = Conn::REMOVED;
      c->since = nowMs();
    } else if (c->state == Conn::PENDING) {
      delete c;
      peer->data = nullptr;
      enet_peer_disconnect_now(peer, 0);
    }
  }
  enet_host_flush(host_);
  Notice n;
  n.msgId = P8_MSG_TERMINATE_SESSION;
  n.result = P8_OK;
  n.bytes = t.bytes;
  post(std::move(n));
  // The local player last, as a client sees its own end.
  std::vector<p8Id> order;
  for (const Player& p : players_)
    if (p.id != localId_) order.push_back(p.id);
  order.push_back(localId_);
  for (p8Id id : order) {
    Notice d;
    d.msgId = P8_MSG_DESTROY_PLAYER;
    d.id = id;
    d.reason = P8_DESTROY_SESSIONTERMINATED;
    post(std::move(d));
  }
  players_.clear();
  mode_ = Mode::ENDED;
  return P8_OK;
}

p8Result EnetPeer::SimulateCut(uint16_t port) {
  std::lock_guard<std::mutex> lock(mu_);
  if (!initialized_) return P8_ERR_NOTINITIALIZED;
  // Only what comes in is dropped (see intercept); this peer goes on sending. The cut lasts until
  // Close.
  cut_ = true;
  cutPort_ = port;
  return P8_OK;
}

p8Result EnetPeer::SendProtocolBytes(const void* bytes, uint32_t size) {
  if (!bytes || size == 0 || size > p8wire::kMaxPacket) return P8_ERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(mu_);
  if (!initialized_) return P8_ERR_NOTINITIALIZED;
  if (!host_ || !server_ || mode_ != Mode::JOINED) return P8_ERR_NOCONNECTION;
  flushLink(server_, serverLink_, nowMs());  // what was sent before goes first
  // The bytes go out as given, past p8wire::encode. Whether they make a message is for the host to
  // find, which drops the connection if they do not.
  ENetPacket* packet = enet_packet_create(bytes, size, ENET_PACKET_FLAG_RELIABLE);
  if (!packet) return P8_ERR_OUTOFMEMORY;
  if (enet_peer_send(server_, p8wire::kChannelReliable, packet) < 0) {
    enet_packet_destroy(packet);
    return P8_ERR_GENERIC;
  }
  enet_host_flush(host_);
  return P8_OK;
}

uint16_t EnetPeer::GetLocalPort() {
  std::lock_guard<std::mutex> lock(mu_);
  return host_ ? localPort_ : 0;
}

p8Result EnetPeer::SetSendInterval(uint32_t ms) {
  if (ms > P8_MAX_SEND_INTERVAL_MS) return P8_ERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(mu_);
  if (!initialized_) return P8_ERR_NOTINITIALIZED;
  // Holds from the next pass on, for what is already queued too; Close does not set it back.
  sendIntervalMs_ = ms;
  return P8_OK;
}

p8Result EnetPeer::Flush() {
  std::lock_guard<std::mutex> lock(mu_);
  if (!initialized_) return P8_ERR_NOTINITIALIZED;
  if (host_) {
    // The interval holds here too: a link flushed a moment ago keeps its queue.
    flushDueLocked(nowMs());
    enet_host_flush(host_);
  }
  return P8_OK;
}

void EnetPeer::GetStats(p8Stats* stats) {
  if (!stats) return;
  std::lock_guard<std::mutex> lock(mu_);
  *stats = statsBase_;
  // The live host's counters are added to the copy only; destroyHostLocked moves them to
  // statsBase_ when the host goes, so nothing counts twice.
  if (host_) {
    stats->bytesSent += host_->totalSentData;
    stats->bytesReceived += host_->totalReceivedData;
    stats->datagramsSent += host_->totalSentPackets;
    stats->datagramsReceived += host_->totalReceivedPackets;
  }
}

}  // namespace

p8Result p8CreatePeer(const p8PeerOptions* options, p8Peer** out) {
  if (!out) return P8_ERR_INVALIDPARAM;
  *out = nullptr;
  const p8PeerOptions defaults;
  const p8PeerOptions& o = options ? *options : defaults;
  // A loss rate of 1 would let nothing through, and a jitter above the delay could make a datagram
  // due before it arrived.
  if (o.lossRate < 0.0f || o.lossRate >= 1.0f || o.jitterMs > o.delayMs) return P8_ERR_INVALIDPARAM;
  EnetPeer* peer = new (std::nothrow) EnetPeer(o);
  if (!peer) return P8_ERR_OUTOFMEMORY;
  if (!peer->ready()) {
    peer->Release();
    return P8_ERR_GENERIC;
  }
  *out = peer;
  return P8_OK;
}
