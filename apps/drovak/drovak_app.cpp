// The game program's installer: the car, world and interface handlers go
// into the game's class table, the race services into the game's race table,
// the cars' synchronisation and the world's replication into the network
// table and the interface's entries into its table, before the start-up
// registers the classes.
// Depends on every layer above the game manager: the cars, the race and its
// world, the interface.
#include "apps/drovak/drovak_app.h"

#include "cars/car.h"
#include "game/gm_nettable.h"
#include "race/race.h"
#include "race/race_net.h"
#include "race/world/water/water.h"
#include "race/world/water/waterfx.h"
#include "race/world/world.h"
#include "ui/texts/ui_texts.h"
#include "ui/ui.h"

// ---- internal functions ----------------------------------------------------

namespace {

// The replication's entries of the network table; the network modules put
// in their own.
void installReplication() {
  gmNETSERVICES net{};
  net.version = GM_NET_VERSION;
  net.netAnimGetState = netAnimGetState;
  net.netAnimGetDesc = netAnimGetDesc;
  net.netAnimInit = netAnimInit;
  net.netAnimIsActive = netAnimIsActive;
  net.netAnimProc = netAnimProc;
  gmInstallNet(&net);
}

}  // namespace

// ---- public functions ------------------------------------------------------

void gmInstallProgramClasses() {
  carInstallClasses();
  carNetInstall();
  raceInstall();
  installReplication();
  acpInstall();
  ocolInstall();
  stoneInstall();
  worldCreaturesInstall();
  wlodInstall();
  bmngInstall();
  fogInstall();
  waterFxInstall();
  gmrInstall();
  uiTextsInstall();
}
