// The lobby on the game's own frames (the program in-process and headless on
// Mesa's llvmpipe over the demo data): opened as the create screen opens it
// after hosting, each of its five pages clicked where its tab stands; on
// every page, once its fades are over, the screen checks of
// testing/screencheck.h (no text it asked for missing, no two of its
// controls over each other) and, on the race page, the players' table's row
// as a band of ink on the frame; then back, the leave question answered
// yes, the main menu again. With DROVAK_TOUR_FRAMES naming a folder, every
// page's frame is written there as a PNG file, for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game/gm.h"
#include "platform/input8/input8.h"
#include "testing/gamerig.h"
#include "testing/screencheck.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/frame/ui_frame.h"
#include "ui/lobby/ui_lobby.h"
#include "ui/multi/ui_multi_lobby.h"
#include "ui/ui.h"

namespace {

constexpr int32_t kStepMs = 20;
constexpr int32_t kGiveUp = 4000;  // frames for the whole look
constexpr int32_t kSettle = 40;    // frames a page stands, its fades over
constexpr int32_t kArrive = 400;   // frames to wait for a page

struct Look {
  drovak::testing::ScreenFindings screens;
  std::string lost;
  int32_t frames = 0, since = 0, upFor = 0;
  size_t at = 0;
  bool acted = false, closed = false, started = false, backHome = false;
  drovak::testing::MenuKeys keys;
};
Look g_look;

gmpDIALOG* top() { return gmpGetTopDialog(); }
bool screenUp(gmpPROC screen) {
  const gmrFRAME* f = gmrFrameOf(top());
  return f && f->screen == screen && f->shown && !f->pendingMessage;
}
bool clickAt(gmpADDRESS* a) {
  if (!a) return false;
  const float at[2] = {(a->rect.x0 + a->rect.x1) * 0.5f, (a->rect.y0 + a->rect.y1) * 0.5f};
  gmpSend(a, GM_MSG_LEFT_DOWN, at, nullptr);
  return true;
}

struct Step {
  std::string name;  // empty: no look
  std::function<bool(inp8Script&)> act;
  std::function<bool()> arrived;
};

std::vector<Step> road() {
  std::vector<Step> s;
  const auto page = [](int32_t tab) {
    return [tab] { return screenUp(gmrScrLobby) && gmrLobbyCurrentPage() == tab; };
  };
  // Hosted: mode 7, the profile's player the lobby's first, the lobby pushed.
  s.push_back({"lobby-race",
               [](inp8Script&) {
                 gmSetGameMode(GM_MODE_NET_SERVER);
                 return gmRaceNet_InitLocalPlayer(gmPlayerGetCurrent()) == 1 && gmrPushScreen(gmrScrLobby);
               },
               page(UI_LOBBY_TAB_RACE)});
  const struct {
    const char* name;
    int32_t tab;
  } pages[] = {{"lobby-track", UI_LOBBY_TAB_MAP_INFO},
               {"lobby-car", UI_LOBBY_TAB_CAR_SETUP},
               {"lobby-chat", UI_LOBBY_TAB_CHAT},
               {"lobby-cars-allowed", UI_LOBBY_TAB_RULES}};
  for (const auto& p : pages) {
    const int32_t slot = p.tab - UI_LOBBY_TAB_RACE;
    s.push_back({p.name, [slot](inp8Script&) { return clickAt(gmrFindMenuButton(top(), slot)); }, page(p.tab)});
  }
  s.push_back({"lobby-leave-question", [](inp8Script&) { return clickAt(gmrFindBackButton(top())); },
               [] { return top() && top()->self->proc == gmrMsgBoxProc; }});
  s.push_back({"",
               [](inp8Script& keyboard) {
                 g_look.keys.tap(keyboard, INP8_SC_RETURN);
                 return true;
               },
               [] { return screenUp(gmUI().scrMainMenu); }});
  return s;
}

void frame(inp8Script& keyboard, const std::vector<Step>& steps) {
  Look& l = g_look;
  if (++l.frames > kGiveUp && !l.closed) {
    l.lost = "gave up at step " + std::to_string(l.at);
    drovak::testing::closeGame();
    l.closed = true;
  }
  if (!l.keys.release(keyboard) || l.closed || drovak::testing::gameBusy()) return;
  if (l.at >= steps.size()) {
    l.backHome = true;
    drovak::testing::closeGame();
    l.closed = true;
    return;
  }
  const Step& s = steps[l.at];
  if (!l.acted) {
    if (!s.act(keyboard)) {
      l.lost = "the action before " + s.name + " (step " + std::to_string(l.at) + ")";
      drovak::testing::closeGame();
      l.closed = true;
      return;
    }
    l.acted = true;
    l.since = l.upFor = 0;
    return;
  }
  if (!s.arrived()) {
    l.upFor = 0;
    if (++l.since > kArrive && !l.closed) {
      l.lost = s.name + " never came (step " + std::to_string(l.at) + ")";
      drovak::testing::closeGame();
      l.closed = true;
    }
    return;
  }
  if (++l.upFor < kSettle) return;
  if (!s.name.empty()) {
    drovak::testing::lookAtScreen(s.name, top(), &l.screens);
    if (s.name == "lobby-race")
      drovak::testing::lookAtTableRows(s.name, top(), UI_LOBBY_TABLE, 1, UI_LOBBY_RACE_SECTION,
                                       UI_KEY_TABLE_ITEM_HEIGHT, &l.screens);
  }
  ++l.at;
  l.acted = false;
}

TEST(LobbyLookGame, EveryLobbyPageHasItsTextsAndNoControlLiesOverAnother) {
  using drovak::testing::findingLines;
  g_look = Look();
  std::vector<Step> steps;
  bool counting = false;
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {"lobbylookgame", "", kStepMs, 5, drovak::testing::GameRenderer::kGl, ""}, [&](inp8Script& keyboard) {
        if (!g_look.started && !drovak::testing::gameBusy() && screenUp(gmUI().scrMainMenu)) {
          steps = road();
          counting = drovak::testing::startCountingMisses();
          g_look.started = true;
        }
        if (g_look.started) frame(keyboard, steps);
      });
  gmSetGameMode(GM_MODE_DIRECT);
  ASSERT_TRUE(g_look.started) << run.log;
  EXPECT_TRUE(counting);
  const drovak::testing::ScreenFindings& screens = g_look.screens;
  EXPECT_TRUE(g_look.lost.empty()) << g_look.lost << "\nvisited:" << findingLines(screens.visited) << "\n"
                                   << run.log.substr(run.log.size() - std::min<size_t>(run.log.size(), 4000));
  EXPECT_TRUE(g_look.backHome);
  EXPECT_EQ(screens.visited.size(), 6u) << findingLines(screens.visited);
  EXPECT_TRUE(screens.misses.empty()) << "texts asked for and missing:" << findingLines(screens.misses);
  EXPECT_TRUE(screens.problems.empty()) << findingLines(screens.problems);
}

}  // namespace
