// Prism fitting: a vertical prism with a rectangular base turned about Y to
// the whole-degree angle that makes the base smallest. Keeps the extent of the
// last trial in scratch state (not re-entrant). Sets the data I/O library's
// process-wide error code, which callers read.
#include "core/dataio/tio.h"
#include "math/geometry/geo_local.h"

using namespace geo;

// ---- State -------------------------------------------------------------------

namespace {

struct _Extent {
  float minx, maxx, minz, maxz;
};
_Extent _scratch = {0, 0, 0, 0};

// ---- Internal functions ----------------------------------------------------

r3dM _rotY(float degrees) {
  r3dM m = identity();
  r3dMRotateY(&m, degrees, R3D_LOCAL);
  return m;
}

}  // namespace

// ---- Public functions ------------------------------------------------------

float r3dBPrizmRotExtent(const r3dV* points, int32_t count, float degrees) {
  r3dM m = _rotY(degrees);
  _Extent e = {0, 0, 0, 0};
  for (int32_t i = 0; i < count; ++i) {
    r3dV q = xformDir(points[i], m);
    if (i == 0 || q.x < e.minx) e.minx = q.x;
    if (i == 0 || q.x > e.maxx) e.maxx = q.x;
    if (i == 0 || q.z < e.minz) e.minz = q.z;
    if (i == 0 || q.z > e.maxz) e.maxz = q.z;
  }
  _scratch = e;
  return (e.maxz - e.minz) + (e.maxx - e.minx);
}

void r3dBPrizmFromExtent(float degrees, BPRIZM* prism) {
  r3dM m = _rotY(-degrees);
  const _Extent& e = _scratch;
  const r3dV corners[4] = {V(e.minx - EPS, 0, e.minz - EPS), V(e.maxx + EPS, 0, e.minz - EPS),
                           V(e.maxx + EPS, 0, e.maxz + EPS), V(e.minx - EPS, 0, e.maxz + EPS)};
  prism->count = 4;
  for (int i = 0; i < 4; ++i) {
    r3dV q = xformDir(corners[i], m);
    prism->c[i] = V2(q.x, q.z);
  }
}

int r3dBPrizmFromPoints(const r3dV* points, int32_t count, BPRIZM* prism) {
  if (!points || !prism || count < 2) {
    vekErrorCode = VEK_ERR_OPEN;
    return 0;
  }
  float ymin = points[0].y, ymax = points[0].y;
  for (int32_t i = 1; i < count; ++i) {
    ymin = std::fmin(ymin, points[i].y);
    ymax = std::fmax(ymax, points[i].y);
  }
  int bestAngle = 0;
  float best = r3dBPrizmRotExtent(points, count, 0.0f);
  for (int a = 1; a < 90; ++a) {
    float v = r3dBPrizmRotExtent(points, count, static_cast<float>(a));
    if (v < best) {
      best = v;
      bestAngle = a;
    }
  }
  r3dBPrizmRotExtent(points, count, static_cast<float>(bestAngle));
  r3dBPrizmFromExtent(static_cast<float>(bestAngle), prism);
  prism->ymin = ymin;
  prism->ymax = ymax;
  vekErrorCode = VEK_ERR_NONE;
  return 1;
}
