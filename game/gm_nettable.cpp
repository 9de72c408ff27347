// The network table: starts as the game's own network layer and packet
// server and the game's answers without the lobby, the cars and the world's
// replication, and takes the entries installed over them.
// Depends on the game's network layer (by the entries' names) and the
// framework's error channel.
#include "game/gm_local.h"

// ---- internal functions ----------------------------------------------------

namespace {

// The game without the lobby (its own tests): no session is set up, nobody
// is listed, the first track; nothing is written back.
int32_t noLobbyBlocks() { return 1; }
void noLobby() {}
int32_t noLobbyValue() { return 0; }
void noLobbySet(int32_t) {}
int32_t noLobbyPlayer(int32_t, gmRaceNet_PLAYER* out) {
  if (out) *out = gmRaceNet_PLAYER{};
  return 0;
}
// No player is synced and no track is set.
int32_t notInLobby(int32_t) { return 0; }
int32_t noLobbyTimed(uint32_t, int32_t) { return 0; }
int32_t noLobbyTerm(gmPLAYER*) { return 0; }

// The game without the cars (its own tests): no car registers, sends or
// receives anything, no lobby record or sender names a car.
void noCar(carCAR_DATA*) {}
int32_t noCarOfRecord(const gmRaceNet_PLAYER*) { return -1; }
int32_t noCarOfSender(const gmnRECV_REC*) { return -1; }
void noCarMessage(carCAR_DATA*, const gmnRECV_REC*) {}
void noCarImpulse(scnINSTANCE*, carCAR_DATA*, const r3dV*, const r3dV*) {}
void noCarStep(carCAR_DATA*, float) {}
int32_t noCarRate(int32_t) { return 0; }
// Without the race's world no object is replicated; the game asks for the
// rest only of a state it was given.
netANIMSTATE* noAnimState(scnINSTANCE*) { return nullptr; }
void noAnimDesc(scnINSTANCE*, netANIMDESC* out) {
  if (out) *out = netANIMDESC{};
}
int32_t noAnimInit(scnINSTANCE*, netANIMSTATE*, const netANIMDESC*) { return 0; }
int32_t noAnimActive(const netANIMSTATE*) { return 0; }
int32_t noAnimProc(uint32_t, intptr_t, scnINSTANCE*, netANIMSTATE*) { return 1; }

gmNETSERVICES netStandIns() {
  gmNETSERVICES table{};
  table.version = GM_NET_VERSION;
#define GM_NET_DEFAULT(result, name, parameters, standIn) table.name = standIn;
  GM_NET_ENTRIES(GM_NET_DEFAULT)
#undef GM_NET_DEFAULT
  return table;
}

gmNETSERVICES& net() {
  static gmNETSERVICES table = netStandIns();
  return table;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmInstallNet(const gmNETSERVICES* services) {
  gmNETSERVICES& table = net();
  if (!services) {
    table = netStandIns();
    return 1;
  }
  if (services->version != GM_NET_VERSION) {
    vekError("gmInstallNet: a table of version %u, not %u", static_cast<unsigned>(services->version),
             static_cast<unsigned>(GM_NET_VERSION));
    return 0;
  }
#define GM_NET_TAKE(result, name, parameters, standIn) \
  if (services->name) table.name = services->name;
  GM_NET_ENTRIES(GM_NET_TAKE)
#undef GM_NET_TAKE
  return 1;
}

const gmNETSERVICES& gmNet() { return net(); }
