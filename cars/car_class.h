// The cars' class: the handlers of '$CAR' and the placeholder 'CARD', the
// cars of the race (lists, detail levels, resets, bullet hits, the AI
// emulation's checks, the time trial's restart), the state queries and what
// the referee and the world ask of a car.
// Depends on the car's record (cars/car_record.h) and the message framework.
// Errors: calls answer 1/0 and log the reason; queries of a null car answer 0.
// Ownership: the class owns the car records it creates.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "cars/car_record.h"
#include "core/messages/gmp.h"

struct modOBJECT;
struct scnINSTANCE;

// ---- class handlers ----------------------------------------------------------

int32_t carClassProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
int32_t carDummyProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
// Puts both handlers into the game's class table (before the classes register).
void carInstallClasses();

// ---- cars of the race ------------------------------------------------------------

// The car record of a scene object: its user data when the object is a '$CAR'.
carCAR_DATA* carOf(scnINSTANCE* object);
// All '$CAR' objects in address order; count 0 unless every listed car is ready.
void carGetReadyCars(int32_t* count, scnINSTANCE** cars);
// The same with the readiness check only when check is 1.
void carListCars(int32_t* count, scnINSTANCE** cars, int32_t check);
void carUpdateLOD(carCAR_DATA* car, int32_t cameraIndex);
// −1 the own model, 0..2 the LOD instances.
int32_t carChooseLOD(const r3dV* cameraPos, const carCAR_DATA* car);
// The car put back on a checkpoint gate (-1: the last one it passed).
void carReset(carCAR_DATA* car, int32_t gate);
// The map's reset zones: the volumes named "car_reset..." of the level
// model and their filter times, collected at the map's start (1) and
// forgotten at its end.
int32_t carResetInitZones(modOBJECT* staticModel);
void carResetTermZones();
// A shot from `from` toward `to`: 1 when it hits the car (the shot's start
// in *hit); never while the developer switch is on.
int32_t carBulletHitTest(carCAR_DATA* car, const r3dV* from, const r3dV* to, r3dV* hit);
// The car's reaction to a hit from `from`: counted, pushed away, reset two
// seconds after the first hit.
void carBulletHit(carCAR_DATA* car, const r3dV* from);
// The AI emulation's checks of the cars, registered under an address for a
// race and removed again.
void carAIEmuRegister(gmpADDRESS* address);
void carAIEmuUnregister(gmpADDRESS* address);
// In a time trial (the ghost modes) the run starts again: the race table
// built anew, the car back at its start, the ghosts at the start of their
// paths. Nothing otherwise, or for null.
void carRestartTimeTrial(carCAR_DATA* car);

// ---- queries ----------------------------------------------------------------------

float carGetSpeed(scnINSTANCE* car, r3dV* velocity);
float carGetRaceSpeed(scnINSTANCE* car);
float carGetTopSpeedRating(scnINSTANCE* car);
float carGetBoostRating(scnINSTANCE* car);
float carGetDistance(scnINSTANCE* car);
float carGetRaceValue(scnINSTANCE* car);
// The "Player" object a 'CARD' object found at GMP_INIT, or null.
scnINSTANCE* carDummyPlayer(scnINSTANCE* dummy);
// The antenna: its links' world positions base first (at most max; 0
// without an antenna), and the sound channel of its scrape (an
// snmCHANNEL; null without the antenna model or its channel).
int32_t carGetAntennaLinks(scnINSTANCE* car, r3dV* out, int32_t max);
void* carGetAntennaChannel(scnINSTANCE* car);

// ---- for the referee ----

// Adds boost energy up to what the car's booster holds.
void carAddBoost(carCAR_DATA* car, float amount);

// ---- for the world ----

// An opponent knocked off its path (pushes, resets, world objects): physics
// drives it back; the start index of its search taken when given (may be
// null). For other cars it only marks the record.
void carAILeavePath(carCAR_DATA* car, const int32_t* startIndex);
// The same knocked off where it is: the search for the way back starts at
// its followed path's current index (none without a path).
void carAILeaveFollowedPath(carCAR_DATA* car);
// 1 when a viewport camera holds the car within the distance and the angle
// (degrees) of its view axis; a network remote car is always seen.
int32_t carIsSeenByCamera(const carCAR_DATA* car, float distance, float angle);
