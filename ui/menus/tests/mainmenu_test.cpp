// The main menu on the interface harness, pushed in the real menu frame over
// a root dialog: the first-run profile check, the idle demo race (its 180 s,
// a press that cancels it), the multiplayer button by NET_Init, the slide
// show's groups of four pictures and its cars, the logo's fade as drawn,
// every button's road, and the race choice kept in the profile with the
// race screens' action button.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "core/framework/vekcfg.h"
#include "core/messages/scripts/scrp.h"
#include "game/config/gm_config.h"
#include "game/gm.h"
#include "game/gm_messages.h"
#include "game/player/gm_player.h"
#include "modeldb/pictures/pxa.h"
#include "testing/fontpage.h"
#include "testing/uiharness.h"
#include "ui/controls/ui_controls.h"
#include "ui/draw/ui_draw.h"
#include "ui/frame/ui_frame.h"
#include "ui/menus/ui_championship.h"
#include "ui/menus/ui_mainmenu.h"
#include "ui/menus/ui_menus.h"
#include "ui/menus/ui_notices.h"
#include "ui/options/ui_options.h"
#include "ui/sound/ui_sound.h"
#include "ui/ui.h"

namespace {

using namespace drovak::testing;

constexpr int32_t kFrameMs = 125;
// Car 1 ("Car1") alone is a new profile's; track index 1 ("Track2") needs a
// score of 500, the others are open.
const std::string kChampionship =
    "Section Keys \"Common\"\n  DefaultCash = 100\nEnd\n"
    "Section Keys \"Car1\"\n  IsEnabled = 1\nEnd\n"
    "Section Keys \"Track2\"\n  AccessCash = 500\nEnd\n";

std::vector<std::string> textures() {
  // The main menu's, and those of the screens its buttons open.
  std::vector<std::string> t = {UI_BUTTON_FACE,  UI_BUTTON_RADIO_FACE, UI_BUTTON_RACE_FACE, UI_BUTTON_BACK_FACE,
                                UI_BUTTON_FLARE, UI_LOGO_TEXTURE,      UI_HEADER_SKIN,      UI_TEX_ARROWS,
                                UI_TEX_PANEL,    UI_TEX_PANEL_OUTLINE, UI_SCROLL_SKIN,      UI_TEX_SKINS,
                                UI_SLIDER_SKIN};
  for (int i = 1; i <= UI_BUTTON_BARS; ++i) t.push_back("ButtonPodl_right_" + std::to_string(i));
  for (const char* p : uiBackgroundNames) t.push_back(p);
  for (const char* s : uiSweepTextureNames) t.push_back(s);
  for (int32_t track = 0; track < GM_TRACK_COUNT; ++track)
    for (int32_t n = 0; n < UI_MAIN_MENU_PICTURES; ++n) {
      char name[GM_TRACK_NAME_MAX];
      if (gmGetTrackShotName(track, n, name)) t.emplace_back(name);
    }
  return t;
}

// The slide show's random source: a script of values, then zeros.
std::vector<int> g_randoms;
int scripted() {
  if (g_randoms.empty()) return 0;
  const int v = g_randoms.front();
  g_randoms.erase(g_randoms.begin());
  return v;
}

int32_t rootProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  return gmpDefDialogProc(message, sender, param, userData, self);
}

class MainMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(), textures()))
        << ui.failure();
    ASSERT_TRUE(ui.addMenuControls()) << ui.failure();
    ui.layOutEveryScreen();
    ui.setClockMs(0);
    ASSERT_TRUE(ui.usePlayerFolder()) << ui.failure();
    ASSERT_TRUE(ui.addScript(GM_SCRIPT_CHAMPIONSHIP, kChampionship)) << ui.failure();
    face = makeFontPage(16, 16, 8, 8, {});
    ASSERT_TRUE(face);
    ASSERT_TRUE(vekCfgAddSection(VEKCFG_APP, GM_SETTING_PLAYER_SECTION));
    ASSERT_TRUE(vekCfgAddString(VEKCFG_APP, GM_SETTING_PLAYER_SECTION, GM_SETTING_PLAYER_NAME, 16));
    trackBefore = gmGetCurTrack();
    carBefore = gmGetCurCar();
    modeBefore = gmGetGameMode();
    gmrMainMenuRestart();
    gmrMainMenuSetRandom(scripted);
    g_randoms.clear();
    // The multiplayer menu sits above the menus: the main menu opens it
    // through the game's interface table, as the installer fills it.
    gmUISERVICES services{};
    services.version = GM_UI_VERSION;
    services.scrMultiplayer = gmrScrMultiplayer;
    ASSERT_EQ(gmInstallUI(&services), 1);
    root = gmpPushDialog(rootProc, 0, GMPD_STOPCLOSE);
    ASSERT_TRUE(root);
  }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& t : ui.framework.reports.all) std::cerr << "report: " << t << "\n";
    if (gmpFindAddress(GM_ADR_LOAD, 0)) gmpDestroyAddress(GM_ADR_LOAD, 0);
    while (gmpGetTopDialog() && gmpGetTopDialog() != ui.dialog()) gmpPopDialog(gmpGetTopDialog(), 1, 1, 0);
    gmrMainMenuSetRandom(nullptr);
    gmrMainMenuRestart();
    gmInstallUI(nullptr);
    gmPlayerFreeAll();
    gmcTermScripts();
    gmSetCurTrack(trackBefore);
    gmSetCurCar(carBefore);
    gmSetGameMode(modeBefore);
    if (face) pxaDestroyImage(face);
    ui.stop();
  }

  gmPLAYER* add(const char* name) {
    gmPLAYER* p = gmPlayerCreate(name, face);
    EXPECT_TRUE(p) << name;
    return p;
  }
  static void name(const char* profile) {
    vekCfgSetString(VEKCFG_APP, GM_SETTING_PLAYER_SECTION, GM_SETTING_PLAYER_NAME, profile);
  }
  // The main menu pushed over the root and its fade-in run out.
  gmpDIALOG* menu() {
    gmpDIALOG* d = ui.pushScreen(gmrMenuFrameProc, gmrScrMainMenu);
    EXPECT_TRUE(d);
    ui.frames(5, kFrameMs);
    return d;
  }
  static gmpPROC topScreen() {
    const gmrFRAME* f = gmrFrameOf(gmpGetTopDialog());
    return f ? f->screen : nullptr;
  }
  static gmpADDRESS* item(gmpDIALOG* d, uint32_t classId, int32_t id) { return gmpDlgFindItem(d, classId, id); }
  static bool focusable(gmpDIALOG* d, int32_t id) {
    const gmpADDRESS* b = item(d, GM_CLASS_BUTTON, id);
    return b && (b->flags & GMPA_TABSTOP);
  }
  static void press(gmpDIALOG* d, int32_t id) { gmpSend(d->self, GMP_NOTIFY, 0, item(d, GM_CLASS_BUTTON, id)); }
  // Whole seconds of frames.
  void seconds(int32_t s) { ui.frames(s * 1000 / kFrameMs, kFrameMs); }
  static bool demoLoading() {
    const gmfLOADER* l = gmfGetLoader();
    return gmpFindAddress(GM_ADR_LOAD, 0) && std::string(l->mapFile) == UI_MAIN_MENU_DEMO_MAP &&
           std::string(l->entryPoint) == UI_MAIN_MENU_DEMO_ENTRY;
  }

  UiHarness ui;
  pxaPICTURE* face = nullptr;
  gmpDIALOG* root = nullptr;
  int32_t trackBefore = 0, carBefore = 0, modeBefore = 0;
};

// ---- first activation ------------------------------------------------------------

// The first activation selects the profile the settings name (without
// case); with none named, or a name of no profile, the profiles screen
// opens on top and no demo starts.
TEST_F(MainMenu, FirstActivationSelectsTheNamedProfileOrOpensTheProfiles) {
  struct Case {
    const char* named;  // null: the setting stays empty
    bool selected;
  };
  const Case cases[] = {{nullptr, false}, {"Nobody", false}, {"anna", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named ? c.named : "(none)");
    gmrMainMenuRestart();
    gmPlayerFreeAll();
    gmPLAYER* anna = add("Anna");
    ASSERT_TRUE(anna);
    name(c.named ? c.named : "");
    gmpDIALOG* d = menu();
    if (c.selected) {
      EXPECT_EQ(topScreen(), gmrScrMainMenu);
      EXPECT_EQ(gmPlayerGetCurrent(), anna);
      EXPECT_TRUE(focusable(d, UI_MAIN_MENU_SINGLE));
      EXPECT_TRUE(focusable(d, UI_MAIN_MENU_MULTIPLAYER)) << "no NET_Init: allowed";
    } else {
      EXPECT_EQ(topScreen(), gmrScrProfiles);
      EXPECT_EQ(gmPlayerGetCurrent(), nullptr);
      seconds(190);
      EXPECT_FALSE(gmpFindAddress(GM_ADR_LOAD, 0)) << "the demo waits for the next activation";
      // The profiles screen closes without a profile: the single race
      // cannot be chosen.
      gmpPopDialog(gmpGetTopDialog(), 1, 1, 1);
      ui.frames(5, kFrameMs);  // the activation is posted
      EXPECT_EQ(topScreen(), gmrScrMainMenu);
      EXPECT_FALSE(focusable(d, UI_MAIN_MENU_SINGLE));
      EXPECT_TRUE(focusable(d, UI_MAIN_MENU_ACTION));
    }
    while (gmpGetTopDialog() != root) gmpPopDialog(gmpGetTopDialog(), 1, 1, 0);
  }
}

// ---- idle demo -------------------------------------------------------------------

// 180 s without a press: every screen closed down to the root, game mode 6,
// track 0, the load of "Beach_1" at "DemoEntry". Not a frame earlier.
TEST_F(MainMenu, IdleDemoAfter180SecondsLoadsBeach1AtDemoEntry) {
  ASSERT_TRUE(add("Anna"));
  name("Anna");
  gmSetCurTrack(4);
  gmSetGameMode(GM_MODE_SINGLE);
  menu();  // 0.625 s
  ui.frames((180000 - 625) / kFrameMs - 1, kFrameMs);
  EXPECT_FALSE(gmpFindAddress(GM_ADR_LOAD, 0));
  EXPECT_EQ(topScreen(), gmrScrMainMenu);
  ui.frames(2, kFrameMs);
  EXPECT_TRUE(demoLoading());
  EXPECT_EQ(gmGetGameMode(), GM_MODE_DEMO);
  EXPECT_EQ(gmGetCurTrack(), 0);
  EXPECT_EQ(gmpGetTopDialog(), root);
}

// A press cancels the demo; the next activation (the screen it opened
// closed) starts the 180 s again.
TEST_F(MainMenu, APressCancelsTheIdleDemoAndTheNextActivationRestartsIt) {
  ASSERT_TRUE(add("Anna"));
  name("Anna");
  gmpDIALOG* d = menu();
  seconds(100);
  press(d, UI_MAIN_MENU_OPTIONS);
  seconds(1);
  ASSERT_EQ(topScreen(), gmrScrOptions);
  seconds(120);
  EXPECT_FALSE(gmpFindAddress(GM_ADR_LOAD, 0));
  gmpPopDialog(gmpGetTopDialog(), 1, 1, 1);  // back to the main menu at 221 s
  ASSERT_EQ(topScreen(), gmrScrMainMenu);
  seconds(179);
  EXPECT_FALSE(gmpFindAddress(GM_ADR_LOAD, 0));
  seconds(2);
  EXPECT_TRUE(demoLoading());
}

// The demo button fades the menu, then starts the demo race at once.
TEST_F(MainMenu, DemoButtonStartsTheDemoAfterTheFade) {
  ASSERT_TRUE(add("Anna"));
  name("Anna");
  gmpDIALOG* d = menu();
  press(d, UI_MAIN_MENU_DEMO);
  EXPECT_FALSE(gmpFindAddress(GM_ADR_LOAD, 0));
  ui.frames(5, kFrameMs);
  EXPECT_TRUE(demoLoading());
  EXPECT_EQ(gmGetGameMode(), GM_MODE_DEMO);
}

// ---- buttons ---------------------------------------------------------------------

// Every button fades the menu out and then opens its screen on top of the
// main menu (each screen finds its layout, so a refusal shows); back asks
// the quit question.
TEST_F(MainMenu, EveryButtonOpensItsScreenAfterTheFade) {
  ASSERT_TRUE(add("Anna"));
  name("Anna");
  const struct {
    int32_t id;
    gmpPROC screen;
  } roads[] = {
      {UI_MAIN_MENU_ACTION, gmrScrSingleRace},         {UI_MAIN_MENU_SINGLE, gmrScrSingleRace},
      {UI_MAIN_MENU_CHAMPIONSHIP, gmrScrChampionship}, {UI_MAIN_MENU_TIME_TRIAL, gmrScrTimeTrial},
      {UI_MAIN_MENU_PROFILES, gmrScrProfiles},         {UI_MAIN_MENU_OPTIONS, gmrScrOptions},
      {UI_MAIN_MENU_CREDITS, gmrScrCredits},           {UI_MAIN_MENU_MULTIPLAYER, gmrScrMultiplayer},
  };
  gmpDIALOG* d = menu();
  for (const auto& r : roads) {
    SCOPED_TRACE(r.id);
    press(d, r.id);
    EXPECT_EQ(gmrFrameOf(d)->shown, 0) << "the fade-out runs first";
    EXPECT_EQ(topScreen(), gmrScrMainMenu);
    EXPECT_EQ(gmrFrameOf(d)->pendingMessage, static_cast<uint32_t>(GMR_OPEN_SCREEN));
    EXPECT_EQ(gmrFrameOf(d)->pendingParam, GMR_OPEN_SCREEN.param(r.screen));
    ui.frames(5, kFrameMs);
    EXPECT_EQ(gmrFrameOf(d)->pendingMessage, 0u);
    EXPECT_EQ(topScreen(), r.screen) << "opened after the fade";
    while (gmpGetTopDialog() != d) gmpPopDialog(gmpGetTopDialog(), 1, 1, 1);
    ui.frames(5, kFrameMs);  // faded in again
  }
  press(d, UI_MAIN_MENU_BACK);
  EXPECT_EQ(gmpGetTopDialog()->self->proc, gmrMsgBoxProc);
}

// The multiplayer button takes the focus unless NET_Init is 0.
TEST_F(MainMenu, NetInitZeroMakesMultiplayerUnfocusable) {
  ASSERT_TRUE(add("Anna"));
  name("Anna");
  ASSERT_TRUE(vekCfgAddInt(VEKCFG_APP, nullptr, "NET_Init"));
  const struct {
    int32_t value;
    bool focusable;
  } cases[] = {{0, false}, {1, true}, {7, true}};
  for (const auto& c : cases) {
    vekCfgSetInt(VEKCFG_APP, nullptr, "NET_Init", c.value);
    gmpDIALOG* d = menu();
    EXPECT_EQ(focusable(d, UI_MAIN_MENU_MULTIPLAYER), c.focusable) << c.value;
    EXPECT_TRUE(focusable(d, UI_MAIN_MENU_OPTIONS));
    gmpPopDialog(d, 1, 1, 0);
  }
}

// ---- slide show and logo -----------------------------------------------------------

// From track 9: the next picture (sliding) once 4 s are past; after four
// the next track, which wraps to 0. A random value 0 brings a car (the one
// after the random start car) instead of the pictures, and the next group
// goes back to the pictures whatever the random value: never two cars in a
// row.
TEST_F(MainMenu, SlideShowMovesTrackAfterFourPicturesAndNeverShowsTwoCarsInARow) {
  ASSERT_TRUE(add("Anna"));
  name("Anna");
  gmSetCurTrack(9);
  gmSetCurCar(0);
  // Start car 3 x 10923 / 32767 = 1 (truncated); then 1 (pictures), 0 (a
  // car); the car's group draws none.
  g_randoms = {10923, 1, 0};
  gmpDIALOG* d = menu();  // 5 frames of the slide timer
  gmpADDRESS* shots = item(d, GM_CLASS_SHOTLIST, UI_MAIN_MENU_SHOTS);
  ASSERT_TRUE(shots);
  ASSERT_EQ(gmrShotListCount(shots), GM_TRACK_COUNT * UI_MAIN_MENU_PICTURES);
  const gmrMAINSHOW* show = gmrMainMenuShow();
  EXPECT_EQ(show->track, 9);
  EXPECT_EQ(show->car, 1);
  EXPECT_EQ(show->index, 36);
  // A picture lasts 33 frames of 0.125 s (4.125 s, the first past 4 s).
  constexpr int32_t kPicture = 33;
  ui.frames(kPicture - 5 - 1, kFrameMs);
  EXPECT_EQ(show->index, 36);
  EXPECT_EQ(gmrShotListSlide(shots), 0);
  ui.frame(kFrameMs);
  EXPECT_EQ(show->index, 37);
  EXPECT_EQ(show->counter, 1);
  EXPECT_EQ(gmrShotListSlide(shots), 1);
  // Three more pictures end the group: track 0, pictures again (random 1).
  ui.frames(3 * kPicture, kFrameMs);
  EXPECT_EQ(show->track, 0);
  EXPECT_EQ(show->counter, 0);
  EXPECT_EQ(show->index, 0);
  EXPECT_EQ(show->carShown, 0);
  EXPECT_TRUE(shots->flags & GMPA_ENABLED);
  // The next group: a car (random 0), the pictures hidden.
  ui.frames(4 * kPicture, kFrameMs);
  EXPECT_EQ(show->track, 1);
  EXPECT_EQ(show->carShown, 1);
  EXPECT_EQ(show->car, 2);
  EXPECT_FALSE(shots->flags & GMPA_ENABLED);
  // And after it the pictures again, though the random value is 0 again.
  ui.frames(4 * kPicture, kFrameMs);
  EXPECT_EQ(show->track, 2);
  EXPECT_EQ(show->carShown, 0);
  EXPECT_EQ(show->index, 8);
  EXPECT_TRUE(shots->flags & GMPA_ENABLED);
  // A race screen's close starts the show again at the current track: track
  // 6's first picture is 6 x 4.
  ui.frames(kPicture, kFrameMs);
  ASSERT_EQ(show->counter, 1);
  gmSetCurTrack(6);
  gmrMainMenuResetShow();
  EXPECT_EQ(show->track, 6);
  EXPECT_EQ(show->counter, 0);
  EXPECT_EQ(show->index, 24);
}

// The logo fades in with the screen (grey of alpha x 510 per byte), stands
// opaque white once steady, fades out with the screen and is then not drawn.
TEST_F(MainMenu, LogoFadesWithTheScreen) {
  ASSERT_TRUE(add("Anna"));
  name("Anna");
  gmpDIALOG* d = ui.pushScreen(gmrMenuFrameProc, gmrScrMainMenu);
  ASSERT_TRUE(d);
  const auto logo = [this]() -> std::vector<DrawnQuad> {
    std::vector<DrawnQuad> out;
    for (const DrawnQuad& q : UiHarness::drawnQuads(ui.drawScreen()))
      if (q.name == UI_LOGO_TEXTURE) out.push_back(q);
    return out;
  };
  ui.frame(100);  // alpha 0.1: 51 per byte
  std::vector<DrawnQuad> drawn = logo();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].colour, 0x33333333u);
  EXPECT_NEAR(drawn[0].rect.left, UI_LOGO_RECT.x0, 1e-5f);
  EXPECT_NEAR(drawn[0].rect.bottom, UI_LOGO_RECT.y1, 1e-5f);
  ui.frames(5, 100);  // past 0.5: steady
  drawn = logo();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].colour, 0xFFFFFFFFu);
  gmrFadeThen(d, UI_FADE_TIME, GMR_FADE_OUT, {});
  ui.frames(6, 100);  // 0.5 - 0.6 below 0: hidden
  EXPECT_TRUE(logo().empty());
}

// ---- race choice and action button -------------------------------------------------

// The profile keeps the race choice: a car it does not own gives way to the
// first it owns; the laps and opponents only in a single race. The file is
// written.
TEST_F(MainMenu, ProfileStoresTheRaceChoice) {
  EXPECT_EQ(gmrProfileStoreRaceChoice(), 0) << "no profile";
  gmPLAYER* anna = add("Anna");
  ASSERT_TRUE(anna);
  gmPlayerSelect(anna);
  gmSetCurTrack(3);
  gmSetCurCar(2);
  gmSetGameMode(GM_MODE_CHAMP);
  anna->lastLaps = 77;
  ASSERT_EQ(gmrProfileStoreRaceChoice(), 1);
  EXPECT_EQ(gmGetCurCar(), 0);
  EXPECT_EQ(anna->lastTrack, 3);
  EXPECT_EQ(anna->lastCar, 0);
  EXPECT_EQ(anna->lastLaps, 77);
  EXPECT_TRUE(std::filesystem::exists(anna->file));
  gmSetGameMode(GM_MODE_SINGLE);
  ASSERT_EQ(gmrProfileStoreRaceChoice(), 1);
  EXPECT_EQ(anna->lastLaps, gmGetNLaps());
  EXPECT_EQ(anna->lastAILevel, gmGetAILevel());
  gmPLAYER* read = gmPlayerLoad(anna->file);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->lastTrack, 3);
  EXPECT_EQ(read->lastCar, 0);
  gmPlayerFree(read);
}

// The race screens' action button: an open track and an owned car (the time
// trials need only the track); the network modes leave it; nothing to
// decide without a profile.
TEST_F(MainMenu, ActionButtonFollowsWhatCanBeRaced) {
  gmpDIALOG* d = menu();  // no profile named: the profiles screen over it
  gmpPopDialog(gmpGetTopDialog(), 1, 1, 1);
  gmpADDRESS* action = gmrFindActionButton(d);
  ASSERT_TRUE(action);
  gmSetCurTrack(0);
  gmSetCurCar(0);
  EXPECT_EQ(gmrScrUpdateActionButton(d), 0) << "no profile";
  gmPLAYER* anna = add("Anna");
  ASSERT_TRUE(anna);
  gmPlayerSelect(anna);
  struct Case {
    int32_t mode, track, car;
    int32_t answer;
    bool focusable;
  };
  const Case cases[] = {
      {GM_MODE_SINGLE, 0, 0, 1, true},     {GM_MODE_SINGLE, 1, 0, 1, false},    {GM_MODE_SINGLE, 2, 1, 1, false},
      {GM_MODE_OWN_GHOST, 2, 1, 1, true},  {GM_MODE_GHOSTS, 1, 1, 1, false},    {GM_MODE_CHAMP, 2, 0, 1, true},
      {GM_MODE_NET_SERVER, 1, 2, 1, true}, {GM_MODE_NET_CLIENT, 1, 0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.mode << " " << c.track << " " << c.car);
    gmpDlgSetTabStop(d, action, 1);  // what a case that changes nothing keeps
    gmSetGameMode(c.mode);
    gmSetCurTrack(c.track);
    gmSetCurCar(c.car);
    EXPECT_EQ(gmrScrUpdateActionButton(d), c.answer);
    EXPECT_EQ((action->flags & GMPA_TABSTOP) != 0, c.focusable);
  }
}

}  // namespace
