// Stand-ins of the cars' effects, deformation lattice and antenna: each
// answers as its part does when it has nothing to do, and the file goes when
// those parts land.
// Depends on the cars' records.
#include "cars/car_local.h"

// ---- public functions ------------------------------------------------------

// ---- deformation lattice -------------------------------------------------------------

int32_t carCreateLattice(carCAR_DATA*) { return 1; }
int32_t carInitLattice(carCAR_DATA*) { return 1; }
void carUpdateLattice(carCAR_DATA*) {}
void carDestroyLattice(carCAR_DATA*) {}

// ---- antenna -------------------------------------------------------------------------

int32_t carAntennaInit(carCAR_DATA*) { return 1; }
void carAntennaFree(carCAR_DATA*) {}

// ---- effects -------------------------------------------------------------------------

int32_t carSFXInitAll() { return 1; }
int32_t carSFXCreate(carCAR_DATA*) { return 1; }
void carSFXFree(carCAR_DATA*) {}
void carSFXFrame(carCAR_DATA*, float) {}
void carSFXClearDirt(carCAR_DATA*) {}

// ---- wheel traces and the dirt layer of the draw ----------------------------------------

int32_t carTraceCreate(carCAR_DATA*) { return 1; }
int32_t carTraceStep(carCAR_DATA*, float) { return 1; }
void carTraceDraw(carCAR_DATA*, gmCAMERA*) {}
void carTraceFree(carCAR_DATA*) {}
void carRenderBlendDirt(carCAR_DATA*, txmTEXTURE*, txmTEXTURE*, txmTEXTURE*, txmTEXTURE*, txmTEXTURE*, txmTEXTURE*,
                        float) {}

// The physics step's antenna.
__attribute__((weak)) void carAntennaUpdate(carCAR_DATA*) {}
__attribute__((weak)) void carAntennaStep(carCAR_DATA*, float) {}
