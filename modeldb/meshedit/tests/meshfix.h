// Small meshes for the editing and cleaning tests, built field by field in
// the mesh records (never with the functions under test), and readers of
// what the functions left behind.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "modeldb/meshedit/modpmesh.h"
#include "testing/qvtest.h"

namespace drovak::meshtest {

using Corners = std::vector<uint32_t>;
constexpr uint32_t kNone = 0xFFFFFFFF;  // a corner without vertex

// The record of a 'MESH' node.
modMESH* rec(modOBJECT* mesh);

// A 'MESH' node with these vertices and faces (vertex indices per face);
// faces have no layers and tag -1.
modOBJECT* makeMesh(const std::vector<r3dV>& verts, const std::vector<Corners>& faces = {});
// Vertex i at (i, 0, 0).
modOBJECT* lineMesh(int32_t vertCount, const std::vector<Corners>& faces = {});
// A face of n corners using vertices 0 .. n-1.
Corners fan(int32_t n);

// Gives the mesh this UV list (replacing the old one).
void setUvs(modOBJECT* mesh, const std::vector<r2dV>& uvs);
// Appends a layer to a face; empty UV indices: a layer without them.
modINFOTYPE* addLayer(modOBJECT* mesh, int32_t face, uint32_t code, const Corners& uvIndex = {},
                      int32_t texRef = -1);
// Gives every corner of a face a normal, a byte and a value, numbered from base.
void addCornerExtras(modOBJECT* mesh, int32_t face, int32_t base);
// Gives every vertex a normal (0, 1, 0).
void addNormals(modOBJECT* mesh);
// Skin influences in pools as the loader makes them: vertex i has counts[i]
// bones with IDs 10 * i + j and weights of 100 / count.
void addWeights(modOBJECT* mesh, const std::vector<int32_t>& counts);
// count morph shapes; shape s moves vertex i to (i, s + 1, 0).
void addShapes(modOBJECT* mesh, int32_t count);
// Sets the node's world matrix to a translation.
void translate(modOBJECT* mesh, float x, float y, float z);

// Vertex indices of a face.
Corners corners(const modOBJECT* mesh, int32_t face);
// UV indices of a face's layer of that code (empty when none).
Corners uvIndices(const modOBJECT* mesh, int32_t face, uint32_t code);
// The bone IDs of each vertex.
std::vector<Corners> boneIds(const modOBJECT* mesh);

// Expects the same vector within 1e-5 on each axis.
void expectNear(const r3dV& actual, const r3dV& expected);

}  // namespace drovak::meshtest
