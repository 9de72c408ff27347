// The statistics page: the ranking of the profiles per kind on profiles
// built here (records, empty ones, unreadable ones, money above 10 000,
// ties), and the page on the interface harness with profiles of the list:
// its kinds inside and outside the championship, its rows read back glyph by
// glyph from a font page made here, the current profile's row selected, the
// closed track's note.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/framework/vekstr.h"
#include "core/messages/scripts/scrp.h"
#include "game/config/gm_config.h"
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
#include "ui/frame/ui_frame.h"
#include "ui/menus/ui_stats.h"
#include "ui/texts/ui_texts.h"

namespace {

using namespace drovak::testing;

constexpr float kNone = GM_PLAYER_NO_RECORD;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// ---- ranking --------------------------------------------------------------------

struct Entry {
  const char* name;
  float value;
};

// A profile whose every record is empty but the kind's of the track.
std::unique_ptr<gmPLAYER> profileWith(const char* name, int32_t track, int32_t kind, float value) {
  auto p = std::make_unique<gmPLAYER>();
  std::snprintf(p->name, sizeof p->name, "%s", name);
  for (gmPLAYER_TRACK& t : p->tracks) {
    t.bestLap.time = t.secondRecord.time = kNone;
    for (gmPLAYER_RECORD& r : t.raceList) r.time = kNone;
  }
  const_cast<gmPLAYER_RECORD*>(gmrStatRecord(p.get(), track, kind))->time = value;
  return p;
}

struct RankCase {
  const char* what;
  int32_t kind;
  std::vector<Entry> entries;
  std::vector<std::string> order;
};

TEST(StatRanking, OrderPerKind) {
  const std::vector<RankCase> cases = {
      {"times smaller first; equal times by name without case; no record last, by name",
       UI_STAT_BEST_LAP,
       {{"bob", 65.5f},
        {"carl", kNone},
        {"Anna", 65.5f},
        {"dora", 61.0f},
        {"eve", 10000.0f},
        {"Fay", kNaN},
        {"gus", 9999.5f}},
       {"dora", "Anna", "bob", "gus", "carl", "eve", "Fay"}},
      {"money larger first, above 10 000 too, compared as integers; empty last",
       UI_STAT_MONEY,
       {{"anna", 800.0f},
        {"carl", kNone},
        {"dora", 15000.4f},
        {"bob", 15000.0f},
        {"Eve", 0.0f},
        {"gus", 1999999.0f}},
       {"bob", "dora", "anna", "Eve", "carl", "gus"}},
      {"a negative or infinite time is no record",
       UI_STAT_LAPS3,
       {{"a", -1.0f}, {"b", std::numeric_limits<float>::infinity()}, {"c", 300.0f}},
       {"c", "a", "b"}},
      {"every one empty: by name", UI_STAT_LAPS7, {{"Zed", kNone}, {"amy", kNone}}, {"amy", "Zed"}},
  };
  constexpr int32_t kTrack = 6;
  for (const RankCase& c : cases) {
    std::vector<std::unique_ptr<gmPLAYER>> owned;
    std::vector<const gmPLAYER*> profiles;
    for (const Entry& e : c.entries) {
      owned.push_back(profileWith(e.name, kTrack, c.kind, e.value));
      profiles.push_back(owned.back().get());
    }
    gmrStatRank(profiles.data(), static_cast<int32_t>(profiles.size()), kTrack, c.kind);
    std::vector<std::string> names;
    for (const gmPLAYER* p : profiles) names.emplace_back(p->name);
    EXPECT_EQ(names, c.order) << c.what;
  }
}

// Each kind reads its own record: the race list's slots 3, 5 and 7, the best
// lap and the money record, and only of the track asked.
TEST(StatRanking, EachKindReadsItsRecord) {
  const int32_t slot[UI_STAT_KINDS] = {-1, -1, 3, 5, 7};
  for (int32_t kind = 0; kind < UI_STAT_KINDS; ++kind) {
    auto a = profileWith("a", 2, kind, 100.0f);
    auto b = profileWith("b", 2, kind, 50.0f);
    // The other records of b and the same kind on another track say the opposite.
    b->tracks[2].bestLap.time = b->tracks[2].secondRecord.time = 1.0f;
    for (gmPLAYER_RECORD& r : b->tracks[2].raceList) r.time = 1.0f;
    if (slot[kind] >= 0) b->tracks[2].raceList[slot[kind]].time = 50.0f;
    else if (kind == UI_STAT_BEST_LAP) b->tracks[2].bestLap.time = 50.0f;
    else b->tracks[2].secondRecord.time = 50.0f;
    const_cast<gmPLAYER_RECORD*>(gmrStatRecord(a.get(), 3, kind))->time = 100.0f;
    const_cast<gmPLAYER_RECORD*>(gmrStatRecord(b.get(), 3, kind))->time = 500.0f;
    // Money: a's 100 ranks first; times: b's 50.
    const int32_t expected = kind == UI_STAT_MONEY ? -1 : 1;
    EXPECT_EQ(gmrStatCompare(a.get(), b.get(), 2, kind), expected) << kind;
    // 100 against 500: a first for the times, b for the money.
    EXPECT_EQ(gmrStatCompare(a.get(), b.get(), 3, kind), -expected) << kind;
  }
  EXPECT_EQ(gmrStatRecord(nullptr, 0, 0), nullptr);
  gmPLAYER p{};
  EXPECT_EQ(gmrStatRecord(&p, GM_TRACK_COUNT, 1), nullptr);
  EXPECT_EQ(gmrStatRecord(&p, 0, UI_STAT_KINDS), nullptr);
}

TEST(StatRanking, WhatCountsAsARecord) {
  struct Case {
    float value;
    int32_t kind;
    int32_t has;
  };
  const Case cases[] = {
      {9999.99f, UI_STAT_BEST_LAP, 1}, {10000.0f, UI_STAT_BEST_LAP, 0}, {10000.0f, UI_STAT_MONEY, 1},
      {0.0f, UI_STAT_LAPS5, 1},        {-0.5f, UI_STAT_LAPS5, 0},       {-0.5f, UI_STAT_MONEY, 1},
      {kNone, UI_STAT_MONEY, 0},       {1999999.0f, UI_STAT_MONEY, 0},  {1999990.0f, UI_STAT_MONEY, 1},
      {kNaN, UI_STAT_MONEY, 0},
  };
  for (const Case& c : cases) {
    gmPLAYER_RECORD r{};
    r.time = c.value;
    EXPECT_EQ(gmrStatHasRecord(&r, c.kind), c.has) << c.value << " kind " << c.kind;
  }
  EXPECT_EQ(gmrStatHasRecord(nullptr, 1), 0);
  gmPLAYER_RECORD big{};
  big.time = 3.0e9f;
  EXPECT_EQ(gmrStatMoney(&big), INT32_MAX);
  big.time = 12345.9f;
  EXPECT_EQ(gmrStatMoney(&big), 12345);
}

// ---- the page ----------------------------------------------------------------------

constexpr const char* kReadPage = "stats_font";
constexpr const char* kGlyphs = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:.";
constexpr const char* kCarNames[GM_CAR_COUNT] = {"BUGGY", "TRUCK", "JEEP"};
// Track index 0 is open by the script; index 2 ("Track3") costs a score of 500.
constexpr int32_t kOpenTrack = 0, kClosedTrack = 2;
const std::string kChampionship =
    "Section Keys \"Common\"\n  DefaultCash = 100\nEnd\n"
    "Section Keys \"Track1\"\n  AccessCash = 0\n  IsOpened = 1\nEnd\n"
    "Section Keys \"Track3\"\n  AccessCash = 500\nEnd\n";

class StatPage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(), {})) << ui.failure();
    ASSERT_TRUE(ui.addClass(GM_CLASS_STATIC, "GMR_Static", gmrStaticProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_TABLE, "GMR_Table", gmrTableProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_SCROLLBAR, "GMR_VSrollBar", gmrVSrollBarProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_SHOTLIST, "GMR_ShotList", gmrShotListProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_ENUM, "GMR_Enum", gmrEnumProc, UI_CONTROL_PRIORITY));
    makeTable();
    ASSERT_TRUE(reading.make(kReadPage, kGlyphs));
    gmrStatSetFonts(reading.font(), reading.font());
    ASSERT_TRUE(ui.usePlayerFolder()) << ui.failure();
    ASSERT_TRUE(ui.addScript(GM_SCRIPT_CHAMPIONSHIP, kChampionship)) << ui.failure();
    face = makeFontPage(16, 16, 8, 8, {});
    ASSERT_TRUE(face);
    trackBefore = gmGetCurTrack();
    // The layout: every control a strip at the top, the table over the
    // screen's lower part with room for 8 rows.
    for (const gmrCTRLDESC* c = gmrDescStat; c->layout; ++c)
      setLayoutRect(UI_STAT_SECTION, c->layout, {0, 0, 800, 20});
    setLayoutRect(UI_STAT_SECTION, "tableStat", {0, 120, 800, 480});
    setLayoutFloat(UI_STAT_SECTION, "enumStatTypeSE", 0.0f);
  }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& t : ui.framework.reports.all) std::cerr << "report: " << t << "\n";
    if (open) gmrPageStatistics(GMP_TERM_DIALOG, nullptr, 0, reinterpret_cast<vekPtrInt>(ui.dialog()), self());
    gmPlayerSetChampionshipRunning(0);
    gmPlayerFreeAll();
    gmcTermScripts();
    gmSetCurTrack(trackBefore);
    gmrStatSetFonts(nullptr, nullptr);
    if (face) pxaDestroyImage(face);
    reading.destroy();
    vekCurTable = nullptr;
    if (table) vekFreeTable(table);
    ui.stop();
  }

  void makeTable() {
    std::vector<StrTabEntry> e;
    for (int32_t type = 0; type < GM_CAR_COUNT; ++type)
      e.push_back({uint32_t(UI_TEXT_CAR + UI_TEXT_CAR_STRIDE * type), 0, kCarNames[type]});
    const char* heads[UI_STAT_KINDS] = {"MONEY", "LAP", "THREE", "FIVE", "SEVEN"};
    for (int32_t k = 0; k < UI_STAT_KINDS; ++k) e.push_back({uint32_t(UI_TEXT_STAT_VALUE_HEAD[k]), 0, heads[k]});
    e.push_back({uint32_t(UI_TEXT_STAT_NAME_HEAD), 0, "NAME"});
    e.push_back({uint32_t(UI_TEXT_STAT_CAR_HEAD), 0, "CAR"});
    e.push_back({uint32_t(UI_TEXT_STAT_NO_VALUE), 0, "NONE"});
    e.push_back({uint32_t(UI_TEXT_STAT_NO_CAR), 0, "NOCAR"});
    e.push_back({uint32_t(UI_TEXT_STAT_CLOSED), 0, "CLOSED"});
    const std::vector<uint8_t> bytes = StrTabWriter::build(0x20000, "English", 0x1234567, 0x89AB, e);
    table = _vekLoadTableMemory(bytes.data(), bytes.size());
    ASSERT_TRUE(table);
    vekCurTable = table;
  }

  gmpADDRESS* self() { return ui.dialog()->self; }
  gmPLAYER* add(const char* name) {
    gmPLAYER* p = gmPlayerCreate(name, face);
    EXPECT_TRUE(p) << name;
    return p;
  }
  static void record(gmPLAYER* p, int32_t track, int32_t kind, float value, int32_t car) {
    auto* r = const_cast<gmPLAYER_RECORD*>(gmrStatRecord(p, track, kind));
    r->time = value;
    r->car = car;
  }

  bool openPage() {
    open = gmrPageStatistics(GMP_INIT_DIALOG, nullptr, 0, reinterpret_cast<vekPtrInt>(ui.dialog()), self()) == 1;
    ui.frames(10, 100);  // the fade-in done
    return open;
  }
  gmpADDRESS* item(uint32_t classId, int32_t id) { return gmpDlgFindItem(ui.dialog(), classId, id); }
  gmpADDRESS* tableItem() { return item(GM_CLASS_TABLE, UI_STAT_TABLE); }

  // The table's text as drawn, header first, glyph by glyph.
  std::string tableText() {
    ui.takeDrawn();
    gmpSend(tableItem(), GMR_DRAW, nullptr, nullptr);
    return reading.read(UiHarness::drawnQuads(ui.takeDrawn()));
  }
  std::string staticText(int32_t id) {
    ui.takeDrawn();
    gmpSend(item(GM_CLASS_STATIC, id), GMR_DRAW, nullptr, nullptr);
    return reading.read(UiHarness::drawnQuads(ui.takeDrawn()));
  }
  std::vector<std::string> rowNames() {
    std::vector<std::string> out;
    for (int32_t r = 0; r < gmrTableGetRowCount(tableItem()); ++r)
      out.emplace_back(static_cast<gmPLAYER*>(gmrTableGetRowData(tableItem(), r))->name);
    return out;
  }
  void chooseKind(int32_t index) {
    gmpADDRESS* field = item(GM_CLASS_ENUM, UI_STAT_KIND);
    ASSERT_EQ(gmrEnumSetCurrent(field, index, 0), 1);
    gmrPageStatistics(GMP_NOTIFY, field, 0, reinterpret_cast<vekPtrInt>(ui.dialog()), self());
  }

  UiHarness ui;
  ReadingFont reading;
  vekSTRTABLE* table = nullptr;
  pxaPICTURE* face = nullptr;
  int32_t trackBefore = 0;
  bool open = false;
};

// Outside the championship the kinds start with the best lap; the rows show
// each profile's lap time in "m:ss.hh" and the car, ties in name order, the
// profile without a lap last with the none texts; the current profile's row
// is selected. Then the 5-lap kind re-ranks the rows.
TEST_F(StatPage, RowsReadBackPerKind) {
  gmSetCurTrack(kOpenTrack);
  gmPLAYER* bob = add("BOB");
  gmPLAYER* anna = add("ANNA");
  gmPLAYER* carl = add("CARL");
  gmPLAYER* dora = add("DORA");
  ASSERT_TRUE(bob && anna && carl && dora);
  record(bob, kOpenTrack, UI_STAT_BEST_LAP, 65.5f, 1);   // 1:05.50, the truck
  record(anna, kOpenTrack, UI_STAT_BEST_LAP, 65.5f, 0);  // the same time: before BOB by name
  record(dora, kOpenTrack, UI_STAT_BEST_LAP, 61.0f, 2);  // 1:01.00 first
  record(carl, kOpenTrack, UI_STAT_LAPS5, 300.0f, 2);    // 5:00.00, only a 5-lap race
  record(bob, kOpenTrack, UI_STAT_LAPS5, 310.25f, 0);    // 5:10.25
  record(dora, kClosedTrack, UI_STAT_LAPS5, 10.0f, 0);   // another track: not shown
  gmPlayerSelect(bob);                                   // restores the profile's last track
  gmSetCurTrack(kOpenTrack);
  ASSERT_TRUE(openPage());

  gmpADDRESS* field = item(GM_CLASS_ENUM, UI_STAT_KIND);
  ASSERT_EQ(gmrEnumGetCount(field), UI_STAT_KINDS - 1);
  EXPECT_EQ(gmrEnumGetValue(field, 0), UI_STAT_BEST_LAP);
  EXPECT_EQ(rowNames(), (std::vector<std::string>{"DORA", "ANNA", "BOB", "CARL"}));
  EXPECT_EQ(tableText(),
            "NAMELAPCAR"
            "DORA1:01.00JEEP"
            "ANNA1:05.50BUGGY"
            "BOB1:05.50TRUCK"
            "CARLNONENOCAR");
  EXPECT_EQ(gmrTableGetSelData(tableItem()), bob);
  EXPECT_EQ(staticText(UI_STAT_CLOSED), "");

  chooseKind(2);  // the 5-lap race
  EXPECT_EQ(tableText(),
            "NAMEFIVECAR"
            "CARL5:00.00JEEP"
            "BOB5:10.25BUGGY"
            "ANNANONENOCAR"
            "DORANONENOCAR");
  EXPECT_EQ(gmrTableGetSelData(tableItem()), bob);  // the selection follows its profile
}

// Inside the championship the money kind comes first: money above 10 000
// shows as it is and ranks first, an empty money record shows the none
// texts and ranks last. The closed track's note shows.
TEST_F(StatPage, ChampionshipMoneyAndClosedTrack) {
  gmSetCurTrack(kClosedTrack);
  gmPLAYER* eve = add("EVE");
  gmPLAYER* finn = add("FINN");
  gmPLAYER* gus = add("GUS");
  ASSERT_TRUE(eve && finn && gus);
  record(finn, kClosedTrack, UI_STAT_MONEY, 12500.0f, 1);
  record(gus, kClosedTrack, UI_STAT_MONEY, 750.0f, 0);
  gmPlayerSelect(gus);
  gmSetCurTrack(kClosedTrack);
  gmPlayerSetChampionshipRunning(1);
  ASSERT_TRUE(openPage());

  gmpADDRESS* field = item(GM_CLASS_ENUM, UI_STAT_KIND);
  ASSERT_EQ(gmrEnumGetCount(field), UI_STAT_KINDS);
  EXPECT_EQ(gmrEnumGetValue(field, 0), UI_STAT_MONEY);
  EXPECT_EQ(tableText(),
            "NAMEMONEYCAR"
            "FINN12500TRUCK"
            "GUS750BUGGY"
            "EVENONENOCAR");
  EXPECT_EQ(gmrTableGetSelData(tableItem()), gus);
  EXPECT_EQ(staticText(UI_STAT_CLOSED), "CLOSED");

  // The page's ending leaves none of its controls.
  gmrPageStatistics(GMP_TERM_DIALOG, nullptr, 0, reinterpret_cast<vekPtrInt>(ui.dialog()), self());
  open = false;
  for (const gmrCTRLDESC* c = gmrDescStat; c->layout; ++c) EXPECT_FALSE(item(c->classId, c->id)) << c->id;
  EXPECT_FALSE(item(GM_CLASS_SCROLLBAR, UI_STAT_SCROLL));
}

}  // namespace
