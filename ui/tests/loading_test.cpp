// The loading screen's frames through the interface: with the interface
// installed, the game's level hooks show the loading screen outside
// developer mode and draw it from pictures written into a texture folder of
// the test's own. Its two frames reach the recording 2D driver as white
// lines two pixels high under their rectangles, each with its black shadow;
// every picture is drawn with its own texture over its own rectangle; a
// picture that is missing is left out (its slot too), and without the
// desktop nothing is drawn.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/r2d/r2d.h"
#include "engine/txm/txm.h"
#include "game/gm.h"
#include "game/level/gm_level.h"
#include "testing/fontpage.h"
#include "testing/framework.h"
#include "testing/rendrec.h"
#include "testing/scratch.h"
#include "ui/ui.h"

namespace {

using drovak::testing::Bringup;
using drovak::testing::Channels;
using drovak::testing::Framework;
using drovak::testing::Parts;
using drovak::testing::RendCall;
using drovak::testing::RendQuad;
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
    b.parts = Parts::kFramework | Parts::kData | Parts::kMessages;
    // A missing picture is reported.
    b.reports = Channels::kErrors | Channels::kWarnings;
    ASSERT_TRUE(framework.start(b)) << framework.failure();
    ASSERT_EQ(txmInit(nullptr, kTextureSlots), 1);
    folder = drovak::testing::scratchDir(
        "loading/" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    ASSERT_EQ(txmAddPath(folder.c_str(), 1), 1);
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

  // The current track's loading-screen pictures as files, but `missing`.
  void writePictures(const std::string& missing = "") {
    for (const std::string& name : gmfLoadingScreenPictures(gmGetCurTrack())) {
      if (name == missing) continue;
      pxaPICTURE* p = drovak::testing::makeBlankPicture(4);
      ASSERT_TRUE(p);
      EXPECT_EQ(pxaWriteFile((folder + "/" + name + ".pxa").c_str(), p), 1);
      pxaDestroyImage(p);
    }
  }

  void showAndDraw() {
    ASSERT_EQ(gmcIsDevMode(), 0);
    // The first call of a load switches the display and asks again.
    int32_t shown = gmfLevelHook(kHookShowSplash);
    if (shown == -1) shown = gmfLevelHook(kHookShowSplash);
    ASSERT_EQ(shown, 1);
    rec.calls.clear();
    ASSERT_EQ(gmfLevelHook(kHookDraw), 1);
  }

  // The textured quads drawn: texture name, additive, pixel rectangle.

  Framework framework;
  RendRecorder rec;
  std::string folder;
};

// The rectangles of the table in screen fractions, in its order: desktop,
// large shot, four small shots.
constexpr float kRects[6][4] = {
    {0.0f, 0.0f, 1.0f, 1.0f},           {0.2f, 0.0f, 0.84f, 0.8533f},        {0.0025f, 0.05f, 0.3225f, 0.4767f},
    {0.6775f, 0.05f, 0.9975f, 0.4767f}, {0.0025f, 0.365f, 0.3225f, 0.7917f}, {0.6775f, 0.365f, 0.9975f, 0.7917f}};

}  // namespace

// The frames' rectangles run from the screen's top (0.0538, 0) to (0.9337,
// 0.09) over the title strip and to (0.9337, 0.7583) over the pictures; the
// track's name is set on its box's bottom at 0.7467 of the height (448 px).
TEST_F(LoadingScreen, FramesAreWhiteLinesUnderTheirRectangles) {
  writePictures();
  showAndDraw();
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

// The desktop plain over the whole screen, then the track's large shot and
// its four small shots added, each with the texture of its own name.
TEST_F(LoadingScreen, EveryPictureIsDrawnWithItsOwnTexture) {
  writePictures();
  showAndDraw();
  const std::vector<std::string> names = gmfLoadingScreenPictures(gmGetCurTrack());
  ASSERT_EQ(names.size(), 6u);
  EXPECT_EQ(names[0], "Desktop");
  const std::vector<RendQuad> drawn = rec.texturedQuads();
  ASSERT_EQ(drawn.size(), names.size());
  for (size_t i = 0; i < drawn.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(drawn[i].texture, names[i]);
    EXPECT_EQ(drawn[i].additive, i > 0);
    EXPECT_NEAR(drawn[i].left, kRects[i][0] * kWidth, 0.01f);
    EXPECT_NEAR(drawn[i].top, kRects[i][1] * kHeight, 0.01f);
    EXPECT_NEAR(drawn[i].right, kRects[i][2] * kWidth, 0.01f);
    EXPECT_NEAR(drawn[i].bottom, kRects[i][3] * kHeight, 0.01f);
  }
}

// A picture that does not load is reported and not drawn; its slot goes,
// so that the map's load of every texture does not fail over it. Without
// the desktop the screen draws nothing at all.
TEST_F(LoadingScreen, AMissingPictureIsLeftOutWithItsSlot) {
  const std::vector<std::string> names = gmfLoadingScreenPictures(gmGetCurTrack());
  ASSERT_EQ(names.size(), 6u);
  for (const size_t missing : {size_t(3), size_t(1), size_t(0)}) {
    SCOPED_TRACE(names[missing]);
    for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove(entry.path());
    writePictures(names[missing]);
    framework.reports.warnings.clear();
    showAndDraw();
    EXPECT_TRUE(framework.reports.warning(names[missing]));
    EXPECT_EQ(txmFind(names[missing].c_str()), nullptr);
    EXPECT_EQ(txmLoadAll(nullptr, 0), 0);
    const std::vector<RendQuad> drawn = rec.texturedQuads();
    if (missing == 0) {
      EXPECT_TRUE(drawn.empty());
      EXPECT_TRUE(rec.only(RendCall::kScreenLine).empty());
    } else {
      EXPECT_EQ(drawn.size(), names.size() - 1);
    }
    for (const RendQuad& q : drawn) EXPECT_NE(q.texture, names[missing]);
    gmfLevelHook(kHookLoadFailed);
  }
}
