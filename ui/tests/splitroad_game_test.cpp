// The split-screen road end to end on the game's own frames (the program
// in-process and headless on Mesa's llvmpipe over the demo data), as a
// player walks it with the keyboard: Multiplayer from the main menu, Two
// players, its action to the cars, the cars' action to the race; the demo
// track loaded at "2PLEntry" in split-screen mode with two player cars,
// each view's camera on its own car; both views probed on the frame (each
// half drawn with the scene, the two halves not one picture) and the texts
// that frame drew measured (testing/textcheck.h: each player's dial shows
// its numbers and labels apart); then player
// 1's forward key (the arrows' layout) reaches and drives car 1 only, player
// 2's (the WASD layout) car 2 only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "cars/car_class.h"
#include "cars/car_record.h"
#include "engine/scn/scn.h"
#include "game/gm.h"
#include "game/objects/gm_objects.h"
#include "platform/input8/input8.h"
#include "testing/gamerig.h"
#include "testing/screencheck.h"
#include "ui/controls/ui_controls.h"
#include "ui/frame/ui_frame.h"
#include "ui/menus/ui_mainmenu.h"
#include "ui/multi/ui_multi.h"
#include "ui/twoplayer/ui_twoplayer.h"
#include "ui/ui.h"

namespace {

constexpr int32_t kStepMs = 20;
constexpr int32_t kGiveUp = 6000;              // frames for the whole road
constexpr int32_t kSettle = 30;                // frames a screen stands before it is used
constexpr int32_t kCountdown = 300;            // frames from the cars' arrival past the countdown
constexpr int32_t kDrive = 100;                // frames a forward key is held
constexpr int32_t kRollOut = 250;              // frames a car takes to roll to a stop
constexpr float kMoved = 1.0f, kStill = 0.3f;  // metres

struct Road {
  int32_t step = 0, frames = 0, since = 0;
  bool closed = false;
  std::string lost;
  drovak::testing::MenuKeys keys;
  // What the race showed.
  int32_t mode = 0;
  bool twoCars = false, ownCameras = false;
  uint32_t width = 0, height = 0;
  size_t coloursTop = 0, coloursBottom = 0;
  double differing = 0;      // share of the probed pixels that differ between the halves
  float pressed[2][2] = {};  // the forward control each car read most while player 1's, then 2's key was held
  float still[2] = {-1, -1}, apart = -1;             // each car's way with no key held; the cars' distance then
  float moved1[2] = {-1, -1}, moved2[2] = {-1, -1};  // each car's way while player 1's, then 2's key was held
  r3dV at[2]{};
  drovak::testing::ScreenFindings texts;  // the race frame's texts measured
};
Road g_road;
drovak::testing::TextWatch g_texts;
std::vector<drovak::testing::DrawnText> g_last;  // the last frame's texts

r3dV placeOf(const scnINSTANCE* o) { return {o->placement.m[12], o->placement.m[13], o->placement.m[14]}; }
float distance(const r3dV& a, const r3dV& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

void close(const std::string& lost) {
  if (g_road.closed) return;
  g_road.lost = lost;
  drovak::testing::closeGame();
  g_road.closed = true;
}

// Tab to the button of the screen shown and Enter, once it has stood.
bool pressOn(inp8Script& keyboard, gmpPROC screen, uint32_t classId, int32_t id) {
  Road& r = g_road;
  if (!r.keys.settledOn(screen, kSettle)) return false;
  gmpDIALOG* d = gmpGetTopDialog();
  if (r.keys.focusAndPress(keyboard, d, d ? gmpDlgFindItem(d, classId, id) : nullptr)) {
    r.keys.restart();
    return true;
  }
  if (r.keys.lost()) close("no focus on button " + std::to_string(id));
  return false;
}

// Both halves of the frame: the distinct colours each shows on a grid, and
// how much of the grid differs between them.
void probeViews() {
  Road& r = g_road;
  const std::vector<uint32_t> frame = drovak::testing::grabFrame(&r.width, &r.height);
  if (frame.empty()) return;
  std::set<uint32_t> top, bottom;
  size_t probed = 0, differ = 0;
  const uint32_t half = r.height / 2, margin = r.height / 20;
  for (uint32_t y = margin; y + margin < half; y += 4)
    for (uint32_t x = 0; x < r.width; x += 4) {
      const uint32_t a = frame[size_t(y) * r.width + x], b = frame[size_t(y + half) * r.width + x];
      top.insert(a);
      bottom.insert(b);
      ++probed;
      differ += a != b;
    }
  r.coloursTop = top.size();
  r.coloursBottom = bottom.size();
  r.differing = probed ? double(differ) / double(probed) : 0;
}

void frame(inp8Script& keyboard) {
  Road& r = g_road;
  if (r.frames == 0) g_texts.start();
  g_last = g_texts.take();
  if (++r.frames > kGiveUp) close("gave up at step " + std::to_string(r.step));
  if (!r.keys.release(keyboard) || r.closed || drovak::testing::gameBusy()) return;
  scnINSTANCE* cars[2] = {gmGetPlayerInst(0), gmGetPlayerInst(1)};
  switch (r.step) {
    case 0:
      if (pressOn(keyboard, gmUI().scrMainMenu, GM_CLASS_BUTTON, UI_MAIN_MENU_MULTIPLAYER)) ++r.step;
      return;
    case 1:
      if (pressOn(keyboard, gmrScrMultiplayer, GM_CLASS_BUTTON, UI_MULTI_TWO_PLAYERS)) ++r.step;
      return;
    case 2:
      if (pressOn(keyboard, gmrScrTwoPlayers, GM_CLASS_BUTTON, UI_TWO_ACTION)) ++r.step;
      return;
    case 3:
      if (pressOn(keyboard, gmrScrChooseTwoCars, GM_CLASS_BUTTON, UI_TWO_CARS_ACTION)) ++r.step;
      return;
    case 4:
      if (!cars[0] || !cars[1]) {
        if (++r.since > kGiveUp / 2) close("the split-screen race never came");
        return;
      }
      if (++r.since < kCountdown) return;
      r.mode = gmGetGameMode();
      r.twoCars = cars[0] != cars[1];
      r.ownCameras = gmCameraGetCount() >= 2 && gmCameraGetTarget(gmCameraGet(0), nullptr) == cars[0]->address &&
                     gmCameraGetTarget(gmCameraGet(1), nullptr) == cars[1]->address;
      probeViews();
      // The race's layers cover the screen: texts are checked among
      // themselves, not against the layers under them.
      drovak::testing::checkDrawnTexts("split-race", g_last, nullptr, int32_t(r.width), int32_t(r.height),
                                       &r.texts.problems);
      for (int32_t p = 0; p < 2; ++p) r.at[p] = placeOf(cars[p]);
      r.since = 0;
      ++r.step;
      return;
    case 5:
      // No key: both stand.
      if (++r.since < kDrive) return;
      for (int32_t p = 0; p < 2; ++p) {
        r.still[p] = distance(placeOf(cars[p]), r.at[p]);
        r.at[p] = placeOf(cars[p]);
      }
      r.apart = distance(r.at[0], r.at[1]);
      keyboard.KeyDown(INP8_SC_UP);
      r.since = 0;
      ++r.step;
      return;
    case 6:
    case 8: {
      for (int32_t p = 0; p < 2; ++p)
        if (const carCAR_DATA* car = carOf(cars[p]))
          r.pressed[r.step == 6 ? 0 : 1][p] =
              std::max(r.pressed[r.step == 6 ? 0 : 1][p], car->controls[GM_ACTION_FORW].value);
      if (++r.since < kDrive) return;
      float* moved = r.step == 6 ? r.moved1 : r.moved2;
      for (int32_t p = 0; p < 2; ++p) moved[p] = distance(placeOf(cars[p]), r.at[p]);
      keyboard.KeyUp(r.step == 6 ? INP8_SC_UP : INP8_SC_W);
      r.since = 0;
      ++r.step;
      return;
    }
    case 7:
      // Car 1 rolls to a stop before player 2's key.
      if (++r.since < kRollOut) return;
      for (int32_t p = 0; p < 2; ++p) r.at[p] = placeOf(cars[p]);
      keyboard.KeyDown(INP8_SC_W);
      r.since = 0;
      ++r.step;
      return;
    default: close(""); return;
  }
}

TEST(SplitRoadGame, TwoPlayersRaceSplitScreenEachOnItsOwnKeys) {
  g_road = Road();
  const drovak::testing::GameRun run =
      drovak::testing::runGame({"splitroadgame", "", kStepMs, 5, drovak::testing::GameRenderer::kGl, ""},
                               [](inp8Script& keyboard) { frame(keyboard); });
  g_texts.stop();
  const Road& r = g_road;
  gmSetGameMode(GM_MODE_DIRECT);
  ASSERT_TRUE(r.lost.empty()) << r.lost << "\n"
                              << run.log.substr(run.log.size() - std::min<size_t>(run.log.size(), 4000));
  EXPECT_EQ(r.mode, GM_MODE_SPLIT_LAG) << "the first start's choice: a lead distance";
  EXPECT_TRUE(r.twoCars);
  EXPECT_TRUE(r.ownCameras) << "each view's camera follows its own player's car";
  ASSERT_GT(r.height, 0u);
  // Each view draws the scene (sky, ground, cars, the cockpit: many
  // colours); two views of one camera would be the same picture.
  EXPECT_GT(r.coloursTop, 20u);
  EXPECT_GT(r.coloursBottom, 20u);
  EXPECT_GT(r.differing, 0.05);
  EXPECT_TRUE(r.texts.problems.empty()) << drovak::testing::findingLines(r.texts.problems);
  // Each player's forward key reaches its own car only (the other car may
  // still be pushed: they start side by side).
  EXPECT_GT(r.pressed[0][0], 0.5f);
  EXPECT_EQ(r.pressed[0][1], 0.0f);
  EXPECT_EQ(r.pressed[1][0], 0.0f);
  EXPECT_GT(r.pressed[1][1], 0.5f);
  EXPECT_LT(r.still[0], kStill) << "car 1 moved with no key held";
  EXPECT_LT(r.still[1], kStill) << "car 2 moved with no key held";
  EXPECT_GT(r.moved1[0], kMoved) << "player 1's forward key; the cars " << r.apart << " m apart";
  EXPECT_GT(r.moved2[1], kMoved) << "player 2's forward key";
}

}  // namespace
