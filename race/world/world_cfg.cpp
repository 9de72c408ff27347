// The settings reader every folder of the world shares.
// Depends on the settings stores.
#include "race/world/world_local.h"

#include "core/framework/vekcfg.h"

// ---- internal functions shared by the world's sources -----------------------

int32_t _worldCfgInt(intptr_t store, const char* section, const char* key, int32_t* out) {
  vekCFGSECTION* found = vekCfgFindSection(store, section);
  if (!found || !vekCfgFindValue(found, key, 0)) return 0;
  return vekCfgGetInt(store, section, key, out) ? 1 : 0;
}
