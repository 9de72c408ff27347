// Stand-ins of the network game: the game network layer and packet server,
// the lobby (the interface table's lobby entries) and the replication of
// world objects (the world table's replication entries). No session runs,
// no player joins, nothing is replicated. The file goes when the network
// game lands.
// Depends on nothing but the game's records.
#include "game/gm_local.h"

// ---- internal functions ----------------------------------------------------

namespace {

// The lobby: no session, no players, the first track.
int32_t raceNetCreateDataBlocks() { return 1; }
void raceNetFreeDataBlocks() {}
int32_t raceNetGetWaitSync() { return 0; }
void raceNetSetWaitSync(int32_t) {}
int32_t raceNetGetNumPlayers() { return 0; }
int32_t raceNetGetPlayer(int32_t, gmRaceNet_PLAYER* out) {
  if (out) *out = gmRaceNet_PLAYER{};
  return 0;
}
int32_t raceNetIsPlayerSynced(int32_t) { return 0; }
void raceNetSetLocalSynced(int32_t) {}
void raceNetSendTimedToAll(uint32_t, int32_t) {}
int32_t raceNetGetBpsLevel() { return 0; }
int32_t raceNetGetMapCode() { return 0; }
void raceNetSetMapCode(int32_t) {}

// Network animation: no object is replicated.
netANIMSTATE* netAnimGetState(scnINSTANCE*) { return nullptr; }
void netAnimGetDesc(scnINSTANCE*, netANIMDESC* out) { *out = netANIMDESC{}; }
int32_t netAnimInit(scnINSTANCE*, netANIMSTATE*, const netANIMDESC*) { return 0; }
int32_t netAnimIsActive(const netANIMSTATE*) { return 0; }
int32_t netAnimProc(uint32_t, vekPtrInt, scnINSTANCE*, netANIMSTATE*) { return 1; }

}  // namespace

// ---- public functions ------------------------------------------------------

void _gmLobbyStandIns(gmUISERVICES& table) {
  table.raceNetCreateDataBlocks = raceNetCreateDataBlocks;
  table.raceNetFreeDataBlocks = raceNetFreeDataBlocks;
  table.raceNetGetWaitSync = raceNetGetWaitSync;
  table.raceNetSetWaitSync = raceNetSetWaitSync;
  table.raceNetGetNumPlayers = raceNetGetNumPlayers;
  table.raceNetGetPlayer = raceNetGetPlayer;
  table.raceNetIsPlayerSynced = raceNetIsPlayerSynced;
  table.raceNetSetLocalSynced = raceNetSetLocalSynced;
  table.raceNetSendTimedToAll = raceNetSendTimedToAll;
  table.raceNetGetBpsLevel = raceNetGetBpsLevel;
  table.raceNetGetMapCode = raceNetGetMapCode;
  table.raceNetSetMapCode = raceNetSetMapCode;
}

void _gmReplicationStandIns(gmWORLDSERVICES& table) {
  table.netAnimGetState = netAnimGetState;
  table.netAnimGetDesc = netAnimGetDesc;
  table.netAnimInit = netAnimInit;
  table.netAnimIsActive = netAnimIsActive;
  table.netAnimProc = netAnimProc;
}

// Network session and packet server: nothing is registered, no message
// arrives, no player hosts.
int32_t gmnIsSessionActive() { return 0; }
int32_t gmServerRegister(gmpADDRESS*, int32_t) { return 1; }
int32_t gmnRegisterMsg(int32_t, uint32_t, gmpADDRESS* address) { return address ? 1 : 0; }
int32_t gmnUnregisterMsg(gmpADDRESS* address) { return address ? 1 : 0; }
int32_t gmnSend(int32_t, int32_t, const void*, int32_t, uint32_t) { return 0; }
int32_t gmnPlayerIsHost(const void*) { return 0; }
void gmnSessionEnd() {}

// The lobby's write-back: no lobby, nothing to write.
int32_t gmRaceNet_TermLocalPlayer(gmPLAYER*) { return 0; }
void gmRaceNet_SaveSettings() {}
