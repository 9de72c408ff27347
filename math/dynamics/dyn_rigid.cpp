// Rigid bodies: placement from and to matrices, world inertia, force and
// torque sums, momentum integration, point velocities and accelerations,
// mass properties of simple solids and normal impulses at contacts. Inertia
// tensors are applied to column vectors (rbM3MulVec); everything else keeps
// the row-vector convention of math/r3d.h. Owners integrate positions.
#include "math/dynamics/r3ddyn.h"

#include "math/r3dlanes.h"
#include "math/r3dvalue.h"

using namespace r3dval;
using r3dlanes::F4;
using r3dlanes::load4;
using r3dlanes::store4;

// ---- Internal functions ----------------------------------------------------

namespace {

r3dM _rotation(const r3dQ& q) {
  r3dM r;
  r3dQToMatrix(&q, &r);
  return r;
}

// Only the 3 x 3 part is transposed. The fourth row and column stay those of the identity,
// whatever the source holds there.
r3dM _transpose3(const r3dM& a) {
  r3dM t = identity();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) E(t, i, j) = E(a, j, i);
  return t;
}

// Carries a body-frame tensor into the world for the given orientation, which rbGetWorldInertia
// and rbUpdateWorldInvInertia share.
r3dM _toWorld(const r3dM& tensor, const r3dQ& q) {
  const r3dM r = _rotation(q);
  r3dM out;
  rbWorldTensor(&tensor, &r, &out);
  return out;
}

r3dV _m3(const r3dM& m, const r3dV& v) {
  r3dV o;
  rbM3MulVec(&m, &v, &o);
  return o;
}

// Off-diagonal terms are zero and [3][3] stays 1, as RigidBody's tensors expect. A null target is
// skipped, so a caller may ask a mass function for the mass alone.
void _diagTensor(r3dM* inertia, float x, float y, float z) {
  if (!inertia) return;
  *inertia = identity();
  E(*inertia, 0, 0) = x;
  E(*inertia, 1, 1) = y;
  E(*inertia, 2, 2) = z;
}

}  // namespace

// ---- Body and matrices -------------------------------------------------------

void rbSetFromMatrix(RigidBody* body, const r3dM* m, const r3dV* offset) {
  // The offset is the centre of mass in the frame of m; without one the origin of m is the centre.
  // rbGetMatrix undoes this when given the same offset: with no rotation, origin (4,0,0) and
  // offset (1,0,0) give position (5,0,0), and back again.
  body->position = offset ? xformPoint(*offset, *m) : row(*m, 3);
  r3dM r = *m;
  // The translation has gone into the position, so only the rotation is left for the quaternion.
  setRow(r, 3, V(0, 0, 0));
  r3dMRotToQuat(&r, &body->orientation);
}

void rbGetMatrix(const RigidBody* body, r3dM* m, const r3dV* offset) {
  const r3dM r = _rotation(body->orientation);
  rbGetMatrixRotated(body, &r, m, offset);
}

void rbGetMatrixRotated(const RigidBody* body, const r3dM* rotation, r3dM* m, const r3dV* offset) {
  *m = *rotation;
  // The offset is turned as a direction, without translation, and taken off the centre of mass to
  // find the matrix origin. It is read after *m is written, so it must not point into m.
  r3dV o = offset ? xformDir(*offset, *m) : V(0, 0, 0);
  setRow(*m, 3, sub(body->position, o));
}

void rbVelocityFromMatrices(const r3dM* m0, const r3dM* m1, float dt, r3dV* velocity, r3dV* angularVelocity) {
  // Written as a negated test so that a NaN step also ends here with zero velocities, as a zero or
  // negative one does.
  if (!(dt >= EPS)) {
    if (velocity) *velocity = V(0, 0, 0);
    if (angularVelocity) *angularVelocity = V(0, 0, 0);
    return;
  }
  if (velocity) *velocity = mul(sub(row(*m1, 3), row(*m0, 3)), 1.0f / dt);
  if (angularVelocity) {
    // d is the transposed difference quotient of the rotations. Multiplied by the first rotation
    // it gives a nearly skew matrix whose lower terms are the angular velocity in radians per unit
    // of time. This is first order: a turn from the identity by angle x about Z gives sin(x) / dt,
    // so a quarter turn in one second reads 1 rather than 1.57, and steps should be small.
    r3dM d = identity();
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) E(d, i, j) = (E(*m1, j, i) - E(*m0, j, i)) / dt;
    r3dM r0 = identity();
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) E(r0, i, j) = E(*m0, i, j);
    r3dM w;
    rbM3Mul(&d, &r0, &w);
    *angularVelocity = V(E(w, 2, 1), E(w, 0, 2), E(w, 1, 0));
  }
}

void rbM3MulVec(const r3dM* m, const r3dV* v, r3dV* out) {
  // Summed into a local first, so out may be the same vector as v.
  r3dV r = V(E(*m, 0, 0) * v->x + E(*m, 0, 1) * v->y + E(*m, 0, 2) * v->z,
             E(*m, 1, 0) * v->x + E(*m, 1, 1) * v->y + E(*m, 1, 2) * v->z,
             E(*m, 2, 0) * v->x + E(*m, 2, 1) * v->y + E(*m, 2, 2) * v->z);
  *out = r;
}

void rbM3Mul(const r3dM* a, const r3dM* b, r3dM* out) {
  // Whole rows of B at a time: each lane adds its products in the order of
  // the element-by-element sum, so the bits are those of the scalar form.
  // Everything is read before the first store: out may be a or b.
  const F4 b0 = load4(b->m), b1 = load4(b->m + 4), b2 = load4(b->m + 8);
  const F4 a0 = load4(a->m), a1 = load4(a->m + 4), a2 = load4(a->m + 8);
  F4 r0 = a0[0] * b0 + a0[1] * b1 + a0[2] * b2;
  F4 r1 = a1[0] * b0 + a1[1] * b1 + a1[2] * b2;
  F4 r2 = a2[0] * b0 + a2[1] * b1 + a2[2] * b2;
  // The fourth column and row stay those of the identity whatever B holds there.
  r0[3] = r1[3] = r2[3] = 0.0f;
  store4(out->m, r0);
  store4(out->m + 4, r1);
  store4(out->m + 8, r2);
  store4(out->m + 12, F4{0.0f, 0.0f, 0.0f, 1.0f});
}

// R^T * T * R over the 3 x 3 parts.
void rbWorldTensor(const r3dM* tensor, const r3dM* rotation, r3dM* out) {
  // Rotations here are for row vectors, so the transpose is what turns a body column vector to the
  // world. The transpose and tmp are made before out is stored, so out may be either input.
  const r3dM rt = _transpose3(*rotation);
  r3dM tmp;
  rbM3Mul(&rt, tensor, &tmp);
  rbM3Mul(&tmp, rotation, out);
}

void rbGetWorldInertia(const RigidBody* body, r3dM* out) { *out = _toWorld(body->inertia, body->orientation); }

// The cached tensor holds only for the current orientation; whoever turns the body must refresh it
// before code that reads it unrefreshed, such as rbContactPrepare for body a.
void rbUpdateWorldInvInertia(RigidBody* body) {
  body->worldInvInertia = _toWorld(body->invInertia, body->orientation);
}

// ---- Forces and motion -------------------------------------------------------

void rbSumForces(RigidBody* body, const r3dV* points, int32_t count, const r3dV* forces) {
  // The sums replace the body's force and torque rather than adding to them, so a count of 0
  // clears both. Torque is taken about the centre of mass: a force (0,3,0) applied 2 along X from
  // it gives (0,0,6).
  r3dV f = V(0, 0, 0), t = V(0, 0, 0);
  for (int32_t i = 0; i < count; ++i) {
    f = add(f, forces[i]);
    t = add(t, cross(sub(points[i], body->position), forces[i]));
  }
  body->force = f;
  body->torque = t;
}

// Momenta are the state and velocities are derived from them, so a velocity written directly is
// lost at the next call. The tensor is refreshed first because the angular velocity depends on the
// present orientation even when no torque acts.
void rbIntegrate(RigidBody* body, float dt) {
  rbUpdateWorldInvInertia(body);
  body->momentum = add(body->momentum, mul(body->force, dt));
  body->angularMomentum = add(body->angularMomentum, mul(body->torque, dt));
  body->velocity = mul(body->momentum, body->invMass);
  body->angularVelocity = _m3(body->worldInvInertia, body->angularMomentum);
}

void rbApplyImpulse(RigidBody* body, const r3dV* impulse, const r3dV* angularImpulse) {
  if (impulse) body->momentum = add(body->momentum, *impulse);
  if (angularImpulse) body->angularMomentum = add(body->angularMomentum, *angularImpulse);
  // A zero step adds no force or torque and just derives the velocities anew from the changed
  // momenta.
  rbIntegrate(body, 0.0f);
}

void rbPointVelocity(const RigidBody* body, const r3dV* p, r3dV* out) {
  *out = add(body->velocity, cross(body->angularVelocity, sub(*p, body->position)));
}

void rbAngularAccel(RigidBody* body, int32_t count, const r3dV* points, const r3dV* forces, r3dV* out) {
  rbUpdateWorldInvInertia(body);
  rbSumForces(body, points, count, forces);
  // Euler's equation: L x w is the gyroscopic term -(w x L), which makes a body with uneven
  // inertia change its spin even without torque.
  r3dV t = add(body->torque, cross(body->angularMomentum, body->angularVelocity));
  *out = _m3(body->worldInvInertia, t);
}

void rbPointAccel(RigidBody* body, const r3dV* p, const r3dV* dir, int32_t count, const r3dV* points,
                  const r3dV* forces, r3dV* out) {
  r3dV r = sub(*p, body->position);
  r3dV alpha;
  // Must come before the sum below, since it also stores the total of the given forces in
  // body->force. The body's previous force and torque are overwritten.
  rbAngularAccel(body, count, points, forces, &alpha);
  const r3dV& w = body->angularVelocity;
  // Linear, tangential and centripetal parts. With w = (0,0,2) and r = (3,0,0) the last part is
  // (-12,0,0), pointing back to the axis.
  r3dV a = add(add(mul(body->force, body->invMass), cross(alpha, r)), cross(w, cross(w, r)));
  if (dir) {
    r3dV pv;
    rbPointVelocity(body, p, &pv);
    // The rate of change of the point's speed along dir, with dir turning with the body: the
    // second term comes from the change of dir itself. The result lies along dir, which should be
    // of unit length.
    float s = dot(a, *dir) + dot(cross(w, *dir), pv);
    a = mul(*dir, s);
  }
  *out = a;
}

// Replaces a torque by two opposite forces at points one unit either side of the centre, so the
// net force is zero. For torque (0,0,6) the points are at +X and -X with forces (0,3,0) and
// (0,-3,0), each giving 3; rbSumForces over them returns the torque.
void rbFrameFromDir(const RigidBody* body, const r3dV* torque, r3dV forces[2], r3dV points[2]) {
  float l = len(*torque);
  if (l < EPS) {
    forces[0] = forces[1] = V(0, 0, 0);
    points[0] = points[1] = body->position;
    return;
  }
  r3dV d = mul(*torque, 1.0f / l);
  r3dV xAxis = V(1, 0, 0);
  float angle = r3dVAngle(&xAxis, &d);
  // Y takes over when the torque lies within 45 degrees of the X axis, either way. The reference
  // thus stays well off the torque, and the projection below never shrinks to nothing.
  r3dV ref = angle > 45.0f && angle < 135.0f ? xAxis : V(0, 1, 0);
  r3dV p = normalized(sub(ref, mul(d, dot(ref, d))));
  r3dV q = cross(d, p);
  points[0] = add(body->position, p);
  points[1] = sub(body->position, p);
  forces[0] = mul(q, l / 2);
  forces[1] = mul(q, -l / 2);
}

// ---- Mass properties ---------------------------------------------------------

float rbSphereVolume(float r) { return 4.1887903f * r * r * r; }

void rbSphereMass(float r, float density, float* mass, r3dM* inertia) {
  float m = rbSphereVolume(r) * density;
  if (mass) *mass = m;
  float i = 0.4f * m * r * r;
  _diagTensor(inertia, i, i, i);
}

float rbBoxVolume(const BBOX* box) {
  return (box->maxx - box->minx) * (box->maxy - box->miny) * (box->maxz - box->minz);
}

void rbBoxMass(const BBOX* box, float density, float* mass, r3dM* inertia) {
  // Only the extents count, so the tensor is about the box's own centre wherever its corners lie.
  // A box of 2 x 4 x 6 with density 1 has mass 48 and diagonal 208, 160, 80.
  float a = box->maxx - box->minx, b = box->maxy - box->miny, c = box->maxz - box->minz;
  float m = rbBoxVolume(box) * density;
  if (mass) *mass = m;
  _diagTensor(inertia, m * (b * b + c * c) * 0.083333336f, m * (a * a + c * c) * 0.083333336f,
              m * (a * a + b * b) * 0.083333336f);
}

float rbCylVolume(float r, float h) { return 3.1415927f * r * r * h; }

void rbCylMass(float r, float h, float density, float* mass, r3dM* inertia) {
  float m = rbCylVolume(r, h) * density;
  if (mass) *mass = m;
  // The cylinder's axis is Y: the two equal side terms go to X and Z.
  float side = m * (3 * r * r + h * h) * 0.083333336f;
  _diagTensor(inertia, side, 0.5f * m * r * r, side);
}

float rbConeVolume(float r, float h) { return 3.1415927f * r * r * h * 0.33333334f; }

void rbConeMass(float r, float h, float density, float* mass, r3dM* inertia) {
  float m = rbConeVolume(r, h) * density;
  if (mass) *mass = m;
  float side = m * (0.15f * r * r + 0.1f * h * h);
  _diagTensor(inertia, side, 0.3f * m * r * r, side);
}

// ---- Contact impulses ----------------------------------------------------------

void rbContactPrepare(rbCONTACT* contact, float dv, r3dV* impulse) {
  const r3dV& n = contact->normal;
  RigidBody* a = contact->a;
  r3dV ra = sub(contact->pointA, a->position);
  // k is the change of normal velocity at the contact per unit of impulse along n, from the mass
  // and from the lever arm. With inverse mass 0.5 and the centre straight behind the point, k is
  // 0.5, and dv = 3 needs an impulse of 6. The cached tensor of a is used as it stands, so it must
  // be current.
  float k = a->invMass + dot(n, cross(_m3(a->worldInvInertia, cross(ra, n)), ra));
  // A null b is the static world, which adds no mobility. If k ends up near zero nothing can move,
  // and the impulse is zero instead of a division by zero.
  if (RigidBody* b = contact->b) {
    rbUpdateWorldInvInertia(b);
    r3dV rb = sub(contact->pointB, b->position);
    k += b->invMass + dot(n, cross(_m3(b->worldInvInertia, cross(rb, n)), rb));
  }
  *impulse = std::fabs(k) < EPS ? V(0, 0, 0) : mul(n, dv / k);
}

// Acts on body a alone; the momenta of b are not touched. The impulse adds its moment about a's
// centre, and the zero step then brings the velocities up to date.
void rbApplyImpulseAt(rbCONTACT* contact, const r3dV* impulse) {
  RigidBody* a = contact->a;
  a->momentum = add(a->momentum, *impulse);
  a->angularMomentum = add(a->angularMomentum, cross(sub(contact->pointA, a->position), *impulse));
  rbIntegrate(a, 0.0f);
}
