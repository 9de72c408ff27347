// The single-race and time-trial screens on the interface harness, pushed
// in the menu frame over a stand-in root screen, with a profile made here
// from a championship script (tracks 0 and 1 open, track 2 priced out of
// reach; car types 0 and 2 owned, 1 not): the set-up page's lap items for
// each lap count and its car order, the tabs (the choice stored on leaving
// the page, the statistics page hosted, the shown tab doing nothing), the
// refused choices with their message box and the page rebuilt, the time
// trial's ghost rows and the ghost mode each starts, the car set-up screen
// pushed and back closing, a missing layout key, and the single race's
// start: every screen closed and the chosen track's map loaded at its race
// entry with the chosen laps and car.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "core/messages/scripts/scrp.h"
#include "game/gm.h"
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
#include "ui/menus/ui_menus.h"
#include "ui/menus/ui_singlerace.h"
#include "ui/menus/ui_stats.h"
#include "ui/texts/ui_texts.h"

namespace {

using namespace drovak::testing;

constexpr const char* kReadPage = "singlerace_font";
constexpr const char* kGlyphs = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:._";
constexpr int32_t kFrameMs = 100;
// Tracks 0 and 2 (sections "Track1", "Track3") have sections: 0 opens by
// the script, 2 costs a score the new profile lacks; track 1 has no price.
constexpr int32_t kOpenTrack = 0, kFreeTrack = 1, kClosedTrack = 2;
constexpr int32_t kOwnedCar = 2, kOtherOwnedCar = 0, kForeignCar = 1;
const std::string kChampionship =
    "Section Keys \"Common\"\n  DefaultCash = 100\nEnd\n"
    "Section Keys \"Track1\"\n  AccessCash = 0\n  IsOpened = 1\nEnd\n"
    "Section Keys \"Track3\"\n  AccessCash = 500\nEnd\n"
    "Section Keys \"Car1\"\n  IsEnabled = 1\nEnd\n"
    "Section Keys \"Car3\"\n  IsEnabled = 1\nEnd\n";

std::string mapOf(int32_t track) { return "MAP_" + std::to_string(track); }

// The stand-in root screen the race's start closes down to.
int32_t rootProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  return gmDefDialogProc(message, sender, param, userData, self);
}

std::vector<std::string> textures() {
  std::vector<std::string> t = {UI_BUTTON_FACE,      UI_BUTTON_RADIO_FACE, UI_BUTTON_RACE_FACE,
                                UI_BUTTON_BACK_FACE, UI_BUTTON_FLARE,      UI_HEADER_SKIN,
                                UI_TEX_PANEL,        UI_TEX_PANEL_OUTLINE, UI_TEX_ARROWS};
  for (int i = 1; i <= UI_BUTTON_BARS; ++i) t.push_back("ButtonPodl_right_" + std::to_string(i));
  for (const char* p : uiBackgroundNames) t.push_back(p);
  for (const char* s : uiSweepTextureNames) t.push_back(s);
  for (int32_t track = 0; track < GM_TRACK_COUNT; ++track) {
    char name[GM_TRACK_NAME_MAX];
    gmGetTrackShotName(track, 0, name);
    t.push_back(name);
  }
  return t;
}

class SingleRace : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(), textures()))
        << ui.failure();
    ASSERT_TRUE(ui.addMenuControls()) << ui.failure();
    ui.setClockMs(0);
    makeTable();
    ASSERT_TRUE(reading.make(kReadPage, kGlyphs));
    gmrRaceSetupSetFonts(reading.font(), reading.font());
    gmrStatSetFonts(reading.font(), reading.font());
    makeLayout();
    ASSERT_TRUE(setSettingInt(UI_SETTING_GHOST_SECTION, UI_SETTING_GHOST_MODE, 0));
    makeProfile();
    gmRaceFlags = 0;
    root = gmpPushDialog(rootProc, 0, GMPD_STOPCLOSE);
    ASSERT_TRUE(root);
  }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& t : ui.framework.reports.all) std::cerr << "report: " << t << "\n";
    if (gmpFindAddress(GM_ADR_LOAD, 0)) gmpDestroyAddress(GM_ADR_LOAD, 0);
    if (gmpFindAddress(GM_ADR_UNLOAD, 0)) gmpDestroyAddress(GM_ADR_UNLOAD, 0);
    while (gmpDIALOG* top = gmpGetTopDialog()) {
      if (top == ui.dialog() || !gmpPopDialog(top, 1, 1, 1)) break;
    }
    gmRaceFlags = 0;
    gmSetGameMode(GM_MODE_DIRECT);
    gmPlayerFreeAll();
    gmcTermScripts();
    gmrRaceSetupSetFonts(nullptr, nullptr);
    gmrStatSetFonts(nullptr, nullptr);
    if (face) pxaDestroyImage(face);
    reading.destroy();
    vekCurTable = nullptr;
    if (table) vekFreeTable(table);
    ui.stop();
  }

  void makeTable() {
    std::vector<StrTabEntry> e;
    const auto add = [&e](int32_t id, const std::string& text) { e.push_back({uint32_t(id), 0, text}); };
    for (int32_t t = 0; t < GM_TRACK_COUNT; ++t) {
      add(40000 + t, "TRACK" + std::to_string(t));
      add(40020 + t, "INFO" + std::to_string(t));
      add(40050 + t, mapOf(t));
    }
    const char* cars[GM_CAR_COUNT] = {"BUGGY", "TRUCK", "JEEP"};
    const char* kinds[UI_UPGRADE_KINDS] = {"BOOST", "RESON", "TIRES"};
    for (int32_t type = 0; type < GM_CAR_COUNT; ++type) {
      add(UI_TEXT_CAR + UI_TEXT_CAR_STRIDE * type, cars[type]);
      for (int32_t kind = 0; kind < UI_UPGRADE_KINDS; ++kind)
        add(gmrUpgradeNameId(kind, type, 1), std::string(kinds[kind]) + "1");
    }
    for (int32_t kind = 0; kind < UI_UPGRADE_KINDS; ++kind) add(UI_TEXT_UPGRADE_NONE + kind, "NO");
    add(UI_TEXT_RACESUM_BOOST, "B");
    add(UI_TEXT_RACESUM_RESONATOR, "R");
    add(UI_TEXT_RACESUM_TIRES, "T");
    add(UI_TEXT_RACESUM_NOT_OWNED, "NOT_OWNED");
    add(UI_TEXT_RACESUM_CLOSED, "CLOSED");
    add(UI_TEXT_RACESUM_GHOST_EXPLAIN[0], "OWN_GHOST");
    add(UI_TEXT_RACESUM_GHOST_EXPLAIN[1], "ALL_GHOSTS");
    add(UI_TEXT_RACE_REFUSED, "REFUSED");
    add(UI_TEXT_OK, "OK");
    const std::vector<uint8_t> bytes = StrTabWriter::build(0x20000, "English", 0x1234567, 0x89AB, e);
    table = _vekLoadTableMemory(bytes.data(), bytes.size());
    ASSERT_TRUE(table);
    vekCurTable = table;
  }

  // Every laid-out control of the lists a strip, enums with their split.
  static void layOut(const char* section, const gmrCTRLDESC* list, const char* missing = nullptr) {
    int32_t y = 0;
    for (const gmrCTRLDESC* c = list; c->layout; ++c, y += 30) {
      setLayoutRect(section, c->layout, {0, y, 500, 25});
      if (gmrDescHasSplit(c->classId)) {
        const std::string key = std::string(c->layout) + "SE";
        if (missing && key == missing) continue;
        setLayoutFloat(section, key, 0.5f);
      }
    }
  }
  // The test of a missing key goes without the ghost type's caption split.
  static void makeLayout() {
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    layOut(UI_RACESUM_SECTION, gmrDescRaceSum);
    layOut(UI_RACESUM_GHOST_SECTION, gmrDescRaceSumGhost,
           test == "MissingLayoutKeyRefusesThePage" ? "enumGhostTypeSE" : nullptr);
    layOut(UI_STAT_SECTION, gmrDescStat);
  }

  void makeProfile() {
    ASSERT_TRUE(ui.usePlayerFolder()) << ui.failure();
    ASSERT_TRUE(ui.addScript(GM_SCRIPT_CHAMPIONSHIP, kChampionship)) << ui.failure();
    face = makeFontPage(16, 16, 8, 8, {});
    ASSERT_TRUE(face);
    profile = gmPlayerCreate("ANNA", face);
    ASSERT_TRUE(profile);
    ASSERT_TRUE(gmPlayerIsCarEnabled(profile, kOwnedCar) && gmPlayerIsCarEnabled(profile, kOtherOwnedCar));
    ASSERT_FALSE(gmPlayerIsCarEnabled(profile, kForeignCar));
    profile->cars[kOwnedCar].boost = 1;
    profile->lastLaps = 5;
    gmPlayerSelect(profile);
    ASSERT_TRUE(gmPlayerIsTrackOpen(profile, kOpenTrack) && gmPlayerIsTrackOpen(profile, kFreeTrack));
    ASSERT_FALSE(gmPlayerIsTrackOpen(profile, kClosedTrack));
    choose(kOpenTrack, 5, 1, kOwnedCar);
  }

  static void choose(int32_t track, int32_t laps, int32_t level, int32_t car) {
    gmSetCurTrack(track);
    gmSetNLaps(laps);
    gmSetAILevel(level);
    gmSetCurCar(car);
  }

  // The screen pushed in the menu frame, its fade-in run out.
  gmpDIALOG* open(gmpPROC screen) {
    gmpDIALOG* d = ui.pushScreen(gmrMenuFrameProc, screen);
    if (d) ui.frames(6, kFrameMs);
    return d;
  }
  gmpADDRESS* item(gmpDIALOG* d, uint32_t classId, int32_t id) { return gmpDlgFindItem(d, classId, id); }
  gmpADDRESS* field(gmpDIALOG* d, int32_t id) { return item(d, GM_CLASS_ENUM, id); }
  std::vector<int32_t> values(gmpDIALOG* d, int32_t id) {
    std::vector<int32_t> out;
    gmpADDRESS* f = field(d, id);
    for (int32_t i = 0; i < gmrEnumGetCount(f); ++i) out.push_back(gmrEnumGetValue(f, i));
    return out;
  }
  // The player picks an item: the enum changes and tells its dialog.
  void pick(gmpDIALOG* d, int32_t id, int32_t index) {
    gmpADDRESS* f = field(d, id);
    ASSERT_EQ(gmrEnumSetCurrent(f, index, 0), 1) << id;
    gmpSend(d->self, GMP_NOTIFY, 0, f);
  }
  void press(gmpDIALOG* d, int32_t id) {
    gmpADDRESS* button = item(d, GM_CLASS_BUTTON, id);
    ASSERT_TRUE(button) << id;
    gmpSend(d->self, GMP_NOTIFY, 0, button);
  }
  // A static's text as drawn, the blanks left out.
  std::string staticText(gmpADDRESS* label) {
    ui.takeDrawn();
    gmpSend(label, GMR_DRAW, nullptr, nullptr);
    std::string text = reading.read(UiHarness::drawnQuads(ui.takeDrawn()));
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
  }
  std::string staticText(gmpDIALOG* d, int32_t id) { return staticText(item(d, GM_CLASS_STATIC, id)); }
  bool pending(gmpDIALOG* d) {
    const gmrFRAME* f = gmrFrameOf(d);
    return f && f->pendingMessage;
  }

  UiHarness ui;
  ReadingFont reading;
  vekSTRTABLE* table = nullptr;
  pxaPICTURE* face = nullptr;
  gmPLAYER* profile = nullptr;
  gmpDIALOG* root = nullptr;
};

// The lap count shows as its item (5 and 7 their own, any other count the
// "3" item); the car enum lists the types 0, 2, 1 with the current car's
// item chosen; the skill's items are the AI levels. Choosing "3" for 12
// laps stores 3 when the page is left.
TEST_F(SingleRace, LapItemsAndCarOrder) {
  const struct {
    int32_t laps, item, car, carItem;
  } cases[] = {{3, 0, 0, 0}, {5, 1, 2, 1}, {7, 2, 1, 2}, {12, 0, 2, 1}, {1, 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.laps);
    choose(kOpenTrack, c.laps, 2, c.car);
    gmpDIALOG* d = open(gmrScrSingleRace);
    ASSERT_TRUE(d);
    EXPECT_EQ(gmGetGameMode(), GM_MODE_SINGLE);
    EXPECT_EQ(gmrRaceCurrentPage(), UI_RACE_TAB_SETUP);
    EXPECT_EQ(values(d, UI_RACESUM_LAPS), (std::vector<int32_t>{3, 5, 7}));
    EXPECT_EQ(gmrEnumGetCurrent(field(d, UI_RACESUM_LAPS)), c.item);
    EXPECT_EQ(values(d, UI_RACESUM_CAR), (std::vector<int32_t>{0, 2, 1}));
    EXPECT_EQ(gmrEnumGetCurrent(field(d, UI_RACESUM_CAR)), c.carItem);
    EXPECT_EQ(values(d, UI_RACESUM_SKILL), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(gmrEnumGetCurrent(field(d, UI_RACESUM_SKILL)), 2);
    EXPECT_FALSE(field(d, UI_RACESUM_GHOST)) << "no ghost rows in a single race";
    if (c.laps == 12) {
      pick(d, UI_RACESUM_LAPS, 0);
      press(d, UI_RACE_TAB_MAP_INFO);
      ui.frames(6, kFrameMs);
      EXPECT_EQ(gmrRaceCurrentPage(), UI_RACE_TAB_MAP_INFO);
      EXPECT_EQ(gmGetNLaps(), 3);
    }
    gmpPopDialog(d, 1, 1, 1);
  }
}

// Leaving the set-up page for another tab stores its choice first (after
// the page's 0.5 s fade-out); the statistics page is then hosted in its
// place; the tab already shown does nothing; coming back shows the stored
// choice. The car's lines: an owned car its upgrades, another the note.
TEST_F(SingleRace, TabsSwitchPagesAndStoreTheChoice) {
  gmpDIALOG* d = open(gmrScrSingleRace);
  ASSERT_TRUE(d);
  EXPECT_EQ(staticText(d, UI_RACESUM_TRACK_NAME), "TRACK0");
  EXPECT_EQ(staticText(d, UI_RACESUM_CAR_INFO), "JEEPB:BOOST1R:NOT:NO");
  EXPECT_EQ(staticText(d, UI_RACESUM_CLOSED), "");
  pick(d, UI_RACESUM_TRACK, kClosedTrack);
  EXPECT_EQ(staticText(d, UI_RACESUM_TRACK_NAME), "TRACK2");
  EXPECT_EQ(staticText(d, UI_RACESUM_CLOSED), "CLOSED");
  pick(d, UI_RACESUM_CAR, 2);  // type 1, not owned
  EXPECT_EQ(staticText(d, UI_RACESUM_CAR_INFO), "NOT_OWNED");
  EXPECT_FALSE(item(d, GM_CLASS_BUTTON, UI_RACE_CAR_SETUP)->flags & GMPA_TABSTOP);
  pick(d, UI_RACESUM_CAR, 1);  // type 2, owned
  EXPECT_TRUE(item(d, GM_CLASS_BUTTON, UI_RACE_CAR_SETUP)->flags & GMPA_TABSTOP);
  pick(d, UI_RACESUM_TRACK, kFreeTrack);
  pick(d, UI_RACESUM_LAPS, 2);
  pick(d, UI_RACESUM_SKILL, 3);
  gmSetNLaps(5);
  gmSetAILevel(0);

  press(d, UI_RACE_TAB_STATISTICS);
  ui.frames(4, kFrameMs);  // 0.4 s: the page still fades out
  EXPECT_EQ(gmrRaceCurrentPage(), UI_RACE_TAB_SETUP);
  EXPECT_EQ(gmGetNLaps(), 5);
  ui.frames(2, kFrameMs);
  EXPECT_EQ(gmrRaceCurrentPage(), UI_RACE_TAB_STATISTICS);
  EXPECT_EQ(gmGetCurTrack(), kFreeTrack);
  EXPECT_EQ(gmGetNLaps(), 7);
  EXPECT_EQ(gmGetAILevel(), 3);
  EXPECT_EQ(gmGetCurCar(), kOwnedCar);
  EXPECT_TRUE(item(d, GM_CLASS_TABLE, UI_STAT_TABLE)) << "the statistics page is hosted";
  EXPECT_EQ(gmrTableGetSelData(item(d, GM_CLASS_TABLE, UI_STAT_TABLE)), profile);
  EXPECT_EQ(staticText(d, UI_STAT_TRACK_NAME), "TRACK1");
  for (const gmrCTRLDESC* c = gmrDescRaceSum; c->layout; ++c) EXPECT_FALSE(item(d, c->classId, c->id)) << c->id;

  press(d, UI_RACE_TAB_STATISTICS);
  EXPECT_FALSE(pending(d)) << "the tab shown does nothing";
  ui.frames(6, kFrameMs);
  EXPECT_TRUE(item(d, GM_CLASS_TABLE, UI_STAT_TABLE));

  press(d, UI_RACE_TAB_SETUP);
  ui.frames(6, kFrameMs);
  EXPECT_EQ(gmrRaceCurrentPage(), UI_RACE_TAB_SETUP);
  EXPECT_FALSE(item(d, GM_CLASS_TABLE, UI_STAT_TABLE));
  EXPECT_EQ(gmrEnumGetCurrent(field(d, UI_RACESUM_TRACK)), kFreeTrack);
  EXPECT_EQ(gmrEnumGetCurrent(field(d, UI_RACESUM_LAPS)), 2);
  EXPECT_EQ(gmrEnumGetCurrent(field(d, UI_RACESUM_SKILL)), 3);
  EXPECT_EQ(gmrEnumGetCurrent(field(d, UI_RACESUM_CAR)), 1);
}

// A key of the page's section missing (the ghost type's caption split)
// refuses the page, and with it the time-trial screen, with the section
// named in the log; the single race, which does not read that section,
// opens.
TEST_F(SingleRace, MissingLayoutKeyRefusesThePage) {
  EXPECT_FALSE(ui.pushScreen(gmrMenuFrameProc, gmrScrTimeTrial));
  EXPECT_EQ(gmpGetTopDialog(), root);
  const auto& reports = ui.framework.reports.all;
  EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [](const std::string& r) {
    return r.find(UI_RACESUM_GHOST_SECTION) != std::string::npos;
  }));
  gmpDIALOG* d = open(gmrScrSingleRace);
  ASSERT_TRUE(d);
  EXPECT_TRUE(field(d, UI_RACESUM_LAPS));
}

// The car set-up button pushes the car set-up screen in the menu frame after
// the screen's 0.5 s fade-out (the race screen stays below it); back closes
// the screen after its fade-out.
TEST_F(SingleRace, CarSetupOpensItsScreenAndBackCloses) {
  gmpDIALOG* d = open(gmrScrSingleRace);
  ASSERT_TRUE(d);
  press(d, UI_RACE_CAR_SETUP);
  ui.frames(4, kFrameMs);
  EXPECT_EQ(gmpGetTopDialog(), d);
  ui.frames(2, kFrameMs);
  gmpDIALOG* top = gmpGetTopDialog();
  ASSERT_NE(top, d);
  ASSERT_TRUE(gmrFrameOf(top));
  EXPECT_EQ(gmrFrameOf(top)->screen, gmrScrSetupCar);
  gmpPopDialog(top, 1, 1, 1);
  ASSERT_EQ(gmpGetTopDialog(), d);
  ui.frames(6, kFrameMs);  // its fade-in again

  press(d, UI_RACE_BACK);
  ui.frames(6, kFrameMs);
  EXPECT_EQ(gmpGetTopDialog(), root);
  EXPECT_FALSE(gmpFindAddress(GM_ADR_LOAD, 0));
}

// The action stores the page's choice after its 1.0 s fade-out; a track
// closed for the profile or a car it does not own is refused with the box
// (text 10883, one button), no map loads, and once the box has closed the
// set-up page comes back with the refused choice.
TEST_F(SingleRace, RefusedChoiceShowsTheBoxAndRebuildsThePage) {
  const struct {
    const char* what;
    int32_t track, carItem, car;
  } cases[] = {{"closed track", kClosedTrack, 1, kOwnedCar}, {"car not owned", kOpenTrack, 2, kForeignCar}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    choose(kOpenTrack, 5, 1, kOwnedCar);
    gmpDIALOG* d = open(gmrScrSingleRace);
    ASSERT_TRUE(d);
    pick(d, UI_RACESUM_TRACK, c.track);
    pick(d, UI_RACESUM_CAR, c.carItem);
    press(d, UI_RACE_ACTION);
    ui.frames(9, kFrameMs);
    EXPECT_EQ(gmpGetTopDialog(), d) << "still fading out";
    ui.frames(2, kFrameMs);
    gmpDIALOG* box = gmpGetTopDialog();
    ASSERT_NE(box, d);
    EXPECT_EQ(gmGetCurTrack(), c.track);
    EXPECT_EQ(gmGetCurCar(), c.car);
    EXPECT_FALSE(gmpFindAddress(GM_ADR_LOAD, 0));
    EXPECT_FALSE(field(d, UI_RACESUM_TRACK)) << "the page was stored";
    gmpADDRESS* text = item(box, GM_CLASS_STATIC, UI_MSGBOX_TEXT);
    ASSERT_TRUE(text);
    gmrStaticSetStyle(text, reading.font(), 0, 0xFFFFFF, 0);
    ui.frames(3, kFrameMs);
    EXPECT_EQ(staticText(text), "REFUSED");
    EXPECT_TRUE(item(box, GM_CLASS_MSGBOX_BUTTON, UI_MSGBOX_FIRST));
    EXPECT_FALSE(item(box, GM_CLASS_MSGBOX_BUTTON, UI_MSGBOX_SECOND));
    gmpDlgSetCurItem(box, item(box, GM_CLASS_MSGBOX_BUTTON, UI_MSGBOX_FIRST));
    EXPECT_TRUE(ui.menuActions({GM_MENU_ACCEPT}));
    ui.frames(3, kFrameMs);
    EXPECT_EQ(gmpGetTopDialog(), box);
    ui.frames(3, kFrameMs);
    ASSERT_EQ(gmpGetTopDialog(), d);
    EXPECT_EQ(gmrRaceCurrentPage(), UI_RACE_TAB_SETUP);
    ASSERT_TRUE(field(d, UI_RACESUM_TRACK)) << "the page is back";
    EXPECT_EQ(gmrEnumGetCurrent(field(d, UI_RACESUM_TRACK)), c.track);
    EXPECT_EQ(gmrEnumGetValue(field(d, UI_RACESUM_CAR), gmrEnumGetCurrent(field(d, UI_RACESUM_CAR))), c.car);
    EXPECT_FALSE(gmpFindAddress(GM_ADR_LOAD, 0));
    gmpPopDialog(d, 1, 1, 1);
  }
}

// The time trial: game mode 2 on opening, the ghost rows in place of laps
// and skill, the ghost setting's item chosen with its explanation, which
// follows the choice. Its start takes a car the profile does not own,
// stores the ghost choice, and races 19 laps in mode 2 (own ghost, flag
// 0x40) or 3 (every car's ghost, flag 0x80).
TEST_F(SingleRace, TimeTrialGhostOptionsAndTheModeTheyStart) {
  const struct {
    int32_t setting, picked, mode;
    uint32_t flag;
    const char* shown;
    const char* picked_shown;
  } cases[] = {{1, 0, GM_MODE_OWN_GHOST, GM_RACE_FLAG_GHOST_OWN, "ALL_GHOSTS", "OWN_GHOST"},
               {0, 1, GM_MODE_GHOSTS, GM_RACE_FLAG_GHOST_MULTI, "OWN_GHOST", "ALL_GHOSTS"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    vekCfgSetInt(VEKCFG_APP, UI_SETTING_GHOST_SECTION, UI_SETTING_GHOST_MODE, c.setting);
    gmRaceFlags = GM_RACE_FLAG_GHOSTS;  // both set before: only one stays
    choose(kFreeTrack, 7, 1, kForeignCar);
    gmpDIALOG* d = open(gmrScrTimeTrial);
    ASSERT_TRUE(d);
    EXPECT_EQ(gmGetGameMode(), GM_MODE_OWN_GHOST);
    EXPECT_FALSE(field(d, UI_RACESUM_LAPS));
    EXPECT_FALSE(field(d, UI_RACESUM_SKILL));
    EXPECT_EQ(values(d, UI_RACESUM_GHOST), (std::vector<int32_t>{41114, 41115}));
    EXPECT_EQ(gmrEnumGetCurrent(field(d, UI_RACESUM_GHOST)), c.setting);
    EXPECT_EQ(staticText(d, UI_RACESUM_GHOST_EXPLAIN), c.shown);
    // In a time trial every car shows its lines.
    EXPECT_EQ(staticText(d, UI_RACESUM_CAR_INFO), "TRUCKB:NOR:NOT:NO");
    pick(d, UI_RACESUM_GHOST, c.picked);
    EXPECT_EQ(staticText(d, UI_RACESUM_GHOST_EXPLAIN), c.picked_shown);

    press(d, UI_RACE_ACTION);
    ui.frames(16, kFrameMs);  // 1.0 s page, 0.5 s screen
    EXPECT_EQ(gmpGetTopDialog(), root);
    int32_t setting = -1;
    vekCfgGetInt(VEKCFG_APP, UI_SETTING_GHOST_SECTION, UI_SETTING_GHOST_MODE, &setting);
    EXPECT_EQ(setting, c.picked);
    EXPECT_EQ(gmGetGameMode(), c.mode);
    EXPECT_EQ(gmRaceFlags & GM_RACE_FLAG_GHOSTS, c.flag);
    EXPECT_EQ(gmGetNLaps(), 19);
    EXPECT_EQ(gmGetCurCar(), kForeignCar);
    ASSERT_TRUE(gmpFindAddress(GM_ADR_LOAD, 0));
    EXPECT_EQ(gmfGetLoader()->mapFile, mapOf(kFreeTrack));
    EXPECT_STREQ(gmfGetLoader()->entryPoint, UI_RACE_ENTRY);
    EXPECT_EQ(profile->lastLaps, 5) << "a time trial keeps the profile's lap count";
    gmpDestroyAddress(GM_ADR_LOAD, 0);
    if (gmpFindAddress(GM_ADR_UNLOAD, 0)) gmpDestroyAddress(GM_ADR_UNLOAD, 0);
  }
}

// The action of the single race: after the page's and the screen's fades
// every screen down to the root is closed and the chosen track's map (its
// string 40050 + track) loads at "RaceEntry", with the chosen laps, car
// and opponents in the race choice and the laps in the profile.
TEST_F(SingleRace, ActionStartsTheRaceWithTheChoice) {
  gmpDIALOG* d = open(gmrScrSingleRace);
  ASSERT_TRUE(d);
  pick(d, UI_RACESUM_TRACK, kFreeTrack);
  pick(d, UI_RACESUM_LAPS, 2);
  pick(d, UI_RACESUM_SKILL, 0);
  pick(d, UI_RACESUM_CAR, 2);
  pick(d, UI_RACESUM_CAR, 1);  // type 2
  press(d, UI_RACE_ACTION);
  ui.frames(11, kFrameMs);  // the page's 1.0 s
  EXPECT_EQ(gmpGetTopDialog(), d);
  EXPECT_FALSE(gmpFindAddress(GM_ADR_LOAD, 0));
  ui.frames(5, kFrameMs);  // the screen's 0.5 s
  EXPECT_EQ(gmpGetTopDialog(), root) << "every screen above the root closed";
  ASSERT_TRUE(gmpFindAddress(GM_ADR_LOAD, 0));
  EXPECT_EQ(gmfGetLoader()->mapFile, mapOf(kFreeTrack));
  EXPECT_STREQ(gmfGetLoader()->entryPoint, UI_RACE_ENTRY);
  EXPECT_EQ(gmGetGameMode(), GM_MODE_SINGLE);
  EXPECT_EQ(gmGetCurTrack(), kFreeTrack);
  EXPECT_EQ(gmGetNLaps(), 7);
  EXPECT_EQ(gmGetAILevel(), 0);
  EXPECT_EQ(gmGetCurCar(), kOwnedCar);
  EXPECT_EQ(profile->lastLaps, 7);
  EXPECT_EQ(gmrRaceCurrentPage(), 0);
  EXPECT_EQ(gmRaceFlags & GM_RACE_FLAG_GHOSTS, 0u);
}

}  // namespace
