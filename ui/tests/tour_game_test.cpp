// The menus toured as a player tours them, on the game's own frames: the
// program in-process and headless on the OpenGL device (Mesa's llvmpipe)
// over the demo data, -dev without a map. Buttons are clicked where they
// stand (a left press on the button, as the mouse gives it): the main menu
// and its quit question; single race and its three pages; the car set-up
// and its four pages; time trial; the championship's three pages, its
// start-over question and its race entry; the profiles; the options,
// multiplayer and credits screens; back to the main menu after each. On
// every screen and page, once its fades are over:
//  - the texts it asked the language table for are all there (the table
//    counts the lookups of absent ids);
//  - no two of its controls overlap unless the descriptor lists give them
//    one stem (a control shown in place of the other) or neither is laid
//    out from the layout;
//  - the championship's standings show their rows apart on the frame: the
//    table's area read back holds a band of text ink per row, each no
//    taller than a row, one under the other; so do the race entry's racers.
// Last, a single race of one lap on the beach, driven to its finish: the
// finish screen's results read back the same way, with the same checks.
// With DROVAK_TOUR_FRAMES naming a folder, every screen's frame is written
// there as a PNG file, for a person to look at.
#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "game/gm.h"
#include "game/level/gm_level.h"
#include "game/player/gm_player.h"
#include "platform/input8/input8.h"
#include "race/race.h"
#include "testing/gamerig.h"
#include "testing/racedriver.h"
#include "tools/mkdata/demodata.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/finish/ui_finish.h"
#include "ui/frame/ui_frame.h"
#include "ui/menus/ui_championship.h"
#include "ui/menus/ui_mainmenu.h"
#include "ui/menus/ui_menus.h"
#include "ui/menus/ui_profiles.h"
#include "ui/menus/ui_raceentry.h"
#include "ui/menus/ui_setupcar.h"
#include "ui/menus/ui_singlerace.h"
#include "ui/panel/ui_panel.h"
#include "ui/ui.h"

namespace {

using drovak::testing::RaceDriver;

constexpr int32_t kStepMs = 20;
constexpr float kStep = kStepMs / 1000.0f;
constexpr int32_t kGiveUp = 12000;  // frames for the whole tour and its race
// Frames a screen stands, its fades over, before it is looked at: the
// controls' own fades take half a second.
constexpr int32_t kSettle = 40;
// Frames to wait for a screen before the tour gives up on it.
constexpr int32_t kArrive = 400;
constexpr int32_t kRacePatience = 6000;  // a lap of the beach and its finish
constexpr float kRefW = 800.0f, kRefH = 600.0f;
// An overlap smaller than this (reference pixels each way) is a shared edge.
constexpr float kTouch = 0.5f;

// ---- what the tour found ------------------------------------------------------

struct Found {
  std::vector<std::string> visited;   // screens and pages looked at, in order
  std::vector<std::string> problems;  // one line each
  std::vector<std::string> misses;    // "screen: id"
  bool gaveUp = false;
  std::string lost;  // the step the tour could not take
};
Found g_found;

// ---- controls' stems ----------------------------------------------------------

struct Stem {
  std::string section, stem;
};

// The layout stem a control of the running dialog is laid out by, if any:
// the descriptor lists' rows and the player panels' items.
bool stemOf(const gmpADDRESS* a, Stem* out) {
  const auto id = static_cast<int32_t>(a->number);
  for (const gmrDESCLAYOUT* l = gmrDescLayouts; l->section; ++l)
    for (const gmrCTRLDESC* d = l->list; d->layout; ++d)
      if (d->id == id && d->classId == a->classId && strcasecmp(d->layout, GMR_LAYOUT_NONE) != 0) {
        *out = {l->section, d->layout};
        return true;
      }
  const int32_t first = UI_PLRPANEL_FACE, last = UI_PLRPANEL_FACE + UI_PLRPANEL_STRIDE * UI_PLRPANEL_MAX;
  if (id >= first && id < last) {
    const gmrCTRLDESC& d = gmrDescPlayersComm[(id - first) % UI_PLRPANEL_STRIDE];
    *out = {UI_PLRPANEL_SECTION, d.layout};
    return true;
  }
  return false;
}

std::string nameOf(const gmpADDRESS* a) {
  Stem s;
  std::ostringstream o;
  o << a->number;
  if (stemOf(a, &s)) o << " (" << s.section << "/" << s.stem << ")";
  return o.str();
}

bool shown(const gmpADDRESS* a) { return (a->flags & GMPA_ENABLED) != 0; }

// Controls a screen lays over another on purpose: the main menu's and the
// multiplayer menu's slide show gives way to the turning car, which the
// screen puts in the pictures' place; the profiles' face chooser lies on
// the player panel's face, whose picture it changes.
bool inPlaceOf(const gmpADDRESS* a, const gmpADDRESS* b) {
  const auto pair = [a, b](int32_t x, int32_t y) {
    return (int32_t(a->number) == x && int32_t(b->number) == y) ||
           (int32_t(a->number) == y && int32_t(b->number) == x);
  };
  if (pair(UI_MAIN_MENU_SHOTS, UI_MAIN_MENU_PREVIEW) || pair(gmrDescMultiplayer[0].id, gmrDescMultiplayer[1].id))
    return true;
  for (int32_t panel = 0; panel < UI_PLRPANEL_MAX; ++panel)
    if (pair(UI_PROFILES_FACE, UI_PLRPANEL_FACE + UI_PLRPANEL_STRIDE * panel)) return true;
  return false;
}

// Every pair of shown controls of the dialog that overlap, but for those of
// one stem and those neither of which is laid out.
void checkOverlaps(const std::string& screen, gmpDIALOG* d) {
  for (int32_t i = 0; i < d->itemCount; ++i)
    for (int32_t j = i + 1; j < d->itemCount; ++j) {
      const gmpADDRESS* a = d->items[i];
      const gmpADDRESS* b = d->items[j];
      if (!shown(a) || !shown(b)) continue;
      Stem sa, sb;
      const bool la = stemOf(a, &sa), lb = stemOf(b, &sb);
      if (!la && !lb) continue;
      if (la && lb && sa.section == sb.section && sa.stem == sb.stem) continue;
      if (inPlaceOf(a, b)) continue;
      const float w = (std::min(a->rect.x1, b->rect.x1) - std::max(a->rect.x0, b->rect.x0)) * kRefW;
      const float h = (std::min(a->rect.y1, b->rect.y1) - std::max(a->rect.y0, b->rect.y0)) * kRefH;
      if (w > kTouch && h > kTouch) {
        std::ostringstream o;
        o << screen << ": " << nameOf(a) << " overlaps " << nameOf(b) << " by " << w << " x " << h;
        g_found.problems.push_back(o.str());
      }
    }
}

void checkMisses(const std::string& screen) {
  int32_t ids[VEKSTR_MISSES_KEPT];
  const int32_t count = vekStringMisses(ids, VEKSTR_MISSES_KEPT);
  for (int32_t i = 0; i < std::min(count, VEKSTR_MISSES_KEPT); ++i)
    g_found.misses.push_back(screen + ": " + std::to_string(ids[i]));
  vekClearStringMisses();
}

// ---- rows on the frame -----------------------------------------------------------

// Text ink: the tables write white and light grey on darker panels.
bool ink(uint32_t c) { return (c >> 16 & 0xFF) >= 0xC0 && (c >> 8 & 0xFF) >= 0xC0 && (c & 0xFF) >= 0xC0; }

struct Band {
  int32_t top, bottom;  // frame rows, inclusive
};

// The bands of pixel rows holding text ink inside the control's rectangle,
// top to bottom; a row with fewer than `minInk` ink pixels is a gap.
std::vector<Band> inkBands(const gmFRAME& f, const gmpRECT& r, int32_t minInk) {
  const int32_t x0 = std::max(0, int32_t(r.x0 * float(f.width))),
                x1 = std::min(f.width, int32_t(r.x1 * float(f.width)));
  const int32_t y0 = std::max(0, int32_t(r.y0 * float(f.height))),
                y1 = std::min(f.height, int32_t(r.y1 * float(f.height)));
  std::vector<Band> bands;
  bool in = false;
  for (int32_t y = y0; y < y1; ++y) {
    int32_t n = 0;
    for (int32_t x = x0; x < x1; ++x) n += ink(f.at(x, y)) ? 1 : 0;
    if (n >= minInk && !in) bands.push_back({y, y});
    if (n >= minInk) bands.back().bottom = y;
    in = n >= minInk;
  }
  return bands;
}

// The table's header and `rows` rows stand apart on the frame: at least
// rows + 1 bands of ink, none taller than a row of `rowPixels`.
void checkRows(const std::string& screen, const gmFRAME& f, const gmpADDRESS* table, int32_t rows,
               float rowPixels) {
  const std::vector<Band> bands = inkBands(f, table->rect, 2);
  std::ostringstream o;
  for (const Band& b : bands) o << " " << b.top << ".." << b.bottom;
  if (static_cast<int32_t>(bands.size()) < rows + 1)
    g_found.problems.push_back(screen + ": " + std::to_string(bands.size()) + " bands of text for " +
                               std::to_string(rows) + " rows and the header:" + o.str());
  for (const Band& b : bands)
    if (float(b.bottom - b.top + 1) > rowPixels)
      g_found.problems.push_back(screen + ": a band of text taller than a row (" + std::to_string(rowPixels) +
                                 " pixels), rows drawn over each other:" + o.str());
}

void saveFrame(const std::string& name) {
  const char* folder = std::getenv("DROVAK_TOUR_FRAMES");
  if (folder && *folder) gmdSaveFramePng((std::string(folder) + "/" + name + ".png").c_str());
}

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
  int32_t patience = kArrive;                    // frames the step may take
};

// The race at the tour's end: driven from its start to its finish, whose
// screen is looked at like the menus' before the driver's Esc ends it.
struct Race {
  bool racing = false;
  bool looked = false;
};
Race g_race;

struct Tour {
  std::vector<Step> steps;
  size_t at = 0;
  bool acted = false;
  int32_t since = 0;  // frames since the action
  int32_t upFor = 0;  // frames the screen has stood
  int32_t frames = 0;
  int32_t held = -1;  // a key pressed last frame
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
  if (t.held >= 0) {
    keyboard.KeyUp(t.held);
    t.held = -1;
    return;
  }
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
    if (t.since > s.patience) {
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
    g_found.visited.push_back(s.name);
    checkOverlaps(s.name, top());
    checkMisses(s.name);
    saveFrame(s.name);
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

// A table of the top dialog: its shown rows (at least `atLeast`) apart on
// the frame, each band of ink no taller than the table's row height.
void lookAtTable(const std::string& name, int32_t id, int32_t atLeast, const char* section, const char* rowKey) {
  gmpADDRESS* table = gmpDlgFindItem(top(), GM_CLASS_TABLE, id);
  if (!table) {
    g_found.problems.push_back(name + ": no table " + std::to_string(id));
    return;
  }
  gmFRAME f;
  if (!gmdReadFrame(&f) || f.width <= 0) {
    g_found.problems.push_back(name + ": the frame cannot be read");
    return;
  }
  const int32_t rows = std::min(gmrTableGetRowCount(table), gmrTableVisibleRows(table));
  if (rows < atLeast) g_found.problems.push_back(name + ": " + std::to_string(rows) + " rows shown");
  float row = 0.0f;
  if (!vekCfgGetFloat(VEKCFG_SESSION, section, rowKey, &row)) g_found.problems.push_back(name + ": no row height");
  // A band may reach a pixel past its row's edges (the glyphs' rounding).
  const float height = (table->rect.y1 - table->rect.y0) * float(f.height);
  checkRows(name, f, table, rows, row * height + 2.0f);
}

void lookAtStandings(const std::string& name) {
  lookAtTable(name, UI_CHAMP_TABLE, 5, UI_CHAMP_SECTION, UI_KEY_TABLE_MAIN_ITEM_HEIGHT);
}

// The common checks and the results' rows of the finish screen on top.
void lookAtFinish() {
  const std::string name = "finish";
  g_found.visited.push_back(name);
  checkOverlaps(name, top());
  checkMisses(name);
  saveFrame(name);
  int32_t cars = 0;
  raceGetTable(&cars);
  lookAtTable(name, UI_FINISH_TABLE, cars, UI_FINISH_SECTION, UI_KEY_TABLE_ITEM_HEIGHT);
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
      g_tour.keyboard->KeyDown(scan);
      g_tour.held = scan;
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
        lookAtTable(name, UI_RACEENTRY_TABLE, 2, UI_RACEENTRY_SECTION, UI_KEY_TABLE_ITEM_HEIGHT);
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
  visit("multiplayer", slot(3), [] {
    const gmrFRAME* f = gmrFrameOf(top());
    return f && f->shown && !f->pendingMessage && f->screen != gmUI().scrMainMenu;
  });
  visit("", back(), up(ui.scrMainMenu));
  // A single race of the fewest laps on the beach, to its finish screen.
  visit("", slot(1), up(ui.scrSingleRace));
  visit(
      "",
      [] {
        g_race.racing = true;
        return clickAt(gmrFindActionButton(top()));
      },
      [] { return g_race.looked; });
  s.back().patience = kRacePatience;
  return s;
}

std::string lines(const std::vector<std::string>& v) {
  std::string out;
  for (const std::string& l : v) out += "\n  " + l;
  return out;
}

constexpr int32_t kNoSuchText = 0x7FFFFFF0;
int32_t g_counted = 0;

TEST(TourGame, EveryMenuScreenHasItsTextsAndNoControlLiesOverAnother) {
  g_found = Found();
  g_tour = Tour();
  g_race = Race();
  RaceDriver driver(kGiveUp, kStep);
  bool started = false;
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {"tourgame", "", kStepMs, 5, drovak::testing::GameRenderer::kGl, ""}, [&](inp8Script& keyboard) {
        if (!started && !drovak::testing::gameBusy() && screenUp(gmUI().scrMainMenu)) {
          g_tour.steps = road();
          // The running game's table counts what it lacks (an id no table
          // has); then the count starts afresh: the start-up's own
          // questions are not the screens'.
          vekClearStringMisses();
          _vekGetString(nullptr, kNoSuchText);
          vekStringMisses(&g_counted, 1);
          vekClearStringMisses();
          started = true;
        }
        if (g_race.racing) {
          // One lap: the count the set-up page gave is set over until the
          // car stands ready (the race reads it as the map starts).
          if (driver.readyFrame() < 0) gmSetNLaps(GM_LAPS_MIN);
          driver.Frame(keyboard);
          if (!g_race.looked && driver.finishShown() == kSettle && screenUp(gmUI().scrFinish)) {
            lookAtFinish();
            g_race.looked = true;
          }
        }
        if (started) frame(keyboard);
        // The driver ends the run once its race has gone; a tour that
        // never raced ends here.
        if (started && !g_race.racing && g_tour.at >= g_tour.steps.size() && !g_tour.closed) {
          drovak::testing::closeGame();
          g_tour.closed = true;
        }
      });
  ASSERT_TRUE(started) << run.log;
  EXPECT_EQ(g_counted, kNoSuchText);
  if (const char* folder = std::getenv("DROVAK_TOUR_FRAMES"); folder && *folder)
    std::ofstream(std::string(folder) + "/tour.log") << run.log;
  EXPECT_TRUE(g_found.lost.empty()) << g_found.lost << "\nvisited:" << lines(g_found.visited) << "\n"
                                    << run.log.substr(run.log.size() - std::min<size_t>(run.log.size(), 4000));
  EXPECT_FALSE(g_found.gaveUp);
  EXPECT_FALSE(driver.gaveUp()) << driver.Describe();
  EXPECT_TRUE(g_race.looked) << "the finish screen never stood on top: " << driver.Describe();
  EXPECT_EQ(driver.laps(), GM_LAPS_MIN);
  EXPECT_EQ(g_tour.at, g_tour.steps.size());
  EXPECT_TRUE(g_found.misses.empty()) << "texts asked for and missing:" << lines(g_found.misses);
  EXPECT_TRUE(g_found.problems.empty()) << lines(g_found.problems);
}

}  // namespace
