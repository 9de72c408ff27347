// Stand-ins of the race's world: the world table's default entries. The
// animated level objects, the face cache, the world-object collisions, the
// bursts and the water answer as for a level without any. Each goes when its
// part of the world lands.
// Depends on nothing but the game's records.
#include "game/gm_local.h"

// ---- internal functions ----------------------------------------------------

namespace {

// Animated level objects, the face cache, the world collision pairs: a level
// without any.
int32_t animSetupTraces() { return 1; }
int32_t animSetupFlora() { return 1; }
int32_t animSetupHatchSmoke() { return 1; }
int32_t animSetupRadars() { return 1; }
int32_t animSetupSubmarines() { return 1; }
void animUpdateRadars(float) {}
void animUpdateSubmarines(float) {}
void animResetRadars() {}
void animResetSubmarines() {}
int32_t objFaceCacheCreate() { return 1; }
void objFaceCacheFree() {}
int32_t ocolInit() { return 1; }
int32_t ocolReset() { return 1; }
int32_t ocolOnInstanceGone(scnINSTANCE*) { return 1; }
void ocolFrame(float) {}
// No burst runs; no water.
void bmngStopBurst(void*) {}
void bmngStartBurst(void*) {}
int32_t objIsUnderWater(const r3dV*, float* depth) {
  if (depth) *depth = 0.0f;
  return 0;
}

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
  table.objFaceCacheCreate = objFaceCacheCreate;
  table.objFaceCacheFree = objFaceCacheFree;
  table.ocolInit = ocolInit;
  table.ocolReset = ocolReset;
  table.ocolOnInstanceGone = ocolOnInstanceGone;
  table.ocolFrame = ocolFrame;
  table.bmngStopBurst = bmngStopBurst;
  table.bmngStartBurst = bmngStartBurst;
  table.objIsUnderWater = objIsUnderWater;
}
