// Stand-ins of the cars' effects, deformation lattice and antenna: each
// answers as its part does when it has nothing to do, and the file goes when
// those parts land.
// Depends on the cars' records.
#include "cars/car_local.h"
#include "core/framework/vekcfg.h"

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

// The physics step's antenna.
__attribute__((weak)) void carAntennaUpdate(carCAR_DATA*) {}
__attribute__((weak)) void carAntennaStep(carCAR_DATA*, float) {}

// The manager's draw and its tuning reader, which the car draw and the
// wheel traces call: nothing drawn; the key read from the tuning store.
__attribute__((weak)) void carSFXDraw(carCAR_DATA*, gmCAMERA*) {}
__attribute__((weak)) float carSFXGetScaledParam(int32_t create, const char* section, const char* key,
                                                 int32_t defaultValue, float divisor) {
  if (create)
    if (vekCFGVALUE* v = vekCfgAddInt(VEKCFG_SESSION, section, key)) vekCfgSetDefault(v, defaultValue);
  int32_t raw = 0;
  if (divisor == 0.0f || !vekCfgGetInt(VEKCFG_SESSION, section, key, &raw)) return 0.0f;
  return static_cast<float>(static_cast<uint32_t>(raw)) / divisor;
}
