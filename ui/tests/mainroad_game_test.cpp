// The main road, end to end, on the game's own frames: the program in-process
// and headless on the OpenGL device (Mesa's llvmpipe) without a map on the
// demo data, its settings naming the profile a first start makes (as `make
// run` starts it), once in developer mode and once as a player starts it (no
// -dev: the intro, the start-up picture, the loading screen). The scripted
// keyboard walks what a player does: the main menu fades in and one of its
// frames is probed as the screen test probes it (background, the buttons'
// faces, the header's ink, the logo); Tab moves the focus to the single-race
// button and Enter opens the single-race screen, whose set-up page shows the
// demo track (track 0, the beach) and the profile's lap count; Tab to the
// action button and Enter load the beach at "RaceEntry". A player's start
// shows the start-up picture in its last frames (the desktop with the three
// logos added) and the loading screen (the desktop with the track's large and
// small shots added, the progress bar in its own picture), both probed, the
// loading screen's texts measured as the tour measures the menus'. The closed-loop driver takes the player's
// car round every lap (a player's start cuts the race to one lap once under
// way, for time), the HUD probed once the car is on its marker (the place and
// lap pictures). The finish runs "LevelFinish", whose finish screen shows the
// results (the player's row read back, its frame panel probed) and passes the
// menus' screen checks (testing/screencheck.h: no text asked for since the
// main menu missing, no controls over each other, the results' rows apart on
// the frame, its texts measured); Tab to its end button and Enter end the race and the menus come
// back. The profile file, read back from disk, holds the race once: the race
// time in the slot of the lap count and in the sums, the best lap the
// shortest lap the driver saw and the referee's. Closing the window over the
// menus ends the program cleanly (the screens go before the textures their
// controls hold; the quit question is the screen test's).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/framework/vekstr.h"
#include "engine/r2d/r2d.h"
#include "engine/scn/scn.h"
#include "game/gamedata.h"
#include "game/gm.h"
#include "game/player/gm_player.h"
#include "game/sound/gm_intro.h"
#include "modeldb/mod.h"
#include "platform/input8/input8.h"
#include "platform/win/winbox.h"
#include "race/race.h"
#include "testing/batchcheck.h"
#include "testing/frameprobe.h"
#include "testing/gamerig.h"
#include "testing/racedriver.h"
#include "testing/scratch.h"
#include "testing/screencheck.h"
#include "tools/mkdata/demodata.h"
#include "ui/cockpit/ui_cockpit.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/finish/ui_finish.h"
#include "ui/frame/ui_frame.h"
#include "ui/menus/ui_championship.h"
#include "ui/menus/ui_mainmenu.h"
#include "ui/menus/ui_menus.h"
#include "ui/menus/ui_raceentry.h"
#include "ui/menus/ui_singlerace.h"
#include "ui/texts/ui_texts.h"
#include "ui/ui.h"

namespace {

using drovak::testing::RaceDriver;

// ---- the scenario -----------------------------------------------------------

constexpr int32_t kStepMs = 20;
constexpr float kStep = kStepMs / 1000.0f;
constexpr int32_t kGiveUp = 15000;  // frames for the whole road
// Frames between two whose batched draws are checked against the same draws one by one.
constexpr uint32_t kCheckEvery = 25;
// Frames a screen has been shown before it is looked at or a key pressed:
// the controls' fades (half a second) are over.
constexpr int32_t kSettle = 40;
constexpr float kRefW = 800.0f, kRefH = 600.0f;
constexpr float kPicture = 128.0f;  // the cockpit's pictures, units on a side
// Device expansion of 16-bit textures and the frame's rounding.
constexpr int kTolerance = 6;

// ---- colours ----------------------------------------------------------------

using drovak::testing::addColours;
using drovak::testing::hexColour;
using drovak::testing::pixelAt;

bool near(uint32_t a, uint32_t b, int tolerance = kTolerance) {
  return drovak::testing::nearColour(a, b, tolerance);
}

// The demo textures' pictures the probes read, loaded while the game's
// framework runs.
std::map<std::string, drovak::testing::DemoPicture> g_pictures;

void loadPicture(const char* name) { g_pictures[name] = drovak::testing::loadDemoPicture(name); }

// A texel of a loaded picture at (u, v).
uint32_t texel(const char* name, float u, float v) {
  const auto found = g_pictures.find(name);
  if (found == g_pictures.end() || found->second.empty()) {
    ADD_FAILURE() << "no picture " << name;
    return 0;
  }
  return found->second.atUv(u, v);
}

// A HUD texture's flat colour.
uint32_t hudColour(const std::string& name) { return demoHudTexture(name).colour; }

float layoutNumber(const char* section, const char* key) {
  float f = 0.0f;
  if (!drovak::testing::layoutNumber(section, key, &f)) ADD_FAILURE() << "no layout key " << section << "/" << key;
  return f;
}

// ---- what the frame hook saw --------------------------------------------------

enum class Step { kMenu, kToSingle, kSingle, kToAction, kRace, kFinish, kToEnd, kBack, kDone };

struct MenuLook {
  bool taken = false;
  gmFRAME frame;
  std::vector<std::string> problems;  // what the main menu's probes found
  std::string player;
};

struct SetupLook {
  bool taken = false;
  int32_t page = -1, track = -1, trackChoice = -1, laps = -1;
};

struct HudLook {
  bool taken = false;
  gmFRAME frame;
  int32_t place = -1;
  int32_t mode = -1;  // the game mode the race runs in
  r2dV placeAt{}, lapAt{};
};

// A player's start: the last frame of the start-up (its picture) and a
// frame of the loading screen once the load is well under way.
struct PictureLook {
  bool taken = false;
  gmFRAME frame;
};
constexpr int32_t kLoadingLookAt = 60;  // per cent of the load

struct BackLook {
  bool taken = false;
  bool menus = false;  // the single-race screen on top, as after a single race
  int32_t track = -1;
  drovak::testing::TrackRecord record;
};

struct Seen {
  int32_t frames = 0;
  Step step = Step::kMenu;
  int32_t stepAt = 0;
  drovak::testing::MenuKeys keys;
  bool closed = false;
  bool endPressed = false;  // Enter on the finish screen's focused end button
  drovak::testing::SweepHistory sweeps;
  MenuLook menu;
  SetupLook setup;
  HudLook hud;
  drovak::testing::FinishResults finish;
  std::string raceTimeText;  // the referee's race time of the player as the screen writes it
  drovak::testing::FinishPanel finishPanel;
  BackLook back;
  bool introSeen = false;
  PictureLook startup, loading;
  bool shorten = false, shortened = false;  // the race cut to one lap
  bool counting = false;                    // the string table counts its misses
  drovak::testing::ScreenFindings screens;  // the finish screen's checks
};
Seen g_seen;

void end() {
  if (!g_seen.closed) drovak::testing::closeGame();
  g_seen.closed = true;
}

void next(Step step) {
  g_seen.step = step;
  g_seen.stepAt = g_seen.frames;
  g_seen.keys.restart();
}

// The menu frame on top showing a screen, its fade-in done, for kSettle
// frames.
bool settledOn(gmpPROC screen) { return g_seen.keys.settledOn(screen, kSettle); }

bool focusAndPress(inp8Script& keyboard, gmpDIALOG* d, gmpADDRESS* button) {
  return g_seen.keys.focusAndPress(keyboard, d, button);
}

void lookAtMenu() {
  MenuLook& m = g_seen.menu;
  m.problems = drovak::testing::probeMainMenuFrame(g_seen.sweeps, &m.frame);
  m.taken = true;
  if (const gmPLAYER* p = gmPlayerGetCurrent()) m.player = p->name;
}

void lookAtSetup(gmpDIALOG* d) {
  SetupLook& l = g_seen.setup;
  l.taken = true;
  l.page = gmrRaceCurrentPage();
  l.track = gmGetCurTrack();
  gmpADDRESS* tracks = gmpDlgFindItem(d, GM_CLASS_ENUM, UI_RACESUM_TRACK);
  gmpADDRESS* laps = gmpDlgFindItem(d, GM_CLASS_ENUM, UI_RACESUM_LAPS);
  if (tracks) l.trackChoice = gmrEnumGetCurrent(tracks);
  if (laps) l.laps = gmrEnumGetValue(laps, gmrEnumGetCurrent(laps));
}

void lookAtHud() {
  HudLook& h = g_seen.hud;
  if (!gmdReadFrame(&h.frame) || h.frame.width <= 0) return;
  h.taken = true;
  if (const gmrCOCKPITSLOT* slot = gmrCockpitSlot(0)) h.place = slot->place;
  h.mode = gmGetGameMode();
  const float sx = float(h.frame.width) / kRefW, sy = float(h.frame.height) / kRefH;
  char placeName[32];
  std::snprintf(placeName, sizeof placeName, UI_TEX_PLACE, int(h.place + 1));
  const demoHUD_TEXTURE &place = demoHudTexture(placeName), &lap = demoHudTexture(UI_TEX_LAP);
  h.placeAt = {(layoutNumber(UI_SECTION_COCKPIT, UI_KEY_PLACE_POS_X[0]) + place.u * kPicture) * sx,
               (layoutNumber(UI_SECTION_COCKPIT, UI_KEY_PLACE_POS_Y[0]) + place.v * kPicture) * sy};
  h.lapAt = {(layoutNumber(UI_SECTION_COCKPIT, UI_KEY_LAP_POS_X[0]) + lap.u * kPicture) * sx,
             (layoutNumber(UI_SECTION_COCKPIT, UI_KEY_LAP_POS_Y[0]) + lap.v * kPicture) * sy};
}

void lookAtFinish(const RaceDriver& driver) {
  g_seen.finish = drovak::testing::readFinishResults(driver.playerCar());
  char text[32];
  g_seen.raceTimeText = gmrTimeToText(g_seen.finish.entry.raceTime, text, sizeof text, UI_TIME_LAP);
}

// What the frames draw, from the main menu on: the frame hook keeps the
// last frame's texts; while a map loads the pass takes each frame's.
drovak::testing::TextWatch g_texts;
std::vector<drovak::testing::DrawnText> g_lastTexts;

// Once a pass, also while the start-up and the load run: the start-up's
// frames after the intro (the last one kept) and one loading-screen frame.
void pass() {
  Seen& s = g_seen;
  if (gmIntroIsActive()) s.introSeen = true;
  if (gmpFindAddress(GM_ADR_STARTUP, 0)) {
    if (s.introSeen && !gmIntroIsActive()) s.startup.taken = gmdReadFrame(&s.startup.frame) == 1;
    return;
  }
  if (s.loading.taken || !gmpFindAddress(GM_ADR_LOAD, 0)) return;
  const std::vector<drovak::testing::DrawnText> texts = g_texts.take();  // this pass's frame
  if (gmfGetLoadProgress() < kLoadingLookAt) return;
  s.loading.taken = gmdReadFrame(&s.loading.frame) == 1;
  drovak::testing::lookAtTexts("loading", texts, &s.screens);
  drovak::testing::saveFrameTo("DROVAK_TOUR_FRAMES", "loading");
  // The beach's shots, read while the framework runs.
  char name[GM_TRACK_NAME_MAX];
  for (int32_t n = -1; n < DROVAK_TRACK_SHOTS; ++n)
    if (gmGetTrackShotName(0, n, name)) loadPicture(name);
  loadPicture(UI_PROGRESS_SKIN);
}

void lookBack() {
  BackLook& b = g_seen.back;
  b.taken = true;
  const gmrFRAME* f = gmrFrameOf(gmpGetTopDialog());
  b.menus = f && f->screen == gmUI().scrSingleRace;
  b.track = gmGetCurTrack();
  b.record = drovak::testing::readTrackRecord(b.track);
}

// A frame's start: counted (the run gives up after kGiveUp or when a
// button never takes the focus), the key pressed last frame let go. False
// when the frame has nothing more to do.
bool frameFree(inp8Script& keyboard) {
  Seen& s = g_seen;
  if (++s.frames > kGiveUp || s.keys.lost()) end();
  if (s.closed) return false;
  return s.keys.release(keyboard);
}

void frame(inp8Script& keyboard, RaceDriver& driver) {
  Seen& s = g_seen;
  g_lastTexts = g_texts.take();
  if (!frameFree(keyboard)) return;
  // The driver drives from the car's start to its finish; the finish screen
  // and the way back are the test's own keys.
  if (s.step == Step::kRace) {
    driver.Frame(keyboard);
    if (s.shorten) s.shortened = driver.LastLapFromHere();
  }
  if (drovak::testing::gameBusy()) return;
  gmpDIALOG* top = gmpGetTopDialog();
  switch (s.step) {
    case Step::kMenu:
      s.sweeps.remember();
      if (!settledOn(gmUI().scrMainMenu) || s.sweeps.count() < drovak::testing::SweepHistory::kFrames) return;
      lookAtMenu();
      // From the main menu on every text the screens ask for counts.
      s.counting = drovak::testing::startCountingMisses();
      g_texts.start();
      next(Step::kToSingle);
      return;
    case Step::kToSingle:
      if (focusAndPress(keyboard, top, gmpDlgFindItem(top, GM_CLASS_BUTTON, UI_MAIN_MENU_SINGLE)))
        next(Step::kSingle);
      return;
    case Step::kSingle:
      if (!settledOn(gmUI().scrSingleRace)) return;
      lookAtSetup(top);
      next(Step::kToAction);
      return;
    case Step::kToAction:
      if (focusAndPress(keyboard, top, gmpDlgFindItem(top, GM_CLASS_BUTTON, UI_RACE_ACTION))) next(Step::kRace);
      return;
    case Step::kRace: {
      // The HUD once the car has stood on its marker a while.
      if (!s.hud.taken && driver.readyFrame() >= 0 && driver.frames() - driver.readyFrame() >= kSettle / 2)
        lookAtHud();
      gmpDIALOG* finish = gmrFinishDialog();
      if (finish && top == finish) next(Step::kFinish);
      return;
    }
    case Step::kFinish:
      if (top != gmrFinishDialog()) return;
      if (s.frames - s.stepAt < kSettle) return;
      lookAtFinish(driver);
      s.finishPanel = drovak::testing::probeFinishPanel();
      drovak::testing::lookAtFinishScreen(top, &s.screens);
      drovak::testing::lookAtTexts("finish", g_lastTexts, &s.screens);
      next(Step::kToEnd);
      return;
    case Step::kToEnd:
      if (top != gmrFinishDialog()) return;
      if (focusAndPress(keyboard, top, gmpDlgFindItem(top, GM_CLASS_MSGBOX_BUTTON, UI_FINISH_END))) {
        s.endPressed = true;
        next(Step::kBack);
      }
      return;
    case Step::kBack:
      if (!top || top->self->proc != gmrMenuFrameProc || gmfGetRaceHud()) return;
      if (!s.keys.settledOnAny(kSettle)) return;
      lookBack();
      next(Step::kDone);
      end();
      return;
    case Step::kDone: return;
  }
}

// ---- the test -----------------------------------------------------------------------

// A probe of a frame: the pixel at a point given in fractions.
struct Probe {
  const char* what;
  float x, y;
  uint32_t expected;
};

void expectProbes(const gmFRAME& frame, const std::vector<Probe>& probes, int tolerance) {
  for (const Probe& p : probes)
    EXPECT_TRUE(near(pixelAt(frame, p.x, p.y), p.expected, tolerance))
        << p.what << " at " << p.x << ", " << p.y << ": " << hexColour(pixelAt(frame, p.x, p.y)) << ", expected "
        << hexColour(p.expected);
}

class MainRoadGame : public ::testing::TestWithParam<bool> {};

TEST_P(MainRoadGame, FromTheMainMenuThroughASingleRaceOnTheBeachBackToTheMenusWithTheRaceInTheProfile) {
  const bool developer = GetParam();
  const std::string scratch = developer ? "mainroad" : "mainroad_player";
  g_seen = Seen();
  g_seen.shorten = !developer;
  g_pictures.clear();
  // A profile folder of this run alone: the first start makes the profile.
  std::filesystem::remove_all(drovak::testing::scratchDir(scratch) + "/" DEMO_PLAYER_DIR);
  RaceDriver driver(kGiveUp, kStep);
  drovak::testing::GameRigOptions options{scratch, "", kStepMs, 5, drovak::testing::GameRenderer::kGl, ""};
  options.developer = developer;
  if (!developer) options.pass = pass;
  // The menus', race's and finish's frames as the draws one by one would make them.
  const drovak::testing::FrameBatchCheck batches(kCheckEvery);
  const drovak::testing::GameRun run =
      drovak::testing::runGame(options, [&](inp8Script& keyboard) { frame(keyboard, driver); });
  g_texts.stop();
  const std::string where = "step " + std::to_string(int(g_seen.step)) + ", " + driver.Describe() + "\n" + run.log;

  EXPECT_EQ(run.rc, 0);
  batches.expectSameFrames();
  ASSERT_EQ(g_seen.step, Step::kDone) << where;
  EXPECT_TRUE(g_seen.closed) << "the window's close ended the program";

  // ---- the main menu over the profile the first start made.
  const MenuLook& menu = g_seen.menu;
  ASSERT_TRUE(menu.taken);
  EXPECT_EQ(menu.player, DEMO_DEFAULT_PLAYER);
  // Its frame probed as testing/frameprobe.h says: the background where
  // nothing else lies, the logo, the menu buttons', the action button's and
  // the header's faces and the title's ink.
  EXPECT_EQ(menu.frame.width, 800);
  EXPECT_EQ(menu.frame.height, 600);
  EXPECT_TRUE(menu.problems.empty()) << drovak::testing::findingLines(menu.problems);

  // ---- a player's start: the start-up picture, then the menu; the loading
  // screen over the race's display. The desktop is flat, the logos and the
  // shots are added to it.
  if (!developer) {
    ASSERT_TRUE(g_seen.introSeen) << where;
    ASSERT_TRUE(g_seen.startup.taken) << where;
    const gmFRAME& up = g_seen.startup.frame;
    ASSERT_EQ(up.width, 800);
    expectProbes(up,
                 {{"desktop", 0.05f, 0.6f, DEMO_DESKTOP_COLOUR},
                  {"game logo", 0.48f, 0.4665f, addColours(DEMO_DESKTOP_COLOUR, DEMO_LOGO_COLOURS[0])},
                  {"left logo", 0.111f, 0.1185f, addColours(DEMO_DESKTOP_COLOUR, DEMO_LOGO_COLOURS[1])},
                  {"right logo", 0.889f, 0.1185f, addColours(DEMO_DESKTOP_COLOUR, DEMO_LOGO_COLOURS[2])}},
                 kTolerance);
    ASSERT_TRUE(g_seen.loading.taken) << where;
    const gmFRAME& load = g_seen.loading.frame;
    ASSERT_EQ(load.width, 800);
    char shots[DROVAK_TRACK_SHOTS + 1][GM_TRACK_NAME_MAX];
    for (int32_t n = -1; n < DROVAK_TRACK_SHOTS; ++n) ASSERT_TRUE(gmGetTrackShotName(0, n, shots[n + 1]));
    auto shot = [&](int32_t n) { return addColours(DEMO_DESKTOP_COLOUR, texel(shots[n + 1], 0.5f, 0.5f)); };
    expectProbes(load,
                 {{"desktop", 0.02f, 0.85f, DEMO_DESKTOP_COLOUR},
                  {"large shot", 0.5f, 0.82f, shot(-1)},
                  {"shot 0", 0.1f, 0.2f, shot(0)},
                  {"shot 1", 0.92f, 0.2f, shot(1)},
                  {"shot 2", 0.1f, 0.6f, shot(2)},
                  {"shot 3", 0.92f, 0.6f, shot(3)},
                  // The progress bar in its own picture (its track's middle),
                  // not in whatever texture the device held last.
                  {"progress bar", 0.5f, 0.9333f, texel(UI_PROGRESS_SKIN, 0.5f, 0.5f)}},
                 kTolerance);
  }

  // ---- the single-race screen: its set-up page on the beach with the new
  // profile's lap count (the page's smallest, 3).
  const SetupLook& setup = g_seen.setup;
  ASSERT_TRUE(setup.taken);
  EXPECT_EQ(setup.page, UI_RACE_TAB_SETUP);
  // The beach loads by the name its track gives it (a map of the database).
  EXPECT_NE(run.log.find("Loading map " DEMO_LEVEL_MODEL), std::string::npos);
  const demoRACE_MAP& beach = demoRaceMap(DEMO_MAP_BEACH);
  EXPECT_EQ(beach.track, 0);
  EXPECT_EQ(setup.track, beach.track);
  EXPECT_EQ(setup.trackChoice, beach.track);
  EXPECT_EQ(setup.laps, UI_RACESUM_LAP_COUNTS[0]);

  // ---- the race: the single race's lap count; a lap message at each
  // crossing of the start line, the first with the start, the last the
  // finish.
  ASSERT_FALSE(driver.gaveUp()) << where;
  EXPECT_EQ(driver.laps(), setup.laps);
  std::vector<float> lapTimes;
  for (const drovak::testing::RaceEvent& e : driver.events())
    if (e.kind == drovak::testing::RaceEvent::kLap) lapTimes.push_back(e.lapTime);
  // A player's start races one lap of them (the race is cut short once
  // under way).
  EXPECT_EQ(g_seen.shortened, !developer);
  ASSERT_EQ(lapTimes.size(), size_t(developer ? setup.laps + 1 : 2)) << where;
  // The best lap: the shortest of the whole laps (the first message ends the
  // run to the start line).
  const float bestLap = *std::min_element(lapTimes.begin() + 1, lapTimes.end());
  // The HUD on the marker: the place and lap pictures where the layout puts
  // them.
  const HudLook& hud = g_seen.hud;
  ASSERT_TRUE(hud.taken) << where;
  EXPECT_EQ(hud.mode, GM_MODE_SINGLE);
  char placeName[32];
  std::snprintf(placeName, sizeof placeName, UI_TEX_PLACE, int(hud.place + 1));
  const uint32_t placeSeen = hud.frame.at(int32_t(hud.placeAt.x), int32_t(hud.placeAt.y));
  const uint32_t lapSeen = hud.frame.at(int32_t(hud.lapAt.x), int32_t(hud.lapAt.y));
  EXPECT_TRUE(near(placeSeen, hudColour(placeName))) << hexColour(placeSeen) << " for " << placeName;
  EXPECT_TRUE(near(lapSeen, hudColour(UI_TEX_LAP))) << hexColour(lapSeen);

  // ---- the finish screen: a row per car, the player's its referee place
  // and race time.
  const drovak::testing::FinishResults& finish = g_seen.finish;
  ASSERT_TRUE(finish.taken) << where;
  ASSERT_GE(finish.playerRow, 0);
  EXPECT_GE(finish.raceCount, 1);
  EXPECT_EQ(finish.rows, finish.raceCount);
  EXPECT_EQ(finish.cell(finish.playerRow, 2), std::to_string(finish.playerRow + 1));
  EXPECT_EQ(finish.cell(finish.playerRow, 3), g_seen.raceTimeText);
  // Its frame: the panel inside the frame rectangle, not outside it.
  const drovak::testing::FinishPanel& panel = g_seen.finishPanel;
  ASSERT_TRUE(panel.taken);
  EXPECT_TRUE(near(panel.inside, panel.panel)) << hexColour(panel.inside) << " for " << hexColour(panel.panel);
  EXPECT_FALSE(near(panel.outside, panel.panel)) << hexColour(panel.outside);
  // Its screen as the tour checks the menus': no text asked for since the
  // main menu missing, no controls over each other, the results' rows apart
  // on the frame, a row a car.
  const drovak::testing::ScreenFindings& screens = g_seen.screens;
  EXPECT_TRUE(g_seen.counting) << "the string table does not count a text it lacks";
  EXPECT_EQ(screens.visited, std::vector<std::string>{"finish"});
  EXPECT_TRUE(screens.misses.empty()) << "texts asked for and missing:"
                                      << drovak::testing::findingLines(screens.misses);
  EXPECT_TRUE(screens.problems.empty()) << drovak::testing::findingLines(screens.problems);
  const raceCAR_INFO& entry = finish.entry;
  EXPECT_EQ(entry.state, RACE_FINISHED);
  EXPECT_GT(entry.raceTime, 0.0f);
  // The referee's race time is the last lap message's.
  EXPECT_FLOAT_EQ(entry.raceTime, driver.events().back().raceTime);
  // The referee's best lap is the shortest lap, not above the laps' mean.
  EXPECT_FLOAT_EQ(entry.bestLap, bestLap);
  EXPECT_GT(bestLap, 0.0f);
  EXPECT_LE(bestLap, entry.raceTime / float(lapTimes.size() - 1));

  // ---- back at the menus by the end button; the race in the profile once.
  EXPECT_TRUE(g_seen.endPressed);
  const BackLook& back = g_seen.back;
  ASSERT_TRUE(back.taken) << where;
  EXPECT_TRUE(back.menus);
  EXPECT_EQ(back.track, beach.track);
  ASSERT_TRUE(back.record.fileRead) << where;
  for (const gmPLAYER_TRACK* t : {&back.record.memory, &back.record.file}) {
    EXPECT_EQ(t->raceCount, 1);
    EXPECT_FLOAT_EQ(t->raceList[setup.laps].time, entry.raceTime);
    EXPECT_FLOAT_EQ(t->time, entry.raceTime);
    EXPECT_FLOAT_EQ(t->bestLap.time, bestLap);
    EXPECT_GT(t->trackDistance, 0.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Starts, MainRoadGame, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "Developer" : "Player";
                         });

// ---- the championship road, as a player starts ------------------------------------
// The program started without developer mode. Over the main menu the test
// asks the menus to race on a map that does not exist: the load fails, a
// box tells the failure's text and the menus come back. Then Tab and Enter
// open the championship, whose action button opens the race entry over it;
// its race button pays the fee and loads the beach at its championship
// entry. The race is five laps; once the player's car has started its first
// lap the referee is told it is on the last (the opponents are not), so one
// lap ends it. The finish screen shows the results; its end button brings
// back the championship screen, and the profile, in memory and in its file,
// holds the fee paid and the prize of the place won.

enum class Champ {
  kMenu,
  kFailed,
  kToChamp,
  kChamp,
  kToAction,
  kEntry,
  kToRace,
  kRace,
  kFinish,
  kToEnd,
  kBack,
  kDone
};

#define GM_MISSING_MAP "NoSuchMap.qv"

struct ChampSeen {
  Champ step = Champ::kMenu;
  std::vector<std::string> boxes;
  bool menusAfterFailure = false;
  int32_t cashBefore = -1, cashDuring = -1;
  int32_t mode = -1, track = -1, laps = -1;
  int32_t tariff = -1, prizes[3] = {-1, -1, -1};
  bool shortened = false;
  drovak::testing::FinishResults finish;
  bool champAgain = false;
  drovak::testing::TrackRecord after;  // the championship track's record and the cash, once back
};
ChampSeen g_champ;

void champNext(Champ step) {
  g_champ.step = step;
  next(Step::kMenu);  // the key helpers' counters start again
}

void champFrame(inp8Script& keyboard, RaceDriver& driver) {
  Seen& s = g_seen;
  ChampSeen& c = g_champ;
  if (!frameFree(keyboard)) return;
  if (c.step == Champ::kRace) {
    driver.Frame(keyboard);
    if (!c.shortened) c.laps = gmGetNLaps();
    c.shortened = driver.LastLapFromHere();
  }
  if (drovak::testing::gameBusy() || gmpFindAddress(GM_ADR_UNLOAD, 0)) return;
  gmpDIALOG* top = gmpGetTopDialog();
  gmPLAYER* profile = gmPlayerGetCurrent();
  switch (c.step) {
    case Champ::kMenu:
      if (!settledOn(gmUI().scrMainMenu)) return;
      gmSetGameMode(GM_MODE_SINGLE);
      gmrMenusLoadRace(GM_MISSING_MAP, UI_RACE_ENTRY);
      champNext(Champ::kFailed);
      return;
    case Champ::kFailed:
      if (!settledOn(gmUI().scrMainMenu)) return;
      c.menusAfterFailure = true;
      champNext(Champ::kToChamp);
      return;
    case Champ::kToChamp:
      if (focusAndPress(keyboard, top, gmpDlgFindItem(top, GM_CLASS_BUTTON, UI_MAIN_MENU_CHAMPIONSHIP)))
        champNext(Champ::kChamp);
      return;
    case Champ::kChamp:
      if (!settledOn(gmUI().scrChampionship) || !profile) return;
      c.cashBefore = profile->cash;
      c.track = gmGetCurTrack();
      gmGetTrackPrices(c.track, nullptr, &c.tariff, c.prizes);
      champNext(Champ::kToAction);
      return;
    case Champ::kToAction:
      if (focusAndPress(keyboard, top, gmpDlgFindItem(top, GM_CLASS_BUTTON, UI_CHAMP_ACTION)))
        champNext(Champ::kEntry);
      return;
    case Champ::kEntry:
      // The race entry over the championship, its fade-in over.
      if (!s.keys.settled(gmpDlgFindItem(top, GM_CLASS_MSGBOX_BUTTON, UI_RACEENTRY_RACE) != nullptr, kSettle))
        return;
      champNext(Champ::kToRace);
      return;
    case Champ::kToRace:
      if (focusAndPress(keyboard, top, gmpDlgFindItem(top, GM_CLASS_MSGBOX_BUTTON, UI_RACEENTRY_RACE)))
        champNext(Champ::kRace);
      return;
    case Champ::kRace:
      if (c.mode < 0 && profile && driver.readyFrame() >= 0) {
        c.mode = gmGetGameMode();
        c.cashDuring = profile->cash;
      }
      if (gmrFinishDialog() && top == gmrFinishDialog()) champNext(Champ::kFinish);
      return;
    case Champ::kFinish:
      if (top != gmrFinishDialog() || s.frames - s.stepAt < kSettle) return;
      c.finish = drovak::testing::readFinishResults(driver.playerCar());
      champNext(Champ::kToEnd);
      return;
    case Champ::kToEnd:
      if (top != gmrFinishDialog()) return;
      if (focusAndPress(keyboard, top, gmpDlgFindItem(top, GM_CLASS_MSGBOX_BUTTON, UI_FINISH_END)))
        champNext(Champ::kBack);
      return;
    case Champ::kBack:
      if (!top || top->self->proc != gmrMenuFrameProc || gmfGetRaceHud() || !profile) return;
      if (!s.keys.settledOnAny(kSettle)) return;
      c.champAgain = gmrFrameOf(top)->screen == gmUI().scrChampionship;
      c.after = drovak::testing::readTrackRecord(c.track);
      champNext(Champ::kDone);
      end();
      return;
    case Champ::kDone: return;
  }
}

TEST(ChampionshipRoadGame, AFailedLoadIsToldThenAChampionshipRaceFromTheMenusPaysItsFeeAndPrize) {
  g_seen = Seen();
  g_champ = ChampSeen();
  std::filesystem::remove_all(drovak::testing::scratchDir("champroad") + "/" DEMO_PLAYER_DIR);
  static std::vector<std::string>* boxes = &g_champ.boxes;
  const winBoxObserver previous =
      winSetBoxObserver([](const char* text, const char*, uint32_t, int) { boxes->emplace_back(text); });
  RaceDriver driver(kGiveUp, kStep);
  drovak::testing::GameRigOptions options{"champroad", "", kStepMs, 5, drovak::testing::GameRenderer::kGl, ""};
  options.developer = false;
  const drovak::testing::GameRun run =
      drovak::testing::runGame(options, [&](inp8Script& keyboard) { champFrame(keyboard, driver); });
  winSetBoxObserver(previous);
  const ChampSeen& c = g_champ;
  const std::string where = "step " + std::to_string(int(c.step)) + ", " + driver.Describe() + "\n" + run.log;
  EXPECT_EQ(run.rc, 0);
  ASSERT_EQ(c.step, Champ::kDone) << where;

  // The failed load: one box with the library's text of the failure, the
  // line the log has after the report; then the main menu.
  ASSERT_EQ(c.boxes.size(), 1u) << where;
  const std::string& told = c.boxes[0];
  EXPECT_FALSE(told.empty() || told.find("???") != std::string::npos ||
               told.find("error code") != std::string::npos)
      << told;
  const size_t report = run.log.find("Error loading map (error code ");
  ASSERT_NE(report, std::string::npos) << where;
  EXPECT_NE(run.log.find(told, report), std::string::npos) << where;
  EXPECT_NE(run.log.find(GM_MISSING_MAP), std::string::npos);
  EXPECT_TRUE(c.menusAfterFailure);

  // The championship race on the beach, shortened to one lap.
  EXPECT_EQ(c.mode, GM_MODE_CHAMP);
  EXPECT_EQ(c.track, demoRaceMap(DEMO_MAP_BEACH).track);
  EXPECT_EQ(c.laps, 5);
  EXPECT_TRUE(c.shortened);
  ASSERT_FALSE(driver.gaveUp()) << where;

  // The finish: a row per car, the player's with its place.
  const int32_t place = c.finish.playerRow;
  ASSERT_GE(place, 0) << where;
  EXPECT_EQ(c.finish.rows, c.finish.raceCount);
  EXPECT_EQ(c.finish.cell(place, 2), std::to_string(place + 1));

  // The fee went at the race entry; the place's prize (and any bonus) came
  // with the finish; the profile file holds the same cash. The track's
  // record has the race and its place.
  ASSERT_GT(c.tariff, 0);
  EXPECT_EQ(c.cashDuring, c.cashBefore - c.tariff);
  EXPECT_TRUE(c.champAgain);
  ASSERT_TRUE(c.after.fileRead) << where;
  EXPECT_EQ(c.after.fileCash, c.after.cash);
  EXPECT_EQ(c.after.memory.raceCount, 1);
  EXPECT_EQ(c.after.memory.bestPlace, place);
  const int32_t prize = place < 3 ? c.prizes[place] : 0;
  EXPECT_GE(c.after.cash, c.cashDuring + prize) << "place " << place + 1;
}
}  // namespace
