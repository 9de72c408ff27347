// Internal helpers of the math library: the value-style helpers and the
// random fraction. Not part of the public face.
#pragma once

#include "math/r3dvalue.h"

namespace r3d_ {

using namespace r3dval;

inline float frand(r3dRANDFN draw = r3dRand) { return static_cast<float>(draw()) * R3D_RAND_SCALE; }

// The cosine of the angle between a and b given their lengths, clamped to
// [-1, 1]; 0 when either is shorter than the threshold.
inline float cosAngle(const r3dV& a, const r3dV& b, float lengthA, float lengthB) {
  float l = lengthA * lengthB;
  if (l < EPS) return 0.0f;
  float c = dot(a, b) / l;
  return c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c);
}

// Degrees from a cosine, clamped to [-1, 1] first.
inline float acosDeg(float c) {
  if (c < -1.0f) c = -1.0f;
  if (c > 1.0f) c = 1.0f;
  return std::acos(c) * R3D_RAD2DEG;
}

inline r3dQ quatFromAxisAngle(float degrees, const r3dV& axis) {
  float h = degrees * R3D_DEG2RAD * 0.5f;
  float s = std::sin(h);
  return r3dQ{std::cos(h), s * axis.x, s * axis.y, s * axis.z};
}

// The rotation of a quaternion of any length; the identity for one shorter
// than the threshold.
inline void quatToMatrix(const r3dQ& q, r3dM& m) {
  const float w = q.w, x = q.x, y = q.y, z = q.z;
  float n = w * w + x * x + y * y + z * z;
  m = r3dMIdentity;
  if (n < EPS) return;
  float s = 2.0f / n;
  E(m, 0, 0) = 1.0f - s * (y * y + z * z);
  E(m, 0, 1) = s * (x * y + w * z);
  E(m, 0, 2) = s * (x * z - w * y);
  E(m, 1, 0) = s * (x * y - w * z);
  E(m, 1, 1) = 1.0f - s * (x * x + z * z);
  E(m, 1, 2) = s * (y * z + w * x);
  E(m, 2, 0) = s * (x * z + w * y);
  E(m, 2, 1) = s * (y * z - w * x);
  E(m, 2, 2) = 1.0f - s * (x * x + y * y);
}

}  // namespace r3d_
