// The game program in-process and headless on the demo data with the real
// interface manager: once the start-up is done the menus' textures of the
// demo interface files are in video memory and the race's are not, and both
// car preview sets hold a car of each type; with "ShowFPS" turned on the
// messages panel shows the frame's figures; the window's close then ends the
// program cleanly; the skins of car types 1 and 2 and every upgrade's texture
// are found. Back in the menus from a map that holds the demo car, the
// preview car made from it takes its upgrade levels (the parts of the levels
// shown, the others hidden) from given levels and from a profile, and a
// preview draws one through its camera.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "cars/car.h"
#include "core/framework/vekcfg.h"
#include "engine/obj/obj.h"
#include "engine/r2d/r2d.h"
#include "engine/rend/rend.h"
#include "engine/scn/scn.h"
#include "engine/txm/txm.h"
#include "game/gm.h"
#include "game/player/gm_player.h"
#include "math/geometry/r3dgeo.h"
#include "testing/gamerig.h"
#include "tools/mkdata/demodata.h"
#include "ui/chat/ui_chat.h"
#include "ui/console/ui_console.h"
#include "ui/controls/ui_controls.h"
#include "ui/draw/ui_draw.h"
#include "ui/frame/ui_frame.h"
#include "ui/texts/ui_texts.h"
#include "ui/ui.h"

namespace {

constexpr int32_t kStepMs = 20;
constexpr int32_t kGiveUp = 3000;  // frames, should the start-up never end

struct Seen {
  int32_t frames = 0;
  bool checked = false;
  int32_t textures = 0;
  bool menuInVideo = false;
  bool raceInVideo = true;
  int32_t previewCars = 0;      // of both sets
  int32_t skins = 0;            // skins of car types 1 and 2 whose textures were all found
  std::string upgradeTextures;  // upgrade texture names not found
  int32_t figuresFrom = 0;      // the frame "ShowFPS" was turned on
  std::string fpsLine;          // the messages panel's bottom-left text three frames later
  std::string standIns;         // classes of the interface whose handler is not the interface's
};
Seen g_seen;

// The resonator parts are the first four upgrade names, the boosters the
// next four: exactly the ones of the levels given are drawn.
std::string checkLevels(scnINSTANCE* car, int32_t type, int32_t boost, int32_t resonator) {
  const char* names[3 * CAR_UPGRADE_LEVELS] = {};
  if (carUpgradeNames(type, names, 3 * CAR_UPGRADE_LEVELS) < 2 * CAR_UPGRADE_LEVELS) return "no names; ";
  std::string wrong;
  for (int32_t n = 0; n < CAR_UPGRADE_LEVELS; ++n)
    for (auto [name, level] : {std::pair{names[n], resonator}, {names[CAR_UPGRADE_LEVELS + n], boost}}) {
      const objINSTANCE* part = objFindName(car->tree, name);
      if (!part) wrong += std::string("no ") + name + "; ";
      else if (((part->flags & OBJ_NO_RENDER) == 0) != (n == level))
        wrong += "type " + std::to_string(type) + " " + name + "; ";
    }
  return wrong;
}

std::string checkUpgrades() {
  std::string wrong;
  for (int32_t type = 0; type < UI_PREVIEW_CARS; ++type) {
    scnINSTANCE* car = gmrPreviewCars[0][type];
    if (!car) continue;
    if (gmrPreviewSetUpgrades(0, type, 2, 1, 3, 0) != 1) wrong += "set refused; ";
    wrong += checkLevels(car, type, 2, 1);
    // A level of 4 changes nothing.
    if (gmrPreviewSetUpgrades(0, type, 4, 0, 0, 0) != 0) wrong += "level 4 taken; ";
    wrong += checkLevels(car, type, 2, 1);
  }
  gmPLAYER profile{};
  profile.cars[0] = {1, 0, 3, 1, 0};  // owned: boost 0, resonator 3
  if (gmrPreviewApplyProfile(&profile, 0) != 1) wrong += "profile refused; ";
  wrong += checkLevels(gmrPreviewCars[0][0], 0, 0, 3);
  profile.cars[0].available = 0;
  if (gmrPreviewApplyProfile(&profile, 0) != 0) wrong += "a car not owned taken; ";
  return wrong;
}

bool inVideo(const char* name) {
  const txmTEXTURE* t = txmFind(name);
  return t && (t->flags & TXM_SF_IN_VIDEO);
}

// Both skin textures of car types 1 and 2, and the texture of every
// upgrade's kind, level and car type the texts name.
void checkCarTextures(Seen& s) {
  for (int32_t type = 1; type < GM_CAR_COUNT; ++type)
    for (int32_t skin = 0; skin < GM_PLAYER_LEVELS; ++skin) {
      txmTEXTURE* first = nullptr;
      txmTEXTURE* second = nullptr;
      if (gmrFindSkinTextures(type, skin, &first, &second) == GM_PLAYER_LEVELS && first && second &&
          first != second)
        ++s.skins;
    }
  using Texts = int32_t (*)(int32_t, int32_t, gmrTEXTBUF, gmrTEXTBUF, gmrTEXTBUF, gmrTEXTBUF);
  for (Texts texts : {gmrGetBoostTexts, gmrGetResonatorTexts, gmrGetTiresTexts})
    for (int32_t type = 0; type < GM_CAR_COUNT; ++type)
      for (int32_t level = 0; level < GM_PLAYER_LEVELS; ++level) {
        char name[64] = "";
        if (!texts(type, level, {name, sizeof name}, {}, {}, {}) || !txmFind(name))
          s.upgradeTextures += std::string(name) + "; ";
      }
}

// The first address of a class (the render system makes one of each).
gmpADDRESS* addressOf(uint32_t classId) {
  for (gmpADDRESS* a = gmpGetNextAddress(nullptr, nullptr, nullptr); a; a = gmpGetNextAddress(a, nullptr, nullptr))
    if (a->classId == classId) return a;
  return nullptr;
}

void frame(inp8Script&) {
  Seen& s = g_seen;
  if (++s.frames > kGiveUp) {
    if (s.frames == kGiveUp + 1) drovak::testing::closeGame();
    return;
  }
  if (!s.checked && !drovak::testing::gameBusy()) {
    s.textures = gmrGetTexCount();
    s.menuInVideo = inVideo(DEMO_IF_TEX_BACKGROUND) && inVideo(DEMO_IF_TEX_HEADER) && inVideo(DEMO_IF_TEX_FLARE) &&
                    inVideo(DEMO_IF_TEX_SKIN) && inVideo(UI_BUTTON_FACE);
    s.raceInVideo = inVideo(DEMO_RACE_TEX_PAUSE) || inVideo(DEMO_RACE_TEX_PLACE) || inVideo(DEMO_RACE_TEX_LAP);
    for (const auto& set : gmrPreviewCars)
      for (const scnINSTANCE* car : set) s.previewCars += car ? 1 : 0;
    checkCarTextures(s);
    // The figures panel from the next frame on.
    vekCfgSetInt(VEKCFG_APP, nullptr, "ShowFPS", 1);
    s.checked = true;
    s.figuresFrom = s.frames;
  }
  if (s.checked && s.frames == s.figuresFrom + 3) {
    const char* line = gmrMessagesSlotText(addressOf(GM_ADR_MESSAGES), 3);
    s.fpsLine = line ? line : "";
    // Every class of the interface carries its handler (the game's table of
    // installed handlers once ran out of room and left the later ones on
    // their stand-ins).
    const struct {
      uint32_t classId;
      gmpPROC proc;
    } handlers[] = {{GM_CLASS_BUTTON, gmrButtonProc},
                    {GM_CLASS_STATIC, gmrStaticProc},
                    {GM_CLASS_HEADER, gmrHeaderProc},
                    {GM_CLASS_PROGRESS, gmrProgressProc},
                    {GM_CLASS_PREVIEW, gmrAnimPreviewProc},
                    {GM_CLASS_CHAT, gmrChatConsoleProc},
                    {GM_CLASS_MSGBOX_BUTTON, gmrMsgBoxButtonProc},
                    {GM_CLASS_TABLE, gmrTableProc},
                    {GM_CLASS_SCROLLBAR, gmrVSrollBarProc},
                    {GM_CLASS_SHOTLIST, gmrShotListProc},
                    {GM_CLASS_ENUM, gmrEnumProc},
                    {GM_CLASS_SLIDER, gmrSliderProc},
                    {GM_CLASS_EDIT, gmrEditProc},
                    {GM_CLASS_HOTKEY, gmrHotKeyProc},
                    {GM_ADR_CONSOLE, gmrConsoleProc},
                    {GM_ADR_DESKTOP, gmrDesktopProc},
                    {GM_ADR_MESSAGES, gmrMessagesProc}};
    for (const auto& h : handlers) {
      const gmpCLASS* c = gmpFindClassID(h.classId);
      if (!c || c->proc != h.proc)
        for (int shift = 24; shift >= 0; shift -= 8) s.standIns += static_cast<char>((h.classId >> shift) & 0xFF);
    }
    drovak::testing::closeGame();
  }
}

TEST(InterfaceGame, TheStartUpLoadsTheMenusTextures) {
  g_seen = Seen();
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {"interfacegame", "", kStepMs, 5, drovak::testing::GameRenderer::kRecording, ""}, frame);
  EXPECT_EQ(run.rc, 0);
  ASSERT_LE(g_seen.frames, kGiveUp) << run.log;
  // Ten textures in the interface file (three the shared drawing's, one the
  // progress bar's, one the scroll bar's, one the slider's), the rest of the background, the sweeps' and the
  // buttons' four faces and nine bars, the upgrades' and skins', the main
  // menu's logo and the tracks' pictures, the options' cockpit preview and
  // its two pictures of each layer, the race HUD's in the race texture file.
  EXPECT_EQ(g_seen.textures, 10 + (UI_BACKGROUND_PIECES - 1) + UI_SWEEP_TEXTURES + 4 + UI_BUTTON_BARS +
                                 DEMO_IF_UPGRADE_TEXTURES + DEMO_IF_SKIN_TEXTURES + 1 +
                                 GM_TRACK_COUNT * (DROVAK_TRACK_SHOTS + 1) + 1 +
                                 2 * static_cast<int32_t>(std::size(UI_OPT_COCK_LETTERS)) +
                                 static_cast<int32_t>(std::size(DEMO_HUD_TEXTURES)));
  EXPECT_TRUE(g_seen.menuInVideo) << run.log;
  EXPECT_FALSE(g_seen.raceInVideo);
  // Each preview set holds a car of every type ("Car1".."Car3").
  EXPECT_EQ(g_seen.previewCars, UI_PREVIEW_SETS * UI_PREVIEW_CARS) << run.log;
  EXPECT_EQ(run.log.find("can't be"), std::string::npos) << run.log;
  // Four skins of each of car types 1 and 2, both textures found; every
  // upgrade texture of the texts (3 kinds x 4 levels x 3 types) exists.
  EXPECT_EQ(g_seen.skins, 2 * GM_PLAYER_LEVELS);
  EXPECT_EQ(g_seen.upgradeTextures, "");
  // "ShowFPS" 1: the frame's figures are posted to the messages panel.
  EXPECT_EQ(g_seen.fpsLine.rfind("FPS:", 0), 0u) << g_seen.fpsLine;
  EXPECT_EQ(g_seen.standIns, "");
}

// ---- back in the menus from a map -------------------------------------------

struct Back {
  int32_t frames = 0;
  bool leaving = false;  // the map's unload to the main menu asked for
  bool done = false;
  int32_t previews = 0;  // preview cars of set A made: the main database carries "Car1".."Car3"
  std::string upgrades;  // what the upgrade checks found wrong
  int32_t drawn = 0;     // the preview's car drawn, through the preview's camera
  bool viewport = false;
};
Back g_back;
scnINSTANCE* g_expectedCar = nullptr;
r3dCamera* g_expectedCamera = nullptr;
Back* g_counting = nullptr;

int32_t countDrawn(scnINSTANCE* object) {
  if (g_counting && object == g_expectedCar && rendGetCamera() == g_expectedCamera) ++g_counting->drawn;
  return 0;  // recorded, not drawn
}

void checkPreviewDraw(Back& b) {
  gmpADDRESS* p = gmpCreateAddress(GM_CLASS_PREVIEW, 1, 0, nullptr, 0, -1);
  if (!p) return;
  const gmpRECT rect{0.5f, 0.5f, 1.0f, 1.0f};
  gmpSetRect(p, &rect);
  g_expectedCar = gmrPreviewCars[0][0];
  g_expectedCamera = gmrPreviewCams[0][0];
  gmrAnimPreviewSet(p, g_expectedCar, g_expectedCamera);
  b.viewport = g_expectedCamera && g_expectedCamera->viewportW > 0.0f &&
               g_expectedCamera->viewportX == 0.5f * static_cast<float>(r2dGetScreenWidth());
  rendDRIVER saved;
  rendGetDriver(&saved);
  rendDRIVER counting = saved;
  counting.instFilter = countDrawn;
  rendSetDriver(&counting);
  g_counting = &b;
  gmpSend(p, GMR_DRAW, nullptr, nullptr);
  g_counting = nullptr;
  rendSetDriver(&saved);
  gmpDestroyAddress(GM_CLASS_PREVIEW, 1);
}

bool carReady() {
  carCAR_DATA* car = carOf(gmGetPlayerInst(0));
  return car && car->ready;
}

void backFrame(inp8Script&) {
  Back& b = g_back;
  if (++b.frames > kGiveUp) {
    if (!b.done) drovak::testing::closeGame();
    b.done = true;
    return;
  }
  if (b.done || drovak::testing::gameBusy()) return;
  if (!b.leaving) {
    if (carReady()) b.leaving = gmfUnloadScene(GM_UNLOAD_MAIN_MENU) == 1;
    return;
  }
  if (gmpFindAddress(GM_ADR_UNLOAD, 0)) return;
  for (scnINSTANCE* car : gmrPreviewCars[0]) b.previews += car ? 1 : 0;
  if (gmrPreviewCars[0][0]) {
    b.upgrades = checkUpgrades();
    checkPreviewDraw(b);
  }
  b.done = true;
  drovak::testing::closeGame();
}

// Runs after the runs without a map: the program keeps the last -map.
TEST(InterfaceGame, BackFromAMapThePreviewCarsTakeUpgradesAndDraw) {
  g_back = Back();
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {"interfacegame_back", DEMO_TEST_DB, kStepMs, 5, drovak::testing::GameRenderer::kRecording, ""}, backFrame);
  EXPECT_EQ(run.rc, 0);
  ASSERT_LE(g_back.frames, kGiveUp) << run.log;
  ASSERT_EQ(g_back.previews, UI_PREVIEW_CARS) << run.log;
  EXPECT_EQ(g_back.upgrades, "");
  EXPECT_TRUE(g_back.viewport);
  EXPECT_EQ(g_back.drawn, 1);
}

}  // namespace
