// Vector angles and directions: angles in space and in the XZ and YZ planes,
// yaw and pitch, decomposition onto two vectors, random directions from the
// library's generator, limited turning and cone tests about a matrix's Z axis.
// Angles are degrees. No state apart from the random generator.
#include <cmath>

#include "math/math_local.h"
#include "math/r3d.h"

using namespace r3d_;

// ---- Internal functions ----------------------------------------------------

namespace {

// Some unit vector perpendicular to the unit vector u.
r3dV _perpendicular(const r3dV& u) {
  // With |x| at 0.8 or more, (-y, x, 0) is at least 0.8 long; otherwise y² + z² exceeds 0.36 and
  // (0, -z, y) is longer than 0.6, so normalising never meets a near-zero vector.
  r3dV p = std::fabs(u.x) >= 0.8f ? V(-u.y, u.x, 0) : V(0, -u.z, u.y);
  r3dVNormalize(&p);
  return p;
}

}  // namespace

// ---- Public functions ------------------------------------------------------

float r3dVCosAngle(const r3dV* a, const r3dV* b) { return cosAngle(*a, *b, len(*a), len(*b)); }

float r3dVAngle(const r3dV* a, const r3dV* b) { return acosDeg(r3dVCosAngle(a, b)); }

// The sign is that of the cross product's Y part: positive from +Z towards +X, so (0, 0, 1) to (1,
// 0, 0) gives +90 and the reverse -90.
float r3dVAngleXZ(const r3dV* a, const r3dV* b) {
  r3dV pa = V(a->x, 0, a->z), pb = V(b->x, 0, b->z);
  float ang = r3dVAngle(&pa, &pb);
  return a->z * b->x - a->x * b->z < 0 ? -ang : ang;
}

// Positive from +Y towards +Z, by the sign of the cross product's X part.
float r3dVAngleYZ(const r3dV* a, const r3dV* b) {
  r3dV pa = V(0, a->y, a->z), pb = V(0, b->y, b->z);
  float ang = r3dVAngle(&pa, &pb);
  return a->y * b->z - a->z * b->y < 0 ? -ang : ang;
}

// y takes the place of z, so a positive turn runs from +Y towards +X.
float r2dVAngle(const r2dV* a, const r2dV* b) {
  r3dV pa = V(a->x, 0, a->y), pb = V(b->x, 0, b->y);
  return r3dVAngleXZ(&pa, &pb);
}

void r3dVSinCosXZ(const r3dV* a, const r3dV* b, float* sine, float* cosine) {
  r3dV pa = V(a->x, 0, a->z), pb = V(b->x, 0, b->z);
  float s = 0.0f, c = 1.0f;
  // Same sign convention as r3dVAngleXZ. If either projection is too short to normalise, the
  // result stays at sine 0 and cosine 1, which is no turn.
  if (r3dVNormalize(&pa) && r3dVNormalize(&pb)) {
    s = pb.x * pa.z - pb.z * pa.x;
    c = pb.x * pa.x + pb.z * pa.z;
  }
  if (sine) *sine = s;
  if (cosine) *cosine = c;
}

void r3dVToYawPitch(const r3dV* dir, float* yaw, float* pitch) {
  r3dV f = V(dir->x, 0, dir->z);
  // (1, 1, 0) gives yaw 90 and pitch 45. Without a horizontal part yaw is undefined and taken as
  // 0; a zero vector also ends there, with pitch -90.
  if (r3dVNormalize(&f)) {
    const r3dV z = V(0, 0, 1);
    *yaw = r3dVAngleXZ(&z, &f);
    float p = r3dVAngle(&f, dir);
    *pitch = dir->y < 0 ? -p : p;
  } else {
    *yaw = 0.0f;
    *pitch = dir->y > 0 ? 90.0f : -90.0f;
  }
}

void r3dVFromYawPitch(float yaw, float pitch, r3dV* out) {
  const float y = yaw * R3D_DEG2RAD, p = pitch * R3D_DEG2RAD;
  const float cp = std::cos(p);
  *out = V(cp * std::sin(y), std::sin(p), cp * std::cos(y));
}

// Solves x * a + y * b = c by Cramer's rule; a and b must not be parallel, or det is 0. With a =
// (2, 0), b = (0, 4), c = (6, 8), det is 8, x = 24 / 8 = 3 and y = 16 / 8 = 2.
void r3dSolve2x2(const r2dV* a, const r2dV* b, const r2dV* c, float* x, float* y) {
  const float det = a->x * b->y - b->x * a->y;
  *x = (c->x * b->y - b->x * c->y) / det;
  *y = (a->x * c->y - a->y * c->x) / det;
}

void r3dVDecompose(const r3dV* a, const r3dV* b, const r3dV* c, float* x, float* y) {
  const float dXZ = a->x * b->z - a->z * b->x;
  const float dXY = a->x * b->y - b->x * a->y;
  const float dYZ = a->z * b->y - b->z * a->y;
  int plane;  // 0 XZ, 1 XY, 2 YZ
  // The coordinate pair with the largest determinant gives the best divisor. The third coordinate
  // is not checked, so a c outside the plane of a and b is matched in two coordinates only.
  if (std::fabs(dXZ) > std::fabs(dXY)) plane = std::fabs(dXZ) > std::fabs(dYZ) ? 0 : 2;
  else plane = std::fabs(dXY) > std::fabs(dYZ) ? 1 : 2;
  switch (plane) {
    case 0:
      *x = (b->z * c->x - b->x * c->z) / dXZ;
      *y = (a->x * c->z - a->z * c->x) / dXZ;
      break;
    case 1:
      *x = (b->y * c->x - b->x * c->y) / dXY;
      *y = (a->x * c->y - c->x * a->y) / dXY;
      break;
    default:
      *x = (b->y * c->z - b->z * c->y) / dYZ;
      *y = (a->z * c->y - a->y * c->z) / dYZ;
      break;
  }
}

void r3dVRandomUnit(r3dV* out, r3dRANDFN draw) {
  // Separate statements fix the order of the draws; as arguments of one call it would be
  // unspecified.
  float x = frand(draw) - 0.5f;
  float y = frand(draw) - 0.5f;
  float z = frand(draw) - 0.5f;
  *out = V(x, y, z);
  r3dVNormalize(out);
}

void r3dVRandomPerp(const r3dV* v, float maxDegrees, r3dV* out, r3dRANDFN draw) {
  const r3dV vv = *v;
  if (len(vv) < EPS) {
    *out = V(0, 0, 0);
    return;
  }
  r3dV r;
  r3dVRandomUnit(&r, draw);
  // Removes the part of r along v, which leaves a perpendicular only if v has unit length.
  r3dV p = sub(r, mul(vv, dot(r, vv)));
  if (len(p) <= EPS) {
    *out = vv;
    return;
  }
  r3dVNormalize(&p);
  // For a unit v the tilt is the arctangent of s: a drawn 30 degrees gives s = 0.5 and a tilt of
  // about 26.6.
  const float s = std::sin(frand(draw) * maxDegrees * R3D_DEG2RAD);
  *out = add(vv, mul(p, s));
  r3dVNormalize(out);
}

int r3dVRotateToward(const r3dV* v, const r3dV* target, float maxDegrees, r3dV* out) {
  const r3dV vv = *v, tt = *target;
  r3dV r = vv, q = tt;
  r3dVNormalize(&r);
  r3dVNormalize(&q);
  r3dV axis = cross(r, q);
  const float C = r3dVAngle(&r, &q);
  // Within 0.1 degrees the target is taken over exactly, length included, whatever maxDegrees is.
  if (C < 0.1f) {
    *out = tt;
    return 1;
  }
  const float a = C <= maxDegrees ? C : maxDegrees;
  // Opposite vectors have no turning plane of their own; any perpendicular will do.
  if (!r3dVNormalize(&axis)) axis = _perpendicular(r);
  // This is r x (r x q), which points away from the target, hence the minus sign in lz.
  const r3dV z = cross(r, axis);
  const float ar = a * R3D_DEG2RAD;
  const float lx = std::cos(ar), lz = -std::sin(ar);
  r3dV w = add(mul(r, lx), mul(z, lz));
  *out = mul(w, r3dLerpRange(len(vv), len(tt), 0.0f, C, a));
  return C - 0.0001f > a ? 0 : 1;
}

void r3dMPointDistAngle(const r3dM* m, const r3dV* p, float* dist, float* angle) {
  if (!m || !p) return;
  const r3dV d = sub(*p, row(*m, 3));
  const r3dV z = row(*m, 2);
  if (dist) *dist = len(d);
  if (angle) *angle = r3dVAngle(&d, &z);
}

// Both limits are inclusive, and maxAngle is measured from the axis, so 30 covers a cone 60
// degrees wide.
int r3dMPointInCone(const r3dM* m, const r3dV* p, float maxDist, float maxAngle) {
  if (!m || !p) return 0;
  float d = 0.0f, a = 0.0f;
  r3dMPointDistAngle(m, p, &d, &a);
  return d <= maxDist && a <= maxAngle;
}
