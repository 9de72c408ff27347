// The plain forms of the matrix and quaternion primitives, kept as the reference their fast
// forms are held to bit for bit (tests) and timed against (benchmarks).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "math/r3d.h"

namespace matref {

// The same bits, or both NaN (payloads aside).
inline bool SameBits(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  uint32_t x, y;
  // Comparing as integers tells 0.0f from -0.0f, which a float == would call equal.
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

inline float& El(r3dM& m, int r, int c) { return m.m[r * 4 + c]; }
inline float El(const r3dM& m, int r, int c) { return m.m[r * 4 + c]; }

// O must not be A or B, because its elements are written while the inputs are still being read.
// Rows 0 to 2 take A's fourth column as 0, so B's fourth row enters only in the last row.
inline void RefMultiply(const r3dM& A, const r3dM& B, r3dM& O) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j)
      El(O, i, j) = El(A, i, 0) * El(B, 0, j) + El(A, i, 1) * El(B, 1, j) + El(A, i, 2) * El(B, 2, j);
  for (int j = 0; j < 4; ++j)
    El(O, 3, j) = El(A, 3, 0) * El(B, 0, j) + El(A, 3, 1) * El(B, 1, j) + El(A, 3, 2) * El(B, 2, j) +
                  El(A, 3, 3) * El(B, 3, j);
}

// The 3 x 3 product of the inertia tensors: the fourth row and column those
// of the identity.
inline void RefM3Mul(const r3dM& A, const r3dM& B, r3dM& O) {
  // The reset comes before A and B are read, so O must be a separate matrix here too.
  O = r3dMIdentity;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      El(O, i, j) = El(A, i, 0) * El(B, 0, j) + El(A, i, 1) * El(B, 1, j) + El(A, i, 2) * El(B, 2, j);
}

inline double RefMinor3(const r3dM& m, int r0, int r1, int r2, int c0, int c1, int c2) {
  // Widened to double, a product of two floats is exact, so rounding starts only with the
  // subtractions.
  auto e = [&](int r, int c) { return static_cast<double>(El(m, r, c)); };
  return e(r0, c0) * (e(r1, c1) * e(r2, c2) - e(r1, c2) * e(r2, c1)) -
         e(r0, c1) * (e(r1, c0) * e(r2, c2) - e(r1, c2) * e(r2, c0)) +
         e(r0, c2) * (e(r1, c0) * e(r2, c1) - e(r1, c1) * e(r2, c0));
}

// Ascending order keeps the cofactor signs right: skip 1 gives 0, 2, 3. A skip outside 0..3 would
// write past out.
inline void RefOthers(int skip, int out[3]) {
  for (int i = 0, k = 0; i < 4; ++i)
    if (i != skip) out[k++] = i;
}

// Every cofactor from scratch, each divided by the determinant.
inline int RefInverse(const r3dM& m, r3dM& out) {
  // This equals the full determinant when the fourth column is 0 above m[15].
  float det = static_cast<float>(RefMinor3(m, 0, 1, 2, 0, 1, 2)) * m.m[15];
  if (std::fabs(det) < 1e-12f) return 0;
  r3dM t;
  for (int i = 0; i < 4; ++i) {
    int rs[3];
    RefOthers(i, rs);
    for (int j = 0; j < 4; ++j) {
      int cs[3];
      RefOthers(j, cs);
      double minor = RefMinor3(m, rs[0], rs[1], rs[2], cs[0], cs[1], cs[2]);
      // The cofactor of (i, j) lands at (j, i), and an odd i + j flips its sign: the minor for row
      // 0, column 1 goes negated to row 1, column 0.
      El(t, j, i) = static_cast<float>(((i + j) & 1 ? -minor : minor) / det);
    }
  }
  // Building in t lets out be the same matrix as m; a refused inverse leaves out untouched.
  out = t;
  return 1;
}

inline float RefLen(const r3dV& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

inline int RefNormalize(r3dV& v) {
  float l = RefLen(v);
  if (l < 1e-6f) return 0;
  // A length already within 1e-6 of 1 keeps its exact bits. Otherwise one reciprocal is multiplied
  // in, which can round differently from three divisions.
  if (std::fabs(l - 1.0f) >= 1e-6f) {
    const float k = 1.0f / l;
    v = r3dV{v.x * k, v.y * k, v.z * k};
  }
  return 1;
}

// Normalise both, cross, the angle by acos, a quaternion of axis and angle,
// its matrix: every step as a separate call would do it.
inline int RefFromTwoVectors(const r3dV& a, const r3dV& b, r3dM& out) {
  r3dV na = a, nb = b;
  RefNormalize(na);
  RefNormalize(nb);
  r3dV axis{na.y * nb.z - na.z * nb.y, na.z * nb.x - na.x * nb.z, na.x * nb.y - na.y * nb.x};
  const float dotAB = na.x * nb.x + na.y * nb.y + na.z * nb.z;
  // For unit inputs the cross product's length is the sine of the angle, so below 1e-6 there is no
  // usable axis. A zero vector also ends up there, with a dot of 0, and gives the identity.
  if (RefLen(axis) >= 1e-6f) {
    RefNormalize(axis);
    float l = RefLen(na) * RefLen(nb);
    float c = 0.0f;
    if (!(l < 1e-6f)) {
      c = dotAB / l;
      c = c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c);
    }
    if (c < -1.0f) c = -1.0f;
    if (c > 1.0f) c = 1.0f;
    // The trip through degrees and back rounds; leaving it out could change the last bits.
    const float degrees = std::acos(c) * R3D_RAD2DEG;
    const float h = degrees * R3D_DEG2RAD * 0.5f;
    const float s = std::sin(h);
    const float w = std::cos(h), x = s * axis.x, y = s * axis.y, z = s * axis.z;
    float n = w * w + x * x + y * y + z * z;
    out = r3dMIdentity;
    if (n < 1e-6f) return 1;
    // Dividing by the squared norm absorbs drift from unit length. From +X to +Y, w = z = 0.7071
    // and k = 2, so row 0 becomes about (0, 1, 0).
    float k = 2.0f / n;
    El(out, 0, 0) = 1.0f - k * (y * y + z * z);
    El(out, 0, 1) = k * (x * y + w * z);
    El(out, 0, 2) = k * (x * z - w * y);
    El(out, 1, 0) = k * (x * y - w * z);
    El(out, 1, 1) = 1.0f - k * (x * x + z * z);
    El(out, 1, 2) = k * (y * z + w * x);
    El(out, 2, 0) = k * (x * z + w * y);
    El(out, 2, 1) = k * (y * z - w * x);
    El(out, 2, 2) = 1.0f - k * (x * x + y * y);
    return 1;
  }
  if (dotAB >= 0) {
    out = r3dMIdentity;
    return 1;
  }
  // Opposite vectors fix no single axis, so a set rotation is written and 0 marks the case.
  r3dMSetRotX(&out, 180.0f);
  return 0;
}

inline float RefDot4(const r3dQ& a, const r3dQ& b) { return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z; }

inline void RefSlerpRaw(const r3dQ& qa, const r3dQ& qb, float t, r3dQ& out) {
  float c = RefDot4(qa, qb);
  if (1.0f + c > 1e-6f) {
    float wa, wb;
    // Near c = 1 the sine tends to 0, so linear weights avoid the division; they also keep a c
    // rounded above 1 away from acos.
    if (1.0f - c > 1e-6f) {
      float theta = std::acos(c);
      float st = std::sin(theta);
      wa = std::sin((1.0f - t) * theta) / st;
      wb = std::sin(t * theta) / st;
    } else {
      wa = 1.0f - t;
      wb = t;
    }
    out = r3dQ{wa * qa.w + wb * qb.w, wa * qa.x + wb * qb.x, wa * qa.y + wb * qb.y, wa * qa.z + wb * qb.z};
    return;
  }
  const float halfPi = 1.5707964f;
  // p is perpendicular to qa: the four products of their dot cancel in pairs.
  r3dQ p{qa.z, -qa.y, qa.x, -qa.w};
  float wa = std::sin((1.0f - t) * halfPi), wb = std::sin(t * halfPi);
  out = r3dQ{p.w, wa * qa.x + wb * p.x, wa * qa.y + wb * p.y, wa * qa.z + wb * p.z};
}

// The far end turned when it lies nearer the other's negative.
inline void RefSlerp(const r3dQ& a, const r3dQ& b, float t, r3dQ& out) {
  // The difference is longer than the sum just when the dot is negative. For a = (1, 0, 0, 0), b =
  // (-0.8, 0.6, 0, 0) the squares are 3.6 and 0.4, so b is negated and the cosine becomes 0.8.
  const r3dQ d{a.w - b.w, a.x - b.x, a.y - b.y, a.z - b.z}, s{a.w + b.w, a.x + b.x, a.y + b.y, a.z + b.z};
  const r3dQ bb = RefDot4(d, d) > RefDot4(s, s) ? r3dQ{-b.w, -b.x, -b.y, -b.z} : b;
  RefSlerpRaw(a, bb, t, out);
}

}  // namespace matref
