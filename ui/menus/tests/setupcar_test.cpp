// The car set-up screen on the interface harness, pushed in the menu frame
// for a profile of the list: buying and selling a car and an upgrade level
// through the real message boxes (cash and ownership read back from the
// saved profile file, the refusals when the money is short), the rule of one
// level at a time, the blink of a bought booster on the preview car (its
// parts probed frame by frame), the pages switched by their tabs, the exits
// held while the car is not owned, and the car panel's texts and preview.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cars/car.h"
#include "core/framework/vekstr.h"
#include "core/messages/scripts/scrp.h"
#include "engine/font/font.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"
#include "game/gm.h"
#include "game/gm_messages.h"
#include "game/input/gm_input.h"
#include "game/level/gm_level.h"
#include "game/player/gm_player.h"
#include "math/geometry/r3dgeo.h"
#include "modeldb/pictures/pxa.h"
#include "testing/fontpage.h"
#include "testing/uiharness.h"
#include "tools/strtab_writer.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/draw/ui_draw.h"
#include "ui/frame/ui_frame.h"
#include "ui/menus/ui_menus.h"
#include "ui/menus/ui_setupcar.h"
#include "ui/panel/ui_panel.h"
#include "ui/texts/ui_texts.h"
#include "ui/ui.h"

namespace {

using namespace drovak::testing;

constexpr int32_t kFrameMs = 100;
constexpr const char* kReadPage = "setupcar_font";
constexpr const char* kGlyphs = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789$?";

// Prices: the cars 1000, 3000 and 2000 (type 2 is the cheaper of the two not
// owned); the booster of type 0 100, 200 and 400 by level, resales 90 %.
constexpr int32_t kCash = 2500;
constexpr int32_t kCarPrice[GM_CAR_COUNT] = {1000, 3000, 2000};
constexpr int32_t kBoostPrice[3] = {100, 200, 400};
const std::string kChampionship =
    "Section Keys \"Common\"\n  DefaultCash = 2500\nEnd\n"
    "Section Keys \"Car1\"\n  IsEnabled = 1\n  AccessCash = 1000\nEnd\n"
    "Section Keys \"Car2\"\n  IsEnabled = 0\n  AccessCash = 3000\nEnd\n"
    "Section Keys \"Car3\"\n  IsEnabled = 0\n  AccessCash = 2000\nEnd\n"
    "Section Keys \"Boost-Car1\"\n  Level1 = 100\n  Level2 = 200\n  Level3 = 400\nEnd\n"
    "Section Keys \"Resonator-Car1\"\n  Level1 = 50\n  Level2 = 60\n  Level3 = 70\nEnd\n"
    "Section Keys \"Tires-Car1\"\n  Level1 = 10\n  Level2 = 20\n  Level3 = 30\nEnd\n";
constexpr const char* kCarNames[GM_CAR_COUNT] = {"BUGGY", "TRUCK", "JEEP"};
constexpr const char* kDescriptions[GM_CAR_COUNT] = {"QUICKBUGGY", "BIGTRUCK", "FASTJEEP"};

// Every control of the list a wide strip: the texts fit on one line.
void writeLayout(const gmrCTRLDESC* list, const char* section) {
  for (const gmrCTRLDESC* c = list; c->layout; ++c) setLayoutRect(section, c->layout, {0, 0, 800, 100});
}

std::vector<std::string> textures() {
  std::vector<std::string> t = {UI_BUTTON_FACE,  UI_BUTTON_RADIO_FACE, UI_BUTTON_RACE_FACE, UI_BUTTON_BACK_FACE,
                                UI_BUTTON_FLARE, UI_HEADER_SKIN,       UI_TEX_PANEL};
  for (int i = 1; i <= UI_BUTTON_BARS; ++i) t.push_back("ButtonPodl_right_" + std::to_string(i));
  for (const char* p : uiBackgroundNames) t.push_back(p);
  for (const char* s : uiSweepTextureNames) t.push_back(s);
  for (int32_t type = 0; type < GM_CAR_COUNT; ++type) {
    const char* tires[CAR_UPGRADE_LEVELS] = {};
    carTireTextureNames(type, tires, CAR_UPGRADE_LEVELS);
    for (const char* n : tires) t.push_back(n);
  }
  for (int32_t skin = 1; skin <= GM_PLAYER_LEVELS; ++skin) {  // type 0's skins only
    char name[32];
    std::snprintf(name, sizeof name, UI_TEX_SKIN_FIRST, 1, skin);
    t.push_back(name);
  }
  for (int32_t level = 1; level < GM_PLAYER_LEVELS; ++level)
    for (const char* pattern : {UI_TEX_UPGRADE_BOOST, UI_TEX_UPGRADE_RESONATOR, UI_TEX_UPGRADE_TIRES}) {
      char name[32];
      std::snprintf(name, sizeof name, pattern, level, 1);
      t.push_back(name);
    }
  return t;
}

class SetupCar : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(), textures()))
        << ui.failure();
    ASSERT_TRUE(ui.addMenuControls()) << ui.failure();
    makeTable();
    ASSERT_TRUE(reading.make(kReadPage, kGlyphs));
    ASSERT_TRUE(ui.usePlayerFolder()) << ui.failure();
    ASSERT_TRUE(ui.addScript(GM_SCRIPT_CHAMPIONSHIP, kChampionship)) << ui.failure();
    scene = scnCreate();
    ASSERT_TRUE(scene);
    for (int32_t set = 0; set < UI_PREVIEW_SETS; ++set)
      for (int32_t type = 0; type < UI_PREVIEW_CARS; ++type) {
        gmrPreviewCars[set][type] = addUpgradeCar(scene);
        ASSERT_TRUE(gmrPreviewCars[set][type]);
        gmrPreviewCams[set][type] = r3dCameraCreate();
        ASSERT_TRUE(gmrPreviewCams[set][type]);
      }
    writeLayout(gmrDescSetCar, UI_SETUPCAR_CAR_SECTION);
    writeLayout(gmrDescSetDetail, UI_SETUPCAR_DETAIL_SECTION);
    writeLayout(gmrDescCarsComm, UI_CARPANEL_SECTION);
    face = makeFontPage(16, 16, 8, 8, {});
    ASSERT_TRUE(face);
    carBefore = gmGetCurCar();
    profile = gmPlayerCreate("ANNA", face);
    ASSERT_TRUE(profile);
    ASSERT_EQ(profile->cash, kCash);
    ASSERT_EQ(profile->cars[0].available, 1);
    ASSERT_EQ(profile->cars[2].available, 0);
    gmPlayerSelect(profile);
    gmSetCurCar(0);
    ui.setClockMs(0);
  }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& t : ui.framework.reports.all) std::cerr << "report: " << t << "\n";
    while (screen && gmpGetTopDialog() && gmpGetTopDialog() != ui.dialog())
      gmpPopDialog(gmpGetTopDialog(), 1, 1, 1);
    gmPlayerFreeAll();
    gmcTermScripts();
    gmSetCurCar(carBefore);
    for (int32_t set = 0; set < UI_PREVIEW_SETS; ++set)
      for (int32_t type = 0; type < UI_PREVIEW_CARS; ++type) {
        if (gmrPreviewCams[set][type]) r3dCameraDestroy(gmrPreviewCams[set][type]);
        gmrPreviewCams[set][type] = nullptr;
        gmrPreviewCars[set][type] = nullptr;
      }
    if (face) pxaDestroyImage(face);
    reading.destroy();
    gmrCheckFormats(nullptr);
    vekCurTable = nullptr;
    if (table) vekFreeTable(table);
    ui.stop();
    if (scene) scnDestroy(scene);
  }

  void makeTable() {
    std::vector<StrTabEntry> e;
    const auto add = [&e](int32_t id, const char* text) { e.push_back({uint32_t(id), 0, text}); };
    for (int32_t type = 0; type < GM_CAR_COUNT; ++type) {
      add(UI_TEXT_CAR + UI_TEXT_CAR_STRIDE * type, kCarNames[type]);
      add(UI_TEXT_CAR + UI_TEXT_CAR_STRIDE * type + 2, kDescriptions[type]);
    }
    const char* none[UI_UPGRADE_KINDS] = {"NOB", "NOR", "NOT"};
    const char* names[3] = {"BOOSTA", "BOOSTB", "BOOSTC"};
    for (int32_t kind = 0; kind < UI_UPGRADE_KINDS; ++kind) add(UI_TEXT_UPGRADE_NONE + kind, none[kind]);
    for (int32_t level = 1; level <= 3; ++level) {
      add(gmrUpgradeNameId(UI_UPGRADE_BOOST, 0, level), names[level - 1]);
      add(gmrUpgradeNameId(UI_UPGRADE_BOOST, 0, level) + 1, "GOES");
    }
    add(UI_TEXT_FORMAT_SETUPCAR_LEVELS, "%s %s %s");
    add(UI_TEXT_FORMAT_SETUPCAR_PRICE, "PRICE %s");
    add(UI_TEXT_FORMAT_SETUPCAR_VALUE, "VALUE %s");
    add(UI_TEXT_FORMAT_SETUPCAR_CAN_BUY, "BUY %s");
    add(UI_TEXT_SETUPCAR_SHORT, "SHORT");
    add(UI_TEXT_FORMAT_SETUPCAR_SELL, "SELL %s %s?");
    add(UI_TEXT_SETUPCAR_SELL_REFUSED, "REFUSED");
    add(UI_TEXT_SETUPCAR_NO_MONEY, "NOMONEY");
    add(UI_TEXT_SETUPCAR_BUY_QUESTION, "BUYCAR?");
    add(UI_TEXT_FORMAT_UPGRADE_QUESTION, "CASH %s?");
    add(UI_TEXT_UPGRADE_HAVE, "HAVE");
    add(UI_TEXT_UPGRADE_NO_MONEY, "POOR");
    add(UI_TEXT_UPGRADE_NOT_OWNED, "NOTOWNED");
    add(UI_TEXT_UPGRADE_PRICE, "PRICE");
    add(UI_TEXT_UPGRADE_LATER, "LATER");
    add(UI_TEXT_UPGRADE_OWNED, "OWNED");
    add(UI_TEXT_UPGRADE_RESALE, "RESALE");
    add(UI_TEXT_UPGRADE_BELOW, "BELOW");
    add(UI_TEXT_MSGBOX_YES, "YES");
    add(UI_TEXT_MSGBOX_NO, "NO");
    add(UI_TEXT_OK, "OK");
    const std::vector<uint8_t> bytes = StrTabWriter::build(0x20000, "English", 0x1234567, 0x89AB, e);
    table = _vekLoadTableMemory(bytes.data(), bytes.size());
    ASSERT_TRUE(table);
    vekCurTable = table;
    ASSERT_EQ(gmrCheckFormats(table), 0);
  }

  // The booster level the preview car of the type shows: its one booster
  // part drawn (the parts list the resonators first), -1 for none or several.
  static int32_t boosterShown(int32_t type) {
    const char* names[3 * CAR_UPGRADE_LEVELS] = {};
    carUpgradeNames(0, names, 3 * CAR_UPGRADE_LEVELS);
    int32_t shown = -1;
    for (int32_t n = 0; n < CAR_UPGRADE_LEVELS; ++n) {
      const objINSTANCE* part = objFindName(gmrPreviewCars[0][type]->tree, names[CAR_UPGRADE_LEVELS + n]);
      if (part && !(part->flags & OBJ_NO_RENDER)) shown = shown == -1 ? n : -2;
    }
    return shown;
  }

  gmpDIALOG* open() {
    screen = ui.pushScreen(gmrMenuFrameProc, gmrScrSetupCar);
    EXPECT_TRUE(screen);
    ui.frames(6, kFrameMs);  // the fade-in done
    return screen;
  }
  gmpADDRESS* item(uint32_t classId, int32_t id) { return gmpDlgFindItem(screen, classId, id); }
  gmpADDRESS* button(int32_t id) { return item(GM_CLASS_BUTTON, id); }
  bool focusable(gmpADDRESS* a) { return a && (a->flags & GMPA_TABSTOP); }
  // A control's notification as its dialog gets it.
  void notify(gmpADDRESS* sender) { gmpSend(screen->self, GMP_NOTIFY, 0, sender); }
  void chooseCar(int32_t type) {
    gmpADDRESS* field = item(GM_CLASS_ENUM, UI_SETUPCAR_CAR_ENUM);
    ASSERT_EQ(gmrEnumSetCurrentByValue(field, type, 0), 1);
    notify(field);
    ui.frames(5, kFrameMs);  // the texts' cross-fades done
  }
  void chooseLevel(int32_t index) {
    gmpADDRESS* field = item(GM_CLASS_ENUM, UI_UPGRADE_LEVEL);
    ASSERT_EQ(gmrEnumSetCurrent(field, index, 0), 1);
    notify(field);
    ui.frames(5, kFrameMs);
  }
  void switchTo(int32_t tab) {
    notify(button(tab));
    ui.frames(7, kFrameMs);  // the page's fade-out, the switch, the new page's fade-in
  }
  // The text a static of the dialog draws, read glyph by glyph.
  std::string textOf(gmpDIALOG* d, int32_t id) {
    gmpADDRESS* a = gmpDlgFindItem(d, GM_CLASS_STATIC, id);
    if (!a) return "<none>";
    gmrStaticSetStyle(a, reading.font(), FONT_PROPORTIONAL, a->color, 0);
    ui.takeDrawn();
    gmpSend(a, GMR_DRAW, nullptr, nullptr);
    return reading.read(UiHarness::drawnQuads(ui.takeDrawn()));
  }
  std::string textOf(int32_t id) { return textOf(screen, id); }
  // The open box's text, or "<no box>".
  std::string boxText() {
    gmpDIALOG* box = gmpGetTopDialog();
    if (box == screen) return "<no box>";
    ui.frames(3, kFrameMs);  // shown
    return textOf(box, UI_MSGBOX_TEXT);
  }
  // The box answered with its first button (yes, or the notice's OK) or
  // its back action, then closed.
  void answer(bool first) {
    gmpDIALOG* box = gmpGetTopDialog();
    ASSERT_NE(box, screen);
    if (first) {
      gmpDlgSetCurItem(box, gmpDlgFindItem(box, GM_CLASS_MSGBOX_BUTTON, UI_MSGBOX_FIRST));
      ui.menuActions({GM_MENU_ACCEPT});
    } else {
      ui.menuActions({GM_MENU_CANCEL});
    }
    ui.frames(8, kFrameMs);
    ASSERT_EQ(gmpGetTopDialog(), screen);
  }
  // The profile as its file holds it.
  struct Saved {
    int32_t cash;
    gmPLAYER_CAR cars[GM_CAR_COUNT];
  };
  Saved saved() {
    gmPLAYER* p = gmPlayerLoad(profile->file);
    EXPECT_TRUE(p) << profile->file;
    if (!p) return {};
    Saved s{p->cash, {p->cars[0], p->cars[1], p->cars[2]}};
    gmPlayerFree(p);
    return s;
  }
  // The scene objects the previews drew.
  std::vector<scnINSTANCE*> carsDrawn() {
    ui.takeDrawn();
    gmpSend(item(GM_CLASS_PREVIEW, UI_CARPANEL_PREVIEW), GMR_DRAW, nullptr, nullptr);
    std::vector<scnINSTANCE*> out;
    for (const RendCall& c : ui.calls())
      if (c.kind == RendCall::kInstance) out.push_back(c.object);
    return out;
  }

  UiHarness ui;
  ReadingFont reading;
  vekSTRTABLE* table = nullptr;
  pxaPICTURE* face = nullptr;
  scnSCENE* scene = nullptr;
  gmPLAYER* profile = nullptr;
  gmpDIALOG* screen = nullptr;
  int32_t carBefore = 0;
};

// A car not owned shows its price; the purchase asks first and then takes
// the price, owns the car and saves; a car dearer than the cash left is
// refused; the sale pays back 90 % and saves; the car panel shows the chosen
// car's description, cash and preview.
TEST_F(SetupCar, BuyAndSellACar) {
  ASSERT_TRUE(open());
  EXPECT_EQ(textOf(UI_CARPANEL_EXPLAIN), kDescriptions[0]);
  EXPECT_EQ(textOf(UI_CARPANEL_CASH), "$2500");
  EXPECT_EQ(textOf(UI_SETUPCAR_PRICE), "VALUE$900");  // 90 % of 1000, no upgrades
  EXPECT_EQ(textOf(UI_SETUPCAR_INFO_RIGHT), "NOBNORNOT");

  chooseCar(2);
  EXPECT_EQ(gmGetCurCar(), 2);
  EXPECT_EQ(textOf(UI_CARPANEL_EXPLAIN), kDescriptions[2]);
  EXPECT_EQ(carsDrawn(), std::vector<scnINSTANCE*>{gmrPreviewCars[0][2]});
  EXPECT_EQ(textOf(UI_SETUPCAR_PRICE), "PRICE$2000");
  EXPECT_TRUE(focusable(button(UI_SETUPCAR_BUY)));
  EXPECT_FALSE(focusable(button(UI_SETUPCAR_SELL)));

  // Declined: nothing changes.
  notify(button(UI_SETUPCAR_BUY));
  EXPECT_EQ(boxText(), "BUYCAR?");
  answer(false);
  EXPECT_EQ(profile->cash, kCash);
  EXPECT_EQ(profile->cars[2].available, 0);

  notify(button(UI_SETUPCAR_BUY));
  answer(true);
  EXPECT_EQ(profile->cash, kCash - kCarPrice[2]);
  EXPECT_EQ(profile->cars[2].available, 1);
  Saved s = saved();
  EXPECT_EQ(s.cash, 500);
  EXPECT_EQ(s.cars[2].available, 1);
  ui.frames(5, kFrameMs);
  EXPECT_EQ(textOf(UI_CARPANEL_CASH), "$500");
  EXPECT_EQ(textOf(UI_SETUPCAR_PRICE), "VALUE$1800");
  EXPECT_FALSE(focusable(button(UI_SETUPCAR_BUY)));
  EXPECT_TRUE(focusable(button(UI_SETUPCAR_SELL)));

  // The truck costs 3000, more than the 500 left: a notice, nothing bought.
  chooseCar(1);
  notify(button(UI_SETUPCAR_BUY));
  EXPECT_EQ(boxText(), "NOMONEY");
  answer(true);
  EXPECT_EQ(profile->cash, 500);
  EXPECT_EQ(profile->cars[1].available, 0);

  // Selling the jeep: 1800 back, not owned, saved; the paint stays (the
  // file keeps only the entries of owned cars).
  chooseCar(2);
  profile->cars[2].skin = 2;
  notify(button(UI_SETUPCAR_SELL));
  EXPECT_EQ(boxText(), "SELL$1800$0?");
  answer(true);
  EXPECT_EQ(profile->cash, 500 + 1800);
  s = saved();
  EXPECT_EQ(s.cash, 2300);
  EXPECT_EQ(s.cars[2].available, 0);
  EXPECT_EQ(profile->cars[2].skin, 2);
}

// The only car is not sold when the money after the sale would not buy the
// cheapest car (1000): 90 % of it and its upgrade levels (900 + 90) plus the
// cash must reach 1000.
TEST_F(SetupCar, SellingTheOnlyCarNeedsTheMeansToBuyAnother) {
  struct Case {
    int32_t cash;
    int32_t boost;
    bool sold;
  };
  const Case cases[] = {{99, 0, false}, {100, 0, true}, {9, 1, false}, {10, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cash " << c.cash << " booster " << c.boost);
    profile->cash = c.cash;
    profile->cars[0] = {1, c.boost, 0, 0, 0};
    ASSERT_TRUE(open());
    notify(button(UI_SETUPCAR_SELL));
    if (!c.sold) {
      EXPECT_EQ(boxText(), "REFUSED");
      answer(true);
      EXPECT_EQ(profile->cars[0].available, 1);
    } else {
      answer(true);
      EXPECT_EQ(profile->cars[0].available, 0);
      EXPECT_EQ(profile->cash, c.cash + 900 + (c.boost ? 90 : 0));
      EXPECT_EQ(profile->cars[0].boost, 0);
    }
    gmpPopDialog(screen, 1, 1, 1);
    screen = nullptr;
  }
}

// The back button's press and the screen's fade-out, with time to spare.
constexpr int32_t kLeaveFrames = 20;

// With the car not owned the upgrade tabs, the skin button and both exits
// are closed; Esc leaves only once a car is owned, with it as the current car.
TEST_F(SetupCar, NoLeavingWithoutTheCar) {
  ASSERT_TRUE(open());
  chooseCar(1);
  for (int32_t slot = 1; slot <= UI_SETUPCAR_SKIN_SLOT; ++slot)
    EXPECT_FALSE(focusable(gmrFindMenuButton(screen, slot))) << slot;
  EXPECT_FALSE(focusable(gmrFindBackButton(screen)));
  EXPECT_FALSE(focusable(gmrFindActionButton(screen)));
  ui.menuActions({GM_MENU_CANCEL});
  ui.frames(kLeaveFrames, kFrameMs);
  EXPECT_EQ(gmpGetTopDialog(), screen);

  chooseCar(0);
  for (int32_t slot = 1; slot <= UI_SETUPCAR_SKIN_SLOT; ++slot)
    EXPECT_TRUE(focusable(gmrFindMenuButton(screen, slot))) << slot;
  EXPECT_TRUE(focusable(gmrFindBackButton(screen)));
  ui.menuActions({GM_MENU_CANCEL});
  ui.frames(kLeaveFrames, kFrameMs);
  EXPECT_NE(gmpGetTopDialog(), screen);
  screen = nullptr;
  EXPECT_EQ(gmGetCurCar(), 0);
}

// The paint button steps through the four skins of the buggy, from the last
// back to the first, and saves each; the jeep has no skin textures here.
TEST_F(SetupCar, PaintStepsThroughTheSkins) {
  profile->cars[0].skin = 2;
  profile->cars[2] = {1, 0, 0, 0, 1};
  ASSERT_TRUE(open());
  for (int32_t expected : {3, 0, 1}) {
    notify(button(UI_SETUPCAR_SKIN));
    EXPECT_EQ(profile->cars[0].skin, expected);
    EXPECT_EQ(saved().cars[0].skin, expected);
  }
  chooseCar(2);
  notify(button(UI_SETUPCAR_SKIN));
  EXPECT_EQ(profile->cars[2].skin, 1);
}

// Without a profile the page shows no car and its buttons do nothing.
TEST_F(SetupCar, WithoutAProfileNothingHappens) {
  gmPlayerSelect(nullptr);
  ASSERT_TRUE(open());
  EXPECT_EQ(textOf(UI_SETUPCAR_PRICE), "");
  for (int32_t id : {UI_SETUPCAR_BUY, UI_SETUPCAR_SELL, UI_SETUPCAR_SKIN}) {
    notify(button(id));
    EXPECT_EQ(boxText(), "<no box>") << id;
  }
}

// The tabs switch pages: the booster page's controls replace the car page's
// and back again; the level chooser opens on the next level to buy.
TEST_F(SetupCar, TabsSwitchPages) {
  profile->cars[0].boost = 1;
  ASSERT_TRUE(open());
  ASSERT_TRUE(item(GM_CLASS_ENUM, UI_SETUPCAR_CAR_ENUM));
  switchTo(UI_SETUPCAR_TAB_CAR + 1 + UI_UPGRADE_BOOST);
  EXPECT_FALSE(item(GM_CLASS_ENUM, UI_SETUPCAR_CAR_ENUM));
  EXPECT_FALSE(button(UI_SETUPCAR_BUY));
  ASSERT_TRUE(item(GM_CLASS_ENUM, UI_UPGRADE_LEVEL));
  ASSERT_TRUE(button(UI_UPGRADE_BUY));
  EXPECT_EQ(gmrEnumGetCurrent(item(GM_CLASS_ENUM, UI_UPGRADE_LEVEL)), 1);  // level 2, the next
  EXPECT_EQ(gmrShotListCount(item(GM_CLASS_SHOTLIST, UI_UPGRADE_SHOTS)), 3);
  EXPECT_EQ(textOf(UI_UPGRADE_INFO), "BOOSTBGOESPRICE$200");
  switchTo(UI_SETUPCAR_TAB_CAR);
  EXPECT_FALSE(item(GM_CLASS_ENUM, UI_UPGRADE_LEVEL));
  EXPECT_FALSE(button(UI_UPGRADE_BUY));
  EXPECT_TRUE(item(GM_CLASS_ENUM, UI_SETUPCAR_CAR_ENUM));
  EXPECT_TRUE(button(UI_SETUPCAR_BUY));
}

// Only the next level is bought and only the owned one sold: the statuses,
// the buttons open, the notices and the answers per chosen level.
TEST_F(SetupCar, OneUpgradeLevelAtATime) {
  profile->cars[0].boost = 1;
  profile->cash = 150;  // short of level 2's 200
  ASSERT_TRUE(open());
  switchTo(UI_SETUPCAR_TAB_CAR + 1 + UI_UPGRADE_BOOST);
  struct Case {
    int32_t index;
    const char* status;
    const char* line;
    bool buy, sell;
  };
  const Case cases[] = {
      {0, "OWNED", "RESALE$90", false, true},  // level 1, owned: 90 % of 100
      {1, "", "", true, false},                // level 2, the next
      {2, "LATER", "", false, false},          // level 3, beyond the next
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    chooseLevel(c.index);
    EXPECT_EQ(textOf(UI_UPGRADE_STATUS), c.status);
    EXPECT_EQ(focusable(button(UI_UPGRADE_BUY)), c.buy);
    EXPECT_EQ(focusable(button(UI_UPGRADE_SELL)), c.sell);
  }
  // Level 3 pressed anyway: not for sale, no box.
  notify(button(UI_UPGRADE_BUY));
  EXPECT_EQ(boxText(), "<no box>");
  // Selling level 3, not the owned one: a notice.
  notify(button(UI_UPGRADE_SELL));
  EXPECT_EQ(boxText(), "NOTOWNED");
  answer(true);
  // Level 2 costs 200 of the 150: a notice.
  chooseLevel(1);
  notify(button(UI_UPGRADE_BUY));
  EXPECT_EQ(boxText(), "POOR");
  answer(true);
  // Level 1 is owned: a notice on buy; sold it pays 90 and saves.
  chooseLevel(0);
  notify(button(UI_UPGRADE_BUY));
  EXPECT_EQ(boxText(), "HAVE");
  answer(true);
  notify(button(UI_UPGRADE_SELL));
  EXPECT_EQ(boxText(), "CASH$240?");
  answer(true);
  EXPECT_EQ(profile->cars[0].boost, 0);
  EXPECT_EQ(profile->cash, 240);
  EXPECT_EQ(saved().cars[0].boost, 0);
  EXPECT_EQ(screen->curItem, button(UI_UPGRADE_BUY));
  EXPECT_EQ(saved().cash, 240);
}

// A bought booster blinks on the preview car: for 5 s the shown level
// changes every 0.2 s, the level before first, then the new one stays.
TEST_F(SetupCar, BoughtUpgradeBlinks) {
  ASSERT_TRUE(open());
  switchTo(UI_SETUPCAR_TAB_CAR + 1 + UI_UPGRADE_BOOST);
  ASSERT_EQ(gmrEnumGetCurrent(item(GM_CLASS_ENUM, UI_UPGRADE_LEVEL)), 0);
  EXPECT_EQ(boosterShown(0), 0);
  notify(button(UI_UPGRADE_BUY));
  EXPECT_EQ(boxText(), "CASH$2400?");
  // The answer as the box gives it to its owner, so that the blink starts
  // between two frames.
  gmpDIALOG* box = gmpGetTopDialog();
  ASSERT_NE(box, screen);
  gmpPopDialog(box, 1, 1, 1);
  const int32_t yes = UI_UPGRADE_BUY;
  gmpSend(screen->self, GMR_MSGBOX_RESULT, &yes, nullptr);
  EXPECT_EQ(profile->cars[0].boost, 1);
  EXPECT_EQ(profile->cash, kCash - kBoostPrice[0]);
  EXPECT_EQ(saved().cars[0].boost, 1);
  EXPECT_EQ(screen->curItem, button(UI_UPGRADE_SELL));
  // Frames of 0.125 s: after frame j the time is j / 8 s. Times on a step's
  // edge (every whole second) are not checked.
  constexpr int32_t kStepMs = 125;
  for (int32_t j = 1; j <= 48; ++j) {
    ui.frame(kStepMs);
    const double t = j * 0.125;
    if (j % 8 == 0 && t <= 5.0) continue;
    const int32_t step = static_cast<int32_t>(std::floor(t / 0.2));
    const int32_t expected = t > 5.0 ? 1 : step % 2 == 0 ? 0 : 1;
    EXPECT_EQ(boosterShown(0), expected) << "t = " << t;
  }
}

}  // namespace
