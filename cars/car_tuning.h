// The cars' tuning: the records of the tuning tables shared by all cars
// (engine, steering, tyres, resistance, collision geometry, springs,
// impulses, camera, AI, render, loose-prop shapes), the follow-rig
// controllers the camera's tuning is made of, and the reader of the tables
// with the keys it reads.
// Depends on the car's numbers (cars/car_types.h) and the math layer.
// Errors: a missing tuning key sets the game manager's settings error, which
// fails the start-up.
// Ownership: the tables are the module's and read-only once loaded.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "cars/car_types.h"
#include "math/r3d.h"

struct r3dSpline;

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
