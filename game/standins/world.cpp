// Stand-ins of the race's world: the world table's default entries. The
// animated level objects answer as for a level without any.
// Each goes when its part of the world lands.
// Depends on nothing but the game's records.
#include "game/gm_local.h"

// ---- internal functions ----------------------------------------------------

namespace {

// Animated level objects: a level without any.
int32_t animSetupTraces() { return 1; }
int32_t animSetupFlora() { return 1; }
int32_t animSetupHatchSmoke() { return 1; }
int32_t animSetupRadars() { return 1; }
int32_t animSetupSubmarines() { return 1; }
void animUpdateRadars(float) {}
void animUpdateSubmarines(float) {}
void animResetRadars() {}
void animResetSubmarines() {}

}  // namespace

// ---- public functions ------------------------------------------------------

void _gmWorldStandIns(gmWORLDSERVICES& table) {
  table.animSetupTraces = animSetupTraces;
  table.animSetupFlora = animSetupFlora;
  table.animSetupHatchSmoke = animSetupHatchSmoke;
  table.animSetupRadars = animSetupRadars;
  table.animSetupSubmarines = animSetupSubmarines;
  table.animUpdateRadars = animUpdateRadars;
  table.animUpdateSubmarines = animUpdateSubmarines;
  table.animResetRadars = animResetRadars;
  table.animResetSubmarines = animResetSubmarines;
}
