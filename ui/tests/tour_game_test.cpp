// The menus toured as a player tours them, on the game's own frames, at
// 640 x 480, 800 x 600 and 1024 x 768: the program in-process and headless
// on the OpenGL device (Mesa's llvmpipe) over the demo data, -dev without a
// map, the display size set as the options screen sets it (the video
// settings, then the system address's re-open). Buttons are clicked where
// they stand (a left press on the button, as the mouse gives it): the main
// menu with each track's and car's card of its slide show, and its quit
// question; single race and its three pages; the car set-up and its four
// pages; time trial and its pages; the championship's three pages, its
// start-over question, its car set-up and race entry; the profiles, the
// new-player dialog and the delete question; the options screen's seven
// pages; credits; the multiplayer menu, the create screen's and the join
// screen's pages (a stored session name longer than its field shows its
// first characters, and the field typed in says its limit), the two-player
// screen's three pages and its car choice;
// the lobby's five pages and its leave question; back after each. On every
// screen and page, once its fades are over, the screen checks of
// testing/screencheck.h: no text it asked for missing, no two of its laid
// out controls over each other, and the texts the frame drew measured
// (testing/textcheck.h: each inside its control and the screen, none over
// another or over another control, every character in its font); the
// championship's standings and the race entry's racers show their rows
// apart on the frame. The finish screen gets the same checks on the main
// road, which races to it anyway.
// With DROVAK_TOUR_FRAMES naming a folder, every screen's frame is written
// there as a PNG file (named with the size), for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/framework/vekcfg.h"
#include "engine/r2d/r2d.h"
#include "game/gm.h"
#include "game/player/gm_player.h"
#include "platform/input8/input8.h"
#include "testing/batchcheck.h"
#include "testing/gamerig.h"
#include "testing/screencheck.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/frame/ui_frame.h"
#include "ui/lobby/ui_lobby.h"
#include "ui/menus/ui_championship.h"
#include "ui/menus/ui_mainmenu.h"
#include "ui/menus/ui_menus.h"
#include "ui/menus/ui_notices.h"
#include "ui/menus/ui_profiles.h"
#include "ui/menus/ui_raceentry.h"
#include "ui/menus/ui_setupcar.h"
#include "ui/menus/ui_singlerace.h"
#include "ui/multi/ui_multi.h"
#include "ui/multi/ui_multi_lobby.h"
#include "ui/options/ui_options.h"
#include "ui/twoplayer/ui_twoplayer.h"
#include "ui/ui.h"

namespace {

constexpr int32_t kStepMs = 20;
constexpr int32_t kGiveUp = 20000;  // frames for the whole tour
// Frames a screen stands, its fades over, before it is looked at: the
// controls' own fades take half a second.
constexpr int32_t kSettle = 40;
// A card of the main menu's slide show: its texts' cross-fade (0.4 s) over.
constexpr int32_t kCardSettle = 25;
// Frames to wait for a screen before the tour gives up on it.
constexpr int32_t kArrive = 400;
// Frames between two whose batched draws are checked against the same draws one by one.
constexpr uint32_t kCheckEvery = 25;

struct Size {
  int32_t width, height;
};

// ---- what the tour found ------------------------------------------------------

struct Found {
  drovak::testing::ScreenFindings screens;
  bool gaveUp = false;
  std::string lost;  // the step the tour could not take
};
Found g_found;
drovak::testing::TextWatch g_texts;              // what each frame draws
std::vector<drovak::testing::DrawnText> g_last;  // the last frame's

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
  int32_t settle = kSettle;
};

struct Tour {
  Size size{};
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

std::string sized(const std::string& name) {
  return name + "@" + std::to_string(g_tour.size.width) + "x" + std::to_string(g_tour.size.height);
}

void frame(inp8Script& keyboard) {
  Tour& t = g_tour;
  t.keyboard = &keyboard;
  g_last = g_texts.take();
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
  if (++t.upFor < s.settle) return;
  if (!s.name.empty()) {
    const std::string name = sized(s.name);
    drovak::testing::lookAtScreen(name, top(), &g_found.screens);
    drovak::testing::lookAtTexts(name, g_last, &g_found.screens);
    if (s.look) s.look(name);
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
std::function<bool()> action() {
  return [] { return clickAt(gmrFindActionButton(top())); };
}
// Pressed now, let go on the next frame.
std::function<bool()> pressKey(int32_t scan) {
  return [scan] {
    g_tour.keys.tap(*g_tour.keyboard, scan);
    return true;
  };
}
// `screen` on top showing the page of `tab`, as `current` tells it.
std::function<bool()> page(gmpPROC screen, int32_t (*current)(), int32_t tab) {
  return [screen, current, tab] { return screenUp(screen) && current() == tab; };
}

void lookAtStandings(const std::string& name) {
  drovak::testing::lookAtTableRows(name, top(), UI_CHAMP_TABLE, 5, UI_CHAMP_SECTION, UI_KEY_TABLE_MAIN_ITEM_HEIGHT,
                                   &g_found.screens);
}

// The key pages' rows: the texts of each column (captions, first keys,
// second keys) all start at one place, a cleared key's "None" too.
void lookAtKeyColumns(const std::string& name) {
  std::map<int32_t, std::set<int32_t>> starts;  // a column's right edge: where its texts start
  for (const drovak::testing::DrawnText& t : g_last)
    if (t.ownerClass == GM_CLASS_HOTKEY && t.measured && !(t.flags & FONT_CLIP))
      starts[t.box.right].insert(t.extent.left);
  if (starts.size() != 3)
    g_found.screens.problems.push_back(name + ": the key rows show " + std::to_string(starts.size()) +
                                       " columns of text, not 3");
  for (const auto& [right, lefts] : starts)
    if (lefts.size() != 1)
      g_found.screens.problems.push_back(name + ": the texts of the key column ending at " +
                                         std::to_string(right) + " start at " + std::to_string(lefts.size()) +
                                         " places");
}

// A stored session name one character longer than the create screen's
// name field takes.
const std::string kLongSessionName = std::string("Drovak race").substr(0, UI_NET_NAME_MAX + 1);
gmpADDRESS* sessionNameField() {
  return top() ? gmpDlgFindItem(top(), GM_CLASS_EDIT, UI_NETCREATE_NAME) : nullptr;
}

// The create screen's name field shows the stored session name's first
// characters, as many as it takes.
void lookAtSessionName(const std::string& name) {
  char shown[128] = "";
  gmrEditGetText(sessionNameField(), shown, sizeof shown);
  const std::string expected = kLongSessionName.substr(0, UI_NET_NAME_MAX);
  if (expected != shown)
    g_found.screens.problems.push_back(name + ": the session name field shows \"" + shown + "\" of \"" +
                                       kLongSessionName + "\", not \"" + expected + "\"");
}

// The name field typed in says its limit inside itself: its length of the
// most it takes (where and apart from its text the common checks measure).
void lookAtSessionNameLimit(const std::string& name) {
  const std::string said = std::to_string(UI_NET_NAME_MAX) + "/" + std::to_string(UI_NET_NAME_MAX);
  const gmpADDRESS* field = sessionNameField();
  std::string drawn;
  for (const drovak::testing::DrawnText& t : g_last)
    if (t.owner == field) {
      if (t.text == said) return;
      drawn += " \"" + t.text + "\"";
    }
  g_found.screens.problems.push_back(name + ": the session name field typed in does not say \"" + said +
                                     "\"; it draws" + drawn);
}

// The display at the tour's size, as the options screen leaves it: the
// race's video settings, then the system address re-opens the device.
bool resize() {
  for (const auto& [key, value] :
       {std::pair{"XResolution", g_tour.size.width}, std::pair{"YResolution", g_tour.size.height}}) {
    vekCfgAddSection(VEKCFG_APP, "VideoRace");
    if (!vekCfgAddInt(VEKCFG_APP, "VideoRace", key)) return false;
    vekCfgSetInt(VEKCFG_APP, "VideoRace", key, value);
  }
  gmpSendTo(GM_ADR_SYSTEM, 0, GM_MSG_REOPEN_DEVICE.number, 0, nullptr);
  return true;
}
bool resized() {
  return r2dGetScreenWidth() == g_tour.size.width && r2dGetScreenHeight() == g_tour.size.height &&
         screenUp(gmUI().scrMainMenu);
}

// The main menu's slide show moved on to its next card (a track's group of
// pictures or a car) at once: its clock at the end of a group.
bool nextCard() {
  gmrMAINSHOW* show = gmrMainMenuSharedShow();
  show->counter = UI_MAIN_MENU_PICTURES - 1;
  show->timer = UI_MAIN_MENU_SLIDE_SECONDS;
  return true;
}
// Every second group a car (never two in a row): 0 always asks for one.
int carEveryTime() { return 0; }

std::vector<Step> road() {
  const gmUISERVICES& ui = gmUI();
  std::vector<Step> s;
  const auto visit = [&s](std::string name, std::function<bool()> act, std::function<bool()> arrived,
                          std::function<void(const std::string&)> look = nullptr) {
    s.push_back({std::move(name), std::move(act), std::move(arrived), std::move(look)});
  };
  visit("", resize, resized);
  visit("main-menu", always(), up(ui.scrMainMenu));
  // Each track's card and each car's, as the slide show brings them.
  for (int32_t card = 0; card < GM_TRACK_COUNT + GM_CAR_COUNT; ++card)
    s.push_back({"main-menu-card-" + std::to_string(card), nextCard, up(ui.scrMainMenu), nullptr, kCardSettle});
  visit("quit-question", back(), boxUp);
  visit("", pressKey(INP8_SC_ESCAPE), up(ui.scrMainMenu));
  // Single race: its set-up page first, then the track and records pages.
  visit("single-race-setup", slot(1), up(ui.scrSingleRace));
  visit("single-race-track", slot(1), page(ui.scrSingleRace, gmrRaceCurrentPage, UI_RACE_TAB_MAP_INFO));
  visit("single-race-records", slot(2), page(ui.scrSingleRace, gmrRaceCurrentPage, UI_RACE_TAB_STATISTICS));
  visit("car-setup", slot(UI_RACE_CAR_SETUP_SLOT), up(gmrScrSetupCar));
  for (int32_t tab = 1; tab < UI_SETUPCAR_TABS; ++tab)
    visit("car-setup-upgrade-" + std::to_string(tab), slot(tab), up(gmrScrSetupCar));
  visit("", back(), up(ui.scrSingleRace));
  visit("", back(), up(ui.scrMainMenu));
  visit("time-trial-setup", slot(2), up(ui.scrTimeTrial));
  visit("time-trial-track", slot(1), page(ui.scrTimeTrial, gmrRaceCurrentPage, UI_RACE_TAB_MAP_INFO));
  visit("time-trial-records", slot(2), page(ui.scrTimeTrial, gmrRaceCurrentPage, UI_RACE_TAB_STATISTICS));
  visit("", back(), up(ui.scrMainMenu));
  // Championship: standings, track, records, the start-over question, its
  // car set-up and race entry.
  visit("championship-standings", slot(0), up(ui.scrChampionship), lookAtStandings);
  visit("championship-start-over", slot(UI_CHAMP_SLOT_RESET), boxUp);
  visit("", pressKey(INP8_SC_ESCAPE), up(ui.scrChampionship));
  visit("championship-track", slot(1), page(ui.scrChampionship, gmrChampCurrentPage, UI_CHAMP_TAB_MAP_INFO));
  visit("championship-records", slot(2), page(ui.scrChampionship, gmrChampCurrentPage, UI_CHAMP_TAB_STATISTICS));
  visit("championship-car-setup", slot(UI_CHAMP_SLOT_SETUP), up(gmrScrSetupCar));
  visit("", back(), up(ui.scrChampionship));
  visit("", slot(0), up(ui.scrChampionship));
  visit("race-entry", action(), up(gmrScrRaceEntry), [](const std::string& name) {
    drovak::testing::lookAtTableRows(name, top(), UI_RACEENTRY_TABLE, 2, UI_RACEENTRY_SECTION,
                                     UI_KEY_TABLE_ITEM_HEIGHT, &g_found.screens);
  });
  visit(
      "", [] { return clickAt(gmpDlgFindItem(top(), GM_CLASS_MSGBOX_BUTTON, UI_RACEENTRY_BACK)); },
      up(ui.scrChampionship));
  visit("", back(), up(ui.scrMainMenu));
  // Profiles, the new player's name asked for and cancelled, the delete
  // question answered no.
  visit("profiles", slot(4), up(gmrScrProfiles));
  visit("new-player", slot(UI_PROFILES_NEW_SLOT),
        [] { return top() && gmpDlgFindItem(top(), GM_CLASS_EDIT, UI_NEWPLAYER_EDIT); });
  visit(
      "", [] { return clickAt(gmpDlgFindItem(top(), GM_CLASS_MSGBOX_BUTTON, UI_NEWPLAYER_CANCEL)); },
      up(gmrScrProfiles));
  visit("profiles-delete-question", slot(UI_PROFILES_DELETE_SLOT), boxUp);
  visit("", pressKey(INP8_SC_ESCAPE), up(gmrScrProfiles));
  visit("", back(), up(ui.scrMainMenu));
  // Options: its seven pages, each from its tab.
  const char* const options[UI_OPTIONS_TABS] = {"options-video",    "options-cockpit", "options-sound",
                                                "options-controls", "options-keys",    "options-video-more",
                                                "options-chat"};
  visit(options[0], slot(5), up(gmrScrOptions));
  for (int32_t tab = 1; tab < UI_OPTIONS_TABS; ++tab)
    visit(options[tab], slot(tab), page(gmrScrOptions, gmrOptionsCurrentPage, UI_OPTIONS_TAB_VIDEO + tab),
          UI_OPTIONS_TAB_VIDEO + tab == UI_OPTIONS_TAB_KEYS ? lookAtKeyColumns : nullptr);
  visit("", back(), up(ui.scrMainMenu));
  visit("credits", slot(7), up(gmrScrCredits));
  visit("", back(), up(ui.scrMainMenu));
  // Multiplayer: the menu, the create screen's two pages, the join
  // screen's sessions and player pages (its search finds nobody), the two
  // players' three pages and their cars.
  visit("multiplayer", slot(3), up(ui.scrMultiplayer));
  visit(
      "create-session",
      [] {
        vekCfgSetString(VEKCFG_APP, UI_NET_SECTION, UI_NET_SESSION_NAME, kLongSessionName.c_str());
        return clickAt(gmrFindMenuButton(top(), 0));
      },
      up(ui.scrNetServer), lookAtSessionName);
  // The pointer over the name field gives it the focus, as the mouse does.
  visit(
      "create-session-name-typed",
      [] {
        gmpADDRESS* field = sessionNameField();
        return field && gmpSend(field, GM_MSG_CURSOR_ENTER, 0, nullptr) && top()->curItem == field;
      },
      [] { return top() && top()->curItem == sessionNameField(); }, lookAtSessionNameLimit);
  visit("create-player", slot(1), page(ui.scrNetServer, gmrNetCreateCurrentPage, UI_NETCREATE_TAB_PLAYER));
  visit("", back(), up(ui.scrMultiplayer));
  visit("join-sessions", slot(1), up(ui.scrNetClient));
  visit("join-player", slot(1), page(ui.scrNetClient, gmrNetJoinCurrentPage, UI_NETJOIN_TAB_PLAYER));
  visit("", back(), up(ui.scrMultiplayer));
  visit("two-players-race", slot(3), up(gmrScrTwoPlayers));
  visit("two-players-controls", slot(1), page(gmrScrTwoPlayers, gmrTwoPlayersCurrentPage, UI_TWO_TAB_RACE + 1));
  visit("two-players-keys", slot(2), page(gmrScrTwoPlayers, gmrTwoPlayersCurrentPage, UI_TWO_TAB_RACE + 2),
        lookAtKeyColumns);
  visit("two-players-cars", action(), up(gmrScrChooseTwoCars));
  visit("", back(), up(gmrScrTwoPlayers));
  visit("", back(), up(ui.scrMultiplayer));
  visit("", back(), up(ui.scrMainMenu));
  // The lobby as the create screen opens it after hosting: mode 7, the
  // profile's player the lobby's first; each page, then the leave
  // question answered yes.
  visit(
      "lobby-race",
      [] {
        gmSetGameMode(GM_MODE_NET_SERVER);
        return gmRaceNet_InitLocalPlayer(gmPlayerGetCurrent()) == 1 && gmrPushScreen(gmrScrLobby);
      },
      page(gmrScrLobby, gmrLobbyCurrentPage, UI_LOBBY_TAB_RACE));
  const char* const lobby[UI_LOBBY_TABS] = {"", "lobby-track", "lobby-car", "lobby-chat", "lobby-cars-allowed"};
  for (int32_t tab = 1; tab < UI_LOBBY_TABS; ++tab)
    visit(lobby[tab], slot(tab), page(gmrScrLobby, gmrLobbyCurrentPage, UI_LOBBY_TAB_RACE + tab));
  visit("lobby-leave-question", back(), boxUp);
  visit("", pressKey(INP8_SC_RETURN), up(ui.scrMainMenu));
  return s;
}

// ---- the tour at each size ----------------------------------------------------------

class TourGame : public ::testing::TestWithParam<Size> {};

TEST_P(TourGame, EveryScreenShowsItsTextsWholeAndApart) {
  using drovak::testing::findingLines;
  g_found = Found();
  g_tour = Tour();
  g_tour.size = GetParam();
  gmrMainMenuSetRandom(carEveryTime);
  bool started = false, counting = false;
  // Every toured screen's frames as the draws one by one would make them.
  const drovak::testing::FrameBatchCheck batches(kCheckEvery);
  const std::string scratch =
      "tourgame" + std::to_string(g_tour.size.width) + "x" + std::to_string(g_tour.size.height);
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {scratch, "", kStepMs, 5, drovak::testing::GameRenderer::kGl, ""}, [&](inp8Script& keyboard) {
        if (!started && !drovak::testing::gameBusy() && screenUp(gmUI().scrMainMenu)) {
          g_tour.steps = road();
          // The start-up's own questions are not the screens'.
          counting = drovak::testing::startCountingMisses();
          g_texts.start();
          started = true;
        }
        if (started) frame(keyboard);
        if (started && g_tour.at >= g_tour.steps.size() && !g_tour.closed) {
          drovak::testing::closeGame();
          g_tour.closed = true;
        }
      });
  g_texts.stop();
  gmrMainMenuSetRandom(nullptr);
  gmSetGameMode(GM_MODE_DIRECT);
  ASSERT_TRUE(started) << run.log;
  EXPECT_TRUE(counting) << "the string table does not count a text it lacks";
  if (const char* folder = std::getenv("DROVAK_TOUR_FRAMES"); folder && *folder)
    std::ofstream(std::string(folder) + "/" + scratch + ".log") << run.log;
  const drovak::testing::ScreenFindings& screens = g_found.screens;
  EXPECT_TRUE(g_found.lost.empty()) << g_found.lost << "\nvisited:" << findingLines(screens.visited) << "\n"
                                    << run.log.substr(run.log.size() - std::min<size_t>(run.log.size(), 4000));
  EXPECT_FALSE(g_found.gaveUp);
  EXPECT_EQ(g_tour.at, g_tour.steps.size());
  EXPECT_TRUE(screens.misses.empty()) << "texts asked for and missing:" << findingLines(screens.misses);
  EXPECT_TRUE(screens.problems.empty()) << findingLines(screens.problems);
  batches.expectSameFrames();
}

INSTANTIATE_TEST_SUITE_P(Sizes, TourGame, ::testing::Values(Size{640, 480}, Size{800, 600}, Size{1024, 768}),
                         [](const ::testing::TestParamInfo<Size>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
