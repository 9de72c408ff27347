// The cars' effects: the per-car effects record (water contacts, dirt, the
// effect blocks), the manager that makes, steps and draws them, the scaled
// integer reader of the effect tuning, and the particle effects of the cars
// (dust behind the wheels, exhaust smoke) with the emission they share.
// Depends on the car records (cars/car.h) and the particle system; inside
// the cars module only (car_local.h includes it).
// Errors: creators answer 1/0 and a failing effect is left out; queries of a
// car without effects answer the dry, clean values.
// Ownership: the car owns its record and the blocks in it; emitters belong to
// the particle system and end with the car's scene object.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "cars/car.h"
#include "engine/part/part.h"

struct gmCAMERA;
struct partEMITTER;
struct partPARTICLE;
struct txmTEXTURE;

// ---- types ---------------------------------------------------------------------

// Contact entries: the wheels 0 .. n-1, then the body (n) and the band of the
// body's lower half (n + 1).
constexpr int32_t CAR_SFX_MAX_WHEELS = 6;
constexpr int32_t CAR_SFX_CONTACTS = CAR_SFX_MAX_WHEELS + 2;

// The water under one entry's point, as the last update found it.
struct carSFX_WATER_CONTACT {
  int32_t inWater;      // 0 or 1
  float depth;          // point height above the water surface
  float surfaceHeight;  // world height of that surface
  r3dV point;           // world
  r3dV normal;          // of the water at the hit
  float reach;
};

struct carSFX_BODY {
  r3dV bodyOffset;   // body box centre minus the car position, at creation
  float bodyHeight;  // of that box
  carSFX_WATER_CONTACT contacts[CAR_SFX_CONTACTS];
};
static_assert(sizeof(carSFX_BODY) == 336);

// The amount of dirt on a car: 0 clean .. CAR_DIRT_MAX fully dirty.
constexpr float CAR_DIRT_MAX = 3000.0f;

struct carTRACES;  // the wheel traces' strips (car_trace.cpp)
struct carWTRACE;  // the water trace and the wake (car_wake.cpp)
struct carWAKE;

struct carSFX {
  carTRACES* traces;      // null: no wheel traces
  carWTRACE* waterTrace;  // null: no water trace
  carWAKE* wake;          // null: no wake
  carSFX_BODY* body;      // null: no water contacts or light level
  float dirt;             // 0 .. CAR_DIRT_MAX
};

// The dirt textures of one car model: level 0 the clean car, higher dirtier;
// B is the second skin's texture (null where the model has none).
constexpr int32_t CAR_DIRT_LEVELS = 10;
struct carSFX_DIRT_SET {
  int32_t count;  // 0 .. CAR_DIRT_LEVELS
  txmTEXTURE* a[CAR_DIRT_LEVELS];
  txmTEXTURE* b[CAR_DIRT_LEVELS];
};

// The dirt pair the manager hands to the draw: levels i and i + 1 of A and B
// (null past the model's count) and how far toward i + 1 (0..1).
struct carDIRT_CHOICE {
  int32_t level;
  float blend;
};

// The names the effects read (the data's contract): the user-settings
// switches, the tuning sections and the curves.
#define CAR_SFX_VIDEO "VIDEO"
#define CAR_SFX_DIRT_SWITCH "Video_DirtCarEff"
#define CAR_SFX_LIGHT_SECTION "car_lmshd"
#define CAR_SFX_LIGHT_CURVE "light_car"
#define CAR_DIRT_CLEAN_TEXTURE "car_dirted_hw0"

// ---- the manager (car_sfx.cpp) ---------------------------------------------------

// The dirt textures of the three models and the light settings, once per
// class start: 1, or 0 when a model's first dirt texture is missing.
int32_t carSFXInitAll();
void carSFXReadCFG(int32_t create);
// The car's effects at its GMP_INIT: 1, 0 when it gets none.
int32_t carSFXCreate(carCAR_DATA* car);
void carSFXFree(carCAR_DATA* car);
// Water contacts, light level, traces, dirt: once a frame (GM_CAR_EFFECTS).
void carSFXFrame(carCAR_DATA* car, float dt);
// The drawn effects for one viewport camera (from the car draw).
void carSFXDraw(carCAR_DATA* car, gmCAMERA* camera);
// The car clean again (its race restart).
void carSFXClearDirt(carCAR_DATA* car);
// The water of a contact entry as the last frame found it; every out may be
// null. A car without effects answers dry: reach 0, point 0, normal up.
int32_t carSFXGetWheelWater(carCAR_DATA* car, int32_t entry, float* reach, r3dV* point, r3dV* normal,
                            float* surfaceHeight, float* depth);
// Where carSFXGetWheelWater answers from: a physics test puts in water of its
// own; null puts the contacts back.
using carSFX_WHEEL_WATER = int32_t (*)(carCAR_DATA* car, int32_t entry, float* reach, r3dV* point, r3dV* normal,
                                       float* surfaceHeight, float* depth);
void carSFXSetWheelWater(carSFX_WHEEL_WATER probe);
// An integer key of the tuning store read as unsigned over the divisor; with
// create the key is made holding `defaultValue` when nothing was loaded.
// A missing key, or a divisor of 0, reads 0.
float carSFXGetScaledParam(int32_t create, const char* section, const char* key, int32_t defaultValue,
                           float divisor);
// The developer's "dt0".."dt5" (that dirt level) and "dtx" (the car's own).
void carSFXDirtKeyCB(const char* typed);
// The dirt amount and level of a model's table: the pair to blend.
carDIRT_CHOICE carSFXChooseDirt(float dirt, int32_t count, int32_t forced, int32_t forcedLevel);
// The dirt table of a model 0..2 (null outside).
const carSFX_DIRT_SET* carSFXGetDirtSet(int32_t model);
// The light level's step toward a target: rate per second and dead band.
float carSFXLightStep(float level, float target, float rate, float deadBand, float dt);

// ---- particle effects ---------------------------------------------------------------

// The kind of the cars' own modifiers and initialisers on their emitters.
constexpr int32_t CAR_SFX_PART_KIND = 1001;
#define CAR_DUST_RATE_CURVE "dust_int"
#define CAR_DUST_SPEED_CURVE "dust_speed"
#define CAR_EXHAUST_CURVE "eg_int"
#define CAR_SFX_DUST_TEXTURE "dust"  // the dust's and the smoke's particles

// 0..1 from the effects' generator: the particles a view culls die, so how
// many draws the effects take depends on the view, which must not move the
// race's sequence.
float carSFXRandom();
// A new particle's twist: angle 0..180 degrees, rate +-speed (the rate is
// kept in the particle's extra bytes: emitters made with a float of them).
void carSFXNewTwist(partPARTICLE* p, float speed);
// One step of a smoke or dust particle: culled last frame (but in split
// screen) it dies; else it twists, moves, slows sideways by `keep` per second
// and falls by gravityY. The particle system's update answer.
int carSFXParticleStep(partPARTICLE* p, float dt, float keep, float gravityY);
// True when the particle was culled by the renderer last frame (but in split
// screen): it is then made to die at its next ageing.
bool carSFXParticleCulled(partPARTICLE* p);
// The head of a car emitter's modifier callback, over the emitter's car
// `*object`: on the car's going it forgets the car and ends the emission
// (*answer 0); other messages than the step answer 1. The car to step, or
// null (its rate then 0) when there is nothing to step.
carCAR_DATA* carSFXEmitterCar(int32_t code, partEMITTER* e, void* arg, scnINSTANCE** object, int32_t* answer);

// Dust (car_dust.cpp) and exhaust (car_exhaust.cpp).

int32_t carDustCreate(carCAR_DATA* car, int32_t fullQuality, int32_t wheel);
// The tuning sections of the dusty surfaces, the default first.
const char* const* carDustSections(int32_t* count);
int32_t carExhaustCreate(carCAR_DATA* car, int32_t fullQuality);
// The emitters themselves, whatever the "Video" switches say; null when the
// particle system refused one.
partEMITTER* carDustMake(carCAR_DATA* car, int32_t fullQuality, int32_t wheel);
partEMITTER* carExhaustMake(carCAR_DATA* car, int32_t fullQuality);
// Emission by the emitter's rate, all at its position: 1, 0 when a slot was
// missing. Shared by the exhaust, the spray and world effects.
int carSFXEmitByRate(partEMITTER* emitter, float dt);
// A car effect's emitter from its descriptor: null, its owner block freed,
// when the particle system refuses it.
partEMITTER* carSFXCreateEmitter(partEMITTER* descriptor, int32_t pool, int32_t extraBytes);
// The effect's own initialiser and modifier (kind CAR_SFX_PART_KIND), after
// the initialisers of the particle system's it starts particles with.
void carSFXAddCallbacks(partEMITTER* e, partMODCB init, partMODCB modifier);

// ---- the other effects, each in its own file -------------------------------------

// Wheel traces (car_trace.cpp).
int32_t carTraceCreate(carCAR_DATA* car);
int32_t carTraceStep(carCAR_DATA* car, float dt);
void carTraceDraw(carCAR_DATA* car, gmCAMERA* camera);
void carTraceFree(carCAR_DATA* car);
// The dirt layer of the draw (car_render.cpp): the skins, the dirt pair and
// the blend toward the second.
void carRenderBlendDirt(carCAR_DATA* car, txmTEXTURE* skinA, txmTEXTURE* a0, txmTEXTURE* a1, txmTEXTURE* skinB,
                        txmTEXTURE* b0, txmTEXTURE* b1, float blend);

// ---- water spray, wake and water trace (car_spray.cpp, car_wake.cpp) ----------------

// Nothing (1) while "VIDEO_WaterTrace" of "Video" is present and 0.
int32_t carSprayCreate(carCAR_DATA* car, int32_t fullQuality, int32_t wheel);
// The wheel's spray emitter, whatever the switch says; null when refused.
partEMITTER* carSprayMake(carCAR_DATA* car, int32_t fullQuality, int32_t wheel);
// The blocks of the local players' cars: 0 when a texture is missing (the
// wake then has no block; the trace keeps its block and draws nothing).
int32_t carWakeCreate(carCAR_DATA* car);
int32_t carWTraceCreate(carCAR_DATA* car);
void carWakeStep(carCAR_DATA* car, float dt);
// Nothing while the message framework is idle.
void carWTraceStep(carCAR_DATA* car, float dt);
void carWakeDraw(carCAR_DATA* car, gmCAMERA* camera);
void carWTraceDraw(carCAR_DATA* car, gmCAMERA* camera);
void carWakeFree(carCAR_DATA* car);
void carWTraceFree(carCAR_DATA* car);
