// Stand-ins of the cars' computer opponents' route and pace, and resets:
// each answers as its part does when it has nothing to do, and the file goes
// when those parts land. Weak where the cars' tests watch what set-up, control
// and the physics ask of them.
// Depends on the cars' records.
#include "cars/car_local.h"

// ---- public functions ------------------------------------------------------

// ---- reset zones ---------------------------------------------------------------------

// Weak: the physics and control tests watch who asks for a reset.
__attribute__((weak)) void carReset(carCAR_DATA*, int32_t) {}
void carBindShortcutVolumes(carCAR_DATA*) {}

// ---- race set-up and control ----------------------------------------------------

// Weak, so that tests can watch what set-up and control ask of them.
// Resets and recovery.
__attribute__((weak)) void carResetChecks(carCAR_DATA*, float) {}
__attribute__((weak)) void carAIRecoveryChecks(carCAR_DATA*, float) {}
__attribute__((weak)) void carFlipUpright(carCAR_DATA*) {}

// The physics step's steering roll.
__attribute__((weak)) void carRollStep(carCAR_DATA*, float) {}
