// The race cockpit on the interface harness: local player 0's car a '$CAR'
// scene object built here, textures made by name, the texts read back from
// a font page made here. The message priority rule and the wrong-way cycle
// on the drawn quads, the lap counter and clock in a race and a time trial,
// the standings rows and gaps at widths 800 and 640, the demo text's blinks
// and the map start's errors; the split screen (the depth cleared between
// the viewports, the knot, the progress strip from the race table's
// fractions and from the lag balance) and the direction arrow's colour,
// size and visibility against a guidance of the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cars/car.h"
#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "engine/font/font.h"
#include "engine/obj/obj.h"
#include "engine/r2d/r2d.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "game/gamedata.h"
#include "game/gm.h"
#include "math/geometry/r3dgeo.h"
#include "modeldb/mod.h"
#include "race/race.h"
#include "testing/level.h"
#include "testing/quiet.h"
#include "testing/uiharness.h"
#include "tools/strtab_writer.h"
#include "ui/cockpit/ui_cockpit.h"
#include "ui/desc/ui_desc.h"

namespace {

using namespace drovak::testing;

// The reading font's page and characters.
constexpr const char* kReadPage = "cockpit_font";
constexpr const char* kGlyphs = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:./-+";
constexpr const char* kLastLap = "LAST";
constexpr const char* kDemo = "DEMO";
constexpr int32_t kCockpitPriority = 99;
constexpr int32_t kFrameMs = 125;  // exact in binary: the timelines add up without rounding
constexpr float kFrame = kFrameMs / 1000.0f;

std::vector<std::string> textureNames() {
  std::vector<std::string> n = {"lap",        UI_TEX_SPLIT_KNOT,  UI_TEX_SPLIT_ARROWS,
                                "messagebox", "messagebox_empty", "enumarrows"};
  for (int32_t p = 1; p <= UI_COCKPIT_PLACES; ++p) n.push_back("place" + std::to_string(p));
  for (const gmrCOCKPITMSG& m : gmrCockpitMessages)
    if (std::find(n.begin(), n.end(), m.texture) == n.end()) n.push_back(m.texture);
  return n;
}

int32_t acceptAll(uint32_t, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*) { return 1; }

int32_t g_notices = 0;
int32_t acpProc(uint32_t message, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS* self) {
  if (self && message == GM_ACP_NOTICE) ++g_notices;
  return 1;
}

// A text the font drew: its characters, its first glyph's rectangle in
// pixels of an 800 x 600 screen and its colour.
struct Text {
  std::string text;
  r2dRECT first;
  uint32_t colour;
};

// A car of the race: its scene object a '$CAR' with a car record and a
// racer set-up.
struct Car {
  scnINSTANCE* object = nullptr;
  std::unique_ptr<carCAR_DATA> data = std::make_unique<carCAR_DATA>();
  carSETUP setup{};
};

class Cockpit : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(), textureNames()))
        << ui.failure();
    ASSERT_TRUE(ui.addClass(GM_CLASS_COCKPIT, "GMR_Cockpit", gmrCockpitProc, kCockpitPriority));
    ASSERT_TRUE(ui.addClass(CAR_CLASS_ID, "$CAR", acceptAll, 0));
    ASSERT_TRUE(ui.addClass(GM_ADR_ACP, "A_CP", acpProc, 0));
    ASSERT_TRUE(gmpCreateAddress(GM_ADR_ACP, 0, 0, nullptr, 0, -1));
    g_notices = 0;
    makeTable();
    ASSERT_TRUE(reading.make(kReadPage, kGlyphs));
    font = reading.font();
    gmrCockpitSetFonts(font, font);
    scene = scnCreate();
    ASSERT_TRUE(scene);
    gmrCockpitSetScene(scene);
    for (int32_t i = 0; i < 3; ++i) ASSERT_TRUE(makeCar(cars[i], i, "CAR" + std::string(1, char('A' + i))));
    ASSERT_TRUE(gmpSetFocus(gmpFindAddress(CAR_CLASS_ID, 0), GM_FOCUS_PLAYER_CAR, 0));
    gmSetGameMode(GM_MODE_SINGLE);
    gmSetNLaps(5);
    gmRaceFlags = 0;
    cockpit = gmpDlgCreateItem(ui.dialog(), GM_CLASS_COCKPIT, 10004, 0);
    ASSERT_TRUE(cockpit);
    gmpEnableAddress(cockpit, 1);
    gmpSend(cockpit, GM_RACE_RESTART, nullptr, nullptr);
  }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& t : ui.framework.reports.all) std::cerr << "report: " << t << "\n";
    gmRaceFlags = 0;
    r2dSetScreenSize(UiHarness::kScreenWidth, UiHarness::kScreenHeight);
    gmrCockpitSetRaceList(nullptr, 0);
    gmrCockpitSetWrongWay(0, 0);
    gmrCockpitSetFonts(nullptr, nullptr);
    gmrCockpitSetScene(nullptr);
    // The class forgets the harness's textures and the scene's arrow.
    gmrCockpitProc(GMP_TERM_APP, nullptr, 0, 0, nullptr);
    reading.destroy();
    vekCurTable = nullptr;
    if (table) vekFreeTable(table);
    ui.stop();
    if (scene) scnDestroy(scene);
  }

  void makeTable() {
    const std::vector<StrTabEntry> entries = {{uint32_t(DROVAK_TEXT_LAST_LAP), 0, kLastLap},
                                              {uint32_t(DROVAK_TEXT_DEMO_RACE), 0, kDemo}};
    const std::vector<uint8_t> bytes = StrTabWriter::build(0x20000, "English", 0x1234567, 0x89AB, entries);
    table = _vekLoadTableMemory(bytes.data(), bytes.size());
    ASSERT_TRUE(table);
    vekCurTable = table;
  }

  bool makeCar(Car& car, int32_t number, const std::string& name) {
    car.object = addBall(scene, r3dV{float(number) * 100.0f, 0.0f, 0.0f});
    if (!car.object) return false;
    car.object->classId = CAR_CLASS_ID;
    car.object->classData = car.data.get();
    std::snprintf(car.object->name, sizeof car.object->name, "%s", name.c_str());
    std::snprintf(car.setup.name, sizeof car.setup.name, "%s", name.c_str());
    car.setup.gameObject = car.object;
    car.data->setup = &car.setup;
    return gmpCreateAddress(CAR_CLASS_ID, number, GMPA_INSTANCE, nullptr, reinterpret_cast<vekPtrInt>(car.object),
                            -1) != nullptr;
  }

  // The texts of one draw: glyph quads of the reading page, split where a
  // glyph does not follow the last one on its line.
  std::vector<Text> texts(const std::vector<DrawnQuad>& quads) {
    std::vector<Text> out;
    float lastLeft = 0.0f, lastTop = -1.0f;
    for (const DrawnQuad& q : quads) {
      const char ch = reading.charOf(q);
      if (!ch) continue;
      const r2dRECT px{q.rect.left * UiHarness::kScreenWidth, q.rect.top * UiHarness::kScreenHeight,
                       q.rect.right * UiHarness::kScreenWidth, q.rect.bottom * UiHarness::kScreenHeight};
      if (out.empty() || std::fabs(px.top - lastTop) > 0.5f || px.left <= lastLeft || px.left > lastLeft + 24.0f)
        out.push_back(Text{"", px, q.colour});
      out.back().text += ch;
      lastLeft = px.left;
      lastTop = px.top;
    }
    return out;
  }
  std::vector<Text> drawTexts() { return texts(ui.draw()); }
  static const Text* find(const std::vector<Text>& all, const std::string& text) {
    for (const Text& t : all)
      if (t.text == text) return &t;
    return nullptr;
  }
  static const DrawnQuad* quadOf(const std::vector<DrawnQuad>& quads, const char* texture) {
    for (const DrawnQuad& q : quads)
      if (q.name == texture) return &q;
    return nullptr;
  }

  // The map's start with its "Arrow" as the demo data makes it: the head
  // the model's first node, the shaft below it.
  void startMap() {
    scnPROTO* arrow = addProto(scene, UI_COCKPIT_ARROW, "");
    ASSERT_TRUE(arrow);
    objINSTANCE* parent = arrow->tree;
    for (const char* name : {UI_COCKPIT_ARROW_PART1, UI_COCKPIT_ARROW_PART2}) {
      objINSTANCE* part = objCreate();
      ASSERT_TRUE(part);
      std::snprintf(part->name, sizeof part->name, "%s", name);
      objAttach(parent, part);
      parent = part;
    }
    const gmMAPRECORD map{};
    ASSERT_EQ(gmpSend(cockpit, GMP_INIT_MAP, &map, nullptr), 1);
    ASSERT_TRUE(gmrCockpitArrow());
  }

  raceCAR_INFO entry(int32_t car, int32_t place, int32_t state, float raceTime, float gap) {
    raceCAR_INFO e{};
    e.car = cars[car].object;
    e.place = place;
    e.state = state;
    e.raceTime = raceTime;
    e.gap = gap;
    e.lap = 2;
    return e;
  }

  UiHarness ui;
  vekSTRTABLE* table = nullptr;
  ReadingFont reading;
  fontFONT* font = nullptr;
  scnSCENE* scene = nullptr;
  Car cars[3];
  gmpADDRESS* cockpit = nullptr;
};

// The rule on a slot showing `current` asked for `next`: which one shows.
// Priorities: pause 9, finish 5, hits 3, countdown, signal and wrong way 0.
TEST_F(Cockpit, MessagePriorityDecidesWhichMessageASlotShows) {
  constexpr int32_t kPause = 1, kHit = GM_COCKPIT_LIGHT_HIT, kCount3 = GM_COCKPIT_COUNT3,
                    kFinish = GM_COCKPIT_FINISHED;
  const struct {
    int32_t current, next, shown;
  } cases[] = {
      {kPause, kCount3, kPause},
      {kPause, kFinish, kPause},
      {kPause, kHit, kPause},  // the pause is kept
      {kHit, kFinish, kFinish},
      {kFinish, kHit, kFinish},  // finish over hits
      {kCount3, kHit, kHit},
      {kHit, kCount3, kHit},                             // 3 replaces 0, not back
      {kHit, GM_COCKPIT_HARD_HIT, GM_COCKPIT_HARD_HIT},  // equal priority replaces
      {kPause, GM_COCKPIT_NONE, GM_COCKPIT_NONE},        // -1 always clears
  };
  for (const auto& c : cases) {
    gmrCockpitShowMessage(0, GM_COCKPIT_NONE, 0.0f, 0.0f, 0);
    gmrCockpitShowMessage(0, c.current, 2.0f, 0.0f, GM_COCKPIT_PLAIN);
    gmrCockpitShowMessage(0, c.next, 1.0f, 0.0f, GM_COCKPIT_PLAIN);
    EXPECT_EQ(gmrCockpitSlot(0)->message, c.shown) << c.current << " then " << c.next;
    EXPECT_EQ(gmrCockpitSlot(1)->message, c.shown) << "player 0's split slot";
    EXPECT_EQ(gmrCockpitSlot(2)->message, GM_COCKPIT_NONE) << "player 1's slot";
  }
  // The finish picture on the frame: its region of "msg_321_s_f", 310 of 800
  // wide and 128 of 600 high, centred.
  gmrCockpitShowMessage(0, GM_COCKPIT_NONE, 0.0f, 0.0f, 0);
  gmrCockpitShowMessage(0, kFinish, 2.0f, 0.0f, GM_COCKPIT_PLAIN);
  const std::vector<DrawnQuad> quads = ui.draw();
  const DrawnQuad* q = quadOf(quads, "msg_321_s_f");
  ASSERT_TRUE(q);
  EXPECT_NEAR(q->rect.left, (1.0f - 310.0f / 800.0f) / 2.0f, 1e-4f);
  EXPECT_NEAR(q->rect.right - q->rect.left, 310.0f / 800.0f, 1e-4f);
  EXPECT_NEAR(q->rect.top, (1.0f - 128.0f / 600.0f) / 2.0f, 1e-4f);
  EXPECT_NEAR(q->uv.left, 0.395f, 1e-5f);
  EXPECT_NEAR(q->uv.top, 0.5f, 1e-5f);
}

// Asked again, the running message is not restarted: its time keeps running
// down and it goes when it is over.
TEST_F(Cockpit, TheSameMessageAgainIsNotRestarted) {
  gmrCockpitShowMessage(1, GM_COCKPIT_LIGHT_HIT, 1.0f, 0.0f, GM_COCKPIT_PLAIN);
  for (int32_t i = 0; i < 4; ++i) {
    ui.frame(kFrameMs);
    gmrCockpitShowMessage(1, GM_COCKPIT_LIGHT_HIT, 1.0f, 0.0f, GM_COCKPIT_PLAIN);
  }
  EXPECT_FLOAT_EQ(gmrCockpitSlot(2)->msgRemaining, 1.0f - 4 * kFrame);
  ui.frames(5, kFrameMs);  // 1.125 s in all: below -pause
  EXPECT_EQ(gmrCockpitSlot(2)->message, GM_COCKPIT_NONE);
}

// The wrong-way flag held: the cockpit asks for its message every frame.
// It grows in over 0.8 s, shows while its 1.5 s run (the frames at 0.125 ..
// 1.375 s; the first frame draws it at scale 0), keeps the slot 4 s more,
// and comes again at 5.625 s; the checkpoint arrows hear once per showing.
TEST_F(Cockpit, WrongWayEveryFrameShowsForOneAndAHalfSecondsAndPausesFour) {
  gmrCockpitSetWrongWay(0, 1);
  std::vector<int32_t> shown;
  float firstWidth = 0.0f, fullWidth = 0.0f;
  for (int32_t i = 0; i <= 57; ++i) {
    const std::vector<DrawnQuad> quads = ui.draw();
    if (const DrawnQuad* q = quadOf(quads, "msg_wrong_way")) {
      shown.push_back(i);
      if (i == 1) firstWidth = q->rect.right - q->rect.left;
      if (i == 8) fullWidth = q->rect.right - q->rect.left;
    }
    ui.frame(kFrameMs);
  }
  std::vector<int32_t> expected;
  for (int32_t i = 1; i <= 11; ++i) expected.push_back(i);
  for (int32_t i = 46; i <= 56; ++i) expected.push_back(i);
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(g_notices, 2);
  // One frame into the grow: 0.125 / 0.8 of the 512-wide picture; full from
  // 0.8 s (frame 8 is 1.0 s).
  EXPECT_NEAR(firstWidth, 512.0f / 800.0f * 0.125f / 0.8f, 1e-4f);
  EXPECT_NEAR(fullWidth, 512.0f / 800.0f, 1e-4f);
}

// A race shows "lap/laps" (the lap held at the lap count) and the total race
// time; a time trial shows the lap alone and the lap's time.
TEST_F(Cockpit, LapCounterAndClockInARaceAndATimeTrial) {
  raceCAR_INFO e = entry(0, 0, RACE_RACING, 200.0f, 0.0f);
  e.lap = 7;
  e.lapTime = 65.25f;
  gmrCockpitSetStanding(&e, 0);
  std::vector<Text> all = drawTexts();
  EXPECT_TRUE(find(all, "5/5")) << "lap 7 of 5 shows as 5/5";
  EXPECT_TRUE(find(all, "3:20.00")) << "the race time, 200 s";
  EXPECT_FALSE(find(all, "1:05.25"));

  gmSetGameMode(GM_MODE_OWN_GHOST);
  gmRaceFlags = GM_RACE_FLAG_GHOST_OWN;
  e.lap = 3;
  gmrCockpitSetStanding(&e, 0);
  all = drawTexts();
  EXPECT_TRUE(find(all, "3"));
  EXPECT_FALSE(find(all, "3/19"));
  EXPECT_TRUE(find(all, "1:05.25")) << "the lap time, 65.25 s";
  EXPECT_FALSE(find(all, "3:20.00"));
}

// The last lap time: "LAST" and the time, shown 5 s.
TEST_F(Cockpit, LastLapTimeShowsFiveSeconds) {
  gmrCockpitShowLapTime(0, 61.5f);
  ui.frame(kFrameMs);
  std::vector<Text> all = drawTexts();
  ASSERT_TRUE(find(all, "LAST1:01.50"));
  ui.frames(39, kFrameMs);  // 5 s in all
  all = drawTexts();
  EXPECT_FALSE(find(all, "LAST1:01.50"));
}

// The frame broadcasts it does nothing with are stated quiet and leave the
// texts as they were; the timer it acts on still runs the lap time off.
TEST_F(Cockpit, FrameBroadcastsOtherThanTheTimerPassItBy) {
  const std::vector<uint32_t> quiet = {GMP_DRAW, GMP_AFTER_CAMERA_CHANGE, GMP_RENDER, GM_FRAME_TICK2,
                                       GM_FRAME_TICK3};
  EXPECT_EQ(drovak::testing::statedFrameQuiet(cockpit), quiet);
  gmrCockpitShowLapTime(0, 61.5f);
  ui.frame(kFrameMs);
  auto words = [&] {
    std::vector<std::string> out;
    for (const Text& t : drawTexts()) out.push_back(t.text);
    return out;
  };
  const std::vector<std::string> before = words();
  ASSERT_NE(std::find(before.begin(), before.end(), "LAST1:01.50"), before.end());
  for (uint32_t m : quiet) {
    EXPECT_EQ(gmrCockpitProc(m, nullptr, 0, cockpit->userData, cockpit), 0) << m;
    EXPECT_EQ(gmpBroadcastClass(GM_CLASS_COCKPIT, m, 0, GMPB_PRIORITY), 0) << m;
  }
  EXPECT_EQ(words(), before);
  ui.frames(39, kFrameMs);  // 5 s in all, as the lap time test works out
  const std::vector<std::string> after = words();
  EXPECT_EQ(std::find(after.begin(), after.end(), "LAST1:01.50"), after.end());
}

// Three cars: B finished first (table gap 7 s), the player racing second
// at 95.5 s, C without a comparable time. B's gap becomes 95.5 - 100 + 7 =
// 2.5 s (one of the two finished); C keeps its "no time" gap.
class Standings : public Cockpit, public ::testing::WithParamInterface<int32_t> {};

TEST_P(Standings, RowsAndGapsAtTheScreenWidth) {
  const int32_t width = GetParam();
  const int32_t height = width * 3 / 4;
  r2dSetScreenSize(width, height);
  setSettingInt(UI_COCKPIT_SETTINGS, UI_COCKPIT_SHOW_LIST, 1);
  const raceCAR_INFO list[] = {entry(1, 0, RACE_FINISHED, 100.0f, 7.0f), entry(0, 1, RACE_RACING, 95.5f, 0.0f),
                               entry(2, 2, RACE_RACING, 90.0f, -2000000.0f)};
  cars[1].setup.raceState = RACE_FINISHED;
  cars[2].setup.raceState = RACE_RACING;
  gmrCockpitSetRaceList(list, 3);
  ASSERT_EQ(gmrCockpitListCount(), 3);
  float gap = 0.0f;
  ASSERT_TRUE(gmrCockpitListRecord(0, nullptr, nullptr, &gap));
  EXPECT_FLOAT_EQ(gap, 2.5f);
  ASSERT_TRUE(gmrCockpitListRecord(2, nullptr, nullptr, &gap));
  EXPECT_LT(gap, UI_LIST_NO_GAP);

  const std::vector<Text> all = drawTexts();
  const bool wide = width > 640;
  const Text* b = find(all, "CARB");
  const Text* own = find(all, "CARA");
  const Text* c = find(all, "CARC");
  ASSERT_TRUE(b && own && c);
  // Rows from the box's top + 10 (wide) or + 4, 23 or 19 px apart; names at
  // the box's left + 23.
  const float top = 0.1316667f * float(height) + (wide ? 10.0f : 4.0f);
  const float step = wide ? 23.0f : 19.0f;
  const float left = 0.01375f * float(width) + 23.0f;
  EXPECT_NEAR(own->first.top - b->first.top, step, 0.01f);
  EXPECT_NEAR(c->first.top - own->first.top, step, 0.01f);
  // Glyphs start on the whole pixel at or left of the place, less the half
  // pixel of texel centres.
  EXPECT_NEAR(b->first.top, top, 1.5f);
  EXPECT_NEAR(b->first.left, left, 1.5f);
  // The gap: a sign and m:ss.hh when wide, "-" and m:ss when narrow; the
  // player's own row and C "---".
  const char* bGap = wide ? "-0:02.50" : "-0:02";
  const Text* g = find(all, bGap);
  ASSERT_TRUE(g) << bGap;
  const float column = wide ? 70.0f : 50.0f;
  const float columnLeft = 0.22125f * float(width) - column + (wide ? 0.0f : 5.0f);
  EXPECT_NEAR(g->first.left, columnLeft, 1.5f);
  int32_t dashes = 0;
  for (const Text& t : all) dashes += t.text == UI_LIST_NO_TIME;
  EXPECT_EQ(dashes, 2);
  // White for the player's row, grey for the others (the race clock is
  // below 10 s: no car blinks).
  EXPECT_EQ(own->colour, 0xFFFFFFFFu);
  EXPECT_EQ(b->colour, UI_LIST_GREY);
  EXPECT_EQ(c->colour, UI_LIST_GREY);
}

INSTANTIATE_TEST_SUITE_P(Widths, Standings, ::testing::Values(800, 640));

// The demo text in a demo race blinks in (1, 2), (3, 4), (5, 6), (7, 8) and
// (9, 10) s of the race clock and not after.
TEST_F(Cockpit, DemoTextBlinksFiveTimesInTheFirstTenSeconds) {
  gmRaceFlags = GM_RACE_FLAG_DEMO;
  gmpSend(cockpit, GM_RACE_START, nullptr, nullptr);
  std::vector<float> on;
  for (int32_t i = 0; i <= 48; ++i) {  // 0 .. 12 s in quarters
    if (find(drawTexts(), kDemo)) on.push_back(float(i) * 0.25f);
    ui.frames(2, kFrameMs);
  }
  std::vector<float> expected;
  for (int32_t k = 1; k <= 9; k += 2)
    for (float t : {0.25f, 0.5f, 0.75f}) expected.push_back(float(k) + t);
  EXPECT_EQ(on, expected);
}

// The layout keys in units of 800 x 600 place the pictures; the arrow's
// keys give its camera's near plane and its square viewport: centre (85 %,
// 80 %) of the screen, side 20 % (160 x 120 pixels of 800 x 600).
TEST_F(Cockpit, LayoutKeysPlaceThePicturesAndTheArrowCamera) {
  setLayoutFloat(UI_SECTION_COCKPIT, UI_KEY_PLACE_POS_X[0], 672.0f);
  setLayoutFloat(UI_SECTION_COCKPIT, UI_KEY_PLACE_POS_Y[0], 12.0f);
  setLayoutFloat(UI_SECTION_COCKPIT, UI_KEY_LAP_POS_Y[0], 300.0f);
  setLayoutInt(UI_SECTION_ARROW, UI_KEY_ARROW_NEAR, 50);
  setLayoutInt(UI_SECTION_ARROW, UI_KEY_ARROW_CX, 85);
  setLayoutInt(UI_SECTION_ARROW, UI_KEY_ARROW_CY, 80);
  setLayoutInt(UI_SECTION_ARROW, UI_KEY_ARROW_LEN, 20);
  gmpSend(cockpit, GM_RELOAD_PARAMS, nullptr, nullptr);
  raceCAR_INFO e = entry(0, 2, RACE_RACING, 10.0f, 0.0f);
  gmrCockpitSetStanding(&e, 0);
  const std::vector<DrawnQuad> quads = ui.draw();
  const DrawnQuad* place = quadOf(quads, "place3");  // 0-based place 2
  ASSERT_TRUE(place);
  EXPECT_NEAR(place->rect.left, 672.0f / 800.0f, 1e-4f);
  EXPECT_NEAR(place->rect.top, 12.0f / 600.0f, 1e-4f);
  EXPECT_NEAR(place->rect.right - place->rect.left, 128.0f / 800.0f, 1e-4f);
  const DrawnQuad* lap = quadOf(quads, "lap");
  ASSERT_TRUE(lap);
  EXPECT_NEAR(lap->rect.left, 0.0f, 1e-4f) << "a missing key leaves 0";
  EXPECT_NEAR(lap->rect.top, 0.5f, 1e-4f);
  const r3dCamera* cam = gmrCockpitArrowCamera();
  ASSERT_TRUE(cam);
  EXPECT_NEAR(cam->nearDist, 0.05f, 1e-6f);
  EXPECT_NEAR(cam->viewportX, 600.0f, 1e-3f);
  EXPECT_NEAR(cam->viewportY, 420.0f, 1e-3f);
  EXPECT_NEAR(cam->viewportW, 160.0f, 1e-3f);
  EXPECT_NEAR(cam->viewportH, 120.0f, 1e-3f);
  // The layout is the module's: back to 0 for the tests that follow.
  for (const char* key : {UI_KEY_PLACE_POS_X[0], UI_KEY_PLACE_POS_Y[0], UI_KEY_LAP_POS_Y[0]})
    setLayoutFloat(UI_SECTION_COCKPIT, key, 0.0f);
  gmpSend(cockpit, GM_RELOAD_PARAMS, nullptr, nullptr);
}

// The map start: no "Arrow" answers 0; an arrow without its two parts, or
// a missing split texture, is an error and answers 0; a complete map 1.
TEST_F(Cockpit, MapStartNeedsTheArrowItsPartsAndTheSplitTextures) {
  const gmMAPRECORD map{};
  EXPECT_EQ(gmpSend(cockpit, GMP_INIT_MAP, &map, nullptr), 0);
  EXPECT_FALSE(gmrCockpitArrow());

  scnPROTO* arrow = addProto(scene, UI_COCKPIT_ARROW, "");
  ASSERT_TRUE(arrow);
  objINSTANCE* part = objCreate();
  std::snprintf(part->name, sizeof part->name, "%s", UI_COCKPIT_ARROW_PART1);
  objAttach(arrow->tree, part);
  EXPECT_EQ(gmpSend(cockpit, GMP_INIT_MAP, &map, nullptr), 0);
  EXPECT_TRUE(ui.framework.reports.error("can't locate extru9 and extru9_3 on cockpit arrow"));

  part = objCreate();
  std::snprintf(part->name, sizeof part->name, "%s", UI_COCKPIT_ARROW_PART2);
  objAttach(arrow->tree, part);
  txmDestroyTexture(txmFind(UI_TEX_SPLIT_ARROWS));
  EXPECT_EQ(gmpSend(cockpit, GMP_INIT_MAP, &map, nullptr), 0);
  EXPECT_TRUE(ui.framework.reports.error("Can't find \"split_arrows\" texture"));

  const txmCREATE create{UI_TEX_SPLIT_ARROWS, 0, 0};
  ASSERT_TRUE(txmCreateTexture(&create));
  EXPECT_EQ(gmpSend(cockpit, GMP_INIT_MAP, &map, nullptr), 1);
  ASSERT_TRUE(gmrCockpitArrow());
  EXPECT_TRUE(objFindName(gmrCockpitArrow()->tree, UI_COCKPIT_ARROW_PART2));
  EXPECT_FLOAT_EQ(gmrCockpitRaceClock(), -1.0f);
}

// ---- split screen ---------------------------------------------------------------

// A rectangle in pixels of the 800 x 600 screen.
struct Px {
  float left, top, right, bottom;
};
std::vector<Px> pixelsOf(const std::vector<DrawnQuad>& quads, const char* texture) {
  std::vector<Px> out;
  for (const DrawnQuad& q : quads)
    if (q.name == texture)
      out.push_back(Px{q.rect.left * UiHarness::kScreenWidth, q.rect.top * UiHarness::kScreenHeight,
                       q.rect.right * UiHarness::kScreenWidth, q.rect.bottom * UiHarness::kScreenHeight});
  return out;
}
void expectPx(const Px& got, const Px& want, const std::string& what) {
  EXPECT_NEAR(got.left, want.left, 0.01f) << what;
  EXPECT_NEAR(got.top, want.top, 0.01f) << what;
  EXPECT_NEAR(got.right, want.right, 0.01f) << what;
  EXPECT_NEAR(got.bottom, want.bottom, 0.01f) << what;
}

// The strip as fractions along it: ranges A and B, the ticks, the markers.
struct Strip {
  float a0, a1, b0, b1;
  std::vector<float> ticks;
  float marker0, marker1;
};

// The split screen at 800 x 600: viewport 0 over rows 0..296, viewport 1
// from row 304; player 1's car is car B. The lap is a square of 200 m, four
// checkpoints 50 m apart.
class Split : public Cockpit {
 protected:
  void SetUp() override {
    Cockpit::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ui.viewports({{0, 0, 800, 296}, {0, 304, 800, 600}}));
    ASSERT_TRUE(ui.recordClears());
    ASSERT_TRUE(gmpSetFocus(gmpFindAddress(CAR_CLASS_ID, 1), GM_FOCUS_PLAYER_CAR + 1, 0));
    startMap();
    track = modCreate(MOD_FOLDER);
    modOBJECT* folder = modCreate(MOD_FOLDER);
    modSetName(folder, "Checkpoints");
    modAttach(folder, track);
    const r3dV square[] = {{0, 0, 0}, {0, 0, 50}, {50, 0, 50}, {50, 0, 0}};
    for (int32_t i = 0; i < 4; ++i) {
      modOBJECT* marker = modCreate(MOD_MARKER);
      modSetName(marker, ("cp_" + std::to_string(i + 1)).c_str());
      modGetTRS(marker)->pos = square[i];
      modAttach(marker, folder);
    }
    ASSERT_EQ(raceMapInfoInit(track), 1);
    ASSERT_FLOAT_EQ(raceGetTrackLength(), 200.0f);
    ASSERT_EQ(raceInitTable(), 1);
    // The split screen's lag distance, 150 m.
    vekCfgAddSection(VEKCFG_APP, "TwoPlayers");
    for (const char* key : {"lagType", "lagMetre", "fixedNLaps"}) vekCfgAddInt(VEKCFG_APP, "TwoPlayers", key);
    gmSetTwoPlayersLag(1, 150);
  }
  void TearDown() override {
    raceTermTable();
    raceMapInfoClear();
    if (track) modDestroy(track);
    Cockpit::TearDown();
  }
  // A car `metres` into the race.
  void drive(int32_t car, float metres) {
    raceCAR_INFO* e = raceFindEntry(cars[car].object);
    ASSERT_TRUE(e);
    e->lap = 1 + int32_t(metres / 200.0f);
    e->distInLap = metres - 200.0f * float(e->lap - 1);
  }
  // The strip drawn with "split_arrows" from the knot's right edge (190) to
  // 32 px short of the right edge (768) on the dividing line (300): the bar
  // 16 px high over all of it, the two ranges over their parts, 16 x 16
  // ticks, player 1's marker 32 wide from 8 above to 16 below the line and
  // player 0's from 16 above to 8 below, in that order.
  void expectStrip(const std::vector<DrawnQuad>& quads, const Strip& s) {
    const std::vector<Px> drawn = pixelsOf(quads, UI_TEX_SPLIT_ARROWS);
    ASSERT_EQ(drawn.size(), 5 + s.ticks.size());
    const auto at = [](float f) { return 190.0f + 578.0f * f; };
    expectPx(drawn[0], {190, 292, 768, 308}, "bar");
    expectPx(drawn[1], {at(s.a0), 292, at(s.a1), 308}, "range A");
    expectPx(drawn[2], {at(s.b0), 292, at(s.b1), 308}, "range B");
    for (size_t k = 0; k < s.ticks.size(); ++k)
      expectPx(drawn[3 + k], {at(s.ticks[k]) - 8, 292, at(s.ticks[k]) + 8, 308}, "tick " + std::to_string(k));
    expectPx(drawn[3 + s.ticks.size()], {at(s.marker1) - 16, 292, at(s.marker1) + 16, 316}, "player 1");
    expectPx(drawn[4 + s.ticks.size()], {at(s.marker0) - 16, 284, at(s.marker0) + 16, 308}, "player 0");
  }

  modOBJECT* track = nullptr;
};

// The depth between the viewports (rows 296 to 304, the whole width) is
// cleared, and the knot sits on the dividing line at 0.2 of the width: the
// knot 60 px wide round x 160, the bars from the left edge and to the right
// edge reaching 2 px under it, all 64 px high round y 300.
TEST_F(Split, DepthBetweenTheViewportsIsClearedAndTheKnotSitsOnTheLine) {
  for (const int32_t mode : {GM_MODE_SPLIT, GM_MODE_SPLIT_LAG}) {
    SCOPED_TRACE(mode);
    gmSetGameMode(mode);
    const size_t before = ui.clears().size();
    const std::vector<DrawnQuad> quads = ui.draw();
    ASSERT_EQ(ui.clears().size(), before + 1);
    const rhwCLEAR& c = ui.clears().back();
    EXPECT_EQ(c.kind, 1);   // a rectangle
    EXPECT_EQ(c.depth, 1);  // depth to the far plane
    EXPECT_EQ(c.colourFlag, 0u);
    EXPECT_EQ(c.left, 0);
    EXPECT_EQ(c.top, 296);
    EXPECT_EQ(c.right, 800);
    EXPECT_EQ(c.bottom, 304);
    const std::vector<Px> knot = pixelsOf(quads, UI_TEX_SPLIT_KNOT);
    ASSERT_EQ(knot.size(), 3u);
    expectPx(knot[0], {130, 268, 190, 332}, "knot");
    expectPx(knot[1], {0, 268, 132, 332}, "left bar");
    expectPx(knot[2], {188, 268, 800, 332}, "right bar");
  }
  // One screen: no clear, no knot.
  gmSetGameMode(GM_MODE_SINGLE);
  const size_t before = ui.clears().size();
  EXPECT_TRUE(pixelsOf(ui.draw(), UI_TEX_SPLIT_KNOT).empty());
  EXPECT_EQ(ui.clears().size(), before);
}

// Mode 9 compares the race fractions over 4 laps (800 m): player 0 at
// 300 m (0.375), player 1 at 100 m (0.125). Range A runs to the one behind,
// range B between them, ticks at each lap's start and at the end.
TEST_F(Split, RaceFractionsMakeTheStripInModeNine) {
  gmSetGameMode(GM_MODE_SPLIT);
  gmSetNLaps(4);
  drive(0, 300.0f);
  drive(1, 100.0f);
  expectStrip(ui.draw(), Strip{0.0f, 0.125f, 0.125f, 0.375f, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}, 0.375f, 0.125f});
  // Player 1 ahead: the ranges are the same, the markers change places.
  drive(0, 100.0f);
  drive(1, 300.0f);
  expectStrip(ui.draw(), Strip{0.0f, 0.125f, 0.125f, 0.375f, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}, 0.125f, 0.375f});
  // Seven laps (1400 m), the most with a strip: eight ticks; 700 m is half,
  // 350 m a quarter.
  gmSetNLaps(7);
  drive(0, 700.0f);
  drive(1, 350.0f);
  std::vector<float> ticks;
  for (int32_t k = 0; k < 7; ++k) ticks.push_back(float(k) / 7.0f);
  ticks.push_back(1.0f);
  expectStrip(ui.draw(), Strip{0.0f, 0.25f, 0.25f, 0.5f, ticks, 0.5f, 0.25f});
}

// No strip for a lap count outside 1..7 or when neither player is in the
// race table; the knot stays.
TEST_F(Split, NoStripOutsideOneToSevenLapsOrWithoutTheRaceTable) {
  gmSetGameMode(GM_MODE_SPLIT);
  drive(0, 100.0f);
  drive(1, 50.0f);
  for (const int32_t laps : {0, 8}) {
    gmSetNLaps(laps);
    const std::vector<DrawnQuad> quads = ui.draw();
    EXPECT_TRUE(pixelsOf(quads, UI_TEX_SPLIT_ARROWS).empty()) << laps << " laps";
    EXPECT_EQ(pixelsOf(quads, UI_TEX_SPLIT_KNOT).size(), 3u);
  }
  gmSetNLaps(1);
  EXPECT_FALSE(pixelsOf(ui.draw(), UI_TEX_SPLIT_ARROWS).empty());
  raceTermTable();
  EXPECT_TRUE(pixelsOf(ui.draw(), UI_TEX_SPLIT_ARROWS).empty());
}

// Mode 10 shows the lag balance D: the distance between the players over
// the lag of 150 m, clamped to -1..1. Range A to 0.5 - |D|/2, range B
// round the middle, ticks at both ends; the one ahead is right of the
// middle.
TEST_F(Split, LagBalanceMakesTheStripInModeTen) {
  gmSetGameMode(GM_MODE_SPLIT_LAG);
  const struct {
    float metres0, metres1;
    Strip strip;
  } cases[] = {
      {175.0f, 100.0f, {0.0f, 0.25f, 0.25f, 0.75f, {0.0f, 1.0f}, 0.75f, 0.25f}},  // D = 0.5
      {100.0f, 175.0f, {0.0f, 0.25f, 0.25f, 0.75f, {0.0f, 1.0f}, 0.25f, 0.75f}},  // D = -0.5
      {100.0f, 100.0f, {0.0f, 0.5f, 0.5f, 0.5f, {0.0f, 1.0f}, 0.5f, 0.5f}},       // level
      {450.0f, 100.0f, {0.0f, 0.0f, 0.0f, 1.0f, {0.0f, 1.0f}, 1.0f, 0.0f}},       // 350 m: D held at 1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.metres0 - c.metres1);
    drive(0, c.metres0);
    drive(1, c.metres1);
    expectStrip(ui.draw(), c.strip);
  }
}

// ---- direction arrow ----------------------------------------------------------

// The guidance the arrow reads in these tests.
struct Guide {
  int32_t answers = 1;
  float angle = 0.0f, progress = 1.0f, alpha = 1.0f;
  int32_t visible = 1;
} g_guide;
int32_t guideOfTest(int32_t player, float* angle, float* second, float* progress, float* alpha, int32_t* visible) {
  if (player != 0 || !g_guide.answers) return 0;
  *angle = g_guide.angle;
  if (second) *second = 0.0f;
  *progress = g_guide.progress;
  *alpha = g_guide.alpha;
  *visible = g_guide.visible;
  return 1;
}

// The arrow over one screen with its layout's square viewport: centre
// (85 %, 80 %), side 20 % (600, 420, 160 x 120 pixels); its camera 1.5 m
// behind and above it, looking down at 45 degrees.
class Arrow : public Cockpit {
 protected:
  void SetUp() override {
    Cockpit::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ui.recordClears());
    setSettingInt(UI_COCKPIT_SETTINGS, UI_COCKPIT_DIRECT_ARROW, 1);
    setLayoutInt(UI_SECTION_ARROW, UI_KEY_ARROW_NEAR, 100);
    setLayoutInt(UI_SECTION_ARROW, UI_KEY_ARROW_ANGLE, 40);
    setLayoutInt(UI_SECTION_ARROW, UI_KEY_ARROW_POS_Y, 350);
    setLayoutInt(UI_SECTION_ARROW, UI_KEY_ARROW_POS_Z, 50);
    setLayoutInt(UI_SECTION_ARROW, UI_KEY_ARROW_DIR, 225);
    setLayoutInt(UI_SECTION_ARROW, UI_KEY_ARROW_CX, 85);
    setLayoutInt(UI_SECTION_ARROW, UI_KEY_ARROW_CY, 80);
    setLayoutInt(UI_SECTION_ARROW, UI_KEY_ARROW_LEN, 20);
    gmpSend(cockpit, GM_RELOAD_PARAMS, nullptr, nullptr);
    startMap();
    g_guide = Guide{};
    gmrCockpitSetGuide(guideOfTest);
  }
  void TearDown() override {
    gmrCockpitSetGuide(nullptr);
    Cockpit::TearDown();
  }
  // The arrow objects drawn in one draw of the cockpit.
  std::vector<RendCall> arrowsDrawn() {
    ui.draw();
    std::vector<RendCall> out;
    for (const RendCall& c : ui.calls())
      if (c.kind == RendCall::kInstance && c.object == gmrCockpitArrow()) out.push_back(c);
    return out;
  }
  static uint32_t colourOf(const char* part) {
    const objINSTANCE* p = objFindName(gmrCockpitArrow()->tree, part);
    return p ? p->color : 0u;
  }
};

// The colour runs from red at no progress through yellow at half to green
// at the checkpoint: with k = 512 x progress, red min(512 - k, 255) and
// green min(k, 235); progress beyond 0..1 is held at its ends.
TEST_F(Arrow, ColourFollowsTheProgress) {
  const struct {
    float progress;
    uint32_t colour;
  } cases[] = {
      {0.0f, 0xFFFF0000u}, {0.25f, 0xFFFF8000u}, {0.5f, 0xFFFFEB00u},  {0.75f, 0xFF80EB00u},
      {1.0f, 0xFF00EB00u}, {1.5f, 0xFF00EB00u},  {-0.5f, 0xFFFF0000u},
  };
  for (const auto& c : cases) {
    g_guide.progress = c.progress;
    ASSERT_EQ(arrowsDrawn().size(), 1u) << c.progress;
    EXPECT_EQ(colourOf(UI_COCKPIT_ARROW_PART1), c.colour) << c.progress;
    EXPECT_EQ(colourOf(UI_COCKPIT_ARROW_PART2), c.colour) << c.progress;
  }
}

// The arrow turns about Y by the guide's angle and its model is scaled by
// the alpha from the map's own size every frame (so a scale never builds
// up): the head, the model's first node, at half size carries the shaft
// with it. The depth of the arrow's viewport is cleared first.
TEST_F(Arrow, TurnedByTheAngleAndScaledByTheAlpha) {
  g_guide.angle = 90.0f;
  g_guide.alpha = 0.5f;
  r3dM turned;
  r3dMSetRotY(&turned, 90.0f);
  const auto length = [](const r3dM& m, int32_t axis) {
    return std::sqrt(m.m[axis * 4] * m.m[axis * 4] + m.m[axis * 4 + 1] * m.m[axis * 4 + 1] +
                     m.m[axis * 4 + 2] * m.m[axis * 4 + 2]);
  };
  for (int32_t frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    const std::vector<RendCall> drawn = arrowsDrawn();
    ASSERT_EQ(drawn.size(), 1u);
    for (int32_t i = 0; i < 16; ++i) EXPECT_NEAR(drawn[0].placement.m[i], turned.m[i], 1e-5f) << i;
    r3dM model;
    scnGetModelMatrix(gmrCockpitArrow(), &model);
    for (int32_t axis = 0; axis < 3; ++axis) EXPECT_NEAR(length(model, axis), 0.5f, 1e-5f) << axis;
    // The x axis turned a quarter about Y, as the placement's.
    for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR(model.m[i] * 2.0f, turned.m[i], 1e-5f) << i;
    const objINSTANCE* shaft = objFindName(gmrCockpitArrow()->tree, UI_COCKPIT_ARROW_PART2);
    ASSERT_TRUE(shaft);
    EXPECT_NEAR(length(shaft->local, 0), 1.0f, 1e-6f) << "the shaft's own matrix is left";
  }
  g_guide.alpha = 1.0f;
  arrowsDrawn();
  r3dM model;
  scnGetModelMatrix(gmrCockpitArrow(), &model);
  EXPECT_NEAR(length(model, 0), 1.0f, 1e-5f);
  ASSERT_FALSE(ui.clears().empty());
  const rhwCLEAR& c = ui.clears().back();
  EXPECT_EQ(c.depth, 1);
  EXPECT_EQ(c.colourFlag, 0u);
  EXPECT_EQ(c.left, 600);
  EXPECT_EQ(c.top, 420);
  EXPECT_EQ(c.right, 760);
  EXPECT_EQ(c.bottom, 540);
}

// Not visible: the viewport's depth is cleared but nothing is drawn and the
// colour is left; a guide that does not answer, the split screen and the
// setting off draw and clear nothing.
TEST_F(Arrow, NothingWhenNotVisibleNotAnsweredSplitOrSwitchedOff) {
  g_guide.progress = 0.0f;
  ASSERT_EQ(arrowsDrawn().size(), 1u);
  ASSERT_EQ(colourOf(UI_COCKPIT_ARROW_PART1), 0xFFFF0000u);
  g_guide.visible = 0;
  g_guide.progress = 1.0f;
  size_t clears = ui.clears().size();
  EXPECT_TRUE(arrowsDrawn().empty());
  EXPECT_EQ(ui.clears().size(), clears + 1);
  EXPECT_EQ(colourOf(UI_COCKPIT_ARROW_PART1), 0xFFFF0000u);

  g_guide = Guide{};
  g_guide.answers = 0;
  clears = ui.clears().size();
  EXPECT_TRUE(arrowsDrawn().empty());
  EXPECT_EQ(ui.clears().size(), clears);

  g_guide = Guide{};
  gmSetGameMode(GM_MODE_SPLIT);  // without viewports the split draws nothing either
  EXPECT_TRUE(arrowsDrawn().empty());
  EXPECT_EQ(ui.clears().size(), clears);

  gmSetGameMode(GM_MODE_SINGLE);
  setSettingInt(UI_COCKPIT_SETTINGS, UI_COCKPIT_DIRECT_ARROW, 0);
  EXPECT_TRUE(arrowsDrawn().empty());
  EXPECT_EQ(ui.clears().size(), clears);
  setSettingInt(UI_COCKPIT_SETTINGS, UI_COCKPIT_DIRECT_ARROW, 1);
  EXPECT_EQ(arrowsDrawn().size(), 1u);
}

}  // namespace
