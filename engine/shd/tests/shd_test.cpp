#include "engine/shd/shd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/txm/txm.h"
#include "math/r3d.h"
#include "testing/framework.h"
#include "testing/level.h"

namespace {

using drovak::testing::LevelMesh;
using drovak::testing::quadMesh;

constexpr BBOX kWorld{-50, -10, -50, 50, 10, 50};
constexpr uint32_t kBlack = 0x80000000u;
const float kQuarterPower = std::pow(1.0f / 255.0f, 0.25f);

// A floor quad of half size `half` at height y around (x, z), front side up.
LevelMesh floorQuad(float x, float z, float y, float half) {
  return quadMesh({x - half, y, z + half}, {x + half, y, z + half}, {x + half, y, z - half},
                  {x - half, y, z - half});
}

// The world polygon and normal of face 0 of a static mesh.
void face0(scnSCENE* s, int32_t mesh, r3dPOLY* poly, r3dV* normal) {
  const objINSTANCE* n = s->statics[mesh];
  poly->count = n->faces[0].vertexCount;
  for (int32_t j = 0; j < poly->count; j++) poly->v[j] = n->vertices[n->faces[0].vertices[j]];
  *normal = n->faceNormals[0];
}

void addSource(const r3dV& p, float radius, int32_t kind = SHD_KIND_WHITE) {
  shdAddSource(nullptr, &p, radius, kBlack, kind, 0, nullptr, nullptr);
}

class Shadows : public ::testing::Test {
 protected:
  void SetUp() override {
    reports.take(drovak::testing::Channels::kVekErrors);
    ASSERT_EQ(txmInit(nullptr, 16), 1);
    for (const char* name : {"sh_char", "shex_wht", "shex_wht_inv"}) makeTexture(name);
  }
  void TearDown() override {
    shdTerm();
    if (scene_) scnDestroy(scene_);
    txmTerm();
    reports.release();
  }
  static txmTEXTURE* makeTexture(const char* name) {
    const imPIXEL white{1, 1, 1, 1, 0};
    return txmCreateColorTexture(name, 4, 4, 1, PXA_FMT_ARGB8888, 0, 0, &white);
  }
  // The level, with each mesh's prism its box grown a little (as the level
  // converter grows thin ones), and the shadow module ready for it.
  void level(const std::vector<LevelMesh>& meshes) {
    scene_ = drovak::testing::makeLevel(meshes, kWorld, 4, 1, 4, drovak::testing::FaceSource::All);
    for (int32_t m = 0; m < scene_->staticCount; m++) {
      objINSTANCE* n = scene_->statics[m];
      const BBOX& b = n->box;
      n->prism =
          BPRIZM{4, {{b.minx, b.minz}, {b.maxx, b.minz}, {b.maxx, b.maxz}, {b.minx, b.maxz}}, b.miny, b.maxy};
      r3dBPrizmInflate(&n->prism, 0.01f, 0.01f, 0.01f);
      n->flags |= OBJ_HAS_PRISM;
    }
    ASSERT_EQ(shdInit(), 1);
    ASSERT_EQ(shdInitMap(scene_), 1);
  }
  // Gathers and marks every static mesh as drawn this frame.
  void drawFrame() {
    shdGatherSources(scene_);
    shdResetReceivers();
    for (int32_t m = 0; m < scene_->staticCount; m++) shdMarkReceiver(scene_->statics[m]);
  }
  // The sources shading face 0 of a mesh, in the order given.
  std::vector<shdFACESOURCE> faceSources(int32_t mesh) {
    r3dPOLY poly;
    r3dV normal;
    face0(scene_, mesh, &poly, &normal);
    std::vector<shdFACESOURCE> out;
    shdFACESOURCE one;
    for (int first = 1; shdNextFaceSource(scene_->statics[mesh], 0, &poly, &normal, &one, first); first = 0)
      out.push_back(one);
    return out;
  }

  scnSCENE* scene_ = nullptr;
  drovak::testing::Reports reports;
};

// ---- Life cycle and sources -----------------------------------------------------

TEST_F(Shadows, CallsBeforeInitialisationDoNothing) {
  EXPECT_EQ(shdInitMap(nullptr), 0);
  EXPECT_TRUE(reports.error("shdInitMap: ERROR: shdInit() do not called before myself"));
  addSource({0, 1, 0}, 1.0f);
  EXPECT_EQ(shdGetSourceCount(), 0);
  EXPECT_EQ(shdGetSource(0), nullptr);
}

TEST_F(Shadows, MissingTextureFailsInitButKeepsTheModuleUsable) {
  txmDestroyTexture(txmFind("shex_wht_inv"));
  EXPECT_EQ(shdInit(), 0);
  EXPECT_TRUE(reports.error("shdInit: ERROR: can't find \"shex_wht_inv\" texture"));
  EXPECT_EQ(shdGetTexture(SHD_TEX_WHITE_INV), nullptr);
  EXPECT_EQ(shdGetTexture(SHD_TEX_DEFAULT), txmFind("sh_char"));
  EXPECT_EQ(shdGetTexture(SHD_TEX_WHITE), txmFind("shex_wht"));
  EXPECT_EQ(shdGetTexture(SHD_TEX_COUNT), nullptr);
  scene_ = drovak::testing::makeLevel({floorQuad(0, 0, 0, 2)}, kWorld, 2, 1, 2, drovak::testing::FaceSource::All);
  EXPECT_EQ(shdInitMap(scene_), 1);
}

TEST_F(Shadows, HundredAndFirstSourceIsDroppedWithItsMessage) {
  level({floorQuad(0, 0, 0, 2)});
  for (int i = 0; i < SHD_MAX_SOURCES; i++) addSource({float(i), 1, 0}, 1.0f);
  EXPECT_EQ(shdGetSourceCount(), SHD_MAX_SOURCES);
  EXPECT_FALSE(reports.error("maximum"));
  addSource({500, 1, 0}, 1.0f);
  EXPECT_EQ(shdGetSourceCount(), SHD_MAX_SOURCES);
  EXPECT_TRUE(reports.error("shdAddSource: ERROR: maximum shadow sources is reached"));
  EXPECT_FLOAT_EQ(shdGetSource(SHD_MAX_SOURCES - 1)->position.x, float(SHD_MAX_SOURCES - 1));
  shdDropAllSources();
  EXPECT_EQ(shdGetSourceCount(), 0);
}

TEST_F(Shadows, RadiusZeroIsRefusedWithItsMessage) {
  level({floorQuad(0, 0, 0, 2)});
  for (float r : {0.0f, 1e-7f, -1.0f, NAN}) {
    reports.clear();
    addSource({0, 1, 0}, r);
    EXPECT_EQ(shdGetSourceCount(), 0) << r;
    EXPECT_TRUE(reports.error("shdAddSource: ERROR: please specify radius > 0")) << r;
  }
}

TEST_F(Shadows, SourceKeepsItsRecordAndOnlyKindThreeItsTexture) {
  level({floorQuad(0, 0, 0, 2)});
  txmTEXTURE* own = makeTexture("own");
  r3dM m = r3dMIdentity;
  m.m[12] = 0.25f;
  const r3dV p{1, 2, 3};
  shdAddSource(nullptr, &p, 1.5f, 0x40102030u, SHD_KIND_OWN, 0, own, &m);
  shdAddSource(nullptr, &p, 1.5f, 0x40102030u, SHD_KIND_WHITE, 0, own, nullptr);
  const shdSOURCE* a = shdGetSource(0);
  const shdSOURCE* b = shdGetSource(1);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->kind, SHD_KIND_OWN);
  EXPECT_EQ(a->texture, own);
  EXPECT_EQ(a->color, 0x40102030u);
  EXPECT_FLOAT_EQ(a->radius, 1.5f);
  EXPECT_FLOAT_EQ(a->matrix.m[12], 0.25f);
  EXPECT_EQ(b->texture, nullptr);
  EXPECT_EQ(std::memcmp(&b->matrix, &r3dMIdentity, sizeof(r3dM)), 0);
}

// ---- Gathering and receivers ------------------------------------------------------

TEST_F(Shadows, GatheringMarksTheObjectsWithinReach) {
  // Mesh 0 under the source, mesh 1 beside it within reach, mesh 2 out of
  // reach, mesh 3 within reach but only for sources of every kind but 4.
  std::vector<LevelMesh> meshes = {floorQuad(0, 0, 0, 1), floorQuad(2.5f, 0, 0, 1), floorQuad(10, 0, 0, 1),
                                   floorQuad(0, 2.5f, 0, 1)};
  meshes[1].flags |= SHD_OBJ_KIND4_TARGET;
  meshes[0].flags |= SHD_OBJ_KIND4_TARGET;
  level(meshes);
  struct Case {
    int32_t kind;
    bool reached[4];
  };
  const Case cases[] = {
      {SHD_KIND_WHITE, {true, true, false, true}},
      {SHD_KIND_OWN, {true, true, false, true}},
      {SHD_KIND_MARKED, {true, true, false, false}},
  };
  for (const Case& c : cases) {
    shdDropAllSources();
    addSource({0, 1, 0}, 2.0f, c.kind);
    drawFrame();
    const shdSOURCE* s = shdGetSource(0);
    ASSERT_NE(s, nullptr);
    for (int32_t m = 0; m < 4; m++) {
      EXPECT_EQ(s->shaded[m] != 0, c.reached[m]) << "kind " << c.kind << " mesh " << m;
      const objINSTANCE* n = scene_->statics[m];
      EXPECT_EQ((n->flags & OBJ_SHADOW_RECEIVER) != 0, c.reached[m]) << "kind " << c.kind << " mesh " << m;
      EXPECT_EQ(n->shadowReceiver >= 0, c.reached[m]);
    }
  }
  EXPECT_EQ(shdGetReceiverCount(), 2);
}

TEST_F(Shadows, BlendedOwnedAndOutOfRangeNodesNeverReceive) {
  level({floorQuad(0, 0, 0, 2), floorQuad(1, 0, 0, 2)});
  addSource({0, 1, 0}, 2.0f);
  shdGatherSources(scene_);
  shdResetReceivers();
  objINSTANCE* blended = scene_->statics[0];
  blended->renderFlags |= OBJ_RF_BLENDED;
  blended->flags |= OBJ_SHADOW_RECEIVER;
  shdMarkReceiver(blended);
  EXPECT_EQ(blended->shadowReceiver, -1);
  EXPECT_EQ(blended->flags & OBJ_SHADOW_RECEIVER, 0u);

  objINSTANCE* other = scene_->statics[1];
  for (int16_t id : {int16_t(-1), int16_t(2), int16_t(30000)}) {
    other->id = id;
    other->flags |= OBJ_SHADOW_RECEIVER;
    shdMarkReceiver(other);
    EXPECT_EQ(other->shadowReceiver, -1) << id;
    EXPECT_EQ(other->flags & OBJ_SHADOW_RECEIVER, 0u) << id;
  }
  other->id = 1;
  scnINSTANCE owner{};
  other->owner = &owner;
  shdMarkReceiver(other);
  EXPECT_EQ(other->shadowReceiver, -1);
  other->owner = nullptr;
  shdMarkReceiver(other);
  EXPECT_EQ(other->shadowReceiver, 0);
  EXPECT_EQ(shdGetReceiverCount(), 1);
}

TEST_F(Shadows, ReceiverTableHoldsHundredNodesOfThirtySources) {
  std::vector<LevelMesh> meshes;
  for (int i = 0; i < SHD_MAX_RECEIVERS + 1; i++) meshes.push_back(floorQuad(0, 0, 0, 2));
  level(meshes);
  for (int i = 0; i < SHD_RECEIVER_SOURCES + 5; i++) addSource({0.01f * float(i), 0.5f, 0}, 1.0f);
  drawFrame();
  EXPECT_EQ(shdGetReceiverCount(), SHD_MAX_RECEIVERS);
  EXPECT_EQ(scene_->statics[SHD_MAX_RECEIVERS - 1]->shadowReceiver, SHD_MAX_RECEIVERS - 1);
  EXPECT_EQ(scene_->statics[SHD_MAX_RECEIVERS]->shadowReceiver, -1);
  const std::vector<shdFACESOURCE> found = faceSources(0);
  ASSERT_EQ(found.size(), size_t(SHD_RECEIVER_SOURCES));
  for (int i = 0; i < SHD_RECEIVER_SOURCES; i++) EXPECT_EQ(found[size_t(i)].source, i);
  EXPECT_TRUE(faceSources(SHD_MAX_RECEIVERS).empty());
}

// ---- Projection onto a face ---------------------------------------------------------

TEST_F(Shadows, UVsAndIntensityOnAKnownFloor) {
  // Face 0 of the floor runs (-2, 0, 2), (2, 0, 2), (2, 0, -2), (-2, 0, -2);
  // its frame's X is world X and its Z is world -Z.
  level({floorQuad(0, 0, 0, 2)});
  const float radius = 2.0f;
  addSource({0.5f, 1.0f, -0.5f}, radius);
  drawFrame();
  const std::vector<shdFACESOURCE> found = faceSources(0);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].source, 0);
  EXPECT_NEAR(found[0].intensity, kQuarterPower, 1e-5f);
  EXPECT_NEAR(found[0].intensity, 0.25f, 0.01f);
  const float k = SHD_DISC_SCALE / std::sqrt(radius * radius - 1.0f);
  const float expect[4][2] = {{0.5f - 2.5f * k, 0.5f - 2.5f * k},
                              {0.5f + 1.5f * k, 0.5f - 2.5f * k},
                              {0.5f + 1.5f * k, 0.5f + 1.5f * k},
                              {0.5f - 2.5f * k, 0.5f + 1.5f * k}};
  for (int j = 0; j < 4; j++) {
    EXPECT_NEAR(found[0].uv[j].x, expect[j][0], 1e-5f) << j;
    EXPECT_NEAR(found[0].uv[j].y, expect[j][1], 1e-5f) << j;
  }
}

TEST_F(Shadows, IntensityFallsFromOneOnThePlane) {
  level({floorQuad(0, 0, 0, 2)});
  struct Case {
    float height;  // as a fraction of the radius
    int32_t kind;
    float intensity;
  };
  const Case cases[] = {
      {0.0f, SHD_KIND_WHITE, 1.0f},
      {0.5f, SHD_KIND_WHITE, kQuarterPower},
      {0.5f, SHD_KIND_WHITE_INV, kQuarterPower},
      {0.5f, SHD_KIND_OWN, kQuarterPower},
      {-0.5f, SHD_KIND_WHITE, kQuarterPower},
      {0.9f, SHD_KIND_WHITE, std::pow(1.0f / 255.0f, 0.81f)},
      {0.5f, SHD_KIND_MARKED, 1.0f},
  };
  scene_->statics[0]->flags |= SHD_OBJ_KIND4_TARGET;
  for (const Case& c : cases) {
    shdDropAllSources();
    addSource({0, 4.0f * c.height, 0}, 4.0f, c.kind);
    drawFrame();
    const std::vector<shdFACESOURCE> found = faceSources(0);
    ASSERT_EQ(found.size(), 1u) << c.height << " kind " << c.kind;
    EXPECT_NEAR(found[0].intensity, c.intensity, 1e-5f) << c.height << " kind " << c.kind;
  }
}

TEST_F(Shadows, SourceBeyondItsReachShadesNothing) {
  // Mesh 1's first face lies below its second: the source reaches the mesh's
  // prism, but its height over that face exceeds the radius.
  LevelMesh twoFloors = floorQuad(0, 0, -1.5f, 2);
  const LevelMesh upper = floorQuad(0, 0, 1.0f, 2);
  twoFloors.vertices.insert(twoFloors.vertices.end(), upper.vertices.begin(), upper.vertices.end());
  twoFloors.faces.push_back({4, 5, 6, 7});
  // A floor triangle over the half z >= x of its prism.
  LevelMesh triangle = floorQuad(0, 0, 0, 2);
  triangle.faces = {{0, 1, 3}};
  level({floorQuad(0, 0, 0, 2), twoFloors, triangle});
  addSource({0, 1.2f, 0}, 1.3f);
  drawFrame();
  ASSERT_GE(scene_->statics[1]->shadowReceiver, 0);
  EXPECT_EQ(faceSources(0).size(), 1u);
  EXPECT_TRUE(faceSources(1).empty());
  // Over the empty half of the triangle's prism: the disc misses the face.
  shdDropAllSources();
  addSource({1.5f, 0.5f, -1.5f}, 1.0f);
  drawFrame();
  ASSERT_GE(scene_->statics[2]->shadowReceiver, 0);
  EXPECT_TRUE(faceSources(2).empty());
  EXPECT_EQ(faceSources(0).size(), 1u);
}

TEST_F(Shadows, FaceAlongTheXAxisTakesItsFrameFromY) {
  // A wall in the plane x = 0 facing +X: the frame's X is world Y, its Z world Z.
  level({quadMesh({0, 0, 2}, {0, 0, -2}, {0, 2, -2}, {0, 2, 2})});
  ASSERT_NEAR(scene_->statics[0]->faceNormals[0].x, 1.0f, 1e-6f);
  const float radius = 2.0f;
  addSource({1.0f, 1.5f, 0.5f}, radius);
  drawFrame();
  const std::vector<shdFACESOURCE> found = faceSources(0);
  ASSERT_EQ(found.size(), 1u);
  const float k = SHD_DISC_SCALE / std::sqrt(radius * radius - 1.0f);
  const r3dV corners[4] = {{0, 0, 2}, {0, 0, -2}, {0, 2, -2}, {0, 2, 2}};
  for (int j = 0; j < 4; j++) {
    EXPECT_NEAR(found[0].uv[j].x, 0.5f + k * (corners[j].y - 1.5f), 1e-5f) << j;
    EXPECT_NEAR(found[0].uv[j].y, 0.5f + k * (corners[j].z - 0.5f), 1e-5f) << j;
  }
  EXPECT_NEAR(found[0].intensity, kQuarterPower, 1e-5f);
}

TEST_F(Shadows, AFaceIsReachedWhereItsPlaneProjectionLiesNotOnlyNearItsCorners) {
  // A wall of x = 0 (corners (0,0,0) (0,0,2) (0,2,2) (0,2,0), moved by
  // (0,-0.7,-1.5) to lie within the floor's reach) given the tilted normal
  // (1,1,0)/sqrt 2: its projection onto the plane through the first corner
  // runs out to x = -1, wholly outside the box of its corners (x = 0).
  // Sources by that projection shade the face; the reach is worked out in
  // the plane.
  level({floorQuad(0, 0, 0, 2)});
  const r3dV move{0, -0.7f, -1.5f};
  r3dPOLY wall{};
  wall.count = 4;
  const r3dV corners[4] = {{0, 0, 0}, {0, 0, 2}, {0, 2, 2}, {0, 2, 0}};
  for (int j = 0; j < 4; j++)
    wall.v[j] = r3dV{corners[j].x + move.x, corners[j].y + move.y, corners[j].z + move.z};
  const float h = std::sqrt(0.5f);
  const r3dV normal{h, h, 0};
  struct Case {
    r3dV at;  // before the move
    float radius;
    bool shades;
    const char* what;
  };
  const Case cases[] = {
      // 0.5 off the projected edge x = -1 (0.35 off the plane, 0.35 along it).
      {{-1.5f, 1, 1}, 0.6f, true, "beside the projected edge"},
      {{-1.5f, 1, 1}, 0.3f, false, "the plane out of reach"},
      // In the plane, 0.5 beyond the edge from (0,0,2) to (-1,1,2).
      {{-0.5f, 0.5f, 2.5f}, 0.6f, true, "beyond the far edge, within reach"},
      {{-0.5f, 0.5f, 2.5f}, 0.4f, false, "beyond the far edge, out of reach"},
  };
  for (const Case& c : cases) {
    shdDropAllSources();
    addSource({c.at.x + move.x, c.at.y + move.y, c.at.z + move.z}, c.radius);
    drawFrame();
    ASSERT_GE(scene_->statics[0]->shadowReceiver, 0) << c.what;
    shdFACESOURCE out;
    EXPECT_EQ(shdNextFaceSource(scene_->statics[0], 0, &wall, &normal, &out, 1), c.shades ? 1 : 0) << c.what;
  }
}

TEST_F(Shadows, BadFacesAndNodesGiveNoSource) {
  level({floorQuad(0, 0, 0, 2)});
  addSource({0, 0.5f, 0}, 1.0f);
  drawFrame();
  objINSTANCE* node = scene_->statics[0];
  r3dPOLY poly;
  r3dV normal;
  face0(scene_, 0, &poly, &normal);
  shdFACESOURCE out;
  ASSERT_EQ(shdNextFaceSource(node, 0, &poly, &normal, &out, 1), 1);
  EXPECT_EQ(shdNextFaceSource(node, 0, &poly, &normal, &out, 0), 0);
  const r3dV zero{0, 0, 0};
  EXPECT_EQ(shdNextFaceSource(node, 0, &poly, &zero, &out, 1), 0);  // no frame for a null normal
  r3dPOLY bad = poly;
  for (int32_t count : {0, -3, R3D_POLY_MAX + 1}) {
    bad.count = count;
    EXPECT_EQ(shdNextFaceSource(node, 0, &bad, &normal, &out, 1), 0) << count;
  }
  for (int32_t slot : {-1, 1, 1000}) {
    node->shadowReceiver = slot;
    EXPECT_EQ(shdNextFaceSource(node, 0, &poly, &normal, &out, 1), 0) << slot;
  }
  node->shadowReceiver = 0;
  shdDropAllSources();
  EXPECT_EQ(shdNextFaceSource(node, 0, &poly, &normal, &out, 1), 0);  // its sources are gone
}

// ---- The face test ahead of the normal ----------------------------------------------

// A face as the renderer makes it: a quad (or triangle) of corners and,
// unless given, the normalised cross product of its first two edges.
struct TestFace {
  r3dPOLY poly{};
  r3dV normal{};
};

TestFace makeFace(std::initializer_list<r3dV> corners) {
  TestFace f;
  for (const r3dV& c : corners) f.poly.v[f.poly.count++] = c;
  const r3dV& o = f.poly.v[0];
  const r3dV a{f.poly.v[1].x - o.x, f.poly.v[1].y - o.y, f.poly.v[1].z - o.z};
  const r3dV b{f.poly.v[2].x - o.x, f.poly.v[2].y - o.y, f.poly.v[2].z - o.z};
  r3dVCross(&a, &b, &f.normal);
  r3dVNormalize(&f.normal);
  return f;
}

TestFace moved(TestFace f, const r3dV& by) {
  for (int32_t j = 0; j < f.poly.count; j++) {
    f.poly.v[j].x += by.x;
    f.poly.v[j].y += by.y;
    f.poly.v[j].z += by.z;
  }
  return f;
}

TEST_F(Shadows, FaceTestTurnsAwayNoFaceThatGetsASource) {
  // Faces of every kind swept past a source over a large receiver: any face
  // shdNextFaceSource gives a source must pass the test, with its normal or
  // with the one r3dVNormalize makes, and the far ones are turned away.
  level({floorQuad(0, 0, 0, 10)});
  objINSTANCE* node = scene_->statics[0];
  const float h = std::sqrt(0.5f);
  struct Shape {
    TestFace face;
    const char* what;
    bool made = true;  // the normal is the one r3dVNormalize made
  };
  Shape shapes[] = {
      {makeFace({{-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {-0.5f, 0, -0.5f}}), "floor"},
      {makeFace({{-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}}), "triangle"},
      {makeFace({{0, 0, 1}, {0, 0, -1}, {0, 1, -1}, {0, 1, 1}}), "wall"},
      {makeFace({{-0.5f, -0.3f, 0.5f}, {0.5f, 0.3f, 0.5f}, {0.5f, 0.3f, -0.5f}, {-0.5f, -0.3f, -0.5f}}), "slope"},
      {makeFace({{-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0.4f, -0.5f}, {-0.5f, 0, -0.5f}}), "bent"},
      {makeFace({{-3, 0, 3}, {3, 0, 3}, {3, 0, -3}, {-3, 0, -3}}), "large"},
  };
  // The tilted normal of the wall test above: its projection leaves the box.
  Shape tilted = shapes[2];
  tilted.face.normal = r3dV{h, h, 0};
  tilted.what = "wall with a tilted normal";
  tilted.made = false;
  int32_t reached = 0, passed = 0, away = 0;
  for (float radius : {0.4f, 1.0f, 2.5f}) {
    shdDropAllSources();
    addSource({0, 0.3f, 0}, radius);
    drawFrame();
    ASSERT_GE(node->shadowReceiver, 0);
    for (const Shape& shape : {shapes[0], shapes[1], shapes[2], shapes[3], shapes[4], shapes[5], tilted}) {
      for (float y : {-2.0f, -0.5f, 0.0f, 0.4f, 1.0f, 3.0f})
        for (float x = -6.0f; x <= 6.0f; x += 0.25f)
          for (float z = -6.0f; z <= 6.0f; z += 0.5f) {
            const TestFace f = moved(shape.face, {x, y, z});
            shdFACESOURCE out;
            const bool gets = shdNextFaceSource(node, 0, &f.poly, &f.normal, &out, 1) == 1;
            const bool given = shdFaceInReach(node, &f.poly, &f.normal) == 1;
            const bool made = !shape.made || shdFaceInReach(node, &f.poly, nullptr) == 1;
            if (gets) {
              reached++;
              ASSERT_TRUE(given && made) << shape.what << " at " << x << " " << y << " " << z << " r " << radius;
            }
            passed += given ? 1 : 0;
            away += given ? 0 : 1;
          }
    }
  }
  EXPECT_GT(reached, 1000);
  EXPECT_GT(away, 2 * passed);
}

TEST_F(Shadows, FaceTestCases) {
  // A 1 x 1 floor face 5 from a source of radius 1 lies far beyond its reach
  // (1 and a few hundredths); next to it, it is within.
  level({floorQuad(0, 0, 0, 10)});
  addSource({0, 0.5f, 0}, 1.0f);
  drawFrame();
  objINSTANCE* node = scene_->statics[0];
  const TestFace floor = makeFace({{-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {-0.5f, 0, -0.5f}});
  const float nan = std::nanf("");
  struct Case {
    r3dV move;
    r3dV normal;  // zero: the face's own
    bool null;    // no normal given
    int32_t count;
    float corner;  // set as corner 2's x, unless 0
    int expected;
    const char* what;
  };
  const Case cases[] = {
      {{5.5f, 0, 0}, {}, false, 4, 0, 0, "far along x"},
      {{0, 0, -5.5f}, {}, true, 4, 0, 0, "far along z, normal to make"},
      {{0, 2.6f, 0}, {}, false, 4, 0, 0, "far above"},
      // Its near edge 0.7 from the source, within the disc of sqrt(1 - 0.5^2).
      {{1.2f, 0, 0}, {}, false, 4, 0, 1, "within reach"},
      {{0, 0, 0}, {}, true, 4, 0, 1, "under the source"},
      {{5.5f, 0, 0}, {0, 2, 0}, false, 4, 0, 1, "a normal of length 2 gets no bound"},
      {{5.5f, 0, 0}, {}, false, 4, nan, 1, "a corner not a number"},
      {{5.5f, 0, 0}, {}, false, 4, 2e6f, 1, "a corner far out"},
      {{5.5f, 0, 0}, {}, false, 2, 0, 1, "too few corners"},
  };
  for (const Case& c : cases) {
    TestFace f = moved(floor, c.move);
    if (c.normal.y != 0) f.normal = c.normal;
    if (c.corner != 0) f.poly.v[2].x = c.corner;
    f.poly.count = c.count;
    EXPECT_EQ(shdFaceInReach(node, &f.poly, c.null ? nullptr : &f.normal), c.expected) << c.what;
  }
  // Not a receiver, or its sources gone: no bound is claimed.
  const TestFace far = moved(floor, {5.5f, 0, 0});
  node->shadowReceiver = -1;
  EXPECT_EQ(shdFaceInReach(node, &far.poly, &far.normal), 1);
}

TEST_F(Shadows, MapsFollowTheLevel) {
  level({floorQuad(0, 0, 0, 2)});
  addSource({0, 0.5f, 0}, 1.0f);
  shdTermMap();
  EXPECT_EQ(shdGetSourceCount(), 0);
  addSource({0, 0.5f, 0}, 1.0f);
  EXPECT_EQ(shdGetSourceCount(), 0);
  shdMarkReceiver(scene_->statics[0]);
  EXPECT_EQ(shdGetReceiverCount(), 0);
  ASSERT_EQ(shdInitMap(scene_), 1);
  addSource({0, 0.5f, 0}, 1.0f);
  EXPECT_EQ(shdGetSourceCount(), 1);
}

// ---- Blocks of faces --------------------------------------------------------------

// The per-face answers of a receiver: whether shdFaceInReach passes any face
// of each block.
std::vector<bool> facesInReach(const objINSTANCE* node) {
  std::vector<bool> out(size_t((node->faceCount + SHD_BLOCK_FACES - 1) / SHD_BLOCK_FACES), false);
  for (int32_t f = 0; f < node->faceCount; f++) {
    r3dPOLY poly;
    if (shdFacePoly(node, f, &poly) &&
        shdFaceInReach(node, &poly, node->faceNormals ? &node->faceNormals[f] : nullptr))
      out[size_t(f / SHD_BLOCK_FACES)] = true;
  }
  return out;
}

TEST_F(Shadows, BlocksTurnAwayOnlyFacesTheFaceTestTurnsAway) {
  // A floor of 12 x 12 unit tiles: nine blocks of 16 faces, rows of 12. A
  // source of radius 1 swept over it and around it: a block is turned away
  // only when each of its faces is. With the source over the first tile its
  // bound reaches about 1.1 around it: rows 0 and 1 and no further, so blocks
  // 0 and 1 (faces 0 to 31) pass and the seven after them are turned away.
  level({drovak::testing::floorTiles(12)});
  objINSTANCE* node = scene_->statics[0];
  ASSERT_EQ(node->faceCount, 144);
  addSource({6, 0.3f, 6}, 1.0f);
  drawFrame();
  EXPECT_EQ(shdReceiverBlocks(node), 0);  // first seen: its faces are tried
  int32_t away = 0, blocks = 0;
  for (float radius : {0.5f, 1.0f, 3.0f})
    for (float y : {-1.5f, 0.3f, 2.0f})
      for (float x = -2.0f; x <= 14.0f; x += 1.3f)
        for (float z = -2.0f; z <= 14.0f; z += 1.7f) {
          shdDropAllSources();
          addSource({x, y, z}, radius);
          drawFrame();
          if (node->shadowReceiver < 0) continue;
          ASSERT_EQ(shdReceiverBlocks(node), 9);
          const std::vector<bool> faces = facesInReach(node);
          for (int32_t f = 0; f < node->faceCount; f++) {
            r3dPOLY poly;
            ASSERT_EQ(shdFacePoly(node, f, &poly), 1);
            ASSERT_EQ(shdKeptFaceInReach(node, f), shdFaceInReach(node, &poly, &node->faceNormals[f])) << f;
          }
          for (int32_t b = 0; b < 9; b++) {
            blocks++;
            if (shdBlockInReach(node, b)) continue;
            away++;
            ASSERT_FALSE(faces[size_t(b)]) << "block " << b << " at " << x << " " << y << " " << z;
          }
        }
  EXPECT_GT(away, blocks / 2);
  shdDropAllSources();
  addSource({0.5f, 0.3f, 0.5f}, 1.0f);
  drawFrame();
  ASSERT_EQ(shdReceiverBlocks(node), 9);
  for (int32_t b = 0; b < 9; b++) EXPECT_EQ(shdBlockInReach(node, b), b < 2 ? 1 : 0) << b;
}

TEST_F(Shadows, KeptBlocksAreDroppedWhenTheMeshChanges) {
  // A mesh is blocked from the second frame it is seen the same; a change of
  // any input drops its blocks for one frame (each face is tried), and the
  // blocks made after it follow the change: with the floor moved so that its
  // last tile lies under the source, the last block is reached, the first not,
  // and so are the last face and the first.
  level({drovak::testing::floorTiles(12)});
  objINSTANCE* node = scene_->statics[0];
  const std::vector<r3dV> start(node->vertices, node->vertices + node->vertexCount);
  const std::vector<r3dV> normals(node->faceNormals, node->faceNormals + node->faceCount);
  std::vector<r3dV> moved = start;
  for (r3dV& v : moved) v = r3dV{v.x - 11.0f, v.y, v.z - 11.0f};
  std::vector<r3dV> sameNormals = normals;
  std::vector<objFACE> sameFaces(node->faces, node->faces + node->faceCount);
  r3dV* const ownVertices = node->vertices;
  r3dV* const ownNormals = node->faceNormals;
  objFACE* const ownFaces = node->faces;
  auto restore = [&] {
    node->vertices = ownVertices;
    node->faceNormals = ownNormals;
    node->faces = ownFaces;
    node->faceCount = 144;
    std::copy(start.begin(), start.end(), node->vertices);
    std::copy(normals.begin(), normals.end(), node->faceNormals);
    node->flags |= OBJ_WORLD_VERTICES;
    node->world = r3dMIdentity;
  };
  auto frame = [&] {
    shdDropAllSources();
    addSource({0.5f, 0.3f, 0.5f}, 1.0f);
    drawFrame();
    return shdReceiverBlocks(node);
  };
  struct Change {
    const char* what;
    std::function<void()> apply;
    bool moves;  // the floor's last tile comes under the source
  } changes[] = {
      {"vertices moved in place", [&] { std::copy(moved.begin(), moved.end(), node->vertices); }, true},
      {"another vertex array", [&] { node->vertices = moved.data(); }, true},
      {"local vertices under a moved matrix",
       [&] {
         node->flags &= ~OBJ_WORLD_VERTICES;
         node->world.m[12] = -11.0f;
         node->world.m[14] = -11.0f;
       },
       true},
      {"a normal changed in place",
       [&] {
         node->faceNormals[0] = r3dV{0, -1, 0};
       },
       false},
      {"another normal array", [&] { node->faceNormals = sameNormals.data(); }, false},
      {"another face array", [&] { node->faces = sameFaces.data(); }, false},
      {"fewer faces", [&] { node->faceCount = 140; }, false},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    restore();
    frame();
    ASSERT_EQ(frame(), 9);
    EXPECT_EQ(shdBlockInReach(node, 0), 1);
    EXPECT_EQ(shdBlockInReach(node, 8), 0);
    c.apply();
    EXPECT_EQ(frame(), 0);
    ASSERT_EQ(frame(), 9);
    EXPECT_EQ(shdBlockInReach(node, 0), c.moves ? 0 : 1);
    EXPECT_EQ(shdBlockInReach(node, 8), c.moves ? 1 : 0);
    EXPECT_EQ(shdKeptFaceInReach(node, 0), c.moves ? 0 : 1);
    EXPECT_EQ(shdKeptFaceInReach(node, node->faceCount - 1), c.moves ? 1 : 0);
  }
  // A world matrix is not read for world vertices: the blocks stay.
  restore();
  frame();
  ASSERT_EQ(frame(), 9);
  node->world.m[12] = -11.0f;
  EXPECT_EQ(frame(), 9);
  restore();
  // New maps drop every kept block.
  frame();
  ASSERT_EQ(frame(), 9);
  ASSERT_EQ(shdInitMap(scene_), 1);
  EXPECT_EQ(frame(), 0);
}

}  // namespace
