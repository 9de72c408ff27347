// The race system address 'RACE' 0: drives the race machinery of the world
// through the framework's life-cycle and race messages. It checks at its
// creation that the championship and AI layout scripts were loaded, prepares
// each map for a race, builds the race table, runs the referee every frame
// and, on a network host, starts the race once every player is in sync.
// It also passes the cars' questions on their race entries to the race.
// Depends on the message framework, the script list, the viewport cameras
// and the race, world and lobby services.
#include "game/gm_local.h"

#include "core/messages/gmp.h"
#include "engine/r2d/r2d.h"
#include "engine/svc/svc.h"

#include <cstring>

// ---- state -----------------------------------------------------------------

namespace {

// Sends a second by bandwidth level, the cars' table of state rates.
constexpr int32_t kSendRates[] = {4, 6, 10, 15, 25};

const scrpSCRIPT* g_championship = nullptr;
const scrpSCRIPT* g_aiLayouts = nullptr;

// ---- internal functions ----------------------------------------------------

// The answers without a race module: a map without a race.
void nothing() {}
int32_t accepted() { return 1; }
int32_t acceptedMap(modOBJECT*) { return 1; }
void noStep(float) {}
void noCamera(gmCAMERA*) {}
void noCar(scnINSTANCE*) {}
void noPacket(const uint8_t*, int32_t) {}
void noClockPacket(const gmSERVERITEM*) {}
int32_t noCarInfo(scnINSTANCE*, int32_t*, float*, float*, float*, int32_t*) { return 0; }
void noCarLap(scnINSTANCE*, int32_t) {}
float noCarSpeed(scnINSTANCE*) { return 0.0f; }
// The one full-screen viewport of a single-player race over the screen of
// the current display mode; 'RACE' destroys it when the map ends.
int32_t fullScreenView() {
  const int32_t width = r2dGetScreenWidth(), height = r2dGetScreenHeight();
  return gmCameraCreate(0, 0, width > 0 ? width : GM_WINDOW_WIDTH, height > 0 ? height : GM_WINDOW_HEIGHT, 0) ? 1
                                                                                                              : 0;
}

gmRACESERVICES g_services = {
    .resetStartPose = nothing,
    .clearMapInfo = nothing,
    .registerDebugSwitch = nothing,
    .clearRacers = nothing,
    .readMapInfo = acceptedMap,
    .resetGuides = nothing,
    .collectRacers = acceptedMap,
    .freeRacerNodes = nothing,
    .setupMap = fullScreenView,
    .initTable = accepted,
    .termTable = nothing,
    .update = noStep,
    .debugDraw = noCamera,
    .start = nothing,
    .runFinishScript = noCar,
    .setupSplitCamera = nothing,
    .setStatPacket = noPacket,
    .clockStart = accepted,
    .clockStop = nothing,
    .clockReset = nothing,
    .clockReceive = noClockPacket,
    .clockUpdate = noStep,
    .countdownSound = nothing,
    .carInfo = noCarInfo,
    .setCarLap = noCarLap,
    .carAvgSpeedKmh = noCarSpeed,
};

int32_t create() {
  g_championship = gmcFindScript(GM_SCRIPT_CHAMPIONSHIP);
  g_aiLayouts = gmcFindScript(GM_SCRIPT_AI_LAYOUTS);
  if (!g_championship || !g_aiLayouts) return 0;
  gmSetGameMode(GM_MODE_DIRECT);
  gmSetNLaps(GM_LAPS_DEFAULT);
  return 1;
}

bool everyPlayerSynced() {
  const int32_t players = gmRaceNet_GetNumPlayers();
  for (int32_t i = 0; i < players; ++i)
    if (!gmRaceNet_IsPlayerSynced(i)) return false;
  return true;
}

void timer() {
  if (!gmpIsGMPIdle()) g_services.update(gmpElapsedTime);
  if (gmGetGameMode() != GM_MODE_NET_SERVER || !gmRaceNet_GetWaitSync() || !everyPlayerSynced()) return;
  gmRaceNet_SendTimedToAll(GM_NET_ID_START, GM_NET_START_DELAY_MS);
  gmRaceNet_SetWaitSync(0);
}

int32_t initApp() {
  g_services.resetStartPose();
  g_services.clearMapInfo();
  if (gmcIsDevMode()) g_services.registerDebugSwitch();
  if (gmRaceNet_CreateDataBlocks()) return 1;
  vekError("gmRaceNet_Init() failed");
  return 0;
}

// The race's services read the level model of the map record, not the map
// file's tree. Every step must succeed.
int32_t initMap(const gmMAPRECORD* map) {
  modOBJECT* model = map ? map->staticModel : nullptr;
  g_services.clearRacers();
  const int32_t laps = gmGetSetNLaps();
  if (laps < GM_LAPS_MIN || laps > GM_LAPS_MAX) gmSetNLaps(GM_LAPS_DEFAULT);
  if (!g_services.readMapInfo(model)) return 0;
  g_services.resetGuides();
  if (!g_services.collectRacers(model)) return 0;
  return carResetInitZones(model) ? 1 : 0;
}

void termMap() {
  carResetTermZones();
  g_services.clearMapInfo();
  g_services.freeRacerNodes();
  g_services.clearRacers();
  // Only the last camera can go, so they go from the last down.
  for (int32_t n = gmCameraGetCount(); n > 0; --n)
    if (!gmCameraDestroy(gmCameraGet(n - 1))) break;
}

int32_t init(gmpADDRESS* self) {
  g_services.freeRacerNodes();
  const int32_t mode = gmGetGameMode();
  if (mode == GM_MODE_NET_SERVER || mode == GM_MODE_NET_CLIENT)
    gmServerRegister(self, gmRaceSendRate(gmRaceNet_GetBpsLevel()));
  return g_services.initTable() ? 1 : 0;
}

// At most GM_RACE_STATS_MAX bytes of the item are taken.
void stats(const gmSERVERITEM* item) {
  if (!item || !item->data || item->size < 0) return;
  uint8_t record[GM_RACE_STATS_MAX] = {};
  const int32_t length = item->size < GM_RACE_STATS_MAX ? item->size : GM_RACE_STATS_MAX;
  std::memcpy(record, item->data, static_cast<size_t>(length));
  g_services.setStatPacket(record, length);
}

}  // namespace

// ---- public functions ------------------------------------------------------

void gmSetRaceServices(const gmRACESERVICES& services) {
#define GM_TAKE(entry) \
  if (services.entry) g_services.entry = services.entry
  GM_TAKE(resetStartPose);
  GM_TAKE(clearMapInfo);
  GM_TAKE(registerDebugSwitch);
  GM_TAKE(clearRacers);
  GM_TAKE(readMapInfo);
  GM_TAKE(resetGuides);
  GM_TAKE(collectRacers);
  GM_TAKE(freeRacerNodes);
  GM_TAKE(setupMap);
  GM_TAKE(initTable);
  GM_TAKE(termTable);
  GM_TAKE(update);
  GM_TAKE(debugDraw);
  GM_TAKE(start);
  GM_TAKE(runFinishScript);
  GM_TAKE(setupSplitCamera);
  GM_TAKE(setStatPacket);
  GM_TAKE(clockStart);
  GM_TAKE(clockStop);
  GM_TAKE(clockReset);
  GM_TAKE(clockReceive);
  GM_TAKE(clockUpdate);
  GM_TAKE(countdownSound);
  GM_TAKE(carInfo);
  GM_TAKE(setCarLap);
  GM_TAKE(carAvgSpeedKmh);
#undef GM_TAKE
}

const gmRACESERVICES& _gmRace() { return g_services; }

// The outputs are filled first, so that a car without an entry reads the
// same with the race as without it.
int32_t gmRaceGetCarInfo(scnINSTANCE* car, int32_t* place, float* raceDistance, float* lapTime, float* bestLap,
                         int32_t* lap) {
  if (place) *place = -1;
  if (raceDistance) *raceDistance = 0.0f;
  if (lapTime) *lapTime = 0.0f;
  if (bestLap) *bestLap = 0.0f;
  if (lap) *lap = -1;
  return g_services.carInfo(car, place, raceDistance, lapTime, bestLap, lap);
}

void gmRaceSetCarLap(scnINSTANCE* car, int32_t lap) { g_services.setCarLap(car, lap); }

float gmRaceGetAvgSpeedKmh(scnINSTANCE* car) { return g_services.carAvgSpeedKmh(car); }

int32_t gmRaceInitTable() { return g_services.initTable(); }

int32_t gmRaceSendRate(int32_t bpsLevel) {
  constexpr int32_t levels = static_cast<int32_t>(sizeof kSendRates / sizeof kSendRates[0]);
  return kSendRates[bpsLevel < 0 ? 0 : bpsLevel >= levels ? levels - 1 : bpsLevel];
}

int32_t _gmRaceProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  switch (message) {
    case GMP_CREATE: return create();
    case GMP_DESTROY:
      g_championship = nullptr;
      g_aiLayouts = nullptr;
      return 1;
    case GMP_TIMER: timer(); return 1;
    case GMP_SYSTEM_STOP:
    case GMP_SYSTEM_RESUME:
    case GMP_TIMER_CLASS: return 1;
    case GMP_RENDER: g_services.debugDraw(GMP_RENDER.read(param)); return 1;
    case GMP_INIT_APP: return initApp();
    case GMP_TERM_APP: gmRaceNet_FreeDataBlocks(); return 1;
    case GMP_INIT_MAP: return initMap(GMP_INIT_MAP.read(param));
    case GMP_TERM_MAP: termMap(); return 1;
    case GMP_INIT: return init(self);
    case GMP_TERM: g_services.termTable(); return 1;
    case GM_RELOAD_PARAMS: g_services.setupSplitCamera(); return 1;
    case GM_RACE_START: g_services.start(); return 1;
    case GM_LAP_DONE: g_services.runFinishScript(GM_LAP_DONE.read(param)); return 1;
    case GM_SERVER_PACKET: stats(GM_SERVER_PACKET.read(param)); return 1;
    case GM_RACE_SETUP: return g_services.setupMap() ? 1 : 0;
    case GM_RACE_RESTART: g_services.initTable(); return 1;
    default: return 0;
  }
}
