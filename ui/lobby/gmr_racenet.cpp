// The lobby's state on every machine: the session settings and the player
// list, their settings in the user store, the local player's setters that
// republish its block, the host's setters that republish the session's, the
// queries and checks, timed sends to every player and the network callback
// that turns session and player events into the lobby's messages.
// Depends on the network library (blocks, sessions, players), the game's
// network table, the settings store and the player profiles.
#include <algorithm>
#include <cstring>

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/le.h"
#include "game/gm.h"
#include "services/net/net.h"
#include "ui/lobby/ui_lobby_local.h"

// ---- state -------------------------------------------------------------------

// One machine's lobby: its state and blocks (several in a test's process).
struct GmRaceNet {
  gmRaceNet_STATE state{};
  NetDataBlock* sessionBlock = nullptr;
  NetDataBlock* playerBlock = nullptr;
};

namespace {

GmRaceNet g_own;
// Null selects g_own. Since the functions here reach their data through lobby(), changing this
// pointer moves the whole module to another lobby at once, but a record pointer obtained earlier
// still points into the old one.
GmRaceNet* g_current = nullptr;
GmRaceNet& lobby() { return g_current ? *g_current : g_own; }

constexpr const char* kSection = "Multiplayer";
constexpr const char* kNetwork = "Network";
// Both key tables are indexed by car type in loops that run to GM_RACENET_CAR_TYPES, so a new car
// type needs an entry in each or the loops read past the end.
const char* const kEnable[] = {"enableCar1", "enableCar2", "enableCar3"};
const char* const kMaxUpgrade[] = {"maxUpgrCar1", "maxUpgrCar2", "maxUpgrCar3"};

// ---- internal functions ----------------------------------------------------------

int32_t clampTo(int32_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : v; }
// Both bounds are inclusive, which is why callers pass a count less one (GM_RACENET_TRACKS - 1)
// but a highest level as it stands (GM_RACENET_LEVEL_MAX).
bool inRange(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

// A failed read answers the fallback whatever the call may have left in v. The value comes back
// unchecked, so callers clamp it themselves.
int32_t readInt(const char* section, const char* key, int32_t fallback) {
  int32_t v = fallback;
  if (!vekCfgGetInt(VEKCFG_APP, section, key, &v)) return fallback;
  return v;
}

// Drops the settings along with the list, because both live in the one state. An addrNum of -1
// means no number, the same answer gmRaceNet_GetPlayerAddrNum gives for an index outside the list.
void clearState() {
  lobby().state = gmRaceNet_STATE{};
  for (gmRaceNet_PLAYER& p : lobby().state.players) p.addrNum = -1;
}

// Checks against the current count, not the array's size, so with an empty list even player(0) is
// null and the local setters do nothing. The pointer names a place, not a person: when
// playerDestroyed closes a gap, the same address holds the next player.
gmRaceNet_PLAYER* player(int32_t n) {
  return n >= 0 && n < lobby().state.count ? &lobby().state.players[n] : nullptr;
}

void forgetNumbers() {
  for (gmRaceNet_PLAYER& p : lobby().state.players) p.addrNum = -1;
}

// The most players the list takes: the host's setting, a client's session's
// maximum (the state of a client never reads the setting).
int32_t listLimit() {
  if (gmIsNetHost() && lobby().state.maxPlayersNum > 0)
    return clampTo(lobby().state.maxPlayersNum, GM_RACENET_MIN_PLAYERS, GM_RACENET_MAX_PLAYERS);
  if (netSESSION* active = netSessionGetActive())
    return clampTo(netSessionGetNMaxPlayers(active), GM_RACENET_MIN_PLAYERS, GM_RACENET_MAX_PLAYERS);
  // Neither a host's setting nor an active session decides here. A stored limit above 0 is clamped
  // and used; 0 means none is set and gives the full GM_RACENET_MAX_PLAYERS.
  return lobby().state.maxPlayersNum > 0
             ? clampTo(lobby().state.maxPlayersNum, GM_RACENET_MIN_PLAYERS, GM_RACENET_MAX_PLAYERS)
             : GM_RACENET_MAX_PLAYERS;
}

// The active session's block read into the state; a refused block is logged
// and changes nothing.
void readSession(netSESSION* session) {
  const void* data = netSessionGetDataPointer(session);
  const uint32_t size = netSessionGetDataSize(session);
  if (!data || !size) return;
  gmRaceNet_SESSIONBLOCK block{};
  char reason[sizeof(gmRaceNet_ANSWER::reason)];
  if (!gmRaceNet_ReadSessionBlock(data, size, &block, reason)) {
    vekLogPrintf(2, "Lobby: the session's data refused: %s", reason);
    return;
  }
  _gmRaceNetTakeSession(block);
  // Runs after the block is taken, so on a client the session's own maximum wins over any value
  // left in the state. The host keeps its setting, which listLimit prefers.
  const int32_t most = netSessionGetNMaxPlayers(session);
  if (!gmIsNetHost() && most > 0)
    lobby().state.maxPlayersNum = clampTo(most, GM_RACENET_MIN_PLAYERS, GM_RACENET_MAX_PLAYERS);
}

// A remote player's block read into its record; a refused block is logged
// and leaves the record as it was. A player that gave no name (yet) is
// named by its place in the list, 1 the host: every notice and row names
// somebody.
void readPlayer(gmRaceNet_PLAYER* p, int32_t place) {
  auto* handle = static_cast<netPLAYER*>(p->player);
  const void* data = netPlayerGetDataPointer(handle);
  const uint32_t size = netPlayerGetDataSize(handle);
  gmRaceNet_PLAYERBLOCK block{};
  char reason[sizeof(gmRaceNet_ANSWER::reason)];
  // An empty block is neither logged nor taken, as a player may not have published yet; the naming
  // below still runs for it.
  if (data && size && !gmRaceNet_ReadPlayerBlock(data, size, &block, reason))
    vekLogPrintf(2, "Lobby: the data of player %p refused: %s", p->player, reason);
  else if (data && size) _gmRaceNetTakePlayer(block, p);
  if (!p->name[0]) vekFormat(p->name, sizeof p->name, "#%d", static_cast<int>(place + 1));
}

// The local player's handle only completes record 0, without a message. A remote player gets a
// fresh record, which is listed if there is room and announced either way.
void playerCreated(netSESSION* session, netPLAYER* handle) {
  if (!handle) return;
  if (handle == netSessionGetPlayerLocal(session)) {
    if (lobby().state.count > 0) lobby().state.players[0].player = handle;
    return;
  }
  gmRaceNet_PLAYER record{};
  record.state = GM_RACENET_REMOTE;
  record.player = handle;
  record.addrNum = -1;
  // Looked up before the block is read because an unnamed player is named by its place: a newcomer
  // to a list of two becomes "#3". A repeated event for a listed player replaces its record where
  // it stands, which also resets its addrNum to -1.
  const int32_t listed = gmRaceNet_FindPlayerInListById(handle);
  readPlayer(&record, listed >= 0 ? listed : lobby().state.count);
  if (listed >= 0) {
    lobby().state.players[listed] = record;
  } else if (lobby().state.count > 0 && lobby().state.count < listLimit()) {
    // Reached only when the count is above 0. Record 0 is reserved for the local player, and a
    // remote player added to an empty list would land there and be treated as the local one.
    lobby().state.players[lobby().state.count++] = record;
  } else {
    vekLogPrintf(3, "Lobby: player %p not listed: the list holds %d players", static_cast<void*>(handle),
                 static_cast<int>(lobby().state.count));
  }
  // Sent even when the list was full, so a receiver cannot assume the player is listed. The record
  // is a local variable, and its address is good only until this function returns.
  gmpBroadcast(GMR_NET_PLAYER_JOINED, &record, 0);
}

void playerDestroyed(netSESSION* session, netPLAYER* handle, intptr_t reason) {
  if (!handle) return;
  // The local player's end clears only the handle. Its record and settings stay, and playerCreated
  // fills in a new handle when one arrives.
  if (lobby().state.count > 0 && lobby().state.players[0].player == handle) {
    lobby().state.players[0].player = nullptr;
    return;
  }
  if (handle == netSessionGetPlayerLocal(session)) return;
  const int32_t i = gmRaceNet_FindPlayerInListById(handle);
  if (i <= 0) return;
  // Copied before the shift below overwrites the place; the lost flag is set on this copy alone,
  // for the message. With four players and i = 1, records 2 and 3 move to 1 and 2, the count
  // becomes 3 and place 3 is blanked. Indices above i held elsewhere are then one too high, while
  // each addrNum moves with its record.
  gmRaceNet_PLAYER left = lobby().state.players[i];
  if (reason == NET_DESTROY_CONNLOST) left.flags |= GM_RACENET_LOST;
  for (int32_t k = i; k + 1 < lobby().state.count; ++k) lobby().state.players[k] = lobby().state.players[k + 1];
  --lobby().state.count;
  lobby().state.players[lobby().state.count] = gmRaceNet_PLAYER{};
  lobby().state.players[lobby().state.count].addrNum = -1;
  gmpBroadcast(GMR_NET_PLAYER_LEFT, &left, 0);
}

void playerChanged(netPLAYER* handle) {
  const int32_t i = gmRaceNet_FindPlayerInListById(handle);
  if (i < 0) return;
  gmRaceNet_PLAYER* p = &lobby().state.players[i];
  // The local record is not read back from the network, because this machine is its source and an
  // older block could undo a newer choice. The message still goes out for it.
  if (p->state == GM_RACENET_REMOTE) readPlayer(p, i);
  gmpBroadcast(GMR_NET_PLAYER_CHANGED, p, 0);
}

void republishLocal() { gmRaceNet_PublishLocalPlayer(); }

// The flag may be several bits joined, as gmRaceNet_ResetFlags passes, and they are set or cleared
// together. The block is republished even if no bit changed.
void setLocalFlag(int32_t flag, int32_t on) {
  gmRaceNet_PLAYER* p = player(0);
  if (!p) return;
  p->flags = on ? p->flags | flag : p->flags & ~flag;
  republishLocal();
}

// strncpy writes no terminator when the text fills the limit; the zeroed array supplies it, which
// needs GM_RACENET_NAME_CHARS to stay below GM_RACENET_NAME_SIZE. A null text gives an empty name.
void copyName(char (&to)[GM_RACENET_NAME_SIZE], const char* text) {
  std::memset(to, 0, sizeof to);
  if (text) std::strncpy(to, text, GM_RACENET_NAME_CHARS);
}

}  // namespace

// ---- internal functions shared by the module ---------------------------------------

gmRaceNet_STATE& _gmRaceNetState() { return lobby().state; }
NetDataBlock* _gmRaceNetSessionBlock() { return lobby().sessionBlock; }
NetDataBlock* _gmRaceNetPlayerBlock() { return lobby().playerBlock; }

// ---- public functions: life cycle --------------------------------------------------

int32_t gmRaceNet_CreateDataBlocks() {
  // Freeing first also clears the whole state, so the settings must be read and the local player
  // set up after this call, not before.
  gmRaceNet_FreeDataBlocks();
  lobby().sessionBlock = netDataBlockCreate(GM_RACENET_BLOCK_SIZE);
  lobby().playerBlock = netDataBlockCreate(GM_RACENET_BLOCK_SIZE);
  if (!lobby().sessionBlock || !lobby().playerBlock) {
    gmRaceNet_FreeDataBlocks();
    return 0;
  }
  // Set last, once both blocks exist, so that a failed creation does not leave the callback
  // registered.
  gmNet().gmnSetEventCallback(gmRaceNet_SystemCallback);
  return 1;
}

void gmRaceNet_FreeDataBlocks() {
  // The callback goes before the blocks it may lead to are freed. With no block held it is left
  // alone, so a repeated call does not remove a callback set by somebody else.
  if (lobby().sessionBlock || lobby().playerBlock) gmNet().gmnSetEventCallback(nullptr);
  vekFree(lobby().sessionBlock);
  vekFree(lobby().playerBlock);
  lobby().sessionBlock = lobby().playerBlock = nullptr;
  clearState();
}

// ---- public functions: settings ------------------------------------------------------

void gmRaceNet_ReadSettings() {
  lobby().state.maxPlayersNum = clampTo(readInt(kNetwork, "maxPlayersNum", GM_RACENET_MAX_PLAYERS),
                                        GM_RACENET_MIN_PLAYERS, GM_RACENET_MAX_PLAYERS);
  for (int32_t t = 0; t < GM_RACENET_CAR_TYPES; ++t) {
    lobby().state.carEnabled[t] = readInt(kSection, kEnable[t], 1) ? 1 : 0;
    lobby().state.carMaxUpgrade[t] = clampTo(readInt(kSection, kMaxUpgrade[t], 3), 0, GM_RACENET_LEVEL_MAX);
  }
  // Only the lower bound is applied here; gmRaceNet_SendTimedToAllEx limits the value to
  // NET_LATENCY_MAX_MS when it uses it.
  lobby().state.maxLag = readInt(kSection, "maxLag", 100);
  if (lobby().state.maxLag < 0) lobby().state.maxLag = 0;
  lobby().state.nLaps = clampTo(readInt(kSection, "nLaps", 5), 0, GM_RACENET_LAPS_MAX);
  lobby().state.mapCode = clampTo(readInt(kSection, "mapCode", 0), 0, GM_RACENET_TRACKS - 1);
  lobby().state.bpsLevel = gmNetBpsClamp(readInt(kSection, "bpsLevel", 4));
  // These two describe a running lobby and are not kept in the store, so each reading starts them
  // at 0.
  lobby().state.waitSync = 0;
  lobby().state.raceStarted = 0;
}

void gmRaceNet_WriteSettings() {
  // A maximum of 0 means none is set, as in listLimit, and must not replace the stored one. The
  // lag limit and the bps level are read by gmRaceNet_ReadSettings but not written back here.
  if (lobby().state.maxPlayersNum > 0)
    vekCfgSetInt(VEKCFG_APP, kNetwork, "maxPlayersNum", lobby().state.maxPlayersNum);
  for (int32_t t = 0; t < GM_RACENET_CAR_TYPES; ++t) {
    vekCfgSetInt(VEKCFG_APP, kSection, kEnable[t], lobby().state.carEnabled[t]);
    vekCfgSetInt(VEKCFG_APP, kSection, kMaxUpgrade[t], lobby().state.carMaxUpgrade[t]);
  }
  vekCfgSetInt(VEKCFG_APP, kSection, "nLaps", lobby().state.nLaps);
  vekCfgSetInt(VEKCFG_APP, kSection, "mapCode", lobby().state.mapCode);
}

void gmRaceNet_SaveSettings() { gmRaceNet_WriteSettings(); }

void gmRaceNet_WriteLocalSettings(gmPLAYER*) {
  const gmRaceNet_PLAYER* p = player(0);
  // Needs the local record still listed, so it must run before the count is set to 0. Name and
  // colour are absent because they belong to the profile, which gmRaceNet_TermLocalPlayer updates.
  if (!p || p->state != GM_RACENET_LOCAL) return;
  vekCfgSetInt(VEKCFG_APP, kSection, "car", p->car);
  vekCfgSetInt(VEKCFG_APP, kSection, "boost", p->boost);
  vekCfgSetInt(VEKCFG_APP, kSection, "reson", p->resonator);
  vekCfgSetInt(VEKCFG_APP, kSection, "tires", p->tires);
  vekCfgSetInt(VEKCFG_APP, kSection, "skin", p->skin);
}

// ---- public functions: the local player --------------------------------------------------

int32_t gmRaceNet_InitLocalPlayer(gmPLAYER* profile) {
  if (!profile) return 0;
  forgetNumbers();
  for (int32_t i = 1; i < GM_RACENET_MAX_PLAYERS; ++i) {
    lobby().state.players[i] = gmRaceNet_PLAYER{};
    lobby().state.players[i].addrNum = -1;
  }
  gmRaceNet_PLAYER& p = lobby().state.players[0];
  p = gmRaceNet_PLAYER{};
  p.state = GM_RACENET_LOCAL;
  p.car = clampTo(readInt(kSection, "car", 0), 0, GM_RACENET_CAR_TYPES - 1);
  p.boost = clampTo(readInt(kSection, "boost", 0), 0, GM_RACENET_LEVEL_MAX);
  p.resonator = clampTo(readInt(kSection, "reson", 0), 0, GM_RACENET_LEVEL_MAX);
  p.tires = clampTo(readInt(kSection, "tires", 0), 0, GM_RACENET_LEVEL_MAX);
  p.skin = clampTo(readInt(kSection, "skin", 0), 0, GM_RACENET_LEVEL_MAX);
  p.colour = clampTo(profile->netColor, 0, GM_RACENET_COLOURS - 1);
  copyName(p.name, profile->netName);
  // The host starts out ready and a client does not; gmRaceNet_CheckCars asks for the ready flag
  // of every listed player, the host included.
  p.flags = gmIsNetHost() ? GM_RACENET_READY : 0;
  p.addrNum = -1;
  // Without an active session the handle stays as the fresh record has it, and playerCreated
  // supplies it when the local player's event comes.
  if (netSESSION* active = netSessionGetActive()) p.player = netSessionGetPlayerLocal(active);
  // Must come before publishing, which reaches the record through player(0) and would find nothing
  // while the count is 0.
  lobby().state.count = 1;
  gmRaceNet_PublishLocalPlayer();
  return 1;
}

int32_t gmRaceNet_TermLocalPlayer(gmPLAYER* profile) {
  // First, because it needs the list that is emptied at the end of this function.
  gmRaceNet_WriteLocalSettings(profile);
  const gmRaceNet_PLAYER* p = player(0);
  int32_t done = 0;
  if (profile && p && p->state == GM_RACENET_LOCAL) {
    profile->netColor = p->colour;
    // A lobby name cut from the profile's longer one leaves that one.
    const size_t n = std::strlen(p->name);
    // Only a name that fills the whole limit and matches the start of the profile's name can be a
    // cut one, and the profile is then left alone. A shorter name is complete and replaces the
    // profile's, even if the profile's begins with it.
    if (n != GM_RACENET_NAME_CHARS || std::strncmp(profile->netName, p->name, n) != 0) {
      std::memset(profile->netName, 0, sizeof profile->netName);
      std::memcpy(profile->netName, p->name, n);
    }
    done = 1;
  } else if (profile) {
    done = 1;
  }
  // The records themselves stay in the array, out of reach of player(). The list is emptied even
  // for a null profile, where the answer is 0.
  lobby().state.count = 0;
  forgetNumbers();
  lobby().state.joinReceived = lobby().state.lockWait = lobby().state.joinSent = 0;
  return done;
}

// The lobby's own steps go through the network table, as the race's screens
// reached them before, so that their tests still watch each step there.
void gmRaceNet_LeaveSession() {
  // Asked before the steps below, so that ending the session cannot change the answer. The session
  // ends last, after the local player and the host's settings are stored.
  const bool hosted = gmIsNetHost();
  gmNet().gmRaceNet_TermLocalPlayer(gmPlayerGetCurrent());
  if (hosted) gmNet().gmRaceNet_SaveSettings();
  gmNet().gmnSessionEnd();
}

void gmRaceNet_ResetPlayerList() {
  // Only lowers the count: an empty list stays empty, and record 0 is left as it is.
  if (lobby().state.count > 1) lobby().state.count = 1;
  for (int32_t i = 1; i < GM_RACENET_MAX_PLAYERS; ++i) {
    lobby().state.players[i] = gmRaceNet_PLAYER{};
    lobby().state.players[i].addrNum = -1;
  }
}

int32_t gmRaceNet_PublishLocalPlayer() {
  const gmRaceNet_PLAYER* p = player(0);
  if (!p || !lobby().playerBlock || !_gmRaceNetFillPlayerBlock(lobby().playerBlock, *p)) return 0;
  uint32_t size = 0;
  const void* bytes = netDataBlockGetBuffer(lobby().playerBlock, &size);
  return netPlayerSetData(nullptr, bytes, size, 0, 1) ? 1 : 0;
}

// As with the other local setters, 1 means the value was stored, not that the block was sent. The
// session's car rules are not consulted; a disabled car can be chosen and is turned down later by
// gmRaceNet_CheckPlayerCar.
int32_t gmRaceNet_SetLocalCar(int32_t type) {
  gmRaceNet_PLAYER* p = player(0);
  if (!p || !inRange(type, 0, GM_RACENET_CAR_TYPES - 1)) return 0;
  p->car = type;
  republishLocal();
  return 1;
}

int32_t gmRaceNet_SetLocalUpgrade(int32_t kind, int32_t level) {
  gmRaceNet_PLAYER* p = player(0);
  if (!p) return 0;
  int32_t* field = kind == GM_RACENET_BOOST       ? &p->boost
                   : kind == GM_RACENET_RESONATOR ? &p->resonator
                   : kind == GM_RACENET_TIRES     ? &p->tires
                   : kind == GM_RACENET_SKIN      ? &p->skin
                                                  : nullptr;
  if (field && !inRange(level, 0, GM_RACENET_LEVEL_MAX)) return 0;
  if (field) *field = level;
  republishLocal();
  return 1;
}

int32_t gmRaceNet_SetLocalUpgrades(int32_t boost, int32_t resonator, int32_t tires, int32_t skin) {
  gmRaceNet_PLAYER* p = player(0);
  if (!p) return 0;
  // All four are checked before any is stored, so a skin of -1 leaves the boost unchanged too.
  for (int32_t v : {boost, resonator, tires, skin})
    if (!inRange(v, 0, GM_RACENET_LEVEL_MAX)) return 0;
  p->boost = boost;
  p->resonator = resonator;
  p->tires = tires;
  p->skin = skin;
  republishLocal();
  return 1;
}

int32_t gmRaceNet_SetLocalName(const char* text) {
  gmRaceNet_PLAYER* p = player(0);
  if (!p || !text) return 0;
  copyName(p->name, text);
  if (gmPLAYER* profile = gmPlayerGetCurrent()) {
    std::memset(profile->netName, 0, sizeof profile->netName);
    // The profile may keep more of the text than the lobby record does. That longer name is the
    // one gmRaceNet_TermLocalPlayer takes care not to shorten. A failed save is logged and the new
    // name still applies in the lobby.
    std::strncpy(profile->netName, text, GM_RACENET_PROFILE_NAME_CHARS);
    if (!gmPlayerSave(nullptr, profile)) vekLogPrintf(2, "Lobby: the profile was not saved with its new name");
  }
  republishLocal();
  return 1;
}

int32_t gmRaceNet_SetLocalColour(int32_t colour) {
  gmRaceNet_PLAYER* p = player(0);
  if (!p || !inRange(colour, 0, GM_RACENET_COLOURS - 1)) return 0;
  p->colour = colour;
  if (gmPLAYER* profile = gmPlayerGetCurrent()) {
    profile->netColor = colour;
    if (!gmPlayerSave(nullptr, profile)) vekLogPrintf(2, "Lobby: the profile was not saved with its new colour");
  }
  republishLocal();
  return 1;
}

void gmRaceNet_SetLocalReady(int32_t on) { setLocalFlag(GM_RACENET_READY, on); }
void gmRaceNet_SetLocalSynced(int32_t on) { setLocalFlag(GM_RACENET_SYNCED, on); }

void gmRaceNet_SetLocalLocked() {
  setLocalFlag(GM_RACENET_LOCKED, 1);
  if (gmIsNetHost()) gmRaceNet_PublishSession();
}

void gmRaceNet_ClearLocalLocked() { setLocalFlag(GM_RACENET_LOCKED, 0); }

// ---- public functions: the session ------------------------------------------------------

const NetDataBlock* gmRaceNet_BuildSessionBlock() {
  // Each call refills the same block, so the result holds only until the next build or until the
  // blocks are freed.
  return _gmRaceNetFillSessionBlock(lobby().sessionBlock, lobby().state) ? lobby().sessionBlock : nullptr;
}

int32_t gmRaceNet_PublishSession() {
  const NetDataBlock* block = gmRaceNet_BuildSessionBlock();
  netSESSION* active = netSessionGetActive();
  // Without an active session nothing is sent and the answer is 0. The session setters ignore that
  // answer: their value stays in the state and goes into the next block built.
  if (!block || !active) return 0;
  uint32_t size = 0;
  const void* bytes = netDataBlockGetBuffer(block, &size);
  return netSessionSetData(active, bytes, size) ? 1 : 0;
}

int32_t gmRaceNet_SetMapCode(int32_t track) {
  if (!inRange(track, 0, GM_RACENET_TRACKS - 1)) return 0;
  lobby().state.mapCode = track;
  gmRaceNet_PublishSession();
  return 1;
}

int32_t gmRaceNet_SetNLaps(int32_t laps) {
  if (!inRange(laps, 0, GM_RACENET_LAPS_MAX)) return 0;
  lobby().state.nLaps = laps;
  gmRaceNet_PublishSession();
  return 1;
}

int32_t gmRaceNet_SetCarRule(int32_t type, int32_t enabled, int32_t maxUpgrade) {
  if (!inRange(type, 0, GM_RACENET_CAR_TYPES - 1) || !inRange(maxUpgrade, 0, GM_RACENET_LEVEL_MAX)) return 0;
  lobby().state.carEnabled[type] = enabled ? 1 : 0;
  lobby().state.carMaxUpgrade[type] = maxUpgrade;
  gmRaceNet_PublishSession();
  return 1;
}

int32_t gmRaceNet_SetCarRules(const int32_t enabled[3], const int32_t maxUpgrade[3]) {
  if (!enabled || !maxUpgrade) return 0;
  // A separate pass, so that one bad level leaves the rules of all car types as they were.
  for (int32_t t = 0; t < GM_RACENET_CAR_TYPES; ++t)
    if (!inRange(maxUpgrade[t], 0, GM_RACENET_LEVEL_MAX)) return 0;
  for (int32_t t = 0; t < GM_RACENET_CAR_TYPES; ++t) {
    lobby().state.carEnabled[t] = enabled[t] ? 1 : 0;
    lobby().state.carMaxUpgrade[t] = maxUpgrade[t];
  }
  gmRaceNet_PublishSession();
  return 1;
}

void gmRaceNet_SetRaceStarted(int32_t on) {
  lobby().state.raceStarted = on ? 1 : 0;
  gmRaceNet_PublishSession();
}

// Unlike the setters above, this publishes nothing.
void gmRaceNet_SetWaitSync(int32_t on) { lobby().state.waitSync = on ? 1 : 0; }

// ---- public functions: queries ---------------------------------------------------------------

int32_t gmRaceNet_GetMapCode() { return lobby().state.mapCode; }
int32_t gmRaceNet_GetNLaps() { return lobby().state.nLaps; }
int32_t gmRaceNet_GetBpsLevel() { return lobby().state.bpsLevel; }
int32_t gmRaceNet_GetMaxLag() { return lobby().state.maxLag; }
int32_t gmRaceNet_GetMaxPlayers() { return listLimit(); }
int32_t gmRaceNet_GetRaceStarted() { return lobby().state.raceStarted; }
int32_t gmRaceNet_GetWaitSync() { return lobby().state.waitSync; }
int32_t gmRaceNet_GetNumPlayers() { return lobby().state.count; }

int32_t gmRaceNet_IsCarEnabled(int32_t type) {
  return inRange(type, 0, GM_RACENET_CAR_TYPES - 1) ? lobby().state.carEnabled[type] : 0;
}

int32_t gmRaceNet_GetCarMaxUpgrade(int32_t type) {
  // The answer is -1 for an unknown type because 0 is a valid limit, meaning no upgrades.
  return inRange(type, 0, GM_RACENET_CAR_TYPES - 1) ? lobby().state.carMaxUpgrade[type] : -1;
}

int32_t gmRaceNet_GetPlayer(int32_t n, gmRaceNet_PLAYER* out) {
  if (!out) return 0;
  const gmRaceNet_PLAYER* p = player(n);
  *out = p ? *p : gmRaceNet_PLAYER{};
  return p ? 1 : 0;
}

gmRaceNet_PLAYER* gmRaceNet_GetPlayerPtr(int32_t n) { return player(n); }

const char* gmRaceNet_GetPlayerName(int32_t n) {
  const gmRaceNet_PLAYER* p = player(n);
  return p ? p->name : nullptr;
}

int32_t gmRaceNet_GetPlayerCar(int32_t n) {
  const gmRaceNet_PLAYER* p = player(n);
  return p ? p->car : -1;
}

int32_t gmRaceNet_GetPlayerColour(int32_t n) {
  const gmRaceNet_PLAYER* p = player(n);
  return p ? p->colour : -1;
}

int32_t gmRaceNet_GetPlayerUpgrade(int32_t n, int32_t kind) {
  const gmRaceNet_PLAYER* p = player(n);
  if (!p) return -1;
  switch (kind) {
    case GM_RACENET_BOOST: return p->boost;
    case GM_RACENET_RESONATOR: return p->resonator;
    case GM_RACENET_TIRES: return p->tires;
    case GM_RACENET_SKIN: return p->skin;
    default: return -1;
  }
}

int32_t gmRaceNet_GetPlayerAddrNum(int32_t n) {
  const gmRaceNet_PLAYER* p = player(n);
  return p ? p->addrNum : -1;
}

int32_t gmRaceNet_SetPlayerAddrNum(int32_t n, int32_t number) {
  gmRaceNet_PLAYER* p = player(n);
  if (!p) return 0;
  p->addrNum = number;
  return 1;
}

void* gmRaceNet_GetPlayerHandle(int32_t n) {
  const gmRaceNet_PLAYER* p = player(n);
  return p ? p->player : nullptr;
}

int32_t gmRaceNet_IsPlayerReady(int32_t n) {
  const gmRaceNet_PLAYER* p = player(n);
  return p && (p->flags & GM_RACENET_READY) ? 1 : 0;
}

int32_t gmRaceNet_IsPlayerSynced(int32_t n) {
  const gmRaceNet_PLAYER* p = player(n);
  return p && (p->flags & GM_RACENET_SYNCED) ? 1 : 0;
}

int32_t gmRaceNet_IsPlayerLocked(int32_t n) {
  const gmRaceNet_PLAYER* p = player(n);
  return p && (p->flags & GM_RACENET_LOCKED) ? 1 : 0;
}

int32_t gmRaceNet_FindPlayerInListById(const void* handle) {
  // The local record has a null handle while its network player does not exist; without this check
  // a null search would match it.
  if (!handle) return -1;
  for (int32_t i = 0; i < lobby().state.count; ++i)
    if (lobby().state.players[i].player == handle) return i;
  return -1;
}

// ---- public functions: checks --------------------------------------------------------------

int32_t gmRaceNet_CheckPlayerCar(const gmRaceNet_PLAYER* p) {
  // The range check must stand before the lookup, since the car is used as an index.
  if (!p || !inRange(p->car, 0, GM_RACENET_CAR_TYPES - 1) || !lobby().state.carEnabled[p->car]) return 0;
  const int32_t most = lobby().state.carMaxUpgrade[p->car];
  // The skin is not held to the limit. With a limit of 1, boost 1 and tires 2 fail because of the
  // tires, while a skin of 3 would pass.
  return p->boost <= most && p->resonator <= most && p->tires <= most ? 1 : 0;
}

int32_t gmRaceNet_CheckCars(int32_t all) {
  // The player count must be in range even when only the local car is asked about. The ready flag
  // matters only when all are checked.
  if (!inRange(lobby().state.count, GM_RACENET_MIN_PLAYERS, GM_RACENET_MAX_PLAYERS)) return 0;
  if (!all) return gmRaceNet_CheckPlayerCar(&lobby().state.players[0]);
  for (int32_t i = 0; i < lobby().state.count; ++i) {
    const gmRaceNet_PLAYER& p = lobby().state.players[i];
    if (!(p.flags & GM_RACENET_READY) || !gmRaceNet_CheckPlayerCar(&p)) return 0;
  }
  return 1;
}

void gmRaceNet_ResetFlags() {
  lobby().state.joinReceived = lobby().state.lockWait = lobby().state.joinSent = 0;
  forgetNumbers();
  if (gmIsNetHost()) {
    // Cleared before publishing so that the block sent no longer shows a started race. The host
    // keeps its ready flag, while a client loses it and must set it again.
    lobby().state.raceStarted = 0;
    gmRaceNet_PublishSession();
    lobby().state.waitSync = 0;
    setLocalFlag(GM_RACENET_SYNCED, 0);
  } else {
    setLocalFlag(GM_RACENET_READY | GM_RACENET_SYNCED, 0);
  }
}

// ---- public functions: timed messages ---------------------------------------------------------

int32_t gmRaceNet_SendTimedToAll(uint32_t id, int32_t baseMs) { return gmRaceNet_SendTimedToAllEx(id, baseMs, 0); }

int32_t gmRaceNet_SendTimedToAllEx(uint32_t id, int32_t baseMs, int32_t value) {
  if (id > static_cast<uint32_t>(GM_RACENET_TIMED_ID_MAX)) {
    vekLogPrintf(2, "Lobby: timed message %u refused (ids 0..%d)", static_cast<unsigned>(id),
                 static_cast<int>(GM_RACENET_TIMED_ID_MAX));
    return 0;
  }
  // Each latency within the session's lag limit, itself at most the
  // library's bound: one player's word cannot hold the others' start.
  const int64_t lag = clampTo(lobby().state.maxLag, 0, NET_LATENCY_MAX_MS);
  int64_t latency[GM_RACENET_MAX_PLAYERS] = {};
  int64_t highest = 0;
  for (int32_t i = 0; i < lobby().state.count; ++i) {
    auto* handle = static_cast<netPLAYER*>(lobby().state.players[i].player);
    // A player without a handle counts as no latency. Limiting comes before the search for the
    // highest, so with a limit of 100 a reported 250 delays the others by 100 at most.
    latency[i] = std::clamp<int64_t>(handle ? netPlayerGetLatencyMS(handle) : 0, 0, lag);
    if (latency[i] > highest) highest = latency[i];
  }
  int32_t all = 1;
  for (int32_t i = 0; i < lobby().state.count; ++i) {
    uint8_t body[GM_RACENET_TIMED_SIZE];
    // The slower the connection, the shorter the wait sent. With a base of 3000 and latencies of
    // 0, 40 and 90 the delays are 3090, 3050 and 3000, so delay plus latency is 3090 for each. The
    // sum is made in 64 bits so that a large base cannot overflow before it is clamped.
    const int64_t delay = std::clamp<int64_t>(int64_t{baseMs} + highest - latency[i], 0, GM_NET_DELAY_MAX_MS);
    lePutI32(body, static_cast<int32_t>(delay));
    lePutI32(body + 4, value);
    const gmnSEND_REQ request{
        lobby().state.players[i].player, static_cast<int32_t>(id), body, sizeof body, GM_RACENET_SEND_FAST, 0};
    if (!gmNet().gmnSendEx(&request)) {
      vekLogPrintf(2, "Lobby: timed message %u to player %d not sent", static_cast<unsigned>(id),
                   static_cast<int>(i));
      // One failure does not stop the loop; the remaining players still get their message and only
      // the answer becomes 0.
      all = 0;
    }
  }
  return all;
}

// ---- public functions: the network callback ----------------------------------------------------

void gmRaceNet_SystemCallback(uint32_t type, netSESSION* session, intptr_t a, intptr_t b) {
  netSESSION* active = netSessionGetActive();
  switch (type) {
    case NET_EVENT_SESSION_INFO:
      // The active session's data goes into the state, and clients are then told to look. Data of
      // another session only announces that it was found.
      if (session && session == active) {
        readSession(session);
        if (!gmIsNetHost()) gmpBroadcast(GMR_NET_SESSION_DATA.number, 0, 0);
      } else if (session) {
        gmpBroadcast(GMR_NET_SESSION_FOUND, session, 0);
      }
      return;
    case NET_EVENT_CONNECT:
      // Announced before the session is read; the session data message follows the reading, so its
      // receivers find the state already updated.
      gmpBroadcast(GMR_NET_CONNECTED, session, 0);
      if (session && session == active) readSession(session);
      gmpBroadcast(GMR_NET_SESSION_DATA.number, 0, 0);
      return;
    case NET_EVENT_TERMINATED: {
      const int32_t reason = static_cast<int32_t>(b);
      // An end caused by this machine is not announced. The list is cut to the local record only
      // after the broadcast has been made.
      if (reason != NET_TERM_LOCAL) gmpBroadcast(GMR_NET_SESSION, &reason, 0);
      if (lobby().state.count > 0) gmRaceNet_ResetPlayerList();
      return;
    }
    // For player events a carries the player's handle, and for a destroyed player b carries the
    // reason.
    case NET_EVENT_PLAYER_CREATE: playerCreated(session, reinterpret_cast<netPLAYER*>(a)); return;
    case NET_EVENT_PLAYER_DESTROY: playerDestroyed(session, reinterpret_cast<netPLAYER*>(a), b); return;
    case NET_EVENT_PLAYER_INFO: playerChanged(reinterpret_cast<netPLAYER*>(a)); return;
    default: return;
  }
}

// ---- public functions: the network table ---------------------------------------------------

// The lobby's group of the network table, each entry the function of its name.
int32_t gmRaceNet_Install() {
  gmNETSERVICES t{};
  t.version = GM_NET_VERSION;
// Assigns each listed name the function of the same name, so an entry without a matching function
// fails to compile. Entries outside the lobby's group stay null from the initialisation above.
#define GMR_LOBBY_ENTRY(result, name, parameters, standIn) t.name = name;
  GM_NET_LOBBY_ENTRIES(GMR_LOBBY_ENTRY)
#undef GMR_LOBBY_ENTRY
  return gmInstallNet(&t);
}

// ---- test face -------------------------------------------------------------------------

GmRaceNet* _gmRaceNetStateNew() {
  // The new lobby is not in use until it is passed to _gmRaceNetStateUse, and it has no blocks
  // until gmRaceNet_CreateDataBlocks runs with it current.
  auto* l = new GmRaceNet;
  for (gmRaceNet_PLAYER& p : l->state.players) p.addrNum = -1;
  return l;
}

void _gmRaceNetStateDelete(GmRaceNet* state) {
  if (!state) return;
  // Deleting the lobby in use returns the module to g_own, since lobby() would otherwise follow a
  // dead pointer.
  if (g_current == state) g_current = nullptr;
  vekFree(state->sessionBlock);
  vekFree(state->playerBlock);
  delete state;
}

GmRaceNet* _gmRaceNetStateUse(GmRaceNet* state) {
  // The former choice is returned so that the caller can put it back; null, both as argument and
  // as answer, stands for g_own.
  GmRaceNet* previous = g_current;
  g_current = state;
  return previous;
}
