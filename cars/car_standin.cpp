// Stand-ins of what the cars call in modules not built yet above and below
// them (the world, the interface, the debug camera); each answers as its
// module does when it has nothing to do, and goes when its module lands.
#include "cars/car_local.h"

#include "engine/scn/scn.h"
#include "engine/txm/txm.h"

#include <cstdio>
#include <cstring>

// ---- water ---------------------------------------------------------------------------

__attribute__((weak)) int32_t objIsUnderWater(const r3dV*, float* depth) {
  if (depth) *depth = 0.0f;
  return 0;
}

// ---- world ---------------------------------------------------------------------------

void ocolFrame(float) {}
void bmngStopBurst(void*) {}

// ---- interface -----------------------------------------------------------------------

// The skin textures by name: "car_askin<type+1><skin+1>", and for types 1
// and 2 "car_bskin..." too; 0 when one is missing.
int32_t gmrFindSkinTextures(int32_t type, int32_t skin, txmTEXTURE** first, txmTEXTURE** second) {
  *first = nullptr;
  *second = nullptr;
  if (!carValidUpgrades(0, 0, 0, skin) || type < 0 || type >= CAR_TYPE_COUNT) return 0;
  char name[32];
  std::snprintf(name, sizeof name, "car_askin%d%d", static_cast<int>(type + 1), static_cast<int>(skin + 1));
  *first = txmFind(name);
  if (type != carTYPE_OVERKILL) {
    std::snprintf(name, sizeof name, "car_bskin%d%d", static_cast<int>(type + 1), static_cast<int>(skin + 1));
    *second = txmFind(name);
  }
  return *first && (type == carTYPE_OVERKILL || *second) ? 1 : 0;
}
void gmrTimeToText(float, int32_t, char* text, int32_t size) {
  if (text && size > 0) text[0] = 0;
}
void gmrPostRaceText(int32_t, const char*, const char*) {}

// ---- debug camera ------------------------------------------------------------------

__attribute__((weak)) int32_t gmZeroMoveCamera(r3dM*, vekPtrInt, int32_t) { return 0; }
