// Texture layers of faces, UV unsharing and reading, texture and shader
// references, and binding textures, shaders and bones to a model's nodes.
#include <gtest/gtest.h>

#include "modeldb/meshedit/tests/meshfix.h"

using namespace drovak::testing;
using namespace drovak::meshtest;

namespace {

// Checks how texture layers are stored on faces and how their numbers are turned into node
// pointers. The fixture helpers write layers, tags and UV indices straight into the face records;
// the editing calls then change them, and the tests read the records back. A layer holds indices
// into the UV list of its mesh and a texture number, and a face tag plays the same part for
// shaders. Binding looks these numbers up among the nodes of a model and stores the pointers it
// finds.
class MeshLayer : public ModelTest {};

// ---- Layer codes and layers -----------------------------------------------------------

struct CodeCase {
  uint32_t code;
  int base;
  int lightmap;
};

class LayerCode : public MeshLayer, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(LayerCode, BaseAndLightmapRanges) {
  EXPECT_EQ(modpFaceIsTextureBase(GetParam().code), GetParam().base);
  EXPECT_EQ(modpFaceIsTextureLightmap(GetParam().code), GetParam().lightmap);
}

// Only a last character from 1 to 9 counts: 'BAS0' and 'BASA' sit just outside the range, as does
// 'LM_0'. Codes with another prefix belong to neither kind.
INSTANTIATE_TEST_SUITE_P(Codes, LayerCode,
                         ::testing::Values(CodeCase{'BAS1', 1, 0}, CodeCase{'BAS5', 1, 0}, CodeCase{'BAS9', 1, 0},
                                           CodeCase{'BAS0', 0, 0}, CodeCase{'BASA', 0, 0}, CodeCase{'LM_1', 0, 1},
                                           CodeCase{'LM_9', 0, 1}, CodeCase{'LM_0', 0, 0}, CodeCase{'DET1', 0, 0},
                                           CodeCase{'ALP1', 0, 0}));

TEST_F(MeshLayer, FaceLayersAreFoundAddedAndRemoved) {
  modOBJECT* mesh = lineMesh(3, {{0, 1, 2}});
  setUvs(mesh, {{0, 0}});
  addLayer(mesh, 0, 'BAS1', {0, 0, 0}, 4);
  addLayer(mesh, 0, 'LM_1', {0, 0, 0}, 5);
  EXPECT_EQ(modpMeshFaceFindInfoType(mesh, 0, 'LM_1')->texRef, 5);
  EXPECT_EQ(modpMeshFaceFindInfoType(mesh, 0, 'DET1'), nullptr);
  // Adding a code the face already has returns the existing layer, recognised here by its texture
  // 4, and so the count below is 3 and not 4.
  EXPECT_EQ(modpMeshFaceAddInfoType(mesh, 0, 'BAS1')->texRef, 4);
  modINFOTYPE* added = modpMeshFaceAddInfoType(mesh, 0, 'DET1');
  ASSERT_NE(added, nullptr);
  // A new layer refers to no texture, has no UV indices and is cleared, unlike the layers made by
  // addLayer, which carry a valueF of 7.
  EXPECT_EQ(added->texRef, -1);
  EXPECT_EQ(added->uvIndex, nullptr);
  EXPECT_EQ(added->valueF, 0u);
  EXPECT_EQ(added->texture, nullptr);
  EXPECT_EQ(rec(mesh)->faces[0].infoCount, 3);
  // The last layer takes the removed one's place.
  EXPECT_EQ(modpMeshFaceRemoveInfoType(mesh, 0, 'BAS1'), 1);
  const modFACE& f = rec(mesh)->faces[0];
  ASSERT_EQ(f.infoCount, 2);
  // A literal of several characters has type int, so the cast keeps the comparison between
  // unsigned values. The order was BAS1, LM_1, DET1; removing slot 0 moves DET1 into it.
  EXPECT_EQ(f.info[0].code, static_cast<uint32_t>('DET1'));
  EXPECT_EQ(f.info[1].code, static_cast<uint32_t>('LM_1'));
  EXPECT_EQ(modpMeshFaceRemoveInfoType(mesh, 0, 'BAS1'), 0);
  // The mesh has one face, so 1 is just past the end; an index out of range gives null, as does -1
  // below.
  EXPECT_EQ(modpMeshFaceAddInfoType(mesh, 1, 'BAS1'), nullptr);
  EXPECT_EQ(modpMeshFaceFindInfoType(mesh, -1, 'LM_1'), nullptr);
  modDestroy(mesh);
}

TEST_F(MeshLayer, MeshWideLayers) {
  modOBJECT* mesh = lineMesh(3, {{0, 1, 2}, {2, 1, 0}, {0, 1}});
  addLayer(mesh, 1, 'LM_1', {}, 3);
  // Returns 1 for success, not the number of layers added. Face 1 already has the layer and keeps
  // its texture 3; the removal below does return a count, one per face.
  EXPECT_EQ(modpMeshAddInfoType(mesh, 'LM_1'), 1);
  for (int32_t i = 0; i < 3; ++i) EXPECT_NE(modpMeshFaceFindInfoType(mesh, i, 'LM_1'), nullptr);
  EXPECT_EQ(modpMeshFaceFindInfoType(mesh, 1, 'LM_1')->texRef, 3);
  EXPECT_EQ(modpMeshRemoveInfoType(mesh, 'LM_1'), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(rec(mesh)->faces[i].infoCount, 0);
  modOBJECT* folder = modCreate(MOD_FOLDER);
  EXPECT_EQ(modpMeshAddInfoType(folder, 'LM_1'), 0);
  EXPECT_EQ(modpMeshRemoveInfoType(folder, 'LM_1'), 0);
  modDestroy(folder);
  modDestroy(mesh);
}

// ---- UVs -------------------------------------------------------------------------------------

TEST_F(MeshLayer, UnshareGivesEveryCornerOfTheCodeItsOwnEntry) {
  // Four corners of 'BAS1' and one of 'LM_1' use entry 0.
  modOBJECT* mesh = lineMesh(4, {{0, 1, 2, 3}, {0, 1, 2}});
  setUvs(mesh, {{0.5f, 0.25f}, {1, 1}});
  addLayer(mesh, 0, 'BAS1', {0, 0, 0, 0});
  addLayer(mesh, 1, 'LM_1', {0, 1, 1});
  // Entry 0 has five users. The four 'BAS1' corners move to new entries 2 to 5, and 'LM_1', now
  // the last user, keeps entry 0, so the list grows from 2 to 6.
  EXPECT_EQ(modpMeshUnshareInfoTypeUVs(mesh, 'BAS1'), 1);
  modMESH* m = rec(mesh);
  EXPECT_EQ(m->uvCount, 6);
  EXPECT_EQ(uvIndices(mesh, 0, 'BAS1'), (Corners{2, 3, 4, 5}));
  EXPECT_EQ(uvIndices(mesh, 1, 'LM_1'), (Corners{0, 1, 1}));
  for (int32_t i = 2; i < 6; ++i) {
    EXPECT_FLOAT_EQ(m->uvs[i].x, 0.5f);
    EXPECT_FLOAT_EQ(m->uvs[i].y, 0.25f);
  }
  // 'LM_1' now shares entry 1 only with itself: its last reference keeps it.
  EXPECT_EQ(modpMeshUnshareInfoTypeUVs(mesh, 'LM_1'), 1);
  // Entry 0 has a single user by now and stays. Entry 1 has two, so the first corner moves to the
  // new entry 6 and the last one keeps 1.
  EXPECT_EQ(uvIndices(mesh, 1, 'LM_1'), (Corners{0, 6, 1}));
  EXPECT_EQ(m->uvCount, 7);
  // Nothing shared: nothing changes.
  EXPECT_EQ(modpMeshUnshareInfoTypeUVs(mesh, 'BAS1'), 1);
  EXPECT_EQ(m->uvCount, 7);
  modDestroy(mesh);
}

TEST_F(MeshLayer, UnshareLeavesIndicesOutsideTheList) {
  modOBJECT* mesh = lineMesh(3, {{0, 1, 2}});
  setUvs(mesh, {{0, 0}});
  addLayer(mesh, 0, 'BAS1', {0, 9, 0});
  EXPECT_EQ(modpMeshUnshareInfoTypeUVs(mesh, 'BAS1'), 1);
  // Entry 0 is used twice: the first corner gets the copy at 1, the last keeps 0. Index 9 points
  // past the list, so there is nothing to copy and it stays as it was.
  EXPECT_EQ(uvIndices(mesh, 0, 'BAS1'), (Corners{1, 9, 0}));
  modDestroy(mesh);
}

TEST_F(MeshLayer, LayerUvsForAtMostTheFacesCorners) {
  modOBJECT* mesh = lineMesh(4, {{0, 1, 2}, {0, 1, 2}});
  setUvs(mesh, {{0, 1}, {2, 3}, {4, 5}});
  // The pointer stays valid when the next line adds a layer, because that one goes into the array
  // of another face.
  modINFOTYPE* layer = addLayer(mesh, 0, 'BAS1', {2, 0, 1});
  addLayer(mesh, 1, 'BAS1', {0, 7, 1});
  r2dV uv[4] = {};
  r2dV all[4] = {};
  // Two corners are asked for: index 2 gives (4,5) and index 0 gives (0,1). The third slot must
  // remain zero, so nothing is written past the requested count.
  EXPECT_EQ(modpFaceTexGetUV_R2DV(mesh, layer, 2, uv), 2);
  EXPECT_FLOAT_EQ(uv[0].x, 4);
  EXPECT_FLOAT_EQ(uv[1].y, 1);
  EXPECT_FLOAT_EQ(uv[2].x, 0);
  // Four are asked for but the face has three corners, so 3 is returned and the last slot stays
  // untouched.
  EXPECT_EQ(modpFaceTexGetUV(mesh, layer, 4, all), 3);
  EXPECT_FLOAT_EQ(all[2].y, 3);
  EXPECT_FLOAT_EQ(all[3].x, 0);
  // An index outside the list, a layer of another mesh, a layer without UVs.
  EXPECT_EQ(modpFaceTexGetUV(mesh, &rec(mesh)->faces[1].info[0], 3, all), 0);
  modOBJECT* other = lineMesh(3, {{0, 1, 2}});
  EXPECT_EQ(modpFaceTexGetUV(other, layer, 3, all), 0);
  modINFOTYPE* bare = addLayer(other, 0, 'LM_1');
  EXPECT_EQ(modpFaceTexGetUV_R2DV(other, bare, 3, uv), 0);
  modDestroy(other);
  modDestroy(mesh);
}

// ---- References -------------------------------------------------------------------------------

// Two meshes below a folder; the second's face 1 has tag 5 and a layer of texture 5.
struct RefTree {
  // Owns both meshes once they are attached, so the destructor needs to destroy only this node.
  modOBJECT* root = modCreate(MOD_FOLDER);
  modOBJECT* a = lineMesh(3, {{0, 1, 2}});
  modOBJECT* b = lineMesh(3, {{0, 1, 2}, {2, 1, 0}, {0, 2, 1}});
  RefTree() {
    modAttach(a, root);
    modAttach(b, root);
    addLayer(a, 0, 'BAS1', {}, 2);
    rec(b)->faces[1].tag = 5;
    addLayer(b, 1, 'BAS1', {}, 1);
    addLayer(b, 1, 'LM_1', {}, 5);
    addLayer(b, 2, 'BAS1', {}, 5);
    rec(b)->faces[2].tag = 2;
  }
  ~RefTree() { modDestroy(root); }
};

TEST_F(MeshLayer, FindTexRefByTagOrLayer) {
  RefTree t;
  int32_t face = -1;
  modINFOTYPE* layer = nullptr;
  // MODP_TEX_SHADERS compares face tags and MODP_TEX_LAYERS compares the texture numbers of
  // layers. The number 2 shows the difference: it is a layer on a but a tag on b's face 2.
  EXPECT_EQ(modpMeshFindTexRef(t.root, MODP_TEX_SHADERS, 5, &face), t.b);
  EXPECT_EQ(face, 1);
  EXPECT_EQ(modpMeshFindTexRef(t.root, MODP_TEX_LAYERS, 2, &face), t.a);
  EXPECT_EQ(face, 0);
  EXPECT_EQ(modpMeshFindTexRef(t.root, MODP_TEX_SHADERS, 2, &face), t.b);
  EXPECT_EQ(face, 2);
  EXPECT_EQ(modpMeshFindTexRefEx(t.root, MODP_TEX_LAYERS, 5, nullptr, nullptr, &layer), t.b);
  // Texture 5 is also on face 2; the first match in face order wins, here the second layer of face
  // 1.
  EXPECT_EQ(layer, &rec(t.b)->faces[1].info[1]);
  EXPECT_EQ(modpMeshFindTexRefEx(t.root, MODP_TEX_LAYERS | MODP_TEX_SHADERS, 5, nullptr, nullptr, &layer), t.b);
  EXPECT_EQ(layer, nullptr);  // the tag comes first
  EXPECT_EQ(modpMeshFindTexRef(t.root, MODP_TEX_LAYERS | MODP_TEX_SHADERS, 9, &face), nullptr);
  // Without a mode bit nothing is compared, so even a number that is in use is not found.
  EXPECT_EQ(modpMeshFindTexRef(t.root, 0, 5, &face), nullptr);
}

struct ReplaceCase {
  uint32_t mode;
  int32_t replaced;
};

class ReplaceTexRef : public MeshLayer, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(ReplaceTexRef, CountsEveryReplacement) {
  RefTree t;
  const uint32_t mode = GetParam().mode;
  EXPECT_EQ(modpMeshReplaceTexRef(t.root, mode, 5, 8), GetParam().replaced);
  // The same search that found 5 before must now fail; in mode 0 it finds nothing from the start,
  // and the lines below show that the tree is unchanged.
  EXPECT_EQ(modpMeshFindTexRef(t.root, mode, 5, nullptr), nullptr);
  EXPECT_EQ(rec(t.b)->faces[1].tag, (mode & MODP_TEX_SHADERS) ? 8 : 5);
  EXPECT_EQ(rec(t.b)->faces[2].info[0].texRef, (mode & MODP_TEX_LAYERS) ? 8 : 5);
  EXPECT_EQ(rec(t.b)->faces[1].info[0].texRef, 1);
}

// Number 5 occurs once as a tag and twice in layers, which gives 1, 2 and, with both bits, 3.
INSTANTIATE_TEST_SUITE_P(Modes, ReplaceTexRef,
                         ::testing::Values(ReplaceCase{MODP_TEX_SHADERS, 1}, ReplaceCase{MODP_TEX_LAYERS, 2},
                                           ReplaceCase{MODP_TEX_LAYERS | MODP_TEX_SHADERS, 3}, ReplaceCase{0, 0}));

// ---- Binding -----------------------------------------------------------------------------------------

modOBJECT* child(modOBJECT* parent, uint32_t code, int32_t id) {
  modOBJECT* n = modCreate(code);
  n->id = id;
  modAttach(n, parent);
  return n;
}

TEST_F(MeshLayer, SetTexPtrBindsToTheNearestModel) {
  // outer model: textures 3 and 4, shader 1, mesh a
  //   inner model: texture 3, mesh b
  // loose mesh c below the folder
  modOBJECT* root = modCreate(MOD_FOLDER);
  modOBJECT* outer = child(root, MOD_MODEL, 0);
  modOBJECT* tex3 = child(outer, MOD_GLBTEXTURE, 3);
  modOBJECT* tex4 = child(outer, MOD_GLBTEXTURE, 4);
  modOBJECT* shader = child(outer, MOD_MAT_SHADER, 1);
  modOBJECT* a = lineMesh(3, {{0, 1, 2}, {0, 1, 2}});
  modAttach(a, outer);
  modOBJECT* inner = child(outer, MOD_MODEL, 0);
  // Same number as the outer model's texture, so the test can tell which model was searched for
  // mesh b.
  modOBJECT* innerTex3 = child(inner, MOD_GLBTEXTURE, 3);
  modOBJECT* b = lineMesh(3, {{0, 1, 2}});
  modAttach(b, inner);
  modOBJECT* c = lineMesh(3, {{0, 1, 2}});
  modAttach(c, root);
  addLayer(a, 0, 'BAS1', {}, 3);
  addLayer(a, 0, 'LM_1', {}, -1);
  addLayer(a, 1, 'BAS1', {}, 4);
  rec(a)->faces[0].tag = 1;
  addLayer(b, 0, 'BAS1', {}, 3);
  addLayer(c, 0, 'BAS1', {}, 3);
  // Starts with a binding in place, so the null expected below can come only from the call.
  rec(a)->faces[0].info[1].texture = tex4;  // reference -1 unbinds

  EXPECT_EQ(modpMeshSetTexPtr(root, MODP_TEX_LAYERS), 1);
  EXPECT_EQ(rec(a)->faces[0].info[0].texture, tex3);
  EXPECT_EQ(rec(a)->faces[0].info[1].texture, nullptr);
  EXPECT_EQ(rec(a)->faces[1].info[0].texture, tex4);
  EXPECT_EQ(rec(b)->faces[0].info[0].texture, innerTex3);
  EXPECT_EQ(rec(c)->faces[0].info[0].texture, nullptr);
  EXPECT_EQ(rec(a)->faces[0].shader, nullptr);  // not asked for

  // Starts at the mesh itself: the model has to be found by going up from the node, not only on
  // the way down.
  EXPECT_EQ(modpMeshSetTexPtr(a, MODP_TEX_SHADERS), 1);
  EXPECT_EQ(rec(a)->faces[0].shader, shader);
  EXPECT_EQ(rec(a)->faces[1].shader, nullptr);  // tag -1
  EXPECT_EQ(modpMeshSetTexPtr(nullptr, MODP_TEX_SHADERS), 0);
  modDestroy(root);
}

TEST_F(MeshLayer, WeightRefsBindBonesOfTheModel) {
  modOBJECT* model = modCreate(MOD_MODEL);
  modOBJECT* skin = lineMesh(2);
  modAttach(skin, model);
  addWeights(skin, {1, 2});  // bone IDs 0 / 10, 11
  modOBJECT* bone0 = child(model, MOD_MESH, 0);
  // Hangs below another bone, so the search has to go deeper than the model's direct children.
  modOBJECT* bone10 = child(bone0, MOD_MESH, 10);
  child(model, MOD_GLBTEXTURE, 11);  // not a mesh
  // The skin is a mesh in the same model, so its ID must differ from 0, 10 and 11 or it could be
  // taken for a bone.
  skin->id = 5;
  modpMeshSetWeightRef(model);
  const modMESH* m = rec(skin);
  EXPECT_EQ(m->weights[0].bones[0], bone0);
  EXPECT_EQ(m->weights[1].bones[0], bone10);
  EXPECT_EQ(m->weights[1].bones[1], nullptr);
  modpMeshClearWeightRef(model);
  EXPECT_EQ(m->weights[0].bones[0], nullptr);
  EXPECT_EQ(m->weights[1].bones[0], nullptr);
  modDestroy(model);
}

}  // namespace
