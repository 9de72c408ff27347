// The harness's lobby stand-in: the list, the player data it publishes and
// reads, the timed send and the event callback.
// Depends on the game's network table and the network library.
#include "bench/netrace/netrace_lobby.h"

#include <cstring>

#include "core/framework/vek.h"
#include "core/framework/vekstr.h"
#include "core/le.h"
#include "core/messages/gmp.h"
#include "game/gm.h"
#include "game/gm_messages.h"
#include "game/gm_nettable.h"
#include "services/net/net.h"

namespace netrace {

// ---- state -----------------------------------------------------------------

namespace {

// A player's data: the tag, the race address number, the flags (bit 1
// synchronised) and the car type, little-endian words.
constexpr uint32_t kDataTag = 'NRPD';
constexpr uint32_t kDataSize = 16;
constexpr int32_t kSynced = 0x2;
constexpr uint32_t kLastTimedId = 18;  // the lobby's timed messages go no higher

LobbyOptions g_options;
std::vector<gmRaceNet_PLAYER> g_players;
int32_t g_waitSync = 0;
netSESSION* g_found = nullptr;
int32_t g_connect = -1;
int32_t g_left = 0;
bool g_terminated = false;
int32_t g_termReason = -1;

// ---- internal functions ----------------------------------------------------

gmRaceNet_PLAYER& local() { return g_players.front(); }

void publish() {
  uint8_t data[kDataSize];
  lePut32(data, kDataTag);
  lePutI32(data + 4, local().addrNum);
  lePutI32(data + 8, local().flags);
  lePutI32(data + 12, local().car);
  if (!netPlayerSetData(g_options.name, data, kDataSize, 1, 1))
    vekLogPrintf(2, "netrace: the player data not set\n");
}

// A remote player's number and flags from its data, when the data is ours.
void readData(gmRaceNet_PLAYER& p) {
  auto* player = static_cast<netPLAYER*>(p.player);
  const auto* data = static_cast<const uint8_t*>(netPlayerGetDataPointer(player));
  if (!data || netPlayerGetDataSize(player) != kDataSize || leGet32(data) != kDataTag) return;
  const auto number = leGetI32(data + 4);
  const auto car = leGetI32(data + 12);
  if (number < 0 || number >= g_options.players || car < 0 || car >= GM_CAR_COUNT) {
    vekLogPrintf(2, "netrace: a player's data out of range refused\n");
    return;
  }
  p.addrNum = number;
  p.flags = leGetI32(data + 8);
  p.car = car;
}

gmRaceNet_PLAYER* listed(const void* player) {
  for (gmRaceNet_PLAYER& p : g_players)
    if (p.state == 2 && p.player == player) return &p;
  return nullptr;
}

void event(uint32_t type, netSESSION* session, intptr_t a, intptr_t b) {
  auto* player = reinterpret_cast<netPLAYER*>(a);
  switch (type) {
    case NET_EVENT_SESSION_INFO:
      if (session && session != netSessionGetActive() && !g_found) g_found = session;
      break;
    case NET_EVENT_CONNECT:
      g_connect = session && netSessionGetConnectSt(session) == NET_CONNECT_ESTABLISH ? 1 : 0;
      break;
    case NET_EVENT_TERMINATED:
      vekLogPrintf(2, "netrace: the session ended, reason %d\n", static_cast<int>(b));
      g_terminated = true;
      g_termReason = static_cast<int32_t>(b);
      g_players.resize(1);
      break;
    case NET_EVENT_PLAYER_CREATE:
      if (session && player == netSessionGetPlayerLocal(session)) {
        local().player = player;
        publish();
      } else if (player && !listed(player) && static_cast<int32_t>(g_players.size()) < GM_LOBBY_PLAYERS_MAX) {
        gmRaceNet_PLAYER p{};
        p.state = 2;
        p.addrNum = -1;
        p.player = player;
        vekStrCopy(p.name, sizeof p.name, "remote");
        readData(p);
        g_players.push_back(p);
      }
      break;
    case NET_EVENT_PLAYER_INFO:
      if (gmRaceNet_PLAYER* p = listed(player)) readData(*p);
      break;
    case NET_EVENT_PLAYER_DESTROY:
      if (player && player == local().player) {
        local().player = nullptr;
      } else if (gmRaceNet_PLAYER* p = listed(player)) {
        gmRaceNet_PLAYER gone = *p;
        g_players.erase(g_players.begin() + (p - g_players.data()));
        ++g_left;
        gmpBroadcast(GMR_NET_PLAYER_LEFT, &gone, 0);
      }
      break;
    default: break;
  }
}

// ---- the table's entries ---------------------------------------------------

int32_t createDataBlocks() { return 1; }
void freeDataBlocks() {}
int32_t getWaitSync() { return g_waitSync; }
void setWaitSync(int32_t wait) { g_waitSync = wait ? 1 : 0; }
int32_t getNumPlayers() { return static_cast<int32_t>(g_players.size()); }
int32_t getPlayer(int32_t n, gmRaceNet_PLAYER* out) {
  if (!out) return 0;
  *out = gmRaceNet_PLAYER{};
  if (n < 0 || n >= getNumPlayers()) return 0;
  *out = g_players[static_cast<size_t>(n)];
  return 1;
}
int32_t isPlayerSynced(int32_t n) {
  return n >= 0 && n < getNumPlayers() && (g_players[static_cast<size_t>(n)].flags & kSynced) ? 1 : 0;
}
void setLocalSynced(int32_t synced) {
  local().flags = synced ? local().flags | kSynced : local().flags & ~kSynced;
  publish();
}

// Each player gets the base delay plus the highest latency less its own, so
// that every machine starts about together.
void sendTimedToAll(uint32_t message, int32_t baseDelayMs) {
  if (message > kLastTimedId) return;
  int32_t highest = 0;
  for (const gmRaceNet_PLAYER& p : g_players) {
    const int32_t l = p.state == 2 ? netPlayerGetLatencyMS(static_cast<netPLAYER*>(p.player)) : 0;
    highest = l > highest ? l : highest;
  }
  for (const gmRaceNet_PLAYER& p : g_players) {
    if (!p.player) continue;
    const int32_t l = p.state == 2 ? netPlayerGetLatencyMS(static_cast<netPLAYER*>(p.player)) : 0;
    uint8_t body[8];
    lePutI32(body, baseDelayMs + highest - l);
    lePut32(body + 4, 0);
    const gmnSEND_REQ request{
        p.player, static_cast<int32_t>(message), body, sizeof body, NET_SEND_GUARANTEED | NET_SEND_NONSEQUENTIAL,
        0};
    if (!gmNet().gmnSendEx(&request)) vekLogPrintf(2, "netrace: the timed message %u not sent\n", message);
  }
}
int32_t getBpsLevel() { return g_options.bpsLevel; }
int32_t getMapCode() { return g_options.track; }
void setMapCode(int32_t) {}
int32_t termLocalPlayer(gmPLAYER*) { return 0; }
void saveSettings() {}

}  // namespace

// ---- public functions ------------------------------------------------------

bool lobbyInstall(const LobbyOptions& options) {
  g_options = options;
  g_players.assign(1, gmRaceNet_PLAYER{});
  gmRaceNet_PLAYER& self = local();
  self.state = 1;
  vekStrCopy(self.name, sizeof self.name, options.name);
  self.addrNum = options.slot;
  self.car = 0;
  g_waitSync = 0;
  g_found = nullptr;
  g_connect = -1;
  g_left = 0;
  g_terminated = false;
  g_termReason = -1;
  gmNETSERVICES t{};
  t.version = GM_NET_VERSION;
  t.gmRaceNet_CreateDataBlocks = createDataBlocks;
  t.gmRaceNet_FreeDataBlocks = freeDataBlocks;
  t.gmRaceNet_GetWaitSync = getWaitSync;
  t.gmRaceNet_SetWaitSync = setWaitSync;
  t.gmRaceNet_GetNumPlayers = getNumPlayers;
  t.gmRaceNet_GetPlayer = getPlayer;
  t.gmRaceNet_IsPlayerSynced = isPlayerSynced;
  t.gmRaceNet_SetLocalSynced = setLocalSynced;
  t.gmRaceNet_SendTimedToAll = sendTimedToAll;
  t.gmRaceNet_GetBpsLevel = getBpsLevel;
  t.gmRaceNet_GetMapCode = getMapCode;
  t.gmRaceNet_SetMapCode = setMapCode;
  t.gmRaceNet_TermLocalPlayer = termLocalPlayer;
  t.gmRaceNet_SaveSettings = saveSettings;
  if (!gmInstallNet(&t) || !gmNet().gmnSetEventCallback(event)) return false;
  publish();
  return true;
}

const std::vector<gmRaceNet_PLAYER>& lobbyPlayers() { return g_players; }

bool lobbyComplete() {
  if (static_cast<int32_t>(g_players.size()) != g_options.players || !local().player) return false;
  uint32_t seen = 0;
  for (const gmRaceNet_PLAYER& p : g_players) {
    if (p.addrNum < 0 || p.addrNum >= g_options.players || (seen & (1u << p.addrNum))) return false;
    seen |= 1u << p.addrNum;
  }
  return true;
}

netSESSION* lobbyFoundSession() { return g_found; }
void lobbyForgetFound() {
  g_found = nullptr;
  g_connect = -1;
}
bool lobbyJoined() { return local().player != nullptr; }
int32_t lobbyConnectResult() { return g_connect; }
int32_t lobbyLeftCount() { return g_left; }
bool lobbyTerminated() { return g_terminated; }
int32_t lobbyTermReason() { return g_termReason; }

}  // namespace netrace
