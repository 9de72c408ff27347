// Small comparison helpers of the math tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "math/r3d.h"

// A NaN in either vector fails every <= test and so counts as different; eps 0 asks for equal
// values.
inline ::testing::AssertionResult NearV(const r3dV& a, const r3dV& b, float eps = 1e-4f) {
  if (std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                       << b.y << ", " << b.z << ")";
}

// Stops at the first element out of tolerance and names it. The negated comparison makes a NaN a
// mismatch instead of letting it slip through.
inline ::testing::AssertionResult NearM(const r3dM& a, const r3dM& b, float eps = 1e-4f) {
  for (int k = 0; k < 16; ++k)
    if (!(std::fabs(a.m[k] - b.m[k]) <= eps))
      return ::testing::AssertionFailure() << "element " << k << ": " << a.m[k] << " vs " << b.m[k];
  return ::testing::AssertionSuccess();
}

// Equal as rotations: q and -q are the same turn.
inline ::testing::AssertionResult NearQ(const r3dQ& a, const r3dQ& b, float eps = 1e-4f) {
  // The sign of the dot product picks which of b and -b to compare with. For (1, 0, 0, 0) and (-1,
  // 0, 0, 0) the dot is -1, so b is flipped and the difference is 0.
  const float s = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z < 0 ? -1.0f : 1.0f;
  if (std::fabs(a.w - s * b.w) <= eps && std::fabs(a.x - s * b.x) <= eps && std::fabs(a.y - s * b.y) <= eps &&
      std::fabs(a.z - s * b.z) <= eps)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.w << ", " << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                       << b.w << ", " << b.x << ", " << b.y << ", " << b.z << ")";
}

// Takes p by value so that tests can pass a braced list.
inline r3dV Xform(const r3dM& m, r3dV p) {
  r3dV out;
  r3dMTransformPoint(&p, &out, &m);
  return out;
}

// Lets a unique_ptr release the spline through the library's own call, even when an assertion
// leaves the test early.
struct SplineDeleter {
  void operator()(r3dSpline* s) const { r3dSplDestroy(s); }
};
using SplinePtr = std::unique_ptr<r3dSpline, SplineDeleter>;

inline r3dSPLKEYB2 Bez(float x, float y, float inx, float iny, float outx, float outy) {
  r3dSPLKEYB2 k{};
  k.x = x;
  k.y = y;
  k.in[0] = inx;
  k.in[1] = iny;
  k.out[0] = outx;
  k.out[1] = outy;
  return k;
}
