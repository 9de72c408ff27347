// Stand-ins of the cars' network synchronisation: no car is sent or
// received; the file goes when it lands.
// Depends on the cars' records.
#include "cars/car_local.h"

// ---- public functions ------------------------------------------------------

// ---- network -------------------------------------------------------------------------

void carNetRegister(carCAR_DATA*) {}
void carNetUnregister(carCAR_DATA*) {}
int32_t carNetPlayerAddress(const gmRaceNet_PLAYER*) { return -1; }
int32_t carNetSenderId(const gmnRECV_REC*) { return -1; }
void carNetReceiveState(carCAR_DATA*, const gmnRECV_REC*) {}
void carNetReceiveImpulse(carCAR_DATA*, const gmnRECV_REC*) {}
void carNetReceiveSync(carCAR_DATA*, const gmnRECV_REC*) {}
void carNetSendBestLap(carCAR_DATA*) {}

// Weak, so that tests can watch the control's impulses.
__attribute__((weak)) void carNetSendImpulse(scnINSTANCE*, carCAR_DATA*, const r3dV*, const r3dV*) {}

// The physics step's network car.
__attribute__((weak)) void carNetRemoteStep(carCAR_DATA*, float) {}
__attribute__((weak)) void carNetSend(carCAR_DATA*, float) {}
__attribute__((weak)) void carNetAgePartners(carCAR_DATA*, float) {}
