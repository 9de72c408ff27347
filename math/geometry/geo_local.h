// Internals shared by the geometry sources: the value-style vector helpers of
// the math library, element access under the short name M, and limits.
#pragma once

#include "math/geometry/r3dgeo.h"
#include "math/r3dvalue.h"

namespace geo {

using namespace r3dval;

constexpr float FAR_DIST = 2000000.0f;

inline float& M(r3dM& m, int r, int c) { return E(m, r, c); }
inline float M(const r3dM& m, int r, int c) { return E(m, r, c); }

inline bool validCount(int32_t n) { return n >= 0 && n <= R3D_POLY_MAX; }

}  // namespace geo
