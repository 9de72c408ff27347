// Face normals, boxes merged up the tree, frozen transforms and the bind pose.
#include <gtest/gtest.h>

#include <cmath>

#include "modeldb/meshedit/tests/meshfix.h"

using namespace drovak::testing;
using namespace drovak::meshtest;

namespace {

// Builds small meshes by hand, runs a geometry calculation over them and compares what it stored
// with values worked out in the test. Results are read through rec, which exposes the mesh record
// behind a node: normals from its faces, boxes and the bind pose from the record. Poses and
// matrices come from modGetTRS and are written directly, so a calculation sees just what the test
// put there. Trees are released by destroying their top node.
class MeshGeom : public ModelTest {};

// ---- Normals ----------------------------------------------------------------------

struct NormalCase {
  const char* what;
  std::vector<r3dV> verts;
  r3dV normal;
};

class FaceNormal : public MeshGeom, public ::testing::WithParamInterface<NormalCase> {};

// The face starts with a normal of 9, 9, 9, so a result that was written can be told from a face
// that was passed over. Four identical points must end at 0, 0, 0, while a face with two corners
// must still hold the nines.
TEST_P(FaceNormal, FromTheFirstCornersOrTheLargestTriangle) {
  const NormalCase& c = GetParam();
  modOBJECT* mesh = makeMesh(c.verts, {fan(static_cast<int32_t>(c.verts.size()))});
  rec(mesh)->faces[0].normal = {9.0f, 9.0f, 9.0f};
  EXPECT_EQ(_modpMeshCalcNormals(mesh), 1);
  expectNear(rec(mesh)->faces[0].normal, c.normal);
  modDestroy(mesh);
}

// In "normalised" the edges (0,0,3) and (3,0,0) give the cross product (0,9,0), scaled to (0,1,0).
// In "in line" corners 0, 1, 2 give zero, and triangle 0, 2, 3 with edges (2,0,0) and (1,-1,0)
// gives (0,0,-2), hence (0,0,-1).
INSTANTIATE_TEST_SUITE_P(
    Cases, FaceNormal,
    ::testing::Values(NormalCase{"unit", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 0, 1}},
                      NormalCase{"normalised", {{0, 0, 0}, {0, 0, 3}, {3, 0, 0}}, {0, 1, 0}},
                      // The first three corners in line: the largest triangle 0, 2, 3.
                      NormalCase{"in line", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, -1, 0}}, {0, 0, -1}},
                      // No triangle at all: the zero cross product stays.
                      NormalCase{"one point", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {0, 0, 0}},
                      NormalCase{"two corners", {{0, 0, 0}, {1, 0, 0}}, {9, 9, 9}}));

TEST_F(MeshGeom, NormalsAreInWorldSpace) {
  modOBJECT* mesh = makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  modTRS* t = modGetTRS(mesh);
  r3dMSetRotX(&t->world, 90.0f);
  t->world.m[12] = 50.0f;  // the translation plays no part
  EXPECT_EQ(_modpMeshCalcNormals(mesh), 1);
  r3dV expected{0, 0, 1};
  r3dMTransformDir(&expected, &expected, &t->world);
  expectNear(rec(mesh)->faces[0].normal, expected);
  // Checks the test itself: the rotation must really have turned the normal from Z onto the Y
  // axis, or a result left in local space would pass as well.
  EXPECT_GT(std::fabs(expected.y), 0.99f);
  modDestroy(mesh);
}

TEST_F(MeshGeom, NormalsSkipCornersPointingNowhere) {
  // Index 7 lies beyond the three vertices. The face keeps its old normal, yet the call still
  // returns 1; 0 is the answer for a node that is not a mesh.
  modOBJECT* mesh = lineMesh(3, {{0, 7, 2}});
  rec(mesh)->faces[0].normal = {1, 2, 3};
  EXPECT_EQ(_modpMeshCalcNormals(mesh), 1);
  expectNear(rec(mesh)->faces[0].normal, {1, 2, 3});
  modOBJECT* folder = modCreate(MOD_FOLDER);
  EXPECT_EQ(_modpMeshCalcNormals(folder), 0);
  modDestroy(folder);
  modDestroy(mesh);
}

TEST_F(MeshGeom, CalcNormalsReachesEveryMeshBelow) {
  modOBJECT* folder = modCreate(MOD_FOLDER);
  modOBJECT* a = makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  // The same triangle wound the other way, so its normal points down Z. It hangs below mesh a,
  // which shows that the walk goes on through meshes and not just through folders.
  modOBJECT* b = makeMesh({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 1, 2}});
  modAttach(a, folder);
  modAttach(b, a);
  modpMeshCalcNormals(folder);
  expectNear(rec(a)->faces[0].normal, {0, 0, 1});
  expectNear(rec(b)->faces[0].normal, {0, 0, -1});
  modDestroy(folder);
}

// ---- Boxes -------------------------------------------------------------------------------

TEST_F(MeshGeom, BoxesOfTheVertices) {
  modOBJECT* mesh = makeMesh({{1, -2, 3}, {-1, 4, 0}, {0, 0, 5}});
  // Only the world box moves: x from -1..1 becomes 9..11, while the local box above keeps -1.
  translate(mesh, 10, 0, 0);
  BBOX box{};
  EXPECT_EQ(modpMeshCalcBBoxLCS(mesh, &box), 1);
  EXPECT_FLOAT_EQ(box.minx, -1);
  EXPECT_FLOAT_EQ(box.maxy, 4);
  EXPECT_FLOAT_EQ(box.maxz, 5);
  EXPECT_EQ(modpMeshCalcBBoxWCS(mesh, &box), 1);
  EXPECT_FLOAT_EQ(box.minx, 9);
  EXPECT_FLOAT_EQ(box.maxx, 11);
  EXPECT_FLOAT_EQ(box.miny, -2);
  modOBJECT* empty = modCreate(MOD_MESH);
  EXPECT_EQ(modpMeshCalcBBoxLCS(empty, &box), 0);
  EXPECT_EQ(modpMeshCalcBBoxWCS(empty, &box), 0);
  modDestroy(empty);
  modDestroy(mesh);
}

TEST_F(MeshGeom, CalcBBoxMergesChildMeshesUpwards) {
  // parent (no faces)
  //   a: faces, moved to x 10
  //   b: no faces
  //   folder / c: faces, not a direct child
  // withFaces: faces, with child d
  modOBJECT* root = modCreate(MOD_FOLDER);
  modOBJECT* parent = modCreate(MOD_MESH);
  modOBJECT* a = makeMesh({{0, 0, 0}, {1, 1, 1}}, {{0, 1}});
  translate(a, 10, 0, 0);
  // Has vertices but no faces, so it must be flagged as having no box and add nothing to its
  // parent.
  modOBJECT* b = lineMesh(3);
  modOBJECT* folder = modCreate(MOD_FOLDER);
  // Far out on purpose: if boxes passed up through the folder, the parent's minx would be -50
  // instead of 10.
  modOBJECT* c = makeMesh({{-50, 0, 0}}, {{0}});
  modOBJECT* withFaces = makeMesh({{0, 0, 0}, {1, 1, 1}}, {{0, 1}});
  modOBJECT* d = makeMesh({{0, -5, 0}}, {{0}});
  modAttach(parent, root);
  modAttach(a, parent);
  modAttach(b, parent);
  modAttach(folder, parent);
  modAttach(c, folder);
  modAttach(withFaces, root);
  modAttach(d, withFaces);
  modpMeshCalcBBox(root);
  EXPECT_FALSE(parent->exState & MOD_MESH_STX_NOBBOX);
  EXPECT_FLOAT_EQ(rec(parent)->box.minx, 10);
  EXPECT_FLOAT_EQ(rec(parent)->box.maxx, 11);
  EXPECT_TRUE(b->exState & MOD_MESH_STX_NOBBOX);
  EXPECT_FLOAT_EQ(rec(c)->box.minx, -50);
  EXPECT_FLOAT_EQ(rec(withFaces)->box.miny, -5);
  EXPECT_FLOAT_EQ(rec(withFaces)->box.maxy, 1);
  // A mesh that lost its faces loses its box.
  EXPECT_EQ(modpMeshRemoveFace(d, 0), 1);
  // The box is rebuilt and not just grown: without d's face at y -5, miny returns to the mesh's
  // own 0.
  modpMeshCalcBBox(withFaces);
  EXPECT_TRUE(d->exState & MOD_MESH_STX_NOBBOX);
  EXPECT_FLOAT_EQ(rec(withFaces)->box.miny, 0);
  modDestroy(root);
}

// ---- Transforms ------------------------------------------------------------------------------

TEST_F(MeshGeom, FreezeBakesTheWorldMatrix) {
  modOBJECT* mesh = makeMesh({{1, 0, 0}, {0, 2, 0}});
  modTRS* t = modGetTRS(mesh);
  t->pos = {3, 4, 5};
  t->rot = {0, 90, 0};
  t->scale = {2, 2, 2};
  r3dMComposeTRS(3, 4, 5, 0, 90, 0, 2, 2, 2, &t->world);
  t->local = t->world;
  r3dV expected[2];
  // Worked out before the call, because freezing overwrites both the vertices and the matrix
  // needed here.
  for (int i = 0; i < 2; ++i) r3dMTransformPoint(&rec(mesh)->verts[i], &expected[i], &t->world);
  modpMeshFreezeLTM(mesh);
  expectNear(rec(mesh)->verts[0], expected[0]);
  expectNear(rec(mesh)->verts[1], expected[1]);
  expectNear(t->pos, {0, 0, 0});
  expectNear(t->rot, {0, 0, 0});
  expectNear(t->scale, {1, 1, 1});
  for (int k = 0; k < 16; ++k) {
    // Compared exactly, without a tolerance: the matrices must be the identity itself, not a
    // product that comes close to it.
    EXPECT_EQ(t->world.m[k], r3dMIdentity.m[k]);
    EXPECT_EQ(t->local.m[k], r3dMIdentity.m[k]);
  }
  modDestroy(mesh);
}

TEST_F(MeshGeom, ExpandInitTRSTakesTheFirstPoseOnly) {
  modOBJECT* mesh = modCreate(MOD_MESH);
  modTRS* t = modGetTRS(mesh);
  t->pos = {1, 2, 3};
  t->rot = {0, 45, 0};
  t->scale = {2, 2, 2};
  modpMeshExpandInitTRS(mesh);
  t->pos = {7, 7, 7};
  t->scale = {5, 5, 5};
  // With the bind pose already taken, this second call must leave it alone although position and
  // scale have changed since.
  modpMeshExpandInitTRS(mesh);
  expectNear(rec(mesh)->bindPos, {1, 2, 3});
  expectNear(rec(mesh)->bindRot, {0, 45, 0});
  expectNear(rec(mesh)->bindScale, {2, 2, 2});
  EXPECT_TRUE(mesh->exState & MODP_MESH_STX_BINDPOSE);
  modDestroy(mesh);
}

}  // namespace
