// View frustum: the infinite pyramid from a camera's view window outwards,
// and separating-axis tests of boxes, oriented boxes and vertical prisms
// against it (1 outside, -1 inside, 0 crossing or undecided). Near and far
// distances play no part.
#include "math/geometry/geo_local.h"

using namespace geo;

// ---- Internal functions ----------------------------------------------------

namespace {

// Half the length of the box's shadow on l, scaled by the length of l. Callers project everything
// onto the same l, so it need not be unit. Half edges 1, 2 and 3 along X, Y and Z with l = (0.6,
// 0.8, 0) give 0.6 + 1.6 + 0 = 2.2.
float _extent(const r3dV& l, const r3dV half[3]) {
  return std::fabs(dot(half[0], l)) + std::fabs(dot(half[1], l)) + std::fabs(dot(half[2], l));
}

int _planeTest(const r3dFrustum* fr, int32_t i, const r3dV& c, const r3dV half[3]) {
  if (i < 0 || i > 4) return 0;
  const r3dV& n = fr->normal[i];
  // Normals point out of the pyramid, so a box wholly beyond r is outside and one wholly below it
  // is inside this plane. Mere contact counts as crossing.
  float r = dot(n, fr->apex) + fr->d[i];
  float cc = dot(n, c);
  float e = _extent(n, half);
  if (r < cc - e) return 1;
  if (r > cc + e) return -1;
  return 0;
}

int _axisTest(const r3dV& l, const r3dV& c, const r3dV half[3], const r3dV& apex, const r3dV corners[4],
              float cornerDist) {
  // Crossing parallel vectors, or a flat box's zero edge, gives an axis with no direction. It can
  // separate nothing, so it must not yield 1.
  if (len2(l) < EPS_SQ) return -1;
  float s[4];
  int positive = 0;
  for (int k = 0; k < 4; ++k) {
    s[k] = dot(corners[k], l);
    if (s[k] > EPS) ++positive;
  }
  // Corner directions on both sides of zero make the pyramid's shadow endless both ways, so no gap
  // can exist on this axis.
  if (positive != 0 && positive != 4) return -1;
  float cc = dot(c, l);
  float e = _extent(l, half);
  if (positive == 4) {
    // The shadow starts at the lowest window corner and runs to infinity. With the apex at 0,
    // cornerDist 2 and a smallest s of 0.5, lo is 1; a box reaching only up to 0.5 is separated.
    float lo = dot(apex, l) + cornerDist * std::fmin(std::fmin(s[0], s[1]), std::fmin(s[2], s[3]));
    if (lo > cc + e) return 1;
    if (lo < cc - e) return -1;
    return 0;
  }
  float hi = dot(apex, l) + cornerDist * std::fmax(std::fmax(s[0], s[1]), std::fmax(s[2], s[3]));
  if (hi < cc - e) return 1;
  if (hi > cc + e) return -1;
  return 0;
}

// The 23-test sequence shared by the three box kinds. Only five inside
// results from the planes make the box inside; after that an axis can only
// separate (1) or leave the box crossing (0).
int _testBox(const r3dFrustum* fr, const r3dV& c, const r3dV half[3]) {
  int inside = 0;
  for (int32_t i = 0; i < 5; ++i) {
    int r = _planeTest(fr, i, c, half);
    if (r == 1) return 1;
    if (r == -1) ++inside;
  }
  if (inside == 5) return -1;
  // The edges of a rectangular box double as its face normals. Any single gap proves separation,
  // so the order of these tests affects only the cost.
  for (int j = 0; j < 3; ++j)
    if (_axisTest(half[j], c, half, fr->apex, fr->corner, fr->cornerDist) == 1) return 1;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 5; ++i) {
      r3dV l = cross(half[j], fr->normal[i]);
      if (_axisTest(l, c, half, fr->apex, fr->corner, fr->cornerDist) == 1) return 1;
    }
  return 0;
}

}  // namespace

// ---- Public functions ------------------------------------------------------

void r3dFrustumFromCamera(const r3dCamera* cam, r3dFrustum* fr) {
  float d = cam->viewDist;
  float w = cam->windowW / 2, h = cam->windowH / 2;
  // Distance from the eye to a window corner, the same for all four when the window is centred. It
  // scales the unit corner directions back to the window.
  fr->cornerDist = std::sqrt(d * d + w * w + h * h);
  fr->apex = row(cam->matrix, 3);
  r3dV x = row(cam->matrix, 0), y = row(cam->matrix, 1), z = row(cam->matrix, 2);
  for (int k = 0; k < 4; ++k) {
    const r2dV& wc = cam->window.v[k];
    fr->corner[k] = normalized(add(add(mul(x, wc.x), mul(y, wc.y)), mul(z, d)));
  }
  // The modulo closes the ring by pairing corner 3 with corner 0. The corner order set by the
  // window functions makes these normals point outwards.
  for (int k = 0; k < 4; ++k) fr->normal[k] = cross(fr->corner[k], fr->corner[(k + 1) % 4]);
  fr->normal[4] = neg(z);
  // The side planes pass through the apex and need no offset.
  for (int k = 0; k < 4; ++k) fr->d[k] = 0.0f;
  // Works out to -viewDist, since every corner lies at that depth. Plane 4 is therefore the window
  // plane, and boxes wholly in front of it count as outside.
  fr->d[4] = fr->cornerDist * dot(fr->corner[0], fr->normal[4]);
}

int r3dFrustumTestBBox(const r3dCamera* cam, const r3dFrustum* fr, const BBOX* box) {
  (void)cam;
  r3dV c = V((box->minx + box->maxx) / 2, (box->miny + box->maxy) / 2, (box->minz + box->maxz) / 2);
  r3dV half[3] = {V((box->maxx - box->minx) / 2, 0, 0), V(0, (box->maxy - box->miny) / 2, 0),
                  V(0, 0, (box->maxz - box->minz) / 2)};
  return _testBox(fr, c, half);
}

int r3dFrustumTestOBox(const r3dCamera* cam, const r3dFrustum* fr, const r3dOBOX* box) {
  (void)cam;
  r3dV half[3] = {mul(box->e1, 0.5f), mul(box->e2, 0.5f), mul(box->e3, 0.5f)};
  // origin is a corner and e1 to e3 are full edges. Edges of 2, 4 and 6 along the axes from (0, 0,
  // 0) put the centre at (1, 2, 3).
  r3dV c = add(box->origin, add(add(half[0], half[1]), half[2]));
  return _testBox(fr, c, half);
}

int r3dFrustumTestBPrizm(const r3dCamera* cam, const r3dFrustum* fr, const BPRIZM* prism) {
  (void)cam;
  r3dV k[8];
  r3dBPrizmCorners(prism, k);
  // Relies on the bottom ring coming first, with each top corner four places after the one below
  // it. The centre is the midpoint of the diagonal from B[0] to T[2].
  const r3dV *B = k, *T = k + 4;
  r3dV half[3] = {mul(sub(B[1], B[0]), 0.5f), mul(sub(B[2], B[1]), 0.5f), mul(sub(T[0], B[0]), 0.5f)};
  r3dV c = mul(add(T[2], B[0]), 0.5f);
  return _testBox(fr, c, half);
}

int r3dFrustumPlaneBBox(const r3dFrustum* fr, int32_t plane, const r3dV* centre, const r3dV half[3]) {
  return _planeTest(fr, plane, *centre, half);
}

int r3dFrustumPlaneBox(const r3dFrustum* fr, int32_t plane, const r3dV* centre, const r3dV half[3]) {
  return _planeTest(fr, plane, *centre, half);
}

// Only a result of 1 is conclusive; -1 also covers axes that can tell nothing. corners must be
// directions from the apex, which cornerDist scales out to the window.
int r3dFrustumAxisBBox(const r3dV* axis, const r3dV* centre, const r3dV half[3], const r3dV* apex,
                       const r3dV corners[4], float cornerDist) {
  return _axisTest(*axis, *centre, half, *apex, corners, cornerDist);
}

int r3dFrustumAxisBox(const r3dV* axis, const r3dV* centre, const r3dV half[3], const r3dV* apex,
                      const r3dV corners[4], float cornerDist) {
  if (len(*axis) < EPS) return -1;
  return _axisTest(*axis, *centre, half, *apex, corners, cornerDist);
}
