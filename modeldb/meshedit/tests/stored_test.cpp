// Faces read from a file keep their arrays in the mesh's face store, not in a
// block each. Every edit that grows, frees or copies a face's arrays must give
// the same mesh whether its faces were built by hand or read back, and leave
// a mesh that saves, loads and frees cleanly (the sanitizer build checks the
// memory).
#include <gtest/gtest.h>

#include <functional>

#include "modeldb/meshedit/tests/meshfix.h"

using namespace drovak::testing;
using namespace drovak::meshtest;

namespace {

class StoredFaces : public ModelTest {};

// Triangles and a quad with two layers; face 3 also has corner normals,
// bytes and values, which the one-pass reader leaves to the chunk reader.
modOBJECT* layeredMesh() {
  modOBJECT* mesh = lineMesh(6, {{0, 1, 2}, {1, 2, 3, 4}, {2, 3, 5}, {0, 4, 5}});
  setUvs(mesh, {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}});
  addLayer(mesh, 0, 'BAS1', {0, 1, 2}, 3);
  addLayer(mesh, 0, 'LM_1', {2, 3, 4}, 4);
  addLayer(mesh, 1, 'BAS1', {1, 2, 3, 4}, 3);
  addLayer(mesh, 2, 'BAS1', {4, 3, 2});
  addLayer(mesh, 2, 'DET1');
  addLayer(mesh, 3, 'BAS1', {0, 0, 1}, 5);
  addCornerExtras(mesh, 3, 10);
  return mesh;
}

struct Edit {
  const char* name;
  // May replace the node (copies); the mesh that results is compared.
  std::function<void(modOBJECT*& mesh)> apply;
};

std::string editName(const ::testing::TestParamInfo<Edit>& info) { return info.param.name; }

class StoredFaceEdit : public StoredFaces, public ::testing::WithParamInterface<Edit> {};

TEST_P(StoredFaceEdit, GivesWhatTheSameEditGivesOnFacesBuiltByHand) {
  modOBJECT* built = layeredMesh();
  modOBJECT* read = roundTrip(built);
  ASSERT_NE(read, nullptr);
  const modMESH* m = rec(read);
  ASSERT_EQ(m->faceCount, 4);
  // The test is about stored faces: the first three are; the fourth is not.
  EXPECT_TRUE(m->faces[0].stored && m->faces[1].stored && m->faces[2].stored);
  EXPECT_FALSE(m->faces[3].stored);
  EXPECT_NE(m->faceStore, nullptr);
  GetParam().apply(built);
  GetParam().apply(read);
  expectSameTree(built, read);
  modOBJECT* again = roundTrip(read);
  modDestroy(again);
  modDestroy(read);
  modDestroy(built);
}

modOBJECT* replaceBy(modOBJECT*& mesh, modOBJECT* copy) {
  modDestroy(mesh);
  return mesh = copy;
}

INSTANTIATE_TEST_SUITE_P(Edits, StoredFaceEdit,
                         ::testing::Values(Edit{"InsertCorners",
                                                [](modOBJECT*& mesh) {
                                                  EXPECT_EQ(modpMeshInsertFaceVert(mesh, 0, 1, mesh, 1, 3), 1);
                                                  EXPECT_EQ(modpMeshInsertFaceVert(mesh, 2, 3, mesh, 3, 0), 1);
                                                  EXPECT_EQ(modpMeshInsertFaceVert(mesh, 0, 0, mesh, 0, 2), 1);
                                                }},
                                           Edit{"DeleteCorners",
                                                [](modOBJECT*& mesh) {
                                                  EXPECT_EQ(modpMeshDeleteFaceVert(mesh, 1, 0), 1);
                                                  EXPECT_EQ(modpMeshDeleteFaceVert(mesh, 3, 2), 1);
                                                }},
                                           Edit{"DeleteVertices",
                                                [](modOBJECT*& mesh) {
                                                  EXPECT_EQ(modpMeshDeleteVert(mesh, 2), 1);
                                                  EXPECT_EQ(modpMeshDeleteVert(mesh, 0), 1);
                                                }},
                                           Edit{"AddAndRemoveLayers",
                                                [](modOBJECT*& mesh) {
                                                  EXPECT_NE(modpMeshFaceAddInfoType(mesh, 1, 'LM_2'), nullptr);
                                                  EXPECT_EQ(modpMeshFaceRemoveInfoType(mesh, 0, 'BAS1'), 1);
                                                  EXPECT_EQ(modpMeshFaceRemoveInfoType(mesh, 2, 'DET1'), 1);
                                                  EXPECT_EQ(modpMeshAddInfoType(mesh, 'ALP1'), 1);
                                                  EXPECT_EQ(modpMeshRemoveInfoType(mesh, 'BAS1'), 4);
                                                }},
                                           Edit{"RemoveAndInsertFaces",
                                                [](modOBJECT*& mesh) {
                                                  EXPECT_EQ(modpMeshInsertFace(mesh, mesh, 1), 1);
                                                  EXPECT_EQ(modpMeshRemoveFace(mesh, 0), 1);
                                                  EXPECT_EQ(modpMeshRemoveFace(mesh, 1), 1);
                                                }},
                                           Edit{"CleanAndInvert",
                                                [](modOBJECT*& mesh) {
                                                  EXPECT_EQ(modpMeshInvertFace(mesh, 1), 1);
                                                  modpMeshRotatePoly(mesh);
                                                  modpMeshRemoveLostUV(mesh);
                                                }},
                                           // The copy's faces own their arrays: the original (and its store) is
                                           // gone before the copy is edited.
                                           Edit{"DuplicateThenEdit",
                                                [](modOBJECT*& mesh) {
                                                  replaceBy(mesh, modDuplicate(mesh));
                                                  EXPECT_EQ(modpMeshInsertFaceVert(mesh, 1, 4, mesh, 0, 0), 1);
                                                  EXPECT_EQ(modpMeshFaceRemoveInfoType(mesh, 0, 'LM_1'), 1);
                                                }},
                                           Edit{"CopyOverThenEdit",
                                                [](modOBJECT*& mesh) {
                                                  modOBJECT* other = layeredMesh();
                                                  EXPECT_EQ(modpMeshRemoveFace(other, 2), 1);
                                                  EXPECT_EQ(modCopy(other, mesh), 1);
                                                  replaceBy(mesh, other);
                                                  EXPECT_EQ(modpMeshDeleteFaceVert(mesh, 0, 0), 1);
                                                  EXPECT_NE(modpMeshFaceAddInfoType(mesh, 2, 'LM_3'), nullptr);
                                                }},
                                           Edit{"EmptyThenFree", [](modOBJECT*& mesh) { modEmpty(mesh); }}),
                         editName);

// Freeing one stored face (and asking for own arrays twice) leaves the others
// and the store to the mesh.
TEST_F(StoredFaces, OwnAndFreeOneFace) {
  modOBJECT* built = layeredMesh();
  modOBJECT* read = roundTrip(built);
  ASSERT_NE(read, nullptr);
  modMESH* m = rec(read);
  ASSERT_TRUE(m->faces[0].stored);
  EXPECT_EQ(modMeshOwnFace(&m->faces[0]), 1);
  EXPECT_FALSE(m->faces[0].stored);
  EXPECT_EQ(modMeshOwnFace(&m->faces[0]), 1);
  EXPECT_EQ(corners(read, 0), (Corners{0, 1, 2}));
  EXPECT_EQ(uvIndices(read, 0, 'LM_1'), (Corners{2, 3, 4}));
  modMeshFreeFace(&m->faces[1]);
  EXPECT_EQ(m->faces[1].vertIndex, nullptr);
  EXPECT_EQ(m->faces[1].info, nullptr);
  EXPECT_FALSE(m->faces[1].stored);
  EXPECT_EQ(uvIndices(read, 2, 'BAS1'), (Corners{4, 3, 2}));
  modDestroy(read);
  modDestroy(built);
}

}  // namespace
