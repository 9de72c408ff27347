// Internals of the dogs and the guards shared by their sources and tests:
// the private records, the dogs' tuning, and the steps of their thinking.
#pragma once

#include "race/world/creatures/creatures_local.h"

struct objINSTANCE;
struct scnSCENE;

// ---- dogs ------------------------------------------------------------------------

struct dogSETTINGS {
  float coneAngle;              // degrees: half-angle of the cone ahead of the car
  float radNear;                // least distance of the chase point from the car
  float radFarNear, radFarFar;  // its greatest, at speed factor 0 and 1
  float radReach;               // horizontal distance that counts as there
  float timeAttack;             // seconds of one attack
  float aniSpeed;               // of the run animation
};

struct dogRECORD {
  int32_t active;
  int32_t out;    // shown and acting
  int32_t state;  // DOG_IDLE, DOG_RUN, DOG_ATTACK
  int32_t hit;    // a car ran into it: the next step yelps
  float forward;  // 1 while running
  float turn;     // the turn input, eased toward its target
  float attackTimer;
  float speed;  // 0..1: widens the chase distance
  walkPARAMS params;
  walkSTATE walker;
  walkGROUND ground;
  walkCOLLIDE collide;
  int32_t blocked;  // the last move was stopped short
  TargetTracker* tracker;
  objINSTANCE* body[DOG_BODY_PARTS];
  r3dV home;
  int32_t anim;      // logical animation playing, -1 none
  netANIMSTATE net;  // its replication: idle while hidden
};

void _dogReadSettings(int32_t withAniSpeed);
// GMP_CREATE: the attack volume, the tracker (outside network clients) and
// the body objects; 0 (logged) when one is missing.
int32_t _dogCreate(scnINSTANCE* object);
void _dogDestroy(scnINSTANCE* object);
// GMP_INIT but the AI emulation's registration: 0 when an animation is missing.
int32_t _dogSetup(scnSCENE* scene, scnINSTANCE* object, dogRECORD* d);
void _dogStep(scnSCENE* scene, scnINSTANCE* object, dogRECORD* d, float dt);
// The point ahead of a car at T with heading H where the dog places itself.
r3dV _dogChasePoint(const dogRECORD* d, const r3dV& target, const r3dV& heading);
// One step of the turn input toward the point Q.
void _dogSteer(dogRECORD* d, const r3dV& q, float dt);
// The AI emulation's hooks.
int32_t _dogAIReady(gmpADDRESS* address);
int32_t _dogAICheck(gmpADDRESS* address, scnINSTANCE* car);
void _dogAINotify(gmpADDRESS* address, scnINSTANCE* car);

// ---- guards ------------------------------------------------------------------------

struct guardRECORD {
  int32_t active;
  int32_t out;
  TargetTracker* tracker;
  float kickTimer;
  int32_t state;     // GUARD_AIMING, GUARD_KICKING, GUARD_SHOOTING
  int32_t anim;      // logical animation playing, -1 none
  netANIMSTATE net;  // its replication: idle while hidden
  r3dBVOL keep;      // the guard volume
  CharLight light;
};

int32_t _guardCreate(scnINSTANCE* object);
void _guardDestroy(scnINSTANCE* object);
int32_t _guardSetup(scnINSTANCE* object, guardRECORD* g);
void _guardStep(scnINSTANCE* object, guardRECORD* g, float dt);
int32_t _guardAIReady(gmpADDRESS* address);
int32_t _guardAICheck(gmpADDRESS* address, scnINSTANCE* car);
void _guardAINotify(gmpADDRESS* address, scnINSTANCE* car);
