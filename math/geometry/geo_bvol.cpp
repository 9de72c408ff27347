// Bounding volumes: axis-aligned boxes, vertical prisms over a four-corner
// base, spheres, vertical cylinders, oriented boxes and the tagged volume
// descriptor; their faces, point tests, growth, segment and ray queries.
// Builds on the polygon tests and nearest-point functions of this module.
#include <cfloat>
#include <cstring>

#include "math/geometry/geo_local.h"

using namespace geo;

// ---- Internal functions ----------------------------------------------------

namespace {

// Slack on each side of a box in the point test, also passed to the polygon test when a ray meets
// a prism face.
constexpr float BOX_TOL = 0.0001f;

// The order of the corners is the winding of the face. Prism normals are computed from it, so
// swapping corners here or in a caller can turn a normal round.
void _quad(r3dPOLY* p, const r3dV& a, const r3dV& b, const r3dV& c, const r3dV& d) {
  p->count = 4;
  p->v[0] = a;
  p->v[1] = b;
  p->v[2] = c;
  p->v[3] = d;
}

// Guards loops that index the corner array by count. Zero passes, so a caller must cope with an
// empty base.
bool _prismCountOk(const BPRIZM* p) { return p->count >= 0 && p->count <= R3D_POLY_MAX; }

// The base corners 0..3 as a 2D polygon of (x, z).
r2dPOLY _base4(const BPRIZM* p) {
  r2dPOLY b{};
  b.count = 4;
  // The 2D y of a base corner is the world z. The prism's count isn't read: four corners are taken
  // for granted.
  for (int i = 0; i < 4; ++i) b.v[i] = p->c[i];
  return b;
}

float _len2d(const r2dV& a, const r2dV& b) {
  float dx = b.x - a.x, dy = b.y - a.y;
  return std::sqrt(dx * dx + dy * dy);
}

// Nearest surface point of a closed volume given by its faces.
int _nearestOnFaces(const r3dV* p, const r3dPOLY* faces, const r3dV* normals, r3dV* nearest, float* dist,
                    int32_t* face) {
  // The best distance so far goes into each call as its limit. The loop overwrites the result
  // without comparing, so it relies on the call to succeed only for a nearer point.
  float best = FAR_DIST;
  for (int32_t i = 0; i < 6; ++i) {
    r3dV q;
    float d;
    if (r3dPointPolyNear(p, &faces[i], &normals[i], 0, &q, &d, best)) {
      best = d;
      if (nearest) *nearest = q;
      if (face) *face = i;
    }
  }
  if (dist) *dist = best;
  return 1;
}

int _vsegOnFaces(const r3dV* p, float height, const r3dPOLY* faces, const r3dV* normals, r3dV* contact,
                 float* dist, int32_t* face) {
  // Works like _nearestOnFaces, but reports whether a face was found. On a 0 the distance is still
  // written, as FAR_DIST, while contact and face keep their old values.
  float best = FAR_DIST;
  bool found = false;
  for (int32_t i = 0; i < 6; ++i) {
    r3dV onSeg, onPoly;
    float d;
    if (r3dVSegPolyNear(p, height, &faces[i], &normals[i], &onSeg, &onPoly, &d, best)) {
      found = true;
      best = d;
      if (contact) *contact = onPoly;
      if (face) *face = i;
    }
  }
  if (dist) *dist = best;
  return found ? 1 : 0;
}

// Unlike a box, which has a fixed table of normals, a prism can be turned about Y, so its normals
// are worked out from the faces for each query.
void _prismFaces(const BPRIZM* prism, r3dPOLY* faces, r3dV* normals) {
  r3dBPrizmFaces(prism, faces);
  for (int i = 0; i < 6; ++i) r3dPolyNormal(&faces[i], &normals[i]);
}

// A query point inside the volume answers itself at distance 0.
int _inside(const r3dV* p, r3dV* point, float* dist) {
  // The 2 sets an inside point apart from a surface result (1) and a miss (0). Callers that return
  // this leave their face output unwritten.
  if (point) *point = *p;
  if (dist) *dist = 0.0f;
  return 2;
}

}  // namespace

// ---- Box -------------------------------------------------------------------

BBOX* r3dBBoxEmpty(BBOX* box) {
  // The bounds start inside out, so the first point added replaces both the minimum and the
  // maximum on each axis.
  box->minx = box->miny = box->minz = FLT_MAX;
  box->maxx = box->maxy = box->maxz = -FLT_MAX;
  return box;
}

void r3dBBoxFromPoints(const r3dV* a, const r3dV* b, BBOX* box) {
  box->minx = std::fmin(a->x, b->x);
  box->miny = std::fmin(a->y, b->y);
  box->minz = std::fmin(a->z, b->z);
  box->maxx = std::fmax(a->x, b->x);
  box->maxy = std::fmax(a->y, b->y);
  box->maxz = std::fmax(a->z, b->z);
}

void r3dBBoxAddPoint(BBOX* box, const r3dV* p) {
  // Minimum and maximum are tested separately, without else, because the first point put into an
  // empty box has to set both. A NaN coordinate fails both tests and leaves that axis alone.
  if (p->x < box->minx) box->minx = p->x;
  if (p->y < box->miny) box->miny = p->y;
  if (p->z < box->minz) box->minz = p->z;
  if (p->x > box->maxx) box->maxx = p->x;
  if (p->y > box->maxy) box->maxy = p->y;
  if (p->z > box->maxz) box->maxz = p->z;
}

// Positive margins grow the box by twice the margin on each axis. A negative one shrinks it and
// can push a minimum past its maximum, which isn't checked here.
void r3dBBoxInflate(BBOX* box, float margin) {
  box->minx -= margin;
  box->miny -= margin;
  box->minz -= margin;
  box->maxx += margin;
  box->maxy += margin;
  box->maxz += margin;
}

void r3dBBoxFitXZ(const r3dV* points, int32_t n, BBOX* box) {
  // With no points the box keeps its old contents. The y bounds are left alone in either case, so
  // the caller has to set them.
  if (!points || n < 1) return;
  box->minx = box->maxx = points[0].x;
  box->minz = box->maxz = points[0].z;
  for (int32_t i = 1; i < n; ++i) {
    box->minx = std::fmin(box->minx, points[i].x);
    box->maxx = std::fmax(box->maxx, points[i].x);
    box->minz = std::fmin(box->minz, points[i].z);
    box->maxz = std::fmax(box->maxz, points[i].z);
  }
}

int r3dBBoxHasPoint(const r3dV* p, const BBOX* box) {
  return box->minx - BOX_TOL <= p->x && p->x <= box->maxx + BOX_TOL && box->miny - BOX_TOL <= p->y &&
         p->y <= box->maxy + BOX_TOL && box->minz - BOX_TOL <= p->z && p->z <= box->maxz + BOX_TOL;
}

int r3dBBoxOverlap(const BBOX* a, const BBOX* b) {
  // Reads the box as six floats in a row, minima first, so that k and k + 3 are the two bounds of
  // one axis. Reordering the fields of BBOX would break this.
  const float* fa = &a->minx;
  const float* fb = &b->minx;
  for (int k = 0; k < 3; ++k) {
    // Doubles keep the sums from overflowing for an empty box with its FLT_MAX bounds; its half
    // size comes out negative, so it overlaps no ordinary box.
    double ha = (static_cast<double>(fa[k + 3]) - fa[k]) / 2, hb = (static_cast<double>(fb[k + 3]) - fb[k]) / 2;
    double ca = (static_cast<double>(fa[k + 3]) + fa[k]) / 2, cb = (static_cast<double>(fb[k + 3]) + fb[k]) / 2;
    // Boxes that merely touch don't overlap: for 0..2 and 2..4 the half sizes add up to 2 and the
    // centres are 2 apart. The negated form also makes a NaN answer 0.
    if (!(ha + hb > std::fabs(ca - cb))) return 0;
  }
  return 1;
}

// Corners 0 to 3 go round the minz side and 4 to 7 round the maxz side. Prism corners are numbered
// differently: there the first four are the bottom.
void r3dBBoxCorners(const BBOX* b, r3dV c[8]) {
  c[0] = V(b->minx, b->miny, b->minz);
  c[1] = V(b->maxx, b->miny, b->minz);
  c[2] = V(b->maxx, b->maxy, b->minz);
  c[3] = V(b->minx, b->maxy, b->minz);
  c[4] = V(b->minx, b->miny, b->maxz);
  c[5] = V(b->maxx, b->miny, b->maxz);
  c[6] = V(b->maxx, b->maxy, b->maxz);
  c[7] = V(b->minx, b->maxy, b->maxz);
}

// Faces 0 to 5 lie at minz, maxx, maxz, minx, miny and maxy, each wound so that its right-hand
// normal points outwards. The numbering must match r3dBoxFaceNormals, which the queries index with
// the same face number.
void r3dBBoxGetFace(const BBOX* b, int32_t face, r3dPOLY* p) {
  float x0 = b->minx, y0 = b->miny, z0 = b->minz, x1 = b->maxx, y1 = b->maxy, z1 = b->maxz;
  switch (face) {
    case 0: _quad(p, V(x0, y0, z0), V(x0, y1, z0), V(x1, y1, z0), V(x1, y0, z0)); break;
    case 1: _quad(p, V(x1, y0, z0), V(x1, y1, z0), V(x1, y1, z1), V(x1, y0, z1)); break;
    case 2: _quad(p, V(x0, y0, z1), V(x1, y0, z1), V(x1, y1, z1), V(x0, y1, z1)); break;
    case 3: _quad(p, V(x0, y0, z0), V(x0, y0, z1), V(x0, y1, z1), V(x0, y1, z0)); break;
    case 4: _quad(p, V(x1, y0, z0), V(x1, y0, z1), V(x0, y0, z1), V(x0, y0, z0)); break;
    case 5: _quad(p, V(x0, y1, z0), V(x0, y1, z1), V(x1, y1, z1), V(x1, y1, z0)); break;
    default: p->count = 4; break;
  }
}

void r3dBBoxFaces(const BBOX* box, r3dPOLY polys[6]) {
  for (int32_t i = 0; i < 6; ++i) r3dBBoxGetFace(box, i, &polys[i]);
}

void r3dBBoxFacePoint(const BBOX* b, int32_t face, r3dV* p) {
  // One corner serves three faces: the minimum corner lies on the planes of 0, 3 and 4, the
  // maximum corner on those of 1, 2 and 5. Another face number leaves the point unwritten.
  if (face == 0 || face == 3 || face == 4) *p = V(b->minx, b->miny, b->minz);
  else if (face == 1 || face == 2 || face == 5) *p = V(b->maxx, b->maxy, b->maxz);
}

int r3dBBoxFaceHasPoint(const BBOX* b, int32_t face, const r3dV* p) {
  // Tests just the two axes along the face. The point is taken to lie on the face's plane already,
  // so its third coordinate isn't looked at.
  auto in = [](float v, float lo, float hi) { return lo - EPS < v && v < hi + EPS; };
  switch (face) {
    case 1:
    case 3: return in(p->y, b->miny, b->maxy) && in(p->z, b->minz, b->maxz);
    case 4:
    case 5: return in(p->x, b->minx, b->maxx) && in(p->z, b->minz, b->maxz);
    case 0:
    case 2: return in(p->x, b->minx, b->maxx) && in(p->y, b->miny, b->maxy);
    default: return 0;
  }
}

// Bits 1, 2 and 4 mean below the minimum in x, y and z; 8, 16 and 32 mean above the maximum. Zero
// is inside or on the border. Two points that share a bit lie beyond the same plane, so the
// segment between them misses the box. r3dBBoxClipSeg relies on this bit order.
int r3dBBoxOutcode(const r3dV* p, const r3dV* mn, const r3dV* mx) {
  int c = 0;
  if (p->x < mn->x) c |= 1;
  if (p->y < mn->y) c |= 2;
  if (p->z < mn->z) c |= 4;
  if (p->x > mx->x) c |= 8;
  if (p->y > mx->y) c |= 16;
  if (p->z > mx->z) c |= 32;
  return c;
}

void r3dBBoxDelta(const r3dV* p, const BBOX* b, float out[6]) {
  out[0] = b->minx - p->x;
  out[1] = b->miny - p->y;
  out[2] = b->minz - p->z;
  out[3] = b->maxx - p->x;
  out[4] = b->maxy - p->y;
  out[5] = b->maxz - p->z;
}

// ---- Prism -------------------------------------------------------------------

int r3dBPrizmIsValid(const BPRIZM* p) {
  r2dPOLY base = _base4(p);
  if (!r2dPolyIsConvexCCW(&base)) return 0;
  if (p->ymax - EPS < p->ymin) return 0;
  const r2dV* c = p->c;
  // Opposite sides must agree in length to within 0.005. With the right angles tested below, this
  // accepts only bases that are rectangles within the tolerances.
  if (std::fabs(_len2d(c[0], c[1]) - _len2d(c[2], c[3])) >= 0.005f) return 0;
  if (std::fabs(_len2d(c[1], c[2]) - _len2d(c[3], c[0])) >= 0.005f) return 0;
  r2dV e[4];
  for (int i = 0; i < 4; ++i) {
    float dx = c[(i + 1) % 4].x - c[i].x, dz = c[(i + 1) % 4].y - c[i].y;
    float l2 = dx * dx + dz * dz;
    // A side that already has unit length skips the root and the division; others are scaled, and
    // a side shorter than EPS is refused before it is divided by.
    if (std::fabs(l2 - 1.0f) >= EPS) {
      float l = std::sqrt(l2);
      if (l < EPS) return 0;
      dx /= l;
      dz /= l;
    }
    e[i] = V2(dx, dz);
  }
  for (int i = 0; i < 4; ++i) {
    const r2dV& a = e[i];
    const r2dV& b = e[(i + 1) % 4];
    // The dot product of two unit sides is the cosine of their angle, so 0.01 allows a corner to
    // be about 0.57 degrees off a right angle.
    if (std::fabs(a.x * b.x + a.y * b.y) >= 0.01f) return 0;
  }
  return 1;
}

void r3dBPrizmNormalize(BPRIZM* p) {
  r2dPOLY base = _base4(p);
  r2dPolyMakeCCW(&base);
  for (int i = 0; i < 4; ++i) p->c[i] = base.v[i];
  if (p->ymin > p->ymax) std::swap(p->ymin, p->ymax);
  // The swap has to come first, or an upside-down prism would be taken for a flat one. A flat
  // prism gains EPS at both ends, as r3dBPrizmIsValid refuses heights below EPS.
  if (p->ymax - p->ymin < EPS) {
    p->ymin -= EPS;
    p->ymax += EPS;
  }
}

// Grows along the prism's own axes, not the world's: x runs from corner 0 to 1, z from corner 0 to
// 3. Positive amounts push a side outwards at either end, negative ones pull it in.
int r3dBPrizmGrow(BPRIZM* p, const r3dV* growMax, const r3dV* growMin) {
  r2dV* c = p->c;
  float ux = c[1].x - c[0].x, uz = c[1].y - c[0].y;
  float wx = c[3].x - c[0].x, wz = c[3].y - c[0].y;
  float lu = std::sqrt(ux * ux + uz * uz), lw = std::sqrt(wx * wx + wz * wz);
  // A base shrunk to a point or a line has lost one or both directions. A point takes the world
  // axes; a line gets the missing axis as the perpendicular of the other, with the same
  // handedness.
  if (lu < 1e-5f && lw < 1e-5f) {
    ux = 1, uz = 0, wx = 0, wz = 1;
  } else if (lu < 0.0001f) {
    ux = wz, uz = -wx;
  } else if (lw < 0.0001f) {
    wx = -uz, wz = ux;
  }
  // The axes are measured again because a replaced one has a new length. The original lengths lu
  // and lw are kept for the tests at the end.
  float nu = std::sqrt(ux * ux + uz * uz), nw = std::sqrt(wx * wx + wz * wz);
  if (nu > 0) ux /= nu, uz /= nu;
  if (nw > 0) wx /= nw, wz /= nw;
  auto move = [](r2dV& q, float dx, float dz, float s) {
    q.x += dx * s;
    q.y += dz * s;
  };
  move(c[0], ux, uz, -growMin->x);
  move(c[3], ux, uz, -growMin->x);
  move(c[1], ux, uz, growMax->x);
  move(c[2], ux, uz, growMax->x);
  move(c[0], wx, wz, -growMin->z);
  move(c[1], wx, wz, -growMin->z);
  move(c[2], wx, wz, growMax->z);
  move(c[3], wx, wz, growMax->z);
  p->ymin -= growMin->y;
  p->ymax += growMax->y;
  // These tests run after the corners have moved, so a 0 still leaves the prism changed. A side of
  // length 2 pulled in by 1.5 at both ends gives 3 > 2: its ends have crossed.
  if (p->ymax - EPS < p->ymin) return 0;
  if (-(growMax->x + growMin->x) > lu) return 0;
  if (-(growMax->z + growMin->z) > lw) return 0;
  return 1;
}

// The same amounts go on both ends, so the prism grows by 2x, 2y and 2z in all.
int r3dBPrizmInflate(BPRIZM* p, float x, float y, float z) {
  r3dV g = V(x, y, z);
  return r3dBPrizmGrow(p, &g, &g);
}

int r3dBPrizmHasPoint(const r3dV* p, const BPRIZM* prism) {
  // The upper limit keeps the copy below within the polygon's array. Here the base may have any
  // corner count from 3 up, whereas the corner, face and centre functions take the first four.
  if (prism->count < 3 || prism->count > R3D_POLY_MAX) return 0;
  if (!(prism->ymin - 0.001f <= p->y && p->y <= prism->ymax + 0.001f)) return 0;
  r2dPOLY base;
  base.count = prism->count;
  for (int32_t i = 0; i < prism->count; ++i) base.v[i] = prism->c[i];
  r2dV q = V2(p->x, p->z);
  return r2dPolyHasPoint(&base, &q, 0.2f);
}

void r3dBPrizmCorners(const BPRIZM* p, r3dV c[8]) {
  for (int i = 0; i < 4; ++i) {
    c[i] = V(p->c[i].x, p->ymin, p->c[i].y);
    c[i + 4] = V(p->c[i].x, p->ymax, p->c[i].y);
  }
}

void r3dBPrizmFaces(const BPRIZM* p, r3dPOLY polys[6]) {
  r3dV c[8];
  r3dBPrizmCorners(p, c);
  // Faces 0 to 3 are the sides on corners 3-0, 2-3, 1-2 and 0-1, 4 is the bottom and 5 the top.
  // They wind outwards only when the base runs counter-clockwise in (x, z), which
  // r3dBPrizmNormalize sets up.
  const r3dV *B = c, *T = c + 4;
  _quad(&polys[0], B[3], T[3], T[0], B[0]);
  _quad(&polys[1], B[2], T[2], T[3], B[3]);
  _quad(&polys[2], T[1], T[2], B[2], B[1]);
  _quad(&polys[3], T[0], T[1], B[1], B[0]);
  _quad(&polys[4], B[0], B[1], B[2], B[3]);
  _quad(&polys[5], T[3], T[2], T[1], T[0]);
}

void r3dBPrizmGetFace(const BPRIZM* p, int32_t face, r3dPOLY* poly) {
  if (face < 0 || face > 5) return;
  r3dPOLY all[6];
  r3dBPrizmFaces(p, all);
  *poly = all[face];
}

void r3dBPrizmCenter(const BPRIZM* p, r3dV* c) {
  float x = 0, z = 0;
  for (int i = 0; i < 4; ++i) {
    x += p->c[i].x;
    z += p->c[i].y;
  }
  *c = V(x / 4, (p->ymin + p->ymax) / 2, z / 4);
}

void r3dBPrizmDelta(const r3dV* p, const BPRIZM* prism, float out[10]) {
  for (int i = 0; i < 4; ++i) {
    out[2 * i] = prism->c[i].x - p->x;
    out[2 * i + 1] = prism->c[i].y - p->z;
  }
  out[8] = prism->ymin - p->y;
  out[9] = prism->ymax - p->y;
}

// ---- Sphere, cylinder, oriented box ----------------------------------------

int r3dBSphereTestPoint(const r3dV* p, const BSPHERE* s, r3dV* nearest, float* dist) {
  r3dV d = sub(*p, s->centre);
  float l = len(d);
  // An inside point returns 2 and leaves both outputs unwritten. For a radius of zero or more this
  // also keeps l above zero for the division below.
  if (l <= s->radius) return 2;
  if (dist) *dist = l - s->radius;
  // Scales the offset back to the surface: with radius 2 and a point 5 away, the factor is 0.4 and
  // the distance 3.
  if (nearest) *nearest = add(s->centre, mul(d, s->radius / l));
  return 1;
}

void r3dBSphereDelta(const r3dV* p, const BSPHERE* s, r3dV* out) { *out = sub(s->centre, *p); }

void r3dBCylRimNearest(const r3dV* p, const r3dV* centre, float radius, r3dV* nearest, float* dist) {
  float dx = p->x - centre->x, dz = p->z - centre->z;
  float h = std::sqrt(dx * dx + dz * dz);
  float dy = centre->y - p->y;
  // In the upright plane through the axis and the point, the rim is a single point: with radius 2,
  // h = 5 and dy = 4 the distance is sqrt(9 + 16) = 5. This must come before h is replaced below.
  if (dist) *dist = std::sqrt((h - radius) * (h - radius) + dy * dy);
  if (nearest) {
    // A point on the axis is equally near the whole rim: take the +X side.
    if (h < EPS) dx = 1, dz = 0, h = 1;
    *nearest = V(centre->x + radius * dx / h, centre->y, centre->z + radius * dz / h);
  }
}

// The cylinder's centre is the middle of its bottom, so it spans 0 to height in dy. Outside the
// radius the nearest point is on the wall or a rim, within it on a cap.
int r3dBCylTestPoint(const r3dV* p, const BCYL* cyl, r3dV* nearest, float* dist) {
  float dx = p->x - cyl->centre.x, dz = p->z - cyl->centre.z;
  float h = std::sqrt(dx * dx + dz * dz);
  float dy = p->y - cyl->centre.y;
  if (h > cyl->radius) {
    if (dy >= 0 && dy <= cyl->height) {
      if (dist) *dist = h - cyl->radius;
      if (nearest) *nearest = V(cyl->centre.x + cyl->radius * dx / h, p->y, cyl->centre.z + cyl->radius * dz / h);
      return 1;
    }
    r3dV rim = cyl->centre;
    // The rim starts as the bottom one and is raised when the point is above the top.
    if (dy > cyl->height) rim.y += cyl->height;
    r3dBCylRimNearest(p, &rim, cyl->radius, nearest, dist);
    return 1;
  }
  // As with the sphere, an inside point returns 2 and the outputs keep their old values.
  if (dy >= 0 && dy <= cyl->height) return 2;
  if (dy > cyl->height) {
    if (dist) *dist = dy - cyl->height;
    if (nearest) *nearest = V(p->x, cyl->centre.y + cyl->height, p->z);
    return 1;
  }
  if (dist) *dist = -dy;
  if (nearest) *nearest = V(p->x, cyl->centre.y, p->z);
  return 1;
}

void r3dOBoxTransform(const r3dM* m, const r3dOBOX* b, r3dOBOX* out) {
  // Built in a local so that out may be the same box as b. The origin is transformed as a point
  // and the three edges as directions.
  r3dOBOX r;
  r.origin = xformPoint(b->origin, *m);
  r.e1 = xformDir(b->e1, *m);
  r.e2 = xformDir(b->e2, *m);
  r.e3 = xformDir(b->e3, *m);
  *out = r;
}

// ---- Descriptor ----------------------------------------------------------------

void r3dBVolGetBBox(const r3dBVOL* v, BBOX* box) {
  switch (v->type) {
    case R3D_BVOL_BOX: *box = v->box; break;
    case R3D_BVOL_PRISM: {
      const BPRIZM& p = v->prism;
      // A count out of range leaves the box as it was, as does an unknown type, so callers can't
      // tell from here that nothing was written. A count of zero gives an inside-out box.
      if (!_prismCountOk(&p)) return;
      float x0 = FAR_DIST, z0 = FAR_DIST, x1 = -FAR_DIST, z1 = -FAR_DIST;
      for (int32_t i = 0; i < p.count; ++i) {
        x0 = std::fmin(x0, p.c[i].x);
        x1 = std::fmax(x1, p.c[i].x);
        z0 = std::fmin(z0, p.c[i].y);
        z1 = std::fmax(z1, p.c[i].y);
      }
      box->minx = x0, box->maxx = x1, box->minz = z0, box->maxz = z1;
      box->miny = p.ymin, box->maxy = p.ymax;
      break;
    }
    case R3D_BVOL_CYL: {
      const BCYL& c = v->cyl;
      box->minx = c.centre.x - c.radius, box->maxx = c.centre.x + c.radius;
      box->minz = c.centre.z - c.radius, box->maxz = c.centre.z + c.radius;
      // The cylinder stands on its centre, so unlike the sphere it reaches up from there and not
      // below.
      box->miny = c.centre.y, box->maxy = c.centre.y + c.height;
      break;
    }
    case R3D_BVOL_SPHERE: {
      const BSPHERE& s = v->sphere;
      box->minx = s.centre.x - s.radius, box->maxx = s.centre.x + s.radius;
      box->miny = s.centre.y - s.radius, box->maxy = s.centre.y + s.radius;
      box->minz = s.centre.z - s.radius, box->maxz = s.centre.z + s.radius;
      break;
    }
    default: break;
  }
}

int r3dBVolHasPoint(const r3dV* p, const r3dBVOL* v) {
  if (!p || !v) return 0;
  switch (v->type) {
    case R3D_BVOL_BOX: return r3dBBoxHasPoint(p, &v->box);
    case R3D_BVOL_PRISM: return r3dBPrizmHasPoint(p, &v->prism);
    case R3D_BVOL_CYL: {
      const BCYL& c = v->cyl;
      float dy = p->y - c.centre.y;
      float dx = p->x - c.centre.x, dz = p->z - c.centre.z;
      return EPS <= dy && dy <= c.height + EPS && c.radius * c.radius + 2e-6f > dx * dx + dz * dz;
    }
    case R3D_BVOL_SPHERE: return v->sphere.radius + 0.001f >= len(sub(*p, v->sphere.centre));
    default: return 0;
  }
}

// ---- Rays, segments, nearest points ------------------------------------------

int r3dIntersectSegBBox(const r3dV* start, const r3dV* dir, const BBOX* box, float length, r3dV* hit, float* dist,
                        int32_t* face) {
  // Returns 2 without writing hit, dist or face, whereas the prism version hands back the start
  // point and a distance of 0.
  if (r3dBBoxHasPoint(start, box)) return 2;
  for (int32_t i = 0; i < 6; ++i) {
    const r3dV& n = r3dBoxFaceNormals[i];
    // A ray from outside can enter only through a face turned against it, so the others, and those
    // nearly parallel to it, are passed over.
    if (!(dot(n, *dir) <= -EPS)) continue;
    r3dV pp, q;
    r3dBBoxFacePoint(box, i, &pp);
    if (!r3dIntersectRayPlanePN(start, dir, &pp, &n, &q, nullptr)) continue;
    // Squared lengths put off the root until there is a hit. From (-5, 0, 0) along +X to a box of
    // -1..1, the plane x = -1 is 4 away; with length 3, 16 > 9 ends the test.
    float d2 = len2(sub(q, *start));
    // Entry lies on the farthest front-facing plane: one beyond the length ends the test.
    if (d2 > length * length) return 0;
    if (r3dBBoxFaceHasPoint(box, i, &q)) {
      if (hit) *hit = q;
      if (dist) *dist = std::sqrt(d2);
      if (face) *face = i;
      return 1;
    }
  }
  return 0;
}

int r3dBBoxClipSeg(const r3dV* a, const r3dV* b, const BBOX* box, r3dV* outA, r3dV* outB) {
  // Sorts the bounds, so a box given with its corners swapped still clips correctly.
  r3dV mn = V(std::fmin(box->minx, box->maxx), std::fmin(box->miny, box->maxy), std::fmin(box->minz, box->maxz));
  r3dV mx = V(std::fmax(box->minx, box->maxx), std::fmax(box->miny, box->maxy), std::fmax(box->minz, box->maxz));
  r3dV p[2] = {*a, *b};
  int code[2] = {r3dBBoxOutcode(&p[0], &mn, &mx), r3dBBoxOutcode(&p[1], &mn, &mx)};
  // Moves one end to the plane of its lowest set bit, one plane a call, and works out its code
  // anew. An end beyond two planes may need another pass.
  auto move = [&](int e) {
    r3dV& q = p[e];
    const r3dV& o = p[1 - e];
    static constexpr float r3dV::*axes[3] = {&r3dV::x, &r3dV::y, &r3dV::z};
    for (int bit = 0; bit < 6; ++bit) {
      if (!(code[e] & (1 << bit))) continue;
      float r3dV::*k = axes[bit % 3];
      float plane = bit < 3 ? mn.*k : mx.*k;
      // The divisor isn't zero: the two ends share no bit when this runs, so the other end isn't
      // beyond this plane. For q = -3, o = 1 and a plane at -1, t = 2 / 4 = 0.5.
      float t = (plane - q.*k) / (o.*k - q.*k);
      q = lerp(q, o, t);
      // Puts the coordinate exactly on the plane, since a rounding error from the interpolation
      // could leave the same bit set.
      q.*k = plane;
      break;
    }
    code[e] = r3dBBoxOutcode(&q, &mn, &mx);
  };
  // The outputs carry the ends as clipped so far on every path, a miss too.
  auto done = [&](int result) {
    if (outA) *outA = p[0];
    if (outB) *outB = p[1];
    return result;
  };
  int passes = 0;
  while (code[0] | code[1]) {
    // Bounds the loop should a code fail to clear. Leaving this way ends in the same result 1 as a
    // finished clip.
    if (++passes > 1000) break;
    if (code[0] & code[1]) return done(0);
    for (int e = 0; e < 2; ++e) {
      if (!code[e]) continue;
      move(e);
      // The moved end may now lie beyond a plane that the other end is beyond too, which shows a
      // miss that the first codes didn't. It also keeps the next move from dividing by zero.
      if (code[0] & code[1]) return done(0);
    }
  }
  return done(1);
}

int r3dIntersectSegBPrizm(const r3dV* start, const r3dV* dir, const BPRIZM* prism, r3dV* hit, float* dist,
                          int32_t* face) {
  // There is no length limit here, unlike the box version, so a caller with a segment has to
  // compare the distance itself.
  if (r3dBPrizmHasPoint(start, prism)) return _inside(start, hit, dist);
  r3dPOLY faces[6];
  r3dV normals[6];
  _prismFaces(prism, faces, normals);
  bool found = false;
  float best = 0.0f;
  for (int32_t i = 0; i < 6; ++i) {
    r3dV q;
    if (!r3dIntersectRayPolyN(start, dir, &faces[i], &q, &normals[i])) continue;
    if (!r3dPolyHasPointN(&faces[i], &q, &normals[i], BOX_TOL)) continue;
    float d = len(sub(q, *start));
    // The faces come in a fixed order, not by distance, so all six are tried and the nearest hit
    // is kept.
    if (!found || d < best) {
      found = true;
      best = d;
      if (hit) *hit = q;
      if (face) *face = i;
    }
  }
  if (!found) return 0;
  if (dist) *dist = best;
  return 1;
}

// Takes a point and no direction: the result is the nearest point of the box's surface, or the
// point itself with 2 when it is inside.
int r3dIntersectRayBBox(const r3dV* p, const BBOX* box, r3dV* nearest, float* dist, int32_t* face) {
  if (r3dBBoxHasPoint(p, box)) return _inside(p, nearest, dist);
  r3dPOLY faces[6];
  r3dBBoxFaces(box, faces);
  return _nearestOnFaces(p, faces, r3dBoxFaceNormals, nearest, dist, face);
}

int r3dIntersectRayBPrizm(const r3dV* p, const BPRIZM* prism, r3dV* nearest, float* dist, int32_t* face) {
  if (r3dBPrizmHasPoint(p, prism)) return _inside(p, nearest, dist);
  r3dPOLY faces[6];
  r3dV normals[6];
  _prismFaces(prism, faces, normals);
  return _nearestOnFaces(p, faces, normals, nearest, dist, face);
}

// There is no inside test, so a segment wholly within the box is still measured against the faces.
// The contact is the point on the box, not the one on the segment.
int r3dVSegBBoxNear(const r3dV* p, float height, const BBOX* box, r3dV* contact, float* dist, int32_t* face) {
  r3dPOLY faces[6];
  r3dBBoxFaces(box, faces);
  return _vsegOnFaces(p, height, faces, r3dBoxFaceNormals, contact, dist, face);
}

int r3dVSegBPrizmNear(const r3dV* p, float height, const BPRIZM* prism, r3dV* contact, float* dist,
                      int32_t* face) {
  r3dPOLY faces[6];
  r3dV normals[6];
  _prismFaces(prism, faces, normals);
  return _vsegOnFaces(p, height, faces, normals, contact, dist, face);
}
