// The two-player screens on the interface harness: the race page loaded
// from the stored choice (a lap count or distance without an item leaves it
// partly loaded), the game mode and the lag stored back; the skin of each
// player cycling through four on the two-car choice.
#include "ui/options/tests/controls_fixture.h"

#include "race/race.h"

namespace {

constexpr int32_t kLapsType = 2, kDistanceType = 1;

void storeLag(int32_t type, int32_t value) {
  vekCfgSetInt(VEKCFG_APP, "TwoPlayers", "lagType", type);
  vekCfgSetInt(VEKCFG_APP, "TwoPlayers", type == kLapsType ? "fixedNLaps" : "lagMetre", value);
}

}  // namespace

// The stored lap count or distance picks its item and the track enum the
// current track; one without an item stops the load (the track enum stays
// on its first item).
TEST_F(ControlsPages, TheRacePageLoadsTheStoredChoice) {
  const struct {
    int32_t type, value;
    int32_t lapItem, distItem, trackItem;  // -1: not looked at
  } cases[] = {
      {kLapsType, 3, 2, -1, 4},
      {kLapsType, 7, 0, -1, 0},
      {kDistanceType, 400, -1, 1, 4},
      {kDistanceType, 300, -1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " value " << c.value);
    storeLag(c.type, c.value);
    gmSetCurTrack(4);
    ASSERT_TRUE(openTab(0));
    EXPECT_EQ(gmGetGameMode(), c.type == kLapsType ? GM_MODE_SPLIT : GM_MODE_SPLIT_LAG);
    if (c.lapItem >= 0) EXPECT_EQ(gmrEnumGetCurrent(item(GM_CLASS_ENUM, UI_TWO_LAPS)), c.lapItem);
    if (c.distItem >= 0) EXPECT_EQ(gmrEnumGetCurrent(item(GM_CLASS_ENUM, UI_TWO_DIST)), c.distItem);
    EXPECT_EQ(gmrEnumGetCurrent(item(GM_CLASS_ENUM, UI_TWO_TRACK)), c.trackItem);
    // Only the mode's own count takes the focus.
    EXPECT_EQ(focusable(GM_CLASS_ENUM, UI_TWO_LAPS), c.type == kLapsType);
    EXPECT_EQ(focusable(GM_CLASS_ENUM, UI_TWO_DIST), c.type != kLapsType);
    gmpPopDialog(screen, 1, 1, 0);
  }
}

// Switched to a lead of 600 m: distance mode stored (game mode 10, lag type
// 1 with 600); back to 2 laps: game mode 9 and the lap count.
TEST_F(ControlsPages, TheRacePageStoresModeAndCount) {
  storeLag(kLapsType, 5);
  ASSERT_TRUE(openTab(0));
  choose(UI_TWO_MODE, 1);
  choose(UI_TWO_DIST, 2);
  gmpPopDialog(screen, 1, 1, 0);
  int32_t value = 0;
  EXPECT_EQ(gmGetTwoPlayersLag(&value), kDistanceType);
  EXPECT_EQ(value, 600);
  EXPECT_EQ(gmGetGameMode(), GM_MODE_SPLIT_LAG);
  ASSERT_TRUE(openTab(0));
  choose(UI_TWO_MODE, 0);
  choose(UI_TWO_LAPS, 1);
  gmpPopDialog(screen, 1, 1, 0);
  EXPECT_EQ(gmGetTwoPlayersLag(&value), kLapsType);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(gmGetNLaps(), 2);
  EXPECT_EQ(gmGetGameMode(), GM_MODE_SPLIT);
}

// Each press of a player's skin button moves that player to the next of
// the four skins, back to the first after the fourth; the other player's
// stays.
TEST_F(ControlsPages, TheSkinCyclesThroughFour) {
  gmSetTwoPlayersUpgrade(0, 3, 0);
  gmSetTwoPlayersUpgrade(1, 3, 2);
  screen = ui.pushScreen(gmrMenuFrameProc, gmrScrChooseTwoCars);
  ASSERT_TRUE(screen);
  ui.frames(kOpenFrames, kFrameMs);
  gmpADDRESS* skin = item(GM_CLASS_BUTTON, UI_TWO_CARS_SKIN[0]);
  ASSERT_TRUE(skin);
  for (int32_t expected : {1, 2, 3, 0}) {
    changed(skin);
    EXPECT_EQ(gmGetTwoPlayersUpgrade(0, 3), expected);
  }
  EXPECT_EQ(gmGetTwoPlayersUpgrade(1, 3), 2);
}
