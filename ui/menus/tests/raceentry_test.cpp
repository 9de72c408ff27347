// The race entry on the interface harness, pushed over a championship
// stand-in as the championship screen pushes it, with a championship script,
// an opponent table, faces and a profile made here: the field's rows read
// back glyph by glyph (the player first, the opponents that run
// championship races, none that does not), the fee, prize and remainder;
// the race button pays the fee, saves the profile and loads the track's map
// at its entry point (the tenth track at its own); the back button and Esc
// leave without paying; a cash short of the fee shows the notice and pays
// nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/framework/vekstr.h"
#include "core/messages/scripts/scrp.h"
#include "game/config/gm_config.h"
#include "game/gamedata.h"
#include "game/gm.h"
#include "game/gm_messages.h"
#include "game/level/gm_level.h"
#include "game/map/gm_map.h"
#include "game/player/gm_player.h"
#include "game/start/gm_start.h"
#include "modeldb/pictures/pxa.h"
#include "race/race.h"
#include "testing/fontpage.h"
#include "testing/scratch.h"
#include "testing/tgabytes.h"
#include "testing/uiharness.h"
#include "tools/strtab_writer.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/draw/ui_draw.h"
#include "ui/frame/ui_frame.h"
#include "ui/menus/ui_menus.h"
#include "ui/menus/ui_raceentry.h"
#include "ui/texts/ui_texts.h"

namespace {

using namespace drovak::testing;

constexpr const char* kReadPage = "entry_font";
constexpr const char* kGlyphs = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:.,()\"$-";
constexpr int32_t kFrameMs = 50;
// Past the half-second fade-out of a press.
constexpr int32_t kCloseFrames = 15;
// Track 1 costs 400 and pays 900 to the winner; track 10 costs 700.
constexpr int32_t kFee = 400, kPrize = 900, kLastFee = 700;
constexpr int32_t kCash = 1000;
const std::string kChampionship =
    "Section Keys \"Common\"\n  DefaultCash = 1000\nEnd\n"
    "Section Keys \"Track1\"\n  AccessCash = 0\n  IsOpened = 1\n  RaceTariff = 400\n  Place1 = 900\n"
    "  Place2 = 500\n  Place3 = 200\nEnd\n"
    "Section Keys \"Track10\"\n  AccessCash = 0\n  IsOpened = 1\n  RaceTariff = 700\n  Place1 = 5000\nEnd\n";

// Track 1's opponents: AI 1 (Rusty, the truck, boost 2) and AI 3 (Bolt,
// tires 1) run championship races (bit 4 of Races); AI 2 runs single races
// only; AI 4 and 5 have no entry.
std::string aiLine(int32_t n, int32_t ref, int32_t boost, int32_t reson, int32_t tires, int32_t races) {
  const std::string a = "  AI" + std::to_string(n);
  return a + "Ref = " + std::to_string(ref) + "\n" + a + "Car = 0\n" + a + "Boost = " + std::to_string(boost) +
         "\n" + a + "Reson = " + std::to_string(reson) + "\n" + a + "Tires = " + std::to_string(tires) + "\n" + a +
         "Path (String) = \"p" + std::to_string(n) + "\"\n" + a + "Races = " + std::to_string(races) + "\n";
}
const std::string kLayouts =
    "Section Keys \"AIRace1\"\n  CoeffCommonOpponents = 1.0\n" + aiLine(1, 1, 2, 0, 0, 4) +
    aiLine(2, 2, 0, 0, 0, 1) + aiLine(3, 3, 0, 0, 1, 7) + "End\n" +
    "Section Keys \"AIPlayer1\"\n  Skin = 0\n  Car = 1\n  Face (String) = \"face2\"\nEnd\n" +
    "Section Keys \"AIPlayer2\"\n  Skin = 0\n  Car = 0\n  Face (String) = \"face2\"\nEnd\n" +
    "Section Keys \"AIPlayer3\"\n  Skin = 0\n  Car = 2\n  Face (String) = \"face1\"\nEnd\n";

// A root screen below the championship: closing every screen stops there.
int32_t rootProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  return gmpDefDialogProc(message, sender, param, userData, self);
}
// The championship screen's place on the stack.
int32_t championshipProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                         gmpADDRESS* self) {
  return gmpDefDialogProc(message, sender, param, userData, self);
}

std::string noSpaces(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  return s;
}

class RaceEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(), {UI_TEX_PANEL}))
        << ui.failure();
    ASSERT_TRUE(ui.addClass(GM_CLASS_STATIC, "GMR_Static", gmrStaticProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_TABLE, "GMR_Table", gmrTableProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_MSGBOX_BUTTON, "GMR_MsgBoxButton", gmrMsgBoxButtonProc, UI_CONTROL_PRIORITY));
    makeTable();
    ASSERT_TRUE(reading.make(kReadPage, kGlyphs));
    gmrRaceEntrySetFonts(reading.font(), reading.font());
    makeFolders();
    addScript(GM_SCRIPT_CHAMPIONSHIP, kChampionship);
    addScript(GM_SCRIPT_AI_LAYOUTS, kLayouts);
    // The faces and the profiles of the folders, as the start-up loads them.
    ASSERT_EQ(gmGameEvent(GM_EVENT_CLASSES_USER), 1);
    profile = gmPlayerCreate("ANNA", nullptr);
    ASSERT_TRUE(profile);
    gmPlayerSelect(profile);
    profile->cash = kCash;
    profile->cars[1].boost = 3;
    profile->cars[1].resonator = 1;
    gmSetCurCar(1);
    gmSetGameMode(GM_MODE_CHAMP);
    gmSetCurTrack(0);
    // The layout: every control a strip at the top, the table over the
    // screen's middle, wide enough for the rows' texts.
    for (const gmrCTRLDESC* c = gmrDescRaceEntry; c->layout; ++c)
      setLayoutRect(UI_RACEENTRY_SECTION, c->layout, {0, 0, 800, 20});
    setLayoutRect(UI_RACEENTRY_SECTION, "table", {0, 100, 800, 400});
    setLayoutRect(UI_RACEENTRY_SECTION, UI_KEY_RECT_FRAME, {40, 80, 720, 440});
    root = gmpPushDialog(rootProc, 0, GMPD_STOPCLOSE);
    ASSERT_TRUE(root);
    champ = gmpPushDialog(championshipProc, 0, GM_PUSH_MENU);
    ASSERT_TRUE(champ);
  }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& t : ui.framework.reports.all) std::cerr << "report: " << t << "\n";
    gmpDestroyAddress(GM_ADR_LOAD, 0);
    while (gmpGetTopDialog() && gmpGetTopDialog() != ui.dialog()) gmpPopDialog(gmpGetTopDialog(), 1, 1, 1);
    gmSetGameMode(GM_MODE_DIRECT);
    gmGameEvent(GM_EVENT_TERM_CLASSES_USER);  // the faces and profiles
    gmcTermScripts();
    gmrRaceEntrySetFonts(nullptr, nullptr);
    reading.destroy();
    vekCurTable = nullptr;
    if (table) vekFreeTable(table);
    ui.stop();
  }

  void makeTable() {
    std::vector<StrTabEntry> e = {
        {uint32_t(DROVAK_TEXT_TRACK_NAME), 0, "BEACH"},     {uint32_t(DROVAK_TEXT_TRACK_MAP), 0, "BEACHMAP"},
        {uint32_t(DROVAK_TEXT_TRACK_NAME + 9), 0, "FINAL"}, {uint32_t(DROVAK_TEXT_TRACK_MAP + 9), 0, "FINALMAP"},
        {uint32_t(DROVAK_TEXT_AI_NAME), 0, "RUSTY"},        {uint32_t(DROVAK_TEXT_AI_NAME + 1), 0, "SANDY"},
        {uint32_t(DROVAK_TEXT_AI_NAME + 2), 0, "BOLT"},     {uint32_t(UI_TEXT_RACEENTRY_FEE), 0, "FEE"},
        {uint32_t(UI_TEXT_RACEENTRY_REMAINDER), 0, "LEFT"}, {uint32_t(UI_TEXT_RACEENTRY_TRACK), 0, "TRACK"},
        {uint32_t(UI_TEXT_RACEENTRY_PRIZE), 0, "PRIZE"},    {uint32_t(UI_TEXT_RACEENTRY_HEAD_FACE), 0, "FIELD"},
        {uint32_t(UI_TEXT_RACEENTRY_HEAD[0]), 0, "CAR"},    {uint32_t(UI_TEXT_RACEENTRY_HEAD[1]), 0, "RES"},
        {uint32_t(UI_TEXT_RACEENTRY_HEAD[2]), 0, "BST"},    {uint32_t(UI_TEXT_RACEENTRY_HEAD[3]), 0, "TIR"},
        {uint32_t(UI_TEXT_RACEENTRY_LEVEL), 0, "L%i"},      {uint32_t(UI_TEXT_RACEENTRY_NO_LEVEL), 0, "-"},
        {uint32_t(UI_TEXT_NO_CASH_FOR_FEE), 0, "NO CASH"},  {uint32_t(UI_TEXT_OK), 0, "OK"},
    };
    const char* cars[GM_CAR_COUNT] = {"BUGGY", "TRUCK", "JEEP"};
    for (int32_t type = 0; type < GM_CAR_COUNT; ++type)
      e.push_back({uint32_t(UI_TEXT_CAR + UI_TEXT_CAR_STRIDE * type + 1), 0, cars[type]});
    const std::vector<uint8_t> bytes = StrTabWriter::build(0x20000, "English", 0x1234567, 0x89AB, e);
    table = _vekLoadTableMemory(bytes.data(), bytes.size());
    ASSERT_TRUE(table);
    vekCurTable = table;
    gmrCheckFormats(table);
  }

  // The profile and face folders; two faces of 128 x 256.
  void makeFolders() {
    const std::string players = ui.dir + "/players", faces = ui.dir + "/faces";
    for (const std::string& d : {players, faces}) {
      std::filesystem::remove_all(d);
      std::filesystem::create_directories(d);
    }
    ASSERT_EQ(gmPathAdd(GM_PATH_KIND_ALL, GM_PATH_PLAYER, players.c_str(), 0, 0), 1);
    ASSERT_EQ(gmPathAdd(GM_PATH_KIND_ALL, GM_PATH_FACES, faces.c_str(), 0, 0), 1);
    for (const char* name : {"face1.tga", "face2.tga"}) {
      TgaFile f;
      f.width = GM_FACE_WIDTH;
      f.height = GM_FACE_HEIGHT;
      f.pixels.assign(size_t(GM_FACE_WIDTH) * GM_FACE_HEIGHT * 3, name[4] == '1' ? 0x40 : 0xC0);
      const std::vector<uint8_t> bytes = tgaBytes(f);
      writeText(faces + "/" + name, std::string(bytes.begin(), bytes.end()));
    }
  }

  static void addScript(const char* name, const std::string& text) {
    scrpSCRIPT* script = scrpConvertText(name, text.c_str(), static_cast<int32_t>(text.size()));
    ASSERT_NE(script, nullptr) << name;
    gmcAddScript(script, 0);
  }

  // Pushed as the championship screen pushes it; its fade-in run out.
  gmpDIALOG* open() {
    entry = gmrPushInRace(gmrScrRaceEntry, GM_PUSH_OVERLAY);
    if (entry) ui.frames(15, kFrameMs);
    return entry;
  }
  gmpADDRESS* item(uint32_t classId, int32_t id) { return entry ? gmpDlgFindItem(entry, classId, id) : nullptr; }
  gmpADDRESS* tableItem() { return item(GM_CLASS_TABLE, UI_RACEENTRY_TABLE); }
  std::string drawnText(gmpADDRESS* a) {
    ui.takeDrawn();
    gmpSend(a, GMR_DRAW, nullptr, nullptr);
    return reading.read(UiHarness::drawnQuads(ui.takeDrawn()));
  }
  // A button pressed as the player does, then frames until the fade-out
  // has closed the screen (or a map load began).
  void press(int32_t id) {
    gmpADDRESS* b = item(GM_CLASS_MSGBOX_BUTTON, id);
    ASSERT_TRUE(b) << id;
    const float at[2] = {(b->rect.x0 + b->rect.x1) * 0.5f, (b->rect.y0 + b->rect.y1) * 0.5f};
    gmpSend(b, GM_MSG_LEFT_DOWN, at, nullptr);
    for (int32_t i = 0; i < kCloseFrames && !gmpFindAddress(GM_ADR_LOAD, 0); ++i) ui.frame(kFrameMs);
  }
  static std::string money(int32_t amount) {
    char text[32] = "";
    gmFormatMoney(amount, text, sizeof text);
    return noSpaces(text);
  }
  // The profile file as written, read back.
  int32_t savedCash() {
    gmPLAYER* p = gmPlayerLoad(profile->file);
    if (!p) return -1;
    const int32_t cash = p->cash;
    gmPlayerFree(p);
    return cash;
  }

  UiHarness ui;
  ReadingFont reading;
  vekSTRTABLE* table = nullptr;
  gmPLAYER* profile = nullptr;
  gmpDIALOG* root = nullptr;
  gmpDIALOG* champ = nullptr;
  gmpDIALOG* entry = nullptr;
};

// The field: the player with its car's levels (resonator 1, boost 3, no
// tires), then Rusty (the truck, boost 2) and Bolt (the jeep, tires 1); Sandy
// runs no championship race. Each row carries its face slot's texture. The
// statics: the track, the fee and prize, and the cash left after the fee.
TEST_F(RaceEntry, FieldAndPrices) {
  ASSERT_TRUE(open());
  gmpADDRESS* t = tableItem();
  ASSERT_EQ(gmrTableGetRowCount(t), 3);
  EXPECT_EQ(drawnText(t),
            "FIELDCARRESBSTTIR"
            "ANNATRUCKL1L3-"
            "RUSTYTRUCK-L2-"
            "BOLTJEEP--L1");
  EXPECT_EQ(gmrTableGetRowData(t, 0), gmFaceGetTexture(0));
  EXPECT_EQ(gmrTableGetRowData(t, 1), gmFaceGetTexture(1));
  EXPECT_EQ(gmrTableGetRowData(t, 2), gmFaceGetTexture(3));
  // Each row's face is drawn in its cell of column 0, no wider than
  // 0.5948 of its height, row 0's above row 1's.
  ui.takeDrawn();
  gmpSend(t, GMR_DRAW, nullptr, nullptr);
  std::vector<DrawnQuad> faces;
  for (const DrawnQuad& q : UiHarness::drawnQuads(ui.takeDrawn()))
    if (q.texture &&
        (q.texture == gmFaceGetTexture(0) || q.texture == gmFaceGetTexture(1) || q.texture == gmFaceGetTexture(3)))
      faces.push_back(q);
  ASSERT_EQ(faces.size(), 3u);
  const float column0Right = 0.06f + 0.94f * UI_RACEENTRY_WIDTHS[0];  // the table spans the width
  for (const DrawnQuad& q : faces) {
    EXPECT_LE(q.rect.right, column0Right + 1e-4f);
    EXPECT_LE(q.rect.right - q.rect.left, UI_RACEENTRY_FACE_ASPECT * (q.rect.bottom - q.rect.top) + 1e-4f);
  }
  EXPECT_EQ(faces[0].texture, gmFaceGetTexture(0));
  EXPECT_LT(faces[0].rect.bottom, faces[1].rect.top + 1e-4f);
  EXPECT_EQ(drawnText(item(GM_CLASS_STATIC, UI_RACEENTRY_TRACK)), "TRACK:\"BEACH\"");
  // The screen's frame: the dark layer over the whole screen first, then
  // the panel, and each button's face inside its rectangle.
  const std::vector<RendCall> calls = ui.drawScreen();
  const auto first = std::find_if(calls.begin(), calls.end(), [](const RendCall& c) {
    return c.kind == RendCall::kScreenPoly && !c.vertices.empty();
  });
  ASSERT_NE(first, calls.end());
  EXPECT_EQ(first->vertices[0].color, UI_RACEENTRY_SHADE);
  float right = 0.0f, bottom = 0.0f;
  for (const rendVERTEX& v : first->vertices) {
    right = std::max(right, v.x);
    bottom = std::max(bottom, v.y);
  }
  EXPECT_NEAR(right, float(UiHarness::kScreenWidth), 1.0f);
  EXPECT_NEAR(bottom, float(UiHarness::kScreenHeight), 1.0f);
  for (int32_t id : {UI_RACEENTRY_RACE, UI_RACEENTRY_BACK}) {
    gmpADDRESS* b = item(GM_CLASS_MSGBOX_BUTTON, id);
    ASSERT_TRUE(b);
    int32_t pieces = 0;
    for (const DrawnQuad& q : UiHarness::drawnQuads(calls))
      if (q.name == UI_TEX_PANEL && q.rect.left >= b->rect.x0 - 1e-4f && q.rect.right <= b->rect.x1 + 1e-4f &&
          q.rect.top >= b->rect.y0 - 1e-4f && q.rect.bottom <= b->rect.y1 + 1e-4f)
        ++pieces;
    EXPECT_GT(pieces, 0) << id;
  }
  EXPECT_EQ(drawnText(item(GM_CLASS_STATIC, UI_RACEENTRY_FEE)), "FEE:" + money(kFee));
  EXPECT_EQ(drawnText(item(GM_CLASS_STATIC, UI_RACEENTRY_PRIZE)), "PRIZE:" + money(kPrize));
  EXPECT_EQ(drawnText(item(GM_CLASS_STATIC, UI_RACEENTRY_REMAINDER)), "(LEFT:" + money(kCash - kFee) + ")");
}

// The race button pays 400 of 1000, the file holds 600, every screen above
// the root has gone and the loader has the track's map at "RaceEntry"; the
// tenth track loads at "ChampionshipEntry".
TEST_F(RaceEntry, RacePaysAndLoads) {
  struct Case {
    int32_t track;
    int32_t fee;
    const char* map;
    const char* entryPoint;
  };
  const Case cases[] = {{0, kFee, "BEACHMAP", "RaceEntry"}, {9, kLastFee, "FINALMAP", "ChampionshipEntry"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.track);
    profile->cash = kCash;
    gmSetCurTrack(c.track);
    if (gmpGetTopDialog() != champ) {
      champ = gmpPushDialog(championshipProc, 0, GM_PUSH_MENU);
      ASSERT_TRUE(champ);
    }
    ASSERT_TRUE(open());
    press(UI_RACEENTRY_RACE);
    EXPECT_EQ(profile->cash, kCash - c.fee);
    EXPECT_EQ(savedCash(), kCash - c.fee);
    EXPECT_EQ(gmpGetTopDialog(), root);
    EXPECT_STREQ(gmfGetLoader()->mapFile, c.map);
    EXPECT_STREQ(gmfGetLoader()->entryPoint, c.entryPoint);
    gmpDestroyAddress(GM_ADR_LOAD, 0);
  }
}

// Back and Esc close the entry over the championship screen; nothing is
// paid, written or loaded.
TEST_F(RaceEntry, BackAndEscapePayNothing) {
  for (int32_t how = 0; how < 2; ++how) {
    SCOPED_TRACE(how);
    ASSERT_TRUE(open());
    if (how == 0) {
      press(UI_RACEENTRY_BACK);
    } else {
      const INPActionMap map = UiHarness::menuMap({GM_MENU_CANCEL});
      gmpSend(entry->self, GM_MSG_MENU_ACTIONS, &map, nullptr);
      ui.frames(2, kFrameMs);
    }
    EXPECT_EQ(gmpGetTopDialog(), champ);
    EXPECT_EQ(profile->cash, kCash);
    EXPECT_FALSE(std::filesystem::exists(profile->file));
    EXPECT_FALSE(gmpFindAddress(GM_ADR_LOAD, 0));
  }
}

// Cash short of the fee at the press: the notice's box opens over the entry
// with its one button, the entry stays and nothing is paid or loaded.
TEST_F(RaceEntry, CashShortShowsNoticeAndPaysNothing) {
  profile->cash = kFee - 1;
  ASSERT_TRUE(open());
  press(UI_RACEENTRY_RACE);
  gmpDIALOG* box = gmpGetTopDialog();
  ASSERT_NE(box, entry);
  ASSERT_TRUE(gmpDlgFindItem(box, GM_CLASS_MSGBOX_BUTTON, UI_MSGBOX_FIRST));
  EXPECT_FALSE(gmpDlgFindItem(box, GM_CLASS_MSGBOX_BUTTON, UI_MSGBOX_SECOND));
  // The box writes with the game's font: read its text with the test's.
  gmpADDRESS* notice = gmpDlgFindItem(box, GM_CLASS_STATIC, UI_MSGBOX_TEXT);
  gmrStaticSetStyle(notice, reading.font(), 0, 0xFFFFFF, 0);
  EXPECT_EQ(drawnText(notice), "NOCASH");
  EXPECT_EQ(profile->cash, kFee - 1);
  EXPECT_FALSE(gmpFindAddress(GM_ADR_LOAD, 0));
  EXPECT_FALSE(std::filesystem::exists(profile->file));
}

}  // namespace
