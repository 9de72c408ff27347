// Plain records shared across layers: the vector types and the bounding-volume
// records that the math library computes with and the chunked files of
// core/dataio read and write. It sits in core, the lower layer, so that core
// needs nothing of math; math/r3d.h and math/geometry/r3dgeo.h include it and
// give their callers the same records as before. Depends on nothing of the project.
// Errors: none, records only. Ownership: plain values, owned by whoever holds
// them. Threads: no state.
#pragma once

#include <cstdint>

// ---- Vectors ----------------------------------------------------------------

struct r2dV {
  float x, y;
};

struct r3dV {
  float x, y, z;
};

// ---- Bounding volumes ---------------------------------------------------------

// Most vertices of a polygon, and of the base of a prism.
constexpr int32_t R3D_POLY_MAX = 20;

// Axis-aligned box: minima then maxima.
struct BBOX {
  float minx, miny, minz;
  float maxx, maxy, maxz;
};

// Vertical prism over a base polygon in the XZ plane (corners as x, z).
struct BPRIZM {
  int32_t count;
  r2dV c[R3D_POLY_MAX];
  float ymin, ymax;
};

struct BSPHERE {
  r3dV centre;
  float radius;
};

// Vertical cylinder standing on its bottom disc.
struct BCYL {
  r3dV centre;
  float radius;
  float height;
};
