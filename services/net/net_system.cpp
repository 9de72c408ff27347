// The network library's system: the NetSystem behind the C API, the peer's
// start and reset, the handler that copies the peer's notifications into
// "_NET" on the peer's thread, and the dispatcher that applies them one at a
// time on the main thread and hands events to the game through "_USR".
// Depends on platform/play8 (the peer), platform/win (the clock, the code
// page) and the framework's log.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/framework/vek.h"
#include "platform/win/winclock.h"
#include "platform/win/wintext.h"
#include "services/net/net_local.h"

// ---- state -----------------------------------------------------------------

namespace {

netPeerFactory g_factory = nullptr;
NetSystem* g_current = nullptr;  // null: the process's own

NetSystem& ownSystem() {
  static NetSystem* own = new NetSystem;  // never destroyed: a system may outlive static destruction order
  return *own;
}

// ---- internal functions ----------------------------------------------------

p8Result makePeer(const p8PeerOptions* options, p8Peer** out) {
  if (g_factory) return g_factory(options, out);
  return p8CreatePeer(options, out);
}

p8PeerOptions peerOptions(const netPEER_OPTIONS& o) {
  p8PeerOptions p;
  if (o.defaultPort) p.defaultPort = o.defaultPort;
  p.ephemeralPort = o.ephemeralPort != 0;
  if (o.joinTimeoutMs) p.joinTimeoutMs = o.joinTimeoutMs;
  if (o.peerTimeoutMs) p.peerTimeoutMs = o.peerTimeoutMs;
  p.lossRate = o.lossRate;
  p.delayMs = o.delayMs;
  p.jitterMs = o.jitterMs;
  if (o.seed) p.seed = o.seed;
  if (o.broadcastTarget && o.broadcastTarget[0]) p.broadcastTargets.push_back(o.broadcastTarget);
  return p;
}

int32_t pushValue(NetSystem& sys, uint32_t type, uint32_t value) {
  const netRecValue rec = {value};
  return _netPoolPushRecord(sys, type, &rec, sizeof rec, nullptr, 0);
}

// The header and the message of a slot, when the lengths hold together.
bool readRecord(const void* entry, uint32_t length, netRecordHeader* header, const uint8_t** message,
                const uint8_t** data) {
  if (!entry || length < sizeof(netRecordHeader)) return false;
  std::memcpy(header, entry, sizeof *header);
  const uint64_t need = uint64_t{sizeof *header} + header->messageLength + header->dataLength;
  if (need != length) return false;
  const auto* bytes = static_cast<const uint8_t*>(entry);
  *message = header->messageLength ? bytes + sizeof *header : nullptr;
  *data = header->dataLength ? bytes + sizeof *header + header->messageLength : nullptr;
  return true;
}

// What a record owns goes back: the two addresses of a host found, the peer's
// buffer of a receive. The free callback of "_NET" (a dropped record, or one
// left at its end, on any thread under the pool's lock) and the dispatcher
// (a record of an older peer) both come here.
void releaseRecord(const void* entry, uint32_t length, void* context) {
  NetSystem& sys = *static_cast<NetSystem*>(context);
  netRecordHeader header;
  const uint8_t* message;
  const uint8_t* data;
  if (!readRecord(entry, length, &header, &message, &data)) return;
  if (header.type == NET_REC_HOST_FOUND && header.messageLength == sizeof(netRecHostFound)) {
    netRecHostFound rec;
    std::memcpy(&rec, message, sizeof rec);
    _netAddrRelease(sys, rec.sender);
    _netAddrRelease(sys, rec.device);
  } else if (header.type == NET_REC_RECEIVE && header.messageLength == sizeof(netRecReceive)) {
    netRecReceive rec;
    std::memcpy(&rec, message, sizeof rec);
    if (rec.buffer && sys.peer) sys.peer->ReturnBuffer(rec.buffer, 0);
  }
}

// ---- senders' shares ----

// One more message of the sender waits; one that sends more in a frame than
// the pool holds is noted, once, for the main thread: an honest peer sends
// a few a frame.
void takeShare(NetSystem& sys, p8Id id) {
  std::lock_guard<std::mutex> hold(sys.shareLock);
  NetSystem::Share* entry = nullptr;
  for (NetSystem::Share& e : sys.shares) {
    if (e.id == id && (e.waiting > 0 || e.over || e.dropped)) {
      entry = &e;
      break;
    }
    if (!entry && e.waiting == 0 && !e.over) entry = &e;
  }
  if (!entry) return;  // more senders than a session has: not counted
  if (entry->id != id) *entry = NetSystem::Share{id, 0, 0, false, false};
  ++entry->waiting;
  if (++entry->arrived > sys.poolLen && !entry->dropped) entry->over = true;
}

}  // namespace

void _netShareNewFrame(NetSystem& sys) {
  std::lock_guard<std::mutex> hold(sys.shareLock);
  for (NetSystem::Share& e : sys.shares) e.arrived = 0;
}

namespace {

void giveShare(NetSystem& sys, p8Id id) {
  std::lock_guard<std::mutex> hold(sys.shareLock);
  for (NetSystem::Share& e : sys.shares)
    if (e.id == id && e.waiting > 0) {
      e.waiting--;
      return;
    }
}

// The sender with the most messages waiting (0: none waits).
p8Id heaviestSender(NetSystem& sys) {
  std::lock_guard<std::mutex> hold(sys.shareLock);
  const NetSystem::Share* most = nullptr;
  for (const NetSystem::Share& e : sys.shares)
    if (e.waiting > 0 && (!most || e.waiting > most->waiting)) most = &e;
  return most ? most->id : 0;
}

// Records of sessions, players and connections are never evicted from a full
// "_NET": a lost one would leave a player out of the session for good. A
// full pool drops the oldest message of the sender with the most waiting
// (one player's flood pushes out its own, not the others'), else the
// oldest message, host found or probe answer.
bool keepRecord(const void* entry, uint32_t length, int32_t strict, void* context) {
  netRecordHeader header;
  const uint8_t* message;
  const uint8_t* data;
  if (!readRecord(entry, length, &header, &message, &data)) return false;
  if (header.type >= NET_REC_APP_DESC && header.type <= NET_REC_PLAYER_INFO) return true;
  if (!strict || header.type != NET_REC_RECEIVE || header.messageLength != sizeof(netRecReceive)) return false;
  netRecReceive rec;
  std::memcpy(&rec, message, sizeof rec);
  return rec.sender != heaviestSender(*static_cast<NetSystem*>(context));
}

// The "_NET" free callback: what the record holds goes back, and a
// received message leaves its sender's share.
void freeRecord(const void* entry, uint32_t length, void* context) {
  NetSystem& sys = *static_cast<NetSystem*>(context);
  releaseRecord(entry, length, context);
  netRecordHeader header;
  const uint8_t* message;
  const uint8_t* data;
  if (!readRecord(entry, length, &header, &message, &data) || header.type != NET_REC_RECEIVE ||
      header.messageLength != sizeof(netRecReceive))
    return;
  netRecReceive rec;
  std::memcpy(&rec, message, sizeof rec);
  giveShare(sys, rec.sender);
}

// On the main thread: a sender that went over its share is logged and, on
// the host, dropped from the session as misbehaving.
void dropFlooders(NetSystem& sys) {
  p8Id over[2 * NET_MAX_PLAYERS];
  size_t n = 0;
  {
    std::lock_guard<std::mutex> hold(sys.shareLock);
    for (NetSystem::Share& e : sys.shares)
      if (e.over) {
        e.over = false;
        e.dropped = true;
        over[n++] = e.id;
      }
  }
  const bool hosting = sys.active && sys.active->state == NET_SESS_ST_HOST && sys.peer;
  for (size_t i = 0; i < n; i++) {
    vekLogPrintf(2, "    error: player 0x%x sent more messages in a frame than the message pool holds%s",
                 static_cast<unsigned>(over[i]), hosting ? ": dropped as misbehaving" : "");
    if (!hosting) continue;
    uint8_t kill[4];
    lePut32(kill, NET_KILL_TAG);
    sys.peer->DestroyPeer(over[i], kill, sizeof kill, 0);
  }
}

void handleHostsResponse(NetSystem& sys, const p8MsgEnumHostsResponse* msg) {
  p8Address* sender = msg && msg->sender ? _netAddrDuplicate(sys, msg->sender) : nullptr;
  p8Address* device = msg && msg->device ? _netAddrDuplicate(sys, msg->device) : nullptr;
  if (sender && device && msg->desc) {
    netRecHostFound rec;
    std::memset(&rec, 0, sizeof rec);
    rec.desc = *msg->desc;
    rec.desc.sessionName = nullptr;
    rec.desc.appData = nullptr;
    rec.latencyMs = msg->roundTripMs;
    rec.sender = sender;
    rec.device = device;
    if (msg->desc->sessionName) {
      rec.hasName = 1;
      for (uint32_t i = 0; i < NET_NAME_UNITS - 1 && msg->desc->sessionName[i]; i++)
        rec.name[i] = msg->desc->sessionName[i];
    }
    const uint32_t size = msg->desc->appData ? msg->desc->appDataSize : 0;
    if (_netPoolPushRecord(sys, NET_REC_HOST_FOUND, &rec, sizeof rec, msg->desc->appData, size)) return;
  }
  _netAddrRelease(sys, sender);
  _netAddrRelease(sys, device);
}

uint32_t terminateReason(const p8MsgTerminateSession* msg) {
  if (msg->result == P8_ERR_HOSTTERMINATEDSESSION) {
    uint32_t tag = 0;
    if (msg->data && msg->size == sizeof tag) std::memcpy(&tag, msg->data, sizeof tag);
    return tag == NET_KILL_TAG ? NET_TERM_KILLED : NET_TERM_HOST;
  }
  if (msg->result == P8_ERR_CONNECTIONLOST) return NET_TERM_CONNLOST;
  return NET_TERM_OTHER;
}

uint32_t destroyReason(uint32_t reason) {
  switch (reason) {
    case P8_DESTROY_NORMAL: return NET_DESTROY_NORMAL;
    case P8_DESTROY_CONNECTIONLOST: return NET_DESTROY_CONNLOST;
    case P8_DESTROY_SESSIONTERMINATED: return NET_DESTROY_TERMINATED;
    case P8_DESTROY_HOSTDESTROYEDPLAYER: return NET_DESTROY_KILLED;
    default: return NET_DESTROY_OTHER;
  }
}

// The peer's handler, on the peer's thread: it copies, and touches no
// session, player or event.
p8Result msgHandler(void* context, uint32_t msgId, void* msg) {
  NetSystem& sys = *static_cast<NetSystem*>(context);
  switch (msgId) {
    case P8_MSG_ENUM_HOSTS_RESPONSE:
      handleHostsResponse(sys, static_cast<const p8MsgEnumHostsResponse*>(msg));
      return P8_OK;
    case P8_MSG_APPLICATION_DESC: _netPoolPushRecord(sys, NET_REC_APP_DESC, nullptr, 0, nullptr, 0); return P8_OK;
    case P8_MSG_CONNECT_COMPLETE: {
      if (!msg) return P8_OK;
      const p8Result r = static_cast<const p8MsgConnectComplete*>(msg)->result;
      pushValue(sys, NET_REC_CONNECT,
                r == P8_OK                           ? NET_CONNECT_ESTABLISH
                : r == P8_ERR_HOSTREJECTEDCONNECTION ? NET_CONNECT_REFUSE
                                                     : NET_CONNECT_ERROR);
      return P8_OK;
    }
    case P8_MSG_TERMINATE_SESSION:
      if (msg) pushValue(sys, NET_REC_TERMINATE, terminateReason(static_cast<const p8MsgTerminateSession*>(msg)));
      return P8_OK;
    case P8_MSG_CREATE_PLAYER:
    case P8_MSG_PEER_INFO:
      if (msg)
        pushValue(sys, msgId == P8_MSG_CREATE_PLAYER ? NET_REC_PLAYER_CREATE : NET_REC_PLAYER_INFO,
                  static_cast<const p8MsgPlayer*>(msg)->id);
      return P8_OK;
    case P8_MSG_DESTROY_PLAYER:
      if (msg) {
        const auto* m = static_cast<const p8MsgDestroyPlayer*>(msg);
        const netRecDestroy rec = {m->id, destroyReason(m->reason)};
        _netPoolPushRecord(sys, NET_REC_PLAYER_DESTROY, &rec, sizeof rec, nullptr, 0);
      }
      return P8_OK;
    case P8_MSG_RECEIVE: {
      if (!msg) return P8_OK;
      const auto* m = static_cast<const p8MsgReceive*>(msg);
      if (_netProbeReceive(sys, *m)) return P8_OK;
      takeShare(sys, m->sender);
      const netRecReceive rec = {m->sender, m->buffer, winTimeMs(), m->data, m->size};
      // Kept until the record is applied or dropped; a record that could not
      // be queued leaves the buffer to the peer.
      if (_netPoolPushRecord(sys, NET_REC_RECEIVE, &rec, sizeof rec, nullptr, 0)) return P8_PENDING;
      giveShare(sys, m->sender);
      return P8_OK;
    }
    case P8_MSG_SEND_COMPLETE:
    case P8_MSG_ASYNC_OP_COMPLETE:
    case P8_MSG_ENUM_HOSTS_QUERY: return P8_OK;
    default: sys.unknownMsgId.store(msgId ? msgId : ~0u); return P8_OK;
  }
}

// One record on the main thread, by type; a record of an older peer is
// released instead.
void applyRecord(NetSystem& sys, const uint8_t* entry, uint32_t length) {
  netRecordHeader header;
  const uint8_t* message;
  const uint8_t* data;
  if (!readRecord(entry, length, &header, &message, &data)) return;
  if (header.generation != sys.generation.load()) {
    releaseRecord(entry, length, &sys);
    return;
  }
  auto value = [&]() {
    netRecValue v = {0};
    if (header.messageLength == sizeof v) std::memcpy(&v, message, sizeof v);
    return v.value;
  };
  switch (header.type) {
    case NET_REC_HOST_FOUND: {
      if (header.messageLength != sizeof(netRecHostFound)) return;
      netRecHostFound rec;
      std::memcpy(&rec, message, sizeof rec);
      _netApplyHostFound(sys, rec, data, header.dataLength);
      return;
    }
    case NET_REC_APP_DESC: _netApplyAppDesc(sys); return;
    case NET_REC_CONNECT: _netApplyConnect(sys, value()); return;
    case NET_REC_TERMINATE: _netApplyTerminate(sys, value()); return;
    case NET_REC_PLAYER_CREATE: _netApplyPlayerCreate(sys, value()); return;
    case NET_REC_PLAYER_DESTROY: {
      netRecDestroy rec = {0, 0};
      if (header.messageLength == sizeof rec) std::memcpy(&rec, message, sizeof rec);
      _netApplyPlayerDestroy(sys, rec.id, rec.reason);
      return;
    }
    case NET_REC_PLAYER_INFO: _netApplyPlayerInfo(sys, value()); return;
    case NET_REC_RECEIVE: {
      if (header.messageLength != sizeof(netRecReceive)) return;
      netRecReceive rec;
      std::memcpy(&rec, message, sizeof rec);
      _netApplyReceive(sys, rec);
      return;
    }
    case NET_REC_PROBE_ANSWER: {
      if (header.messageLength != sizeof(netRecProbe)) return;
      netRecProbe rec;
      std::memcpy(&rec, message, sizeof rec);
      _netApplyProbeAnswer(sys, rec);
      return;
    }
    default: return;  // unknown: dropped
  }
}

int32_t dispatch(NetSystem& sys, uint32_t* size) {
  if (const uint32_t id = sys.unknownMsgId.exchange(0))
    vekLogPrintf(6, "warning: NET: MGS_HANDLE: undefined msgType = 0x%x", id == ~0u ? 0u : id);
  dropFlooders(sys);
  alignas(16) uint8_t buffer[NET_SLOT_LIMIT];
  uint32_t length = 0;
  while (poolPeek(sys.usrPool, 1, &length)) {
    if (poolPeek(sys.netPool, 1, &length)) return 1;
    if (!poolPop(sys.netPool, 1, buffer, sizeof buffer, &length)) return 1;
    netRecordHeader header;
    const uint8_t* message;
    const uint8_t* data;
    if (readRecord(buffer, length, &header, &message, &data) && header.type == NET_REC_RECEIVE &&
        header.messageLength == sizeof(netRecReceive)) {
      netRecReceive rec;
      std::memcpy(&rec, message, sizeof rec);
      giveShare(sys, rec.sender);
    }
    applyRecord(sys, buffer, length);
  }
  if (size) *size = length;
  return 0;
}

int32_t popEvent(NetSystem& sys, void* destination, uint32_t size) {
  uint32_t length = 0;
  if (!destination || !poolPop(sys.usrPool, 1, destination, size, &length)) {
    vekLogPrintf(9, "    error: poolPop() failed");
    return 0;
  }
  return 1;
}

int32_t poolInit(NetSystem& sys) {
  const uint32_t slot = static_cast<uint32_t>(sys.userDataSize) + NET_RECORD_ROOM;
  if (slot > NET_SLOT_LIMIT) return 0;
  const auto count = static_cast<uint32_t>(sys.poolLen);
  sys.netPool = poolCreate('_NET', NET_POOL_OVERWRITE, freeRecord, &sys, count, slot);
  if (!sys.netPool) {
    vekLogPrintf(2, "    error: network pool create error (size: %d x %d = %d)", sys.poolLen,
                 static_cast<int>(slot), static_cast<int>(uint64_t{count} * slot));
    return 0;
  }
  poolSetKeep(sys.netPool, keepRecord);
  {
    std::lock_guard<std::mutex> hold(sys.shareLock);
    for (NetSystem::Share& e : sys.shares) e = NetSystem::Share{};
  }
  sys.usrPool = poolCreate('_USR', NET_POOL_OVERWRITE, nullptr, nullptr, count, sizeof(netEvent));
  if (!sys.usrPool) {
    vekLogPrintf(2, "    error: user pool create error (size: %d x %d = %d)", sys.poolLen,
                 static_cast<int>(sizeof(netEvent)), static_cast<int>(uint64_t{count} * sizeof(netEvent)));
    return 0;
  }
  // Made once while no session lives: sessions point into it.
  if (sys.records.empty()) {
    sys.records.assign(size_t{count} + NET_MAX_SESSIONS + 1, netSESSION{});
    sys.nextRecord = 0;
  }
  return 1;
}

// Every pending record is applied (or released) before the pools go, so
// whatever a record holds is given back. The system is the current one.
void poolTerm(NetSystem& sys) {
  std::vector<uint8_t> event(sizeof(netEvent));
  uint32_t size = 0;
  while (!netSystemDispatch(&size)) {
    if (event.size() < size) event.resize(size);
    if (!_netPoolPopMsg(event.data(), static_cast<uint32_t>(event.size()))) break;
  }
  poolDestroy(sys.netPool);
  sys.netPool = nullptr;
  poolDestroy(sys.usrPool);
  sys.usrPool = nullptr;
}

void readLocalAddresses(NetSystem& sys) {
  sys.localAddrCount = 0;
  if (!p8GetHostName(sys.hostName, sizeof sys.hostName)) {
    sys.hostName[0] = 0;
    vekError("NET: gethostname() failed with error: 0x%x", static_cast<unsigned>(errno));
    return;
  }
  const uint32_t n = p8GetLocalAddresses(sys.localAddr, NET_MAX_LOCAL_ADDR);
  sys.localAddrCount = static_cast<int32_t>(n < NET_MAX_LOCAL_ADDR ? n : NET_MAX_LOCAL_ADDR);
  for (int32_t i = 0; i < sys.localAddrCount; i++) sys.localAddr[i][sizeof sys.localAddr[i] - 1] = 0;
}

}  // namespace

// ---- shared internals ------------------------------------------------------

NetSystem& netCurrent() { return g_current ? *g_current : ownSystem(); }

void _netTextToWide(const char* text, char16_t* out, uint32_t room) {
  if (!out || !room) return;
  uint32_t n = 0;
  for (; text && text[n] && n + 1 < room; n++) {
    const int32_t c = winCodePageChar(static_cast<uint8_t>(text[n]), WIN_CP_LATIN);
    out[n] = c < 0 ? u'?' : static_cast<char16_t>(c);
  }
  out[n] = 0;
}

void _netTextFromWide(const char16_t* text, char* out, uint32_t room) {
  if (!out || !room) return;
  uint32_t n = 0;
  for (; text && text[n] && n + 1 < room; n++) {
    const int32_t b = winCodePageByte(text[n], WIN_CP_LATIN);
    out[n] = b <= 0 ? '?' : static_cast<char>(b);
  }
  out[n] = 0;
}

p8Address* _netAddrDuplicate(NetSystem& sys, const p8Address* address) {
  p8Address* copy = nullptr;
  if (!address || address->Duplicate(&copy) != P8_OK || !copy) return nullptr;
  sys.addressesHeld++;
  return copy;
}

p8Address* _netAddrCreate(NetSystem& sys) {
  p8Address* address = nullptr;
  if (p8CreateAddress(&address) != P8_OK || !address) return nullptr;
  sys.addressesHeld++;
  return address;
}

void _netAddrRelease(NetSystem& sys, p8Address* address) {
  if (!address) return;
  address->Release();
  sys.addressesHeld--;
}

// Assembles a record in a local buffer (the peer's thread allocates nothing)
// and queues it at the back of "_NET", stamped with the peer's generation.
int32_t _netPoolPushRecord(NetSystem& sys, uint32_t type, const void* message, uint32_t messageLength,
                           const void* data, uint32_t dataLength) {
  if (messageLength > NET_RECORD_ROOM - sizeof(netRecordHeader)) return 0;
  if (dataLength > static_cast<uint32_t>(sys.userDataSize) || (dataLength && !data)) return 0;
  alignas(16) uint8_t buffer[NET_SLOT_LIMIT];
  const netRecordHeader header = {type, sys.generation.load(), messageLength, dataLength};
  std::memcpy(buffer, &header, sizeof header);
  if (messageLength) std::memcpy(buffer + sizeof header, message, messageLength);
  if (dataLength) std::memcpy(buffer + sizeof header + messageLength, data, dataLength);
  return poolPush(sys.netPool, 0, buffer, static_cast<uint32_t>(sizeof header) + messageLength + dataLength);
}

int32_t _netPoolPushEvent(NetSystem& sys, uint32_t type, netSESSION* session, intptr_t a, intptr_t b) {
  const netEvent event = {type, session, a, b};
  return poolPush(sys.usrPool, 0, &event, sizeof event);
}

int32_t _netSystemSessionStart(NetSystem& sys, int32_t warn) {
  if (sys.peerInitialised) {
    if (warn) vekLogPrintf(6, "warning: NET: _netSystemSessionStart(): the peer is already initialized");
    return 1;
  }
  if (!sys.peer) return 0;
  // Before Initialize: every notification of the new peer carries the new
  // generation, and the old peer's records left in "_NET" are stale.
  sys.generation++;
  if (sys.peer->Initialize(&sys, msgHandler, 0) != P8_OK) {
    vekLogPrintf(8, "    error: IDirectPlay8Peer_Initialize() failed");
    return 0;
  }
  sys.peerInitialised = 1;
  if (sys.peer->SetSendInterval(sys.sendPeriodMs) != P8_OK)
    vekLogPrintf(2, "    error: the peer refused a send period of %u ms", static_cast<unsigned>(sys.sendPeriodMs));
  return 1;
}

int32_t _netSystemSessionEnd(NetSystem& sys, int32_t warn) {
  if (!sys.peerInitialised) {
    if (warn) vekLogPrintf(6, "warning: NET: _netSystemSessionEnd(): the peer is not initialized");
    return 1;
  }
  sys.peer->Close(0);
  sys.peerInitialised = 0;
  return 1;
}

void _netSystemResetPeer(NetSystem& sys) {
  if (sys.terminating) return;
  _netSystemSessionEnd(sys, 0);
  _netSystemSessionStart(sys, 0);
}

// ---- public functions ------------------------------------------------------

int32_t netSystemInit(const netGUID* appGuid, int32_t userDataSize, int32_t poolLen) {
  NetSystem& sys = netCurrent();
  vekLogPrintf(8, "--> netSystemInit(GUID,%d,%d)", userDataSize, poolLen);
  vekLogPrintf(8, "==> INITIALIZE NET SYSTEM");
  if (!appGuid) {
    vekLogPrintf(2, "    error: pAppGuid == NULL");
    return 0;
  }
  if (sys.initialised || sys.peer) {
    vekLogPrintf(2, "    error: the net system is already initialized");
    return 0;
  }
  if (userDataSize < 0 || poolLen < 0) {
    vekLogPrintf(2, "    error: userDataSize(%d) < 0 || poolLen(%d) < 0", userDataSize, poolLen);
    return 0;
  }
  sys.userDataSize = userDataSize ? userDataSize : NET_DEFAULT_USER_DATA;
  sys.poolLen = poolLen ? poolLen : NET_DEFAULT_POOL_LEN;
  vekLogPrintf(8, "    _netSysUserDataSize = %d", sys.userDataSize);
  vekLogPrintf(8, "    _netSysMsgPoolLen = %d", sys.poolLen);
  readLocalAddresses(sys);

  const p8PeerOptions options = peerOptions(sys.options);
  if (makePeer(&options, &sys.peer) != P8_OK || !sys.peer) {
    sys.peer = nullptr;
    vekLogPrintf(2, "    error: CoCreateInstance(&CLSID_DirectPlay8Peer) failed");
    return 0;
  }
  if (!_netSystemSessionStart(sys, 0)) {
    vekLogPrintf(2, "    error: _netSessionStart(FALSE) failed");
    return 0;
  }
  if (!_netProvInit(sys)) {
    vekLogPrintf(2, "    error: _netProvInit() failed");
    return 0;
  }
  if (!poolInit(sys)) {
    vekLogPrintf(2, "    error: _netPoolInit() failed");
    return 0;
  }
  if (!_netEnumInit(sys)) {
    vekLogPrintf(2, "    error: _netEnumInit() failed");
    return 0;
  }
  if (!_netConnectInit(sys)) {
    vekLogPrintf(2, "    error: _netConnectInit() failed");
    return 0;
  }
  sys.appGuid = *appGuid;
  sys.initialised = 1;
  vekLogPrintf(8, "<-- netSystemInit()");
  return 1;
}

void netSystemTerm() {
  NetSystem& sys = netCurrent();
  vekLogPrintf(8, "--> netSystemTerm()");
  // The session end below would restart the peer, which would then feed
  // pools about to go.
  sys.terminating = 1;
  _netSystemSessionEnd(sys, 0);
  _netConnectTerm(sys);
  _netEnumCancel(sys);
  poolTerm(sys);
  _netEnumTerm(sys);
  _netProvTerm(sys);
  for (netSESSION*& s : sys.sessions)
    if (s) _netSessionEnd(sys, s);
  sys.records.clear();
  sys.records.shrink_to_fit();
  if (sys.peer) sys.peer->Release();
  sys.peer = nullptr;
  sys.appGuid = {};
  sys.initialised = 0;
  sys.localAddrCount = 0;
  sys.terminating = 0;
  vekLogPrintf(8, "<== TERMINATE NET SYSTEM");
}

int32_t netSystemGetNLocalAddr() {
  NetSystem& sys = netCurrent();
  return sys.initialised ? sys.localAddrCount : 0;
}

const char* netSystemGetLocalAddr(int32_t index) {
  NetSystem& sys = netCurrent();
  if (!sys.initialised || index < 0 || index >= sys.localAddrCount) return nullptr;
  return sys.localAddr[index];
}

int32_t netSystemDispatch(uint32_t* size) { return dispatch(netCurrent(), size); }

int32_t _netPoolPopMsg(void* destination, uint32_t size) {
  vekLogPrintf(9, "--> _netPoolPopMsg(%p, %u)", destination, size);
  if (!popEvent(netCurrent(), destination, size)) return 0;
  vekLogPrintf(9, "<-- _netPoolPopMsg()");
  return 1;
}

void netSystemSetPeerOptions(const netPEER_OPTIONS* options) {
  NetSystem& sys = netCurrent();
  sys.options = options ? *options : netPEER_OPTIONS{};
  sys.broadcast[0] = 0;
  if (sys.options.broadcastTarget) {
    std::snprintf(sys.broadcast, sizeof sys.broadcast, "%s", sys.options.broadcastTarget);
    sys.options.broadcastTarget = sys.broadcast;
  }
}

int32_t netSystemSendProtocolBytes(const void* bytes, uint32_t size) {
  NetSystem& sys = netCurrent();
  return sys.peer && sys.peerInitialised && sys.peer->SendProtocolBytes(bytes, size) == P8_OK ? 1 : 0;
}

uint16_t netSystemGetLocalPort() {
  NetSystem& sys = netCurrent();
  return sys.peer ? sys.peer->GetLocalPort() : 0;
}

NetSystem* netSystemNew() { return new NetSystem; }

void netSystemDelete(NetSystem* system) {
  if (!system || system == &ownSystem()) return;
  NetSystem* previous = netSystemUse(system);
  netSystemTerm();
  netSystemUse(previous == system ? nullptr : previous);
  delete system;
}

NetSystem* netSystemUse(NetSystem* system) {
  NetSystem* previous = &netCurrent();
  g_current = system == &ownSystem() ? nullptr : system;
  return previous;
}

// ---- test face -------------------------------------------------------------

netPeerFactory _netSystemSetPeerFactory(netPeerFactory factory) {
  const netPeerFactory previous = g_factory;
  g_factory = factory;
  return previous;
}

p8Peer* _netSystemPeer() { return netCurrent().peer; }
uint32_t _netSystemGeneration() { return netCurrent().generation.load(); }
int32_t _netSystemAddressesHeld() { return netCurrent().addressesHeld.load(); }
