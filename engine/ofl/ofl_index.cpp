// The face index of the level's static meshes: each face's bounds with two
// pads, and for a larger mesh a grid over x and z of its bounds.
// The point test (r3dPointPolyNear) accepts a point only within about
// `limit` of the polygon's hull, in a frame made of the first edge and the
// face normal; the point pad covers what that frame, a face bent out of its
// plane and float rounding may add. A face whose frame is not sound (a short
// first edge, a normal that is not unit or not across that edge) has no
// point pad: it is always a candidate.
// The ray test of the sight casts takes a point of the segment whose
// projection along the normal's main axis lies in the polygon's projection
// (or within 1e-6 of it): the segment's box meets the face's bounds on the
// other two axes. Faces with corners that are not finite, or that cannot be
// read, are candidates of every test.
#include "engine/ofl/ofl.h"

#include "engine/ofl/ofl_local.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "engine/obj/obj.h"
#include "math/geometry/r3dgeo.h"
#include "math/r3dvalue.h"

using namespace r3dval;

// ---- types -------------------------------------------------------------------

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// Below this many faces a mesh is scanned; a grid has at most this many cells
// along an axis and about this many cells a face, so that a small sphere
// mostly meets one cell of few faces.
constexpr int32_t kScanFaces = 16;
constexpr int32_t kMaxCells = 64;
constexpr int32_t kCellsPerFace = 4;
// A grid whose cells would list more than this many faces per face (huge or
// unbounded faces in every cell) is not made; the mesh is scanned.
constexpr int64_t kEntriesPerFace = 16;

// The frame of the point test is sound within these.
constexpr float kUnitSlack = 1e-4f;  // |n|^2 - 1 and n . edge direction
constexpr float kEdgeShare = 1e-3f;  // the first edge against the corners' size
// The point test takes an edge point up to sqrt(limit^2 + 1e-4) away.
constexpr float kEdgeSlack = 0.01f;
constexpr float kSizeShare = 1e-4f;     // rounding against the corners' size
constexpr float kExtentShare = 1e-3f;   // frame skew against the face's extent
constexpr float kRayTolerance = 1e-6f;  // of the ray test's projected edges

struct Bounds {
  float lo[3];
  float hi[3];
  float pointPad;  // infinite: always a point candidate
  float rayPad;
  int32_t rayAxis;  // the axis the ray test projects along
};

struct MeshIndex {
  // What the index was made from; a change makes it again.
  const objINSTANCE* mesh = nullptr;
  const r3dV* vertices = nullptr;
  const objFACE* faces = nullptr;
  const r3dV* normals = nullptr;
  int32_t faceCount = -1;
  int32_t vertexCount = -1;
  uint32_t worldVertices = 0;
  r3dM world{};
  bool made = false;
  bool ok = false;
  std::vector<Bounds> bounds;
  // The grid over x and z of the point-padded bounds; no cells: the faces
  // are scanned.
  int32_t countX = 0, countZ = 0;
  float originX = 0, originZ = 0, sizeX = 1, sizeZ = 1;
  float scaleX = 1, scaleZ = 1;    // cells per unit
  std::vector<int32_t> cellFirst;  // countX * countZ + 1
  std::vector<int32_t> cellFaces;
  std::vector<uint32_t> marks;  // per face: the gather that took it last
  uint32_t stamp = 0;
  // The point test's frames of the faces asked for so far: per face its
  // place in `frames`, or -1. Made again with the rest of the mesh's index.
  std::vector<int32_t> frameAt;
  std::vector<r3dPOLYFRAME> frames;
};

}  // namespace

struct oflFACEINDEX {
  objINSTANCE** statics = nullptr;
  int32_t count = 0;
  std::vector<MeshIndex> meshes;
  std::vector<int32_t> scratch;
  oflWALKMEMO walk;
};

// ---- state -------------------------------------------------------------------

namespace {

bool gUseIndex = true;

// ---- internal functions -------------------------------------------------------

void freeIndex(void* index) { delete static_cast<oflFACEINDEX*>(index); }

bool sameSource(const MeshIndex& mi, const objINSTANCE* mesh) {
  return mi.made && mi.mesh == mesh && mi.vertices == mesh->vertices && mi.faces == mesh->faces &&
         mi.normals == mesh->faceNormals && mi.faceCount == mesh->faceCount &&
         mi.vertexCount == mesh->vertexCount && mi.worldVertices == (mesh->flags & OBJ_WORLD_VERTICES) &&
         std::memcmp(&mi.world, &mesh->world, sizeof mi.world) == 0;
}

Bounds unbounded() { return Bounds{{-kInf, -kInf, -kInf}, {kInf, kInf, kInf}, kInf, kInf, 0}; }

// The bounds of one face and its pads, as the exact tests see the face.
Bounds faceBounds(const r3dPOLY& poly, const r3dV& n) {
  Bounds b{{kInf, kInf, kInf}, {-kInf, -kInf, -kInf}, kInf, 0, r3dPolyProjAxis(&n)};
  float size = 0;
  for (int32_t i = 0; i < poly.count; i++) {
    const float c[3] = {poly.v[i].x, poly.v[i].y, poly.v[i].z};
    for (int a = 0; a < 3; a++) {
      b.lo[a] = std::min(b.lo[a], c[a]);
      b.hi[a] = std::max(b.hi[a], c[a]);
      size = std::max(size, std::fabs(c[a]));
    }
  }
  if (!std::isfinite(size)) return unbounded();
  b.rayPad = kRayTolerance + kSizeShare * (1.0f + size);
  if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z)) return b;
  const r3dV e = sub(poly.v[1], poly.v[0]);
  const float el = len(e);
  if (!(el >= kEdgeShare * (1.0f + size))) return b;
  const r3dV x = mul(e, 1.0f / el);
  if (!(std::fabs(len2(n) - 1.0f) <= kUnitSlack) || !(std::fabs(dot(n, x)) <= kUnitSlack)) return b;
  float bend = 0, extent = 0;
  for (int32_t i = 1; i < poly.count; i++) bend = std::max(bend, std::fabs(dot(n, sub(poly.v[i], poly.v[0]))));
  for (int a = 0; a < 3; a++) extent = std::max(extent, b.hi[a] - b.lo[a]);
  if (!std::isfinite(bend) || !std::isfinite(extent)) return b;
  b.pointPad = 2.0f * bend + kEdgeSlack + kSizeShare * (1.0f + size) + kExtentShare * extent;
  return b;
}

// How far past a face's bounds a test still reaches.
float reachOf(const r3dV& p, float limit) {
  const float big = std::max(std::fabs(p.x), std::max(std::fabs(p.y), std::fabs(p.z)));
  return limit + kExtentShare * std::fabs(limit) + kSizeShare * big;
}

bool beyond(const Bounds& b, const r3dV& p, float reach) {
  const float r = b.pointPad + reach;
  return p.x < b.lo[0] - r || p.x > b.hi[0] + r || p.y < b.lo[1] - r || p.y > b.hi[1] + r || p.z < b.lo[2] - r ||
         p.z > b.hi[2] + r;
}

// Whether the ray test cannot take a point of the segment whose box is
// [lo, hi]: the box misses the face on an axis it is projected onto.
bool offSegment(const Bounds& b, const float lo[3], const float hi[3]) {
  for (int a = 0; a < 3; a++)
    if (a != b.rayAxis && (hi[a] < b.lo[a] - b.rayPad || lo[a] > b.hi[a] + b.rayPad)) return true;
  return false;
}

// The segment's box; an axis with an end that is not finite is unbounded.
void segmentBox(const r3dV& a, const r3dV& b, float lo[3], float hi[3]) {
  const float u[3] = {a.x, a.y, a.z}, v[3] = {b.x, b.y, b.z};
  for (int k = 0; k < 3; k++) {
    const bool finite = std::isfinite(u[k]) && std::isfinite(v[k]);
    lo[k] = finite ? std::min(u[k], v[k]) : -kInf;
    hi[k] = finite ? std::max(u[k], v[k]) : kInf;
  }
}

// Clamped cell of v along one axis; never decreases as v grows (a product by
// a positive constant keeps the order), so the cells of a range hold every
// face whose range meets it.
int32_t cellOf(float v, float origin, float scale, int32_t count) {
  const float t = (v - origin) * scale;
  if (!(t >= 0.0f)) return 0;
  if (t >= float(count)) return count - 1;
  return std::min(int32_t(t), count - 1);
}

void makeGrid(MeshIndex& mi) {
  mi.countX = mi.countZ = 0;
  mi.cellFirst.clear();
  mi.cellFaces.clear();
  const int32_t faces = mi.faceCount;
  if (faces < kScanFaces) return;
  // Point-padded extents: infinite for a face that is always a candidate.
  auto lo = [](const Bounds& b, int a) { return b.lo[a] - b.pointPad; };
  auto hi = [](const Bounds& b, int a) { return b.hi[a] + b.pointPad; };
  float x0 = kInf, x1 = -kInf, z0 = kInf, z1 = -kInf;
  for (const Bounds& b : mi.bounds) {
    if (!std::isfinite(lo(b, 0)) || !std::isfinite(hi(b, 0)) || !std::isfinite(lo(b, 2)) ||
        !std::isfinite(hi(b, 2)))
      continue;
    x0 = std::min(x0, lo(b, 0));
    x1 = std::max(x1, hi(b, 0));
    z0 = std::min(z0, lo(b, 2));
    z1 = std::max(z1, hi(b, 2));
  }
  if (!(x0 <= x1) || !(z0 <= z1)) return;  // no bounded face
  const int32_t n = std::clamp(int32_t(std::ceil(std::sqrt(float(faces) * kCellsPerFace))), 1, kMaxCells);
  float sx = (x1 - x0) / float(n), sz = (z1 - z0) / float(n);
  int32_t nx = n, nz = n;
  if (!std::isfinite(1.0f / sx) || !(sx > 0.0f) || !std::isfinite(sx)) nx = 1, sx = 1.0f;
  if (!std::isfinite(1.0f / sz) || !(sz > 0.0f) || !std::isfinite(sz)) nz = 1, sz = 1.0f;
  const float cx = 1.0f / sx, cz = 1.0f / sz;
  auto range = [&](const Bounds& b, int32_t* i0, int32_t* i1, int32_t* k0, int32_t* k1) {
    *i0 = cellOf(lo(b, 0), x0, cx, nx);
    *i1 = cellOf(hi(b, 0), x0, cx, nx);
    *k0 = cellOf(lo(b, 2), z0, cz, nz);
    *k1 = cellOf(hi(b, 2), z0, cz, nz);
  };
  std::vector<int32_t> counts(size_t(nx) * size_t(nz) + 1, 0);
  int64_t total = 0;
  for (const Bounds& b : mi.bounds) {
    int32_t i0, i1, k0, k1;
    range(b, &i0, &i1, &k0, &k1);
    total += int64_t(i1 - i0 + 1) * (k1 - k0 + 1);
    for (int32_t i = i0; i <= i1; i++)
      for (int32_t k = k0; k <= k1; k++) counts[size_t(i) * size_t(nz) + size_t(k)]++;
  }
  if (total > kEntriesPerFace * faces + int64_t(nx) * nz) return;
  mi.cellFirst.assign(counts.size(), 0);
  for (size_t c = 0; c + 1 < counts.size(); c++) mi.cellFirst[c + 1] = mi.cellFirst[c] + counts[c];
  mi.cellFaces.assign(size_t(total), 0);
  std::vector<int32_t> at(mi.cellFirst.begin(), mi.cellFirst.end() - 1);
  // Faces enter their cells in ascending order.
  for (int32_t f = 0; f < faces; f++) {
    int32_t i0, i1, k0, k1;
    range(mi.bounds[size_t(f)], &i0, &i1, &k0, &k1);
    for (int32_t i = i0; i <= i1; i++)
      for (int32_t k = k0; k <= k1; k++) mi.cellFaces[size_t(at[size_t(i) * size_t(nz) + size_t(k)]++)] = f;
  }
  mi.countX = nx;
  mi.countZ = nz;
  mi.originX = x0;
  mi.originZ = z0;
  mi.sizeX = sx;
  mi.sizeZ = sz;
  mi.scaleX = cx;
  mi.scaleZ = cz;
}

// (Re)makes the index of mesh m from its world polygons.
void makeMesh(oflFACEINDEX* ix, scnSCENE* s, int32_t m) {
  MeshIndex& mi = ix->meshes[size_t(m)];
  objINSTANCE* mesh = s->statics[m];
  mi = MeshIndex();
  mi.made = true;
  mi.mesh = mesh;
  mi.vertices = mesh->vertices;
  mi.faces = mesh->faces;
  mi.normals = mesh->faceNormals;
  mi.faceCount = mesh->faceCount;
  mi.vertexCount = mesh->vertexCount;
  mi.worldVertices = mesh->flags & OBJ_WORLD_VERTICES;
  mi.world = mesh->world;
  if (mesh->owner || mesh->faceCount < 0 || !oflPrepareMesh(s, mesh)) return;
  const int32_t faces = mesh->faceCount;
  mi.bounds.resize(size_t(faces));
  for (int32_t f = 0; f < faces; f++) {
    r3dPOLY poly;
    r3dV n;
    mi.bounds[size_t(f)] = oflFacePoly(s, mesh, f, &poly, &n) ? faceBounds(poly, n) : unbounded();
  }
  makeGrid(mi);
  mi.marks.assign(size_t(faces), 0);
  if (ix->scratch.size() < size_t(faces)) ix->scratch.resize(size_t(faces));
  mi.ok = true;
}

}  // namespace

// ---- public functions ---------------------------------------------------------

void oflUseFaceIndex(bool on) { gUseIndex = on; }

bool oflFaceIndexUsed() { return gUseIndex; }

oflFACEINDEX* oflFaceIndex(scnSCENE* s) {
  if (!s || !s->grid) return nullptr;
  scnGRID* g = s->grid;
  auto* ix = g->queryIndexFree == freeIndex ? static_cast<oflFACEINDEX*>(g->queryIndex) : nullptr;
  if (ix && ix->statics == s->statics && ix->count == s->staticCount) return ix;
  if (g->queryIndexFree) g->queryIndexFree(g->queryIndex);
  g->queryIndex = nullptr;
  g->queryIndexFree = nullptr;
  ix = new (std::nothrow) oflFACEINDEX;
  if (!ix) return nullptr;
  try {
    ix->meshes.resize(size_t(s->staticCount > 0 ? s->staticCount : 0));
  } catch (const std::bad_alloc&) {
    delete ix;
    return nullptr;
  }
  ix->statics = s->statics;
  ix->count = s->staticCount;
  g->queryIndex = ix;
  g->queryIndexFree = freeIndex;
  return ix;
}

bool oflIndexMesh(oflFACEINDEX* ix, scnSCENE* s, int32_t m) {
  if (!ix || !s || !s->statics || m < 0 || m >= ix->count || m >= s->staticCount || !s->statics[m]) return false;
  MeshIndex& mi = ix->meshes[size_t(m)];
  if (!sameSource(mi, s->statics[m])) {
    try {
      makeMesh(ix, s, m);
    } catch (const std::bad_alloc&) {
      mi.ok = false;
    }
  }
  return mi.ok;
}

bool oflIndexFarFromPoint(const oflFACEINDEX* ix, int32_t m, int32_t f, const r3dV* p, float limit) {
  const MeshIndex& mi = ix->meshes[size_t(m)];
  if (f < 0 || size_t(f) >= mi.bounds.size()) return false;
  return beyond(mi.bounds[size_t(f)], *p, reachOf(*p, limit));
}

int32_t oflIndexNearPoint(oflFACEINDEX* ix, int32_t m, const r3dV* at, float limit, const int32_t** faces) {
  MeshIndex& mi = ix->meshes[size_t(m)];
  const r3dV& p = *at;
  int32_t* out = ix->scratch.data();
  *faces = out;
  const float reach = reachOf(p, limit);
  int32_t n = 0;
  // A test the grid cannot place (no reach, or not finite) scans the bounds.
  if (mi.countX <= 0 || !std::isfinite(p.x) || !std::isfinite(p.z) || !(reach >= 0.0f) || !std::isfinite(reach)) {
    for (int32_t f = 0; f < mi.faceCount; f++)
      if (!beyond(mi.bounds[size_t(f)], p, reach)) out[n++] = f;
    return n;
  }
  // Wider than the bounds test, so that rounding never loses a cell.
  const float widen = reach * 1.001f + 1e-5f * (std::fabs(p.x) + std::fabs(p.z)) + 1e-6f;
  const int32_t i0 = cellOf(p.x - widen, mi.originX, mi.scaleX, mi.countX);
  const int32_t i1 = cellOf(p.x + widen, mi.originX, mi.scaleX, mi.countX);
  const int32_t k0 = cellOf(p.z - widen, mi.originZ, mi.scaleZ, mi.countZ);
  const int32_t k1 = cellOf(p.z + widen, mi.originZ, mi.scaleZ, mi.countZ);
  if (i0 == i1 && k0 == k1) {
    // One cell: its faces are listed once each, in ascending order.
    const size_t c = size_t(i0) * size_t(mi.countZ) + size_t(k0);
    for (int32_t e = mi.cellFirst[c]; e < mi.cellFirst[c + 1]; e++) {
      const int32_t f = mi.cellFaces[size_t(e)];
      if (!beyond(mi.bounds[size_t(f)], p, reach)) out[n++] = f;
    }
    return n;
  }
  if (++mi.stamp == 0) {
    std::fill(mi.marks.begin(), mi.marks.end(), 0u);
    mi.stamp = 1;
  }
  for (int32_t i = i0; i <= i1; i++)
    for (int32_t k = k0; k <= k1; k++) {
      const size_t c = size_t(i) * size_t(mi.countZ) + size_t(k);
      for (int32_t e = mi.cellFirst[c]; e < mi.cellFirst[c + 1]; e++) {
        const int32_t f = mi.cellFaces[size_t(e)];
        if (mi.marks[size_t(f)] == mi.stamp) continue;
        mi.marks[size_t(f)] = mi.stamp;
        if (!beyond(mi.bounds[size_t(f)], p, reach)) out[n++] = f;
      }
    }
  // The exact tests keep the order of a walk over all faces.
  std::sort(out, out + n);
  return n;
}

bool oflIndexOffSegment(const oflFACEINDEX* ix, int32_t m, int32_t f, const r3dV* a, const r3dV* b) {
  const MeshIndex& mi = ix->meshes[size_t(m)];
  if (f < 0 || size_t(f) >= mi.bounds.size()) return false;
  float lo[3], hi[3];
  segmentBox(*a, *b, lo, hi);
  return offSegment(mi.bounds[size_t(f)], lo, hi);
}

int32_t oflIndexOnSegment(oflFACEINDEX* ix, int32_t m, const r3dV* a, const r3dV* b, const int32_t** faces) {
  const MeshIndex& mi = ix->meshes[size_t(m)];
  int32_t* out = ix->scratch.data();
  *faces = out;
  float lo[3], hi[3];
  segmentBox(*a, *b, lo, hi);
  // Scanned: the bounds are cheap beside the exact test, and a ray's point
  // off the face's plane has no place in the grid of the point test.
  int32_t n = 0;
  for (int32_t f = 0; f < mi.faceCount; f++)
    if (!offSegment(mi.bounds[size_t(f)], lo, hi)) out[n++] = f;
  return n;
}

const r3dPOLYFRAME* oflIndexFaceFrame(oflFACEINDEX* ix, int32_t m, int32_t f, const r3dPOLY* poly,
                                      const r3dV* normal) {
  if (!ix || m < 0 || m >= ix->count || !poly || !normal) return nullptr;
  MeshIndex& mi = ix->meshes[size_t(m)];
  if (!mi.ok || f < 0 || f >= mi.faceCount) return nullptr;
  try {
    if (mi.frameAt.empty()) mi.frameAt.assign(size_t(mi.faceCount), -1);
    int32_t& at = mi.frameAt[size_t(f)];
    if (at < 0) {
      r3dPOLYFRAME frame;
      r3dPolyFrame(poly, normal, &frame);
      mi.frames.push_back(frame);
      at = int32_t(mi.frames.size() - 1);
    }
    return &mi.frames[size_t(at)];
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

oflWALKMEMO* oflIndexWalkMemo(oflFACEINDEX* ix) { return ix ? &ix->walk : nullptr; }

oflINDEXGRID oflIndexGrid(const oflFACEINDEX* ix, int32_t m) {
  if (!ix || m < 0 || m >= ix->count) return oflINDEXGRID{};
  const MeshIndex& mi = ix->meshes[size_t(m)];
  return oflINDEXGRID{mi.countX, mi.countZ, mi.originX, mi.originZ, mi.sizeX, mi.sizeZ};
}
