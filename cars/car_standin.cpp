// Stand-ins of what the cars call in modules not built yet, grouped by area;
// each answers as its module does when it has nothing to do, and goes when
// its module lands. The physics ones are weak so that the physics files
// replace them at link time.
#include "cars/car_local.h"

#include "engine/scn/scn.h"
#include "engine/txm/txm.h"

#include <cstdio>
#include <cstring>

// ---- paths ---------------------------------------------------------------------------

float carPathLastTime(const carPATH*) { return 0.0f; }
void carPathCopy(carPATH*, const carPATH*, int32_t) {}

// ---- reset zones ---------------------------------------------------------------------

// Weak: the physics and control tests watch who asks for a reset.
__attribute__((weak)) void carReset(carCAR_DATA*, int32_t) {}
void carBindShortcutVolumes(carCAR_DATA*) {}

// ---- deformation lattice -------------------------------------------------------------

int32_t carCreateLattice(carCAR_DATA*) { return 1; }
int32_t carInitLattice(carCAR_DATA*) { return 1; }
void carUpdateLattice(carCAR_DATA*) {}
void carDestroyLattice(carCAR_DATA*) {}

// ---- antenna -------------------------------------------------------------------------

int32_t carAntennaInit(carCAR_DATA*) { return 1; }
void carAntennaFree(carCAR_DATA*) {}

// ---- water ---------------------------------------------------------------------------

__attribute__((weak)) int32_t objIsUnderWater(const r3dV*, float* depth) {
  if (depth) *depth = 0.0f;
  return 0;
}

// ---- effects -------------------------------------------------------------------------

void carSFXInitAll() {}
int32_t carSFXCreate(carCAR_DATA*) { return 1; }
void carSFXFree(carCAR_DATA*) {}
void carSFXFrame(carCAR_DATA*, float) {}
void carSFXClearDirt(carCAR_DATA*) {}

// ---- network -------------------------------------------------------------------------

void carNetRegister(carCAR_DATA*) {}
void carNetUnregister(carCAR_DATA*) {}
int32_t carNetPlayerAddress(const gmRaceNet_PLAYER*) { return -1; }
int32_t carNetSenderId(const gmnRECV_REC*) { return -1; }
void carNetReceiveState(carCAR_DATA*, const gmnRECV_REC*) {}
void carNetReceiveImpulse(carCAR_DATA*, const gmnRECV_REC*) {}
void carNetReceiveSync(carCAR_DATA*, const gmnRECV_REC*) {}
void carNetSendBestLap(carCAR_DATA*) {}

// ---- sounds --------------------------------------------------------------------------

void carSoundInit() {}
void carSoundTerm() {}
void carSoundBudget() {}
void carSoundFrame(carCAR_DATA*, uint32_t) {}
void carSoundDelete(carCAR_DATA*) {}
void carSoundSetTunnel(carCAR_DATA*) {}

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

// ---- race set-up and control ----------------------------------------------------

// Weak, so that tests can watch what set-up and control ask of them.
// Paths: without the path files no path loads, none is made, nothing is
// saved; a sample of an empty path is the zero state.
__attribute__((weak)) int32_t carPathLoad(carCAR_DATA*, carPATH*, const char*) { return 0; }
__attribute__((weak)) int32_t carPathSave(const carPATH*, const char*) { return 0; }
__attribute__((weak)) int32_t carCreatePath(carCAR_DATA*, carPATH*) { return 0; }
__attribute__((weak)) void carPathFree(carPATH*) {}
__attribute__((weak)) int32_t carPathResizeSamples(carPATH*, int32_t) { return 0; }
__attribute__((weak)) int32_t carPathResizeCrush(carPATH*, int32_t) { return 0; }
__attribute__((weak)) float carPathSampleTime(const carPATH*, int32_t) { return 0.0f; }
__attribute__((weak)) void carPathSampleState(const carPATH*, int32_t, carSTATE_VEC* state) {
  std::memset(state, 0, sizeof *state);
}
__attribute__((weak)) void carPathDrive(carCAR_DATA*, carPATH*, float) {}
// AI route, resets and recovery, network impulses and the race selection's
// AI level (normal).
__attribute__((weak)) int32_t carAIPathStartIndex(const carCAR_DATA*) { return 0; }
__attribute__((weak)) void carAIOffPathStep(carCAR_DATA*, carPATH*, float) {}
__attribute__((weak)) void carAILeavePath(carCAR_DATA*) {}
__attribute__((weak)) void carResetChecks(carCAR_DATA*, float) {}
__attribute__((weak)) void carFlipUpright(carCAR_DATA*) {}
__attribute__((weak)) void carNetSendImpulse(scnINSTANCE*, carCAR_DATA*, const r3dV*, const r3dV*) {}
__attribute__((weak)) int32_t gmZeroMoveCamera(r3dM*, vekPtrInt, int32_t) { return 0; }
