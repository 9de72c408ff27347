// The finish screen in the game, on its own frames: the program in-process
// and headless on the OpenGL device (Mesa's llvmpipe), -dev -map of the
// beach with a fixed step and the demo data's first profile selected. The
// closed-loop driver takes the player's car round its first lap against the
// map's two opponents on their recorded paths, and the referee is then told
// it is on the last (the finish, not the laps, is what is looked at: the
// others race on); the car's finish runs the map's "LevelFinish" script,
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

#include <filesystem>
#include <string>
#include <vector>

#include "core/framework/vekstr.h"
#include "engine/scn/scn.h"
#include "game/gm.h"
#include "game/player/gm_player.h"
#include "platform/input8/input8.h"
#include "race/race.h"
#include "testing/frameprobe.h"
#include "testing/gamerig.h"
#include "testing/racedriver.h"
#include "testing/scratch.h"
#include "testing/screencheck.h"
#include "tools/mkdata/demodata.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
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

bool near(uint32_t a, uint32_t b) { return drovak::testing::nearColour(a, b, kTolerance); }
using drovak::testing::hexColour;

// What the frame hook saw with the finish screen on top.
struct Look {
  drovak::testing::FinishResults results;
  std::string playerName, ownGapText, raceTimeText;
  drovak::testing::FinishPanel panel;
};

// What it saw once the map had gone.
struct After {
  bool taken = false;
  bool menus = false;  // the menus' frame on top
  drovak::testing::TrackRecord record;
};

void look(Look* l, const RaceDriver& driver) {
  l->results = drovak::testing::readFinishResults(driver.playerCar());
  if (!l->results.taken) return;
  if (scnINSTANCE* car = gmGetPlayerInst(0)) l->playerName = car->name;
  l->ownGapText = _vekGetString(vekCurTable, UI_TEXT_FINISH_OWN_GAP);
  char time[32];
  if (!driver.events().empty())
    l->raceTimeText = gmrTimeToText(driver.events().back().raceTime, time, 32, UI_TIME_LAP);
  l->panel = drovak::testing::probeFinishPanel();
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

void after(After* a) {
  a->taken = true;
  gmpDIALOG* top = gmpGetTopDialog();
  a->menus = top && top->self && top->self->proc == gmrMenuFrameProc;
  a->record = drovak::testing::readTrackRecord(gmGetCurTrack());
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
  bool shortened = false;  // the race cut to one lap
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
    shortened = driver.LastLapFromHere();
    if (!seen.results.taken && driver.finishShown() == kLook) look(&seen, driver);
    // The end button clicked on two frames running: the second finds the
    // screen closing.
    if (driver.finishShown() >= kLook && clicks < 2) clickEnd(&clicks);
    if (!later.taken && driver.mapClosed() && !drovak::testing::gameBusy() && gmpGetTopDialog() &&
        gmpGetTopDialog()->self->proc == gmrMenuFrameProc)
      after(&later);
  });
  const std::string where = driver.Describe() + "\n" + run.log;

  EXPECT_EQ(run.rc, 0);
  ASSERT_FALSE(driver.gaveUp()) << where;
  ASSERT_TRUE(seen.results.taken) << "the finish screen never stood on top: " << where;
  EXPECT_TRUE(shortened);
  // The race's lap count, whatever the laps driven: the profile's slot.
  const int32_t laps = driver.laps();
  ASSERT_GE(laps, 1);

  // The results: every car of the map (the player's and the two opponents),
  // the player's row selected on its place, its time the referee's race
  // time, its gap its own text.
  const drovak::testing::FinishResults& results = seen.results;
  EXPECT_TRUE(results.onTop);
  EXPECT_EQ(results.raceCount, 3);
  EXPECT_EQ(results.rows, results.raceCount);
  const int32_t row = results.selected;
  ASSERT_GE(row, 0);
  EXPECT_LT(row, results.rows);
  EXPECT_FALSE(seen.playerName.empty());
  EXPECT_EQ(results.cell(row, 1), seen.playerName);
  EXPECT_EQ(results.cell(row, 2), std::to_string(row + 1));
  EXPECT_EQ(results.cell(row, 3), seen.raceTimeText);
  EXPECT_EQ(results.cell(row, 4), seen.ownGapText);
  EXPECT_FALSE(seen.ownGapText.empty() || seen.ownGapText == "???") << "the demo data lacks the text";
  // The frame: the panel's flat colour inside the frame rectangle, not
  // outside it.
  const drovak::testing::FinishPanel& panel = seen.panel;
  ASSERT_TRUE(panel.taken);
  EXPECT_TRUE(near(panel.inside, panel.panel)) << hexColour(panel.inside) << " for " << hexColour(panel.panel);
  EXPECT_FALSE(near(panel.outside, panel.panel)) << hexColour(panel.outside);

  // The end: the map went, the menus came back; the race is in the profile
  // once, in memory and in its file.
  EXPECT_EQ(clicks, 2);
  EXPECT_TRUE(driver.mapClosed());
  ASSERT_TRUE(later.taken) << "the menus never came back: " << where;
  EXPECT_TRUE(later.menus);
  ASSERT_TRUE(later.record.taken);
  ASSERT_TRUE(later.record.fileRead);
  ASSERT_LT(laps, GM_PLAYER_RACE_LIST);
  const float raceTime = driver.events().back().raceTime;
  for (const gmPLAYER_TRACK* t : {&later.record.memory, &later.record.file}) {
    EXPECT_EQ(t->raceCount, 1);
    EXPECT_FLOAT_EQ(t->raceList[laps].time, raceTime);
  }
  EXPECT_FLOAT_EQ(later.record.memory.time, raceTime);
}
