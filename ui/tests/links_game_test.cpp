// Where the game's lower layers reach the interface, on the running game
// (in-process, headless, the recording device, -dev on the demo data). The
// multiplayer screen is one screen whether the main menu opens it or the
// return from a split-screen or network race shows it, and the back action
// leads from it and from the screens over it to the main menu. In a time
// trial against the own ghost, the lap the ghost takes over posts its best-lap
// line in the chat, shown by the race's chat console; the interface's font and
// the referee's developer line come from the interface too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cars/car.h"
#include "game/gm.h"
#include "game/level/gm_level.h"
#include "game/player/gm_player.h"
#include "platform/input8/input8.h"
#include "race/race.h"
#include "testing/gamerig.h"
#include "testing/racedriver.h"
#include "tools/mkdata/demodata.h"
#include "ui/chat/ui_chat.h"
#include "ui/console/ui_console.h"
#include "ui/controls/ui_controls.h"
#include "ui/frame/ui_frame.h"
#include "ui/menus/ui_mainmenu.h"
#include "ui/menus/ui_menus.h"
#include "ui/multi/ui_multi_lobby.h"
#include "ui/options/ui_options.h"
#include "ui/texts/ui_texts.h"
#include "ui/ui.h"

namespace {

using drovak::testing::RaceDriver;

constexpr int32_t kStepMs = 20;
constexpr float kStep = kStepMs / 1000.0f;
constexpr int32_t kGiveUp = 3000;  // frames, should a screen never come

// ---- the multiplayer screen ------------------------------------------------

using drovak::testing::shownScreen;

// What the player meets on the way back from a race of a game mode: the
// screens on top, top first, as the back action takes them away.
struct Return {
  int32_t mode = 0;
  std::vector<gmpPROC> screens;
  std::vector<gmpPROC> seen;  // each screen shown before its back action
  bool mainMenu = false;      // the main menu shown after the last one
};

struct Menus {
  int32_t frames = 0;
  int32_t step = 0;
  drovak::testing::MenuKeys keys;
  gmpPROC fromMenu = nullptr;  // the screen the main menu's multiplayer button opened
  bool backFromMenu = false;   // the main menu shown again after its back action
  std::vector<Return> returns;
  size_t at = 0;                 // the return under way
  size_t screen = 0;             // its screen the back action is to take next
  gmpDIALOG* leaving = nullptr;  // the dialog the last back action was for
  bool closed = false;
} g_menus;

void close(Menus& m) {
  if (!m.closed) drovak::testing::closeGame();
  m.closed = true;
}

void menusFrame(inp8Script& keyboard) {
  Menus& m = g_menus;
  if (++m.frames > kGiveUp) close(m);
  // A press lasts a frame: the menu's actions are taken on the press.
  if (!m.keys.release(keyboard)) return;
  if (m.closed || drovak::testing::gameBusy()) return;
  // The back action takes a screen away over a few frames.
  if (m.leaving && gmpGetTopDialog() == m.leaving) return;
  m.leaving = nullptr;
  const gmpPROC shown = shownScreen();
  const auto back = [&] {
    m.keys.tap(keyboard, INP8_SC_BACK);
    m.leaving = gmpGetTopDialog();
  };
  switch (m.step) {
    case 0:  // the main menu: its multiplayer button
      if (shown != gmrScrMainMenu) return;
      gmrMainMenuOnButton(gmpGetTopDialog(), UI_MAIN_MENU_MULTIPLAYER, 0);
      m.step = 1;
      return;
    case 1:
      if (!shown || shown == gmrScrMainMenu) return;
      m.fromMenu = shown;
      back();
      m.step = 2;
      return;
    case 2:
      if (shown != gmrScrMainMenu) return;
      m.backFromMenu = true;
      m.step = 3;
      [[fallthrough]];
    case 3: {  // a race of the next mode has ended: the menus come back
      if (m.at == m.returns.size()) {
        close(m);
        return;
      }
      if (shown != gmrScrMainMenu) return;
      gmpPopDialog(gmpGetTopDialog(), 1, 1, 1);  // the race took the menus away
      gmSetGameMode(m.returns[m.at].mode);
      gmfLevelHook(16);
      m.screen = 0;
      m.step = 4;
      return;
    }
    case 4: {
      // The lobby asks before the session is left: yes (the first button).
      if (const gmpDIALOG* top = gmpGetTopDialog(); top && top->self && top->self->proc == gmrMsgBoxProc) {
        m.keys.tap(keyboard, INP8_SC_RETURN);
        return;
      }
      Return& r = m.returns[m.at];
      if (m.screen == r.screens.size()) {
        if (shown != gmrScrMainMenu) return;
        r.mainMenu = true;
        ++m.at;
        m.step = 3;
        return;
      }
      if (!shown) return;
      r.seen.push_back(shown);
      ++m.screen;
      back();
      return;
    }
    default: return;
  }
}

TEST(LinksGame, TheMultiplayerScreenIsOneFromTheMenusAndAfterARaceAndBackLeadsToTheMainMenu) {
  g_menus = Menus();
  const struct {
    int32_t mode;
    std::vector<gmpPROC> screens;
  } cases[] = {{GM_MODE_SPLIT, {gmrScrTwoPlayers, gmrScrMultiplayer}},
               {GM_MODE_NET_SERVER, {gmrScrLobby, gmrScrNetCreate, gmrScrMultiplayer}},
               {GM_MODE_NET_CLIENT, {gmrScrLobby, gmrScrNetJoin, gmrScrMultiplayer}}};
  for (const auto& c : cases) {
    Return r;
    r.mode = c.mode;
    r.screens = c.screens;
    g_menus.returns.push_back(r);
  }
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {"linksgame_menus", "", kStepMs, 5, drovak::testing::GameRenderer::kRecording, ""}, menusFrame);
  gmSetGameMode(GM_MODE_DIRECT);
  EXPECT_EQ(run.rc, 0);
  const Menus& m = g_menus;
  ASSERT_LE(m.frames, kGiveUp) << "step " << m.step << ", return " << m.at << "\n" << run.log;
  EXPECT_EQ(m.fromMenu, gmrScrMultiplayer);
  EXPECT_TRUE(m.backFromMenu);
  for (const Return& r : m.returns) {
    SCOPED_TRACE(r.mode);
    EXPECT_EQ(r.seen, r.screens);
    EXPECT_TRUE(r.mainMenu);
  }
}

// ---- the ghost's best lap --------------------------------------------------

constexpr int32_t kTrack = 1;           // the flat test level's first track
constexpr int32_t kGhostGiveUp = 6000;  // frames
constexpr int32_t kLook = 5;            // frames into the second lap

struct Ghost {
  RaceDriver driver{kGhostGiveUp, kStep};
  int32_t frames = 0;
  bool closed = false;
  bool looked = false;
  std::string name;                    // the player's car's
  float lapTime = -1;                  // the first whole lap's, as the referee timed it
  std::string head;                    // the best-lap text with the name, before the time
  std::vector<std::string> times;      // lap times near the referee's, as the interface writes them
  std::vector<std::string> lines;      // the chat's history at the look
  std::vector<uint32_t> serials;       // of those lines
  std::vector<uint32_t> consoleLines;  // serials the race's chat console shows
  bool fontIsTheInterfaces = false;
  std::string messageRow;  // the messages panel's row the referee's line went into
} * g_ghost;

void ghostFrame(inp8Script& keyboard) {
  Ghost& g = *g_ghost;
  if (++g.frames == 1) {  // the race address starts in mode 0
    gmRaceFlags = (gmRaceFlags & ~GM_RACE_FLAG_GHOSTS) | GM_RACE_FLAG_GHOST_OWN;
    gmSetGameMode(GM_MODE_OWN_GHOST);
  }
  g.driver.Frame(keyboard);
  if (g.closed || g.looked) return;
  const auto& events = g.driver.events();
  // The start, then the first crossing (lap 1 begins) and the second (the
  // first whole lap done, the ghost takes it over).
  if (events.size() < 3 || g.driver.frames() < events[2].frame + kLook) return;
  g.looked = true;
  g.lapTime = events[2].lapTime;
  if (const carCAR_DATA* car = carOf(gmGetPlayerInst(0)); car && car->setup) g.name = car->setup->name;
  // The texts while the language is loaded. The car times its lap itself:
  // within a few steps of the referee's.
  char text[UI_CHAT_TEXT_MAX + 1];
  g.head = gmrFormatText(text, sizeof text, UI_TEXT_RECORD_LAP, "%s%s", g.name.c_str(), "");
  for (int32_t k = -4; k <= 4; ++k)
    g.times.push_back(gmrTimeToText(g.lapTime + float(k) * 0.01f, text, sizeof text, UI_TIME_LAP));
  for (int32_t i = 0; i < gmrChatHistoryCount(); ++i) {
    const gmrCHATENTRY* e = gmrChatHistoryGet(i);
    g.lines.push_back(e->text);
    g.serials.push_back(e->serial);
  }
  gmpADDRESS* console = gmpFindAddress(GM_CLASS_CHAT, GM_CHAT_NUMBER);
  for (int32_t i = 0; i < gmrChatConsoleLineCount(console); ++i) {
    uint32_t serial = 0;
    if (gmrChatConsoleGetLine(console, i, &serial, nullptr)) g.consoleLines.push_back(serial);
  }
  g.fontIsTheInterfaces = gmUI().getInterfaceFont() && gmUI().getInterfaceFont() == gmGetFont(GM_FONT_SMALL);
  // The referee's line into the panel's grid, read before the frame's
  // drawing clears it.
  gmpADDRESS* panel = gmpFindAddress(GM_ADR_MESSAGES, GM_MESSAGES_NUMBER);
  gmUI().messageLine(8, "DISTTOCP=1.5");
  for (int32_t c = 0; gmrMessagesGridChar(panel, c, 8); ++c) g.messageRow += gmrMessagesGridChar(panel, c, 8);
  g.closed = true;
  drovak::testing::closeGame();
}

TEST(LinksGame, TheLapTheOwnGhostTakesOverPostsItsBestLapInTheChat) {
  Ghost ghost;
  g_ghost = &ghost;
  gmSetCurTrack(kTrack);
  gmSetCurCar(0);
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {"linksgame_ghost", DEMO_TEST_DB, kStepMs, 5, drovak::testing::GameRenderer::kRecording, ""}, ghostFrame);
  gmRaceFlags &= ~GM_RACE_FLAG_GHOSTS;
  gmSetGameMode(GM_MODE_DIRECT);
  g_ghost = nullptr;
  EXPECT_EQ(run.rc, 0);
  ASSERT_TRUE(ghost.looked) << ghost.driver.Describe() << "\n" << run.log;
  // The interface's font, and the referee's developer line in its row of the
  // messages panel.
  EXPECT_TRUE(ghost.fontIsTheInterfaces);
  EXPECT_EQ(ghost.messageRow, "DISTTOCP=1.5");
  ASSERT_FALSE(ghost.name.empty());
  ASSERT_GT(ghost.lapTime, 1.0f);
  // The best-lap text with the car's name, then the lap's time as the
  // interface writes lap times.
  ASSERT_GT(ghost.head.size(), ghost.name.size());
  ASSERT_EQ(ghost.head.rfind(ghost.name, 0), 0u);
  std::vector<size_t> best;
  for (size_t i = 0; i < ghost.lines.size(); ++i)
    if (ghost.lines[i].rfind(ghost.head, 0) == 0) best.push_back(i);
  // No profile record runs in a developer's race: the one line is the ghost's.
  ASSERT_EQ(best.size(), 1u) << "chat lines: " << ghost.lines.size();
  const std::string time = ghost.lines[best[0]].substr(ghost.head.size());
  bool matched = false;
  for (const std::string& t : ghost.times) matched = matched || time == t;
  EXPECT_TRUE(matched) << "\"" << time << "\" for a lap of " << ghost.lapTime << " s";
  // The race's chat console shows it.
  bool shown = false;
  for (uint32_t s : ghost.consoleLines) shown = shown || s == ghost.serials[best[0]];
  EXPECT_TRUE(shown);
}

}  // namespace
