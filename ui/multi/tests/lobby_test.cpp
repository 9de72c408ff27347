// The lobby screen on the interface harness over the real lobby state, the
// network table's sends recorded by its fake and the lobby's net messages
// delivered by it: the host's start alone (lock sent, the host's own lock
// taken by loopback, the screen locked, the notice of one player, unlock);
// lock and unlock from a client or with a body refused; a client's refused
// ready; leaving asks first; the session's end and its notice; the host's
// chat lines of who joined, left or was sent away (names as typed, '%'
// too); a track changed twice within 2 s announced once; the kick button
// never offered for oneself; the skin index within the car's skins.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "engine/font/font.h"
#include "engine/r2d/r2d.h"
#include "game/gm.h"
#include "services/net/net.h"
#include "testing/gnetfake.h"
#include "testing/uiharness.h"
#include "tools/strtab_writer.h"
#include "ui/chat/ui_chat.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/frame/ui_frame.h"
#include "ui/lobby/ui_lobby.h"
#include "ui/multi/ui_multi_lobby.h"
#include "ui/texts/ui_texts.h"

namespace {

using namespace drovak::testing;

constexpr int32_t kFrameMs = 100;
constexpr int32_t kSettle = 8;  // a fade and its delayed command
int g_hostPlayer = 0, g_clientPlayer = 0;
const void* const kHost = &g_hostPlayer;
const void* const kClient = &g_clientPlayer;

int32_t rootProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  return gmpDefDialogProc(message, sender, param, userData, self);
}

class LobbyScreen : public ::testing::Test {
 protected:
  void SetUp() override { start({}); }
  void start(std::vector<std::string> textures) {
    textures.emplace_back("skin_ik_vse");
    ASSERT_TRUE(ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(), textures))
        << ui.failure();
    ASSERT_TRUE(ui.addMenuControls());
    ASSERT_TRUE(ui.addClass(GM_CLASS_CHAT, "GMR_ChatConsole", gmrChatConsoleProc, UI_CONTROL_PRIORITY));
    gmpBroadcast(GM_MSG_134, nullptr, GMPB_PRIORITY);
    makeTable();
    ASSERT_TRUE(reading.make("lobby_reading", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    ui.layOutEveryScreen();
    ASSERT_TRUE(net.install());
    net.host = kHost;
    // The lobby's own entries over the fake's: the screens read the real state.
    ASSERT_EQ(gmRaceNet_Install(), 1);
    ASSERT_EQ(gmRaceNet_CreateDataBlocks(), 1);
    profile = gmPLAYER{};
    std::strcpy(profile.name, "Tester");
    std::strcpy(profile.netName, "ANN");
    profile.netColor = 2;
    root = gmpPushDialog(rootProc, 0, GMPD_STOPCLOSE);
    ASSERT_TRUE(root);
    started = true;
  }
  void TearDown() override { stop(); }
  void stop() {
    if (!started) return;
    started = false;
    if (HasFailure())
      for (const std::string& t : ui.framework.reports.all) std::cerr << "report: " << t << "\n";
    while (gmpGetTopDialog() && gmpGetTopDialog() != ui.dialog()) gmpPopDialog(gmpGetTopDialog(), 1, 1, 0);
    gmRaceNet_FreeDataBlocks();
    gmSetGameMode(GM_MODE_DIRECT);
    net.uninstall();
    reading.destroy();
    ui.stop();
    gmrCheckFormats(nullptr);
    vekCurTable = nullptr;
    if (table) vekFreeTable(table);
    table = nullptr;
  }

  void makeTable() {
    const std::vector<StrTabEntry> e = {
        {uint32_t(UI_TEXT_LOBBY_JOINED), 0, "%s JOINED"},
        {uint32_t(UI_TEXT_PLAYER_LEFT), 0, "%s LEFT"},
        {uint32_t(UI_TEXT_LOBBY_KICKED), 0, "%s KICKED"},
        {uint32_t(UI_TEXT_MAPINFO_ANNOUNCE), 0, "TRACK %s"},
        {uint32_t(UI_TEXT_LOBBY_LAPS), 0, "%d LAPS"},
        {uint32_t(DROVAK_TEXT_TRACK_NAME + 1), 0, "BEACH"},
        {uint32_t(DROVAK_TEXT_TRACK_NAME + 2), 0, "SHORE"},
        {uint32_t(UI_TEXT_LOBBY_ENDED_BY_HOST), 0, "HOSTENDED"},
        {uint32_t(UI_TEXT_LOBBY_ENDED_CONN_LOST), 0, "CONNLOST"},
        {uint32_t(UI_TEXT_LOBBY_ENDED_REMOVED), 0, "REMOVED"},
        {uint32_t(UI_TEXT_LOBBY_ENDED), 0, "ENDED"},
    };
    const std::vector<uint8_t> bytes = StrTabWriter::build(0x20000, "English", 0x1234567, 0x89AB, e);
    table = _vekLoadTableMemory(bytes.data(), bytes.size());
    ASSERT_TRUE(table);
    vekCurTable = table;
    gmrCheckFormats(table);
  }

  // The lobby as the create (mode 7) or join (mode 8) screen opens it.
  gmpDIALOG* open(int32_t mode) {
    gmSetGameMode(mode);
    if (gmRaceNet_InitLocalPlayer(&profile) != 1) return nullptr;
    gmpDIALOG* d = ui.pushScreen(gmrMenuFrameProc, gmrScrLobby);
    ui.frames(kSettle, kFrameMs);
    return d;
  }
  static gmpADDRESS* button(gmpDIALOG* d, int32_t id) { return gmpDlgFindItem(d, GM_CLASS_BUTTON, id); }
  void notify(gmpDIALOG* d, gmpADDRESS* from, int32_t frames = kSettle) {
    ASSERT_TRUE(from);
    gmpSend(d->self, GMP_NOTIFY, 0, from);
    ui.frames(frames, kFrameMs);
  }
  static const gmpDIALOG* box() {
    const gmpDIALOG* top = gmpGetTopDialog();
    return top && top->self && top->self->proc == gmrMsgBoxProc ? top : nullptr;
  }
  // The game net messages sent with an id, in order.
  std::vector<GnetFake::Message> sentOf(int32_t id) const {
    std::vector<GnetFake::Message> out;
    for (const GnetFake::Message& m : net.sent)
      if (m.id == id) out.push_back(m);
    return out;
  }
  std::vector<std::string> chatLines() const {
    std::vector<std::string> out;
    for (const GnetFake::Message& m : sentOf(GM_NET_ID_CHAT)) {
      gmrCHATMSG line{};
      if (gmrChatReadRecord(m.data.data(), static_cast<int32_t>(m.data.size()), &line))
        out.emplace_back(line.text);
    }
    return out;
  }

  UiHarness ui;
  GnetFake net;
  ReadingFont reading;
  vekSTRTABLE* table = nullptr;
  gmPLAYER profile{};
  gmpDIALOG* root = nullptr;
  bool started = false;
};

// The host starts alone: lock goes to every player (itself included, flags
// 24); its own lock, back by loopback, locks the screen and the local
// player; the next frame finds everyone locked and tells the host a race
// needs two, and unlock goes out; back by loopback it unlocks.
TEST_F(LobbyScreen, TheHostStartingAloneLocksEveryoneThenHearsItNeedsTwo) {
  gmpDIALOG* d = open(GM_MODE_NET_SERVER);
  ASSERT_TRUE(d);
  EXPECT_EQ(gmrLobbyCurrentPage(), UI_LOBBY_TAB_RACE);
  notify(d, button(d, UI_LOBBY_ACTION), 1);
  ASSERT_EQ(sentOf(GM_NET_ID_LOCK).size(), 1u);
  EXPECT_EQ(sentOf(GM_NET_ID_LOCK)[0].player, -1);
  EXPECT_EQ(sentOf(GM_NET_ID_LOCK)[0].flags, GM_RACENET_SEND_FAST);
  EXPECT_EQ(box(), nullptr);  // waiting for the locks
  EXPECT_EQ(net.deliverMessage(GM_NET_ID_LOCK, {}, kHost), 1);
  EXPECT_GT(d->lockCount, 0);
  EXPECT_EQ(gmRaceNet_IsPlayerLocked(0), 1);
  ui.frames(1, kFrameMs);
  EXPECT_TRUE(box());
  ASSERT_EQ(sentOf(GM_NET_ID_UNLOCK).size(), 1u);
  EXPECT_TRUE(sentOf(GM_NET_ID_SETA).empty());
  EXPECT_EQ(net.deliverMessage(GM_NET_ID_UNLOCK, {}, kHost), 1);
  EXPECT_EQ(d->lockCount, 0);
  EXPECT_EQ(gmRaceNet_IsPlayerLocked(0), 0);
}

// Lock and unlock come from the session's host with no body, or not at all.
TEST_F(LobbyScreen, LockFromAClientOrWithABodyIsRefused) {
  gmpDIALOG* d = open(GM_MODE_NET_CLIENT);
  ASSERT_TRUE(d);
  const struct {
    const char* what;
    const void* from;
    std::vector<uint8_t> body;
  } cases[] = {{"from a client", kClient, {}}, {"with a body", kHost, {1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(net.deliverMessage(GM_NET_ID_LOCK, c.body, c.from), 1);
    EXPECT_EQ(d->lockCount, 0);
    EXPECT_EQ(gmRaceNet_IsPlayerLocked(0), 0);
  }
  // The host's own is taken, and a client's unlock does not undo it.
  EXPECT_EQ(net.deliverMessage(GM_NET_ID_LOCK, {}, kHost), 1);
  EXPECT_GT(d->lockCount, 0);
  EXPECT_EQ(net.deliverMessage(GM_NET_ID_UNLOCK, {}, kClient), 1);
  EXPECT_GT(d->lockCount, 0);
  EXPECT_EQ(gmRaceNet_IsPlayerLocked(0), 1);
}

// A client alone cannot be ready: its choice is refused with the notice,
// and it stays not ready.
TEST_F(LobbyScreen, AClientsReadyIsRefusedWhileItsChoiceIsNotAllowed) {
  gmpDIALOG* d = open(GM_MODE_NET_CLIENT);
  ASSERT_TRUE(d);
  EXPECT_EQ(gmRaceNet_IsPlayerReady(0), 0);
  notify(d, button(d, UI_LOBBY_ACTION), 1);
  EXPECT_TRUE(box());
  EXPECT_EQ(gmRaceNet_IsPlayerReady(0), 0);
  EXPECT_TRUE(sentOf(GM_NET_ID_LOCK).empty());
}

// Back asks first: no keeps the lobby; yes ends the session, takes the
// screen away and empties the player list.
TEST_F(LobbyScreen, LeavingAsksFirst) {
  gmpDIALOG* d = open(GM_MODE_NET_SERVER);
  ASSERT_TRUE(d);
  notify(d, button(d, UI_LOBBY_BACK));
  ASSERT_TRUE(box());
  gmpSend(d->self, GMR_MSGBOX_RESULT, nullptr, nullptr);  // no
  gmpPopDialog(gmpGetTopDialog(), 1, 1, 0);
  EXPECT_EQ(gmpGetTopDialog(), d);
  EXPECT_EQ(net.sessionEnds, 0);
  EXPECT_EQ(gmRaceNet_GetNumPlayers(), 1);
  const int32_t yes = static_cast<int32_t>(GMR_CLOSE_SCREEN.number);
  gmpSend(d->self, GMR_MSGBOX_RESULT, &yes, nullptr);
  EXPECT_EQ(gmpGetTopDialog(), root);
  EXPECT_EQ(net.sessionEnds, 1);
  EXPECT_EQ(gmRaceNet_GetNumPlayers(), 0);
}

// The chat page's scroll bar stands where its layout keys put it on the
// reference screen (left and width over its height) whatever the display's
// size: at 1024 x 768 too, beside the chat, not over it.
TEST_F(LobbyScreen, TheChatsScrollBarStandsWhereItsKeysSayAtEverySize) {
  int32_t left = 0, width = 0;
  ASSERT_TRUE(vekCfgGetInt(VEKCFG_SESSION, UI_LOBBY_CHAT_SECTION, UI_KEY_SCROLL_LEFT_SHIFT, &left));
  ASSERT_TRUE(vekCfgGetInt(VEKCFG_SESSION, UI_LOBBY_CHAT_SECTION, UI_KEY_SCROLL_WIDHT, &width));
  for (const auto& [w, h] : {std::pair{800, 600}, std::pair{1024, 768}, std::pair{640, 480}}) {
    SCOPED_TRACE(w);
    r2dSetScreenSize(w, h);
    gmpDIALOG* d = open(GM_MODE_NET_SERVER);
    ASSERT_TRUE(d);
    notify(d, button(d, UI_LOBBY_TAB_CHAT));
    const gmpADDRESS* bar = gmpDlgFindItem(d, GM_CLASS_SCROLLBAR, UI_LOBBY_CHAT_SCROLL);
    ASSERT_TRUE(bar);
    EXPECT_NEAR(bar->rect.x0, float(left) / UI_LAYOUT_REF_H, 1e-5);
    EXPECT_NEAR(bar->rect.x1, float(left + width) / UI_LAYOUT_REF_H, 1e-5);
    while (gmpGetTopDialog() && gmpGetTopDialog() != root) gmpPopDialog(gmpGetTopDialog(), 1, 1, 0);
    gmRaceNet_FreeDataBlocks();
    ASSERT_EQ(gmRaceNet_CreateDataBlocks(), 1);
  }
}

// The session ended: whatever lies over the lobby goes, the notice says why
// by the network library's reason, and its button leaves as a confirmed
// back does.
TEST_F(LobbyScreen, ASessionEndedShowsItsNoticeThenLeaves) {
  const struct {
    int32_t reason;
    const char* text;
  } cases[] = {{NET_TERM_OTHER, "ENDED"},
               {NET_TERM_HOST, "HOSTENDED"},
               {NET_TERM_CONNLOST, "CONNLOST"},
               {NET_TERM_KILLED, "REMOVED"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    gmpDIALOG* d = open(GM_MODE_NET_CLIENT);
    ASSERT_TRUE(d);
    ASSERT_TRUE(gmrMessageBox(d, UI_TEXT_LOBBY_LEAVE, UI_TEXT_MSGBOX_YES, UI_TEXT_MSGBOX_NO, 1));
    const gmpDIALOG* question = box();
    gmpSend(d->self, GMR_NET_SESSION, &c.reason, nullptr);
    ASSERT_TRUE(box());
    EXPECT_NE(box(), question);
    gmpADDRESS* text = gmpDlgFindItem(gmpGetTopDialog(), GM_CLASS_STATIC, UI_MSGBOX_TEXT);
    ASSERT_TRUE(text);
    gmrStaticSetStyle(text, reading.font(), FONT_PROPORTIONAL, 0xFFFFFF, 0);
    ui.takeDrawn();
    gmpSend(text, GMR_DRAW, nullptr, nullptr);
    EXPECT_EQ(reading.read(UiHarness::drawnQuads(ui.takeDrawn())), c.text);
    // The notice closes itself, then its owner hears the answer.
    gmpPopDialog(gmpGetTopDialog(), 1, 1, 0);
    EXPECT_EQ(gmpGetTopDialog(), d);
    const int32_t acknowledged = UI_TEXT_INRACE_QUIT;
    gmpSend(d->self, GMR_MSGBOX_RESULT, &acknowledged, nullptr);
    EXPECT_EQ(gmrLobbyCurrentPage(), 0);
    while (gmpGetTopDialog() != root) gmpPopDialog(gmpGetTopDialog(), 1, 1, 0);
  }
  EXPECT_EQ(net.sessionEnds, 4);
}

// The host tells every player who joined, left or was sent away, the name
// an argument of the line ("50%s" as typed); a client tells nobody.
TEST_F(LobbyScreen, TheHostTellsWhoJoinedAndLeftWithNamesAsTyped) {
  gmpDIALOG* d = open(GM_MODE_NET_SERVER);
  ASSERT_TRUE(d);
  gmRaceNet_PLAYER p{};
  std::strcpy(p.name, "50%s");
  gmpSend(d->self, GMR_NET_PLAYER_JOINED, &p, nullptr);
  gmpSend(d->self, GMR_NET_PLAYER_LEFT, &p, nullptr);
  p.flags |= GM_RACENET_KICKED;
  gmpSend(d->self, GMR_NET_PLAYER_LEFT, &p, nullptr);
  const std::vector<std::string> expected = {"50%s JOINED", "50%s LEFT", "50%s KICKED"};
  EXPECT_EQ(chatLines(), expected);
  // Each line goes guaranteed: a lossy line would drop an unguaranteed one.
  for (const GnetFake::Message& m : sentOf(GM_NET_ID_CHAT)) EXPECT_TRUE(m.flags & NET_SEND_GUARANTEED);
  gmpPopDialog(d, 1, 1, 0);
  net.sent.clear();
  d = open(GM_MODE_NET_CLIENT);
  ASSERT_TRUE(d);
  gmpSend(d->self, GMR_NET_PLAYER_JOINED, &p, nullptr);
  EXPECT_TRUE(chatLines().empty());
}

// The host's track changed twice within 2 s: the session takes each, the
// chat hears one line, of the second, once the choice rested.
TEST_F(LobbyScreen, ATrackChangedTwiceWithinTwoSecondsIsAnnouncedOnce) {
  gmpDIALOG* d = open(GM_MODE_NET_SERVER);
  ASSERT_TRUE(d);
  gmpADDRESS* track = gmpDlgFindItem(d, GM_CLASS_ENUM, UI_LOBBY_TRACK);
  ASSERT_TRUE(track);
  gmrEnumSetCurrent(track, 1, 0);
  notify(d, track, 10);  // 1 s
  EXPECT_EQ(gmRaceNet_GetMapCode(), 1);
  gmrEnumSetCurrent(track, 2, 0);
  notify(d, track, 15);  // 1.5 s: not yet 2 s after the second change
  EXPECT_EQ(gmRaceNet_GetMapCode(), 2);
  EXPECT_TRUE(chatLines().empty());
  ui.frames(10, kFrameMs);
  const std::vector<std::string> expected = {"TRACK SHORE"};
  EXPECT_EQ(chatLines(), expected);
}

// The kick button is the host's, offered only while another player is
// chosen: the table's only row is the host's own.
TEST_F(LobbyScreen, TheKickIsNeverOfferedForOneself) {
  gmpDIALOG* d = open(GM_MODE_NET_SERVER);
  ASSERT_TRUE(d);
  gmpADDRESS* kick = button(d, UI_LOBBY_KICK);
  ASSERT_TRUE(kick);
  gmpADDRESS* players = gmpDlgFindItem(d, GM_CLASS_TABLE, UI_LOBBY_TABLE);
  ASSERT_EQ(gmrTableGetRowCount(players), 1);
  gmrTableSetSel(players, 0);
  notify(d, players, 1);
  EXPECT_FALSE(kick->flags & GMPA_TABSTOP);
  gmpPopDialog(d, 1, 1, 0);
  d = open(GM_MODE_NET_CLIENT);
  ASSERT_TRUE(d);
  EXPECT_EQ(button(d, UI_LOBBY_KICK), nullptr);
}

}  // namespace
