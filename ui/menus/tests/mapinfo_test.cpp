// The map info page on the interface harness, run by a screen that hands it
// every message as a tabbed screen does: outside the network its track
// enum, the track's pictures, overview, description and closed note read
// back from the drawn quads, the choice stored; in a network game against
// the recording fake of the lobby's entries: the host's page shows and sets
// the session's track and announces three quick changes once, with the
// last track; a client cannot move the enum and follows the host's track
// without a word in the chat; the chat line posts with the local name and
// sends nothing when empty.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "core/framework/vekstr.h"
#include "core/messages/scripts/scrp.h"
#include "game/config/gm_config.h"
#include "game/gamedata.h"
#include "game/gm.h"
#include "game/gm_messages.h"
#include "game/level/gm_level.h"
#include "game/player/gm_player.h"
#include "game/start/gm_start.h"
#include "modeldb/pictures/pxa.h"
#include "testing/fontpage.h"
#include "testing/lobbyfake.h"
#include "testing/uiharness.h"
#include "tools/strtab_writer.h"
#include "ui/chat/ui_chat.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/frame/ui_frame.h"
#include "ui/menus/ui_mapinfo.h"
#include "ui/texts/ui_texts.h"

namespace {

using namespace drovak::testing;

constexpr const char* kReadPage = "mapinfo_font";
constexpr const char* kGlyphs = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:.>";
constexpr int32_t kFrameMs = 100;
// Track index 0 is open by the script; index 2 ("Track3") costs a score of
// 500. Track 2 lacks its last picture.
constexpr int32_t kOpenTrack = 0, kClosedTrack = 2;
const std::string kChampionship =
    "Section Keys \"Common\"\n  DefaultCash = 100\nEnd\n"
    "Section Keys \"Track1\"\n  AccessCash = 0\n  IsOpened = 1\nEnd\n"
    "Section Keys \"Track3\"\n  AccessCash = 500\nEnd\n";
// The pictures of a track: "<shot>_0" .. "<shot>_4".
constexpr int32_t kShots = 5;
// The overview's layout rectangle, pixels of 800 x 600.
constexpr int32_t kViewX = 400, kViewY = 300;

std::string shotName(int32_t track, int32_t n) {
  char name[GM_TRACK_NAME_MAX] = "";
  gmGetTrackShotName(track, n, name);
  return name;
}

// The textures the page may show: every picture of tracks 0, 2 and 4 but
// track 2's last.
std::vector<std::string> shotTextures() {
  std::vector<std::string> names;
  for (int32_t track : {0, 2, 4})
    for (int32_t n = -1; n < kShots; ++n)
      if (!(track == kClosedTrack && n == kShots - 1)) names.push_back(shotName(track, n));
  return names;
}

// A tabbed screen's share: every message to the page, then the dialog's own.
int32_t screenProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  const int32_t page = gmrPageMapInfo(message, sender, param, userData, self);
  if (message == GMP_INIT_DIALOG && !page) return 0;
  return gmpDefDialogProc(message, sender, param, userData, self);
}

class MapInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(), shotTextures()))
        << ui.failure();
    ASSERT_TRUE(ui.addClass(GM_CLASS_STATIC, "GMR_Static", gmrStaticProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_SHOTLIST, "GMR_ShotList", gmrShotListProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_ENUM, "GMR_Enum", gmrEnumProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_EDIT, "GMR_Edit", gmrEditProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_CHAT, "GMR_ChatConsole", gmrChatConsoleProc, UI_CONTROL_PRIORITY));
    // The chat history, as the game's start makes it.
    ASSERT_EQ(gmrChatConsoleProc(GMP_INIT_APP, nullptr, 0, 0, nullptr), 1);
    makeTable();
    ASSERT_TRUE(reading.make(kReadPage, kGlyphs));
    gmrMapInfoSetFonts(reading.font(), reading.font());
    ASSERT_TRUE(ui.usePlayerFolder()) << ui.failure();
    ASSERT_TRUE(ui.addScript(GM_SCRIPT_CHAMPIONSHIP, kChampionship)) << ui.failure();
    face = makeFontPage(16, 16, 8, 8, {});
    ASSERT_TRUE(face);
    gmPLAYER* p = gmPlayerCreate("ANNA", face);
    ASSERT_TRUE(p);
    gmPlayerSelect(p);
    lobby.players = {lobbyPlayer("ANNA", 3)};
    ASSERT_TRUE(lobby.install());
  }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& t : ui.framework.reports.all) std::cerr << "report: " << t << "\n";
    if (screen) gmpPopDialog(screen, 1, 1, 1);
    lobby.uninstall();
    gmrChatConsoleProc(GMP_TERM_APP, nullptr, 0, 0, nullptr);
    gmSetGameMode(GM_MODE_DIRECT);
    gmPlayerFreeAll();
    gmcTermScripts();
    gmrMapInfoSetFonts(nullptr, nullptr);
    if (face) pxaDestroyImage(face);
    reading.destroy();
    vekCurTable = nullptr;
    if (table) vekFreeTable(table);
    ui.stop();
  }

  void makeTable() {
    std::vector<StrTabEntry> e = {
        {uint32_t(UI_TEXT_MAPINFO_CLOSED), 0, "CLOSED"},
        {uint32_t(UI_TEXT_MAPINFO_CHAT_CAPTION), 0, ":"},
        {uint32_t(UI_TEXT_MAPINFO_ANNOUNCE), 0, "NEW TRACK %s"},
        {uint32_t(UI_TEXT_CHAT_REFUSED), 0, ">"},
    };
    for (int32_t t = 0; t < GM_TRACK_COUNT; ++t) {
      e.push_back({uint32_t(DROVAK_TEXT_TRACK_NAME + t), 0, "TRACK" + std::to_string(t)});
      e.push_back({uint32_t(DROVAK_TEXT_TRACK_TEXT2 + t), 0, "ABOUT" + std::to_string(t)});
    }
    const std::vector<uint8_t> bytes = StrTabWriter::build(0x20000, "English", 0x1234567, 0x89AB, e);
    table = _vekLoadTableMemory(bytes.data(), bytes.size());
    ASSERT_TRUE(table);
    vekCurTable = table;
    gmrCheckFormats(table);
  }

  // The layout: every control a strip at the top but the overview; the
  // picture list's arrows; the chat line's split. The list's gap on request.
  static void layoutKeys(bool withSpace) {
    for (const gmrCTRLDESC* c = gmrDescMapInfo; c->layout; ++c)
      setLayoutRect(UI_MAPINFO_SECTION, c->layout, {0, 0, 800, 20});
    setLayoutRect(UI_MAPINFO_SECTION, "shotTrackView", {kViewX, kViewY, 200, 150});
    setLayoutInt(UI_MAPINFO_SECTION, UI_KEY_SHOT_BOUND_L, 10);
    setLayoutInt(UI_MAPINFO_SECTION, UI_KEY_SHOT_BOUND_R, 790);
    setLayoutInt(UI_MAPINFO_SECTION, UI_KEY_SHOT_BOUND_UP, 30);
    setLayoutInt(UI_MAPINFO_SECTION, UI_KEY_SHOT_BOUND_DN, 90);
    if (withSpace) setLayoutInt(UI_MAPINFO_SECTION, UI_KEY_SHOT_SPACE, 8);
    setLayoutFloat(UI_MAPINFO_SECTION, "editChatSE", 0.3f);
  }

  // The page's screen pushed; its fade-in run out.
  bool openPage(int32_t mode) {
    layoutKeys(true);
    gmSetGameMode(mode);
    screen = gmpPushDialog(screenProc, 0, GM_PUSH_MENU);
    if (screen) ui.frames(10, kFrameMs);
    return screen != nullptr;
  }
  gmpADDRESS* item(uint32_t classId, int32_t id) { return screen ? gmpDlgFindItem(screen, classId, id) : nullptr; }
  gmpADDRESS* trackEnum() { return item(GM_CLASS_ENUM, UI_MAPINFO_TRACK_ENUM); }
  int32_t chosen() {
    gmpADDRESS* e = trackEnum();
    return gmrEnumGetValue(e, gmrEnumGetCurrent(e));
  }
  // The player's choice in the enum: the item, then the enum's notice.
  void choose(int32_t track) {
    gmpADDRESS* e = trackEnum();
    ASSERT_EQ(gmrEnumSetCurrentByValue(e, track, 0), 1);
    gmpSend(screen->self, GMP_NOTIFY, 0, e);
  }
  std::string staticText(int32_t id) {
    ui.takeDrawn();
    gmpSend(item(GM_CLASS_STATIC, id), GMR_DRAW, nullptr, nullptr);
    return reading.read(UiHarness::drawnQuads(ui.takeDrawn()));
  }
  // The names of the textures a shot list draws.
  std::vector<std::string> drawnShots(int32_t id) {
    ui.takeDrawn();
    gmpSend(item(GM_CLASS_SHOTLIST, id), GMR_DRAW, nullptr, nullptr);
    std::vector<std::string> names;
    for (const DrawnQuad& q : UiHarness::drawnQuads(ui.takeDrawn())) names.push_back(q.name);
    return names;
  }
  static std::vector<std::string> history() {
    std::vector<std::string> lines;
    for (int32_t n = 0; n < gmrChatHistoryCount(); ++n) lines.emplace_back(gmrChatHistoryGet(n)->text);
    return lines;
  }

  UiHarness ui;
  ReadingFont reading;
  LobbyFake lobby;
  vekSTRTABLE* table = nullptr;
  pxaPICTURE* face = nullptr;
  gmpDIALOG* screen = nullptr;
};

// Outside the network: the enum offers the ten tracks and shows the current
// one; the track's five pictures and their chooser, its overview moved up
// and left of its layout place, its description, no closed note. Choosing
// the closed track 2 makes it current, shows its four pictures that exist,
// its overview and the closed note; the page's end keeps the choice and
// leaves none of its controls.
TEST_F(MapInfo, LocalTrackChoice) {
  gmSetCurTrack(kOpenTrack);
  ASSERT_TRUE(openPage(GM_MODE_SINGLE));
  ASSERT_EQ(gmrEnumGetCount(trackEnum()), GM_TRACK_COUNT);
  for (int32_t t = 0; t < GM_TRACK_COUNT; ++t) EXPECT_EQ(gmrEnumGetValue(trackEnum(), t), t);
  EXPECT_EQ(chosen(), kOpenTrack);
  EXPECT_FALSE(item(GM_CLASS_CHAT, UI_MAPINFO_CHAT));
  EXPECT_FALSE(item(GM_CLASS_EDIT, UI_MAPINFO_CHAT_EDIT));
  EXPECT_EQ(gmrShotListCount(item(GM_CLASS_SHOTLIST, UI_MAPINFO_SHOTS)), kShots);
  EXPECT_EQ(gmrEnumGetCount(item(GM_CLASS_ENUM, UI_MAPINFO_SHOT_ENUM)), kShots);
  EXPECT_EQ(drawnShots(UI_MAPINFO_VIEW), std::vector<std::string>{shotName(kOpenTrack, -1)});
  gmpRECT view{};
  gmpGetRect(item(GM_CLASS_SHOTLIST, UI_MAPINFO_VIEW), &view);
  EXPECT_NEAR(view.x0, kViewX / 800.0f - 0.125f, 1e-5f);
  EXPECT_NEAR(view.y0, kViewY / 600.0f - 1.0f / 6.0f, 1e-5f);
  EXPECT_EQ(staticText(UI_MAPINFO_INFO), "ABOUT0");
  EXPECT_EQ(staticText(UI_MAPINFO_CLOSED), "");

  choose(kClosedTrack);
  ui.frames(10, kFrameMs);
  EXPECT_EQ(gmGetCurTrack(), kClosedTrack);
  EXPECT_EQ(gmrShotListCount(item(GM_CLASS_SHOTLIST, UI_MAPINFO_SHOTS)), kShots - 1);
  EXPECT_EQ(gmrEnumGetCount(item(GM_CLASS_ENUM, UI_MAPINFO_SHOT_ENUM)), kShots - 1);
  EXPECT_EQ(drawnShots(UI_MAPINFO_VIEW), std::vector<std::string>{shotName(kClosedTrack, -1)});
  EXPECT_EQ(staticText(UI_MAPINFO_INFO), "ABOUT2");
  EXPECT_EQ(staticText(UI_MAPINFO_CLOSED), "CLOSED");
  EXPECT_TRUE(lobby.mapCodeSets.empty());

  gmSetCurTrack(kOpenTrack);
  gmpPopDialog(screen, 1, 1, 1);
  screen = nullptr;
  EXPECT_EQ(gmGetCurTrack(), kClosedTrack);
  for (const gmrCTRLDESC* c = gmrDescMapInfo; c->layout; ++c)
    EXPECT_FALSE(gmpFindAddress(c->classId, c->id)) << c->id;
}

// A layout without one of the page's keys: the page refuses to open and
// leaves no control behind.
TEST_F(MapInfo, MissingLayoutKeyRefuses) {
  layoutKeys(false);
  gmSetGameMode(GM_MODE_SINGLE);
  EXPECT_FALSE(gmpPushDialog(screenProc, 0, GM_PUSH_MENU));
  for (const gmrCTRLDESC* c = gmrDescMapInfo; c->layout; ++c)
    EXPECT_FALSE(gmpFindAddress(c->classId, c->id)) << c->id;
}

// The host: the page shows the session's track and keeps it the session's;
// three changes within 2 s set the session's track each time and give one
// announcement, with the last track, 2 s after it.
TEST_F(MapInfo, HostAnnouncesOnceWithTheLastTrack) {
  lobby.mapCode = 4;
  ASSERT_TRUE(openPage(GM_MODE_NET_SERVER));
  EXPECT_EQ(chosen(), 4);
  EXPECT_FALSE(item(GM_CLASS_SHOTLIST, UI_MAPINFO_SHOTS));
  EXPECT_TRUE(item(GM_CLASS_CHAT, UI_MAPINFO_CHAT));
  EXPECT_TRUE(trackEnum()->flags & GMPA_TABSTOP);
  EXPECT_EQ(drawnShots(UI_MAPINFO_VIEW), std::vector<std::string>{shotName(4, -1)});
  EXPECT_EQ(lobby.mapCodeSets, std::vector<int32_t>{4});
  const size_t before = history().size();

  for (int32_t track : {5, 6, 7}) {
    choose(track);
    ui.frames(5, kFrameMs);  // half a second between the changes
  }
  EXPECT_EQ(lobby.mapCodeSets, (std::vector<int32_t>{4, 5, 6, 7}));
  EXPECT_EQ(history().size(), before);
  EXPECT_EQ(gmrMapInfoAnnouncePending(), 1);
  ui.frames(16, kFrameMs);  // 2 s after the last change, and some
  ASSERT_EQ(history().size(), before + 1);
  EXPECT_EQ(history().back(), "NEW TRACK TRACK7");
  EXPECT_EQ(gmrMapInfoAnnouncePending(), 0);
  ui.frames(30, kFrameMs);
  EXPECT_EQ(history().size(), before + 1);
}

// The host's page closed with an announcement waiting: it goes out at once,
// and the session keeps the enum's track.
TEST_F(MapInfo, HostClosingSendsTheWaitingAnnouncement) {
  lobby.mapCode = 1;
  ASSERT_TRUE(openPage(GM_MODE_NET_SERVER));
  const size_t before = history().size();
  choose(3);
  gmpPopDialog(screen, 1, 1, 1);
  screen = nullptr;
  ASSERT_EQ(history().size(), before + 1);
  EXPECT_EQ(history().back(), "NEW TRACK TRACK3");
  EXPECT_EQ(lobby.mapCode, 3);
}

// A client: the enum does not take the focus; each change of the session's
// data brings the host's track; the client sets nothing and says nothing.
TEST_F(MapInfo, ClientFollowsTheHost) {
  lobby.mapCode = 2;
  ASSERT_TRUE(openPage(GM_MODE_NET_CLIENT));
  EXPECT_EQ(chosen(), 2);
  EXPECT_FALSE(trackEnum()->flags & GMPA_TABSTOP);
  const size_t before = history().size();
  lobby.mapCode = 4;
  gmpSend(screen->self, GMR_NET_SESSION_DATA, nullptr, nullptr);
  EXPECT_EQ(chosen(), 4);
  EXPECT_EQ(drawnShots(UI_MAPINFO_VIEW), std::vector<std::string>{shotName(4, -1)});
  EXPECT_EQ(staticText(UI_MAPINFO_INFO), "ABOUT4");
  ui.frames(30, kFrameMs);
  EXPECT_TRUE(lobby.mapCodeSets.empty());
  EXPECT_EQ(history().size(), before);
}

// The chat line: Enter on an empty line sends nothing; a text goes out as
// "name>text" with the name in the player's colour and the line is
// cleared; without a lobby name the text goes alone.
TEST_F(MapInfo, ChatLine) {
  ASSERT_TRUE(openPage(GM_MODE_NET_SERVER));
  gmpADDRESS* edit = item(GM_CLASS_EDIT, UI_MAPINFO_CHAT_EDIT);
  ASSERT_TRUE(edit);
  const size_t before = history().size();
  gmpSend(screen->self, GMP_NOTIFY, 0, edit);
  EXPECT_EQ(history().size(), before);

  gmrEditSetText(edit, "HI");
  gmpSend(screen->self, GMP_NOTIFY, 0, edit);
  ASSERT_EQ(history().size(), before + 1);
  const gmrCHATENTRY* line = gmrChatHistoryGet(gmrChatHistoryCount() - 1);
  EXPECT_STREQ(line->text, "ANNA>HI");
  EXPECT_EQ(line->prefixLength, 5);
  EXPECT_EQ(line->prefixColour & 0xFFFFFF, gmPlayerGetColor(3) & 0xFFFFFF);
  char text[8] = "x";
  EXPECT_STREQ(gmrEditGetText(edit, text, sizeof text), "");

  lobby.players = {lobbyPlayer("", 0)};
  gmrEditSetText(edit, "OK");
  gmpSend(screen->self, GMP_NOTIFY, 0, edit);
  ASSERT_EQ(history().size(), before + 2);
  EXPECT_EQ(history().back(), "OK");
}

}  // namespace
