// Enclosing volumes ('EVOL'): type changes through the enclosing box, point
// tests and growing.
#include <algorithm>
#include <cmath>

#include "math/geometry/r3dgeo.h"
#include "modeldb/proc/proc_local.h"

// ---- Internal functions ---------------------------------------------------------

namespace {

constexpr float kDegenerate = 1e-6f;  // extents and sizes below it count as none
// Slack for points on the surface: a sphere of radius 2 takes points up to a distance of 2.001.
constexpr float kSphereTolerance = 0.001f;

modVOLUME* _volume(modOBJECT* node) {
  return _modpIs(node, MOD_VOLUME) ? reinterpret_cast<modVOLUME*>(node) : nullptr;
}

const modVOLUME* _volume(const modOBJECT* node) {
  return _modpIs(node, MOD_VOLUME) ? reinterpret_cast<const modVOLUME*>(node) : nullptr;
}

void _boxAdd(BBOX& b, float x, float y, float z) {
  b.minx = std::min(b.minx, x), b.maxx = std::max(b.maxx, x);
  b.miny = std::min(b.miny, y), b.maxy = std::max(b.maxy, y);
  b.minz = std::min(b.minz, z), b.maxz = std::max(b.maxz, z);
}

// A box of no extent to start from, so that _boxAdd widens it around real points and doesn't pull
// in the origin.
BBOX _point(float x, float y, float z) { return BBOX{x, y, z, x, y, z}; }

// The box enclosing a volume's shape; a volume without a known shape gives
// the default unit box.
BBOX _enclosingBox(const modVOLUME& v) {
  switch (v.type) {
    case MOD_VOL_BOX: return v.box;
    case MOD_VOL_CYLINDER: {
      const BCYL& c = v.cyl;
      // The centre is the middle of the base, not of the body: centre (0, 0, 0), radius 1 and
      // height 2 give (-1, 0, -1) to (1, 2, 1).
      return BBOX{c.centre.x - c.radius, c.centre.y,           c.centre.z - c.radius, c.centre.x + c.radius,
                  c.centre.y + c.height, c.centre.z + c.radius};
    }
    case MOD_VOL_SPHERE: {
      const BSPHERE& s = v.sphere;
      return BBOX{s.centre.x - s.radius, s.centre.y - s.radius, s.centre.z - s.radius,
                  s.centre.x + s.radius, s.centre.y + s.radius, s.centre.z + s.radius};
    }
    case MOD_VOL_PRISM: {
      const BPRIZM& p = v.prism;
      // The clamp keeps the index within the four corners whatever the count says; a corner's y
      // holds the Z coordinate.
      const int32_t n = std::clamp(p.count, 0, 4);
      BBOX b = _point(n ? p.c[0].x : 0.0f, p.ymin, n ? p.c[0].y : 0.0f);
      for (int32_t i = 1; i < n; ++i) _boxAdd(b, p.c[i].x, p.ymin, p.c[i].y);
      _boxAdd(b, b.minx, p.ymax, b.minz);
      return b;
    }
    case MOD_VOL_OBOX: {
      r3dV corners[8];
      r3dOBoxCorners(&v.obox, corners);
      BBOX b = _point(corners[0].x, corners[0].y, corners[0].z);
      for (const r3dV& c : corners) _boxAdd(b, c.x, c.y, c.z);
      return b;
    }
    default: return BBOX{0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
  }
}

// The corners run round the outline, which puts c[0] opposite c[2] and c[1] opposite c[3].
// Normalizing is skipped when the box is a mere point; if it is flat in one or two directions, it
// is still done.
BPRIZM _prismOfBox(const BBOX& b) {
  BPRIZM p{};
  p.count = 4;
  p.c[0] = {b.minx, b.minz};
  p.c[1] = {b.minx, b.maxz};
  p.c[2] = {b.maxx, b.maxz};
  p.c[3] = {b.maxx, b.minz};
  p.ymin = b.miny;
  p.ymax = b.maxy;
  const bool flat =
      b.maxx - b.minx < kDegenerate && b.maxy - b.miny < kDegenerate && b.maxz - b.minz < kDegenerate;
  if (!flat) r3dBPrizmNormalize(&p);
  return p;
}

// Moves both ends outward by amount, or inward if it is negative. From (0, 0) and (3, 4) with
// amount 5, the length is 5 and the ends become (-3, -4) and (6, 8).
void _growPrismDiagonal(r2dV& a, r2dV& b, float amount) {
  const float dx = b.x - a.x, dz = b.y - a.y;
  const float len = std::sqrt(dx * dx + dz * dz);
  if (len < kDegenerate) return;  // no direction to move along
  const float ux = dx / len * amount, uz = dz / len * amount;
  a.x -= ux, a.y -= uz;
  b.x += ux, b.y += uz;
}

}  // namespace

// ---- Public functions ---------------------------------------------------------------

int modpVolChangeType(modOBJECT* node, int32_t type) {
  modVOLUME* v = _volume(node);
  if (!v || type < MOD_VOL_NONE || type > MOD_VOL_SPHERE) return 0;
  // Must come before the conversion, which is not exact: a cylinder of radius 1 sent through its
  // box would return with radius 1.414.
  if (v->type == type) return 1;
  // The shape values stay behind, but a later change from MOD_VOL_NONE starts from the defaults
  // below and doesn't bring them back.
  if (type == MOD_VOL_NONE) {
    v->type = type;
    return 1;
  }
  if (v->type == MOD_VOL_NONE) {
    switch (type) {
      case MOD_VOL_CYLINDER: v->cyl = BCYL{{0.0f, 0.0f, 0.0f}, 1.0f, 1.0f}; break;
      case MOD_VOL_SPHERE: v->sphere = BSPHERE{{0.0f, 0.0f, 0.0f}, 1.0f}; break;
      default: {
        const BBOX unit{0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
        if (type == MOD_VOL_BOX) v->box = unit;
        else v->prism = _prismOfBox(unit);
      }
    }
    v->type = type;
    return 1;
  }
  const BBOX b = _enclosingBox(*v);
  const float cx = (b.minx + b.maxx) * 0.5f, cy = (b.miny + b.maxy) * 0.5f, cz = (b.minz + b.maxz) * 0.5f;
  const float ex = b.maxx - b.minx, ey = b.maxy - b.miny, ez = b.maxz - b.minz;
  switch (type) {
    case MOD_VOL_BOX: v->box = b; break;
    case MOD_VOL_PRISM: v->prism = _prismOfBox(b); break;
    // Half the base diagonal, so the box corners are enclosed: a 6 by 8 base gives radius 5. The
    // centre sits at b.miny because it marks the base.
    case MOD_VOL_CYLINDER: v->cyl = BCYL{{cx, b.miny, cz}, 0.5f * std::sqrt(ex * ex + ez * ez), ey}; break;
    default: v->sphere = BSPHERE{{cx, cy, cz}, 0.5f * std::sqrt(ex * ex + ey * ey + ez * ez)}; break;
  }
  v->type = type;
  return 1;
}

int modpVolIsBelongPoint(const modOBJECT* node, const r3dV* point) {
  const modVOLUME* v = _volume(node);
  if (!v || !point) return 0;
  switch (v->type) {
    case MOD_VOL_BOX: return r3dBBoxHasPoint(point, &v->box) ? 1 : 0;
    case MOD_VOL_PRISM: return r3dBPrizmHasPoint(point, &v->prism) ? 1 : 0;
    case MOD_VOL_SPHERE: {
      r3dV d;
      r3dVSub(point, &v->sphere.centre, &d);
      return r3dVLength(&d) <= v->sphere.radius + kSphereTolerance ? 1 : 0;
    }
    case MOD_VOL_OBOX: return r3dOBoxHasPoint(point, &v->obox) ? 1 : 0;
    default: return 0;  // cylinders are never tested
  }
}

int modpVolCenter(modOBJECT* destination, const modOBJECT* source, float amount, int* valid) {
  modVOLUME* dst = _volume(destination);
  const modVOLUME* src = _volume(source);
  if (!dst || !src) return 0;
  // Work goes on in a copy, so destination and source may be the same node, and a type refused
  // below leaves the destination untouched.
  modVOLUME v = *src;
  int ok = 1;
  if (v.margin > -1.0f) {
    v.margin += amount;
    if (v.margin < kDegenerate) ok = 0;
  }
  switch (v.type) {
    case MOD_VOL_BOX: {
      BBOX& b = v.box;
      // Both sides move, so an extent changes by twice the amount: 0 to 1 with -0.6 becomes 0.6 to
      // 0.4 and is reported as invalid.
      b.minx -= amount, b.miny -= amount, b.minz -= amount;
      b.maxx += amount, b.maxy += amount, b.maxz += amount;
      if (b.minx > b.maxx || b.miny > b.maxy || b.minz > b.maxz) ok = 0;
      break;
    }
    case MOD_VOL_PRISM: {
      BPRIZM& p = v.prism;
      // Half the amount at either end, so the height changes by the amount once, while the corners
      // move by it in full.
      p.ymin -= amount * 0.5f;
      p.ymax += amount * 0.5f;
      if (p.ymin > p.ymax) ok = 0;
      if (p.count > 2) _growPrismDiagonal(p.c[0], p.c[2], amount);
      if (p.count > 3) _growPrismDiagonal(p.c[1], p.c[3], amount);
      if (!r3dBPrizmIsValid(&p)) ok = 0;
      break;
    }
    case MOD_VOL_CYLINDER: {
      BCYL& c = v.cyl;
      c.radius += amount;
      if (c.radius < kDegenerate) ok = 0;
      if (c.height + 2.0f * amount < kDegenerate) ok = 0;
      c.centre.y -= amount * 0.5f;
      c.height += amount * 0.5f;
      break;
    }
    case MOD_VOL_SPHERE:
      v.sphere.radius += amount;
      if (v.sphere.radius < kDegenerate) ok = 0;
      break;
    default: return 0;
  }
  dst->type = v.type;
  switch (v.type) {
    case MOD_VOL_BOX: dst->box = v.box; break;
    case MOD_VOL_PRISM: dst->prism = v.prism; break;
    case MOD_VOL_CYLINDER: dst->cyl = v.cyl; break;
    default: dst->sphere = v.sphere; break;
  }
  dst->margin = v.margin;
  // The shape has been written even when ok is 0: the return value says that it was written, valid
  // whether it passed the checks.
  if (valid) *valid = ok;
  return 1;
}
