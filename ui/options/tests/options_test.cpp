// The options screen on the interface harness, pushed in the menu frame as
// the main menu pushes it, over a render driver with scripted modes: the
// video page's sizes (one item a size whatever the refresh rate), depths
// and window rule, the gamma's gate, the frame limit's items; the cockpit
// page's layers and blink; the sound page's switch rules; the quick-chat
// texts; every page's values stored when it ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "engine/rhw/rhw.h"
#include "game/gm.h"
#include "game/sound/gm_sound_testface.h"
#include "platform/media/media.h"
#include "platform/sound8/sound8.h"
#include "services/sound/snd8.h"
#include "services/sound/snm.h"
#include "testing/uiharness.h"
#include "ui/controls/ui_controls.h"
#include "ui/draw/ui_draw.h"
#include "ui/frame/ui_frame.h"
#include "ui/options/ui_options.h"

namespace {

using namespace drovak::testing;

constexpr int32_t kFrameMs = 125;
constexpr int32_t kOpenFrames = 8;

// ---- a render driver with the modes a test gives ---------------------------------

struct Mode {
  int32_t width, height, bpp, refresh;
  bool window;
};
std::vector<Mode> g_modes;
rhwDRIVER g_driver;
std::vector<rhwMODE> g_records;
std::vector<float> g_gammaSent;  // the gamma values the driver was sent
int32_t driverProc(int32_t command, void* data, uintptr_t) {
  if (command == RHW_CMD_GAMMA && data) g_gammaSent.push_back(*static_cast<const float*>(data));
  return 1;
}
int driverFound() { return 1; }
int32_t driverList(rhwDRIVER** out, int32_t) {
  g_driver = rhwDRIVER{};
  std::snprintf(g_driver.name, sizeof g_driver.name, "%s", "scripted modes");
  g_driver.caps = RHW_CAPS_USABLE | RHW_CAPS_WINDOW | RHW_CAPS_GAMMA;
  g_driver.proc = driverProc;
  g_records.clear();
  for (const Mode& m : g_modes) g_records.push_back({m.width, m.height, 0u, m.bpp, m.refresh, 0u});
  g_driver.modeCount = static_cast<int32_t>(g_records.size());
  g_driver.modes = static_cast<rhwMODE**>(vekMalloc(sizeof(rhwMODE*) * (g_records.size() + 1)));
  for (size_t i = 0; i < g_records.size(); ++i) g_driver.modes[i] = &g_records[i];
  out[0] = &g_driver;
  return 1;
}
void driverFree() {}

std::vector<std::string> textures() {
  std::vector<std::string> t = {UI_BUTTON_FACE,  UI_BUTTON_RADIO_FACE, UI_BUTTON_RACE_FACE, UI_BUTTON_BACK_FACE,
                                UI_BUTTON_FLARE, UI_HEADER_SKIN,       UI_TEX_PANEL,        UI_TEX_ARROWS,
                                UI_SLIDER_SKIN,  UI_OPT_COCK_ALL};
  for (int i = 1; i <= UI_BUTTON_BARS; ++i) t.push_back("ButtonPodl_right_" + std::to_string(i));
  for (const char* p : uiBackgroundNames) t.push_back(p);
  for (const char* s : uiSweepTextureNames) t.push_back(s);
  for (char letter : UI_OPT_COCK_LETTERS)
    for (int n = 0; n < 2; ++n) t.push_back(std::string("opt_cock_") + letter + "_" + std::to_string(n));
  return t;
}

int32_t getInt(const char* section, const char* key, int32_t fallback = -12345) {
  int32_t v = fallback;
  vekCfgGetInt(VEKCFG_APP, section, key, &v);
  return v;
}
void setInt(const char* section, const char* key, int32_t value) {
  if (section) vekCfgAddSection(VEKCFG_APP, section);
  vekCfgAddInt(VEKCFG_APP, section, key);
  vekCfgSetInt(VEKCFG_APP, section, key, value);
}

class Options : public ::testing::Test {
 protected:
  void SetUp() override { start(true, textures()); }
  // The harness with the screens' layout or without, and the textures given.
  void start(bool laidOut, const std::vector<std::string>& given) {
    ASSERT_TRUE(ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(), given)) << ui.failure();
    ASSERT_TRUE(ui.addMenuControls()) << ui.failure();
    if (laidOut) ui.layOutEveryScreen();
    setInt("VideoRace", "XResolution", 800);
    setInt("VideoRace", "YResolution", 600);
    setInt("VideoRace", "BPP", 32);
    setInt(nullptr, UI_GAMMA_CHANGES, 1);
    setInt("Video", "VIDEO_Gamma", 100);
    vekCfgAddSection(VEKCFG_APP, "ChatMessages");
    for (int n = 1; n <= UI_OPT_CHAT_MESSAGES; ++n) {
      const std::string key = "Message" + std::to_string(n);
      vekCfgAddString(VEKCFG_APP, "ChatMessages", key.c_str(), UI_OPT_CHAT_LENGTH + 1);
      vekCfgSetString(VEKCFG_APP, "ChatMessages", key.c_str(), n == 1 ? "Good luck!" : "");
    }
    ui.framework.reports.clear();
  }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& t : ui.framework.reports.all) std::cerr << "report: " << t << "\n";
    while (gmpGetTopDialog() && gmpGetTopDialog() != ui.dialog()) gmpPopDialog(gmpGetTopDialog(), 1, 1, 0);
    if (driver) {
      rhwTerm();
      rhwRegisterDriverSource(nullptr);
    }
    ui.stop();
  }
  void useModes(std::vector<Mode> modes) {
    g_modes = std::move(modes);
    const rhwDRIVERSOURCE source{driverFound, driverList, driverFree};
    rhwRegisterDriverSource(&source);
    ASSERT_EQ(rhwInit(), 1);
    driver = true;
    for (size_t i = 0; i < g_modes.size(); ++i) g_records[i].caps = g_modes[i].window ? RHW_MODE_WINDOW : 0u;
    ASSERT_EQ(rhwSelectDriver(rhwFindDriver(g_driver.name)), 1);
  }
  gmpDIALOG* open(int32_t tab = UI_OPTIONS_TAB_VIDEO) {
    gmpDIALOG* d = ui.pushScreen(gmrMenuFrameProc, gmrScrOptions);
    ui.frames(kOpenFrames, kFrameMs);
    if (d && tab != UI_OPTIONS_TAB_VIDEO) switchTo(d, tab);
    return d;
  }
  void switchTo(gmpDIALOG* d, int32_t tab) {
    gmpSend(d->self, GMP_NOTIFY, 0, gmpDlgFindItem(d, GM_CLASS_BUTTON, tab));
    ui.frames(kOpenFrames, kFrameMs);
  }
  // The page ends: the screen closed by its back button, after the fade.
  void close(gmpDIALOG* d) {
    gmpSend(d->self, GMP_NOTIFY, 0, gmpDlgFindItem(d, GM_CLASS_BUTTON, UI_OPTIONS_BACK));
    ui.frames(kOpenFrames, kFrameMs);
  }
  static gmpADDRESS* enumOf(gmpDIALOG* d, int32_t id) { return gmpDlgFindItem(d, GM_CLASS_ENUM, id); }
  static gmpADDRESS* sliderOf(gmpDIALOG* d, int32_t id) { return gmpDlgFindItem(d, GM_CLASS_SLIDER, id); }
  static std::vector<std::string> texts(gmpADDRESS* field) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < gmrEnumGetCount(field); ++i) {
      const int32_t value = gmrEnumGetValue(field, i);
      out.push_back(std::to_string(g_records[static_cast<size_t>(value)].width) + "x" +
                    std::to_string(g_records[static_cast<size_t>(value)].height));
    }
    return out;
  }
  static bool focusable(const gmpADDRESS* a) { return a && (a->flags & GMPA_TABSTOP); }
  // A choice as the player makes it: the item chosen, the page told.
  static void choose(gmpDIALOG* d, gmpADDRESS* field, int32_t index) {
    gmrEnumSetCurrent(field, index, 0);
    gmpSend(d->self, GMP_NOTIFY, reinterpret_cast<vekPtrInt>(&index), field);
  }

  UiHarness ui;
  bool driver = false;
};

// ---- video page ---------------------------------------------------------------------

TEST_F(Options, OneResolutionItemPerSizeAndTheWindowFollowsTheDepth) {
  useModes({{800, 600, 32, 60, true},
            {800, 600, 32, 75, true},  // a second refresh rate: no second item
            {320, 240, 32, 60, true},  // below 640 x 480: not listed
            {640, 480, 16, 60, false},
            {640, 480, 32, 60, true},
            {1024, 768, 24, 60, false},  // 24 bits count as 32
            {800, 600, 16, 60, false}});
  gmpDIALOG* d = open();
  ASSERT_TRUE(d);
  EXPECT_EQ(gmrOptionsCurrentPage(), UI_OPTIONS_TAB_VIDEO);
  gmpADDRESS* resolution = enumOf(d, UI_OPT_VIDEO_RESOLUTION);
  EXPECT_EQ(texts(resolution), (std::vector<std::string>{"800x600", "640x480", "1024x768"}));
  EXPECT_EQ(gmrEnumGetCurrent(resolution), 0) << "VideoRace's 800 x 600 chosen";
  gmpADDRESS* depth = enumOf(d, UI_OPT_VIDEO_DEPTH);
  ASSERT_EQ(gmrEnumGetCount(depth), 2);
  EXPECT_EQ(gmrEnumGetValue(depth, 0), 16);
  EXPECT_EQ(gmrEnumGetValue(depth, gmrEnumGetCurrent(depth)), 32) << "BPP 32 with both depths";
  gmpADDRESS* window = enumOf(d, UI_OPT_VIDEO_WINDOW);
  EXPECT_TRUE(focusable(window)) << "800 x 600 in 32 bits runs in a window";
  gmrEnumSetCurrent(window, 1, 0);
  choose(d, depth, 0);  // 16 bits: no window mode of that size
  EXPECT_FALSE(focusable(window));
  EXPECT_EQ(gmrEnumGetCurrent(window), 0);
  choose(d, depth, 1);
  EXPECT_TRUE(focusable(window));
  choose(d, resolution, 2);  // 1024 x 768 has no window mode
  EXPECT_FALSE(focusable(window));
  close(d);
  EXPECT_EQ(getInt("VideoRace", "XResolution"), 1024);
  EXPECT_EQ(getInt("VideoRace", "YResolution"), 768);
  EXPECT_EQ(getInt("VideoRace", "BPP"), 32);
  EXPECT_EQ(getInt("Video", "VIDEO_RunInWindow"), 0);
}

TEST_F(Options, OnlySixteenBitModesGiveOneDepthAndTheirWindows) {
  useModes({{640, 480, 16, 60, true}, {800, 600, 16, 60, false}});
  setInt("VideoRace", "XResolution", 640);
  setInt("VideoRace", "YResolution", 480);
  gmpDIALOG* d = open();
  ASSERT_TRUE(d);
  gmpADDRESS* depth = enumOf(d, UI_OPT_VIDEO_DEPTH);
  ASSERT_EQ(gmrEnumGetCount(depth), 1);
  EXPECT_EQ(gmrEnumGetValue(depth, 0), 16);
  EXPECT_TRUE(focusable(enumOf(d, UI_OPT_VIDEO_WINDOW))) << "640 x 480 runs in a window in 16 bits";
  gmrEnumSetCurrent(enumOf(d, UI_OPT_VIDEO_WINDOW), 1, 0);
  close(d);
  EXPECT_EQ(getInt("VideoRace", "BPP"), 16);
  EXPECT_EQ(getInt("Video", "VIDEO_RunInWindow"), 1);
}

// The gamma as a player moves it (the pointer over the slider, a click on
// its right arrow: one step of 20): the open device's driver is sent
// value / 100 at once. With Gamma_Changes 0 the slider takes no pointer,
// nothing is sent and the setting stays.
TEST_F(Options, GammaAppliesAtOnceAndIsStoredOnlyWhileItMayChange) {
  useModes({{800, 600, 32, 60, true}});
  int window = 0;  // any surface: the scripted driver draws nothing
  ASSERT_EQ(rhwRequestMode(&g_records[0], &window, 0), 1);
  ASSERT_EQ(rhwInitHW(), 1);
  for (int32_t changes : {1, 0}) {
    SCOPED_TRACE(changes);
    setInt(nullptr, UI_GAMMA_CHANGES, changes);
    setInt("Video", "VIDEO_Gamma", 90);
    gmpDIALOG* d = open();
    ASSERT_TRUE(d);
    gmpADDRESS* gamma = sliderOf(d, UI_OPT_VIDEO_GAMMA);
    ASSERT_TRUE(gamma);
    EXPECT_EQ(focusable(gamma), changes != 0);
    g_gammaSent.clear();
    const float rightArrow[2] = {gamma->rect.x1 - 0.002f, (gamma->rect.y0 + gamma->rect.y1) * 0.5f};
    const int32_t shown = gmrSliderGetPos(gamma);
    gmpSend(gamma, GM_MSG_CURSOR_ENTER, nullptr, nullptr);
    gmpSend(gamma, GM_MSG_LEFT_DOWN, rightArrow, nullptr);
    EXPECT_EQ(gmrSliderGetPos(gamma), changes ? 110 : shown);
    if (changes) {
      ASSERT_EQ(g_gammaSent.size(), 1u);
      EXPECT_FLOAT_EQ(g_gammaSent[0], 1.1f);
    } else {
      EXPECT_TRUE(g_gammaSent.empty()) << g_gammaSent.front();
    }
    close(d);
    EXPECT_EQ(getInt("Video", "VIDEO_Gamma"), changes ? 110 : 90);
  }
  rhwTermHW();
}

TEST_F(Options, FrameLimitItemsAndAValueNoneOfThemHas) {
  useModes({{800, 600, 32, 60, true}});
  struct Case {
    int32_t setting, index, stored;
  } cases[] = {{45, 3, 45}, {0, 0, 0}, {70, 8, 70}, {33, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    setInt("Video", "FPS_Limit", c.setting);
    gmpDIALOG* d = open(UI_OPTIONS_TAB_VIDEO2);
    ASSERT_TRUE(d);
    ASSERT_EQ(gmrOptionsCurrentPage(), UI_OPTIONS_TAB_VIDEO2);
    gmpADDRESS* fps = enumOf(d, UI_OPT_VIDEO2_FPS);
    // None, then 35, 40, ... 70 frames a second.
    ASSERT_EQ(gmrEnumGetCount(fps), 1 + (UI_OPT_FPS_LAST - UI_OPT_FPS_FIRST) / UI_OPT_FPS_STEP + 1);
    EXPECT_EQ(gmrEnumGetValue(fps, 1), 35);
    EXPECT_EQ(gmrEnumGetCurrent(fps), c.index);
    close(d);
    EXPECT_EQ(getInt("Video", "FPS_Limit"), c.stored);
  }
}

// ---- cockpit page ---------------------------------------------------------------------

TEST_F(Options, TheFocusedOptionBlinksTwiceASecond) {
  // 0.9 sin(2 pi t) + 0.1 over the half-second period: 0.1 at its ends,
  // full at a quarter (where a moved focus starts it), 0.1 once run out.
  EXPECT_NEAR(gmrOptCockpitBlink(0.5f), 0.1f, 1e-5f);
  EXPECT_NEAR(gmrOptCockpitBlink(UI_OPT_COCK_BLINK_START), 1.0f, 1e-5f);
  EXPECT_NEAR(gmrOptCockpitBlink(0.125f), 0.9f * std::sqrt(0.5f) + 0.1f, 1e-5f);
  EXPECT_FLOAT_EQ(gmrOptCockpitBlink(0.0f), 0.1f);
  EXPECT_FLOAT_EQ(gmrOptCockpitBlink(-0.1f), 0.1f);
  EXPECT_FLOAT_EQ(UI_OPT_COCK_BLINK, 0.5f);
}

TEST_F(Options, OptionsThatAreOffShowNoLayer) {
  setInt("Cockpit", "ShowList", 1);
  setInt("Cockpit", "ShowMap", 0);
  setInt("Cockpit", "DirectArrow", 1);
  setInt("Player", "AutoChatPrior", 0);
  gmpDIALOG* d = open(UI_OPTIONS_TAB_COCKPIT);
  ASSERT_TRUE(d);
  ASSERT_EQ(gmrOptionsCurrentPage(), UI_OPTIONS_TAB_COCKPIT);
  const auto shown = [&](int32_t layer) {
    return gmrShotListIsLargeShown(gmpDlgFindItem(d, GM_CLASS_SHOTLIST, layer)) != 0;
  };
  EXPECT_TRUE(shown(UI_OPT_COCK_LAYER_LIST));
  EXPECT_FALSE(shown(UI_OPT_COCK_LAYER_MAP));
  EXPECT_TRUE(shown(UI_OPT_COCK_LAYER_ARROW));
  EXPECT_FALSE(shown(UI_OPT_COCK_LAYER_CHAT)) << "the chat priority 0 lets everything through: its layer off";
  // The map switched on shows its layer from the next frame on.
  gmrEnumSetCurrent(enumOf(d, UI_OPT_COCK_MAP), 1, 0);
  ui.frame(kFrameMs);
  EXPECT_TRUE(shown(UI_OPT_COCK_LAYER_MAP));
  close(d);
  EXPECT_EQ(getInt("Cockpit", "ShowMap"), 1);
  EXPECT_EQ(getInt("Player", "AutoChatPrior"), 0);
}

// ---- sound page -----------------------------------------------------------------------

TEST_F(Options, TurningEffectsOffLocksTheirRowsAndStoresAtOnce) {
  setInt(nullptr, "SND_Init", 1);
  setInt(nullptr, "SNDMP_Init", 1);
  setInt("Sound", "Use_Sound", 1);
  setInt("Sound", "Use_BkSound", 1);
  gmpDIALOG* d = open(UI_OPTIONS_TAB_SOUND);
  ASSERT_TRUE(d);
  ASSERT_EQ(gmrOptionsCurrentPage(), UI_OPTIONS_TAB_SOUND);
  EXPECT_TRUE(focusable(enumOf(d, UI_OPT_SOUND_QUALITY)));
  EXPECT_TRUE(focusable(sliderOf(d, UI_OPT_SOUND_VOLUME)));
  choose(d, enumOf(d, UI_OPT_SOUND_USE), 0);
  EXPECT_FALSE(focusable(enumOf(d, UI_OPT_SOUND_QUALITY)));
  EXPECT_FALSE(focusable(sliderOf(d, UI_OPT_SOUND_VOLUME)));
  EXPECT_EQ(getInt("Sound", "Use_Sound"), 0) << "stored with the change, not at the page's end";
  EXPECT_TRUE(focusable(sliderOf(d, UI_OPT_SOUND_MUSIC_VOLUME)));
  // No sound device open: its volume cannot be read, its slider not moved.
  EXPECT_FALSE(focusable(sliderOf(d, UI_OPT_SOUND_DEVICE)));
}

TEST_F(Options, ASoundPartThatDidNotStartShowsOffAndStaysOff) {
  setInt(nullptr, "SND_Init", 0);
  setInt(nullptr, "SNDMP_Init", 1);
  setInt("Sound", "Use_Sound", 1);
  gmpDIALOG* d = open(UI_OPTIONS_TAB_SOUND);
  ASSERT_TRUE(d);
  gmpADDRESS* use = enumOf(d, UI_OPT_SOUND_USE);
  EXPECT_EQ(gmrEnumGetCurrent(use), 0);
  EXPECT_FALSE(focusable(use));
  EXPECT_FALSE(focusable(enumOf(d, UI_OPT_SOUND_QUALITY)));
  EXPECT_TRUE(focusable(enumOf(d, UI_OPT_SOUND_MUSIC)));
}

// The effects volume is heard while it moves: the sound manager's offset,
// (value - 100) x 0.2 dB, at once; the value stored when the page ends.
TEST_F(Options, TheEffectsVolumeIsHeardWhileItMoves) {
  setInt(nullptr, "SND_Init", 1);
  setInt("Sound", "Use_Sound", 1);
  setInt("Sound", "SoundVolume", 70);
  snmSetMasterVolume(0.0f);
  gmpDIALOG* d = open(UI_OPTIONS_TAB_SOUND);
  ASSERT_TRUE(d);
  gmpADDRESS* volume = sliderOf(d, UI_OPT_SOUND_VOLUME);
  EXPECT_EQ(gmrSliderGetPos(volume), 70);
  int32_t value = 40;
  gmrSliderSetPos(volume, value);
  gmpSend(d->self, GMP_NOTIFY, reinterpret_cast<vekPtrInt>(&value), volume);
  EXPECT_FLOAT_EQ(snmGetMasterVolume(), -12.0f);
  close(d);
  EXPECT_EQ(getInt("Sound", "SoundVolume"), 40);
}

// The device volume is the game's own OpenAL device's (its listener gain, on
// the loopback device here): shown as dB x 5 + 100, set at once as it moves.
TEST_F(Options, TheDeviceVolumeIsTheGamesOwnDevice) {
  sd8System* system = sd8CreateLoopbackSystem(48000);
  ASSERT_NE(system, nullptr);
  ASSERT_EQ(snd8UseSystem(system), 1);
  snd8DRIVER drivers[2];
  int32_t def = -1;
  ASSERT_EQ(snd8EnumDrivers(drivers, 2, &def), 1);
  ASSERT_EQ(snd8Open(&drivers[def], 1.0f, 1, 1), SND8_OPEN_OK);
  ASSERT_EQ(snd8SetVolume(-4.0f), 1);
  gmpDIALOG* d = open(UI_OPTIONS_TAB_SOUND);
  ASSERT_TRUE(d);
  gmpADDRESS* device = sliderOf(d, UI_OPT_SOUND_DEVICE);
  EXPECT_TRUE(focusable(device));
  EXPECT_EQ(gmrSliderGetPos(device), 80);
  int32_t value = 50;
  gmrSliderSetPos(device, value);
  gmpSend(d->self, GMP_NOTIFY, reinterpret_cast<vekPtrInt>(&value), device);
  float dB = 0.0f;
  ASSERT_EQ(snd8GetVolume(&dB), 1);
  EXPECT_FLOAT_EQ(dB, -10.0f);
  close(d);
  snd8Close();
  snd8UseSystem(nullptr);
  system->Release();
}

// The music volume is heard while it moves: the music player's volume set
// at once, lower for a lower value.
mdPlayer* makeMusicFake() { return mdCreateFakePlayer(mdFakeSetup{}); }

TEST_F(Options, TheMusicVolumeIsHeardWhileItMoves) {
  setInt(nullptr, "SNDMP_Init", 1);
  setInt("Sound", "Use_BkSound", 1);
  setInt("Sound", "SoundBkVolume", 100);
  _gmsMPSetPlayerFactory(makeMusicFake);
  ASSERT_TRUE(gmpCreateAddress(GM_ADR_MUSIC, 0, GMPA_SYSTEM, gmsMPProc, 0, 80));
  mdPlayer* player = _gmsMPPlayer();
  ASSERT_TRUE(player);
  gmpDIALOG* d = open(UI_OPTIONS_TAB_SOUND);
  ASSERT_TRUE(d);
  gmpADDRESS* music = sliderOf(d, UI_OPT_SOUND_MUSIC_VOLUME);
  ASSERT_TRUE(focusable(music));
  std::vector<int32_t> heard;
  for (int32_t value : {90, 50}) {
    gmrSliderSetPos(music, value);
    const size_t before = mdFakeLog(player)->size();
    gmpSend(d->self, GMP_NOTIFY, reinterpret_cast<vekPtrInt>(&value), music);
    for (size_t i = before; i < mdFakeLog(player)->size(); ++i)
      if (int v = 0; std::sscanf((*mdFakeLog(player))[i].c_str(), "SetVolume %d", &v) == 1) heard.push_back(v);
  }
  ASSERT_EQ(heard.size(), 2u) << "one volume a move";
  EXPECT_GT(heard[0], heard[1]);
  close(d);
  EXPECT_EQ(getInt("Sound", "SoundBkVolume"), 50);
  gmpDestroyAddress(GM_ADR_MUSIC, 0);
  _gmsMPSetPlayerFactory(nullptr);
}

TEST_F(Options, TheDeviceVolumeSliderIsDecibelsTimesFivePlusAHundred) {
  struct Case {
    float dB;
    int32_t slider;
  } cases[] = {{0.0f, 100}, {-10.0f, 50}, {-20.0f, 0}, {-40.0f, 0}, {5.0f, 100}};
  for (const Case& c : cases) {
    EXPECT_EQ(gmrOptSoundDeviceSlider(c.dB), c.slider) << c.dB;
  }
  EXPECT_FLOAT_EQ(gmrOptSoundDeviceDb(50), -10.0f);
  EXPECT_FLOAT_EQ(gmrOptSoundDeviceDb(100), 0.0f);
}

// ---- quick-chat page --------------------------------------------------------------------

TEST_F(Options, QuickChatTextsAreReadAndWrittenBack) {
  gmpDIALOG* d = open(UI_OPTIONS_TAB_CHAT);
  ASSERT_TRUE(d);
  ASSERT_EQ(gmrOptionsCurrentPage(), UI_OPTIONS_TAB_CHAT);
  char text[UI_OPT_CHAT_LENGTH + 8] = "";
  gmpADDRESS* first = gmpDlgFindItem(d, GM_CLASS_EDIT, UI_OPT_CHAT_EDIT);
  ASSERT_TRUE(gmrEditGetText(first, text, sizeof text));
  EXPECT_STREQ(text, "Good luck!");
  // A text longer than a quick-chat text is cut to its 60 characters.
  const std::string longer(70, 'x');
  gmrEditSetText(gmpDlgFindItem(d, GM_CLASS_EDIT, UI_OPT_CHAT_EDIT + 6), longer.c_str());
  close(d);
  char stored[128] = "";
  ASSERT_TRUE(vekCfgGetString(VEKCFG_APP, "ChatMessages", "Message7", stored, sizeof stored));
  EXPECT_EQ(std::string(stored), std::string(UI_OPT_CHAT_LENGTH, 'x'));
}

// ---- a page that did not start ---------------------------------------------------------

// The user settings as the settings file would hold them, byte for byte.
std::vector<uint8_t> settingsBytes() {
  std::vector<uint8_t> bytes;
  EXPECT_EQ(_veksWriteMemory(VEKCFG_APP, &bytes), 1);
  return bytes;
}

// A page whose start failed (a layout key or a picture missing) showed no
// settings: leaving it, by another tab or by closing the screen, stores
// nothing. The quick-chat texts and the cockpit's switches stay as they were.
class OptionsPageThatFailed : public Options {
 protected:
  void SetUp() override {}
};

TEST_F(OptionsPageThatFailed, StoresNothingWhenLeft) {
  std::vector<std::string> noCockpitPicture = textures();
  noCockpitPicture.erase(std::find(noCockpitPicture.begin(), noCockpitPicture.end(), UI_OPT_COCK_ALL));
  const struct {
    const char* why;
    bool laidOut;
    std::vector<std::string> textures;
    int32_t tab;
    bool byTab;  // left for another tab, else by closing the screen
  } cases[] = {
      {"the quick-chat layout missing", false, textures(), UI_OPTIONS_TAB_CHAT, false},
      {"the quick-chat layout missing", false, textures(), UI_OPTIONS_TAB_CHAT, true},
      {"the cockpit picture missing", true, noCockpitPicture, UI_OPTIONS_TAB_COCKPIT, false},
      {"the cockpit layout missing", false, textures(), UI_OPTIONS_TAB_COCKPIT, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.why) + (c.byTab ? ", left by a tab" : ", left by closing"));
    start(c.laidOut, c.textures);
    for (const char* key : {"ShowList", "ShowMap", "DirectArrow"}) setInt("Cockpit", key, 1);
    setInt("Player", "AutoChatPrior", 1);
    gmpDIALOG* d = open(c.tab);
    ASSERT_TRUE(d);
    ASSERT_EQ(gmrOptionsCurrentPage(), c.tab);
    const std::vector<uint8_t> before = settingsBytes();
    if (c.byTab) switchTo(d, UI_OPTIONS_TAB_SOUND);
    else close(d);
    EXPECT_TRUE(settingsBytes() == before) << "the settings changed";
    char text[UI_OPT_CHAT_LENGTH + 1] = "";
    vekCfgGetString(VEKCFG_APP, "ChatMessages", "Message1", text, sizeof text);
    EXPECT_STREQ(text, "Good luck!");
    EXPECT_EQ(getInt("Cockpit", "ShowMap"), 1);
    bool failed = false;
    for (const std::string& r : ui.framework.reports.all)
      failed = failed || r.find("Options: the") != std::string::npos;
    EXPECT_TRUE(failed) << "the page did start";
    TearDown();
  }
}

// ---- the screen ------------------------------------------------------------------------

TEST_F(Options, EveryTabOpensItsPageAndBackClosesTheScreen) {
  useModes({{800, 600, 32, 60, true}});
  gmpDIALOG* d = open();
  ASSERT_TRUE(d);
  for (int32_t tab = UI_OPTIONS_TAB_VIDEO; tab < UI_OPTIONS_TAB_VIDEO + UI_OPTIONS_TABS; ++tab) {
    switchTo(d, tab);
    EXPECT_EQ(gmrOptionsCurrentPage(), tab);
    EXPECT_EQ(gmpGetTopDialog(), d);
  }
  EXPECT_FALSE(focusable(gmpDlgFindItem(d, GM_CLASS_BUTTON, UI_OPTIONS_ACTION))) << "the action does nothing";
  close(d);
  EXPECT_NE(gmpGetTopDialog(), d);
}

}  // namespace
