// The network finish overlay on the interface harness against a recording
// fake of the network table: pushed as the finish script pushes it, over the
// race HUD only; the referee's table of both machines' racers read back
// (names as they are, '%' too; the gap to the local car; best laps held at
// 599.99 s), the view following the chosen racer; the host's race-again and
// back acting only when the session's host sent them with a whole body,
// whatever the delay; a client's buttons; leaving the session.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "cars/car.h"
#include "core/framework/vekstr.h"
#include "engine/scn/scn.h"
#include "game/gm.h"
#include "race/race.h"
#include "testing/gnetfake.h"
#include "testing/uiharness.h"
#include "tools/strtab_writer.h"
#include "ui/chat/ui_chat.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/finish/ui_finish.h"
#include "ui/frame/ui_frame.h"
#include "ui/multi/ui_multi_lobby.h"
#include "ui/race/ui_netbody.h"
#include "ui/texts/ui_texts.h"

namespace {

using namespace drovak::testing;

constexpr int32_t kFrameMs = 100;
constexpr int32_t kSettle = 8;  // frames: a fade and its delayed command run out
constexpr uint32_t kCarHolderClass = 'TCAR';
// Two made-up network players: the session's host and a client.
int g_hostPlayer = 0, g_clientPlayer = 0;
const void* const kHost = &g_hostPlayer;
const void* const kClient = &g_clientPlayer;

int32_t holderProc(uint32_t, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*) { return 1; }
int32_t hudProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  return gmpDefDialogProc(message, sender, param, userData, self);
}

struct Racer {
  const char* name;
  float raceTime;
  float bestLap;
  float speed;  // m/s
};

// A timed body {delay ms, value} of `size` bytes (little-endian).
std::vector<uint8_t> timedBody(uint32_t delayMs, int32_t size) {
  std::vector<uint8_t> b(static_cast<size_t>(size), 0);
  for (int32_t i = 0; i < 4 && i < size; ++i) b[static_cast<size_t>(i)] = static_cast<uint8_t>(delayMs >> (8 * i));
  return b;
}

class NetFinish : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(), {"skin_ik_vse"}))
        << ui.failure();
    ASSERT_TRUE(ui.addMenuControls());
    ASSERT_TRUE(ui.addClass(GM_CLASS_CHAT, "GMR_ChatConsole", gmrChatConsoleProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(kCarHolderClass, "CarHolder", holderProc, UI_CONTROL_PRIORITY));
    gmpBroadcast(GM_MSG_134, nullptr, GMPB_PRIORITY);
    makeTable();
    ui.layOutEveryScreen();
    ASSERT_TRUE(net.install());
    net.host = kHost;
    net.players = {lobbyPlayer("ANN", 2)};
    gmSetGameMode(GM_MODE_NET_SERVER);
    gmRaceFlags |= GM_RACE_FLAG_RUNNING;
    // The race HUD under the overlay, as a race leaves it.
    hud = gmpPushDialog(hudProc, 0, GM_PUSH_HUD);
    ASSERT_TRUE(hud);
    gmfSetRaceHud(hud);
  }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& t : ui.framework.reports.all) std::cerr << "report: " << t << "\n";
    while (gmpGetTopDialog() && gmpGetTopDialog() != ui.dialog()) gmpPopDialog(gmpGetTopDialog(), 1, 1, 0);
    gmfSetRaceHud(nullptr);
    gmRaceFlags = 0;
    gmSetGameMode(GM_MODE_DIRECT);
    net.uninstall();
    ui.stop();
    gmrCheckFormats(nullptr);
    vekCurTable = nullptr;
    if (table) vekFreeTable(table);
  }

  static gmRaceNet_PLAYER lobbyPlayer(const char* name, int32_t colour) {
    gmRaceNet_PLAYER p{};
    p.state = 1;
    std::snprintf(p.name, sizeof p.name, "%s", name);
    p.colour = colour;
    p.addrNum = -1;
    return p;
  }

  void makeTable() {
    const std::vector<StrTabEntry> e = {
        {43500, 0, "LEAVE"},
        {43501, 0, "MENUS"},
        {43502, 0, "AGAIN"},
        {uint32_t(UI_TEXT_FINISH_RACER), 0, "RACER"},
        {uint32_t(UI_TEXT_FINISH_OWN_GAP), 0, "YOU"},
        {uint32_t(UI_TEXT_FINISH_SPEED_UNIT), 0, "KMH"},
        {uint32_t(UI_TEXT_PLAYER_LEFT), 0, "%s LEFT"},
        {uint32_t(GM_TEXT_SYNC_WAIT), 0, "WAIT"},
        {uint32_t(UI_TEXT_INRACE_QUIT), 0, "ABORT"},
    };
    const std::vector<uint8_t> bytes = StrTabWriter::build(0x20000, "English", 0x1234567, 0x89AB, e);
    table = _vekLoadTableMemory(bytes.data(), bytes.size());
    ASSERT_TRUE(table);
    vekCurTable = table;
    gmrCheckFormats(table);
  }

  // The race table in place order, every car with an address of its own;
  // the racer at `own` is local player 0's car.
  void race(const std::vector<Racer>& racers, int32_t own) {
    objects.assign(racers.size(), scnINSTANCE{});
    entries.assign(racers.size(), raceCAR_INFO{});
    for (size_t i = 0; i < racers.size(); ++i) {
      objects[i].magic = SCN_INST_MAGIC;
      std::snprintf(objects[i].name, sizeof objects[i].name, "%s", racers[i].name);
      entries[i].car = &objects[i];
      entries[i].raceTime = racers[i].raceTime;
      entries[i].bestLap = racers[i].bestLap;
      entries[i].avgSpeed = racers[i].speed;
      entries[i].state = RACE_FINISHED;
      objects[i].address =
          gmpCreateAddress(kCarHolderClass, static_cast<uint32_t>(i), GMPA_ENABLED | GMPA_INSTANCE, nullptr,
                           reinterpret_cast<vekPtrInt>(&objects[i]), UI_CONTROL_PRIORITY);
      ASSERT_TRUE(objects[i].address);
    }
    scnINSTANCE& mine = objects[static_cast<size_t>(own)];
    mine.classId = CAR_CLASS_ID;
    mine.classData = &car;
    ASSERT_EQ(gmpSetFocus(mine.address, GM_FOCUS_PLAYER_CAR, 0), 1);
    ASSERT_EQ(gmGetPlayerInst(0), &mine);
  }

  // As the finish script pushes it, then the referee's first fill.
  gmpDIALOG* open() {
    gmpDIALOG* d = gmrPushInRace(gmrScrNetFinish, GM_PUSH_LIVE_OVERLAY);
    if (d) gmrNetFinishSetResults(static_cast<int32_t>(entries.size()), entries.data());
    ui.frames(kSettle, kFrameMs);
    return d;
  }
  std::string rowText(gmpDIALOG* d, int32_t row) {
    std::string s;
    gmpADDRESS* t = gmpDlgFindItem(d, GM_CLASS_TABLE, UI_NETFINISH_TABLE);
    for (int32_t c = 1; c < UI_NETFINISH_COLUMNS; ++c)
      if (const char* text = gmrTableGetCellText(t, row, c)) s += (c > 1 ? "|" : "") + std::string(text);
    return s;
  }
  void press(gmpDIALOG* d, int32_t id) {
    gmpADDRESS* b = gmpDlgFindItem(d, GM_CLASS_MSGBOX_BUTTON, id);
    ASSERT_TRUE(b);
    const float at[2] = {(b->rect.x0 + b->rect.x1) * 0.5f, (b->rect.y0 + b->rect.y1) * 0.5f};
    gmpSend(b, GM_MSG_LEFT_DOWN, at, nullptr);
    ui.frames(kSettle, kFrameMs);
  }
  bool open(const gmpDIALOG* d) const { return d && gmrNetFinishDialog() == d; }
  // The top dialog is the wait for the host's command (a message box).
  static bool waitShown() {
    const gmpDIALOG* top = gmpGetTopDialog();
    return top && top->self && top->self->proc == gmrMsgBoxProc;
  }
  int32_t chatSends() const {
    int32_t n = 0;
    for (const GnetFake::Message& m : net.sent) n += m.id == GM_NET_ID_CHAT ? 1 : 0;
    return n;
  }

  UiHarness ui;
  GnetFake net;
  vekSTRTABLE* table = nullptr;
  gmpDIALOG* hud = nullptr;
  std::vector<scnINSTANCE> objects;
  std::vector<raceCAR_INFO> entries;
  carCAR_DATA car{};
};

// Over anything but the race HUD the overlay refuses; over the HUD it opens
// and takes the host's race-again (15) and back (18) for itself.
TEST_F(NetFinish, OpensOnlyOverTheRaceHudAndTakesTheHostsCommands) {
  race({{"ANN", 60.0f, 20.0f, 10.0f}}, 0);
  gmpDIALOG* other = gmpPushDialog(hudProc, 0, 0);
  ASSERT_TRUE(other);
  EXPECT_EQ(gmrPushInRace(gmrScrNetFinish, GM_PUSH_LIVE_OVERLAY), nullptr);
  EXPECT_EQ(gmrNetFinishDialog(), nullptr);
  gmpPopDialog(other, 1, 1, 0);
  gmpDIALOG* d = open();
  ASSERT_TRUE(open(d));
  std::vector<std::pair<int32_t, uint32_t>> taken;
  for (const GnetFake::Registration& r : net.netMessages)
    if (r.address == d->self) taken.emplace_back(r.id, r.message);
  const std::vector<std::pair<int32_t, uint32_t>> expected = {{GM_NET_ID_RACE_AGAIN, GMR_NET_RACEAGAIN.number},
                                                              {GM_NET_ID_BACK, GMR_NET_BACK.number}};
  EXPECT_EQ(taken, expected);
  for (const gmrCTRLDESC* c = gmrDescMultiFinish; c->layout; ++c)
    EXPECT_TRUE(gmpDlgFindItem(d, c->classId, c->id)) << c->id;
}

// Both machines' racers, the client ahead: places, names (a '%' shown as
// typed), times, the gap to the host's car, best laps (700 s held at
// 9:59.99), speeds in km/h; the host's row chosen; a later fill keeps the
// racer the player chose.
TEST_F(NetFinish, ListsBothResultsWithNamesAsTheyAre) {
  race({{"50%s BOB", 61.0f, 20.25f, 10.0f}, {"ANN", 65.5f, 700.0f, 5.0f}}, 1);
  gmpDIALOG* d = open();
  ASSERT_TRUE(open(d));
  gmpADDRESS* results = gmpDlgFindItem(d, GM_CLASS_TABLE, UI_NETFINISH_TABLE);
  ASSERT_EQ(gmrTableGetRowCount(results), 2);
  // 65.5 - 61 = 4.5 s ahead of the host's car.
  EXPECT_EQ(rowText(d, 0), "50%s BOB|1|1:01.00|-0:04.50|0:20.25|36.00 KMH");
  EXPECT_EQ(rowText(d, 1), "ANN|2|1:05.50|YOU|9:59.99|18.00 KMH");
  EXPECT_EQ(gmrTableGetSel(results), 1);
  // The view follows the racer chosen in the table, and keeps it through
  // the referee's next fill.
  ASSERT_TRUE(ui.viewports({{0, 0, 800, 600}}));
  gmrTableSetSel(results, 0);
  gmpSend(d->self, GMP_NOTIFY, nullptr, results);
  intptr_t data = 0;
  EXPECT_EQ(gmCameraGetTarget(gmCameraGet(0), &data), objects[0].address);
  gmrNetFinishSetResults(2, entries.data());
  EXPECT_EQ(gmrTableGetSel(results), 0);
}

// Race-again (15) and back (18) close the overlay on a client only when the
// session's host sent them with a body of at least 8 bytes; a delay beyond
// 10 s is the host's fault, not a refusal (the HUD holds it at 10 s).
TEST_F(NetFinish, TheHostsCommandsActOnlyFromTheHostWithAWholeBody) {
  gmSetGameMode(GM_MODE_NET_CLIENT);
  race({{"ANN", 60.0f, 20.0f, 10.0f}, {"BOB", 61.0f, 20.0f, 10.0f}}, 1);
  const struct {
    const char* what;
    int32_t id;
    const void* from;
    uint32_t delayMs;
    int32_t size;
    bool acts;
  } cases[] = {
      {"again from the host", GM_NET_ID_RACE_AGAIN, kHost, 2000, 8, true},
      {"back from the host", GM_NET_ID_BACK, kHost, 2000, 8, true},
      {"again, an hour's delay", GM_NET_ID_RACE_AGAIN, kHost, 3600000, 8, true},
      {"again from a client", GM_NET_ID_RACE_AGAIN, kClient, 2000, 8, false},
      {"back from a client", GM_NET_ID_BACK, kClient, 2000, 8, false},
      {"again, 7 bytes", GM_NET_ID_RACE_AGAIN, kHost, 2000, 7, false},
      {"back, no body", GM_NET_ID_BACK, kHost, 0, 0, false},
  };
  ASSERT_EQ(gmrNetReadTimedDelay(timedBody(3600000, 8).data(), 8), UI_NET_DELAY_MAX_MS);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gmpDIALOG* d = open();
    ASSERT_TRUE(open(d));
    EXPECT_EQ(net.deliverMessage(c.id, timedBody(c.delayMs, c.size), c.from), 1);
    ui.frames(kSettle, kFrameMs);
    EXPECT_EQ(open(d), !c.acts);
    // Acted: the overlay gone, the wait for the host's command over the HUD;
    // a client sends no command of its own.
    EXPECT_EQ(waitShown(), c.acts);
    EXPECT_TRUE(net.timed.empty());
    while (gmpGetTopDialog() != hud) gmpPopDialog(gmpGetTopDialog(), 1, 1, 0);
  }
}

// The host's again and menus buttons send the timed command to every
// player (2 s ahead) and wait for it over the HUD.
TEST_F(NetFinish, TheHostsButtonsTellEveryPlayer) {
  race({{"ANN", 60.0f, 20.0f, 10.0f}, {"BOB", 61.0f, 20.0f, 10.0f}}, 0);
  for (const auto& [button, id] :
       {std::pair{UI_NETFINISH_AGAIN, GM_NET_ID_RACE_AGAIN}, std::pair{UI_NETFINISH_MENU, GM_NET_ID_BACK}}) {
    SCOPED_TRACE(button);
    net.timed.clear();
    gmpDIALOG* d = open();
    ASSERT_TRUE(open(d));
    press(d, button);
    EXPECT_FALSE(open(d));
    EXPECT_TRUE(waitShown());
    ASSERT_EQ(net.timed.size(), 1u);
    EXPECT_EQ(net.timed[0].id, static_cast<uint32_t>(id));
    EXPECT_EQ(net.timed[0].baseMs, UI_NETFINISH_TIMED_BASE_MS);
    EXPECT_EQ(net.sessionEnds, 0);
    while (gmpGetTopDialog() != hud) gmpPopDialog(gmpGetTopDialog(), 1, 1, 0);
  }
}

// On a client the host's buttons are not offered (not focusable: a press
// does nothing), and the leave button leaves the session: the line of who
// left to every player, the overlay gone, the lobby player undone, the
// session ended; no command sent.
TEST_F(NetFinish, AClientCannotCommandAndLeavesTheSession) {
  gmSetGameMode(GM_MODE_NET_CLIENT);
  net.players = {lobbyPlayer("50%d", 3)};
  race({{"ANN", 60.0f, 20.0f, 10.0f}, {"BOB", 61.0f, 20.0f, 10.0f}}, 1);
  gmpDIALOG* d = open();
  ASSERT_TRUE(open(d));
  for (int32_t id : {UI_NETFINISH_AGAIN, UI_NETFINISH_MENU}) {
    EXPECT_FALSE(gmpDlgFindItem(d, GM_CLASS_MSGBOX_BUTTON, id)->flags & GMPA_TABSTOP) << id;
    press(d, id);
    EXPECT_TRUE(open(d)) << id;
  }
  EXPECT_TRUE(gmpDlgFindItem(d, GM_CLASS_MSGBOX_BUTTON, UI_NETFINISH_ABORT)->flags & GMPA_TABSTOP);
  EXPECT_EQ(chatSends(), 0);
  press(d, UI_NETFINISH_ABORT);
  EXPECT_FALSE(open(d));
  EXPECT_FALSE(waitShown());
  EXPECT_TRUE(net.timed.empty());
  EXPECT_EQ(net.termLocals, 1);
  EXPECT_EQ(net.sessionEnds, 1);
  EXPECT_EQ(net.savedSettings, 0);  // only the host keeps its settings
  // The line of who left, its name an argument: "50%d" as typed.
  ASSERT_EQ(chatSends(), 1);
  gmrCHATMSG line{};
  for (const GnetFake::Message& m : net.sent)
    if (m.id == GM_NET_ID_CHAT)
      ASSERT_EQ(gmrChatReadRecord(m.data.data(), static_cast<int32_t>(m.data.size()), &line), 1);
  EXPECT_STREQ(line.text, "50%d LEFT");
}

}  // namespace
