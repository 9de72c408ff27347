// Cleaning passes over the meshes of a tree: unused vertices and UV entries,
// merged vertices, geometry split off meshes that have mesh children, empty
// leaves, degenerate corners and faces, corner rotation and face inversion.
// Vertices and UV entries are removed in one compaction per mesh; the result
// is the same as removing them one at a time.
#include <algorithm>
#include <cmath>

#include "modeldb/meshedit/meshedit_local.h"
#include "modeldb/proc/modp.h"

// ---- Internal functions -----------------------------------------------------------------

namespace {

// Corners of a face, each pointing at a vertex; false when one points nowhere.
bool _faceVerts(const modMESH* m, const modFACE* f, std::vector<const r3dV*>* out) {
  out->clear();
  for (int32_t c = 0; c < _mpCorners(f); ++c) {
    const r3dV* v = _mpCornerVert(m, f, c);
    if (!v) return false;
    out->push_back(v);
  }
  return true;
}

float _areaSq(const std::vector<const r3dV*>& v, size_t a, size_t b, size_t c) {
  const size_t n = v.size();
  return r3dTriAreaSq(v[a % n], v[b % n], v[c % n]);
}

// The edge, polygon and rotation passes leave these meshes alone.
modMESH* _cleanable(modOBJECT* node) {
  modMESH* m = _mpMesh(node);
  return m && !(node->exState & MODP_MESH_STX_NOCLEAN) && m->faceCount > 0 ? m : nullptr;
}

// Removes the corners of a face for which drop(j, n) holds, looking at each
// position once in order; after a removal the corner that moved into the
// place is not looked at again. Stops below `least` corners. The count removed.
template <class Drop>
int32_t _dropCorners(modFACE* f, int32_t least, Drop drop) {
  int32_t removed = 0;
  for (int32_t j = 0; j < _mpCorners(f) && _mpCorners(f) >= least; ++j) {
    const int32_t n = _mpCorners(f);
    const int32_t k = drop(j, n);
    if (k < 0) continue;
    _mpFaceDropCorner(f, k);
    ++removed;
  }
  return removed;
}

// Splits a mesh: 1 done, 0 nothing to do, -1 failed.
int _split(modOBJECT* mesh, const char* prefix, const char* suffix) {
  modMESH* m = _mpMesh(mesh);
  if (!m || m->faceCount <= 0) return 0;
  bool meshBelow = false;
  for (modOBJECT* c = mesh->child; c && !meshBelow; c = modGetNextChild(mesh, c))
    meshBelow = modFindObject(c, MOD_MESH) != nullptr;
  if (!meshBelow) return 0;
  modOBJECT* copy = modDuplicate(mesh);
  if (!copy) return -1;
  _modpTRSIdentity(copy);
  char name[MOD_NAME_MAX];
  vekFormat(name, sizeof(name), "%s%s%s", prefix ? prefix : "", mesh->name, suffix ? suffix : "");
  modSetName(copy, name);
  copy->exState |= MODP_MESH_STX_SPLIT;
  modAttach(copy, mesh);
  modEmpty(mesh);
  for (modOBJECT* c = mesh->child; c; c = modGetNextChild(mesh, c)) {
    if (c->kind != MOD_ANIMATION) continue;
    modOBJECT* anim = modDuplicate(c);
    if (!anim) return -1;
    modANIM* a = reinterpret_cast<modANIM*>(anim);
    a->pos = {0.0f, 0.0f, 0.0f};
    a->rot = {0.0f, 0.0f, 0.0f};
    a->scale = {1.0f, 1.0f, 1.0f};
    modAttach(anim, copy);
  }
  return 1;
}

// x first, numbers before NaN, so that the order is strict and weak.
bool _xBefore(const r3dV& a, const r3dV& b) {
  if (std::isnan(a.x)) return false;
  return std::isnan(b.x) || a.x < b.x;
}

}  // namespace

// ---- Public functions: vertices and UVs -----------------------------------------------------

int32_t _modpMeshRemoveLostVert(modOBJECT* mesh) {
  modMESH* m = _mpMesh(mesh);
  if (!m || m->vertCount <= 0) return 0;
  std::vector<uint8_t> used(static_cast<size_t>(m->vertCount), 0);
  for (int32_t i = 0; i < m->faceCount; ++i) {
    const modFACE& f = m->faces[i];
    for (int32_t c = 0; f.vertIndex && c < _mpCorners(&f); ++c)
      if (f.vertIndex[c] < static_cast<uint32_t>(m->vertCount)) used[f.vertIndex[c]] = 1;
  }
  if (std::find(used.begin(), used.end(), 0) == used.end()) return 0;
  std::vector<uint32_t> remap(used.size(), kNoVert);
  return _mpMeshKeepVerts(m, used, remap);
}

int32_t modpMeshRemoveLostVert(modOBJECT* start) {
  return _mpPass(start, MODP_KEY_NOLOSTVERT, _modpMeshRemoveLostVert);
}

int32_t _modpMeshRemoveLostUV(modOBJECT* mesh) {
  modMESH* m = _mpMesh(mesh);
  if (!m || m->uvCount <= 0 || !m->uvs) return 0;
  const uint32_t count = static_cast<uint32_t>(m->uvCount);
  std::vector<uint32_t> remap(count, 0);
  auto forIndices = [&](auto&& fn) {
    for (int32_t i = 0; i < m->faceCount; ++i) {
      modFACE& f = m->faces[i];
      for (int32_t l = 0; l < f.infoCount; ++l)
        for (int32_t c = 0; f.info[l].uvIndex && c < _mpCorners(&f); ++c)
          if (f.info[l].uvIndex[c] < count) fn(f.info[l].uvIndex[c]);
    }
  };
  forIndices([&](uint32_t& i) { remap[i] = 1; });
  uint32_t kept = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (!remap[i]) continue;
    m->uvs[kept] = m->uvs[i];
    remap[i] = kept++;
  }
  if (kept == count) return 0;
  forIndices([&](uint32_t& i) { i = remap[i]; });
  m->uvCount = static_cast<int32_t>(kept);
  return static_cast<int32_t>(count - kept);
}

int32_t modpMeshRemoveLostUV(modOBJECT* start) { return _mpPass(start, MODP_KEY_NOLOSTUV, _modpMeshRemoveLostUV); }

int32_t _modpMeshCleanVertList(modOBJECT* mesh, float tolerance) {
  modMESH* m = _mpMesh(mesh);
  if (!m || m->vertCount < 2 || !m->verts || !(tolerance > 0.0f)) return 0;
  const int32_t n = m->vertCount;
  const r3dV* v = m->verts;
  // Sorted by x, the vertices close to one lie in a window around it.
  std::vector<int32_t> order(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return _xBefore(v[a], v[b]); });
  std::vector<int32_t> place(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) place[order[k]] = k;
  std::vector<uint8_t> keep(static_cast<size_t>(n), 1);
  std::vector<uint32_t> remap(static_cast<size_t>(n), kNoVert);
  int32_t merged = 0;
  // Each vertex not merged yet takes every later one close to it.
  for (int32_t i = 0; i < n; ++i) {
    if (!keep[i]) continue;
    for (int32_t step : {-1, 1})
      for (int32_t k = place[i] + step; k >= 0 && k < n && std::fabs(v[order[k]].x - v[i].x) < tolerance;
           k += step) {
        const int32_t j = order[k];
        if (j <= i || !keep[j] || !(std::fabs(v[j].y - v[i].y) < tolerance) ||
            !(std::fabs(v[j].z - v[i].z) < tolerance))
          continue;
        keep[j] = 0;
        remap[j] = static_cast<uint32_t>(i);
        ++merged;
      }
  }
  if (merged) _mpMeshKeepVerts(m, keep, remap);
  return merged;
}

int32_t modpMeshCleanVertList(modOBJECT* start, float tolerance) {
  return _mpPass(start, MODP_KEY_NOCLEANVERT,
                 [&](modOBJECT* mesh) { return _modpMeshCleanVertList(mesh, tolerance); });
}

// ---- Public functions: nodes ------------------------------------------------------------------

int _modpMeshCleanNodes(modOBJECT* mesh, const char* prefix, const char* suffix) {
  return _split(mesh, prefix, suffix) == 1 ? 1 : 0;
}

int32_t modpMeshCleanNodes(modOBJECT* start, const char* prefix, const char* suffix) {
  int32_t total = 0;
  for (modOBJECT* node : _mpPreOrder(start)) {
    if (!_mpMesh(node) || _mpSkipped(node, MODP_KEY_NOCLEANNODES)) continue;
    const int r = _split(node, prefix, suffix);
    if (r < 0) return -1;
    total += r;
  }
  return total;
}

int32_t modpMeshCleanLeafs(modOBJECT* start) {
  std::vector<modOBJECT*> order = _mpPreOrder(start);
  int32_t destroyed = 0;
  // Backwards every node comes after its descendants, so a mesh whose
  // children all went is a leaf by the time it is looked at.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    modOBJECT* node = *it;
    const modMESH* m = _mpMesh(node);
    if (node == start || !m || m->faceCount > 0 || node->child || _mpSkipped(node, MODP_KEY_NOCLEANLEAFS))
      continue;
    modDestroy(node);
    ++destroyed;
  }
  return destroyed;
}

// ---- Public functions: corners and faces ---------------------------------------------------------

int32_t _modpMeshCleanEdges(modOBJECT* mesh, float tolerance) {
  modMESH* m = _cleanable(mesh);
  if (!m) return 0;
  auto close = [&](const r3dV* a, const r3dV* b) {
    return a && b && std::fabs(a->x - b->x) <= tolerance && std::fabs(a->y - b->y) <= tolerance &&
           std::fabs(a->z - b->z) <= tolerance;
  };
  int32_t removed = 0;
  for (int32_t i = 0; i < m->faceCount; ++i) {
    modFACE* f = &m->faces[i];
    // A corner on top of the next one goes.
    removed += _dropCorners(f, 2, [&](int32_t j, int32_t n) {
      return close(_mpCornerVert(m, f, j), _mpCornerVert(m, f, (j + 1) % n)) ? j : -1;
    });
    // A corner in line with its neighbours goes.
    removed += _dropCorners(f, 3, [&](int32_t j, int32_t n) {
      const r3dV* a = _mpCornerVert(m, f, j);
      const r3dV* b = _mpCornerVert(m, f, (j + 1) % n);
      const r3dV* c = _mpCornerVert(m, f, (j + 2) % n);
      if (!a || !b || !c) return -1;
      r3dV ab, bc, cross;
      r3dVSub(b, a, &ab);
      r3dVSub(c, b, &bc);
      r3dVCross(&ab, &bc, &cross);
      return r3dVLength(&cross) < tolerance ? (j + 1) % n : -1;
    });
  }
  for (int32_t i = m->faceCount - 1; i >= 0; --i)
    if (m->faces[i].cornerCount < 3) {
      _mpMeshDropFace(m, i);
      ++removed;
    }
  return removed;
}

int32_t modpMeshCleanEdges(modOBJECT* start, float tolerance) {
  return _mpPass(start, MODP_KEY_NOCLEANEDGES,
                 [&](modOBJECT* mesh) { return _modpMeshCleanEdges(mesh, tolerance); });
}

int32_t _modpMeshCleanPoly(modOBJECT* mesh, float minimum) {
  modMESH* m = _cleanable(mesh);
  if (!m) return 0;
  int32_t removed = 0;
  std::vector<int32_t> valid;
  for (int32_t i = m->faceCount - 1; i >= 0; --i) {
    const modFACE* f = &m->faces[i];
    // The largest triangle among the corners that have a vertex.
    valid.clear();
    for (int32_t c = 0; c < _mpCorners(f); ++c)
      if (_mpCornerVert(m, f, c)) valid.push_back(static_cast<int32_t>(f->vertIndex[c]));
    bool degenerate = f->cornerCount < 3 || valid.size() < 3;
    if (!degenerate) {
      int32_t a = 0, b = 0, c = 0;
      const float areaSq =
          r3dPolyLargestTri(m->verts, static_cast<int32_t>(valid.size()), valid.data(), &a, &b, &c);
      r3dPOLY tri{};
      tri.count = 3;
      tri.v[0] = m->verts[a];
      tri.v[1] = m->verts[b];
      tri.v[2] = m->verts[c];
      degenerate = areaSq < minimum || r3dPolyIsFlat(&tri, minimum);
    }
    if (degenerate) {
      _mpMeshDropFace(m, i);
      ++removed;
    }
  }
  return removed;
}

int32_t modpMeshCleanPoly(modOBJECT* start, float minimum) {
  return _mpPass(start, MODP_KEY_NOCLEANPOLYS, [&](modOBJECT* mesh) { return _modpMeshCleanPoly(mesh, minimum); });
}

int32_t _modpMeshRotatePoly(modOBJECT* mesh) {
  modMESH* m = _cleanable(mesh);
  if (!m) return 0;
  int32_t rotated = 0;
  std::vector<const r3dV*> v;
  for (int32_t i = 0; i < m->faceCount; ++i) {
    modFACE* f = &m->faces[i];
    if (f->cornerCount < 4 || !_faceVerts(m, f, &v)) continue;
    // Squared areas on both sides of the comparison; the first largest wins.
    float best = _areaSq(v, 0, 1, 2);
    size_t bestK = 0;
    for (size_t k = 1; k < v.size(); ++k) {
      const float area = _areaSq(v, k, k + 1, k + 2);
      if (area > best) {
        best = area;
        bestK = k;
      }
    }
    if (bestK == 0) continue;
    _mpForCornerArrays(f, [&](auto* a) { std::rotate(a, a + bestK, a + v.size()); });
    ++rotated;
  }
  return rotated;
}

int32_t modpMeshRotatePoly(modOBJECT* start) { return _mpPass(start, MODP_KEY_NOROTATEPOLY, _modpMeshRotatePoly); }

int modpMeshInvertFace(modOBJECT* mesh, int32_t face) {
  modMESH* m = _mpMesh(mesh);
  if (!m || (face != -1 && !_mpFace(m, face))) return 0;
  const int32_t first = face == -1 ? 0 : face;
  const int32_t last = face == -1 ? m->faceCount : face + 1;
  for (int32_t i = first; i < last; ++i) {
    modFACE* f = &m->faces[i];
    _mpForCornerArrays(f, [&](auto* a) { std::reverse(a, a + _mpCorners(f)); });
    r3dVScaleSelf(&f->normal, -1.0f);
  }
  return 1;
}

// ---- Public functions: meshes by ID ---------------------------------------------------------------

modOBJECT** modpMeshGetLinArray(modOBJECT* node, int32_t flag, int32_t* count) {
  modOBJECT* start = flag == 0 ? modFindID(node, 0, MOD_MESH) : node;
  std::vector<modOBJECT*> meshes;
  _mpForMeshes(start, [&](modMESH* m) { meshes.push_back(&m->obj); });
  if (meshes.empty()) return nullptr;
  const int32_t n = static_cast<int32_t>(meshes.size());
  modOBJECT** byId = static_cast<modOBJECT**>(vekCalloc(meshes.size(), sizeof(modOBJECT*)));
  if (!byId) return nullptr;
  for (modOBJECT* mesh : meshes) {
    if (mesh->id < 0 || mesh->id >= n || byId[mesh->id]) {
      vekFree(byId);
      return nullptr;
    }
    byId[mesh->id] = mesh;
  }
  if (count) *count = n;
  return byId;
}
