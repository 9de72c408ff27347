// The lobby screen with other machines on the line: the interface harness
// over the real lobby state and game network layer, the network library on
// its scripted peer (testing/play8fake.h), the other machines played by the
// test through the peer (their players, data blocks and messages; this
// machine's sends to itself looped back as the library does). The host
// kicks a player (the peer drops it; its leaving is told as a kick, the
// name as typed); a player slow to lock holds the host's start until it
// locks, then the numbers go out and the start button rests; a client's car
// forbidden by the host unreadies it and takes it to the race page.
#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "game/gm.h"
#include "game/net/gm_net.h"
#include "game/settings/gm_settings.h"
#include "services/net/net_testface.h"
#include "testing/play8fake.h"
#include "testing/uiharness.h"
#include "tools/strtab_writer.h"
#include "ui/chat/ui_chat.h"
#include "ui/controls/ui_controls.h"
#include "ui/frame/ui_frame.h"
#include "ui/lobby/tests/lobby_fixture.h"
#include "ui/lobby/ui_lobby.h"
#include "ui/multi/ui_multi_lobby.h"
#include "ui/texts/ui_texts.h"

namespace {

using namespace drovak::testing;
// The blocks' bytes and the host's session (track 4, 3 laps, every car up
// to level 3) as the lobby's own tests write them.
using lobby_test::playerBytes;
using lobby_test::sessionBytes;
using lobby_test::sessionValues;

constexpr int32_t kFrameMs = 100;
constexpr int32_t kSettle = 8;
constexpr p8Id kLocalId = 0x100;

int32_t rootProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  return gmpDefDialogProc(message, sender, param, userData, self);
}

// A remote player's record as its machine publishes it: ready, its car
// within any rules.
gmRaceNet_PLAYER remoteRecord(const char* name, int32_t flags) {
  gmRaceNet_PLAYER p{};
  std::strncpy(p.name, name, GM_RACENET_NAME_CHARS);
  p.colour = 3;
  p.flags = flags;
  return p;
}

// The session a search found (the lobby's broadcast of it).
netSESSION* g_found = nullptr;
int32_t finderProc(uint32_t message, gmpADDRESS*, vekPtrInt param, vekPtrInt, gmpADDRESS*) {
  if (message == GMR_NET_SESSION_FOUND.number) g_found = GMR_NET_SESSION_FOUND.read(param);
  return 1;
}
constexpr uint32_t kFinderClass = 'TFND';

class LobbyPeers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(), {})) << ui.failure();
    ASSERT_TRUE(ui.addMenuControls());
    ASSERT_TRUE(ui.addClass(GM_CLASS_CHAT, "GMR_ChatConsole", gmrChatConsoleProc, UI_CONTROL_PRIORITY));
    ui.layOutEveryScreen();
    const std::vector<StrTabEntry> e = {{uint32_t(UI_TEXT_LOBBY_KICKED), 0, "%s KICKED"},
                                        {uint32_t(UI_TEXT_PLAYER_LEFT), 0, "%s LEFT"}};
    const std::vector<uint8_t> bytes = StrTabWriter::build(0x20000, "English", 0x1234567, 0x89AB, e);
    table = _vekLoadTableMemory(bytes.data(), bytes.size());
    ASSERT_TRUE(table);
    vekCurTable = table;
    gmrCheckFormats(table);
    ASSERT_EQ(gmcSetDefaultSettings(), 1);
    ASSERT_EQ(gmnRegisterDefaults(), 1);
    resetPlay8Fakes();
    _netSystemSetPeerFactory(play8FakeFactory);
    ASSERT_TRUE(gmpCreateAddress(GM_ADR_NETWORK, 0, GMPA_SYSTEM, gmnNetProc, 0, 18));
    ASSERT_EQ(gmRaceNet_Install(), 1);
    ASSERT_EQ(gmRaceNet_CreateDataBlocks(), 1);
    std::strcpy(profile.name, "Tester");
    std::strcpy(profile.netName, "Tester");
    root = gmpPushDialog(rootProc, 0, GMPD_STOPCLOSE);
    ASSERT_TRUE(root);
    // The chat's net message, registered as the interface manager does.
    ASSERT_EQ(gmnRegisterMsg(GM_NET_ID_CHAT, GMR_NET_CHAT.number, root->self), 1);
  }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& t : ui.framework.reports.all) std::cerr << "report: " << t << "\n";
    while (gmpGetTopDialog() && gmpGetTopDialog() != ui.dialog()) gmpPopDialog(gmpGetTopDialog(), 1, 1, 0);
    gmRaceNet_FreeDataBlocks();
    if (gmpFindAddress(GM_ADR_NETWORK, 0)) gmpDestroyAddress(GM_ADR_NETWORK, 0);
    netSystemTerm();
    _netSystemSetPeerFactory(nullptr);
    resetPlay8Fakes();
    gmSetGameMode(GM_MODE_DIRECT);
    ui.stop();
    gmrCheckFormats(nullptr);
    vekCurTable = nullptr;
    if (table) vekFreeTable(table);
  }

  static Play8Fake& fake() { return *play8FakeOf(_netSystemPeer()); }
  static void pump() { gmpSendTo(GM_ADR_NETWORK, 0, GMP_TIMER_CLASS, 0, nullptr); }
  void create(p8Id id) {
    fake().deliverPlayer(P8_MSG_CREATE_PLAYER, id);
    pump();
  }
  void addRemote(p8Id id, const gmRaceNet_PLAYER& record) {
    fake().players[id] = FakePlayerInfo{0, play8Wide(record.name), true, playerBytes(record)};
    create(id);
  }
  void changeRemote(p8Id id, const gmRaceNet_PLAYER& record) {
    fake().players[id].data = playerBytes(record);
    fake().deliverPlayer(P8_MSG_PEER_INFO, id);
    pump();
  }

  // This machine hosts, its lobby open on the race page, with the remote
  // players 11, 12, ... of the records given.
  gmpDIALOG* hostLobby(const std::vector<gmRaceNet_PLAYER>& remotes) {
    gmSetGameMode(GM_MODE_NET_SERVER);
    gmRaceNet_ReadSettings();
    if (gmRaceNet_InitLocalPlayer(&profile) != 1) return nullptr;
    const NetDataBlock* block = gmRaceNet_BuildSessionBlock();
    uint32_t size = 0;
    const void* bytes = block ? netDataBlockGetBuffer(block, &size) : nullptr;
    if (!bytes || gmnHostSession(bytes, static_cast<int32_t>(size)) != 1) return nullptr;
    fake().players[kLocalId] = FakePlayerInfo{P8_PLAYER_LOCAL | P8_PLAYER_HOST, play8Wide("Tester"), true, {}};
    create(kLocalId);
    gmpDIALOG* d = ui.pushScreen(gmrMenuFrameProc, gmrScrLobby);
    ui.frames(kSettle, kFrameMs);
    for (size_t i = 0; i < remotes.size(); ++i) addRemote(static_cast<p8Id>(11 + i), remotes[i]);
    fake().clearSends();
    return d;
  }

  // This machine joins the session of the values given, whose host (id 1)
  // is ready; then the lobby opens on the race page.
  gmpDIALOG* joinLobby(const gmRaceNet_SESSIONBLOCK& values) {
    gmSetGameMode(GM_MODE_NET_CLIENT);
    if (gmRaceNet_InitLocalPlayer(&profile) != 1) return nullptr;
    if (!gmpCreateAddress(kFinderClass, 0, GMPA_ENABLED, finderProc, 0, UI_CONTROL_PRIORITY)) return nullptr;
    vekCfgSetString(VEKCFG_APP, "Network", "serverName", "127.0.0.1");
    vekCfgSetInt(VEKCFG_APP, "Network", "portNum", 4000);
    if (gmnFindSessions() != 1) return nullptr;
    p8AppDesc desc{};
    desc.maxPlayers = 6;
    const std::u16string name = play8Wide("Far");
    const std::vector<uint8_t> data = sessionBytes(values);
    g_found = nullptr;
    fake().deliverHostFound(desc, &name, data, 30);
    pump();
    gmpDestroyAddress(kFinderClass, 0);
    if (!g_found || gmnConnect(g_found) != 1) return nullptr;
    fake().desc.maxPlayers = 6;
    fake().descData = data;
    fake().deliverConnect(P8_OK);
    pump();
    fake().players[1] =
        FakePlayerInfo{P8_PLAYER_HOST, play8Wide("Far"), true, playerBytes(remoteRecord("Far", 1))};
    create(1);
    fake().players[kLocalId] = FakePlayerInfo{P8_PLAYER_LOCAL, play8Wide("Tester"), true, {}};
    create(kLocalId);
    gmpDIALOG* d = ui.pushScreen(gmrMenuFrameProc, gmrScrLobby);
    ui.frames(kSettle, kFrameMs);
    fake().clearSends();
    return d;
  }
  // The host publishes new values of its session.
  void hostPublishes(const gmRaceNet_SESSIONBLOCK& values) {
    fake().descData = sessionBytes(values);
    fake().deliver(P8_MSG_APPLICATION_DESC, nullptr);
    pump();
    ui.frames(kSettle, kFrameMs);
  }

  // The game net messages this machine sent since the last clear.
  struct Sent {
    p8Id to;
    int32_t id;
    std::vector<uint8_t> body;
  };
  std::vector<Sent> sent() const {
    std::vector<Sent> out;
    for (const auto& s : fake().sends()) {
      gmnPACKET p{};
      if (!gmnParsePacket(s.bytes.data(), static_cast<uint32_t>(s.bytes.size()), &p) || p.kind != GMN_KIND_MESSAGE)
        continue;
      Sent m{s.target, p.id, {}};
      if (p.payload && p.size > 0) m.body.assign(p.payload, p.payload + p.size);
      out.push_back(m);
    }
    return out;
  }
  size_t countOf(int32_t id) const {
    size_t n = 0;
    for (const Sent& s : sent()) n += s.id == id;
    return n;
  }
  // What this machine sent to everyone comes back to it from its own
  // player, as the library loops it back; the sends are emptied.
  void loopback() {
    const std::vector<Sent> all = sent();
    fake().clearSends();
    for (const Sent& s : all) {
      if (s.to != P8_ID_ALL_PLAYERS && s.to != kLocalId) continue;
      std::vector<uint8_t> packet{GMN_HEADER_MESSAGE, static_cast<uint8_t>(s.id)};
      packet.insert(packet.end(), s.body.begin(), s.body.end());
      fake().deliverReceive(kLocalId, packet, ++buffer);
      pump();
    }
  }
  std::vector<std::string> chatLines() const {
    std::vector<std::string> out;
    for (const Sent& s : sent()) {
      gmrCHATMSG line{};
      if (s.id == GM_NET_ID_CHAT && gmrChatReadRecord(s.body.data(), static_cast<int32_t>(s.body.size()), &line))
        out.emplace_back(line.text);
    }
    return out;
  }
  static const gmpDIALOG* box() {
    const gmpDIALOG* top = gmpGetTopDialog();
    return top && top->self && top->self->proc == gmrMsgBoxProc ? top : nullptr;
  }

  UiHarness ui;
  vekSTRTABLE* table = nullptr;
  gmPLAYER profile{};
  gmpDIALOG* root = nullptr;
  p8Buffer buffer = 100;
};

// The host chooses the other player in the table: the kick is offered and
// drops it at the peer; its leaving is told as a kick, its name as typed,
// and the table keeps the host alone.
TEST_F(LobbyPeers, TheHostKicksAPlayerWhoseLeavingIsToldAsAKick) {
  gmpDIALOG* d = hostLobby({remoteRecord("50%s", GM_RACENET_READY)});
  ASSERT_TRUE(d);
  ASSERT_EQ(gmRaceNet_GetNumPlayers(), 2);
  gmpADDRESS* players = gmpDlgFindItem(d, GM_CLASS_TABLE, UI_LOBBY_TABLE);
  gmpADDRESS* kick = gmpDlgFindItem(d, GM_CLASS_BUTTON, UI_LOBBY_KICK);
  ASSERT_TRUE(players && kick);
  ASSERT_EQ(gmrTableGetRowCount(players), 2);
  EXPECT_STREQ(gmrTableGetCellText(players, 1, 1), "50%s");
  gmrTableSetSel(players, 1);
  gmpSend(d->self, GMP_NOTIFY, nullptr, players);
  EXPECT_TRUE(kick->flags & GMPA_TABSTOP);
  gmpSend(d->self, GMP_NOTIFY, nullptr, kick);
  ASSERT_EQ(fake().destroyed.size(), 1u);
  EXPECT_EQ(fake().destroyed[0].first, p8Id{11});
  EXPECT_EQ(box(), nullptr);
  // The peer reports the player gone.
  fake().deliverDestroy(11, 0);
  pump();
  ui.frames(1, kFrameMs);
  EXPECT_EQ(gmRaceNet_GetNumPlayers(), 1);
  EXPECT_EQ(gmrTableGetRowCount(players), 1);
  const std::vector<std::string> expected = {"50%s KICKED"};
  EXPECT_EQ(chatLines(), expected);
}

// The host starts with two players: everybody is asked to lock; the host's
// own lock comes back by loopback and locks its screen; one player locks,
// the other is slow: nothing more happens until it locks too; then each
// player gets its number, the start button rests and unlock goes out.
TEST_F(LobbyPeers, APlayerSlowToLockHoldsTheStartUntilItLocks) {
  gmpDIALOG* d = hostLobby({remoteRecord("Quick", GM_RACENET_READY), remoteRecord("Slow", GM_RACENET_READY)});
  ASSERT_TRUE(d);
  ASSERT_EQ(gmRaceNet_GetNumPlayers(), 3);
  gmpADDRESS* action = gmpDlgFindItem(d, GM_CLASS_BUTTON, UI_LOBBY_ACTION);
  ASSERT_TRUE(action);
  gmpSend(d->self, GMP_NOTIFY, nullptr, action);
  ASSERT_EQ(countOf(GM_NET_ID_LOCK), 1u);
  loopback();
  EXPECT_GT(d->lockCount, 0);
  EXPECT_EQ(gmRaceNet_IsPlayerLocked(0), 1);
  changeRemote(11, remoteRecord("Quick", GM_RACENET_READY | GM_RACENET_LOCKED));
  ui.frames(5, kFrameMs);
  EXPECT_EQ(countOf(GM_NET_ID_SETA), 0u) << "the slow player has not locked";
  EXPECT_EQ(countOf(GM_NET_ID_UNLOCK), 0u);
  EXPECT_EQ(box(), nullptr);
  changeRemote(12, remoteRecord("Slow", GM_RACENET_READY | GM_RACENET_LOCKED));
  ui.frames(1, kFrameMs);
  EXPECT_EQ(countOf(GM_NET_ID_SETA), 3u);
  EXPECT_EQ(countOf(GM_NET_ID_UNLOCK), 1u);
  EXPECT_FALSE(action->flags & GMPA_TABSTOP);
  EXPECT_EQ(box(), nullptr);
}

// A client gets ready from another page, which takes it to the race page;
// the host then forbids its car: the client is not ready any more and is
// taken to the race page again.
TEST_F(LobbyPeers, ACarForbiddenByTheHostUnreadiesTheClientOnTheRacePage) {
  gmpDIALOG* d = joinLobby(sessionValues());
  ASSERT_TRUE(d);
  ASSERT_EQ(gmRaceNet_GetNumPlayers(), 2);
  ASSERT_EQ(gmRaceNet_SetLocalCar(2), 1);
  gmpSend(d->self, GMP_NOTIFY, nullptr, gmrFindMenuButton(d, 2));
  ui.frames(kSettle, kFrameMs);
  ASSERT_EQ(gmrLobbyCurrentPage(), UI_LOBBY_TAB_CAR_SETUP);
  gmpSend(d->self, GMP_NOTIFY, nullptr, gmpDlgFindItem(d, GM_CLASS_BUTTON, UI_LOBBY_ACTION));
  ui.frames(kSettle, kFrameMs);
  EXPECT_EQ(gmRaceNet_IsPlayerReady(0), 1);
  EXPECT_EQ(gmrLobbyCurrentPage(), UI_LOBBY_TAB_RACE);
  gmpSend(d->self, GMP_NOTIFY, nullptr, gmrFindMenuButton(d, 2));
  ui.frames(kSettle, kFrameMs);
  ASSERT_EQ(gmrLobbyCurrentPage(), UI_LOBBY_TAB_CAR_SETUP);
  gmRaceNet_SESSIONBLOCK v = sessionValues();
  v.carEnabled[2] = 0;
  hostPublishes(v);
  EXPECT_EQ(gmRaceNet_IsPlayerReady(0), 0);
  EXPECT_EQ(gmrLobbyCurrentPage(), UI_LOBBY_TAB_RACE);
  // Its ready is now refused with the notice.
  gmpSend(d->self, GMP_NOTIFY, nullptr, gmpDlgFindItem(d, GM_CLASS_BUTTON, UI_LOBBY_ACTION));
  EXPECT_TRUE(box());
  EXPECT_EQ(gmRaceNet_IsPlayerReady(0), 0);
}

}  // namespace
