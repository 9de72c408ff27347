// The finish screen in the game, on its own frames: the program in-process
// and headless on the OpenGL device (Mesa's llvmpipe), -dev -map of the
// beach with a fixed step and the demo data's first profile selected. The
// closed-loop driver takes the player's car round every lap against the
// map's two opponents on their recorded paths; the car's finish runs the map's "LevelFinish" script,
// whose ShowTable opens the finish screen over the race. Once its fade-in is
// over the results are read back from its table (one row per car of the
// map, the player's car selected on its place, its race time the referee's, its
// gap the player's own text) and a frame is probed inside the frame panel
// the layout's rectFrame keys place (the panel's flat colour) and outside it
// (not that colour). Then the end button, clicked twice, ends the race: the
// map unloads, the menus come back, and the profile, in memory and read back
// from its file, holds the race once (one race on the track, its time in the
// slot of the lap count, the sums).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "engine/scn/scn.h"
#include "game/gm.h"
#include "game/player/gm_player.h"
#include "modeldb/pictures/pxa.h"
#include "platform/input8/input8.h"
#include "race/race.h"
#include "testing/gamerig.h"
#include "testing/racedriver.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/draw/ui_draw.h"
#include "ui/finish/ui_finish.h"
#include "ui/frame/ui_frame.h"
#include "ui/texts/ui_texts.h"

namespace {

using drovak::testing::RaceDriver;

constexpr int32_t kStepMs = 20;
constexpr float kStep = kStepMs / 1000.0f;
constexpr int32_t kGiveUp = 15000;
// Frames the finish screen has stood on top before the look: its fade-in
// (0.5 s) is over, the driver's Esc comes later.
constexpr int32_t kLook = 40;
static_assert(kLook * kStepMs > 500 && kLook < RaceDriver::kFinishLook);
constexpr int kTolerance = 6;
constexpr float kRefW = 800.0f, kRefH = 600.0f;
// The probes stand this far inside the panel's corner pieces (32 pixels).
constexpr float kPanelInset = 40.0f;

int channel(uint32_t c, int i) { return int(c >> (16 - 8 * i) & 0xFF); }
bool near(uint32_t a, uint32_t b) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(channel(a, i) - channel(b, i)) > kTolerance) return false;
  return true;
}
std::string hex(uint32_t c) {
  std::ostringstream s;
  s << "0x" << std::hex << (c & 0xFFFFFFu);
  return s.str();
}

// The middle texel of a picture of the demo data's texture folder.
uint32_t middleTexel(const char* name) {
  const std::string path = std::string(gmcDataFolder()) + "/" DEMO_TEXTURE_DIR "/" + name + ".pxa";
  pxaPICTURE* p = pxaLoadPicture(path.c_str());
  if (!p) return 0xFFFFFFFF;
  imPIXEL px{};
  pxaGetImPixel(p, int32_t(p->header.width / 2), int32_t(p->header.height / 2), 0, &px);
  pxaDestroyImage(p);
  auto byte = [](float f) { return uint32_t(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return byte(px.r) << 16 | byte(px.g) << 8 | byte(px.b);
}

int32_t layoutInt(const std::string& key) {
  int32_t v = -1;
  if (!vekCfgGetInt(VEKCFG_SESSION, UI_FINISH_SECTION, key.c_str(), &v)) ADD_FAILURE() << "no layout key " << key;
  return v;
}

// What the frame hook saw with the finish screen on top.
struct Look {
  bool taken = false;
  bool top = false;        // the finish screen was the top dialog
  int32_t raceCount = -1;  // cars of the race table
  int32_t rows = -1;
  int32_t selected = -1;
  std::string playerName, rowName, rowPlace, rowTime, rowGap, ownGapText, raceTimeText;
  uint32_t inside = 0, outside = 0, panel = 0;
  bool framed = false;
};

// What it saw once the map had gone.
struct After {
  bool taken = false;
  bool menus = false;  // the menus' frame on top
  int32_t raceCount = -1, fileRaceCount = -1;
  float slot = 0, fileSlot = 0, timeSum = 0;
};

void look(Look* l, const RaceDriver& driver) {
  l->taken = true;
  gmpDIALOG* d = gmrFinishDialog();
  l->top = d && gmpGetTopDialog() == d;
  if (!d) return;
  int32_t count = 0;
  raceGetTable(&count);
  l->raceCount = count;
  gmpADDRESS* table = gmpDlgFindItem(d, GM_CLASS_TABLE, UI_FINISH_TABLE);
  l->rows = gmrTableGetRowCount(table);
  l->selected = gmrTableGetSel(table);
  auto cell = [&](int32_t column) {
    const char* t = gmrTableGetCellText(table, l->selected >= 0 ? l->selected : 0, column);
    return std::string(t ? t : "(none)");
  };
  l->rowName = cell(1);
  l->rowPlace = cell(2);
  l->rowTime = cell(3);
  l->rowGap = cell(4);
  if (scnINSTANCE* car = gmGetPlayerInst(0)) l->playerName = car->name;
  l->ownGapText = _vekGetString(vekCurTable, UI_TEXT_FINISH_OWN_GAP);
  char time[32];
  if (!driver.events().empty())
    l->raceTimeText = gmrTimeToText(driver.events().back().raceTime, time, 32, UI_TIME_LAP);
  gmFRAME frame;
  if (!gmdReadFrame(&frame) || frame.width <= 0) return;
  l->framed = true;
  const float sx = float(frame.width) / kRefW, sy = float(frame.height) / kRefH;
  // The panel's right part, right of the controls' column, and the margin
  // left of the panel.
  const float x0 = float(layoutInt("rectFrameX0")), y0 = float(layoutInt("rectFrameY0"));
  const float w = float(layoutInt("rectFrameSX")), h = float(layoutInt("rectFrameSY"));
  l->inside = frame.at(int32_t((x0 + w - kPanelInset) * sx), int32_t((y0 + h * 0.5f) * sy));
  l->outside = frame.at(int32_t(x0 * 0.5f * sx), int32_t((y0 + h * 0.5f) * sy));
  l->panel = middleTexel(UI_TEX_PANEL);
}

// A click in the middle of the finish screen's end button.
void clickEnd(int32_t* clicks) {
  gmpDIALOG* d = gmrFinishDialog();
  gmpADDRESS* end = d ? gmpDlgFindItem(d, GM_CLASS_MSGBOX_BUTTON, UI_FINISH_END) : nullptr;
  if (!end) return;
  const float at[2] = {(end->rect.x0 + end->rect.x1) * 0.5f, (end->rect.y0 + end->rect.y1) * 0.5f};
  gmpSend(end, GM_MSG_LEFT_DOWN, at, nullptr);
  ++*clicks;
}

void after(After* a, int32_t laps) {
  a->taken = true;
  gmpDIALOG* top = gmpGetTopDialog();
  a->menus = top && top->self && top->self->proc == gmrMenuFrameProc;
  gmPLAYER* p = gmPlayerGetCurrent();
  if (!p) return;
  const gmPLAYER_TRACK& t = p->tracks[gmGetCurTrack()];
  a->raceCount = t.raceCount;
  a->slot = laps >= 1 && laps < GM_PLAYER_RACE_LIST ? t.raceList[laps].time : 0;
  a->timeSum = t.time;
  if (gmPLAYER* file = gmPlayerLoad(p->file)) {
    const gmPLAYER_TRACK& ft = file->tracks[gmGetCurTrack()];
    a->fileRaceCount = ft.raceCount;
    a->fileSlot = laps >= 1 && laps < GM_PLAYER_RACE_LIST ? ft.raceList[laps].time : 0;
    gmPlayerFree(file);
  }
}

}  // namespace

TEST(FinishGame, TheFinishedRaceShowsItsResultsAndTheEndWritesTheProfileOnce) {
  const demoRACE_MAP& map = demoRaceMap(DEMO_MAP_BEACH);
  gmSetCurTrack(map.track);
  gmSetGameMode(GM_MODE_DIRECT);  // the map's own markers make the racers

  RaceDriver driver(kGiveUp, kStep);
  Look seen;
  After later;
  bool selected = false;
  int32_t clicks = 0;
  // A profile folder of this run alone: the default profile made afresh.
  std::filesystem::remove_all(drovak::testing::scratchDir("finishgame") + "/" DEMO_PLAYER_DIR);
  const drovak::testing::GameRigOptions options{
      "finishgame", map.db, kStepMs, 5, drovak::testing::GameRenderer::kGl, ""};
  const drovak::testing::GameRun run = drovak::testing::runGame(options, [&](inp8Script& keyboard) {
    // The profile the race is written into: the demo data's first.
    if (!selected && gmPlayerGet(0)) {
      gmPlayerSelect(gmPlayerGet(0));
      selected = true;
    }
    driver.Frame(keyboard);
    if (!seen.taken && driver.finishShown() == kLook) look(&seen, driver);
    // The end button clicked on two frames running: the second finds the
    // screen closing.
    if (driver.finishShown() >= kLook && clicks < 2) clickEnd(&clicks);
    if (!later.taken && driver.mapClosed() && !drovak::testing::gameBusy() && gmpGetTopDialog() &&
        gmpGetTopDialog()->self->proc == gmrMenuFrameProc)
      after(&later, driver.laps());
  });
  const std::string where = driver.Describe() + "\n" + run.log;

  EXPECT_EQ(run.rc, 0);
  ASSERT_FALSE(driver.gaveUp()) << where;
  ASSERT_TRUE(seen.taken) << "the finish screen never stood on top: " << where;
  const int32_t laps = driver.laps();
  ASSERT_GE(laps, 1);

  // The results: every car of the map (the player's and the two opponents),
  // the player's row selected on its place, its time the referee's race
  // time, its gap its own text.
  EXPECT_TRUE(seen.top);
  EXPECT_EQ(seen.raceCount, 3);
  EXPECT_EQ(seen.rows, seen.raceCount);
  ASSERT_GE(seen.selected, 0);
  EXPECT_LT(seen.selected, seen.rows);
  EXPECT_FALSE(seen.playerName.empty());
  EXPECT_EQ(seen.rowName, seen.playerName);
  EXPECT_EQ(seen.rowPlace, std::to_string(seen.selected + 1));
  EXPECT_EQ(seen.rowTime, seen.raceTimeText);
  EXPECT_EQ(seen.rowGap, seen.ownGapText);
  EXPECT_FALSE(seen.ownGapText.empty() || seen.ownGapText == "???") << "the demo data lacks the text";
  // The frame: the panel's flat colour inside the frame rectangle, not
  // outside it.
  ASSERT_TRUE(seen.framed);
  EXPECT_TRUE(near(seen.inside, seen.panel)) << hex(seen.inside) << " for " << hex(seen.panel);
  EXPECT_FALSE(near(seen.outside, seen.panel)) << hex(seen.outside);

  // The end: the map went, the menus came back; the race is in the profile
  // once, in memory and in its file.
  EXPECT_EQ(clicks, 2);
  EXPECT_TRUE(driver.mapClosed());
  ASSERT_TRUE(later.taken) << "the menus never came back: " << where;
  EXPECT_TRUE(later.menus);
  EXPECT_EQ(later.raceCount, 1);
  EXPECT_EQ(later.fileRaceCount, 1);
  const float raceTime = driver.events().back().raceTime;
  EXPECT_FLOAT_EQ(later.slot, raceTime);
  EXPECT_FLOAT_EQ(later.fileSlot, raceTime);
  EXPECT_FLOAT_EQ(later.timeSum, raceTime);
}
