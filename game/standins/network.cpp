// Stand-ins of the network game, the network table's entries until their
// modules land: the lobby. No player joins. Each entry goes when its module
// fills it; with the last of them the file goes. The game's own network
// layer and packet server (game/net/) have no stand-in: the fill below finds
// their functions by the same names. The cars' and the replication's entries
// are their own.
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

}  // namespace

// ---- public functions ------------------------------------------------------

void _gmNetStandIns(gmNETSERVICES& table) {
#define GM_NET_STANDIN(result, name, parameters) table.name = name;
  GM_NET_GAME_ENTRIES(GM_NET_STANDIN)
#undef GM_NET_STANDIN
}
