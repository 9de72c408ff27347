// The championship screen on the interface harness: the real screen pushed in
// the menu frame over championship data and a profile built here, its
// standings table and track lines read back glyph by glyph from a font page
// made here, its buttons pressed as they notify the screen, and the message
// boxes it opens read back the same way.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "core/framework/vekstr.h"
#include "core/messages/scripts/scrp.h"
#include "engine/font/font.h"
#include "game/config/gm_config.h"
#include "game/gamedata.h"
#include "game/gm.h"
#include "game/gm_messages.h"
#include "game/level/gm_level.h"
#include "game/player/gm_player.h"
#include "game/start/gm_start.h"
#include "modeldb/pictures/pxa.h"
#include "testing/fontpage.h"
#include "testing/uiharness.h"
#include "tools/strtab_writer.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/draw/ui_draw.h"
#include "ui/frame/ui_frame.h"
#include "ui/menus/ui_championship.h"
#include "ui/menus/ui_menus.h"
#include "ui/menus/ui_raceentry.h"
#include "ui/menus/ui_stats.h"
#include "ui/texts/ui_texts.h"

namespace {

using namespace drovak::testing;

constexpr int32_t kFrameMs = 125;
constexpr const char* kReadPage = "champ_font";
constexpr const char* kGlyphs = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789$/";

// Track t opens at a score of 100 t, costs 10 (t + 1) and pays 30, 20 and
// 10 times (t + 1) for the first three places. The first and third cars
// are the profile's from the start.
constexpr int32_t kDefaultCash = 500;
std::string championship() {
  std::string s = "Section Keys \"Common\"\n  DefaultCash = " + std::to_string(kDefaultCash) + "\nEnd\n";
  for (int32_t t = 0; t < GM_TRACK_COUNT; ++t) {
    const int32_t n = t + 1;
    s += "Section Keys \"Track" + std::to_string(n) + "\"\n  AccessCash = " + std::to_string(100 * t) +
         "\n  RaceTariff = " + std::to_string(10 * n) + "\n  Place1 = " + std::to_string(30 * n) +
         "\n  Place2 = " + std::to_string(20 * n) + "\n  Place3 = " + std::to_string(10 * n) + "\nEnd\n";
  }
  s += "Section Keys \"Car1\"\n  IsEnabled = 1\nEnd\nSection Keys \"Car2\"\n  IsEnabled = 0\nEnd\n"
       "Section Keys \"Car3\"\n  IsEnabled = 1\nEnd\n";
  return s;
}

int32_t headerProc(uint32_t, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*) { return 1; }

std::vector<std::string> textures() {
  std::vector<std::string> t = {UI_BUTTON_FACE,  UI_BUTTON_RADIO_FACE, UI_BUTTON_RACE_FACE, UI_BUTTON_BACK_FACE,
                                UI_BUTTON_FLARE, UI_TEX_PANEL,         UI_SCROLL_SKIN};
  for (int i = 1; i <= UI_BUTTON_BARS; ++i) t.push_back("ButtonPodl_right_" + std::to_string(i));
  return t;
}

class Champ : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(), textures()))
        << ui.failure();
    ASSERT_TRUE(ui.addClass(GM_CLASS_BUTTON, "GMR_Button", gmrButtonProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_HEADER, "GMR_Header", headerProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_STATIC, "GMR_Static", gmrStaticProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_TABLE, "GMR_Table", gmrTableProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_SCROLLBAR, "GMR_VSrollBar", gmrVSrollBarProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_SHOTLIST, "GMR_ShotList", gmrShotListProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_ENUM, "GMR_Enum", gmrEnumProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_MSGBOX_BUTTON, "GMR_MsgBoxButton", gmrMsgBoxButtonProc, UI_CONTROL_PRIORITY));
    for (const char* name : uiButtonSplineNames) ASSERT_TRUE(ui.writeCurve(name, {{0.0f, 0.0f}, {1.0f, 1.0f}}));
    ASSERT_TRUE(ui.loadCurves());
    ui.setClockMs(0);
    makeTable();
    ASSERT_TRUE(reading.make(kReadPage, kGlyphs));
    gmrChampSetFonts(reading.font(), reading.font());
    gmrStatSetFonts(reading.font(), reading.font());
    ASSERT_TRUE(ui.usePlayerFolder()) << ui.failure();
    ASSERT_TRUE(ui.addScript(GM_SCRIPT_CHAMPIONSHIP, championship())) << ui.failure();
    face = makeFontPage(16, 16, 8, 8, {});
    ASSERT_TRUE(face);
    modeBefore = gmGetGameMode();
    // The layout: the statics strips at the top, the table below with room
    // for its header and ten rows.
    for (const gmrCTRLDESC* c = gmrDescChamp; c->layout; ++c)
      setLayoutRect(UI_CHAMP_SECTION, c->layout, {0, 0, 800, 20});
    setLayoutRect(UI_CHAMP_SECTION, "tableMain", {0, 40, 600, 540});
    setLayoutFloat(UI_CHAMP_SECTION, UI_KEY_TABLE_MAIN_HEAD_HEIGHT, 0.12f);
    setLayoutFloat(UI_CHAMP_SECTION, UI_KEY_TABLE_MAIN_ITEM_HEIGHT, 0.08f);
    const float widths[] = {0.2f, 0.2f, 0.16f, 0.16f};
    for (int32_t i = 0; i < 4; ++i)
      setLayoutFloat(UI_CHAMP_SECTION, "tableMainColWidht" + std::to_string(i), widths[i]);

    // A profile at a score of 350: tracks 0..3 open. First place on track 0,
    // fourth on track 2, a stored place outside 0..5 on track 3, no race on 1.
    profile = gmPlayerCreate("ANNA", face);
    ASSERT_TRUE(profile);
    profile->score = 350;
    profile->cash = 200;
    place(0, 0, 1);
    place(2, 3, 2);
    place(3, 9, 1);
    gmPlayerSelect(profile);
    gmSetCurTrack(2);
    gmSetCurCar(0);
  }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& t : ui.framework.reports.all) std::cerr << "report: " << t << "\n";
    while (gmpGetTopDialog() && gmpGetTopDialog() != ui.dialog()) gmpPopDialog(gmpGetTopDialog(), 1, 1, 0);
    gmPlayerSetChampionshipRunning(0);
    gmPlayerSelect(nullptr);
    gmPlayerFreeAll();
    gmcTermScripts();
    gmSetGameMode(modeBefore);
    gmrChampSetFonts(nullptr, nullptr);
    gmrStatSetFonts(nullptr, nullptr);
    if (face) pxaDestroyImage(face);
    reading.destroy();
    vekCurTable = nullptr;
    if (table) vekFreeTable(table);
    ui.stop();
  }

  void makeTable() {
    std::vector<StrTabEntry> e;
    const auto add = [&e](int32_t id, const char* s) { e.push_back({uint32_t(id), 0, s}); };
    static const char* kNames[GM_TRACK_COUNT] = {"TA", "TB", "TC", "TD", "TE", "TF", "TG", "TH", "TI", "TJ"};
    for (int32_t t = 0; t < GM_TRACK_COUNT; ++t) {
      add(DROVAK_TEXT_TRACK_NAME + t, kNames[t]);
      add(DROVAK_TEXT_TRACK_MAP + t, "NOMAP");
    }
    const char* heads[UI_CHAMP_COLUMNS] = {"TRACK", "OPEN", "FEE", "PLACE", "PRIZES"};
    for (int32_t c = 0; c < UI_CHAMP_COLUMNS; ++c) add(UI_TEXT_CHAMP_HEAD[c], heads[c]);
    const char* places[UI_CHAMP_PLACES] = {"FIRST", "SECOND", "THIRD", "FOURTH", "FIFTH", "SIXTH"};
    for (int32_t p = 0; p < UI_CHAMP_PLACES; ++p) add(UI_TEXT_CHAMP_PLACE[p], places[p]);
    add(UI_TEXT_CHAMP_CLOSED, "CLOSED");
    add(UI_TEXT_CHAMP_NO_PLACE, "NONE");
    add(UI_TEXT_CHAMP_PRICES, "AT %d FEE %s");
    add(UI_TEXT_CHAMP_PRIZES, "WIN %s %s %s");
    add(UI_TEXT_CHAMP_BEST_PLACE, "BEST %s");
    add(UI_TEXT_CHAMP_INFO_NO_PLACE, "NOTPLACED");
    add(UI_TEXT_CHAMP_INFO_CLOSED, "SCORELOW");
    add(UI_TEXT_CHAMP_INFO_LAST_CLOSED, "WINALLFIRST");
    add(UI_TEXT_OK, "OK");
    add(UI_TEXT_RACE_REFUSED, "REFUSED");
    add(UI_TEXT_PROFILE_NOT_SAVED, "NOTSAVED");
    add(UI_TEXT_CHAMP_PRACTICE_REFUSED, "NOPRACTICE");
    add(UI_TEXT_NO_CASH_FOR_FEE, "NOCASH");
    add(UI_TEXT_CHAMP_RESET_QUESTION, "RESETQ");
    add(UI_TEXT_CHAMP_LOCKED, "LOCKED");
    add(UI_TEXT_CHAMP_LOCKED_LAST, "LOCKEDLAST");
    add(UI_TEXT_MSGBOX_YES, "YES");
    add(UI_TEXT_MSGBOX_NO, "NO");
    const std::vector<uint8_t> bytes = StrTabWriter::build(0x20000, "English", 0x1234567, 0x89AB, e);
    table = _vekLoadTableMemory(bytes.data(), bytes.size());
    ASSERT_TRUE(table);
    vekCurTable = table;
  }

  void place(int32_t track, int32_t best, int32_t races) {
    profile->tracks[track].bestPlace = best;
    profile->tracks[track].raceCount = races;
  }

  // The screen pushed in the menu frame and its fade-in run out.
  gmpDIALOG* open() {
    gmpDIALOG* d = ui.pushScreen(gmrMenuFrameProc, gmrScrChampionship);
    EXPECT_TRUE(d);
    ui.frames(5, kFrameMs);
    return d;
  }
  // A press as the button tells its screen; the delayed command run out.
  void press(gmpDIALOG* d, int32_t id) {
    gmpADDRESS* b = gmpDlgFindItem(d, GM_CLASS_BUTTON, id);
    ASSERT_TRUE(b) << id;
    gmpSend(d->self, GMP_NOTIFY, 0, b);
    ui.frames(5, kFrameMs);
  }
  gmpADDRESS* item(gmpDIALOG* d, uint32_t classId, int32_t id) { return gmpDlgFindItem(d, classId, id); }
  bool focusable(gmpDIALOG* d, int32_t id) {
    gmpADDRESS* a = item(d, GM_CLASS_BUTTON, id);
    return a && (a->flags & GMPA_TABSTOP);
  }

  std::string drawn(gmpADDRESS* a) {
    ui.takeDrawn();
    gmpSend(a, GMR_DRAW, nullptr, nullptr);
    return reading.read(UiHarness::drawnQuads(ui.takeDrawn()));
  }
  std::string tableText(gmpDIALOG* d) { return drawn(item(d, GM_CLASS_TABLE, UI_CHAMP_TABLE)); }
  std::string infoText(gmpDIALOG* d) {
    return drawn(item(d, GM_CLASS_STATIC, UI_CHAMP_TRACK_NAME)) + "|" +
           drawn(item(d, GM_CLASS_STATIC, UI_CHAMP_TRACK_INFO));
  }
  // The open message box's text as it draws, written with the reading font;
  // "" when the top dialog is no message box.
  std::string boxText() {
    gmpDIALOG* box = gmpGetTopDialog();
    if (!box || box->self->proc != gmrMsgBoxProc) return "";
    gmpADDRESS* text = item(box, GM_CLASS_STATIC, UI_MSGBOX_TEXT);
    gmrStaticSetStyle(text, reading.font(), FONT_PROPORTIONAL, 0xFFFFFF, 0);
    ui.frames(6, kFrameMs);
    return drawn(text);
  }
  // The box's first button accepted; its closing run on drawn frames.
  void acceptBox() {
    gmpDIALOG* box = gmpGetTopDialog();
    ASSERT_EQ(box->self->proc, gmrMsgBoxProc);
    gmpDlgSetCurItem(box, item(box, GM_CLASS_MSGBOX_BUTTON, UI_MSGBOX_FIRST));
    ui.menuActions({GM_MENU_ACCEPT});
    for (int i = 0; i < 4; ++i) {
      ui.frame(kFrameMs);
      ui.drawScreen();
    }
    ASSERT_NE(gmpGetTopDialog(), box);
    ui.frames(5, kFrameMs);
  }
  // The screen procedure of a frame dialog, null for another dialog.
  static gmpPROC screenOf(gmpDIALOG* d) {
    const gmrFRAME* f = gmrFrameOf(d);
    return f ? f->screen : nullptr;
  }

  UiHarness ui;
  ReadingFont reading;
  vekSTRTABLE* table = nullptr;
  pxaPICTURE* face = nullptr;
  gmPLAYER* profile = nullptr;
  int32_t modeBefore = 0;
};

// The ten rows: name, opening score, fee as money, place (first, none for
// no race, the fourth place, none for a place outside 0..5, closed from
// track 4 on) and the prizes; the current track's row selected and its
// lines shown: opening score and fee, prizes as money, the best place.
TEST_F(Champ, StandingsRowsReadBack) {
  gmpDIALOG* d = open();
  ASSERT_TRUE(d);
  EXPECT_EQ(gmrChampCurrentPage(), UI_CHAMP_TAB_STANDINGS);
  EXPECT_EQ(gmGetGameMode(), GM_MODE_CHAMP);
  EXPECT_EQ(gmPlayerGetChampionshipRunning(), 1);
  std::string rows = "TRACKOPENFEEPLACEPRIZES";
  const char* places[GM_TRACK_COUNT] = {"FIRST",  "NONE",   "FOURTH", "NONE",   "CLOSED",
                                        "CLOSED", "CLOSED", "CLOSED", "CLOSED", "CLOSED"};
  for (int32_t t = 0; t < GM_TRACK_COUNT; ++t) {
    const int32_t n = t + 1;
    rows += std::string("T") + char('A' + t) + std::to_string(100 * t) + "$" + std::to_string(10 * n) + places[t] +
            std::to_string(30 * n) + "/" + std::to_string(20 * n) + "/" + std::to_string(10 * n);
  }
  EXPECT_EQ(tableText(d), rows);
  gmpADDRESS* tbl = item(d, GM_CLASS_TABLE, UI_CHAMP_TABLE);
  EXPECT_EQ(gmrTableGetSel(tbl), 2);
  EXPECT_EQ(infoText(d), "TC|AT200FEE$30WIN$90$60$30BESTFOURTH");
  EXPECT_TRUE(focusable(d, UI_CHAMP_PRACTICE));
  EXPECT_TRUE(item(d, GM_CLASS_BUTTON, UI_CHAMP_RESET));

  // A row chosen makes its track current: track 1 has no race, track 5 is closed.
  int32_t row = 1;
  gmpSend(d->self, GMP_NOTIFY, reinterpret_cast<vekPtrInt>(&row), tbl);
  EXPECT_EQ(gmGetCurTrack(), 1);
  EXPECT_EQ(infoText(d), "TB|AT100FEE$20WIN$60$40$20NOTPLACED");
  row = 5;
  gmpSend(d->self, GMP_NOTIFY, reinterpret_cast<vekPtrInt>(&row), tbl);
  EXPECT_EQ(infoText(d), "TF|AT500FEE$60WIN$180$120$60SCORELOW");
  EXPECT_FALSE(focusable(d, UI_CHAMP_PRACTICE));

  // Back: the screen goes and the championship is no longer open.
  press(d, UI_CHAMP_BACK);
  EXPECT_EQ(gmpGetTopDialog(), ui.dialog());
  EXPECT_EQ(gmPlayerGetChampionshipRunning(), 0);
  EXPECT_EQ(profile->lastTrack, 5);
}

// The screen starts on a closed current track: the last of the tracks open
// one after another from track 0 becomes current.
TEST_F(Champ, ClosedCurrentTrackMovesToTheLastOpen) {
  gmSetCurTrack(7);
  gmpDIALOG* d = open();
  ASSERT_TRUE(d);
  EXPECT_EQ(gmGetCurTrack(), 3);
  EXPECT_EQ(gmrTableGetSel(item(d, GM_CLASS_TABLE, UI_CHAMP_TABLE)), 3);
  EXPECT_EQ(gmrChampStartTrack(profile, 7), 3);
  EXPECT_EQ(gmrChampStartTrack(profile, 1), 1);
  gmPLAYER beginner{};  // score 0: track 0 alone opens
  EXPECT_EQ(gmrChampStartTrack(&beginner, 7), 0);
  EXPECT_EQ(gmrChampStartTrack(&beginner, 0), 0);
}

// Race: an open track with the fee covered pushes the race entry screen
// over this one (the overlay frame); a double click on the row does the
// same. Too little money and closed tracks answer with their message box
// and push nothing.
TEST_F(Champ, RaceButtonRoads) {
  gmpDIALOG* d = open();
  ASSERT_TRUE(d);
  press(d, UI_CHAMP_ACTION);
  gmpDIALOG* top = gmpGetTopDialog();
  ASSERT_NE(top, d);
  EXPECT_EQ(top->self->proc, gmrInRaceFrameProc);
  EXPECT_EQ(screenOf(top), gmrScrRaceEntry);
  EXPECT_EQ(gmGetGameMode(), GM_MODE_CHAMP);
  EXPECT_EQ(profile->cash, 200);  // the entry screen takes the fee, not this one
  gmpPopDialog(top, 1, 1, 1);
  ui.frames(5, kFrameMs);

  gmpSend(d->self, GM_MSG_DOUBLE_CLICK, 0, item(d, GM_CLASS_TABLE, UI_CHAMP_TABLE));
  top = gmpGetTopDialog();
  EXPECT_EQ(screenOf(top), gmrScrRaceEntry);
  gmpPopDialog(top, 1, 1, 1);
  ui.frames(5, kFrameMs);

  struct Case {
    const char* what;
    int32_t track, cash, score;
    bool allFirst;
    const char* box;
  };
  const Case cases[] = {
      {"fee 30 over cash 29", 2, 29, 350, false, "NOCASH"},
      {"score below the opening score", 5, 200, 350, false, "LOCKED"},
      {"last track, score there, first places missing", 9, 200, 900, false, "LOCKEDLAST"},
      {"last track, first places there, score missing", 9, 200, 800, true, "LOCKED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    profile->cash = c.cash;
    profile->score = c.score;
    for (int32_t t = 0; t < GM_TRACK_COUNT - 1; ++t) profile->tracks[t].bestPlace = c.allFirst ? 0 : 1;
    gmSetCurTrack(c.track);
    press(d, UI_CHAMP_ACTION);
    EXPECT_EQ(boxText(), c.box);
    acceptBox();
    EXPECT_EQ(gmpGetTopDialog(), d);
    EXPECT_EQ(profile->cash, c.cash);
  }
  // Every first place and the score: the last track is raced.
  for (int32_t t = 0; t < GM_TRACK_COUNT - 1; ++t) profile->tracks[t].bestPlace = 0;
  profile->score = 900;
  profile->cash = 100;
  gmSetCurTrack(9);
  gmrChampShowTrack(d);
  EXPECT_EQ(infoText(d), "TJ|AT900FEE$100WIN$300$200$100NOTPLACED");
  press(d, UI_CHAMP_ACTION);
  EXPECT_EQ(screenOf(gmpGetTopDialog()), gmrScrRaceEntry);
}

// The last track closed explains what is missing: its line and its place.
TEST_F(Champ, LastTrackTellsWhichConditionIsMissing) {
  gmpDIALOG* d = open();
  ASSERT_TRUE(d);
  profile->score = 900;
  gmSetCurTrack(9);
  gmrChampShowTrack(d);
  EXPECT_EQ(infoText(d), "TJ|AT900FEE$100WIN$300$200$100WINALLFIRST");
  EXPECT_EQ(gmrChampPlaceText(profile, 9), UI_TEXT_CHAMP_CLOSED);
  for (int32_t t = 0; t < GM_TRACK_COUNT - 1; ++t) profile->tracks[t].bestPlace = 0;
  profile->score = 899;
  gmrChampShowTrack(d);
  EXPECT_EQ(infoText(d), "TJ|AT900FEE$100WIN$300$200$100SCORELOW");
  profile->score = 900;
  profile->tracks[9].bestPlace = 0;
  profile->tracks[9].raceCount = 1;
  gmrChampShowTrack(d);
  EXPECT_EQ(infoText(d), "TJ|AT900FEE$100WIN$300$200$100BESTFIRST");
  EXPECT_EQ(gmrChampPlaceText(profile, 9), UI_TEXT_CHAMP_PLACE[0]);
}

// The tabs switch pages through the page fade: statistics, then standings
// again; the reset button lives with the standings page. The car set-up
// button pushes its screen in the menu frame.
TEST_F(Champ, TabsAndCarSetUp) {
  gmpDIALOG* d = open();
  ASSERT_TRUE(d);
  press(d, UI_CHAMP_TAB_STATISTICS);
  EXPECT_EQ(gmrChampCurrentPage(), UI_CHAMP_TAB_STATISTICS);
  EXPECT_FALSE(item(d, GM_CLASS_TABLE, UI_CHAMP_TABLE));
  EXPECT_FALSE(item(d, GM_CLASS_BUTTON, UI_CHAMP_RESET));
  gmpADDRESS* kinds = item(d, GM_CLASS_ENUM, UI_STAT_KIND);
  ASSERT_TRUE(kinds);
  EXPECT_EQ(gmrEnumGetValue(kinds, 0), UI_STAT_MONEY);  // the championship's money kind
  press(d, UI_CHAMP_TAB_STANDINGS);
  EXPECT_EQ(gmrChampCurrentPage(), UI_CHAMP_TAB_STANDINGS);
  EXPECT_TRUE(item(d, GM_CLASS_TABLE, UI_CHAMP_TABLE));
  EXPECT_TRUE(item(d, GM_CLASS_BUTTON, UI_CHAMP_RESET));
  EXPECT_FALSE(item(d, GM_CLASS_ENUM, UI_STAT_KIND));

  press(d, UI_CHAMP_SETUP);
  gmpDIALOG* top = gmpGetTopDialog();
  ASSERT_NE(top, d);
  EXPECT_EQ(top->self->proc, gmrMenuFrameProc);
  EXPECT_EQ(screenOf(top), gmrScrSetupCar);
}

// Practice with a car the profile does not own: refused with its box, and
// the standings page, ended for the check, is built again.
TEST_F(Champ, RefusedPracticeRebuildsThePage) {
  gmSetCurCar(1);
  gmpDIALOG* d = open();
  ASSERT_TRUE(d);
  press(d, UI_CHAMP_PRACTICE);
  EXPECT_EQ(gmrChampCurrentPage(), 0);
  EXPECT_EQ(boxText(), "NOPRACTICE");
  acceptBox();
  EXPECT_EQ(gmpGetTopDialog(), d);
  EXPECT_EQ(gmrChampCurrentPage(), UI_CHAMP_TAB_STANDINGS);
  EXPECT_TRUE(item(d, GM_CLASS_TABLE, UI_CHAMP_TABLE));
  EXPECT_EQ(gmGetGameMode(), GM_MODE_CHAMP);
}

// Reset asks first; yes gives the default cash, score 0, the cars of the
// data (the third the highest owned), the highest open track (only track 0
// opens at score 0), and the profile saved with them.
TEST_F(Champ, ResetStartsOver) {
  profile->cars[1].available = 1;
  gmpDIALOG* d = open();
  ASSERT_TRUE(d);
  press(d, UI_CHAMP_RESET);
  EXPECT_EQ(boxText(), "RESETQ");
  EXPECT_EQ(profile->score, 350);  // nothing before the answer
  acceptBox();
  EXPECT_EQ(profile->cash, kDefaultCash);
  EXPECT_EQ(profile->score, 0);
  EXPECT_EQ(profile->cars[1].available, 0);
  EXPECT_EQ(gmGetCurCar(), 2);
  EXPECT_EQ(gmGetCurTrack(), 0);
  EXPECT_EQ(gmrTableGetSel(item(d, GM_CLASS_TABLE, UI_CHAMP_TABLE)), 0);
  EXPECT_EQ(infoText(d), "TA|AT0FEE$10WIN$30$20$10BESTFIRST");
  gmPLAYER* saved = gmPlayerLoad(profile->file);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->cash, kDefaultCash);
  EXPECT_EQ(saved->score, 0);
  EXPECT_EQ(saved->lastTrack, 0);
  gmPlayerFree(saved);
}

// Without a profile the screen refuses activation and its buttons do nothing.
TEST_F(Champ, NoProfileNoButton) {
  gmpDIALOG* d = open();
  ASSERT_TRUE(d);
  gmPlayerSelect(nullptr);
  EXPECT_EQ(gmpSend(d->self, GMP_DLG_ACTIVATE, 0, nullptr), 0);
  EXPECT_EQ(gmrChampOnButton(d, item(d, GM_CLASS_BUTTON, UI_CHAMP_ACTION), 0), 0);
  press(d, UI_CHAMP_BACK);
  EXPECT_EQ(gmpGetTopDialog(), d);
}

}  // namespace
