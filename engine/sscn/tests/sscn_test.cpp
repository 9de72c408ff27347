// The static scene renderer on the recording fake: the order of one frame's
// work per viewport, layers in split screen, fog and fade switches, the
// detail settings and the map's set-up and end.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "core/dataio/tio.h"
#include "core/messages/scripts/scrp.h"
#include "engine/dyna/dyna.h"
#include "engine/r2d/r2d.h"
#include "engine/rend/rend.h"
#include "engine/rhw/rhw.h"
#include "engine/scn/tests/scn_fixture.h"
#include "engine/sscn/tests/sscn_stage.h"
#include "testing/level.h"

namespace {

using sscntest::g_seen;
using sscntest::Quad;

// Driver hooks, front end wrappers and the probe write to this one list, so their relative order
// can be compared.
std::vector<std::string> g_log;

void note(const char* format, ...) __attribute__((format(printf, 1, 2)));
void note(const char* format, ...) {
  // A note longer than 127 characters is cut short.
  char text[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  g_log.emplace_back(text);
}

// ---- A render hardware driver that only notes what the manager asks ----------

rhwDRIVER g_driver;
rhwMODE g_mode{640, 480, 0, 32, 60, RHW_MODE_WINDOW};

// Answers 1 to every command, so selecting the driver and setting the mode succeed without
// hardware. Only clears and depth ranges leave a note.
int32_t driverProc(int32_t command, void* data, uintptr_t) {
  if (command == RHW_CMD_CLEAR) {
    const auto* c = static_cast<const rhwCLEAR*>(data);
    note("clear %d,%d-%d,%d %08X", c->left, c->top, c->right, c->bottom, c->colour);
  } else if (command == RHW_CMD_DEPTHRANGE) {
    const auto* d = static_cast<const rhwDEPTH*>(data);
    note("depth range %g %g", double(d->nearZ), double(d->farZ));
  }
  return 1;
}
int32_t fogHook(int32_t on) {
  note("fog %d", on);
  return 1;
}
int32_t depthWriteHook(int32_t on) {
  note("depth write %d", on);
  return 1;
}
int enumDevices() { return 1; }
int32_t driverList(rhwDRIVER** out, int32_t) {
  g_driver = rhwDRIVER{};
  std::snprintf(g_driver.name, sizeof g_driver.name, "%s", "noting driver");
  g_driver.caps = RHW_CAPS_HWRASTER | RHW_CAPS_USABLE | RHW_CAPS_WINDOW | RHW_CAPS_FOG;
  g_driver.proc = driverProc;
  g_driver.hookFog = fogHook;
  g_driver.hookDepthWrite = depthWriteHook;
  g_driver.modeCount = 1;
  // One mode is listed; the second entry stays null from the zeroed allocation.
  g_driver.modes = static_cast<rhwMODE**>(vekCalloc(2, sizeof(rhwMODE*)));
  g_driver.modes[0] = &g_mode;
  out[0] = &g_driver;
  return 1;
}
void freeDriverList() {}

// ---- The front end's slots, noted and passed on --------------------------------

rendDRIVER g_real;

// The wrappers note the call and then pass it to the slot saved in g_real, so the real renderer
// still does its work on the fake device.
void beginView(r3dCamera* camera) {
  note("begin view %g", double(camera->viewportX));
  if (g_real.beginView) g_real.beginView(camera);
}
// The detail pass replaces this slot while it runs, so its walk leaves no "draw" notes.
int objDraw(objINSTANCE* object, int32_t clip, int32_t first, int32_t count) {
  note("draw %d", int(object->id));
  return g_real.objDraw ? g_real.objDraw(object, clip, first, count) : 1;
}
int screenPoly(int32_t count, rendVERTEX* vertices, const rendMATERIAL* material) {
  // The first vertex's colour is enough to identify the fade overlay, which has a single colour.
  note("screen poly %08X", vertices[0].color);
  return g_real.screenPoly ? g_real.screenPoly(count, vertices, material) : 1;
}
void viewDone() {
  note("view done");
  if (g_real.viewDone) g_real.viewDone();
}
// A second listener beside the stage's own probe: it puts the broadcast into the shared log, in
// order with the drawing.
int32_t probeNote(uint32_t message, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*) {
  if (message == GMP_RENDER) note("render layer %d", int(rendGetLayer()));
  return 1;
}

class Frame : public sscntest::Stage {
 protected:
  // Two quads: 0 for every viewport, 1 for viewport 0 only.
  void SetUp() override {
    g_log.clear();
    // Quad 1 has mask 0x1, so the second viewport must leave it out.
    ASSERT_TRUE(open(false, {Quad{-8, -8, 0, 8, 5, 0xFF00FF00u}, Quad{0, -8, 8, 8, 5, 0xFFFF0000u, 0x1}}));
    const rhwDRIVERSOURCE source{enumDevices, driverList, freeDriverList};
    rhwRegisterDriverSource(&source);
    ASSERT_EQ(rhwInit(), 1);
    ASSERT_EQ(rhwSelectDriver(rhwFindDriver("noting driver")), 1);
    ASSERT_EQ(rhwRequestMode(&g_mode, this, RHW_REQ_WINDOW), 1);
    ASSERT_EQ(rhwInitHW(), 1);
    ASSERT_EQ(rhwSetRenderFlags(RHW_OPT_DEPTHWRITE, 1), 1);  // as a frame finds it
    // The real slots are saved before the wrappers go in. Saved afterwards, g_real would hold the
    // wrappers and each would call itself without end.
    rendGetDriver(&g_real);
    rendSetBeginViewCB(beginView);
    rendSetObjDrawCB(objDraw);
    rendSetScreenPolyCB(screenPoly);
    rendSetViewDoneCB(viewDone);
    ASSERT_NE(gmpCreateAddress('NOTE', 0, 0, probeNote, 0, 0), nullptr);
    // Two viewports side by side, covering x 0..64 and 64..128.
    camera(0, 0, 0, 64, 64);
    camera(1, 64, 0, 64, 64);
  }
  // The hardware layer goes down before the base class closes the rig and the framework beneath
  // it.
  void TearDown() override {
    rhwTermHW();
    rhwTerm();
    rhwRegisterDriverSource(nullptr);
    Stage::TearDown();
  }
};

TEST_F(Frame, EachViewDrawsInOrderAndTheSecondIsClearedFirst) {
  setApp(nullptr, "VIDEO_UseFog", 1);
  setApp("Video", "VIDEO_Fog", 1);
  // Alpha 0x80 must come back as the overlay colour 80000000 in both views.
  gmpSetColor(fade, 0x80000000u);
  scnINSTANCE* ball = drovak::testing::addBall(scene, {0, 0, 40});
  // Marked by hand, so the check of drawnLeft below proves that the renderer wipes the flag before
  // it broadcasts.
  ball->flags |= SCNF_DRAWN;
  // Drops the notes made during set-up, leaving one frame's worth to compare.
  g_log.clear();
  frame();
  const std::vector<std::string> view0 = {
      "begin view 0",         "fog 1",         "draw 1",        "draw 0", "render layer 0", "depth write 0",
      "screen poly 80000000", "depth write 1", "depth write 0", "fog 0",  "view done",      "depth write 1"};
  std::vector<std::string> expected = view0;
  // Camera 1 starts at x 64 and is 64 wide, so the clear runs from 64 to 128. It stands before
  // that view's "begin view" and has no counterpart for view 0.
  expected.push_back("clear 64,0-128,64 4F4F4F7F");
  for (std::string s : view0) {
    if (s == "draw 1") continue;  // quad 1 is in layer 0 only
    if (s == "begin view 0") s = "begin view 64";
    if (s == "render layer 0") s = "render layer 1";
    expected.push_back(s);
  }
  // The rig closes its view once more after the frame.
  std::vector<std::string> got(g_log.begin(), g_log.begin() + std::min(g_log.size(), expected.size()));
  EXPECT_EQ(got, expected);
  // One broadcast per viewport.
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_FALSE(g_seen[0].drawnLeft);
  EXPECT_EQ(g_seen[1].layer, 1);
  EXPECT_EQ(g_seen[1].camera->index, 1);
}

// Fog needs both switches, and the overlay needs a nonzero alpha whatever the other colour bytes
// hold. With two viewports, an effect that is on shows up twice. The detail switch stays unset, as
// that pass would add "fog 1" notes of its own.
TEST_F(Frame, FogAndTheOverlayFollowTheirSettings) {
  const struct {
    int32_t useFog, fog;
    uint32_t fadeColour;
    int fogOn, overlays;
  } cases[] = {
      {1, 0, 0x00FFFFFFu, 0, 0},
      {0, 1, 0x01000000u, 0, 2},
      {1, 1, 0x00000000u, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.useFog << c.fog << std::hex << c.fadeColour);
    setApp(nullptr, "VIDEO_UseFog", c.useFog);
    setApp("Video", "VIDEO_Fog", c.fog);
    gmpSetColor(fade, c.fadeColour);
    g_log.clear();
    frame();
    int fogOn = 0, overlays = 0;
    for (const std::string& s : g_log) {
      fogOn += s == "fog 1";
      // Matches by prefix, since the colour follows in the same note.
      overlays += s.rfind("screen poly", 0) == 0;
    }
    EXPECT_EQ(fogOn, c.fogOn);
    EXPECT_EQ(overlays, c.overlays);
  }
}

// With the detail switch on, the log must show the fog going off and on between the level and the
// broadcast, with no further "draw" notes, and the wrapper must be back in the slot afterwards.
TEST_F(Frame, TheDetailPassLendsTheObjectSlotAndGivesItBack) {
  setApp(nullptr, "VIDEO_UseFog", 1);
  setApp("Video", "VIDEO_Fog", 1);
  setApp("Video", "VIDEO_Detailer", 1);
  g_log.clear();
  frame();
  // Each quad is drawn once a view by the object slot; the pass walks the
  // level with fog off and on again before the objects are asked to draw.
  const std::vector<std::string> head = {"begin view 0", "fog 1", "draw 1",        "draw 0",
                                         "fog 0",        "fog 1", "render layer 0"};
  // Checked first because the comparison below reads that many notes.
  ASSERT_GE(g_log.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(g_log.begin(), g_log.begin() + head.size()), head);
  rendDRIVER now;
  rendGetDriver(&now);
  // If the pass failed to restore the driver table, detailDraw would be found here.
  EXPECT_EQ(now.objDraw, objDraw);
}

TEST_F(Frame, MapSetUpAndEndSetTheDepthRangesAndTheLevelsDriverData) {
  const struct {
    const char* key;
    float value;
  } ranges[] = {{"REND_ZMin", 0.5f}, {"REND_ZMax", 900.0f}, {"REND_ZMinStd", 1.0f}, {"REND_ZMaxStd", 300.0f}};
  for (const auto& r : ranges) vekCfgAddFloat(VEKCFG_APP, nullptr, r.key)->data.f = r.value;
  // Starts without driver data, so what is found after the frame below must have been made by that
  // frame.
  rendReleaseObjTree(scene->level);
  g_log.clear();
  // Without the shadow code started the map cannot be set up.
  EXPECT_EQ(gmpSend(self, GMP_INIT_MAP, 0, nullptr), 0);
  // The depth range is set before the shadow code is tried, so it is noted although the set-up
  // answered 0.
  EXPECT_EQ(g_log, std::vector<std::string>{"depth range 0.5 900"});
  EXPECT_EQ(gmpSend(self, GMP_TERM_MAP, 0, nullptr), 1);
  // Ending the map restores the standard range even after a failed set-up.
  EXPECT_EQ(g_log, (std::vector<std::string>{"depth range 0.5 900", "depth range 1 300"}));
  // The set-up failed before it could prepare the tree, yet drawing a frame creates the driver
  // data; the second end of the map must release it again.
  frame();
  ASSERT_NE(scene->statics[0]->driverData, nullptr);
  EXPECT_EQ(gmpSend(self, GMP_TERM_MAP, 0, nullptr), 1);
  EXPECT_EQ(scene->statics[0]->driverData, nullptr);
}

// The game registers the range keys as whole numbers: they count as present,
// with nothing reported missing.
TEST_F(Frame, DepthRangeKeysMayBeWholeNumbers) {
  for (const char* key : {"REND_ZMin", "REND_ZMax"}) vekCfgAddInt(VEKCFG_APP, nullptr, key);
  vekCfgSetInt(VEKCFG_APP, nullptr, "REND_ZMin", 2);
  vekCfgSetInt(VEKCFG_APP, nullptr, "REND_ZMax", 800);
  // Static so that the callback, a lambda without captures, can reach it; the reset keeps a
  // repeated run of the test from starting at an old count.
  static int missing = 0;
  missing = 0;
  vekCfgSetMissingCB([](vekPtrInt, const char*, const char*) { ++missing; });
  g_log.clear();
  gmpSend(self, GMP_INIT_MAP, 0, nullptr);
  gmpSend(self, GMP_TERM_MAP, 0, nullptr);  // no Std keys: the range stays
  // The callback is removed before the checks, so later lookups no longer count.
  vekCfgSetMissingCB(nullptr);
  // A single range shows that the absent Std pair changed nothing, and the zero count below that
  // its absence was not reported.
  EXPECT_EQ(g_log, std::vector<std::string>{"depth range 2 800"});
  EXPECT_EQ(missing, 0);
}

// A Dynamic at (0, 0, 10): a blue box (id 7) under its root (id 6), which
// its message 650 turns about Y.
class Turner : public Frame {
 protected:
  // Builds a prototype by hand, places one instance of it and attaches a Dynamic address. The
  // script's Common section ties message 650 to section Anim1, which turns "body" by 90 about Y.
  void SetUp() override {
    Frame::SetUp();
    ASSERT_EQ(tioInit(), 1);
    ASSERT_EQ(scrpInit(), 1);
    objINSTANCE* root = scntest::EmptyNode("root", 6);
    objINSTANCE* body = scntest::BoxNode("body", 7, r3dV{0, 0, 0}, 1.0f);
    // One colour for each of the box's eight vertices.
    body->vertexColors = static_cast<uint32_t*>(vekCalloc(8, sizeof(uint32_t)));
    for (int v = 0; v < 8; ++v) body->vertexColors[v] = 0xFF0000FFu;
    objAttach(root, body);
    proto = scnAllocProto(scene);
    ASSERT_NE(proto, nullptr);
    std::snprintf(proto->name, sizeof proto->name, "turner");
    proto->tree = root;
    proto->radius = -1.0f;
    proto->initSeq = -1;
    scnProtoSetData(proto, nullptr);
    scnPLACEMENT pl;
    scnInitPlacement(nullptr, nullptr, &pl);
    const char text[] =
        "Section Keys \"Common\"\n  Anim1 = 650\nEnd\n"
        "Section Keys \"Anim1\"\n  RotateY1 (String) = \"body, 90\"\nEnd\n";
    // The length leaves out the terminating zero.
    pl.script = scrpConvertText("turner", text, int32_t(sizeof text - 1));
    o = scnCreateInstProto(scene, proto, &pl);
    ASSERT_NE(o, nullptr);
    scnSetPos(o, 0, 0, 10, R3D_SET);
    o->cullDist = 1000.0f;
    // Packets and the shader list are built on the node found in the instance's own tree, since
    // that is the one drawn.
    clone = objFindName(o->tree, "body");
    objBuildRenderPackets(clone, 0);
    objBuildShaderList(clone);
    dyn = gmpCreateAddress(DYNA_CLASS, 0, 0, dynaProc, reinterpret_cast<vekPtrInt>(o), 0);
    ASSERT_EQ(gmpSend(dyn, GMP_INIT, 0, nullptr), 1);
  }
  // The address goes before the instance it was given, and the instance before its prototype. The
  // null checks matter because a failed assertion can end SetUp early, and TearDown still runs.
  void TearDown() override {
    if (dyn) gmpDestroyAddress(DYNA_CLASS, 0);
    if (o) scnDestroyInst(scene, o);
    if (proto) scnFreeProto(scene, proto);
    scrpTerm();
    tioTerm(0);
    Frame::TearDown();
  }
  // Starts the turn and steps it twice.
  void turn() {
    gmpSend(dyn, 650, 0, nullptr);
    // Each GMP_TIMER below advances the animation by this much, so two steps cover 0.2 in all.
    gmpElapsedTime = 0.1f;
    for (int i = 0; i < 2; ++i) gmpSend(dyn, GMP_TIMER, 0, nullptr);
  }
  // The device's draw calls of one frame.
  size_t drawsOfFrame() {
    // Emptied first, so the result counts one frame only.
    rig.record()->draws.clear();
    frame();
    return rig.record()->draws.size();
  }
  scnPROTO* proto = nullptr;
  scnINSTANCE* o = nullptr;
  objINSTANCE* clone = nullptr;
  gmpADDRESS* dyn = nullptr;
};

TEST_F(Turner, AnAnimatedDynamicIsStillDrawnAfterTheDeviceIsPreparedAgain) {
  turn();
  frame();

  // The device prepares the object again: it must still reach the screen.
  rendReleaseObjTree(o->tree);
  g_log.clear();
  const size_t with = drawsOfFrame();
  // Once for each of the two viewports.
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "draw 7"), 2);
  // The "draw 7" notes show only that the slot was called. Hiding the object and finding fewer
  // device draws proves that its geometry had really been submitted.
  o->flags |= SCNF_HIDDEN;
  const size_t without = drawsOfFrame();
  EXPECT_GT(with, without);
  EXPECT_EQ(clone->renderFlags & 0x4000000u, 0u);
}

// Its animation's first step marks only the normals changed; the object's
// first preparation must still make all of it, so the first frame shows it.
TEST_F(Turner, ADynamicStartedBeforeItWasEverDrawnIsDrawnInItsFirstFrame) {
  // Confirms the starting point: the object has not been prepared for the device before its
  // animation begins.
  ASSERT_EQ(clone->driverData, nullptr);
  // The turn runs before the first frame, so its change marks are already set when the object is
  // first prepared.
  turn();
  g_log.clear();
  const size_t with = drawsOfFrame();
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "draw 7"), 2);
  // As in the test above, the hidden frame is the baseline for the object's own device draws.
  o->flags |= SCNF_HIDDEN;
  const size_t without = drawsOfFrame();
  EXPECT_GT(with, without);
}

// ---- Detail settings ----------------------------------------------------------------

class Detail : public sscntest::Stage {
 protected:
  void SetUp() override { ASSERT_TRUE(open(false, {Quad{-8, -8, 8, 8, 5, 0xFF00FF00u}})); }
  // Writes the three keys of a level under the names the reader expects: the bare name for level 0
  // and k + 1 appended after that, so level(2, ...) sets "LODBias3".
  static void level(int32_t k, int32_t bias, int32_t density, int32_t scale) {
    char key[32];
    for (auto [name, v] : {std::pair{"LODBias", bias}, {"Density", density}, {"Scale", scale}}) {
      if (k == 0) std::snprintf(key, sizeof key, "%s", name);
      else std::snprintf(key, sizeof key, "%s%d", name, int(k + 1));
      setSession("Detail", key, v);
    }
  }
};

// Covers the middle, both ends and values past the limits. Density 128 gives alpha 127 (0x7F) and
// grey 64 (0x40); density 32 gives 31 (0x1F) and 112 (0x70). A bias of -1 is read as a huge
// unsigned number and ends at 2.
TEST_F(Detail, ValuesAreScaledAndClampedPerLevel) {
  const struct {
    int32_t bias, density, scale;
    float lodBias, scaleOut;
    uint32_t colour;
  } levels[] = {
      {50, 64, 5, 0.0f, 0.5f, 0x3F606060u},      {0, 0, 0, -2.0f, 0.0f, 0x00808080u},
      {150, 300, 200, 2.0f, 10.0f, 0xFF000000u}, {100, 256, 100, 2.0f, 10.0f, 0xFF000000u},
      {-1, 128, 1, 2.0f, 0.1f, 0x7F404040u},     {25, 32, 50, -1.0f, 5.0f, 0x1F707070u},
  };
  for (int32_t k = 0; k < SSCN_DETAIL_LEVELS; ++k) level(k, levels[k].bias, levels[k].density, levels[k].scale);
  // Above the limit of 1000, so the distance is held at 100.
  setSession("Detail", "DistObj", 2000);
  // Only the third texture exists, so slot 2 alone is filled, and the reading still succeeds
  // without the others.
  rig.solid("detailer3", 0xFF808080u);
  EXPECT_EQ(rendRenderEnvirDetail(), 1);
  const sscnDETAIL* d = sscnGetDetail();
  for (int32_t k = 0; k < SSCN_DETAIL_LEVELS; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(d->lodBias[k], levels[k].lodBias, 1e-5f);
    EXPECT_NEAR(d->scales[k], levels[k].scaleOut, 1e-5f);
    EXPECT_EQ(d->colours[k], levels[k].colour);
    EXPECT_EQ(d->textures[k] != nullptr, k == 2);
  }
  EXPECT_FLOAT_EQ(d->distObj, 100.0f);
  setSession("Detail", "DistObj", 250);
  // Reloads through the message this time. The pointer d refers to the live settings, so it shows
  // the new value at once.
  EXPECT_EQ(gmpSend(self, GM_RELOAD_PARAMS, 0, nullptr), 1);
  EXPECT_FLOAT_EQ(d->distObj, 25.0f);
}

TEST_F(Detail, AMissingKeyIsReportedAndEndsTheReading) {
  level(0, 50, 64, 5);
  // DistObj is read right after level 0, so its 10 becomes 1.0 although the reading fails later.
  setSession("Detail", "DistObj", 10);
  level(1, 0, 0, 7);
  setSession("Detail", "LODBias3", 150);  // level 3 has no density
  setSession("Detail", "Scale3", 40);
  rig.log.clear();
  // The settings outlive a single test, so the old scale is fetched rather than assumed to be 0.
  const float scaleBefore = sscnGetDetail()->scales[2];
  EXPECT_EQ(rendRenderEnvirDetail(), 0);
  // The report gives the bare key although "Density3" was the name looked up.
  EXPECT_TRUE(rig.logged("rendRenderEnvirDetail: can't find 'Density' key in settings file: Detail.ini"));
  const sscnDETAIL* d = sscnGetDetail();
  EXPECT_FLOAT_EQ(d->distObj, 1.0f);
  EXPECT_NEAR(d->scales[1], 0.7f, 1e-6f);
  // The bias of 150 was stored, clamped to 2, before the density was missed. The scale comes after
  // it, so Scale3 is never read and the old value stays.
  EXPECT_FLOAT_EQ(d->lodBias[2], 2.0f);
  EXPECT_FLOAT_EQ(d->scales[2], scaleBefore);
}

// A null self sends each call to the class branch. There the map messages simply answer 1, whereas
// the address does real work for them, and drawing is not handled at all.
TEST_F(Detail, TheClassStartsTheShadowCodeAndAnswersTheFrameworksMessages) {
  for (uint32_t m : std::initializer_list<uint32_t>{GMP_DESTROY, GMP_SET_USERDATA, GMP_TIMER_CLASS, GMP_INIT,
                                                    GMP_TERM, GMP_INIT_MAP, GMP_TERM_MAP})
    EXPECT_EQ(sscnProc(m, nullptr, 0, 0, nullptr), 1) << m;
  EXPECT_EQ(sscnProc(GMP_DRAW_ITEM, nullptr, 0, 0, nullptr), 0);
  // The shadow textures are not there: the start-up fails.
  EXPECT_EQ(sscnProc(GMP_INIT_APP, nullptr, 0, 0, nullptr), 0);
  EXPECT_EQ(sscnProc(GMP_TERM_APP, nullptr, 0, 0, nullptr), 1);
  gmpRECT r{};
  // The full-screen rectangle was set when the stage created the address and GMP_CREATE reached
  // it.
  gmpGetRect(self, &r);
  EXPECT_EQ(r.x1, 1.0f);
  EXPECT_EQ(r.y1, 1.0f);
}

TEST_F(Detail, AnInstanceGoneReleasesItsTreeAndWithoutSenderStopsTheFade) {
  scnINSTANCE* ball = drovak::testing::addBall(scene, {0, 0, 10});
  // Prepares the ball's tree first, so there is driver data for the handler to release.
  rendObjMarkChanged(ball->tree, 0xFFFFFFFFu);
  rendUpdateObjTree(ball->tree);
  gmpSetColor(fade, 0x80000000u);
  gmpStartFade(fade, 3, 0x80, 0xFF, 1.0f, 0, 0);
  // With a sender the tree is released but the fade runs on. The same message without one must
  // both zero the colour and clear the fade flags.
  EXPECT_EQ(gmpSend(self, GM_INSTANCE_GONE, ball, probe), 1);
  EXPECT_NE(gmpGetColor(fade), 0u);
  EXPECT_EQ(gmpSend(self, GM_INSTANCE_GONE, ball, nullptr), 1);
  EXPECT_EQ(gmpGetColor(fade), 0u);
  EXPECT_EQ(fade->animFlags & GMP_ANIM_FADES, 0u);
}

}  // namespace
