// Helpers of the geometry and dynamics tests: vector construction and
// near-comparisons with readable failure messages.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "math/geometry/r3dgeo.h"

inline r3dV v3(float x, float y, float z) { return r3dV{x, y, z}; }
inline r2dV v2(float x, float y) { return r2dV{x, y}; }

inline ::testing::AssertionResult NearV(const r3dV& a, const r3dV& b, float tol = 1e-4f) {
  if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                       << b.y << ", " << b.z << ")";
}

inline r3dPOLY makePoly(std::initializer_list<r3dV> pts) {
  r3dPOLY p{};
  for (const r3dV& v : pts) p.v[p.count++] = v;
  return p;
}

inline r2dPOLY makePoly2(std::initializer_list<r2dV> pts) {
  r2dPOLY p{};
  for (const r2dV& v : pts) p.v[p.count++] = v;
  return p;
}

// The unit square in the plane y = 0, wound so that its normal is +Y.
inline r3dPOLY unitSquareXZ() { return makePoly({v3(0, 0, 0), v3(0, 0, 1), v3(1, 0, 1), v3(1, 0, 0)}); }
