// Distance and intersection tests: polygon normals and areas, 2D winding and
// convexity, nearest points between points, segments and polygons, rays
// against spheres and cylinders, and spheres swept against polygon edges and
// faces. Uses the root solvers and frame builders of math/r3d.h.
#include <cmath>

#include "math/geometry/geo_local.h"

using namespace geo;

// ---- Internal functions ----------------------------------------------------

namespace {

// Squared distance from p to the segment a..b in the plane of coordinates
// (u, w); k is the third coordinate, kept from the end chosen or from a.
float _segDistSq2(const r3dV& p, const r3dV& a, const r3dV& b, r3dV* nearest, float r3dV::*u, float r3dV::*w) {
  // The scratch target lets the code below write through q whether or not nearest was given.
  r3dV scratch;
  r3dV& q = nearest ? *nearest : scratch;
  float du = b.*u - a.*u;
  float dw = b.*w - a.*w;
  float l = du * du + dw * dw;
  // l is a squared length in the plane, so a segment that runs only along the third coordinate
  // also falls to the point-like case below.
  if (l >= EPS) {
    float t = ((p.*u - a.*u) * du + (p.*w - a.*w) * dw) / l;
    // Negated so that a NaN t also ends at a instead of passing through as a position on the
    // segment.
    if (!(t >= 0.0f)) {
      q = a;
    } else if (t > 1.0f) {
      q = b;
    } else {
      q = a;
      q.*u = a.*u + t * du;
      q.*w = a.*w + t * dw;
    }
    float eu = p.*u - q.*u;
    float ew = p.*w - q.*w;
    return eu * eu + ew * ew;
  }
  // A point-like segment reports a as its nearest point but measures to b.
  q = a;
  float eu = p.*u - b.*u;
  float ew = p.*w - b.*w;
  return eu * eu + ew * ew;
}

// Shared guard of the polygon queries. The upper bound matters as much as the lower one, because
// vertices are copied into records that hold R3D_POLY_MAX entries.
bool _polyOk(const r3dPOLY* poly) { return poly && poly->count >= 3 && poly->count <= R3D_POLY_MAX; }

// Whether p is within `limit` of the polygon's plane (and on its front side
// unless both sides count).
bool _nearPlane(const r3dV& p, const r3dPOLY& poly, const r3dV& normal, int bothSides, float limit) {
  // h is the signed height over the plane and is a true distance only for a unit normal. The -EPS
  // allowance keeps points that lie on the plane from being rejected by rounding when only the
  // front side counts.
  float h = dot(sub(p, poly.v[0]), normal);
  return !(h > limit || h < -limit || (!bothSides && h < -EPS));
}

// Point to polygon with the world-to-frame and frame-to-world matrices given
// and the polygon in frame coordinates.
int _pointPolyNear(const r3dV& p, const r3dPOLY& poly, const r3dV& normal, int bothSides, r3dV* point, float* dist,
                   float limit, const r3dM& toFrame, const r3dM& toWorld, const r3dPOLY& local) {
  if (!_nearPlane(p, poly, normal, bothSides, limit)) return 0;
  // In frame coordinates the polygon lies in y = 0, so the rest of the search is a 2D problem in x
  // and z, with lp.y as the height over the plane.
  r3dV lp = xformPoint(p, toFrame);
  // Over the interior the nearest point is the foot of the perpendicular, so the height alone is
  // the distance and no edge needs measuring.
  if (r3dPolyHasPointXZ(&local, &lp)) {
    if (dist) *dist = std::fabs(lp.y);
    if (point) *point = xformPoint(V(lp.x, 0.0f, lp.z), toWorld);
    return 1;
  }
  int n = local.count;
  r3dV best;
  // Start with the closing edge from the last vertex to the first, so the loop can walk the other
  // edges without wrapping its index.
  float bestSq = r3dSegDistSqXZ(&lp, &local.v[n - 1], &local.v[0], &best);
  for (int i = 0; i + 1 < n; ++i) {
    r3dV q;
    float d = r3dSegDistSqXZ(&lp, &local.v[i], &local.v[i + 1], &q);
    if (d < bestSq) {
      bestSq = d;
      best = q;
    }
  }
  float lim2 = limit * limit;
  // The flat distance can only be smaller than the full one, so exceeding the limit here already
  // rules the point out.
  if (bestSq > lim2) return 0;
  // Adds the height back in. With limit 5, a flat edge distance of 4 and a height of 3, bestSq is
  // 16 and passes, and l is 25, giving a distance of 5. The small slack below absorbs rounding at
  // exactly that border.
  float l = len2(sub(lp, best));
  if (l > lim2 + 0.0001f) return 0;
  if (dist) *dist = std::sqrt(l);
  if (point) *point = xformPoint(best, toWorld);
  return 1;
}

}  // namespace

// ---- Polygons and triangles ------------------------------------------------

void r3dPolyNormal(const r3dPOLY* poly, r3dV* out) { r3dTriNormal(&poly->v[0], &poly->v[1], &poly->v[2], out); }

// The direction follows the vertex order, so swapping two corners flips the normal. r3dPolyNormal
// passes the first three vertices of a polygon here, which therefore must not lie on one line.
void r3dTriNormal(const r3dV* a, const r3dV* b, const r3dV* c, r3dV* out) {
  *out = normalized(cross(sub(*b, *a), sub(*c, *b)));
}

float r3dTriAreaSq(const r3dV* a, const r3dV* b, const r3dV* c) {
  // The cross product is twice the area long, so its squared length is four times the squared
  // area. Legs of 3 and 4 at a right angle give 144 / 4 = 36, the square of area 6.
  return len2(cross(sub(*b, *a), sub(*c, *a))) / 4.0f;
}

// Tells whether the first three vertices are nearly on one line, which leaves no usable normal; it
// does not test whether all vertices share a plane. eps is compared with each component of the
// unnormalized cross product, so it scales with area and not with distance.
int r3dPolyIsFlat(const r3dPOLY* poly, float eps) {
  r3dV n = cross(sub(poly->v[1], poly->v[0]), sub(poly->v[2], poly->v[1]));
  return std::fabs(n.x) < eps && std::fabs(n.y) < eps && std::fabs(n.z) < eps;
}

// Tries every triple of the index list, so the cost grows with the cube of its length. The list
// ends at count entries or at the first -1. The result is a squared area, or -1 when fewer than
// three indices are given.
float r3dPolyLargestTri(const r3dV* vertices, int32_t count, const int32_t* indices, int32_t* i, int32_t* j,
                        int32_t* k) {
  int32_t n = 0;
  while (n < count && indices[n] != -1) ++n;
  float best = -1.0f;
  for (int32_t a = 0; a < n; ++a)
    for (int32_t b = a + 1; b < n; ++b)
      for (int32_t c = b + 1; c < n; ++c) {
        float s = r3dTriAreaSq(&vertices[indices[a]], &vertices[indices[b]], &vertices[indices[c]]);
        // The strict comparison keeps the first of several equal triangles.
        if (s > best) {
          best = s;
          // j and k are written only together with i; a call without i gets just the squared area.
          if (i) {
            *i = indices[a];
            if (j) *j = indices[b];
            if (k) *k = indices[c];
          }
        }
      }
  return best;
}

// Unsigned, so both sides of the plane look alike. The normal must have unit length for the result
// to be a distance.
float r3dPlaneDist(const r3dV* p, const r3dPOLY* poly, const r3dV* normal) {
  return std::fabs(dot(sub(*p, poly->v[0]), *normal));
}

float r3dPolyPlaneDist(const r3dV* p, const r3dPOLY* poly) {
  r3dV n;
  r3dPolyNormal(poly, &n);
  return r3dPlaneDist(p, poly, &n);
}

// Swaps the first three vertices end for end and then walks the rest backwards, which reverses the
// cycle while v[1] stays in place. Five vertices 0 1 2 3 4 become 2 1 0 4 3. Counts outside the
// record leave the polygon unchanged.
void r2dPolyReverse(r2dPOLY* poly) {
  int32_t n = poly->count;
  if (n < 3 || n > R3D_POLY_MAX) return;
  r2dPOLY old = *poly;
  poly->v[0] = old.v[2];
  poly->v[1] = old.v[1];
  poly->v[2] = old.v[0];
  for (int32_t i = 3; i < n; ++i) poly->v[i] = old.v[n + 2 - i];
}

// Judges the winding by the first corner alone, which is enough for a convex polygon. The points
// (0,0), (0,1), (1,0) give a signed double area of -1, so r2dLineSide returns 1 and the order is
// reversed. A first corner that is straight within the tolerance leaves the order as it is.
void r2dPolyMakeCCW(r2dPOLY* poly) {
  if (poly->count < 3 || poly->count > R3D_POLY_MAX) return;
  if (r2dLineSide(&poly->v[2], &poly->v[0], &poly->v[1], 1e-6f) == 1) r2dPolyReverse(poly);
}

int r2dPolyIsConvexCCW(const r2dPOLY* poly) {
  int32_t n = poly->count;
  if (n < 3 || n > R3D_POLY_MAX) return 0;
  // A vertex to the right of the edge before it means a clockwise turn. Straight runs give 0 from
  // r2dLineSide and are accepted.
  for (int32_t i = 0; i + 2 < n; ++i)
    if (r2dLineSide(&poly->v[i + 2], &poly->v[i], &poly->v[i + 1], 1e-5f) == 1) return 0;
  return r2dLineSide(&poly->v[0], &poly->v[n - 2], &poly->v[n - 1], 1e-5f) == 1 ? 0 : 1;
}

// ---- Nearest points and distances ------------------------------------------

float r3dSegDistSqXZ(const r3dV* p, const r3dV* a, const r3dV* b, r3dV* nearest) {
  // The coordinates to measure in are passed as member pointers, so the three projections share
  // one routine. The y of the nearest point comes from an end of the segment and is not
  // interpolated.
  return _segDistSq2(*p, *a, *b, nearest, &r3dV::x, &r3dV::z);
}

float r3dSegDistSqYZ(const r3dV* p, const r3dV* a, const r3dV* b, r3dV* nearest) {
  return _segDistSq2(*p, *a, *b, nearest, &r3dV::y, &r3dV::z);
}

float r3dSegDistSqXY(const r3dV* p, const r3dV* a, const r3dV* b, r3dV* nearest) {
  return _segDistSq2(*p, *a, *b, nearest, &r3dV::x, &r3dV::y);
}

// Reports a point only when it is strictly closer than limit, and leaves the outputs untouched
// otherwise. For p = (4,3,0) and a segment from the origin to (10,0,0), t is 40 / 100 = 0.4, the
// nearest point is (4,0,0) and the distance is 3.
int r3dPointSegNear(const r3dV* p, const r3dV* a, const r3dV* b, float limit, float* dist, r3dV* point,
                    float* param) {
  r3dV d = sub(*b, *a);
  float l2 = len2(d);
  float t;
  r3dV q;
  float dd;
  if (l2 >= EPS_SQ) {
    t = dot(d, sub(*p, *a)) / l2;
    // Clamping t turns the projection onto the endless line into the nearest point of the segment.
    // The negated test also sends NaN to 0.
    if (!(t >= 0.0f)) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    q = add(*a, mul(d, t));
    dd = len(sub(q, *p));
  } else {
    t = 0.0f;
    q = *a;
    dd = len(sub(*p, *b));
  }
  if (!(dd < limit)) return 0;
  if (dist) *dist = dd;
  if (point) *point = q;
  if (param) *param = t;
  return 1;
}

// The result is capped: a point at FAR_DIST or beyond fails the limit test, and the preset value
// is returned.
float r3dPointSegDist(const r3dV* p, const r3dV* a, const r3dV* b) {
  float d = FAR_DIST;
  r3dPointSegNear(p, a, b, FAR_DIST, &d, nullptr, nullptr);
  return d;
}

// Finds the parameters s on A and t on B that minimize the squared distance between the two lines,
// then moves them into 0..1. The distance must be strictly below limit, and a miss writes no
// outputs.
int r3dSegSegNear(const r3dV* a0, const r3dV* a1, const r3dV* b0, const r3dV* b1, float limit, float* dist,
                  r3dV* onA, r3dV* onB) {
  r3dV d1 = sub(*a1, *a0);
  float l1 = len2(d1);
  // A point-like segment has no direction to solve for, so it becomes a point against the other
  // segment. The matching output is filled in afterwards with that point.
  if (l1 < EPS_SQ) {
    if (!r3dPointSegNear(a0, b0, b1, limit, dist, onB, nullptr)) return 0;
    if (onA) *onA = *a0;
    return 1;
  }
  r3dV d2 = sub(*b1, *b0);
  float l2 = len2(d2);
  if (l2 < EPS_SQ) {
    if (!r3dPointSegNear(b0, a0, a1, limit, dist, onA, nullptr)) return 0;
    if (onB) *onB = *b0;
    return 1;
  }
  r3dV w = sub(*a0, *b0);
  float d12 = dot(d1, d2);
  float s = 0.0f, t = 0.0f;
  // Both partial derivatives of the squared distance set to zero give these two equations in s and
  // t. Parallel segments have no single solution; then t is fixed at 0 and s is the projection of
  // b0 onto line A.
  if (!r3dSolveLinear2(2.0f * l1, -2.0f * d12, -2.0f * d12, 2.0f * l2, -2.0f * dot(d1, w), 2.0f * dot(d2, w), &s,
                       &t)) {
    t = 0.0f;
    s = -dot(d1, w) / l1;
  }
  bool sOut = s < 0.0f || s > 1.0f;
  bool tOut = t < 0.0f || t > 1.0f;
  auto clamp01 = [](float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
  float sA = 0, tA = 0, dA = 0, sB = 0, tB = 0, dB = 0;
  // With s outside its range the minimum moves to that end of A, and t has to be computed again
  // for the fixed end; clamping both separately could give a wrong pair.
  if (sOut) {
    sA = s > 1.0f ? 1.0f : 0.0f;
    tA = clamp01(dot(d2, add(w, mul(d1, sA))) / l2);
    dA = len2(sub(add(w, mul(d1, sA)), mul(d2, tA)));
  }
  // The same for an end of B. For A from (0,0,0) to (10,0,0) and B from (4,3,0) to (4,8,0) the
  // solver gives s = 0.4 and t = -0.6. Then tB is 0, sB is 40 / 100 = 0.4, and the distance is 3.
  if (tOut) {
    tB = t > 1.0f ? 1.0f : 0.0f;
    sB = clamp01(-dot(d1, sub(w, mul(d2, tB))) / l1);
    dB = len2(sub(add(w, mul(d1, sB)), mul(d2, tB)));
  }
  // When both are outside, the minimum may lie on either border, so the two candidates are
  // compared by squared distance.
  if (sOut && tOut) {
    if (dA < dB) {
      s = sA;
      t = tA;
    } else {
      s = sB;
      t = tB;
    }
  } else if (sOut) {
    s = sA;
    t = tA;
  } else if (tOut) {
    s = sB;
    t = tB;
  }
  r3dV p = add(*a0, mul(d1, s));
  r3dV q = add(*b0, mul(d2, t));
  float d = len(sub(p, q));
  if (!(d < limit)) return 0;
  if (dist) *dist = d;
  if (onA) *onA = p;
  if (onB) *onB = q;
  return 1;
}

// Builds the polygon frame anew on each call. For many points against one polygon, r3dPolyFrame
// once and r3dPointPolyNearF per point avoid that cost.
int r3dPointPolyNear(const r3dV* p, const r3dPOLY* poly, const r3dV* normal, int bothSides, r3dV* point,
                     float* dist, float limit) {
  if (!_polyOk(poly)) return 0;
  // The plane test first: most faces fail it, and it needs no frame.
  if (!_nearPlane(*p, *poly, *normal, bothSides, limit)) return 0;
  r3dPOLYFRAME frame;
  r3dPolyFrame(poly, normal, &frame);
  return _pointPolyNear(*p, *poly, *normal, bothSides, point, dist, limit, frame.toFrame, frame.toWorld,
                        frame.local);
}

// Builds a frame with its origin at the first vertex, x along the first edge and y along the
// normal, so that a planar polygon lands in y = 0. The first two vertices must differ, and the
// normal must be a unit vector perpendicular to the edge. The count is clamped to what the record
// holds.
void r3dPolyFrame(const r3dPOLY* poly, const r3dV* normal, r3dPOLYFRAME* out) {
  r3dV x = sub(poly->v[1], poly->v[0]);
  normalize(x);
  r3dV y = *normal;
  r3dV z = cross(x, y);
  r3dMMakeInvFrame(&poly->v[0], &x, &y, &z, &out->toFrame);
  r3dMMakeFrame(&poly->v[0], &x, &y, &z, &out->toWorld);
  const int32_t n = poly->count < 0 ? 0 : (poly->count > R3D_POLY_MAX ? R3D_POLY_MAX : poly->count);
  out->local.count = n;
  for (int32_t i = 0; i < n; ++i) out->local.v[i] = xformPoint(poly->v[i], out->toFrame);
}

// The same plane test the point queries start with, available alone because it needs no frame. A
// caller can use it to skip faces before paying for r3dPolyFrame.
int r3dPointNearPlane(const r3dV* p, const r3dPOLY* poly, const r3dV* normal, int bothSides, float limit) {
  return _polyOk(poly) && _nearPlane(*p, *poly, *normal, bothSides, limit) ? 1 : 0;
}

// The frame must have been built from this very polygon. Only the vertex counts are compared, so a
// frame left from before the vertices moved goes unnoticed.
int r3dPointPolyNearF(const r3dV* p, const r3dPOLY* poly, const r3dV* normal, int bothSides, r3dV* point,
                      float* dist, float limit, const r3dPOLYFRAME* frame) {
  if (!_polyOk(poly) || !frame || frame->local.count != poly->count) return 0;
  if (!_nearPlane(*p, *poly, *normal, bothSides, limit)) return 0;
  return _pointPolyNear(*p, *poly, *normal, bothSides, point, dist, limit, frame->toFrame, frame->toWorld,
                        frame->local);
}

// For callers that have only the world-to-frame matrix. It must map the polygon into y = 0,
// because heights are read from the y coordinate; the inverse and the local vertices are computed
// on each call.
int r3dPointPolyNearM(const r3dV* p, const r3dPOLY* poly, const r3dV* normal, int bothSides, r3dV* point,
                      float* dist, float limit, const r3dM* worldToFrame) {
  if (!_polyOk(poly)) return 0;
  r3dM toWorld = identity();
  r3dMInverse(worldToFrame, &toWorld);
  r3dPOLY local;
  local.count = poly->count;
  for (int32_t i = 0; i < poly->count; ++i) local.v[i] = xformPoint(poly->v[i], *worldToFrame);
  return _pointPolyNear(*p, *poly, *normal, bothSides, point, dist, limit, *worldToFrame, toWorld, local);
}

// Like r3dPointPolyNearM, but with the frame vertices supplied too, so just the inverse is
// computed here.
int r3dPointPolyNearV(const r3dV* p, const r3dPOLY* poly, const r3dV* normal, int bothSides, r3dV* point,
                      float* dist, float limit, const r3dM* worldToFrame, const r3dPOLY* local) {
  if (!_polyOk(poly) || !local || local->count != poly->count) return 0;
  r3dM toWorld = identity();
  r3dMInverse(worldToFrame, &toWorld);
  return _pointPolyNear(*p, *poly, *normal, bothSides, point, dist, limit, *worldToFrame, toWorld, *local);
}

// Distance 0 is settled first by an intersection test, which ignores limit. Otherwise the minimum
// is at a segment end over the face or between the segment and a polygon edge, and both kinds are
// tried.
int r3dSegPolyNear(const r3dV* p0, const r3dV* p1, const r3dPOLY* poly, const r3dV* normal, r3dV* onSeg,
                   r3dV* onPoly, float* dist, float limit) {
  if (!_polyOk(poly)) return 0;
  r3dV hit;
  if (r3dIntersectSegPoly(p0, p1, poly, normal, &hit)) {
    if (onSeg) *onSeg = hit;
    if (onPoly) *onPoly = hit;
    if (dist) *dist = 0.0f;
    return 1;
  }
  bool found = false;
  float best = limit;
  r3dV bestSeg{}, bestPoly{};
  const r3dV* ends[2] = {p0, p1};
  for (const r3dV* e : ends) {
    r3dV q;
    float d;
    // Passing best as the limit makes each later test look for something nearer. Ends behind the
    // face are not measured against it here, but the edge loop below still covers them.
    if (r3dPointPolyNear(e, poly, normal, 0, &q, &d, best)) {
      found = true;
      best = d;
      bestSeg = *e;
      bestPoly = q;
    }
  }
  int32_t n = poly->count;
  for (int32_t i = 0; i < n; ++i) {
    r3dV a, b;
    float d;
    if (r3dSegSegNear(p0, p1, &poly->v[i], &poly->v[(i + 1) % n], best, &d, &a, &b)) {
      found = true;
      best = d;
      bestSeg = a;
      bestPoly = b;
    }
  }
  if (!found) return 0;
  if (onSeg) *onSeg = bestSeg;
  if (onPoly) *onPoly = bestPoly;
  if (dist) *dist = best;
  return 1;
}

// The segment rises from p by height along y. The polygon is first cut to the heights the segment
// covers, so the nearest point is sought only there; p.y = 2 and height 3 keep the part from y = 2
// to y = 5. A clip result of 1 means nothing usable is left.
int r3dVSegPolyNear(const r3dV* p, float height, const r3dPOLY* poly, const r3dV* normal, r3dV* onSeg,
                    r3dV* onPoly, float* dist, float limit) {
  if (!_polyOk(poly)) return 0;
  r3dPOLY above, slab;
  if (r3dPolyClipY(1, p->y, poly, &above) == 1) return 0;
  if (r3dPolyClipY(0, p->y + height, &above, &slab) == 1) return 0;
  r3dV top = V(p->x, p->y + height, p->z);
  return r3dSegPolyNear(p, &top, &slab, normal, onSeg, onPoly, dist, limit);
}

// ---- Rays and moving spheres -----------------------------------------------

int r3dIntersectSegSphere(const r3dV* start, const r3dV* dir, const r3dV* centre, float radius, r3dV* point,
                          float* dist) {
  r3dV s = sub(*start, *centre);
  float c = len2(s);
  // A start inside the sphere is reported as 2 with distance 0, so callers can tell it from a
  // surface hit, which gives 1.
  if (c < radius * radius) {
    if (point) *point = *start;
    if (dist) *dist = 0.0f;
    return 2;
  }
  if (len(*dir) < EPS) return 0;
  float f = dot(s, *dir);
  float o = len2(*dir);
  // Quarter discriminant of o*t*t + 2*f*t + (c - radius*radius) = 0. dir may have any length: from
  // (-5,0,0) along (2,0,0) to a unit sphere at the origin, f is -10, o is 4 and disc is 4, so t2
  // is 2 and the hit is (-1,0,0) at distance 4.
  float disc = f * f - (c - radius * radius) * o;
  if (disc < 0.0f) return 0;
  float r = std::sqrt(disc);
  float t1 = (r - f) / o;
  float t2 = (-f - r) / o;
  float t;
  // t2 is the smaller root, where the ray enters, so it is preferred while it lies ahead. t has no
  // upper bound: the test runs along the whole ray.
  if (t2 > 0.0f) t = t2;
  else if (t1 >= 0.0f) t = t1;
  else return 0;
  r3dV q = add(*start, mul(*dir, t));
  if (point) *point = q;
  if (dist) *dist = len(sub(q, *start));
  return 1;
}

// dir must have unit length, since the leading coefficient is fixed at 1. Roots behind the start
// are returned as well; the caller picks the range.
int r3dRaySphereRoots(const r3dV* centre, const r3dV* start, const r3dV* dir, float radius, float roots[2]) {
  if (radius < 0.0f) return 0;
  r3dV s = sub(*start, *centre);
  float x1 = 0.0f, x2 = 0.0f;
  int n = r3dSolveQuadratic(1.0f, 2.0f * dot(s, *dir), len2(s) - radius * radius, &x1, &x2);
  if (roots) {
    roots[0] = x1;
    roots[1] = x2;
  }
  return n;
}

// Treats the cylinder as endless and returns the height of each root along axis from base, so the
// caller can cut it to length. dir and axis must be unit vectors. From (-5,2,0) along x to a
// cylinder of radius 1 around the y axis, the roots are 4 and 6, both at height 2.
int r3dRayCylinderRoots(const r3dV* start, const r3dV* dir, const r3dV* base, const r3dV* axis, float radius,
                        float params[2], float heights[2]) {
  if (radius < 0.0f) return 0;
  float m = dot(*dir, *axis);
  r3dV w = sub(*base, *start);
  float o = dot(*axis, w);
  float x1 = 0.0f, x2 = 0.0f;
  // The squared distance from the axis is the squared distance from base less the squared height.
  // Setting it to radius squared gives this equation; its leading term vanishes when the ray runs
  // parallel to the axis.
  int n = r3dSolveQuadratic(m * m - 1.0f, 2.0f * dot(*dir, w) - 2.0f * m * o, o * o - len2(w) + radius * radius,
                            &x1, &x2);
  if (params) {
    params[0] = x1;
    params[1] = x2;
  }
  if (heights) {
    heights[0] = m * x1 - o;
    heights[1] = m * x2 - o;
  }
  return n;
}

// Shrinks the sphere to its centre and grows the edge by radius instead, so the sweep becomes a
// ray against a cylinder with a sphere at each end. dir must be a unit vector, as both root
// functions require, and param is then a distance.
int r3dSweepSphereEdge(const r3dV* centre, const r3dV* dir, float maxParam, const r3dV* e0, const r3dV* e1,
                       float radius, float* param) {
  float best = FAR_DIST;
  bool hit = false;
  r3dV e = sub(*e1, *e0);
  float l = len(e);
  if (l >= EPS) {
    r3dV axis = mul(e, 1.0f / l);
    float t[2], h[2];
    int n = r3dRayCylinderRoots(centre, dir, e0, &axis, radius, t, h);
    for (int i = 0; i < n && i < 2; ++i) {
      // Only heights strictly between the ends belong to the side of the cylinder. The small
      // negative allowance keeps a sphere that already touches the edge.
      if (t[i] >= -0.0001f && t[i] <= maxParam && h[i] > 0.0f && h[i] < l) {
        hit = true;
        if (t[i] < best) best = t[i];
      }
    }
    if (hit) {
      if (param) *param = best;
      return 1;
    }
  }
  const r3dV* ends[2] = {e0, e1};
  for (const r3dV* p : ends) {
    float t[2];
    int n = r3dRaySphereRoots(p, centre, dir, radius, t);
    for (int i = 0; i < n && i < 2; ++i) {
      if (t[i] >= 0.0f && t[i] <= maxParam) {
        hit = true;
        if (t[i] < best) best = t[i];
      }
    }
  }
  if (!hit) return 0;
  if (param) *param = best;
  return 1;
}

int r3dSweepSpherePoly(const r3dV* centre, const r3dV* dir, const r3dPOLY* poly, const r3dV* normal, float radius,
                       float* param) {
  if (!_polyOk(poly)) return 0;
  r3dV n;
  if (normal) n = *normal;
  else r3dPolyNormal(poly, &n);
  float a = dot(n, *dir);
  // Motion along the plane or away from its front never counts as a hit, and this also keeps a far
  // enough from zero for the divisions below.
  if (a > -EPS) return 0;
  float b = dot(sub(*centre, poly->v[0]), n);
  if (b > radius) return 0;
  // The parameter at which the sphere just touches the plane. With b at most radius and a negative
  // it is zero or less, a step back along dir: radius 1, b = 0.4 and a = -1 give -0.6, which puts
  // the centre at height 1.
  float t = (radius - b) / a;
  if (param) *param = t;
  // How far the centre travels from touching the plane to lying in it, used as the range of the
  // edge sweeps.
  float m = std::fabs(radius / a);
  r3dV x = add(*centre, mul(*dir, t));
  r3dV down = neg(n);
  r3dV proj;
  // If the foot of the centre lies within the outline, the face itself is touched first and t
  // stands as it is.
  if (!r3dIntersectRayPlanePN(&x, &down, &poly->v[0], &n, &proj, nullptr) || r3dPolyHasPoint(poly, &proj, EPS))
    return 1;
  float best = 0.0f;
  bool touched = false;
  int32_t cnt = poly->count;
  for (int32_t i = 0; i < cnt; ++i) {
    float pe;
    if (r3dSweepSphereEdge(&x, dir, m, &poly->v[i], &poly->v[(i + 1) % cnt], radius, &pe)) {
      if (!touched || pe < best) best = pe;
      touched = true;
    }
  }
  // Edge parameters count from the touching position x, while param counts from centre, so the two
  // are added: -0.6 and 0.25 give -0.35.
  if (touched && param) *param += best;
  return 1;
}
