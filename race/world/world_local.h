// Internals of the world module shared by its sources and its tests.
#pragma once

#include "race/world/world.h"

#include "core/r3dtypes.h"
#include "engine/cdt/cdt.h"
#include "math/dynamics/r3ddyn.h"

#include <string>

struct gmCAMERA;
struct objINSTANCE;
struct rendWVERTEX;
struct snmCHANNEL;

// ---- checkpoint arrows -----------------------------------------------------

constexpr int32_t ACP_MARKER_MAX = 8;
constexpr float ACP_BLINK_HALF = 0.4f;  // seconds of a blink half-period

// States of the "Checkpoint" channel.
constexpr int32_t ACP_SOUND_PASSED = 0;
constexpr int32_t ACP_SOUND_MISSED = 1;
constexpr int32_t ACP_SOUND_COUNTDOWN = 2;
constexpr int32_t ACP_SOUND_RESET = 3;
constexpr int32_t ACP_SOUND_WRONG_WAY = 4;

// The arrow's tuning (store 3, section ACP_SECTION, hundredths).
struct acpSETTINGS {
  float size;        // half the side of the arrow square
  float shift;       // height of the arrow above the marker's centre
  float minDist;     // horizontal camera distance up to which the arrow is invisible
  float maxDist;     // from which it is fully visible
  float blinkDelta;  // seconds per texture frame, never 0
};

struct acpMARKER {
  objINSTANCE* object;
  int32_t checkpoint;  // 0-based; -1 for a token without digits
};

// Clears the marker list and walks the level tree's visible objects: 1 when
// the walk completed.
int32_t _acpCollectMarkers(objINSTANCE* level);
int32_t _acpGetMarkerCount();
const acpMARKER* _acpGetMarker(int32_t index);  // null out of range
void _acpClearMarkers();

// The blink: every step while markers exist.
void _acpBlinkUpdate(float step);
void _acpSetBlink(float timer, int32_t phase);
float _acpGetBlinkTimer();
int32_t _acpGetBlinkPhase();

// Reads the section over the current values; a key missing, or a blink
// delta not above 0, keeps what was there.
void _acpReadConfig();
const acpSETTINGS* _acpGetSettings();
void _acpSetSettings(const acpSETTINGS& settings);

// The arrow's visibility by horizontal camera distance, 0..1.
float _acpDistanceFade(float distance, float minDist, float maxDist);
// The texture frame 0..2 at a time; custom is set for the start line's frames.
int32_t _acpArrowFrame(float time, float blinkDelta, int32_t next, int32_t* custom);
// The arrow square above centre facing the eye horizontally, with vertex
// alpha; 0 when the eye stands right above or below it.
int32_t _acpArrowQuad(const r3dV& centre, const r3dV& eye, float size, uint32_t alpha, rendWVERTEX quad[4]);

snmCHANNEL* _acpGetChannel(int32_t prestart);  // the open channels, or null

// ---- stones ----------------------------------------------------------------

struct noiseGEN;

constexpr int32_t STONE_STATE_SIZE = 13;
constexpr int32_t STONE_MAX_CONTACTS = 50;
constexpr float STONE_ASLEEP = 2000000.0f;  // rest timers of a sleeping stone

// The rigid body of a stone and its rest state.
struct StoneBody {
  RigidBody rb;  // friction: coeffFrict; restitution: coeffHookNorm
  float shiftCenterMassOY;
  float radius;  // of a kind-1 stone's sphere
  float slowLinear;
  float slowAngular;
  float sinceContact;
  float inContact;
  int32_t hasContact;
  cdtRESULT contact;  // the first contact of the last test
};

// The private record of a stone, hung on its scene object.
struct stoneRECORD {
  int32_t initialised;
  int32_t kind;  // 1..8
  int32_t wind;
  noiseGEN* noise;
  float windPhase;
  r3dV home;
  r3dM saved;  // the placement at GMP_INIT, put back at a restart
  StoneBody body;
  int32_t hit;  // a response pushed it: the next step knocks
  CharLight light;
  int32_t restFlag;     // replication: set when it falls asleep
  int32_t replicated;   // replicated in a network race (none until replication lands)
  int32_t replica;      // a network client's copy, moved by the snapshots
  int32_t guardLogged;  // the energy guard has logged for this stone
  scnINSTANCE* object;
};

// One contact of a sphere with the level, as the solver takes it.
struct stoneCONTACT {
  rbCONTACT rb;
  cdtRESULT hit;
};

// The default body parameters of a kind (1..8; other values as kind 1).
struct stoneKIND_PARAMS {
  float mass;
  float shiftCenterMassOY;
  float coeffFrict;
  float coeffHookNorm;
};
stoneKIND_PARAMS _stoneKindParams(int32_t kind);

stoneRECORD* _stoneOf(scnINSTANCE* object);  // null for anything else
int32_t _stoneCreate(scnINSTANCE* object);
void _stoneDestroy(scnINSTANCE* object);
int32_t _stoneSetup(stoneRECORD* stone, gmpADDRESS* self, int32_t reset);
void _stoneTerm(stoneRECORD* stone, gmpADDRESS* self);
int32_t _stoneRender(const gmCAMERA* camera, stoneRECORD* stone);
void _stoneStep(stoneRECORD* stone, float dt);
// The class-wide start counter (seconds of stone timer messages).
float _stoneStartCounter();
void _stoneSetStartCounter(float seconds);
// The knock channel calls; tests put the sound fake's in.
struct stoneSOUND {
  int32_t (*play)(snmCHANNEL* channel, int32_t state);
  int32_t (*isPlaying)(const snmCHANNEL* channel);
  void (*moveChannels)(scnINSTANCE* object);
};
void _stoneSetSound(const stoneSOUND* sound);  // null: the sound manager's

// The body (stone_body.cpp).
int32_t _stoneInitBody(stoneRECORD* stone);
void _stoneStepBody(stoneRECORD* stone, float dt);
int32_t _stoneGetSpheres(const stoneRECORD* stone, BSPHERE* spheres);  // the count
void _stoneGetState(const stoneRECORD* stone, float state[STONE_STATE_SIZE]);
void _stoneSetState(stoneRECORD* stone, const float state[STONE_STATE_SIZE]);
using stoneDERIVATIVE = void (*)(stoneRECORD* stone, float h, float out[STONE_STATE_SIZE]);
void _stoneDerivative(stoneRECORD* stone, float h, float out[STONE_STATE_SIZE]);
void _stoneMidpointStep(stoneRECORD* stone, const float in[STONE_STATE_SIZE], float h, float out[STONE_STATE_SIZE],
                        stoneDERIVATIVE derivative);
void _stoneWake(stoneRECORD* stone);
void _stoneSleep(stoneRECORD* stone);
int32_t _stoneAsleep(const stoneRECORD* stone);
// Whether some viewport camera sees the stone (the freeze gate).
int32_t _stoneSeen(const stoneRECORD* stone);
// The contacts of the spheres with the level: tolerance 0 the plain test,
// else the tolerance form; the count (at most max), the first kept as the
// last contact.
int32_t _stoneContacts(stoneRECORD* stone, float tolerance, stoneCONTACT* out, int32_t max);
// Resolves contacts: passes of impulses while any contact approaches; the
// kinetic energy never rises over it and a state that stops being finite is
// undone (the stone then sleeps).
void _stoneResolve(stoneRECORD* stone, stoneCONTACT* contacts, int32_t count, float h);
float _stoneKineticEnergy(const RigidBody* body);
// The energy guard's log line, once per stone.
void _stoneGuardLog(stoneRECORD* stone, const char* what);
// The settle of the set-up: 1 when it was lifted onto the ground.
int32_t _stoneSettle(stoneRECORD* stone);

// ---- people: sole prints ----------------------------------------------------

struct rendMATERIAL;
struct scnINSTANCE;
struct txmTEXTURE;
struct r3dM;

struct peopSOLE_TUNING {
  float timeDelay;  // seconds between two prints
  float shiftX;     // sideways from the centre line
  float shiftY;     // height
  float size;       // half the side of a print
};

struct peopSOLES {
  int32_t left;     // the next print is the left foot's
  float countdown;  // seconds until a print may be made
  txmTEXTURE* texture;
  peopSOLE_TUNING tuning;
};

// *out null and 1 when the person leaves no prints (video switch off, the
// prototype that never does); 0 without the texture.
int32_t peopleInitSoles(const scnINSTANCE* person, peopSOLES** out);
void peopleFreeSoles(peopSOLES** soles);
// One frame: 1 when a print was made.
int32_t peopleStepSoles(peopSOLES* soles, const r3dM* placement, uint32_t requests, int32_t pathState, float dt);
// The path states on which walking leaves prints.
int32_t _peopleStatePrints(int32_t state);
// The prints' colour-and-mapping callbacks.
void _peopleSoleLeft(void* user, rendWVERTEX* quad, rendMATERIAL* material);
void _peopleSoleRight(void* user, rendWVERTEX* quad, rendMATERIAL* material);

// ---- vultures ----------------------------------------------------------------

struct vultSETTINGS {
  float flyVel;  // track seconds per second of the race clock
  float scale;   // uniform scale of the placement
  float shiftY;  // height added to the track
};

// Reads the section over the current values; a missing key keeps its value.
void _vultReadSettings();
const vultSETTINGS* _vultGetSettings();
void _vultSetSettings(const vultSETTINGS& settings);
int32_t _vultGetCount();  // vultures created on this map
int32_t _vultIsShown(const scnINSTANCE* object);

// ---- people -------------------------------------------------------------------

struct objINSTANCE;

struct peopRECORD {
  int32_t initialised;
  int32_t active;
  int32_t frame;
  int32_t hasPath;
  PeoplePathCursor path;
  walkPARAMS params;
  walkSTATE walker;
  walkGROUND ground;
  uint32_t requests;  // PEOP_REQ_*, for the next animation step
  r3dV velocity;
  r3dV lastPos;
  objINSTANCE* leftHand;
  objINSTANCE* rightHand;
  scnINSTANCE* target;  // the car reacted to
  int32_t carrying;
  r3dM carry;  // the car's placement relative to the left hand
  r3dV handLast;
  r3dV handVelocity;
  float kickTimer;
  float throwTimer;
  int32_t anim;      // playing, -1 none
  int32_t lastAnim;  // of the previous step (the Hurt sound)
  int32_t pathState;
  peopSOLES* soles;
  float nearest;  // horizontal distance of the nearest racing car
  CharLight light;
};

int32_t _peopleInitAnims(scnINSTANCE* object, peopRECORD* p);
int32_t _peopleAnimFromFlags(const peopRECORD* p, uint32_t flags);
void _peopleAnimate(scnINSTANCE* object, peopRECORD* p, uint32_t flags, float dt);
const inhANIM_SET* _peopleAnimSet();
void _peopleFollowPath(scnINSTANCE* object, peopRECORD* p, float dt);
void _peopleThrow(scnINSTANCE* object, peopRECORD* p, scnINSTANCE* car, float dt);
void _peopleCarry(scnINSTANCE* object, peopRECORD* p, scnINSTANCE* car, float dt);
// The people's AI emulation: ready while the person at the address is not
// active; the check of an AI car far from the cameras (within 3.5 of the
// person, 20 s of race clock after that car's last people event, at its
// ProbAccum chance; a pass stamps the car); the notice posts text 20103.
int32_t _peopleAIReady(gmpADDRESS* address);
int32_t _peopleAICheck(gmpADDRESS* address, scnINSTANCE* car);
void _peopleAINotify(gmpADDRESS* address, scnINSTANCE* car);

// ---- crabs ---------------------------------------------------------------------

struct crabRECORD {
  int32_t initialised;
  int32_t active;
  walkPARAMS params;
  walkSTATE walker;
  walkGROUND ground;
  TargetTracker* tracker;
  float arrival;
  r3dBVOL visibility;
  r3dV seaHole;
  r3dV landHole;
  uint32_t motion;  // CRAB_MOTION_*
  int32_t anim;
};

// The keep volume around a placement: a wedge from 0.5 to 7 ahead of the
// X axis turned by +-45 degrees, 2 up and down.
void _crabWedge(const r3dM* placement, r3dBVOL* out);
// The controller: 1 when the walker steps; controls written.
struct scnSCENE;
int32_t _crabControl(scnSCENE* scene, scnINSTANCE* object, crabRECORD* c, float dt, walkCONTROLS* controls);
void _crabStep(scnSCENE* scene, scnINSTANCE* object, crabRECORD* c, float dt);
int32_t _crabSetup(scnSCENE* scene, scnINSTANCE* object, crabRECORD* c);
int32_t _crabCreate(scnINSTANCE* object);  // GMP_CREATE: the prototype's volume and holes

// ---- spiders ---------------------------------------------------------------------

struct spdrSETTINGS {
  float radius;     // of the collision sphere
  float shiftY;     // of its centre above the spider
  float floor;      // hover height of a living spider
  float floorDead;  // of a squashed one
};

struct spdrRECORD {
  int32_t active;
  int32_t moving;  // out: drawn, colliding, thinking
  walkPARAMS params;
  walkSTATE walker;
  walkGROUND ground;
  walkCOLLIDE collide;
  float reach;
  r3dV target;
  BPRIZM visibility;
  int32_t holeCount;
  r3dV holes[SPDR_MAX_HOLES];
  uint32_t state;  // SPDR_*
  int32_t anim;
};

void _spdrReadSettings();
const spdrSETTINGS* _spdrGetSettings();
void _spdrSetSettings(const spdrSETTINGS& settings);
int32_t _spdrCreate(scnINSTANCE* object);
int32_t _spdrSetup(scnSCENE* scene, scnINSTANCE* object, spdrRECORD* s);
void _spdrStep(scnSCENE* scene, scnINSTANCE* object, spdrRECORD* s, float dt);

// ---- seagulls ------------------------------------------------------------------

// The states of a gull.
constexpr int32_t GULL_IDLE = 1, GULL_WALK = 2, GULL_FLIGHT = 4, GULL_FRIGHT = 16;

struct gullSETTINGS {
  float speedRun;      // forward input walking
  float speedFlight;   // forward input flying
  float flightHeight;  // ground distance where the climb angle reaches 0
  float vertAngleMax;  // degrees: the climb angle at the ground
  float timeIdle;      // seconds of fright before the take-off
  float timeTurn;      // seconds of idling between walks
};

struct gullRECORD {
  int32_t initialised;
  int32_t active;  // in the world and drawn
  walkPARAMS params;
  walkSTATE walker;
  walkGROUND ground;
  float idleTimer;
  float frightTimer;
  r3dV walkTarget;
  float arrival;
  r3dV flightTarget;
  BPRIZM visibility;
  BPRIZM inhabit;
  r3dV marker;
  int32_t state;  // GULL_*
  int32_t anim;   // playing, -1 none
};

// Reads the section: a missing key is 0.
void _gullReadSettings();
const gullSETTINGS* _gullGetSettings();
void _gullSetSettings(const gullSETTINGS& settings);
int32_t _gullCreate(scnINSTANCE* object);  // GMP_CREATE: the prototype's prisms and marker
int32_t _gullSetup(scnSCENE* scene, scnINSTANCE* object, gullRECORD* g);
// The controller: 1 when the walker steps; controls written.
int32_t _gullControl(scnSCENE* scene, gullRECORD* g, float dt, walkCONTROLS* controls);
void _gullStep(scnSCENE* scene, scnINSTANCE* object, gullRECORD* g, float dt);
// The climb angle (degrees) at a ground distance.
float _gullClimbAngle(float groundDistance);
// A random point of the prism's parallelogram (its first three corners);
// with a reference, on the sides of the middle the rule takes from it.
r3dV _gullRandomPoint(const BPRIZM& prism, const r3dV* reference);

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
// The size factor at an age of a particle of the life (also the hatches'
// smoke's), and the sparks' alpha.
float _bmngDynamicScale(float life, float age, float growth, float scale);
float _bmngAlphaFade(float life, float age, float attenuation);
int32_t _bmngInitMap(bmngDATA* d);  // GMP_INIT
void _bmngTermMap(bmngDATA* d);     // GMP_TERM
void _bmngStartBurst(bmngDATA* d, const bmngSHOT* shot);
// Bullet ray of the offset: 1 and the level's hit.
int32_t _bmngCastShot(bmngDATA* d, scnSCENE* scene, const r3dV& offset, visHIT* hit);
void _bmngUpdate(bmngDATA* d, scnSCENE* scene, float dt);
void _bmngApplyNetMsg(bmngDATA* d, const bmngNET_BURST* burst);
void _bmngSetEnabled(int32_t enabled);
int32_t _bmngIsReady();
int32_t _bmngHasEffects();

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
void _fogReset();
const fogVALUES* _fogCurrent();
const fogVALUES* _fogTarget();
int32_t _fogZoneValid();
float _fogTimer();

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
  int32_t replicated;  // the host steers it: the replication state is active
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
};

rdcRECORD* _rdcOf(const scnINSTANCE* object);  // null for anything else
// The AI emulation's ready test of a road car's address: 1 while not visible.
int32_t _rdcEmuReady(gmpADDRESS* address);

// Settings: the section RDCR_SECTION (at start-up and reload) and the
// level's section (at a level's routes).
void _rdcReadSettings();
void _rdcReadLevelSettings(const char* level);
const rdcSETTINGS* _rdcGetSettings();
void _rdcSetSettings(const rdcSETTINGS& settings);

// The routes of a level (empty: unload): 0 when either is missing (no
// traffic on that level).
int32_t _rdcLoadProfiles(const char* level);
ProfileTrack* _rdcGetProfile(int32_t forward);

// The scheduler.
struct rdcSCHEDULER {
  int32_t enabled;
  int32_t direction;  // of the next departure: 1 forward
  float elapsed;
  float next;
  int32_t slotCount;
  int32_t collisions;  // the switch "road" toggles
};
const rdcSCHEDULER* _rdcScheduler();
void _rdcSchedulerReset();
void _rdcSchedulerEnable();
void _rdcSchedulerStep(float dt);
void _rdcToggleCollisions();
int32_t _rdcApplyDeparture(const rdcDEPARTURE* departure);
// The zones collected at the level's start, and the point test.
int32_t _rdcCollectZones();
struct modOBJECT;
void _rdcSetZones(modOBJECT* const* volumes, int32_t count);  // at most RDCR_MAX_ZONES kept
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
// The tower volumes of a tower at T aiming along A (horizontal).
void _rdcTowerVolumes(const r3dV* towerPos, const r3dV* aim, r3dBVOL* acquire, r3dBVOL* keep);
// The angle between two snapshots' angles at fraction f.
float _rdcTowerBlend(float a0, float a1, float f);
// ---- animated scene objects and glints ------------------------------------------

struct r3dCamera;
struct scnSCENE;

struct animRADAR_PART {
  objINSTANCE* part;
  r3dV pivot;  // turns about the vertical through it
};

struct animSUBMARINE {
  objINSTANCE* object;
  BBOX box;  // its world box at the set-up
};

struct animSUB_SETTINGS {
  float y0;  // rest height (the key lowers it)
  float dy;  // amplitude
  float t;   // radians a second of race clock
};

// A "_trace" mesh's soft edge: grey see-through colours, fully clear at the
// border vertices and across the faces there.
void _animSoftenMesh(objINSTANCE* mesh);
// The map-start set-ups on a given level tree.
int32_t _animSetupTraces(objINSTANCE* level);
int32_t _animSetupFlora(objINSTANCE* level);
int32_t _animSetupHatchSmoke(objINSTANCE* level);
int32_t _animSetupRadars(objINSTANCE* level);
int32_t _animSetupSubmarines(objINSTANCE* level);
void _animReadSubmarineSettings();
const animSUB_SETTINGS* _animGetSubmarineSettings();
int32_t _animRadarCount();
const animRADAR_PART* _animRadar(int32_t i);
float _animRadarAngle();  // degrees
int32_t _animSubmarineCount();
const animSUBMARINE* _animSubmarine(int32_t i);

constexpr int32_t SHINE_HIDDEN = 0, SHINE_SHOWN = 1, SHINE_APPEARING = 2, SHINE_DISAPPEARING = 3;
constexpr float SHINE_DEFAULT_MAX_DIST = 3000.0f;
constexpr float SHINE_DEFAULT_RADIUS = 70.0f;
constexpr float SHINE_DEFAULT_TIME_VIS = 0.2f;
constexpr int32_t SHINE_DEFAULT_CHECK_COUNT = 5;

struct shineRECORD {
  int32_t state;  // SHINE_*
  scnINSTANCE* owner;
  float maxDist;
  float radius;
  int32_t color;
  float timer;
  float timeVis;
  int32_t checkCount;
  int32_t checkCounter;
};

// The size factor at a camera distance d (times the radius, truncated: the
// half side in 640 x 480 pixels).
float _shineSizeFactor(float d, float maxDist);
void _shineInitRecord(scnINSTANCE* owner, shineRECORD* s);
// One camera's draw: the sight test every checkCount + 1 draws (scene null:
// always in sight), the square, the state's timer.
void _shineDraw(scnSCENE* scene, shineRECORD* s, r3dCamera* camera, float dt);
