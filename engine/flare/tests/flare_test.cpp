// Glare sprites and the sun: sprite fades and the full table, the sun's fade
// states over time steps as a wall comes and goes, flare alpha and placement
// on the screen line through the view centre, all drawn through a recording
// front-end driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/flare/flare.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "engine/vis/vis.h"
#include "modeldb/mod.h"
#include "testing/framework.h"
#include "testing/level.h"
#include "testing/maprecord.h"
#include "testing/quiet.h"
#include "testing/rendrec.h"

namespace {

using drovak::testing::RendCall;
using drovak::testing::RendRecorder;

constexpr char kSection[] = "LENS_FLARE";
constexpr char kMarker[] = "SUN_AF";

void setKey(const char* key, int32_t value) {
  vekCfgAddSection(VEKCFG_SESSION, kSection);
  vekCfgAddInt(VEKCFG_SESSION, kSection, key);
  vekCfgSetInt(VEKCFG_SESSION, kSection, key, value);
}

// Screen bounds of a recorded polygon.
struct Bounds {
  float x0, y0, x1, y1;
  float cx() const { return (x0 + x1) / 2; }
  float cy() const { return (y0 + y1) / 2; }
};
Bounds boundsOf(const RendCall& c) {
  Bounds b{1e9f, 1e9f, -1e9f, -1e9f};
  for (const rendVERTEX& v : c.vertices) {
    b.x0 = std::min(b.x0, v.x), b.y0 = std::min(b.y0, v.y);
    b.x1 = std::max(b.x1, v.x), b.y1 = std::max(b.y1, v.y);
  }
  return b;
}

class Flare : public ::testing::Test {
 protected:
  void SetUp() override {
    using drovak::testing::Parts;
    ASSERT_TRUE(framework.start({.parts = Parts::kFramework | Parts::kData | Parts::kModels | Parts::kMessages,
                                 .messages = {64, 16, 16, 256, 0}}))
        << framework.failure();
    ASSERT_EQ(visInit(), 1);
    views[0] = view(0, 0, 0, 640, 480);
    gmpElapsedTime = 0.25f;
  }
  void TearDown() override {
    flareTermShine();
    flareTermSun();
    flareSetScene(nullptr);
    for (scnSCENE* s : scenes) scnDestroy(s);
    if (root) modDestroy(root);
    visTerm();
    EXPECT_TRUE(framework.stop());
  }

  static gmCAMERA view(int32_t number, float x, float y, float w, float h) {
    gmCAMERA v{};
    r3dCameraInit(&v.camera);
    r3dCameraSetViewport(&v.camera, x, y, w, h);
    const r3dV pos{0, 0, 0}, dir{0, 0, 1}, up{0, 1, 0};
    r3dCameraSetPosDirUp(&v.camera, &pos, &dir, &up);
    v.index = number;
    return v;
  }

  // One view: opened, every address asked to draw, closed (which flushes
  // the transparent queue into the recorder).
  void render(gmCAMERA* v) {
    rendBeginView(&v->camera);
    gmpBroadcast(GMP_RENDER, v, GMPB_PRIORITY);
    rendEndView();
  }

  // The level's sun marker at `at`, and a started map.
  void placeSun(const r3dV& at) {
    root = modCreate(MOD_FOLDER);
    modOBJECT* mark = modCreate(MOD_MARKER);
    modSetName(mark, kMarker);
    modGetTRS(mark)->pos = at;
    modAttach(mark, root);
    startMap();
  }
  // GMP_INIT_MAP as the loader sends it, for a map file whose tree is `root`.
  void startMap() {
    const gmMAPRECORD map = drovak::testing::mapRecord(root, nullptr);
    gmpBroadcast(GMP_INIT_MAP, &map, 0);
  }

  // A wall across the line of sight at depth 50 (front side towards the
  // camera), or a scene with a wall out of the way.
  scnSCENE* level(bool blocking) {
    const float x = blocking ? 0.0f : 500.0f;
    auto wall =
        drovak::testing::quadMesh({x - 50, -50, 50}, {x - 50, 50, 50}, {x + 50, 50, 50}, {x + 50, -50, 50});
    scnSCENE* s = drovak::testing::makeLevel({wall}, BBOX{-600, -100, 0, 600, 100, 200}, 2, 2, 2,
                                             drovak::testing::FaceSource::All);
    scenes.push_back(s);
    return s;
  }

  // Lens-flare settings of a sun that tests its sight every frame and fades
  // over 1 s.
  static void tune() {
    setKey("SizeSun", 10);
    setKey("ColorRSun", 100), setKey("ColorGSun", 101), setKey("ColorBSun", 102);
    setKey("FadeTime", 100);
    setKey("TimeShootRay", 0);
    setKey("CamOffset", 50);
    setKey("Dist1", 30), setKey("Dist2", 10), setKey("Dist3", 20), setKey("Dist4", 40);
    const char* sizes[] = {"Size1", "Size2", "Size3", "Size4", "Size5"};
    for (int32_t i = 0; i < FLARE_COUNT; i++) setKey(sizes[i], 2 + i);
    setKey("ColorR1", 10), setKey("ColorG1", 20), setKey("ColorB1", 30);
    setKey("ColorR3", 40), setKey("ColorG3", 50), setKey("ColorB3", 60);
  }

  std::vector<RendCall> polys() const { return rec.only(RendCall::kScreenPoly); }
  std::vector<RendCall> withFlags(uint32_t flags) const {
    std::vector<RendCall> out;
    for (const RendCall& c : polys())
      if (c.material.flags == flags) out.push_back(c);
    return out;
  }

  drovak::testing::Framework framework;
  RendRecorder rec;
  gmCAMERA views[2]{};
  modOBJECT* root = nullptr;
  std::vector<scnSCENE*> scenes;
};

// The material words the driver sees: blended world quads, blended screen
// quads, added screen quads past the driver's transform.
TEST(FlareMaterials, Words) {
  EXPECT_EQ(FLARE_SHINE_MATERIAL, 0x80000003u);
  EXPECT_EQ(FLARE_DISC_MATERIAL, 0xA0000003u);
  EXPECT_EQ(FLARE_FLARE_MATERIAL, 0xA0200005u);
}

// ---- Glare sprites ---------------------------------------------------------------

TEST(FlareShineAlpha, FadesInHoldsAndFadesOut) {
  struct Case {
    float life, age, fadeIn, fadeOut, expected;
  } cases[] = {
      {2, -0.1f, 0.5f, 0.5f, 0},
      {2, 0, 0.5f, 0.5f, 0},
      {2, 0.25f, 0.5f, 0.5f, 100},
      {2, 1, 0.5f, 0.5f, 200},
      {2, 1.75f, 0.5f, 0.5f, 100},
      {2, 2, 0.5f, 0.5f, 0},
      {2, 3, 0.5f, 0.5f, 0},
      {2, 0, 0, 0.5f, 200},
      {2, 1.9f, 0.5f, 0, 200},
      {2, 5e-8f, 1e-7f, 0.5f, 0},
      {0.001f, 0.00099995f, 0, 1e-7f, 0},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(flareShineAlpha(200, c.life, c.age, c.fadeIn, c.fadeOut), c.expected) << "age " << c.age;
}

TEST_F(Flare, ShineTableHolds256AndTheAddressIsMadeOnce) {
  const r3dV at{0, 0, 10}, facing{0, 0, -1};
  EXPECT_EQ(flareAddShine(&at, &facing, 1, nullptr, 255, nullptr, nullptr, 1, 0, 0, nullptr), 0);  // no address
  ASSERT_EQ(flareInitShine(FLARE_SHINE_CLASS, FLARE_SHINE_PRIORITY), 1);
  EXPECT_EQ(flareInitShine(FLARE_SHINE_CLASS, FLARE_SHINE_PRIORITY), 1);
  for (int32_t i = 0; i < FLARE_MAX_SHINES; i++)
    ASSERT_EQ(flareAddShine(&at, &facing, 1, nullptr, 255, nullptr, nullptr, 1, 0, 0, nullptr), 1) << i;
  EXPECT_EQ(flareAddShine(&at, &facing, 1, nullptr, 255, nullptr, nullptr, 1, 0, 0, nullptr), 0);
  gmpBroadcast(GMP_TERM_MAP, 0, 0);
  for (int32_t i = 0; i < FLARE_MAX_SHINES; i++) EXPECT_EQ(flareGetShine(i)->used, 0);
  EXPECT_EQ(flareAddShine(&at, &facing, 1, nullptr, 255, nullptr, nullptr, 1, 0, 0, nullptr), 1);
}

TEST_F(Flare, ShineFadesOverFrameStepsAndEnds) {
  ASSERT_EQ(flareInitShine(FLARE_SHINE_CLASS, FLARE_SHINE_PRIORITY), 1);
  const r3dV at{0, 0, 10}, facing{0, 0, -1};
  ASSERT_EQ(flareAddShine(&at, &facing, 1, nullptr, 200, nullptr, nullptr, 2, 0.5f, 0.5f, nullptr), 1);
  const flareSHINE* s = flareGetShine(0);
  // Each step colours the sprite for its age, then ages it by 0.25 s.
  const uint32_t alphas[] = {0, 100, 200, 200, 200, 200, 200, 100, 0};
  for (uint32_t a : alphas) {
    gmpBroadcast(GM_FRAME_TICK3, 0, 0);
    ASSERT_EQ(s->used, 1);
    for (const rendWVERTEX& v : s->quad) EXPECT_EQ(v.color, a << 24 | 0xFFFFFFu);
  }
  gmpSetGMPIdle();  // an idle framework leaves the sprite alone
  gmpBroadcast(GM_FRAME_TICK3, 0, 0);
  EXPECT_FLOAT_EQ(s->remaining, -0.25f);
  EXPECT_EQ(s->used, 1);
  gmpClearGMPIdle();
  gmpBroadcast(GM_FRAME_TICK3, 0, 0);
  EXPECT_EQ(s->used, 0);
}

void moveAndTint(void* user, rendWVERTEX* quad, rendMATERIAL* material) {
  material->factor = *static_cast<uint32_t*>(user);
  for (int32_t i = 0; i < 4; i++) quad[i].x += 1;
}

TEST_F(Flare, ShineIsDrawnAsAWorldQuadThroughItsCallback) {
  ASSERT_EQ(flareInitShine(FLARE_SHINE_CLASS, FLARE_SHINE_PRIORITY), 1);
  // Seen along its facing direction, so back-face culling keeps it.
  const r3dV at{0, 0, 10}, facing{0, 0, 1}, up{0, 1, 0};
  uint32_t tint = 0x12345678u;
  ASSERT_EQ(flareAddShine(&at, &facing, 2, &up, 200, nullptr, moveAndTint, 2, 0, 0, &tint), 1);
  // Corners: up and right (up x facing = +x) in the order ++, -+, --, +-.
  const flareSHINE* s = flareGetShine(0);
  const float corners[4][4] = {{2, 2, 0, 1}, {2, -2, 0, 0}, {-2, -2, 1, 0}, {-2, 2, 1, 1}};
  for (int32_t i = 0; i < 4; i++) {
    EXPECT_FLOAT_EQ(s->quad[i].x, corners[i][0]);
    EXPECT_FLOAT_EQ(s->quad[i].y, corners[i][1]);
    EXPECT_FLOAT_EQ(s->quad[i].z, 10);
    EXPECT_FLOAT_EQ(s->quad[i].u, corners[i][2]);
    EXPECT_FLOAT_EQ(s->quad[i].v, corners[i][3]);
  }
  gmpBroadcast(GM_FRAME_TICK3, 0, 0);
  render(&views[0]);
  const std::vector<RendCall> drawn = withFlags(FLARE_SHINE_MATERIAL);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].material.factor, tint);
  EXPECT_EQ(drawn[0].material.textureCount, 1);
  // The callback moved the quad one unit along x, which is (1, 0, 10) on screen.
  r2dV centre;
  const r3dV moved{1, 0, 10};
  ASSERT_EQ(rendProjectPoint(&views[0].camera, &moved, nullptr, &centre), 1);
  const Bounds b = boundsOf(drawn[0]);
  EXPECT_NEAR(b.cx(), centre.x, 1e-3);
  EXPECT_NEAR(b.cy(), centre.y, 1e-3);
  EXPECT_EQ(drawn[0].vertices[0].color, 200u << 24 | 0xFFFFFFu);
  EXPECT_EQ(s->quad[0].x, 2);  // the callback worked on a copy
}

// ---- Sun -------------------------------------------------------------------------

TEST_F(Flare, SettingsAreCreatedAndScaled) {
  EXPECT_EQ(vekCfgFindSection(VEKCFG_SESSION, kSection), nullptr);
  flareSETTINGS s;
  flareReadSettings(&s);
  EXPECT_FLOAT_EQ(s.fadeTime, 0);
  int32_t v = -1;
  EXPECT_EQ(vekCfgGetInt(VEKCFG_SESSION, kSection, "Dist4", &v), 1);  // the key now exists
  EXPECT_EQ(v, 0);
  tune();
  flareReadSettings(&s);
  EXPECT_FLOAT_EQ(s.sizeSun, 0.1f);
  EXPECT_FLOAT_EQ(s.sunColor[2], 102);
  EXPECT_FLOAT_EQ(s.camOffset, 0.5f);
  EXPECT_FLOAT_EQ(s.dist[0], -0.3f);
  EXPECT_FLOAT_EQ(s.dist[1], -0.1f);
  EXPECT_FLOAT_EQ(s.dist[3], 0.4f);
  EXPECT_FLOAT_EQ(s.size[4], 0.06f);
  EXPECT_FLOAT_EQ(s.color3[1], 50);
  EXPECT_FLOAT_EQ(s.fadeTime, 1);
}

TEST_F(Flare, ReloadReadsTheSettingsAgain) {
  ASSERT_EQ(flareInitSun(kMarker, FLARE_SUN_CLASS, FLARE_SUN_PRIORITY, 1), 1);
  EXPECT_FLOAT_EQ(flareGetSun(0)->settings.fadeTime, 0);
  setKey("FadeTime", 250);
  gmpBroadcast(GM_RELOAD_PARAMS, 0, 0);
  EXPECT_FLOAT_EQ(flareGetSun(0)->settings.fadeTime, 2.5f);
}

TEST_F(Flare, MarkerMakesTheSunUnlessSwitchedOff) {
  tune();
  ASSERT_EQ(flareInitSun(kMarker, FLARE_SUN_CLASS, FLARE_SUN_PRIORITY, 1), 1);
  placeSun({0, 0, 100});
  EXPECT_EQ(flareGetSun(0)->present, 1);
  gmpBroadcast(GMP_TERM_MAP, 0, 0);
  EXPECT_EQ(flareGetSun(0)->present, 0);

  vekCfgAddSection(VEKCFG_APP, "Video");
  vekCfgAddInt(VEKCFG_APP, "Video", "VIDEO_Sun");
  startMap();
  EXPECT_EQ(flareGetSun(0)->present, 0);
  render(&views[0]);
  EXPECT_TRUE(polys().empty());
  vekCfgSetInt(VEKCFG_APP, "Video", "VIDEO_Sun", 1);
  startMap();
  EXPECT_EQ(flareGetSun(0)->present, 1);

  modSetName(modGetNextChild(root, nullptr), "elsewhere");
  startMap();
  EXPECT_EQ(flareGetSun(0)->present, 0);
}

// The level GMP_INIT_MAP's map record gives is where the marker is looked
// for: a map file's tree, a database map's level model; no record, or one
// without a level, searches the whole database. Each place has its own
// marker position; a map without the marker has no sun although the
// database has one.
TEST_F(Flare, TheMapRecordNamesTheLevelOfTheSun) {
  ASSERT_EQ(flareInitSun(kMarker, FLARE_SUN_CLASS, FLARE_SUN_PRIORITY, 1), 1);
  auto node = [](uint32_t kind, const char* name, modOBJECT* parent) {
    modOBJECT* n = modCreate(kind);
    modSetName(n, name);
    if (parent) modAttach(n, parent);
    return n;
  };
  auto marker = [&](modOBJECT* parent, float x) {
    modGetTRS(node(MOD_MARKER, kMarker, parent))->pos = r3dV{x, 0, 100};
  };
  modOBJECT* db = node(MOD_FOLDER, "database", nullptr);
  modSetDBRoot(db);
  marker(db, 1);
  root = node(MOD_FOLDER, "map file", nullptr);  // the loader's tree of a map file
  modOBJECT* fileLevel = node(MOD_MODEL, "level", root);
  marker(fileLevel, 2);
  modOBJECT* dbLevel = node(MOD_MODEL, "database level", nullptr);
  marker(dbLevel, 3);
  modOBJECT* bare = node(MOD_FOLDER, "bare", nullptr);
  modOBJECT* bareLevel = node(MOD_MODEL, "bare level", bare);

  const gmMAPRECORD file = drovak::testing::mapRecord(root, fileLevel);
  const gmMAPRECORD database = drovak::testing::mapRecord(nullptr, dbLevel);
  const gmMAPRECORD empty = drovak::testing::mapRecord(nullptr, nullptr);
  const gmMAPRECORD without = drovak::testing::mapRecord(bare, bareLevel);
  const struct {
    const char* what;
    const gmMAPRECORD* record;
    bool present;
    float x;
  } cases[] = {
      {"a map file", &file, true, 2},
      {"a database map", &database, true, 3},
      {"no record", nullptr, true, 1},
      {"no level", &empty, true, 1},
      {"no marker in the map", &without, false, 0},
  };
  for (const auto& c : cases) {
    gmpBroadcast(GMP_INIT_MAP, c.record, 0);
    EXPECT_EQ(flareGetSun(0)->present, c.present ? 1 : 0) << c.what;
    if (c.present) {
      EXPECT_FLOAT_EQ(flareGetSun(0)->position.x, c.x) << c.what;
    }
    gmpBroadcast(GMP_TERM_MAP, 0, 0);
  }
  modDestroy(dbLevel);
  modDestroy(bare);
}

TEST_F(Flare, DiscIsAScreenSquareAroundTheSun) {
  tune();
  ASSERT_EQ(flareInitSun(kMarker, FLARE_SUN_CLASS, FLARE_SUN_PRIORITY, 1), 1);
  placeSun({10, 5, 100});
  render(&views[0]);
  const flareSUN* sun = flareGetSun(0);
  ASSERT_EQ(sun->discVisible, 1);
  r2dV expected;
  const r3dV at{10, 5, 100};
  ASSERT_EQ(rendProjectPoint(&views[0].camera, &at, nullptr, &expected), 1);
  EXPECT_NEAR(sun->screen.x, expected.x, 1e-3);
  EXPECT_NEAR(sun->screen.y, expected.y, 1e-3);
  const std::vector<RendCall> discs = withFlags(FLARE_DISC_MATERIAL);
  ASSERT_EQ(discs.size(), 1u);
  const Bounds b = boundsOf(discs[0]);
  // Half width 640 x 0.1 x 0.5; the 4:3 screen keeps the height equal.
  EXPECT_NEAR(b.x1 - b.x0, 64, 1e-3);
  EXPECT_NEAR(b.y1 - b.y0, 64, 1e-3);
  EXPECT_NEAR(b.cx(), expected.x, 1e-3);
  EXPECT_NEAR(b.cy(), expected.y, 1e-3);
  EXPECT_EQ(discs[0].vertices[0].color, 0xFF646566u);
  EXPECT_NEAR(discs[0].vertices[0].z, 100, 1e-3);

  // Behind the camera: no disc and no flares.
  rec.calls.clear();
  modGetTRS(modGetNextChild(root, nullptr))->pos = r3dV{0, 0, -100};
  startMap();
  render(&views[0]);
  EXPECT_EQ(flareGetSun(0)->discVisible, 0);
  EXPECT_EQ(flareGetSun(0)->state, FLARE_HIDDEN);
  EXPECT_TRUE(polys().empty());
}

// The frame broadcasts the sun and the glare sprites do nothing with are
// stated quiet: each answers 0 and leaves the sun's record and the sprite as
// they were. The third tick still ages the sprite and the render still draws.
TEST_F(Flare, FrameBroadcastsTheyLeaveAlonePassThemBy) {
  tune();
  ASSERT_EQ(flareInitShine(FLARE_SHINE_CLASS, FLARE_SHINE_PRIORITY), 1);
  ASSERT_EQ(flareInitSun(kMarker, FLARE_SUN_CLASS, FLARE_SUN_PRIORITY, 1), 1);
  placeSun({10, 5, 100});
  render(&views[0]);
  const r3dV at{0, 0, 10}, facing{0, 0, -1};
  ASSERT_EQ(flareAddShine(&at, &facing, 1, nullptr, 200, nullptr, nullptr, 2, 0.5f, 0.5f, nullptr), 1);
  gmpADDRESS* sunAddress = gmpFindAddress(FLARE_SUN_CLASS, 0);
  gmpADDRESS* shineAddress = gmpFindAddress(FLARE_SHINE_CLASS, 0);
  ASSERT_TRUE(sunAddress && shineAddress);
  using Messages = std::vector<uint32_t>;
  EXPECT_EQ(drovak::testing::statedFrameQuiet(sunAddress),
            (Messages{GMP_TIMER, GMP_DRAW, GMP_AFTER_CAMERA_CHANGE, GM_FRAME_TICK3}));
  EXPECT_EQ(drovak::testing::statedFrameQuiet(shineAddress),
            (Messages{GMP_TIMER, GMP_DRAW, GMP_AFTER_CAMERA_CHANGE, GM_FRAME_TICK2}));
  const flareSUN sunBefore = *flareGetSun(0);
  const flareSHINE shineBefore = *flareGetShine(0);
  for (gmpADDRESS* a : {sunAddress, shineAddress}) {
    for (uint32_t m : drovak::testing::statedFrameQuiet(a)) {
      EXPECT_EQ(a->proc(m, nullptr, 0, a->userData, a), 0) << m;
      EXPECT_EQ(gmpBroadcastClass(a->classId, m, 0, GMPB_PRIORITY), 0) << m;
    }
  }
  EXPECT_EQ(std::memcmp(flareGetSun(0), &sunBefore, sizeof sunBefore), 0);
  EXPECT_EQ(std::memcmp(flareGetShine(0), &shineBefore, sizeof shineBefore), 0);
  // One third tick ages the sprite by a frame step (0.25 s, as the fade test).
  gmpBroadcast(GM_FRAME_TICK3, 0, 0);
  EXPECT_FLOAT_EQ(flareGetShine(0)->remaining, shineBefore.remaining - 0.25f);
  rec.calls.clear();
  render(&views[0]);
  EXPECT_EQ(withFlags(FLARE_DISC_MATERIAL).size(), 1u);
}

TEST_F(Flare, TexturesAreFoundByNameAndMayBeMissing) {
  tune();
  ASSERT_EQ(txmInit(nullptr, 16), 1);
  txmTEXTURE* made[4];
  const char* names[4] = {"sun_disc", "lens_flare_1", "lens_flare_2", "shine"};
  for (int32_t i = 0; i < 4; i++) {
    made[i] = txmCreateColorTexture(names[i], 2, 2, 1, PXA_FMT_ARGB4444, 0, 0, nullptr);
    ASSERT_NE(made[i], nullptr);
  }
  ASSERT_EQ(flareInitSun(kMarker, FLARE_SUN_CLASS, FLARE_SUN_PRIORITY, 1), 1);
  gmpBroadcast(GMP_INIT_APP, 0, 0);
  placeSun({0, 0, 100});
  render(&views[0]);
  const std::vector<RendCall> discs = withFlags(FLARE_DISC_MATERIAL);
  ASSERT_EQ(discs.size(), 1u);
  EXPECT_EQ(discs[0].material.textures[0], made[0]);
  // "lens_flare_3" (flares 2 and 4) does not exist: those draw untextured.
  const txmTEXTURE* expected[FLARE_COUNT] = {made[1], nullptr, made[2], nullptr, made[3]};
  const std::vector<RendCall> flares = withFlags(FLARE_FLARE_MATERIAL);
  ASSERT_EQ(flares.size(), static_cast<size_t>(FLARE_COUNT));
  for (int32_t i = 0; i < FLARE_COUNT; i++) EXPECT_EQ(flares[i].material.textures[0], expected[i]) << i;
  flareTermSun();
  txmTerm();
}

// The flare alpha of each frame as a wall comes and goes: the fade states
// over 0.25 s steps with a fade time of 1 s; the sun at the view centre has
// edge alpha 255.
TEST_F(Flare, FadeStatesFollowTheSightTests) {
  tune();
  ASSERT_EQ(flareInitSun(kMarker, FLARE_SUN_CLASS, FLARE_SUN_PRIORITY, 1), 1);
  placeSun({0, 0, 100});
  scnSCENE* open = level(false);
  scnSCENE* blocked = level(true);
  struct Step {
    bool visible;
    int32_t state;
    float timer;
    uint32_t alpha;  // of the flares; 0: none drawn
  } steps[] = {
      {false, FLARE_HIDDEN, 0, 0},
      {true, FLARE_FADE_IN, 1, 0},
      {true, FLARE_FADE_IN, 0.75f, 63},
      {true, FLARE_FADE_IN, 0.5f, 127},
      // Hidden halfway: fades out from the level it had reached.
      {false, FLARE_FADE_OUT, 0.5f, 127},
      {false, FLARE_FADE_OUT, 0.25f, 63},
      {true, FLARE_FADE_IN, 0.75f, 63},
      {true, FLARE_FADE_IN, 0.5f, 127},
      {true, FLARE_FADE_IN, 0.25f, 191},
      {true, FLARE_FADE_IN, 0, 255},
      {true, FLARE_SHOWN, -0.25f, 255},
      {true, FLARE_SHOWN, -0.25f, 255},
      {false, FLARE_FADE_OUT, 1, 255},
      {false, FLARE_FADE_OUT, 0.75f, 191},
      {false, FLARE_FADE_OUT, 0.5f, 127},
      {false, FLARE_FADE_OUT, 0.25f, 63},
      {false, FLARE_FADE_OUT, 0, 0},
      {false, FLARE_HIDDEN, -0.25f, 0},
      {false, FLARE_HIDDEN, -0.25f, 0},
  };
  int32_t n = 0;
  for (const Step& s : steps) {
    flareSetScene(s.visible ? open : blocked);
    rec.calls.clear();
    render(&views[0]);
    const flareSUN* sun = flareGetSun(0);
    EXPECT_EQ(sun->visible, s.visible ? 1 : 0) << "step " << n;
    EXPECT_EQ(sun->state, s.state) << "step " << n;
    EXPECT_FLOAT_EQ(sun->fadeTimer, s.timer) << "step " << n;
    if (s.state != FLARE_HIDDEN) {
      EXPECT_FLOAT_EQ(sun->edgeAlpha, 255) << "step " << n;
    }
    const std::vector<RendCall> flares = withFlags(FLARE_FLARE_MATERIAL);
    if (s.state == FLARE_HIDDEN) {
      EXPECT_TRUE(flares.empty()) << "step " << n;
    } else {
      ASSERT_EQ(flares.size(), static_cast<size_t>(FLARE_COUNT)) << "step " << n;
      for (const RendCall& f : flares) EXPECT_EQ(f.vertices[0].color >> 24, s.alpha) << "step " << n;
    }
    EXPECT_EQ(withFlags(FLARE_DISC_MATERIAL).size(), 1u) << "step " << n;  // the disc shows regardless
    ++n;
  }
}

TEST_F(Flare, SightIsTestedEveryTimeShootRay) {
  tune();
  setKey("TimeShootRay", 60);  // 0.6 s: a test every third 0.25 s step
  ASSERT_EQ(flareInitSun(kMarker, FLARE_SUN_CLASS, FLARE_SUN_PRIORITY, 1), 1);
  placeSun({0, 0, 100});
  scnSCENE* blocked = level(true);
  render(&views[0]);  // the first test: nothing blocks
  EXPECT_EQ(flareGetSun(0)->visible, 1);
  flareSetScene(blocked);
  const int expected[] = {1, 1, 0, 0, 0};
  for (int v : expected) {
    render(&views[0]);
    EXPECT_EQ(flareGetSun(0)->visible, v);
  }
}

TEST_F(Flare, FlaresLieOnTheLineThroughTheCentre) {
  tune();
  ASSERT_EQ(flareInitSun(kMarker, FLARE_SUN_CLASS, FLARE_SUN_PRIORITY, 1), 1);
  const r3dV at{30, 20, 100};
  placeSun(at);
  for (int i = 0; i < 6; i++) render(&views[0]);  // faded in
  const flareSUN* sun = flareGetSun(0);
  ASSERT_EQ(sun->state, FLARE_SHOWN);
  const r3dCamera& cam = views[0].camera;
  const float cx = 320, cy = 240;
  // Independent flare points in camera space: base (0, 0, viewDist + 0.5),
  // direction to the sun.
  r3dV sunView;
  r3dCameraToView(&cam, &at, &sunView);
  const r3dV base{0, 0, cam.viewDist + 0.5f};
  r3dV dir{sunView.x - base.x, sunView.y - base.y, sunView.z - base.z};
  const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
  dir = r3dV{dir.x / len, dir.y / len, dir.z / len};
  const float dists[4] = {-0.3f, -0.1f, 0.2f, 0.4f};
  for (int32_t i = 0; i < FLARE_COUNT; i++) {
    r3dV p = sunView;
    if (i < 4) p = r3dV{base.x + dists[i] * dir.x, base.y + dists[i] * dir.y, base.z + dists[i] * dir.z};
    const r2dV plane{cam.viewDist * p.x / p.z, cam.viewDist * p.y / p.z};
    r2dV screen;
    rendViewToScreen(&cam, &plane, &screen);
    EXPECT_NEAR(sun->flareScreen[i].x, screen.x, 1e-2) << i;
    EXPECT_NEAR(sun->flareScreen[i].y, screen.y, 1e-2) << i;
    // On the line from the centre through the sun.
    const float cross =
        (sun->flareScreen[i].x - cx) * (sun->screen.y - cy) - (sun->flareScreen[i].y - cy) * (sun->screen.x - cx);
    EXPECT_NEAR(cross, 0, 1e-1) << i;
  }
  // The edge alpha: the smaller of the two axes' fall-offs.
  const float w = 640 * 0.1f * 0.5f, h = w / (640.0f / 480.0f * 0.75f);
  const float ax = 255 - 255 * std::fabs(sun->screen.x - cx) / (cx + w);
  const float ay = 255 - 255 * std::fabs(sun->screen.y - cy) / (cy + h);
  EXPECT_NEAR(sun->edgeAlpha, std::min(ax, ay), 1e-3);

  rec.calls.clear();
  render(&views[0]);
  const std::vector<RendCall> flares = withFlags(FLARE_FLARE_MATERIAL);
  ASSERT_EQ(flares.size(), static_cast<size_t>(FLARE_COUNT));
  const uint32_t rgb[FLARE_COUNT] = {0x0A141Eu, 0xFFFFFFu, 0x28323Cu, 0xFFFFFFu, 0xFFFFFFu};
  const uint32_t alpha = static_cast<uint32_t>(sun->edgeAlpha);
  for (int32_t i = 0; i < FLARE_COUNT; i++) {
    const Bounds b = boundsOf(flares[i]);
    const float half = 640 * static_cast<float>(2 + i) * 0.01f * 0.5f;
    EXPECT_NEAR(b.x1 - b.x0, 2 * half, 1e-2) << i;
    EXPECT_NEAR(b.y1 - b.y0, 2 * half, 1e-2) << i;
    EXPECT_NEAR(b.cx(), sun->flareScreen[i].x, 1e-2) << i;
    EXPECT_NEAR(b.cy(), sun->flareScreen[i].y, 1e-2) << i;
    EXPECT_EQ(flares[i].vertices[0].color, alpha << 24 | rgb[i]) << i;
    EXPECT_NEAR(flares[i].vertices[0].z, cam.nearDist + 1e-6f, 1e-5) << i;
    EXPECT_EQ(flares[i].material.textureCount, 1) << i;
  }
}

TEST_F(Flare, EdgeAlphaFallsTowardsTheViewportEdges) {
  tune();
  ASSERT_EQ(flareInitSun(kMarker, FLARE_SUN_CLASS, FLARE_SUN_PRIORITY, 1), 1);
  placeSun({0, 0, 100});
  modOBJECT* mark = modGetNextChild(root, nullptr);
  // x of the sun's screen point (depth 100) and the expected edge alpha.
  const r3dCamera& cam = views[0].camera;
  struct Case {
    float screenX;
    float alpha;
  } cases[] = {{320, 255}, {480, 255 - 255 * 160 / 352.0f}, {630, 255 - 255 * 310 / 352.0f}};
  for (const Case& c : cases) {
    const float planeX = (c.screenX - cam.viewportX) / cam.scaleX + cam.windowX;
    // The camera's x axis (its matrix's first row) may point along -x.
    modGetTRS(mark)->pos = r3dV{planeX * 100 / cam.viewDist * cam.matrix.m[0], 0, 100};
    startMap();
    render(&views[0]);
    EXPECT_NEAR(flareGetSun(0)->screen.x, c.screenX, 1e-2);
    EXPECT_NEAR(flareGetSun(0)->edgeAlpha, c.alpha, 1e-2) << c.screenX;
    EXPECT_NE(flareGetSun(0)->state, FLARE_HIDDEN);
  }
  // Far to the side: alpha 0 hides the flares.
  modGetTRS(mark)->pos = r3dV{1000, 0, 100};
  startMap();
  render(&views[0]);
  EXPECT_FLOAT_EQ(flareGetSun(0)->edgeAlpha, 0);
  EXPECT_EQ(flareGetSun(0)->state, FLARE_HIDDEN);
}

TEST_F(Flare, EachSunDrawsOnlyInItsOwnViewport) {
  tune();
  ASSERT_EQ(flareInitSun(kMarker, FLARE_SUN_CLASS, FLARE_SUN_PRIORITY, 2), 1);
  placeSun({0, 0, 100});
  views[0] = view(0, 0, 0, 640, 240);
  views[1] = view(1, 0, 240, 640, 240);
  render(&views[1]);
  EXPECT_EQ(flareGetSun(0)->discVisible, 0);
  EXPECT_EQ(flareGetSun(0)->state, FLARE_HIDDEN);
  EXPECT_EQ(flareGetSun(1)->discVisible, 1);
  EXPECT_EQ(flareGetSun(1)->state, FLARE_FADE_IN);
  const std::vector<RendCall> discs = withFlags(FLARE_DISC_MATERIAL);
  ASSERT_EQ(discs.size(), 1u);
  EXPECT_GE(boundsOf(discs[0]).y0, 240);  // in the lower viewport
  flareTermSun();
  EXPECT_EQ(flareGetSun(0), nullptr);
  EXPECT_EQ(gmpFindAddress(FLARE_SUN_CLASS, 1), nullptr);
}

}  // namespace
