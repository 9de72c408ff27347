// The cleaning passes on small meshes with known results, their switch keys,
// and the vertex merge checked against the one-vertex-at-a-time algorithm.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "modeldb/meshedit/tests/meshfix.h"

using namespace drovak::testing;
using namespace drovak::meshtest;

namespace {

// Builds small meshes by hand, runs a pass on them and checks the returned count together with the
// renumbered corners, the UV indices and the per-vertex data. Passes without a leading underscore
// can start at a folder and work on the meshes below it, where a key on a node switches them off;
// the underscored ones are called directly on the mesh. Tests create their own nodes and destroy
// just the top of each tree. The merge test runs a fast and a plain algorithm on equal meshes, and
// the last test chains edits and passes on one mesh with broken indices.
class MeshClean : public ModelTest {};

// ---- Switch keys -------------------------------------------------------------------------

struct KeyCase {
  const char* value;  // null: no key
  bool runs;
};

class PassKey : public MeshClean, public ::testing::WithParamInterface<KeyCase> {};

// Only the value "1" switches a pass off; shown on the lost-UV pass.
TEST_P(PassKey, OnlyOneSwitchesThePassOff) {
  modOBJECT* root = modCreate(MOD_FOLDER);
  modOBJECT* mesh = lineMesh(3, {{0, 1, 2}});
  modAttach(mesh, root);
  setUvs(mesh, {{0, 0}, {1, 1}, {2, 2}, {3, 3}});
  // The layer uses only UVs 1 and 3, so 0 and 2 are lost. The survivors close up in order, 1
  // becoming 0 and 3 becoming 1, which turns the indices 3, 1, 3 into 1, 0, 1.
  addLayer(mesh, 0, 'BAS1', {3, 1, 3});
  if (GetParam().value) modAddKey(mesh, MODP_KEY_NOLOSTUV, GetParam().value);
  const bool runs = GetParam().runs;
  EXPECT_EQ(modpMeshRemoveLostUV(root), runs ? 2 : 0);
  EXPECT_EQ(rec(mesh)->uvCount, runs ? 2 : 4);
  if (runs) {
    EXPECT_EQ(uvIndices(mesh, 0, 'BAS1'), (Corners{1, 0, 1}));
    EXPECT_FLOAT_EQ(rec(mesh)->uvs[0].x, 1);
    EXPECT_FLOAT_EQ(rec(mesh)->uvs[1].x, 3);
  }
  modDestroy(root);
}

INSTANTIATE_TEST_SUITE_P(Values, PassKey,
                         ::testing::Values(KeyCase{nullptr, true}, KeyCase{"1", false}, KeyCase{"0", true},
                                           KeyCase{"yes", true}, KeyCase{"", true}));

// Each walking pass on a mesh with its key set to "1" changes nothing.
TEST_F(MeshClean, EveryPassHasItsKey) {
  using Pass = std::function<int32_t(modOBJECT*)>;
  // The lambdas bind the extra arguments, so that passes with different signatures fit one table.
  // A tolerance of 0.1 is far below the edge length of 1 used in the meshes, so it catches only
  // the defects planted on purpose.
  const std::vector<std::pair<const char*, Pass>> passes = {
      {MODP_KEY_NOLOSTVERT, [](modOBJECT* s) { return modpMeshRemoveLostVert(s); }},
      {MODP_KEY_NOLOSTUV, [](modOBJECT* s) { return modpMeshRemoveLostUV(s); }},
      {MODP_KEY_NOCLEANVERT, [](modOBJECT* s) { return modpMeshCleanVertList(s, 0.1f); }},
      {MODP_KEY_NOCLEANNODES, [](modOBJECT* s) { return modpMeshCleanNodes(s, nullptr, nullptr); }},
      {MODP_KEY_NOCLEANLEAFS, [](modOBJECT* s) { return modpMeshCleanLeafs(s); }},
      {MODP_KEY_NOCLEANEDGES, [](modOBJECT* s) { return modpMeshCleanEdges(s, 0.1f); }},
      {MODP_KEY_NOCLEANPOLYS, [](modOBJECT* s) { return modpMeshCleanPoly(s, 0.1f); }},
      {MODP_KEY_NOROTATEPOLY, [](modOBJECT* s) { return modpMeshRotatePoly(s); }},
  };
  for (const auto& [key, pass] : passes) {
    SCOPED_TRACE(key);
    // Work for every pass: a lost vertex and UV, two vertices in one place, a
    // face with a repeated corner and a quad to rotate, a mesh below, an empty leaf.
    modOBJECT* root = modCreate(MOD_FOLDER);
    modOBJECT* mesh =
        makeMesh({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 9, 0}, {7, 7, 7}}, {{0, 1, 2}, {0, 2, 3, 4}});
    setUvs(mesh, {{0, 0}, {1, 1}});
    addLayer(mesh, 0, 'BAS1', {0, 0, 0});
    // This triangle gives the node split its mesh below. It has no work of its own: its vertices
    // are all used and lie apart, and its area is 0.5. It carries no key, so any work in it would
    // spoil the expected zero.
    modOBJECT* below = makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    modOBJECT* leaf = modCreate(MOD_MESH);
    modAttach(mesh, root);
    modAttach(below, mesh);
    modAttach(leaf, mesh);
    modAddKey(mesh, key, "1");
    // The leaf needs the key as well, because the leaf pass would remove this node and not the
    // mesh above it.
    modAddKey(leaf, key, "1");
    const std::vector<uint8_t> before = kindBytes(mesh);
    EXPECT_EQ(pass(root), 0);
    EXPECT_EQ(kindBytes(mesh), before);
    // The bytes of the mesh cannot show a node added by the split or removed by the leaf pass, so
    // the nodes are counted too.
    EXPECT_EQ(modGetNObjects(root, MOD_MESH), 3);
    // Without the keys the same pass has work.
    modDeleteKey(mesh, key);
    modDeleteKey(leaf, key);
    EXPECT_GT(pass(root), 0);
    modDestroy(root);
  }
}

// ---- Lost vertices and UVs -----------------------------------------------------------------

TEST_F(MeshClean, LostVerticesGoWithTheirData) {
  modOBJECT* root = modCreate(MOD_FOLDER);
  // Vertices 0, 2 and 4 have no corner, so 1, 3 and 5 become 0, 1 and 2. The corner without a
  // vertex must stay as it is and must not count as a use. The second mesh loses its vertex 0,
  // which makes four in all.
  modOBJECT* mesh = lineMesh(6, {{1, 3, 5}, {5, kNone, 3}});
  addNormals(mesh);
  // The bone IDs are ten times the vertex index plus a running number, so vertex 3 with three
  // weights holds 30, 31 and 32. That shows afterwards whose weights moved where.
  addWeights(mesh, {1, 2, 1, 3, 1, 1});
  addShapes(mesh, 1);
  modOBJECT* other = lineMesh(2, {{1}});
  modAttach(mesh, root);
  modAttach(other, root);
  EXPECT_EQ(modpMeshRemoveLostVert(root), 4);
  EXPECT_EQ(rec(mesh)->vertCount, 3);
  EXPECT_EQ(corners(mesh, 0), (Corners{0, 1, 2}));
  EXPECT_EQ(corners(mesh, 1), (Corners{2, kNone, 1}));
  expectNear(rec(mesh)->verts[1], {3, 0, 0});
  EXPECT_EQ(boneIds(mesh), (std::vector<Corners>{{10, 11}, {30, 31, 32}, {50}}));
  expectNear(rec(mesh)->shapes[2], {5, 1, 0});
  EXPECT_EQ(rec(other)->vertCount, 1);
  EXPECT_EQ(corners(other, 0), (Corners{0}));
  // A second run finds nothing, so one run removes every lost vertex.
  EXPECT_EQ(modpMeshRemoveLostVert(root), 0);
  modOBJECT* back = roundTrip(root);
  modDestroy(back);
  modDestroy(root);
}

TEST_F(MeshClean, LostUVsWithLayersOfSeveralFaces) {
  modOBJECT* mesh = lineMesh(3, {{0, 1, 2}, {2, 1, 0}});
  setUvs(mesh, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}});
  addLayer(mesh, 0, 'BAS1', {4, 4, 1});
  addLayer(mesh, 1, 'LM_1', {1, 2, 9});  // 9 points nowhere and stays
  addLayer(mesh, 1, 'DET1');
  // UVs 0 and 3 are in no layer. The used ones 1, 2 and 4 become 0, 1 and 2, counted over the
  // layers of both faces, since the UV list belongs to the mesh.
  EXPECT_EQ(_modpMeshRemoveLostUV(mesh), 2);
  EXPECT_EQ(uvIndices(mesh, 0, 'BAS1'), (Corners{2, 2, 0}));
  EXPECT_EQ(uvIndices(mesh, 1, 'LM_1'), (Corners{0, 1, 9}));
  EXPECT_FLOAT_EQ(rec(mesh)->uvs[2].x, 4);
  EXPECT_EQ(rec(mesh)->uvCount, 3);
  modDestroy(mesh);
}

// ---- Merging vertices ------------------------------------------------------------------------

TEST_F(MeshClean, ThreeVerticesInOnePlaceMergeIntoTheFirst) {
  modOBJECT* mesh =
      makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 0.0005f}, {2, 0, 0}, {0.0009f, 0, 0}}, {{2, 1, 4}, {0, 3, 4}});
  EXPECT_EQ(modpMeshCleanVertList(mesh, 0.001f), 2);
  EXPECT_EQ(rec(mesh)->vertCount, 3);
  expectNear(rec(mesh)->verts[2], {2, 0, 0});
  // Both ends of the face now name vertex 0. The merge only renumbers corners and leaves the
  // repeated one in place, so faces keep their corner count.
  EXPECT_EQ(corners(mesh, 0), (Corners{0, 1, 0}));
  EXPECT_EQ(corners(mesh, 1), (Corners{0, 2, 0}));
  modDestroy(mesh);
}

TEST_F(MeshClean, MergingIsNotTransitive) {
  // 1 lies near 0 and near 2, 2 is too far from 0: 1 joins 0, 2 stays.
  modOBJECT* mesh = makeMesh({{0, 0, 0}, {0.0008f, 0, 0}, {0.0016f, 0, 0}}, {{0, 1, 2}});
  // Vertex 1 is 0.0008 from vertex 0 and merges. Vertex 2 is 0.0016 from vertex 0 and is no longer
  // compared with the merged vertex 1, so it stays and moves down to index 1.
  EXPECT_EQ(_modpMeshCleanVertList(mesh, 0.001f), 1);
  EXPECT_EQ(corners(mesh, 0), (Corners{0, 0, 1}));
  EXPECT_EQ(_modpMeshCleanVertList(mesh, 0.0f), 0);
  EXPECT_EQ(_modpMeshCleanVertList(mesh, -1.0f), 0);
  modDestroy(mesh);
}

// The literal algorithm: each vertex against each later one, one merge at a time.
int32_t mergeOneByOne(modOBJECT* mesh, float tolerance) {
  int32_t merged = 0;
  // Both loops read the vertex count anew each round, because every merge shortens the list.
  for (int32_t i = 0; i < rec(mesh)->vertCount; ++i)
    for (int32_t j = i + 1; j < rec(mesh)->vertCount;) {
      const r3dV a = rec(mesh)->verts[i], b = rec(mesh)->verts[j];
      // Nearness is tested on each axis alone and strictly, so the region is a cube and not a
      // ball: with a tolerance of 0.001, an offset of 0.0009 on all three axes still merges. A NaN
      // coordinate makes the comparison false, so such a vertex joins none.
      if (std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance &&
          std::fabs(a.z - b.z) < tolerance) {
        // The corners must move to i before j is deleted, since deleting a vertex also drops the
        // corners that use it. As i is below j, the deletion does not shift i.
        modpMeshReplaceVertInd(mesh, static_cast<uint32_t>(j), static_cast<uint32_t>(i));
        modpMeshDeleteVert(mesh, j);
        ++merged;
      } else {
        // The index advances only when nothing merged. After a merge the next vertex has slid into
        // place j and still has to be compared.
        ++j;
      }
    }
  return merged;
}

TEST_F(MeshClean, MergeMatchesTheOneByOneAlgorithm) {
  // Points on a coarse grid with jitter, so that clusters and near misses abound.
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    // The top 24 bits fit a float exactly, so the result lies in the range from 0 up to but not
    // including 1. The multiplication before it wraps modulo 2 to the 32, which is defined for
    // unsigned values.
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  std::vector<r3dV> verts;
  // The points fall into 6 by 3 cells. Columns keep at least 0.01 - 0.004 = 0.006 between them,
  // twice the tolerance of 0.003, so cells do not mix. Inside a cell the spread of 0.004 in x and
  // 0.006 in z exceeds the tolerance, which gives chains where the order of merging decides the
  // result.
  for (int i = 0; i < 400; ++i)
    verts.push_back(
        {std::floor(next() * 6) * 0.01f + next() * 0.004f, std::floor(next() * 3) * 0.01f, next() * 0.006f});
  verts.push_back({NAN, 0, 0});
  std::vector<Corners> faces;
  // 401 vertices give 133 triangles over vertices 0 to 398. The last two, among them the NaN
  // vertex, belong to no face and are compared through the vertex list only.
  for (uint32_t i = 0; i + 2 < verts.size(); i += 3) faces.push_back({i, i + 1, i + 2});
  modOBJECT* fast = makeMesh(verts, faces);
  modOBJECT* slow = makeMesh(verts, faces);
  const int32_t merged = _modpMeshCleanVertList(fast, 0.003f);
  EXPECT_GT(merged, 100);
  // The slow merge runs inside this check and changes its mesh, so it has to come before the
  // comparison of the bytes.
  EXPECT_EQ(merged, mergeOneByOne(slow, 0.003f));
  // Comparing bytes also covers the NaN vertex, which would differ from itself in a float
  // comparison.
  EXPECT_EQ(kindBytes(fast), kindBytes(slow));
  modDestroy(fast);
  modDestroy(slow);
}

// ---- Splitting nodes -----------------------------------------------------------------------------

TEST_F(MeshClean, SplitMovesTheGeometryIntoAChild) {
  modOBJECT* root = modCreate(MOD_FOLDER);
  modOBJECT* body = lineMesh(3, {{0, 1, 2}});
  modSetName(body, "body");
  modTRS* t = modGetTRS(body);
  t->pos = {1, 2, 3};
  t->scale = {2, 2, 2};
  modOBJECT* anim = modCreate(MOD_ANIMATION);
  anim->id = 4;
  reinterpret_cast<modANIM*>(anim)->pos = {5, 5, 5};
  reinterpret_cast<modANIM*>(anim)->rot = {0, 30, 0};
  reinterpret_cast<modANIM*>(anim)->scale = {3, 3, 3};
  modOBJECT* wheel = lineMesh(3, {{0, 1, 2}});
  modAttach(body, root);
  modAttach(anim, body);
  // The wheel is the mesh below that makes the body a node to split. The wheel itself has none
  // below it, so the pass counts one.
  modAttach(wheel, body);
  const std::vector<uint8_t> geometry = kindBytes(body);

  EXPECT_EQ(modpMeshCleanNodes(root, "g_", "_x"), 1);
  EXPECT_EQ(rec(body)->faceCount, 0);
  EXPECT_EQ(rec(body)->vertCount, 0);
  expectNear(modGetTRS(body)->pos, {1, 2, 3});
  modOBJECT* copy = body->child->prev;  // the last child
  ASSERT_EQ(copy->kind, MOD_MESH);
  EXPECT_STREQ(copy->name, "g_body_x");
  EXPECT_TRUE(copy->exState & MODP_MESH_STX_SPLIT);
  expectNear(modGetTRS(copy)->pos, {0, 0, 0});
  // The copy hangs below the body and inherits its transform, so its own must be neutral. Keeping
  // the scale of 2 would apply it twice and draw the geometry at 4.
  expectNear(modGetTRS(copy)->scale, {1, 1, 1});
  EXPECT_EQ(kindBytes(copy), geometry);
  // The animation stays; the copy gets one at rest.
  EXPECT_EQ(anim->parent, body);
  // The lines below read through this pointer, so the test has to stop here if the copy got no
  // animation.
  ASSERT_NE(copy->child, nullptr);
  const modANIM* rest = reinterpret_cast<const modANIM*>(copy->child);
  EXPECT_EQ(copy->child->kind, MOD_ANIMATION);
  EXPECT_EQ(copy->child->id, 4);
  expectNear(rest->pos, {0, 0, 0});
  expectNear(rest->rot, {0, 0, 0});
  expectNear(rest->scale, {1, 1, 1});
  // Done: nothing is left to split.
  EXPECT_EQ(modpMeshCleanNodes(root, "g_", "_x"), 0);
  modDestroy(root);
}

TEST_F(MeshClean, SplitNamesAndConditions) {
  modOBJECT* solo = lineMesh(3, {{0, 1, 2}});
  EXPECT_EQ(_modpMeshCleanNodes(solo, nullptr, nullptr), 0);  // no mesh below
  modOBJECT* folder = modCreate(MOD_FOLDER);
  modAttach(folder, solo);
  modAttach(modCreate(MOD_MESH), folder);  // a mesh deeper down counts
  // Prefix and name together have 40 + 30 = 70 characters. The new name is cut at 63, which leaves
  // the whole prefix and 23 characters of the old name.
  const std::string prefix(40, 'p');
  modSetName(solo, std::string(30, 'n').c_str());
  EXPECT_EQ(_modpMeshCleanNodes(solo, prefix.c_str(), nullptr), 1);
  EXPECT_EQ(std::strlen(solo->child->prev->name), 63u);
  EXPECT_EQ(std::string(solo->child->prev->name), prefix + std::string(23, 'n'));
  modOBJECT* empty = modCreate(MOD_MESH);
  modAttach(lineMesh(3, {{0, 1, 2}}), empty);
  EXPECT_EQ(_modpMeshCleanNodes(empty, nullptr, nullptr), 0);  // no faces of its own
  EXPECT_EQ(modpMeshCleanNodes(nullptr, nullptr, nullptr), 0);
  modDestroy(empty);
  modDestroy(solo);
}

// ---- Empty leaves ----------------------------------------------------------------------------------

TEST_F(MeshClean, EmptyLeavesGoChildrenFirst) {
  // root: a / b / c (empty meshes, one below the other), d (faces),
  // e (empty, with an 'ANIM'), f (empty, switched off), g (empty) / folder
  modOBJECT* root = modCreate(MOD_MESH);
  auto mesh = [](modOBJECT* parent, bool faces) {
    modOBJECT* m = faces ? lineMesh(3, {{0, 1, 2}}) : modCreate(MOD_MESH);
    modAttach(m, parent);
    return m;
  };
  modOBJECT* a = mesh(root, false);
  // The inner call creates b below a and the outer one c below b.
  mesh(mesh(a, false), false);
  modOBJECT* d = mesh(root, true);
  modOBJECT* e = mesh(root, false);
  modAttach(modCreate(MOD_ANIMATION), e);
  modOBJECT* f = mesh(root, false);
  modAddKey(f, MODP_KEY_NOCLEANLEAFS, "1");
  modOBJECT* g = mesh(root, false);
  modAttach(modCreate(MOD_FOLDER), g);
  // Only c is a leaf at first. Its removal makes b a leaf and then a, which gives three in one
  // call if children are handled before their parents. The folder below g and the animation below
  // e keep those two from being leaves.
  EXPECT_EQ(modpMeshCleanLeafs(root), 3);
  std::vector<modOBJECT*> left;
  for (modOBJECT* c = root->child; c; c = modGetNextChild(root, c)) left.push_back(c);
  EXPECT_EQ(left, (std::vector<modOBJECT*>{d, e, f, g}));
  // The start itself stays, even as an empty leaf.
  modOBJECT* lone = modCreate(MOD_MESH);
  EXPECT_EQ(modpMeshCleanLeafs(lone), 0);
  modDestroy(lone);
  modDestroy(root);
}

// ---- Edges ------------------------------------------------------------------------------------------

struct EdgeCase {
  const char* what;
  std::vector<r3dV> verts;  // face corners 0 .. n-1
  int32_t removed;
  Corners after;  // empty: the face is gone
};

class CleanEdges : public MeshClean, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(CleanEdges, CornersAndFaces) {
  const EdgeCase& c = GetParam();
  const int32_t n = static_cast<int32_t>(c.verts.size());
  modOBJECT* mesh = makeMesh(c.verts, {fan(n)});
  // The corner values start at base 0, so value k sits at corner k and equals its vertex index.
  // After the pass the values must therefore match the remaining vertex indices.
  addCornerExtras(mesh, 0, 0);
  EXPECT_EQ(_modpMeshCleanEdges(mesh, 0.01f), c.removed);
  if (c.after.empty()) {
    EXPECT_EQ(rec(mesh)->faceCount, 0);
  } else {
    ASSERT_EQ(rec(mesh)->faceCount, 1);
    EXPECT_EQ(corners(mesh, 0), c.after);
    const modFACE& f = rec(mesh)->faces[0];
    for (size_t k = 0; k < c.after.size(); ++k) EXPECT_EQ(f.cornerValues[k], c.after[k]);
  }
  modDestroy(mesh);
}

// Of two corners that lie together the earlier one goes, counted around the face: corner 2 before
// 3, and corner 4 before 0. A triangle that drops to two corners disappears and the call returns
// 2. In the run at x = 0, 1, 2, 3 one call removes only corner 1; corner 2 stays although it still
// lies in line.
INSTANTIATE_TEST_SUITE_P(
    Faces, CleanEdges,
    ::testing::Values(
        EdgeCase{"quad with its two last corners together",
                 {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0.005f}},
                 1,
                 {0, 1, 3}},
        EdgeCase{"the last corner on the first",
                 {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}},
                 1,
                 {0, 1, 2, 3}},
        EdgeCase{"triangle losing a corner", {{0, 0, 0}, {0, 0, 0}, {1, 1, 0}}, 2, {}},
        EdgeCase{"corner in line", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}}, 1, {0, 2, 3}},
        EdgeCase{"a run in line", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0}}, 1, {0, 2, 3, 4}},
        EdgeCase{"clean quad", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 0, {0, 1, 2, 3}}));

TEST_F(MeshClean, FrozenMeshesAreLeftAlone) {
  // Without the flag each pass would have work: corners 0 and 1 lie together, the triangles are
  // far smaller than the limit of 100, and the first triangle has no area while later ones do.
  modOBJECT* mesh = makeMesh({{0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {5, 5, 5}}, {{0, 1, 2, 3}});
  mesh->exState |= MODP_MESH_STX_NOCLEAN;
  EXPECT_EQ(_modpMeshCleanEdges(mesh, 0.01f), 0);
  EXPECT_EQ(_modpMeshCleanPoly(mesh, 100.0f), 0);
  EXPECT_EQ(_modpMeshRotatePoly(mesh), 0);
  EXPECT_EQ(corners(mesh, 0), (Corners{0, 1, 2, 3}));
  modDestroy(mesh);
}

// ---- Degenerate polygons -----------------------------------------------------------------------------

TEST_F(MeshClean, DegeneratePolygonsGo) {
  modOBJECT* mesh = makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0.001f, 0}, {0.5f, 0, 0}},
                             {{0, 1, 2},     // kept: area 0.5
                              {0, 1, 3},     // sliver: area 0.0005
                              {0, 1},        // two corners
                              {0, 1, 9},     // a corner points nowhere
                              {0, 4, 1, 2},  // the largest triangle 0, 1, 2 counts
                              {0, 4, 1}}     // flat
  );
  // The first triangle of the kept quad, 0, 4, 1, is flat, so a test of that one alone would lose
  // a face with an area of 0.5.
  EXPECT_EQ(_modpMeshCleanPoly(mesh, 0.01f), 4);
  ASSERT_EQ(rec(mesh)->faceCount, 2);
  EXPECT_EQ(corners(mesh, 0), (Corners{0, 1, 2}));
  EXPECT_EQ(corners(mesh, 1), (Corners{0, 4, 1, 2}));
  EXPECT_EQ(modpMeshCleanPoly(mesh, 1.0f), 2);
  modDestroy(mesh);
}

// ---- Rotating and inverting -------------------------------------------------------------------------

TEST_F(MeshClean, RotateBringsTheLargestTriangleFirst) {
  // Triangles by first corner: 0.05, 0.3, 2.75, 2.5 (areas).
  modOBJECT* mesh =
      makeMesh({{0, 0, 0}, {1, 0, 0}, {1.1f, 0.1f, 0}, {0, 5, 0}}, {{0, 1, 2, 3}, {0, 1, 2}, {2, 3, 0, 1}});
  setUvs(mesh, {{0, 0}});
  addCornerExtras(mesh, 0, 0);
  addLayer(mesh, 0, 'BAS1', {0, 0, 0, 0});
  // The index 7 lies beyond the single UV and serves as a mark. Turning the face by two corners
  // takes it from place 3 to place 1.
  rec(mesh)->faces[0].info[0].uvIndex[3] = 7;
  EXPECT_EQ(modpMeshRotatePoly(mesh), 1);
  EXPECT_EQ(corners(mesh, 0), (Corners{2, 3, 0, 1}));
  EXPECT_EQ(rec(mesh)->faces[0].cornerValues[0], 2u);
  EXPECT_EQ(rec(mesh)->faces[0].cornerBytes[3], 1);
  EXPECT_EQ(uvIndices(mesh, 0, 'BAS1'), (Corners{0, 7, 0, 0}));
  EXPECT_EQ(corners(mesh, 1), (Corners{0, 1, 2}));
  EXPECT_EQ(corners(mesh, 2), (Corners{2, 3, 0, 1}));  // already best
  modDestroy(mesh);
}

TEST_F(MeshClean, EqualTrianglesKeepTheirOrder) {
  modOBJECT* mesh = makeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}, {1, 2, 3, 0}});
  // All four triangles of a unit square measure 0.5. The face turns only for a larger triangle, so
  // a tie keeps the present first corner.
  EXPECT_EQ(_modpMeshRotatePoly(mesh), 0);
  EXPECT_EQ(corners(mesh, 1), (Corners{1, 2, 3, 0}));
  modDestroy(mesh);
}

TEST_F(MeshClean, InvertReversesCornersAndNormal) {
  modOBJECT* mesh = lineMesh(4, {{0, 1, 2}, {0, 1, 2, 3}});
  rec(mesh)->faces[0].normal = {0, 0, 1};
  setUvs(mesh, {{0, 0}});
  addCornerExtras(mesh, 0, 0);
  addLayer(mesh, 0, 'BAS1', {0, 0, 5});
  EXPECT_EQ(modpMeshInvertFace(mesh, 0), 1);
  EXPECT_EQ(corners(mesh, 0), (Corners{2, 1, 0}));
  expectNear(rec(mesh)->faces[0].normal, {0, 0, -1});
  EXPECT_EQ(rec(mesh)->faces[0].cornerValues[0], 2u);
  EXPECT_EQ(uvIndices(mesh, 0, 'BAS1'), (Corners{5, 0, 0}));
  EXPECT_EQ(corners(mesh, 1), (Corners{0, 1, 2, 3}));
  // Passing -1 inverts every face and returns 1, not the number of faces. Face 0 is inverted a
  // second time and so gets its old order back.
  EXPECT_EQ(modpMeshInvertFace(mesh, -1), 1);
  EXPECT_EQ(corners(mesh, 0), (Corners{0, 1, 2}));
  EXPECT_EQ(corners(mesh, 1), (Corners{3, 2, 1, 0}));
  for (int32_t bad : {2, -2}) EXPECT_EQ(modpMeshInvertFace(mesh, bad), 0);
  modDestroy(mesh);
}

// ---- Meshes by ID -------------------------------------------------------------------------------------

TEST_F(MeshClean, LinArrayIndexesMeshesByID) {
  // folder: x (ID 5), y (ID 0) / z (ID 1)
  modOBJECT* folder = modCreate(MOD_FOLDER);
  modOBJECT* x = modCreate(MOD_MESH);
  modOBJECT* y = modCreate(MOD_MESH);
  modOBJECT* z = modCreate(MOD_MESH);
  x->id = 5;
  z->id = 1;
  modAttach(x, folder);
  modAttach(y, folder);
  modAttach(z, y);
  int32_t count = 0;
  // With 0 as second argument x is left out, and y and z fill the places of their IDs. The array
  // belongs to the caller and is released with vekFree.
  modOBJECT** byId = modpMeshGetLinArray(folder, 0, &count);
  ASSERT_NE(byId, nullptr);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(byId[0], y);
  EXPECT_EQ(byId[1], z);
  vekFree(byId);
  // With 1 all three meshes count, and their IDs must be 0, 1 and 2, each once. ID 5 has no place,
  // and further down the doubled ID 1 is refused likewise.
  EXPECT_EQ(modpMeshGetLinArray(folder, 1, &count), nullptr);  // ID 5 of 3 meshes
  x->id = 2;
  byId = modpMeshGetLinArray(folder, 1, nullptr);
  ASSERT_NE(byId, nullptr);
  EXPECT_EQ(byId[2], x);
  vekFree(byId);
  x->id = 1;  // IDs 0, 1, 1
  EXPECT_EQ(modpMeshGetLinArray(folder, 1, &count), nullptr);
  modOBJECT* bare = modCreate(MOD_FOLDER);
  EXPECT_EQ(modpMeshGetLinArray(bare, 1, &count), nullptr);
  EXPECT_EQ(modpMeshGetLinArray(bare, 0, &count), nullptr);
  modDestroy(bare);
  modDestroy(folder);
}

}  // namespace

// ---- Broken indices ---------------------------------------------------------------------------------

// Corners and layers pointing outside their lists, corners without vertex and
// faces without corners go through every edit and pass without harm, and the
// mesh still saves and loads alike.
TEST_F(MeshClean, BrokenIndicesGoThroughEveryFunction) {
  modOBJECT* model = modCreate(MOD_MODEL);
  // The list has five vertices, so 9 points outside. 0x10000 does too, but cut to 16 bits it would
  // pass for vertex 0.
  modOBJECT* mesh = makeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}},
                             {{0, 9, kNone, 2}, {kNone}, {}, {0, 1, 2, 3, 4}, {3, 0x10000, 1}});
  modAttach(mesh, model);
  setUvs(mesh, {{0, 0}, {1, 1}});
  addLayer(mesh, 0, 'BAS1', {0, 99, 1, 1});
  addLayer(mesh, 3, 'BAS1', {1, 1, 0, 5, 0});
  addLayer(mesh, 4, 'LM_1', {kNone, 0, 0});
  addWeights(mesh, {1, 0, 2, 0, 1});
  r3dPOLY poly;
  r3dV points[8];
  int32_t count = 0;
  r2dV uv[8];
  // The bound is the number of faces at the start. Each round appends a face to the same mesh, so
  // the current count would let the loop run after its own additions.
  for (int32_t f = 0; f < 5; ++f) {
    modpMeshGetFaceWCS(mesh, f, &poly);
    modpMeshGetFaceLCS(mesh, f, 8, &count, points);
    modpMeshInsertFace(mesh, mesh, f);
    if (rec(mesh)->faces[f].infoCount) modpFaceTexGetUV_R2DV(mesh, &rec(mesh)->faces[f].info[0], 8, uv);
  }
  modpMeshInsertFaceVert(mesh, 3, 2, mesh, 0, 0);
  modpMeshInsertFaceVert(mesh, 2, 0, mesh, 3, 1);
  modpMeshCalcNormals(model);
  modpMeshCalcBBox(model);
  modpMeshUnshareInfoTypeUVs(mesh, 'BAS1');
  modpMeshSetTexPtr(model, MODP_TEX_LAYERS | MODP_TEX_SHADERS);
  modpMeshSetWeightRef(model);
  modpMeshRotatePoly(model);
  modpMeshInvertFace(mesh, -1);
  modpMeshDeleteVert(mesh, 0);
  modpMeshRemoveLostUV(model);
  modpMeshCleanVertList(model, 0.5f);
  modpMeshRemoveLostVert(model);
  modpMeshCleanEdges(model, 0.01f);
  modpMeshCleanPoly(model, 0.01f);
  modOBJECT* back = roundTrip(model);
  modDestroy(back);
  modDestroy(model);
}
