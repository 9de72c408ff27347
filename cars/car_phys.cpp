// The physics step of all cars: the frame cut into pieces of 0.02 s and two
// halves, each car kind moved its own way, and for physics cars the substep
// (rest, step limiter, collision test, bisection to contact, response,
// stuck lift) over the 32-float state integrated by explicit Euler. Depends
// on the contacts and drive files of this module, the scene's line of
// sight (engine/vis) and the rigid bodies of math/dynamics. The results must
// repeat bit for bit, so the order of every sum is fixed and nothing here is
// random.
#include "cars/car_local.h"

#include <cmath>
#include <cstring>

#include "engine/vis/vis.h"
#include "math/r3dvalue.h"

using namespace r3dval;

// ---- state -----------------------------------------------------------------

namespace {

// Module's own copy of the caller's world record. While it is zeroed the scene is null, so
// carLimitStep casts no segments, and playerCar is null, so closeHitWindow rates nobody.
carPHYS_WORLD gWorld{};

constexpr float kPiece = 0.02f;
constexpr float kPieceRest = 0.038f;  // above this another whole piece is cut
constexpr float kRestProbe = 0.03f;
constexpr float kRestSpeed = 0.3611111f;  // 1.3 km/h
// Time left below this is not worth another pass and is dropped. It also ends the pass loop when
// rounding leaves a tiny remainder.
constexpr float kDone = 0.0001f;
constexpr int32_t kPasses = 3;
constexpr int32_t kHalvings = 10;
constexpr int32_t kMaxStuck = 5;
constexpr int32_t kMaxCars = 64;

// Slots of the rest timers and the hit measure.
enum { kSlow, kNoRotation, kSinceContact, kContactTime };
// Slots 2 to 4 hold the spin integral and 5 to 7 the velocity integral, both in the car's axes.
// carOpenHitWindow relies on the two ranges being adjacent when it clears them in one loop.
enum { kWindowLeft, kWindowLength, kAngSum, kLinSum = kAngSum + 3 };

// ---- internal functions ----------------------------------------------------

r3dV comOffset(const carCAR_DATA* car) { return V(0, carGetCdtParams(car->type)->centerMassY, 0); }

// The rotation of the body's orientation, made again only when its bits changed.
const r3dM& bodyRotation(const carCAR_DATA* car) {
  // The memo is written although the car is const, so a plain matrix query may refresh it.
  carPOSE_MEMO& p = car->pose;
  const r3dQ& q = car->body.orientation;
  if (!p.rotationMade || std::memcmp(&p.orientation, &q, sizeof q) != 0) {
    r3dQToMatrix(&q, &p.rotation);
    p.orientation = q;
    p.rotationMade = 1;
    // The world inverse inertia was built from the old rotation, so it has to be made again with
    // the new one.
    p.inertiaMade = 0;
  }
  return p.rotation;
}

// rbUpdateWorldInvInertia through the memo.
void updateWorldInvInertia(carCAR_DATA* car) {
  RigidBody& b = car->body;
  // Must come before the inertiaMade test, because bodyRotation clears that flag when the
  // orientation has changed.
  const r3dM& r = bodyRotation(car);
  carPOSE_MEMO& p = car->pose;
  // The body-frame tensor is compared too, since new mass properties change the result even while
  // the car keeps its orientation.
  if (!p.inertiaMade || std::memcmp(&p.invInertia, &b.invInertia, sizeof b.invInertia) != 0) {
    rbWorldTensor(&b.invInertia, &r, &p.worldInvInertia);
    p.invInertia = b.invInertia;
    p.inertiaMade = 1;
  }
  b.worldInvInertia = p.worldInvInertia;
}

// A car without a race setup counts as state 1, the state in which wheel spin is updated and AI
// cars follow their path.
int32_t raceState(const carCAR_DATA* car) { return car->setup ? car->setup->raceState : 1; }

// A vector in the car's axes.
r3dV toBodyFrame(const carCAR_DATA* car, const r3dV& v) {
  // The matrix rows are the car's axes in world space, so each dot product gives one component.
  // The translation row is not used, which is right for a direction.
  r3dM m;
  carGetCarMatrix(car, &m);
  return V(dot(v, row(m, 0)), dot(v, row(m, 1)), dot(v, row(m, 2)));
}

// Scales an oversized momentum down and keeps its direction. The linear limit is multiplied by the
// mass, so it acts as a speed limit, while the angular one is absolute. The velocities are not
// touched here; they follow when carSetState next derives them from the momenta.
void clampMomenta(carCAR_DATA* car) {
  const carIMPULSE_PARAMS* ip = carGetImpulseParams();
  RigidBody& b = car->body;
  const float maxLin = ip->maxImpLinear * b.mass;
  const float lin = len(b.momentum);
  if (lin > maxLin && lin > 0.0f) b.momentum = mul(b.momentum, maxLin / lin);
  const float ang = len(b.angularMomentum);
  if (ang > ip->maxImpAng && ang > 0.0f) b.angularMomentum = mul(b.angularMomentum, ip->maxImpAng / ang);
}

void updateRestTimers(carCAR_DATA* car, float dt) {
  float* t = car->restTimers;
  // A held driving key restarts the wait for rest. Setting the time since contact to CAR_NO_LIMIT
  // keeps the contact time at zero until carMarkContact reports a new touch.
  if (carHeld(car, carCTL_FORW) || carHeld(car, carCTL_BACK) || carHeld(car, carCTL_LEFT) ||
      carHeld(car, carCTL_RIGHT) || carHeld(car, carCTL_JUMP)) {
    t[kSlow] = 0.0f;
    t[kNoRotation] = 0.0f;
    t[kSinceContact] = CAR_NO_LIMIT;
    t[kContactTime] = 0.0f;
  }
  const RigidBody& b = car->body;
  const float v = len(b.velocity), p = len(b.momentum);
  // The larger of speed and momentum length is tested, so both must be below kRestSpeed for the
  // timer to run.
  t[kSlow] = (v > p ? v : p) >= kRestSpeed ? 0.0f : t[kSlow] + dt;
  t[kNoRotation] = len(b.angularVelocity) >= 1.0f ? 0.0f : t[kNoRotation] + dt;
  t[kSinceContact] += dt;
  // Contact time grows while the last touch is under 0.1 s old, so short gaps between touches do
  // not restart it. A longer gap sets it back to zero.
  t[kContactTime] = t[kSinceContact] < 0.1f ? t[kContactTime] + dt : 0.0f;
}

// A slow car that has touched the ground long enough stops dead; 1 when it
// rests.
int32_t restIfIdle(carCAR_DATA* car) {
  const float* t = car->restTimers;
  if (!(t[kSlow] > 2.0f && t[kNoRotation] > 2.0f && t[kContactTime] > 1.0f)) return 0;
  RigidBody& b = car->body;
  b.velocity = b.angularVelocity = b.momentum = b.angularMomentum = V(0, 0, 0);
  // Renews the contact while something is still within the probe. If the support goes away, the
  // time since contact passes 0.1 s, the contact time falls to zero and the car is simulated
  // again.
  if (carSpheresTouch(car, kRestProbe, carSPHERES_ALL)) carMarkContact(car);
  return 1;
}

// A car that could not move lifts a little (more each time), or sinks once
// when lifting touches too.
void liftStuck(carCAR_DATA* car) {
  // State a is the way back: up is tried first, then down, and if both places touch the car
  // returns to where it was.
  carSTATE_VEC a, b;
  carGetState(car, &a);
  b = a;
  // The lift doubles with each stuck substep in a row: 0.003 at count 0, 0.006 at 1, 0.048 at 4.
  // The cap on stuckCount also bounds the shift.
  b.v[carSV_POS + 1] = a.v[carSV_POS + 1] + 0.003f * float(1 << car->stuckCount);
  carSetState(car, &b);
  if (carSpheresTouch(car, 0.0f, carSPHERES_ALL)) {
    b.v[carSV_POS + 1] = a.v[carSV_POS + 1] - 0.015f;
    carSetState(car, &b);
    if (carSpheresTouch(car, 0.0f, carSPHERES_ALL)) carSetState(car, &a);
  }
  if (car->stuckCount < kMaxStuck) car->stuckCount++;
}

// The spin of a car that local player 0 rammed, measured over a short
// window, rates the hit.
void closeHitWindow(carCAR_DATA* car, float dt) {
  float* h = car->hitMeasure;
  if (!(h[kWindowLeft] > 0.0f)) return;
  h[kWindowLeft] -= dt;
  if (h[kWindowLeft] >= 0.0f) return;
  // The time left is negative by now, so the span is the time really elapsed. A window of 0.5 that
  // ends at -0.01 gives 0.51, and the mean is the integral divided by that.
  const float span = h[kWindowLength] - h[kWindowLeft];
  const float w = span > 0.0f ? 1.0f / span : 0.0f;
  const r3dV mean = V(w * h[kAngSum], w * h[kAngSum + 1], w * h[kAngSum + 2]);
  carCAR_DATA* p = gWorld.playerCar ? gWorld.playerCar() : nullptr;
  if (!p) return;
  const float l = len(mean);
  int32_t hit = 0;
  // Either one axis or the total spin can decide. A mean of (0, 6, 0) is below the heavy limit of
  // 7 but above the light limit of 2, so it is a light hit; (4, 0, 0) is heavy through x alone.
  // Both grades earn the same boost.
  if (std::fabs(mean.x) > 3.0f || std::fabs(mean.z) > 5.0f || l > 7.0f) {
    p->heavyHit = 1;
    hit = 1;
  } else if (std::fabs(mean.x) > 0.8f || std::fabs(mean.z) > 1.0f || l > 2.0f) {
    p->lightHit = 1;
    hit = 1;
  }
  if (hit) {
    carAddBoost(p, 5.0f);
    p->boost.knockCount++;
  }
}

// One pass of the substep over the remaining time; the time used.
float subStepPass(carCAR_DATA* car, float remaining) {
  // Has to precede carGetState, so that the saved start state and every trial step made from it
  // carry the limited momenta.
  clampMomenta(car);
  carCONTACT list[CAR_MAX_CONTACTS];
  carCONTACT wheels[CAR_MAX_WHEELS];
  int32_t nw = 0;
  // Wheel contacts also count as touching the ground, which is what lets a car standing on its
  // wheels come to rest.
  if (carContactsWheels(car, CAR_WHEEL_PROBE, &nw, list, CAR_MAX_CONTACTS, wheels)) carMarkContact(car);
  // The start of this pass, kept because carLimitStep leaves the car advanced and the bisection
  // needs both ends of the step.
  carSTATE_VEC s;
  carGetState(car, &s);
  float t = carLimitStep(car, remaining, nw, wheels);
  t = t < 0.0f ? 0.0f : (t > remaining ? remaining : t);
  int32_t collided = 0, jammed = 0;
  carCONTACT hits[CAR_MAX_CONTACTS];
  int32_t n = 0;
  // Body spheres are tested first at the advanced position. The wheels are probed and tested only
  // when the body is clear, so one pass handles one of the two groups.
  if (carContactsAll(car, 0.0f, carSPHERES_BODY, &n, hits, CAR_MAX_CONTACTS)) {
    carAddContactEvents(car, 1, n, hits);
    collided = 1;
  } else if (carProbeWheels(car, t, 0, &jammed) &&
             carContactsAll(car, 0.0f, carSPHERES_WHEELS, &n, hits, CAR_MAX_CONTACTS)) {
    carAddContactEvents(car, 0, n, hits);
    collided = 1;
  }
  car->springsActive = jammed ? 0 : 1;
  car->freeFlightTime += t;
  if (collided) {
    car->springsActive = 0;
    car->freeFlightTime = 0.0f;
    carMarkContact(car);
    float tc = 0.0f;
    carCollisionBisect(car, &s, t, nw, wheels, &n, hits, CAR_MAX_CONTACTS, &tc, nullptr, nullptr);
    // Only the time up to the contact is used up. The rest goes back to carSubStep, which spends
    // it in the next pass with the response already applied.
    t = tc;
    if (n > 0) {
      carApplyBodyFriction(n, hits, tc);
      carPushOutContacts(n, hits, 0);
      carProbeWheels(car, tc, 1, nullptr);
    }
  }
  float* h = car->hitMeasure;
  // Adds value times used time, so passes of different lengths weigh correctly in the mean that
  // closeHitWindow takes.
  if (h[kWindowLeft] > 0.0f) {
    const r3dV w = toBodyFrame(car, car->body.angularVelocity);
    const r3dV v = toBodyFrame(car, car->body.velocity);
    h[kAngSum] += w.x * t;
    h[kAngSum + 1] += w.y * t;
    h[kAngSum + 2] += w.z * t;
    h[kLinSum] += v.x * t;
    h[kLinSum + 1] += v.y * t;
    h[kLinSum + 2] += v.z * t;
  }
  carSetClearance(car);
  return t;
}

void stepCar(carCAR_DATA* car, float dt) {
  carAntennaUpdate(car);
  // A car moved this way skips the physics and the recording, but its antenna and the network
  // still get the new place.
  if (carDevMove(car, dt)) {
    carAntennaStep(car, dt);
    carAntennaHandOver(car);
    gmNet().carNetSendState(car, dt);
    return;
  }
  // Cleared once per frame before the pieces, so the events of all substeps of the frame add up.
  carClearContactEvents(car);
  if (car->kind == carKIND_REMOTE) {
    gmNet().carNetRemoteStep(car, dt);
  } else {
    float pieces[CAR_MAX_PIECES];
    // A remote car takes the whole frame in one network step; the other kinds go through the
    // pieces.
    const int32_t n = carSplitFrame(dt, pieces, CAR_MAX_PIECES);
    for (int32_t i = 0; i < n; i++) carStepPiece(car, pieces[i]);
  }
  carAntennaHandOver(car);
  if (raceState(car) == 1) carUpdateWheelSpin(car, dt);
  gmNet().carNetAgePartners(car, dt);
  gmNet().carNetSendState(car, dt);
  if (car->ghostRecording) carRecordFrame(car, dt);
}

}  // namespace

// ---- world -------------------------------------------------------------------

void carSetPhysWorld(const carPHYS_WORLD* world) { gWorld = world ? *world : carPHYS_WORLD{}; }

// Points at the module's copy, so it is not null, and its contents change with the next
// carSetPhysWorld.
const carPHYS_WORLD* carGetPhysWorld() { return &gWorld; }

// ---- state vector --------------------------------------------------------------

void carGetStatePos(const carSTATE_VEC* s, r3dV* out) { *out = V(s->v[0], s->v[1], s->v[2]); }
void carSetStatePos(carSTATE_VEC* s, const r3dV* v) {
  s->v[0] = v->x;
  s->v[1] = v->y;
  s->v[2] = v->z;
}
void carGetStateQuat(const carSTATE_VEC* s, r3dQ* out) {
  *out = r3dQ{s->v[carSV_QUAT], s->v[carSV_QUAT + 1], s->v[carSV_QUAT + 2], s->v[carSV_QUAT + 3]};
}
void carSetStateQuat(carSTATE_VEC* s, const r3dQ* q) {
  // The quaternion is stored as w, x, y, z; carStateDerivative fills its slots in the same order.
  s->v[carSV_QUAT] = q->w;
  s->v[carSV_QUAT + 1] = q->x;
  s->v[carSV_QUAT + 2] = q->y;
  s->v[carSV_QUAT + 3] = q->z;
}
void carGetStateMomentum(const carSTATE_VEC* s, r3dV* out) {
  *out = V(s->v[carSV_MOMENTUM], s->v[carSV_MOMENTUM + 1], s->v[carSV_MOMENTUM + 2]);
}
void carSetStateMomentum(carSTATE_VEC* s, const r3dV* v) {
  s->v[carSV_MOMENTUM] = v->x;
  s->v[carSV_MOMENTUM + 1] = v->y;
  s->v[carSV_MOMENTUM + 2] = v->z;
}
void carGetStateAngMomentum(const carSTATE_VEC* s, r3dV* out) {
  *out = V(s->v[carSV_ANGMOMENTUM], s->v[carSV_ANGMOMENTUM + 1], s->v[carSV_ANGMOMENTUM + 2]);
}
void carSetStateAngMomentum(carSTATE_VEC* s, const r3dV* v) {
  s->v[carSV_ANGMOMENTUM] = v->x;
  s->v[carSV_ANGMOMENTUM + 1] = v->y;
  s->v[carSV_ANGMOMENTUM + 2] = v->z;
}
void carGetStateSprings(const carSTATE_VEC* s, float out[CAR_MAX_WHEELS]) {
  std::memcpy(out, &s->v[carSV_SPRINGS], CAR_MAX_WHEELS * sizeof(float));
}
void carSetStateSprings(carSTATE_VEC* s, const float lengths[CAR_MAX_WHEELS]) {
  std::memcpy(&s->v[carSV_SPRINGS], lengths, CAR_MAX_WHEELS * sizeof(float));
}
float carGetStateSteer(const carSTATE_VEC* s) { return s->v[carSV_STEER]; }
void carSetStateSteer(carSTATE_VEC* s, float degrees) { s->v[carSV_STEER] = degrees; }

// Velocities are not part of the vector, since carSetState derives them from the momenta. A
// velocity written to the body without its momentum is lost on a round trip.
void carGetState(const carCAR_DATA* car, carSTATE_VEC* state) {
  const RigidBody& b = car->body;
  carSetStatePos(state, &b.position);
  carSetStateQuat(state, &b.orientation);
  carSetStateMomentum(state, &b.momentum);
  carSetStateAngMomentum(state, &b.angularMomentum);
  for (int32_t i = 0; i < CAR_MAX_WHEELS; i++) {
    state->v[carSV_SPRINGS + i] = car->wheels[i].length;
    state->v[carSV_SPRING_DELTA + i] = car->wheels[i].lengthChange;
    state->v[carSV_CLEARANCE + i] = car->wheels[i].clearance;
  }
  state->v[carSV_STEER] = car->steerAngle;
}

void carSetState(carCAR_DATA* car, const carSTATE_VEC* state) {
  RigidBody& b = car->body;
  carGetStatePos(state, &b.position);
  carGetStateQuat(state, &b.orientation);
  // An Euler step adds a derivative to the quaternion and so changes its length. Without this the
  // rotation matrix would gain scale.
  r3dQNormalize(&b.orientation);
  carGetStateMomentum(state, &b.momentum);
  carGetStateAngMomentum(state, &b.angularMomentum);
  for (int32_t i = 0; i < CAR_MAX_WHEELS; i++) {
    car->wheels[i].length = state->v[carSV_SPRINGS + i];
    car->wheels[i].lengthChange = state->v[carSV_SPRING_DELTA + i];
    car->wheels[i].clearance = state->v[carSV_CLEARANCE + i];
  }
  car->steerAngle = state->v[carSV_STEER];
  b.velocity = mul(b.momentum, b.invMass);
  // Order matters: the tensor needs the new orientation, and the angular velocity below needs the
  // new tensor.
  updateWorldInvInertia(car);
  rbM3MulVec(&b.worldInvInertia, &b.angularMomentum, &b.angularVelocity);
  carSyncSceneObject(car);
}

void carGetCarMatrix(const carCAR_DATA* car, r3dM* m) {
  const r3dV offset = comOffset(car);
  rbGetMatrixRotated(&car->body, &bodyRotation(car), m, &offset);
}

// Gives the matrix and speed of any state without moving the car or its scene object.
void carStatePlacement(const carCAR_DATA* car, const carSTATE_VEC* state, r3dM* m, float* speed) {
  r3dQ q;
  carGetStateQuat(state, &q);
  r3dQNormalize(&q);
  // The pose memo is read, not written: the car keeps its own orientation.
  const carPOSE_MEMO& p = car->pose;
  r3dM turned;
  const r3dM* rotation = &p.rotation;
  // Reuses the car's rotation when the state has the very same orientation bits, otherwise builds
  // a local one.
  if (!p.rotationMade || std::memcmp(&p.orientation, &q, sizeof q) != 0) {
    r3dQToMatrix(&q, &turned);
    rotation = &turned;
  }
  RigidBody at{};  // the matrix reads the position alone
  carGetStatePos(state, &at.position);
  const r3dV offset = comOffset(car);
  rbGetMatrixRotated(&at, rotation, m, &offset);
  r3dV momentum;
  carGetStateMomentum(state, &momentum);
  *speed = len(mul(momentum, car->body.invMass));
}

void carGetWorldInertia(const carCAR_DATA* car, r3dM* out) {
  rbWorldTensor(&car->body.inertia, &bodyRotation(car), out);
}

void carUpdateWorldInvInertia(carCAR_DATA* car) { updateWorldInvInertia(car); }

void carSyncSceneObject(carCAR_DATA* car) {
  if (!car->gameObject) return;
  r3dM m;
  carGetCarMatrix(car, &m);
  scnSetMatrix(car->gameObject, &m, R3D_SET);
}

// ---- integrator ------------------------------------------------------------------

void carStateDerivative(carCAR_DATA* car, float dt, carSTATE_VEC* d, int32_t count, carCONTACT* contacts,
                        const r3dV* linear, const r3dV* angular) {
  // Springs, clearances and steering keep a zero derivative, so an Euler step carries them over
  // from the start state unchanged.
  std::memset(d, 0, sizeof *d);
  RigidBody& b = car->body;
  // With both momenta given they replace the body's and no forces are computed; force and torque
  // are then whatever the last computation left in the body.
  if (linear && angular) {
    b.momentum = *linear;
    b.angularMomentum = *angular;
    b.velocity = mul(b.momentum, b.invMass);
    rbM3MulVec(&b.worldInvInertia, &b.angularMomentum, &b.angularVelocity);
  } else {
    carComputeForces(car, dt, count, contacts);
  }
  d->v[0] = b.velocity.x;
  d->v[1] = b.velocity.y;
  d->v[2] = b.velocity.z;
  // The orientation changes at half the product of the angular velocity, taken as a quaternion
  // with w = 0, and the orientation.
  const r3dQ w{0.0f, b.angularVelocity.x, b.angularVelocity.y, b.angularVelocity.z};
  r3dQ q;
  r3dQMultiply(&w, &b.orientation, &q);
  d->v[carSV_QUAT] = 0.5f * q.w;
  d->v[carSV_QUAT + 1] = 0.5f * q.x;
  d->v[carSV_QUAT + 2] = 0.5f * q.y;
  d->v[carSV_QUAT + 3] = 0.5f * q.z;
  d->v[carSV_MOMENTUM] = b.force.x;
  d->v[carSV_MOMENTUM + 1] = b.force.y;
  d->v[carSV_MOMENTUM + 2] = b.force.z;
  d->v[carSV_ANGMOMENTUM] = b.torque.x;
  d->v[carSV_ANGMOMENTUM + 1] = b.torque.y;
  d->v[carSV_ANGMOMENTUM + 2] = b.torque.z;
}

// Motion without forces: the momentum slots stay zero, so a step moves position and orientation
// only, and the car is not changed.
void carCoastDerivative(const carCAR_DATA* car, carSTATE_VEC* d) {
  std::memset(d, 0, sizeof *d);
  const RigidBody& b = car->body;
  d->v[carSV_POS] = b.velocity.x;
  d->v[carSV_POS + 1] = b.velocity.y;
  d->v[carSV_POS + 2] = b.velocity.z;
  const r3dQ w{0.0f, b.angularVelocity.x, b.angularVelocity.y, b.angularVelocity.z};
  r3dQ q;
  r3dQMultiply(&w, &b.orientation, &q);
  d->v[carSV_QUAT] = 0.5f * q.w;
  d->v[carSV_QUAT + 1] = 0.5f * q.x;
  d->v[carSV_QUAT + 2] = 0.5f * q.y;
  d->v[carSV_QUAT + 3] = 0.5f * q.z;
}

void carEulerStep(carCAR_DATA* car, const carSTATE_VEC* state, float dt, carSTATE_VEC* out, carDERIVATIVE_FN fn,
                  int32_t count, carCONTACT* contacts, const r3dV* linear, const r3dV* angular) {
  carSTATE_VEC d;
  // The derivative is taken from the car, not from the state argument, so the car must already
  // hold that state. The quaternion in the result is not normalised until carSetState.
  fn(car, dt, &d, count, contacts, linear, angular);
  for (int32_t i = 0; i < carSV_SIZE; i++) out->v[i] = state->v[i] + dt * d.v[i];
}

float carLimitStep(carCAR_DATA* car, float dt, int32_t count, carCONTACT* contacts) {
  carCOLL_SPHERE a[CAR_MAX_SPHERES], b[CAR_MAX_SPHERES];
  int32_t na = 0, nb = 0;
  carGetCollisionSpheres(car, &na, a);
  carSTATE_VEC s, next;
  carGetState(car, &s);
  // Each trial starts again from the saved state, because the previous one has moved the body.
  // Afterwards the car stays at the trial's end and b holds its spheres there.
  auto advance = [&](float t) {
    carSetState(car, &s);
    carEulerStep(car, &s, t, &next, carStateDerivative, count, contacts, nullptr, nullptr);
    carSetState(car, &next);
    carGetCollisionSpheres(car, &nb, b);
  };
  advance(dt);
  scnSCENE* scene = gWorld.scene;
  int32_t blocked = 0;
  // Casts from each sphere's old centre to its new one, to catch a step that would carry the car
  // through a thin wall where an end-point test sees nothing.
  for (int32_t i = 0; i < na && i < nb && scene && !blocked; i++) {
    const r3dV p = V(a[i].x, a[i].y, a[i].z), q = V(b[i].x, b[i].y, b[i].z);
    visHIT hit;
    if (len(sub(q, p)) >= EPS && visCastSegment(scene, &p, &q, nullptr, nullptr, 0, VIS_STATIC_ONLY, &hit))
      blocked = 1;
  }
  // Nothing in the way: the full step stands and the car is already advanced by it.
  if (!blocked) return dt;
  // Back to the start, so that the point velocities match the sphere centres in a.
  carSetState(car, &s);
  float limit = CAR_NO_LIMIT;
  for (int32_t i = 0; i < na; i++) {
    const r3dV c = V(a[i].x, a[i].y, a[i].z);
    r3dV v;
    rbPointVelocity(&car->body, &c, &v);
    const float speed = len(v);
    // The time in which the sphere covers 0.9 of its radius. Radius 0.3 at speed 30 gives 0.009 s;
    // a nearly still sphere gives 1 s, which avoids a division by zero. The smallest value over
    // the spheres counts.
    const float candidate = speed <= 0.001f ? 1.0f : 0.9f * a[i].radius / speed;
    if (candidate < limit) limit = candidate;
  }
  float t = dt < limit ? dt : limit;
  // The estimate ignores acceleration, so the real movement is checked and the time halved until
  // no centre moves more than 0.99 of its radius. Ten tries reach down to t/512.
  for (int32_t k = 0; k < kHalvings; k++) {
    advance(t);
    int32_t ok = 1;
    for (int32_t i = 0; i < na && i < nb && ok; i++) {
      const r3dV p = V(a[i].x, a[i].y, a[i].z), q = V(b[i].x, b[i].y, b[i].z);
      if (len(sub(q, p)) > 0.99f * a[i].radius) ok = 0;
    }
    if (ok) return t;
    t /= 2.0f;
  }
  // No time was short enough: the car goes back to its start and the zero tells subStepPass that
  // no time was used.
  carSetState(car, &s);
  return 0.0f;
}

void carMarkContact(carCAR_DATA* car) { car->restTimers[kSinceContact] = 0.0f; }

void carOpenHitWindow(carCAR_DATA* car, float seconds) {
  float* h = car->hitMeasure;
  h[kWindowLeft] = seconds;
  h[kWindowLength] = seconds;
  // Clears both integrals, so opening a window while another runs starts the measure afresh.
  for (int32_t i = kAngSum; i < kLinSum + 3; i++) h[i] = 0.0f;
}

// ---- step ----------------------------------------------------------------------

int32_t carSplitFrame(float frameTime, float* pieces, int32_t max) {
  int32_t n = 0;
  if (max <= 0) return 0;
  if (frameTime < kPiece) {
    pieces[n++] = frameTime;
    return n;
  }
  float rest = frameTime;
  // Two slots stay free for the halves. A frame of 0.05 gives 0.02, 0.015, 0.015; one of 0.1 gives
  // four pieces of 0.02 and two of 0.01. When the slots run out, the two halves take whatever time
  // is left.
  while (rest > kPieceRest && n < max - 2) {
    pieces[n++] = kPiece;
    rest -= kPiece;
  }
  if (n + 2 > max) return n;
  pieces[n++] = rest / 2.0f;
  pieces[n++] = rest / 2.0f;
  return n;
}

void carSubStep(carCAR_DATA* car, float dt) {
  carRollStep(car, dt);
  // Rolling, held and resting cars return early, so an open hit window neither sums nor runs down
  // meanwhile.
  if (car->rolling) return;
  car->holdTime += dt;
  car->sinceRelease += dt;
  if (car->held) return;
  updateRestTimers(car, dt);
  if (restIfIdle(car)) return;
  float remaining = dt;
  // Each pass may stop at a contact. With 0.02 s and a contact after 0.012, the second pass gets
  // 0.008. Time still left after three passes is lost, which bounds the work.
  for (int32_t pass = 0; pass < kPasses && remaining > kDone; pass++) remaining -= subStepPass(car, remaining);
  // Using less than 5 % of the time counts as stuck. A single substep with progress sets the count
  // back, so the reset below needs five stuck ones in a row.
  if (remaining > 0.95f * dt) {
    liftStuck(car);
  } else {
    car->stuckCount = 0;
  }
  if (car->stuckCount == kMaxStuck && !car->settling) carReset(car, -1);
  closeHitWindow(car, dt);
}

void carStepPiece(carCAR_DATA* car, float dt) {
  switch (car->kind) {
    case carKIND_PLAYBACK: carPathDriver(car, dt); break;
    case carKIND_GHOST:
      // An inactive ghost does nothing at all, not even its antenna.
      if (!car->ghostActive) return;
      carPathDriver(car, dt);
      break;
    // Off the recorded path an AI car is simulated. On it, the car follows the path in race state
    // 1 and is simulated in state 2 while aiFinishTime is below 2; otherwise it stays put.
    case carKIND_AI:
      if (!car->onRecordedPath) carSubStep(car, dt);
      else if (raceState(car) == 2 && car->aiFinishTime < 2.0f) carSubStep(car, dt);
      else if (raceState(car) == 1) carPathDriver(car, dt);
      break;
    case carKIND_PLAYER: carSubStep(car, dt); break;
    default: break;
  }
  carAntennaStep(car, dt);
}

void carStepCars(carCAR_DATA** cars, int32_t n, float frameTime) {
  if (n <= 0) return;
  // The first car's race state decides for the whole list: in state 0 no timer or physics runs and
  // the states are only sent.
  if (raceState(cars[0]) == 0) {
    for (int32_t i = 0; i < n; i++) gmNet().carNetSendState(cars[i], frameTime);
    return;
  }
  for (int32_t i = 0; i < n; i++) {
    carCAR_DATA* car = cars[i];
    car->extensionTimer += frameTime;
    for (float& t : car->worldContactTimers) t += frameTime;
    car->lightHit = 0;
    car->heavyHit = 0;
    for (int32_t& v : car->wheelContactValid) v = 0;
    carPreStep(car, frameTime);
    if (car->kind == carKIND_PLAYER)
      carBoostStep(car, carHeld(car, carCTL_BOOST) && carHeld(car, carCTL_FORW), frameTime);
  }
  // A second loop, because stepping one car can set the hit flags of the player's car. Clearing
  // and stepping in one loop would wipe a hit scored by a car earlier in the list.
  for (int32_t i = 0; i < n; i++) stepCar(cars[i], frameTime);
}

void carStepAll(float frameTime) {
  scnINSTANCE* objects[kMaxCars];
  int32_t count = 0;
  carGetReadyCars(&count, objects);
  // The reported count is cut to the array size before it is used as an index bound.
  if (count > kMaxCars) count = kMaxCars;
  carCAR_DATA* cars[kMaxCars];
  int32_t n = 0;
  for (int32_t i = 0; i < count; i++)
    if (carCAR_DATA* c = carOf(objects[i])) cars[n++] = c;
  carStepCars(cars, n, frameTime);
}

void carStep(float frameTime) {
  carStepAll(frameTime);
  scnINSTANCE* objects[kMaxCars];
  int32_t count = 0;
  carGetReadyCars(&count, objects);
  // The new-state marks are cleared only after every car has been stepped, so the whole step still
  // sees them.
  for (int32_t i = 0; i < count && i < kMaxCars; i++)
    if (carCAR_DATA* c = carOf(objects[i])) c->net.newState = 0;
}
