// The water manager and the sea with a fixed step over levels built in code:
// which level names hold water; a sea of two levels of detail (a coarse 2 x 2
// and a fine 4 x 4 grid over the same 8 x 8 square) set up at each quality;
// vertex height, grey and alpha against the wave formulas; the sea frozen at
// quality 0 and its surface found by the water query; key slices and the
// clock stepping back; a level switch with its morph; a seam closed on the
// neighbour's edge; sea objects by name, pieces merged within a tenth, the
// outline flag below a hundredth, a finer level of the same face count
// linked; the frame timer before the first late update and an unseen sea.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/cdt/cdt.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "engine/vis/vis.h"
#include "race/world/collisions/ocol.h"
#include "race/world/water/water.h"
#include "race/world/water/water_testface.h"
#include "testing/framework.h"
#include "testing/level.h"
#include "testing/sealevel.h"

namespace {

using drovak::testing::LevelMesh;
using drovak::testing::Parts;

constexpr float K = WLOD_KEY_INTERVAL;
#define SECTION "WaterLOD_more1"  // no level name: "WaterLOD_" + the object

// The tuning of the tests (raw values of store 3) and what they map to.
struct Raw {
  const char* key;
  int32_t value;
};
const Raw kTuning[] = {
    {"amp", 50},                 // 0.5
    {"angle", 0},                // phase = x
    {"speed", 100},              // 1
    {"period", 10},              // 1
    {"amp2", 20},                // 0.2
    {"period2", 20},             // 2
    {"length2", 100},            // 1
    {"posX", 500},               // 0
    {"posZ", 500},               // 0
    {"offset", 50},              // 0
    {"magnetOffset", 60},        // 0.1
    {"magnetRadius", 40},        // 2
    {"alphaRadius", 50},         // 5
    {"colorMin", 100},           // grey 100 at the lowest point
    {"colorMax", 200},           // 200 at the highest
    {"texScaleX", 10},           // 1
    {"texScaleZ", 10},           // 1
    {"texRadMin", 10},           // 0.1
    {"texRadMax", 10},           // 0.1
    {"texSpeedMin", 10},         // 36 degrees a second
    {"texSpeedMax", 10},         //
    {"distFoamBlendMin", 2},     // 1
    {"distFoamBlendMax", 10},    // 5
    {"distAlphaClampMin", 100},  // the fade never starts: the shore alpha shows
    {"distAlphaClampMax", 100},
};

// Height of a vertex at (x, z) of the sea at key time t by the tuning above:
// weight and offset from its shore distance d.
float waveHeight(float x, float z, float d, bool outline, float t) {
  const float weight = d > 2.0f ? 1.0f : d / 2.0f;
  const float offset = ((outline ? 2.0f : 1.0f) - weight) * 0.1f;
  const float radial = std::sqrt(x * x + z * z);
  return ((std::sin(t + x) * 0.75f + 0.25f) * 0.5f + std::sin(t * 2.0f + radial) * 0.2f) * weight + offset;
}

void setKey(intptr_t store, const char* section, const char* key, int32_t value) {
  vekCfgAddSection(store, section);
  vekCfgAddInt(store, section, key);
  vekCfgSetInt(store, section, key, value);
}

LevelMesh grid(float x0, float z0, float size, int32_t cells) {
  LevelMesh m;
  const float step = size / static_cast<float>(cells);
  for (int32_t z = 0; z <= cells; z++)
    for (int32_t x = 0; x <= cells; x++) m.vertices.push_back({x0 + x * step, 0.0f, z0 + z * step});
  const auto row = static_cast<uint16_t>(cells + 1);
  for (int32_t z = 0; z < cells; z++)
    for (int32_t x = 0; x < cells; x++) {
      const auto a = static_cast<uint16_t>(z * row + x);
      m.faces.push_back(
          {a, static_cast<uint16_t>(a + row), static_cast<uint16_t>(a + row + 1), static_cast<uint16_t>(a + 1)});
    }
  return m;
}

class Water : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(framework.start({.parts = Parts::kFramework | Parts::kData | Parts::kMessages,
                                 .reports = drovak::testing::Channels::kVekErrors}))
        << framework.failure();
    ASSERT_EQ(txmInit(nullptr, 16), 1);
    ASSERT_EQ(cdtInit(), 1);
    ASSERT_EQ(visInit(), 1);
    for (const Raw& r : kTuning) setKey(VEKCFG_SESSION, SECTION, r.key, r.value);
    setKey(VEKCFG_SESSION, WLOD_SECTION_COMMON, "lod0", 1000);  // 100
    setKey(VEKCFG_SESSION, WLOD_SECTION_COMMON, "lod1", 100);   // 10
    _wlodSeed(1);
  }
  void TearDown() override {
    wlodHandlerCB(GMP_TERM_MAP, nullptr, 0, 0, nullptr);
    _wlodSetScene(nullptr);
    objFaceCacheFree();
    if (scene) scnDestroy(scene);
    visTerm();
    cdtTerm();
    txmTerm();
    framework.stop();
  }
  void quality(int32_t q) { setKey(VEKCFG_APP, WLOD_VIDEO_SECTION, WLOD_VIDEO_QUALITY, q); }
  // The meshes under a node "more1" (or more2 for the second object) of
  // the level, named as given.
  void build(const std::vector<LevelMesh>& meshes, const std::vector<const char*>& names) {
    scene = drovak::testing::makeLevel(meshes, {-1, -1, -1, 9, 2, 9}, 1, 1, 1, drovak::testing::FaceSource::All);
    ASSERT_NE(scene, nullptr);
    objINSTANCE* more = objCreate();
    vekStrCopy(more->name, sizeof more->name, "more1");
    more->world = more->local = r3dMIdentity;
    objAttach(scene->level, more);
    for (size_t i = 0; i < meshes.size(); i++) {
      objINSTANCE* m = scene->statics[i];
      objDetach(m);
      vekStrCopy(m->name, sizeof m->name, names[i]);
      objAttach(more, m);
    }
    _wlodSetScene(scene);
    ASSERT_EQ(objFaceCacheCreateIn(scene), 1);
  }
  void buildTwoLevels() { build({grid(0, 0, 8, 2), grid(0, 0, 8, 4)}, {"sea LOD1", "sea LOD2"}); }
  // Loads the level into the manager: its sea object.
  WaterObject* load() {
    const gmMAPRECORD map{};
    EXPECT_EQ(wlodHandlerCB(GMP_INIT_MAP.number, nullptr, reinterpret_cast<intptr_t>(&map), 0, nullptr), 1);
    WaterList* list = wlodGetList();
    return list && !list->objects.empty() ? &list->objects[0] : nullptr;
  }
  void late() { wlodHandlerCB(GM_FRAME_TICK3.number, nullptr, 0, 0, nullptr); }
  // The piece of a level of detail (pieces come in the order of the scan).
  static int32_t pieceOf(const WaterObject& o, int32_t level) {
    for (const WaterPiece& p : o.pieces)
      if (p.level == level) return p.index;
    return -1;
  }
  int32_t merged(const WaterObject& o, float x, float z) {
    for (int32_t i = 0; i < o.vertexCount; i++)
      if (std::fabs(o.vertices[i].x - x) < 0.01f && std::fabs(o.vertices[i].z - z) < 0.01f) return i;
    return -1;
  }
  drovak::testing::Framework framework;
  scnSCENE* scene = nullptr;
};

TEST(WaterLevel, NamesThatHoldWaterAreCaseSensitive) {
  const struct {
    const char* name;
    int32_t water;
  } cases[] = {{"beach_1", 1},   {"mybeach", 1},   {"Beach_1", 0},    {"country_1", 1}, {"country_3", 1},
               {"country_2", 0}, {"Country_1", 0}, {"country_1x", 0}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(wlodIsWaterLevel(c.name), c.water) << c.name;
}

TEST_F(Water, QualityZeroKeepsTheCoarsestLevelOnly) {
  quality(0);
  buildTwoLevels();
  WaterObject* o = load();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->name, "more1");
  EXPECT_EQ(o->section, SECTION);
  ASSERT_EQ(o->pieces.size(), 1u);
  EXPECT_STREQ(o->pieces[0].object->name, "sea LOD1");
  EXPECT_EQ(o->vertexCount, 9);
  // The finer level is kept out of the scene's drawing and of collisions.
  EXPECT_TRUE(scene->statics[1]->flags & WLOD_STATE_NO_DRAW);
  EXPECT_TRUE(scene->statics[1]->flags & WLOD_STATE_NO_CDT);
  // The shore is the square's border: 8 outline vertices, the centre 4 away.
  EXPECT_EQ(o->outline.size(), 8u);
  const int32_t centre = merged(*o, 4, 4), corner = merged(*o, 0, 0);
  EXPECT_FLOAT_EQ(o->states[centre].shoreDist, 4.0f);
  EXPECT_TRUE(o->states[corner].flags & WLOD_V_OUTLINE);
  EXPECT_FALSE(o->states[centre].flags & WLOD_V_OUTLINE);
}

TEST_F(Water, HigherQualitiesChainTheLevelsAndMergeTheirVertices) {
  quality(2);
  buildTwoLevels();
  WaterObject* o = load();
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->pieces.size(), 2u);
  const int32_t coarse = pieceOf(*o, 0), fineAt = pieceOf(*o, 1);
  ASSERT_GE(coarse, 0);
  ASSERT_GE(fineAt, 0);
  EXPECT_EQ(o->pieces[coarse].finer, fineAt);
  EXPECT_EQ(o->pieces[fineAt].coarser, coarse);
  EXPECT_EQ(o->display, std::vector<int32_t>{coarse});
  EXPECT_EQ(o->vertexCount, 25);  // the coarse grid's 9 vertices are the fine grid's
  // A fine vertex halfway along a coarse edge knows that edge; the centre of
  // a coarse quad lies on none.
  const WaterPiece& fine = o->pieces[fineAt];
  const int32_t onEdge = 1, inQuad = 6;  // (2, 0) and (2, 2) of the fine grid: 2 apart, rows of 5
  const int32_t a = fine.coarseEdgeA[onEdge], b = fine.coarseEdgeB[onEdge];
  ASSERT_GE(a, 0);
  EXPECT_FLOAT_EQ(o->vertices[a].z, 0.0f);
  EXPECT_FLOAT_EQ(o->vertices[b].z, 0.0f);
  EXPECT_FLOAT_EQ(std::fabs(o->vertices[a].x - o->vertices[b].x), 4.0f);  // the coarse grid's side
  EXPECT_EQ(fine.coarseEdgeA[inQuad], -1);
  // Quality 2: faces near the shore carry the foam layers.
  int32_t foam = 0;
  for (const WaterVertexState& s : o->states) foam += (s.flags & WLOD_V_FOAM) ? 1 : 0;
  EXPECT_GT(foam, 0);
}

TEST_F(Water, QualityZeroComputesTheSeaOnceAndTheWaterQueryFindsIt) {
  quality(0);
  buildTwoLevels();
  WaterObject* o = load();
  ASSERT_NE(o, nullptr);
  late();
  ASSERT_EQ(o->initialised, 1);
  // Two updates of one second then of a key interval initialise it; the
  // first late update is a third: the mesh shows the key at 1 + 2K.
  const float t = (1.0f + K) + K;
  objINSTANCE* mesh = o->pieces[0].object;
  const struct {
    int32_t vertex;  // of the coarse grid, row of 3
    float x, z, d;
    bool outline;
    uint32_t alpha;  // 35 on the shore, d x 220 / 5 + 35 inside
  } cases[] = {{4, 4, 4, 4, false, 211}, {0, 0, 0, 0, true, 35}, {1, 4, 0, 0, true, 35}};
  for (const auto& c : cases) {
    EXPECT_NEAR(mesh->vertices[c.vertex].y, waveHeight(c.x, c.z, c.d, c.outline, t), 1e-4f) << c.vertex;
    EXPECT_EQ(mesh->vertexColors[c.vertex] >> 24, c.alpha) << c.vertex;
    const uint32_t grey = mesh->vertexColors[c.vertex] & 0xFF;
    EXPECT_EQ(mesh->vertexColors[c.vertex] & 0xFFFFFF, grey * 0x010101u);
    EXPECT_GE(grey, 100u);
    EXPECT_LE(grey, 200u);
    EXPECT_GE(mesh->uvs[c.vertex].x, c.x * 0.5f);  // the motion's u never falls below the base u
  }
  // The highest of the three is the greyest.
  const float yCentre = mesh->vertices[4].y, yCorner = mesh->vertices[0].y;
  EXPECT_EQ(yCentre > yCorner, (mesh->vertexColors[4] & 0xFF) > (mesh->vertexColors[0] & 0xFF));
  // Frozen: more late updates with a time step change nothing.
  const float before = mesh->vertices[4].y;
  for (int32_t i = 0; i < 5; i++) {
    o->step = 0.05f;
    late();
  }
  EXPECT_EQ(mesh->vertices[4].y, before);
  // The water collision list holds the displayed piece; the water query
  // sees the surface where it stands.
  ASSERT_EQ(wlodCDTCount(), 1);
  EXPECT_EQ(wlodCDTObjects()[0], 0);
  const r3dV under{3.0f, -0.5f, 3.0f};
  float surface = 0.0f;
  ASSERT_EQ(objWaterHeight(&under, 0.0f, 1, nullptr, &surface, nullptr), 1);
  EXPECT_GT(surface, -0.5f);
  // Quality 1 from now on: the sea moves again.
  quality(1);
  for (int32_t i = 0; i < 5; i++) {
    o->step = 0.05f;
    late();
  }
  EXPECT_NE(mesh->vertices[4].y, before);
}

TEST_F(Water, KeysAreEvaluatedInSlicesAndTheClockMayStepBack) {
  quality(0);
  buildTwoLevels();
  WaterObject* o = load();
  ASSERT_NE(o, nullptr);
  late();  // the key at 1 + 2K reached: slices of the next one start
  ASSERT_EQ(o->slicePos, 0);
  const int32_t n = o->vertexCount;
  // A quarter of the interval later a quarter of the vertices are done
  // (truncated), half-way half.
  o->step = K * 0.25f;
  wlodUpdateObject(o, 0, nullptr, 0);
  EXPECT_EQ(o->slicePos, n / 4);
  int32_t done = 0;
  for (const WaterVertexState& s : o->states) done += (s.flags & WLOD_V_DONE) ? 1 : 0;
  EXPECT_EQ(done, n / 4);
  o->step = K * 0.25f;
  wlodUpdateObject(o, 0, nullptr, 0);
  EXPECT_EQ(o->slicePos, 9 / 2);
  // Between keys the mesh is interpolated: half-way from the key shown.
  objINSTANCE* mesh = o->pieces[0].object;
  const float c = (o->time - o->keyStart) / (o->nextKey - o->keyStart);
  EXPECT_NEAR(c, 0.5f, 1e-4f);
  EXPECT_NEAR(mesh->vertices[4].y, o->previous[4].y + c * o->delta[4].y, 1e-6f);
  // The clock steps back below the key's start: nothing is copied and the
  // slices start over.
  const float shown = mesh->vertices[4].y;
  o->step = -K;
  wlodUpdateObject(o, 0, nullptr, 0);
  EXPECT_EQ(o->slicePos, 0);
  EXPECT_EQ(mesh->vertices[4].y, shown);
  // Reaching a key again after the step back starts the next interval at
  // the time reached.
  o->step = 2 * K;
  wlodUpdateObject(o, 0, nullptr, 0);
  EXPECT_FLOAT_EQ(o->nextKey, o->time + K);
}

TEST_F(Water, ACameraCloseBySwitchesToTheFinerLevelThroughAMorph) {
  quality(2);
  buildTwoLevels();
  WaterObject* o = load();
  ASSERT_NE(o, nullptr);
  late();
  const int32_t coarse = pieceOf(*o, 0), fineAt = pieceOf(*o, 1);
  EXPECT_EQ(o->display, std::vector<int32_t>{coarse});  // no camera: 2000000 away
  const float camera[3] = {4.0f, 1.0f, 4.0f};           // inside the box: distance 0, below lod1 = 10
  o->step = K;
  wlodUpdateObject(o, 1, camera, 0);
  ASSERT_EQ(o->display, std::vector<int32_t>{fineAt});
  const WaterPiece& fine = o->pieces[fineAt];
  EXPECT_EQ(fine.blendDir, 1.0f);
  EXPECT_EQ(fine.blendFrom, coarse);
  EXPECT_TRUE(o->pieces[coarse].flags & WLOD_P_REPLACED);
  // Advanced by 3 x K in the key: the vertex halfway along a coarse edge is
  // that much of its own height and the rest the edge's.
  const float h = 3.0f * K;
  EXPECT_NEAR(fine.blend, h, 1e-5f);
  const int32_t m = fine.toMerged[1];
  const int32_t a = fine.coarseEdgeA[1], b = fine.coarseEdgeB[1];
  const float own = o->next[m].y;  // the key's own evaluation
  const float edge = 0.5f * (o->current[a].y + o->current[b].y);
  EXPECT_NEAR(o->current[m].y, h * own + (1.0f - h) * edge, 1e-4f);
  // Two more keys and the blend has passed 1: the transition ends.
  for (int32_t i = 0; i < 3; i++) wlodUpdateObject(o, 1, camera, 0);
  EXPECT_EQ(o->pieces[fineAt].blendDir, 0.0f);
  EXPECT_EQ(o->display, std::vector<int32_t>{fineAt});
  EXPECT_FALSE(o->pieces[coarse].flags & WLOD_P_REPLACED);
}

TEST_F(Water, QualityZeroNeverSwitches) {
  quality(0);
  buildTwoLevels();
  WaterObject* o = load();
  ASSERT_NE(o, nullptr);
  late();
  const float camera[3] = {4.0f, 1.0f, 4.0f};
  for (int32_t i = 0; i < 4; i++) {
    o->step = K;
    wlodUpdateObject(o, 1, camera, 0);
  }
  EXPECT_EQ(o->display, std::vector<int32_t>{0});
  EXPECT_EQ(o->pieces[0].finer, -1);
}

TEST_F(Water, ASeamVertexFollowsItsNeighboursEdge) {
  quality(2);
  // Two pieces of the same level side by side: the left one's border x = 4
  // has a vertex at z = 2, the right one's an edge from z = 0 to 4, whose
  // far end is raised by 1 (the shore's flat offset would hide the seam).
  LevelMesh right = grid(4, 0, 4, 1);
  for (r3dV& v : right.vertices)
    if (v.z > 3.0f) v.y = 1.0f;
  build({grid(0, 0, 4, 2), right}, {"left LOD1", "right LOD1"});
  WaterObject* o = load();
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->pieces.size(), 2u);
  EXPECT_EQ(o->display.size(), 2u);
  int32_t left = 0;
  while (left < 2 && std::strcmp(o->pieces[left].object->name, "left LOD1") != 0) left++;
  ASSERT_LT(left, 2);
  const int32_t other = 1 - left;
  EXPECT_EQ(o->adjacency[left * 2 + other], 1);  // the left has a vertex on the right's outline
  EXPECT_EQ(o->adjacency[other * 2 + left], 0);
  late();
  for (int32_t i = 0; i < 3; i++) {
    o->step = K;
    wlodUpdateObject(o, 0, nullptr, 0);
  }
  const int32_t m = merged(*o, 4, 2), a = merged(*o, 4, 0), b = merged(*o, 4, 4);
  ASSERT_GE(m, 0);
  EXPECT_TRUE(o->states[m].flags & WLOD_V_SEAM);
  // At the ratio of the base distances in 3D: 2 of sqrt(4 x 4 + 1) from A.
  const float r = 2.0f / std::sqrt(17.0f);
  EXPECT_NEAR(o->current[m].y, o->current[a].y + r * (o->current[b].y - o->current[a].y), 1e-5f);
  EXPECT_NE(o->current[a].y, o->current[b].y);  // the check is not one of equal heights
}

TEST_F(Water, SeaObjectsByNameAndPiecesMergedWithinATenth) {
  quality(0);
  using drovak::testing::SeaMesh;
  // "MoreWater" is a sea object (the test is on the lower-cased name), "mor"
  // is not; its second piece lies 0.05 off the first and 1 higher.
  scene = drovak::testing::makeSeaLevel({{"MoreWater", "", "a LOD1", 0, 0, 4, 0, 1},
                                         {"MoreWater", "", "b LOD1", 0.05f, 0, 4, 1, 1},
                                         {"mor", "", "c LOD1", 10, 10, 4, 0, 1}},
                                        {-1, -1, -1, 15, 2, 15});
  ASSERT_NE(scene, nullptr);
  _wlodSetScene(scene);
  ASSERT_EQ(objFaceCacheCreateIn(scene), 1);
  const gmMAPRECORD map{};
  ASSERT_EQ(wlodHandlerCB(GMP_INIT_MAP.number, nullptr, reinterpret_cast<intptr_t>(&map), 0, nullptr), 1);
  WaterList* list = wlodGetList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->objects.size(), 1u);
  const WaterObject& o = list->objects[0];
  EXPECT_EQ(o.name, "MoreWater");
  ASSERT_EQ(o.pieces.size(), 2u);
  EXPECT_EQ(o.vertexCount, 4);  // each corner of one piece is a corner of the other
  const float first = o.pieces[0].object->vertices[0].y;
  for (const WaterVertex& v : o.vertices) EXPECT_EQ(v.y, first);  // the first piece's height is kept
}

TEST_F(Water, OutlineFlagBelowAHundredthOfTheShore) {
  quality(0);
  using drovak::testing::SeaMesh;
  // A square fanned around an inner vertex at a distance from its edge z = 0.
  const auto fan = [](const char* name, float x0, float off) {
    SeaMesh m{"more1", "", name, 0, 0, 1, 0, 1};
    m.vertices = {{x0, 0, 0}, {x0 + 4, 0, 0}, {x0 + 4, 0, 4}, {x0, 0, 4}, {x0 + 2, 0, off}};
    m.faces = {{0, 4, 1}, {1, 4, 2}, {2, 4, 3}, {3, 4, 0}};
    return m;
  };
  const struct {
    float off;
    bool flagged;
  } cases[] = {{0.01f, false}, {0.009f, true}};
  for (const auto& c : cases) {
    scene = drovak::testing::makeSeaLevel({fan("sea LOD1", 0, c.off)}, {-1, -1, -1, 5, 2, 5});
    ASSERT_NE(scene, nullptr);
    _wlodSetScene(scene);
    WaterObject* o = load();
    ASSERT_NE(o, nullptr);
    const int32_t inner = merged(*o, 2, c.off);
    ASSERT_GE(inner, 0);
    EXPECT_EQ((o->states[inner].flags & WLOD_V_OUTLINE) != 0, c.flagged) << c.off;
    wlodHandlerCB(GMP_TERM_MAP, nullptr, 0, 0, nullptr);
    _wlodSetScene(nullptr);
    scnDestroy(scene);
    scene = nullptr;
  }
}

TEST_F(Water, AFinerLevelWithoutMoreFacesIsStillLinked) {
  quality(2);
  build({grid(0, 0, 8, 2), grid(0, 0, 8, 2)}, {"sea LOD1", "sea LOD2"});
  WaterObject* o = load();
  ASSERT_NE(o, nullptr);
  const int32_t coarse = pieceOf(*o, 0), fine = pieceOf(*o, 1);
  ASSERT_GE(coarse, 0);
  ASSERT_GE(fine, 0);
  EXPECT_EQ(o->pieces[coarse].finer, fine);
  EXPECT_EQ(o->pieces[fine].coarser, coarse);
}

TEST_F(Water, TheFrameTimerWaitsForTheFirstLateUpdateAndAnUnseenSeaOnlyKeepsTime) {
  quality(1);
  buildTwoLevels();
  WaterObject* o = load();
  ASSERT_NE(o, nullptr);
  wlodHandlerCB(GMP_TIMER, nullptr, 0, 0, nullptr);
  EXPECT_EQ(o->visibility, 0);  // nothing reset before the first late update
  late();
  wlodHandlerCB(GMP_TIMER, nullptr, 0, 0, nullptr);
  EXPECT_EQ(o->visibility, 2);  // no camera has seen it yet this frame
  const float time = o->time;
  const int32_t counter = o->updateCounter;
  const std::vector<WaterVertex> shown = o->current;
  o->step = 3 * K;
  wlodUpdateObject(o, 0, nullptr, 0);
  EXPECT_FLOAT_EQ(o->time, time + 3 * K);
  EXPECT_EQ(o->updateCounter, counter + 1);
  for (size_t i = 0; i < shown.size(); i++) EXPECT_EQ(o->current[i].y, shown[i].y);
}

TEST_F(Water, TheGreyRangeFollowsTheSurfaceWithoutGrowing) {
  quality(1);
  buildTwoLevels();
  WaterObject* o = load();
  ASSERT_NE(o, nullptr);
  late();
  for (int32_t i = 0; i < 400; i++) {
    o->step = K;
    wlodUpdateObject(o, 0, nullptr, 0);
  }
  // The surface spans at most 0.5 x 1.5 + 0.2 x 2 of waves and 0.2 of shore
  // offset: with the margins of 0.1 the range stays below 1.55 after 400
  // keys (40 of them tracked), and holds every height shown.
  EXPECT_LT(o->params.highest - o->params.lowest, 1.55f);
  for (int32_t v = 0; v < o->vertexCount; v++) {
    EXPECT_GE(o->current[v].y, o->params.lowest);
    EXPECT_LE(o->current[v].y, o->params.highest);
  }
}

}  // namespace
