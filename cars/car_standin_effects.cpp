// Stand-ins of the cars' effects, deformation lattice and antenna: each
// answers as its part does when it has nothing to do, and the file goes when
// those parts land.
// Depends on the cars' records.
#include "cars/car_local.h"

// ---- public functions ------------------------------------------------------

// ---- effects -------------------------------------------------------------------------

void carSFXInitAll() {}
int32_t carSFXCreate(carCAR_DATA*) { return 1; }
void carSFXFree(carCAR_DATA*) {}
void carSFXFrame(carCAR_DATA*, float) {}
void carSFXClearDirt(carCAR_DATA*) {}

