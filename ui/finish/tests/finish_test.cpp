// The finish screen on the interface harness: pushed in the in-race frame
// as the finish script pushes it, a race table of the test (three cars, local
// player 0's one among them), a layout, a string table, the championship's
// prices and a font page made here. The results table is read back glyph by
// glyph from the drawn quads: places, names, times, gaps against the player
// and speeds worked out from the table; the championship's prize line for a
// podium place and its absence for fourth and last; the face drawn in its
// cell's proportions; the end and restart roads, and the restart refused in
// a championship race.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "cars/car.h"
#include "core/framework/vekstr.h"
#include "core/messages/scripts/scrp.h"
#include "engine/scn/scn.h"
#include "engine/txm/txm.h"
#include "game/config/gm_config.h"
#include "game/gm.h"
#include "race/race.h"
#include "testing/uiharness.h"
#include "tools/strtab_writer.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/finish/ui_finish.h"
#include "ui/frame/ui_frame.h"
#include "ui/menus/ui_menus.h"
#include "ui/texts/ui_texts.h"

namespace {

using namespace drovak::testing;

constexpr int32_t kFrameMs = 100;
constexpr uint32_t kProbeClass = 'TPRB';
constexpr uint32_t kCarHolderClass = 'TCAR';
constexpr const char* kReadPage = "finish_font";
constexpr const char* kGlyphs = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:.+-$/";
constexpr const char* kFace = "face_slot";
// Track 1's prices in the championship script.
constexpr int32_t kPrize[3] = {1000, 500, 250};
const std::string kChampionship =
    "Section Keys \"Track1\"\n  AccessCash = 0\n  IsOpened = 1\n  Place1 = 1000\n  Place2 = 500\n"
    "  Place3 = 250\nEnd\n";

std::vector<uint32_t> g_heard;  // the probe's broadcasts

int32_t probeProc(uint32_t message, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS* self) {
  if (self && message == GM_RACE_RESTART) g_heard.push_back(message);
  return 1;
}
int32_t holderProc(uint32_t, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*) { return 1; }

// A racer of the table: its scene object (named) and race entry.
struct Racer {
  const char* name;
  float raceTime;
  float bestLap;
  float speed;  // m/s
};

class Finish : public ::testing::Test {
 protected:
  void SetUp() override {
    g_heard.clear();
    ASSERT_TRUE(ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(), {kFace}))
        << ui.failure();
    ASSERT_TRUE(ui.addClass(GM_CLASS_STATIC, "GMR_Static", gmrStaticProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_TABLE, "GMR_Table", gmrTableProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_MSGBOX_BUTTON, "GMR_MsgBoxButton", gmrMsgBoxButtonProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(kProbeClass, "Probe", probeProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(kCarHolderClass, "CarHolder", holderProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(gmpCreateAddress(kProbeClass, 0, GMPA_ENABLED, nullptr, 0, UI_CONTROL_PRIORITY));
    gmpBroadcast(GM_MSG_134, nullptr, GMPB_PRIORITY);
    makeTable();
    ASSERT_TRUE(reading.make(kReadPage, kGlyphs));
    gmrFinishSetFonts(reading.font(), reading.font(), reading.font());
    scrpSCRIPT* script =
        scrpConvertText(GM_SCRIPT_CHAMPIONSHIP, kChampionship.c_str(), static_cast<int32_t>(kChampionship.size()));
    ASSERT_NE(script, nullptr);
    gmcAddScript(script, 0);
    // Every control a strip; the results table over the middle of the
    // screen, its columns' widths as the table's first ones.
    for (const gmrCTRLDESC* c = gmrDescFinish; c->layout; ++c)
      setLayoutRect(UI_FINISH_SECTION, c->layout, {0, 500, 200, 40});
    setLayoutRect(UI_FINISH_SECTION, "tableFinish", {80, 60, 640, 300});
    setLayoutRect(UI_FINISH_SECTION, UI_KEY_RECT_FRAME, {40, 40, 720, 520});
    for (int32_t i = 0; i + 1 < UI_FINISH_COLUMNS; ++i)
      setLayoutFloat(UI_FINISH_SECTION, key(UI_KEY_TABLE_WIDTH, i), UI_FINISH_WIDTHS[i]);
    setLayoutFloat(UI_FINISH_SECTION, UI_KEY_TABLE_ITEM_HEIGHT, 0.2f);
    setLayoutFloat(UI_FINISH_SECTION, UI_KEY_TABLE_HEADER_HEIGHT, 0.1f);
    setLayoutFloat(UI_FINISH_SECTION, UI_KEY_TABLE_MORDA_SHIFT, 0.01f);
    gmSetCurTrack(0);
    gmSetGameMode(GM_MODE_SINGLE);
  }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& t : ui.framework.reports.all) std::cerr << "report: " << t << "\n";
    gmRaceFlags = 0;
    gmSetGameMode(GM_MODE_DIRECT);
    gmrFinishSetFonts(nullptr, nullptr, nullptr);
    gmcTermScripts();
    reading.destroy();
    ui.stop();
    vekCurTable = nullptr;
    if (table) vekFreeTable(table);
  }

  void makeTable() {
    const std::vector<StrTabEntry> e = {
        {10004, 0, "END"},
        {10067, 0, "AGAIN"},
        {uint32_t(UI_TEXT_FINISH_RACER), 0, "RACER"},
        {uint32_t(UI_TEXT_FINISH_HEAD), 0, "POS"},
        {uint32_t(UI_TEXT_FINISH_HEAD + 1), 0, "TIME"},
        {uint32_t(UI_TEXT_FINISH_HEAD + 2), 0, "GAP"},
        {uint32_t(UI_TEXT_FINISH_HEAD + 3), 0, "LAP"},
        {uint32_t(UI_TEXT_FINISH_HEAD + 4), 0, "SPEED"},
        {uint32_t(UI_TEXT_FINISH_OWN_GAP), 0, "YOU"},
        {uint32_t(UI_TEXT_STAT_NO_VALUE), 0, "NONE"},
        {uint32_t(UI_TEXT_FINISH_SPEED_UNIT), 0, "KMH"},
        {uint32_t(UI_TEXT_FINISH_PRIZE), 0, "PRIZE"},
        {uint32_t(UI_TEXT_FINISH_TOTAL), 0, "TOTAL"},
        {uint32_t(UI_TEXT_FINISH_HITS), 0, "HITS%d"},
        {uint32_t(UI_TEXT_FINISH_LEAD), 0, "LEAD%d"},
        {uint32_t(UI_TEXT_FINISH_LIMIT), 0, "MAX%s"},
        {uint32_t(UI_TEXT_FINISH_NO_PRIZE), 0, "NOPRIZE"},
        {uint32_t(UI_TEXT_FINISH_UNIT), 0, "RACE"},
    };
    const std::vector<uint8_t> bytes = StrTabWriter::build(0x20000, "English", 0x1234567, 0x89AB, e);
    table = _vekLoadTableMemory(bytes.data(), bytes.size());
    ASSERT_TRUE(table);
    vekCurTable = table;
    gmrCheckFormats(table);
  }

  static std::string key(const char* format, int32_t i) {
    char k[48];
    std::snprintf(k, sizeof k, format, static_cast<int>(i));
    return k;
  }

  // The race table in place order; the racer at `own` is local player 0's
  // car (-1: none), with `hits` hits on world objects.
  void race(const std::vector<Racer>& racers, int32_t own, int32_t hits = 0) {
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
    }
    if (own < 0) return;
    car = carCAR_DATA{};
    car.world.objectHits = hits;
    scnINSTANCE& mine = objects[static_cast<size_t>(own)];
    mine.classId = CAR_CLASS_ID;
    mine.classData = &car;
    gmpADDRESS* holder = gmpCreateAddress(kCarHolderClass, 0, GMPA_ENABLED | GMPA_INSTANCE, nullptr,
                                          reinterpret_cast<vekPtrInt>(&mine), UI_CONTROL_PRIORITY);
    ASSERT_TRUE(holder);
    ASSERT_EQ(gmpSetFocus(holder, GM_FOCUS_PLAYER_CAR, 0), 1);
    ASSERT_EQ(gmGetPlayerInst(0), &mine);
  }

  // The screen as the finish script pushes it, the referee's first fill,
  // the fade-in run out.
  gmpDIALOG* open() {
    gmpDIALOG* d = gmrPushInRace(gmrScrFinish, GM_PUSH_LIVE_OVERLAY);
    if (!d) return nullptr;
    gmrFinishSetResults(static_cast<int32_t>(entries.size()), entries.data());
    ui.frames(8, kFrameMs);
    return d;
  }
  static gmpADDRESS* item(gmpDIALOG* d, uint32_t classId, int32_t id) { return gmpDlgFindItem(d, classId, id); }
  std::string drawnText(gmpADDRESS* a) {
    ui.takeDrawn();
    gmpSend(a, GMR_DRAW, nullptr, nullptr);
    return reading.read(UiHarness::drawnQuads(ui.takeDrawn()));
  }
  std::string rowText(gmpDIALOG* d, int32_t row) {
    std::string s;
    gmpADDRESS* t = item(d, GM_CLASS_TABLE, UI_FINISH_TABLE);
    for (int32_t c = 0; c < UI_FINISH_COLUMNS; ++c)
      if (const char* text = gmrTableGetCellText(t, row, c)) s += (s.empty() ? "" : "|") + std::string(text);
    return s;
  }
  // A button pressed as the player does; then the 0.5 s fade-out and the close.
  void press(gmpDIALOG* d, int32_t id) {
    gmpADDRESS* b = item(d, GM_CLASS_MSGBOX_BUTTON, id);
    ASSERT_TRUE(b);
    const float at[2] = {(b->rect.x0 + b->rect.x1) * 0.5f, (b->rect.y0 + b->rect.y1) * 0.5f};
    gmpSend(b, GM_MSG_LEFT_DOWN, at, nullptr);
    ui.frames(8, kFrameMs);
  }

  UiHarness ui;
  ReadingFont reading;
  vekSTRTABLE* table = nullptr;
  std::vector<scnINSTANCE> objects;
  std::vector<raceCAR_INFO> entries;
  carCAR_DATA car{};
};

// Four racers, the player second: the places 1..4, the names, the race
// times in m:ss.hh, the gap to the player's 1:05.50 with its sign (ahead
// "-", behind "+", the player's own text), the best laps (a lap of 600 s or
// more shows as 599.99, a negative one as 0, a car without a whole lap the
// "no value" text, not the referee's "none yet" value as a time), the
// speeds in km/h (m/s x 3.6). The player's row is the selected one. Outside
// the championship the prize line stays empty.
TEST_F(Finish, ResultsReadBackForAFinishedRace) {
  race({{"ANNA", 61.0f, 20.25f, 10.0f},
        {"BOB", 65.5f, 700.0f, 5.0f},
        {"CARL", 70.0f, -1.0f, 2.5f},
        {"DAN", 71.0f, RACE_NO_TIME, 2.5f}},
       1);
  gmpDIALOG* d = open();
  ASSERT_TRUE(d);
  ASSERT_EQ(gmrFinishDialog(), d);
  gmpADDRESS* results = item(d, GM_CLASS_TABLE, UI_FINISH_TABLE);
  ASSERT_EQ(gmrTableGetRowCount(results), 4);
  // 65.5 - 61 = 4.5 s ahead of the player, 70 - 65.5 = 4.5 s behind.
  EXPECT_EQ(rowText(d, 0), "ANNA|1|1:01.00|-0:04.50|0:20.25|36.00 KMH");
  EXPECT_EQ(rowText(d, 1), "BOB|2|1:05.50|YOU|9:59.99|18.00 KMH");
  EXPECT_EQ(rowText(d, 2), "CARL|3|1:10.00|+0:04.50|0:00.00|9.00 KMH");
  EXPECT_EQ(rowText(d, 3), "DAN|4|1:11.00|+0:05.50|NONE|9.00 KMH");
  EXPECT_EQ(gmrTableGetSel(results), 1);
  // The same as drawn: the header, then the rows (the face column draws no text).
  EXPECT_EQ(drawnText(results),
            "RACERPOSTIMEGAPLAPSPEED"
            "ANNA11:01.00-0:04.500:20.2536.00KMH"
            "BOB21:05.50YOU9:59.9918.00KMH"
            "CARL31:10.00+0:04.500:00.009.00KMH"
            "DAN41:11.00+0:05.50NONE9.00KMH");
  EXPECT_EQ(drawnText(item(d, GM_CLASS_STATIC, UI_FINISH_CASH)), "");
  EXPECT_EQ(drawnText(item(d, GM_CLASS_STATIC, UI_FINISH_TOTAL)), "");

  // The referee's later calls refill the rows; fewer cars drop the rest.
  entries[0].raceTime = 60.0f;
  gmrFinishSetResults(2, entries.data());
  ASSERT_EQ(gmrTableGetRowCount(results), 2);
  EXPECT_EQ(rowText(d, 0), "ANNA|1|1:00.00|-0:05.50|0:20.25|36.00 KMH");
}

// Without local player 0's car in the table the gap column stays empty and
// no row is picked out; the network modes leave the screen to their own.
TEST_F(Finish, NoPlayerCarNoGapsAndTheNetworkModesFillNothing) {
  race({{"ANNA", 61.0f, 20.0f, 1.0f}, {"BOB", 62.0f, 20.0f, 1.0f}}, -1);
  gmpDIALOG* d = open();
  ASSERT_TRUE(d);
  EXPECT_EQ(rowText(d, 0), "ANNA|1|1:01.00||0:20.00|3.60 KMH");
  EXPECT_EQ(rowText(d, 1), "BOB|2|1:02.00||0:20.00|3.60 KMH");
  gmSetGameMode(GM_MODE_NET_SERVER);
  entries[0].raceTime = 50.0f;
  gmrFinishSetResults(2, entries.data());
  EXPECT_EQ(rowText(d, 0), "ANNA|1|1:01.00||0:20.00|3.60 KMH");
  gmSetGameMode(GM_MODE_SINGLE);
  gmpPopDialog(d, 1, 1, 1);
  EXPECT_EQ(gmrFinishDialog(), nullptr);
  gmrFinishSetResults(2, entries.data());  // no screen: refused quietly
}

// The championship: second place with a lead of 3.6 s (4 whole seconds,
// rounded) over the third and 2 hits pays the prize 500 and a bonus of
// 5 x 4 + 5 x 2 = 30: the total 530, the bonus rows, the limit (the third
// prize 250). The bonus is kept for the profile. A lead that would pay more
// than the third prize is capped at it.
TEST_F(Finish, ChampionshipPrizeAndBonusForAPodiumPlace) {
  gmSetGameMode(GM_MODE_CHAMP);
  race({{"ANNA", 60.0f, 20.0f, 1.0f}, {"BOB", 64.0f, 20.0f, 1.0f}, {"CARL", 67.6f, 20.0f, 1.0f}}, 1, 2);
  gmpDIALOG* d = open();
  ASSERT_TRUE(d);
  gmpADDRESS* bonus = item(d, GM_CLASS_TABLE, UI_FINISH_BONUS);
  EXPECT_TRUE(bonus->flags & GMPA_ENABLED);
  EXPECT_EQ(gmrFinishGetBonus(), 30);
  EXPECT_EQ(drawnText(item(d, GM_CLASS_STATIC, UI_FINISH_LABEL)), "TOTAL:");
  EXPECT_EQ(drawnText(item(d, GM_CLASS_STATIC, UI_FINISH_TOTAL)), std::to_string(kPrize[1] + 30));
  EXPECT_EQ(drawnText(item(d, GM_CLASS_STATIC, UI_FINISH_CURRENCY)), "$/RACE");
  EXPECT_EQ(drawnText(item(d, GM_CLASS_STATIC, UI_FINISH_CASH)), "PRIZE:$500");
  EXPECT_EQ(drawnText(item(d, GM_CLASS_STATIC, UI_FINISH_LIMIT)), "MAX$250");
  EXPECT_STREQ(gmrTableGetCellText(bonus, 0, 0), "HITS2");
  EXPECT_STREQ(gmrTableGetCellText(bonus, 0, 1), "10");
  EXPECT_STREQ(gmrTableGetCellText(bonus, 0, 3), "LEAD4");
  EXPECT_STREQ(gmrTableGetCellText(bonus, 0, 4), "20");
  EXPECT_EQ(gmrTableGetSel(bonus), 1);
  // The prize line is one line centred on the screen.
  for (int32_t id : {UI_FINISH_LABEL, UI_FINISH_TOTAL, UI_FINISH_CURRENCY}) {
    const gmpRECT& r = item(d, GM_CLASS_STATIC, id)->rect;
    EXPECT_NEAR((r.x0 + r.x1) * 0.5f, 0.5f, 1e-5f) << id;
  }
  // 100 s of lead: 500 + 2 hits' 10 capped at 250.
  entries[2].raceTime = 164.0f;
  gmrFinishSetResults(3, entries.data());
  EXPECT_EQ(gmrFinishGetBonus(), kPrize[2]);
  EXPECT_EQ(drawnText(item(d, GM_CLASS_STATIC, UI_FINISH_TOTAL)), std::to_string(kPrize[1] + kPrize[2]));
}

// Fourth of five, and last of three, pay nothing: the bonus table is off,
// the prize line empty but for the no-prize text.
TEST_F(Finish, ChampionshipFourthOrLastPaysNothing) {
  struct Case {
    const char* what;
    int32_t racers, own;
  } cases[] = {{"fourth of five", 5, 3}, {"last of three", 3, 2}};
  for (const Case& c : cases) {
    gmSetGameMode(GM_MODE_CHAMP);
    std::vector<Racer> racers;
    const char* names[] = {"A", "B", "C", "D", "E"};
    for (int32_t i = 0; i < c.racers; ++i) racers.push_back({names[i], 60.0f + 10.0f * i, 20.0f, 1.0f});
    race(racers, c.own, 3);
    gmpDIALOG* d = open();
    ASSERT_TRUE(d) << c.what;
    EXPECT_FALSE(item(d, GM_CLASS_TABLE, UI_FINISH_BONUS)->flags & GMPA_ENABLED) << c.what;
    EXPECT_EQ(drawnText(item(d, GM_CLASS_STATIC, UI_FINISH_CASH)), "NOPRIZE") << c.what;
    EXPECT_EQ(drawnText(item(d, GM_CLASS_STATIC, UI_FINISH_TOTAL)), "") << c.what;
    EXPECT_EQ(drawnText(item(d, GM_CLASS_STATIC, UI_FINISH_LABEL)), "") << c.what;
    gmpPopDialog(d, 1, 1, 1);
    gmpDestroyAddress(kCarHolderClass, 0);
  }
}

// The face of a row: drawn in the first column's cell less the shift, at
// most 0.5948 of its height wide, centred, additive at the table's alpha.
TEST_F(Finish, TheFaceKeepsItsProportionsInItsCell) {
  race({{"ANNA", 61.0f, 20.0f, 1.0f}}, 0);
  gmpDIALOG* d = open();
  ASSERT_TRUE(d);
  txmTEXTURE* face = txmFind(kFace);
  ASSERT_TRUE(face);
  gmrTableSetRowData(item(d, GM_CLASS_TABLE, UI_FINISH_TABLE), 0, face);
  ui.takeDrawn();
  const gmrCELLDRAW cell{face, 0, 0, 0.1f, 0.2f, 0.2f, 0.4f, 1};
  gmpSend(d->self, GMR_TABLE_CELL, &cell, nullptr);
  const std::vector<DrawnQuad> quads = UiHarness::drawnQuads(ui.takeDrawn());
  ASSERT_EQ(quads.size(), 1u);
  const DrawnQuad& q = quads[0];
  EXPECT_EQ(q.texture, face);
  // The cell is 0.09 x 800 = 72 pixels wide and 0.2 x 600 = 120 high: the
  // width is held to 0.5948276 x 120 = 71.4 pixels, the height stays.
  const float w = (q.rect.right - q.rect.left) * 800.0f, h = (q.rect.bottom - q.rect.top) * 600.0f;
  EXPECT_NEAR(w, 0.5948276f * 120.0f, 0.05f);
  EXPECT_NEAR(h, 120.0f, 0.05f);
  EXPECT_NEAR((q.rect.left + q.rect.right) * 0.5f, (0.1f + 0.19f) * 0.5f, 1e-5f);
  EXPECT_EQ(q.colour >> 24, item(d, GM_CLASS_TABLE, UI_FINISH_TABLE)->color >> 24);
}

// The restart: the screen fades out and goes, the race is told to restart,
// nothing unloads. The end without a race loaded: the screen only goes.
TEST_F(Finish, RestartAndEndRoads) {
  race({{"ANNA", 61.0f, 20.0f, 1.0f}}, 0);
  gmpDIALOG* d = open();
  ASSERT_TRUE(d);
  EXPECT_EQ(gmpDlgGetCurItem(d, nullptr, nullptr), item(d, GM_CLASS_MSGBOX_BUTTON, UI_FINISH_RESTART));
  const gmpRECT& end = item(d, GM_CLASS_MSGBOX_BUTTON, UI_FINISH_END)->rect;
  const gmpRECT& again = item(d, GM_CLASS_MSGBOX_BUTTON, UI_FINISH_RESTART)->rect;
  EXPECT_NEAR(again.x0 - end.x1, UI_FINISH_BUTTON_GAP, 1e-5f);
  EXPECT_NEAR(again.x1 - again.x0, end.x1 - end.x0, 1e-5f);
  press(d, UI_FINISH_RESTART);
  EXPECT_NE(gmpGetTopDialog(), d);
  EXPECT_EQ(gmrFinishDialog(), nullptr);
  EXPECT_EQ(g_heard, std::vector<uint32_t>{GM_RACE_RESTART.number});
  EXPECT_FALSE(gmpFindAddress(GM_ADR_UNLOAD, 0));

  g_heard.clear();
  d = open();
  ASSERT_TRUE(d);
  press(d, UI_FINISH_END);
  EXPECT_EQ(gmrFinishDialog(), nullptr);
  EXPECT_TRUE(g_heard.empty());
  EXPECT_FALSE(gmpFindAddress(GM_ADR_UNLOAD, 0));
}

// In a championship race the restart cannot be chosen: not focusable, the
// end is the default, a press of the restart does nothing.
TEST_F(Finish, NoRestartInTheChampionship) {
  gmSetGameMode(GM_MODE_CHAMP);
  race({{"ANNA", 61.0f, 20.0f, 1.0f}, {"BOB", 62.0f, 20.0f, 1.0f}}, 0);
  gmpDIALOG* d = open();
  ASSERT_TRUE(d);
  EXPECT_FALSE(item(d, GM_CLASS_MSGBOX_BUTTON, UI_FINISH_RESTART)->flags & GMPA_TABSTOP);
  EXPECT_EQ(gmpDlgGetCurItem(d, nullptr, nullptr), item(d, GM_CLASS_MSGBOX_BUTTON, UI_FINISH_END));
  gmrScrFinish(GMP_NOTIFY, item(d, GM_CLASS_MSGBOX_BUTTON, UI_FINISH_RESTART), 0, reinterpret_cast<vekPtrInt>(d),
               d->self);
  ui.frames(8, kFrameMs);
  EXPECT_EQ(gmpGetTopDialog(), d);
  EXPECT_TRUE(g_heard.empty());
}

}  // namespace
