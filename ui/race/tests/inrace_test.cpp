// The in-race menu on the interface harness: pushed in the in-race frame
// over a race HUD of the test (the interface table's scrRaceHud), the user
// settings written in code, frames of 0.125 s. A fake of the network table
// (the registration, the host query, the session's end, the lobby's
// write-back, its local player and timed send) drives the network races;
// the cars' reset and the race table's
// rebuild are watched through their seams; a probe address hears the
// broadcasts.
#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cars/car.h"
#include "core/framework/vekcfg.h"
#include "engine/scn/scn.h"
#include "game/gm.h"
#include "testing/uiharness.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/draw/ui_draw.h"
#include "ui/frame/ui_frame.h"
#include "ui/race/ui_inrace.h"
#include "ui/race/ui_netbody.h"
#include "ui/race/ui_race.h"
#include "ui/race/ui_race_testface.h"

// ---- fakes -------------------------------------------------------------------

namespace {

struct Registration {
  int32_t id;
  uint32_t message;
  gmpADDRESS* address;
};

struct Net {
  std::vector<Registration> registered;
  std::vector<gmpADDRESS*> unregistered;
  std::set<const void*> hosts;
  int32_t sessionEnds = 0;
  int32_t termLocal = 0;
  int32_t savedSettings = 0;
  std::vector<std::pair<uint32_t, int32_t>> timedSends;
} g_net;

// The cars whose race entry a reset marked, and the race's one gate (the
// last passed), which a reset puts the car on: 2 above it without a level.
std::vector<scnINSTANCE*> g_resets;
const r3dV kGate = {3, 0, 4};
int32_t g_tableBuilds = 0;

// What the test's addresses heard: the HUD's messages, the probe's
// broadcasts with the pause record's fields.
struct Heard {
  uint32_t message;
  int32_t paused, kind;
};
std::vector<Heard> g_hud, g_probe;

}  // namespace

namespace {

// The network fake the race screens' calls are pointed at (the network
// table's entries).
int32_t fakeRegister(int32_t id, uint32_t message, gmpADDRESS* address) {
  g_net.registered.push_back({id, message, address});
  return 1;
}
int32_t fakeUnregister(gmpADDRESS* address) {
  g_net.unregistered.push_back(address);
  return 1;
}
int32_t fakeIsHost(const void* player) { return g_net.hosts.count(player) ? 1 : 0; }
void fakeSessionEnd() { ++g_net.sessionEnds; }
int32_t fakeTermLocal(gmPLAYER*) { return ++g_net.termLocal; }
void fakeSaveSettings() { ++g_net.savedSettings; }
gmNETSERVICES fakeNet() {
  gmNETSERVICES t{};
  t.version = GM_NET_VERSION;
  t.gmnRegisterMsg = fakeRegister;
  t.gmnUnregisterMsg = fakeUnregister;
  t.gmnPlayerIsHost = fakeIsHost;
  t.gmnSessionEnd = fakeSessionEnd;
  t.gmRaceNet_TermLocalPlayer = fakeTermLocal;
  t.gmRaceNet_SaveSettings = fakeSaveSettings;
  t.gmRaceNet_SendTimedToAll = [](uint32_t id, int32_t ms) {
    g_net.timedSends.emplace_back(id, ms);
    return 1;
  };
  t.gmRaceNet_GetPlayer = [](int32_t n, gmRaceNet_PLAYER* out) {
    *out = gmRaceNet_PLAYER{};
    std::strcpy(out->name, "anna");
    return n == 0 ? 1 : 0;
  };
  return t;
}

}  // namespace

namespace {

using namespace drovak::testing;

constexpr int32_t kFrameMs = 125;
constexpr uint32_t kProbeClass = 'TPRB';
constexpr uint32_t kCarHolderClass = 'TCAR';
int g_hostPlayer, g_otherPlayer;  // two network players' handles

int32_t hudProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  if (message == GMR_VIDEO_REAPPLIED) g_hud.push_back({message, 0, 0});
  return gmDefDialogProc(message, sender, param, userData, self);
}

int32_t probeProc(uint32_t message, gmpADDRESS*, vekPtrInt param, vekPtrInt, gmpADDRESS* self) {
  if (!self) return 1;
  if (message == GM_PAUSE) {
    const gmPAUSE* p = GM_PAUSE.read(param);
    g_probe.push_back({message, p ? p->paused : -1, p ? p->kind : -1});
  } else if (message == GM_RACE_RESTART) {
    g_probe.push_back({message, 0, 0});
  }
  return 1;
}

int32_t systemProc(uint32_t message, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS* self) {
  if (self && message == GM_MSG_REOPEN_DEVICE) g_probe.push_back({message, 0, 0});
  return 1;
}

int32_t holderProc(uint32_t, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*) { return 1; }

int32_t count(const std::vector<Heard>& heard, uint32_t message) {
  int32_t n = 0;
  for (const Heard& h : heard) n += h.message == message ? 1 : 0;
  return n;
}

int32_t getInt(const char* section, const char* key) {
  int32_t v = -12345;
  vekCfgGetInt(VEKCFG_APP, section, key, &v);
  return v;
}
void setJoystickName(const char* name) {
  vekCfgAddSection(VEKCFG_APP, "Input");
  vekCfgAddString(VEKCFG_APP, "Input", "Joy1Name", 64);
  vekCfgSetString(VEKCFG_APP, "Input", "Joy1Name", name);
}

// The settings with every gate open and values away from the defaults.
void openSettings() {
  const struct {
    const char* section;
    const char* key;
    int32_t value;
  } settings[] = {
      {nullptr, UI_GAMMA_CHANGES, 1}, {nullptr, "SND_Init", 1},      {nullptr, "SNDMP_Init", 1},
      {"Sound", "Use_Sound", 1},      {"Sound", "SoundVolume", 40},  {"Sound", "SoundBkVolume", 60},
      {"Video", "VIDEO_Gamma", 100},  {"Video", "VIDEO_TexQual", 1}, {"Video", "RenderQual", 1},
      {"Video", "SFXQual", 1},        {"Cockpit", "ShowList", 1},    {"Cockpit", "ShowMap", 0},
      {"Cockpit", "DirectArrow", 1},  {"Input", "KbdJoy1", 1},       {"Input", "Joy1Sens", 50},
      {"Input", "Joy1DZone", 30},
  };
  for (const auto& s : settings) EXPECT_TRUE(setSettingInt(s.section, s.key, s.value)) << s.key;
  setJoystickName("pad");
}

gmnRECV_REC record(int32_t id, const std::vector<uint8_t>& body, const void* player) {
  return gmnRECV_REC{id, body.data(), static_cast<int32_t>(body.size()), const_cast<void*>(player), 0, 0};
}

std::vector<uint8_t> timedBody(uint32_t ms) {
  return {uint8_t(ms), uint8_t(ms >> 8), uint8_t(ms >> 16), uint8_t(ms >> 24), 0, 0, 0, 0};
}

class InRace : public ::testing::Test {
 protected:
  void SetUp() override {
    g_net = Net{};
    g_resets.clear();
    g_hud.clear();
    g_probe.clear();
    g_tableBuilds = 0;
    ASSERT_TRUE(ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(),
                         {UI_SLIDER_SKIN, UI_TEX_ARROWS, UI_TEX_PANEL}))
        << ui.failure();
    ASSERT_TRUE(ui.addClass(GM_CLASS_STATIC, "GMR_Static", gmrStaticProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_SLIDER, "GMR_Slider", gmrSliderProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_ENUM, "GMR_Enum", gmrEnumProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_MSGBOX_BUTTON, "GMR_MsgBoxButton", gmrMsgBoxButtonProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(kProbeClass, "Probe", probeProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_ADR_SYSTEM, "System", systemProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(kCarHolderClass, "CarHolder", holderProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(gmpCreateAddress(kProbeClass, 0, GMPA_ENABLED, nullptr, 0, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(gmpCreateAddress(GM_ADR_SYSTEM, 0, GMPA_ENABLED, nullptr, 0, UI_CONTROL_PRIORITY));
    // The priority order is built again only by an outer broadcast, as the
    // game's frames make one long before a race ends.
    gmpBroadcast(GM_MSG_134, nullptr, GMPB_PRIORITY);
    gmUISERVICES t{};
    t.version = GM_UI_VERSION;
    t.scrRaceHud = hudProc;
    ASSERT_EQ(gmInstallUI(&t), 1);
    _gmrInRaceHudProc(hudProc);
    const gmNETSERVICES net = fakeNet();
    ASSERT_EQ(gmInstallNet(&net), 1);
    gmRACESERVICES race{};
    race.version = GM_RACE_VERSION;
    race.initTable = [] { return ++g_tableBuilds; };
    race.gateCount = [] { return 1; };
    race.gate = [](int32_t i, r3dV* position, r3dV* toward) {
      *position = kGate;
      *toward = r3dV{0, 0, 1};
      return i == 0 ? 1 : 0;
    };
    race.lastGate = [](scnINSTANCE*) { return 0; };
    race.carInfo = [](scnINSTANCE*, int32_t*, float*, float*, float*, int32_t* lap) {
      if (lap) *lap = 1;
      return 1;
    };
    race.setResetFlag = [](scnINSTANCE* c) { g_resets.push_back(c); };
    gmInstallRace(&race);
    openSettings();
    gmRaceFlags = GM_RACE_FLAG_RUNNING;
    gmSetGameMode(GM_MODE_SINGLE);
    hud = gmpPushDialog(hudProc, 0, GMPD_DISABLE);
    ASSERT_TRUE(hud);
  }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& t : ui.framework.reports.all) std::cerr << "report: " << t << "\n";
    gmRaceFlags = 0;
    gmSetGameMode(GM_MODE_DIRECT);
    _gmrInRaceHudProc(nullptr);
    gmInstallUI(nullptr);
    gmInstallNet(nullptr);
    ui.stop();
    delete car;
  }

  // The menu pushed as the race HUD pushes it, its fade-in run out.
  gmpDIALOG* openMenu() {
    gmpDIALOG* d = gmrPushInRace(gmrScrInRaceMenu, net() ? GM_PUSH_LIVE_OVERLAY : GM_PUSH_OVERLAY);
    if (d) ui.frames(5, kFrameMs);
    return d;
  }
  static bool net() { return gmGetGameMode() == GM_MODE_NET_SERVER || gmGetGameMode() == GM_MODE_NET_CLIENT; }
  static gmpADDRESS* item(gmpDIALOG* d, uint32_t classId, int32_t id) { return gmpDlgFindItem(d, classId, id); }
  static bool focusable(gmpDIALOG* d, uint32_t classId, int32_t id) {
    gmpADDRESS* a = item(d, classId, id);
    return a && (a->flags & GMPA_TABSTOP);
  }
  // A button pressed as the player does; then the 0.5 s fade-out and the close.
  void press(gmpDIALOG* d, int32_t id) {
    gmpADDRESS* b = item(d, GM_CLASS_MSGBOX_BUTTON, id);
    ASSERT_TRUE(b);
    const float at[2] = {(b->rect.x0 + b->rect.x1) * 0.5f, (b->rect.y0 + b->rect.y1) * 0.5f};
    gmpSend(b, GM_MSG_LEFT_DOWN, at, nullptr);
    ui.frames(5, kFrameMs);
  }
  // Local player 0's car: a '$CAR' scene object held in focus channel 8.
  void givePlayerCar() {
    car = new carCAR_DATA{};
    car->startState.v[carSV_QUAT] = 1.0f;
    carObject = scnINSTANCE{};
    carObject.magic = SCN_INST_MAGIC;
    carObject.classId = CAR_CLASS_ID;
    carObject.classData = car;
    carObject.placement.m[0] = carObject.placement.m[5] = carObject.placement.m[10] = carObject.placement.m[15] =
        1;
    car->gameObject = &carObject;
    gmpADDRESS* holder = gmpCreateAddress(kCarHolderClass, 0, GMPA_ENABLED | GMPA_INSTANCE, nullptr,
                                          reinterpret_cast<vekPtrInt>(&carObject), UI_CONTROL_PRIORITY);
    ASSERT_TRUE(holder);
    ASSERT_EQ(gmpSetFocus(holder, GM_FOCUS_PLAYER_CAR, 0), 1);
    ASSERT_EQ(carOf(gmGetPlayerInst(0)), car);
  }

  UiHarness ui;
  gmpDIALOG* hud = nullptr;
  carCAR_DATA* car = nullptr;
  scnINSTANCE carObject{};
};

// ---- focusability ------------------------------------------------------------

struct FocusCase {
  const char* name;
  int32_t mode;
  std::vector<std::pair<const char*, const char*>> closedBy;  // section ("" root), key set to 0
  bool emptyJoystickName;
  std::set<int32_t> closed;  // the controls that must not take the focus
};

const std::set<int32_t> kJoystick = {UI_INRACE_JOYSENS, UI_INRACE_JOYDZONE};

// Headings never take the focus; each gate closes exactly its controls.
TEST_F(InRace, FocusabilityFollowsTheModeAndTheSettings) {
  const FocusCase cases[] = {
      {"single race: everything open", GM_MODE_SINGLE, {}, false, {}},
      {"time trial", GM_MODE_OWN_GHOST, {}, false, {}},
      {"championship: no race again", GM_MODE_CHAMP, {}, false, {UI_INRACE_AGAIN}},
      {"network host", GM_MODE_NET_SERVER, {}, false, {}},
      {"network client: no race again", GM_MODE_NET_CLIENT, {}, false, {UI_INRACE_AGAIN}},
      {"split screen: no reset, no joystick",
       GM_MODE_SPLIT,
       {},
       false,
       {UI_INRACE_RESET, UI_INRACE_JOYSENS, UI_INRACE_JOYDZONE}},
      {"split by lag: no reset, no joystick",
       GM_MODE_SPLIT_LAG,
       {},
       false,
       {UI_INRACE_RESET, UI_INRACE_JOYSENS, UI_INRACE_JOYDZONE}},
      {"no gamma changes", GM_MODE_SINGLE, {{"", UI_GAMMA_CHANGES}}, false, {UI_INRACE_GAMMA}},
      {"sound not started", GM_MODE_SINGLE, {{"", "SND_Init"}}, false, {UI_INRACE_SOUNDVOL}},
      {"sound off", GM_MODE_SINGLE, {{"Sound", "Use_Sound"}}, false, {UI_INRACE_SOUNDVOL}},
      {"music not started", GM_MODE_SINGLE, {{"", "SNDMP_Init"}}, false, {UI_INRACE_MUSICVOL}},
      {"music at volume 0", GM_MODE_SINGLE, {{"Sound", "SoundBkVolume"}}, false, {UI_INRACE_MUSICVOL}},
      {"keyboard joystick off", GM_MODE_SINGLE, {{"Input", "KbdJoy1"}}, false, kJoystick},
      {"no joystick named", GM_MODE_SINGLE, {}, true, kJoystick},
  };
  const std::vector<std::pair<uint32_t, int32_t>> controls = {
      {GM_CLASS_SLIDER, UI_INRACE_GAMMA},        {GM_CLASS_ENUM, UI_INRACE_TEXQUAL},
      {GM_CLASS_ENUM, UI_INRACE_SHOWLIST},       {GM_CLASS_ENUM, UI_INRACE_SHOWMAP},
      {GM_CLASS_ENUM, UI_INRACE_ARROW},          {GM_CLASS_SLIDER, UI_INRACE_SOUNDVOL},
      {GM_CLASS_SLIDER, UI_INRACE_MUSICVOL},     {GM_CLASS_SLIDER, UI_INRACE_JOYSENS},
      {GM_CLASS_SLIDER, UI_INRACE_JOYDZONE},     {GM_CLASS_MSGBOX_BUTTON, UI_INRACE_RESUME},
      {GM_CLASS_MSGBOX_BUTTON, UI_INRACE_QUIT},  {GM_CLASS_MSGBOX_BUTTON, UI_INRACE_RESET},
      {GM_CLASS_MSGBOX_BUTTON, UI_INRACE_AGAIN},
  };
  const int32_t headings[] = {UI_INRACE_VIDEO, UI_INRACE_COCKPIT, UI_INRACE_SOUND, UI_INRACE_JOYSTICK};
  for (const FocusCase& c : cases) {
    SCOPED_TRACE(c.name);
    openSettings();
    for (const auto& [section, key] : c.closedBy) setSettingInt(*section ? section : nullptr, key, 0);
    if (c.emptyJoystickName) setJoystickName("");
    gmSetGameMode(c.mode);
    gmpDIALOG* d = openMenu();
    ASSERT_TRUE(d);
    for (const auto& [classId, id] : controls) EXPECT_EQ(focusable(d, classId, id), c.closed.count(id) == 0) << id;
    for (int32_t id : headings) {
      ASSERT_TRUE(item(d, GM_CLASS_STATIC, id)) << id;
      EXPECT_FALSE(focusable(d, GM_CLASS_STATIC, id)) << id;
    }
    gmpPopDialog(d, 1, 1, 1);
    ASSERT_EQ(gmpGetTopDialog(), hud);
  }
}

// The rows stand one under the other in their columns: the last setting
// (the dead zone, the thirteenth row) ends at 0.05 + 12 x 0.0583333 +
// 0.0416667 = 0.7916667, above the buttons' row.
TEST_F(InRace, RowsStandInTheirColumns) {
  gmpDIALOG* d = openMenu();
  ASSERT_TRUE(d);
  const gmpRECT video = item(d, GM_CLASS_STATIC, UI_INRACE_VIDEO)->rect;
  EXPECT_FLOAT_EQ(video.x0, 0.13f);
  EXPECT_FLOAT_EQ(video.y0, 0.05f);
  const gmpRECT zone = item(d, GM_CLASS_SLIDER, UI_INRACE_JOYDZONE)->rect;
  EXPECT_FLOAT_EQ(zone.x0, 0.23f);
  EXPECT_FLOAT_EQ(zone.x1, 0.75f);
  EXPECT_NEAR(zone.y1, 0.7916667f, 1e-5f);
}

// The race picture is darkened once, before the controls: the frame's
// layer, not one of the menu's own over it; the sliders' skins follow.
TEST_F(InRace, OneDarkLayerUnderTheControls) {
  ASSERT_TRUE(openMenu());
  const std::vector<DrawnQuad> quads = UiHarness::drawnQuads(ui.drawScreen());
  ASSERT_FALSE(quads.empty());
  int32_t shades = 0, skins = 0;
  for (const DrawnQuad& q : quads) {
    shades += q.colour == 0x5F000000u && q.rect.left == 0.0f && q.rect.bottom == 1.0f ? 1 : 0;
    skins += q.name == UI_SLIDER_SKIN ? 1 : 0;
  }
  EXPECT_EQ(shades, 1);
  EXPECT_EQ(quads.front().colour, 0x5F000000u);
  EXPECT_GT(skins, 0);
}

// ---- settings and resume -------------------------------------------------------

// Resume during a race: every setting the player changed is stored; the
// joystick's only while its sliders were open; texture quality index 0 is
// value 2; the race resumes ({0, 2}). The gamma alone asks no device reset.
TEST_F(InRace, SettingsAreStoredWhenTheMenuCloses) {
  gmpDIALOG* d = openMenu();
  ASSERT_TRUE(d);
  gmrSliderSetPos(item(d, GM_CLASS_SLIDER, UI_INRACE_GAMMA), 141);
  gmrEnumSetCurrent(item(d, GM_CLASS_ENUM, UI_INRACE_SHOWLIST), 0, 0);
  gmrEnumSetCurrent(item(d, GM_CLASS_ENUM, UI_INRACE_SHOWMAP), 1, 0);
  gmrSliderSetPos(item(d, GM_CLASS_SLIDER, UI_INRACE_SOUNDVOL), 90);
  gmrSliderSetPos(item(d, GM_CLASS_SLIDER, UI_INRACE_MUSICVOL), 20);
  gmrSliderSetPos(item(d, GM_CLASS_SLIDER, UI_INRACE_JOYSENS), 70);
  press(d, UI_INRACE_RESUME);
  EXPECT_EQ(gmpGetTopDialog(), hud);
  EXPECT_EQ(getInt("Video", "VIDEO_Gamma"), 141);
  EXPECT_EQ(getInt("Video", "VIDEO_TexQual"), 1);
  EXPECT_EQ(getInt("Cockpit", "ShowList"), 0);
  EXPECT_EQ(getInt("Cockpit", "ShowMap"), 1);
  EXPECT_EQ(getInt("Cockpit", "DirectArrow"), 1);
  EXPECT_EQ(getInt("Sound", "SoundVolume"), 90);
  EXPECT_EQ(getInt("Sound", "SoundBkVolume"), 20);
  EXPECT_EQ(getInt("Input", "Joy1Sens"), 70);
  EXPECT_EQ(getInt("Input", "Joy1DZone"), 30);
  ASSERT_EQ(count(g_probe, GM_PAUSE), 1);
  EXPECT_EQ(g_probe[0].paused, 0);
  EXPECT_EQ(g_probe[0].kind, GM_PAUSE_OVERLAY);
  EXPECT_EQ(count(g_probe, GM_MSG_REOPEN_DEVICE), 0);
  EXPECT_EQ(count(g_hud, GMR_VIDEO_REAPPLIED), 0);

  // Joystick closed (split screen) and gamma locked: their values stay.
  setSettingInt(nullptr, UI_GAMMA_CHANGES, 0);
  gmSetGameMode(GM_MODE_SPLIT);
  d = openMenu();
  ASSERT_TRUE(d);
  gmrSliderSetPos(item(d, GM_CLASS_SLIDER, UI_INRACE_GAMMA), 21);
  gmrSliderSetPos(item(d, GM_CLASS_SLIDER, UI_INRACE_JOYSENS), 10);
  press(d, UI_INRACE_RESUME);
  EXPECT_EQ(getInt("Video", "VIDEO_Gamma"), 141);
  EXPECT_EQ(getInt("Input", "Joy1Sens"), 70);
}

// Without a race in progress nothing is stored and no pause is broadcast.
TEST_F(InRace, NothingIsStoredOutsideARace) {
  gmpDIALOG* d = openMenu();
  ASSERT_TRUE(d);
  gmRaceFlags = 0;
  gmrSliderSetPos(item(d, GM_CLASS_SLIDER, UI_INRACE_SOUNDVOL), 90);
  press(d, UI_INRACE_RESUME);
  EXPECT_EQ(getInt("Sound", "SoundVolume"), 40);
  EXPECT_EQ(count(g_probe, GM_PAUSE), 0);
}

// Another texture quality: stored as its value, the device set up again
// ('GSYS' 634) and the race HUD told (637) once the menu has gone.
TEST_F(InRace, ANewTextureQualityResetsTheDeviceAndTellsTheHud) {
  gmpDIALOG* d = openMenu();
  ASSERT_TRUE(d);
  gmpADDRESS* quality = item(d, GM_CLASS_ENUM, UI_INRACE_TEXQUAL);
  ASSERT_EQ(gmrEnumGetCurrent(quality), 1);  // value 1 shows as the middle item
  gmrEnumSetCurrent(quality, 0, 0);
  press(d, UI_INRACE_RESUME);
  EXPECT_EQ(getInt("Video", "VIDEO_TexQual"), UI_INRACE_QUALITY_VALUE[0]);
  EXPECT_EQ(count(g_probe, GM_MSG_REOPEN_DEVICE), 1);
  EXPECT_EQ(count(g_hud, GMR_VIDEO_REAPPLIED), 1);
}

// Esc does what the resume button does.
TEST_F(InRace, EscResumes) {
  gmpDIALOG* d = openMenu();
  ASSERT_TRUE(d);
  ui.menuActions({GM_MENU_CANCEL});
  EXPECT_EQ(gmpGetTopDialog(), d);  // fading out
  ui.frames(5, kFrameMs);
  EXPECT_EQ(gmpGetTopDialog(), hud);
  ASSERT_EQ(count(g_probe, GM_PAUSE), 1);
  EXPECT_EQ(g_probe[0].kind, GM_PAUSE_OVERLAY);
}

// ---- reset and race again --------------------------------------------------------

// A time trial restarts the run (the race table built again, the car back);
// another race resets the car to its last gate only.
TEST_F(InRace, ResetRestartsATimeTrialAndResetsTheCarOtherwise) {
  givePlayerCar();
  const auto onGate = [this] {
    return carObject.placement.m[12] == kGate.x && carObject.placement.m[13] == kGate.y + 2.0f &&
           carObject.placement.m[14] == kGate.z;
  };
  gmSetGameMode(GM_MODE_OWN_GHOST);
  gmRaceFlags |= GM_RACE_FLAG_GHOST_OWN;
  press(openMenu(), UI_INRACE_RESET);
  EXPECT_EQ(g_tableBuilds, 1);
  ASSERT_EQ(g_resets.size(), 1u);
  EXPECT_EQ(g_resets[0], &carObject);
  EXPECT_TRUE(onGate());

  carObject.placement.m[12] = 9.0f;
  gmSetGameMode(GM_MODE_SINGLE);
  gmRaceFlags &= ~GM_RACE_FLAG_GHOSTS;
  press(openMenu(), UI_INRACE_RESET);
  EXPECT_EQ(g_tableBuilds, 1);
  ASSERT_EQ(g_resets.size(), 2u);
  EXPECT_EQ(g_resets[1], &carObject);
  EXPECT_TRUE(onGate());
}

TEST_F(InRace, RaceAgainBroadcastsTheRestart) {
  press(openMenu(), UI_INRACE_AGAIN);
  EXPECT_EQ(gmpGetTopDialog(), hud);
  EXPECT_EQ(count(g_probe, GM_RACE_RESTART), 1);
  EXPECT_TRUE(g_net.timedSends.empty());
}

// The host asks every player to restart together, 2 s from now, and shows
// the notice; nothing restarts at once.
TEST_F(InRace, TheHostsRaceAgainGoesToEveryPlayer) {
  gmSetGameMode(GM_MODE_NET_SERVER);
  press(openMenu(), UI_INRACE_AGAIN);
  ASSERT_EQ(g_net.timedSends.size(), 1u);
  EXPECT_EQ(g_net.timedSends[0], std::make_pair(uint32_t(GM_NET_ID_RACE_AGAIN), UI_INRACE_AGAIN_DELAY_MS));
  EXPECT_EQ(count(g_probe, GM_RACE_RESTART), 0);
  gmpDIALOG* top = gmpGetTopDialog();
  ASSERT_TRUE(top && top != hud);
  EXPECT_EQ(top->self->proc, gmrMsgBoxProc);
}

// ---- network commands ------------------------------------------------------------

// Registered to the menu in both network modes, removed when it goes; only
// a body of 8 bytes from the host closes it: race again and back both end
// with the notice over the HUD, never a restart of their own.
TEST_F(InRace, OnlyTheHostsCommandsAreCarriedOut) {
  g_net.hosts = {&g_hostPlayer};
  const std::vector<uint8_t> good = timedBody(1500), shortBody(7, 0);
  for (int32_t mode : {GM_MODE_NET_SERVER, GM_MODE_NET_CLIENT}) {
    for (uint32_t message : {GMR_NET_RACEAGAIN.number, GMR_NET_BACK.number}) {
      SCOPED_TRACE(std::to_string(mode) + "/" + std::to_string(message));
      gmSetGameMode(mode);
      g_net.registered.clear();
      g_net.unregistered.clear();
      gmpDIALOG* d = openMenu();
      ASSERT_TRUE(d);
      ASSERT_EQ(g_net.registered.size(), 2u);
      EXPECT_EQ(g_net.registered[0].id, GM_NET_ID_RACE_AGAIN);
      EXPECT_EQ(g_net.registered[0].message, GMR_NET_RACEAGAIN.number);
      EXPECT_EQ(g_net.registered[1].id, GM_NET_ID_BACK);
      EXPECT_EQ(g_net.registered[1].message, GMR_NET_BACK.number);
      gmpADDRESS* self = d->self;
      EXPECT_EQ(g_net.registered[0].address, self);

      const int32_t id = message == GMR_NET_BACK.number ? GM_NET_ID_BACK : GM_NET_ID_RACE_AGAIN;
      gmnRECV_REC fromOther = record(id, good, &g_otherPlayer), truncated = record(id, shortBody, &g_hostPlayer);
      gmpSend(self, message, reinterpret_cast<vekPtrInt>(&fromOther), nullptr);
      gmpSend(self, message, reinterpret_cast<vekPtrInt>(&truncated), nullptr);
      ui.frames(5, kFrameMs);
      ASSERT_EQ(gmpGetTopDialog(), d);

      gmnRECV_REC fromHost = record(id, good, &g_hostPlayer);
      gmpSend(self, message, reinterpret_cast<vekPtrInt>(&fromHost), nullptr);
      ui.frames(5, kFrameMs);
      // The notice is up, and the menu is gone: the HUD lies right under it.
      gmpDIALOG* top = gmpGetTopDialog();
      ASSERT_TRUE(top && top != hud);
      EXPECT_EQ(top->self->proc, gmrMsgBoxProc);
      EXPECT_EQ(g_net.unregistered, std::vector<gmpADDRESS*>{self});
      EXPECT_EQ(count(g_probe, GM_RACE_RESTART), 0);
      gmpPopDialog(top, 1, 1, 1);
      ASSERT_EQ(gmpGetTopDialog(), hud);
    }
  }
  // The received race again is the host's send: carried out, never sent on.
  EXPECT_TRUE(g_net.timedSends.empty());
}

// In a network race the menu opens only right over the race HUD.
TEST_F(InRace, NetworkMenuOpensOnlyOverTheHud) {
  gmSetGameMode(GM_MODE_NET_CLIENT);
  gmpDIALOG* other = gmpPushDialog(gmDefDialogProc, 0, 0);
  ASSERT_TRUE(other);
  EXPECT_FALSE(gmrPushInRace(gmrScrInRaceMenu, GM_PUSH_LIVE_OVERLAY));
  EXPECT_EQ(gmpGetTopDialog(), other);
  EXPECT_TRUE(g_net.registered.empty());
}

// Quit unloads the map: to the screens of the mode, or in a network race
// to the main menu after the lobby's write-back (and on the host the
// session's settings) and the session's end.
TEST_F(InRace, QuitUnloadsAndEndsANetworkSession) {
  const struct {
    int32_t mode;
    int32_t unload;
    int32_t termLocal, savedSettings, sessionEnds;
  } cases[] = {
      {GM_MODE_SINGLE, GM_UNLOAD_MODE_MENUS, 0, 0, 0},
      {GM_MODE_OWN_GHOST, GM_UNLOAD_MODE_MENUS, 0, 0, 0},
      {GM_MODE_NET_SERVER, GM_UNLOAD_MAIN_MENU, 1, 1, 1},
      {GM_MODE_NET_CLIENT, GM_UNLOAD_MAIN_MENU, 1, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    g_net = Net{};
    gmSetGameMode(c.mode);
    // Each unload closed the dialogs and cleared the race: a new race HUD.
    gmRaceFlags = GM_RACE_FLAG_RUNNING;
    hud = gmpPushDialog(hudProc, 0, GMPD_DISABLE);
    gmpDIALOG* d = openMenu();
    ASSERT_TRUE(d);
    // The close itself (the press's fade-out is the other tests'), so that
    // no frame runs the unload the close asks for.
    gmpSend(d->self, GMR_CLOSE_SCREEN.number, UI_INRACE_QUIT, nullptr);
    gmpADDRESS* unloader = gmpFindAddress(GM_ADR_UNLOAD, 0);
    ASSERT_TRUE(unloader);
    EXPECT_EQ(unloader->userData, c.unload);
    // The unload's steps are the game's; the harness has no map to unload.
    gmpDestroyAddress(GM_ADR_UNLOAD, 0);
    EXPECT_EQ(g_net.termLocal, c.termLocal);
    EXPECT_EQ(g_net.savedSettings, c.savedSettings);
    EXPECT_EQ(g_net.sessionEnds, c.sessionEnds);
  }
}

// ---- the body of the host's commands -----------------------------------------------

TEST(InRaceNetBody, DelayIsReadClampedOrRefused) {
  const struct {
    std::vector<uint8_t> body;
    int32_t delay;
  } cases[] = {
      {timedBody(1500), 1500},
      {timedBody(0), 0},
      {timedBody(10000), 10000},
      {timedBody(10001), UI_NET_DELAY_MAX_MS},
      {timedBody(0xFFFFFFFFu), UI_NET_DELAY_MAX_MS},  // the body's uint32 at its largest
      {std::vector<uint8_t>(7, 0), -1},
      {{}, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(gmrNetReadTimedDelay(c.body.empty() ? nullptr : c.body.data(), static_cast<int32_t>(c.body.size())),
              c.delay);
}

}  // namespace
