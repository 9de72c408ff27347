// A recording fake of the network layer and lobby for the cars'
// synchronisation, and the race's network entries it reads.
// Depends on the cars' synchronisation and the game's network and race tables.
#include "testing/cars/netfake.h"

#include <iterator>

#include "cars/car_net.h"

namespace drovak::testing {

// ---- internal functions ----------------------------------------------------

namespace {

CarNetFake g_fake;
// Only the addresses matter: element n's address is lobby player n's handle, and the int values
// are never used.
int g_handles[GM_LOBBY_PLAYERS_MAX + 2];
// A number outside the table gives null, which isHost() never takes for a host.
void* lobbyHandleOf(int32_t n) {
  return n >= 0 && n < static_cast<int32_t>(std::size(g_handles)) ? &g_handles[n] : nullptr;
}

int32_t sessionActive() { return g_fake.session; }

// The call is recorded even when the address is null, but the answer is then 0.
int32_t registerMsg(int32_t id, uint32_t message, gmpADDRESS* address) {
  g_fake.registrations.push_back({id, message, address});
  return address ? 1 : 0;
}

int32_t unregisterMsg(gmpADDRESS* address) {
  g_fake.unregistrations.push_back(address);
  return 1;
}

// The bytes are copied at once, so the caller may reuse its buffer after the call. The answer is
// the session value: with session set to 0 the send reports 0 yet is still recorded.
int32_t send(int32_t player, int32_t id, const void* data, int32_t size, uint32_t flags) {
  const auto* p = static_cast<const uint8_t*>(data);
  g_fake.sends.push_back({player, id, std::vector<uint8_t>(p, p + size), flags, 0, false});
  return g_fake.session;
}

int32_t sendEx(const gmnSEND_REQ* r) {
  const auto* p = static_cast<const uint8_t*>(r->data);
  const int32_t player = r->player == GMN_ALL_PLAYERS ? -1 : -2;  // -2: one player, which the cars never send to
  g_fake.sends.push_back({player, r->id, std::vector<uint8_t>(p, p + r->size), r->flags, r->timeoutMs, true});
  return g_fake.session;
}

int32_t bpsLevel() { return g_fake.bpsLevel; }
// The host is recognised by handle address, not by lobby record, so a player's record must carry
// the handle from lobbyHandle() to match hostPlayer.
int32_t isHost(const void* player) {
  return player && g_fake.hostPlayer >= 0 && player == lobbyHandleOf(g_fake.hostPlayer) ? 1 : 0;
}
int32_t numPlayers() { return static_cast<int32_t>(g_fake.players.size()); }

// A number past the list clears the caller's record before answering 0, so no earlier player's
// data stays in it.
int32_t getPlayer(int32_t n, gmRaceNet_PLAYER* out) {
  if (n < 0 || n >= numPlayers()) {
    *out = gmRaceNet_PLAYER{};
    return 0;
  }
  *out = g_fake.players[static_cast<size_t>(n)];
  return 1;
}

// Writes exactly three bytes, the size of raceInfo; the caller's buffer must have room for them.
void encodeInfo(scnINSTANCE*, uint8_t* info) {
  for (size_t i = 0; i < g_fake.raceInfo.size(); ++i) info[i] = g_fake.raceInfo[i];
}

// Both lists grow together, so infoTaken[i] came with infoCars[i]; the best lap lists below pair
// up the same way.
int32_t decodeInfo(scnINSTANCE* car, const uint8_t* info) {
  g_fake.infoTaken.push_back({info[0], info[1], info[2]});
  g_fake.infoCars.push_back(car);
  return 1;
}

int32_t setBestLap(scnINSTANCE* car, float time) {
  g_fake.bestLapsSet.push_back(time);
  g_fake.bestLapCars.push_back(car);
  return 1;
}

// Answers 1 but fills in only the best lap, so a caller's other variables keep what they held.
int32_t carInfo(scnINSTANCE*, int32_t*, float*, float*, float* bestLap, int32_t*) {
  if (bestLap) *bestLap = g_fake.bestLap;
  return 1;
}

}  // namespace

// ---- public functions ------------------------------------------------------

CarNetFake& carNetFake() { return g_fake; }

// The reset comes first and also restores the default session, host and race bytes, so a test must
// set its own values and players after this call.
void installCarNetFake() {
  g_fake = CarNetFake{};
  carNetInstall();
  gmNETSERVICES net{};
  net.version = GM_NET_VERSION;
  net.gmnIsSessionActive = sessionActive;
  net.gmnPlayerIsHost = isHost;
  net.gmnRegisterMsg = registerMsg;
  net.gmnUnregisterMsg = unregisterMsg;
  net.gmnSend = send;
  net.gmnSendEx = sendEx;
  net.gmRaceNet_GetBpsLevel = bpsLevel;
  net.gmRaceNet_GetNumPlayers = numPlayers;
  net.gmRaceNet_GetPlayer = getPlayer;
  gmInstallNet(&net);
  gmRACESERVICES race{};
  race.version = GM_RACE_VERSION;
  race.netPackCarInfo = encodeInfo;
  race.netApplyCarInfo = decodeInfo;
  race.setBestLap = setBestLap;
  race.carInfo = carInfo;
  gmInstallRace(&race);
}

// The fake itself is not cleared, so its records can still be read until the next install.
void uninstallCarNetFake() { gmInstallNet(nullptr); }

void* lobbyHandle(int32_t n) { return lobbyHandleOf(n); }

gmRaceNet_PLAYER lobbyRecord(int32_t n, int32_t addrNum) {
  gmRaceNet_PLAYER p{};
  p.state = n == 0 ? 1 : 2;
  p.addrNum = addrNum;
  p.player = lobbyHandle(n);
  return p;
}

gmnRECV_REC received(int32_t id, const std::vector<uint8_t>& bytes, void* player, uint32_t timeMs) {
  gmnRECV_REC r{};
  r.id = id;
  r.payload = bytes.empty() ? nullptr : bytes.data();
  r.size = static_cast<int32_t>(bytes.size());
  r.player = player;
  r.time = timeMs;
  return r;
}

}  // namespace drovak::testing
