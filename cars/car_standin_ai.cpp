// Stand-ins of the cars' computer opponents, ghosts, path files and shortcuts:
// each answers as its part does when it has nothing to do, and the file goes
// when those parts land. Weak where the cars' tests watch what set-up, control
// and the physics ask of them.
// Depends on the cars' records.
#include "cars/car_local.h"

#include <cstring>

// ---- public functions ------------------------------------------------------

// ---- paths ---------------------------------------------------------------------------

float carPathLastTime(const carPATH*) { return 0.0f; }
void carPathCopy(carPATH*, const carPATH*, int32_t) {}

// ---- shortcut volumes ---------------------------------------------------------------

void carBindShortcutVolumes(carCAR_DATA*) {}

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
// AI route.
__attribute__((weak)) int32_t carAIPathStartIndex(const carCAR_DATA*) { return 0; }
__attribute__((weak)) void carAIOffPathStep(carCAR_DATA*, carPATH*, float) {}
__attribute__((weak)) void carAILeavePath(carCAR_DATA*) {}

// The physics step's path driver and ghost recorder.
__attribute__((weak)) void carPathDriver(carCAR_DATA*, float) {}
__attribute__((weak)) void carRecordFrame(carCAR_DATA*, float) {}
