// Vertex, face and corner edits: what each leaves in every per-vertex and
// per-corner array, meshes that still save and load alike afterwards, and
// the refusals of bad nodes, faces and corners.
#include <gtest/gtest.h>

#include "modeldb/meshedit/tests/meshfix.h"

using namespace drovak::testing;
using namespace drovak::meshtest;

namespace {

// Applies one edit at a time to small meshes and checks that the arrays running parallel to the
// vertices or corners stay in step. Vertex edits must carry normals, weights and shape positions
// along and renumber the corners; corner edits must do the same for corner values, bytes, normals
// and the UV indices of the layers. The helpers fill these arrays with values derived from the
// index, so a misplaced entry shows at once. Refused calls are followed by checks that nothing
// changed, and several tests end with a round trip through saving and loading.
class MeshEdit : public ModelTest {};

// ---- Vertices ------------------------------------------------------------------

TEST_F(MeshEdit, InsertVertGrowsEveryPerVertexArray) {
  modOBJECT* mesh = lineMesh(3, {{0, 1, 2}});
  addNormals(mesh);
  addWeights(mesh, {2, 0, 1});
  addShapes(mesh, 2);
  const r3dV p{5.0f, 6.0f, 7.0f};
  // The return value is the index of the new vertex, which equals the old count.
  EXPECT_EQ(modpMeshInsertVert(mesh, &p), 3);
  modMESH* m = rec(mesh);
  ASSERT_EQ(m->vertCount, 4);
  expectNear(m->verts[3], p);
  expectNear(m->normals[3], {0.0f, 0.0f, 0.0f});
  EXPECT_EQ(m->weights[3].boneCount, 0);
  EXPECT_EQ(boneIds(mesh), (std::vector<Corners>{{0, 1}, {}, {20}, {}}));
  // Each shape keeps its own positions and holds the new vertex where it is.
  for (int32_t s = 0; s < 2; ++s) {
    // Shapes lie one after the other, each as long as the vertex list. Growing from 3 to 4
    // vertices therefore moves the second shape from offset 3 to offset 4 and opens a gap at the
    // end of both.
    expectNear(m->shapes[s * 4 + 2], {2.0f, float(s + 1), 0.0f});
    expectNear(m->shapes[s * 4 + 3], p);
  }
  modOBJECT* back = roundTrip(mesh);
  modDestroy(back);
  modDestroy(mesh);
}

TEST_F(MeshEdit, InsertVertRefusesOtherNodes) {
  modOBJECT* folder = modCreate(MOD_FOLDER);
  modOBJECT* mesh = lineMesh(1);
  const r3dV p{};
  // Refusal is -1 here and not 0, since 0 is the index of the first vertex in an empty mesh.
  EXPECT_EQ(modpMeshInsertVert(folder, &p), -1);
  EXPECT_EQ(modpMeshInsertVert(nullptr, &p), -1);
  EXPECT_EQ(modpMeshInsertVert(mesh, nullptr), -1);
  EXPECT_EQ(rec(mesh)->vertCount, 1);
  modDestroy(folder);
  modDestroy(mesh);
}

// Corners that use the deleted vertex are dropped and higher ones sink by one. Deleting 3 from the
// corners 1, 3, 5 leaves 1 and 4. The marker for no vertex is larger than any index as an unsigned
// number, so it has to be exempted from the renumbering.
struct DeleteCase {
  int32_t index;
  Corners before;
  Corners after;
};

class DeleteVert : public MeshEdit, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteVert, RenumbersAndDropsCorners) {
  const DeleteCase& c = GetParam();
  modOBJECT* mesh = lineMesh(6, {c.before});
  EXPECT_EQ(modpMeshDeleteVert(mesh, c.index), 1);
  EXPECT_EQ(rec(mesh)->vertCount, 5);
  EXPECT_EQ(corners(mesh, 0), c.after);
  modDestroy(mesh);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeleteVert,
                         ::testing::Values(DeleteCase{3, {1, 3, 5}, {1, 4}},             // the used corner goes
                                           DeleteCase{0, {0, 1, 2}, {0, 1}},             // the first vertex
                                           DeleteCase{5, {4, 5, 3, 5}, {4, 3}},          // used twice
                                           DeleteCase{2, {0, kNone, 4}, {0, kNone, 3}},  // -1 stays -1
                                           DeleteCase{0, {5, 4, 3}, {4, 3, 2}}));

TEST_F(MeshEdit, DeleteVertKeepsTheOtherVerticesData) {
  modOBJECT* mesh = lineMesh(4, {{0, 1, 2, 3}});
  addNormals(mesh);
  // This normal is marked so that it can be recognised at index 1 after the deletion.
  rec(mesh)->normals[2] = {0.0f, 0.0f, 2.0f};
  addWeights(mesh, {2, 3, 0, 1});
  addShapes(mesh, 2);
  // Vertex 0's record owns the weight pools: they must survive its removal.
  EXPECT_EQ(modpMeshDeleteVert(mesh, 0), 1);
  modMESH* m = rec(mesh);
  ASSERT_EQ(m->vertCount, 3);
  expectNear(m->verts[1], {2.0f, 0.0f, 0.0f});
  expectNear(m->normals[1], {0.0f, 0.0f, 2.0f});
  EXPECT_EQ(boneIds(mesh), (std::vector<Corners>{{10, 11, 12}, {}, {30}}));
  // A vertex's weights share 100 evenly, so each of the three of old vertex 1 holds a third.
  // Reading the last one proves that its weights moved along with its bone IDs.
  EXPECT_FLOAT_EQ(m->weights[0].weights[2], 100.0f / 3);
  expectNear(m->shapes[0], {1.0f, 1.0f, 0.0f});
  // With three vertices left, the second shape starts at 3. Its last entry is old vertex 3, with x
  // = 3 and the y = 2 of the second shape.
  expectNear(m->shapes[3 + 2], {3.0f, 2.0f, 0.0f});
  EXPECT_EQ(corners(mesh, 0), (Corners{0, 1, 2}));
  modOBJECT* back = roundTrip(mesh);
  modDestroy(back);
  modDestroy(mesh);
}

TEST_F(MeshEdit, DeletingTheLastVertexDropsWeightsAndShapes) {
  modOBJECT* mesh = lineMesh(1);
  addWeights(mesh, {2});
  addShapes(mesh, 3);
  EXPECT_EQ(modpMeshDeleteVert(mesh, 0), 1);
  EXPECT_EQ(rec(mesh)->vertCount, 0);
  // With no vertex left there is nothing the weights or shapes could describe, so both are gone
  // rather than kept as empty arrays.
  EXPECT_EQ(rec(mesh)->weights, nullptr);
  EXPECT_EQ(rec(mesh)->shapeCount, 0);
  modOBJECT* back = roundTrip(mesh);
  modDestroy(back);
  modDestroy(mesh);
}

TEST_F(MeshEdit, DeleteVertRefusesBadIndices) {
  modOBJECT* mesh = lineMesh(2, {{0, 1}});
  for (int32_t bad : {-1, 2, 100}) EXPECT_EQ(modpMeshDeleteVert(mesh, bad), 0);
  EXPECT_EQ(rec(mesh)->vertCount, 2);
  EXPECT_EQ(corners(mesh, 0), (Corners{0, 1}));
  modDestroy(mesh);
}

TEST_F(MeshEdit, GetVertsWriteAtMostTheCapacity) {
  modOBJECT* mesh = lineMesh(10);
  // The node moves and the stored vertices do not, so the local call still returns y = 0 while the
  // world call returns y = 5.
  translate(mesh, 0.0f, 5.0f, 0.0f);
  r3dV out[10] = {};
  EXPECT_EQ(modpMeshGetVertLCS(mesh, 2, out), 2);
  expectNear(out[1], {1.0f, 0.0f, 0.0f});
  // The third entry is still zero, which shows that the call stopped at the capacity of 2.
  expectNear(out[2], {0.0f, 0.0f, 0.0f});
  EXPECT_EQ(modpMeshGetVertWCS(mesh, 3, out), 3);
  expectNear(out[2], {2.0f, 5.0f, 0.0f});
  EXPECT_EQ(modpMeshGetVertWCS(mesh, 50, out), 10);
  EXPECT_EQ(modpMeshGetVertLCS(mesh, -1, out), 0);
  modDestroy(mesh);
}

// ---- Reading faces -------------------------------------------------------------------

TEST_F(MeshEdit, GetFaceWCSGivesAtMostAPolygonsCorners) {
  modOBJECT* mesh = lineMesh(25, {fan(25), {2, 1, 0}});
  translate(mesh, 0.0f, 0.0f, 1.0f);
  r3dPOLY poly{};
  EXPECT_EQ(modpMeshGetFaceWCS(mesh, 0, &poly), 1);
  // A face with too many corners is cut to what the polygon can hold and still counts as read. The
  // local variant in the next test refuses instead.
  EXPECT_EQ(poly.count, R3D_POLY_MAX);
  expectNear(poly.v[19], {19.0f, 0.0f, 1.0f});
  EXPECT_EQ(modpMeshGetFaceWCS(mesh, 1, &poly), 1);
  EXPECT_EQ(poly.count, 3);
  expectNear(poly.v[0], {2.0f, 0.0f, 1.0f});
  EXPECT_EQ(modpMeshGetFaceWCS(mesh, 2, &poly), 0);
  modDestroy(mesh);
}

TEST_F(MeshEdit, GetFaceLCSNeedsRoomForAllCorners) {
  modOBJECT* mesh = lineMesh(5, {fan(5)});
  r3dV out[5] = {};
  int32_t count = 0;
  EXPECT_EQ(modpMeshGetFaceLCS(mesh, 0, 4, &count, out), 0);
  // The count is set even on refusal, so a caller can learn the room it needs and call again. The
  // points stay untouched.
  EXPECT_EQ(count, 5);
  expectNear(out[0], {0.0f, 0.0f, 0.0f});
  EXPECT_EQ(modpMeshGetFaceLCS(mesh, 0, 5, &count, out), 1);
  expectNear(out[4], {4.0f, 0.0f, 0.0f});
  modDestroy(mesh);
}

TEST_F(MeshEdit, CornersPointingNowhereGiveNoPoints) {
  modOBJECT* mesh = lineMesh(3, {{0, 1, kNone}, {0, 1, 7}});
  r3dPOLY poly{};
  r3dV out[3];
  int32_t count = 0;
  for (int32_t face : {0, 1}) {
    EXPECT_EQ(modpMeshGetFaceWCS(mesh, face, &poly), 0);
    EXPECT_EQ(modpMeshGetFaceLCS(mesh, face, 3, &count, out), 0);
  }
  modDestroy(mesh);
}

// ---- Inserting and removing faces -------------------------------------------------------

// A source mesh whose face 0 has corner extras and two layers, one without UVs.
modOBJECT* richSource() {
  // Face 1 carries the tag, extras and layers. Face 0 is a lone corner on vertex 3, which face 1
  // does not use and which must not come along when face 1 is copied.
  modOBJECT* src = makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}}, {{3}, {0, 1, 2}});
  setUvs(src, {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}});
  modFACE& f = rec(src)->faces[1];
  f.normal = {0.0f, 0.0f, 1.0f};
  f.tag = 4;
  addCornerExtras(src, 1, 10);
  addLayer(src, 1, 'BAS1', {2, 1, 0}, 6);
  addLayer(src, 1, 'LM_1', {}, 8);
  return src;
}

TEST_F(MeshEdit, InsertFaceTwiceAddsTheVerticesOnce) {
  modOBJECT* src = richSource();
  modOBJECT* dst = modCreate(MOD_MESH);
  EXPECT_EQ(modpMeshInsertFace(dst, src, 1), 1);
  EXPECT_EQ(modpMeshInsertFace(dst, src, 1), 1);
  modMESH* d = rec(dst);
  ASSERT_EQ(d->faceCount, 2);
  EXPECT_EQ(d->vertCount, 3);
  EXPECT_EQ(corners(dst, 0), (Corners{0, 1, 2}));
  EXPECT_EQ(corners(dst, 1), (Corners{0, 1, 2}));
  // UVs are not shared between the copies: each copy appends its own.
  EXPECT_EQ(d->uvCount, 6);
  // UVs are appended in corner order, so the source indices 2, 1, 0 become 0, 1, 2, and the second
  // copy continues at 3. UV 3 is thus source UV 2, with y = 1.
  EXPECT_EQ(uvIndices(dst, 0, 'BAS1'), (Corners{0, 1, 2}));
  EXPECT_EQ(uvIndices(dst, 1, 'BAS1'), (Corners{3, 4, 5}));
  EXPECT_FLOAT_EQ(d->uvs[3].y, 1.0f);
  const modFACE& f = d->faces[1];
  EXPECT_EQ(f.tag, 4);
  EXPECT_EQ(f.valueD, 101u);
  EXPECT_EQ(f.colour, 0xFF000001u);
  expectNear(f.normal, {0.0f, 0.0f, 1.0f});
  EXPECT_EQ(f.cornerValues[2], 12u);
  EXPECT_EQ(f.cornerBytes[1], 11);
  ASSERT_EQ(f.infoCount, 2);
  EXPECT_EQ(f.info[0].texRef, 6);
  EXPECT_EQ(f.info[0].valueF, 7u);
  EXPECT_EQ(f.info[1].code, static_cast<uint32_t>('LM_1'));
  EXPECT_EQ(f.info[1].uvIndex, nullptr);
  modOBJECT* back = roundTrip(dst);
  modDestroy(back);
  modDestroy(dst);
  modDestroy(src);
}

TEST_F(MeshEdit, InsertFaceFindsVerticesWithinTheTolerance) {
  modOBJECT* src = richSource();
  // The first vertex is 5e-7 away from the source point and is reused. The second is about 3e-6
  // away and is not, so the points 0, 0, 0 and 0, 1, 0 are appended as vertices 2 and 3.
  modOBJECT* dst = makeMesh({{1.0f, 5e-7f, 0.0f}, {0.0f, 1.0f + 3e-6f, 0.0f}});
  EXPECT_EQ(modpMeshInsertFace(dst, src, 1), 1);
  EXPECT_EQ(rec(dst)->vertCount, 4);
  EXPECT_EQ(corners(dst, 0), (Corners{2, 0, 3}));
  modDestroy(dst);
  modDestroy(src);
}

TEST_F(MeshEdit, InsertFaceFromItsOwnMesh) {
  modOBJECT* mesh = richSource();
  // Source and target are the same mesh, so the lists being read grow during the call. Repeating
  // it eight times makes growth likely to move them, and stale pointers into the old lists would
  // show in the results.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(modpMeshInsertFace(mesh, mesh, 1), 1);
  modMESH* m = rec(mesh);
  EXPECT_EQ(m->faceCount, 10);
  EXPECT_EQ(m->vertCount, 4);
  EXPECT_EQ(m->uvCount, 3 + 8 * 3);
  EXPECT_EQ(corners(mesh, 9), (Corners{0, 1, 2}));
  EXPECT_FLOAT_EQ(m->uvs[uvIndices(mesh, 9, 'BAS1')[0]].y, 1.0f);
  modDestroy(mesh);
}

TEST_F(MeshEdit, InsertFaceKeepsCornersWithoutVertex) {
  modOBJECT* src = lineMesh(2, {{1, kNone, 0}});
  modOBJECT* dst = modCreate(MOD_MESH);
  EXPECT_EQ(modpMeshInsertFace(dst, src, 0), 1);
  // Vertices are appended in the order of the corners, so source vertex 1 becomes 0 and source
  // vertex 0 becomes 1.
  EXPECT_EQ(corners(dst, 0), (Corners{0, kNone, 1}));
  EXPECT_EQ(rec(dst)->vertCount, 2);
  modDestroy(dst);
  modDestroy(src);
}

TEST_F(MeshEdit, InsertFaceRefusesBrokenSources) {
  modOBJECT* badVert = lineMesh(2, {{0, 1, 9}});
  modOBJECT* badUv = lineMesh(3, {fan(3)});
  setUvs(badUv, {{0, 0}});
  addLayer(badUv, 0, 'BAS1', {0, 0, 3});
  modOBJECT* dst = modCreate(MOD_MESH);
  EXPECT_EQ(modpMeshInsertFace(dst, badVert, 0), 0);
  EXPECT_EQ(modpMeshInsertFace(dst, badUv, 0), 0);
  EXPECT_EQ(modpMeshInsertFace(dst, badUv, 1), 0);
  EXPECT_EQ(modpMeshInsertFace(dst, badUv, -1), 0);
  EXPECT_EQ(rec(dst)->faceCount, 0);
  // The second source has good vertices and fails only on its UV index. The empty vertex list
  // shows that a refusal leaves nothing behind in the target.
  EXPECT_EQ(rec(dst)->vertCount, 0);
  modDestroy(dst);
  modDestroy(badUv);
  modDestroy(badVert);
}

TEST_F(MeshEdit, RemoveFaceMovesTheLaterFacesDown) {
  modOBJECT* mesh = lineMesh(4, {{0, 1, 2}, {1, 2, 3}, {3, 2, 1, 0}});
  setUvs(mesh, {{0, 0}, {1, 1}});
  addLayer(mesh, 1, 'BAS1', {0, 1, 1});
  addCornerExtras(mesh, 1, 0);
  EXPECT_EQ(modpMeshRemoveFace(mesh, 1), 1);
  ASSERT_EQ(rec(mesh)->faceCount, 2);
  EXPECT_EQ(corners(mesh, 1), (Corners{3, 2, 1, 0}));
  // The value 102 belongs to the original face 2, so the whole face record moved down and not just
  // its corners.
  EXPECT_EQ(rec(mesh)->faces[1].valueD, 102u);
  EXPECT_EQ(modpMeshRemoveFace(mesh, 2), 0);
  EXPECT_EQ(modpMeshRemoveFace(mesh, -1), 0);
  EXPECT_EQ(rec(mesh)->faceCount, 2);
  modDestroy(mesh);
}

// ---- Corners ------------------------------------------------------------------------------

struct CornerCase {
  int32_t position;
  Corners after;  // the new vertex is 4
};

class InsertFaceVert : public MeshEdit, public ::testing::WithParamInterface<CornerCase> {};

TEST_P(InsertFaceVert, EveryPerCornerArrayGrowsAtThePosition) {
  const CornerCase& c = GetParam();
  modOBJECT* mesh = lineMesh(4, {{0, 1, 2}, {3, 2, 1}});
  setUvs(mesh, {{0, 0}, {0.5f, 0}, {1, 0}, {0, 9}});
  addCornerExtras(mesh, 0, 0);
  addCornerExtras(mesh, 1, 20);
  addLayer(mesh, 0, 'BAS1', {0, 1, 2});
  addLayer(mesh, 0, 'LM_2', {2, 1, 0});
  addLayer(mesh, 1, 'BAS1', {3, 3, 3});
  // Corner 0 of face 1 (vertex 3) goes into face 0.
  EXPECT_EQ(modpMeshInsertFaceVert(mesh, 0, c.position, mesh, 1, 0), 1);
  modMESH* m = rec(mesh);
  EXPECT_EQ(m->vertCount, 5);  // appended, although vertex 3 is the same point
  expectNear(m->verts[4], {3.0f, 0.0f, 0.0f});
  EXPECT_EQ(corners(mesh, 0), c.after);
  const modFACE& f = m->faces[0];
  ASSERT_EQ(f.cornerCount, 4);
  EXPECT_EQ(f.cornerValues[c.position], 20u);
  EXPECT_EQ(f.cornerBytes[c.position], 20);
  expectNear(f.cornerNormals[c.position], {20.0f, 0.0f, 0.0f});
  // 'BAS1' takes the source layer's UV, 'LM_2' (none in the source) a zero UV.
  ASSERT_EQ(m->uvCount, 6);
  EXPECT_EQ(uvIndices(mesh, 0, 'BAS1')[c.position], 4u);
  EXPECT_EQ(uvIndices(mesh, 0, 'LM_2')[c.position], 5u);
  EXPECT_FLOAT_EQ(m->uvs[4].y, 9.0f);
  EXPECT_FLOAT_EQ(m->uvs[5].y, 0.0f);
  modOBJECT* back = roundTrip(mesh);
  modDestroy(back);
  modDestroy(mesh);
}

INSTANTIATE_TEST_SUITE_P(Positions, InsertFaceVert,
                         ::testing::Values(CornerCase{0, {4, 0, 1, 2}}, CornerCase{2, {0, 1, 4, 2}},
                                           CornerCase{3, {0, 1, 2, 4}}));

TEST_F(MeshEdit, InsertFaceVertFromAnotherMesh) {
  modOBJECT* src = richSource();
  modOBJECT* dst = lineMesh(2, {{0, 1}});
  addCornerExtras(dst, 0, 0);
  EXPECT_EQ(modpMeshInsertFaceVert(dst, 0, 1, src, 1, 2), 1);
  EXPECT_EQ(corners(dst, 0), (Corners{0, 2, 1}));
  // Corner 2 of the source face is its vertex 2, and its extras start at 10, hence the corner
  // value 12.
  expectNear(rec(dst)->verts[2], {0.0f, 1.0f, 0.0f});
  EXPECT_EQ(rec(dst)->faces[0].cornerValues[1], 12u);
  modDestroy(dst);
  modDestroy(src);
}

TEST_F(MeshEdit, InsertFaceVertRefusesBadPlaces) {
  modOBJECT* mesh = lineMesh(3, {{0, 1, 2}, {0, 9, 2}});
  EXPECT_EQ(modpMeshInsertFaceVert(mesh, 0, 4, mesh, 0, 0), 0);  // beyond the end
  EXPECT_EQ(modpMeshInsertFaceVert(mesh, 0, -1, mesh, 0, 0), 0);
  EXPECT_EQ(modpMeshInsertFaceVert(mesh, 0, 0, mesh, 0, 3), 0);  // no such corner
  EXPECT_EQ(modpMeshInsertFaceVert(mesh, 2, 0, mesh, 0, 0), 0);  // no such face
  EXPECT_EQ(modpMeshInsertFaceVert(mesh, 0, 0, mesh, 1, 1), 0);  // its vertex points nowhere
  // No vertex was appended, so places and source are checked before the mesh is changed.
  EXPECT_EQ(rec(mesh)->vertCount, 3);
  EXPECT_EQ(corners(mesh, 0), (Corners{0, 1, 2}));
  modDestroy(mesh);
}

TEST_F(MeshEdit, DeleteFaceVertClosesEveryPerCornerArray) {
  modOBJECT* mesh = lineMesh(4, {{0, 1, 2, 3}});
  setUvs(mesh, {{0, 0}});
  addCornerExtras(mesh, 0, 0);
  addLayer(mesh, 0, 'BAS1', {0, 0, 0, 0});
  // The mark at corner 2 must arrive at place 1 once corner 1 is gone.
  rec(mesh)->faces[0].info[0].uvIndex[2] = 9;
  EXPECT_EQ(modpMeshDeleteFaceVert(mesh, 0, 1), 1);
  const modFACE& f = rec(mesh)->faces[0];
  EXPECT_EQ(corners(mesh, 0), (Corners{0, 2, 3}));
  EXPECT_EQ(f.cornerValues[1], 2u);
  EXPECT_EQ(f.cornerBytes[2], 3);
  expectNear(f.cornerNormals[1], {2.0f, 0.0f, 0.0f});
  EXPECT_EQ(uvIndices(mesh, 0, 'BAS1'), (Corners{0, 9, 0}));
  EXPECT_EQ(modpMeshDeleteFaceVert(mesh, 0, 3), 0);
  EXPECT_EQ(modpMeshDeleteFaceVert(mesh, 0, -1), 0);
  EXPECT_EQ(modpMeshDeleteFaceVert(mesh, 1, 0), 0);
  EXPECT_EQ(f.cornerCount, 3);
  modDestroy(mesh);
}

TEST_F(MeshEdit, ReplaceVertIndComparesWholeIndices) {
  // 0x10001 shares its low 16 bits with 1; neither it nor -1 is touched.
  modOBJECT* mesh = lineMesh(2, {{1, 0x10001, 1}, {kNone, 1, 0}});
  // The result is 1 although three corners change, so it reports success and not a count. The new
  // index lies beyond the two vertices and is stored unchecked.
  EXPECT_EQ(modpMeshReplaceVertInd(mesh, 1, 0x20000), 1);
  EXPECT_EQ(corners(mesh, 0), (Corners{0x20000, 0x10001, 0x20000}));
  EXPECT_EQ(corners(mesh, 1), (Corners{kNone, 0x20000, 0}));
  modOBJECT* folder = modCreate(MOD_FOLDER);
  EXPECT_EQ(modpMeshReplaceVertInd(folder, 1, 2), 0);
  modDestroy(folder);
  modDestroy(mesh);
}

}  // namespace
