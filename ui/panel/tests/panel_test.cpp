// The car panels on the interface harness: items made from the descriptor
// lists, rectangles worked out from the layout keys the test writes (the
// second car lower by shift2 / 600), the texts the statics draw read back
// glyph by glyph from a font page made here, the name's dim colour, and the
// preview sets' cars (scene objects holding the upgrade parts) with the
// levels shown and the cameras bound to the previews' rectangles.
#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "cars/car.h"
#include "core/framework/vekstr.h"
#include "engine/font/font.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"
#include "engine/txm/txm.h"
#include "game/gm_messages.h"
#include "game/player/gm_player.h"
#include "math/geometry/r3dgeo.h"
#include "testing/uiharness.h"
#include "tools/strtab_writer.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/draw/ui_draw.h"
#include "ui/frame/ui_frame.h"
#include "ui/panel/ui_panel.h"
#include "ui/texts/ui_texts.h"
#include "ui/ui.h"

namespace {

using namespace drovak::testing;

constexpr float kW = UiHarness::kScreenWidth, kH = UiHarness::kScreenHeight;

// The reading font's page and characters.
constexpr const char* kReadPage = "panel_font";
constexpr const char* kGlyphs = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789$,.-%";

// The language's texts the panel shows.
constexpr const char* kDescriptions[3] = {"QUICKBUGGY", "BIGTRUCK", "FASTJEEP"};
constexpr const char* kNameCaption = "CAR";
constexpr const char* kCashCaption = "CASH";
// A language string that reads as a format: a static shows it as it is.
constexpr int32_t kPercentId = 41999;
constexpr const char* kPercentText = "10%D%S";

// The rectangle the keys give, moved down by `shift` reference pixels.
gmpRECT rectOf(const LayoutRect& k, int32_t shift = 0) {
  return {k.x0 / 800.0f, (k.y0 + shift) / 600.0f, (k.x0 + k.sx) / 800.0f, (k.y0 + k.sy + shift) / 600.0f};
}
void expectRect(const gmpADDRESS* a, const gmpRECT& r) {
  ASSERT_TRUE(a);
  EXPECT_NEAR(a->rect.x0, r.x0, 1e-6f) << a->number;
  EXPECT_NEAR(a->rect.y0, r.y0, 1e-6f) << a->number;
  EXPECT_NEAR(a->rect.x1, r.x1, 1e-6f) << a->number;
  EXPECT_NEAR(a->rect.y1, r.y1, 1e-6f) << a->number;
}
void expectRect(const gmpADDRESS* a, const LayoutRect& k, int32_t shift = 0) { expectRect(a, rectOf(k, shift)); }

// Keys of every stem of both sections, each rectangle distinct.
constexpr LayoutRect kExplain{40, 400, 300, 80}, kPreview{30, 20, 500, 360}, kName{40, 380, 200, 30},
    kCash{560, 380, 200, 30}, kCashText{560, 340, 200, 30}, kSplitPreview{60, 100, 300, 200},
    kSplitName{60, 300, 300, 30};
constexpr int32_t kShift = 240, kSplitShift = 250;

void writeLayout(bool withShift) {
  const char* s = UI_CARPANEL_SECTION;
  setLayoutRect(s, "staticCarExplain", kExplain);
  setLayoutRect(s, "animCarPreview", kPreview);
  setLayoutRect(s, "staticCarName", kName);
  setLayoutRect(s, "staticPlayerCash", kCash);
  setLayoutRect(s, "staticCashText", kCashText);
  setLayoutRect(s, "animCarPreviewSplit", kSplitPreview);
  setLayoutRect(s, "staticCarNameSplit", kSplitName);
  if (withShift) setLayoutInt(s, UI_KEY_SHIFT2, kShift);
  setLayoutRect(UI_SPLITPANEL_SECTION, "animCarPreviewSplit", kSplitPreview);
  setLayoutRect(UI_SPLITPANEL_SECTION, "staticCarNameSplit", kSplitName);
  setLayoutInt(UI_SPLITPANEL_SECTION, UI_KEY_SHIFT2, kSplitShift);
}

class Panel : public ::testing::Test {
 protected:
  void SetUp() override {
    std::set<std::string> names;
    for (int32_t type = 0; type < UI_PREVIEW_CARS; ++type) {
      const char* tires[CAR_UPGRADE_LEVELS] = {};
      ASSERT_EQ(carTireTextureNames(type, tires, CAR_UPGRADE_LEVELS), CAR_UPGRADE_LEVELS);
      names.insert(tires, tires + CAR_UPGRADE_LEVELS);
    }
    ASSERT_TRUE(ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(),
                         std::vector<std::string>(names.begin(), names.end())))
        << ui.failure();
    ASSERT_TRUE(ui.addClass(GM_CLASS_STATIC, "GMR_Static", gmrStaticProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_PREVIEW, "GMR_AnimPreview", gmrAnimPreviewProc, UI_CONTROL_PRIORITY));
    makeTable();
    ASSERT_TRUE(reading.make(kReadPage, kGlyphs));
    font = reading.font();
    ASSERT_TRUE(font);
    scene = scnCreate();
    ASSERT_TRUE(scene);
    for (int32_t set = 0; set < UI_PREVIEW_SETS; ++set)
      for (int32_t type = 0; type < UI_PREVIEW_CARS; ++type) {
        gmrPreviewCars[set][type] = addUpgradeCar(scene);
        ASSERT_TRUE(gmrPreviewCars[set][type]);
        gmrPreviewCams[set][type] = r3dCameraCreate();
        ASSERT_TRUE(gmrPreviewCams[set][type]);
      }
  }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& t : ui.framework.reports.all) std::cerr << "report: " << t << "\n";
    for (int32_t set = 0; set < UI_PREVIEW_SETS; ++set)
      for (int32_t type = 0; type < UI_PREVIEW_CARS; ++type) {
        if (gmrPreviewCams[set][type]) r3dCameraDestroy(gmrPreviewCams[set][type]);
        gmrPreviewCams[set][type] = nullptr;
        gmrPreviewCars[set][type] = nullptr;
      }
    reading.destroy();
    vekCurTable = nullptr;
    if (table) vekFreeTable(table);
    ui.stop();
    if (scene) scnDestroy(scene);
  }

  void makeTable() {
    std::vector<StrTabEntry> entries;
    for (int32_t type = 0; type < 3; ++type)
      entries.push_back({uint32_t(UI_TEXT_CAR + UI_TEXT_CAR_STRIDE * type + 2), 0, kDescriptions[type]});
    entries.push_back({uint32_t(UI_TEXT_CARPANEL_NAME), 0, kNameCaption});
    entries.push_back({uint32_t(UI_TEXT_CARPANEL_CASH), 0, kCashCaption});
    entries.push_back({uint32_t(kPercentId), 0, kPercentText});
    const std::vector<uint8_t> bytes = StrTabWriter::build(0x20000, "English", 0x1234567, 0x89AB, entries);
    table = _vekLoadTableMemory(bytes.data(), bytes.size());
    ASSERT_TRUE(table);
    vekCurTable = table;
  }

  // The boost and resonator levels a car shows: the one part of each kind
  // drawn, -1 for none or several.
  static std::pair<int32_t, int32_t> levelsOf(scnINSTANCE* car) {
    const char* names[3 * CAR_UPGRADE_LEVELS] = {};
    carUpgradeNames(0, names, 3 * CAR_UPGRADE_LEVELS);
    int32_t shown[2] = {-1, -1};
    for (int32_t kind = 0; kind < 2; ++kind)
      for (int32_t n = 0; n < CAR_UPGRADE_LEVELS; ++n) {
        const objINSTANCE* part = objFindName(car->tree, names[kind * CAR_UPGRADE_LEVELS + n]);
        if (part && !(part->flags & OBJ_NO_RENDER)) shown[kind] = shown[kind] == -1 ? n : -2;
      }
    return {shown[1], shown[0]};  // the boosters follow the resonators
  }

  // The panel's statics drawn with the reading font, their colours kept.
  void readable(const gmrCTRLDESC* list) {
    for (const gmrCTRLDESC* d = list; d->layout; ++d)
      if (gmpADDRESS* a = item(d->id); a && d->classId == GM_CLASS_STATIC)
        gmrStaticSetStyle(a, font, FONT_PROPORTIONAL, a->color, 0);
  }

  // The text a static draws, read back from its glyphs' cells.
  std::string textOf(int32_t id) {
    gmpADDRESS* a = item(id);
    if (!a) return "<none>";
    ui.draw();
    gmpSend(a, GMR_DRAW, nullptr, nullptr);
    return reading.read(UiHarness::drawnQuads(ui.takeDrawn()));
  }

  gmpADDRESS* item(int32_t id) {
    for (const gmrCTRLDESC* list : {gmrDescCarsComm, gmrDescCarsCommSplit, gmrDescCarsCommSplit2})
      for (const gmrCTRLDESC* d = list; d->layout; ++d)
        if (d->id == id) return gmpDlgFindItem(ui.dialog(), d->classId, d->id);
    return nullptr;
  }

  // The scene objects the dialog's previews drew.
  std::vector<scnINSTANCE*> carsDrawn() {
    ui.draw(GMR_DRAW);
    std::vector<scnINSTANCE*> out;
    for (const RendCall& c : ui.calls())
      if (c.kind == RendCall::kInstance) out.push_back(c.object);
    return out;
  }

  // The camera's viewport is the item's rectangle in pixels.
  static void expectViewport(const r3dCamera* camera, const gmpADDRESS* a) {
    ASSERT_TRUE(camera && a);
    EXPECT_NEAR(camera->viewportX, a->rect.x0 * kW, 1e-3f);
    EXPECT_NEAR(camera->viewportY, a->rect.y0 * kH, 1e-3f);
    EXPECT_NEAR(camera->viewportW, (a->rect.x1 - a->rect.x0) * kW, 1e-3f);
    EXPECT_NEAR(camera->viewportH, (a->rect.y1 - a->rect.y0) * kH, 1e-3f);
  }

  UiHarness ui;
  vekSTRTABLE* table = nullptr;
  ReadingFont reading;
  fontFONT* font = nullptr;
  scnSCENE* scene = nullptr;
};

// Created: the five items of the list, the preview at its page's default
// place, the captions by the cash flag; laid out from the keys; destroyed.
TEST_F(Panel, CreateLayoutDestroy) {
  gmpDIALOG* d = ui.dialog();
  ASSERT_EQ(gmrCarPanelCreateLobby(d, UI_CARPANEL_LOBBY_PAGE), 1);
  readable(gmrDescCarsComm);
  for (const gmrCTRLDESC* desc = gmrDescCarsComm; desc->layout; ++desc)
    EXPECT_TRUE(gmpDlgFindItem(d, desc->classId, desc->id)) << desc->id;
  EXPECT_EQ(item(UI_CARPANEL_PREVIEW)->flags & UI_ITEM_NOFOCUS, UI_ITEM_NOFOCUS);
  expectRect(item(UI_CARPANEL_PREVIEW), gmpRECT{0.0f, 0.05f, 0.55f, 0.65f});
  EXPECT_EQ(textOf(UI_CARPANEL_CASH_TEXT), "");  // no cash flag
  EXPECT_EQ(textOf(UI_CARPANEL_NAME), kNameCaption);
  gmrCarPanelDestroy(d);
  for (const gmrCTRLDESC* desc = gmrDescCarsComm; desc->layout; ++desc)
    EXPECT_FALSE(gmpDlgFindItem(d, desc->classId, desc->id)) << desc->id;

  ASSERT_EQ(gmrCarPanelCreate(d, 1, 0), 1);
  readable(gmrDescCarsComm);
  expectRect(item(UI_CARPANEL_PREVIEW), gmpRECT{0.035f, 0.0313333f, 0.665f, 0.7033333f});
  EXPECT_EQ(textOf(UI_CARPANEL_CASH_TEXT), kCashCaption);
  EXPECT_EQ(gmrCarPanelLayout(d), 0);  // no keys yet
  writeLayout(false);
  ASSERT_EQ(gmrCarPanelLayout(d), 1);  // no second car: shift2 not needed
  expectRect(item(UI_CARPANEL_EXPLAIN), kExplain);
  expectRect(item(UI_CARPANEL_PREVIEW), kPreview);
  expectRect(item(UI_CARPANEL_NAME), kName);
  expectRect(item(UI_CARPANEL_CASH), kCash);
  expectRect(item(UI_CARPANEL_CASH_TEXT), kCashText);

  // With a two-player panel in the dialog its second car is laid out from
  // the same section, lower by the section's shift2, which it then needs.
  ASSERT_EQ(gmrSplitCarPanelCreate(d), 1);
  EXPECT_EQ(gmrCarPanelLayout(d), 0);
  writeLayout(true);
  ASSERT_EQ(gmrCarPanelLayout(d), 1);
  expectRect(item(UI_SPLITPANEL_PREVIEW[1]), kSplitPreview, kShift);
  expectRect(item(UI_SPLITPANEL_NAME[1]), kSplitName, kShift);
  expectRect(item(UI_SPLITPANEL_PREVIEW[0]), kSplitPreview);  // player 0's stay
  gmrCarPanelDestroy(d);
  EXPECT_FALSE(item(UI_CARPANEL_EXPLAIN));
  EXPECT_TRUE(item(UI_SPLITPANEL_NAME[1]));
  gmrSplitCarPanelDestroy(d);
  for (int32_t player = 0; player < 2; ++player) {
    EXPECT_FALSE(item(UI_SPLITPANEL_PREVIEW[player]));
    EXPECT_FALSE(item(UI_SPLITPANEL_NAME[player]));
  }
  EXPECT_EQ(gmrCarPanelLayout(d), 0);  // nothing to lay out
}

// The profile's car: its upgrades on set A's car of the type, the type's
// description, the profile's cash; the name dimmed with its alpha kept.
TEST_F(Panel, SetCarShowsTheProfilesCar) {
  gmpDIALOG* d = ui.dialog();
  gmPLAYER profile{};
  profile.cash = 1500;
  profile.cars[1] = {1, 2, 3, 0, 1};                   // owned: boost 2, resonator 3
  EXPECT_EQ(gmrCarPanelSetCar(d, &profile, 1, 0), 0);  // no panel yet
  ASSERT_EQ(gmrCarPanelShow(d, &profile, 0, 0), 1);
  readable(gmrDescCarsComm);
  EXPECT_EQ(textOf(UI_CARPANEL_EXPLAIN), kDescriptions[0]);
  gmpSetColor(item(UI_CARPANEL_NAME), 0x80FFFFFF);
  ASSERT_EQ(gmrCarPanelSetCar(d, &profile, 1, 1), 1);
  EXPECT_EQ(textOf(UI_CARPANEL_EXPLAIN), kDescriptions[1]);
  EXPECT_EQ(textOf(UI_CARPANEL_CASH), "$1500");  // "$1 500": a blank draws no glyph
  EXPECT_EQ(textOf(UI_CARPANEL_NAME), kNameCaption);
  EXPECT_EQ(item(UI_CARPANEL_NAME)->color, 0x80D0D0D0u);
  EXPECT_EQ(levelsOf(gmrPreviewCars[0][1]), std::make_pair(2, 3));
  EXPECT_EQ(carsDrawn(), std::vector<scnINSTANCE*>{gmrPreviewCars[0][1]});
  expectViewport(gmrPreviewCams[0][1], item(UI_CARPANEL_PREVIEW));
  ASSERT_EQ(gmrCarPanelSetCar(d, &profile, 1, 0), 1);
  EXPECT_EQ(item(UI_CARPANEL_NAME)->color, 0x80FFFFFFu);
  // A type outside 0..2 changes nothing.
  EXPECT_EQ(gmrCarPanelSetCar(d, &profile, 3, 1), 0);
  EXPECT_EQ(gmrCarPanelSetCar(d, &profile, -1, 1), 0);
  EXPECT_EQ(textOf(UI_CARPANEL_EXPLAIN), kDescriptions[1]);
  EXPECT_EQ(item(UI_CARPANEL_NAME)->color, 0x80FFFFFFu);
  // Dimming takes the name and the description, each keeping its alpha.
  gmpSetColor(item(UI_CARPANEL_EXPLAIN), 0x40FFFFFF);
  gmrCarPanelDim(d, 1);
  EXPECT_EQ(item(UI_CARPANEL_NAME)->color, 0x80D0D0D0u);
  EXPECT_EQ(item(UI_CARPANEL_EXPLAIN)->color, 0x40D0D0D0u);
  gmrCarPanelDim(d, 0);
  EXPECT_EQ(item(UI_CARPANEL_EXPLAIN)->color, 0x40FFFFFFu);
  // Without a profile (none is current) the cash is empty.
  ASSERT_EQ(gmPlayerGetCurrent(), nullptr);
  ASSERT_EQ(gmrCarPanelSetCar(d, nullptr, 2, 0), 1);
  EXPECT_EQ(textOf(UI_CARPANEL_CASH), "");
  EXPECT_EQ(textOf(UI_CARPANEL_EXPLAIN), kDescriptions[2]);
}

// Levels given: shown on set A's car, the texts emptied; any value out of
// range is refused and changes nothing.
TEST_F(Panel, UpgradesOutOfRangeAreRefused) {
  gmpDIALOG* d = ui.dialog();
  gmPLAYER profile{};
  profile.cash = 20;
  ASSERT_EQ(gmrCarPanelShow(d, &profile, 2, 0), 1);
  readable(gmrDescCarsComm);
  ASSERT_EQ(gmrCarPanelSetCar(d, &profile, 2, 0), 1);
  ASSERT_EQ(gmrCarPanelSetCarUpgrades(d, 2, 1, 0, 3, 2, 0), 1);
  EXPECT_EQ(levelsOf(gmrPreviewCars[0][2]), std::make_pair(1, 0));
  EXPECT_EQ(textOf(UI_CARPANEL_EXPLAIN), "");
  EXPECT_EQ(textOf(UI_CARPANEL_CASH), "");
  ASSERT_EQ(gmrCarPanelSetCar(d, &profile, 2, 0), 1);  // the texts back
  struct Case {
    int32_t type, booster, resonator, tires, skin;
  };
  for (const Case& c : {Case{3, 0, 0, 0, 0}, Case{-1, 0, 0, 0, 0}, Case{0, 4, 0, 0, 0}, Case{0, 0, 4, 0, 0},
                        Case{0, 0, 0, 4, 0}, Case{0, 0, 0, 0, 4}, Case{0, -1, 0, 0, 0}, Case{0, 0, 0, 0, -1}}) {
    EXPECT_EQ(gmrCarPanelSetCarUpgrades(d, c.type, c.booster, c.resonator, c.tires, c.skin, 1), 0)
        << c.type << c.booster << c.resonator << c.tires << c.skin;
  }
  EXPECT_EQ(levelsOf(gmrPreviewCars[0][2]), std::make_pair(1, 0));
  EXPECT_EQ(carsDrawn(), std::vector<scnINSTANCE*>{gmrPreviewCars[0][2]});
  EXPECT_EQ(textOf(UI_CARPANEL_EXPLAIN), kDescriptions[2]);
  EXPECT_EQ(textOf(UI_CARPANEL_CASH), "$20");
  EXPECT_EQ(item(UI_CARPANEL_NAME)->color & 0xFFFFFF, 0xFFFFFFu);
}

// Hidden, the preview draws nothing but its car still turns every frame.
TEST_F(Panel, ShowAndHideThePreview) {
  gmpDIALOG* d = ui.dialog();
  ASSERT_EQ(gmrCarPanelCreate(d, 0, 0), 1);
  ASSERT_EQ(gmrCarPanelSetCarUpgrades(d, 0, 0, 0, 0, 0, 0), 1);
  scnINSTANCE* car = gmrPreviewCars[0][0];
  EXPECT_EQ(carsDrawn(), std::vector<scnINSTANCE*>{car});
  gmrCarPanelShowPreview(d, 0);
  EXPECT_TRUE(carsDrawn().empty());
  r3dMSetRotY(&car->placement, 33.0f);
  ui.frame(125);
  r3dM expected;
  r3dMSetRotY(&expected, gmrAnimPreviewAngle());
  for (int i : {0, 2, 8, 10}) EXPECT_NEAR(car->placement.m[i], expected.m[i], 1e-5f) << i;
  gmrCarPanelShowPreview(d, 1);
  EXPECT_EQ(carsDrawn(), std::vector<scnINSTANCE*>{car});
}

// Player 0 shows set A's car, player 1 set B's, each with its own levels and
// through the camera of its set bound to its preview's laid-out rectangle.
TEST_F(Panel, SplitPanelShowsEachPlayersPreviewSet) {
  gmpDIALOG* d = ui.dialog();
  EXPECT_EQ(gmrSplitCarPanelCreate(d), 0);  // made, but no keys to lay them out
  gmrSplitCarPanelDestroy(d);
  writeLayout(true);
  ASSERT_EQ(gmrSplitCarPanelCreate(d), 1);
  readable(gmrDescCarsCommSplit);
  readable(gmrDescCarsCommSplit2);
  expectRect(item(UI_SPLITPANEL_PREVIEW[0]), kSplitPreview);
  expectRect(item(UI_SPLITPANEL_NAME[0]), kSplitName);
  expectRect(item(UI_SPLITPANEL_PREVIEW[1]), kSplitPreview, kSplitShift);
  expectRect(item(UI_SPLITPANEL_NAME[1]), kSplitName, kSplitShift);
  for (int32_t player = 0; player < 2; ++player) {
    EXPECT_EQ(textOf(UI_SPLITPANEL_NAME[player]), kNameCaption);
    EXPECT_EQ(item(UI_SPLITPANEL_PREVIEW[player])->flags & UI_ITEM_NOFOCUS, UI_ITEM_NOFOCUS);
  }
  const int32_t first[4] = {3, 1, 0, 0}, second[4] = {0, 2, 1, 3};
  ASSERT_EQ(gmrSplitCarPanelSetCar(d, 0, 1, first), 1);
  ASSERT_EQ(gmrSplitCarPanelSetCar(d, 1, 1, second), 1);
  EXPECT_EQ(levelsOf(gmrPreviewCars[0][1]), std::make_pair(3, 1));
  EXPECT_EQ(levelsOf(gmrPreviewCars[1][1]), std::make_pair(0, 2));
  expectViewport(gmrPreviewCams[0][1], item(UI_SPLITPANEL_PREVIEW[0]));
  expectViewport(gmrPreviewCams[1][1], item(UI_SPLITPANEL_PREVIEW[1]));
  const std::vector<scnINSTANCE*> drawn = carsDrawn();
  EXPECT_EQ(std::set<scnINSTANCE*>(drawn.begin(), drawn.end()),
            (std::set<scnINSTANCE*>{gmrPreviewCars[0][1], gmrPreviewCars[1][1]}));
  // Refused: a third player, a bad type, a level out of range, no levels.
  const int32_t bad[4] = {0, 0, 4, 0};
  EXPECT_EQ(gmrSplitCarPanelSetCar(d, 2, 0, first), 0);
  EXPECT_EQ(gmrSplitCarPanelSetCar(d, -1, 0, first), 0);
  EXPECT_EQ(gmrSplitCarPanelSetCar(d, 1, 3, first), 0);
  EXPECT_EQ(gmrSplitCarPanelSetCar(d, 1, 1, bad), 0);
  EXPECT_EQ(gmrSplitCarPanelSetCar(d, 1, 1, nullptr), 0);
  EXPECT_EQ(levelsOf(gmrPreviewCars[1][1]), std::make_pair(0, 2));
  gmrSplitCarPanelDestroy(d);
  EXPECT_EQ(gmrSplitCarPanelSetCar(d, 0, 1, first), 0);
  EXPECT_TRUE(carsDrawn().empty());
}

}  // namespace

// A page's statics get their descriptors' strings at creation, and a string
// id in a format's place is shown as it is: its conversions take no
// arguments (formatted, "%D%S" would read stack garbage).
TEST_F(Panel, StaticsShowLanguageStringsAsTheyAre) {
  gmpDIALOG* d = ui.dialog();
  const gmrCTRLDESC list[] = {{UI_CARPANEL_NAME, GM_CLASS_STATIC, "staticCarName", UI_TEXT_CARPANEL_NAME},
                              {UI_CARPANEL_EXPLAIN, GM_CLASS_STATIC, "staticCarExplain", 0},
                              {0, 0, nullptr, 0}};
  ASSERT_EQ(gmrCreateControls(d, list, UI_ITEM_SHOWN), 1);
  readable(list);
  EXPECT_EQ(textOf(UI_CARPANEL_NAME), kNameCaption);
  EXPECT_EQ(textOf(UI_CARPANEL_EXPLAIN), "");
  // A string id in the format's place, through a pointer: the call takes
  // either, which the format check of a direct call cannot know.
  const auto staticPrintf = &gmrStaticPrintf;
  ASSERT_EQ(staticPrintf(item(UI_CARPANEL_EXPLAIN), reinterpret_cast<const char*>(kPercentId)), 1);
  EXPECT_EQ(textOf(UI_CARPANEL_EXPLAIN), kPercentText);
  ASSERT_EQ(gmrStaticSetText(item(UI_CARPANEL_EXPLAIN), reinterpret_cast<vekPtrInt>("#41999")), 1);
  EXPECT_EQ(textOf(UI_CARPANEL_EXPLAIN), kPercentText);
  gmrDestroyControls(d, list);
}
