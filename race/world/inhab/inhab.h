// The machinery the level's inhabitants share: the common class pattern
// (class-level answers, the private record on the scene object, animation
// tables with a transition matrix), the walker controller that turns control
// inputs into a body that walks, turns, jumps and falls over the ground, the
// two-phase collision-aware move, the downward ground probe and the target
// tracker that picks a racing car inside a volume and paces shots at it;
// the character light of moving objects, taken from the level's light map.
// Depends on the engine (scene objects, animation, collision and line of
// sight, light maps), the game manager (scene, cameras, curves, settings) and
// the cars (car kinds).
// Errors: 0/null answers; a tracker that cannot be allocated is null and its
// owner never fires.
// Ownership: walker records live in the caller's private record; a tracker
// is the caller's and goes with trkFree; animation sets are the class's.
// Threads: main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/r3dtypes.h"
#include "engine/vis/vis.h"
#include "math/geometry/r3dgeo.h"

struct gmpADDRESS;
struct scnINSTANCE;
struct scnSCENE;
struct cdtQUERY;
struct cdtRESULT;
struct r3dSpline;

// ---- common class pattern --------------------------------------------------

// The data path under which the walkers' paths and the tracks lie.
#define PEOP_PATH_DATA "ProfilesPath"

// The class-level answer of an inhabitant class (the framework's and game's
// life-cycle messages a class takes with or without an instance): 1 and the
// answer in *result when the message is one of them.
int32_t inhClassMessage(uint32_t message, int32_t* result);
// The common answer of a message to an instance: the class-level answer, 0
// for any other message.
int32_t inhClassAnswer(uint32_t message);
// A class's own answers without an instance: 1 with the answer in *result
// when it took the message, 0 to leave it to the common class answers.
using inhCLASSFN = int32_t (*)(uint32_t message, int32_t* result);
// An instance's answer: object is a scene object (its private record in
// classData, null before creation), self the instance's address.
using inhINSTANCEFN = int32_t (*)(uint32_t message, intptr_t param, scnINSTANCE* object, gmpADDRESS* self);
// The handler front every inhabitant class shares: the framework's system
// messages; without an instance, classFn (may be null) and then the common
// class answers, 0 for the rest; with one, instanceFn when userData is a
// scene object, else 0.
int32_t inhHandle(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData, gmpADDRESS* self,
                  inhCLASSFN classFn, inhINSTANCEFN instanceFn);
// The private record: zeroed, hung on the scene object's user-data slot;
// null when memory runs out. Freed with inhFreeRecord (safe on none).
void* inhCreateRecord(scnINSTANCE* object, size_t size);
void inhFreeRecord(scnINSTANCE* object);
// The private record hung on a scene object of the class (null otherwise).
void* inhRecord(const scnINSTANCE* object, uint32_t classId);

// ---- animation sets --------------------------------------------------------

constexpr int32_t INH_MAX_ANIMS = 16;
constexpr int32_t INH_PLAY_LOOP = 0;
constexpr int32_t INH_PLAY_ONCE = 1;
constexpr int8_t INH_MAY_SWITCH = 0;
constexpr int8_t INH_MAY_NOT = -1;
constexpr float INH_FOLLOWUP_FADE = 0.2f;  // seconds of the cross-fade into a follow-up

struct inhANIM_DESC {
  int32_t playMode;  // INH_PLAY_*
  int32_t followUp;  // animation index, or -1
};

// A class's animation set: the names and rules (the class's constants) and
// the tables filled from a scene object at its set-up.
struct inhANIM_SET {
  int32_t count;                  // at most INH_MAX_ANIMS
  const char* const* names;       // by animation index
  const int8_t* transitions;      // count x count: row current, column wanted
  const inhANIM_DESC* descs;      // by animation index
  int32_t seqOf[INH_MAX_ANIMS];   // animation -> sequence of the object, -1 missing
  int32_t animOf[INH_MAX_ANIMS];  // sequence -> animation, -1 none (sequences beyond are -1)
};

// Fills the index tables from the object's sequences; the number of
// animations found.
int32_t inhAnimSetup(inhANIM_SET* set, const scnINSTANCE* object);
// The shared filter of wanted animations: the index unchanged.
int32_t inhFilterAnim(int32_t anim);
// One animation step: switch to `wanted` when the matrix allows it, advance
// the current sequence, start the follow-up of a finished play-once one.
// *current is the animation playing (-1 none).
void inhAnimStep(scnINSTANCE* object, const inhANIM_SET* set, int32_t* current, int32_t wanted, float dt);

// ---- walker controller ------------------------------------------------------

constexpr uint32_t WALK_AIRBORNE = 0x2;
constexpr uint32_t WALK_JUMP_HELD = 0x4;    // jump requested: holding does not jump again
constexpr uint32_t WALK_JUMP_WINDOW = 0x8;  // the jump's direction may still be chosen
constexpr uint32_t WALK_WINDUP = 0x10;

constexpr uint32_t WALK_EV_JUMP = 0x1;
constexpr uint32_t WALK_EV_FORWARD = 0x4;
constexpr uint32_t WALK_EV_BACKWARD = 0x8;
constexpr uint32_t WALK_EV_RUN = 0x100;

constexpr float WALK_NO_GROUND = 2000000.0f;  // ground distance without ground below
constexpr float WALK_LOST_GROUND = 10.0f;     // after a miss that followed a hit

struct walkSTATE {
  uint32_t flags;   // WALK_AIRBORNE ...
  uint32_t events;  // WALK_EV_*, this step's
  r3dV position;
  float pitch;        // degrees
  r3dV heading;       // unit, horizontal
  r3dV velocity;      // world
  float groundSpeed;  // ground following, along the world up axis
  float turnSpeed;
  r3dV heldVelocity;  // flying mode
  float airTime;
  float windupTime;
};

// Accelerations are given with their signs (decelerations negative).
struct walkPARAMS {
  int32_t flying;
  float fwdDecel, fwdAccel, fwdTarget, backTarget, fwdRunAccel, fwdRunTarget;
  float sideDecel, sideAccel, sideTarget, sideRunAccel, sideRunTarget;
  float hoverHeight;     // kept above the ground
  float maxGroundSpeed;  // of the ground following
  float gravity;         // magnitude
  float jumpGravity;     // factor while jump is held
  float jumpSpeed;       // vertical
  float jumpHorizSpeed, jumpHorizRun;
  float airControl;
  float windupTime;
  float turnRate;  // degrees per second at full input
  float pitchRate, pitchUp, pitchDown;
};

struct walkCONTROLS {
  float forward;  // -1..1
  float turn;
  float side;
  float pitch;
  int32_t jump;  // 0/1
  int32_t run;   // 0/1
};

// The ground contact is the last downward probe's hit (flags VIS_HIT, dist
// the ground distance, WALK_NO_GROUND without ground).
using walkGROUND = visHIT;
// May veto standing on the ground (0); user value as given to walkStep.
using walkACCEPTFN = int32_t (*)(walkSTATE* state, const walkGROUND* ground, intptr_t user);

void walkStep(walkSTATE* state, const walkPARAMS* params, const walkCONTROLS* controls, const walkGROUND* ground,
              void* spare, float dt, walkACCEPTFN accept, intptr_t user);
// The placement matrix: x right, y world up, z the heading, the position.
void walkGetMatrix(const walkSTATE* state, r3dM* out);
// The ground distance of a contact.
float walkGroundDistance(const walkGROUND* ground);

// ---- collision-aware move --------------------------------------------------

constexpr uint32_t WALKC_CAPSULE = 0x1;
constexpr uint32_t WALKC_QUERY1 = 0x4;
constexpr uint32_t WALKC_OBJECTS_ONLY = 0x8;
constexpr uint32_t WALKC_TWO_PROBES = 0x10;
constexpr uint32_t WALKC_NO_WIDE_PREPASS = 0x20;

// The out flags of the move: which phase touched.
constexpr uint32_t WALKM_VERTICAL = 0x1;
constexpr uint32_t WALKM_HORIZONTAL = 0x2;

struct walkPROBE {
  float heightOffset;  // the probe's centre lies this far below the position
  float capsuleLength;
  float radius;
};

// (position, end position, target position, contact result, collision
// result, query, user value): non-zero accepts.
using walkCOLLIDEFN = int32_t (*)(const r3dV* position, const r3dV* end, const r3dV* target, int32_t contact,
                                  const cdtRESULT* result, const cdtQUERY* query, intptr_t user);

struct walkCOLLIDE {
  uint32_t flags;  // WALKC_*
  walkPROBE single, narrow, wide;
  uint32_t classMask;  // object flags of the scene objects tested (0: all)
  uint32_t layerMask;
  uint32_t extraFlags;  // query flags added
  walkCOLLIDEFN verticalAccept;
  walkCOLLIDEFN horizontalAccept;
  walkCOLLIDEFN wideNotice;
};

// Vertical phase, then horizontal; 1 when either touched. *vertical gets
// the vertical phase's contact, *flags WALKM_* (both may be null).
int32_t walkMoveWithCollision(scnSCENE* scene, r3dV* position, const r3dV* target, const walkCOLLIDE* config,
                              int32_t* vertical, uint32_t* flags, intptr_t user);

// ---- ground probe ----------------------------------------------------------

constexpr float INH_PROBE_LENGTH = 2000000.0f;
// Line of sight straight down from the point over the length through the
// static level (the game's scene): 1 on a hit.
int32_t inhProbeDown(const r3dV* start, float length, walkGROUND* hit);
int32_t inhProbeDownIn(scnSCENE* scene, const r3dV* start, float length, walkGROUND* hit);
// The inhabitants' probe from the walker position into the ground contact
// (the object's scene): a miss after a hit leaves the ground
// WALK_LOST_GROUND below.
int32_t inhUpdateGround(scnSCENE* scene, const r3dV* position, walkGROUND* ground);
// The same from `rise` above the position (a body that would start the ray
// inside the ground), the distance still from the position.
int32_t inhUpdateGroundFrom(scnSCENE* scene, const r3dV* position, float rise, walkGROUND* ground);

// ---- target tracker --------------------------------------------------------

constexpr int32_t TRK_NO_CAR = 0;
constexpr int32_t TRK_NO_TARGET = 1;
constexpr int32_t TRK_WAIT = 2;
constexpr int32_t TRK_FIRE = 3;

struct TargetTracker {
  scnINSTANCE* target;      // current
  scnINSTANCE* stepTarget;  // of the last update
  scnINSTANCE* previous;
  float timer;
  int32_t shots;
  scnINSTANCE* owner;
  r3dBVOL acquire;
  r3dBVOL keep;
  int32_t maxShots;
  float firstDelay;
  float repeatDelay;
  int32_t spare;
};

TargetTracker* trkCreate(scnINSTANCE* owner, const r3dBVOL* acquire, float firstDelay, float repeatDelay,
                         const r3dBVOL* keep, int32_t maxShots, int32_t spare);
void trkFree(TargetTracker* tracker);
void trkSetVolumes(TargetTracker* tracker, const r3dBVOL* acquire, const r3dBVOL* keep);
// TRK_*; skipAcquire leaves out the acquire-volume test.
int32_t trkUpdate(TargetTracker* tracker, int32_t skipAcquire, float dt);
scnINSTANCE* trkGetStepTarget(const TargetTracker* tracker);
// The tracker forgets a vanished object (GM_INSTANCE_GONE).
void trkForget(TargetTracker* tracker, const scnINSTANCE* object);

// ---- character light ---------------------------------------------------------
// A moving object takes its brightness from the level's light map under it:
// a sample every period, mapped through the curve "light_feat" (light-map
// value 0..255 to brightness 0..255), faded toward at a rate and written as
// an opaque grey into the object's render tree. The user setting
// Video/VIDEO_CharLight 0 stops every update (a missing key counts as on).

#define CHARLIGHT_CURVE "light_feat"
#define CHARLIGHT_SECTION "Video"
#define CHARLIGHT_KEY "VIDEO_CharLight"
constexpr int32_t CHARLIGHT_MODE_HIT = 0;     // the caller's collision result
constexpr int32_t CHARLIGHT_MODE_SPHERE = 1;  // a sphere of radius 2 at the object
constexpr int32_t CHARLIGHT_MODE_RAY = 2;     // a ray 2 long straight down

struct CharLight {
  float target;     // light level to reach, 0..1
  float current;    // light level shown, 0..1
  float timer;      // seconds until the next sample
  float fadeRate;   // change of the current level a second
  float tolerance;  // no fading while current and target differ by no more
  float period;     // seconds between samples; 0 or less: every update
  r3dSpline* curve;
  int32_t mode;  // CHARLIGHT_MODE_*
};

// Defaults (levels 1, fade 1 a second, tolerance 0.1, every update), the
// curve "light_feat" when loaded; a mode outside 0..2 becomes 0.
void charLightInit(CharLight* light, int32_t mode);
// The curve only when one is given.
void charLightSetup(CharLight* light, float fadeRate, float tolerance, float period, r3dSpline* curve);
// One update of the object's colour; hit is the caller's contact (mode 0).
// A dt of 0 or less samples at once and shows the target without fading.
void charLightUpdate(CharLight* light, scnINSTANCE* object, const cdtRESULT* hit, float dt);
