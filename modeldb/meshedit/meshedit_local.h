// Internals of mesh editing: checked access to meshes, faces and vertices,
// the per-corner arrays of a face handled as one, growing arrays, and the
// walks over the meshes of a subtree.
#pragma once

#include <cstring>
#include <vector>

#include "modeldb/meshedit/modpmesh.h"

// ---- Access ---------------------------------------------------------------------

// The mesh record of a 'MESH' node; null for any other node.
inline modMESH* _mpMesh(modOBJECT* node) {
  return node && node->kind == MOD_MESH ? reinterpret_cast<modMESH*>(node) : nullptr;
}
inline const modMESH* _mpMesh(const modOBJECT* node) {
  return node && node->kind == MOD_MESH ? reinterpret_cast<const modMESH*>(node) : nullptr;
}

inline modFACE* _mpFace(modMESH* m, int32_t face) {
  return m && face >= 0 && face < m->faceCount && m->faces ? &m->faces[face] : nullptr;
}
inline const modFACE* _mpFace(const modMESH* m, int32_t face) {
  return m && face >= 0 && face < m->faceCount && m->faces ? &m->faces[face] : nullptr;
}

// The vertex a corner uses, or null when the index points nowhere (-1 or
// beyond the vertex list).
inline const r3dV* _mpCornerVert(const modMESH* m, const modFACE* f, int32_t corner) {
  if (!f->vertIndex) return nullptr;
  const uint32_t i = f->vertIndex[corner];
  return m->verts && i < static_cast<uint32_t>(m->vertCount) ? &m->verts[i] : nullptr;
}

// Corner count as an array length (a negative count holds nothing).
inline int32_t _mpCorners(const modFACE* f) { return f->cornerCount > 0 ? f->cornerCount : 0; }

constexpr uint32_t kNoVert = 0xFFFFFFFF;  // a corner without vertex

// ---- Arrays ------------------------------------------------------------------------

// Resizes an owned array to count elements; false (the array untouched) on
// short memory or a count beyond the 32-bit counts.
template <class T>
bool _mpResize(T** data, int64_t count) {
  if (count < 0 || count > INT32_MAX) return false;
  void* grown = vekRealloc(*data, static_cast<size_t>(count ? count : 1) * sizeof(T));
  if (!grown) return false;
  *data = static_cast<T*>(grown);
  return true;
}

// Calls fn on each per-corner array a face has: vertex indices, corner
// normals, corner bytes, corner values and each layer's UV indices.
template <class F>
void _mpForCornerArrays(modFACE* f, F&& fn) {
  if (f->vertIndex) fn(f->vertIndex);
  if (f->cornerNormals) fn(f->cornerNormals);
  if (f->cornerBytes) fn(f->cornerBytes);
  if (f->cornerValues) fn(f->cornerValues);
  for (int32_t i = 0; i < f->infoCount; ++i)
    if (f->info[i].uvIndex) fn(f->info[i].uvIndex);
}

// Removes corner j from every per-corner array (no bounds check).
void _mpFaceDropCorner(modFACE* f, int32_t corner);
// Removes face i from the face list (no bounds check).
void _mpMeshDropFace(modMESH* m, int32_t face);

// Keeps the vertices whose keep[i] is set, in order, with their normals,
// influences and shape positions. remap holds one entry per vertex: for a
// dropped vertex the (kept) vertex its corners move to, or kNoVert; on return
// the new index of every vertex. Corners follow; indices that point nowhere
// stay. The count dropped.
int32_t _mpMeshKeepVerts(modMESH* m, const std::vector<uint8_t>& keep, std::vector<uint32_t>& remap);

// ---- Walks ----------------------------------------------------------------------------

// The nodes of start's subtree in pre-order, start first (taken before any
// visit, so visits may change the tree below nodes still to come).
std::vector<modOBJECT*> _mpPreOrder(modOBJECT* start);

// Calls fn(mesh) for every 'MESH' at and below start in pre-order.
template <class F>
void _mpForMeshes(modOBJECT* start, F&& fn) {
  for (modOBJECT* n : _mpPreOrder(start))
    if (modMESH* m = _mpMesh(n)) fn(m);
}

// A pass switched off on this mesh by its key.
bool _mpSkipped(const modOBJECT* mesh, const char* key);

// Sum of a one-mesh pass over every mesh at and below start that its key lets run.
template <class F>
int32_t _mpPass(modOBJECT* start, const char* key, F&& pass) {
  int32_t total = 0;
  _mpForMeshes(start, [&](modMESH* m) {
    if (!_mpSkipped(&m->obj, key)) total += pass(&m->obj);
  });
  return total;
}
