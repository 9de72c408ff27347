// The water's dressing over levels built in code, with a fixed step: the
// streams, falling water and pools (kinds by name, border alpha, the flow kept
// bounded, the shimmer, the video switch, the water collision list, the
// ninth stream); the coast strips (the main sea, the alpha over the circular
// wave, pinned ends, the scroll, the switch, faulty strips emptying the
// table); the sea's sound at the camera over water or on the shore.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/cdt/cdt.h"
#include "engine/obj/obj.h"
#include "engine/rend/rend.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "engine/vis/vis.h"
#include "game/gm.h"
#include "math/geometry/r3dgeo.h"
#include "math/r3dvalue.h"
#include "modeldb/mod.h"
#include "race/world/collisions/ocol.h"
#include "race/world/water/water.h"
#include "race/world/water/water_testface.h"
#include "race/world/water/waterfx_local.h"
#include "testing/framework.h"
#include "testing/level.h"

namespace {

using drovak::testing::LevelMesh;
using drovak::testing::Parts;

constexpr float kPi = 3.14159265f;

void setKey(intptr_t store, const char* section, const char* key, int32_t value) {
  vekCfgAddSection(store, section);
  vekCfgAddInt(store, section, key);
  vekCfgSetInt(store, section, key, value);
}

// cells x 1 quads along x from x0, one unit deep, at height y.
LevelMesh strip(float x0, int32_t cells, float y = 0.0f) {
  LevelMesh m;
  for (int32_t z = 0; z <= 1; z++)
    for (int32_t x = 0; x <= cells; x++) m.vertices.push_back({x0 + float(x), y, float(z)});
  const auto row = uint16_t(cells + 1);
  for (int32_t x = 0; x < cells; x++) {
    const auto a = uint16_t(x);
    m.faces.push_back({a, uint16_t(a + row), uint16_t(a + row + 1), uint16_t(a + 1)});
  }
  return m;
}

class WaterDressing : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(framework.start({.parts = Parts::kFramework | Parts::kData | Parts::kModels | Parts::kMessages,
                                 .reports = drovak::testing::Channels::kVekErrors}))
        << framework.failure();
    ASSERT_EQ(txmInit(nullptr, 16), 1);
    ASSERT_EQ(cdtInit(), 1);
    ASSERT_EQ(visInit(), 1);
  }
  void TearDown() override {
    wlodStreamTerm();
    wlodCoastTerm();
    while (gmCameraGetCount() > 0) gmCameraDestroy(gmCameraGet(gmCameraGetCount() - 1));
    objWaterClear();
    _wlodSetScene(nullptr);
    objFaceCacheFree();
    if (scene) scnDestroy(scene);
    visTerm();
    cdtTerm();
    txmTerm();
    framework.stop();
  }
  // The meshes as static objects of the level, named as given, each with
  // texture coordinates u = x, v = z.
  void build(const std::vector<LevelMesh>& meshes, const std::vector<const char*>& names) {
    scene =
        drovak::testing::makeLevel(meshes, {-20, -5, -20, 40, 5, 40}, 1, 1, 1, drovak::testing::FaceSource::All);
    ASSERT_NE(scene, nullptr);
    for (size_t i = 0; i < meshes.size(); i++) {
      objINSTANCE* m = scene->statics[i];
      vekStrCopy(m->name, sizeof m->name, names[i]);
      m->uvs = static_cast<r2dV*>(vekCalloc(size_t(m->vertexCount), sizeof(r2dV)));
      m->uvCount = m->vertexCount;
      for (int32_t v = 0; v < m->vertexCount; v++) m->uvs[v] = {m->vertices[v].x, m->vertices[v].z};
    }
    _wlodSetScene(scene);
    ASSERT_EQ(objFaceCacheCreateIn(scene), 1);
  }
  // A camera high above the origin looking straight down at the level.
  void cameraAbove() {
    gmCAMERA* c = gmCameraCreate(0, 0, 640, 480, 0);
    ASSERT_NE(c, nullptr);
    const r3dV at = {5, 30, 0.5f};
    const r3dV up = {0, 0, 1};
    const r3dV dir = {0, -1, 0};
    r3dCameraSetPosDirUp(&c->camera, &at, &dir, &up);
  }
  objINSTANCE* mesh(int32_t i) { return scene->statics[i]; }
  drovak::testing::Framework framework;
  scnSCENE* scene = nullptr;
};

// ---- streams ----------------------------------------------------------------

TEST_F(WaterDressing, StreamKindsComeFromTheNamesWithTransparentBorders) {
  build({strip(0, 3), strip(5, 3), strip(10, 3), strip(-6, 3)}, {"stream_pool", "wtr_fall_1", "pool_1", "rock"});
  ASSERT_EQ(wlodStreamInit(nullptr), 1);
  ASSERT_EQ(wstrCount(), 3);
  const int32_t kinds[] = {WSTR_KIND_STREAM, WSTR_KIND_FALL, WSTR_KIND_POOL};
  for (int32_t i = 0; i < 3; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(wstrKind(i), kinds[i]);
    objINSTANCE* m = wstrMesh(i);
    EXPECT_EQ(m, mesh(i));
    EXPECT_EQ(m->flags & (WLOD_STATE_NO_DRAW | WLOD_STATE_NO_CDT), WLOD_STATE_NO_DRAW | WLOD_STATE_NO_CDT);
    // A strip of quads has every vertex on its border: all transparent.
    for (int32_t v = 0; v < m->vertexCount; v++) EXPECT_EQ(m->vertexColors[v], 0x00FFFFFFu);
  }
  EXPECT_EQ(mesh(3)->flags & WLOD_STATE_NO_DRAW, 0u);
  // The water collision list: the stream and the pool, not the falling water.
  int32_t count = 0;
  ASSERT_EQ(wlodStreamCollectCDT(nullptr, &count), 1);
  EXPECT_EQ(count, 2);
  int32_t list[2] = {-1, -1};
  ASSERT_EQ(wlodStreamCollectCDT(list, &count), 1);
  EXPECT_EQ(list[0], 0);
  EXPECT_EQ(list[1], 2);
  int32_t one = 1;
  EXPECT_EQ(wlodStreamCollectCDT(list, &one), 0);  // no room for the second
}

// A mesh with an inner vertex keeps the kind's alpha there.
TEST_F(WaterDressing, AnInnerVertexKeepsTheKindsAlpha) {
  LevelMesh m;
  for (int32_t z = 0; z <= 2; z++)
    for (int32_t x = 0; x <= 2; x++) m.vertices.push_back({float(x), 0, float(z)});
  for (int32_t z = 0; z < 2; z++)
    for (int32_t x = 0; x < 2; x++) {
      const auto a = uint16_t(z * 3 + x);
      m.faces.push_back({a, uint16_t(a + 3), uint16_t(a + 4), uint16_t(a + 1)});
    }
  build({m}, {"pool"});
  ASSERT_EQ(wlodStreamInit(nullptr), 1);
  EXPECT_EQ(mesh(0)->vertexColors[4] >> 24, 110u);  // the middle one
  EXPECT_EQ(mesh(0)->vertexColors[0] >> 24, 0u);
}

// ScrollVel 1 a second flows v by 0.5 a second; the largest v is brought
// back into 1 .. 2 and the differences between entries stay.
TEST_F(WaterDressing, TheFlowStaysBounded) {
  build({strip(0, 3)}, {"stream"});
  setKey(VEKCFG_SESSION, WSTR_SECTION, "ScrollVel", 100);
  ASSERT_EQ(wlodStreamInit(nullptr), 1);
  cameraAbove();
  objINSTANCE* m = mesh(0);
  const float spread = m->uvs[m->vertexCount - 1].y - m->uvs[0].y;
  wlodStreamUpdateAll(0.3f);  // the far side from 1 to 1.15: already in 1 .. 2
  EXPECT_NEAR(m->uvs[m->vertexCount - 1].y, 1.15f, 1e-5f);
  for (int32_t i = 0; i < 497; i++) wlodStreamUpdateAll(0.1f);
  float top = -1e9f;
  for (int32_t v = 0; v < m->uvCount; v++) top = std::max(top, m->uvs[v].y);
  EXPECT_GE(top, 1.0f);
  EXPECT_LT(top, 2.0f);
  EXPECT_NEAR(m->uvs[m->vertexCount - 1].y - m->uvs[0].y, spread, 1e-4f);
  EXPECT_NEAR(wstrTime(0), 50.0f, 1e-3f);
  // Switched off: nothing moves (the time neither).
  setKey(VEKCFG_APP, WSPL_VIDEO_SECTION, WSPL_VIDEO_KEY, 0);
  const float before = m->uvs[0].y;
  wlodStreamUpdateAll(0.1f);
  EXPECT_EQ(m->uvs[0].y, before);
  setKey(VEKCFG_APP, WSPL_VIDEO_SECTION, WSPL_VIDEO_KEY, 1);
  // Switched by writes into its record, as the options' lists write: each
  // frame reads the switch as it stands.
  vekCFGVALUE* on = vekCfgFindValue(vekCfgFindSection(VEKCFG_APP, WSPL_VIDEO_SECTION), WSPL_VIDEO_KEY, 0);
  ASSERT_NE(on, nullptr);
  const float time = wstrTime(0);
  on->data.i = 0;
  wlodStreamUpdateAll(0.1f);
  EXPECT_EQ(wstrTime(0), time);
  on->data.i = 1;
  wlodStreamUpdateAll(0.1f);
  EXPECT_NEAR(wstrTime(0), time + 0.1f, 1e-4f);
}

// Out of every camera's view the time runs on, the texture stands.
TEST_F(WaterDressing, AStreamOutOfViewKeepsItsTexture) {
  build({strip(0, 3)}, {"stream"});
  setKey(VEKCFG_SESSION, WSTR_SECTION, "ScrollVel", 100);
  ASSERT_EQ(wlodStreamInit(nullptr), 1);
  const float before = mesh(0)->uvs[0].y;
  wlodStreamUpdateAll(0.1f);  // no camera at all
  EXPECT_EQ(mesh(0)->uvs[0].y, before);
  EXPECT_NEAR(wstrTime(0), 0.1f, 1e-6f);
}

// A pool shimmers: entries 0, 2, 4 ... circle their saved values with
// radius PoolNoiseLen at PoolNoiseFreq, the others stay.
TEST_F(WaterDressing, APoolShimmers) {
  build({strip(0, 3)}, {"pool"});
  setKey(VEKCFG_SESSION, WSTR_SECTION, "PoolNoiseLen", 50);    // 0.1
  setKey(VEKCFG_SESSION, WSTR_SECTION, "PoolNoiseFreq", 100);  // 1 radian a second
  ASSERT_EQ(wlodStreamInit(nullptr), 1);
  cameraAbove();
  const std::vector<r2dV> saved(mesh(0)->uvs, mesh(0)->uvs + mesh(0)->uvCount);
  for (int32_t i = 0; i < 10; i++) wlodStreamUpdateAll(0.1f);  // 1 s
  for (int32_t v = 0; v < mesh(0)->uvCount; v++) {
    SCOPED_TRACE(v);
    const float du = v % 2 == 0 ? std::cos(1.0f) * 0.1f : 0.0f, dv = v % 2 == 0 ? std::sin(1.0f) * 0.1f : 0.0f;
    EXPECT_NEAR(mesh(0)->uvs[v].x, saved[size_t(v)].x + du, 1e-4f);
    EXPECT_NEAR(mesh(0)->uvs[v].y, saved[size_t(v)].y + dv, 1e-4f);
  }
}

TEST_F(WaterDressing, ANinthStreamFailsTheSetUp) {
  std::vector<LevelMesh> meshes;
  std::vector<const char*> names;
  for (int32_t i = 0; i <= WSTR_MAX; i++) {
    meshes.push_back(strip(float(i) * 4.0f - 18.0f, 3));
    names.push_back("stream");
  }
  build(meshes, names);
  EXPECT_EQ(wlodStreamInit(nullptr), 0);
  EXPECT_EQ(wstrCount(), 0);
}

// ---- coast strips --------------------------------------------------------------

TEST(WaterCoastSea, TheMainSeaIsMore1ElseTheFirst) {
  WaterList list;
  EXPECT_EQ(wlodFindMainSea(&list), nullptr);
  EXPECT_EQ(wlodFindMainSea(nullptr), nullptr);
  list.objects.resize(3);
  list.objects[0].name = "more2";
  list.objects[1].name = "more1";
  list.objects[2].name = "more1";
  EXPECT_EQ(wlodFindMainSea(&list), &list.objects[1]);
  list.objects[1].name = list.objects[2].name = "more10";
  EXPECT_EQ(wlodFindMainSea(&list), &list.objects[0]);
}

// With the centre at the origin, length2 huge and period2 1 the phase is the
// sea's clock: crest at pi/2, trough at 3 pi/2. AlphaMin 1 (crest), AlphaMax
// 0 (trough), HeightOn 0.5.
TEST(WaterCoastSea, TheAlphaFollowsTheCircularWave) {
  WaterParams w{};
  w.length2 = 1e9f;
  w.period2 = 1.0f;
  w.amp2 = 1.0f;
  wcstTUNING t{};
  t.alphaMin = 1.0f;
  t.alphaMax = 0.0f;
  t.heightOn = 0.5f;
  const struct {
    float time;
    float alpha;
  } cases[] = {
      {kPi / 2, 1.0f},                                 // crest: opaque
      {3 * kPi / 2, 0.0f},                             // trough, h = -1: AlphaMax
      {7 * kPi / 4, (1.0f - std::sqrt(0.5f)) / 1.5f},  // rising below HeightOn
      {kPi / 4, 1.0f},                                 // rising above HeightOn: AlphaMin already
      {3 * kPi / 4, (1.0f + std::sqrt(0.5f)) * 0.5f},  // falling: the whole wave
  };
  for (const auto& c : cases) EXPECT_NEAR(wlodCoastAlpha(t, w, 0, 0, c.time), c.alpha, 1e-4f) << c.time;
}

class WaterCoast : public WaterDressing {
 protected:
  // A strip of 3 quads whose faces hold a base layer (coordinates 0..7, u =
  // x / 3) and an alpha layer (8..15).
  void buildStrip(const char* name = "coast_1", int32_t layers = 2) {
    build({strip(0, 3, 0.5f)}, {name});
    objINSTANCE* m = mesh(0);
    const int32_t n = m->vertexCount;
    vekFree(m->uvs);
    m->uvs = static_cast<r2dV*>(vekCalloc(size_t(2 * n), sizeof(r2dV)));
    m->uvCount = 2 * n;
    for (int32_t v = 0; v < n; v++) m->uvs[v] = {m->vertices[v].x / 3.0f, 0.0f}, m->uvs[n + v] = {0.5f, 0.5f};
    for (int32_t f = 0; f < m->faceCount; f++) {
      objFACE& face = m->faces[f];
      face.layerCount = uint8_t(layers);
      face.infoCount = 2;
      face.roles = roles;
      face.uvs = uvs[f];
      for (int32_t j = 0; j < face.vertexCount; j++) {
        uvs[f][j * 2] = face.vertices[j];
        uvs[f][j * 2 + 1] = uint16_t(face.vertices[j] + n);
      }
    }
    list.objects.resize(1);
    list.objects[0].name = "more1";
    list.objects[0].params.length2 = 1e9f;
    list.objects[0].params.period2 = 1.0f;
    list.objects[0].params.amp2 = 1.0f;
    setKey(VEKCFG_SESSION, WCST_SECTION, "AlphaMin", 255);
    setKey(VEKCFG_SESSION, WCST_SECTION, "AlphaMax", 0);
    setKey(VEKCFG_SESSION, WCST_SECTION, "HeightOn", 150);
    setKey(VEKCFG_SESSION, WCST_SECTION, "ScrollVel", 100);
  }
  void TearDown() override {
    for (int32_t f = 0; scene && f < mesh(0)->faceCount; f++)
      mesh(0)->faces[f].roles = nullptr, mesh(0)->faces[f].uvs = nullptr;
    WaterDressing::TearDown();
  }
  int32_t roles[2] = {TXM_ROLE_BASE, TXM_ROLE_ALPHA};
  uint16_t uvs[3][8] = {};
  WaterList list;
};

TEST_F(WaterCoast, AStripIsPreparedWithItsEndsPinned) {
  buildStrip();
  setKey(VEKCFG_APP, WSPL_VIDEO_SECTION, WCST_VIDEO_KEY, 1);
  ASSERT_EQ(wlodCoastInit(&list, nullptr), 1);
  ASSERT_EQ(wcstCount(), 1);
  objINSTANCE* m = mesh(0);
  EXPECT_EQ(m->flags & (WLOD_STATE_NO_DRAW | WLOD_STATE_NO_CDT), WLOD_STATE_NO_DRAW | WLOD_STATE_NO_CDT);
  for (int32_t v = 0; v < m->vertexCount; v++) {
    SCOPED_TRACE(v);
    EXPECT_NEAR(m->vertices[v].y, 0.502f, 1e-6f);  // lifted off the sand
    const bool end = m->vertices[v].x == 0.0f || m->vertices[v].x == 3.0f;
    EXPECT_EQ(wcstPinned(0, v), end ? 1 : 0);
  }
  // Crest: opaque inside, the ends stay transparent; trough: all transparent.
  list.objects[0].time = kPi / 2;
  wlodCoastUpdateAll(0.25f);
  for (int32_t v = 0; v < m->vertexCount; v++) EXPECT_EQ(m->vertexColors[v] >> 24, wcstPinned(0, v) ? 0u : 255u);
  list.objects[0].time = 3 * kPi / 2;
  wlodCoastUpdateAll(0.25f);
  for (int32_t v = 0; v < m->vertexCount; v++) EXPECT_EQ(m->vertexColors[v] >> 24, 0u);
  // Two scrolls of 0.25 s at 1 a second: 0 - 0.25 is brought up by 1 to
  // 0.75, then 0.5 up by 1 to 1.5: the smallest v is kept in 1 .. 2.
  for (int32_t v = 0; v < m->vertexCount; v++) EXPECT_NEAR(m->uvs[v].y, 1.5f, 1e-5f);
  EXPECT_EQ(m->uvs[m->vertexCount].y, 0.5f);  // the alpha block stays
}

TEST_F(WaterCoast, WithoutTheSwitchTheStripIsHidden) {
  buildStrip();
  ASSERT_EQ(wlodCoastInit(&list, nullptr), 1);
  EXPECT_EQ(wcstCount(), 0);
  EXPECT_EQ(mesh(0)->flags & (WLOD_STATE_NO_DRAW | WLOD_STATE_NO_CDT), WLOD_STATE_NO_DRAW | WLOD_STATE_NO_CDT);
}

TEST_F(WaterCoast, AFaultyStripFailsTheSetUp) {
  setKey(VEKCFG_APP, WSPL_VIDEO_SECTION, WCST_VIDEO_KEY, 1);
  buildStrip("coast_1", 1);
  EXPECT_EQ(wlodCoastInit(&list, nullptr), 0);
  EXPECT_EQ(wcstCount(), 0);
  // No sea object: the same.
  for (int32_t f = 0; f < mesh(0)->faceCount; f++) mesh(0)->faces[f].layerCount = 2;
  WaterList none;
  EXPECT_EQ(wlodCoastInit(&none, nullptr), 0);
  EXPECT_EQ(wlodCoastInit(&list, nullptr), 1);
}

// ---- the sea's sound ------------------------------------------------------------

// The last sea object's outline: (10, 0), (0, 10), (-10, 0); the sea's offset
// -0.1. A water quad at height 0 covers -2 .. 2.
TEST_F(WaterDressing, TheSeaSoundSitsAtTheCameraOverWaterElseOnTheShore) {
  build({drovak::testing::quadMesh({-2, 0, -2}, {-2, 0, 2}, {2, 0, 2}, {2, 0, -2})}, {"water"});
  ASSERT_EQ(objWaterAdd(mesh(0)), 1);
  WaterList list;
  list.objects.resize(2);
  WaterObject& last = list.objects[1];
  last.vertices = {{10, 0, 0, 0, 0, 0}, {0, 0, 10, 0, 0, 0}, {-10, 0, 0, 0, 0, 0}};
  last.outline = {0, 1, 2};
  last.params.offset = -0.1f;
  ASSERT_EQ(wlodSoundInit(&list, nullptr), 1);
  ASSERT_NE(last.sound, nullptr);
  EXPECT_EQ(list.objects[0].sound, nullptr);
  const struct {
    r3dV camera;
    r3dV at;
  } cases[] = {
      {{1, 1, 1}, {1, 0, 1}},          // above the water: at the surface below the camera
      {{1, -0.5f, 1}, {1, -0.5f, 1}},  // in it: at the camera
      {{3, 1, 9}, {0, -0.1f, 10}},     // away from it: the nearest shore point at sea level
      {{8, 1, 1}, {10, -0.1f, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.camera.x + c.camera.y);
    r3dV at{};
    ASSERT_EQ(wlodSoundPlace(&list, &c.camera, &at), 1);
    EXPECT_NEAR(at.x, c.at.x, 1e-5f);
    EXPECT_NEAR(at.y, c.at.y, 1e-5f);
    EXPECT_NEAR(at.z, c.at.z, 1e-5f);
  }
  wlodSoundTerm(&list);
  EXPECT_EQ(last.sound, nullptr);
}

// ---- shore waves ----------------------------------------------------------------

// The circular wave of a sea centred at the origin with length2 1 and
// period2 2 has its crests where sin(r + 2 t) = 1; the long wave's point is
// the first crest beyond the spot, on the spot's bearing turned as asked.
TEST(WaterWaveCrest, TheLongWavesPointIsTheNextCrestBeyondTheSpot) {
  WaterObject sea;
  sea.params.length2 = 1.0f;
  sea.params.period2 = 2.0f;
  sea.params.offset = -0.2f;
  const struct {
    r3dV spot;
    float time;
    float turn;
  } cases[] = {
      {{10, 0, 0}, 0.0f, 0.0f}, {{0, 0, -7}, 1.3f, 0.0f}, {{3, 0, 4}, 0.4f, 90.0f}, {{-20, 0, 1}, 7.0f, -30.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    sea.time = c.time;
    r3dV p{}, d{};
    ASSERT_EQ(wwavCrestPoint(&sea, &c.spot, c.turn, &p, &d), 1);
    const float dist = std::hypot(c.spot.x, c.spot.z), r = std::hypot(p.x, p.z);
    EXPECT_NEAR(std::sin(r + 2.0f * c.time), 1.0f, 1e-3f);  // on a crest
    EXPECT_GT(r, dist);                                     // beyond the spot
    EXPECT_LE(r - 2.0f * kPi, dist + 1e-3f);                // the first one
    EXPECT_EQ(p.y, -0.2f);
    EXPECT_NEAR(std::hypot(d.x, d.z), 1.0f, 1e-5f);
    const float cosTurn = (d.x * c.spot.x + d.z * c.spot.z) / dist;
    EXPECT_NEAR(cosTurn, std::cos(c.turn * kPi / 180.0f), 1e-4f);
  }
  const r3dV centre = {0, 0, 0};
  r3dV p{}, d{};
  EXPECT_EQ(wwavCrestPoint(&sea, &centre, 0.0f, &p, &d), 0);
}

// Fade-in over IncTime of the life, fade-out from DecTime; IncTime 0 starts
// at full strength, DecTime 1 never fades out before the end.
TEST(WaterWaveCrest, TheFadeRisesAndFalls) {
  wwavTUNING t{};
  t.incTime = 0.25f;
  t.decTime = 0.5f;
  const struct {
    float age, fade;
  } cases[] = {{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}, {2.0f, 1.0f}, {3.0f, 0.5f}, {4.0f, 0.0f}, {4.5f, 0.0f}};
  for (const auto& c : cases) EXPECT_NEAR(wwavFade(t, 4.0f, c.age), c.fade, 1e-6f) << c.age;
  t.incTime = 0.0f;
  EXPECT_EQ(wwavFade(t, 4.0f, 0.0f), 1.0f);
  t.decTime = 1.0f;
  EXPECT_EQ(wwavFade(t, 4.0f, 3.99f), 1.0f);
}

class WaterWave : public WaterDressing {
 protected:
  void SetUp() override {
    WaterDressing::SetUp();
    // Water from x = 5 to 30 across z -10 .. 10 at height 0.
    build({drovak::testing::quadMesh({5, 0, -10}, {5, 0, 10}, {30, 0, 10}, {30, 0, -10})}, {"sea"});
    ASSERT_EQ(objWaterAdd(mesh(0)), 1);
    for (const char* name : {WWAV_TEXTURE, WWAV_TEXTURE_ALPHA}) {
      txmCREATE create{name, 0, 0};
      ASSERT_NE(txmCreateTexture(&create), nullptr);
    }
    list.objects.resize(1);
    list.objects[0].name = "more1";
    list.objects[0].params.length2 = 1.0f;
    list.objects[0].params.period2 = 2.0f;
    root = modCreate(MOD_MODEL);
    modOBJECT* marker = modCreate(MOD_MARKER);
    modSetName(marker, "water_wave_1");
    modGetTRS(marker)->pos = kSpot;
    modAttach(marker, root);
    map.fileRoot = root;
    setKey(VEKCFG_SESSION, WWAV_SECTION_SPOT, "TimeLong", 2000);   // 20 s
    setKey(VEKCFG_SESSION, WWAV_SECTION_SPOT, "TimeShort", 2000);  // 20 s
    setKey(VEKCFG_SESSION, WWAV_SECTION_SPOT, "Len", 100);         // 1 m
    setKey(VEKCFG_SESSION, WWAV_SECTION_SPOT, "ActiveRad", 100);
    setKey(VEKCFG_SESSION, WWAV_SECTION_WAVE, "TimeLifeLong", 1000);  // 10 s
    setKey(VEKCFG_SESSION, WWAV_SECTION_WAVE, "TimeLifeShort", 1000);
    setKey(VEKCFG_SESSION, WWAV_SECTION_WAVE, "TimeLifeShortDisp", 0);
    setKey(VEKCFG_SESSION, WWAV_SECTION_WAVE, "IncTime", 25);
    setKey(VEKCFG_SESSION, WWAV_SECTION_WAVE, "DecTime", 80);
    setKey(VEKCFG_SESSION, WWAV_SECTION_WAVE, "Len", 50);
    setKey(VEKCFG_SESSION, WWAV_SECTION_WAVE, "Height", 30);
    setKey(VEKCFG_SESSION, WWAV_SECTION_WAVE, "DHeight", 100);
    gmCAMERA* c = gmCameraCreate(0, 0, 640, 480, 0);
    ASSERT_NE(c, nullptr);
    const r3dV eye = {0, 5, 0}, dir = {1, -0.3f, 0}, up = {0, 1, 0};
    r3dCameraSetPosDirUp(&c->camera, &eye, &dir, &up);
  }
  void TearDown() override {
    wlodWaveTerm();
    modDestroy(root);
    WaterDressing::TearDown();
  }
  const r3dV kSpot = {10, 0, 0};
  WaterList list;
  modOBJECT* root = nullptr;
  gmMAPRECORD map{};
};

// Seen from the first frame: a long wave at the crest beyond the spot, on
// the water, and a short one within 1 m of the spot; the long one rides the
// crest inward at period2 x length2 = 2 m/s and dies where the water ends
// (x = 5): 14.14 - 5 = 9.14 m, after 4.57 s.
TEST_F(WaterWave, WavesAreBornOnCrestsAndDieOffTheWater) {
  ASSERT_EQ(wlodWaveInit(&map, &list), 1);
  ASSERT_EQ(wwavSpotCount(), 1);
  wlodWaveUpdateAll(0.02f);
  ASSERT_EQ(wwavLiveCount(), 2);
  const wwavWAVE* born = wwavGet(0);
  const wwavWAVE* shortWave = wwavGet(1);
  const float r = born->position.x;
  EXPECT_NEAR(std::sin(r), 1.0f, 1e-3f);  // sea time 0: a crest
  EXPECT_NEAR(r, 4.5f * kPi, 1e-3f);
  EXPECT_NEAR(born->position.z, 0.0f, 1e-5f);
  EXPECT_NEAR(born->position.y, 0.0f, 1e-5f);
  EXPECT_LE(std::fabs(shortWave->start.x - kSpot.x), 1.0f);
  EXPECT_LE(std::fabs(shortWave->start.z - kSpot.z), 1.0f);
  for (int32_t i = 0; i < 50; i++) wlodWaveUpdateAll(0.02f);  // 1 s of riding
  EXPECT_NEAR(born->position.x, r - 2.0f * 1.0f, 1e-3f);
  EXPECT_NEAR(born->fade, 1.0f / 2.5f, 1e-3f);  // 1 s of a 2.5 s fade-in
  int32_t steps = 51;
  while (born->active && steps < 1000) {
    wlodWaveUpdateAll(0.02f);
    steps++;
  }
  // It rides from the step after its birth; it dies on the first step past the edge.
  const float ridden = float(steps - 1) * 0.02f, edge = (r - 5.0f) / 2.0f;
  EXPECT_GE(ridden, edge - 1e-4f);
  EXPECT_LT(ridden, edge + 0.02f + 1e-4f);
}

TEST_F(WaterWave, QualityZeroSetsNoSpotAndTexturesAreNeeded) {
  setKey(VEKCFG_APP, WLOD_VIDEO_SECTION, WLOD_VIDEO_QUALITY, 0);
  ASSERT_EQ(wlodWaveInit(&map, &list), 1);
  EXPECT_EQ(wwavSpotCount(), 0);
  setKey(VEKCFG_APP, WLOD_VIDEO_SECTION, WLOD_VIDEO_QUALITY, 1);
  ASSERT_EQ(wlodWaveInit(&map, &list), 1);
  EXPECT_EQ(wwavSpotCount(), 1);
  txmTerm();
  ASSERT_EQ(txmInit(nullptr, 16), 1);
  EXPECT_EQ(wlodWaveInit(&map, &list), 0);
  EXPECT_EQ(wwavSpotCount(), 0);
}

// The quad seen from the sea's centre side: its base along the side axis at
// the wave, its top edge Height x fade away, leaning from the eye; alpha
// fade x 255.
TEST_F(WaterWave, TheQuadStandsOnItsWidthAxisFacingTheEye) {
  wwavWAVE w{};
  w.active = 1;
  w.position = {10, 0, 0};
  w.normal = {0, 1, 0};
  w.side = {0, 0, 1};
  w.direction = {1, 0, 0};
  w.fade = 0.5f;
  w.frame = 0.25f;
  ASSERT_EQ(wlodWaveInit(&map, &list), 1);
  rendWVERTEX q[4];
  ASSERT_EQ(wwavQuad(w, {5, 5, 0}, q), 1);
  const float h = 0.3f * 0.5f * std::sqrt(0.5f);
  const float expect[4][3] = {{10, 0, -0.5f}, {10, 0, 0.5f}, {10 + h, h, 0.5f}, {10 + h, h, -0.5f}};
  for (int32_t k = 0; k < 4; k++) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(q[k].x, expect[k][0], 1e-5f);
    EXPECT_NEAR(q[k].y, expect[k][1], 1e-5f);
    EXPECT_NEAR(q[k].z, expect[k][2], 1e-5f);
    EXPECT_EQ(q[k].color, 0x7FFFFFFFu);
  }
  EXPECT_EQ(q[0].u, 0.25f);
  EXPECT_EQ(q[1].u, 1.25f);
  EXPECT_EQ(q[0].v, 1.0f);
  EXPECT_EQ(q[3].v, 0.0f);
}

// ---- waterfall mist ----------------------------------------------------------------

class WaterFall : public WaterDressing {
 protected:
  void SetUp() override {
    WaterDressing::SetUp();
    root = modCreate(MOD_MODEL);
    marker(1), marker(3);  // no 2: one fall
    map.fileRoot = root;
    const char* section = "WLOD__wtr_fall";  // no level loaded: an empty level name
    const struct {
      const char* key;
      int32_t value;
    } keys[] = {{"LenX", 100},       {"LenY", 200},       {"OffsetX", 100},     {"OffsetY", 100},
                {"TLenX", 100},      {"TLenY", 100},      {"TOffsetX_1", 300},  {"TOffsetY_1", 100},
                {"TOffsetX_3", 300}, {"TOffsetY_3", 100}, {"TwistSpeed_1", 90}, {"TwistSpeed_3", 90},
                {"LenZNear", 300},   {"LenZFar", 100},    {"OffsetZ", 80},      {"Alpha", 50}};
    for (const auto& k : keys) setKey(VEKCFG_SESSION, section, k.key, k.value);
  }
  void TearDown() override {
    wlodFallTerm();
    modDestroy(root);
    WaterDressing::TearDown();
  }
  void marker(int32_t n) {
    char name[32];
    std::snprintf(name, sizeof name, WFALL_MARKER, int(n));
    modOBJECT* m = modCreate(MOD_MARKER);
    modSetName(m, name);
    modAttach(m, root);
  }
  void textures() {
    for (const char* name : {WFALL_TEXTURE_BASE, WFALL_TEXTURE_TWIST}) {
      txmCREATE create{name, 0, 0};
      ASSERT_NE(txmCreateTexture(&create), nullptr);
    }
  }
  modOBJECT* root = nullptr;
  gmMAPRECORD map{};
};

// A marker at the origin facing +z: the side is +x; the base sheet 1 x 2
// half sizes; the mist 1.5 x 1 = 1.5 to each side, 3 in front, 1 behind,
// 2 up and down.
TEST_F(WaterFall, TheFallsSheetsAndMistStandAtTheMarker) {
  EXPECT_EQ(wlodFallInit(&map), 0);  // no textures
  EXPECT_EQ(wfallCount(), 0);
  const gmMAPRECORD none{};
  EXPECT_EQ(wlodFallInit(&none), 1);  // without a fall no texture is needed
  textures();
  ASSERT_EQ(wlodFallInit(&map), 1);
  ASSERT_EQ(wfallCount(), 1);
  const wfallFALL& f = *wfallGet(0);
  const r3dV base[4] = {{1, -2, 0}, {1, 2, 0}, {-1, 2, 0}, {-1, -2, 0}};
  for (int32_t k = 0; k < 4; k++) {
    EXPECT_NEAR(f.sheets[0].corners[k].x, base[k].x, 1e-5f);
    EXPECT_NEAR(f.sheets[0].corners[k].y, base[k].y, 1e-5f);
    EXPECT_NEAR(f.sheets[0].corners[k].z, base[k].z, 1e-5f);
  }
  const struct {
    r3dV point;
    int32_t inside;
  } cases[] = {{{0, 0, 1}, 1},    {{1.4f, 1.9f, 2.9f}, 1}, {{0, 0, -0.9f}, 1}, {{0, 0, 3.1f}, 0},
               {{1.6f, 0, 0}, 0}, {{0, 2.1f, 0}, 0},       {{0, 0, -1.1f}, 0}};
  for (const auto& c : cases) EXPECT_EQ(wfallInside(f, c.point), c.inside) << c.point.x << c.point.y << c.point.z;
}

// Fade with Alpha 0.5 over L = 3 - 0.8 - 0.2 = 2 in front: behind the marker
// the sheets show at 1 - 0.5, beyond L at their own alphas; the haze inside
// the mist at round(fade x 255).
TEST_F(WaterFall, TheMistFadesAsTheCameraComesClose) {
  textures();
  ASSERT_EQ(wlodFallInit(&map), 1);
  const wfallFALL& f = *wfallGet(0);
  const struct {
    float e;
    float fade;
  } cases[] = {{-1.0f, 0.5f}, {0.0f, 0.5f}, {1.0f, 0.25f}, {1.5f, 0.125f}, {2.5f, 0.0f}};
  for (const auto& c : cases) EXPECT_NEAR(wfallFade(f, {0.3f, 1.0f, c.e}), c.fade, 1e-5f) << c.e;
  EXPECT_EQ(std::lround(wfallFade(f, {0, 0, 1}) * 255.0f), 64);  // the haze at e = 1
}

// Twisting at 90 degrees a second about the fall's direction through each
// sheet's centre: after 1 s sheet 1's first corner (1, -1) is at (1, 1),
// sheet 3's at (-1, -1); the base sheet stands.
TEST_F(WaterFall, TheTwistingSheetsTurn) {
  textures();
  ASSERT_EQ(wlodFallInit(&map), 1);
  for (int32_t i = 0; i < 50; i++) wlodFallUpdateAll(0.02f);
  const wfallFALL& f = *wfallGet(0);
  EXPECT_NEAR(f.sheets[1].corners[0].x, 1.0f, 1e-4f);
  EXPECT_NEAR(f.sheets[1].corners[0].y, 1.0f, 1e-4f);
  EXPECT_NEAR(f.sheets[3].corners[0].x, -1.0f, 1e-4f);
  EXPECT_NEAR(f.sheets[3].corners[0].y, -1.0f, 1e-4f);
  EXPECT_NEAR(f.sheets[0].corners[0].x, 1.0f, 1e-6f);
  EXPECT_NEAR(f.sheets[0].corners[0].y, -2.0f, 1e-6f);
}

}  // namespace
