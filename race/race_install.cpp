// The race's handler of the race address 'RACE' 0, installed in the game's
// class table, the race's entries of the game's race table and the
// replication's of the network table: a race message reaches the race's
// parts here and the game's share after them (gmRaceDefProc). The handler
// reads each map's checkpoints and car markers, sets the map up for the
// race, builds the race table, runs the referee every frame and the finish
// script at a car's last lap.
// Depends on the game manager's class, race and network tables and the
// race's parts.
#include "race/race_local.h"

#include "core/messages/gmp.h"
#include "engine/svc/svc.h"

#include <iterator>

// ---- internal functions ----------------------------------------------------

namespace {

// GMP_INIT_MAP carries the map record; the race reads the level model, not
// the map file's tree. Every step must succeed.
int32_t initMap(const gmMAPRECORD* map) {
  modOBJECT* model = map ? map->staticModel : nullptr;
  _raceClearRacers();
  if (!raceMapInfoInit(model)) return 0;
  _raceResetGuides();
  return _raceCollectRacers(model);
}

// Frame broadcasts the procedure answers with 0 and nothing done, stated to
// the framework when its address is made: a broadcast passes it by.
const uint32_t kRaceQuiet[] = {GMP_DRAW, GMP_AFTER_CAMERA_CHANGE, GM_FRAME_TICK2, GM_FRAME_TICK3};

int32_t raceProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  switch (message) {
    case GMP_CREATE: gmpSetQuietMessages(raceProc, kRaceQuiet, static_cast<int32_t>(std::size(kRaceQuiet))); break;
    case GMP_TIMER:
      if (!gmpIsGMPIdle()) raceUpdate(gmpElapsedTime);
      break;
    case GMP_RENDER: raceDebugDraw(GMP_RENDER.read(param)); return 1;
    case GMP_INIT_APP:
      _raceResetStartPose();
      raceMapInfoClear();
      if (gmcIsDevMode()) raceRegisterDebugSwitch();
      break;
    case GMP_INIT_MAP:
      if (!initMap(GMP_INIT_MAP.read(param))) return 0;
      break;
    case GMP_TERM_MAP:
      raceMapInfoClear();
      gmFreeRacerNodes();
      _raceClearRacers();
      break;
    case GMP_INIT:
      gmFreeRacerNodes();
      gmRaceDefProc(message, sender, param, userData, self);
      return raceInitTable() ? 1 : 0;
    case GMP_TERM: raceTermTable(); return 1;
    case GM_RELOAD_PARAMS: gmSetupSplitCamera(); return 1;
    case GM_RACE_START: raceStart(); return 1;
    case GM_LAP_DONE: gmRunFinishScript(GM_LAP_DONE.read(param)); return 1;
    case GM_RACE_SETUP: return _gmSetupMap() ? 1 : 0;
    case GM_RACE_RESTART: raceInitTable(); return 1;
    default: break;
  }
  return gmRaceDefProc(message, sender, param, userData, self);
}

}  // namespace

// ---- public functions ------------------------------------------------------

void raceInstall() {
  gmSetClassProc(GM_ADR_RACE, raceProc);
  gmRACESERVICES services{};
  services.version = GM_RACE_VERSION;
  _raceTrackServices(services);
  gmInstallRace(&services);
  // The replication's group of the network table, each entry the function
  // of its name.
  gmNETSERVICES net{};
  net.version = GM_NET_VERSION;
#define RACE_NET_ENTRY(result, name, parameters, standIn) net.name = name;
  GM_NET_WORLD_ENTRIES(RACE_NET_ENTRY)
#undef RACE_NET_ENTRY
  gmInstallNet(&net);
}
