// The cars' physics face: what the drive rigs and benchmarks run the
// physics through (the world it reads, a car's physical start, its state
// vector and a step over a list) and what the world-object collisions do
// with a car (its spheres, push-outs, mass, contacts, impulses, holds and
// world timers). The physics must repeat bit for bit on every run.
// Depends on the car's record (cars/car_record.h) and the engine's scene and
// collision records.
// Errors: calls answer 1/0; null hooks of the world answer 0.
// Ownership: the world record is the caller's; the module keeps a copy.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "cars/car_record.h"

struct scnINSTANCE;
struct scnSCENE;

// ---- the physics core ------------------------------------------------------------
// What the drive rigs and benchmarks run the physics through: the world it
// reads, a car's physical start, its state vector and a step over a list.

// What the physics reads of the loaded map: its scene (collision and line of
// sight), the surface kind of a touched face (0..9, 0 none), which the world
// code above the cars knows, the car of local player 0 (rated when it rams
// another car), and the water surface under or over a point (1 found, its
// normal, height and the point's height above it). A null scene touches
// nothing; null hooks answer 0, no car and no water.
struct carPHYS_WORLD {
  scnSCENE* scene;
  int32_t (*surfaceKind)(const cdtRESULT* hit);
  carCAR_DATA* (*playerCar)();
  int32_t (*waterHeight)(const r3dV* point, r3dV* normal, float* surface, float* depth);
  int32_t (*levelHasWater)();  // dust dirties a car faster on a level with water
};
void carSetPhysWorld(const carPHYS_WORLD* world);
const carPHYS_WORLD* carGetPhysWorld();

// A car's physics from its tuning and start placement (race set-up).
int32_t carInitPhysics(carCAR_DATA* car);
void carGetState(const carCAR_DATA* car, carSTATE_VEC* state);
void carSetState(carCAR_DATA* car, const carSTATE_VEC* state);
// Steps a list of car records (the ready cars, in list order) by the frame time.
void carStepCars(carCAR_DATA** cars, int32_t count, float frameTime);

// ---- for the world-object collisions ----

// The car record's world timers (worldContactTimers, seconds the car step
// advances; the world compares and restarts them).
constexpr int32_t CAR_WT_CAR_CONTACT = 0;
constexpr int32_t CAR_WT_STONE_BONUS = 1;
constexpr int32_t CAR_WT_PEOPLE_BONUS = 2;
constexpr int32_t CAR_WT_DOG_BONUS = 3;
constexpr int32_t CAR_WT_DOG_MESSAGE = 4;
constexpr int32_t CAR_WT_ROADCAR_MESSAGE = 5;

// The car's collision spheres: the wheel spheres, then the body spheres,
// world space (at most 20).
void carGetCollisionSpheres(carCAR_DATA* car, int32_t* count, carCOLL_SPHERE* spheres);
// Pushes the contacts apart: mode 0 one-sided (a body against an obstacle),
// 1 two-sided; 1 when every contact separates.
int32_t carPushOutContacts(int32_t count, carCONTACT* contacts, int32_t mode);
// Mass (1 below 1e-6) spread over the model's box in the car's own frame.
void carSetMassProperties(carCAR_DATA* car, float mass);
// The time since the car's last body contact back to 0.
void carMarkContact(carCAR_DATA* car);
// Opens the window over which the car step measures the car's reaction to
// a ram by local player 0 (the player's boost reward).
void carOpenHitWindow(carCAR_DATA* car, float seconds);
void carApplyPushImpulse(carCAR_DATA* car, const r3dV* from, float horizontalImpulse, float verticalImpulse);
// The same push by `pusher` (the object that pushed, named to the car's
// owner, which takes it only from an object near its car) sent to the
// car's owner; the local copy stays as it was.
void carApplyPushImpulseNet(carCAR_DATA* car, scnINSTANCE* pusher, const r3dV* from, float horizontalImpulse,
                            float verticalImpulse);
// An inhabitant holds the car (its physics wait), places it by a matrix each
// frame, and lets it go with a velocity (null: as it is).
void carHoldStart(carCAR_DATA* car);
void carHoldPlace(carCAR_DATA* car, const r3dM* matrix);
void carHoldRelease(carCAR_DATA* car, const r3dV* velocity);
// 1 for the car of local player 0 or 1.
int32_t carIsLocalPlayer(const carCAR_DATA* car);
