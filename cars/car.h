// The cars: class '$CAR' and its record, the tuning tables shared by all cars,
// the racer set-up record, the upgrade parts of the models, the car draw, the
// state queries and the placeholder class 'CARD'. Depends on the game manager
// (settings, scripts, curves, scene), the rigid bodies of the math layer, the
// collision records and the renderer of the engine; the physics of every car
// lives here too.
// Errors: calls answer 1/0 and log the reason; a missing tuning key sets the
// game manager's settings error, which fails the start-up.
// Ownership: the class allocates each car record at GMP_CREATE and frees it at
// GMP_DESTROY; the set-up record belongs to the race code; tuning tables are
// the module's and read-only once loaded.
// Threads: main thread only.
#pragma once

#include "core/messages/gmp.h"
#include "engine/cdt/cdt.h"
#include "game/gm_messages.h"
#include "math/dynamics/r3ddyn.h"
#include "math/r3d.h"

#include <cstddef>
#include <cstdint>

struct modOBJECT;
struct scnINSTANCE;
struct scnSCENE;
struct objINSTANCE;
struct txmTEXTURE;
struct r3dSpline;
struct gmCAMERA;

// ---- kinds, types and sizes --------------------------------------------------
// The class ids '$CAR' and 'CARD' and the car's messages are the game's
// (game/gm_messages.h).

constexpr int32_t carKIND_PLAYER = 0;
constexpr int32_t carKIND_AI = 1;
constexpr int32_t carKIND_GHOST = 2;
constexpr int32_t carKIND_PLAYBACK = 3;
constexpr int32_t carKIND_REMOTE = 4;

constexpr int32_t carTYPE_OVERKILL = 0;
constexpr int32_t carTYPE_BUGGY = 1;
constexpr int32_t carTYPE_HUMMER = 2;
constexpr int32_t CAR_TYPE_COUNT = 3;

constexpr int32_t CAR_MAX_WHEELS = 6;
constexpr int32_t CAR_LOD_COUNT = 3;
constexpr int32_t CAR_MAX_CAMERAS = 10;
constexpr int32_t CAR_CONTROL_COUNT = 10;
constexpr int32_t CAR_LAP_FLAGS = 10;
constexpr int32_t CAR_UPGRADE_LEVELS = 4;  // levels 0..3 of resonator, booster, tyre and skin
constexpr int32_t CAR_MAX_EVENTS = 20;
constexpr int32_t CAR_MAX_RESET_ZONES = 20;
constexpr int32_t CAR_MAX_SHORTCUTS = 3;
constexpr int32_t CAR_PATH_SLOTS = 3;
constexpr size_t CAR_FILE_NAME = 512;

// Action codes of the controls.
constexpr int32_t carCTL_BOOST = 1;
constexpr int32_t carCTL_LEFT = 2;
constexpr int32_t carCTL_RIGHT = 3;
constexpr int32_t carCTL_FORW = 4;
constexpr int32_t carCTL_BACK = 5;
constexpr int32_t carCTL_JUMP = 6;
constexpr int32_t carCTL_BRAKE = 7;
constexpr int32_t carCTL_RESET = 8;

// Control flags.
constexpr int32_t carCTLF_HELD = 1;
constexpr int32_t carCTLF_SOURCE_A = 2;
constexpr int32_t carCTLF_ANALOG = 4;
constexpr int32_t carCTLF_SOURCE_B = 8;

// ---- state vector ------------------------------------------------------------

// The dynamic state of a car, integrated over its whole length; recorded in
// paths and sent over the network as it is.
constexpr int32_t carSV_POS = 0;            // 3: centre of mass, world
constexpr int32_t carSV_QUAT = 3;           // 4: orientation, r3dQ order
constexpr int32_t carSV_MOMENTUM = 7;       // 3
constexpr int32_t carSV_ANGMOMENTUM = 10;   // 3
constexpr int32_t carSV_SPRINGS = 13;       // 6: spring lengths
constexpr int32_t carSV_SPRING_DELTA = 19;  // 6: change at the last wheel probe
constexpr int32_t carSV_STEER = 25;         // 1: front wheel angle, degrees
constexpr int32_t carSV_CLEARANCE = 26;     // 6
constexpr int32_t carSV_SIZE = 32;

struct carSTATE_VEC {
  float v[carSV_SIZE];
};

// ---- tuning records ------------------------------------------------------------

// "ENGINE%d" and "UPGRADES.ini". Curves stay out of the float block.
struct carENGINE_PARAMS {
  float boostSpeedUp;  // the boost rate
  float boostSpeedDown;
  float speedBaseMax;   // km/h
  float speedBoostMax;  // km/h
  float boostRatio;     // boost top speed / base top speed
  float boosterFactors[CAR_UPGRADE_LEVELS];
  float resonatorFactors[CAR_UPGRADE_LEVELS];
  float resonatorCurveValues[CAR_UPGRADE_LEVELS];
  r3dSpline* restrictCurve;  // null when missing
  r3dSpline* engineCurve;    // null when missing
};

// "STEERING%d".
struct carSTEER_PARAMS {
  r3dSpline* curve;  // "steering%d"; null when missing
  float angleSteer;
};

// "Tires%d".
struct carTIRE_PARAMS {
  float coeffFront;
  float coeffRear;
  float rearScratch;  // written by the tyre grip of the drive step
  float angleDriftOn;
  float speedDriftOn;
  float coeffDriftRear;
  float coeffDeepSand;
  float coeffWater;
  float upgradeFactors[CAR_UPGRADE_LEVELS];
  float speedAngMaxRel;
};

// "RESISTANCE%d".
struct carRESIST_PARAMS {
  float frictionBearings;
  float airResistance;
};

// "CDT%d": wheel and collision geometry.
struct carCDT_PARAMS {
  int32_t wheelCount;                 // 4, or 6 for type 2
  float wheelRadius[CAR_MAX_WHEELS];  // two front wheels first
  float sphereRadius[4];
  r3dV sphereOffset[4];
  r3dV centralOffset[3];  // only z is read
  float centerMassY;
  float roofShiftLeft;
  float roofShiftRight;
};

// "Springs%d".
struct carSPRING_PARAMS {
  float momentX;
  float momentZ;
  float length;  // rest length
  float lenMin;  // already × rest length
  float lenMax;  // already × rest length
  float kPos;    // static compression, already × (rest − minimum)
  float unused;
  float kSpeed;
  float dx;
  float touchPoint;
  float dz;
  float lenAxe;
  float angleUpMax;    // degrees
  float angleDownMax;  // degrees
};

// "MAX_IMPULSE" and "XXX".
struct carIMPULSE_PARAMS {
  float maxImpAng;     // 1 before loading
  float maxImpLinear;  // 20 before loading; per unit of mass
  float coeffPeople;   // 1 before loading
  float momentFloorBackABS;
};

// An axis controller: pulls one measured quantity back toward its rest
// value with a dead zone, hard limits and rate limits (car_rig.cpp).
struct ctlAXIS {
  float rest;
  float deadZone;
  float rangeBelow;
  float rangeAbove;
  float pullSpeed;   // units per second
  float clampSpeed;  // units per second
  float falloff;     // power; 0 pulls evenly
};
using carAXIS_PARAMS = ctlAXIS;

// A follow rig: four controllers (0 horizontal distance, 1 height, 2 yaw
// around the target, 3 pitch turn rate) keep a viewpoint behind and above a
// moving target and turned toward it.
struct ctlRIG {
  ctlAXIS axes[4];
  r3dV position;
  r3dV side;
  r3dV up;
  r3dV forward;
  r3dM lastTarget;  // the target matrix of the last update
};

// A coefficient lookup: a ramp from its start value to its end value over
// its length, times a curve (none: the ramp alone).
struct ctlCOEFF {
  float rampStart;
  float rampEnd;
  float rampLength;
  r3dSpline* curve;
};
struct ctlCOEFF_QUERY {
  float rampInput;
  float curveInput;  // the curve's parameter
};

// "CAMERA" / "Camera" (one section in the case-blind store).
struct carCAMERA_PARAMS {
  carAXIS_PARAMS distXZ;
  carAXIS_PARAMS height;
  carAXIS_PARAMS angle;
  float visTurn;
  float angleUp;
  float angleUpSpeed;
  float angleUpDirAdd;
  float angleUpSpeedDirAdd;
};

// AI curves and scripts.
constexpr int32_t CAR_AI_RANKS = 5;
constexpr int32_t CAR_AI_SHIFTS = 10;
struct carAI_PARAMS {
  r3dSpline* waitAccelChamp[CAR_AI_RANKS];  // "FuncWaitAccel%d"
  r3dSpline* waitAccel[CAR_AI_RANKS];       // "FuncWaitAccel%d_A"
  float frontShifts[CAR_AI_SHIFTS];
  int32_t frontShiftCount;
  float commonCoeffs[4];  // easy, normal, hard, ultra
};

// "LOD", "CarRender", "CarLight", "CarEnvMap".
struct carRENDER_PARAMS {
  float lodDist[CAR_LOD_COUNT];
  float shadowSize[CAR_TYPE_COUNT];
  float shadowShift[CAR_TYPE_COUNT];
  int32_t ambientI;
  int32_t directI;
  float angleAzimuth;
  float angleElevation;
  uint8_t envMapGRE1;
  uint8_t envMapGRE2;
  uint8_t envMapBody;
  uint8_t envMapUpgrades;
};

// Loose-prop shapes: spheres in the prop's own frame.
constexpr int32_t carPROP_BALLON = 0;
constexpr int32_t carPROP_KETTLE = 1;
constexpr int32_t carPROP_SHELL = 2;
constexpr int32_t carPROP_BUCKET = 3;
constexpr int32_t carPROP_BOTTLE = 4;
constexpr int32_t carPROP_CYLINDER = 5;
constexpr int32_t CAR_PROP_SHAPES = 6;
constexpr int32_t CAR_PROP_MAX_SPHERES = 6;
struct carPROP_SHAPE {
  int32_t count;
  r3dV centre[CAR_PROP_MAX_SPHERES];
  float radius[CAR_PROP_MAX_SPHERES];
};

// ---- the racer set-up ----------------------------------------------------------

// One racer of a race, filled by the race code before the car is created;
// the car keeps a pointer. Race code fields first, then the car's own.
struct carSETUP {
  int32_t kind;       // carKIND_*
  int32_t raceState;  // 0 waiting, 1 racing, 2 finish phase
  char name[16];
  int32_t racerIndex;   // 0..5; the player number in split screen
  int32_t tires;        // 0..3
  int32_t boost;        // booster level 0..3
  int32_t resonator;    // 0..3
  int32_t skin;         // 0..3
  int32_t carType;      // 0..2
  int32_t number;       // AI 1..5, ghost 0..3, demo 1..5 or lobby index
  float personalCoeff;  // the "driving" coefficient, 1.0
  float commonCoeff;    // the "opponent" coefficient
  scnINSTANCE* gameObject;
  void* face;
  char fileName[260];      // path or ghost file, empty when none
  void* netPlayer;         // lobby player handle, null for local racers
  int32_t netPlayerId;     // sender id of this car's state messages
  int32_t profileWriting;  // the car records a path of its own
};

// The creation record handed with GMP_CREATE of a car; a car made without
// one (a map's own marker) has no set-up.
constexpr uint32_t CAR_CREATE_MAGIC = 'CSET';
struct carCREATE {
  uint32_t magic;  // CAR_CREATE_MAGIC
  carSETUP* setup;
};

// ---- records of the car ----------------------------------------------------------

struct carCONTROL {
  int32_t flags;  // carCTLF_*
  float value;    // 0..1
};

// A contact: the rigid-body part first, so the body solver takes it as it is.
struct carCONTACT {
  rbCONTACT rb;
  cdtRESULT hit;
  int32_t inContact;
  int32_t wheelSphere;
};

struct carCOLL_SPHERE {
  float x, y, z, radius;
};

struct carEVENT {
  r3dV normal;
  r3dV velocity;
  cdtRESULT hit;
  int32_t headOn;
  int32_t wall;
  float impactSpeed;  // km/h
  float angle;        // degrees
  r3dV faceNormal;
};

struct carSURFACE_HIT {
  int32_t surface;  // 0 = none pending
  int32_t headOn;
  float impactSpeed;
};

struct carEVENTS {
  carSURFACE_HIT surfaceHit;
  int32_t wheelCount;
  int32_t bodyCount;
  carEVENT wheel[CAR_MAX_EVENTS];
  carEVENT body[CAR_MAX_EVENTS];
};

struct carWHEEL {
  float radius;
  float spin;         // radians, −2π..2π
  float rollingSpin;  // rad/s
  float groundSpin;
  float driveSpin;
  r3dV mount;  // spring top, car frame
  float stiffness;
  float damping;
  float length;
  float restLength;
  float minLength;
  float maxLength;
  float staticCompression;
  float lengthChange;
  float clearance;
  r3dV driveForce;
};

// One sample of a path, as held in memory and in files (136 bytes): the
// time on the recording clock, the whole state, and the control word (bits
// 0-7 the control flags, bits 16-31 the index of the crush sound that starts
// here).
struct carPATH_REC {
  float time;
  carSTATE_VEC state;
  uint32_t control;
};
static_assert(sizeof(carPATH_REC) == 136);

// A crush sound heard while recording: the pending surface hit as it was.
struct carCRUSH_SOUND {
  int32_t surface;  // 0 = none
  int32_t headOn;
  float impactSpeed;
};
static_assert(sizeof(carCRUSH_SOUND) == 12);

// A path: the replay cursor (recording: samples taken and the recording
// clock), the upgrade levels of the recorded car, the samples and crush
// sounds held, and what the two arrays can hold.
struct carPATH {
  int32_t index;
  float time;
  int32_t booster;
  int32_t resonator;
  int32_t tire;
  int32_t count;
  carPATH_REC* samples;
  int32_t crushCount;
  carCRUSH_SOUND* crush;
  int32_t capacity;  // samples allocated (may exceed count)
  int32_t crushCapacity;
};

// The upgrade parts of one car type in one car.
struct carUPGRADE_SLOT {
  int32_t resonator;
  int32_t booster;
  int32_t tire;
  int32_t skin;
  r3dV exhaustPoints[CAR_UPGRADE_LEVELS];  // car frame
  r3dV exhaustDirs[CAR_UPGRADE_LEVELS];
  txmTEXTURE* tireTextures[CAR_UPGRADE_LEVELS];
  objINSTANCE* resonatorParts[CAR_UPGRADE_LEVELS];  // "booster_n"
  objINSTANCE* exhaustEnds[CAR_UPGRADE_LEVELS];     // "booster_n_end"
  objINSTANCE* boosterParts[CAR_UPGRADE_LEVELS];    // "compressor_n"
};

// The named running gear of one tree of a car (the car's own tree and its
// detail levels 0 and 1; level 2 is never animated).
constexpr int32_t CAR_ANIM_TREES = 4;  // level −1, 0, 1, 2
constexpr int32_t CAR_ANIM_MAX_AXLES = 3;
constexpr int32_t CAR_ANIM_MAX_ARMS = 12;
constexpr int32_t CAR_ANIM_MAX_SPRINGS = 12;
struct carANIM_PART {
  objINSTANCE* object;
  r3dM bind;  // local matrix as loaded
};
struct carANIM_SPRING {
  carANIM_PART part;
  int32_t axle;  // attached axle (type 0), −1 none
  float restLength;
  r3dV anchor;  // in the axle's frame
};
// The nodes the spring aims build, ancestors first, as last gathered from
// its targets (car_partanim.cpp); made again when a target or a parent link
// differs.
constexpr int32_t CAR_AIM_CHAIN_MOST = 64;
constexpr int32_t CAR_AIM_TARGETS_MOST = 32;
struct carAIM_CHAIN {
  int32_t made;
  objINSTANCE* tree;
  int32_t targetCount;
  objINSTANCE* targets[CAR_AIM_TARGETS_MOST];
  int32_t count;
  objINSTANCE* node[CAR_AIM_CHAIN_MOST];
  int32_t parent[CAR_AIM_CHAIN_MOST];  // index of the parent's entry; -1 for the tree's root
};
struct carPART_ANIM {
  int32_t found;  // the create procedure succeeded for this tree
  int32_t wheelCount;
  r3dV restPoints[CAR_MAX_WHEELS];  // in the tree's scene-object frame
  carANIM_PART wheels[CAR_MAX_WHEELS];
  int32_t steeredCount;
  carANIM_PART steered[4];
  int32_t axleCount;
  carANIM_PART axles[CAR_ANIM_MAX_AXLES];
  float axleRestHeight[CAR_ANIM_MAX_AXLES];
  int32_t armCount;
  carANIM_PART arms[CAR_ANIM_MAX_ARMS];
  int32_t springCount;
  carANIM_SPRING springs[CAR_ANIM_MAX_SPRINGS];
  carAIM_CHAIN aimChain;
};

// The block the race and world code owns in each car record.
struct carWORLD_BLOCK {
  int32_t noCollision;  // playback cars and ghosts in ghost time trials
  int32_t signalLost;   // controls cut
  int32_t objectHits;   // hits on world objects
  float hitTimers[6];   // car contact, stone, people, dog bonus, dog message, road-car message
  int32_t crashRequest[2];
  float peopleEventTime;
  float waterTime;
  float waterThreshold;
  float waterStayStart;
  float lastRescue;
  int32_t rescueCount;
  float roadCarIncident;
  float dogIncident;
  float guardIncident;
  float roadCarTextTimer;
  int32_t bulletHits;
  void* burst;  // the car's burst emitter
  int32_t reserved[16];
};

// The network block of a car (remote history, send state, contact partners).
struct carNET_BLOCK {
  int32_t newState;  // cleared after each physics step
  int32_t hold;      // the owner left the session
  int32_t savedValid;
  carSTATE_VEC saved;
  int32_t reserved[64];
};

// The route state of a computer opponent. Whether it is off its path is the
// car's onRecordedPath (0: off, driven by physics toward its path).
struct carAI_STATE {
  float offPathTime;   // seconds since it left its path
  int32_t startIndex;  // the path sample nearest to the car when last searched
  float turnOverTimer;
  int32_t stuck;
  float stuckTimer;
  float slowTimer;
};

// The path-driver and camera state of a car (AI route, replay cursor).
// The path driver's last state between two samples and what it was made
// from (the samples' times and states, the path time, the jump speed): a
// car set again on the same spot of its path takes it as it is.
struct carPATH_MEMO {
  float aTime;
  float bTime;
  float time;
  float jump;
  carSTATE_VEC a;
  carSTATE_VEC b;
  carSTATE_VEC state;
  int32_t made;
};

struct carDRIVER_BLOCK {
  int32_t rank;
  carAI_STATE ai;
  int32_t pathSlot;  // index of the followed slot
  int32_t cycle;
  float camera[32];
  // The rejoin blend: a car back on its path glides from the placement it
  // had (saved here, then moved with the path) onto the path within a second.
  float blendTimer;
  r3dV savedPosition;
  r3dQ savedOrientation;
  r3dM savedPlacement;
  carPATH_MEMO pathMemo;
};

struct carBOOST_STATE {
  int32_t wasHeld;
  int32_t locked;
  float holdTime;
  float boostTime;
  int32_t boosting;
  float energy;
  int32_t knockCount;
};

struct carSFX;

// The draw state of a car (render extras): the shadow's heading, the bodies
// of its own tree and of its detail levels, the shadow textures by type.
// Cleared at GMP_INIT; the skin textures the upgrades bind stay in the record.
struct carRENDER_STATE {
  float shadowHeading;                         // degrees
  objINSTANCE* bodies[CAR_LOD_COUNT + 1];      // by level + 1; null when a tree has none
  txmTEXTURE* shadowTextures[CAR_TYPE_COUNT];  // null: the shadows' own default
  // The environment map's roll with the car's motion and its heading
  // (degrees), and the car position of the last draw.
  float envRoll;
  float envHeading;
  r3dV previousPosition;
  // The dirt layer: the skins, the dirt pair of each and the weight of the
  // first of the pair (255 - blend x 255); `dirtChanged` once any differs.
  int32_t dirtChanged;
  txmTEXTURE* dirtSkinA;
  txmTEXTURE* dirtA[2];
  txmTEXTURE* dirtSkinB;
  txmTEXTURE* dirtB[2];
  uint8_t dirtBlend;
  // The environment colours by class last given to the nodes of the tree
  // drawn at each level (by level + 1): while they stay, a node already
  // showing its colour is not marked changed again.
  const objINSTANCE* envTree[CAR_LOD_COUNT + 1];
  uint32_t envColours[CAR_LOD_COUNT + 1][4];
};

// The chase camera of a car: its rig, the extra trailing distances of speed
// and boost, the swing-up angle over obstacles and the view tilt (degrees),
// and the car position at the last camera frame.
struct carCHASE_CAMERA {
  ctlRIG rig;
  float speedDistance;
  float boostDistance;
  float swingUp;
  float tilt;
};

// The recovery state of a car (car_reset.cpp): the time under water, the
// time since the first of its bullet hits and the hit flag, the time spent
// turned over, the AI emulation's time near a reset zone with its drawn
// limit and the race clock it last read, and where the last reset put it.
struct carRECOVERY {
  float underWater;
  float sinceFirstHit;
  int32_t hit;
  float turnedOver;
  float nearTime;  // 0 while the car is not near a zone
  float nearLimit;
  float nearClock;
  r3dV resetPos;
};

// What the body's orientation last gave (car_phys.cpp): its rotation, and
// the world inverse inertia made with it; both reused while the bits they
// came from stay, so a car placed twice on one pose turns its quaternion
// into a matrix once.
struct carPOSE_MEMO {
  r3dQ orientation;
  r3dM rotation;
  r3dM invInertia;
  r3dM worldInvInertia;
  int32_t rotationMade;
  int32_t inertiaMade;
};

// One car. Zero-filled at creation; fields are grouped by who writes them.
struct carCAR_DATA {
  float steerInput;
  int32_t rolling;
  float extensionTimer;
  int32_t wheelJammed;
  int32_t ready;
  scnINSTANCE* gameObject;
  scnINSTANCE* ghostCar;
  int32_t shortcut[CAR_LAP_FLAGS];
  int32_t ghostActive;
  int32_t springsActive;
  int32_t replayActive;
  int32_t kind;
  int32_t type;
  int32_t lodPerCamera[CAR_MAX_CAMERAS];
  int32_t lod;  // −1 the own model, 0..2 the LOD instances
  int32_t onRecordedPath;
  int32_t profileWriting;
  int32_t settling;
  carSTATE_VEC startState;
  float aiFinishTime;
  int32_t wheelContactValid[CAR_MAX_WHEELS];
  carCONTACT wheelContact[CAR_MAX_WHEELS];
  char fileName[CAR_FILE_NAME];
  float jumpTimer;
  carDRIVER_BLOCK driver;
  carNET_BLOCK net;
  carPATH paths[CAR_PATH_SLOTS];
  carPATH recording;
  carPATH* followed;
  carPATH* recorded;
  int32_t resetZoneCount;
  void* resetZones[CAR_MAX_RESET_ZONES];
  int32_t shortcutCount;
  void* shortcuts[CAR_MAX_SHORTCUTS];
  float freeFlightTime;
  float commonCoeff;
  float personalCoeff;
  float resetTimer;
  carEVENTS events;
  int32_t lightHit;
  int32_t heavyHit;
  float worldContactTimers[6];
  r3dV bodyHalf;
  r3dV bodyCentre;
  carBOOST_STATE boost;
  carCONTROL controls[CAR_CONTROL_COUNT];
  carCONTROL prevControls[CAR_CONTROL_COUNT];
  int32_t brake;
  int32_t gear;  // 0 forward, −1 reverse
  RigidBody body;
  mutable carPOSE_MEMO pose;  // read by the const matrix queries too
  int32_t wheelCount;
  carWHEEL wheels[CAR_MAX_WHEELS];
  float steerAngle;  // degrees
  float steerCurveValue;
  float restTimers[4];  // slow, no rotation, since contact, contact
  float hitMeasure[9];
  int32_t stuckCount;
  carRENDER_STATE render;
  void* antenna;
  r3dV lastPos;
  float distance;
  carSETUP* setup;
  carSFX* sfx;
  txmTEXTURE* skinTextures[2];
  carPART_ANIM anim[CAR_ANIM_TREES];  // by level + 1, for the car's type
  carUPGRADE_SLOT upgrades[CAR_TYPE_COUNT];
  int32_t lodCount;
  scnINSTANCE* lodInst[CAR_LOD_COUNT];
  void* sound;  // car sound channels
  int32_t inResetZone;
  int32_t resetZone;
  float resetZoneTime;
  carRECOVERY recovery;
  float lightLevel;       // 1 = full light; the car light and the environment maps follow it
  int32_t lightLevelSet;  // the effects set the level since the car last came into a camera's range
  int32_t held;           // held by an inhabitant
  int32_t placed;
  float holdTime;
  float sinceRelease;
  int32_t ghostRecording;  // local player 0 records laps for the ghost
  int32_t jumpLatch;
  int32_t latticeMark;
  carWORLD_BLOCK world;
  carCHASE_CAMERA chase;
};

// ---- class handlers ----------------------------------------------------------

int32_t carClassProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
int32_t carDummyProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
// Puts both handlers into the game's class table (before the classes register).
void carInstallClasses();

// ---- cars of the race ------------------------------------------------------------

// The car record of a scene object: its user data when the object is a '$CAR'.
carCAR_DATA* carOf(scnINSTANCE* object);
// Sound triggers of the car's collision channel, each played once: the
// car-car hit, the object hit, the reset. The reset sets its own; the world's
// collisions leave requests in the record (crashRequest) that the car's
// sound frame takes.
constexpr int32_t CAR_SOUND_HIT_CAR = 0, CAR_SOUND_HIT_OBJECT = 1, CAR_SOUND_RESET = 2;
void carSoundHit(carCAR_DATA* car, int32_t trigger);
// The sound-channel nodes the cars look up by name in the model database's
// root, each with the number of states ('SOND' children) it must have.
// Player cars use the motor, second motor and wheel-spin nodes of their type
// (0, 1, 2 in turn), other cars the last two.
struct carSOUND_NODE {
  const char* name;
  int32_t states;
};
inline constexpr carSOUND_NODE CAR_SOUND_NODES[] = {
    {"car_motor", 7},      {"car_motor_b", 7},    {"car_motor_h", 7},   {"car_motor_2", 3},   {"car_motor_b_2", 3},
    {"car_motor_h_2", 3},  {"car_suspension", 3}, {"car_CDT&Boost", 7}, {"car_Surfaces", 18}, {"car_motor_ws", 3},
    {"car_motor_b_ws", 3}, {"car_motor_h_ws", 3}, {"carAI_motor", 1},   {"carAI_Surfaces", 4}};
constexpr int32_t CAR_SOUND_NODE_COUNT = int32_t(sizeof CAR_SOUND_NODES / sizeof CAR_SOUND_NODES[0]);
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

// ---- tuning --------------------------------------------------------------------

#define CAR_SCRIPT_UPGRADES "UPGRADES.ini"
#define CAR_SCRIPT_AI_COEFFS "aiCommonCoeffs.ini"
#define CAR_SCRIPT_AI_SHIFTS "aiShiftsFuncWaitAccel.ini"

// What the tuning reads, listed by the reader itself (the data's contract).
struct carTUNING_KEY {
  const char* section;  // per-type sections with the type number + 1 filled in
  const char* key;
  int32_t isFloat;  // a float key must be stored as a float slider; else an integer
};
struct carSCRIPT_ARRAY {
  const char* script;
  const char* section;
  const char* key;
  int32_t max;  // floats of the array; 0 for a single float key
};
const carTUNING_KEY* carTuningKeys(int32_t* count);
const char* const* carTuningCurves(int32_t* count);
const carSCRIPT_ARRAY* carTuningArrays(int32_t* count);

int32_t carInitTuning();
void carReadTuning(int32_t loadCurves);
void carTermTuning();  // tests: tables back to the state before loading
float carClampLerp(float lo, float hi, float x0, float x1, float x);
// The slider rule: v below 1 gives lo, above n gives hi, else linear between.
float carSliderValue(int32_t v, float lo, float hi, int32_t n);
const carENGINE_PARAMS* carGetEngineParams(int32_t type);
const carSTEER_PARAMS* carGetSteerParams(int32_t type);
carTIRE_PARAMS* carGetTireParams(int32_t type);
const carRESIST_PARAMS* carGetResistParams(int32_t type);
const carCDT_PARAMS* carGetCdtParams(int32_t type);
const carSPRING_PARAMS* carGetSpringParams(int32_t type);
const carIMPULSE_PARAMS* carGetImpulseParams();
const carCAMERA_PARAMS* carGetCameraParams();
const carAI_PARAMS* carGetAIParams();
const carRENDER_PARAMS* carGetRenderParams();
const carPROP_SHAPE* carGetPropShape(int32_t shape);

// ---- upgrades --------------------------------------------------------------------

int32_t carSetupUpgrades(int32_t scaleTires, int32_t lod, scnINSTANCE* car, scnINSTANCE* object, int32_t type,
                         int32_t resonator, int32_t booster, int32_t tire, int32_t skin);
float carTireFactor(int32_t tire);
float carGetTireFactor(scnINSTANCE* car);
void carScaleWheels(int32_t count, objINSTANCE** objects, float value, int32_t mode);
int32_t carGetExhaustPoint(scnINSTANCE* car, scnINSTANCE* object, int32_t unused, r3dV* point, r3dV* dir);
// 1 when the levels (0..3) and the skin (0..3) of a set-up or a file may be used.
int32_t carValidUpgrades(int32_t resonator, int32_t booster, int32_t tire, int32_t skin);

// The names a car model must hold for its type: the upgrade parts of every
// tree, and the tyre textures of the levels 0..3.
int32_t carUpgradeNames(int32_t type, const char** names, int32_t max);
int32_t carTireTextureNames(int32_t type, const char** names, int32_t max);

// ---- part objects ------------------------------------------------------------------

// The running-gear names of the tree of a detail level (−1 the car itself,
// 0, 1; level 2 needs none); count written.
int32_t carPartNames(int32_t type, int32_t level, const char** names, int32_t max);
int32_t carCreatePartAnims(carCAR_DATA* car, const carSETUP* setup);
int32_t carInitPartAnims(carCAR_DATA* car);
void carFreePartAnims(carCAR_DATA* car);
void carGetWheelMount(const carCAR_DATA* car, int32_t wheel, r3dV* point);

// ---- the car draw ------------------------------------------------------------------

// The blob shadow textures by car type: clamped pictures the shadow darkens by.
inline constexpr const char* CAR_SHADOW_TEXTURES[CAR_TYPE_COUNT] = {"shadows2", "shadows3", "shadows1"};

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

// ---- for the world-object collisions ----

// The car record's world timers (worldContactTimers, seconds the car step
// advances; the world compares and restarts them).
constexpr int32_t CAR_WT_CAR_CONTACT = 0;
constexpr int32_t CAR_WT_STONE_BONUS = 1;
constexpr int32_t CAR_WT_PEOPLE_BONUS = 2;
constexpr int32_t CAR_WT_DOG_BONUS = 3;
constexpr int32_t CAR_WT_DOG_MESSAGE = 4;
constexpr int32_t CAR_WT_ROADCAR_MESSAGE = 5;
// The sound requests of the world block (crashRequest): a car crash, an
// object hit.
constexpr int32_t CAR_SOUND_CAR_CRASH = 0;
constexpr int32_t CAR_SOUND_OBJECT_HIT = 1;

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
// The same push sent to the car's owner; the local copy stays as it was.
void carApplyPushImpulseNet(carCAR_DATA* car, const r3dV* from, float horizontalImpulse, float verticalImpulse);
// An inhabitant holds the car (its physics wait), places it by a matrix each
// frame, and lets it go with a velocity (null: as it is).
void carHoldStart(carCAR_DATA* car);
void carHoldPlace(carCAR_DATA* car, const r3dM* matrix);
void carHoldRelease(carCAR_DATA* car, const r3dV* velocity);
// 1 for the car of local player 0 or 1.
int32_t carIsLocalPlayer(const carCAR_DATA* car);
