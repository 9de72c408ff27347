// The rigid body of a stone: mass and inertia from the model's box and kind,
// the collision spheres of the kinds, the settle onto the ground at set-up,
// and the frame step (camera gate, rest detector, midpoint substeps limited
// by the sweep of the spheres, time-of-impact search, impulse contacts with
// an energy guard, gravity, drag, wind and homing, rolling damping).
// Depends on the rigid bodies of math/dynamics, the engine's collision and
// sight queries, the cars' prop shapes and impulse limits, and the game's
// cameras and mode.
#include "race/world/props/props_local.h"

#include "cars/car.h"
#include "core/framework/vek.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "engine/vis/vis.h"
#include "game/gm.h"
#include "math/r3d.h"
#include "math/r3dvalue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace r3dval;

// ---- state -----------------------------------------------------------------

namespace {

constexpr float kGravity = 10.0f;
constexpr float kRestSpeed = 0.5555556f;  // 2 km/h
constexpr float kRestSpin = 1.0f;
constexpr float kRestSlow = 2.0f;      // seconds slow before a sleep
constexpr float kRestTouch = 1.0f;     // seconds in contact before a sleep
// Has to stay below kContactRecent. A single long frame of 0.5 s after a touch then adds only
// 0.095, which still counts as recent contact; a second one makes 0.19 and ends it. Without the
// cap one slow frame would throw away the contact time gathered so far.
constexpr float kContactCap = 0.095f;  // most a frame adds to the time since contact
constexpr float kContactRecent = 0.1f;
constexpr float kMinStep = 0.0001f;
constexpr int32_t kSubsteps = 4;
constexpr int32_t kHalvings = 10;
constexpr int32_t kImpactTrials = 5;
constexpr int32_t kPasses = 5;
constexpr float kApproach = 0.02f;       // a contact separating slower than this gets an impulse
// Kept above kApproach, so a contact that has just been solved separates at 0.05 and is skipped by
// the 0.02 test of the next pass, unless the impulse of another contact has pushed it back.
constexpr float kMinSeparation = 0.05f;  // the speed the solver leaves a contact with
constexpr float kTouchTolerance = 0.001f;
constexpr float kCollectTolerance = 0.01f;
constexpr float kRollDamping = 100.0f;  // angular momentum a second, while touching
constexpr float kSlowCentre = 0.001f;   // a sphere centre slower than this allows 1 s
constexpr float kGateHeight = 20.0f, kGateAngle = 90.0f, kGateDist = 50.0f;
constexpr float kSettleRay = 20.0f, kSettleRaise = 0.01f, kSettleGap = 0.001f;
constexpr float kSettleLean = 80.0f, kUpright = 10.0f;
constexpr float kTinyVolume = 1e-6f, kTinyRadius = 0.05f;
constexpr float kWindRate = 0.03f;
constexpr float kHomeNear = 3.0f, kHomeFar = 5.0f, kHomePull = 0.5f;
constexpr int32_t kHitsPerSphere = 8;

// Kind 3: radius, height above p, and the four small ones around q.
constexpr float kStoneBigR = 0.123f, kStoneBigY = 0.0275f;
constexpr float kStoneTopR = 0.0517f, kStoneTopY = 0.2228f;
constexpr float kStoneSideR = 0.04018f, kStoneSideOff = 0.104f, kStoneSideY = -0.0571f;

// Row kind - 1. These are defaults: _stoneInitBody lets the object's script keys replace them one
// by one, and _stoneKindParams maps a kind outside 1 to STONE_KINDS to the first row.
const stoneKIND_PARAMS kKinds[STONE_KINDS] = {
    {0.5f, 0.0f, 1.0f, 0.7f},   // 1 sphere
    {0.1f, 0.0f, 1.0f, 0.3f},   // 2 cylinder
    {1.0f, 0.03f, 1.0f, 0.3f},  // 3 stone
    {0.4f, 0.02f, 1.0f, 0.3f},  // 4 bottle
    {0.3f, 0.1f, 1.0f, 0.3f},   // 5 bucket
    {0.4f, 0.02f, 1.0f, 0.3f},  // 6 shell
    {0.4f, 0.02f, 1.0f, 0.3f},  // 7 kettle
    {0.1f, 0.0f, 1.0f, 0.3f},   // 8 balloon
};

// The cars' prop shape of a kind, -1 for kinds 1 and 3.
int32_t propShape(int32_t kind) {
  switch (kind) {
    case 2: return carPROP_CYLINDER;
    case 4: return carPROP_BOTTLE;
    case 5: return carPROP_BUCKET;
    case 6: return carPROP_SHELL;
    case 7: return carPROP_KETTLE;
    case 8: return carPROP_BALLON;
    default: return -1;
  }
}

// ---- internal functions ----------------------------------------------------

r3dV comOffset(const stoneRECORD* s) { return V(0, s->body.shiftCenterMassOY, 0); }

r3dM bodyMatrix(const stoneRECORD* s) {
  r3dM m;
  const r3dV o = comOffset(s);
  rbGetMatrix(&s->body.rb, &m, &o);
  return m;
}

// Runs on each _stoneSetState, so trial states move the scene object too. Whoever tries a state
// must finish by setting the one that is meant to stay.
void place(stoneRECORD* s) {
  if (!s->object) return;
  const r3dM m = bodyMatrix(s);
  scnSetMatrix(s->object, &m, R3D_SET);
}

// The spheres of the stone placed by P.
int32_t spheresAt(const stoneRECORD* s, const r3dM& P, BSPHERE* out) {
  const r3dV p = row(P, 3), X = row(P, 0), Y = row(P, 1), Z = row(P, 2);
  if (s->kind == 3) {
    // The side spheres reach down to -0.0571 - 0.04018 = -0.0973 along Y, the big one to 0.0275 -
    // 0.123 = -0.0955. An upright stone therefore stands on its four outer spheres, not on the
    // round belly; changing one of these numbers can make it rock.
    const r3dV q = add(p, mul(Y, kStoneSideY));
    out[0] = {add(p, mul(Y, kStoneBigY)), kStoneBigR};
    out[1] = {add(p, mul(Y, kStoneTopY)), kStoneTopR};
    out[2] = {add(q, mul(Z, kStoneSideOff)), kStoneSideR};
    out[3] = {sub(q, mul(Z, kStoneSideOff)), kStoneSideR};
    out[4] = {add(q, mul(X, kStoneSideOff)), kStoneSideR};
    out[5] = {sub(q, mul(X, kStoneSideOff)), kStoneSideR};
    return 6;
  }
  const int32_t shape = propShape(s->kind);
  const carPROP_SHAPE* prop = shape >= 0 ? carGetPropShape(shape) : nullptr;
  // A shape the tuning did not give: the kind-1 ball, not a stone without spheres.
  if (!prop || prop->count <= 0) {
    out[0] = {p, s->body.radius};
    return 1;
  }
  const int32_t n = std::clamp(prop->count, 0, STONE_MAX_SPHERES);
  for (int32_t i = 0; i < n; ++i) out[i] = {xformPoint(prop->centre[i], P), prop->radius[i]};
  return n;
}

// The linear limit is a speed, scaled here by the mass: a maxImpLinear of 30 lets a stone of mass
// 0.5 carry a momentum of 15. The angular limit is compared as it is. Scaling keeps the direction
// of both vectors.
void clampMomenta(RigidBody& b) {
  const carIMPULSE_PARAMS* ip = carGetImpulseParams();
  const float maxLin = ip->maxImpLinear * b.mass, lin = len(b.momentum);
  if (lin > maxLin && lin > 0.0f) b.momentum = mul(b.momentum, maxLin / lin);
  const float ang = len(b.angularMomentum);
  if (ang > ip->maxImpAng && ang > 0.0f) b.angularMomentum = mul(b.angularMomentum, ip->maxImpAng / ang);
  rbIntegrate(&b, 0.0f);
}

void zeroMomenta(RigidBody& b) { b.momentum = b.angularMomentum = b.velocity = b.angularVelocity = V(0, 0, 0); }

// A NaN or infinity in a single number would spread through the next step to the whole body, so
// states are checked before they are kept.
bool finiteState(const float s[STONE_STATE_SIZE]) {
  for (int32_t i = 0; i < STONE_STATE_SIZE; ++i)
    if (!std::isfinite(s[i])) return false;
  return true;
}

// One sphere's query: the plain form (tolerance 0: nearest hit, the radius
// grown by the tolerance) or the tolerance form (several within it).
int32_t querySphere(scnSCENE* scene, const BSPHERE& sphere, float tolerance, cdtRESULT* hits, int32_t capacity) {
  cdtQUERY q{};
  q.scene = scene;
  q.start = q.end = sphere.centre;
  if (tolerance > 0.0f) {
    q.flags = CDT_STATIC_ONLY | CDT_MULTI;
    q.contactCapacity = capacity;
    q.radius = sphere.radius;
    q.margin = tolerance;
    q.spacing = 0.2f * sphere.radius;
  } else {
    q.flags = CDT_STATIC_ONLY;
    q.radius = sphere.radius + tolerance;
    capacity = 1;
  }
  std::memset(hits, 0, sizeof(cdtRESULT) * static_cast<size_t>(capacity));
  if (!cdtTest(&q, hits)) return 0;
  // A reported hit counts as at least one contact even when contactCount is 0, and the final min
  // keeps callers from reading past the array they gave.
  const int32_t n = tolerance > 0.0f ? std::max(q.contactCount, 1) : 1;
  return std::min(n, capacity);
}

// Whether any sphere touches the level within the tolerance.
bool touching(stoneRECORD* s, float tolerance) {
  scnSCENE* scene = s->object ? s->object->scene : nullptr;
  if (!scene) return false;
  BSPHERE spheres[STONE_MAX_SPHERES];
  const int32_t n = spheresAt(s, bodyMatrix(s), spheres);
  cdtRESULT hits[kHitsPerSphere];
  for (int32_t i = 0; i < n; ++i)
    if (querySphere(scene, spheres[i], tolerance, hits, kHitsPerSphere) > 0) return true;
  return false;
}

// The substep: the whole remaining time unless a sphere centre's path meets
// the level; then the sweep limit, halved until no centre moves more than
// 0.99 of its radius. 0 (state restored) when that cannot be reached.
float limitStep(stoneRECORD* s, float remaining) {
  float s0[STONE_STATE_SIZE], s1[STONE_STATE_SIZE];
  _stoneGetState(s, s0);
  BSPHERE a[STONE_MAX_SPHERES], b[STONE_MAX_SPHERES];
  const int32_t na = spheresAt(s, bodyMatrix(s), a);
  r3dV speed[STONE_MAX_SPHERES];
  // Measured before the first advance, which overwrites the body's velocities with those of the
  // trial state.
  for (int32_t i = 0; i < na; ++i) rbPointVelocity(&s->body.rb, &a[i].centre, &speed[i]);
  const auto advance = [&](float t) {
    _stoneMidpointStep(s, s0, t, s1, _stoneDerivative);
    _stoneSetState(s, s1);
    return spheresAt(s, bodyMatrix(s), b);
  };
  int32_t nb = advance(remaining);
  scnSCENE* scene = s->object ? s->object->scene : nullptr;
  bool blocked = false;
  for (int32_t i = 0; i < na && i < nb && scene && !blocked; ++i) {
    visHIT hit{};
    // A centre that hardly moved gives a segment without a usable direction, so it is not cast.
    if (len(sub(b[i].centre, a[i].centre)) >= EPS &&
        visCastSegment(scene, &a[i].centre, &b[i].centre, nullptr, nullptr, 0, VIS_STATIC_ONLY, &hit))
      blocked = true;
  }
  if (!blocked && finiteState(s1)) return remaining;
  float t = remaining;
  for (int32_t i = 0; i < na; ++i) {
    const float v = len(speed[i]);
    // The first guess lets a centre travel 0.9 of its radius at its starting speed: a radius of
    // 0.1 at 30 m/s gives 0.003 s. Forces and spin can lengthen the path, which is why the loop
    // below measures the real movement against 0.99 and halves when it is exceeded. Keeping a
    // centre from crossing a surface matters because _stoneContacts takes its normal from the hit
    // point to the centre, and that would flip on the far side.
    t = std::min(t, v < kSlowCentre ? 1.0f : 0.9f * a[i].radius / v);
  }
  for (int32_t k = 0; k < kHalvings; ++k) {
    nb = advance(t);
    bool ok = finiteState(s1);
    for (int32_t i = 0; i < na && i < nb && ok; ++i)
      if (len(sub(b[i].centre, a[i].centre)) > 0.99f * a[i].radius) ok = false;
    if (ok) return t;
    t *= 0.5f;
  }
  _stoneSetState(s, s0);
  return 0.0f;
}

// The time of impact inside a substep h that began at s0; leaves the state
// there and the contacts to resolve in out.
int32_t impact(stoneRECORD* s, const float s0[STONE_STATE_SIZE], float h, stoneCONTACT* out) {
  float lower = 0.0f, upper = h, e = 0.8f, trial[STONE_STATE_SIZE];
  stoneCONTACT scratch[STONE_MAX_CONTACTS];
  int32_t touched = -1;
  for (int32_t k = 0; k < kImpactTrials && touched < 0; ++k) {
    // With e at 0.8 the first trial is close to the start: for h = 0.01 it is 0.002. If that
    // overlaps, the next is 0.0004; if it is free and touches nothing, e becomes 0.5 and the next
    // is the middle, 0.006.
    const float t = (1.0f - e) * upper + e * lower;
    _stoneMidpointStep(s, s0, t, trial, _stoneDerivative);
    _stoneSetState(s, trial);
    if (_stoneContacts(s, 0.0f, scratch, STONE_MAX_CONTACTS) > 0) {
      upper = t;
      continue;
    }
    lower = t;
    const int32_t n = _stoneContacts(s, kTouchTolerance, out, STONE_MAX_CONTACTS);
    if (n > 0) touched = n;
    else e = 0.5f;
  }
  // The last trial may have been an overlapping one, so the state is rebuilt at lower. If no trial
  // was free, lower is still 0 and this is the start state s0.
  _stoneMidpointStep(s, s0, lower, trial, _stoneDerivative);
  _stoneSetState(s, trial);
  // The contacts are collected anew for the state just set. Without a close touch the wider
  // tolerance gathers what is near; the count can still be 0, in which case _stoneResolve applies
  // no impulse.
  return touched >= 0 ? _stoneContacts(s, kTouchTolerance, out, STONE_MAX_CONTACTS)
                      : _stoneContacts(s, kCollectTolerance, out, STONE_MAX_CONTACTS);
}

// The rest detector; true when the stone is asleep (its momenta zeroed).
bool restDetect(stoneRECORD* s, float dt) {
  StoneBody& b = s->body;
  // The larger of momentum and velocity is tested, so above mass 1 the momentum decides and a
  // heavy stone has to be slower. At mass 2 the limit is met below about 0.28 m/s.
  const float speed = std::max(len(b.rb.momentum), len(b.rb.velocity));
  b.slowLinear = speed < kRestSpeed ? b.slowLinear + dt : 0.0f;
  b.slowAngular = len(b.rb.angularVelocity) < kRestSpin ? b.slowAngular + dt : 0.0f;
  b.sinceContact += std::min(dt, kContactCap);
  b.inContact = b.sinceContact < kContactRecent ? b.inContact + dt : 0.0f;
  if (!_stoneAsleep(s)) return false;
  zeroMomenta(b.rb);
  // A sleeping stone makes no contact queries, so the contact time is renewed here; otherwise
  // sinceContact would pass kContactRecent after a few frames and the stone would wake by itself.
  b.sinceContact = 0.0f;
  s->restFlag = 1;
  return true;
}

float solidVolume(int32_t kind, float r, float h) {
  if (kind == 1) return rbSphereVolume(r);
  if (kind == 3) return rbConeVolume(r, h);
  return rbCylVolume(r, h);
}

void solidMass(int32_t kind, float r, float h, float density, float* mass, r3dM* inertia) {
  if (kind == 1) rbSphereMass(r, density, mass, inertia);
  else if (kind == 3) rbConeMass(r, h, density, mass, inertia);
  else rbCylMass(r, h, density, mass, inertia);
}

// Leaves the default in value when the object, the key or a finite number is missing. With
// positive set, zero and negative values are refused too, which the mass needs because it is used
// as a divisor.
void readKey(scnINSTANCE* object, const char* section, const char* key, float* value, bool positive) {
  float v = 0.0f;
  if (!object || !scnGetScriptFloat(object, section, key, &v) || !std::isfinite(v)) return;
  if (positive && !(v > 0.0f)) return;
  *value = v;
}

}  // namespace

// ---- module functions ------------------------------------------------------

void _stoneGuardLog(stoneRECORD* s, const char* what) {
  // One message per stone until guardLogged is cleared, so a guard that trips on each frame does
  // not flood the log.
  if (s->guardLogged) return;
  s->guardLogged = 1;
  vekLogPrintf(5, "stone %s: %s", s->object ? s->object->name : "?", what);
}

stoneKIND_PARAMS _stoneKindParams(int32_t kind) { return kKinds[kind >= 1 && kind <= STONE_KINDS ? kind - 1 : 0]; }

// Reads the derived angularVelocity besides the momenta, so both must belong together when it is
// called. Momentum 1 at mass 0.5 gives 0.5 * 2 = 1 without spin.
float _stoneKineticEnergy(const RigidBody* b) {
  const float linear = b->invMass * dot(b->momentum, b->momentum);
  return 0.5f * (linear + dot(b->angularMomentum, b->angularVelocity));
}

// The order is shared by _stoneSetState, _stoneDerivative and the replication: position 0 to 2,
// orientation 3 to 6 with w first, momentum 7 to 9, angular momentum 10 to 12. Change it in all of
// them together.
void _stoneGetState(const stoneRECORD* s, float out[STONE_STATE_SIZE]) {
  const RigidBody& b = s->body.rb;
  const float v[STONE_STATE_SIZE] = {b.position.x,       b.position.y,    b.position.z,        b.orientation.w,
                                     b.orientation.x,    b.orientation.y, b.orientation.z,     b.momentum.x,
                                     b.momentum.y,       b.momentum.z,    b.angularMomentum.x, b.angularMomentum.y,
                                     b.angularMomentum.z};
  std::memcpy(out, v, sizeof v);
}

void _stoneSetState(stoneRECORD* s, const float in[STONE_STATE_SIZE]) {
  RigidBody& b = s->body.rb;
  b.position = V(in[0], in[1], in[2]);
  b.orientation = {in[3], in[4], in[5], in[6]};
  // A midpoint step adds the orientation's rate as plain numbers, so the quaternion drifts from
  // unit length and is brought back here.
  r3dQNormalize(&b.orientation);
  b.momentum = V(in[7], in[8], in[9]);
  b.angularMomentum = V(in[10], in[11], in[12]);
  // Velocities are not part of the state and are derived again from the momenta. The world inertia
  // depends on the orientation, so it has to be updated before the spin is computed from it.
  b.velocity = mul(b.momentum, b.invMass);
  rbUpdateWorldInvInertia(&b);
  rbM3MulVec(&b.worldInvInertia, &b.angularMomentum, &b.angularVelocity);
  place(s);
}

void _stoneDerivative(stoneRECORD* s, float h, float out[STONE_STATE_SIZE]) {
  RigidBody& b = s->body.rb;
  r3dV points[4], forces[4];
  int32_t n = 0;
  const int32_t mode = gmGetGameMode();
  const bool net = gmIsNetMode(mode);
  if (s->wind && s->replicated && net) {
    s->windPhase += kWindRate * h;
    const r3dV at = V(s->windPhase, 0, 0);
    const float turn = s->noise ? 360.0f * noiseEvalUnit(s->noise, &at) : 0.0f;
    r3dM about;
    r3dMSetRotY(&about, turn);
    const r3dV dir = xformDir(V(0, 0, 1), about);
    points[n] = b.position;
    forces[n++] = mul(dir, b.mass);
    r3dV home = sub(s->home, b.position);
    home.y = 0.0f;
    const float d = len(home);
    if (d >= kHomeNear && normalize(home)) {
      // The pull grows from nothing at 3 to the full mass at 5 and stays there, so it has no jump:
      // at distance 4 it is mass * 1 * 0.5. The height was dropped above, so it acts only
      // sideways.
      const float pull = d <= kHomeFar ? b.mass * (d - kHomeNear) * kHomePull : b.mass;
      points[n] = b.position;
      forces[n++] = mul(home, pull);
    }
  }
  points[n] = b.position;
  forces[n++] = V(0, -kGravity * b.mass, 0);
  const float speed = len(b.velocity);
  if (speed > 0.01f) {
    points[n] = b.position;
    forces[n++] = mul(b.velocity, -(0.1f * h + 0.003f * speed * speed) / speed);
  }
  // Each force above acts at b.position, the body's own origin, so none of them has a lever arm to
  // turn the stone.
  rbSumForces(&b, points, n, forces);
  if (touching(s, kCollectTolerance)) {
    const r3dV zero = V(0, 0, 0);
    r3dV damped;
    mathApproachV(&b.angularMomentum, &zero, kRollDamping, h, &damped);
    b.torque = sub(damped, b.angularMomentum);
  }
  // The orientation's rate is half the product of the spin, written as a quaternion with w = 0,
  // and the orientation.
  const r3dQ w{0.0f, b.angularVelocity.x, b.angularVelocity.y, b.angularVelocity.z};
  r3dQ q;
  r3dQMultiply(&w, &b.orientation, &q);
  const float d[STONE_STATE_SIZE] = {b.velocity.x, b.velocity.y, b.velocity.z, 0.5f * q.w, 0.5f * q.x,
                                     0.5f * q.y,   0.5f * q.z,   b.force.x,    b.force.y,  b.force.z,
                                     b.torque.x,   b.torque.y,   b.torque.z};
  std::memcpy(out, d, sizeof d);
}

void _stoneMidpointStep(stoneRECORD* s, const float in[STONE_STATE_SIZE], float h, float out[STONE_STATE_SIZE],
                        stoneDERIVATIVE derivative) {
  // The derivative reads the stone, not the array, so the state must be set before each of the two
  // calls. The result goes only to out while the stone is left at the midpoint; callers set it
  // themselves. For a fall from rest with h = 0.1 the midpoint speed is 0.5, so the drop is 0.05 =
  // 10 * 0.1 * 0.1 / 2, leaving drag aside.
  float d[STONE_STATE_SIZE], mid[STONE_STATE_SIZE];
  _stoneSetState(s, in);
  derivative(s, h, d);
  for (int32_t i = 0; i < STONE_STATE_SIZE; ++i) mid[i] = in[i] + 0.5f * h * d[i];
  _stoneSetState(s, mid);
  derivative(s, h, d);
  for (int32_t i = 0; i < STONE_STATE_SIZE; ++i) out[i] = in[i] + h * d[i];
}

// Uses the scene object's placement, not the rigid body, so it also answers for a stone whose
// object was moved directly.
int32_t _stoneGetSpheres(const stoneRECORD* s, BSPHERE* spheres) {
  if (!s || !s->object) return 0;
  return spheresAt(s, s->object->placement, spheres);
}

int32_t _stoneContacts(stoneRECORD* s, float tolerance, stoneCONTACT* out, int32_t max) {
  scnSCENE* scene = s->object ? s->object->scene : nullptr;
  if (!scene) return 0;
  BSPHERE spheres[STONE_MAX_SPHERES];
  const int32_t n = spheresAt(s, bodyMatrix(s), spheres);
  cdtRESULT hits[kHitsPerSphere];
  int32_t count = 0;
  for (int32_t i = 0; i < n && count < max; ++i) {
    const int32_t k = querySphere(scene, spheres[i], tolerance, hits, std::min(kHitsPerSphere, max - count));
    for (int32_t j = 0; j < k && count < max; ++j) {
      const BSPHERE& sp = spheres[i];
      r3dV normal = sub(sp.centre, hits[j].point);
      // When the hit point lies on the sphere's centre there is no direction to take, and straight
      // up is used.
      if (!normalize(normal)) normal = V(0, 1, 0);
      stoneCONTACT& c = out[count++];
      std::memset(&c, 0, sizeof c);
      c.hit = hits[j];
      c.rb.a = &s->body.rb;
      // The level does not move, so there is no second body and _stoneResolve uses the stone's own
      // point velocity.
      c.rb.b = nullptr;
      c.rb.normal = normal;
      c.rb.pointA = sub(sp.centre, mul(normal, sp.radius));
      c.rb.pointB = hits[j].point;
    }
  }
  // Trial steps pass through here too. Finding nothing leaves the last contact as it was.
  if (count > 0) {
    s->body.hasContact = 1;
    s->body.contact = out[0].hit;
  }
  return count;
}

void _stoneResolve(stoneRECORD* s, stoneCONTACT* contacts, int32_t count, float h) {
  RigidBody& b = s->body.rb;
  float before[STONE_STATE_SIZE];
  _stoneGetState(s, before);
  const float energy = _stoneKineticEnergy(&b);
  // Solving one contact can push the stone into another, so the list is repeated until a whole
  // pass finds nothing approaching, at most kPasses times.
  for (int32_t pass = 0; pass < kPasses; ++pass) {
    bool any = false;
    for (int32_t i = 0; i < count; ++i) {
      rbCONTACT& c = contacts[i].rb;
      r3dV v;
      rbPointVelocity(&b, &c.pointA, &v);
      if (c.b) {
        r3dV other;
        rbPointVelocity(c.b, &c.pointB, &other);
        v = sub(v, other);
      }
      if (dot(v, c.normal) > kApproach) continue;
      rbSolveContacts(&c, kMinSeparation, b.friction, b.restitution, h);
      any = true;
    }
    if (!any) break;
  }
  float after[STONE_STATE_SIZE];
  _stoneGetState(s, after);
  if (!finiteState(after) || !std::isfinite(_stoneKineticEnergy(&b))) {
    _stoneSetState(s, before);
    zeroMomenta(b);
    _stoneSleep(s);
    _stoneGuardLog(s, "contact resolution gave a state that is not finite; undone, the stone sleeps");
    return;
  }
  const float raised = _stoneKineticEnergy(&b);
  if (raised > energy) {
    // The solver's compression can add energy at box corners.
    const float scale = energy > 0.0f ? std::sqrt(energy / raised) : 0.0f;
    b.momentum = mul(b.momentum, scale);
    b.angularMomentum = mul(b.angularMomentum, scale);
    rbIntegrate(&b, 0.0f);
    _stoneGuardLog(s, "contact resolution added energy; momenta scaled back");
  }
}

void _stoneWake(stoneRECORD* s) {
  StoneBody& b = s->body;
  b.slowLinear = b.slowAngular = b.sinceContact = b.inContact = 0.0f;
}

void _stoneSleep(stoneRECORD* s) {
  StoneBody& b = s->body;
  // STONE_ASLEEP has to exceed both kRestSlow and kRestTouch for _stoneAsleep to hold.
  // sinceContact is not touched, so the sleep lasts into the next frame only if a contact was
  // recent.
  b.slowLinear = b.slowAngular = b.inContact = STONE_ASLEEP;
}

int32_t _stoneAsleep(const stoneRECORD* s) {
  const StoneBody& b = s->body;
  return b.slowLinear > kRestSlow && b.slowAngular > kRestSlow && b.inContact > kRestTouch ? 1 : 0;
}

// One camera passing all tests is enough; without cameras the answer is 0. The height test is
// one-sided: a camera 25 above the stone fails, one 25 below can pass. The angle is taken in the
// ground plane, so 90 means the half in front of the camera.
int32_t _stoneSeen(const stoneRECORD* s) {
  if (!s->object) return 0;
  const r3dV p = s->body.rb.position;
  for (int32_t i = 0; i < gmCameraGetCount(); ++i) {
    const gmCAMERA* c = gmCameraGet(i);
    if (!c) continue;
    const r3dV eye = row(c->camera.matrix, 3), view = row(c->camera.matrix, 2);
    const r3dV to = sub(p, eye);
    if (eye.y - p.y > kGateHeight || len(to) > kGateDist) continue;
    if (std::fabs(r3dVAngleXZ(&view, &to)) > kGateAngle) continue;
    return 1;
  }
  return 0;
}

// Moves nothing until each sphere has found ground that is not too steep; a single miss returns 0
// with the body as it was.
int32_t _stoneSettle(stoneRECORD* s) {
  scnSCENE* scene = s->object ? s->object->scene : nullptr;
  if (!scene) return 0;
  BSPHERE spheres[STONE_MAX_SPHERES];
  const int32_t n = spheresAt(s, bodyMatrix(s), spheres);
  const r3dV down = V(0, -1, 0), up = V(0, 1, 0);
  float lift = -1e30f;
  for (int32_t i = 0; i < n; ++i) {
    const r3dV from = add(spheres[i].centre, V(0, kSettleRaise, 0));
    visHIT hit{};
    if (!visCastRay(scene, &from, &down, kSettleRay, nullptr, nullptr, 0, VIS_STATIC_ONLY, &hit)) return 0;
    cdtRESULT asHit{};
    asHit.object = hit.object;
    asHit.index = hit.index;
    asHit.face = hit.face;
    asHit.point = hit.point;
    asHit.dist = hit.dist;
    asHit.flags = hit.flags;
    r3dV normal = up;
    if (!cdtGetHitNormal(scene, &asHit, nullptr, &normal)) normal = up;
    const float lean = r3dVAngle(&normal, &up);
    if (lean > kSettleLean) return 0;
    const float c = std::cos(lean * DEG2RAD);
    // On a slope a touching sphere's centre is radius / cos(lean) above the surface, measured
    // straight down. Flat example: radius 0.1 with its centre 0.5 up gives a hit distance of 0.51
    // and a lift of 0.101 + 0.01 - 0.51 = -0.399, leaving the centre at 0.101. The largest lift
    // wins, so no sphere ends below its ground.
    lift = std::max(lift, (spheres[i].radius + kSettleGap) / c + kSettleRaise - hit.dist);
  }
  if (n <= 0) return 0;
  RigidBody& b = s->body.rb;
  b.position.y += lift;
  zeroMomenta(b);
  place(s);
  const r3dV own = row(bodyMatrix(s), 1);
  // A stone that leans more than this stays awake, so that it can topple once it is stepped.
  if (r3dVAngle(&own, &up) <= kUpright) _stoneSleep(s);
  return 1;
}

int32_t _stoneInitBody(stoneRECORD* s) {
  scnINSTANCE* object = s->object;
  if (!object) return 0;
  const stoneKIND_PARAMS k = _stoneKindParams(s->kind);
  float mass = k.mass, shift = k.shiftCenterMassOY, frict = k.coeffFrict, hook = k.coeffHookNorm;
  readKey(object, STONE_SECTION_GEOM, STONE_KEY_SHIFT, &shift, false);
  readKey(object, STONE_SECTION_PARAMS, STONE_KEY_MASS, &mass, true);
  readKey(object, STONE_SECTION_PARAMS, STONE_KEY_HOOK, &hook, false);
  readKey(object, STONE_SECTION_PARAMS, STONE_KEY_FRICT, &frict, false);
  StoneBody& body = s->body;
  // Clears the whole body, so the shift is stored only afterwards; comOffset reads it for the
  // placement below.
  std::memset(&body, 0, sizeof body);
  body.shiftCenterMassOY = shift;
  BBOX box{0, 0, 0, 0, 0, 0};
  if (object->tree) objCalcBoxInMatrix(object->tree, &box, &object->invPlacement);
  const float dx = box.maxx - box.minx, dy = box.maxy - box.miny, dz = box.maxz - box.minz;
  // For a cube of edge 2 the half diagonal is 1.732, which gives 1 * 0.9 = 0.9: a ball slightly
  // inside the box. The r below is 1 for the same cube, half its width.
  body.radius = std::sqrt(dx * dx + dy * dy + dz * dz) * 0.5f / std::sqrt(3.0f) * 0.9f;
  const float r = std::sqrt(dx * dx + dz * dz) * 0.5f / std::sqrt(2.0f);
  RigidBody& b = body.rb;
  const float volume = solidVolume(s->kind, r, dy);
  float solid = 0.0f;
  if (volume > kTinyVolume && std::isfinite(volume)) {
    // The density is chosen so that the solid has the wanted mass; only the inertia is used, and
    // b.mass takes the given value directly.
    solidMass(s->kind, r, dy, mass / volume, &solid, &b.inertia);
  } else {
    // A degenerate model: a small ball's inertia.
    rbSphereMass(kTinyRadius, mass / rbSphereVolume(kTinyRadius), &solid, &b.inertia);
  }
  b.mass = mass;
  b.invMass = 1.0f / mass;
  b.friction = frict;
  b.restitution = hook;
  if (!r3dMInverse(&b.inertia, &b.invInertia)) b.invInertia = r3dMIdentity;
  const r3dV offset = comOffset(s);
  rbSetFromMatrix(&b, &object->placement, &offset);
  rbIntegrate(&b, 0.0f);
  // Comes last because it needs the radius, the position and the zeroed timers. Its result is not
  // used: a stone without ground below still counts as set up.
  _stoneSettle(s);
  return 1;
}

void _stoneStepBody(stoneRECORD* s, float dt) {
  const int32_t mode = gmGetGameMode();
  const bool net = gmIsNetMode(mode);
  // Outside a net mode an unseen stone is frozen as it is, in mid-air too, and its rest timers do
  // not run.
  if (!net && !_stoneSeen(s)) return;
  // A seen stone in the wind never rests.
  if (!(s->wind && !net) && restDetect(s, dt)) return;
  if (dt <= kMinStep) return;
  RigidBody& b = s->body.rb;
  float remaining = dt;
  stoneCONTACT contacts[STONE_MAX_CONTACTS];
  for (int32_t k = 0; k < kSubsteps && remaining > kMinStep; ++k) {
    // Before s0 is taken, so that both the impact search and the undo start from limited momenta.
    clampMomenta(b);
    float s0[STONE_STATE_SIZE];
    _stoneGetState(s, s0);
    const float h = limitStep(s, remaining);
    // The body now stands at the end of h, so an exact overlap here means the impact lies within
    // the substep. With h = 0 the state was restored and there is nothing to test.
    if (h > 0.0f && _stoneContacts(s, 0.0f, contacts, STONE_MAX_CONTACTS) > 0) {
      s->body.sinceContact = 0.0f;
      const int32_t n = impact(s, s0, h, contacts);
      _stoneResolve(s, contacts, n, h);
    }
    float now[STONE_STATE_SIZE];
    _stoneGetState(s, now);
    if (!finiteState(now)) {
      _stoneSetState(s, s0);
      zeroMomenta(b);
      _stoneSleep(s);
      _stoneGuardLog(s, "the step gave a state that is not finite; undone, the stone sleeps");
      return;
    }
    // The whole h is charged even if the impact came earlier. Time left after kSubsteps rounds is
    // dropped, which bounds the work of a frame.
    remaining -= h;
  }
}
