// Stand-ins of the network game: the game network layer and packet server,
// the lobby and the replication of world objects. No session runs, no
// player joins, nothing is replicated. The file goes when the network game
// lands.
// Depends on nothing but the game's records.
#include "game/gm_local.h"

// ---- public functions ------------------------------------------------------

// Network animation: no object is replicated.
netANIMSTATE* netAnimGetState(scnINSTANCE*) { return nullptr; }
void netAnimGetDesc(scnINSTANCE*, netANIMDESC* out) { *out = netANIMDESC{}; }
int32_t netAnimInit(scnINSTANCE*, netANIMSTATE*, const netANIMDESC*) { return 0; }
int32_t netAnimIsActive(const netANIMSTATE*) { return 0; }
int32_t netAnimProc(uint32_t, vekPtrInt, scnINSTANCE*, netANIMSTATE*) { return 1; }

// Network session and packet server.
int32_t gmnIsSessionActive() { return 0; }
int32_t gmServerRegister(gmpADDRESS*, int32_t) { return 1; }

// The lobby: no session, no players (weak: tests play a host).
#define GM_WEAK __attribute__((weak))
int32_t gmRaceNet_CreateDataBlocks() { return 1; }
void gmRaceNet_FreeDataBlocks() {}
GM_WEAK int32_t gmRaceNet_GetWaitSync() { return 0; }
GM_WEAK void gmRaceNet_SetWaitSync(int32_t) {}
GM_WEAK int32_t gmRaceNet_GetNumPlayers() { return 0; }
GM_WEAK int32_t gmRaceNet_IsPlayerSynced(int32_t) { return 0; }
GM_WEAK void gmRaceNet_SendTimedToAll(uint32_t, int32_t) {}
int32_t gmRaceNet_GetBpsLevel() { return 0; }
GM_WEAK int32_t gmRaceNet_GetPlayer(int32_t, gmRaceNet_PLAYER* out) {
  if (out) *out = gmRaceNet_PLAYER{};
  return 0;
}

#undef GM_WEAK

// ---- scene script player's network calls ----
// Weak: the network layer's own definitions replace them when it lands.
#define GM_WEAK __attribute__((weak))
// The network layer: nothing is registered, no message arrives.
GM_WEAK int32_t gmnRegisterMsg(int32_t, uint32_t, gmpADDRESS* address) { return address ? 1 : 0; }
GM_WEAK int32_t gmnUnregisterMsg(gmpADDRESS* address) { return address ? 1 : 0; }
GM_WEAK void gmRaceNet_SetLocalSynced(int32_t) {}
#undef GM_WEAK
