// The per-face helpers over a level built in code: surface kinds from the
// material flags (the table's order, several materials, the kind-7 object
// state), the water-only height query over the water list (its reach above
// and below the point, a point on the surface, refusals) and per-face
// normals of a listed result.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/framework/vek.h"
#include "engine/cdt/cdt.h"
#include "engine/obj/obj.h"
#include "engine/ofl/ofl.h"
#include "engine/rend/rend.h"
#include "engine/scn/scn.h"
#include "engine/txm/txm.h"
#include "engine/vis/vis.h"
#include "race/world/collisions/ocol_local.h"
#include "testing/framework.h"
#include "testing/level.h"

namespace {

using drovak::testing::Framework;
using drovak::testing::Parts;

TEST(SurfaceKind, FirstSetBitOfTheTableDecides) {
  const struct {
    uint32_t flags;
    int32_t kind;
  } cases[] = {{0x0, 0},  {0x1, 2},   {0x2, 1},   {0x4, 3}, {0x8, 7},  {0x10, 4},  {0x20, 5}, {0x40, 0},
               {0x80, 8}, {0x100, 6}, {0x200, 9}, {0x3, 2}, {0x44, 3}, {0x300, 6}, {0x400, 0}};
  for (const auto& c : cases) EXPECT_EQ(objSurfaceKindOfFlags(c.flags), c.kind) << std::hex << c.flags;
  const uint32_t two[] = {0x2, 0x1};  // kinds 1 and 2: the smallest
  EXPECT_EQ(objSurfaceKindOfMaterials(two, 2), 1);
  const uint32_t none[] = {0x40, 0x0};
  EXPECT_EQ(objSurfaceKindOfMaterials(none, 2), 0);
}

class SurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(framework.start(
        {.parts = Parts::kFramework | Parts::kData, .reports = drovak::testing::Channels::kVekErrors}))
        << framework.failure();
    ASSERT_EQ(cdtInit(), 1);
    ASSERT_EQ(visInit(), 1);
    using drovak::testing::LevelMesh;
    std::vector<LevelMesh> meshes;
    meshes.push_back(drovak::testing::floorTiles(4, 1.0f));  // 0: ground y = 0, x and z 0..4
    // 1: a water surface at y = 1 over x 0..2, facing up; 2: an object of
    // state 0x2.
    meshes.push_back(drovak::testing::quadMesh({0, 1, 0}, {0, 1, 2}, {2, 1, 2}, {2, 1, 0}));
    LevelMesh box = drovak::testing::quadMesh({3, 0.5f, 3}, {3, 0.5f, 4}, {4, 0.5f, 4}, {4, 0.5f, 3});
    box.flags = OBJ_STATE_SURFACE7;
    meshes.push_back(box);
    scene = drovak::testing::makeLevel(meshes, {-1, -1, -1, 5, 3, 5}, 2, 1, 2, drovak::testing::FaceSource::All);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(objFaceCacheCreateIn(scene), 1);
    objClearMaterialFlags();
  }
  void TearDown() override {
    objFaceCacheFree();
    objClearMaterialFlags();
    scnDestroy(scene);
    visTerm();
    cdtTerm();
    framework.stop();
  }
  // What a sphere of radius 0.2 dropped at (x, z) touches first.
  cdtRESULT touch(float x, float z, float y = 0.1f) {
    cdtQUERY q{};
    q.scene = scene;
    q.radius = 0.2f;
    q.flags = CDT_STATIC_ONLY;
    q.start = q.end = {x, y, z};
    cdtRESULT r{};
    cdtTest(&q, &r);
    return r;
  }
  Framework framework;
  scnSCENE* scene = nullptr;
};

TEST_F(SurfaceTest, KindOfAHitFromItsFaceMaterial) {
  objINSTANCE* ground = scene->statics[0];
  for (int32_t f = 0; f < ground->faceCount; f++) ground->faces[f].material = 7;
  cdtRESULT r = touch(3.5f, 0.5f);
  ASSERT_TRUE(r.flags & CDT_HIT);
  EXPECT_EQ(objGetSurfaceKind(&r), 0);  // a material without flags
  objSetMaterialFlags(7, 0x4);
  EXPECT_EQ(objGetSurfaceKind(&r), 3);
  // The object whose state carries 0x2 is kind 7 whatever its materials.
  r = touch(3.5f, 3.5f, 0.6f);
  ASSERT_TRUE(r.flags & CDT_HIT);
  EXPECT_EQ(r.index, 2);
  EXPECT_EQ(objGetSurfaceKind(&r), 7);
  cdtRESULT miss{};
  EXPECT_EQ(objGetSurfaceKind(&miss), 0);
}

TEST_F(SurfaceTest, WaterHeightFindsOnlyListedWaterWithinItsReach) {
  const r3dV above9{1, 10, 1}, above11{1, 12, 1}, on{1, 1, 1}, under{1, 0.5f, 1}, deep{1, -9.5f, 1};
  float surface = 0, depth = 0;
  r3dV normal{0, 0, 0};
  // Not in the list: not water.
  EXPECT_EQ(objWaterHeight(&under, 0, 1, &normal, &surface, &depth), 0);
  ASSERT_EQ(objWaterAdd(scene->statics[1]), 1);
  EXPECT_EQ(objWaterHeight(&above9, 0, 1, &normal, &surface, &depth), 1);
  EXPECT_FLOAT_EQ(surface, 1.0f);
  EXPECT_FLOAT_EQ(depth, 9.0f);
  EXPECT_NEAR(normal.y, 1.0f, 1e-6f);
  EXPECT_EQ(objWaterHeight(&above11, 0, 1, nullptr, nullptr, nullptr), 0);  // the segment ends 10 below the point
  EXPECT_EQ(objWaterHeight(&on, 0, 1, nullptr, nullptr, &depth), 1);
  EXPECT_FLOAT_EQ(depth, 0.0f);
  EXPECT_EQ(objIsUnderWater(&on, &depth), 0);
  EXPECT_EQ(objIsUnderWater(&under, &depth), 1);
  EXPECT_FLOAT_EQ(depth, -0.5f);
  EXPECT_EQ(objIsUnderWater(&deep, &depth), 0);  // more than 10 under: not found
  EXPECT_FLOAT_EQ(depth, 0.0f);
  const r3dV beside{3, 0.5f, 1};
  EXPECT_EQ(objIsUnderWater(&beside, nullptr), 0);
  // Only the water-only form exists; no cache, no water.
  EXPECT_EQ(objWaterHeight(&under, 0, 0, nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(framework.reports.error("fOnlyWater must be TRUE"));
  objWaterRemove(scene->statics[1]);
  EXPECT_EQ(objIsUnderWater(&under, nullptr), 0);
  objWaterAdd(scene->statics[1]);
  objFaceCacheFree();
  EXPECT_EQ(objIsUnderWater(&under, nullptr), 0);
}

TEST_F(SurfaceTest, ListedFaceNormalsAndTheEntriesTheyRefuse) {
  objINSTANCE* water = scene->statics[1];
  ASSERT_NE(water->faceNormals, nullptr);
  water->faceNormals[0] = {0, 0, 0};
  OFL* list = oflCreate(4, 16);
  ASSERT_NE(list, nullptr);
  uint16_t faces[1] = {0};
  uint16_t count = 1;
  list->count = 1;
  list->objects[0] = 1;
  list->faceLists[0] = faces;
  list->faceListCounts[0] = &count;
  objCalcListedFaceNormals(scene, list);
  // (B - A) x (C - B) of (0,1,0), (0,1,2), (2,1,2): (0,0,2) x (2,0,0) = (0,4,0).
  EXPECT_NEAR(water->faceNormals[0].y, 1.0f, 1e-6f);
  list->faceLists[0] = nullptr;
  objCalcListedFaceNormals(scene, list);
  EXPECT_TRUE(framework.reports.error("use perface collision"));
  uint8_t bits[1] = {1};
  list->faceBits[0] = bits;
  objCalcListedFaceNormals(scene, list);
  EXPECT_TRUE(framework.reports.error("use new version of perface collision"));
  list->faceBits[0] = nullptr;
  oflDestroy(list);
}

// A tree: root, a child with two faces (base textures "VEDRO_R" and
// "kotelok", the first with a light-map layer first), a hidden child with a
// "vedro" face, and the child's own child with a "vedro_2" face.
TEST(BindTexture, ReplacesBaseTexturesByPrefixInVisibleDescendants) {
  txmTEXTURE vedro{}, kotelok{}, lower{}, lower2{}, light{}, paint{};
  std::snprintf(vedro.name, sizeof vedro.name, "VEDRO_R");
  std::snprintf(kotelok.name, sizeof kotelok.name, "kotelok");
  std::snprintf(lower.name, sizeof lower.name, "vedro");
  std::snprintf(lower2.name, sizeof lower2.name, "vedro_2");
  std::snprintf(light.name, sizeof light.name, "VEDRO_light");
  std::snprintf(paint.name, sizeof paint.name, "paint");
  txmTEXTURE* t0[2] = {&light, &vedro};
  int32_t r0[2] = {TXM_ROLE_LIGHT, TXM_ROLE_BASE};
  txmTEXTURE* t1[1] = {&kotelok};
  txmTEXTURE* t2[1] = {&lower};
  txmTEXTURE* t3[1] = {&lower2};
  int32_t r1[1] = {TXM_ROLE_BASE};
  objFACE childFaces[2]{}, hiddenFace[1]{}, deepFace[1]{};
  childFaces[0].layerCount = 2;
  childFaces[0].textures = t0;
  childFaces[0].roles = r0;
  childFaces[1].layerCount = 1;
  childFaces[1].textures = t1;
  childFaces[1].roles = r1;
  hiddenFace[0].layerCount = 1;
  hiddenFace[0].textures = t2;
  hiddenFace[0].roles = r1;
  deepFace[0].layerCount = 1;
  deepFace[0].textures = t3;
  deepFace[0].roles = r1;
  objINSTANCE* root = objCreate();
  objINSTANCE* child = objCreate();
  objINSTANCE* hidden = objCreate();
  objINSTANCE* deep = objCreate();
  objAttach(root, child);
  objAttach(root, hidden);
  objAttach(child, deep);
  hidden->flags |= OBJ_HIDDEN;
  child->faces = childFaces;
  child->faceCount = 2;
  hidden->faces = hiddenFace;
  hidden->faceCount = 1;
  deep->faces = deepFace;
  deep->faceCount = 1;
  scnINSTANCE object{};
  object.tree = root;
  EXPECT_EQ(objBindTextureByPrefix(&object, "VEDRO", &paint), 1);
  EXPECT_EQ(t0[0], &light);  // not a base role
  EXPECT_EQ(t0[1], &paint);
  EXPECT_EQ(t1[0], &kotelok);
  EXPECT_EQ(t2[0], &lower);  // under a hidden object
  EXPECT_EQ(t3[0], &paint);  // any case
  EXPECT_TRUE(child->changeMask & REND_CHANGE_SHADERS);
  EXPECT_FALSE(root->changeMask & REND_CHANGE_SHADERS);  // the root itself is not visited
  for (objINSTANCE* o : {child, hidden, deep}) {
    o->faces = nullptr;
    o->faceCount = 0;
  }
  objDestroy(root);
}

}  // namespace
