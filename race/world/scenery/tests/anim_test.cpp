// The level's animated objects on trees built in code, by the race clock:
// the radar's turn about its centre node, the submarines' bob, the trace's
// soft ends and plain mode, the plants' collision; and the glint's size by
// distance, its sight checks and linger, drawn through a recording driver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/obj/obj.h"
#include "engine/part/part.h"
#include "engine/rend/rend.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "game/gm.h"
#include "math/r3d.h"
#include "race/race.h"
#include "race/race_net.h"
#include "race/world/scenery/scenery_local.h"
#include "race/world/scenery/scenery_testface.h"
#include "testing/framework.h"
#include "testing/rendrec.h"

namespace {

constexpr float kTol = 1e-4f;

void setInt(vekPtrInt store, const char* section, const char* key, int32_t value) {
  vekCfgAddSection(store, section);
  vekCfgAddInt(store, section, key);
  vekCfgSetInt(store, section, key, value);
}

int32_t errors(const drovak::testing::Framework& f, const char* text) {
  int32_t n = 0;
  for (const std::string& e : f.reports.errors) n += e.find(text) != std::string::npos ? 1 : 0;
  return n;
}

// A mesh node whose arrays belong to the test (shared: the node frees none).
struct Mesh {
  std::vector<r3dV> vertices;
  std::vector<uint32_t> colours;
  std::vector<r2dV> uvs;
  std::vector<std::vector<uint16_t>> corners;
  std::vector<std::vector<uint16_t>> uvIndex;
  std::vector<txmTEXTURE*> faceTextures;
  std::vector<objFACE> faces;
};

class Tree {
 public:
  Tree() { root = node("level", nullptr); }
  ~Tree() { objDestroy(root); }
  objINSTANCE* root;

  objINSTANCE* node(const char* name, objINSTANCE* parent) {
    objINSTANCE* o = objCreate();
    std::strncpy(o->name, name, OBJ_NAME_SIZE - 1);
    o->local = o->world = r3dMIdentity;
    o->flags |= OBJ_WORLD_VERTICES;
    if (parent) objAttach(parent, o);
    return o;
  }
  // A node whose world box is centred at c, half size 0.5.
  objINSTANCE* boxed(const char* name, objINSTANCE* parent, const r3dV& c) {
    objINSTANCE* o = node(name, parent);
    o->box = BBOX{c.x - 0.5f, c.y - 0.5f, c.z - 0.5f, c.x + 0.5f, c.y + 0.5f, c.z + 0.5f};
    return o;
  }
  // Quads in a row along x (n quads, u = z across the strip, v = x), with
  // vertex colours; a texture on every face.
  objINSTANCE* strip(const char* name, objINSTANCE* parent, int32_t n, txmTEXTURE* texture) {
    auto m = std::make_unique<Mesh>();
    for (int32_t row = 0; row < 2; ++row)
      for (int32_t i = 0; i <= n; ++i) {
        m->vertices.push_back({static_cast<float>(i), 0.0f, static_cast<float>(row)});
        m->uvs.push_back({static_cast<float>(row), static_cast<float>(i)});
      }
    m->colours.assign(m->vertices.size(), 0xFFFFFFFFu);
    const uint16_t w = static_cast<uint16_t>(n + 1);
    for (uint16_t i = 0; i < n; ++i) {
      m->corners.push_back(
          {i, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(w + i + 1), static_cast<uint16_t>(w + i)});
      m->uvIndex.push_back(m->corners.back());
    }
    m->faceTextures.assign(static_cast<size_t>(n), texture);
    for (int32_t i = 0; i < n; ++i) {
      objFACE f{};
      f.vertexCount = 4;
      f.layerCount = 1;
      f.infoCount = 1;
      f.vertices = m->corners[i].data();
      f.uvs = m->uvIndex[i].data();
      f.textures = &m->faceTextures[i];
      m->faces.push_back(f);
    }
    objINSTANCE* o = node(name, parent);
    o->shareFlags = OBJ_SHARE_VERTEX_DATA | OBJ_SHARE_VERTICES | OBJ_SHARE_FACES | OBJ_SHARE_FACE_POOLS;
    o->vertexCount = static_cast<int32_t>(m->vertices.size());
    o->vertices = m->vertices.data();
    o->vertexColors = m->colours.data();
    o->uvCount = static_cast<int32_t>(m->uvs.size());
    o->uvs = m->uvs.data();
    o->faceCount = n;
    o->faces = m->faces.data();
    o->renderFlags = OBJ_RF_CHANGED;
    meshes.push_back(std::move(m));
    return o;
  }

 private:
  std::vector<std::unique_ptr<Mesh>> meshes;
};

class Anim : public ::testing::Test {
 protected:
  void SetUp() override {
    using drovak::testing::Parts;
    ASSERT_TRUE(framework.start(
        {.parts = Parts::kFramework | Parts::kMessages, .reports = drovak::testing::Channels::kVekErrors}))
        << framework.failure();
    ASSERT_EQ(netAnimClockStart(), 1);
    netAnimClockReset();
  }
  void TearDown() override {
    animResetRadars();
    animResetSubmarines();
    netAnimClockStop();
    framework.stop();
  }
  static r3dV worldOf(const objINSTANCE* o, const r3dV& p) {
    r3dV out;
    r3dMTransformPoint(&p, &out, &o->world);
    return out;
  }
  drovak::testing::Framework framework;
};

// ---- radars ------------------------------------------------------------------------

TEST_F(Anim, ARadarTurnsOnceEverySixSecondsAboutItsCentre) {
  Tree tree;
  const r3dV pivot{5, 2, 3};
  // A node attached last is its parent's first child, the ring going on
  // from the earliest attached.
  objINSTANCE* radar = tree.node("radar_ZRK_1", tree.root);
  objINSTANCE* dish = tree.node("dish", radar);  // no children: it turns itself
  tree.boxed("center_1", radar, pivot);
  ASSERT_EQ(_animSetupRadars(tree.root), 1);
  ASSERT_EQ(_animRadarCount(), 1);
  EXPECT_EQ(_animRadar(0)->part, dish);

  // A point of the dish 1 east of the pivot, 4 above the ground.
  const r3dV tip{pivot.x + 1, 4, pivot.z};
  struct Case {
    float clock;
    float degrees;  // the turn so far
  } cases[] = {{0.0f, 0}, {1.5f, 90}, {3.0f, 180}, {4.5f, 270}, {6.0f, 360}};
  float now = 0;
  for (const Case& c : cases) {
    netAnimClockUpdate(c.clock - now);
    now = c.clock;
    animUpdateRadars(0.02f);
    EXPECT_NEAR(_animRadarAngle(), c.degrees, 1e-3f) << c.clock;
    EXPECT_EQ(dish->flags & OBJ_WORLD_VERTICES, 0u);
    const r3dV p = worldOf(dish, tip);
    // On its circle about the vertical through the pivot, at its height,
    // a quarter of the turn away from where it started per 1.5 s.
    const float a = c.degrees * static_cast<float>(M_PI) / 180.0f;
    EXPECT_NEAR(std::hypot(p.x - pivot.x, p.z - pivot.z), 1.0f, kTol) << c.clock;
    EXPECT_NEAR(p.y, tip.y, kTol);
    EXPECT_NEAR(p.x - pivot.x, std::cos(a), kTol) << c.clock;
  }
}

TEST_F(Anim, RadarPartsComeFromTheCentresSiblingAndBadRadarsAreSkipped) {
  Tree tree;
  objINSTANCE* radar = tree.node("radar_ZRK_big", tree.root);
  objINSTANCE* mast = tree.node("mast", radar);
  tree.boxed("center", radar, {0, 0, 0});
  objINSTANCE* b = tree.node("arm_b", mast);
  tree.node("arm_c", mast);                   // only the first two turn
  objINSTANCE* a = tree.node("arm_a", mast);  // the first child, then arm_b
  objINSTANCE* bad = tree.node("radar_ZRK_bad", tree.root);
  tree.boxed("center", bad, {0, 0, 0});
  tree.node("antenna", bad);  // the first child is not the centre
  objINSTANCE* lone = tree.node("radar_ZRK_lone", tree.root);
  tree.boxed("center", lone, {9, 0, 9});  // no sibling
  ASSERT_EQ(_animSetupRadars(tree.root), 1);
  ASSERT_EQ(_animRadarCount(), 2);
  EXPECT_EQ(_animRadar(0)->part, a);
  EXPECT_EQ(_animRadar(1)->part, b);
  EXPECT_EQ(errors(framework, "bad radar format - no radar initializing"), 2);
}

TEST_F(Anim, AnEleventhRadarPartIsDroppedAndTheSwitchTurnsRadarsOff) {
  Tree tree;
  for (int32_t i = 0; i < 6; ++i) {
    objINSTANCE* radar = tree.node("radar_ZRK", tree.root);
    objINSTANCE* mast = tree.node("mast", radar);
    tree.boxed("center", radar, {static_cast<float>(i), 0, 0});
    tree.node("arm_a", mast);
    tree.node("arm_b", mast);
  }
  ASSERT_EQ(_animSetupRadars(tree.root), 1);
  EXPECT_EQ(_animRadarCount(), ANIM_MAX_RADARS);
  EXPECT_EQ(errors(framework, "too many radars is found"), 2);
  animResetRadars();
  setInt(VEKCFG_APP, ANIM_VIDEO_SECTION, ANIM_KEY_ANIM_OBJ, 0);
  ASSERT_EQ(_animSetupRadars(tree.root), 1);
  EXPECT_EQ(_animRadarCount(), 0);
}

// ---- submarines ----------------------------------------------------------------------

TEST_F(Anim, SubmarinesBobWithAPeriodOfTwoPiSecondsAtTOfOne) {
  setInt(VEKCFG_SESSION, ANIM_SUB_SECTION, ANIM_SUB_KEY_Y0, 50);  // rests 0.5 lower
  setInt(VEKCFG_SESSION, ANIM_SUB_SECTION, ANIM_SUB_KEY_DY, 20);  // 0.2 up and down
  setInt(VEKCFG_SESSION, ANIM_SUB_SECTION, ANIM_SUB_KEY_T, 100);  // 1 radian a second
  Tree tree;
  objINSTANCE* hull = tree.boxed("SUBMARINE_1", tree.root, {10, 0, 0});
  ASSERT_EQ(_animSetupSubmarines(tree.root), 1);
  ASSERT_EQ(_animSubmarineCount(), 1);
  const float pi = static_cast<float>(M_PI);
  struct Case {
    float clock;
    float lift;  // -0.5 + 0.2 cos(clock)
  } cases[] = {{0, -0.3f}, {pi / 2, -0.5f}, {pi, -0.7f}, {2 * pi, -0.3f}};
  float now = 0;
  for (const Case& c : cases) {
    netAnimClockUpdate(c.clock - now);
    now = c.clock;
    animUpdateSubmarines(0.02f);
    EXPECT_NEAR(hull->world.m[13], c.lift, 1e-3f) << c.clock;
    EXPECT_NEAR(hull->world.m[12], 0.0f, kTol);
    EXPECT_NEAR(hull->box.miny, -0.5f + c.lift, 1e-3f) << c.clock;
    EXPECT_NEAR(hull->box.maxy, 0.5f + c.lift, 1e-3f) << c.clock;
  }
}

TEST_F(Anim, AnEleventhSubmarineEndsTheSearch) {
  Tree tree;
  for (int32_t i = 0; i < ANIM_MAX_SUBMARINES + 2; ++i) tree.boxed("SUBMARINE", tree.root, {0, 0, 0});
  ASSERT_EQ(_animSetupSubmarines(tree.root), 1);
  EXPECT_EQ(_animSubmarineCount(), ANIM_MAX_SUBMARINES);
  EXPECT_EQ(errors(framework, "too many Submarines is found"), 1);
}

// ---- traces and plants -----------------------------------------------------------------

TEST_F(Anim, ATracesEndsFadeOutOverItsLastQuadAtHighQuality) {
  setInt(VEKCFG_APP, ANIM_VIDEO_SECTION, ANIM_KEY_RENDER_QUAL, 2);
  Tree tree;
  objINSTANCE* trace = tree.node("road_trace", tree.root);
  objINSTANCE* mesh = tree.strip("skid", trace, 4, nullptr);
  ASSERT_EQ(_animSetupTraces(tree.root), 1);
  // Vertices 0..4 along one side, 5..9 along the other: the corners are used
  // by one face; each corner's face clears the vertices across the strip
  // from it, so only the middle pair keeps the grey.
  for (int32_t v = 0; v < 10; ++v) {
    const bool middle = v == 2 || v == 7;
    EXPECT_EQ(mesh->vertexColors[v], middle ? 0xB2262626u : 0x00808080u) << v;
  }
  EXPECT_EQ(mesh->renderFlags & OBJ_RF_CHANGED, 0u);
  EXPECT_EQ(mesh->flags & ANIM_TRACE_PLAIN_FLAGS, 0u);
}

TEST_F(Anim, ATraceAtLowQualityIsNeitherDrawnNorCollided) {
  setInt(VEKCFG_APP, ANIM_VIDEO_SECTION, ANIM_KEY_RENDER_QUAL, 1);
  Tree tree;
  objINSTANCE* trace = tree.node("road_trace", tree.root);
  objINSTANCE* mesh = tree.strip("skid", trace, 4, nullptr);
  ASSERT_EQ(_animSetupTraces(tree.root), 1);
  EXPECT_EQ(trace->flags & ANIM_TRACE_PLAIN_FLAGS, ANIM_TRACE_PLAIN_FLAGS);
  EXPECT_EQ(mesh->flags & ANIM_TRACE_PLAIN_FLAGS, ANIM_TRACE_PLAIN_FLAGS);
  EXPECT_EQ(mesh->vertexColors[2], 0xFFFFFFFFu);
}

TEST_F(Anim, DeferredPlantsStopCollidingOtherMeshesKeepColliding) {
  txmTEXTURE palm{}, wall{};
  std::strcpy(palm.name, "flora_palm");
  std::strcpy(wall.name, "brick");
  Tree tree;
  objINSTANCE* plant = tree.strip("tree1", tree.root, 1, &palm);
  plant->renderFlags |= 0x1;  // deferred
  objINSTANCE* leaf = tree.node("leaf", plant);
  objINSTANCE* solid = tree.strip("tree2", tree.root, 1, &palm);  // not deferred
  objINSTANCE* brick = tree.strip("house", tree.root, 1, &wall);
  brick->renderFlags |= 0x1;
  ASSERT_EQ(_animSetupFlora(tree.root), 1);
  EXPECT_EQ(plant->flags & ANIM_NO_COLLIDE, ANIM_NO_COLLIDE);
  EXPECT_EQ(leaf->flags & ANIM_NO_COLLIDE, ANIM_NO_COLLIDE);
  EXPECT_EQ(solid->flags & ANIM_NO_COLLIDE, 0u);
  EXPECT_EQ(brick->flags & ANIM_NO_COLLIDE, 0u);
}

// ---- hatch smoke ---------------------------------------------------------------------

TEST_F(Anim, AHatchSmokesAboveItsMiddleWhileItIsDrawnUnlessSwitchedOff) {
  ASSERT_EQ(partInitClass(PART_CLASS, PART_PRIORITY), 1);
  setInt(VEKCFG_SESSION, ANIM_HATCH_SECTION, "Intensity", 8);
  setInt(VEKCFG_SESSION, ANIM_HATCH_SECTION, "ShiftY", 30);
  Tree tree;
  objINSTANCE* hatch = tree.boxed("KOOLER_1", tree.root, {4, 1, -2});
  setInt(VEKCFG_APP, ANIM_HATCH_VIDEO_SECTION, ANIM_KEY_HATCH_SMOKE, 0);
  ASSERT_EQ(_animSetupHatchSmoke(tree.root), 1);
  EXPECT_EQ(gmpFindAddress(PART_CLASS, 0), nullptr);
  setInt(VEKCFG_APP, ANIM_HATCH_VIDEO_SECTION, ANIM_KEY_HATCH_SMOKE, 1);
  ASSERT_EQ(_animSetupHatchSmoke(tree.root), 1);
  gmpADDRESS* a = gmpFindAddress(PART_CLASS, 0);
  ASSERT_NE(a, nullptr);
  auto* e = reinterpret_cast<partEMITTER*>(a->userData);
  // The box's middle, raised by ShiftY (hundredths).
  EXPECT_FLOAT_EQ(e->position.x, 4.0f);
  EXPECT_FLOAT_EQ(e->position.y, 1.3f);
  EXPECT_FLOAT_EQ(e->position.z, -2.0f);
  // A key missing from the section is made with 1.
  int32_t dx = 0;
  EXPECT_EQ(vekCfgGetInt(VEKCFG_SESSION, ANIM_HATCH_SECTION, "DX", &dx), 1);
  EXPECT_EQ(dx, 1);
  // Not drawn (no camera): no smoke; drawn by a viewport camera: Intensity.
  partStep(e, 0.02f);
  EXPECT_EQ(e->rate, 0.0f);
  gmCAMERA* camera = gmCameraCreate(0, 0, 640, 480, 0);
  ASSERT_NE(camera, nullptr);
  hatch->flags |= OBJ_DRAWN;
  partStep(e, 0.02f);
  EXPECT_EQ(e->rate, 8.0f);
  gmCameraDestroy(camera);
  partEndEmitter(e);
}

// ---- glints -------------------------------------------------------------------------

TEST(ShineSize, GrowsToFullAtAThousandAndShrinksToMaxDist) {
  struct Case {
    float d, maxDist;
    int32_t size;  // trunc(factor x 70)
  } cases[] = {
      {10, 3000, 21},    // 0.3
      {50, 3000, 21},    // 0.3 at the start of the growth
      {525, 3000, 45},   // halfway: 0.65 -> 45.5
      {1000, 3000, 70},  // full
      {2000, 3000, 36},  // 1 - 1000 x 0.95 / 2000 = 0.525 -> 36.75
      {3000, 3000, 3},   // 0.05 -> 3.5
      {3500, 3000, 3},   // beyond: 0.05
      {1000, 1000, 0},   // no room to shrink
  };
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<int32_t>(std::trunc(_shineSizeFactor(c.d, c.maxDist) * SHINE_DEFAULT_RADIUS)), c.size)
        << c.d << " " << c.maxDist;
}

class Shine : public ::testing::Test {
 protected:
  void SetUp() override {
    using drovak::testing::Parts;
    ASSERT_TRUE(framework.start({.parts = Parts::kFramework})) << framework.failure();
    recorder = std::make_unique<drovak::testing::RendRecorder>();
    object.magic = SCN_INST_MAGIC;
    object.placement = r3dMIdentity;
    _shineInitRecord(&object, &shine);
    r3dCameraInit(&camera);
    r3dCameraSetViewport(&camera, 0, 0, 640, 480);
    place(525);
  }
  void TearDown() override {
    recorder.reset();
    framework.stop();
  }
  // The camera d in front of the glint, looking at it.
  void place(float d) {
    const r3dV pos{0, 0, -d}, dir{0, 0, 1}, up{0, 1, 0};
    r3dCameraSetPosDirUp(&camera, &pos, &dir, &up);
  }
  // One draw; the square's corners, none when nothing was drawn.
  std::vector<rendVERTEX> draw(float dt = 0.1f) {
    recorder->calls.clear();
    rendBeginView(&camera);
    _shineDraw(nullptr, &shine, &camera, dt);
    rendEndView();
    for (const auto& c : recorder->only(drovak::testing::RendCall::kScreenPoly))
      if (c.material.flags == 0x20200005u) return c.vertices;
    return {};
  }
  drovak::testing::Framework framework;
  std::unique_ptr<drovak::testing::RendRecorder> recorder;
  scnINSTANCE object{};
  shineRECORD shine{};
  r3dCamera camera{};
};

TEST_F(Shine, AppearsAtTheSixthDrawAsASquareCentredOnTheObject) {
  for (int32_t i = 0; i < SHINE_DEFAULT_CHECK_COUNT; ++i) {
    EXPECT_TRUE(draw().empty()) << i;
    EXPECT_EQ(shine.state, SHINE_HIDDEN);
  }
  const std::vector<rendVERTEX> square = draw();
  EXPECT_EQ(shine.state, SHINE_APPEARING);
  ASSERT_EQ(square.size(), 4u);
  // 525 away: half side trunc(0.65 x 70) = 45 pixels on 640 x 480, around
  // the view centre.
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
  for (const rendVERTEX& v : square) {
    x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
    EXPECT_EQ(v.color, 0xFFFFFFFFu);
  }
  EXPECT_NEAR(x1 - x0, 90.0f, 0.5f);
  EXPECT_NEAR(y1 - y0, 90.0f, 0.5f);
  EXPECT_NEAR((x0 + x1) / 2, 320.0f, 0.5f);
  EXPECT_NEAR((y0 + y1) / 2, 240.0f, 0.5f);
}

TEST_F(Shine, ShowsAfterTimeVisAndLingersTimeVisOutOfReach) {
  for (int32_t i = 0; i <= SHINE_DEFAULT_CHECK_COUNT; ++i) draw();  // the check: appearing, timer 0.1
  draw();                                                           // 0.2: not above timeVis
  EXPECT_EQ(shine.state, SHINE_APPEARING);
  draw();  // 0.3
  EXPECT_EQ(shine.state, SHINE_SHOWN);
  place(SHINE_DEFAULT_MAX_DIST + 10);  // out of reach: seen at the next check only
  for (int32_t i = 0; i < SHINE_DEFAULT_CHECK_COUNT - 2; ++i) draw();
  EXPECT_EQ(shine.state, SHINE_SHOWN);
  EXPECT_FALSE(draw().empty());  // the check: disappearing, still drawn (at 0.05 of the radius)
  EXPECT_EQ(shine.state, SHINE_DISAPPEARING);
  EXPECT_FALSE(draw().empty());  // timer 0.2 - 0.1 - 0.1 = 0: not below
  draw();
  EXPECT_EQ(shine.state, SHINE_HIDDEN);
  EXPECT_TRUE(draw().empty());
}

TEST_F(Shine, AHiddenOwnerDrawsNothing) {
  for (int32_t i = 0; i <= SHINE_DEFAULT_CHECK_COUNT; ++i) draw();
  object.flags |= SCNF_HIDDEN;
  EXPECT_TRUE(draw().empty());
  object.flags &= ~SCNF_HIDDEN;
  EXPECT_FALSE(draw().empty());
}

}  // namespace
