// The mini-map on the interface harness (800 x 600). The map's rectangle is
// a 167-pixel square at (100, 100) px, so one box unit is one pixel and the
// window's centre is (183.5, 183.5) px. Most tests calibrate the map so that
// one metre is one texel: world (x, z) lies at texture (0.5 + x/512,
// 0.5 + z/512); the half-window is then 76.5 m across and 75.5 m down.
// Cars are '$CAR' addresses over scene objects the tests place; the
// checkpoint arrows 'A_CP' 0 answer from a table.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cars/car.h"
#include "core/framework/vekcfg.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "game/gm.h"
#include "game/gm_messages.h"
#include "game/level/gm_level.h"
#include "game/objects/gm_objects.h"
#include "math/r3d.h"
#include "modeldb/mod.h"
#include "modeldb/pictures/pxa.h"
#include "race/race.h"
#include "race/world/world.h"
#include "testing/fontpage.h"
#include "testing/quiet.h"
#include "testing/uiharness.h"
#include "ui/cockpit/ui_cockpit.h"
#include "ui/controls/ui_controls.h"
#include "ui/draw/ui_draw.h"
#include "ui/minimap/ui_minimap.h"

namespace {

using namespace drovak::testing;

constexpr float kW = UiHarness::kScreenWidth, kH = UiHarness::kScreenHeight;
constexpr float kLeft = 100.0f, kTop = 100.0f;  // pixels
constexpr float kCentre = kLeft + UI_MAP_BOX / 2.0f;
constexpr const char* kPicture = "test_trackmap";
constexpr float kTexel = 1.0f / UI_MAP_TEXELS;
// One metre per texel around the picture's middle.
constexpr float kWorld[6] = {0, 0, 1, 0, 0, 1};
constexpr float kMap[6] = {0.5f, 0.5f, 0.5f + kTexel, 0.5f, 0.5f, 0.5f + kTexel};
constexpr float kHalfU = UI_MAP_HALF_U * UI_MAP_TEXELS, kHalfV = UI_MAP_HALF_V * UI_MAP_TEXELS;  // metres

// The checkpoint arrows: alpha by checkpoint, and the players asked.
uint8_t g_alpha[RACE_MAX_CHECKPOINTS] = {};
std::vector<int32_t> g_asked;
int32_t arrowsProc(uint32_t message, gmpADDRESS*, vekPtrInt param, vekPtrInt, gmpADDRESS*) {
  if (message != GM_ACP_ARROW) return 1;
  acpARROW_QUERY* q = GM_ACP_ARROW.read(param);
  if (!q || q->checkpoint < 0 || q->checkpoint >= RACE_MAX_CHECKPOINTS) return 0;
  g_asked.push_back(q->player);
  q->alpha = g_alpha[q->checkpoint];
  return 1;
}
int32_t carProc(uint32_t, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*) { return 1; }

struct Car {
  scnINSTANCE object{};
  std::unique_ptr<carCAR_DATA> record = std::make_unique<carCAR_DATA>();
  gmpADDRESS* address = nullptr;

  void place(float x, float z, r3dV forward = {0, 0, -1}) {
    const r3dV pos{x, 0, z}, up{0, 1, 0};
    r3dMMakeFrame(&pos, nullptr, &up, &forward, &object.placement);
  }
};

// The quads of one texture, in drawing order.
std::vector<DrawnQuad> named(const std::vector<DrawnQuad>& quads, const std::string& name) {
  std::vector<DrawnQuad> out;
  for (const DrawnQuad& q : quads)
    if (q.name == name) out.push_back(q);
  return out;
}

float alphaOf(uint32_t colour) { return static_cast<float>(colour >> 24); }

class MiniMap : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(),
                         {UI_TEX_PANEL_OUTLINE, UI_MAP_TEX_ARROW, UI_MAP_TEX_CHECKPOINT, kPicture}))
        << ui.failure();
    ASSERT_TRUE(ui.addClass(GM_CLASS_MINIMAP, "GMR_MapRacer", gmrMapRacerProc, UI_CONTROL_PRIORITY));
    ASSERT_EQ(gmrMapRacerProc(GMP_INIT_APP, nullptr, 0, 0, nullptr), 1);
    ASSERT_TRUE(setSettingInt(UI_COCKPIT_SETTINGS, UI_COCKPIT_SHOW_MAP, 1));
    gmSetGameMode(GM_MODE_SINGLE);
    gmSetCurTrack(0);
    for (int32_t n = 0; n < 2; ++n) {
      maps[n] = gmpDlgCreateItem(ui.dialog(), GM_CLASS_MINIMAP, GM_MINIMAP_NUMBER + n, 0);
      ASSERT_TRUE(maps[n]);
      const gmpRECT rect{kLeft / kW, kTop / kH, (kLeft + UI_MAP_BOX) / kW, (kTop + UI_MAP_BOX) / kH};
      gmpSetRect(maps[n], &rect);
    }
    gmpEnableAddress(maps[1], 0);
    gmrMapSetTrack(txmFind(kPicture), kWorld, kMap);
    std::fill(std::begin(g_alpha), std::end(g_alpha), 0);
    g_asked.clear();
  }
  void TearDown() override {
    gmrMapSetTrack(nullptr, nullptr, nullptr);
    gmrMapRacerProc(GMP_TERM_APP, nullptr, 0, 0, nullptr);
    raceMapInfoClear();
    while (gmCameraGetCount() > 0) gmCameraDestroy(gmCameraGet(gmCameraGetCount() - 1));
    for (auto& c : cars) gmpDestroyAddress(CAR_CLASS_ID, c->address->number);
    cars.clear();
    if (root) modDestroy(root);
    if (HasFailure())
      for (const std::string& t : ui.framework.reports.all) std::cerr << "report: " << t << "\n";
    ui.stop();
    gmSetGameMode(GM_MODE_DIRECT);
  }

  // A ready car at (x, z); player 0 or 1 follows it as their car.
  Car& addCar(float x, float z, int32_t player = -1) {
    cars.push_back(std::make_unique<Car>());
    Car& car = *cars.back();
    car.object.magic = SCN_INST_MAGIC;
    car.object.classId = CAR_CLASS_ID;
    car.object.classData = car.record.get();
    car.record->ready = 1;
    car.record->gameObject = &car.object;
    car.place(x, z);
    car.address = gmpCreateAddress(CAR_CLASS_ID, static_cast<int32_t>(cars.size() - 1), GMPA_INSTANCE, carProc,
                                   reinterpret_cast<vekPtrInt>(&car.object), 0);
    car.object.address = car.address;
    if (player >= 0) gmpSetFocus(car.address, GM_FOCUS_PLAYER_CAR + player, 0);
    return car;
  }
  // Four checkpoints on the map (where is the track table's business) and
  // the arrows that answer for them.
  void checkpoints() {
    root = modCreate(MOD_FOLDER);
    modSetName(root, "level");
    modOBJECT* folder = modCreate(MOD_FOLDER);
    modSetName(folder, "Checkpoints");
    modAttach(folder, root);
    const r3dV points[] = {{0, 0, 0}, {0, 0, 50}, {50, 0, 50}, {50, 0, 0}};
    for (int32_t i = 0; i < 4; ++i) {
      modOBJECT* marker = modCreate(MOD_MARKER);
      modSetName(marker, ("cp_" + std::to_string(i + 1)).c_str());
      modGetTRS(marker)->pos = points[i];
      modAttach(marker, folder);
    }
    ASSERT_EQ(raceMapInfoInit(root), 1);
    ASSERT_EQ(raceGetNCheckpoints(), 4);
    ASSERT_TRUE(gmpCreateAddress(GM_ADR_ACP, 0, 0, arrowsProc, 0, 0));
  }
  // The map's picture files "trackmap_<n>" in a texture folder.
  void writeTrackPictures(std::initializer_list<int32_t> tracks) {
    const std::string folder = ui.dir + "/Textures";
    std::filesystem::create_directories(folder);
    ASSERT_EQ(txmAddPath(folder.c_str(), 1), 1);
    for (int32_t t : tracks) {
      pxaPICTURE* p = drovak::testing::makeBlankPicture(4);
      ASSERT_TRUE(p);
      const std::string file = folder + "/trackmap_" + std::to_string(t + 1) + ".pxa";
      EXPECT_EQ(pxaWriteFile(file.c_str(), p), 1);
      pxaDestroyImage(p);
    }
  }
  // The quads of the last draw whose texture is the car marks', with their
  // corners in pixels.
  std::vector<std::vector<rendVERTEX>> carMarks() {
    std::vector<std::vector<rendVERTEX>> out;
    for (const RendCall& c : ui.calls())
      if (c.kind == RendCall::kScreenPoly && c.material.textureCount > 0 &&
          std::string(c.material.textures[0]->name) == UI_MAP_TEX_ARROW)
        out.push_back(c.vertices);
    return out;
  }

  UiHarness ui;
  gmpADDRESS* maps[2] = {};
  std::vector<std::unique_ptr<Car>> cars;
  modOBJECT* root = nullptr;
};

// ---- projection ----

// For every track's own calibration: its three world points land on its
// three map points, and any point comes back from the map to where it was.
TEST_F(MiniMap, EveryTracksCalibrationMapsItsPointsAndComesBack) {
  writeTrackPictures({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  for (int32_t t = 0; t < GM_TRACK_COUNT; ++t) {
    SCOPED_TRACE(t);
    float world[6] = {}, map[6] = {};
    txmTEXTURE* picture = gmLoadTrackMap(t, world, map);
    ASSERT_TRUE(picture);
    gmrMapSetTrack(picture, world, map);
    for (int32_t i = 0; i < 3; ++i) {
      const r2dV w{world[i * 2], world[i * 2 + 1]};
      r2dV m{};
      ASSERT_EQ(gmrMapWorldToMap(&w, &m), 1);
      EXPECT_NEAR(m.x, map[i * 2], 1e-5f);
      EXPECT_NEAR(m.y, map[i * 2 + 1], 1e-5f);
    }
    for (const r2dV w : {r2dV{0, 0}, r2dV{-40.5f, 17.25f}, r2dV{63, -71}}) {
      r2dV m{}, back{};
      ASSERT_EQ(gmrMapWorldToMap(&w, &m), 1);
      ASSERT_EQ(gmrMapMapToWorld(&m, &back), 1);
      EXPECT_NEAR(back.x, w.x, 1e-3f);
      EXPECT_NEAR(back.y, w.y, 1e-3f);
    }
  }
}

// Coinciding points and collinear triangles (world or map) fix no map: both
// directions answer 0 and leave the output, and the window draws nothing.
// A thin triangle above the limit still works.
TEST_F(MiniMap, CoincidingAndCollinearCalibrationsAreRefused) {
  addCar(10, 20, 0);
  struct Case {
    const char* what;
    float world[6];
    float map[6];
    int32_t answer;
  } cases[] = {
      {"first world point on the second", {0, 0, 0, 0.0000005f, 0, 1}, {0.5f, 0.5f, 0.6f, 0.5f, 0.5f, 0.6f}, 0},
      {"first world point on the third", {3, 4, 1, 0, 3, 4}, {0.5f, 0.5f, 0.6f, 0.5f, 0.5f, 0.6f}, 0},
      {"second world point on the third", {0, 0, 5, 5, 5, 5}, {0.5f, 0.5f, 0.6f, 0.5f, 0.5f, 0.6f}, 0},
      {"world points on a line", {0, 0, 10, 10, 30, 30}, {0.5f, 0.5f, 0.6f, 0.5f, 0.5f, 0.6f}, 0},
      {"map points on a line", {0, 0, 1, 0, 0, 1}, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}, 0},
      {"map points coincide", {0, 0, 1, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.6f}, 0},
      {"no calibration", {}, {}, 0},
      {"thin but open", {0, 0, 100, 0, 50, 0.1f}, {0.5f, 0.5f, 0.6f, 0.5f, 0.55f, 0.5001f}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gmrMapSetTrack(txmFind(kPicture), c.world, c.map);
    const r2dV point{10, 20};
    r2dV out{-7, -7};
    EXPECT_EQ(gmrMapWorldToMap(&point, &out), c.answer);
    EXPECT_EQ(gmrMapMapToWorld(&point, &out), c.answer);
    if (!c.answer) {
      EXPECT_EQ(out.x, -7);
      EXPECT_EQ(out.y, -7);
    }
    EXPECT_EQ(ui.draw().empty(), c.answer == 0);
  }
}

// ---- drawing ----

// The window's three quads stretch the box over the rectangle and show the
// picture around the followed car; then its mark in the middle, then the
// outline panel's eight pieces.
TEST_F(MiniMap, WindowShowsThePictureAroundTheFollowedCar) {
  addCar(10, -20, 0);
  const std::vector<DrawnQuad> quads = ui.draw();
  ASSERT_EQ(quads.size(), 3u + 1u + 8u);
  const r2dV c{0.5f + 10 * kTexel, 0.5f - 20 * kTexel};
  // Box rows 5..19, 19..147, 147..159: the widest columns 7..160 in the middle.
  const struct {
    float left, top, right, bottom;
  } rows[] = {{7, 5, 160, 19}, {7, 19, 160, 147}, {7, 147, 160, 159}};
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(quads[i].name, kPicture);
    EXPECT_EQ(quads[i].colour, 0xFFFFFFFFu);
    EXPECT_NEAR(quads[i].rect.left * kW, kLeft + rows[i].left, 1e-3f);
    EXPECT_NEAR(quads[i].rect.top * kH, kTop + rows[i].top, 1e-3f);
    EXPECT_NEAR(quads[i].rect.right * kW, kLeft + rows[i].right, 1e-3f);
    EXPECT_NEAR(quads[i].rect.bottom * kH, kTop + rows[i].bottom, 1e-3f);
    // One texel per box unit, the box's middle (83.5) on the car.
    EXPECT_NEAR(quads[i].uv.left, c.x + (rows[i].left - 83.5f) * kTexel, 1e-6f);
    EXPECT_NEAR(quads[i].uv.top, c.y + (rows[i].top - 83.5f) * kTexel, 1e-6f);
    EXPECT_NEAR(quads[i].uv.bottom, c.y + (rows[i].bottom - 83.5f) * kTexel, 1e-6f);
  }
  // The top quad's corners: (22, 5), (146, 5), (160, 19), (7, 19).
  const std::vector<RendCall> polys = [&] {
    std::vector<RendCall> out;
    for (const RendCall& call : ui.calls())
      if (call.kind == RendCall::kScreenPoly) out.push_back(call);
    return out;
  }();
  ASSERT_EQ(polys[0].vertices.size(), 4u);
  EXPECT_FLOAT_EQ(polys[0].vertices[0].x, kLeft + 22);
  EXPECT_FLOAT_EQ(polys[0].vertices[1].x, kLeft + 146);
  EXPECT_FLOAT_EQ(polys[0].vertices[2].y, kTop + 19);
  EXPECT_FLOAT_EQ(polys[0].vertices[3].x, kLeft + 7);

  EXPECT_EQ(quads[3].name, UI_MAP_TEX_ARROW);
  EXPECT_FLOAT_EQ(quads[3].uv.left, 0.0f);  // the followed car's half
  EXPECT_FLOAT_EQ((quads[3].rect.left + quads[3].rect.right) * kW / 2, kCentre);
  EXPECT_FLOAT_EQ((quads[3].rect.top + quads[3].rect.bottom) * kH / 2, kCentre);
  EXPECT_EQ(named(quads, UI_TEX_PANEL_OUTLINE).size(), 8u);
  // A map not placed yet (no rectangle) draws nothing.
  const gmpRECT none{0, 0, 0, 0};
  gmpSetRect(maps[0], &none);
  EXPECT_TRUE(ui.draw().empty());
}

// The followed car's mark points where the car drives on the screen: the
// picture's u grows with x and v with z, so driving +x points right and
// driving -z points up. The mark's tip is the middle of its top edge.
TEST_F(MiniMap, CarMarkTurnsWithTheHeading) {
  Car& car = addCar(0, 0, 0);
  const struct {
    r3dV forward;
    float tipX, tipY;  // from the centre, pixels
  } cases[] = {{{0, 0, -1}, 0, -16}, {{1, 0, 0}, 16, 0}, {{0, 0, 1}, 0, 16}, {{-1, 0, 0}, -16, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.forward.x << "," << c.forward.z);
    car.place(0, 0, c.forward);
    ui.draw();
    const auto marks = carMarks();
    ASSERT_EQ(marks.size(), 1u);
    // Corners (left, top), (left, bottom), (right, bottom), (right, top) of the mark.
    const rendVERTEX& a = marks[0][0];
    const rendVERTEX& d = marks[0][3];
    EXPECT_NEAR((a.x + d.x) / 2 - kCentre, c.tipX, 1e-3f);
    EXPECT_NEAR((a.y + d.y) / 2 - kCentre, c.tipY, 1e-3f);
    EXPECT_NEAR(std::hypot(a.x - d.x, a.y - d.y), UI_MAP_CAR_WIDTH, 1e-3f);
  }
}

// Another car's mark sits at its place (one pixel a metre across the middle
// rows) and fades from two thirds of the half-window out to five sixths,
// where it is gone; a hidden car and the followed car have no other-car mark.
TEST_F(MiniMap, OtherCarsFadeTowardsTheEdge) {
  addCar(0, 0, 0);
  Car& other = addCar(0, 0);
  const struct {
    float fx, fy;  // fractions of the half-window
    float alpha;   // -1: no mark
  } cases[] = {
      {0.5f, 0, 255}, {0, -0.6f, 255}, {0.75f, 0, 127.5f}, {-0.75f, 0, 127.5f}, {0, 0.75f, 127.5f},
      {0.8f, 0, 51},  {0.832f, 0, 2},  {0.834f, 0, -1},    {0, -0.834f, -1},    {0.75f, 0.8f, 51},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fx << "," << c.fy);
    const float x = c.fx * kHalfU, z = c.fy * kHalfV;
    other.place(x, z);
    ui.draw();
    const auto vertices = carMarks();
    if (c.alpha < 0) {
      EXPECT_EQ(vertices.size(), 1u);  // the followed car only
      continue;
    }
    ASSERT_EQ(vertices.size(), 2u);
    const std::vector<rendVERTEX>& mark = vertices[0];
    EXPECT_NEAR(alphaOf(mark[0].color), c.alpha, 1.0f);
    EXPECT_FLOAT_EQ(mark[0].u, 0.5f);  // the other cars' half
    const float cx = (mark[0].x + mark[2].x) / 2, cy = (mark[0].y + mark[2].y) / 2;
    EXPECT_NEAR(cx, kCentre + x, 1e-2f);
    // Down the window the marks spread 154 box rows over 151 texels from row 5.
    EXPECT_NEAR(cy, kTop + 5 + (z + kHalfV) * 154.0f / 151.0f, 1e-2f);
  }
  other.object.flags |= SCNF_DISABLED;
  other.place(10, 0);
  ui.draw();
  EXPECT_EQ(carMarks().size(), 1u);
}

// A checkpoint shows with the arrows' alpha (at most 200) and fades from
// three quarters of the half-window to seven eighths, where it is gone; an
// answer of 0 hides it. Track 0's first mark is at texel (316, 213).
TEST_F(MiniMap, CheckpointsBlinkWithTheArrowsAndFade) {
  checkpoints();
  Car& car = addCar(0, 0, 0);
  const float markX = 316 - 256, markZ = 213 - 256;
  const struct {
    uint8_t answer;
    float fx;
    float alpha;  // -1: no mark
  } cases[] = {
      {255, 0, 200},       {77, 0, 77},         {0, 0, -1},        {200, 0.7f, 200},
      {200, 0.8125f, 100}, {200, 0.874f, 1.6f}, {200, 0.876f, -1}, {0, 0.8125f, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.answer) << " at " << c.fx);
    g_alpha[0] = c.answer;
    // The car so far left of the mark that the mark lies fx half-windows right.
    car.place(markX - c.fx * kHalfU, markZ);
    g_asked.clear();
    const std::vector<DrawnQuad> marks = named(ui.draw(), UI_MAP_TEX_CHECKPOINT);
    EXPECT_EQ(g_asked, (std::vector<int32_t>{0, 0, 0, 0}));  // every checkpoint, for player 0
    if (c.alpha < 0) {
      EXPECT_TRUE(marks.empty());
      continue;
    }
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_NEAR(alphaOf(marks[0].colour), c.alpha, 1.0f);
    EXPECT_FLOAT_EQ(marks[0].uv.left, 0.5f);
    EXPECT_NEAR((marks[0].rect.right - marks[0].rect.left) * kW, UI_MAP_CHECKPOINT_SIZE, 1e-3f);
    EXPECT_NEAR((marks[0].rect.left + marks[0].rect.right) * kW / 2, kCentre + c.fx * kHalfU, 1e-2f);
  }
}

// "ShowMap" 0 hides both maps; player 1's map shows only in the two split
// screen modes, following player 1's car.
TEST_F(MiniMap, SettingAndSplitScreenDecideWhichMapsDraw) {
  addCar(0, 0, 0);
  addCar(30, 0, 1);
  gmpEnableAddress(maps[1], 1);
  for (int32_t mode = 0; mode < GM_MODE_COUNT; ++mode) {
    SCOPED_TRACE(mode);
    gmSetGameMode(mode);
    const std::vector<DrawnQuad> windows = named(ui.draw(), kPicture);
    const bool split = mode == GM_MODE_SPLIT || mode == GM_MODE_SPLIT_LAG;
    ASSERT_EQ(windows.size(), split ? 6u : 3u);
    if (split) {
      EXPECT_NEAR(windows[3].uv.left - windows[0].uv.left, 30 * kTexel, 1e-6f);
    }
  }
  vekCfgSetInt(VEKCFG_APP, UI_COCKPIT_SETTINGS, UI_COCKPIT_SHOW_MAP, 0);
  EXPECT_TRUE(ui.draw().empty());
  gmSetGameMode(GM_MODE_SINGLE);
  EXPECT_TRUE(ui.draw().empty());
}

// The followed object: the viewport camera's target first, then what the
// player controls, then the player's car; none draws nothing.
TEST_F(MiniMap, FollowsCameraTargetThenControlThenCar) {
  EXPECT_TRUE(ui.draw().empty());
  Car& own = addCar(10, 0, 0);
  Car& controlled = addCar(20, 0);
  Car& watched = addCar(30, 0);
  const auto centreU = [&] { return named(ui.draw(), kPicture).at(0).uv.left - (7 - 83.5f) * kTexel; };
  EXPECT_NEAR(centreU(), 0.5f + 10 * kTexel, 1e-6f);
  gmpSetFocus(controlled.address, GM_FOCUS_CONTROL, 0);
  EXPECT_NEAR(centreU(), 0.5f + 20 * kTexel, 1e-6f);
  gmCAMERA* camera = gmCameraCreate(0, 0, 800, 600, 0);
  ASSERT_TRUE(camera);
  gmCameraSetTarget(camera, watched.address, 0);
  EXPECT_NEAR(centreU(), 0.5f + 30 * kTexel, 1e-6f);
  (void)own;
}

// At the map's start each address loads the current track's picture once,
// with its calibration; at its end the picture is destroyed. A track
// without a picture file draws nothing.
TEST_F(MiniMap, TrackPictureLivesFromMapStartToMapEnd) {
  gmrMapSetTrack(nullptr, nullptr, nullptr);
  writeTrackPictures({3});
  addCar(0, 0, 0);
  gmSetCurTrack(3);
  ASSERT_EQ(gmpSend(maps[0], GMP_INIT_MAP, 0, nullptr), 1);
  txmTEXTURE* picture = gmrMapPicture();
  ASSERT_TRUE(picture);
  EXPECT_STREQ(picture->name, "trackmap_4");
  ASSERT_EQ(gmpSend(maps[1], GMP_INIT_MAP, 0, nullptr), 1);
  EXPECT_EQ(gmrMapPicture(), picture);
  float world[6] = {}, map[6] = {};
  txmTEXTURE* again = gmLoadTrackMap(3, world, map);
  ASSERT_TRUE(again);
  txmDestroyTexture(again);
  const r2dV w0{world[0], world[1]};
  r2dV m0{};
  ASSERT_EQ(gmrMapWorldToMap(&w0, &m0), 1);
  EXPECT_NEAR(m0.x, map[0], 1e-5f);
  EXPECT_EQ(named(ui.draw(), "trackmap_4").size(), 3u);

  ASSERT_EQ(gmpSend(maps[0], GMP_TERM_MAP, 0, nullptr), 1);
  EXPECT_EQ(gmrMapPicture(), nullptr);
  EXPECT_EQ(txmFind("trackmap_4"), nullptr);
  EXPECT_TRUE(ui.draw().empty());

  gmSetCurTrack(5);
  ASSERT_EQ(gmpSend(maps[0], GMP_INIT_MAP, 0, nullptr), 1);
  EXPECT_EQ(gmrMapPicture(), nullptr);
  EXPECT_TRUE(ui.draw().empty());
}

// What each of the class's messages does, seen in what the maps draw after
// it (the window, the followed car's mark, the outline). Sent to the class
// without an address, every message it takes is answered 1 and draws or
// loads nothing; the frame timer and a command are not taken. To a map: its
// draw message draws it; the address's life-cycle messages are taken and
// change nothing drawn; the application's end forgets the marks' texture
// (the mark goes, the window and the outline stay) and its start finds it
// again; the map's end lets go of the picture, and without it no map draws.
TEST_F(MiniMap, EachMessageAndWhatItChanges) {
  addCar(10, -20, 0);
  const std::vector<DrawnQuad> shown = ui.draw();
  ASSERT_EQ(shown.size(), 3u + 1u + 8u);  // as the window test works out
  const auto same = [](const std::vector<DrawnQuad>& a, const std::vector<DrawnQuad>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].name != b[i].name || a[i].rect.left != b[i].rect.left || a[i].rect.top != b[i].rect.top ||
          a[i].uv.left != b[i].uv.left || a[i].uv.top != b[i].uv.top || a[i].colour != b[i].colour)
        return false;
    return true;
  };

  for (uint32_t m :
       {uint32_t(GMP_CREATE), uint32_t(GMP_DESTROY), uint32_t(GMP_TIMER_CLASS), uint32_t(GMP_INIT),
        uint32_t(GMP_TERM), uint32_t(GMP_DRAW_ITEM), uint32_t(GMP_INIT_MAP), uint32_t(GMP_TERM_MAP)}) {
    ui.takeDrawn();
    EXPECT_EQ(gmrMapRacerProc(m, nullptr, 0, 0, nullptr), 1) << m;
    EXPECT_TRUE(ui.takeDrawn().empty()) << m;
    EXPECT_TRUE(same(ui.draw(), shown)) << m;
  }
  EXPECT_EQ(gmrMapRacerProc(GMP_TIMER, nullptr, 0, 0, nullptr), 0);
  EXPECT_EQ(gmrMapRacerProc(GMP_COMMAND, nullptr, 0, 0, nullptr), 0);
  EXPECT_TRUE(same(ui.draw(), shown));

  ui.takeDrawn();
  EXPECT_EQ(gmpSend(maps[0], GMP_DRAW_ITEM, 0, nullptr), 1);
  EXPECT_TRUE(same(UiHarness::drawnQuads(ui.takeDrawn()), shown));
  for (uint32_t m : {uint32_t(GMP_CREATE), uint32_t(GMP_TIMER_CLASS), uint32_t(GMP_INIT), uint32_t(GMP_TERM)}) {
    EXPECT_EQ(gmrMapRacerProc(m, nullptr, 0, maps[0]->userData, maps[0]), 1) << m;
    EXPECT_TRUE(same(ui.draw(), shown)) << m;
  }

  EXPECT_EQ(gmrMapRacerProc(GMP_TERM_APP, nullptr, 0, 0, nullptr), 1);
  std::vector<DrawnQuad> quads = ui.draw();
  EXPECT_EQ(quads.size(), 3u + 8u);
  EXPECT_TRUE(named(quads, UI_MAP_TEX_ARROW).empty());
  EXPECT_EQ(named(quads, kPicture).size(), 3u);
  EXPECT_EQ(gmrMapRacerProc(GMP_INIT_APP, nullptr, 0, 0, nullptr), 1);
  EXPECT_TRUE(same(ui.draw(), shown));

  EXPECT_EQ(gmpSend(maps[0], GMP_TERM_MAP, 0, nullptr), 1);
  EXPECT_EQ(gmrMapPicture(), nullptr);
  EXPECT_EQ(txmFind(kPicture), nullptr);
  EXPECT_TRUE(ui.draw().empty());
}

// Every frame broadcast but the timer class is stated quiet: each answers 0
// and leaves the map as it draws; the draw it acts on still comes.
TEST_F(MiniMap, FrameBroadcastsPassTheMapBy) {
  addCar(10, -20, 0);
  const std::vector<DrawnQuad> before = ui.draw();
  ASSERT_EQ(before.size(), 3u + 1u + 8u);  // as the window test works out
  const std::vector<uint32_t> quiet = {GMP_TIMER,  GMP_DRAW,       GMP_AFTER_CAMERA_CHANGE,
                                       GMP_RENDER, GM_FRAME_TICK2, GM_FRAME_TICK3};
  for (gmpADDRESS* map : maps) {
    EXPECT_EQ(drovak::testing::statedFrameQuiet(map), quiet);
    for (uint32_t m : quiet) EXPECT_EQ(gmrMapRacerProc(m, nullptr, 0, map->userData, map), 0) << m;
  }
  for (uint32_t m : quiet) EXPECT_EQ(gmpBroadcastClass(GM_CLASS_MINIMAP, m, 0, GMPB_PRIORITY), 0) << m;
  const std::vector<DrawnQuad> after = ui.draw();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].name, before[i].name);
    EXPECT_EQ(after[i].rect.left, before[i].rect.left);
    EXPECT_EQ(after[i].uv.top, before[i].uv.top);
  }
  EXPECT_EQ(gmrMapRacerProc(GMP_TIMER_CLASS, nullptr, 0, 0, nullptr), 1);
}

}  // namespace
