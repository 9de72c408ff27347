// The harness's hands on the lobby: the settings and local player, the
// address that hears the lobby, the host's start.
// Depends on the lobby state, the game's network table and the profiles.
#include "bench/netrace/netrace_lobby.h"

#include <chrono>

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/le.h"
#include "core/messages/gmp.h"
#include "game/gm.h"
#include "game/gm_messages.h"
#include "game/gm_nettable.h"
#include "services/net/net.h"
#include "ui/chat/ui_chat.h"
#include "ui/lobby/ui_lobby.h"

namespace netrace {

// ---- state -----------------------------------------------------------------

namespace {

constexpr uint32_t kClass = 'NRLB';
constexpr int32_t kPriority = 50;
// What the address hears of the race: the game's own receivers get the same.
constexpr gmpMSG<const gmnRECV_REC> kHeardStart{'NRst'}, kHeardChat{'NRch'}, kHeardAgain{'NRag'};

struct Seat {
  LobbyOptions options;
  gmpADDRESS* address = nullptr;
  netSESSION* found = nullptr;
  int32_t connect = -1;
  int32_t left = 0;
  bool terminated = false;
  int32_t termReason = -1;
  bool startAsked = false;  // the host asked for the locks and waits for them
  bool start = false;       // the JOIN came: the race starts on the next frame
  int32_t refused = 0;
  RaceHeard heard;
};
Seat g;

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// ---- internal functions ----------------------------------------------------

// The lobby screen's answer to the start protocol, but for the start, which
// the frame does (not inside the network layer's pump).
void act(const gmRaceNet_ANSWER& a) {
  switch (a.action) {
    case GM_RACENET_DO_LOCK: gmRaceNet_SetLocalLocked(); return;
    case GM_RACENET_DO_UNLOCK: gmRaceNet_ClearLocalLocked(); return;
    case GM_RACENET_DO_START: g.start = true; return;
    case GM_RACENET_REFUSED: vekLogPrintf(2, "netrace: a lobby message refused: %s\n", a.reason); return;
    case GM_RACENET_ONE_PLAYER:
    case GM_RACENET_NOT_ALLOWED:
      ++g.refused;
      g.startAsked = false;
      return;
    default: return;
  }
}

int32_t hear(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  switch (message) {
    case GMR_NET_LOBBY: {
      gmRaceNet_ANSWER a{};
      gmRaceNet_OnLobbyMessage(GMR_NET_LOBBY.read(param), &a);
      act(a);
      return 1;
    }
    case GMR_NET_SESSION_FOUND:
      if (!g.found) g.found = GMR_NET_SESSION_FOUND.read(param);
      return 1;
    case GMR_NET_CONNECTED: {
      netSESSION* s = GMR_NET_CONNECTED.read(param);
      g.connect = s && netSessionGetConnectSt(s) == NET_CONNECT_ESTABLISH ? 1 : 0;
      return 1;
    }
    case GMR_NET_SESSION: {
      const int32_t* reason = GMR_NET_SESSION.read(param);
      vekLogPrintf(2, "netrace: the session ended, reason %d\n", reason ? int(*reason) : -1);
      g.terminated = true;
      g.termReason = reason ? *reason : -1;
      return 1;
    }
    case GMR_NET_PLAYER_LEFT: ++g.left; return 1;
    case kHeardStart: {
      const gmnRECV_REC* r = kHeardStart.read(param);
      if (g.heard.startHeard < 0 && r && r->payload && r->size >= 4 && gmNet().gmnPlayerIsHost(r->player)) {
        g.heard.startHeard = now();
        g.heard.startDelayMs = static_cast<int32_t>(leGet32(r->payload));
      }
      return 1;
    }
    case kHeardAgain: {
      // The host's: a rogue's forged race again is no race again.
      const gmnRECV_REC* r = kHeardAgain.read(param);
      if (r && r->payload && r->size >= 4 && gmNet().gmnPlayerIsHost(r->player)) {
        g.heard.againHeard = now();
        g.heard.againDelayMs = static_cast<int32_t>(leGet32(r->payload));
      }
      return 1;
    }
    case GM_RACE_RESTART.number:
      ++g.heard.restarts;
      g.heard.restartClock = now();
      return 1;
    case kHeardChat: {
      const gmnRECV_REC* r = kHeardChat.read(param);
      gmrCHATMSG line{};
      g.heard.chat.push_back(r && gmrChatReadRecord(r->payload, r->size, &line) ? line.text : "");
      return 1;
    }
    // Nothing refused: a map's set-up asks every address.
    default: return 1;
  }
}

// Every player of the race listed and ready.
bool everyoneReady() {
  if (gmRaceNet_GetNumPlayers() != g.options.players) return false;
  for (int32_t i = 0; i < g.options.players; ++i)
    if (!gmRaceNet_IsPlayerReady(i)) return false;
  return true;
}

}  // namespace

// ---- public functions ------------------------------------------------------

bool lobbyOpen(const LobbyOptions& o) {
  lobbyClose();
  g = Seat{};
  g.options = o;
  // The choices the create screen stores; a client's come from the session.
  vekCfgSetInt(VEKCFG_APP, "Network", "maxPlayersNum", o.players + o.room);
  vekCfgSetInt(VEKCFG_APP, "Multiplayer", "mapCode", o.track);
  vekCfgSetInt(VEKCFG_APP, "Multiplayer", "nLaps", o.laps);
  vekCfgSetInt(VEKCFG_APP, "Multiplayer", "bpsLevel", o.bpsLevel);
  gmSetGameMode(o.host ? GM_MODE_NET_SERVER : GM_MODE_NET_CLIENT);
  gmPLAYER* profile = gmPlayerGetCurrent();
  if (o.host) gmRaceNet_ReadSettings();
  if (!profile || !gmRaceNet_InitLocalPlayer(profile) || !gmRaceNet_SetLocalName(o.name)) {
    vekLogPrintf(2, "netrace: no lobby player\n");
    return false;
  }
  g.address = gmpCreateAddress(kClass, 0, GMPA_SYSTEM, hear, 0, kPriority);
  if (!g.address) {
    vekLogPrintf(2, "netrace: the lobby cannot be heard\n");
    return false;
  }
  if (!o.host) return true;
  uint32_t size = 0;
  const NetDataBlock* block = gmRaceNet_BuildSessionBlock();
  const void* data = block ? netDataBlockGetBuffer(block, &size) : nullptr;
  return data && gmNet().gmnHostSession(data, static_cast<int32_t>(size));
}

bool lobbyEnter() {
  // The lobby screen opens in the session: its net messages, the start
  // protocol afresh.
  if (!g.address || !gmRaceNet_RegisterLobbyMsgs(g.address)) {
    vekLogPrintf(2, "netrace: the lobby's net messages cannot be registered\n");
    return false;
  }
  gmRaceNet_ResetFlags();
  // A player who joined is ready with the car of its choices.
  if (!g.options.host) gmRaceNet_SetLocalReady(1);
  return true;
}

bool lobbyFrame() {
  if (!g.address) return false;
  if (g.start) {
    // The lobby screen closes here: its net messages go with it.
    g.start = false;
    gmNet().gmnUnregisterMsg(g.address);
    return gmRaceNet_StartRace() != 0;
  }
  if (!g.options.host) return false;
  if (gmRaceNet_IsWaitingLocks()) {
    gmRaceNet_ANSWER a{};
    gmRaceNet_HostPoll(&a);
    act(a);
  } else if (!g.startAsked && everyoneReady()) {
    gmRaceNet_ANSWER a{};
    gmRaceNet_HostStart(&a);
    g.startAsked = a.action == GM_RACENET_LOCKS_ASKED;
    if (!g.startAsked) act(a);
  }
  return false;
}

void lobbyClose() {
  if (!g.address) return;
  gmNet().gmnUnregisterMsg(g.address);
  gmpDestroyAddress(kClass, g.address->number);
  g.address = nullptr;
}

bool lobbyHearRace() {
  return g.address && gmNet().gmnRegisterMsg(static_cast<int32_t>(GM_NET_ID_START), kHeardStart, g.address) &&
         gmNet().gmnRegisterMsg(GM_NET_ID_RACE_AGAIN, kHeardAgain, g.address) &&
         gmNet().gmnRegisterMsg(GM_NET_ID_CHAT, kHeardChat, g.address);
}

const RaceHeard& lobbyHeard() { return g.heard; }

netSESSION* lobbyFoundSession() { return g.found; }
void lobbyForgetFound() {
  g.found = nullptr;
  g.connect = -1;
}
int32_t lobbyConnectResult() { return g.connect; }
bool lobbyJoined() {
  netSESSION* active = netSessionGetActive();
  return active && netSessionGetPlayerLocal(active) && (g.options.host || g.connect == 1);
}
int32_t lobbyLeftCount() { return g.left; }
bool lobbyTerminated() { return g.terminated; }
int32_t lobbyTermReason() { return g.termReason; }
int32_t lobbyStartsRefused() { return g.refused; }

}  // namespace netrace
