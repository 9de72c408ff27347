// The menus toured as a player tours them, on the game's own frames: the
// program in-process and headless on the OpenGL device (Mesa's llvmpipe)
// over the demo data, -dev without a map. Buttons are clicked where they
// stand (a left press on the button, as the mouse gives it): the main menu
// and its quit question; single race and its three pages; the car set-up
// and its four pages; time trial; the championship's three pages, its
// start-over question and its race entry; the profiles; the options and
// credits screens; the multiplayer menu, the create screen's and the join
// screen's pages; back to the main menu after each. On
// every screen and page, once its fades are over, the screen checks of
// testing/screencheck.h: no text it asked for missing, no two of its
// controls over each other; the championship's standings and the race
// entry's racers show their rows apart on the frame. The finish screen gets
// the same checks on the main road, which races to it anyway.
// With DROVAK_TOUR_FRAMES naming a folder, every screen's frame is written
// there as a PNG file, for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "game/gm.h"
#include "platform/input8/input8.h"
#include "testing/batchcheck.h"
#include "testing/gamerig.h"
#include "testing/screencheck.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/frame/ui_frame.h"
#include "ui/menus/ui_championship.h"
#include "ui/menus/ui_menus.h"
#include "ui/menus/ui_notices.h"
#include "ui/menus/ui_profiles.h"
#include "ui/menus/ui_raceentry.h"
#include "ui/menus/ui_setupcar.h"
#include "ui/menus/ui_singlerace.h"
#include "ui/multi/ui_multi.h"
#include "ui/options/ui_options.h"
#include "ui/ui.h"

namespace {

constexpr int32_t kStepMs = 20;
constexpr int32_t kGiveUp = 12000;  // frames for the whole tour
// Frames a screen stands, its fades over, before it is looked at: the
// controls' own fades take half a second.
constexpr int32_t kSettle = 40;
// Frames to wait for a screen before the tour gives up on it.
constexpr int32_t kArrive = 400;
// Frames between two whose batched draws are checked against the same draws one by one.
constexpr uint32_t kCheckEvery = 25;

// ---- what the tour found ------------------------------------------------------

struct Found {
  drovak::testing::ScreenFindings screens;
  bool gaveUp = false;
  std::string lost;  // the step the tour could not take
};
Found g_found;

// ---- the tour's road --------------------------------------------------------------

gmpDIALOG* top() { return gmpGetTopDialog(); }

// The screen `screen` on top in its menu or in-race frame, its fades over.
bool screenUp(gmpPROC screen) {
  const gmrFRAME* f = gmrFrameOf(top());
  return f && f->screen == screen && f->shown && !f->pendingMessage;
}

// A message box on top.
bool boxUp() {
  gmpDIALOG* d = top();
  return d && d->self->proc == gmrMsgBoxProc;
}

bool clickAt(gmpADDRESS* a) {
  if (!a) return false;
  const float at[2] = {(a->rect.x0 + a->rect.x1) * 0.5f, (a->rect.y0 + a->rect.y1) * 0.5f};
  gmpSend(a, GM_MSG_LEFT_DOWN, at, nullptr);
  return true;
}

// One step of the road: an action taken once, then a wait for what it
// brings before the look.
struct Step {
  std::string name;                              // the screen or page looked at; empty: no look
  std::function<bool()> act;                     // false: the action's button is not there
  std::function<bool()> arrived;                 // the step's screen is up
  std::function<void(const std::string&)> look;  // further checks, after the common ones
};

struct Tour {
  std::vector<Step> steps;
  size_t at = 0;
  bool acted = false;
  int32_t since = 0;  // frames since the action
  int32_t upFor = 0;  // frames the screen has stood
  int32_t frames = 0;
  drovak::testing::MenuKeys keys;
  bool closed = false;
  inp8Script* keyboard = nullptr;
};
Tour g_tour;

void frame(inp8Script& keyboard) {
  Tour& t = g_tour;
  t.keyboard = &keyboard;
  if (++t.frames > kGiveUp) {
    if (!t.closed) drovak::testing::closeGame();
    t.closed = true;
    g_found.gaveUp = true;
    return;
  }
  if (!t.keys.release(keyboard)) return;
  if (t.closed || drovak::testing::gameBusy() || t.at >= t.steps.size()) return;
  Step& s = t.steps[t.at];
  if (!t.acted) {
    if (!s.act()) {
      g_found.lost = "the action before " + s.name + " (step " + std::to_string(t.at) + ")";
      drovak::testing::closeGame();
      t.closed = true;
      return;
    }
    t.acted = true;
    t.since = t.upFor = 0;
    return;
  }
  ++t.since;
  if (!s.arrived()) {
    t.upFor = 0;
    if (t.since > kArrive) {
      g_found.lost = s.name + " never came (step " + std::to_string(t.at) + ")";
      drovak::testing::closeGame();
      t.closed = true;
    }
    return;
  }
  // Passed through or looked at, a screen settles: its controls' fades
  // (pages and buttons fade on their own) end before the next click.
  if (++t.upFor < kSettle) return;
  if (!s.name.empty()) {
    drovak::testing::lookAtScreen(s.name, top(), &g_found.screens);
    if (s.look) s.look(s.name);
  }
  ++t.at;
  t.acted = false;
}

// ---- the steps ------------------------------------------------------------------------

std::function<bool()> up(gmpPROC screen) {
  return [screen] { return screenUp(screen); };
}
std::function<bool()> always() {
  return [] { return true; };
}
// The menu button of the slot on the top screen.
std::function<bool()> slot(int32_t n) {
  return [n] { return clickAt(gmrFindMenuButton(top(), n)); };
}
std::function<bool()> back() {
  return [] { return clickAt(gmrFindBackButton(top())); };
}

void lookAtStandings(const std::string& name) {
  drovak::testing::lookAtTableRows(name, top(), UI_CHAMP_TABLE, 5, UI_CHAMP_SECTION, UI_KEY_TABLE_MAIN_ITEM_HEIGHT,
                                   &g_found.screens);
}

std::vector<Step> road() {
  const gmUISERVICES& ui = gmUI();
  std::vector<Step> s;
  const auto visit = [&s](std::string name, std::function<bool()> act, std::function<bool()> arrived,
                          std::function<void(const std::string&)> look = nullptr) {
    s.push_back({std::move(name), std::move(act), std::move(arrived), std::move(look)});
  };
  const auto pressKey = [](int32_t scan) {
    return [scan] {
      // Pressed now, let go on the next frame.
      g_tour.keys.tap(*g_tour.keyboard, scan);
      return true;
    };
  };
  visit("main-menu", always(), up(ui.scrMainMenu));
  visit("quit-question", back(), boxUp);
  visit("", pressKey(INP8_SC_ESCAPE), up(ui.scrMainMenu));
  // Single race: its set-up page first, then the track and records pages.
  visit("single-race-setup", slot(1), up(ui.scrSingleRace));
  visit("single-race-track", slot(1),
        [] { return screenUp(gmUI().scrSingleRace) && gmrRaceCurrentPage() == UI_RACE_TAB_MAP_INFO; });
  visit("single-race-records", slot(2),
        [] { return screenUp(gmUI().scrSingleRace) && gmrRaceCurrentPage() == UI_RACE_TAB_STATISTICS; });
  visit("car-setup", slot(UI_RACE_CAR_SETUP_SLOT), up(gmrScrSetupCar));
  for (int32_t tab = 1; tab < UI_SETUPCAR_TABS; ++tab)
    visit("car-setup-upgrade-" + std::to_string(tab), slot(tab), up(gmrScrSetupCar));
  visit("", back(), up(ui.scrSingleRace));
  visit("", back(), up(ui.scrMainMenu));
  visit("time-trial-setup", slot(2), up(ui.scrTimeTrial));
  visit("", back(), up(ui.scrMainMenu));
  // Championship: standings, track, records and the start-over question.
  visit("championship-standings", slot(0), up(ui.scrChampionship), lookAtStandings);
  visit(
      "championship-start-over", [] { return clickAt(gmpDlgFindItem(top(), GM_CLASS_BUTTON, UI_CHAMP_RESET)); },
      boxUp);
  visit("", pressKey(INP8_SC_ESCAPE), up(ui.scrChampionship));
  visit("championship-track", slot(1), up(ui.scrChampionship));
  visit("championship-records", slot(2), up(ui.scrChampionship));
  // The race entry of the championship's track, and back from it.
  visit("", slot(0), up(ui.scrChampionship));
  visit(
      "race-entry", [] { return clickAt(gmrFindActionButton(top())); }, up(gmrScrRaceEntry),
      [](const std::string& name) {
        drovak::testing::lookAtTableRows(name, top(), UI_RACEENTRY_TABLE, 2, UI_RACEENTRY_SECTION,
                                         UI_KEY_TABLE_ITEM_HEIGHT, &g_found.screens);
      });
  visit(
      "", [] { return clickAt(gmpDlgFindItem(top(), GM_CLASS_MSGBOX_BUTTON, UI_RACEENTRY_BACK)); },
      up(ui.scrChampionship));
  visit("", back(), up(ui.scrMainMenu));
  visit("profiles", slot(4), up(gmrScrProfiles));
  visit("", back(), up(ui.scrMainMenu));
  visit("options", slot(5), up(gmrScrOptions));
  visit("", back(), up(ui.scrMainMenu));
  visit("credits", slot(7), up(gmrScrCredits));
  visit("", back(), up(ui.scrMainMenu));
  // Multiplayer: the menu, the create screen's two pages and the join
  // screen's sessions and player pages (its search finds nobody).
  visit("multiplayer", slot(3), up(ui.scrMultiplayer));
  visit("create-session", slot(0), up(ui.scrNetServer));
  visit("create-player", slot(1),
        [] { return screenUp(gmUI().scrNetServer) && gmrNetCreateCurrentPage() == UI_NETCREATE_TAB_PLAYER; });
  visit("", back(), up(ui.scrMultiplayer));
  visit("join-sessions", slot(1), up(ui.scrNetClient));
  visit("join-player", slot(1),
        [] { return screenUp(gmUI().scrNetClient) && gmrNetJoinCurrentPage() == UI_NETJOIN_TAB_PLAYER; });
  visit("", back(), up(ui.scrMultiplayer));
  visit("", back(), up(ui.scrMainMenu));
  return s;
}

TEST(TourGame, EveryMenuScreenHasItsTextsAndNoControlLiesOverAnother) {
  using drovak::testing::findingLines;
  g_found = Found();
  g_tour = Tour();
  bool started = false, counting = false;
  // Every toured screen's frames as the draws one by one would make them.
  const drovak::testing::FrameBatchCheck batches(kCheckEvery);
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {"tourgame", "", kStepMs, 5, drovak::testing::GameRenderer::kGl, ""}, [&](inp8Script& keyboard) {
        if (!started && !drovak::testing::gameBusy() && screenUp(gmUI().scrMainMenu)) {
          g_tour.steps = road();
          // The start-up's own questions are not the screens'.
          counting = drovak::testing::startCountingMisses();
          started = true;
        }
        if (started) frame(keyboard);
        if (started && g_tour.at >= g_tour.steps.size() && !g_tour.closed) {
          drovak::testing::closeGame();
          g_tour.closed = true;
        }
      });
  ASSERT_TRUE(started) << run.log;
  EXPECT_TRUE(counting) << "the string table does not count a text it lacks";
  if (const char* folder = std::getenv("DROVAK_TOUR_FRAMES"); folder && *folder)
    std::ofstream(std::string(folder) + "/tour.log") << run.log;
  const drovak::testing::ScreenFindings& screens = g_found.screens;
  EXPECT_TRUE(g_found.lost.empty()) << g_found.lost << "\nvisited:" << findingLines(screens.visited) << "\n"
                                    << run.log.substr(run.log.size() - std::min<size_t>(run.log.size(), 4000));
  EXPECT_FALSE(g_found.gaveUp);
  EXPECT_EQ(g_tour.at, g_tour.steps.size());
  EXPECT_TRUE(screens.misses.empty()) << "texts asked for and missing:" << findingLines(screens.misses);
  EXPECT_TRUE(screens.problems.empty()) << findingLines(screens.problems);
  batches.expectSameFrames();
}

}  // namespace
