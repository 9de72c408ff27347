// Internals of the creatures shared by their sources and tests: what every
// creature shares, the records of each class, their tuning and the steps of
// their thinking, the people's sole prints.
#pragma once

#include "race/world/creatures/creatures.h"

#include "core/r3dtypes.h"
#include "game/level/gm_level.h"
#include "race/race.h"
#include "race/race_net.h"

struct carWORLD_BLOCK;
struct objINSTANCE;
struct rendWVERTEX;

// ---- what every creature shares -------------------------------------------------

// The walker tuning of the creatures that walk and crawl: ground and run
// accelerations, gravity, jump, turn and pitch rates; the hover height is the
// creature's own.
walkPARAMS _creatureWalkParams(float hoverHeight);
// The horizontal part of v, unit; fallback when it has none.
r3dV _creatureFlatUnit(r3dV v, const r3dV& fallback);
constexpr float CREATURE_START_PITCH = -10.0f;  // degrees
// A walker at rest at the object's place, facing its Z axis made horizontal
// (fallback when it has no horizontal part); with a ground record, no ground
// under it yet (null keeps the ground as it is).
void _creatureWalkStart(walkSTATE* walker, walkGROUND* ground, const scnINSTANCE* object, const r3dV& fallback);
// One walker step under the controls, then the move by its velocity and the
// ground following: through the collisions with a scene and a collide record,
// straight without. The position the move aimed at.
r3dV _creatureWalkStep(walkSTATE* walker, const walkPARAMS* params, const walkCONTROLS* controls,
                       const walkGROUND* ground, float dt, scnSCENE* scene = nullptr,
                       const walkCOLLIDE* collide = nullptr);

// A key of a creature's tuning section in the session store: its value is
// the stored whole number x scale + offset.
struct creatureTUNING_KEY {
  const char* key;
  float* value;
  float scale;
  float offset;
};
// Reads the keys present; a missing key keeps its value, or is 0 with zeroMissing.
void _creatureReadTuning(const char* section, const creatureTUNING_KEY* keys, int32_t count, int32_t zeroMissing);

// The life of a creature's instance as every class answers it. The record is
// the object's private record (classData), given to the hooks when there is
// one. GMP_CREATE: create; GMP_DESTROY: destroy (null: the record freed);
// GMP_INIT: setup, then the AI emulation's registration when the class has
// its hooks (ai.check not null); GMP_TIMER: step unless the message framework
// idles; GMP_RENDER: drawn while isOut (null: the class draws for itself);
// GMP_TERM: the AI emulation left, then term (may be null); GM_RACE_RESTART:
// restart.
struct creatureLIFE {
  int32_t (*create)(scnINSTANCE* object);
  void (*destroy)(scnINSTANCE* object);
  int32_t (*setup)(scnINSTANCE* object, void* record);
  void (*step)(scnINSTANCE* object, void* record, float dt);
  int32_t (*isOut)(const void* record);
  void (*term)(void* record);
  void (*restart)(scnINSTANCE* object, void* record);
  struct {
    gmAIEMU_READY ready;
    gmAIEMU_TEST check;
    gmAIEMU_ACTION notify;
    float period;
  } ai;
};
// 1 with the answer in *result when the message is one of the life's; 0 leaves
// it to the class.
int32_t _creatureLife(const creatureLIFE* life, uint32_t message, scnINSTANCE* object, gmpADDRESS* self,
                      int32_t* result);

// The AI emulation's hooks get the creature's address: its record (null for
// another class or no scene object).
void* _creatureRecordAt(gmpADDRESS* address, uint32_t classId);
// 1 when a car at `at` is beyond the creature's reach.
using creatureOUT_OF_REACH = int32_t (*)(const void* creature, const r3dV& at);
// The AI emulation's check of a car against a creature (null: 0): an AI car
// far from the cameras, `quiet` seconds of race clock after its last event of
// the kind (lastEvent, a time of the car's world block), within the
// creature's reach and at the car's ProbAccum chance; a pass stamps the
// event's time.
int32_t _creatureAICheck(const void* creature, scnINSTANCE* car, float carWORLD_BLOCK::*lastEvent, float quiet,
                         creatureOUT_OF_REACH outOfReach);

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
  netANIMSTATE net;  // its replication in a network race
};

int32_t _peopleInitAnims(scnINSTANCE* object, peopRECORD* p);
int32_t _peopleAnimFromFlags(const peopRECORD* p, uint32_t flags);
void _peopleAnimate(scnINSTANCE* object, peopRECORD* p, uint32_t flags, float dt);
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
