// Contract test of the demo interface files: the interface manager scans the
// demo set's "Interface.qv" and "RaceTextures.qv" from the model folder
// under the setting's default, finds a texture of every kind, loads the
// menus' textures from the demo pictures, makes its channels from the two
// sound sets with their entry counts and its preview cameras from the main
// database's camera nodes; the buttons find their atlases, bars and six
// curves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/framework/vekcfg.h"
#include "engine/txm/txm.h"
#include "game/gamedata.h"
#include "game/gm_types.h"
#include "game/level/gm_level.h"
#include "game/player/gm_player.h"
#include "math/geometry/r3dgeo.h"
#include "math/r3d.h"
#include "modeldb/mod.h"
#include "modeldb/pictures/pxa.h"
#include "modeldb/proc/modp.h"
#include "testing/framework.h"
#include "testing/scratch.h"
#include "testing/soundfake.h"
#include "tools/mkdata/demodata.h"
#include "ui/controls/ui_controls.h"
#include "ui/draw/ui_draw.h"
#include "ui/frame/ui_frame.h"
#include "ui/menus/ui_mainmenu.h"
#include "ui/texts/ui_texts.h"
#include "ui/ui.h"

namespace {

using namespace drovak::testing;

constexpr int32_t kTextureSlots = 256;

const gmrSOUNDCALLS kFake = {fakeChannelCreate,     fakeChannelDelete,   fakeChannelPlay,   fakeChannelIsPlaying,
                             fakeChannelGetCurrent, fakeChannelGetTimer, fakeLoadAllSounds, fakeUnloadAllSounds};

std::string typed(const char* format, int32_t a, int32_t b) {
  char name[32];
  std::snprintf(name, sizeof name, format, static_cast<int>(a), static_cast<int>(b));
  return name;
}

int32_t kindOf(const char* name) {
  for (int32_t i = 0; i < gmrGetTexCount(); ++i)
    if (std::string(gmrGetTexEntry(i)->slot->name) == name) return gmrGetTexEntry(i)->kind;
  return -1;
}

TEST(DemoInterface, TheInterfaceManagerFindsEveryNameItAsksFor) {
  Framework framework;
  ASSERT_TRUE(framework.start({.title = "demo interface test",
                               .parts = Parts::kFramework | Parts::kData | Parts::kModels,
                               .reports = Channels::kErrors}))
      << framework.failure();
  const std::string out = scratchPath("demodata");
  ASSERT_TRUE(mkdataWriteAll(out.c_str()));
  ASSERT_EQ(txmInit(nullptr, kTextureSlots), 1);
  ASSERT_EQ(txmAddPath((out + "/" DEMO_TEXTURE_DIR).c_str(), 1), 1);
  const std::string models = out + "/" DEMO_MODEL_DIR;
  modAddExtPath(models.c_str());
  ASSERT_TRUE(vekCfgAddString(VEKCFG_APP, nullptr, "DataLocation", 256));
  vekCfgSetString(VEKCFG_APP, nullptr, "DataLocation", DEMO_INTERFACE_DIR);
  resetFakeSound();
  gmrSetSoundCalls(&kFake);
  // The preview cameras' nodes are the model database's.
  modSetDBRoot(modbLoadPath((models + "/" DEMO_MAIN_DB).c_str()));
  ASSERT_NE(modGetDBRoot(), nullptr);

  EXPECT_EQ(gmrInitInterfaceFiles(), 1);
  struct Named {
    std::string name;
    int32_t kind;
  };
  std::vector<Named> textures = {{DEMO_IF_TEX_BACKGROUND, GMR_TEX_PLAIN}, {DEMO_IF_TEX_HEADER, GMR_TEX_PLAIN},
                                 {DEMO_IF_TEX_FLARE, GMR_TEX_ALWAYS},     {DEMO_IF_TEX_SKIN, GMR_TEX_PROTECTED},
                                 {UI_TEX_ARROWS, GMR_TEX_ALWAYS},         {UI_TEX_PANEL, GMR_TEX_ALWAYS},
                                 {UI_TEX_PANEL_OUTLINE, GMR_TEX_ALWAYS},  {UI_PROGRESS_SKIN, GMR_TEX_ALWAYS},
                                 {UI_SCROLL_SKIN, GMR_TEX_PLAIN},         {UI_SLIDER_SKIN, GMR_TEX_ALWAYS}};
  // The race HUD's, every one of the race texture file.
  for (const demoHUD_TEXTURE& t : DEMO_HUD_TEXTURES) textures.push_back({t.name, GMR_TEX_INRACE});
  // The rest of the background ("Podl_LeftTop" is the interface's above) and the sweeps.
  for (const char* name : uiBackgroundNames)
    if (std::string(name) != DEMO_IF_TEX_BACKGROUND) textures.push_back({name, GMR_TEX_PLAIN});
  for (const char* name : uiSweepTextureNames) textures.push_back({name, GMR_TEX_PLAIN});
  // The buttons' shared textures ("Flar_1" is the interface's flare above).
  for (const char* face : {UI_BUTTON_FACE, UI_BUTTON_RADIO_FACE, UI_BUTTON_RACE_FACE, UI_BUTTON_BACK_FACE})
    textures.push_back({face, GMR_TEX_PLAIN});
  for (int32_t i = 1; i <= UI_BUTTON_BARS; ++i)
    textures.push_back({"ButtonPodl_right_" + std::to_string(i), GMR_TEX_PLAIN});
  // The upgrades' pictures of every kind, level and car type, and both skin
  // textures of car types 1 and 2 (type 0's are the demo car's).
  for (const char* upgrade : {UI_TEX_UPGRADE_BOOST, UI_TEX_UPGRADE_RESONATOR, UI_TEX_UPGRADE_TIRES})
    for (int32_t level = 0; level < GM_PLAYER_LEVELS; ++level)
      for (int32_t type = 1; type <= GM_CAR_COUNT; ++type)
        textures.push_back({typed(upgrade, level, type), GMR_TEX_PLAIN});
  for (const char* skin : {UI_TEX_SKIN_FIRST, UI_TEX_SKIN_SECOND})
    for (int32_t type = 2; type <= GM_CAR_COUNT; ++type)
      for (int32_t n = 1; n <= GM_PLAYER_LEVELS; ++n) textures.push_back({typed(skin, type, n), GMR_TEX_PLAIN});
  // The main menu's logo and every track's pictures, by the names the game
  // gives them.
  textures.push_back({UI_LOGO_TEXTURE, GMR_TEX_PLAIN});
  for (int32_t track = 0; track < GM_TRACK_COUNT; ++track)
    for (int32_t n = -1; n < DROVAK_TRACK_SHOTS; ++n) {
      char name[GM_TRACK_NAME_MAX];
      ASSERT_EQ(gmGetTrackShotName(track, n, name), DROVAK_TRACK_SHOTS);
      textures.push_back({name, GMR_TEX_PLAIN});
    }
  // The options' cockpit preview and its layers' two pictures each.
  textures.push_back({UI_OPT_COCK_ALL, GMR_TEX_PLAIN});
  for (char letter : UI_OPT_COCK_LETTERS)
    for (int32_t n = 0; n < 2; ++n)
      textures.push_back({std::string("opt_cock_") + letter + "_" + std::to_string(n), GMR_TEX_PLAIN});
  EXPECT_EQ(gmrGetTexCount(), static_cast<int32_t>(std::size(textures)));
  EXPECT_EQ(std::size(textures), 31u + std::size(DEMO_HUD_TEXTURES) + DEMO_IF_UPGRADE_TEXTURES +
                                     DEMO_IF_SKIN_TEXTURES + GM_TRACK_COUNT * (DROVAK_TRACK_SHOTS + 1) + 1u +
                                     2u * std::size(UI_OPT_COCK_LETTERS));
  for (const auto& t : textures) EXPECT_EQ(kindOf(t.name.c_str()), t.kind) << t.name;

  EXPECT_EQ(gmrLoadInterface(), 1);
  for (const auto& t : textures)
    EXPECT_EQ((txmFind(t.name.c_str())->flags & TXM_SF_IN_VIDEO) != 0, t.kind != GMR_TEX_INRACE) << t.name;
  ASSERT_EQ(fakeChannelsOf(DEMO_SNCH_DIALOG).size(), 1u);
  EXPECT_EQ(fakeChannelsOf(DEMO_SNCH_DIALOG)[0]->entries, DEMO_IF_DIALOG_SOUNDS);
  ASSERT_EQ(fakeChannelsOf(DEMO_SNCH_CONTROL).size(), static_cast<size_t>(UI_CONTROL_CHANNELS));
  for (const FakeChannel* c : fakeChannelsOf(DEMO_SNCH_CONTROL)) EXPECT_EQ(c->entries, DEMO_IF_CONTROL_SOUNDS);
  // Every preview camera stands where its node says, in front of its car
  // and above it, the car's middle straight ahead.
  for (int32_t i = 0; i < UI_PREVIEW_CARS; ++i)
    for (const auto& set : gmrPreviewCams) {
      ASSERT_NE(set[i], nullptr);
      float pos[3];
      demoPreviewCameraPos(i + 1, pos);
      EXPECT_FLOAT_EQ(set[i]->matrix.m[12], pos[0]) << i;
      EXPECT_FLOAT_EQ(set[i]->matrix.m[13], pos[1]) << i;
      EXPECT_FLOAT_EQ(set[i]->matrix.m[14], pos[2]) << i;
      EXPECT_GT(pos[1], DEMO_PREVIEW_TARGET_Y[i]);
      EXPECT_GT(pos[2], 0.0f);
      EXPECT_NEAR(std::hypot(pos[1] - DEMO_PREVIEW_TARGET_Y[i], pos[2]), DEMO_PREVIEW_CAMERA_DISTANCE, 1e-5f) << i;
      const float* view = &set[i]->matrix.m[8];  // the camera's z axis
      EXPECT_NEAR(view[1] / view[2], DEMO_PREVIEW_CAMERA_DIR[1] / DEMO_PREVIEW_CAMERA_DIR[2], 1e-5f) << i;
      EXPECT_NEAR((DEMO_PREVIEW_TARGET_Y[i] - pos[1]) / (0.0f - pos[2]), view[1] / view[2], 1e-5f) << i;
    }
  // The buttons' curves: the focus-out curve falls from 1 to 0, the others rise.
  for (const char* name : uiButtonSplineNames) {
    r3dSpline* s = r3dSplImportTxt((out + "/" DROVAK_SPLINE_DIR "/" + name + ".spl").c_str());
    ASSERT_NE(s, nullptr) << name;
    const bool falls = std::string(name) == UI_BUTTON_SPLINE_UNFOCUS;
    int32_t status = 0;
    EXPECT_NEAR(r3dSplEval(s, 0.0f, &status), falls ? 1.0f : 0.0f, 1e-3f) << name;
    EXPECT_NEAR(r3dSplEval(s, 0.5f, &status), 0.5f, 1e-3f) << name;
    EXPECT_NEAR(r3dSplEval(s, 1.0f, &status), falls ? 0.0f : 1.0f, 1e-3f) << name;
    r3dSplDestroy(s);
  }
  // The race's textures come from their pictures too.
  EXPECT_EQ(gmrUnloadInterface(), 1);
  EXPECT_TRUE(framework.reports.errors.empty()) << framework.reports.errors.front();

  gmrInterfaceProc(GMP_TERM_APP, nullptr, 0, 0, nullptr);
  gmrSetSoundCalls(nullptr);
  modSetDBRoot(nullptr);
  modDelExtPath(models.c_str());
  txmTerm();
}

// The names the race HUD asks for, each once, and every HUD picture flat in
// a colour of its own, apart from every other HUD colour and the mini-maps',
// in every texel; its alpha a shape on clear ground: only fully opaque and
// fully clear texels, the corners clear, at most kShapeShare opaque, and the
// table's probe point inside the shape with a margin. The dial faces are
// discs of the stated radius, so that the dials stay small on the screen.
TEST(DemoInterface, RaceHudTexturesAreShapesInColoursOfTheirOwn) {
  Framework framework;
  ASSERT_TRUE(framework.start({.title = "demo hud textures test",
                               .parts = Parts::kFramework | Parts::kData | Parts::kModels,
                               .reports = Channels::kErrors}))
      << framework.failure();
  const std::string out = scratchPath("demohud");
  ASSERT_TRUE(mkdataWriteAll(out.c_str()));
  ASSERT_EQ(txmInit(nullptr, kTextureSlots), 1);
  ASSERT_EQ(txmAddPath((out + "/" DEMO_TEXTURE_DIR).c_str(), 1), 1);
  std::vector<std::string> wanted;
  for (int32_t n = 1; n <= 6; ++n) wanted.push_back("place" + std::to_string(n));
  for (const char* name : {"lap", "msg_low_signal", "msg_pause", "msg_wrong_way", "msg_hits", "msg_321_s_f",
                           "msg_bestlap", "split_uzel", "split_arrows", "cockpit_sp1", "cockpit_sp2",
                           "cockpit_sp4", "overtaking", "map_arrow", "map_cp"})
    wanted.push_back(name);
  for (int32_t n = 1; n <= 4; ++n) wanted.push_back("split_sp" + std::to_string(n));
  std::vector<std::string> listed;
  for (const demoHUD_TEXTURE& t : DEMO_HUD_TEXTURES) listed.push_back(t.name);
  std::sort(wanted.begin(), wanted.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, wanted);

  constexpr float kShapeShare = 0.45f;
  std::set<uint32_t> colours = {DEMO_COLOUR_MAP_OUTSIDE, DEMO_COLOUR_MAP_GROUND, DEMO_COLOUR_MAP_ROAD,
                                DEMO_COLOUR_MAP_SOLID, DEMO_COLOUR_MAP_WATER};
  for (const demoHUD_TEXTURE& t : DEMO_HUD_TEXTURES) {
    SCOPED_TRACE(t.name);
    EXPECT_TRUE(colours.insert(t.colour).second) << "colour taken";
    const char* file = txmFindFile(t.name, nullptr);
    ASSERT_NE(file, nullptr);
    pxaPICTURE* p = pxaLoadPicture(file);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(pxaHeaderCheckFormat(&p->header), PXA_FMT_ARGB8888);
    const auto side = static_cast<int32_t>(p->header.width);
    ASSERT_EQ(p->header.height, p->header.width);
    ASSERT_EQ(p->header.width, DEMO_HUD_TEXTURE_SIDE);
    int32_t off = 0, partial = 0, opaque = 0;
    std::vector<bool> shape(size_t(side) * size_t(side));
    for (int32_t y = 0; y < side; ++y)
      for (int32_t x = 0; x < side; ++x) {
        imPIXEL px{};
        pxaGetImPixel(p, x, y, 0, &px);
        const auto byte = [](float f) { return static_cast<uint32_t>(std::lround(f * 255.0f)); };
        off += (byte(px.r) << 16 | byte(px.g) << 8 | byte(px.b)) != t.colour;
        const uint32_t a = byte(px.a);
        partial += a != 0 && a != 255;
        opaque += a == 255;
        shape[size_t(y) * size_t(side) + size_t(x)] = a == 255;
      }
    pxaDestroyImage(p);
    const auto at = [&](float u, float v) {
      const int32_t x = std::clamp(int32_t(u * float(side)), 0, side - 1);
      const int32_t y = std::clamp(int32_t(v * float(side)), 0, side - 1);
      return bool(shape[size_t(y) * size_t(side) + size_t(x)]);
    };
    EXPECT_EQ(off, 0);
    EXPECT_EQ(partial, 0);
    EXPECT_GT(opaque, 0);
    EXPECT_LE(float(opaque), kShapeShare * float(side * side));
    for (const auto& [u, v] : {std::pair{0.0f, 0.0f}, {0.999f, 0.0f}, {0.0f, 0.999f}, {0.999f, 0.999f}})
      EXPECT_FALSE(at(u, v)) << "corner " << u << "," << v;
    const float m = DEMO_HUD_PROBE_CLEAR;
    for (const auto& [du, dv] : {std::pair{0.0f, 0.0f}, {-m, -m}, {m, -m}, {-m, m}, {m, m}})
      EXPECT_TRUE(at(t.u + du, t.v + dv)) << "probe " << t.u << "," << t.v << " moved " << du << "," << dv;
    if (std::string(t.name) == "cockpit_sp1" || std::string(t.name) == "split_sp1") {
      // Opaque a texel inside the radius, clear a texel beyond it, all round.
      const float texel = 1.0f / float(side), r = DEMO_HUD_DIAL_RADIUS;
      for (int32_t k = 0; k < 16; ++k) {
        const float a = float(k) * 0.3926991f, c = std::cos(a), sn = std::sin(a);
        EXPECT_TRUE(at(0.5f + (r - 2 * texel) * c, 0.5f + (r - 2 * texel) * sn)) << "inside at " << k;
        EXPECT_FALSE(at(0.5f + (r + 2 * texel) * c, 0.5f + (r + 2 * texel) * sn)) << "beyond at " << k;
      }
    }
  }
  txmTerm();
}

}  // namespace
