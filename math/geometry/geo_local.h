// Small inline vector helpers shared by the geometry sources: value-style
// arithmetic on r3dV and r2dV, the library's normalisation rule and matrix
// element access. Internal to math/geometry.
#pragma once

#include <cmath>

#include "math/geometry/r3dgeo.h"

namespace geo {

constexpr float EPS = 1e-6f;
constexpr float EPS_SQ = 1e-12f;
constexpr float FAR_DIST = 2000000.0f;
constexpr float DEG2RAD = 0.017453292f;
constexpr float RAD2DEG = 57.295776f;

inline r3dV V(float x, float y, float z) {
  r3dV v;
  v.x = x;
  v.y = y;
  v.z = z;
  return v;
}
inline r2dV V2(float x, float y) {
  r2dV v;
  v.x = x;
  v.y = y;
  return v;
}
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
inline float& M(r3dM& m, int r, int c) { return reinterpret_cast<float*>(&m)[r * 4 + c]; }
inline float M(const r3dM& m, int r, int c) { return reinterpret_cast<const float*>(&m)[r * 4 + c]; }

inline r3dM identity() {
  r3dM m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) M(m, r, c) = r == c ? 1.0f : 0.0f;
  return m;
}
inline r3dV row(const r3dM& m, int r) { return V(M(m, r, 0), M(m, r, 1), M(m, r, 2)); }
inline void setRow(r3dM& m, int r, const r3dV& v) {
  M(m, r, 0) = v.x;
  M(m, r, 1) = v.y;
  M(m, r, 2) = v.z;
}
// Point and direction through a matrix, row-vector convention.
inline r3dV xformPoint(const r3dV& p, const r3dM& m) {
  return V(p.x * M(m, 0, 0) + p.y * M(m, 1, 0) + p.z * M(m, 2, 0) + M(m, 3, 0),
           p.x * M(m, 0, 1) + p.y * M(m, 1, 1) + p.z * M(m, 2, 1) + M(m, 3, 1),
           p.x * M(m, 0, 2) + p.y * M(m, 1, 2) + p.z * M(m, 2, 2) + M(m, 3, 2));
}
inline r3dV xformDir(const r3dV& p, const r3dM& m) {
  return V(p.x * M(m, 0, 0) + p.y * M(m, 1, 0) + p.z * M(m, 2, 0),
           p.x * M(m, 0, 1) + p.y * M(m, 1, 1) + p.z * M(m, 2, 1),
           p.x * M(m, 0, 2) + p.y * M(m, 1, 2) + p.z * M(m, 2, 2));
}

inline bool validCount(int32_t n) { return n >= 0 && n <= R3D_POLY_MAX; }

}  // namespace geo
