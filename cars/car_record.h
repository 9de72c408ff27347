// The car's record: class '$CAR''s per-car data, zero-filled at creation,
// and the records it is made of (controls, contacts, collision spheres,
// events, wheels, paths, the blocks of the race, world, network and path
// driver, boost, chase camera, recovery, pose).
// Depends on the car's numbers, tuning and parts (cars/car_types.h,
// cars/car_tuning.h, cars/car_parts.h), the network snapshot
// (cars/car_netcodec.h), the rigid bodies of the math layer
// and the collision records of the engine.
// Errors: none (declarations only).
// Ownership: the class allocates each car record at GMP_CREATE and frees it
// at GMP_DESTROY.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "cars/car_netcodec.h"
#include "cars/car_parts.h"
#include "cars/car_tuning.h"
#include "cars/car_types.h"
#include "engine/cdt/cdt.h"
#include "math/dynamics/r3ddyn.h"
#include "math/r3d.h"

struct objINSTANCE;
struct scnINSTANCE;
struct txmTEXTURE;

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

// The network block of a car (cars/car_net.h): on the local player's car
// its clock and send accumulator; on a network car the states received
// (oldest first), the state shown at the end of the last step, and the
// correction still to fade; on every car the objects whose impulses it
// recently took or sent.
constexpr int32_t CAR_NET_HISTORY = 50;
constexpr int32_t CAR_NET_CONTACTS = 10;
struct carNET_CONTACT_KEY {
  uint32_t classId;
  int32_t number;
};
struct carNET_BLOCK {
  int32_t newState;  // a state was taken this frame; cleared after the frame's car steps
  float clock;       // local car: the time stamp it sends; network car: the sender's clock as estimated here
  float sendAccum;
  float sendPeriod;
  int32_t hold;         // the owner left the session: the car stays where it is
  uint8_t lastControl;  // the control byte of the last state sent
  int32_t displayedCount;
  carNET_SNAPSHOT displayed;  // its time: the clock when it was shown
  float correction[carSV_SIZE];
  int32_t historyCount;
  carNET_SNAPSHOT history[CAR_NET_HISTORY];
  uint32_t newestArrival;  // ms, the local receive time of the newest record
  int32_t contactCount;
  float contactAge[CAR_NET_CONTACTS];
  carNET_CONTACT_KEY contacts[CAR_NET_CONTACTS];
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
