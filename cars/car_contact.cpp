// Contacts of a car with the world: its collision spheres (one per wheel and
// nine on the body), the sphere queries, the per-frame contact events, the
// collision response of the substep (bisection to the moment of contact,
// body friction, push-out), the suspension (wheel probe, spring forces and
// torque), the sum of all forces, the wheel spin and the wheel queries that
// effects and sounds read. Depends on engine/cdt and engine/vis for the scene
// queries and on the rigid bodies of math/dynamics.
#include "cars/car_local.h"

#include <cmath>
#include <cstring>

#include "engine/vis/vis.h"
#include "math/geometry/r3dgeo.h"
#include "math/r3dvalue.h"

using namespace r3dval;

// ---- internal functions ----------------------------------------------------

namespace {

constexpr float kGravity = 10.0f;
// The x3.6 factor in fillEvent gives the same unit pair: 1.388889 m/s * 3.6 = 5 km/h.
// carProbeWheels compares the body's speed with this to tell a nearly standing car from a moving
// one.
constexpr float kSlowSpeed = 1.388889f;  // 5 km/h
constexpr int32_t kHitLimit = 5;         // hits of one sphere query
constexpr int32_t kBisections = 5;
constexpr int32_t kPushPasses = 10;
constexpr int32_t kSeatTries = 5;

r3dV worldUp() { return V(0, 1, 0); }

scnSCENE* scene() { return carGetPhysWorld()->scene; }

int32_t surfaceKind(const cdtRESULT* hit) {
  const carPHYS_WORLD* w = carGetPhysWorld();
  return w->surfaceKind ? w->surfaceKind(hit) : 0;
}

// One sphere query at a centre: nearest hit (plain) or several (multi).
int32_t querySphere(const r3dV& centre, float radius, float probe, int32_t multi, cdtRESULT* hits) {
  scnSCENE* s = scene();
  if (!s) return 0;
  cdtQUERY q{};
  q.flags = CDT_STATIC_ONLY | (multi ? CDT_MULTI : 0u);
  q.contactCapacity = kHitLimit;
  q.scene = s;
  q.start = q.end = centre;
  // A multi query keeps the true radius and passes the probe distance as a margin, while a plain
  // one inflates the sphere itself. carFindContacts depends on this difference when it picks the
  // reach for makeContact.
  if (multi) {
    q.radius = radius;
    q.margin = probe;
    q.spacing = 0.2f * radius;
  } else {
    q.radius = radius + probe;
  }
  if (!cdtTest(&q, hits)) return 0;
  // A reported hit counts as at least one result even when contactCount is 0, and the upper clamp
  // keeps callers' loops inside their arrays of kHitLimit.
  const int32_t n = q.contactCount < 1 ? 1 : q.contactCount;
  return n > kHitLimit ? kHitLimit : n;
}

// The contact of a sphere with one hit; the normal points from the hit to
// the centre.
void makeContact(carCONTACT* c, RigidBody* body, const r3dV& centre, float reach, const cdtRESULT& hit,
                 int32_t wheelSphere) {
  std::memset(c, 0, sizeof *c);
  c->hit = hit;
  c->rb.a = body;
  c->rb.b = nullptr;
  c->inContact = 1;
  c->wheelSphere = wheelSphere;
  c->rb.pointB = hit.point;
  r3dV n = sub(centre, hit.point);
  // A centre lying exactly on the hit point gives no direction to normalize, so world up stands in
  // and the contact still has a unit normal.
  if (!normalize(n)) n = worldUp();
  c->rb.normal = n;
  // pointA is the spot on the car's sphere facing the hit, while pointB is the hit itself. For a
  // sphere resting on flat ground it lies straight below the centre by the reach.
  c->rb.pointA = sub(centre, mul(n, reach));
}

// The event of a contact as sounds and effects read it.
void fillEvent(carCAR_DATA* car, const carCONTACT& c, carEVENT* e) {
  std::memset(e, 0, sizeof *e);
  e->normal = c.rb.normal;
  rbPointVelocity(&car->body, &c.rb.pointA, &e->velocity);
  e->hit = c.hit;
  e->angle = carAngleDeg(e->velocity, e->normal);
  // 180 degrees means moving straight against the normal, so head-on is a path within 35 degrees
  // of that. carAngleDeg answers 0 for a point at rest, which therefore doesn't count as head-on.
  e->headOn = e->angle > 145.0f ? 1 : 0;
  // Just the part of the velocity along the normal counts, in km/h: 10 m/s straight into a wall
  // gives 36, and sliding along the wall gives 0.
  e->impactSpeed = std::fabs(dot(e->velocity, e->normal)) * 3.6f;
  r3dV face = c.rb.normal;
  if (scnSCENE* s = scene()) {
    cdtRESULT hit = c.hit;
    // The face's own normal can differ from the contact normal, which runs from the hit to the
    // sphere centre and tilts at edges. The contact normal remains the fallback when the lookup
    // fails.
    if (!cdtGetHitNormal(s, &hit, nullptr, &face)) face = c.rb.normal;
  }
  e->faceNormal = face;
  e->wall = carAngleDeg(worldUp(), face) > 60.0f ? 1 : 0;
}

// Head-on beats glancing; then the faster; ties keep the earlier.
const carEVENT* chooseEvent(const carEVENT* list, int32_t n) {
  const carEVENT* best = nullptr;
  for (int32_t i = 0; i < n; i++) {
    const carEVENT* e = &list[i];
    if (!best || (e->headOn && !best->headOn) || (e->headOn == best->headOn && e->impactSpeed > best->impactSpeed))
      best = e;
  }
  return best;
}

// Lengths of all springs, kept to undo a wheel step.
struct SpringLengths {
  float v[CAR_MAX_WHEELS];
};
// carProbeWheels takes this snapshot before it moves a wheel and subtracts it from the new lengths
// to get lengthChange, which the damping in carSpringForce reads.
SpringLengths saveLengths(const carCAR_DATA* car) {
  SpringLengths s;
  for (int32_t i = 0; i < CAR_MAX_WHEELS; i++) s.v[i] = car->wheels[i].length;
  return s;
}

int32_t segmentBlocked(const r3dV& a, const r3dV& b) {
  scnSCENE* s = scene();
  // A hub that has hardly moved counts as free, which also keeps a segment without length out of
  // the cast.
  if (!s || len(sub(b, a)) < EPS) return 0;
  visHIT hit;
  return visCastSegment(s, &a, &b, nullptr, nullptr, 0, VIS_STATIC_ONLY, &hit) ? 1 : 0;
}

// Sum of the spring forces (projected or along the car's up axis) and their
// points, or nothing while the springs are off.
void springPairs(carCAR_DATA* car, float dt, carFORCES* out, int32_t project, int32_t count,
                 const carCONTACT* wheelContacts) {
  if (!car->springsActive || count <= 0 || !wheelContacts) return;
  r3dM m;
  carGetCarMatrix(car, &m);
  const r3dV up = row(m, 1);
  for (int32_t i = 0; i < car->wheelCount && i < CAR_MAX_WHEELS; i++) {
    const carWHEEL& w = car->wheels[i];
    // A spring pushes but does not pull: once length plus clearance exceeds the rest length, the
    // wheel adds no force even if it touches.
    if (!wheelContacts[i].inContact || w.length + w.clearance > w.restLength) continue;
    if (out->count >= CAR_MAX_FORCES) return;
    const float f = carSpringForce(&w, dt);
    r3dV force = mul(up, f);
    if (project) {
      const r3dV& n = wheelContacts[i].rb.normal;
      // Projection keeps the part of the force that the surface can return. With 60 degrees
      // between the car's up axis and the normal, a force of 100 becomes 50 along the normal.
      force = mul(n, dot(force, n));
    }
    out->points[out->count] = xformPoint(w.mount, m);
    out->forces[out->count] = force;
    out->count++;
  }
}

}  // namespace

// ---- shared helpers ----------------------------------------------------------

void carAddForce(carFORCES* f, const r3dV& point, const r3dV& force) {
  // A full list drops further forces silently, so the order of the calls decides which ones
  // survive.
  if (f->count >= CAR_MAX_FORCES) return;
  f->points[f->count] = point;
  f->forces[f->count] = force;
  f->count++;
}

float carAngleDeg(const r3dV& a, const r3dV& b) {
  const float la = len(a), lb = len(b);
  // A vector without usable length has no angle; 0 is the answer instead of a division by nearly
  // zero.
  if (la < EPS || lb < EPS) return 0.0f;
  float c = dot(a, b) / (la * lb);
  // Rounding can push the cosine of parallel vectors slightly past 1, where acos would return NaN.
  c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
  return std::acos(c) * RAD2DEG;
}

int32_t carHeld(const carCAR_DATA* car, int32_t action) {
  return (car->controls[action].flags & carCTLF_HELD) != 0;
}

// ---- spheres and hubs ------------------------------------------------------

namespace {

// A wheel's hub and directions through the car's matrix, made once by
// callers that need several.
r3dV hubIn(const r3dM& m, const carWHEEL& w, int32_t withClearance) {
  // The spring length is measured downward from the mount in the car's own frame, so a longer
  // length lowers the hub.
  const float drop = w.length + (withClearance ? w.clearance : 0.0f);
  return xformPoint(V(w.mount.x, w.mount.y - drop, w.mount.z), m);
}

void wheelDirsIn(const r3dM& m, const carCAR_DATA* car, int32_t wheel, r3dV* rolling, r3dV* axle) {
  float steer = 0.0f;
  if (wheel == 0 || wheel == 1) steer = car->steerAngle;
  // On this type wheels 4 and 5 steer too, by a third: 30 degrees at the front wheels gives 10
  // here.
  if (car->type == carTYPE_HUMMER && (wheel == 4 || wheel == 5)) steer = car->steerAngle / 3.0f;
  r3dM r;
  r3dMSetRotY(&r, steer);
  const r3dV z = xformDir(xformDir(V(0, 0, 1), r), m);
  if (rolling) *rolling = z;
  if (axle) {
    // Wheels 0 and 2 turn the forward axis by +90 degrees and the others by -90, so their axle
    // directions are opposite. The steering angle is applied after this quarter turn.
    r3dMSetRotY(&r, wheel == 0 || wheel == 2 ? 90.0f : -90.0f);
    r3dM local;
    r3dMSetRotY(&local, steer);
    r3dM both;
    r3dMMultiply(&r, &local, &both);
    *axle = xformDir(xformDir(V(0, 0, 1), both), m);
  }
}

}  // namespace

// The wheel index is not checked here or in carGetWheelDirs; the caller keeps it below wheelCount.
void carGetWheelHub(const carCAR_DATA* car, int32_t wheel, int32_t withClearance, r3dV* hub) {
  r3dM m;
  carGetCarMatrix(car, &m);
  *hub = hubIn(m, car->wheels[wheel], withClearance);
}

void carGetWheelDirs(const carCAR_DATA* car, int32_t wheel, r3dV* rolling, r3dV* axle) {
  r3dM m;
  carGetCarMatrix(car, &m);
  wheelDirsIn(m, car, wheel, rolling, axle);
}

// The order is part of the contract: wheels first, then nine body spheres. carFindContacts tells
// the two apart by comparing the index with wheelCount, so a new sphere must go behind the wheels.
// The array needs room for the wheels plus nine.
void carGetCollisionSpheres(carCAR_DATA* car, int32_t* count, carCOLL_SPHERE* spheres) {
  r3dM m;
  carGetCarMatrix(car, &m);
  int32_t n = 0;
  for (int32_t i = 0; i < car->wheelCount && i < CAR_MAX_WHEELS; i++) {
    const r3dV hub = hubIn(m, car->wheels[i], 0);
    spheres[n++] = carCOLL_SPHERE{hub.x, hub.y, hub.z, car->wheels[i].radius};
  }
  const carCDT_PARAMS* cdt = carGetCdtParams(car->type);
  const float s = cdt->roofShiftLeft;
  auto put = [&](float x, float y, float z, float r) {
    const r3dV c = xformPoint(V(x, y, z), m);
    spheres[n++] = carCOLL_SPHERE{c.x, c.y, c.z, r};
  };
  // The body spheres form three rows of three: one down the middle, then the same offsets moved
  // sideways by +s and -s. The extra z offset for the buggy applies to the middle row alone.
  for (int k = 0; k < 3; k++) {
    const r3dV& o = cdt->sphereOffset[k];
    const float z = o.z + (car->type == carTYPE_BUGGY ? cdt->centralOffset[k].z : 0.0f);
    put(o.x, o.y, z, cdt->sphereRadius[k]);
  }
  for (int k = 0; k < 3; k++)
    put(cdt->sphereOffset[k].x + s, cdt->sphereOffset[k].y, cdt->sphereOffset[k].z, cdt->sphereRadius[k]);
  for (int k = 0; k < 3; k++)
    put(cdt->sphereOffset[k].x - s, cdt->sphereOffset[k].y, cdt->sphereOffset[k].z, cdt->sphereRadius[k]);
  *count = n;
}

// ---- contact queries ---------------------------------------------------------

int32_t carFindContacts(carCAR_DATA* car, RigidBody* body, float probe, int32_t* count, carCONTACT* contacts,
                        int32_t max, int32_t mode, int32_t multi, int32_t wheelLimit, carCONTACT* wheelBuffer) {
  // Clearing first lets callers read inContact for a wheel that got no hit.
  if (wheelBuffer)
    for (int32_t i = 0; i < CAR_MAX_WHEELS; i++) std::memset(&wheelBuffer[i], 0, sizeof wheelBuffer[i]);
  carCOLL_SPHERE spheres[CAR_MAX_SPHERES];
  int32_t total = 0;
  carGetCollisionSpheres(car, &total, spheres);
  const int32_t wheels = car->wheelCount;
  // A negative or too large limit means all wheels. In the wheels mode it shortens the loop; in a
  // mode that covers the whole car it restricts just which wheels reach wheelBuffer.
  int32_t limit = wheelLimit < 0 || wheelLimit > wheels ? wheels : wheelLimit;
  int32_t first = 0, last = total;
  if (mode == carSPHERES_WHEELS) last = limit;
  if (mode == carSPHERES_BODY) first = wheels;
  int32_t n = 0;
  int32_t touched = 0;
  for (int32_t i = first; i < last && n < max; i++) {
    const carCOLL_SPHERE& sp = spheres[i];
    const r3dV centre = V(sp.x, sp.y, sp.z);
    cdtRESULT hits[kHitLimit];
    const int32_t h = querySphere(centre, sp.radius, probe, multi, hits);
    if (h) touched = 1;
    // The reach must match the sphere that querySphere tested: inflated by the probe for a plain
    // query, the true radius for a multi one. Otherwise pointA would lie off that sphere.
    const float reach = multi ? sp.radius : sp.radius + probe;
    const int32_t wheelSphere = i < wheels ? 1 : 0;
    for (int32_t k = 0; k < h && n < max; k++) {
      makeContact(&contacts[n], body, centre, reach, hits[k], wheelSphere);
      // The buffer has one slot per wheel, so in a multi query the last hit stored for a wheel is
      // the one that stays.
      if (wheelBuffer && i < limit) wheelBuffer[i] = contacts[n];
      n++;
    }
  }
  if (count) *count = n;
  return touched;
}

int32_t carContactsAll(carCAR_DATA* car, float probe, int32_t mode, int32_t* count, carCONTACT* contacts,
                       int32_t max) {
  return carFindContacts(car, &car->body, probe, count, contacts, max, mode, 0, car->wheelCount, nullptr);
}

// Unlike carContactsAll, a sphere can report several hits here, up to kHitLimit, which matters
// when it rests in a corner between two surfaces.
int32_t carContactsMulti(carCAR_DATA* car, float probe, int32_t mode, int32_t* count, carCONTACT* contacts,
                         int32_t max) {
  return carFindContacts(car, &car->body, probe, count, contacts, max, mode, 1, car->wheelCount, nullptr);
}

int32_t carContactsWheels(carCAR_DATA* car, float probe, int32_t* count, carCONTACT* contacts, int32_t max,
                          carCONTACT* wheelBuffer) {
  return carFindContacts(car, &car->body, probe, count, contacts, max, carSPHERES_WHEELS, 0, -1, wheelBuffer);
}

// Runs the full query and throws the contacts away. With a probe of 0 it is the overlap test by
// which carCollisionBisect judges a trial step.
int32_t carSpheresTouch(carCAR_DATA* car, float probe, int32_t mode) {
  carCONTACT c[CAR_MAX_CONTACTS];
  int32_t n = 0;
  return carContactsAll(car, probe, mode, &n, c, CAR_MAX_CONTACTS);
}

// ---- contact events ------------------------------------------------------------

void carAddContactEvents(carCAR_DATA* car, int32_t bodyList, int32_t count, const carCONTACT* contacts) {
  // Events append to those already stored since the last carClearContactEvents; when the list is
  // full, later contacts are dropped.
  carEVENTS& ev = car->events;
  carEVENT* list = bodyList ? ev.body : ev.wheel;
  int32_t& n = bodyList ? ev.bodyCount : ev.wheelCount;
  for (int32_t i = 0; i < count && n < CAR_MAX_EVENTS; i++) fillEvent(car, contacts[i], &list[n++]);
  // The first surface kind other than 0 holds until the events are cleared, so a later and harder
  // hit does not replace it. While the kind is still 0, the next call chooses again from the whole
  // list, earlier events included.
  if (ev.surfaceHit.surface != 0) return;
  if (const carEVENT* e = chooseEvent(list, n)) {
    ev.surfaceHit.surface = surfaceKind(&e->hit);
    ev.surfaceHit.headOn = e->headOn;
    ev.surfaceHit.impactSpeed = e->impactSpeed;
  }
}

void carClearContactEvents(carCAR_DATA* car) {
  car->events.surfaceHit = carSURFACE_HIT{};
  car->events.wheelCount = 0;
  car->events.bodyCount = 0;
}

int32_t carCopyContactEvents(const carCAR_DATA* car, carEVENTS* buffer) {
  if (!buffer) return 0;
  *buffer = car->events;
  return 1;
}

// ---- collision response ----------------------------------------------------------

void carCollisionBisect(carCAR_DATA* car, const carSTATE_VEC* start, float t, int32_t wheelCount,
                        carCONTACT* wheelContacts, int32_t* count, carCONTACT* contacts, int32_t max, float* tOut,
                        const r3dV* linear, const r3dV* angular) {
  float lo = 0.0f, hi = t, w = 0.8f;
  int32_t found = 0;
  *count = 0;
  carSTATE_VEC next;
  // Each trial restarts from the same start state, so errors don't add up from one trial to the
  // next and the trials can go back in time.
  auto advance = [&](float dt) {
    carSetState(car, start);
    carEulerStep(car, start, dt, &next, carStateDerivative, wheelCount, wheelContacts, linear, angular);
    carSetState(car, &next);
  };
  for (int32_t i = 0; i < kBisections; i++) {
    // w is the weight of lo. With t = 0.01 the first trial is 0.2 * 0.01 = 0.002. If that touches,
    // the next is 0.0004; if it is free with nothing within the probe distance, lo becomes 0.002
    // and the next trial is the midpoint, 0.006.
    const float tt = (1.0f - w) * hi + w * lo;
    advance(tt);
    if (carSpheresTouch(car, 0.0f, carSPHERES_ALL)) {
      hi = tt;
      w = 0.8f;
      continue;
    }
    lo = tt;
    // The goal is a gap narrower than the probe: no overlap, yet surfaces near enough to give
    // contacts for the response.
    if (carContactsMulti(car, CAR_WHEEL_PROBE, carSPHERES_ALL, count, contacts, max) && *count > 0) {
      found = 1;
      break;
    }
    w = 0.5f;
  }
  // The last trial may have ended in overlap, so the car is moved back to the latest free time
  // before the contacts are read.
  advance(lo);
  if (!found) carContactsMulti(car, CAR_WHEEL_PROBE, carSPHERES_ALL, count, contacts, max);
  *tOut = lo;
}

void carApplyBodyFriction(int32_t count, carCONTACT* contacts, float t) {
  for (int32_t i = 0; i < count; i++) {
    carCONTACT& c = contacts[i];
    // Wheels are left out because their grip comes from carTyreForces.
    if (c.wheelSphere) continue;
    r3dV v;
    rbPointVelocity(c.rb.a, &c.rb.pointA, &v);
    const r3dV vt = sub(v, mul(c.rb.normal, dot(v, c.rb.normal)));
    const float l = len(vt);
    if (l < EPS) continue;
    // The impulse opposes the sliding and is capped by the sliding speed, so it shrinks to nothing
    // as the sliding stops. With t = 0.01 and a slide of 3 its length is 0.1; with a slide of 0.05
    // it is 0.05.
    const float amount = 10.0f * t < l ? 10.0f * t : l;
    const r3dV impulse = mul(vt, -amount / l);
    rbApplyImpulseAt(&c.rb, &impulse);
    // One impulse per call: the first body contact that slides takes it and the rest of the list
    // is skipped.
    return;
  }
}

void carContactImpulse(carCONTACT* contact, float dv, r3dV* impulse) {
  r3dV j;
  rbContactPrepare(&contact->rb, dv, &j);
  rbApplyImpulseAt(&contact->rb, &j);
  // The other body receives the same impulse negated, through a copy of the contact with bodies
  // and points swapped. World contacts have a null b and skip this.
  if (contact->rb.b) {
    rbCONTACT other = contact->rb;
    other.a = contact->rb.b;
    other.b = contact->rb.a;
    other.pointA = contact->rb.pointB;
    other.pointB = contact->rb.pointA;
    const r3dV back = neg(j);
    rbApplyImpulseAt(&other, &back);
  }
  if (impulse) *impulse = j;
}

// Returns 1 once a whole pass finds no contact still closing, and 0 if kPushPasses run out. Passes
// repeat because an impulse at one contact can drive the car into another that was already solved.
int32_t carPushOutContacts(int32_t count, carCONTACT* contacts, int32_t mode) {
  for (int32_t pass = 0; pass < kPushPasses; pass++) {
    int32_t active = 0;
    for (int32_t i = 0; i < count; i++) {
      carCONTACT& c = contacts[i];
      const RigidBody* b = c.rb.b;
      float d;
      if (mode == 0) {
        r3dV va, vb = V(0, 0, 0);
        rbPointVelocity(c.rb.a, &c.rb.pointA, &va);
        if (b) rbPointVelocity(b, &c.rb.pointB, &vb);
        d = dot(sub(va, vb), c.rb.normal);
      } else {
        // In this mode the speeds of the body centres count, so rotation is ignored. Slow
        // separation below 1 is treated as standing still and therefore still gets a push.
        d = dot(sub(c.rb.a->velocity, b ? b->velocity : V(0, 0, 0)), c.rb.normal);
        if (d > 0.0f && d < 1.0f) d = 0.0f;
      }
      float change = 0.0f;
      if (d <= 0.02f) {
        active = 1;
        // d is the speed along the normal, negative while closing. Against the world, d = -3 gives
        // a change of 3.05, leaving slightly outward; against another body it gives 6, a full
        // rebound, and at least 0.2.
        change = b ? (-2.0f * d > 0.2f ? -2.0f * d : 0.2f) : (0.05f - d > 0.0f ? 0.05f - d : 0.0f);
      } else if (pass == 0 && b) {
        // A body that is already parting gets one small extra push in the first pass. It does not
        // set active, so it causes no further pass.
        change = 0.2f;
      }
      if (change != 0.0f) carContactImpulse(&c, change, nullptr);
    }
    if (!active) return 1;
  }
  return 0;
}

// ---- forces ------------------------------------------------------------------------

float carSpringForce(const carWHEEL* wheel, float dt) {
  // Negative while compressed. With rest length 0.5, length plus clearance 0.4 and stiffness 1000,
  // e is -100 and the spring part of the result is +100, pushing the car up.
  const float e = (wheel->clearance + wheel->length - wheel->restLength) * wheel->stiffness;
  // lengthChange is negative while the spring shortens, so damping then adds to the push, and it
  // reduces the push while the spring extends. Very short steps skip damping because the division
  // would blow it up.
  float c = dt > 0.001f ? wheel->lengthChange * wheel->damping / dt : 0.0f;
  // The cap ties damping to the spring part: at exactly the rest length e is 0 and damping
  // vanishes with it.
  const float cap = CAR_NO_LIMIT * std::fabs(e);
  if (std::fabs(c) >= cap) c = c < 0 ? -cap : cap;
  return -e - c;
}

void carSpringForces(carCAR_DATA* car, float dt, carFORCES* out, int32_t project, int32_t count,
                     carCONTACT* wheelContacts) {
  springPairs(car, dt, out, project, count, wheelContacts);
}

void carSpringForceTotal(carCAR_DATA* car, float dt, r3dV* force, int32_t count, carCONTACT* wheelContacts) {
  carFORCES f{};
  springPairs(car, dt, &f, 1, count, wheelContacts);
  r3dV sum = V(0, 0, 0);
  for (int32_t i = 0; i < f.count; i++) sum = add(sum, f.forces[i]);
  *force = sum;
}

void carSpringTorque(carCAR_DATA* car, float dt, r3dV* torque, int32_t count, carCONTACT* wheelContacts) {
  carFORCES f{};
  // The torque uses the unprojected forces along the car's up axis, unlike carSpringForceTotal,
  // which projects them onto the contact normals.
  springPairs(car, dt, &f, 0, count, wheelContacts);
  r3dV t = V(0, 0, 0);
  for (int32_t i = 0; i < f.count; i++) t = add(t, cross(sub(f.points[i], car->body.position), f.forces[i]));
  const carSPRING_PARAMS* sp = carGetSpringParams(car->type);
  r3dM m;
  carGetCarMatrix(car, &m);
  const r3dV x = row(m, 0), z = row(m, 2);
  *torque = add(mul(x, dot(t, x) * sp->momentX), mul(z, dot(t, z) * sp->momentZ));
}

void carComputeForces(carCAR_DATA* car, float dt, int32_t count, carCONTACT* wheelContacts) {
  carCONTACT none[CAR_MAX_WHEELS];
  // A missing buffer is replaced by a zeroed one with count 0, so the spring code sees every wheel
  // in the air and adds nothing.
  if (!wheelContacts) {
    std::memset(none, 0, sizeof none);
    wheelContacts = none;
    count = 0;
  }
  RigidBody& body = car->body;
  carFORCES f{};
  carAddForce(&f, body.position, V(0, -kGravity * body.mass, 0));
  if (!car->settling) {
    r3dV drag;
    carDragForce(car, &drag);
    carAddForce(&f, body.position, drag);
  }
  r3dV spring;
  carSpringForceTotal(car, dt, &spring, count, wheelContacts);
  // The spring sum acts at the body's position and so has no lever arm. Its turning effect is
  // added separately as a pair of forces, which lets rbSumForces handle everything as points and
  // forces.
  carAddForce(&f, body.position, spring);
  r3dV torque;
  carSpringTorque(car, dt, &torque, count, wheelContacts);
  r3dV pairF[2], pairP[2];
  rbFrameFromDir(&body, &torque, pairF, pairP);
  carAddForce(&f, pairP[0], pairF[0]);
  carAddForce(&f, pairP[1], pairF[1]);
  int32_t solved = 0;
  // Tyre forces come after gravity, drag and springs in the same list, and the result tells
  // whether the yaw damping below may apply.
  if (!car->settling) solved = carTyreForces(car, dt, &f, count, wheelContacts);
  rbSumForces(&body, f.points, f.count, f.forces);
  // A settling car may drop and tilt onto its springs but must not drift sideways or turn, so
  // those components are cleared after the sum.
  if (car->settling) {
    body.force.x = 0.0f;
    body.force.z = 0.0f;
    body.torque.y = 0.0f;
  }
  if (solved && std::fabs(car->steerAngle) < 0.2f && !car->rolling) {
    const r3dV l = body.angularMomentum, zero = V(0, 0, 0);
    r3dV moved;
    // With tyres solved and the wheels nearly straight, the angular momentum is drawn toward zero;
    // the difference goes into the torque, which calms the car without touching its state
    // directly. Steering or rolling switches this off.
    mathApproachV(&l, &zero, CAR_NO_LIMIT * dt, 1.0f, &moved);
    body.torque = add(body.torque, sub(moved, l));
  }
}

// ---- suspension ------------------------------------------------------------------

// The suspension moves only the wheels, never the body: its steps share the
// car's matrix, made once by the caller.
namespace {

// The probe is 0, so just real overlap counts. hit may be null and is left untouched on a miss.
int32_t wheelQueryIn(const r3dM& m, carCAR_DATA* car, int32_t wheel, cdtRESULT* hit) {
  const r3dV hub = hubIn(m, car->wheels[wheel], 0);
  cdtRESULT hits[kHitLimit];
  if (!querySphere(hub, car->wheels[wheel].radius, 0.0f, 0, hits)) return 0;
  if (hit) *hit = hits[0];
  return 1;
}

// Shortens the spring until the wheel sphere is free. Returns 1 with the new length, or 0 with the
// old length restored. A known hit saves the first query; limit bounds the total lift and must
// stay below the wheel's radius.
int32_t seatWheelIn(const r3dM& m, carCAR_DATA* car, int32_t wheel, float limit, const cdtRESULT* hit) {
  carWHEEL& w = car->wheels[wheel];
  if (w.radius - 1e-6f < limit) return 0;
  const float remembered = w.length;
  const r3dV up = row(m, 1);
  float c = 0.0f;
  cdtRESULT current;
  const cdtRESULT* given = hit;
  for (int32_t i = 0; i < kSeatTries; i++) {
    if (given) {
      current = *given;
      given = nullptr;
    } else if (!wheelQueryIn(m, car, wheel, &current)) {
      return 1;
    }
    // A spring at its minimum length can't lift the wheel further, so the attempt fails.
    if (w.length < w.minLength + 0.0001f) break;
    const r3dV hub = hubIn(m, w, 0);
    // The search starts below the hit, outside the sphere, and runs upward, so it meets the
    // underside first. The distance from there to the hit is how deep the surface reaches into the
    // wheel.
    const r3dV start = sub(current.point, mul(up, 3.0f * w.radius));
    r3dV found;
    float dist = 0.0f;
    if (r3dIntersectSegSphere(&start, &up, &hub, w.radius, &found, &dist)) {
      c += len(sub(current.point, found));
      if (c > limit) break;
      // c sums the depths of all tries, so the length is taken from the remembered one. With
      // radius 0.4 and a depth of 0.04 the spring shortens by 0.044; the extra 1% leaves a small
      // gap.
      w.length = remembered - c - 0.01f * w.radius;
      if (w.length < w.minLength) w.length = w.minLength;
    }
  }
  w.length = remembered;
  return 0;
}

void dropWheelIn(const r3dM& m, carCAR_DATA* car, int32_t wheel, float amount) {
  carWHEEL& w = car->wheels[wheel];
  const float old = w.length;
  if (amount > w.radius) amount = 0.99f * w.radius;
  // A drop of less than one radius keeps the wheel near the surface it may pass into, and
  // seatWheelIn accepts limits just below the radius.
  const float most = 0.99f * w.radius;
  w.length += amount < most ? amount : most;
  if (w.length > w.maxLength) w.length = w.maxLength;
  // Lowering must not end up raising the wheel: if it can't be seated, or seats higher than it
  // began, the old length returns.
  if (!seatWheelIn(m, car, wheel, most, nullptr) || w.length < old) w.length = old;
}

}  // namespace

int32_t carWheelQuery(carCAR_DATA* car, int32_t wheel, cdtRESULT* hit) {
  r3dM m;
  carGetCarMatrix(car, &m);
  return wheelQueryIn(m, car, wheel, hit);
}

int32_t carWheelJammed(carCAR_DATA* car, const r3dV* hub, float radius) {
  scnSCENE* s = scene();
  if (!s) return 0;
  // World up is used, not the car's, so the test looks for something overhead even when the car
  // leans.
  const r3dV up = worldUp();
  visHIT vh;
  if (visCastRay(s, hub, &up, 1.5f * radius, nullptr, nullptr, 0, VIS_STATIC_ONLY, &vh)) return 1;
  (void)car;
  cdtRESULT hits[kHitLimit];
  // The ray covers the line above the hub, and this sphere the space around it. With radius 0.4
  // its centre is 0.6 above the hub and it spans from the hub to 1.2 above.
  return querySphere(add(*hub, mul(up, 1.5f * radius)), 1.5f * radius, 0.0f, 0, hits) ? 1 : 0;
}

int32_t carSeatWheel(carCAR_DATA* car, int32_t wheel, float limit, const cdtRESULT* hit) {
  r3dM m;
  carGetCarMatrix(car, &m);
  return seatWheelIn(m, car, wheel, limit, hit);
}

void carDropWheel(carCAR_DATA* car, int32_t wheel, float amount) {
  r3dM m;
  carGetCarMatrix(car, &m);
  dropWheelIn(m, car, wheel, amount);
}

// Moves the wheels for one step and returns 1 if one is blocked. The loop ends there, and wheels
// handled before it keep their new lengths. jammed may be null; it reports whether something sits
// above a wheel.
int32_t carProbeWheels(carCAR_DATA* car, float dt, int32_t afterCollision, int32_t* jammed) {
  const SpringLengths before = saveLengths(car);
  r3dM m;
  carGetCarMatrix(car, &m);
  car->wheelJammed = 0;
  for (int32_t i = 0; i < car->wheelCount; i++) {
    const r3dV hub = hubIn(m, car->wheels[i], 0);
    // One jammed wheel changes the handling of all wheels, so the search stops at the first.
    if (carWheelJammed(car, &hub, car->wheels[i].radius)) {
      car->wheelJammed = 1;
      break;
    }
  }
  const int32_t anyJammed = car->wheelJammed;
  const float s = len(car->body.velocity);
  int32_t blocked = 0;
  for (int32_t i = 0; i < car->wheelCount && !blocked; i++) {
    carWHEEL& w = car->wheels[i];
    const float old = w.length;
    // Close to the length under the standing car's weight: with rest length 0.5 and static
    // compression 0.1 it is 0.405.
    const float target0 = w.restLength - 0.95f * w.staticCompression;
    const float reach = 0.95f * w.radius;
    const r3dV hubBefore = hubIn(m, w, 0);
    cdtRESULT hit;
    if (wheelQueryIn(m, car, i, &hit)) {
      if (!anyJammed) {
        // The wheel overlaps the ground, so it is lifted by up to 0.95 radius; needing more means
        // the body itself must give way, and the step counts as blocked.
        blocked = !seatWheelIn(m, car, i, reach, &hit);
      } else {
        const float most = 0.99f * w.radius;
        // Under an obstacle the wheel is not lifted freely but eased toward the standing length,
        // and that is kept just when it ends the overlap.
        w.length = mathApproach(w.length, target0, reach < most ? reach : most, dt);
        if (!wheelQueryIn(m, car, i, nullptr)) {
          if (s < kSlowSpeed) car->extensionTimer = 0.0f;
        } else {
          w.length = old;
          blocked = 1;
        }
      }
    } else {
      float rate = dt * w.radius;
      float target;
      if ((afterCollision == 0 && !anyJammed) || s >= kSlowSpeed) {
        target = w.restLength;
        const float t = car->extensionTimer;
        // Extension speeds up over the first half second: at t = 0 the factor is 1, at 0.25 it is
        // 5.5 and at 0.5 it is 10, where the next branch carries on without a jump.
        if (t >= 0.0f && t <= 0.5f) rate = rate + 2.0f * t * 9.0f * rate;
        else if (t > 0.5f) rate = 10.0f * rate;
      } else {
        // A slow car that is jammed or has just collided gets the standing length instead of full
        // extension, so the springs don't press it further into the obstacle.
        car->extensionTimer = 0.0f;
        target = target0;
      }
      if (car->settling) rate = 10.0f * dt * w.radius;
      if (rate < 0.0f) rate = 0.0f;
      // Keeps a long step from moving a wheel by a whole radius at once.
      if (rate > 0.99f * w.radius) rate = 0.99f * w.radius;
      if (w.length < target) {
        const float need = target - w.length;
        dropWheelIn(m, car, i, need < rate ? need : rate);
      } else if (w.length > target) {
        w.length = mathApproach(w.length, target, rate, 1.0f);
        // Shortening normally moves away from the ground, but the wheel may meet something above;
        // then the move is undone.
        if (wheelQueryIn(m, car, i, nullptr)) w.length = old;
      }
    }
    if (!blocked) {
      // Catches a hub that jumped across a thin surface and came out free on the far side, which
      // the sphere query at the end position can't see.
      if (segmentBlocked(hubBefore, hubIn(m, w, 0))) {
        w.length = old;
        blocked = 1;
      }
    }
  }
  for (int32_t i = 0; i < car->wheelCount; i++)
    car->wheels[i].lengthChange = blocked ? 0.0f : car->wheels[i].length - before.v[i];
  if (jammed) *jammed = anyJammed;
  return blocked;
}

void carSetClearance(carCAR_DATA* car) {
  // With radius 0.4 the clearance is 0.008. It counts toward the spring's extension in
  // carSpringForce but not toward the collision spheres' hubs.
  for (int32_t i = 0; i < car->wheelCount; i++) car->wheels[i].clearance = 0.02f * car->wheels[i].radius;
}

// ---- wheel spin --------------------------------------------------------------------

void carUpdateWheelSpin(carCAR_DATA* car, float dt) {
  carCONTACT buffer[CAR_MAX_WHEELS];
  std::memset(buffer, 0, sizeof buffer);
  // Cars other than the player's skip the contact query and are taken to be on the ground.
  int32_t touching = 1;
  const int32_t player = car->kind == carKIND_PLAYER;
  if (player) {
    carCONTACT list[CAR_MAX_CONTACTS];
    int32_t n = 0;
    touching = carContactsWheels(car, CAR_WHEEL_PROBE, &n, list, CAR_MAX_CONTACTS, buffer);
  }
  r3dM m;
  carGetCarMatrix(car, &m);
  const r3dV up = row(m, 1);
  const carCONTROL& forw = car->controls[carCTL_FORW];
  const carCONTROL& back = car->controls[carCTL_BACK];
  const float maxSpin = carGetTireParams(car->type)->speedAngMaxRel;
  const float speed = len(car->body.velocity);
  for (int32_t i = 0; i < car->wheelCount; i++) {
    carWHEEL& w = car->wheels[i];
    r3dV rolling;
    const r3dV hub = hubIn(m, w, 0);
    wheelDirsIn(m, car, i, &rolling, nullptr);
    const r3dV lowest = sub(hub, mul(up, w.radius));
    r3dV v;
    rbPointVelocity(&car->body, &lowest, &v);
    // A player's wheel in the air has no ground passing under it, so its ground spin is 0.
    if (player && !buffer[i].inContact) v = V(0, 0, 0);
    // Speed along the rolling direction over radius gives the spin of a wheel without slip: 10 m/s
    // at radius 0.4 is 25 rad/s.
    w.groundSpin = w.radius > EPS ? dot(v, rolling) / w.radius : 0.0f;
    // On the ground the wheel catches up with the road quickly, in the air it runs down slowly.
    // touching belongs to the whole car, so one wheel on the ground sets the fast rate for all.
    // The brake stops the spin at once.
    w.rollingSpin = car->brake ? 0.0f : mathApproach(w.rollingSpin, w.groundSpin, touching ? 200.0f : 5.0f, dt);
    float target = 0.0f, rate = 35.0f;
    if (carHeld(car, carCTL_FORW) && forw.value > 0.3f) {
      target = maxSpin;
      rate = 70.0f;
    } else if (carHeld(car, carCTL_BACK) && back.value > 0.3f) {
      target = -maxSpin;
      rate = 70.0f;
    }
    if (touching) {
      // Drive spin fades as the car gains speed: at 1 m/s 75% of the target remains, from 4 m/s on
      // none. With no wheel touching, the full target stays.
      float k = 1.0f - speed / 4.0f;
      target *= k < 0.0f ? 0.0f : k;
    }
    w.driveSpin = car->brake ? 0.0f : mathApproach(w.driveSpin, target, rate, dt);
    // Wrapping at a full turn keeps the angle small, so float precision does not wear off over a
    // long race.
    w.spin = r3dWrapRange(w.spin + dt * (w.driveSpin + w.rollingSpin), -6.2831855f, 6.2831855f);
  }
}

// ---- wheel queries for effects and sounds ---------------------------------------------

namespace {

// The frame's contact of a wheel; a stale one is queried at the hub the
// car's matrix gives: the caller's when it made one, else made here.
int32_t wheelContactIn(carCAR_DATA* car, const r3dM* m, RigidBody* body, int32_t wheel, float probe,
                       carCONTACT* contact) {
  if (wheel < 0 || wheel >= car->wheelCount) return 0;
  // The cached contact serves until its valid flag is cleared. It keeps the body and probe of the
  // call that filled it, so a later call with a different probe gets the same answer.
  if (!car->wheelContactValid[wheel]) {
    r3dM own;
    if (!m) {
      carGetCarMatrix(car, &own);
      m = &own;
    }
    const r3dV hub = hubIn(*m, car->wheels[wheel], 0);
    cdtRESULT hits[kHitLimit];
    carCONTACT& c = car->wheelContact[wheel];
    std::memset(&c, 0, sizeof c);
    if (querySphere(hub, car->wheels[wheel].radius, probe, 0, hits)) {
      makeContact(&c, body, hub, car->wheels[wheel].radius + probe, hits[0], 1);
      // Effects need the spot on the ground, so the point on the inflated sphere set by
      // makeContact is replaced by the hit itself.
      c.rb.pointA = hits[0].point;
    }
    // A miss is cached as well, which spares repeated queries for a wheel in the air.
    car->wheelContactValid[wheel] = 1;
  }
  if (contact) *contact = car->wheelContact[wheel];
  return car->wheelContact[wheel].inContact;
}

}  // namespace

int32_t carGetWheelContact(carCAR_DATA* car, RigidBody* body, int32_t wheel, float probe, carCONTACT* contact) {
  return wheelContactIn(car, nullptr, body, wheel, probe, contact);
}

// Returns 1 with the contact point, or 0 with a point one radius below the hub along world y.
// carMatrix must be given because that fallback reads it. A wheel index out of range leaves *point
// unchanged.
int32_t carGetWheelGround(carCAR_DATA* car, const r3dM* carMatrix, int32_t wheel, r3dV* point) {
  carCONTACT c;
  if (wheelContactIn(car, carMatrix, &car->body, wheel, CAR_WHEEL_PROBE, &c)) {
    *point = c.rb.pointA;
    return 1;
  }
  if (wheel < 0 || wheel >= car->wheelCount) return 0;
  const carWHEEL& w = car->wheels[wheel];
  *point = hubIn(*carMatrix, w, 0);
  point->y -= w.radius;
  return 0;
}

// Returns 0 and leaves frame alone when the wheel has no contact. The probe has an effect just
// when the cached contact is stale.
int32_t carGetWheelTyreFrame(carCAR_DATA* car, int32_t wheel, float probe, carTYRE_FRAME* frame) {
  carCONTACT c;
  if (!carGetWheelContact(car, &car->body, wheel, probe, &c)) return 0;
  carBuildTyreFrame(car, &c, wheel == 0 || wheel == 1 ? car->steerAngle : 0.0f, frame);
  frame->wheel = wheel;
  frame->radius = car->wheels[wheel].radius;
  scnSCENE* s = scene();
  frame->object = s ? cdtGetHitObject(s, &c.hit) : nullptr;
  return 1;
}

int32_t carGetWheelSlip(carCAR_DATA* car, int32_t wheel, float probe, float* lateralSpeed, carTYRE_FRAME* frame) {
  carTYRE_FRAME local;
  if (!frame) frame = &local;
  // The probe is raised to at least CAR_WHEEL_PROBE, so a smaller request cannot fill the shared
  // contact with a narrower search.
  if (!carGetWheelTyreFrame(car, wheel, probe > CAR_WHEEL_PROBE ? probe : CAR_WHEEL_PROBE, frame)) return 0;
  r3dV v;
  rbPointVelocity(&car->body, &frame->point, &v);
  if (lateralSpeed) *lateralSpeed = dot(v, frame->lateral);
  return 1;
}

float carGetWheelSpinSlip(const carCAR_DATA* car, int32_t wheel, float* totalSpin, float* slip) {
  const carWHEEL& w = car->wheels[wheel];
  const float total = w.rollingSpin + w.driveSpin;
  const float d = total - w.groundSpin;
  if (totalSpin) *totalSpin = total;
  if (slip) *slip = d;
  // Spin beyond what the ground explains becomes a strength from 0 to 1: a difference of 8 rad/s
  // gives 0.4, and from 20 on it stays at 1. The sign is lost here but kept in slip.
  const float r = std::fabs(d) * 0.05f;
  return r < 1.0f ? r : 1.0f;
}
