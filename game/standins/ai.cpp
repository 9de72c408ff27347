// Stand-ins of the cars' computer opponents and resets: the cars table's
// default entries (the AI emulation hooks and the reset zones answer as for
// a map without any). The file goes when the cars' opponents and resets
// land.
// Depends on nothing but the game's records.
#include "game/gm_local.h"

// ---- internal functions ----------------------------------------------------

namespace {

// AI emulation of the cars: nothing to check.
void aiEmuRegister(gmpADDRESS*) {}
void aiEmuUnregister(gmpADDRESS*) {}

// The cars' reset volumes: none.
int32_t resetInitZones(modOBJECT*) { return 1; }
void resetTermZones() {}

}  // namespace

// ---- public functions ------------------------------------------------------

void _gmCarStandIns(gmCARSERVICES& table) {
  table.resetInitZones = resetInitZones;
  table.resetTermZones = resetTermZones;
  table.aiEmuRegister = aiEmuRegister;
  table.aiEmuUnregister = aiEmuUnregister;
}
