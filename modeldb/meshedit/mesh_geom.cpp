// Geometry of meshes as a whole: face normals in world space, boxes merged up
// the tree, transforms frozen into the vertices, and the bind pose.
#include <cmath>

#include "modeldb/meshedit/meshedit_local.h"

// ---- Internal functions -----------------------------------------------------------------

namespace {

constexpr float kNormalEps = 1e-6f;        // shorter cross products are no direction
constexpr float kTriangleAreaSq = 1e-12f;  // the largest triangle must be larger than this

void _unite(BBOX* box, const BBOX& other) {
  box->minx = std::fmin(box->minx, other.minx);
  box->miny = std::fmin(box->miny, other.miny);
  box->minz = std::fmin(box->minz, other.minz);
  box->maxx = std::fmax(box->maxx, other.maxx);
  box->maxy = std::fmax(box->maxy, other.maxy);
  box->maxz = std::fmax(box->maxz, other.maxz);
}

// Box of the vertices, each through the matrix when there is one.
int _box(const modMESH* m, const r3dM* matrix, BBOX* out) {
  if (!m || !out || m->vertCount <= 0 || !m->verts) return 0;
  r3dBBoxEmpty(out);
  for (int32_t i = 0; i < m->vertCount; ++i) {
    r3dV p = m->verts[i];
    if (matrix) r3dMTransformPoint(&p, &p, matrix);
    r3dBBoxAddPoint(out, &p);
  }
  return 1;
}

// The normal of a face's largest triangle in world space; false (out
// untouched) when it is no larger than kTriangleAreaSq.
bool _largestTriNormal(const modMESH* m, const modFACE* f, const r3dM& world, r3dV* out) {
  std::vector<int32_t> corners;
  for (int32_t c = 0; c < _mpCorners(f); ++c)
    if (_mpCornerVert(m, f, c)) corners.push_back(static_cast<int32_t>(f->vertIndex[c]));
  if (corners.size() < 3) return false;
  int32_t i = 0, j = 0, k = 0;
  const float areaSq =
      r3dPolyLargestTri(m->verts, static_cast<int32_t>(corners.size()), corners.data(), &i, &j, &k);
  if (!(areaSq > kTriangleAreaSq)) return false;
  r3dPOLY tri{};
  tri.count = 3;
  r3dMTransformPoint(&m->verts[i], &tri.v[0], &world);
  r3dMTransformPoint(&m->verts[j], &tri.v[1], &world);
  r3dMTransformPoint(&m->verts[k], &tri.v[2], &world);
  r3dPolyNormal(&tri, out);
  return true;
}

}  // namespace

// ---- Public functions: normals ----------------------------------------------------------------

int _modpMeshCalcNormals(modOBJECT* mesh) {
  modMESH* m = _mpMesh(mesh);
  if (!m) return 0;
  const r3dM& world = m->trs.world;
  for (int32_t i = 0; i < m->faceCount; ++i) {
    modFACE* f = &m->faces[i];
    if (f->cornerCount <= 2) continue;
    const r3dV* v0 = _mpCornerVert(m, f, 0);
    const r3dV* v1 = _mpCornerVert(m, f, 1);
    const r3dV* v2 = _mpCornerVert(m, f, 2);
    if (!v0 || !v1 || !v2) continue;
    r3dV e1, e2, n;
    r3dVSub(v1, v0, &e1);
    r3dVSub(v2, v1, &e2);
    r3dMTransformDir(&e1, &e1, &world);
    r3dMTransformDir(&e2, &e2, &world);
    r3dVCross(&e1, &e2, &n);
    const float length = r3dVLength(&n);
    // A short cross product stays as it is unless the largest triangle gives
    // a direction; one of about unit length is not normalised again.
    if (length < kNormalEps) _largestTriNormal(m, f, world, &n);
    else if (std::fabs(length - 1.0f) >= kNormalEps) r3dVScaleSelf(&n, 1.0f / length);
    f->normal = n;
  }
  return 1;
}

void modpMeshCalcNormals(modOBJECT* start) {
  _mpForMeshes(start, [](modMESH* m) { _modpMeshCalcNormals(&m->obj); });
}

// ---- Public functions: boxes --------------------------------------------------------------------

int modpMeshCalcBBoxLCS(const modOBJECT* mesh, BBOX* out) { return _box(_mpMesh(mesh), nullptr, out); }

int modpMeshCalcBBoxWCS(const modOBJECT* mesh, BBOX* out) {
  const modMESH* m = _mpMesh(mesh);
  return m ? _box(m, &m->trs.world, out) : 0;
}

void modpMeshCalcBBox(modOBJECT* start) {
  std::vector<modOBJECT*> order = _mpPreOrder(start);
  // Backwards, every node comes after all of its descendants.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    modMESH* m = _mpMesh(*it);
    if (!m) continue;
    modOBJECT* node = &m->obj;
    BBOX box;
    if (m->faceCount > 0 && modpMeshCalcBBoxWCS(node, &box)) {
      m->box = box;
      node->exState &= ~MOD_MESH_STX_NOBBOX;
    } else {
      node->exState |= MOD_MESH_STX_NOBBOX;
    }
    for (modOBJECT* c = node->child; c; c = modGetNextChild(node, c)) {
      const modMESH* child = _mpMesh(c);
      if (!child || (c->exState & MOD_MESH_STX_NOBBOX)) continue;
      if (node->exState & MOD_MESH_STX_NOBBOX) {
        m->box = child->box;
        node->exState &= ~MOD_MESH_STX_NOBBOX;
      } else {
        _unite(&m->box, child->box);
      }
    }
  }
}

// ---- Public functions: transforms ----------------------------------------------------------------

void modpMeshFreezeLTM(modOBJECT* start) {
  _mpForMeshes(start, [](modMESH* m) {
    modTRS& t = m->trs;
    for (int32_t i = 0; m->verts && i < m->vertCount; ++i)
      r3dMTransformPoint(&m->verts[i], &m->verts[i], &t.world);
    t.pos = {0.0f, 0.0f, 0.0f};
    t.rot = {0.0f, 0.0f, 0.0f};
    t.scale = {1.0f, 1.0f, 1.0f};
    t.local = r3dMIdentity;
    t.world = r3dMIdentity;
  });
}

void modpMeshExpandInitTRS(modOBJECT* start) {
  _mpForMeshes(start, [](modMESH* m) {
    if (m->obj.exState & MODP_MESH_STX_BINDPOSE) return;
    m->bindPos = m->trs.pos;
    m->bindRot = m->trs.rot;
    m->bindScale = m->trs.scale;
    m->obj.exState |= MODP_MESH_STX_BINDPOSE;
  });
}
