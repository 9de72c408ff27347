// The burst manager 'BRMN' 0 and its bullets.
// Depends on the game manager (system address, game mode, network ids) and
// the cars' bullet hit.
#include "race/world/world_local.h"

#include "core/messages/gmp.h"
#include "game/gm_messages.h"
#include "game/gm_tables.h"
#include "game/objects/gm_objects.h"

// ---- public functions ------------------------------------------------------

int32_t bmngHandlerCB(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  return message < GMP_FIRST_USER ? 1 : 0;
}

void bmngEnable() {}
void* bmngMakeSmokeEmitter(scnINSTANCE*) { return nullptr; }
void bmngStartSmoke(void*) {}
void bmngStopSmoke(void*) {}
void bmngEncodeBurst(const bmngNET_BURST*, uint8_t*) {}
int32_t bmngDecodeBurst(const uint8_t*, int32_t, int32_t, const BBOX*, bmngNET_BURST*) { return 0; }

void bmngInstall() {
  gmSetClassProc(GM_ADR_BURST, bmngHandlerCB);
  gmWORLDSERVICES services{};
  services.version = GM_WORLD_VERSION;
  services.bmngMakeSmokeEmitter = bmngMakeSmokeEmitter;
  services.bmngStartSmoke = bmngStartSmoke;
  services.bmngStopSmoke = bmngStopSmoke;
  gmInstallWorld(&services);
}
