// Internals of the cars module: calls between its files, the physics entry
// points the class and the set-up call, and the stand-ins of the modules the
// cars use that are not built yet. Nothing outside cars/ includes it.
#pragma once

#include "cars/car.h"

#include <cstdint>

// ---- messages ----------------------------------------------------------------

constexpr uint32_t CAR_MSG_RACE_START = 601;
constexpr uint32_t CAR_MSG_LAP_DONE = 602;  // parameter: the car's scene object
constexpr uint32_t CAR_MSG_RACE_RESTART = 638;
constexpr uint32_t CAR_MSG_NET_LEFT = 1005;  // parameter: the player's lobby record
constexpr uint32_t CAR_MSG_NET_STATE = 1009;
constexpr uint32_t CAR_MSG_NET_IMPULSE = 1010;
constexpr uint32_t CAR_MSG_NET_BESTLAP = 1017;

// ---- class ---------------------------------------------------------------------

int32_t _carClassInit();
void _carClassTerm();
int32_t _carCreate(scnINSTANCE* object, const carCREATE* create);
void _carDestroy(scnINSTANCE* object);
int32_t _carInitInstance(carCAR_DATA* car);
void _carTermInstance(carCAR_DATA* car);
int32_t _carIsNetworkRace();  // game modes 7 and 8

// One action of the player's action map: its code 0..9, state bits and amount.
struct carACTION {
  int32_t code;
  int32_t state;  // bit 0 held, bit 1 analog, bits 2 and 3 the source bits
  float amount;
};
carCONTROL carControlFromAction(int32_t state, float amount);

// ---- upgrades --------------------------------------------------------------------

// The levels on the three detail levels, then on the car itself.
int32_t carSetupAllUpgrades(carCAR_DATA* car, int32_t resonator, int32_t booster, int32_t tire, int32_t skin);

// ---- physics (implemented by the physics files) ------------------------------------

// Steps every ready car by the frame time.
void carStep(float frameTime);
void carGetState(const carCAR_DATA* car, carSTATE_VEC* state);
void carSetState(carCAR_DATA* car, const carSTATE_VEC* state);
// The wheel spheres, then the body spheres, world space; count out.
void carGetCollisionSpheres(carCAR_DATA* car, int32_t* count, carCOLL_SPHERE* spheres);

// ---- stand-ins of modules not built yet (car_standin.cpp) ----------------------------
// -- race set-up of a car
int32_t carRaceSetup(carCAR_DATA* car, const carCREATE* create);
int32_t carInitPhysics(carCAR_DATA* car);
void carFreeBuffers(carCAR_DATA* car);
// -- input: the actions present in a player's map after an update; count
int32_t carInputActions(int32_t player, vekPtrInt deviceValues, carACTION* out, int32_t max);
// -- paths
float carPathLastTime(const carPATH* path);
void carPathCopy(carPATH* to, const carPATH* from, int32_t count);
// -- reset zones and the lap restart of the player control
void carReset(carCAR_DATA* car, int32_t gate);
void carRestartLap(carCAR_DATA* car);
void carBindShortcutVolumes(carCAR_DATA* car);
// -- deformation lattice
int32_t carCreateLattice(carCAR_DATA* car);
int32_t carInitLattice(carCAR_DATA* car);
void carUpdateLattice(carCAR_DATA* car);
void carDestroyLattice(carCAR_DATA* car);
// -- antenna
int32_t carAntennaInit(carCAR_DATA* car);
void carAntennaFree(carCAR_DATA* car);
// -- chase camera
void carCameraInit(carCAR_DATA* car);
void carCameraUpdate(carCAR_DATA* car, float frameTime);
void carCameraApply(gmCAMERA* camera, carCAR_DATA* car);
// -- render extras and effects
int32_t carRenderInitChar(carCAR_DATA* car);
void carRenderShadow(carCAR_DATA* car);
void carRender(gmCAMERA* camera, carCAR_DATA* car);
void carSFXInitAll();
int32_t carSFXCreate(carCAR_DATA* car);
void carSFXFree(carCAR_DATA* car);
void carSFXFrame(carCAR_DATA* car, float frameTime);
void carSFXClearDirt(carCAR_DATA* car);
// -- network
void carNetRegister(carCAR_DATA* car);
void carNetUnregister(carCAR_DATA* car);
int32_t carNetPlayerAddress(vekPtrInt lobbyRecord);
int32_t carNetSenderId(vekPtrInt message);
void carNetReceiveState(carCAR_DATA* car, vekPtrInt message);
void carNetReceiveImpulse(carCAR_DATA* car, vekPtrInt message);
void carNetReceiveSync(carCAR_DATA* car, vekPtrInt message);
void carNetSendBestLap(carCAR_DATA* car);
// -- sounds
void carSoundInit();
void carSoundTerm();
void carSoundBudget();
void carSoundFrame(carCAR_DATA* car, uint32_t message);
void carSoundDelete(carCAR_DATA* car);
void carSoundSetTunnel(carCAR_DATA* car);
// -- race and world
int32_t raceGetCarInfo(scnINSTANCE* car, int32_t* lap, float* lapTime);
void raceSetCarLap(scnINSTANCE* car, int32_t lap);
float raceGetAvgSpeed(scnINSTANCE* car);
void ocolFrame(float frameTime);
void bmngStopBurst(void* emitter);
// -- interface
int32_t gmrFindSkinTextures(int32_t type, int32_t skin, txmTEXTURE** first, txmTEXTURE** second);
void gmrCockpitShowMessage(int32_t message, float seconds);
void gmrTimeToText(float seconds, int32_t style, char* text, int32_t size);
void gmrPostRaceText(int32_t textId, const char* name, const char* text);
