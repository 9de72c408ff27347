// Stand-ins of the network game, the network table's entries until their
// modules land: the lobby, the cars' network synchronisation and the
// replication of world objects. No player joins, no car or object is sent
// or received. Each entry goes when its module fills it; with the last of
// them the file goes. The game's own network layer and packet server
// (game/net/) have no stand-in: the fill below finds their functions by the
// same names.
// Depends on nothing but the game's records.
#include "game/gm_local.h"

// ---- internal functions ----------------------------------------------------

namespace {

// The lobby: no session, no players, the first track; nothing to write back.
int32_t gmRaceNet_CreateDataBlocks() { return 1; }
void gmRaceNet_FreeDataBlocks() {}
int32_t gmRaceNet_GetWaitSync() { return 0; }
void gmRaceNet_SetWaitSync(int32_t) {}
int32_t gmRaceNet_GetNumPlayers() { return 0; }
int32_t gmRaceNet_GetPlayer(int32_t, gmRaceNet_PLAYER* out) {
  if (out) *out = gmRaceNet_PLAYER{};
  return 0;
}
int32_t gmRaceNet_IsPlayerSynced(int32_t) { return 0; }
void gmRaceNet_SetLocalSynced(int32_t) {}
void gmRaceNet_SendTimedToAll(uint32_t, int32_t) {}
int32_t gmRaceNet_GetBpsLevel() { return 0; }
int32_t gmRaceNet_GetMapCode() { return 0; }
void gmRaceNet_SetMapCode(int32_t) {}
int32_t gmRaceNet_TermLocalPlayer(gmPLAYER*) { return 0; }
void gmRaceNet_SaveSettings() {}

// The cars' synchronisation: no car is sent or received.
void carNetRegister(carCAR_DATA*) {}
void carNetUnregister(carCAR_DATA*) {}
int32_t carNetPlayerAddress(const gmRaceNet_PLAYER*) { return -1; }
int32_t carNetSenderId(const gmnRECV_REC*) { return -1; }
void carNetReceiveState(carCAR_DATA*, const gmnRECV_REC*) {}
void carNetReceiveImpulse(carCAR_DATA*, const gmnRECV_REC*) {}
void carNetReceiveSync(carCAR_DATA*, const gmnRECV_REC*) {}
void carNetSendBestLap(carCAR_DATA*) {}
void carNetSendImpulse(scnINSTANCE*, carCAR_DATA*, const r3dV*, const r3dV*) {}
void carNetSendState(carCAR_DATA*, float) {}
void carNetRemoteStep(carCAR_DATA*, float) {}
void carNetAgePartners(carCAR_DATA*, float) {}

// Network animation: no object is replicated.
netANIMSTATE* netAnimGetState(scnINSTANCE*) { return nullptr; }
void netAnimGetDesc(scnINSTANCE*, netANIMDESC* out) { *out = netANIMDESC{}; }
int32_t netAnimInit(scnINSTANCE*, netANIMSTATE*, const netANIMDESC*) { return 0; }
int32_t netAnimIsActive(const netANIMSTATE*) { return 0; }
int32_t netAnimProc(uint32_t, intptr_t, scnINSTANCE*, netANIMSTATE*) { return 1; }

}  // namespace

// ---- public functions ------------------------------------------------------

void _gmNetStandIns(gmNETSERVICES& table) {
#define GM_NET_STANDIN(result, name, parameters) table.name = name;
  GM_NET_ENTRIES(GM_NET_STANDIN)
#undef GM_NET_STANDIN
}
