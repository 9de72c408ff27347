// Internal helpers of the math library: element access, small value-style
// vector arithmetic and the shared thresholds. Not part of the public face.
#pragma once

#include <cmath>

#include "math/r3d.h"

namespace r3d_ {

constexpr float EPS = 1e-6f;
constexpr float EPS_SQ = 1e-12f;

inline float& E(r3dM& m, int r, int c) { return m.m[r * 4 + c]; }
inline float E(const r3dM& m, int r, int c) { return m.m[r * 4 + c]; }

inline r3dV V(float x, float y, float z) { return r3dV{x, y, z}; }
inline r3dV add(const r3dV& a, const r3dV& b) { return V(a.x + b.x, a.y + b.y, a.z + b.z); }
inline r3dV sub(const r3dV& a, const r3dV& b) { return V(a.x - b.x, a.y - b.y, a.z - b.z); }
inline r3dV mul(const r3dV& a, float s) { return V(a.x * s, a.y * s, a.z * s); }
inline float dot(const r3dV& a, const r3dV& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline r3dV cross(const r3dV& a, const r3dV& b) {
  return V(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float len(const r3dV& a) { return std::sqrt(dot(a, a)); }

inline r3dV row(const r3dM& m, int r) { return V(E(m, r, 0), E(m, r, 1), E(m, r, 2)); }
inline void setRow(r3dM& m, int r, const r3dV& v) {
  E(m, r, 0) = v.x;
  E(m, r, 1) = v.y;
  E(m, r, 2) = v.z;
}

inline float frand() { return static_cast<float>(r3dRand()) * R3D_RAND_SCALE; }

}  // namespace r3d_
