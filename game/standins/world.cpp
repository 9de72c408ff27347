// Stand-ins of the race's world: the world table's default entries. The
// bursts answer as for a level without any. Each goes when its part of the
// world lands.
// Depends on nothing but the game's records.
#include "game/gm_local.h"

// ---- internal functions ----------------------------------------------------

namespace {

// No burst runs.
void bmngStopBurst(void*) {}
void bmngStartBurst(void*) {}

}  // namespace

// ---- public functions ------------------------------------------------------

void _gmWorldStandIns(gmWORLDSERVICES& table) {
  table.bmngStopBurst = bmngStopBurst;
  table.bmngStartBurst = bmngStartBurst;
}
