// The demo race from the main menu to its results, as a player meets it: the
// program in-process and headless over the demo data (the recording device:
// the interface lays out and draws its texts, no OpenGL), -dev without a
// map. The main menu's Demo race button is clicked where it stands; the
// demo's cars play their recorded paths round the beach's laps, and the
// first to finish runs the map's "LevelFinish" script, which opens the
// finish screen over the race. Once its fade-in is over, every car's row
// shows, as drawn on the frame, the best lap the referee holds for it: a
// whole lap's time, not the "no lap yet" value.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/gm.h"
#include "platform/input8/input8.h"
#include "race/race.h"
#include "testing/gamerig.h"
#include "testing/screencheck.h"
#include "ui/controls/ui_controls.h"
#include "ui/finish/ui_finish.h"
#include "ui/frame/ui_frame.h"
#include "ui/menus/ui_mainmenu.h"
#include "ui/texts/ui_texts.h"
#include "ui/ui.h"

namespace {

constexpr int32_t kStepMs = 20;
constexpr int32_t kGiveUp = 8000;  // frames: the demo's two laps take about 40 s
// Frames the finish screen stands on top before the look: its fade-in
// (0.5 s) is over.
constexpr int32_t kLook = 40;

struct Seen {
  bool clicked = false, looked = false, closed = false;
  int32_t finishUp = 0, frames = 0;
  std::vector<raceCAR_INFO> table;                // the referee's, at the look
  std::vector<std::string> bestCells;             // the results' best-lap column, row by row
  std::vector<drovak::testing::DrawnText> drawn;  // the frame's texts at the look
};

bool mainMenuUp() {
  const gmrFRAME* f = gmrFrameOf(gmpGetTopDialog());
  return f && f->screen == gmUI().scrMainMenu && f->shown && !f->pendingMessage;
}

bool clickDemo() {
  gmpDIALOG* d = gmpGetTopDialog();
  gmpADDRESS* button = d ? gmpDlgFindItem(d, GM_CLASS_BUTTON, UI_MAIN_MENU_DEMO) : nullptr;
  if (!button) return false;
  const float at[2] = {(button->rect.x0 + button->rect.x1) * 0.5f, (button->rect.y0 + button->rect.y1) * 0.5f};
  gmpSend(button, GM_MSG_LEFT_DOWN, at, nullptr);
  return true;
}

}  // namespace

TEST(DemoRaceGame, TheResultsShowEveryCarsBestLap) {
  Seen seen;
  drovak::testing::TextWatch texts;
  bool watching = false;
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {"demoracegame", "", kStepMs, 5, drovak::testing::GameRenderer::kRecording, ""}, [&](inp8Script&) {
        std::vector<drovak::testing::DrawnText> frame = texts.take();
        if (seen.closed) return;
        if (++seen.frames > kGiveUp) {
          drovak::testing::closeGame();
          seen.closed = true;
          return;
        }
        if (!seen.clicked) {
          if (!drovak::testing::gameBusy() && mainMenuUp()) seen.clicked = clickDemo();
          return;
        }
        gmpDIALOG* finish = gmrFinishDialog();
        if (!watching && finish) {
          texts.start();
          watching = true;
        }
        seen.finishUp = finish && gmpGetTopDialog() == finish ? seen.finishUp + 1 : 0;
        if (seen.finishUp < kLook) return;
        int32_t count = 0;
        const raceCAR_INFO* table = raceGetTable(&count);
        seen.table.assign(table, table + count);
        const drovak::testing::FinishResults results = drovak::testing::readFinishResults(nullptr);
        for (int32_t row = 0; row < results.rows; ++row) seen.bestCells.push_back(results.cell(row, 5));
        seen.drawn = std::move(frame);
        seen.looked = true;
        drovak::testing::closeGame();
        seen.closed = true;
      });
  texts.stop();
  gmSetGameMode(GM_MODE_DIRECT);
  ASSERT_TRUE(seen.clicked) << run.log;
  ASSERT_TRUE(seen.looked) << "the demo's results never stood on top\n"
                           << run.log.substr(run.log.size() - std::min<size_t>(run.log.size(), 4000));
  ASSERT_GE(seen.table.size(), 2u);
  ASSERT_EQ(seen.bestCells.size(), seen.table.size());
  char noLap[32];
  gmrTimeToText(UI_FINISH_LAP_MAX, noLap, sizeof noLap, UI_TIME_LAP);
  for (size_t row = 0; row < seen.table.size(); ++row) {
    SCOPED_TRACE(row);
    const raceCAR_INFO& e = seen.table[row];
    // A car that drove a whole lap (lap 2 and on): its best is one of its
    // laps, shorter than its race so far.
    ASSERT_GE(e.lap, 2);
    EXPECT_GT(e.bestLap, 0.0f);
    EXPECT_LT(e.bestLap, e.raceTime);
    char best[32];
    gmrTimeToText(e.bestLap, best, sizeof best, UI_TIME_LAP);
    EXPECT_EQ(seen.bestCells[row], best);
    EXPECT_NE(seen.bestCells[row], noLap);
    // And the frame drew it.
    EXPECT_TRUE(std::any_of(seen.drawn.begin(), seen.drawn.end(),
                            [&](const drovak::testing::DrawnText& t) { return t.text == best; }))
        << "not drawn: " << best << drovak::testing::describeTexts(seen.drawn);
  }
}
