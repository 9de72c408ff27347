// Stand-ins of what the physics step calls in car parts still to come (the
// path driver and recorder, the antenna, the network car, the steering roll,
// the water probe of the effects). Each
// answers as its part does when it has nothing to do; all are weak, so the
// part's own file replaces them at link time and this file goes when the
// last of them lands.
#include "cars/car_local.h"

__attribute__((weak)) void carRollStep(carCAR_DATA*, float) {}
__attribute__((weak)) void carPathDriver(carCAR_DATA*, float) {}
__attribute__((weak)) void carRecordFrame(carCAR_DATA*, float) {}
__attribute__((weak)) void carAntennaUpdate(carCAR_DATA*) {}
__attribute__((weak)) void carAntennaStep(carCAR_DATA*, float) {}
__attribute__((weak)) void carNetRemoteStep(carCAR_DATA*, float) {}
__attribute__((weak)) void carNetSend(carCAR_DATA*, float) {}
__attribute__((weak)) void carNetAgePartners(carCAR_DATA*, float) {}
__attribute__((weak)) int32_t carSFXGetWheelWater(carCAR_DATA*, int32_t, float* reach, r3dV* point, r3dV* normal,
                                                  float* surfaceHeight, float* depth) {
  if (reach) *reach = 0.0f;
  if (point) *point = r3dV{0, 0, 0};
  if (normal) *normal = r3dV{0, 1, 0};
  if (surfaceHeight) *surfaceHeight = 0.0f;
  if (depth) *depth = 0.0f;
  return 0;
}
