// Vertex, face and corner edits of meshes, and reading their points. Edits
// that take values from a face of the same mesh read everything they need
// before they grow an array, since growing moves it.
#include <algorithm>
#include <cmath>

#include "modeldb/meshedit/meshedit_local.h"

// ---- Internal functions -----------------------------------------------------------------

namespace {

// Appends and deletes vertices, copies faces and corners between meshes or within one, and reads
// points as stored or through the node's world matrix. Copying runs in a fixed order: validate and
// read the source into local buffers, grow the destination's arrays, then fill in the new entries
// and raise the count. Both copy functions add vertices through modpMeshInsertVert and UVs through
// _appendUvs, but only modpMeshInsertFace reuses vertices at the same position. Deleting a vertex
// first drops the corners that use it and then renumbers the rest.
const r3dM& _world(const modOBJECT* node) { return modGetTRS(node)->world; }

// Compares each axis on its own, limit included, so the points can lie slightly further apart than
// the tolerance along a diagonal. A NaN coordinate matches nothing, not even itself.
bool _same(const r3dV& a, const r3dV& b) {
  return std::fabs(a.x - b.x) <= MODP_MESH_VERT_EPS && std::fabs(a.y - b.y) <= MODP_MESH_VERT_EPS &&
         std::fabs(a.z - b.z) <= MODP_MESH_VERT_EPS;
}

// A fresh copy of count elements, or null for none; false on short memory.
template <class T>
bool _copyOf(const T* source, int32_t count, T** out) {
  *out = nullptr;
  // An absent source array is a success with a null copy, so the new face lacks the same arrays as
  // the old one.
  if (!source || count <= 0) return true;
  *out = static_cast<T*>(vekMalloc(static_cast<size_t>(count) * sizeof(T)));
  if (!*out) return false;
  std::copy(source, source + count, *out);
  return true;
}

// Appends entries to the UV list; the index of the first, -1 on short memory.
int32_t _appendUvs(modMESH* m, const std::vector<r2dV>& uvs) {
  // With nothing to add the current count is returned, which is not negative, so callers don't
  // take it for a failure. Otherwise, three entries added to a list of 10 return 10 and leave a
  // count of 13.
  if (uvs.empty()) return m->uvCount;
  if (!_mpResize(&m->uvs, int64_t{m->uvCount} + static_cast<int64_t>(uvs.size()))) return -1;
  const int32_t first = m->uvCount;
  std::copy(uvs.begin(), uvs.end(), m->uvs + first);
  m->uvCount += static_cast<int32_t>(uvs.size());
  return first;
}

// Inserts value at position into an array of n elements that has room for n + 1.
template <class T>
void _insertAt(T* a, int32_t n, int32_t position, T value) {
  // Copied from the back because the ranges overlap. Inserting x at 1 into 5, 6, 7 first moves 7
  // and 6 up one place, then writes 5, x, 6, 7.
  std::copy_backward(a + position, a + n, a + n + 1);
  a[position] = value;
}

// The new corner of modpMeshInsertFaceVert, read from the source before anything moves.
struct Corner {
  // Anything other than kNoVert means the source corner has a vertex; the real index is known only
  // once that vertex has been appended.
  uint32_t vert = kNoVert;
  r3dV position{};
  r3dV normal{};
  uint8_t byte = 0;
  uint32_t value = 0;
  bool hasNormal = false, hasByte = false, hasValue = false;
};

}  // namespace

// ---- Public functions: vertices ------------------------------------------------------------

int32_t modpMeshInsertVert(modOBJECT* mesh, const r3dV* position) {
  // position must not point into this mesh's own vertex list: growing the list can move it before
  // the value is read. The callers here pass a local copy.
  modMESH* m = _mpMesh(mesh);
  if (!m || !position) return -1;
  const int32_t n = m->vertCount > 0 ? m->vertCount : 0;
  // Every per-vertex array grows first; the counts change only when all did.
  if (!_mpResize(&m->verts, int64_t{n} + 1)) return -1;
  if (m->normals && !_mpResize(&m->normals, int64_t{n} + 1)) return -1;
  const bool weighted = m->weights && n > 0;
  if (weighted && !_mpResize(&m->weights, int64_t{n} + 1)) return -1;
  r3dV* shapes = nullptr;
  const bool shaped = m->shapes && m->shapeCount > 0;
  // Shapes lie one after another with n positions each, so a new vertex changes where every shape
  // but the first begins. With n = 4 and two shapes, the second moves from 4 to 5 and the new
  // positions go to 4 and 9. This is the last allocation, because once the new layout is in place
  // vertCount has to follow.
  if (shaped) {
    shapes = static_cast<r3dV*>(
        vekMalloc(static_cast<size_t>(m->shapeCount) * static_cast<size_t>(n + 1) * sizeof(r3dV)));
    if (!shapes) return -1;
    for (int32_t s = 0; s < m->shapeCount; ++s) {
      std::copy(m->shapes + static_cast<size_t>(s) * n, m->shapes + static_cast<size_t>(s + 1) * n,
                shapes + static_cast<size_t>(s) * (n + 1));
      shapes[static_cast<size_t>(s) * (n + 1) + n] = *position;
    }
    vekFree(m->shapes);
    m->shapes = shapes;
  }
  m->verts[n] = *position;
  // A zero normal is a placeholder; nothing here computes one from the faces.
  if (m->normals) m->normals[n] = {0.0f, 0.0f, 0.0f};
  if (weighted) {
    // No influences: the record starts where the previous one ends (the pools
    // keep one spare entry, so that place exists).
    const modWEIGHT& last = m->weights[n - 1];
    const size_t k = static_cast<size_t>(last.boneCount > 0 ? last.boneCount : 0);
    m->weights[n] = {0, last.boneIds + k, last.weights + k, last.bones + k};
  }
  m->vertCount = n + 1;
  return n;
}

int modpMeshDeleteVert(modOBJECT* mesh, int32_t index) {
  modMESH* m = _mpMesh(mesh);
  if (!m || index < 0 || index >= m->vertCount) return 0;
  for (int32_t i = 0; i < m->faceCount; ++i) {
    modFACE* f = &m->faces[i];
    if (!f->vertIndex) continue;
    // Walks backwards, since dropping a corner shifts only the corners behind it, which have been
    // tested already. A face that uses the vertex twice loses both corners, and faces left with
    // fewer than three are not removed here.
    for (int32_t c = _mpCorners(f) - 1; c >= 0; --c)
      if (f->vertIndex[c] == static_cast<uint32_t>(index)) _mpFaceDropCorner(f, c);
  }
  std::vector<uint8_t> keep(static_cast<size_t>(m->vertCount), 1);
  std::vector<uint32_t> remap(static_cast<size_t>(m->vertCount), kNoVert);
  // No replacement vertex is given in remap, as no corner uses the dropped one any more. Deleting
  // vertex 2 turns corner index 5 into 4.
  keep[index] = 0;
  _mpMeshKeepVerts(m, keep, remap);
  return 1;
}

int32_t modpMeshGetVertWCS(const modOBJECT* mesh, int32_t capacity, r3dV* out) {
  const modMESH* m = _mpMesh(mesh);
  if (!m || !out || !m->verts) return 0;
  const int32_t n = std::min(capacity, m->vertCount);
  for (int32_t i = 0; i < n; ++i) r3dMTransformPoint(&m->verts[i], &out[i], &_world(mesh));
  // A negative capacity makes n negative: the loop writes nothing and the result is 0.
  return std::max(n, 0);
}

int32_t modpMeshGetVertLCS(const modOBJECT* mesh, int32_t capacity, r3dV* out) {
  const modMESH* m = _mpMesh(mesh);
  if (!m || !out || !m->verts) return 0;
  const int32_t n = std::min(capacity, m->vertCount);
  if (n > 0) std::copy(m->verts, m->verts + n, out);
  return std::max(n, 0);
}

int modpMeshGetFaceWCS(const modOBJECT* mesh, int32_t face, r3dPOLY* out) {
  const modMESH* m = _mpMesh(mesh);
  const modFACE* f = _mpFace(m, face);
  if (!f || !out) return 0;
  const int32_t n = std::min(_mpCorners(f), R3D_POLY_MAX);
  // Every corner is checked before the first is transformed, so a failure leaves out untouched. A
  // face without corners succeeds with a count of 0.
  for (int32_t c = 0; c < n; ++c)
    if (!_mpCornerVert(m, f, c)) return 0;
  for (int32_t c = 0; c < n; ++c) r3dMTransformPoint(_mpCornerVert(m, f, c), &out->v[c], &_world(mesh));
  out->count = n;
  return 1;
}

int modpMeshGetFaceLCS(const modOBJECT* mesh, int32_t face, int32_t capacity, int32_t* count, r3dV* out) {
  const modMESH* m = _mpMesh(mesh);
  const modFACE* f = _mpFace(m, face);
  if (!f || !count || !out) return 0;
  const int32_t n = _mpCorners(f);
  *count = n;
  // The count is stored before this test, so a caller can learn the size needed from a call that
  // fails for lack of room.
  if (n > capacity) return 0;
  for (int32_t c = 0; c < n; ++c)
    if (!_mpCornerVert(m, f, c)) return 0;
  for (int32_t c = 0; c < n; ++c) out[c] = *_mpCornerVert(m, f, c);
  return 1;
}

// ---- Public functions: faces ----------------------------------------------------------------

int modpMeshInsertFace(modOBJECT* destination, const modOBJECT* source, int32_t sourceFace) {
  modMESH* dm = _mpMesh(destination);
  const modMESH* sm = _mpMesh(source);
  const modFACE* f = _mpFace(sm, sourceFace);
  if (!dm || !f) return 0;
  const int32_t n = _mpCorners(f);
  // Everything read from the source first: it may be the destination.
  std::vector<r3dV> points;
  if (f->vertIndex)
    for (int32_t c = 0; c < n; ++c) {
      // Corners without a vertex add no point; the loop that assigns vertices skips the same
      // corners, which keeps points in step with them.
      if (f->vertIndex[c] == kNoVert) continue;
      const r3dV* v = _mpCornerVert(sm, f, c);
      if (!v) return 0;
      points.push_back(*v);
    }
  std::vector<r2dV> uvs;
  for (int32_t l = 0; l < f->infoCount; ++l) {
    const uint32_t* index = f->info[l].uvIndex;
    if (!index) continue;
    for (int32_t c = 0; c < n; ++c) {
      if (!sm->uvs || index[c] >= static_cast<uint32_t>(sm->uvCount)) return 0;
      uvs.push_back(sm->uvs[index[c]]);
    }
  }
  modFACE nf{};
  nf.cornerCount = f->cornerCount;
  nf.colour = f->colour;
  nf.normal = f->normal;
  nf.valueD = f->valueD;
  nf.tag = f->tag;
  nf.shader = f->shader;
  bool ok = _copyOf(f->vertIndex, n, &nf.vertIndex) && _copyOf(f->cornerNormals, n, &nf.cornerNormals) &&
            _copyOf(f->cornerBytes, n, &nf.cornerBytes) && _copyOf(f->cornerValues, n, &nf.cornerValues) &&
            _copyOf(f->info, f->infoCount, &nf.info);
  if (nf.info) {
    nf.infoCount = f->infoCount;
    // The copied records still hold the source's UV index pointers. All are cleared before any
    // allocation can fail, or modMeshFreeFace would free arrays the source face owns.
    for (int32_t l = 0; l < nf.infoCount; ++l) nf.info[l].uvIndex = nullptr;
    for (int32_t l = 0; ok && l < nf.infoCount; ++l)
      if (f->info[l].uvIndex) {
        // A face without corners asks for one element, not for zero bytes.
        nf.info[l].uvIndex = static_cast<uint32_t*>(vekMalloc(static_cast<size_t>(n ? n : 1) * sizeof(uint32_t)));
        ok = nf.info[l].uvIndex != nullptr;
      }
  }
  // From here on the source face may move.
  f = nullptr;
  size_t p = 0;
  if (ok && nf.vertIndex)
    for (int32_t c = 0; ok && c < n; ++c) {
      if (nf.vertIndex[c] == kNoVert) continue;
      const r3dV& v = points[p++];
      int32_t found = -1;
      // Takes the lowest matching index. Vertices added for earlier corners are searched too, so
      // corners at the same position share one vertex, and copying a face with finite positions
      // within its own mesh adds none.
      for (int32_t i = 0; i < dm->vertCount && found < 0; ++i)
        if (_same(dm->verts[i], v)) found = i;
      // v refers to the local points list, so it stays valid while the vertex array moves.
      if (found < 0) found = modpMeshInsertVert(destination, &v);
      ok = found >= 0;
      nf.vertIndex[c] = static_cast<uint32_t>(found);
    }
  const int32_t first = ok ? _appendUvs(dm, uvs) : -1;
  ok = first >= 0 && _mpResize(&dm->faces, int64_t{dm->faceCount} + 1);
  if (!ok) {
    modMeshFreeFace(&nf);
    return 0;
  }
  // UVs are handed out in the order they were gathered, layer by layer. For a quad with two UV
  // layers and first = 20, the first layer gets 20 to 23 and the second 24 to 27.
  uint32_t next = static_cast<uint32_t>(first);
  for (int32_t l = 0; l < nf.infoCount; ++l)
    if (nf.info[l].uvIndex)
      for (int32_t c = 0; c < n; ++c) nf.info[l].uvIndex[c] = next++;
  // The mesh takes over the arrays held by nf, so they must not be freed after this.
  dm->faces[dm->faceCount++] = nf;
  return 1;
}

int modpMeshRemoveFace(modOBJECT* mesh, int32_t face) {
  modMESH* m = _mpMesh(mesh);
  if (!_mpFace(m, face)) return 0;
  _mpMeshDropFace(m, face);
  return 1;
}

// ---- Public functions: corners -----------------------------------------------------------------

int modpMeshInsertFaceVert(modOBJECT* destination, int32_t face, int32_t position, const modOBJECT* source,
                           int32_t sourceFace, int32_t sourceCorner) {
  modMESH* dm = _mpMesh(destination);
  const modMESH* sm = _mpMesh(source);
  modFACE* df = _mpFace(dm, face);
  const modFACE* sf = _mpFace(sm, sourceFace);
  // position may equal the corner count, which appends; sourceCorner has to be an existing corner.
  if (!df || !sf || position < 0 || position > _mpCorners(df) || sourceCorner < 0 ||
      sourceCorner >= _mpCorners(sf))
    return 0;
  // The new corner, read from the source before anything moves.
  Corner k;
  if (sf->vertIndex && sf->vertIndex[sourceCorner] != kNoVert) {
    const r3dV* v = _mpCornerVert(sm, sf, sourceCorner);
    if (!v) return 0;
    // Only marks that there is a vertex; the index from modpMeshInsertVert replaces it below.
    k.vert = 0;
    k.position = *v;
  }
  if ((k.hasNormal = sf->cornerNormals != nullptr)) k.normal = sf->cornerNormals[sourceCorner];
  if ((k.hasByte = sf->cornerBytes != nullptr)) k.byte = sf->cornerBytes[sourceCorner];
  if ((k.hasValue = sf->cornerValues != nullptr)) k.value = sf->cornerValues[sourceCorner];
  std::vector<r2dV> uvs;
  // One UV is stored for each destination layer that has indices, in layer order, because the
  // closing loop hands them out in that same order. The first source layer with the same code and
  // UVs supplies it.
  for (int32_t l = 0; l < df->infoCount; ++l) {
    if (!df->info[l].uvIndex) continue;
    r2dV uv{0.0f, 0.0f};
    for (int32_t s = 0; s < sf->infoCount; ++s) {
      const modINFOTYPE& layer = sf->info[s];
      if (layer.code != df->info[l].code || !layer.uvIndex) continue;
      const uint32_t i = layer.uvIndex[sourceCorner];
      if (!sm->uvs || i >= static_cast<uint32_t>(sm->uvCount)) return 0;
      uv = sm->uvs[i];
      break;
    }
    uvs.push_back(uv);
  }
  sf = nullptr;
  if (k.vert != kNoVert) {
    // Appended even when an equal vertex exists, unlike in modpMeshInsertFace. df stays valid,
    // since modpMeshInsertVert does not touch the face array.
    const int32_t i = modpMeshInsertVert(destination, &k.position);
    if (i < 0) return 0;
    k.vert = static_cast<uint32_t>(i);
  }
  // A face without vertex indices gets them, its other corners pointing nowhere.
  const int32_t n = _mpCorners(df);
  if (!modMeshOwnFace(df)) return 0;
  if (!df->vertIndex) {
    df->vertIndex = static_cast<uint32_t*>(vekMalloc(static_cast<size_t>(n + 1) * sizeof(uint32_t)));
    if (!df->vertIndex) return 0;
    std::fill(df->vertIndex, df->vertIndex + n, kNoVert);
  }
  bool grown = true;
  // An array that grew before a later one failed just has an unused slot, as cornerCount is still
  // n.
  _mpForCornerArrays(df, [&](auto*& a) { grown = grown && _mpResize(&a, int64_t{n} + 1); });
  // The last step that can fail; the insertions below only shift within room that exists.
  const int32_t first = grown ? _appendUvs(dm, uvs) : -1;
  if (first < 0) return 0;
  _insertAt(df->vertIndex, n, position, k.vert);
  // The destination's arrays decide what is kept: a value the source lacks becomes zero, and one
  // the destination has no array for is dropped.
  if (df->cornerNormals) _insertAt(df->cornerNormals, n, position, k.hasNormal ? k.normal : r3dV{});
  if (df->cornerBytes) _insertAt(df->cornerBytes, n, position, k.hasByte ? k.byte : uint8_t{0});
  if (df->cornerValues) _insertAt(df->cornerValues, n, position, k.hasValue ? k.value : 0u);
  uint32_t next = static_cast<uint32_t>(first);
  for (int32_t l = 0; l < df->infoCount; ++l)
    if (df->info[l].uvIndex) _insertAt(df->info[l].uvIndex, n, position, next++);
  // Raised last, once every per-corner array holds n + 1 entries.
  df->cornerCount = n + 1;
  return 1;
}

int modpMeshDeleteFaceVert(modOBJECT* mesh, int32_t face, int32_t corner) {
  modFACE* f = _mpFace(_mpMesh(mesh), face);
  if (!f || corner < 0 || corner >= _mpCorners(f)) return 0;
  // The vertex itself stays in the mesh, even if no other corner uses it.
  _mpFaceDropCorner(f, corner);
  return 1;
}

int modpMeshReplaceVertInd(modOBJECT* mesh, uint32_t oldIndex, uint32_t newIndex) {
  modMESH* m = _mpMesh(mesh);
  if (!m) return 0;
  for (int32_t i = 0; i < m->faceCount; ++i) {
    modFACE& f = m->faces[i];
    // newIndex is not checked against the vertex count. Passing kNoVert detaches the corners, and
    // passing it as oldIndex attaches every corner that has no vertex.
    if (f.vertIndex) std::replace(f.vertIndex, f.vertIndex + _mpCorners(&f), oldIndex, newIndex);
  }
  return 1;
}
