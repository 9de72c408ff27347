// Mesh adjacency: vertex, edge and face records of a polygon mesh given as
// faces of vertex indices. Records point into three arrays that grow with
// headroom, so a rebuild of a slightly larger mesh does not move them; when an
// array does move, every pointer into it is rebased. Uses vek memory only.
#include "math/geometry/r3dgeo.h"

#include <cstring>

// ---- Internal functions ----------------------------------------------------

namespace {

int32_t _headroom(int32_t n) {
  int32_t h = n / 100;
  return h < 100 ? 100 : h;
}

// New capacity for n wanted entries with capacity c (the shrink/keep/grow rule).
int32_t _reserveCapacity(int32_t n, int32_t c) {
  int32_t h = _headroom(n);
  if (n + h < c) return n + h / 2;
  if (c >= n) return c;
  return n + h;
}

template <typename T>
T* _rebase(T* p, T* oldBase, T* newBase) {
  return p ? newBase + (p - oldBase) : nullptr;
}

// Gives an array of `count` records the capacity the rule asks for n; when it
// moves, rebase(old, fresh) fixes every pointer into it before the old block
// is freed.
template <typename T, typename Rebase>
int _reserveArray(T*& array, int32_t& capacity, int32_t count, int32_t n, Rebase rebase) {
  int32_t cap = _reserveCapacity(n, capacity);
  if (cap == capacity && array) return 1;
  T* old = array;
  T* fresh = static_cast<T*>(vekCalloc(static_cast<size_t>(cap), sizeof(T)));
  if (!fresh) return 0;
  int32_t keep = count < cap ? count : cap;
  if (old && keep > 0) std::memcpy(fresh, old, static_cast<size_t>(keep) * sizeof(T));
  rebase(old, fresh);
  vekFree(old);
  array = fresh;
  capacity = cap;
  return 1;
}

int _reserveVertices(r3dMeshAdj* a, int32_t n) {
  return _reserveArray(a->vertices, a->vertexCapacity, a->vertexCount, n,
                       [a](r3dMeshAdjVertex* old, r3dMeshAdjVertex* fresh) {
                         for (int32_t i = 0; i < a->edgeCount; ++i) {
                           a->edges[i].v0 = _rebase(a->edges[i].v0, old, fresh);
                           a->edges[i].v1 = _rebase(a->edges[i].v1, old, fresh);
                         }
                       });
}

int _reserveEdges(r3dMeshAdj* a, int32_t n) {
  return _reserveArray(a->edges, a->edgeCapacity, a->edgeCount, n,
                       [a](r3dMeshAdjEdge* old, r3dMeshAdjEdge* fresh) {
                         for (int32_t i = 0; i < a->vertexCount; ++i) {
                           r3dMeshAdjVertex* v = &a->vertices[i];
                           for (int32_t k = 0; k < v->edgeCount; ++k)
                             v->edges[k] = _rebase(v->edges[k], old, fresh);
                         }
                         for (int32_t i = 0; i < a->faceCount; ++i) {
                           r3dMeshAdjFace* f = &a->faces[i];
                           for (int32_t k = 0; k < f->edgeCount; ++k)
                             f->edges[k] = _rebase(f->edges[k], old, fresh);
                         }
                       });
}

int _reserveFaces(r3dMeshAdj* a, int32_t n) {
  return _reserveArray(a->faces, a->faceCapacity, a->faceCount, n,
                       [a](r3dMeshAdjFace* old, r3dMeshAdjFace* fresh) {
                         for (int32_t i = 0; i < a->edgeCount; ++i) {
                           a->edges[i].f0 = _rebase(a->edges[i].f0, old, fresh);
                           a->edges[i].f1 = _rebase(a->edges[i].f1, old, fresh);
                         }
                       });
}

int _reserve(r3dMeshAdj* a, int32_t v, int32_t e, int32_t f) {
  return _reserveVertices(a, v) && _reserveEdges(a, e) && _reserveFaces(a, f);
}

// Releases the per-record edge lists and the work arrays; the three record
// arrays and their capacities stay for the next build.
void _releaseLists(r3dMeshAdj* a) {
  for (int32_t i = 0; a->vertices && i < a->vertexCount; ++i) vekFree(a->vertices[i].edges);
  for (int32_t i = 0; a->faces && i < a->faceCount; ++i) vekFree(a->faces[i].edges);
  vekFree(a->vertexWork);
  vekFree(a->faceWork);
  vekFree(a->scratch);
  a->vertexWork = a->faceWork = a->scratch = nullptr;
  a->vertexCount = a->edgeCount = a->faceCount = 0;
}

int _linkEdge(r3dMeshAdjVertex* v, r3dMeshAdjEdge* e) {
  if (v->edgeCount >= v->edgeCapacity) {
    int32_t oldCap = v->edgeCapacity;
    int32_t cap = oldCap + v->growHint;
    if (cap < v->edgeCount + 1) cap = v->edgeCount + 1;
    auto** list =
        static_cast<r3dMeshAdjEdge**>(vekRealloc(v->edges, static_cast<size_t>(cap) * sizeof(r3dMeshAdjEdge*)));
    if (!list) return 0;
    v->edges = list;
    int32_t hint = oldCap + v->growHint - cap;
    v->growHint = hint > 0 ? hint : 0;
    v->edgeCapacity = cap;
  }
  v->edges[v->edgeCount++] = e;
  return 1;
}

// Adds the edge (a, b) of face f, or makes f the second face of an existing one.
int _addEdge(r3dMeshAdj* adj, int32_t a, int32_t b, r3dMeshAdjFace* f) {
  r3dMeshAdjVertex* va = &adj->vertices[a];
  r3dMeshAdjVertex* vb = &adj->vertices[b];
  r3dMeshAdjEdge* e = r3dMeshAdjFindEdge(va, b);
  if (!e) {
    // The edge array was reserved for every corner of every face, so this never moves it.
    if (adj->edgeCount >= adj->edgeCapacity) return 0;
    e = &adj->edges[adj->edgeCount];
    std::memset(e, 0, sizeof(*e));
    e->index = adj->edgeCount++;
    e->v0 = va;
    e->v1 = vb;
    e->f0 = f;
    if (!_linkEdge(va, e)) return 0;
    if (va != vb && !_linkEdge(vb, e)) return 0;
  } else {
    e->f1 = f;
    if (e->v0 == va) e->flags |= R3D_MESHADJ_SAME_DIR;
  }
  f->edges[f->edgeCount++] = e;
  return 1;
}

}  // namespace

// ---- Public functions ------------------------------------------------------

r3dMeshAdjEdge* r3dMeshAdjFindEdge(r3dMeshAdjVertex* a, int32_t otherIndex) {
  if (!a) return nullptr;
  for (int32_t k = 0; k < a->edgeCount; ++k) {
    r3dMeshAdjEdge* e = a->edges[k];
    r3dMeshAdjVertex* other = e->v0 == a ? e->v1 : e->v0;
    if (other && other->index == otherIndex) return e;
  }
  return nullptr;
}

int r3dMeshAdjBuild(int32_t vertexCount, int32_t faceCount, const int32_t* faceSizes,
                    const int32_t* const* faceVertices, r3dMeshAdj* adj) {
  if (!adj) return 0;
  _releaseLists(adj);
  // Counts beyond half the i32 range would overflow the headroom arithmetic.
  if (vertexCount < 0 || faceCount < 0 || vertexCount > INT32_MAX / 2 || faceCount > INT32_MAX / 2 ||
      (faceCount > 0 && (!faceSizes || !faceVertices))) {
    r3dMeshAdjFree(adj);
    return 0;
  }
  // Edge estimate: one per corner of every face that takes part.
  int64_t corners = 0;
  for (int32_t j = 0; j < faceCount; ++j) {
    int32_t n = faceSizes[j];
    if (n < 2) continue;
    if (!faceVertices[j]) {
      r3dMeshAdjFree(adj);
      return 0;
    }
    for (int32_t k = 0; k < n; ++k) {
      int32_t v = faceVertices[j][k];
      if (v < 0 || v >= vertexCount) {
        vekWarning("mesh adjacency: face %d refers to vertex %d of %d\n", j, v, vertexCount);
        r3dMeshAdjFree(adj);
        return 0;
      }
    }
    corners += n;
  }
  if (corners > INT32_MAX / 2) {
    r3dMeshAdjFree(adj);
    return 0;
  }
  if (!_reserve(adj, vertexCount, static_cast<int32_t>(corners), faceCount)) {
    r3dMeshAdjFree(adj);
    return 0;
  }
  std::memset(adj->vertices, 0, static_cast<size_t>(vertexCount) * sizeof(r3dMeshAdjVertex));
  for (int32_t i = 0; i < vertexCount; ++i) adj->vertices[i].index = i;
  adj->vertexCount = vertexCount;
  for (int32_t j = 0; j < faceCount; ++j) {
    if (faceSizes[j] < 2) continue;
    for (int32_t k = 0; k < faceSizes[j]; ++k) adj->vertices[faceVertices[j][k]].growHint++;
  }

  std::memset(adj->faces, 0, static_cast<size_t>(faceCount) * sizeof(r3dMeshAdjFace));
  for (int32_t j = 0; j < faceCount; ++j) {
    r3dMeshAdjFace* f = &adj->faces[j];
    f->index = j;
    adj->faceCount = j + 1;
    int32_t n = faceSizes[j];
    if (n < 2) continue;  // a point or an empty face has no edges
    f->edges = static_cast<r3dMeshAdjEdge**>(vekCalloc(static_cast<size_t>(n), sizeof(r3dMeshAdjEdge*)));
    if (!f->edges) {
      r3dMeshAdjFree(adj);
      return 0;
    }
    const int32_t* fv = faceVertices[j];
    for (int32_t k = 1; k < n; ++k) {
      if (!_addEdge(adj, fv[k - 1], fv[k], f)) {
        r3dMeshAdjFree(adj);
        return 0;
      }
    }
    if (!_addEdge(adj, fv[n - 1], fv[0], f)) {
      r3dMeshAdjFree(adj);
      return 0;
    }
  }

  if (!_reserve(adj, vertexCount, adj->edgeCount, faceCount)) {
    r3dMeshAdjFree(adj);
    return 0;
  }
  int32_t longest = 0;
  for (int32_t i = 0; i < vertexCount; ++i)
    if (adj->vertices[i].edgeCount > longest) longest = adj->vertices[i].edgeCount;
  for (int32_t j = 0; j < faceCount; ++j)
    if (adj->faces[j].edgeCount > longest) longest = adj->faces[j].edgeCount;
  adj->vertexWork = static_cast<int32_t*>(vekCalloc(static_cast<size_t>(vertexCount) + 1, sizeof(int32_t)));
  adj->faceWork = static_cast<int32_t*>(vekCalloc(static_cast<size_t>(faceCount) + 1, sizeof(int32_t)));
  adj->scratch = static_cast<int32_t*>(vekCalloc(static_cast<size_t>(longest) + 1, sizeof(int32_t)));
  if (!adj->vertexWork || !adj->faceWork || !adj->scratch) {
    r3dMeshAdjFree(adj);
    return 0;
  }
  return 1;
}

void r3dMeshAdjClear(r3dMeshAdj* adj) {
  if (!adj) return;
  // The vertex and face arrays go with their lists: a cleared record must not
  // keep a capacity for an array it no longer holds.
  _releaseLists(adj);
  vekFree(adj->vertices);
  vekFree(adj->faces);
  adj->vertices = nullptr;
  adj->faces = nullptr;
  adj->vertexCapacity = 0;
  adj->faceCapacity = 0;
}

void r3dMeshAdjFree(r3dMeshAdj* adj) {
  if (!adj) return;
  r3dMeshAdjClear(adj);
  vekFree(adj->edges);
  std::memset(adj, 0, sizeof(*adj));
}
