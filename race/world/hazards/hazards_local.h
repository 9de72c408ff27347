// Internals of the world's hazards shared by their sources and tests: the
// burst manager's data and puffs, the fog's values, the road cars' records,
// scheduler and tower.
#pragma once

#include "race/world/hazards/hazards.h"
#include "race/world/inhab/inhab.h"

#include "core/r3dtypes.h"
#include "math/dynamics/r3ddyn.h"
#include "race/race.h"
#include "race/race_net.h"

#include <string>

struct objINSTANCE;
struct snmCHANNEL;

// ---- bursts ---------------------------------------------------------------------

struct partEMITTER;
struct txmTEXTURE;
struct visHIT;

constexpr int32_t BMNG_SMOKE_MAX = 64;    // cars' smoke emitters alive at once
constexpr float BMNG_DECAL_LIFT = 0.01f;  // a hole's height over its surface: no depth fight

// An emitter the manager made, known by its particle address as well: the
// particle system may end it first.
struct bmngEMITTER {
  partEMITTER* emitter;
  uint32_t classId;
  uint32_t number;
};

// BURST_MNG, read when the address is made; shoots >= 1, timeShoot > 0.
struct bmngSETTINGS {
  int32_t shoots;
  float timeShoot;
  float offset;
  float radius;
};

// A puff section (BULLET_DUST, BULLET_SMOKE or BULLET_EXPLODE) in units:
// the owner block of each of its emitters, which the callbacks read.
struct bmngPUFF {
  float intensity, timeEmit, dx, dy;
  float color[4];       // R, G, B, A
  float scale, growth;  // dynamic scale and its growth fraction of the life
  // dust and smoke
  float timePart, speedY, speedDecay, twistSpeed;
  float scaleX, scaleXDisp, scaleY, scaleYDisp;
  // sparks
  float alphaAttenuation, timeLife, timeLifeDisp, angleSpan, velLen, velLenDisp;
};

// The address's user data.
struct bmngDATA {
  r3dV origin;
  scnINSTANCE* target;
  float time;         // burst time left; below 0 none
  int32_t shotIndex;  // the last bullet fired, -1 none
  r3dV startOffset, endOffset;
  txmTEXTURE* footprint;
  bmngEMITTER explode[BMNG_EMITTERS];
  bmngEMITTER dust[BMNG_EMITTERS];
  snmCHANNEL* bulletChannel;
  snmCHANNEL* burstChannel;
  bmngSETTINGS settings;
};

// A key of store 3 over its divisor; a missing key is registered with the
// default 1 and reads as 1.
float _bmngScaled(const char* section, const char* key, float divisor);
void _bmngReadSettings(bmngSETTINGS* out);
void _bmngReadPuff(const char* section, int32_t explode, bmngPUFF* out);
float _bmngBurstTime(const bmngSETTINGS& settings);
int32_t _bmngInitMap(bmngDATA* d);  // GMP_INIT
void _bmngTermMap(bmngDATA* d);     // GMP_TERM
void _bmngStartBurst(bmngDATA* d, const bmngSHOT* shot);
// Bullet ray of the offset: 1 and the level's hit.
int32_t _bmngCastShot(bmngDATA* d, scnSCENE* scene, const r3dV& offset, visHIT* hit);
void _bmngUpdate(bmngDATA* d, scnSCENE* scene, float dt);
void _bmngApplyNetMsg(bmngDATA* d, const bmngNET_BURST* burst);

// ---- fog ------------------------------------------------------------------------

struct scrpSCRIPT;

struct fogVALUES {
  float start, end, density;
  uint32_t colour;  // R in bits 16-23, G 8-15, B 0-7
};

// "fog_" and the level's name, however long.
std::string _fogSectionName(const char* level);
// The level's fog; without its section start 0, end 1, density 0, white.
fogVALUES _fogReadLevel(const char* level);
// A blend from the current values toward the zone's fog (null: the level's).
void _fogStartBlend(const scrpSCRIPT* zone);
void _fogStep(float dt);
// GMP_INIT_MAP of a level of that name.
void _fogSetMap(const char* level);

// ---- road cars -------------------------------------------------------------------

struct txmTEXTURE;

struct rdcSETTINGS {
  float freq;   // mean seconds between departures
  float disp;   // relative spread
  float accel;  // route time scale
  float wheel;  // degrees a second
  int32_t slow;
  float deltaAlpha;
  float shadowY;
  float shadowR;
  float towerVel;    // degrees a second
  float towerShift;  // pivot distance along the tower's Z
};

struct rdcWHEEL {
  objINSTANCE* object;
  r3dM local;   // at set-up
  r3dV centre;  // in the car's frame
  float radius;
};

struct rdcTOWER {
  objINSTANCE* object;  // null: no tower
  r3dM saved;
  r3dV offset;     // world position at set-up less the car's
  r3dV direction;  // the negated world Z axis at set-up
  float angle;     // degrees, within +-|limit|
  float limit;     // its sign: the sweep's direction
  TargetTracker* tracker;
};

struct rdcRECORD {
  int32_t active;
  int32_t visible;
  int32_t slot;
  int32_t finished;
  ProfileTrack route;  // this car's copy of a route's header; values and keys shared
  float spin;          // degrees
  float wheelFactor;
  float speed;
  r3dV previous;
  rdcWHEEL wheels[RDCR_MAX_WHEELS];
  int32_t wheelCount;
  objINSTANCE* body;
  objINSTANCE* lights[2];
  const rdcKIND* kind;
  int32_t lightsOn;  // the half of the texture shown
  r3dM saved;        // the placement at set-up
  float startClock;
  CharLight light;
  snmCHANNEL* channel;
  rdcTOWER tower;
  netANIMSTATE net;  // the tower's replication: idle while no car is near
};

rdcRECORD* _rdcOf(const scnINSTANCE* object);  // null for anything else
// The AI emulation's ready test of a road car's address: 1 while not visible.
int32_t _rdcEmuReady(gmpADDRESS* address);

// Settings: the section RDCR_SECTION (at start-up and reload) and the
// level's section (at a level's routes).
void _rdcReadSettings();
void _rdcReadLevelSettings(const char* level);
const rdcSETTINGS* _rdcGetSettings();

// The routes of a level (empty: unload): 0 when either is missing (no
// traffic on that level).
int32_t _rdcLoadProfiles(const char* level);

// The scheduler.
struct rdcSCHEDULER {
  int32_t enabled;
  int32_t direction;  // of the next departure: 1 forward
  float elapsed;
  float next;
  int32_t slotCount;
  int32_t collisions;  // the switch "road" toggles
};
void _rdcSchedulerReset();
void _rdcSchedulerEnable();
void _rdcSchedulerStep(float dt);
void _rdcToggleCollisions();
int32_t _rdcApplyDeparture(const rdcDEPARTURE* departure);
// The zones collected at the level's start, and the point test.
int32_t _rdcCollectZones();
struct modOBJECT;
int32_t _rdcInZone(const r3dV* point);

// One road car: set-up, a departure, a frame.
int32_t _rdcSetup(scnINSTANCE* object, rdcRECORD* r);
void _rdcStart(rdcRECORD* r, const roadcarSTART* start);
void _rdcDrive(scnINSTANCE* object, rdcRECORD* r, float dt);
void _rdcSetLights(rdcRECORD* r, int32_t on);
// The front wheels' turn (degrees) of a steer value, and the body's tilt
// (degrees about X) and drop of a pitch value.
float _rdcSteerAngle(float steer);
float _rdcTiltAngle(float pitch);
float _rdcTiltDrop(float pitch);

// The tower (roadcar_tower.cpp).
void _rdcTowerInit(scnINSTANCE* object, rdcRECORD* r);
void _rdcTowerFree(rdcRECORD* r);
void _rdcTowerUpdate(scnINSTANCE* object, rdcRECORD* r, float dt);
// The tower's replication codec registered.
void _rdcTowerNetInstall();
// The tower volumes of a tower at T aiming along A (horizontal).
void _rdcTowerVolumes(const r3dV* towerPos, const r3dV* aim, r3dBVOL* acquire, r3dBVOL* keep);
// The angle between two snapshots' angles at fraction f.
float _rdcTowerBlend(float a0, float a1, float f);
