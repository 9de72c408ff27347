// Stand-ins of the car sounds: no car is heard; the file goes when they land.
// Depends on the cars' records.
#include "cars/car_local.h"

// ---- public functions ------------------------------------------------------

// ---- sounds --------------------------------------------------------------------------

void carSoundInit() {}
void carSoundTerm() {}
void carSoundBudget() {}
void carSoundFrame(carCAR_DATA*, uint32_t) {}
void carSoundDelete(carCAR_DATA*) {}
void carSoundSetTunnel(carCAR_DATA*) {}
