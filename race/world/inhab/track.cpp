// The target tracker: picks the nearest racing car inside a volume, keeps it
// while it stays in a second volume and paces shots or attacks at it.
// Depends on the game's scene and the car records (kinds, placements).
#include "race/world/inhab/inhab.h"

#include "cars/car.h"
#include "core/framework/vek.h"
#include "engine/scn/scn.h"
#include "game/gm_messages.h"
#include "game/objects/gm_objects.h"
#include "math/r3dvalue.h"

using namespace r3dval;

// ---- internal functions ----------------------------------------------------

namespace {

r3dV placementPos(const scnINSTANCE* object) { return row(object->placement, 3); }

bool inVolume(const scnINSTANCE* object, const r3dBVOL* volume) {
  const r3dV p = placementPos(object);
  return r3dBVolHasPoint(&p, volume) != 0;
}

// Cars that make the tracker notice anyone: the players, path playback and
// network remote cars; AI and ghost cars pass unseen.
bool wakesTracker(int32_t kind) {
  return kind == carKIND_PLAYER || kind == carKIND_PLAYBACK || kind == carKIND_REMOTE;
}

// The owner's scene (the game's for an owner outside any).
scnSCENE* sceneOf(const TargetTracker* t) { return t->owner && t->owner->scene ? t->owner->scene : gmGetScene(); }

bool anyCarIn(scnSCENE* scene, const r3dBVOL* volume) {
  if (!scene) return false;
  for (scnINSTANCE* o = scene->firstLive; o; o = o->next) {
    const carCAR_DATA* car = carOf(o);
    if (car && wakesTracker(car->kind) && inVolume(o, volume)) return true;
  }
  return false;
}

// The nearest non-ghost car in the keep volume; the previous target's
// squared distance counts double so that another car is preferred.
scnINSTANCE* nearestCar(const TargetTracker* t) {
  scnSCENE* scene = sceneOf(t);
  if (!scene || !t->owner) return nullptr;
  const r3dV from = placementPos(t->owner);
  scnINSTANCE* best = nullptr;
  float bestD = 0.0f;
  for (scnINSTANCE* o = scene->firstLive; o; o = o->next) {
    const carCAR_DATA* car = carOf(o);
    if (!car || car->kind == carKIND_GHOST || !inVolume(o, &t->keep)) continue;
    float d = len2(sub(placementPos(o), from));
    if (o == t->previous) d *= 2.0f;
    if (!best || d < bestD) {
      best = o;
      bestD = d;
    }
  }
  return best;
}

}  // namespace

// ---- public functions ------------------------------------------------------

TargetTracker* trkCreate(scnINSTANCE* owner, const r3dBVOL* acquire, float firstDelay, float repeatDelay,
                         const r3dBVOL* keep, int32_t maxShots, int32_t spare) {
  auto* t = static_cast<TargetTracker*>(vekCalloc(1, sizeof(TargetTracker)));
  if (!t) return nullptr;
  t->owner = owner;
  if (acquire) t->acquire = *acquire;
  if (keep) t->keep = *keep;
  t->firstDelay = firstDelay;
  t->repeatDelay = repeatDelay;
  t->maxShots = maxShots;
  t->spare = spare;
  return t;
}

void trkFree(TargetTracker* tracker) {
  if (tracker) vekFree(tracker);
}

void trkSetVolumes(TargetTracker* tracker, const r3dBVOL* acquire, const r3dBVOL* keep) {
  if (!tracker) return;
  if (acquire) tracker->acquire = *acquire;
  if (keep) tracker->keep = *keep;
}

int32_t trkUpdate(TargetTracker* t, int32_t skipAcquire, float dt) {
  if (!t) return TRK_NO_TARGET;
  t->stepTarget = nullptr;
  if (!skipAcquire && !anyCarIn(sceneOf(t), &t->acquire)) return TRK_NO_CAR;
  if (t->target) {
    if (!inVolume(t->target, &t->keep)) {
      t->target = nullptr;
      return TRK_NO_TARGET;
    }
    t->stepTarget = t->target;
    t->timer += dt;
    const float delay = t->shots == 0 ? t->firstDelay : t->repeatDelay;
    if (t->timer < delay) return TRK_WAIT;
    t->previous = t->target;
    t->shots++;
    if (t->shots > t->maxShots) t->target = nullptr;
    t->timer = 0.0f;
    return TRK_FIRE;
  }
  scnINSTANCE* winner = nearestCar(t);
  if (!winner) return TRK_NO_TARGET;
  t->target = t->stepTarget = winner;
  t->timer = 0.0f;
  t->shots = 0;
  return TRK_WAIT;
}

scnINSTANCE* trkGetStepTarget(const TargetTracker* tracker) { return tracker ? tracker->stepTarget : nullptr; }

void trkForget(TargetTracker* tracker, const scnINSTANCE* object) {
  if (!tracker || !object) return;
  if (tracker->target == object) tracker->target = nullptr;
  if (tracker->stepTarget == object) tracker->stepTarget = nullptr;
  if (tracker->previous == object) tracker->previous = nullptr;
}
