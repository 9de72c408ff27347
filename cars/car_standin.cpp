// Stand-ins of what the cars call in modules not built yet, grouped by area;
// each answers as its module does when it has nothing to do, and goes when
// its module lands. The physics ones are weak so that the physics files
// replace them at link time.
#include "cars/car_local.h"

#include "engine/scn/scn.h"
#include "engine/txm/txm.h"

#include <cstdio>
#include <cstring>

// ---- race set-up of a car ----------------------------------------------------------

// Without paths or opponents the set-up takes the set-up's file name and
// kind and makes the part objects; the body starts at the car's placement.
int32_t carRaceSetup(carCAR_DATA* car, const carCREATE*) {
  if (car->setup) {
    std::snprintf(car->fileName, sizeof car->fileName, "%s", car->setup->fileName);
    car->kind = car->setup->kind;
    car->profileWriting = car->setup->profileWriting;
  }
  car->followed = &car->paths[0];
  car->recorded = &car->recording;
  return carCreatePartAnims(car, car->setup);
}

int32_t carInitPhysics(carCAR_DATA* car) {
  if (!carInitPartAnims(car)) return 0;
  const float* m = car->gameObject->placement.m;
  car->body.position = {m[12], m[13], m[14]};
  car->wheelCount = carGetCdtParams(car->type)->wheelCount;
  return 1;
}

void carFreeBuffers(carCAR_DATA*) {}

// ---- input ---------------------------------------------------------------------------

int32_t carInputActions(int32_t, vekPtrInt, carACTION*, int32_t) { return 0; }

// ---- paths ---------------------------------------------------------------------------

float carPathLastTime(const carPATH*) { return 0.0f; }
void carPathCopy(carPATH*, const carPATH*, int32_t) {}

// ---- reset zones ---------------------------------------------------------------------

void carReset(carCAR_DATA*, int32_t) {}
void carRestartLap(carCAR_DATA*) {}
void carBindShortcutVolumes(carCAR_DATA*) {}

// ---- deformation lattice -------------------------------------------------------------

int32_t carCreateLattice(carCAR_DATA*) { return 1; }
int32_t carInitLattice(carCAR_DATA*) { return 1; }
void carUpdateLattice(carCAR_DATA*) {}
void carDestroyLattice(carCAR_DATA*) {}

// ---- antenna -------------------------------------------------------------------------

int32_t carAntennaInit(carCAR_DATA*) { return 1; }
void carAntennaFree(carCAR_DATA*) {}

// ---- chase camera --------------------------------------------------------------------

void carCameraInit(carCAR_DATA*) {}
void carCameraUpdate(carCAR_DATA*, float) {}
void carCameraApply(gmCAMERA*, carCAR_DATA*) {}

// ---- effects -------------------------------------------------------------------------

int32_t carRenderInitChar(carCAR_DATA*) { return 1; }
void carRenderShadow(carCAR_DATA*) {}
void carRender(gmCAMERA*, carCAR_DATA*) {}
void carSFXInitAll() {}
int32_t carSFXCreate(carCAR_DATA*) { return 1; }
void carSFXFree(carCAR_DATA*) {}
void carSFXFrame(carCAR_DATA*, float) {}
void carSFXClearDirt(carCAR_DATA*) {}

// ---- network -------------------------------------------------------------------------

void carNetRegister(carCAR_DATA*) {}
void carNetUnregister(carCAR_DATA*) {}
int32_t carNetPlayerAddress(vekPtrInt) { return -1; }
int32_t carNetSenderId(vekPtrInt) { return -1; }
void carNetReceiveState(carCAR_DATA*, vekPtrInt) {}
void carNetReceiveImpulse(carCAR_DATA*, vekPtrInt) {}
void carNetReceiveSync(carCAR_DATA*, vekPtrInt) {}
void carNetSendBestLap(carCAR_DATA*) {}

// ---- sounds --------------------------------------------------------------------------

void carSoundInit() {}
void carSoundTerm() {}
void carSoundBudget() {}
void carSoundFrame(carCAR_DATA*, uint32_t) {}
void carSoundDelete(carCAR_DATA*) {}
void carSoundSetTunnel(carCAR_DATA*) {}

// ---- race and world ------------------------------------------------------------------

int32_t raceGetCarInfo(scnINSTANCE*, int32_t* lap, float* lapTime) {
  if (lap) *lap = -1;
  if (lapTime) *lapTime = 0.0f;
  return 0;
}
void raceSetCarLap(scnINSTANCE*, int32_t) {}
float raceGetAvgSpeed(scnINSTANCE*) { return 0.0f; }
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
void gmrCockpitShowMessage(int32_t, float) {}
void gmrTimeToText(float, int32_t, char* text, int32_t size) {
  if (text && size > 0) text[0] = 0;
}
void gmrPostRaceText(int32_t, const char*, const char*) {}
