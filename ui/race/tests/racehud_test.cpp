// The root screen and the race HUD on the interface harness: Esc on the
// root screen in and out of a race, hiding and restoring the HUD, the pause
// and its cockpit message, the demo race's refusal, the grey clear colour,
// the quick chat of the network modes, and the host's timed race-again and
// back against a fake of the network calls; the timed body's reader.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/framework/vekcfg.h"
#include "game/gm.h"
#include "game/settings/gm_layout.h"
#include "testing/uiharness.h"
#include "ui/chat/ui_chat.h"
#include "ui/race/ui_race.h"

namespace {

using drovak::testing::UiHarness;

struct ShownMessage {
  int32_t player, message;
};
std::vector<ShownMessage> g_shown;
void recordMessage(int32_t player, int32_t message, float, float, int32_t) {
  g_shown.push_back({player, message});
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
int32_t fakeRegister(int32_t, uint32_t, gmpADDRESS*) { return ++g_registered; }
int32_t fakeUnregister(gmpADDRESS*) { return 1; }
int32_t fakeIsHost(const void*) { return g_host ? 1 : 0; }
void nothing() {}
int32_t noProfile(gmPLAYER*) { return 0; }
int32_t fakePlayer(int32_t, gmRaceNet_PLAYER* out) {
  *out = gmRaceNet_PLAYER{};
  std::strcpy(out->name, "ANN");
  return 1;
}

class RaceHud : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(), {})) << ui.failure();
    ASSERT_TRUE(ui.addClass('LSTN', "Listener", listener, 50));
    ASSERT_TRUE(gmpCreateAddress('LSTN', 0, 0, listener, 0, 50));
    gmUISERVICES fakes{};
    fakes.version = GM_UI_VERSION;
    fakes.cockpitShowMessage = recordMessage;
    fakes.raceNetGetPlayer = fakePlayer;
    fakes.scrRoot = gmrScrRoot;  // as the interface installs them
    fakes.scrRaceHud = gmrScrRaceHud;
    ASSERT_EQ(gmInstallUI(&fakes), 1);
    const gmrRACENETCALLS net{fakeRegister, fakeUnregister, fakeIsHost, nothing, noProfile, nothing};
    gmrSetRaceNetCalls(&net);
    ASSERT_EQ(gmrChatConsoleProc(GMP_INIT_APP, nullptr, 0, 0, nullptr), 1);
    // The clear colour's keys as the game registers them.
    ASSERT_TRUE(vekCfgAddInt(VEKCFG_APP, nullptr, "REND_BkColor"));
    ASSERT_TRUE(vekCfgAddInt(VEKCFG_APP, nullptr, "REND_UseBkColor"));
    gmSetGameMode(GM_MODE_SINGLE);
    _gmrResetRaceHud();
    g_shown.clear();
    g_registered = g_restarts = 0;
    g_host = true;
  }
  void TearDown() override {
    _gmrResetRaceHud();
    gmrSetRaceNetCalls(nullptr);
    gmInstallUI(nullptr);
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
  UiHarness ui;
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
  ui.frames(3, 20);
  ASSERT_EQ(g_shown.size(), 6u);  // players 0 and 1, three ticks
  for (const ShownMessage& m : g_shown) EXPECT_EQ(m.message, 1);
  g_shown.clear();
  keys({UI_KEY_RESUME});
  EXPECT_EQ(gmrIsPaused(), 0);
  EXPECT_EQ(gmpIsGMPIdle(), 0);
  ui.frames(3, 20);
  ASSERT_EQ(g_shown.size(), 2u);  // cleared once, for both players
  EXPECT_EQ(g_shown[0].message, -1);
  EXPECT_EQ(g_shown[1].player, 1);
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
  EXPECT_EQ(gmpGetTopDialog()->self->proc, gmUI().menuFrameProc);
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

}  // namespace
