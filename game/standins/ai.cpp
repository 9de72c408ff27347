// Stand-ins of the cars' computer opponents: the AI emulation hooks and the
// reset zones answer as for a map without any. The file goes when the cars'
// opponents and resets land.
// Depends on nothing but the game's records.
#include "game/gm_local.h"

// ---- public functions ------------------------------------------------------

// AI emulation of the cars: nothing to check.
void carAIEmuRegister(gmpADDRESS*) {}
void carAIEmuUnregister(gmpADDRESS*) {}

// The cars' reset volumes: none.
int32_t carResetInitZones(modOBJECT*) { return 1; }
void carResetTermZones() {}
