// The player panels on the interface harness: the stack's ids (panel n's
// items 4n past the first's) and its limit of 20, the texts the statics
// draw read back glyph by glyph from a font page made here, the face list's
// picture and region, the default places and those the layout keys give.
#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "core/framework/vekstr.h"
#include "engine/font/font.h"
#include "engine/txm/txm.h"
#include "game/gm_messages.h"
#include "game/level/gm_level.h"
#include "game/player/gm_player.h"
#include "modeldb/pictures/pxa.h"
#include "testing/fontpage.h"
#include "testing/uiharness.h"
#include "tools/strtab_writer.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/frame/ui_frame.h"
#include "ui/panel/ui_panel.h"
#include "ui/texts/ui_texts.h"

namespace {

using namespace drovak::testing;

// The reading font's page and characters (blanks and line breaks draw no glyph).
constexpr const char* kReadPage = "plrpanel_font";
constexpr const char* kGlyphs = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789$,.-:";

// The rank titles are ten language strings from 40550 (ids of the profiles'
// module); a score of 300 passes the limits 100 and 250: the fourth.
constexpr int32_t kRankTitles = 40550;
// A picture the harness loads, standing for a face in the list.
constexpr const char* kFaceTexture = "plrpanel_face";
constexpr const char* kCarNames[3] = {"BUGGY", "TRUCK", "JEEP"};

constexpr gmpRECT kFaceDefault{0.125f, 0.13167f, 0.2875f, 0.39333f};
constexpr gmpRECT kNameDefault{0.3f, 0.11667f, 0.6462f, 0.18333f};
constexpr gmpRECT kTextDefault{0.3f, 0.2f, 0.6462f, 0.46667f};

constexpr LayoutRect kFaceKeys{40, 60, 120, 160}, kNameKeys{200, 60, 300, 40}, kInfoKeys{200, 110, 300, 120},
    kCashKeys{200, 240, 300, 40};

gmpRECT rectOf(const LayoutRect& k) {
  return {k.x0 / 800.0f, k.y0 / 600.0f, (k.x0 + k.sx) / 800.0f, (k.y0 + k.sy) / 600.0f};
}
void expectRect(const gmpADDRESS* a, const gmpRECT& r) {
  ASSERT_TRUE(a);
  EXPECT_NEAR(a->rect.x0, r.x0, 1e-6f) << a->number;
  EXPECT_NEAR(a->rect.y0, r.y0, 1e-6f) << a->number;
  EXPECT_NEAR(a->rect.x1, r.x1, 1e-6f) << a->number;
  EXPECT_NEAR(a->rect.y1, r.y1, 1e-6f) << a->number;
}

class PlayerPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(), {kFaceTexture}))
        << ui.failure();
    ASSERT_TRUE(ui.addClass(GM_CLASS_STATIC, "GMR_Static", gmrStaticProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_SHOTLIST, "GMR_ShotList", gmrShotListProc, UI_CONTROL_PRIORITY));
    makeTable();
    ASSERT_TRUE(reading.make(kReadPage, kGlyphs));
    font = reading.font();
    face = makeFontPage(16, 16, 8, 8, {});
    ASSERT_TRUE(face);
    carBefore = gmGetCurCar();
  }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& t : ui.framework.reports.all) std::cerr << "report: " << t << "\n";
    while (gmrPlayerPanelRemove(ui.dialog())) {
    }
    gmSetCurCar(carBefore);
    if (face) pxaDestroyImage(face);
    reading.destroy();
    vekCurTable = nullptr;
    if (table) vekFreeTable(table);
    ui.stop();
  }

  void makeTable() {
    std::vector<StrTabEntry> entries;
    for (uint32_t i = 0; i < 10; ++i) entries.push_back({kRankTitles + i, 0, "GRADE" + std::to_string(i)});
    for (int32_t type = 0; type < 3; ++type)
      entries.push_back({uint32_t(UI_TEXT_CAR + UI_TEXT_CAR_STRIDE * type), 0, kCarNames[type]});
    entries.push_back({uint32_t(UI_TEXT_PLRPANEL_PREFIX), 0, "PLAYER"});
    entries.push_back({uint32_t(UI_TEXT_PLRPANEL_RANK), 0, "RANK"});
    entries.push_back({uint32_t(UI_TEXT_PLRPANEL_CAR), 0, "CAR"});
    entries.push_back({uint32_t(UI_TEXT_PLRPANEL_TIME), 0, "TIME"});
    entries.push_back({uint32_t(UI_TEXT_PLRPANEL_SCORE), 0, "SCORE"});
    entries.push_back({uint32_t(UI_TEXT_PLRPANEL_CASH), 0, "CASH"});
    const std::vector<uint8_t> bytes = StrTabWriter::build(0x20000, "English", 0x1234567, 0x89AB, entries);
    table = _vekLoadTableMemory(bytes.data(), bytes.size());
    ASSERT_TRUE(table);
    vekCurTable = table;
  }

  // Panel n's item of the descriptor k (face, name, info, cash).
  gmpADDRESS* item(int32_t panel, int32_t k) {
    const gmrCTRLDESC& d = gmrDescPlayersComm[k];
    return gmpDlgFindItem(ui.dialog(), d.classId, d.id + UI_PLRPANEL_STRIDE * panel);
  }

  // The text a static draws with the reading font, read back from its
  // glyphs' cells.
  std::string textOf(int32_t panel, int32_t k) {
    gmpADDRESS* a = item(panel, k);
    if (!a) return "<none>";
    gmrStaticSetStyle(a, font, FONT_PROPORTIONAL, a->color, 0);
    ui.draw();
    gmpSend(a, GMR_DRAW, nullptr, nullptr);
    return reading.read(UiHarness::drawnQuads(ui.takeDrawn()));
  }

  // The face list's pictures drawn (textures the list made from pictures).
  std::vector<DrawnQuad> facesDrawn() {
    std::vector<DrawnQuad> out;
    for (const DrawnQuad& q : ui.draw(GMR_DRAW))
      if (q.name.rfind("ShotList", 0) == 0 || q.name == kFaceTexture) out.push_back(q);
    return out;
  }

  UiHarness ui;
  vekSTRTABLE* table = nullptr;
  ReadingFont reading;
  fontFONT* font = nullptr;
  pxaPICTURE* face = nullptr;
  int32_t carBefore = 0;
};

// Twenty panels on the stack, panel n's four items 4n past the first's, at
// their default places; the twenty-first is refused and makes nothing; the
// panels come off newest first, their items with them.
TEST_F(PlayerPanel, TwentyPanelsAndTheTwentyFirstRefused) {
  gmpDIALOG* d = ui.dialog();
  EXPECT_EQ(gmrPlayerPanelRemove(d), 0);
  for (int32_t n = 0; n < 20; ++n) {
    ASSERT_EQ(gmrPlayerPanelCreate(d), 1) << n;
    EXPECT_EQ(gmrPlayerPanelCount(), n + 1);
    for (int32_t k = 0; k < 4; ++k) {
      ASSERT_TRUE(item(n, k)) << n << " " << k;
      EXPECT_EQ(item(n, k)->number, 3100 + 4 * n + k);
    }
    expectRect(item(n, 0), kFaceDefault);
    expectRect(item(n, 1), kNameDefault);
    expectRect(item(n, 2), kTextDefault);
    expectRect(item(n, 3), kTextDefault);
  }
  EXPECT_EQ(gmrPlayerPanelCreate(d), 0);
  EXPECT_EQ(gmrPlayerPanelCount(), 20);
  for (int32_t k = 0; k < 4; ++k) EXPECT_FALSE(item(20, k)) << k;
  for (int32_t n = 19; n >= 0; --n) {
    ASSERT_EQ(gmrPlayerPanelRemove(d), 1) << n;
    for (int32_t k = 0; k < 4; ++k) EXPECT_FALSE(item(n, k)) << n << " " << k;
    if (n > 0) {
      EXPECT_TRUE(item(n - 1, 0)) << n;
    }
  }
  EXPECT_EQ(gmrPlayerPanelRemove(d), 0);
  EXPECT_EQ(gmrPlayerPanelCount(), 0);
}

// The texts of the newest panel: the name with and without the prefix, the
// rank title, the current car's name and the playing time, the score with
// and without the cash; a null profile is refused and changes nothing.
TEST_F(PlayerPanel, TextsOfTheProfile) {
  gmpDIALOG* d = ui.dialog();
  gmPLAYER profile{};
  std::strcpy(profile.name, "ANNA");
  profile.score = 300;
  profile.cash = 1500;
  profile.playTime = 3725.0f;  // 1 h 2 min 5 s
  gmSetCurCar(1);
  EXPECT_EQ(gmrPlayerPanelSet(d, &profile, 1), 0);  // no panel yet
  ASSERT_EQ(gmrPlayerPanelShow(d, &profile, 1), 1);
  EXPECT_EQ(textOf(0, 1), "PLAYERANNA");
  EXPECT_EQ(textOf(0, 2), "RANK:GRADE3CAR:TRUCKTIME:1:02:05");
  EXPECT_EQ(textOf(0, 3), "SCORE:300CASH:$1500");

  // The second panel takes the calls; the first keeps its texts.
  ASSERT_EQ(gmrPlayerPanelCreate(d), 1);
  gmPLAYER other{};
  std::strcpy(other.name, "BORIS");
  other.score = 99;
  other.cash = 7;
  gmSetCurCar(2);
  ASSERT_EQ(gmrPlayerPanelSetEx(d, &other, 0, 0), 1);
  EXPECT_EQ(textOf(1, 1), "BORIS");
  EXPECT_EQ(textOf(1, 2), "RANK:GRADE1CAR:JEEPTIME:0:00:00");
  EXPECT_EQ(textOf(1, 3), "SCORE:99");
  EXPECT_EQ(gmrPlayerPanelSetEx(d, nullptr, 1, 1), 0);
  EXPECT_EQ(textOf(1, 1), "BORIS");
  EXPECT_EQ(textOf(0, 1), "PLAYERANNA");
}

// A profile without a face empties the face list: the entry the list held
// is gone and nothing is drawn.
TEST_F(PlayerPanel, FacelessProfileEmptiesTheFaceList) {
  gmpDIALOG* d = ui.dialog();
  gmPLAYER profile{};
  ASSERT_EQ(gmrPlayerPanelShow(d, &profile, 0), 1);
  ASSERT_EQ(gmrShotListAddByName(item(0, 0), nullptr, kFaceTexture, 0), 1);
  ASSERT_EQ(gmrShotListSetCurrent(item(0, 0), 0, 0), 1);
  const std::vector<DrawnQuad> drawn = facesDrawn();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_NEAR(drawn[0].rect.left, kFaceDefault.x0, 1e-6f);
  EXPECT_NEAR(drawn[0].uv.bottom, 0.6171875f, 1e-6f);  // the picture's top part
  ASSERT_EQ(gmrPlayerPanelSet(d, &profile, 0), 1);
  EXPECT_EQ(gmrShotListCount(item(0, 0)), 0);
  EXPECT_TRUE(facesDrawn().empty());
}

// The profile's face at entry 0 of the list, drawn over the item.
TEST_F(PlayerPanel, FaceOfTheProfile) {
  gmpDIALOG* d = ui.dialog();
  gmPLAYER profile{};
  profile.face = face;
  ASSERT_EQ(gmrPlayerPanelShow(d, &profile, 0), 1);
  EXPECT_EQ(gmrShotListCount(item(0, 0)), 1);
  const std::vector<DrawnQuad> drawn = facesDrawn();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_NEAR(drawn[0].rect.bottom, kFaceDefault.y1, 1e-6f);
}

// Without keys the panel keeps its default places; with them every panel's
// items take the same rectangles, worked out from the keys over 800 x 600.
TEST_F(PlayerPanel, LayoutFromTheKeys) {
  gmpDIALOG* d = ui.dialog();
  gmPLAYER profile{};
  ASSERT_EQ(gmrPlayerPanelShow(d, &profile, 0), 1);
  EXPECT_EQ(gmrPlayerPanelLayout(d), 0);
  expectRect(item(0, 0), kFaceDefault);
  setLayoutRect(UI_PLRPANEL_SECTION, "shotFace", kFaceKeys);
  setLayoutRect(UI_PLRPANEL_SECTION, "staticName", kNameKeys);
  setLayoutRect(UI_PLRPANEL_SECTION, "staticInfo", kInfoKeys);
  EXPECT_EQ(gmrPlayerPanelLayout(d), 0);  // the cash's keys missing
  setLayoutRect(UI_PLRPANEL_SECTION, "staticCash", kCashKeys);
  ASSERT_EQ(gmrPlayerPanelCreate(d), 1);
  ASSERT_EQ(gmrPlayerPanelLayoutEx(d), 1);
  expectRect(item(1, 0), rectOf(kFaceKeys));
  expectRect(item(1, 1), rectOf(kNameKeys));
  expectRect(item(1, 2), rectOf(kInfoKeys));
  expectRect(item(1, 3), rectOf(kCashKeys));
  ASSERT_EQ(gmrPlayerPanelRemove(d), 1);
  ASSERT_EQ(gmrPlayerPanelSet(d, &profile, 0), 1);  // lays the panel out
  expectRect(item(0, 3), rectOf(kCashKeys));
}

}  // namespace
