// Shared pieces of mesh editing: per-corner arrays handled as one, dropping
// faces, keeping a subset of the vertices with everything that is per vertex
// (normals, skin influences in their pools, morph shapes), and the walks.
#include <algorithm>
#include <cstring>

#include "modeldb/meshedit/meshedit_local.h"

// ---- Internal functions ----------------------------------------------------------------

namespace {

// Moves the kept influences to the front of their pools. The first record
// owns the pools, so the front stays where it is; with no vertex left the
// pools go.
void _keepWeights(modMESH* m, const std::vector<uint8_t>& keep, int32_t kept) {
  modWEIGHT* w = m->weights;
  if (!w) return;
  uint32_t* ids = w[0].boneIds;
  float* weights = w[0].weights;
  modOBJECT** bones = w[0].bones;
  if (kept == 0) {
    vekFree(ids);
    vekFree(weights);
    vekFree(bones);
    vekFree(w);
    m->weights = nullptr;
    return;
  }
  size_t at = 0;
  int32_t out = 0;
  for (int32_t i = 0; i < m->vertCount; ++i) {
    if (!keep[i]) continue;
    const modWEIGHT& src = w[i];
    const size_t n = static_cast<size_t>(src.boneCount > 0 ? src.boneCount : 0);
    if (n) {
      std::memmove(ids + at, src.boneIds, n * sizeof(uint32_t));
      std::memmove(weights + at, src.weights, n * sizeof(float));
      std::memmove(bones + at, src.bones, n * sizeof(modOBJECT*));
    }
    w[out++] = {src.boneCount, ids + at, weights + at, bones + at};
    at += n;
  }
}

// Shape after shape, the kept positions close up; without vertices the
// shapes go (a file cannot hold shapes of an empty mesh).
void _keepShapes(modMESH* m, const std::vector<uint8_t>& keep, int32_t kept) {
  if (!m->shapes || m->shapeCount <= 0) return;
  if (kept == 0) {
    vekFree(m->shapes);
    m->shapes = nullptr;
    m->shapeCount = 0;
    return;
  }
  size_t at = 0;
  for (int32_t s = 0; s < m->shapeCount; ++s)
    for (int32_t i = 0; i < m->vertCount; ++i)
      if (keep[i]) m->shapes[at++] = m->shapes[static_cast<size_t>(s) * static_cast<size_t>(m->vertCount) + i];
}

}  // namespace

// ---- Public functions: faces -------------------------------------------------------------

void _mpFaceDropCorner(modFACE* f, int32_t corner) {
  const int32_t n = _mpCorners(f);
  _mpForCornerArrays(f, [&](auto* a) { std::copy(a + corner + 1, a + n, a + corner); });
  f->cornerCount = n - 1;
}

void _mpMeshDropFace(modMESH* m, int32_t face) {
  modMeshFreeFace(&m->faces[face]);
  std::copy(m->faces + face + 1, m->faces + m->faceCount, m->faces + face);
  --m->faceCount;
}

// ---- Public functions: vertices ----------------------------------------------------------

int32_t _mpMeshKeepVerts(modMESH* m, const std::vector<uint8_t>& keep, std::vector<uint32_t>& remap) {
  const int32_t n = m->vertCount;
  int32_t kept = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (!keep[i]) continue;
    if (m->verts) m->verts[kept] = m->verts[i];
    if (m->normals) m->normals[kept] = m->normals[i];
    remap[i] = static_cast<uint32_t>(kept++);
  }
  // A dropped vertex stands for the one it was merged into, now renumbered.
  for (int32_t i = 0; i < n; ++i)
    if (!keep[i] && remap[i] < static_cast<uint32_t>(n)) remap[i] = remap[remap[i]];
  _keepWeights(m, keep, kept);
  _keepShapes(m, keep, kept);
  m->vertCount = kept;
  for (int32_t i = 0; i < m->faceCount; ++i) {
    modFACE& f = m->faces[i];
    if (!f.vertIndex) continue;
    for (int32_t c = 0; c < _mpCorners(&f); ++c)
      if (f.vertIndex[c] < static_cast<uint32_t>(n)) f.vertIndex[c] = remap[f.vertIndex[c]];
  }
  return n - kept;
}

// ---- Public functions: walks ---------------------------------------------------------------

std::vector<modOBJECT*> _mpPreOrder(modOBJECT* start) {
  std::vector<modOBJECT*> order;
  if (!start) return order;
  std::vector<modOBJECT*> stack{start};
  while (!stack.empty()) {
    modOBJECT* n = stack.back();
    stack.pop_back();
    order.push_back(n);
    // Children pushed last first, so the first child comes out next.
    if (n->child)
      for (modOBJECT* c = n->child->prev;; c = c->prev) {
        stack.push_back(c);
        if (c == n->child) break;
      }
  }
  return order;
}

bool _mpSkipped(const modOBJECT* mesh, const char* key) {
  int found = 0;
  const char* value = modFindKey(mesh, key, &found);
  return found && value && std::strcmp(value, "1") == 0;
}
