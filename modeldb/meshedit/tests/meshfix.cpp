// Hand-built meshes for the editing and cleaning tests.
#include "modeldb/meshedit/tests/meshfix.h"

#include <gtest/gtest.h>

namespace drovak::meshtest {

namespace {

// Fills mesh records directly, without the editing calls under test, and copies index lists back
// out for comparison. makeMesh creates the node, its vertices and faces; the add functions then
// extend it, so they need its vertex and face counts in place. Arrays come from the vek allocator,
// and block asks for at least one element. Fields that makeMesh leaves unset, such as the layer
// list that addLayer grows, rely on that memory being zeroed.
template <class T>
T* block(size_t n) {
  return static_cast<T*>(vekCalloc(n ? n : 1, sizeof(T)));
}

}  // namespace

// Reinterprets the node as its mesh record, so it may be used only on nodes created as MOD_MESH.
modMESH* rec(modOBJECT* mesh) { return reinterpret_cast<modMESH*>(mesh); }

// Corner indices are copied without a check against the vertex count, which lets tests build faces
// that point nowhere.
modOBJECT* makeMesh(const std::vector<r3dV>& verts, const std::vector<Corners>& faces) {
  modOBJECT* node = modCreate(MOD_MESH);
  modMESH* m = rec(node);
  m->vertCount = static_cast<int32_t>(verts.size());
  if (!verts.empty()) {
    m->verts = block<r3dV>(verts.size());
    for (size_t i = 0; i < verts.size(); ++i) m->verts[i] = verts[i];
  }
  m->faceCount = static_cast<int32_t>(faces.size());
  if (!faces.empty()) m->faces = block<modFACE>(faces.size());
  for (size_t i = 0; i < faces.size(); ++i) {
    modFACE& f = m->faces[i];
    f.cornerCount = static_cast<int32_t>(faces[i].size());
    f.vertIndex = block<uint32_t>(faces[i].size());
    for (size_t c = 0; c < faces[i].size(); ++c) f.vertIndex[c] = faces[i][c];
    // Gives each face recognisable values: no shader reference, and its number in the colour and
    // in valueD. Face 2 gets 0xFF000002 and 102.
    f.tag = -1;
    f.colour = 0xFF000000u | static_cast<uint32_t>(i);
    f.valueD = static_cast<uint32_t>(100 + i);
  }
  return node;
}

// Vertex i sits at x = i, so a vertex can be recognised by its position after a list is reordered.
// With all points on one line, the faces have no area.
modOBJECT* lineMesh(int32_t vertCount, const std::vector<Corners>& faces) {
  std::vector<r3dV> verts;
  for (int32_t i = 0; i < vertCount; ++i) verts.push_back({float(i), 0.0f, 0.0f});
  return makeMesh(verts, faces);
}

Corners fan(int32_t n) {
  Corners c;
  for (int32_t i = 0; i < n; ++i) c.push_back(static_cast<uint32_t>(i));
  return c;
}

// Replaces an earlier list; layer indices are left as they are, even if they no longer fit.
void setUvs(modOBJECT* mesh, const std::vector<r2dV>& uvs) {
  modMESH* m = rec(mesh);
  vekFree(m->uvs);
  m->uvs = block<r2dV>(uvs.size());
  for (size_t i = 0; i < uvs.size(); ++i) m->uvs[i] = uvs[i];
  m->uvCount = static_cast<int32_t>(uvs.size());
}

// Does not look for an existing layer with the same code. Growing the array may move it, so
// pointers to this face's layers hold only until the next call for the same face.
modINFOTYPE* addLayer(modOBJECT* mesh, int32_t face, uint32_t code, const Corners& uvIndex, int32_t texRef) {
  modFACE& f = rec(mesh)->faces[face];
  f.info = static_cast<modINFOTYPE*>(vekRealloc(f.info, (f.infoCount + 1) * sizeof(modINFOTYPE)));
  modINFOTYPE& layer = f.info[f.infoCount++];
  layer = modINFOTYPE{};
  layer.texRef = texRef;
  layer.code = code;
  layer.valueF = 7;
  if (!uvIndex.empty()) {
    // One index per corner, because uvIndices reads cornerCount entries back.
    EXPECT_EQ(uvIndex.size(), static_cast<size_t>(f.cornerCount));
    layer.uvIndex = block<uint32_t>(uvIndex.size());
    for (size_t c = 0; c < uvIndex.size(); ++c) layer.uvIndex[c] = uvIndex[c];
  }
  return &layer;
}

// Numbers the corners from base in all three arrays: base 10 on a triangle gives 10, 11, 12. The
// byte array keeps only the low eight bits.
void addCornerExtras(modOBJECT* mesh, int32_t face, int32_t base) {
  modFACE& f = rec(mesh)->faces[face];
  const size_t n = static_cast<size_t>(f.cornerCount);
  f.cornerNormals = block<r3dV>(n);
  f.cornerBytes = block<uint8_t>(n);
  f.cornerValues = block<uint32_t>(n);
  for (size_t c = 0; c < n; ++c) {
    const int32_t k = base + static_cast<int32_t>(c);
    f.cornerNormals[c] = {float(k), 0.0f, 0.0f};
    f.cornerBytes[c] = static_cast<uint8_t>(k);
    f.cornerValues[c] = static_cast<uint32_t>(k);
  }
}

void addNormals(modOBJECT* mesh) {
  modMESH* m = rec(mesh);
  m->normals = block<r3dV>(static_cast<size_t>(m->vertCount));
  for (int32_t i = 0; i < m->vertCount; ++i) m->normals[i] = {0.0f, 1.0f, 0.0f};
}

// All vertices share three blocks and point at their own stretch. Counts {1, 2} give stretches at
// 0 and 1, bone IDs 0, 10, 11 and weights 100, 50, 50, so each vertex with bones sums to 100.
void addWeights(modOBJECT* mesh, const std::vector<int32_t>& counts) {
  modMESH* m = rec(mesh);
  ASSERT_EQ(counts.size(), static_cast<size_t>(m->vertCount));
  size_t total = 0;
  for (int32_t c : counts) total += static_cast<size_t>(c);
  uint32_t* ids = block<uint32_t>(total + 1);
  float* weights = block<float>(total + 1);
  modOBJECT** bones = block<modOBJECT*>(total + 1);
  m->weights = block<modWEIGHT>(counts.size());
  size_t at = 0;
  for (size_t i = 0; i < counts.size(); ++i) {
    m->weights[i] = {counts[i], ids + at, weights + at, bones + at};
    for (int32_t j = 0; j < counts[i]; ++j) {
      ids[at + j] = static_cast<uint32_t>(10 * i + j);
      weights[at + j] = 100.0f / counts[i];
    }
    at += static_cast<size_t>(counts[i]);
  }
}

void addShapes(modOBJECT* mesh, int32_t count) {
  modMESH* m = rec(mesh);
  m->shapeCount = count;
  // Stored shape after shape: with three vertices, vertex 2 of shape 1 is at 1 * 3 + 2 = 5 and
  // holds (2, 2, 0).
  m->shapes = block<r3dV>(static_cast<size_t>(count) * m->vertCount);
  for (int32_t s = 0; s < count; ++s)
    for (int32_t i = 0; i < m->vertCount; ++i) m->shapes[s * m->vertCount + i] = {float(i), float(s + 1), 0.0f};
}

void translate(modOBJECT* mesh, float x, float y, float z) {
  modTRS* t = modGetTRS(mesh);
  t->pos = {x, y, z};
  t->world = r3dMIdentity;
  t->world.m[12] = x;
  t->world.m[13] = y;
  t->world.m[14] = z;
  // Local and world are equal only while the parents stay at the origin.
  t->local = t->world;
}

Corners corners(const modOBJECT* mesh, int32_t face) {
  const modFACE& f = reinterpret_cast<const modMESH*>(mesh)->faces[face];
  return Corners(f.vertIndex, f.vertIndex + f.cornerCount);
}

// Skips layers without UV indices, so an empty result means either no such layer or one without
// UVs.
Corners uvIndices(const modOBJECT* mesh, int32_t face, uint32_t code) {
  const modFACE& f = reinterpret_cast<const modMESH*>(mesh)->faces[face];
  for (int32_t l = 0; l < f.infoCount; ++l)
    if (f.info[l].code == code && f.info[l].uvIndex)
      return Corners(f.info[l].uvIndex, f.info[l].uvIndex + f.cornerCount);
  return {};
}

// A mesh without weights gives an empty list; a vertex without bones gives an empty entry, so
// positions still match vertex numbers.
std::vector<Corners> boneIds(const modOBJECT* mesh) {
  const modMESH* m = reinterpret_cast<const modMESH*>(mesh);
  std::vector<Corners> out;
  for (int32_t i = 0; m->weights && i < m->vertCount; ++i)
    out.emplace_back(m->weights[i].boneIds, m->weights[i].boneIds + m->weights[i].boneCount);
  return out;
}

void expectNear(const r3dV& actual, const r3dV& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5f);
  EXPECT_NEAR(actual.y, expected.y, 1e-5f);
  EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

}  // namespace drovak::meshtest
