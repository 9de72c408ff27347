// Stand-ins of what the cars call in modules not built yet, grouped by area;
// each answers as its module does when it has nothing to do, and goes when
// its module lands. The physics ones are weak so that the physics files
// replace them at link time.
#include "cars/car_local.h"

#include <cstring>

// ---- physics (go when the physics files land) ----------------------------------

__attribute__((weak)) void carStep(float) {}
__attribute__((weak)) void carGetState(const carCAR_DATA*, carSTATE_VEC* state) {
  std::memset(state, 0, sizeof *state);
}
__attribute__((weak)) void carSetState(carCAR_DATA*, const carSTATE_VEC*) {}
__attribute__((weak)) void carGetCollisionSpheres(carCAR_DATA*, int32_t* count, carCOLL_SPHERE*) { *count = 0; }
