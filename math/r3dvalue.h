// Value-style helpers on the math records for the math modules and their
// users: arithmetic on r3dV/r2dV returning values, the library's normalising
// rule and row-major matrix element access. The pointer-style functions of
// r3d.h remain the public interface; these keep formulas readable. Depends on
// math/r3d.h for the records only; all inline.
// Errors: none reported; normalize answers 0 for a vector too short to scale.
// Ownership: values in, values out; nothing is allocated.
// Threads: pure functions, safe on any thread.
#pragma once

#include <cmath>
#include <cstdint>

#include "math/r3d.h"

namespace r3dval {

// Lengths below 1e-6 (squared below 1e-12) count as zero.
constexpr float EPS = 1e-6f;
constexpr float EPS_SQ = 1e-12f;
constexpr float DEG2RAD = R3D_DEG2RAD;
constexpr float RAD2DEG = R3D_RAD2DEG;

inline r3dV V(float x, float y, float z) { return r3dV{x, y, z}; }
inline r2dV V2(float x, float y) { return r2dV{x, y}; }
inline r3dV add(const r3dV& a, const r3dV& b) { return V(a.x + b.x, a.y + b.y, a.z + b.z); }
inline r3dV sub(const r3dV& a, const r3dV& b) { return V(a.x - b.x, a.y - b.y, a.z - b.z); }
inline r3dV mul(const r3dV& a, float s) { return V(a.x * s, a.y * s, a.z * s); }
inline r3dV neg(const r3dV& a) { return V(-a.x, -a.y, -a.z); }
inline float dot(const r3dV& a, const r3dV& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline r3dV cross(const r3dV& a, const r3dV& b) {
  return V(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float len2(const r3dV& a) { return dot(a, a); }
inline float len(const r3dV& a) { return std::sqrt(dot(a, a)); }
// a + t (b - a)
inline r3dV lerp(const r3dV& a, const r3dV& b, float t) { return add(a, mul(sub(b, a), t)); }

// The library's normalising rule: divide when the length is at least 1e-6 and
// differs from 1 by at least 1e-6; returns 0 for a vector shorter than 1e-6.
inline int normalize(r3dV& v) {
  float l = len(v);
  if (l < EPS) return 0;
  if (std::fabs(l - 1.0f) >= EPS) v = mul(v, 1.0f / l);
  return 1;
}
inline r3dV normalized(r3dV v) {
  normalize(v);
  return v;
}

// Element (row r, column c) of a row-major matrix.
inline float& E(r3dM& m, int r, int c) { return m.m[r * 4 + c]; }
inline float E(const r3dM& m, int r, int c) { return m.m[r * 4 + c]; }

inline r3dM identity() {
  r3dM m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) E(m, r, c) = r == c ? 1.0f : 0.0f;
  return m;
}
inline r3dV row(const r3dM& m, int r) { return V(E(m, r, 0), E(m, r, 1), E(m, r, 2)); }
inline void setRow(r3dM& m, int r, const r3dV& v) {
  E(m, r, 0) = v.x;
  E(m, r, 1) = v.y;
  E(m, r, 2) = v.z;
}
// Point and direction through a matrix, row-vector convention.
inline r3dV xformPoint(const r3dV& p, const r3dM& m) {
  return V(p.x * E(m, 0, 0) + p.y * E(m, 1, 0) + p.z * E(m, 2, 0) + E(m, 3, 0),
           p.x * E(m, 0, 1) + p.y * E(m, 1, 1) + p.z * E(m, 2, 1) + E(m, 3, 1),
           p.x * E(m, 0, 2) + p.y * E(m, 1, 2) + p.z * E(m, 2, 2) + E(m, 3, 2));
}
inline r3dV xformDir(const r3dV& p, const r3dM& m) {
  return V(p.x * E(m, 0, 0) + p.y * E(m, 1, 0) + p.z * E(m, 2, 0),
           p.x * E(m, 0, 1) + p.y * E(m, 1, 1) + p.z * E(m, 2, 1),
           p.x * E(m, 0, 2) + p.y * E(m, 1, 2) + p.z * E(m, 2, 2));
}

}  // namespace r3dval
