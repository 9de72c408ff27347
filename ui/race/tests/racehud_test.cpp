// The root screen and the race HUD on the interface harness: Esc on the
// root screen in and out of a race, hiding and restoring the HUD (the pause
// kept), the pause and its cockpit message, the demo race's refusal, its
// Esc and Enter, Esc during a scene script, the pause after the video was
// re-applied, the grey clear colour, the quick chat of the network modes,
// the session-lost notice (its text read back) and its close, and the
// host's timed race-again and back, its delay clamped, against a fake of
// the network table.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "game/gamedata.h"
#include "game/gm.h"
#include "game/gm_texts.h"
#include "game/settings/gm_layout.h"
#include "modeldb/mod.h"
#include "services/net/net.h"
#include "testing/uiharness.h"
#include "tools/strtab_writer.h"
#include "ui/chat/ui_chat.h"
#include "ui/cockpit/ui_cockpit.h"
#include "ui/controls/ui_controls.h"
#include "ui/draw/ui_draw.h"
#include "ui/frame/ui_frame.h"
#include "ui/lobby/ui_lobby.h"
#include "ui/race/ui_race.h"
#include "ui/race/ui_race_testface.h"

namespace {

using drovak::testing::ReadingFont;
using drovak::testing::UiHarness;

// The cockpit's sign in each slot: player 0's two and player 1's.
std::vector<int32_t> signs() {
  std::vector<int32_t> shown;
  for (int32_t slot = 0; slot < UI_COCKPIT_SLOTS; ++slot) shown.push_back(gmrCockpitSlot(slot)->message);
  return shown;
}
const std::vector<int32_t> kPauseShown(UI_COCKPIT_SLOTS, GM_COCKPIT_PAUSE);
const std::vector<int32_t> kNoneShown(UI_COCKPIT_SLOTS, GM_COCKPIT_NONE);
// A sign put in every slot of players 0 and 1 (GM_COCKPIT_NONE clears them).
void showSigns(int32_t sign) {
  for (int32_t player = 0; player < 2; ++player)
    gmrCockpitShowMessage(player, sign, 60.0f, 0.0f, GM_COCKPIT_PLAIN);
}

// The main menu's screen as the installer names it to the frame.
int32_t mainMenu(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  return gmDefDialogProc(message, sender, param, userData, self);
}

int32_t g_pauses[2];  // {paused, kind} of the last GM_PAUSE
int32_t g_restarts = 0;
int32_t listener(uint32_t message, gmpADDRESS*, vekPtrInt param, vekPtrInt, gmpADDRESS*) {
  if (message == GM_PAUSE.number)
    if (const gmPAUSE* p = GM_PAUSE.read(param)) g_pauses[0] = p->paused, g_pauses[1] = p->kind;
  if (message == GM_RACE_RESTART.number) ++g_restarts;
  return 1;
}

int32_t g_registered = 0;
bool g_host = true;
// The session's end as the fakes saw it, and the lobby's race-start flags.
struct Session {
  int32_t termLocal = 0, savedSettings = 0, ends = 0;
  int32_t localSynced = -1, waitSync = -1;  // -1: never set
} g_session;
int32_t fakeRegister(int32_t, uint32_t, gmpADDRESS*) { return ++g_registered; }
int32_t fakeUnregister(gmpADDRESS*) { return 1; }
int32_t fakeIsHost(const void*) { return g_host ? 1 : 0; }
void fakeSessionEnd() { ++g_session.ends; }
void fakeSaveSettings() { ++g_session.savedSettings; }
int32_t fakeTermLocal(gmPLAYER*) { return ++g_session.termLocal; }
void fakeSetLocalSynced(int32_t synced) { g_session.localSynced = synced; }
void fakeSetWaitSync(int32_t wait) { g_session.waitSync = wait; }
int32_t fakePlayer(int32_t, gmRaceNet_PLAYER* out) {
  *out = gmRaceNet_PLAYER{};
  std::strcpy(out->name, "ANN");
  return 1;
}

class RaceHud : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(), {UI_TEX_PANEL}))
        << ui.failure();
    ASSERT_TRUE(ui.addClass('LSTN', "Listener", listener, 50));
    ASSERT_TRUE(ui.addClass(GM_CLASS_STATIC, "GMR_Static", gmrStaticProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_MSGBOX_BUTTON, "GMR_MsgBoxButton", gmrMsgBoxButtonProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(gmpCreateAddress('LSTN', 0, 0, listener, 0, 50));
    gmUISERVICES fakes{};
    fakes.version = GM_UI_VERSION;
    fakes.scrRoot = gmrScrRoot;  // as the interface installs them
    fakes.scrRaceHud = gmrScrRaceHud;
    ASSERT_EQ(gmInstallUI(&fakes), 1);
    gmNETSERVICES net{};
    net.version = GM_NET_VERSION;
    net.gmnRegisterMsg = fakeRegister;
    net.gmnUnregisterMsg = fakeUnregister;
    net.gmnPlayerIsHost = fakeIsHost;
    net.gmnSessionEnd = fakeSessionEnd;
    net.gmRaceNet_TermLocalPlayer = fakeTermLocal;
    net.gmRaceNet_SaveSettings = fakeSaveSettings;
    net.gmRaceNet_GetPlayer = fakePlayer;
    net.gmRaceNet_SetLocalSynced = fakeSetLocalSynced;
    net.gmRaceNet_SetWaitSync = fakeSetWaitSync;
    ASSERT_EQ(gmInstallNet(&net), 1);
    ASSERT_EQ(gmrChatConsoleProc(GMP_INIT_APP, nullptr, 0, 0, nullptr), 1);
    // The clear colour's keys as the game registers them.
    ASSERT_TRUE(vekCfgAddInt(VEKCFG_APP, nullptr, "REND_BkColor"));
    ASSERT_TRUE(vekCfgAddInt(VEKCFG_APP, nullptr, "REND_UseBkColor"));
    gmSetGameMode(GM_MODE_SINGLE);
    _gmrResetRaceHud();
    showSigns(GM_COCKPIT_NONE);
    gmrSetMainMenu(mainMenu);
    g_registered = g_restarts = 0;
    g_host = true;
    g_session = Session{};
  }
  void TearDown() override {
    gmScriptStop();
    if (level) modDestroy(level);
    reading.destroy();
    vekCurTable = nullptr;
    if (table) vekFreeTable(table);
    _gmrResetRaceHud();
    gmInstallNet(nullptr);
    gmInstallUI(nullptr);
    gmrSetMainMenu(nullptr);
    gmrChatConsoleProc(GMP_TERM_APP, nullptr, 0, 0, nullptr);
    gmRaceFlags = 0;
    ui.stop();
  }
  gmpDIALOG* pushHud() { return gmpPushDialog(gmrScrRaceHud, 0, GMPD_DISABLE); }
  void keys(std::initializer_list<int32_t> pressed) {
    const INPActionMap map = UiHarness::menuMap(pressed);
    _gmrRaceHudKeys(&map);
    gmpSend(gmpGetTopDialog()->self, GM_MSG_DEVICE_VALUES, nullptr, nullptr);
    _gmrRaceHudKeys(nullptr);
  }
  static int32_t clearColour() {
    int32_t colour = 0;
    vekCfgGetInt(VEKCFG_APP, nullptr, "REND_BkColor", &colour);
    return colour;
  }
  // The unload the HUD asked for (its mode), which the test then takes
  // away: the harness has no map to unload. -1: none.
  static int32_t takeUnload() {
    gmpADDRESS* unloader = gmpFindAddress(GM_ADR_UNLOAD, 0);
    if (!unloader) return -1;
    const auto mode = static_cast<int32_t>(unloader->userData);
    gmpDestroyAddress(GM_ADR_UNLOAD, 0);
    return mode;
  }
  // Pops what lies over the HUD (an unload's screens, a notice).
  static void popTo(gmpDIALOG* hud) {
    for (gmpDIALOG* top = gmpGetTopDialog(); top && top != hud; top = gmpGetTopDialog())
      if (!gmpPopDialog(top, 1, 1, 1)) break;
  }
  // The host's timed command with a delay in milliseconds.
  void sendTimed(gmpDIALOG* hud, uint32_t message, uint32_t delayMs) {
    timedBody = {
        uint8_t(delayMs), uint8_t(delayMs >> 8), uint8_t(delayMs >> 16), uint8_t(delayMs >> 24), 0, 0, 0, 0};
    const gmnRECV_REC record{int32_t(message == GMR_NET_BACK.number ? GM_NET_ID_BACK : GM_NET_ID_RACE_AGAIN),
                             timedBody.data(),
                             int32_t(timedBody.size()),
                             nullptr,
                             0,
                             0};
    gmpSend(hud->self, message, reinterpret_cast<vekPtrInt>(&record), nullptr);
  }
  // The notice over the HUD opened, then its one button (Enter): until the
  // HUD is on top again.
  void acceptTheNotice(gmpDIALOG* hud) {
    for (int32_t i = 0; i < 4; ++i) {  // opened
      ui.frame(125);
      ui.drawScreen();
    }
    ui.menuActions({GM_MENU_ACCEPT});
    for (int32_t i = 0; i < 8 && gmpGetTopDialog() != hud; ++i) {
      ui.frame(125);
      ui.drawScreen();
    }
  }
  // The language table with these texts.
  void texts(const std::vector<StrTabEntry>& entries) {
    const std::vector<uint8_t> bytes = StrTabWriter::build(0x20000, "English", 0x1234567, 0x89AB, entries);
    table = _vekLoadTableMemory(bytes.data(), bytes.size());
    ASSERT_TRUE(table);
    vekCurTable = table;
  }

  UiHarness ui;
  ReadingFont reading;
  vekSTRTABLE* table = nullptr;
  modOBJECT* level = nullptr;
  std::vector<uint8_t> timedBody;
};

TEST_F(RaceHud, OpeningAnnouncesTheRaceUnpausedAndClearsGreyUntilItCloses) {
  gmpDIALOG* hud = pushHud();
  ASSERT_TRUE(hud);
  EXPECT_EQ(g_pauses[0], 0);
  EXPECT_EQ(g_pauses[1], GM_PAUSE_HUD);
  EXPECT_EQ(static_cast<uint32_t>(clearColour()), 0xFF4F4F4Fu);  // outside developer mode
  EXPECT_EQ(g_registered, 0);                                    // no network messages in a single race
  gmpPopDialog(hud, 0, 1, 1);
  EXPECT_EQ(clearColour(), 0);
}

TEST_F(RaceHud, PauseShowsTheMessageEveryTickAndClearsItOnce) {
  ASSERT_TRUE(pushHud());
  keys({UI_KEY_PAUSE});
  EXPECT_EQ(gmrIsPaused(), 1);
  EXPECT_EQ(gmpIsGMPIdle(), 1);
  EXPECT_EQ(g_pauses[0], 1);
  // Players 0 and 1, every tick: cleared before each of three, shown after.
  for (int32_t tick = 0; tick < 3; ++tick) {
    showSigns(GM_COCKPIT_NONE);
    ui.frame(20);
    EXPECT_EQ(signs(), kPauseShown) << "tick " << tick;
  }
  keys({UI_KEY_RESUME});
  EXPECT_EQ(gmrIsPaused(), 0);
  EXPECT_EQ(gmpIsGMPIdle(), 0);
  ui.frame(20);
  EXPECT_EQ(signs(), kNoneShown);  // cleared for both players
  // Once: a sign shown after it stays over the next ticks.
  showSigns(GM_COCKPIT_PAUSE);
  ui.frames(2, 20);
  EXPECT_EQ(signs(), kPauseShown);
}

TEST_F(RaceHud, PauseIsRefusedInADemoRaceAndInTheNetworkModes) {
  ASSERT_TRUE(pushHud());
  gmRaceFlags |= 0x200;  // the scene scripts' EnterDemo
  ASSERT_EQ(gmfIsDemoRace(), 1);
  keys({UI_KEY_PAUSE});
  EXPECT_EQ(gmrIsPaused(), 0);
  gmRaceFlags &= ~0x200u;
  gmSetGameMode(GM_MODE_NET_CLIENT);
  keys({UI_KEY_PAUSE});
  EXPECT_EQ(gmrIsPaused(), 0);
}

TEST_F(RaceHud, HideRemovesTheHudAndEscOnTheRootBringsItBack) {
  gmpDIALOG* root = gmpPushDialog(gmrScrRoot, 0, GMPD_STOPCLOSE);
  ASSERT_TRUE(root);
  gmRaceFlags |= GM_RACE_FLAG_RUNNING;
  gmpDIALOG* hud = pushHud();
  gmfSetRaceHud(hud);
  keys({UI_KEY_HIDE_HUD});
  EXPECT_EQ(gmpGetTopDialog(), root);
  EXPECT_EQ(gmfGetRaceHud(), nullptr);
  EXPECT_EQ(gmpIsGMPIdle(), 1);
  ui.menuActions({GM_MENU_CANCEL});
  gmpDIALOG* again = gmpGetTopDialog();
  ASSERT_NE(again, root);
  EXPECT_EQ(again->self->proc, gmrScrRaceHud);
  EXPECT_EQ(gmfGetRaceHud(), again);
  EXPECT_EQ(gmpIsGMPIdle(), 0);
  gmpPopDialog(again, 0, 1, 1);
  gmfSetRaceHud(nullptr);
  // Out of a race Esc on the root opens the main menu in the menu frame.
  gmRaceFlags = 0;
  ui.menuActions({GM_MENU_CANCEL});
  gmpDIALOG* menu = gmpGetTopDialog();
  EXPECT_EQ(menu->self->proc, gmrMenuFrameProc);
  ASSERT_TRUE(gmrFrameOf(menu));
  EXPECT_EQ(gmrFrameOf(menu)->screen, mainMenu);
}

TEST_F(RaceHud, QuickChatOnlyInTheNetworkModesAndOnlyWithAText) {
  ASSERT_TRUE(vekCfgAddSection(VEKCFG_APP, "ChatMessages"));
  ASSERT_TRUE(vekCfgAddString(VEKCFG_APP, "ChatMessages", "Message1", 64));
  ASSERT_TRUE(vekCfgAddString(VEKCFG_APP, "ChatMessages", "Message2", 64));
  vekCfgSetString(VEKCFG_APP, "ChatMessages", "Message1", "GO GO");
  vekCfgSetString(VEKCFG_APP, "ChatMessages", "Message2", "");
  ASSERT_TRUE(pushHud());
  keys({UI_KEY_CHAT1});
  EXPECT_EQ(gmrChatHistoryCount(), 0);  // a single race
  gmSetGameMode(GM_MODE_NET_SERVER);
  keys({UI_KEY_CHAT1 + 1});
  EXPECT_EQ(gmrChatHistoryCount(), 0);  // an empty text
  keys({UI_KEY_CHAT1});
  ASSERT_EQ(gmrChatHistoryCount(), 1);
  EXPECT_STREQ(gmrChatHistoryGet(0)->text, "ANN>GO GO");
  EXPECT_EQ(gmrChatHistoryGet(0)->prefixLength, 4);
}

TEST_F(RaceHud, OnlyTheHostsTimedRaceAgainActsAndOnlyWhenItsDelayRanOut) {
  gmSetGameMode(GM_MODE_NET_SERVER);
  gmpDIALOG* hud = pushHud();
  ASSERT_TRUE(hud);
  EXPECT_EQ(g_registered, 2);
  const uint8_t body[8] = {0xF4, 0x01, 0, 0, 0, 0, 0, 0};  // 500 ms
  gmnRECV_REC record{GM_NET_ID_RACE_AGAIN, body, 8, nullptr, 0, 0};
  g_host = false;
  gmpSend(hud->self, GMR_NET_RACEAGAIN, &record, nullptr);
  record.size = 7;
  g_host = true;
  gmpSend(hud->self, GMR_NET_RACEAGAIN, &record, nullptr);
  ui.frames(40, 20);
  EXPECT_EQ(g_restarts, 0);  // neither a guest's nor a short body
  record.size = 8;
  gmpSend(hud->self, GMR_NET_RACEAGAIN, &record, nullptr);
  ui.frames(20, 20);  // 400 ms
  EXPECT_EQ(g_restarts, 0);
  ui.frames(10, 20);
  EXPECT_EQ(g_restarts, 1);
}

// The hide key hides a paused race: the pause stays (flag, idle state and
// the cockpit's message) through the hiding and the return by Esc on the
// root screen, and the resume key ends it whole.
TEST_F(RaceHud, HidingKeepsThePause) {
  ASSERT_TRUE(gmpPushDialog(gmrScrRoot, 0, GMPD_STOPCLOSE));
  gmRaceFlags |= GM_RACE_FLAG_RUNNING;
  gmpDIALOG* hud = pushHud();
  gmfSetRaceHud(hud);
  keys({UI_KEY_PAUSE});
  ASSERT_EQ(gmrIsPaused(), 1);
  keys({UI_KEY_HIDE_HUD});
  EXPECT_EQ(gmfGetRaceHud(), nullptr);
  EXPECT_EQ(gmrIsPaused(), 1);
  EXPECT_EQ(gmpIsGMPIdle(), 1);
  ui.menuActions({GM_MENU_CANCEL});
  ASSERT_TRUE(gmfGetRaceHud());
  EXPECT_EQ(gmpGetTopDialog(), gmfGetRaceHud());
  EXPECT_EQ(gmrIsPaused(), 1);
  EXPECT_EQ(gmpIsGMPIdle(), 1) << "the race stays stopped";
  showSigns(GM_COCKPIT_NONE);
  ui.frame(20);
  EXPECT_EQ(signs(), kPauseShown);
  keys({UI_KEY_RESUME});
  EXPECT_EQ(gmrIsPaused(), 0);
  EXPECT_EQ(gmpIsGMPIdle(), 0);
  gmpPopDialog(gmpGetTopDialog(), 0, 1, 1);
  gmfSetRaceHud(nullptr);
}

// In a demo race Esc ends the demo (the unload back to the main menu, no
// menu, no pause) and Enter loads the race NextDemoRace names at
// "DemoEntry"; outside a demo Enter does nothing.
TEST_F(RaceHud, DemoEscEndsTheDemoAndEnterLoadsTheNextOne) {
  ASSERT_TRUE(vekCfgAddString(VEKCFG_APP, nullptr, "NextDemoRace", 64));
  vekCfgSetString(VEKCFG_APP, nullptr, "NextDemoRace", "demo_two");
  gmpDIALOG* hud = pushHud();
  ASSERT_TRUE(hud);
  gmRaceFlags |= GM_RACE_FLAG_DEMO | GM_RACE_FLAG_RUNNING;
  g_pauses[0] = g_pauses[1] = -1;
  ui.menuActions({GM_MENU_CANCEL});
  EXPECT_EQ(takeUnload(), GM_UNLOAD_MAIN_MENU);
  EXPECT_EQ(g_pauses[0], -1) << "no pause broadcast, no menu";
  EXPECT_FALSE(gmpFindAddress(GM_ADR_LOAD, 0));
  popTo(hud);

  ui.menuActions({GM_MENU_ACCEPT});
  ASSERT_TRUE(gmpFindAddress(GM_ADR_LOAD, 0));
  EXPECT_STREQ(gmfGetLoader()->mapFile, "demo_two");
  EXPECT_STREQ(gmfGetLoader()->entryPoint, "DemoEntry");
  EXPECT_EQ(takeUnload(), -1);
  // The load's steps are the game's: it ends here unfinished (which asks
  // for its own unload).
  gmpDestroyAddress(GM_ADR_LOAD, 0);
  takeUnload();
  popTo(hud);

  gmRaceFlags &= ~GM_RACE_FLAG_DEMO;
  ui.menuActions({GM_MENU_ACCEPT});
  EXPECT_FALSE(gmpFindAddress(GM_ADR_LOAD, 0));
  EXPECT_EQ(gmpGetTopDialog(), hud);
}

// While a scene script runs (the level's start or finish) Esc does
// nothing; once it has stopped Esc pauses the race for the in-race menu.
TEST_F(RaceHud, EscDoesNothingWhileASceneScriptRuns) {
  level = modCreate(MOD_FOLDER);
  modOBJECT* node = modCreate(MOD_SCRIPT);
  modSetName(node, "Start");
  modAttach(node, level);
  node->exState |= DROVAK_SCENE_SCRIPT_STATE | MOD_SCRI_STX_NOCOMPILE;
  const std::string text = "0 NOP\n";
  auto* script = reinterpret_cast<modSCRIPT*>(node);
  script->text = vekStrDup(text.c_str());
  script->length = static_cast<uint32_t>(text.size());
  ASSERT_TRUE(gmpCreateAddress(GM_ADR_SCENE_SCRIPT, 0, GMPA_SYSTEM, gmScriptProc, 0, 18));
  ASSERT_EQ(gmpSendTo(GM_ADR_SCENE_SCRIPT, 0, GM_MSG_SCRIPT_MAP, GM_MSG_SCRIPT_MAP.param(level), nullptr), 1);
  ASSERT_EQ(gmScriptRun("Start"), 1);
  ASSERT_EQ(gmScriptIsRunning(), 1);
  gmRaceFlags |= GM_RACE_FLAG_RUNNING;
  gmpDIALOG* hud = pushHud();
  ASSERT_TRUE(hud);
  g_pauses[0] = g_pauses[1] = -1;
  ui.menuActions({GM_MENU_CANCEL});
  EXPECT_EQ(gmpGetTopDialog(), hud);
  EXPECT_EQ(g_pauses[0], -1);
  EXPECT_EQ(gmpIsGMPIdle(), 0);
  gmScriptStop();
  ui.menuActions({GM_MENU_CANCEL});
  EXPECT_EQ(g_pauses[0], 1);
  EXPECT_EQ(g_pauses[1], GM_PAUSE_OVERLAY);
}

// The in-race menu re-applied the video settings (message 637): the race
// pauses, except in the network modes, where it goes on, and in a demo race,
// which never pauses.
TEST_F(RaceHud, VideoReappliedPausesOutsideTheNetworkModes) {
  const struct {
    int32_t mode;
    uint32_t flags;
    int32_t paused;
  } cases[] = {
      {GM_MODE_SINGLE, 0, 1},     {GM_MODE_SPLIT, 0, 1},      {GM_MODE_OWN_GHOST, 0, 1},
      {GM_MODE_NET_SERVER, 0, 0}, {GM_MODE_NET_CLIENT, 0, 0}, {GM_MODE_SINGLE, GM_RACE_FLAG_DEMO, 0},
  };
  gmpDIALOG* hud = pushHud();
  ASSERT_TRUE(hud);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    gmSetGameMode(c.mode);
    gmRaceFlags = c.flags;
    gmpSend(hud->self, GMR_VIDEO_REAPPLIED.number, 0, nullptr);
    EXPECT_EQ(gmrIsPaused(), c.paused);
    EXPECT_EQ(gmpIsGMPIdle(), c.paused);
    gmrSetPause(UI_PAUSE_OFF);
  }
}

// A lost session closes what lies over the HUD (here the host's restart
// notice) and says why, by the network library's reason: 44803 when the
// host ended it (2), 44801 when the connection was lost (3), 44802 for any
// other end (a kick is 4).
TEST_F(RaceHud, SessionLostNoticeSaysWhy) {
  texts({{44803, 0, "HOSTENDED"},
         {44801, 0, "CONNLOST"},
         {44802, 0, "ENDED"},
         {42110, 0, "AGAIN"},
         {10062, 0, "OK"}});
  ASSERT_TRUE(reading.make("hud_reading", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
  gmSetGameMode(GM_MODE_NET_CLIENT);
  const struct {
    int32_t reason;
    const char* text;
  } cases[] = {{NET_TERM_HOST, "HOSTENDED"},
               {NET_TERM_CONNLOST, "CONNLOST"},
               {NET_TERM_KILLED, "ENDED"},
               {1, "ENDED"},
               {0, "ENDED"},
               {-5, "ENDED"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    gmpDIALOG* hud = pushHud();
    ASSERT_TRUE(hud);
    ASSERT_EQ(gmrMessageBox(hud, 42110, 10062, 0, 10062), 1);
    ASSERT_NE(gmpGetTopDialog(), hud);
    gmpSend(hud->self, GMR_NET_SESSION, &c.reason, nullptr);
    gmpDIALOG* box = gmpGetTopDialog();
    ASSERT_NE(box, hud);
    ASSERT_EQ(box->self->proc, gmrMsgBoxProc);
    gmpADDRESS* text = gmpDlgFindItem(box, GM_CLASS_STATIC, UI_MSGBOX_TEXT);
    ASSERT_TRUE(text);
    gmrStaticSetStyle(text, reading.font(), 0, 0xFFFFFF, 0);
    ui.frames(1, 125);
    ui.drawScreen();  // opening
    ui.frames(1, 125);
    EXPECT_EQ(reading.read(UiHarness::drawnQuads(ui.drawScreen())), c.text);
    // The restart notice went: the HUD lies right under the new notice.
    ASSERT_EQ(gmpPopDialog(box, 1, 1, 1), 1);
    EXPECT_EQ(gmpGetTopDialog(), hud) << "the restart notice stayed";
    while (gmpGetTopDialog() && gmpGetTopDialog() != hud) gmpPopDialog(gmpGetTopDialog(), 1, 1, 1);
    gmpPopDialog(hud, 0, 1, 1);
  }
  EXPECT_EQ(g_session.ends, 0) << "only the notice's close ends the session";
}

// Closing the notice writes the lobby's choices back, stores the session's
// settings on the host, ends the session and unloads to the main menu.
TEST_F(RaceHud, SessionLostNoticeClosedEndsTheSession) {
  const struct {
    int32_t mode;
    int32_t savedSettings;
  } cases[] = {{GM_MODE_NET_SERVER, 1}, {GM_MODE_NET_CLIENT, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    g_session = Session{};
    gmSetGameMode(c.mode);
    gmpDIALOG* hud = pushHud();
    ASSERT_TRUE(hud);
    const int32_t reason = 3;
    gmpSend(hud->self, GMR_NET_SESSION, &reason, nullptr);
    ASSERT_NE(gmpGetTopDialog(), hud);
    EXPECT_EQ(g_session.ends, 0);
    acceptTheNotice(hud);
    ASSERT_EQ(gmpGetTopDialog(), hud);
    EXPECT_EQ(g_session.termLocal, 1);
    EXPECT_EQ(g_session.savedSettings, c.savedSettings);
    EXPECT_EQ(g_session.ends, 1);
    EXPECT_EQ(takeUnload(), GM_UNLOAD_MAIN_MENU);
    gmpPopDialog(hud, 0, 1, 1);
  }
}

// "Waiting for the other players": wherever it was opened over the HUD (the
// start's synchronisation, a client's wait for the host's race again or
// back), its button (Abort) ends the session and unloads to the menus; the
// host's command pending then never acts.
TEST_F(RaceHud, AbortOnTheWaitForTheOtherPlayersEndsTheSession) {
  const struct {
    const char* name;
    int32_t mode;
    uint32_t timed;  // the host's command waited for, 0 none
  } cases[] = {
      {"the start", GM_MODE_NET_SERVER, 0},
      {"the start", GM_MODE_NET_CLIENT, 0},
      {"race again", GM_MODE_NET_CLIENT, GMR_NET_RACEAGAIN.number},
      {"back", GM_MODE_NET_CLIENT, GMR_NET_BACK.number},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_session = Session{};
    g_restarts = 0;
    gmSetGameMode(c.mode);
    gmRaceFlags = GM_RACE_FLAG_RUNNING;
    gmpDIALOG* hud = pushHud();
    ASSERT_TRUE(hud);
    if (c.timed) sendTimed(hud, c.timed, 3000);
    else gmrMessageBox(hud, GM_TEXT_SYNC_WAIT, UI_TEXT_INRACE_QUIT, 0, UI_TEXT_INRACE_QUIT);
    ASSERT_NE(gmpGetTopDialog(), hud);
    acceptTheNotice(hud);
    ASSERT_EQ(gmpGetTopDialog(), hud);
    EXPECT_EQ(g_session.termLocal, 1);
    EXPECT_EQ(g_session.savedSettings, c.mode == GM_MODE_NET_SERVER ? 1 : 0);
    EXPECT_EQ(g_session.ends, 1);
    EXPECT_EQ(takeUnload(), GM_UNLOAD_MAIN_MENU);
    ui.frames(40, 125);  // past the command's delay
    EXPECT_EQ(g_restarts, 0);
    EXPECT_EQ(takeUnload(), -1);
    gmpPopDialog(hud, 0, 1, 1);
  }
  gmRaceFlags = 0;
}

// A client lost mid-race: the host tells everybody still racing (a chat
// line naming it). A client that left on purpose said so itself, and a
// client's HUD leaves the telling to the host.
TEST_F(RaceHud, TheHostTellsWhenAClientIsLostMidRace) {
  texts({{uint32_t(UI_TEXT_PLAYER_LEFT), 0, "%s has left"}});
  const struct {
    int32_t mode;
    int32_t flags;
    bool told;
  } cases[] = {{GM_MODE_NET_SERVER, GM_RACENET_LOST, true},
               {GM_MODE_NET_SERVER, 0, false},
               {GM_MODE_NET_CLIENT, GM_RACENET_LOST, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.flags);
    gmSetGameMode(c.mode);
    gmrChatHistoryClear();
    gmpDIALOG* hud = pushHud();
    ASSERT_TRUE(hud);
    gmRaceNet_PLAYER left{};
    std::strcpy(left.name, "Bo");
    left.flags = c.flags;
    gmpSend(hud->self, GMR_NET_PLAYER_LEFT, &left, nullptr);
    ASSERT_EQ(gmrChatHistoryCount(), c.told ? 1 : 0);
    if (c.told) EXPECT_STREQ(gmrChatHistoryGet(0)->text, "Bo has left");
    gmpPopDialog(hud, 0, 1, 1);
  }
}

// The host's back (18 -> 1027): when its delay has run out the lobby's
// race-start flags are reset (the local player's synchronised flag, and
// on the host the wait for synchronisation) and, while a race runs, the
// map unloads to the screens of the mode.
TEST_F(RaceHud, HostsBackResetsTheLobbyFlagsAndUnloadsWhenItsDelayRanOut) {
  const struct {
    int32_t mode;
    uint32_t flags;
    int32_t waitSync, unload;
  } cases[] = {
      {GM_MODE_NET_SERVER, GM_RACE_FLAG_RUNNING, 0, GM_UNLOAD_MODE_MENUS},
      {GM_MODE_NET_CLIENT, GM_RACE_FLAG_RUNNING, -1, GM_UNLOAD_MODE_MENUS},
      {GM_MODE_NET_CLIENT, 0, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    g_session = Session{};
    gmSetGameMode(c.mode);
    gmRaceFlags = c.flags;
    gmpDIALOG* hud = pushHud();
    ASSERT_TRUE(hud);
    sendTimed(hud, GMR_NET_BACK.number, 500);
    EXPECT_EQ(gmpGetTopDialog() != hud, c.mode == GM_MODE_NET_CLIENT) << "the client's notice";
    ui.frames(3, 125);  // 375 ms
    EXPECT_EQ(g_session.localSynced, -1);
    EXPECT_EQ(takeUnload(), -1);
    ui.frames(2, 125);
    EXPECT_EQ(g_session.localSynced, 0);
    EXPECT_EQ(g_session.waitSync, c.waitSync);
    EXPECT_EQ(takeUnload(), c.unload);
    EXPECT_EQ(g_restarts, 0);
    if (c.unload < 0) {
      EXPECT_EQ(gmpGetTopDialog(), hud) << "the client's notice went";
    }
    popTo(hud);
    gmpPopDialog(hud, 0, 1, 1);
  }
}

// A delay beyond 10 s in the host's body is held at 10 s.
TEST_F(RaceHud, HostsDelayIsHeldAtTenSeconds) {
  gmSetGameMode(GM_MODE_NET_SERVER);
  gmpDIALOG* hud = pushHud();
  ASSERT_TRUE(hud);
  sendTimed(hud, GMR_NET_RACEAGAIN.number, 3600000);  // an hour
  ui.frames(79, 125);                                 // 9.875 s
  EXPECT_EQ(g_restarts, 0);
  ui.frames(2, 125);
  EXPECT_EQ(g_restarts, 1);
}

// A race-again whose delay is still running when the session is lost
// does not act: the notice stays up, the race does not restart, and the
// notice's close still ends the session.
TEST_F(RaceHud, PendingRaceAgainGivesWayToTheSessionLostNotice) {
  gmSetGameMode(GM_MODE_NET_CLIENT);
  gmRaceFlags = GM_RACE_FLAG_RUNNING;
  gmpDIALOG* hud = pushHud();
  ASSERT_TRUE(hud);
  sendTimed(hud, GMR_NET_RACEAGAIN.number, 500);
  const int32_t reason = 3;
  gmpSend(hud->self, GMR_NET_SESSION, &reason, nullptr);
  gmpDIALOG* notice = gmpGetTopDialog();
  ASSERT_NE(notice, hud);
  for (int32_t i = 0; i < 8; ++i) {  // 1 s
    ui.frame(125);
    ui.drawScreen();
  }
  EXPECT_EQ(g_restarts, 0);
  EXPECT_EQ(gmpGetTopDialog(), notice);
  ui.menuActions({GM_MENU_ACCEPT});
  for (int32_t i = 0; i < 8 && gmpGetTopDialog() != hud; ++i) {
    ui.frame(125);
    ui.drawScreen();
  }
  EXPECT_EQ(g_session.ends, 1);
  EXPECT_EQ(takeUnload(), GM_UNLOAD_MAIN_MENU);
  popTo(hud);
}

}  // namespace
