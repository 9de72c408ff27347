// What the creatures share: the walker's tuning and start, its step, the
// tuning read from the session store, the life of an instance as every class
// answers it, and the AI emulation's check of a car.
// Depends on the inhabitants' machinery (records, walker, collision-aware
// move), the cars (kinds, world block), the game manager (AI emulation, race
// clock), the session store and the engine (scene objects, draw).
#include "race/world/creatures/creatures_local.h"

#include "cars/car.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/rend/rend.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "math/r3d.h"

// ---- internal functions shared with the creatures ---------------------------

walkPARAMS _creatureWalkParams(float hoverHeight) {
  // Fields not set below stay zero from the braces. The caller gets its own copy and overrides
  // what differs, as the dogs do.
  walkPARAMS w{};
  w.fwdDecel = -20.0f;
  w.fwdAccel = 20.0f;
  w.fwdTarget = 1.0f;
  w.backTarget = -1.0f;
  w.fwdRunAccel = w.fwdRunTarget = 2.0f;
  w.sideDecel = -70.0f;
  w.sideAccel = 70.0f;
  w.sideTarget = 1.0f;
  w.sideRunAccel = w.sideRunTarget = 2.0f;
  w.hoverHeight = hoverHeight;
  w.maxGroundSpeed = 10.0f;
  w.gravity = 10.0f;
  w.jumpGravity = 1.0f;
  w.jumpSpeed = 5.0f;
  w.turnRate = 160.0f;
  w.pitchRate = 125.0f;
  w.pitchUp = 88.0f;
  w.pitchDown = -88.0f;
  return w;
}

// Works on its own copy of v. The fallback comes back as given, neither flattened nor normalised,
// so it must already be a horizontal unit vector.
r3dV _creatureFlatUnit(r3dV v, const r3dV& fallback) {
  v.y = 0.0f;
  return r3dVNormalize(&v) ? v : fallback;
}

// Wipes the walker and, if given, the ground record, so set nothing in them beforehand. The ground
// distance reads as no ground until a probe fills it.
void _creatureWalkStart(walkSTATE* walker, walkGROUND* ground, const scnINSTANCE* object, const r3dV& fallback) {
  *walker = walkSTATE{};
  walker->pitch = CREATURE_START_PITCH;
  r3dMGetPos(&object->placement, &walker->position);
  r3dV z;
  r3dMGetZAxis(&object->placement, &z);
  walker->heading = _creatureFlatUnit(z, fallback);
  if (!ground) return;
  *ground = walkGROUND{};
  ground->dist = WALK_NO_GROUND;
}

// Returns the point the walker aimed for, not the one it reached: the caller compares it with
// walker->position to learn whether something stood in the way.
r3dV _creatureWalkStep(walkSTATE* walker, const walkPARAMS* params, const walkCONTROLS* controls,
                       const walkGROUND* ground, float dt, scnSCENE* scene, const walkCOLLIDE* collide) {
  walkStep(walker, params, controls, ground, nullptr, dt, nullptr, 0);
  // The ground's own vertical speed is added to y only. With dt 0.1 and a velocity of 1.7 along x,
  // the target lies 0.17 further on.
  const r3dV target{walker->position.x + dt * walker->velocity.x,
                    walker->position.y + dt * (walker->velocity.y + walker->groundSpeed),
                    walker->position.z + dt * walker->velocity.z};
  if (scene && collide) walkMoveWithCollision(scene, &walker->position, &target, collide, nullptr, nullptr, 0);
  else walker->position = target;
  return target;
}

void _creatureReadTuning(const char* section, const creatureTUNING_KEY* keys, int32_t count, int32_t zeroMissing) {
  for (int32_t i = 0; i < count; ++i) {
    const creatureTUNING_KEY& k = keys[i];
    int32_t v = 0;
    // The store holds integers: 150 with scale 0.01 and offset 0 becomes 1.5. A missing key leaves
    // the old value standing unless zeroMissing is set.
    if (vekCfgGetIntIfPresent(VEKCFG_SESSION, section, k.key, &v))
      *k.value = static_cast<float>(v) * k.scale + k.offset;
    else if (zeroMissing) *k.value = 0.0f;
  }
}

// The return value tells whether the message was dealt with here, *result is the answer to it. On
// 0 *result is untouched and the class looks at the message itself.
int32_t _creatureLife(const creatureLIFE* life, uint32_t message, scnINSTANCE* object, gmpADDRESS* self,
                      int32_t* result) {
  void* record = object->classData;
  const bool ai = life->ai.check != nullptr;
  switch (message) {
    case GMP_CREATE: *result = life->create(object); return 1;
    case GMP_DESTROY:
      if (life->destroy) life->destroy(object);
      else inhFreeRecord(object);
      *result = 1;
      return 1;
    case GMP_TIMER:
      if (record && !gmpIsGMPIdle()) life->step(object, record, gmpElapsedTime);
      *result = 1;
      return 1;
    case GMP_RENDER:
      if (!life->isOut) return 0;
      if (record && life->isOut(record)) rendRenderInst(object, nullptr);
      *result = 1;
      return 1;
    case GMP_INIT:
      *result = record && life->setup(object, record) ? 1 : 0;
      // The AI emulation is joined only after a successful setup, since its callbacks work on a
      // record that setup has filled.
      if (*result && ai) gmAIEmuInit(self, life->ai.ready, life->ai.check, life->ai.notify, life->ai.period);
      return 1;
    case GMP_TERM:
      if (ai) gmAIEmuTerm(self);
      if (record && life->term) life->term(record);
      *result = 1;
      return 1;
    case GM_RACE_RESTART:
      if (record) life->restart(object, record);
      *result = 1;
      return 1;
    default: return 0;
  }
}

void* _creatureRecordAt(gmpADDRESS* address, uint32_t classId) {
  return address ? inhRecord(reinterpret_cast<scnINSTANCE*>(address->userData), classId) : nullptr;
}

// lastEvent picks the field of the car's world block that holds this kind of creature's last
// event, so each kind can keep its own quiet time.
int32_t _creatureAICheck(const void* creature, scnINSTANCE* car, float carWORLD_BLOCK::*lastEvent, float quiet,
                         creatureOUT_OF_REACH outOfReach) {
  carCAR_DATA* record = carOf(car);
  if (!creature || !record || record->kind != carKIND_AI) return 0;
  r3dV at;
  r3dMGetPos(&car->placement, &at);
  if (!gmAIEmuIsFarFromCameras(&at)) return 0;
  const float clock = netAnimClockGet();
  // With a quiet time of 20 and the last event at 100, a check at 115 is refused and one at 120
  // goes on.
  if (clock - record->world.*lastEvent < quiet) return 0;
  if (outOfReach(creature, at)) return 0;
  // The roll comes last and a lost one leaves the event time alone, so the next check may roll
  // again.
  if (!r3dRandPercent(gmAIEmuGetProbAccum(record->setup ? record->setup->number : 0))) return 0;
  record->world.*lastEvent = clock;
  return 1;
}
