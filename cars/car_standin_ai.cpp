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
// The AI speed coefficient: the recorded pace.
__attribute__((weak)) float carAICoeff(carCAR_DATA*) { return 1.0f; }
// AI route, resets and recovery, network impulses and the race selection's
// AI level (normal).
__attribute__((weak)) int32_t carAIPathStartIndex(const carCAR_DATA*) { return 0; }
__attribute__((weak)) void carAIOffPathStep(carCAR_DATA*, carPATH*, float) {}
__attribute__((weak)) void carAILeavePath(carCAR_DATA*) {}
__attribute__((weak)) void carResetChecks(carCAR_DATA*, float) {}
__attribute__((weak)) void carFlipUpright(carCAR_DATA*) {}

// The physics step's steering roll.
__attribute__((weak)) void carRollStep(carCAR_DATA*, float) {}
