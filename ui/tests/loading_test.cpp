// The loading screen's frames through the interface: with the interface
// installed, the game's level hooks show the loading screen outside
// developer mode and draw it; its two frames reach the recording 2D driver
// as white lines two pixels high under their rectangles, each with its black
// shadow.
#include <gtest/gtest.h>

#include <vector>

#include "engine/r2d/r2d.h"
#include "engine/txm/txm.h"
#include "game/gm.h"
#include "testing/framework.h"
#include "testing/rendrec.h"
#include "ui/ui.h"

namespace {

using drovak::testing::Bringup;
using drovak::testing::Channels;
using drovak::testing::Framework;
using drovak::testing::Parts;
using drovak::testing::RendCall;
using drovak::testing::RendRecorder;

constexpr int32_t kTextureSlots = 64;
constexpr int32_t kWidth = 800, kHeight = 600;
constexpr uint32_t kWhite = 0xFFFFFFFFu, kShadow = 0xFF000000u;  // black with white's alpha
// The level hooks that show, draw and (as a failed load does) free the
// loading screen.
constexpr int32_t kHookShowSplash = 1, kHookLoadFailed = 8, kHookDraw = 9;

class LoadingScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    Bringup b;
    b.parts = Parts::kFramework | Parts::kMessages;
    // The pictures have no files here: their loads report and draw blank.
    b.reports = Channels::kErrors | Channels::kWarnings;
    ASSERT_TRUE(framework.start(b)) << framework.failure();
    ASSERT_EQ(txmInit(nullptr, kTextureSlots), 1);
    r2dInit(kWidth, kHeight);
    gmrInstall();
  }
  void TearDown() override {
    gmfLevelHook(kHookLoadFailed);
    gmInstallUI(nullptr);
    r2dTerm();
    txmTerm();
    EXPECT_TRUE(framework.stop());
  }

  Framework framework;
  RendRecorder rec;
};

}  // namespace

// The frames' rectangles run from the screen's top (0.0538, 0) to (0.9337,
// 0.09) over the title strip and to (0.9337, 0.7583) over the pictures; the
// track's name is set on its box's bottom at 0.7467 of the height (448 px).
TEST_F(LoadingScreen, FramesAreWhiteLinesUnderTheirRectangles) {
  ASSERT_EQ(gmcIsDevMode(), 0);
  EXPECT_EQ(gmfLevelHook(kHookShowSplash), -1);  // the first call switches the display
  ASSERT_EQ(gmfLevelHook(kHookShowSplash), 1);
  rec.calls.clear();
  ASSERT_EQ(gmfLevelHook(kHookDraw), 1);
  const std::vector<RendCall> lines = rec.only(RendCall::kScreenLine);
  // Per frame: two rows, the shadow's row and its right end.
  ASSERT_EQ(lines.size(), 8u);
  const float left = 0.0538f * kWidth, right = 0.9337f * kWidth;
  const float bottoms[2] = {0.09f * kHeight, 0.7583f * kHeight};
  for (int32_t f = 0; f < 2; ++f) {
    SCOPED_TRACE(f);
    const RendCall* l = &lines[static_cast<size_t>(f) * 4];
    for (int32_t row = 0; row < 2; ++row) {
      EXPECT_NEAR(l[row].vertices[0].x, left, 0.01f);
      EXPECT_NEAR(l[row].vertices[1].x, right, 0.01f);
      EXPECT_NEAR(l[row].vertices[0].y, bottoms[f] + static_cast<float>(row), 0.01f);
      EXPECT_NEAR(l[row].vertices[1].y, bottoms[f] + static_cast<float>(row), 0.01f);
      EXPECT_EQ(l[row].vertices[0].color, kWhite);
    }
    EXPECT_NEAR(l[2].vertices[0].y, bottoms[f] + 2.0f, 0.01f);
    EXPECT_EQ(l[2].vertices[0].color, kShadow);
    EXPECT_NEAR(l[3].vertices[0].x, right, 0.01f);
    EXPECT_EQ(l[3].vertices[0].color, kShadow);
  }
  // Lines along the bottoms, not the shared top: the first under the title
  // strip, the second just under the track's name.
  EXPECT_GT(lines[0].vertices[0].y, 50.0f);
  EXPECT_GT(lines[4].vertices[0].y, 448.0f);
  EXPECT_LT(lines[4].vertices[0].y, 448.0f + 8.0f);
}
