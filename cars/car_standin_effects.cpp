// Stand-ins of the cars' deformation lattice and antenna: each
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

// The physics step's antenna.
__attribute__((weak)) void carAntennaUpdate(carCAR_DATA*) {}
__attribute__((weak)) void carAntennaStep(carCAR_DATA*, float) {}
