// Polygon tests and clipping: rays against planes, points in polygons (2D
// convex, crossing tests in a projection, with tolerances), circles against
// polygons, clipping of polygons and segments against planes, a screen
// rectangle and a depth range, and three small vector functions. Clips work
// in buffers of 64 vertices and never write more than a record holds.
#include <cstring>
#include <initializer_list>
#include <utility>

#include "math/geometry/geo_local.h"

using namespace geo;

// ---- Types -----------------------------------------------------------------

namespace {

// Must not be smaller than R3D_POLY_MAX: _clipRect2 copies its input into a buffer of this size
// without a check of its own.
constexpr int WORK_MAX = 64;

// A clip work buffer of 3D or 2D points; appends are bounds-checked.
template <typename P>
struct _Work {
  int32_t count = 0;
  // Set when a point had to be left out. The contents are then truncated, so a clip has to test
  // this before it uses the points.
  bool overflow = false;
  P v[WORK_MAX];
};

// ---- Internal functions ----------------------------------------------------

bool _same(const r3dV& a, const r3dV& b) {
  // Compares each coordinate separately with the border included, so points may differ by EPS in
  // all three and still count as one.
  return std::fabs(a.x - b.x) <= EPS && std::fabs(a.y - b.y) <= EPS && std::fabs(a.z - b.z) <= EPS;
}
bool _same(const r2dV& a, const r2dV& b) { return std::fabs(a.x - b.x) <= EPS && std::fabs(a.y - b.y) <= EPS; }

// Skips a point equal to the one before it. A vertex lying on the clip plane would otherwise
// appear twice, once as itself and once as an intersection. The test comes before the capacity
// check, so a repeated point never reports an overflow. The first and last points are not compared
// here.
template <typename P>
void _append(_Work<P>& w, const P& p) {
  if (w.count > 0 && _same(w.v[w.count - 1], p)) return;
  if (w.count >= WORK_MAX) {
    w.overflow = true;
    return;
  }
  w.v[w.count++] = p;
}

// Clips the points in[0..n) against the plane coordinate k = c, keeping the
// side where keep(value) holds. Returns whether an intersection was made.
template <typename P, typename Keep>
bool _clipPlane(const P* in, int32_t n, float P::*k, float c, Keep keep, _Work<P>& out) {
  bool cut = false;
  out.count = 0;
  // Walks the closed outline edge by edge: a kept start vertex goes out first, then the crossing
  // if the edge changes sides. That order preserves the winding, and the modulo adds the closing
  // edge.
  for (int32_t i = 0; i < n; ++i) {
    const P& a = in[i];
    const P& b = in[(i + 1) % n];
    bool inA = keep(a.*k);
    bool inB = keep(b.*k);
    if (inA) _append(out, a);
    if (inA != inB) {
      // The two ends lie on different sides, so their values differ and the divisor is not zero.
      // From 4 to -4 with the plane at 2, t is -2 / -8 = 0.25.
      float t = (c - a.*k) / (b.*k - a.*k);
      P x;
      const float* fa = reinterpret_cast<const float*>(&a);
      const float* fb = reinterpret_cast<const float*>(&b);
      float* fx = reinterpret_cast<float*>(&x);
      // Interpolates every float of the point, whatever its dimension, so P may contain nothing
      // but floats.
      for (size_t j = 0; j < sizeof(P) / sizeof(float); ++j) fx[j] = fa[j] + t * (fb[j] - fa[j]);
      // Sets the clipped coordinate exactly, since the interpolated value may miss the plane by
      // rounding.
      x.*k = c;
      _append(out, x);
      cut = true;
    }
  }
  return cut;
}

// Clips in[0..n) against the plane coordinate k = c into out, which holds
// `capacity` points; the count is written only on success.
int _clipPlane3(const r3dV* in, int32_t n, int32_t capacity, r3dV* out, int32_t* outCount, float r3dV::*k, float c,
                bool keepAbove) {
  // The result codes are 1 for nothing usable, 0 for a polygon that was cut and -1 for one
  // entirely on the kept side. Empty input counts as nothing left.
  if (!in || n <= 0) return 1;
  if (n > WORK_MAX) {
    vekWarning("polygon clip: %d vertices exceed the record\n", n);
    return 1;
  }
  // The result is collected here and copied at the end, so out may be the input array, and a
  // failure leaves it unchanged.
  _Work<r3dV> w;
  bool cut = keepAbove ? _clipPlane(
                             in, n, k, c, [c](float v) { return v >= c; }, w)
                       : _clipPlane(
                             in, n, k, c, [c](float v) { return v <= c; }, w);
  // Fewer than three distinct points have no area; a polygon that only touches the plane with a
  // corner or an edge ends here.
  if (w.count < 3) return 1;
  // A result that does not fit is dropped whole rather than shortened, because a shortened outline
  // would have a different shape. The caller sees the same code as for a polygon clipped away.
  if (w.overflow || w.count > capacity) {
    vekWarning("polygon clip: the result of %d vertices does not fit\n", w.count);
    return 1;
  }
  *outCount = w.count;
  std::memcpy(out, w.v, sizeof(r3dV) * static_cast<size_t>(w.count));
  return cut ? 0 : -1;
}

// Record version of _clipPlane3: checks the stored count before any vertex is read and offers the
// full record as the capacity.
int _polyClipPlane3(const r3dPOLY* poly, r3dPOLY* out, float r3dV::*k, float c, bool keepAbove) {
  if (!poly || poly->count <= 0) return 1;
  if (poly->count > R3D_POLY_MAX) {
    vekWarning("polygon clip: %d vertices exceed the record\n", poly->count);
    return 1;
  }
  return _clipPlane3(poly->v, poly->count, R3D_POLY_MAX, out->v, &out->count, k, c, keepAbove);
}

// Clips in[0..n) against the sides of rect named in flags into out, which
// holds `capacity` points; the count is written only on success.
int _clipRect2(const r2dV* in, int32_t n, const r2dCLIPRECT& r, uint32_t flags, int32_t capacity, r2dV* out,
               int32_t* outCount) {
  // The two buffers take turns as input and output of the stages, so any number of sides needs
  // just these two.
  _Work<r2dV> a, b;
  a.count = n;
  std::memcpy(a.v, in, sizeof(r2dV) * static_cast<size_t>(n));
  bool cut = false;
  struct Stage {
    uint32_t bit;
    float r2dV::*k;
    float c;
    // The bits are those of r2dOutcode, so its combined codes can be passed directly as flags.
    // Changing a bit in one place means changing it in the other.
    bool above;
  } stages[4] = {{1, &r2dV::x, r.xmin, true},
                 {8, &r2dV::y, r.ymin, true},
                 {4, &r2dV::x, r.xmax, false},
                 {2, &r2dV::y, r.ymax, false}};
  _Work<r2dV>* cur = &a;
  _Work<r2dV>* next = &b;
  for (const Stage& s : stages) {
    // A side that no vertex violates would change nothing, so its pass is skipped. This relies on
    // flags having been computed for the same points and rectangle.
    if (!(flags & s.bit)) continue;
    float c = s.c;
    bool made = s.above ? _clipPlane(
                              cur->v, cur->count, s.k, c, [c](float v) { return v >= c; }, *next)
                        : _clipPlane(
                              cur->v, cur->count, s.k, c, [c](float v) { return v <= c; }, *next);
    cut = cut || made;
    if (next->overflow) {
      vekWarning("polygon clip: the result does not fit the work buffer\n");
      return 1;
    }
    // Stops as soon as the polygon has vanished, which also spares the later stages and the
    // closing check an empty list.
    if (next->count < 3) return 1;
    std::swap(cur, next);
  }
  // _append compares neighbours in the list only, so a last point equal to the first is removed
  // here.
  if (_same(cur->v[cur->count - 1], cur->v[0])) --cur->count;
  if (cur->count < 3) return 1;
  if (cur->count > capacity) {
    vekWarning("polygon clip: the result of %d vertices does not fit\n", cur->count);
    return 1;
  }
  *outCount = cur->count;
  std::memcpy(out, cur->v, sizeof(r2dV) * static_cast<size_t>(cur->count));
  return cut ? 0 : -1;
}

// Crossing test in the projection onto coordinates (f, s); with tol >= 0 a
// point within tol of an edge counts as inside at once.
int _crossing(const r3dPOLY* poly, const r3dV& p, float r3dV::*f, float r3dV::*s, float tol,
              float (*segDist)(const r3dV*, const r3dV*, const r3dV*, r3dV*)) {
  if (!poly) return 0;
  int32_t n = poly->count;
  if (n <= 0 || n > R3D_POLY_MAX) return 0;
  int inside = 0;
  // Squared because segDist returns a squared distance. The comparison below is strict, so a
  // tolerance of 0 accepts nothing extra and leaves the decision to the crossings.
  float tol2 = tol * tol;
  for (int32_t i = 0; i < n; ++i) {
    const r3dV& a = poly->v[i == 0 ? n - 1 : i - 1];
    const r3dV& b = poly->v[i];
    if (segDist && segDist(&p, &a, &b, nullptr) < tol2) return 1;
    // Ordering the ends by s makes the result for an edge independent of its direction, so both
    // windings give the same answer.
    const r3dV& hi = b.*s > a.*s ? b : a;
    const r3dV& lo = b.*s > a.*s ? a : b;
    // Half open: the lower end belongs to the edge and the upper end does not. A line through a
    // shared vertex is thus counted once where the outline passes through, and an edge of constant
    // s is never counted.
    if (lo.*s <= p.*s && p.*s < hi.*s) {
      float uf = lo.*f - hi.*f, us = lo.*s - hi.*s;
      float wf = p.*f - hi.*f, ws = p.*s - hi.*s;
      // The sign tells whether the edge lies toward larger f from p, and each such edge flips the
      // state. For lo = (2,0), hi = (2,4) and p = (1,2) the value is -4, so the edge counts.
      if (uf * ws - us * wf < 0.0f) inside ^= 1;
    }
  }
  return inside;
}

// Moves end a of a screen segment onto the first side it violates; depth is
// interpolated in 1/z.
void _moveEnd(r3dV& a, const r3dV& b, int code, const r2dCLIPRECT& r) {
  // Expects a non-zero code for a and no side that both ends violate; then b differs from a in the
  // coordinate divided by. Only one side is settled per call, so the caller has to compute the
  // code again.
  float s;
  if (code & 1) {
    s = (r.xmin - a.x) / (b.x - a.x);
    a.y += (b.y - a.y) * s;
    a.x = r.xmin;
  } else if (code & 8) {
    s = (r.ymin - a.y) / (b.y - a.y);
    a.x += (b.x - a.x) * s;
    a.y = r.ymin;
  } else if (code & 4) {
    s = (r.xmax - a.x) / (b.x - a.x);
    a.y += (b.y - a.y) * s;
    a.x = r.xmax;
  } else {
    s = (r.ymax - a.y) / (b.y - a.y);
    a.x += (b.x - a.x) * s;
    a.y = r.ymax;
  }
  // 1/z is linear across the screen where z is not, hence the detour through reciprocals, which
  // needs non-zero depths. Halfway between z = 1 and z = 3 the reciprocal is 2/3 and the depth
  // 1.5, not 2.
  float ia = 1.0f / a.z;
  a.z = 1.0f / (ia + (1.0f / b.z - ia) * s);
}

// Only x and y are compared with the rectangle; depth has no part in the code.
int _outcode3(const r3dV& p, const r2dCLIPRECT& r) {
  r2dV q = V2(p.x, p.y);
  return r2dOutcode(&q, &r);
}

}  // namespace

// ---- Rays and planes -------------------------------------------------------

int r3dIntersectRayPlanePN(const r3dV* start, const r3dV* dir, const r3dV* planePoint, const r3dV* normal,
                           r3dV* hit, float* dist) {
  float e = dot(*dir, *normal);
  // Accepts only rays that run against the normal, so planes are hit from the front. Nearly
  // parallel rays are refused too, which protects the division below.
  if (e > -EPS) return 0;
  // s is the negated ray parameter. From height 5 along (0,-2,0) it is 5 / -2 = -2.5, and dist
  // becomes 2.5, counted in lengths of dir; it equals the distance only for a unit dir. A positive
  // s means the plane lies behind the start.
  float s = (dot(*normal, *start) - dot(*normal, *planePoint)) / e;
  if (s > 0.0f) return 0;
  if (hit) *hit = sub(*start, mul(*dir, s));
  if (dist) *dist = -s;
  return 1;
}

// The polygon supplies only a point of its plane through its first vertex. The outline is not
// tested, so a hit beside the polygon counts as well.
int r3dIntersectRayPlane(const r3dV* start, const r3dV* dir, const r3dPOLY* poly, r3dV* hit, const r3dV* normal,
                         float* dist) {
  return r3dIntersectRayPlanePN(start, dir, &poly->v[0], normal, hit, dist);
}

// Plane test as in r3dIntersectRayPlane, without the distance; callers that need the hit to lie
// within the outline must check that themselves.
int r3dIntersectRayPolyN(const r3dV* start, const r3dV* dir, const r3dPOLY* poly, r3dV* hit, const r3dV* normal) {
  return r3dIntersectRayPlanePN(start, dir, &poly->v[0], normal, hit, nullptr);
}

// Takes the normal from the first three vertices, so the winding decides which side can be hit.
int r3dIntersectRayPoly(const r3dV* start, const r3dV* dir, const r3dPOLY* poly, r3dV* hit) {
  r3dV n;
  r3dPolyNormal(poly, &n);
  return r3dIntersectRayPlanePN(start, dir, &poly->v[0], &n, hit, nullptr);
}

// Unlike the ray functions it accepts a crossing from either side and also checks the outline,
// with a tolerance of EPS.
int r3dIntersectSegPoly(const r3dV* start, const r3dV* end, const r3dPOLY* poly, const r3dV* normal, r3dV* hit) {
  if (!poly || poly->count < 3 || poly->count > R3D_POLY_MAX) return 0;
  r3dV d = sub(*end, *start);
  float l = len(d);
  // A point-like segment has no direction to normalize, so it counts as a hit if the point itself
  // lies on the polygon.
  if (l < EPS) {
    if (r3dPolyPlaneDist(start, poly) < 0.0001f && r3dPolyHasPointN(poly, start, normal, EPS)) {
      if (hit) *hit = *start;
      return 1;
    }
    return 0;
  }
  normalize(d);
  float m = dot(d, *normal);
  if (std::fabs(m) < EPS) return 0;
  // d has unit length, so t is a distance and can be compared with l. From height 3 straight down
  // to -1, l is 4 and t is 3, which lies on the segment.
  float t = -(dot(*normal, *start) - dot(*normal, poly->v[0])) / m;
  if (t < 0.0f || t > l) return 0;
  r3dV p = add(*start, mul(d, t));
  if (!r3dPolyHasPointN(poly, &p, normal, EPS)) return 0;
  if (hit) *hit = p;
  return 1;
}

// ---- Points in polygons ----------------------------------------------------

int r2dLineSide(const r2dV* p, const r2dV* a, const r2dV* b, float tol) {
  // Twice the signed area of the triangle p, a, b. With y pointing up, a point left of the
  // direction a to b gives -1 and one on the right gives 1. tol is therefore compared with an
  // area, so the same value allows less sideways distance on a longer edge.
  float c = (a->x - p->x) * (b->y - p->y) - (a->y - p->y) * (b->x - p->x);
  if (c > tol) return -1;
  if (c < -tol) return 1;
  return 0;
}

// For convex polygons of either winding. The first corner decides which side is outside, and one
// edge with the point on that side rejects it. Points on an edge within tol give 0 and count as
// inside.
int r2dPolyHasPoint(const r2dPOLY* poly, const r2dV* p, float tol) {
  int32_t n = poly->count;
  if (n < 3 || n > R3D_POLY_MAX) return 0;
  int outside = r2dLineSide(&poly->v[2], &poly->v[0], &poly->v[1], tol) == 1 ? -1 : 1;
  for (int32_t i = 0; i < n; ++i)
    if (r2dLineSide(p, &poly->v[i], &poly->v[(i + 1) % n], tol) == outside) return 0;
  return 1;
}

// Works on the outline seen along y, convex or not. There is no tolerance, so a point exactly on
// the border is decided by the half-open crossing rule.
int r3dPolyHasPointXZ(const r3dPOLY* poly, const r3dV* p) {
  return _crossing(poly, *p, &r3dV::x, &r3dV::z, 0.0f, nullptr);
}

// Drops y. The tolerance is measured in the x-z plane and not along the polygon, so on a tilted
// polygon it spans a different distance in space.
int r3dPolyHasPointProjY(const r3dPOLY* poly, const r3dV* p, float tol) {
  return _crossing(poly, *p, &r3dV::x, &r3dV::z, tol, r3dSegDistSqXZ);
}

int r3dPolyHasPointProjX(const r3dPOLY* poly, const r3dV* p, float tol) {
  return _crossing(poly, *p, &r3dV::y, &r3dV::z, tol, r3dSegDistSqYZ);
}

int r3dPolyHasPointProjZ(const r3dPOLY* poly, const r3dV* p, float tol) {
  return _crossing(poly, *p, &r3dV::x, &r3dV::y, tol, r3dSegDistSqXY);
}

// Picks the largest component of the normal: 0 for x, 1 for y, 2 for z. Dropping that axis keeps
// the projected outline as large as possible and never collapses it to a line. An x and y tie
// above z gives 1, and the remaining ties give 2, as does a zero normal.
int r3dPolyProjAxis(const r3dV* normal) {
  float ax = std::fabs(normal->x), ay = std::fabs(normal->y), az = std::fabs(normal->z);
  if (ax <= ay && ay > az) return 1;
  if (ax > ay && ax > az) return 0;
  return 2;
}

int r3dPolyHasPointN(const r3dPOLY* poly, const r3dV* p, const r3dV* normal, float tol) {
  switch (r3dPolyProjAxis(normal)) {
    case 1: return r3dPolyHasPointProjY(poly, p, tol);
    case 0: return r3dPolyHasPointProjX(poly, p, tol);
    default: return r3dPolyHasPointProjZ(poly, p, tol);
  }
}

// Computes the normal itself, for callers that have none. Only the projection is tested, so a
// point far off the plane can still count as inside.
int r3dPolyHasPoint(const r3dPOLY* poly, const r3dV* p, float tol) {
  if (!poly || poly->count < 3 || poly->count > R3D_POLY_MAX) return 0;
  r3dV n;
  r3dPolyNormal(poly, &n);
  return r3dPolyHasPointN(poly, p, &n, tol);
}

// Tests the border in the x-z plane only: corners first, then the interior of the edges. A circle
// lying wholly within the polygon returns 0, which is why r2dPolyHitCircle checks the centre
// beforehand.
int r2dPolyTouchCircle(const r3dPOLY* poly, const r3dV* centre, float radius) {
  int32_t n = poly->count;
  if (n <= 0 || n > R3D_POLY_MAX) return 0;
  float r2 = radius * radius;
  for (int32_t i = 0; i < n; ++i) {
    float dx = poly->v[i].x - centre->x, dz = poly->v[i].z - centre->z;
    if (dx * dx + dz * dz < r2) return 1;
  }
  for (int32_t i = 0; i < n; ++i) {
    const r3dV& a = poly->v[i];
    const r3dV& b = poly->v[(i + 1) % n];
    float ex = b.x - a.x, ez = b.z - a.z;
    float t = ((centre->x - a.x) * ex + (centre->z - a.z) * ez) / (ex * ex + ez * ez);
    // The ends were handled as corners above. An edge of zero length gives a NaN t, which fails
    // both comparisons and is skipped.
    if (t > 0.0f && t < 1.0f) {
      float fx = a.x + t * ex - centre->x, fz = a.z + t * ez - centre->z;
      if (fx * fx + fz * fz < r2) return 1;
    }
  }
  return 0;
}

int r2dPolyHitCircle(const r3dPOLY* poly, const r3dV* centre, float radius) {
  if (!poly || poly->count <= 0 || poly->count > R3D_POLY_MAX) return 0;
  // Covers a circle inside the polygon, which touches no edge.
  if (r3dPolyHasPointXZ(poly, centre)) return 1;
  BBOX box;
  r3dBBoxFitXZ(poly->v, poly->count, &box);
  float cx = (box.minx + box.maxx) / 2, cz = (box.minz + box.maxz) / 2;
  float hx = (box.maxx - box.minx) / 2, hz = (box.maxz - box.minz) / 2;
  float half = std::sqrt(hx * hx + hz * hz);
  float dx = centre->x - cx, dz = centre->z - cz;
  // Cheap rejection with the circle around the bounding box. A box of 6 by 8 has half extents 3
  // and 4, so half is 5; with radius 2, a centre more than 7 from the box centre cannot touch.
  if (half + radius < std::sqrt(dx * dx + dz * dz)) return 0;
  return r2dPolyTouchCircle(poly, centre, radius);
}

// ---- Clipping ----------------------------------------------------------------

int r3dPolyClipZ(float zc, const r3dPOLY* poly, r3dPOLY* out) {
  return _polyClipPlane3(poly, out, &r3dV::z, zc, true);
}

// A non-zero keepAbove keeps y >= yc, zero keeps y <= yc; vertices on the plane stay either way.
// out may be poly. Two calls with opposite sides cut a horizontal slab, as r3dVSegPolyNear does.
int r3dPolyClipY(int keepAbove, float yc, const r3dPOLY* poly, r3dPOLY* out) {
  return _polyClipPlane3(poly, out, &r3dV::y, yc, keepAbove != 0);
}

// Reads only vertices 0 and 2, which must be opposite corners of an upright rectangle. Taking the
// minimum and maximum makes the winding and the starting corner irrelevant.
void r2dRectFromPoly(const r2dPOLY* rectPoly, r2dCLIPRECT* rect) {
  const r2dV& a = rectPoly->v[0];
  const r2dV& c = rectPoly->v[2];
  rect->xmin = std::fmin(a.x, c.x);
  rect->xmax = std::fmax(a.x, c.x);
  rect->ymin = std::fmin(a.y, c.y);
  rect->ymax = std::fmax(a.y, c.y);
}

// One bit for each violated side: 1 for xmin, 8 for ymin, 4 for xmax and 2 for ymax. A point below
// both minimums gets 9, and one on the border gets 0. Two points that share a bit lie beyond the
// same side, so the line between them misses the rectangle.
int r2dOutcode(const r2dV* p, const r2dCLIPRECT* rect) {
  int code = 0;
  if (p->x < rect->xmin) code |= 1;
  if (p->y < rect->ymin) code |= 8;
  if (p->x > rect->xmax) code |= 4;
  if (p->y > rect->ymax) code |= 2;
  return code;
}

// Combines the codes of all vertices. A result of -1 means that no vertex is outside; 0 means that
// some side is violated, which includes polygons lying wholly outside. An invalid count is treated
// as no vertices, so callers check it first.
int r2dPolyClassify(const r2dPOLY* poly, const r2dCLIPRECT* rect, uint32_t* flags, int32_t* count) {
  uint32_t f = 0;
  int32_t n = validCount(poly->count) ? poly->count : 0;
  for (int32_t i = 0; i < n; ++i) f |= static_cast<uint32_t>(r2dOutcode(&poly->v[i], rect));
  int32_t c = 0;
  for (uint32_t bit : {1u, 2u, 4u, 8u})
    if (f & bit) ++c;
  if (flags) *flags = f;
  if (count) *count = c;
  return f == 0 ? -1 : 0;
}

// flags must come from r2dPolyClassify with the same polygon and rectangle, since sides missing
// from it are not clipped. count does not affect the result.
int r2dPolyClipRect(const r2dPOLY* poly, const r2dCLIPRECT* rect, r2dPOLY* out, uint32_t flags, int32_t count) {
  (void)count;
  if (!poly || poly->count <= 0) return 1;
  if (poly->count > R3D_POLY_MAX) {
    vekWarning("polygon clip: %d vertices exceed the record\n", poly->count);
    return 1;
  }
  return _clipRect2(poly->v, poly->count, *rect, flags, R3D_POLY_MAX, out->v, &out->count);
}

// Classifies and clips in one call. A polygon wholly inside is copied unchanged and returns -1;
// otherwise the codes are those of the clip itself.
int r2dPolyClipRectR(const r2dPOLY* poly, const r2dCLIPRECT* rect, r2dPOLY* out) {
  uint32_t flags = 0;
  int32_t count = 0;
  if (!poly || !validCount(poly->count)) {
    vekWarning("polygon clip: %d vertices exceed the record\n", poly ? poly->count : 0);
    return 1;
  }
  if (r2dPolyClassify(poly, rect, &flags, &count) == -1) {
    if (out != poly) *out = *poly;
    return -1;
  }
  return r2dPolyClipRect(poly, rect, out, flags, count);
}

int r2dRectClassify(const r2dPOLY* poly, const r2dPOLY* rectPoly, uint32_t* flags, int32_t* count) {
  r2dCLIPRECT r;
  r2dRectFromPoly(rectPoly, &r);
  return r2dPolyClassify(poly, &r, flags, count);
}

int r2dRectClipPoly(const r2dPOLY* poly, const r2dPOLY* rectPoly, r2dPOLY* out) {
  r2dCLIPRECT r;
  r2dRectFromPoly(rectPoly, &r);
  return r2dPolyClipRectR(poly, &r, out);
}

// Array version of r3dPolyClipZ. The input may have up to WORK_MAX points, and capacity is the
// size of out; outCount stays untouched when the result is 1.
int r3dPolyClipZList(float zc, int32_t count, const r3dV* in, int32_t capacity, int32_t* outCount, r3dV* out) {
  return _clipPlane3(in, count, capacity, out, outCount, &r3dV::z, zc, true);
}

int r2dRectClipList(int32_t count, const r2dV* in, const r2dPOLY* rectPoly, int32_t capacity, int32_t* outCount,
                    r2dV* out) {
  if (!in || count <= 0) return 1;
  // Checked before anything else because _clipRect2 copies the points into its work buffer
  // unchecked.
  if (count > WORK_MAX) {
    vekWarning("polygon clip: %d vertices exceed the record\n", count);
    return 1;
  }
  r2dCLIPRECT r;
  r2dRectFromPoly(rectPoly, &r);
  uint32_t flags = 0;
  for (int32_t i = 0; i < count; ++i) flags |= static_cast<uint32_t>(r2dOutcode(&in[i], &r));
  if (flags != 0) return _clipRect2(in, count, r, flags, capacity, out, outCount);
  if (count > capacity) {
    vekWarning("polygon clip: the result of %d vertices does not fit\n", count);
    return 1;
  }
  // memmove, because the two arrays may overlap. This path keeps repeated points, which the
  // clipping path would merge.
  if (out != in) std::memmove(out, in, sizeof(r2dV) * static_cast<size_t>(count));
  *outCount = count;
  return -1;
}

// Moves the ends one side at a time until both codes are 0. Returns 1 when the segment misses the
// rectangle, 0 when it was shortened and -1 when it was inside from the start. It works on copies,
// so the outputs may be the inputs.
int r2dRectClipSeg(const r3dV* a, const r3dV* b, const r2dPOLY* rectPoly, r3dV* outA, r3dV* outB) {
  r2dCLIPRECT r;
  r2dRectFromPoly(rectPoly, &r);
  r3dV pa = *a, pb = *b;
  // The outputs carry the ends as clipped so far on every path, a drop too.
  auto done = [&](int result) {
    *outA = pa;
    *outB = pb;
    return result;
  };
  int ca = _outcode3(pa, r);
  int cb = _outcode3(pb, r);
  bool inside = ca == 0 && cb == 0;
  // Each move settles one side; a bounded number of passes guards against
  // rounding that would keep an end hopping between two sides.
  for (int pass = 0; (ca | cb) != 0; ++pass) {
    // A shared bit puts both ends beyond one side, so nothing of the segment is visible.
    if ((ca & cb) != 0 || pass >= 1000) return done(1);
    if (ca != 0) {
      _moveEnd(pa, pb, ca, r);
      ca = _outcode3(pa, r);
      // The moved end can now share a side with b. Checking before b is moved keeps _moveEnd from
      // dividing by a zero difference.
      if ((ca & cb) != 0) return done(1);
    }
    if (cb != 0) {
      _moveEnd(pb, pa, cb, r);
      cb = _outcode3(pb, r);
    }
  }
  return done(inside ? -1 : 0);
}

int r3dClipSegZ(float nearZ, float farZ, r3dV* a, r3dV* b) {
  // Orders the ends by depth so that only a can be the one in front of nearZ. The swap is made in
  // the caller's points, so the direction of the segment may be reversed on return.
  if (a->z > b->z) std::swap(*a, *b);
  bool moved = false;
  if (a->z < nearZ) {
    if (b->z < nearZ) return 1;
    // b is at or beyond nearZ and a is before it, so the divisor is positive. Depths 2 and 10 with
    // nearZ at 4 give t = 2 / 8 = 0.25.
    float t = (nearZ - a->z) / (b->z - a->z);
    a->x += (b->x - a->x) * t;
    a->y += (b->y - a->y) * t;
    a->z = nearZ;
    moved = true;
  }
  if (b->z > farZ) return 1;
  return moved ? 0 : -1;
}

// ---- Vector functions --------------------------------------------------------

void r3dVPerpendicular(const r3dV* v, r3dV* out) {
  // Works on a copy, so out may be v. A vector that cannot be normalized has no perpendicular
  // direction and gives zero.
  r3dV u = *v;
  if (!normalize(u)) {
    *out = V(0, 0, 0);
    return;
  }
  // Swapping two components and negating one gives a zero dot product with u. The choice avoids
  // the pair that could be nearly zero: below 0.8 in x, the y and z part is longer than 0.6. The
  // result is perpendicular but not normalized, with a length between 0.6 and 1.
  if (std::fabs(u.x) >= 0.8f) *out = V(-u.y, u.x, 0.0f);
  else *out = V(0.0f, -u.z, u.y);
}

void r3dVRotateAxis(const r3dV* v, const r3dV* axis, float degrees, r3dV* out) {
  r3dV a = *axis;
  // Without a usable axis the function returns and leaves out as it was, so callers should preset
  // it if the axis may be zero.
  if (!normalize(a)) return;
  r3dQ q;
  r3dQFromAxisAngle(degrees, &a, &q);
  r3dM m;
  r3dQToMatrix(&q, &m);
  *out = xformDir(*v, m);
}

// The result is the unit part of b perpendicular to a, not the plain cross product. For a =
// (1,0,0) and b = (1,1,0), inner is (0,0,-1) and the output (0,1,0). Both inputs are read before
// out is written.
void r3dVCrossNorm(const r3dV* a, const r3dV* b, r3dV* out) {
  r3dV inner = normalized(cross(*b, *a));
  *out = normalized(cross(*a, inner));
}
