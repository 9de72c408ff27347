// Stand-ins of what the cars call in modules not built yet above and below
// them (the world, the debug camera); each answers as its module does when
// it has nothing to do, and goes when its module lands.
#include "cars/car_local.h"

// ---- water ---------------------------------------------------------------------------

__attribute__((weak)) int32_t objIsUnderWater(const r3dV*, float* depth) {
  if (depth) *depth = 0.0f;
  return 0;
}

// ---- world ---------------------------------------------------------------------------

void ocolFrame(float) {}
void bmngStopBurst(void*) {}

// ---- debug camera ------------------------------------------------------------------

__attribute__((weak)) int32_t gmZeroMoveCamera(r3dM*, vekPtrInt, int32_t) { return 0; }
