// The game network layer 'GNET': the GM_NET packet, the table of at most 100
// registrations, the frame's pump of the network library, sends, the event
// callback, hosting, finding and joining from the Network settings, and the
// settings' defaults.
// Received packets are untrusted: their lengths are checked before any
// byte is read, relays are dropped and the host's ids are taken from the
// host only.
// Depends on the network library, the message framework and the settings
// store.
#include "game/net/gm_net_local.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "core/framework/vekcfg.h"
#include "engine/svc/svc.h"

// ---- types -----------------------------------------------------------------

namespace {

constexpr int32_t KIND_ADDRESS = 0;  // delivered to one address
constexpr int32_t KIND_CLASSES = 1;  // delivered to the class procedures of every class

struct gmnMSG_REC {
  int32_t id;
  uint32_t message;
  int32_t kind;
  gmpADDRESS* address;  // kind 0
  uint32_t classKey;    // kind 1: only the key that removes it
};

constexpr int32_t GMN_PLAYERS_MIN = 2;
constexpr int32_t GMN_PLAYERS_MAX = 6;
constexpr int32_t GMN_NAME_MAX = 128;  // the settings' texts, the zero included

}  // namespace

struct GmNet {
  int32_t enabled = 0;
  gmnMSG_REC table[GMN_TABLE_SIZE] = {};
  int32_t count = 0;
  gmnEVENTCB callback = nullptr;
  // Popped events, grown to the largest seen.
  uint8_t* received = nullptr;
  uint32_t receivedSize = 0;
  // A received packet's bytes, kept through its deliveries: a receiver may
  // end the session, and the library's copy with it.
  std::vector<uint8_t> packet;
};

// ---- state -----------------------------------------------------------------

namespace {

GmNet* g_current = nullptr;  // null: the process's own

GmNet& own() {
  static GmNet* state = new GmNet;  // never destroyed: the layer may be ended after static destruction
  return *state;
}

GmNet& net() { return g_current ? *g_current : own(); }

// The packet of a send: built here, handed to the library, which copies it.
uint8_t g_sendBuffer[GMN_SEND_BUFFER];

// The settings of store 0, registered with the other modules' defaults.
const gmcDEFAULT kNetwork[] = {
    {nullptr, "NET_Init", 1},
    {"Network", "curProviderId", NET_PROV_TCPIP},
    {"Network", "serverName", 0, GMN_NAME_MAX},
    {"Network", "maxPlayersNum", GMN_PLAYERS_MAX},
    {"Network", "sessionName", 0, GMN_NAME_MAX, "Velmorith Race"},
    {"Network", "portNum", 0},
};

// Frame broadcasts the procedure answers with 0 and nothing done, stated to
// the framework when its address is made: a broadcast passes it by.
const uint32_t kNetQuiet[] = {GMP_DRAW, GMP_AFTER_CAMERA_CHANGE, GM_FRAME_TICK2, GM_FRAME_TICK3};

// ---- internal functions ----------------------------------------------------

bool isByte(int32_t id) { return id >= 0 && id <= 0xFF; }

void clearTable(GmNet& s) {
  s.count = 0;
  std::memset(s.table, 0, sizeof s.table);
}

int32_t add(GmNet& s, const gmnMSG_REC& rec) {
  if (!s.enabled) return 0;
  if (!isByte(rec.id)) {
    vekLogPrintf(2, "GM_NET: net message id %d is not a byte; not registered", static_cast<int>(rec.id));
    return 0;
  }
  if (s.count >= GMN_TABLE_SIZE) return 0;
  s.table[s.count] = rec;
  vekLogPrintf(5, "GM_NET: net message with id %d register at table index %d", static_cast<int>(rec.id),
               static_cast<int>(s.count));
  ++s.count;
  return 1;
}

// Removes the entries the test picks: the last entry takes a removed one's
// place and that place is examined again.
template <typename Pick>
void removeWhere(GmNet& s, Pick pick) {
  for (int32_t i = 0; i < s.count;) {
    if (!pick(s.table[i])) {
      ++i;
      continue;
    }
    vekLogPrintf(5, "GM_NET: net message %d was unregistered from table index %d", static_cast<int>(s.table[i].id),
                 static_cast<int>(i));
    s.table[i] = s.table[s.count - 1];
    s.table[s.count - 1] = gmnMSG_REC{};
    --s.count;
  }
}

// Every entry of the id in table order; the count is read again after each
// delivery, since a receiver may register or remove entries.
void deliverMessage(GmNet& s, const gmnPACKET& packet, const void* player, int32_t latency, uint32_t timeMs) {
  gmnRECV_REC rec{packet.id, packet.payload, packet.size, const_cast<void*>(player), latency, timeMs};
  for (int32_t i = 0; i < s.count; ++i) {
    const gmnMSG_REC entry = s.table[i];
    if (entry.id != packet.id) continue;
    if (entry.kind == KIND_ADDRESS)
      gmpSend(entry.address, entry.message, reinterpret_cast<vekPtrInt>(&rec), nullptr);
    else
      gmpBroadcastEx(entry.message, reinterpret_cast<vekPtrInt>(&rec), GMPB_CLASSES | GMPB_NOADDRESS, nullptr,
                     nullptr, nullptr);
  }
}

void receive(GmNet& s, const uint8_t* bytes, uint32_t size, const void* player, int32_t latency, uint32_t timeMs,
             bool fromHost) {
  gmnPACKET packet;
  if (!gmnParsePacket(bytes, size, &packet)) {
    vekLogPrintf(5, "GM_NET: a broken packet of %u bytes dropped", static_cast<unsigned>(size));
    return;
  }
  if (packet.kind != GMN_KIND_MESSAGE) {
    // Relays would let any player send any message to any address: the
    // game builds none and takes none.
    vekLogPrintf(5, "GM_NET: a packet of kind %d (sub-kind %d) dropped", static_cast<int>(packet.kind),
                 static_cast<int>(packet.subKind));
    return;
  }
  if (gmnIsHostOnlyId(packet.id) && !fromHost) {
    vekLogPrintf(2, "GM_NET: net message %d from a player who does not host the session dropped",
                 static_cast<int>(packet.id));
    return;
  }
  deliverMessage(s, packet, player, latency, timeMs);
}

// The receive buffer grown to hold a waiting event of `size` bytes.
bool grow(GmNet& s, uint32_t size) {
  if (size <= s.receivedSize && s.received) return true;
  void* grown = vekRealloc(s.received, size ? size : 1);
  if (!grown) {
    vekError("GMN: error message reallocating from %d to %d bytes", static_cast<int>(s.receivedSize),
             static_cast<int>(size));
    return false;
  }
  s.received = static_cast<uint8_t*>(grown);
  s.receivedSize = size ? size : 1;
  return true;
}

int32_t readSetting(const char* key, int32_t fallback) {
  int32_t value = fallback;
  vekCfgGetInt(VEKCFG_APP, "Network", key, &value);
  return value;
}

}  // namespace

// ---- the packet ------------------------------------------------------------

int32_t gmnParsePacket(const uint8_t* bytes, uint32_t size, gmnPACKET* out) {
  if (!out) return 0;
  *out = gmnPACKET{0, 0, -1, nullptr, 0};
  if (!bytes || size < 1) return 0;
  const int32_t kind = bytes[0] & 0x03;
  const int32_t subKind = (bytes[0] >> 2) & 0x03;
  const uint32_t n = bytes[0] >> 4;
  const uint32_t after = size - 1;
  if (n > after) return 0;
  if (kind == GMN_KIND_MESSAGE && n < 1) return 0;
  out->kind = kind;
  out->subKind = subKind;
  if (kind == GMN_KIND_MESSAGE) out->id = bytes[1];
  const uint32_t rest = after - n;
  out->payload = rest ? bytes + 1 + n : nullptr;
  out->size = static_cast<int32_t>(rest);
  return 1;
}

int32_t gmnEncodeMessage(int32_t id, const void* payload, int32_t size, uint8_t* out, int32_t room) {
  if (!isByte(id) || size < 0 || (size && !payload) || !out || room < 2 || size > room - 2) return 0;
  out[0] = GMN_HEADER_MESSAGE;
  out[1] = static_cast<uint8_t>(id);
  if (size) std::memmove(out + 2, payload, static_cast<size_t>(size));
  return size + 2;
}

int32_t gmnIsHostOnlyId(int32_t id) {
  for (const gmNETIDENTRY& e : GM_NET_IDS)
    if (e.id == id) return e.sender == GM_NET_FROM_HOST ? 1 : 0;
  return 0;
}

// ---- 'GNET' ----------------------------------------------------------------

int32_t gmnRegisterDefaults() { return gmcRegisterDefaults(kNetwork, std::size(kNetwork)); }

int32_t gmnInit() {
  GmNet& s = net();
  s.callback = nullptr;
  s.received = nullptr;
  s.receivedSize = 0;
  const int32_t on = vekCfgIntOr(VEKCFG_APP, nullptr, "NET_Init", 1);  // a missing key counts as on
  s.enabled = 0;
  if (!on) return 1;
  if (!netSystemInit(&GM_NET_APP_GUID, 0, 0)) {
    netSystemTerm();
    vekError("GNET: the network library did not start");
    return 0;
  }
  s.enabled = 1;
  return 1;
}

void gmnTerm() {
  GmNet& s = net();
  if (s.enabled) {
    vekFree(s.received);
    s.received = nullptr;
    s.receivedSize = 0;
    netSystemTerm();
    s.enabled = 0;
  }
  s.callback = nullptr;
}

void gmnUpdate() {
  GmNet& s = net();
  if (!s.enabled) return;
  // What the game sends a connection waits at most the cars' state period at
  // the session's bandwidth level and leaves in one datagram: a host's link
  // carries every other car, and a datagram's own headers (some 45 bytes on
  // the wire) are paid once a period, not once a message. Six players at
  // level 2 keep each link of the host inside a 56k modem's 4000 bytes a
  // second so (bench/netrace).
  const int32_t rate = gmNet().carNetStateRate(gmNet().gmRaceNet_GetBpsLevel());
  netSystemSetSendPeriod(rate > 0 ? static_cast<uint32_t>(1000 / rate) : 0);
  netSystemTick();
  uint32_t size = 0;
  while (netSystemDispatch(&size) == 0) {
    // A failed grow or pop leaves the event waiting: the pump goes on next frame.
    if (!grow(s, size)) break;
    if (!_netPoolPopMsg(s.received, size)) {
      vekLogPrintf(2, "GMN: an event of %u bytes could not be taken", static_cast<unsigned>(size));
      break;
    }
    netEvent e;
    if (size < sizeof e) continue;
    std::memcpy(&e, s.received, sizeof e);
    if (e.type == NET_EVENT_RECEIVE) {
      const auto* bytes = static_cast<const uint8_t*>(netSessionGetRecieveDataPointer(e.session));
      const uint32_t length = netSessionGetRecieveDataSize(e.session);
      if (bytes && length) {
        const void* player = reinterpret_cast<const void*>(e.a);
        s.packet.assign(bytes, bytes + length);
        receive(s, s.packet.data(), length, player, netPlayerGetLatencyMS(reinterpret_cast<netPLAYER*>(e.a)),
                static_cast<uint32_t>(e.b), gmnPlayerIsHost(player) != 0);
      }
    }
    if (s.callback) s.callback(e.type, e.session, e.a, e.b);
  }
}

int32_t gmnIsEnabled() { return net().enabled; }

int32_t gmnNetProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  switch (message) {
    case GMP_CREATE: {
      gmpSetQuietMessages(gmnNetProc, kNetQuiet, static_cast<int32_t>(std::size(kNetQuiet)));
      clearTable(net());
      if (gmnInit()) return 1;
      gmnTerm();
      return 0;
    }
    case GMP_DESTROY:
      clearTable(net());
      gmnTerm();
      return 1;
    case GMP_TIMER_CLASS: gmnUpdate(); return 1;
    case GMP_TIMER:
    case GMP_SYSTEM_STOP:
    case GMP_SYSTEM_RESUME:
    case GM_FOG_ENTER:
    case GM_FOG_LEAVE: return 1;
    default: return message >= GMP_RENDER && message <= GMP_TERM ? 1 : 0;
  }
}

int32_t gmnIsSessionActive() { return net().enabled && netSessionGetActive() ? 1 : 0; }

int32_t gmnRegisterMsg(int32_t id, uint32_t message, gmpADDRESS* address) {
  if (!address) return gmnRegisterClassMsg(id, message, 0);
  return add(net(), gmnMSG_REC{id, message, KIND_ADDRESS, address, 0});
}

int32_t gmnUnregisterMsg(gmpADDRESS* address) {
  if (!address) return gmnUnregisterClassMsg(0);
  GmNet& s = net();
  if (!s.enabled) return 0;
  removeWhere(s, [address](const gmnMSG_REC& e) { return e.kind == KIND_ADDRESS && e.address == address; });
  return 1;
}

int32_t gmnRegisterClassMsg(int32_t id, uint32_t message, uint32_t classKey) {
  return add(net(), gmnMSG_REC{id, message, KIND_CLASSES, nullptr, classKey});
}

int32_t gmnUnregisterClassMsg(uint32_t classKey) {
  GmNet& s = net();
  if (!s.enabled) return 0;
  removeWhere(s, [classKey](const gmnMSG_REC& e) { return e.kind == KIND_CLASSES && e.classKey == classKey; });
  return 1;
}

int32_t gmnSendEx(const gmnSEND_REQ* request) {
  GmNet& s = net();
  if (!s.enabled || !request || !request->player || !isByte(request->id)) return 0;
  const gmnMSG_REC* entry = nullptr;
  for (int32_t i = 0; i < s.count && !entry; ++i)
    if (s.table[i].id == request->id) entry = &s.table[i];
  if (!entry) return 0;
  const int32_t length = gmnEncodeMessage(entry->id, request->data, request->size, g_sendBuffer,
                                          static_cast<int32_t>(sizeof g_sendBuffer));
  if (!length) {
    vekLogPrintf(2, "GM_NET: net message %d of %d bytes not sent (at most %d)", static_cast<int>(request->id),
                 static_cast<int>(request->size), static_cast<int>(GMN_MAX_PAYLOAD));
    return 0;
  }
  netPLAYER* to = request->player == GMN_ALL_PLAYERS ? NET_PLAYER_ALL
                                                     : static_cast<netPLAYER*>(const_cast<void*>(request->player));
  if (!netPlayerSendTo(to, g_sendBuffer, static_cast<uint32_t>(length), request->flags, request->timeoutMs))
    vekLogPrintf(3, "GM_NET: the network library refused net message %d (%d bytes)", static_cast<int>(request->id),
                 static_cast<int>(length));
  return 1;
}

int32_t gmnSend(int32_t player, int32_t id, const void* data, int32_t size, uint32_t flags) {
  if (player != -1) {
    if (net().enabled)
      vekLogPrintf(2, "GM_NET: net message %d to player %d not sent: -1 (every player) only", static_cast<int>(id),
                   static_cast<int>(player));
    return 0;
  }
  const gmnSEND_REQ request{GMN_ALL_PLAYERS, id, data, size, flags, 0};
  return gmnSendEx(&request);
}

int32_t gmnPlayerIsHost(const void* player) {
  if (!net().enabled || !player) return 0;
  netSESSION* active = netSessionGetActive();
  if (!active) return 0;
  const netPLAYER* host = netSessionGetPlayerHost(active);
  return host && host == player ? 1 : 0;
}

void gmnSessionEnd() {
  if (!net().enabled) return;
  if (netSESSION* active = netSessionGetActive()) netSessionEnd(active);
}

int32_t gmnSetEventCallback(gmnEVENTCB callback) {
  net().callback = callback;
  return 1;
}

int32_t gmnSelectProvider(const char* hostName, int32_t port) {
  if (!net().enabled) return 0;
  if (port < 0 || port > 0xFFFF) {
    vekLogPrintf(2, "GM_NET: port %d is not a port", static_cast<int>(port));
    return 0;
  }
  const int32_t provider = readSetting("curProviderId", NET_PROV_TCPIP);
  netSETUP_DATA setup{};
  if (provider == NET_PROV_TCPIP) {
    if (hostName && hostName[0]) {
      vekStrCopy(setup.hostName, sizeof setup.hostName, hostName);
      setup.mask |= NET_SD_HOST_NAME;
    }
    if (port) {
      setup.port = static_cast<uint16_t>(port);
      setup.mask |= NET_SD_PORT;
    }
  } else if (provider != NET_PROV_SERIAL) {
    vekLogPrintf(2, "GM_NET: provider %d is not known", static_cast<int>(provider));
    return 0;
  }
  return netSuppProvSelect(provider, &setup) ? 1 : 0;
}

int32_t gmnHostSession(const void* data, int32_t size) {
  if (!net().enabled || size < 0 || (size && !data)) return 0;
  if (!gmnSelectProvider(nullptr, readSetting("portNum", 0))) return 0;
  int32_t players = readSetting("maxPlayersNum", GMN_PLAYERS_MAX);
  players = players < GMN_PLAYERS_MIN ? GMN_PLAYERS_MIN : players > GMN_PLAYERS_MAX ? GMN_PLAYERS_MAX : players;
  char name[GMN_NAME_MAX] = {};
  vekCfgGetString(VEKCFG_APP, "Network", "sessionName", name, sizeof name);
  name[GMN_NAME_MAX - 1] = 0;
  return netSessionStart(players, name, data, static_cast<uint32_t>(size)) ? 1 : 0;
}

int32_t gmnFindSessions() {
  if (!net().enabled) return 0;
  char server[GMN_NAME_MAX] = {};
  vekCfgGetString(VEKCFG_APP, "Network", "serverName", server, sizeof server);
  server[GMN_NAME_MAX - 1] = 0;
  if (!gmnSelectProvider(server, readSetting("portNum", 0))) return 0;
  return netEnumSessionsBegin(0) ? 1 : 0;
}

void gmnFindSessionsCancel() {
  if (net().enabled) netEnumSessionsCancel();
}

int32_t gmnConnect(netSESSION* found) {
  if (!net().enabled || !found) return 0;
  return netSessionConnectBegin(found) ? 1 : 0;
}

void gmnConnectCancel() {
  if (!net().enabled) return;
  if (netSESSION* active = netSessionGetActive()) netSessionConnectCancel(active);
}

// ---- test face -------------------------------------------------------------

GmNet* _gmnStateNew() { return new GmNet; }

void _gmnStateDelete(GmNet* state) {
  if (!state) return;
  if (g_current == state) g_current = nullptr;
  vekFree(state->received);
  delete state;
}

GmNet* _gmnStateUse(GmNet* state) {
  GmNet* previous = g_current;
  g_current = state;
  return previous;
}

void _gmnSetEnabled(int32_t on) { net().enabled = on ? 1 : 0; }

void _gmnReceive(const uint8_t* bytes, uint32_t size, const void* player, int32_t latency, uint32_t timeMs,
                 int32_t fromHost) {
  receive(net(), bytes, size, player, latency, timeMs, fromHost != 0);
}

int32_t _gmnTableCount() { return net().count; }
