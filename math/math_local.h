// Internal helpers of the math library: the value-style helpers and the
// random fraction. Not part of the public face.
#pragma once

#include "math/r3dvalue.h"

namespace r3d_ {

using namespace r3dval;

inline float frand() { return static_cast<float>(r3dRand()) * R3D_RAND_SCALE; }

}  // namespace r3d_
