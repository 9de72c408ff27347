// Internals of the cars module: calls between its files, the stand-ins of the
// modules the cars use but that are not built yet, and the physics entry
// points the class and the set-up call. Nothing outside cars/ includes it.
#pragma once

#include "cars/car.h"

#include <cstdint>

struct scrpSCRIPT;

// ---- class ---------------------------------------------------------------------

int32_t _carClassInit();
void _carClassTerm();
int32_t _carCreate(scnINSTANCE* object, const carCREATE* create);
void _carDestroy(scnINSTANCE* object);
int32_t _carInitInstance(carCAR_DATA* car);
void _carTermInstance(carCAR_DATA* car);
// The game object of a car address (its user data), or null.
scnINSTANCE* _carObjectOf(gmpADDRESS* address);

// ---- tuning ----------------------------------------------------------------------

// Sections and keys the tuning reads, one list for the reader and the data
// contract: "%d" in a section name is the car type plus one.
struct carTUNING_KEY {
  const char* section;
  const char* key;
  int32_t isFloat;  // float keys must be stored as floats
};
// Every store-3 key the tuning reads, with the per-type sections expanded.
int32_t _carTuningKeys(const carTUNING_KEY** keys);
// Per-type curve names and the scripts the tuning takes.
const char* _carEngineCurveName(int32_t type);
const char* _carRestrictCurveName(int32_t type);
const char* _carUpgradeArrayName(int32_t type);

// ---- physics (implemented by the physics files) ------------------------------------

// Steps every ready car by the frame time.
void carStep(float frameTime);
void carGetState(const carCAR_DATA* car, carSTATE_VEC* state);
void carSetState(carCAR_DATA* car, const carSTATE_VEC* state);
// The wheel spheres, then the body spheres, world space; count out.
void carGetCollisionSpheres(carCAR_DATA* car, int32_t* count, carCOLL_SPHERE* spheres);

// ---- race set-up (stand-in until its module lands) ---------------------------------

int32_t carRaceSetup(carCAR_DATA* car, const carCREATE* create);
int32_t carInitPhysics(carCAR_DATA* car);
void carFreeBuffers(carCAR_DATA* car);

// ---- stand-ins of modules the cars call ----------------------------------------------

void carSoundInit();
void carSoundTerm();
void carSoundBudget();
void carSoundFrame(carCAR_DATA* car, uint32_t message);
void carSoundDelete(carCAR_DATA* car);
void carSoundSetTunnel(carCAR_DATA* car);
void carSFXInitAll();
int32_t carSFXCreate(carCAR_DATA* car);
void carSFXFree(carCAR_DATA* car);
void carSFXFrame(carCAR_DATA* car, float frameTime);
int32_t carAntennaInit(carCAR_DATA* car);
void carAntennaFree(carCAR_DATA* car);
int32_t carRenderInitChar(carCAR_DATA* car);
void carRenderShadow(carCAR_DATA* car);
void carRender(gmCAMERA* camera, carCAR_DATA* car);
void carCameraInit(carCAR_DATA* car);
void carCameraUpdate(carCAR_DATA* car, float frameTime);
void carCameraApply(gmCAMERA* camera, carCAR_DATA* car);
void carNetRegister(carCAR_DATA* car);
void carNetUnregister(carCAR_DATA* car);
void carNetReceiveState(carCAR_DATA* car, vekPtrInt param);
void carNetReceiveImpulse(carCAR_DATA* car, vekPtrInt param);
void carNetReceiveSync(carCAR_DATA* car, vekPtrInt param);
void carNetSendBestLap(carCAR_DATA* car);
void carReset(carCAR_DATA* car, int32_t gate);
void carRestartLap(carCAR_DATA* car);
int32_t carCreateLattice(carCAR_DATA* car);
int32_t carInitLattice(carCAR_DATA* car);
void carUpdateLattice(carCAR_DATA* car);
void carDestroyLattice(carCAR_DATA* car);
int32_t raceGetCarInfo(scnINSTANCE* car, int32_t* lap, float* lapTime);
float raceGetAvgSpeed(scnINSTANCE* car);
void ocolFrame(float frameTime);
void bmngStopBurst(void* emitter);
int32_t gmRaceFlags();
int32_t gmGetGameMode();
int32_t gmrFindSkinTextures(int32_t type, int32_t skin, txmTEXTURE** first, txmTEXTURE** second);
void raceReplaceTexture(scnINSTANCE* object, const char* prefix, txmTEXTURE* texture);
