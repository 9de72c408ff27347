// The game's share of the race system address 'RACE' 0, whose handler the
// race installs: it checks at its creation that the championship and AI
// layout scripts were loaded, brings the lap count into range and the cars'
// reset zones up at a map's start, ends the viewports with the map and, on a
// network host, starts the race once every player is in sync. Without the
// race, 'RACE' answers as for a map without a race. It also passes the cars'
// and the system address's questions to the race's table.
// Depends on the message framework, the script list, the viewport cameras
// and the race, world and lobby services.
#include "game/level/gm_level_local.h"

#include "core/messages/gmp.h"
#include "engine/r2d/r2d.h"
#include "engine/svc/svc.h"

// ---- state -----------------------------------------------------------------

namespace {

// The statistics' items a second by bandwidth level: the race's standings
// change slowly, the cars' states (their own rates) carry the motion.
constexpr int32_t kSendRates[GM_NET_BPS_LEVELS] = {1, 1, 2, 2, 2};

const scrpSCRIPT* g_championship = nullptr;
const scrpSCRIPT* g_aiLayouts = nullptr;

// ---- internal functions ----------------------------------------------------

// The one full-screen viewport of a single-player race over the screen of
// the current display mode; 'RACE' destroys it when the map ends.
int32_t fullScreenView() {
  const int32_t width = r2dGetScreenWidth(), height = r2dGetScreenHeight();
  return gmCameraCreate(0, 0, width > 0 ? width : GM_WINDOW_WIDTH, height > 0 ? height : GM_WINDOW_HEIGHT, 0) ? 1
                                                                                                              : 0;
}

int32_t create() {
  g_championship = gmcFindScript(GM_SCRIPT_CHAMPIONSHIP);
  g_aiLayouts = gmcFindScript(GM_SCRIPT_AI_LAYOUTS);
  if (!g_championship || !g_aiLayouts) return 0;
  gmSetGameMode(GM_MODE_DIRECT);
  gmSetNLaps(GM_LAPS_DEFAULT);
  return 1;
}

bool everyPlayerSynced() {
  const int32_t players = gmNet().gmRaceNet_GetNumPlayers();
  for (int32_t i = 0; i < players; ++i)
    if (!gmNet().gmRaceNet_IsPlayerSynced(i)) return false;
  return true;
}

void timer() {
  if (!gmIsNetHost() || !gmNet().gmRaceNet_GetWaitSync() || !everyPlayerSynced()) return;
  gmNet().gmRaceNet_SendTimedToAll(GM_NET_ID_START, GM_NET_START_DELAY_MS);
  gmNet().gmRaceNet_SetWaitSync(0);
}

int32_t initApp() {
  if (gmNet().gmRaceNet_CreateDataBlocks()) return 1;
  vekError("gmRaceNet_Init() failed");
  return 0;
}

// After the race read the map (GMP_INIT_MAP carries the map record; the cars
// read the level model, not the map file's tree).
int32_t initMap(const gmMAPRECORD* map) {
  const int32_t laps = gmGetSetNLaps();
  if (laps < GM_LAPS_MIN || laps > GM_LAPS_MAX) gmSetNLaps(GM_LAPS_DEFAULT);
  return gmCars().resetInitZones(map ? map->staticModel : nullptr) ? 1 : 0;
}

void termMap() {
  gmCars().resetTermZones();
  // Only the last camera can go, so they go from the last down.
  for (int32_t n = gmCameraGetCount(); n > 0; --n)
    if (!gmCameraDestroy(gmCameraGet(n - 1))) break;
}

void init(gmpADDRESS* self) {
  const int32_t mode = gmGetGameMode();
  if (gmIsNetMode(mode)) gmNet().gmServerRegister(self, gmRaceSendRate(gmNet().gmRaceNet_GetBpsLevel()));
}

// The race reads the statistics' format and checks the sender.
void stats(const gmSERVERITEM* item) {
  if (item && item->data && item->size >= 0) gmRace().setStatPacket(item);
}

}  // namespace

// ---- public functions ------------------------------------------------------

// The outputs are filled first, so that a car without an entry reads the
// same with the race as without it.
int32_t gmRaceGetCarInfo(scnINSTANCE* car, int32_t* place, float* raceDistance, float* lapTime, float* bestLap,
                         int32_t* lap) {
  if (place) *place = -1;
  if (raceDistance) *raceDistance = 0.0f;
  if (lapTime) *lapTime = 0.0f;
  if (bestLap) *bestLap = 0.0f;
  if (lap) *lap = -1;
  return gmRace().carInfo(car, place, raceDistance, lapTime, bestLap, lap);
}

void gmRaceSetCarLap(scnINSTANCE* car, int32_t lap) { gmRace().setCarLap(car, lap); }

float gmRaceGetAvgSpeedKmh(scnINSTANCE* car) { return gmRace().carAvgSpeedKmh(car); }

int32_t gmRaceInitTable() { return gmRace().initTable(); }

int32_t gmRaceGetGateCount() { return gmRace().gateCount(); }

int32_t gmRaceGetGate(int32_t index, r3dV* position, r3dV* toward) {
  return position && toward ? gmRace().gate(index, position, toward) : 0;
}

int32_t gmRaceGetLastGate(scnINSTANCE* car) { return gmRace().lastGate(car); }

void gmRaceSetResetFlag(scnINSTANCE* car) { gmRace().setResetFlag(car); }

int32_t gmRaceGetCarGap(scnINSTANCE* car, float* gap) {
  float value = 0.0f;
  const int32_t found = gmRace().carGap(car, &value);
  if (gap) *gap = found ? value : 0.0f;
  return found;
}

int32_t gmRaceIsCarMsgShown(scnINSTANCE* car, int32_t forAI, int32_t forPlayer) {
  return gmRace().carMsgShown(car, forAI, forPlayer);
}

float gmRaceGetClock() { return gmRace().clock(); }

void gmRaceNetPackCarInfo(scnINSTANCE* car, uint8_t* info) { gmRace().netPackCarInfo(car, info); }

int32_t gmRaceNetApplyCarInfo(scnINSTANCE* car, const uint8_t* info) {
  return info ? gmRace().netApplyCarInfo(car, info) : 0;
}

int32_t gmRaceSetBestLap(scnINSTANCE* car, float time) { return gmRace().setBestLap(car, time); }

int32_t gmRaceSendRate(int32_t bpsLevel) { return kSendRates[gmNetBpsClamp(bpsLevel)]; }

int32_t gmRaceDefProc(uint32_t message, gmpADDRESS*, vekPtrInt param, vekPtrInt, gmpADDRESS* self) {
  switch (message) {
    case GMP_CREATE: return create();
    case GMP_DESTROY:
      g_championship = nullptr;
      g_aiLayouts = nullptr;
      return 1;
    case GMP_TIMER: timer(); return 1;
    case GMP_SYSTEM_STOP:
    case GMP_SYSTEM_RESUME:
    case GMP_TIMER_CLASS:
    case GMP_RENDER:
    case GMP_TERM:
    case GM_RELOAD_PARAMS:
    case GM_RACE_START:
    case GM_LAP_DONE:
    case GM_RACE_RESTART: return 1;
    case GMP_INIT_APP: return initApp();
    case GMP_TERM_APP: gmNet().gmRaceNet_FreeDataBlocks(); return 1;
    case GMP_INIT_MAP: return initMap(GMP_INIT_MAP.read(param));
    case GMP_TERM_MAP: termMap(); return 1;
    case GMP_INIT: init(self); return 1;
    case GM_SERVER_PACKET: stats(GM_SERVER_PACKET.read(param)); return 1;
    case GM_RACE_SETUP: return 1;
    default: return 0;
  }
}

// Without the race: a full-screen viewport at a map's start; a race table
// that is always built.
int32_t _gmRaceProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  if (message == GM_RACE_SETUP) return fullScreenView();
  return gmRaceDefProc(message, sender, param, userData, self);
}
