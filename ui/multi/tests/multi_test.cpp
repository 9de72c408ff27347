// The multiplayer screens on the interface harness, pushed in the real menu
// frame over a root dialog, the network layer's host, search and connect on
// the recording fake: the multiplayer menu's roads and its share of the
// main menu's slide show; the create screen's pages (player counts by
// bandwidth level and their carry-over, the empty session name, the port's
// refusals), its host with the lobby's session block and its failure; the
// join screen's list (a seventeenth session, ageing and the selection,
// started and slow sessions, missing items, a name with '%'), the sort, the
// join's refusals and boxes, the server page.
#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "game/config/gm_config.h"
#include "game/gm.h"
#include "game/player/gm_player.h"
#include "modeldb/pictures/pxa.h"
#include "services/net/net.h"
#include "services/net/net_testface.h"
#include "testing/fontpage.h"
#include "testing/gnetfake.h"
#include "testing/play8fake.h"
#include "testing/uiharness.h"
#include "tools/strtab_writer.h"
#include "ui/chat/ui_chat.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/draw/ui_draw.h"
#include "ui/frame/ui_frame.h"
#include "ui/lobby/ui_lobby.h"
#include "ui/menus/ui_mainmenu.h"
#include "ui/multi/ui_multi.h"
#include "ui/multi/ui_multi_lobby.h"
#include "ui/multi/ui_multi_testface.h"
#include "ui/options/ui_options.h"
#include "ui/texts/ui_texts.h"
#include "ui/twoplayer/ui_twoplayer.h"
#include "ui/ui.h"

namespace {

using namespace drovak::testing;

constexpr int32_t kFrameMs = 125;
constexpr int32_t kOpen = 8;  // frames: a fade and a page switch run out

std::vector<std::string> textures() {
  std::vector<std::string> t = {UI_BUTTON_FACE,      UI_BUTTON_RADIO_FACE, UI_BUTTON_RACE_FACE,
                                UI_BUTTON_BACK_FACE, UI_BUTTON_FLARE,      UI_HEADER_SKIN,
                                UI_TEX_ARROWS,       UI_TEX_PANEL,         UI_TEX_PANEL_OUTLINE,
                                UI_SCROLL_SKIN,      UI_TEX_SKINS,         UI_SLIDER_SKIN};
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

// The few texts the screens read as data: the default session name and the
// lag limits, whose texts are their values.
const char* const kSessionName = "Default race";
const int32_t kLags[UI_NET_MAX_LAG_ITEMS] = {100, 150, 200, 400, 800};

std::vector<int> g_randoms;
int scripted() {
  if (g_randoms.empty()) return 1;
  const int v = g_randoms.front();
  g_randoms.erase(g_randoms.begin());
  return v;
}

int32_t rootProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  return gmpDefDialogProc(message, sender, param, userData, self);
}

// A session's data block as a host publishes it: the items given, each of 4
// bytes, in the order given.
struct Item {
  int32_t tag;
  int32_t value;
};
std::vector<uint8_t> block(const std::vector<Item>& items) {
  NetDataBlock* b = netDataBlockCreate(GM_RACENET_BLOCK_SIZE);
  for (const Item& i : items) {
    const uint8_t v[4] = {uint8_t(i.value), uint8_t(i.value >> 8), uint8_t(i.value >> 16), uint8_t(i.value >> 24)};
    netDataBlockAdd(b, i.tag, v, 4);
  }
  uint32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(netDataBlockGetBuffer(b, &size));
  std::vector<uint8_t> out(bytes, bytes + size);
  vekFree(b);
  return out;
}
// Every item a session block holds, with these values.
std::vector<uint8_t> sessionData(int32_t track, int32_t laps, int32_t started, int32_t maxLag) {
  return block({{'NLAP', laps},
                {'TRID', track},
                {'CAR1', 1},
                {'DET1', 3},
                {'CAR2', 0},
                {'DET2', 0},
                {'CAR3', 1},
                {'DET3', 1},
                {'WAIT', started},
                {'BPSL', 2},
                {'MLAG', maxLag}});
}

// Made-up session handles: the screens only compare them and hand them back
// to the network layer (the fake here).
netSESSION* handle(int32_t n) { return reinterpret_cast<netSESSION*>(static_cast<intptr_t>(0x1000 + 16 * n)); }

class Multi : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(), textures()))
        << ui.failure();
    ASSERT_TRUE(ui.addMenuControls()) << ui.failure();
    // The lobby the screens open has a chat page.
    ASSERT_TRUE(ui.addClass(GM_CLASS_CHAT, "GMR_ChatConsole", gmrChatConsoleProc, UI_CONTROL_PRIORITY));
    gmpBroadcast(GM_MSG_134, nullptr, GMPB_PRIORITY);
    ui.layOutEveryScreen();
    ui.setClockMs(0);
    ASSERT_TRUE(ui.usePlayerFolder()) << ui.failure();
    ASSERT_TRUE(ui.addScript(GM_SCRIPT_CHAMPIONSHIP, "Section Keys \"Common\"\n  DefaultCash = 100\nEnd\n"))
        << ui.failure();
    std::vector<StrTabEntry> entries = {{DROVAK_TEXT_SESSION_NAME, 0, kSessionName},
                                        {UI_TEXT_NETJOIN_LATENCY, 0, "%d ms"}};
    for (int32_t i = 0; i < UI_NET_MAX_LAG_ITEMS; ++i)
      entries.push_back({uint32_t(UI_TEXT_NET_MAX_LAG_ITEM[i]), 0, std::to_string(kLags[i])});
    const std::vector<uint8_t> bytes = StrTabWriter::build(0x20000, "English", 0x1234567, 0x89AB, entries);
    table = _vekLoadTableMemory(bytes.data(), bytes.size());
    ASSERT_TRUE(table);
    vekCurTable = table;
    gmrCheckFormats(table);
    face = makeFontPage(16, 16, 8, 8, {});
    ASSERT_TRUE(face);
    profile = gmPlayerCreate("Anna", face);
    ASSERT_TRUE(profile);
    gmPlayerSelect(profile);
    addSettings();
    ASSERT_TRUE(net.install());
    ASSERT_EQ(gmRaceNet_CreateDataBlocks(), 1);
    modeBefore = gmGetGameMode();
    gmrMainMenuRestart();
    _gmrMultiplayerSetRandom(scripted);
    g_randoms.clear();
    root = gmpPushDialog(rootProc, 0, GMPD_STOPCLOSE);
    ASSERT_TRUE(root);
  }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& t : ui.framework.reports.all) std::cerr << "report: " << t << "\n";
    while (gmpGetTopDialog() && gmpGetTopDialog() != ui.dialog()) gmpPopDialog(gmpGetTopDialog(), 1, 1, 0);
    gmRaceNet_FreeDataBlocks();
    net.uninstall();
    _gmrMultiplayerSetRandom(nullptr);
    gmrMainMenuRestart();
    gmPlayerFreeAll();
    gmcTermScripts();
    gmSetGameMode(modeBefore);
    gmrCheckFormats(nullptr);
    vekCurTable = nullptr;
    if (table) vekFreeTable(table);
    if (face) pxaDestroyImage(face);
    ui.stop();
  }

  static void addInt(const char* section, const char* key, int32_t value) {
    vekCfgAddSection(VEKCFG_APP, section);
    vekCfgAddInt(VEKCFG_APP, section, key);
    vekCfgSetInt(VEKCFG_APP, section, key, value);
  }
  static void addText(const char* section, const char* key, const char* value) {
    vekCfgAddSection(VEKCFG_APP, section);
    vekCfgAddString(VEKCFG_APP, section, key, 128);
    vekCfgSetString(VEKCFG_APP, section, key, value);
  }
  static int32_t setting(const char* section, const char* key) {
    int32_t v = -12345;
    vekCfgGetInt(VEKCFG_APP, section, key, &v);
    return v;
  }
  static std::string settingText(const char* section, const char* key) {
    char text[128] = "";
    vekCfgGetString(VEKCFG_APP, section, key, text, sizeof text);
    return text;
  }
  static void addSettings() {
    addText(UI_NET_SECTION, UI_NET_SESSION_NAME, "Sunday");
    addText(UI_NET_SECTION, UI_NET_SERVER_NAME, "127.0.0.1");
    addInt(UI_NET_SECTION, UI_NET_PORT, 0);
    addInt(UI_NET_SECTION, UI_NET_PROVIDER, 0);
    addInt(UI_NET_SECTION, UI_NET_MAX_PLAYERS, 6);
    addInt(UI_NET_MULTI_SECTION, UI_NET_BPS_LEVEL, 4);
    addInt(UI_NET_MULTI_SECTION, UI_NET_MAX_LAG, 100);
    for (const char* key : {"enableCar1", "enableCar2", "enableCar3"}) addInt(UI_NET_MULTI_SECTION, key, 1);
    for (const char* key : {"maxUpgrCar1", "maxUpgrCar2", "maxUpgrCar3"}) addInt(UI_NET_MULTI_SECTION, key, 3);
    for (const char* key : {"car", "boost", "reson", "tires", "skin", "mapCode"})
      addInt(UI_NET_MULTI_SECTION, key, 0);
    addInt(UI_NET_MULTI_SECTION, "nLaps", 5);
  }

  gmpDIALOG* push(gmpPROC screen) {
    gmpDIALOG* d = ui.pushScreen(gmrMenuFrameProc, screen);
    EXPECT_TRUE(d);
    ui.frames(kOpen, kFrameMs);
    return d;
  }
  static gmpPROC topScreen() {
    const gmrFRAME* f = gmrFrameOf(gmpGetTopDialog());
    return f ? f->screen : nullptr;
  }
  static bool boxUp() {
    gmpDIALOG* top = gmpGetTopDialog();
    return top && top->self->proc == gmrMsgBoxProc;
  }
  static gmpADDRESS* item(gmpDIALOG* d, uint32_t classId, int32_t id) { return gmpDlgFindItem(d, classId, id); }
  static void press(gmpDIALOG* d, int32_t id) { gmpSend(d->self, GMP_NOTIFY, 0, item(d, GM_CLASS_BUTTON, id)); }
  static bool focusable(gmpDIALOG* d, int32_t id) {
    const gmpADDRESS* b = item(d, GM_CLASS_BUTTON, id);
    return b && (b->flags & GMPA_TABSTOP);
  }
  static std::string editText(gmpDIALOG* d, int32_t id) {
    char text[UI_EDIT_MAX_LENGTH + 1] = "";
    gmrEditGetText(item(d, GM_CLASS_EDIT, id), text, sizeof text);
    return text;
  }
  static int32_t chosen(gmpDIALOG* d, int32_t id) {
    gmpADDRESS* e = item(d, GM_CLASS_ENUM, id);
    return gmrEnumGetValue(e, gmrEnumGetCurrent(e));
  }
  // A bandwidth level chosen as a player steps to it (the enum's notice).
  static void chooseLevel(gmpDIALOG* d, int32_t level) {
    gmpADDRESS* e = item(d, GM_CLASS_ENUM, UI_NETCREATE_BPS);
    gmrEnumSetCurrentByValue(e, level, 0);
    const int32_t index = gmrEnumGetCurrent(e);
    gmpSend(d->self, GMP_NOTIFY, reinterpret_cast<vekPtrInt>(&index), e);
  }
  // Announces a session as the lobby's callback does.
  static void announce(netSESSION* s, const char* name, int32_t latency, const std::vector<uint8_t>& data,
                       int32_t players = 2) {
    const gmrSESSIONDESC desc{name, players, 6, latency, data.data(), static_cast<uint32_t>(data.size())};
    ASSERT_TRUE(gmrNetJoinUpdate(s, &desc)) << name;
  }
  void tab(gmpDIALOG* d, int32_t id) {
    press(d, id);
    ui.frames(kOpen, kFrameMs);
  }
  // The table shown again from the list, as an announcement makes it (one
  // without a session: nothing asked of the network library).
  static void refresh(gmpDIALOG* d) { gmpSend(d->self, GMR_NET_SESSION_FOUND, nullptr, nullptr); }
  static gmpADDRESS* sessions(gmpDIALOG* d) { return item(d, GM_CLASS_TABLE, UI_NETJOIN_TABLE); }
  static std::vector<std::string> rowNames(gmpDIALOG* d) {
    std::vector<std::string> names;
    for (int32_t r = 0; r < gmrTableGetRowCount(sessions(d)); ++r) {
      const char* n = gmrTableGetCellText(sessions(d), r, 0);
      names.emplace_back(n ? n : "<none>");
    }
    return names;
  }

  UiHarness ui;
  GnetFake net;
  vekSTRTABLE* table = nullptr;
  pxaPICTURE* face = nullptr;
  gmPLAYER* profile = nullptr;
  gmpDIALOG* root = nullptr;
  int32_t modeBefore = 0;
};

// ---- multiplayer menu ------------------------------------------------------------

// Host, join and two players open their screens after the fade; the action
// waits unfocusable; back closes the menu.
TEST_F(Multi, MenuButtonsOpenTheirScreens) {
  gmpDIALOG* d = push(gmrScrMultiplayer);
  ASSERT_EQ(topScreen(), gmrScrMultiplayer);
  EXPECT_FALSE(focusable(d, UI_MULTI_ACTION)) << "the menu has no action";
  EXPECT_TRUE(focusable(d, UI_MULTI_TWO_PLAYERS));
  EXPECT_TRUE(focusable(d, UI_MULTI_CREATE));
  EXPECT_TRUE(focusable(d, UI_MULTI_JOIN));
  EXPECT_FALSE(gmrFindMenuButton(d, 2)) << "slot 2 stays empty";
  const struct {
    int32_t id;
    gmpPROC screen;
  } roads[] = {{UI_MULTI_CREATE, gmrScrNetCreate},
               {UI_MULTI_JOIN, gmrScrNetJoin},
               {UI_MULTI_TWO_PLAYERS, gmrScrTwoPlayers}};
  for (const auto& r : roads) {
    SCOPED_TRACE(r.id);
    press(d, r.id);
    EXPECT_EQ(topScreen(), gmrScrMultiplayer) << "the fade-out runs first";
    ui.frames(kOpen, kFrameMs);
    EXPECT_EQ(topScreen(), r.screen);
    while (gmpGetTopDialog() != d) gmpPopDialog(gmpGetTopDialog(), 1, 1, 1);
    ui.frames(kOpen, kFrameMs);
  }
  press(d, UI_MULTI_BACK);
  ui.frames(kOpen, kFrameMs);
  EXPECT_EQ(gmpGetTopDialog(), root);
}

// The slide show is the main menu's: the multiplayer menu takes it up where
// it stands and leaves it where it got to. After four pictures the next
// track; one time in five (a draw of 0) the car instead of the pictures,
// its car index kept; otherwise the car index moves on.
TEST_F(Multi, MenuSlideShowContinuesTheMainMenusShow) {
  gmrMAINSHOW* show = gmrMainMenuSharedShow();
  show->track = 3;
  show->index = 13;
  show->counter = 1;
  show->car = 1;
  show->timer = 0.0f;
  gmpDIALOG* d = push(gmrScrMultiplayer);  // 1 s of the slide timer
  gmpADDRESS* shots = item(d, GM_CLASS_SHOTLIST, UI_MULTI_SHOTS);
  ASSERT_TRUE(shots);
  EXPECT_EQ(gmrShotListCount(shots), GM_TRACK_COUNT * UI_MAIN_MENU_PICTURES);
  constexpr int32_t kPicture = 33;  // frames of 0.125 s: the first past 4 s
  ui.frames(kPicture - kOpen, kFrameMs);
  EXPECT_EQ(show->index, 14);
  EXPECT_EQ(show->counter, 2);
  // Two more pictures end track 3's group: a draw of 1 keeps the pictures
  // and moves the car on.
  g_randoms = {1};
  ui.frames(2 * kPicture, kFrameMs);
  EXPECT_EQ(show->track, 4);
  EXPECT_EQ(show->counter, 0);
  EXPECT_EQ(show->carShown, 0);
  EXPECT_EQ(show->car, 2);
  // The next group: a draw of 0 shows car 2 in place of the pictures.
  g_randoms = {0};
  ui.frames(4 * kPicture, kFrameMs);
  EXPECT_EQ(show->track, 5);
  EXPECT_EQ(show->carShown, 1);
  EXPECT_EQ(show->car, 2);
  EXPECT_FALSE(gmrShotListIsLargeShown(shots));
  // The menu closed and opened again: still the car, the same state.
  const int32_t index = show->index;
  gmpPopDialog(d, 1, 1, 0);
  d = push(gmrScrMultiplayer);
  EXPECT_EQ(show->carShown, 1);
  EXPECT_EQ(show->track, 5);
  EXPECT_GE(show->index, index);
  EXPECT_FALSE(gmrShotListIsLargeShown(item(d, GM_CLASS_SHOTLIST, UI_MULTI_SHOTS)));
}

// ---- create screen -----------------------------------------------------------------

// The player count of the chosen level is the setting's, capped at the
// level's most (the setting 8 is 6 at level 2; 4 is 3 at level 1); one
// count shows at a time; a new level carries the count over, capped.
TEST_F(Multi, CreatePlayerCountsFollowTheBandwidthLevel) {
  const struct { int32_t setting, level, shown; } cases[] = {{8, 2, 6}, {4, 1, 3}, {1, 4, 2}, {5, 0, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.setting) + " at level " + std::to_string(c.level));
    vekCfgSetInt(VEKCFG_APP, UI_NET_SECTION, UI_NET_MAX_PLAYERS, c.setting);
    vekCfgSetInt(VEKCFG_APP, UI_NET_MULTI_SECTION, UI_NET_BPS_LEVEL, c.level);
    gmpDIALOG* d = push(gmrScrNetCreate);
    ASSERT_EQ(topScreen(), gmrScrNetCreate);
    EXPECT_EQ(chosen(d, UI_NETCREATE_MAX_PLAYERS + c.level), c.shown);
    for (int32_t level = 0; level < UI_NET_BPS_LEVELS; ++level) {
      gmpADDRESS* e = item(d, GM_CLASS_ENUM, UI_NETCREATE_MAX_PLAYERS + level);
      EXPECT_EQ((e->flags & GMPA_ENABLED) != 0, level == c.level) << level;
      EXPECT_EQ(gmrEnumGetCount(e), UI_NET_MAX_PLAYERS_OF_LEVEL[level] - 1) << level;
    }
    gmpPopDialog(d, 1, 1, 0);
  }
  // Six players at level 4, then level 1 (three at most), then level 3: the
  // count carried over each time.
  vekCfgSetInt(VEKCFG_APP, UI_NET_SECTION, UI_NET_MAX_PLAYERS, 6);
  vekCfgSetInt(VEKCFG_APP, UI_NET_MULTI_SECTION, UI_NET_BPS_LEVEL, 4);
  gmpDIALOG* d = push(gmrScrNetCreate);
  chooseLevel(d, 1);
  EXPECT_EQ(chosen(d, UI_NETCREATE_MAX_PLAYERS + 1), 3);
  EXPECT_FALSE(item(d, GM_CLASS_ENUM, UI_NETCREATE_MAX_PLAYERS + 4)->flags & GMPA_ENABLED);
  chooseLevel(d, 3);
  EXPECT_EQ(chosen(d, UI_NETCREATE_MAX_PLAYERS + 3), 3);
  // Stored on the way out: the level and its count.
  press(d, UI_NETCREATE_BACK);
  ui.frames(kOpen, kFrameMs);
  EXPECT_EQ(gmpGetTopDialog(), root);
  EXPECT_EQ(setting(UI_NET_MULTI_SECTION, UI_NET_BPS_LEVEL), 3);
  EXPECT_EQ(setting(UI_NET_SECTION, UI_NET_MAX_PLAYERS), 3);
  EXPECT_EQ(net.hosted.size(), 0u) << "back hosts nothing";
}

// The fields as the settings fill them and as they go back: the lag limit
// by its text's value, an empty session name stored as the default name's
// text, a port of 0 shown empty, letters typed into the port refused, a
// port above 65535 refused (the setting keeps the port before it).
TEST_F(Multi, CreateFieldsAndTheirStore) {
  vekCfgSetInt(VEKCFG_APP, UI_NET_MULTI_SECTION, UI_NET_MAX_LAG, kLags[2]);
  gmpDIALOG* d = push(gmrScrNetCreate);
  EXPECT_EQ(editText(d, UI_NETCREATE_NAME), "Sunday");
  EXPECT_EQ(editText(d, UI_NETCREATE_PORT), "") << "port 0";
  EXPECT_EQ(chosen(d, UI_NETCREATE_MAX_LAG), kLags[2]);
  gmpADDRESS* port = item(d, GM_CLASS_EDIT, UI_NETCREATE_PORT);
  gmpDlgSetCurItem(d, port);
  for (int32_t c : {'2', 'x', 'A', '-', '7', '.', '0', ' ', '0', '1'}) gmpSend(port, GMP_KEY_PRESSED, &c, nullptr);
  EXPECT_EQ(editText(d, UI_NETCREATE_PORT), "27001");
  gmrEditSetText(item(d, GM_CLASS_EDIT, UI_NETCREATE_NAME), "");
  gmpSend(d->self, GMR_STORE_PAGE, 0, nullptr);
  EXPECT_EQ(settingText(UI_NET_SECTION, UI_NET_SESSION_NAME), kSessionName);
  EXPECT_EQ(setting(UI_NET_SECTION, UI_NET_PORT), 27001);
  gmrEditSetText(port, "70000");
  gmpSend(d->self, GMR_STORE_PAGE, 0, nullptr);
  EXPECT_EQ(setting(UI_NET_SECTION, UI_NET_PORT), 27001) << "70000 refused";
  // Hosting with the refused port: the box, no host.
  press(d, UI_NETCREATE_ACTION);
  EXPECT_TRUE(boxUp());
  EXPECT_TRUE(net.hosted.empty());
}

// The ports a text gives: digits only, five at most, 0..65535.
TEST(NetPort, TextsReadAsPorts) {
  const struct {
    const char* text;
    int32_t port;
  } cases[] = {{"", 0},       {"0", 0},       {"27240", 27240}, {"65535", 65535}, {"65536", -1},
               {"99999", -1}, {"123456", -1}, {"12a", -1},      {"-1", -1},       {" 80", -1}};
  for (const auto& c : cases) EXPECT_EQ(gmrNetPortValue(c.text), c.port) << '"' << c.text << '"';
  EXPECT_EQ(gmrNetPortValue(nullptr), 0);
}

// Host: the pages stored, the lobby's local player made from the profile,
// the session hosted with the lobby's session block; the lobby after the
// fade. A refused host shows the box and the screen stays.
TEST_F(Multi, CreateHostsWithTheSessionBlockAndOpensTheLobby) {
  gmpDIALOG* d = push(gmrScrNetCreate);
  EXPECT_EQ(gmGetGameMode(), GM_MODE_NET_SERVER);
  net.hostAnswer = 0;
  press(d, UI_NETCREATE_ACTION);
  ASSERT_EQ(net.hosted.size(), 1u);
  EXPECT_TRUE(boxUp());
  gmpPopDialog(gmpGetTopDialog(), 1, 1, 1);
  ui.frames(kOpen, kFrameMs);
  EXPECT_EQ(topScreen(), gmrScrNetCreate);
  net.hostAnswer = 1;
  press(d, UI_NETCREATE_ACTION);
  ASSERT_EQ(net.hosted.size(), 2u);
  // What was hosted is the lobby's block: every session item, in range.
  gmRaceNet_SESSIONBLOCK read{};
  ASSERT_EQ(gmRaceNet_ReadSessionBlock(net.hosted[1].data(), uint32_t(net.hosted[1].size()), &read, nullptr), 1);
  EXPECT_EQ(read.present, GM_RACENET_SESSION_ITEMS);
  EXPECT_EQ(read.bpsLevel, 4);
  EXPECT_EQ(read.maxLag, 100);
  EXPECT_EQ(gmRaceNet_GetNumPlayers(), 1) << "the local player";
  ui.frames(kOpen, kFrameMs);
  EXPECT_EQ(topScreen(), gmrScrLobby);
}

// The player page: the profile's name (its network name when it has one),
// the colour; stored back into the profile, the name cut to 10 characters.
TEST_F(Multi, PlayerPageShowsAndStoresTheNetworkNameAndColour) {
  profile->netColor = 7;
  gmpDIALOG* d = push(gmrScrNetCreate);
  tab(d, UI_NETCREATE_TAB_PLAYER);
  ASSERT_EQ(gmrNetCreateCurrentPage(), UI_NETCREATE_TAB_PLAYER);
  EXPECT_EQ(editText(d, UI_NETPLAYER_NAME), "Anna") << "no network name: the profile's";
  EXPECT_EQ(chosen(d, UI_NETPLAYER_COLOUR), 7);
  gmrEditSetText(item(d, GM_CLASS_EDIT, UI_NETPLAYER_NAME), "Annabelle-Marie");
  gmrEnumSetCurrentByValue(item(d, GM_CLASS_ENUM, UI_NETPLAYER_COLOUR), 2, 0);
  tab(d, UI_NETCREATE_TAB_OPTS);
  EXPECT_STREQ(profile->netName, "Annabelle-");
  EXPECT_EQ(profile->netColor, 2);
  tab(d, UI_NETCREATE_TAB_PLAYER);
  EXPECT_EQ(editText(d, UI_NETPLAYER_NAME), "Annabelle-");
}

// ---- join screen: the list ------------------------------------------------------------

// Sixteen sessions listed: the seventeenth is ignored; once one has aged
// out (5 s without an announcement), a new one is taken.
TEST_F(Multi, JoinListIgnoresASeventeenthSession) {
  gmpDIALOG* d = push(gmrScrNetJoin);
  ASSERT_EQ(topScreen(), gmrScrNetJoin);
  EXPECT_EQ(net.finds, 1) << "the options page searches at once";
  for (int32_t i = 0; i < UI_NETJOIN_SESSIONS; ++i)
    announce(handle(i), ("S" + std::to_string(i)).c_str(), 10, sessionData(0, 3, 0, 100));
  const gmrSESSIONDESC desc{"Late", 2, 6, 10, nullptr, 0};
  EXPECT_EQ(gmrNetJoinUpdate(handle(16), &desc), nullptr);
  EXPECT_EQ(_gmrNetJoinCount(), UI_NETJOIN_SESSIONS);
  for (int32_t i = 0; i < UI_NETJOIN_SESSIONS; ++i) EXPECT_EQ(_gmrNetJoinEntry(i)->session, handle(i));
  // All but the first announced again after 4 s; the first ages out at 5 s.
  ui.frames(32, kFrameMs);
  for (int32_t i = 1; i < UI_NETJOIN_SESSIONS; ++i)
    announce(handle(i), ("S" + std::to_string(i)).c_str(), 10, sessionData(0, 3, 0, 100));
  ui.frames(9, kFrameMs);
  ASSERT_EQ(_gmrNetJoinCount(), UI_NETJOIN_SESSIONS - 1);
  EXPECT_EQ(_gmrNetJoinEntry(0)->session, handle(1));
  EXPECT_NE(gmrNetJoinUpdate(handle(16), &desc), nullptr);
  EXPECT_EQ(_gmrNetJoinEntry(UI_NETJOIN_SESSIONS - 1)->session, handle(16));
  EXPECT_EQ(gmrTableGetRowCount(sessions(d)), UI_NETJOIN_SESSIONS - 1) << "the ageing refreshed the table";
}

// The selection follows its session when an earlier one ages out, and is
// gone when its own does; the table follows.
TEST_F(Multi, JoinSelectionFollowsItsSessionThroughTheAgeing) {
  gmpDIALOG* d = push(gmrScrNetJoin);
  announce(handle(0), "Old", 10, sessionData(0, 3, 0, 100));
  ui.frames(16, kFrameMs);  // 2 s
  announce(handle(1), "Mid", 10, sessionData(0, 3, 0, 100));
  announce(handle(2), "New", 10, sessionData(0, 3, 0, 100));
  refresh(d);
  ASSERT_EQ(rowNames(d), (std::vector<std::string>{"Mid", "New", "Old"}));
  gmrTableSetSel(sessions(d), 1);
  const int32_t row = 1;
  gmpSend(d->self, GMP_NOTIFY, reinterpret_cast<vekPtrInt>(&row), sessions(d));
  ASSERT_EQ(_gmrNetJoinSelected(), 2);
  ui.frames(25, kFrameMs);  // "Old" past 5 s
  ASSERT_EQ(_gmrNetJoinCount(), 2);
  EXPECT_EQ(_gmrNetJoinSelected(), 1) << "the selection moved down with its session";
  EXPECT_EQ(_gmrNetJoinEntry(1)->session, handle(2));
  EXPECT_EQ(rowNames(d), (std::vector<std::string>{"Mid", "New"}));
  ui.frames(16, kFrameMs);  // all gone
  EXPECT_EQ(_gmrNetJoinCount(), 0);
  EXPECT_EQ(_gmrNetJoinSelected(), -1);
  EXPECT_TRUE(rowNames(d).empty());
  EXPECT_FALSE(focusable(d, UI_NETJOIN_ACTION)) << "nothing to join";
}

// Sessions that have started their race or whose latency passes their lag
// limit stay listed but are not shown; a name with '%' shows as it is; a
// session's data without an item keeps what came before it.
TEST_F(Multi, JoinTableShowsOnlyJoinableSessionsAndNamesAsTheyAre) {
  gmpDIALOG* d = push(gmrScrNetJoin);
  announce(handle(0), "Open %s%n%d", 30, sessionData(2, 5, 0, 100), 3);
  announce(handle(1), "Started", 30, sessionData(0, 3, 1, 100));
  announce(handle(2), "Slow", 300, sessionData(0, 3, 0, 200));
  announce(handle(3), "Edge", 200, sessionData(0, 3, 0, 200));
  refresh(d);
  EXPECT_EQ(_gmrNetJoinCount(), 4);
  EXPECT_EQ(rowNames(d), (std::vector<std::string>{"Edge", "Open %s%n%d"}));
  const int32_t open = gmrTableFindRow(sessions(d), handle(0));
  ASSERT_GE(open, 0);
  EXPECT_STREQ(gmrTableGetCellText(sessions(d), open, 2), "3/6");
  EXPECT_STREQ(gmrTableGetCellText(sessions(d), open, 3), "5");
  EXPECT_STREQ(gmrTableGetCellText(sessions(d), open, 4), "30");
  // Without TRID the update stops at it: the laps taken, the name not.
  const std::vector<uint8_t> noTrack = block({{'NLAP', 7}, {'WAIT', 0}, {'MLAG', 100}});
  const gmrSESSIONDESC fresh{"Fresh", 4, 6, 10, noTrack.data(), uint32_t(noTrack.size())};
  const gmrSESSIONINFO* e = gmrNetJoinUpdate(handle(4), &fresh);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->laps, 7);
  EXPECT_EQ(e->maxLag, 0);
  EXPECT_STREQ(e->name, "") << "a new entry without every item has no name";
  EXPECT_EQ(e->players, 0);
  // A value out of range refuses the whole block: the entry keeps its values.
  const std::vector<uint8_t> badTrack = sessionData(10, 3, 0, 100);
  const gmrSESSIONDESC bad{"Bad", 4, 6, 10, badTrack.data(), uint32_t(badTrack.size())};
  e = gmrNetJoinUpdate(handle(0), &bad);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->track, 2);
  EXPECT_STREQ(e->name, "Open %s%n%d");
}

// A message box closed over the sessions page restarts the search while
// sessions were listed (the list emptied), not while none were; the search
// button does too, with the server and port typed stored first.
TEST_F(Multi, JoinSearchRestartsAfterABoxAndFromItsButton) {
  gmpDIALOG* d = push(gmrScrNetJoin);
  ASSERT_EQ(net.finds, 1);
  ASSERT_EQ(gmrMessageBox(d, UI_TEXT_NETJOIN_FAILED, UI_TEXT_OK, 0, UI_NETJOIN_NOTICE_RESULT), 1);
  gmpPopDialog(gmpGetTopDialog(), 1, 1, 1);
  ui.frames(kOpen, kFrameMs);
  EXPECT_EQ(net.finds, 1) << "nothing was listed";
  announce(handle(0), "Far", 20, sessionData(0, 3, 0, 100));
  ASSERT_EQ(gmrMessageBox(d, UI_TEXT_NETJOIN_FAILED, UI_TEXT_OK, 0, UI_NETJOIN_NOTICE_RESULT), 1);
  gmpPopDialog(gmpGetTopDialog(), 1, 1, 1);
  ui.frames(kOpen, kFrameMs);
  EXPECT_EQ(net.finds, 2);
  EXPECT_EQ(_gmrNetJoinCount(), 0);
  gmrEditSetText(item(d, GM_CLASS_EDIT, UI_NETJOIN_SERVER), "10.0.0.7");
  gmrEditSetText(item(d, GM_CLASS_EDIT, UI_NETJOIN_PORT), "27240");
  press(d, UI_NETJOIN_SEARCH);
  EXPECT_EQ(net.finds, 3);
  EXPECT_EQ(settingText(UI_NET_SECTION, UI_NET_SERVER_NAME), "10.0.0.7");
  EXPECT_EQ(setting(UI_NET_SECTION, UI_NET_PORT), 27240);
  // A port above 65535 searches nothing and keeps the port before it.
  gmrEditSetText(item(d, GM_CLASS_EDIT, UI_NETJOIN_PORT), "65536");
  press(d, UI_NETJOIN_SEARCH);
  EXPECT_EQ(net.finds, 3);
  EXPECT_EQ(setting(UI_NET_SECTION, UI_NET_PORT), 27240);
}

// The sort button steps through the keys, each with its caption, the rows
// ordered by the key; the fifth press is back to the name.
TEST_F(Multi, JoinSortCyclesThroughItsKeys) {
  gmpDIALOG* d = push(gmrScrNetJoin);
  EXPECT_EQ(_gmrNetJoinSortMode(), UI_NETJOIN_SORT_NAME);
  // Name, players, laps, track, latency: each key orders them differently.
  announce(handle(0), "bravo", 40, sessionData(1, 7, 0, 100), 5);
  announce(handle(1), "Charlie", 10, sessionData(2, 3, 0, 100), 2);
  announce(handle(2), "alpha", 20, sessionData(0, 5, 0, 100), 3);
  refresh(d);
  const struct {
    int32_t mode;
    int32_t caption;
    std::vector<std::string> rows;
  } steps[] = {
      {UI_NETJOIN_SORT_PLAYERS, UI_TEXT_NETJOIN_SORT[1], {"Charlie", "alpha", "bravo"}},
      {UI_NETJOIN_SORT_LAPS, UI_TEXT_NETJOIN_SORT[2], {"Charlie", "alpha", "bravo"}},
      {UI_NETJOIN_SORT_TRACK, UI_TEXT_NETJOIN_SORT[3], {"alpha", "bravo", "Charlie"}},
      {UI_NETJOIN_SORT_LATENCY, UI_TEXT_NETJOIN_SORT[4], {"Charlie", "alpha", "bravo"}},
      {UI_NETJOIN_SORT_NAME, UI_TEXT_NETJOIN_SORT[0], {"alpha", "bravo", "Charlie"}},
  };
  EXPECT_EQ(rowNames(d), steps[4].rows) << "by name without case";
  for (const auto& s : steps) {
    SCOPED_TRACE(s.mode);
    press(d, UI_NETJOIN_SORT);
    ui.frames(kOpen, kFrameMs);
    EXPECT_EQ(_gmrNetJoinSortMode(), s.mode);
    EXPECT_EQ(gmrNetSessionSortCaption(s.mode), s.caption);
    EXPECT_EQ(rowNames(d), s.rows);
  }
  // The reverse bit turns every key's order round.
  gmrSESSIONINFO a{}, b{};
  std::strcpy(a.name, "a");
  std::strcpy(b.name, "B");
  a.latency = 5;
  b.latency = 9;
  EXPECT_LT(gmrNetSessionCompare(&a, &b, UI_NETJOIN_SORT_NAME), 0);
  EXPECT_GT(gmrNetSessionCompare(&a, &b, UI_NETJOIN_SORT_NAME | UI_NETJOIN_SORT_REVERSE), 0);
  EXPECT_GT(gmrNetSessionCompare(&a, &b, UI_NETJOIN_SORT_LATENCY | UI_NETJOIN_SORT_REVERSE), 0);
  EXPECT_EQ(gmrNetSessionNextSort(UI_NETJOIN_SORT_LATENCY | UI_NETJOIN_SORT_REVERSE),
            UI_NETJOIN_SORT_NAME | UI_NETJOIN_SORT_REVERSE);
}

// ---- join screen: joining ---------------------------------------------------------------

// Join: the connect asked with the notice shown; its button cancels the
// connect; a refused connect shows its box and empties the lobby's list; a
// failed connect (message 1002) closes the notice and shows its box.
TEST_F(Multi, JoinConnectsAndTellsItsOutcome) {
  gmpDIALOG* d = push(gmrScrNetJoin);
  EXPECT_EQ(gmGetGameMode(), GM_MODE_NET_CLIENT);
  announce(handle(0), "Far", 20, sessionData(0, 3, 0, 100));
  refresh(d);
  ui.frame(kFrameMs);
  EXPECT_TRUE(focusable(d, UI_NETJOIN_ACTION));
  press(d, UI_NETJOIN_ACTION);
  ASSERT_EQ(net.connects.size(), 1u);
  EXPECT_EQ(net.connects[0], handle(0));
  EXPECT_EQ(gmRaceNet_GetNumPlayers(), 1) << "the local player made for the lobby";
  ASSERT_TRUE(boxUp());
  // The notice's one button: the connect cancelled.
  gmpSend(d->self, GMR_MSGBOX_RESULT, &UI_NETJOIN_CANCEL_RESULT, nullptr);
  EXPECT_EQ(net.connectCancels, 1);
  gmpPopDialog(gmpGetTopDialog(), 1, 1, 1);
  ui.frames(kOpen, kFrameMs);
  // A refused connect: its box, the lobby's list emptied.
  announce(handle(0), "Far", 20, sessionData(0, 3, 0, 100));
  refresh(d);
  net.connectAnswer = 0;
  press(d, UI_NETJOIN_ACTION);
  EXPECT_TRUE(boxUp());
  EXPECT_EQ(gmRaceNet_GetNumPlayers(), 0);
  gmpPopDialog(gmpGetTopDialog(), 1, 1, 1);
  ui.frames(kOpen, kFrameMs);
  // A connect that fails later: the notice goes, the failure's box comes.
  announce(handle(0), "Far", 20, sessionData(0, 3, 0, 100));
  refresh(d);
  net.connectAnswer = 1;
  press(d, UI_NETJOIN_ACTION);
  ASSERT_TRUE(boxUp());
  gmpDIALOG* notice = gmpGetTopDialog();
  gmpSend(d->self, GMR_NET_CONNECTED, handle(0), nullptr);
  EXPECT_TRUE(boxUp());
  EXPECT_NE(gmpGetTopDialog(), notice);
  EXPECT_NE(topScreen(), gmrScrLobby);
}

// A chosen session that has become too slow (announced again while another
// page shows) is refused with its box before any connect; back cancels the
// search.
TEST_F(Multi, JoinRefusesASlowSessionAndBackCancelsTheSearch) {
  gmpDIALOG* d = push(gmrScrNetJoin);
  announce(handle(0), "Far", 30, sessionData(0, 3, 0, 100));
  refresh(d);
  ASSERT_EQ(_gmrNetJoinSelected(), 0);
  tab(d, UI_NETJOIN_TAB_PLAYER);
  announce(handle(0), "Far", 300, sessionData(0, 3, 0, 100));
  press(d, UI_NETJOIN_ACTION);
  EXPECT_TRUE(boxUp());
  EXPECT_TRUE(net.connects.empty());
  gmpPopDialog(gmpGetTopDialog(), 1, 1, 1);
  ui.frames(kOpen, kFrameMs);
  press(d, UI_NETJOIN_BACK);
  EXPECT_EQ(net.findCancels, 1);
  ui.frames(kOpen, kFrameMs);
  EXPECT_EQ(gmpGetTopDialog(), root);
}

// The server page shows the chosen session: its counts, laps, track, the
// latency through its format, each car's rule as an item (none, or the
// upgrade level + 1); without a choice the fields are empty.
TEST_F(Multi, JoinServerPageShowsTheChosenSession) {
  gmpDIALOG* d = push(gmrScrNetJoin);
  announce(handle(0), "Far", 42, sessionData(0, 5, 0, 100), 3);
  refresh(d);
  ui.frame(kFrameMs);
  ASSERT_TRUE(focusable(d, UI_NETJOIN_TAB_SERVER));
  tab(d, UI_NETJOIN_TAB_SERVER);
  ASSERT_EQ(gmrNetJoinCurrentPage(), UI_NETJOIN_TAB_SERVER);
  EXPECT_EQ(editText(d, UI_NETJOIN_SERVER_NAME), "Far");
  EXPECT_EQ(editText(d, UI_NETJOIN_PLAYERS), "3");
  EXPECT_EQ(editText(d, UI_NETJOIN_MAX_PLAYERS), "6");
  EXPECT_EQ(editText(d, UI_NETJOIN_LAPS), "5");
  EXPECT_EQ(editText(d, UI_NETJOIN_LAG), "42 ms");
  const int32_t items[UI_NETJOIN_CARS] = {4, 0, 2};  // level 3 + 1, not allowed, level 1 + 1
  for (int32_t i = 0; i < UI_NETJOIN_CARS; ++i)
    EXPECT_EQ(gmrEnumGetCurrent(item(d, GM_CLASS_ENUM, UI_NETJOIN_CAR1 + i)), items[i]) << i;
  // The session ages out while the page shows (the screen ages the list).
  ui.frames(48, kFrameMs);
  EXPECT_EQ(_gmrNetJoinCount(), 0);
  EXPECT_EQ(editText(d, UI_NETJOIN_SERVER_NAME), "");
  EXPECT_EQ(gmrEnumGetCount(item(d, GM_CLASS_ENUM, UI_NETJOIN_CAR1)), 0);
  EXPECT_FALSE(focusable(d, UI_NETJOIN_ACTION));
}

// ---- join screen over the network layer ------------------------------------------------

// The game's network layer 'GNET' on the network library's scripted peer,
// the lobby's callback installed: a host's answer to the search reaches the
// join screen as the lobby announces it (message 1000: the name, players,
// latency and data the library keeps), the join connects through the layer
// and the connect's result (message 1002) opens the lobby.
class MultiNet : public Multi {
 protected:
  void SetUp() override {
    Multi::SetUp();
    if (HasFatalFailure()) return;
    net.uninstall();
    resetPlay8Fakes();
    _netSystemSetPeerFactory(play8FakeFactory);
    ASSERT_TRUE(gmpCreateAddress(GM_ADR_NETWORK, 0, GMPA_SYSTEM, gmnNetProc, 0, 18));
    ASSERT_EQ(gmnIsEnabled(), 1);
    ASSERT_EQ(gmRaceNet_CreateDataBlocks(), 1);  // its callback on the layer now
  }
  void TearDown() override {
    while (gmpGetTopDialog() && gmpGetTopDialog() != ui.dialog()) gmpPopDialog(gmpGetTopDialog(), 1, 1, 0);
    gmRaceNet_FreeDataBlocks();
    if (gmpFindAddress(GM_ADR_NETWORK, 0)) gmpDestroyAddress(GM_ADR_NETWORK, 0);
    netSystemTerm();
    _netSystemSetPeerFactory(nullptr);
    resetPlay8Fakes();
    Multi::TearDown();
  }
  static Play8Fake& peer() { return *play8FakeOf(_netSystemPeer()); }
  // A host's answer to the search: a session of two players of six, track
  // 1, five laps, as the layer hands it to the lobby's callback.
  static void hostAnswers(const char* name) {
    p8AppDesc desc{};
    desc.maxPlayers = 6;
    desc.currentPlayers = 2;
    const std::u16string wide = play8Wide(name);
    ASSERT_EQ(peer().deliverHostFound(desc, &wide, sessionData(1, 5, 0, 100), 60), P8_OK);
    pump();
  }
  // One frame's pump of the layer, as the frame's class broadcast gives it.
  static void pump() { gmpSendTo(GM_ADR_NETWORK, 0, GMP_TIMER_CLASS, 0, nullptr); }
};

TEST_F(MultiNet, AFoundSessionIsJoinedAndTheLobbyOpens) {
  gmpDIALOG* d = push(gmrScrNetJoin);
  ASSERT_EQ(topScreen(), gmrScrNetJoin);
  ASSERT_TRUE(play8FakeOf(_netSystemPeer()));
  EXPECT_EQ(peer().enumHostsCount, 1) << "the page searched through the layer";
  hostAnswers("Far 100%");
  ASSERT_EQ(_gmrNetJoinCount(), 1);
  const gmrSESSIONINFO* e = _gmrNetJoinEntry(0);
  EXPECT_STREQ(e->name, "Far 100%");
  EXPECT_EQ(e->track, 1);
  EXPECT_EQ(e->laps, 5);
  EXPECT_EQ(e->maxPlayers, 6);
  EXPECT_EQ(e->latency, netSessionGetLatencyMS(e->session));
  EXPECT_EQ(rowNames(d), std::vector<std::string>{"Far 100%"});
  ui.frame(kFrameMs);
  press(d, UI_NETJOIN_ACTION);
  EXPECT_EQ(peer().connectCount, 1);
  ASSERT_TRUE(boxUp()) << "the connect's notice";
  ASSERT_EQ(peer().deliverConnect(P8_OK), P8_OK);
  pump();
  EXPECT_EQ(topScreen(), gmrScrLobby) << "the notice gone, the lobby pushed at once";
  gmpPopDialog(gmpGetTopDialog(), 1, 1, 0);
  EXPECT_EQ(gmpGetTopDialog(), d) << "the join screen stays under the lobby";
}

// Enter on the sessions' table joins the chosen session, as a player would
// expect of a list; the connect's notice comes. Meanwhile
// the game joins nothing else: another Enter, the join button or a double
// click ask for no second connect.
TEST_F(MultiNet, EnterOnTheTableJoinsItsSessionAndOnlyOnce) {
  gmpDIALOG* d = push(gmrScrNetJoin);
  hostAnswers("Far");
  ASSERT_EQ(_gmrNetJoinCount(), 1);
  ui.frame(kFrameMs);
  ASSERT_EQ(gmpDlgSetCurItem(d, sessions(d)), 1);
  ASSERT_EQ(gmrTableGetSel(sessions(d)), 0);
  ui.menuActions({GM_MENU_ACCEPT});
  EXPECT_EQ(peer().connectCount, 1);
  ASSERT_TRUE(boxUp()) << "the connect's notice";
  gmpDIALOG* notice = gmpGetTopDialog();
  // Whatever reaches the screen meanwhile joins nothing more.
  gmpDlgSetCurItem(d, sessions(d));
  const INPActionMap enter = UiHarness::menuMap({GM_MENU_ACCEPT});
  gmpSend(d->self, GM_MSG_MENU_ACTIONS, &enter, d->self);
  press(d, UI_NETJOIN_ACTION);
  EXPECT_EQ(peer().connectCount, 1);
  EXPECT_EQ(gmpGetTopDialog(), notice);
  ASSERT_EQ(peer().deliverConnect(P8_OK), P8_OK);
  pump();
  EXPECT_EQ(topScreen(), gmrScrLobby);
}

// Host through the layer: the session started with the lobby's block as its
// data and the player limit of the chosen level; the lobby after the fade.
TEST_F(MultiNet, ASessionIsHostedWithTheLobbysBlockAndTheLobbyOpens) {
  vekCfgSetInt(VEKCFG_APP, UI_NET_MULTI_SECTION, UI_NET_BPS_LEVEL, 1);
  gmpDIALOG* d = push(gmrScrNetCreate);
  ASSERT_EQ(topScreen(), gmrScrNetCreate);
  press(d, UI_NETCREATE_ACTION);
  ASSERT_EQ(peer().hostCount, 1);
  EXPECT_EQ(peer().desc.maxPlayers, 3u) << "level 1's most";
  gmRaceNet_SESSIONBLOCK read{};
  ASSERT_EQ(gmRaceNet_ReadSessionBlock(peer().descData.data(), uint32_t(peer().descData.size()), &read, nullptr),
            1);
  EXPECT_EQ(read.present, GM_RACENET_SESSION_ITEMS);
  EXPECT_EQ(read.bpsLevel, 1);
  ui.frames(kOpen, kFrameMs);
  EXPECT_EQ(topScreen(), gmrScrLobby);
}

}  // namespace
