// The game program in-process and headless on the demo data with the real
// interface manager: once the start-up is done the menus' textures of the
// demo interface files are in video memory and the race's are not, and both
// car preview sets hold a car of each type; the window's close then ends the
// program cleanly.
#include <gtest/gtest.h>

#include "engine/txm/txm.h"
#include "testing/gamerig.h"
#include "tools/mkdata/demodata.h"
#include "ui/controls/ui_controls.h"
#include "ui/ui.h"

namespace {

constexpr int32_t kStepMs = 20;
constexpr int32_t kGiveUp = 3000;  // frames, should the start-up never end

struct Seen {
  int32_t frames = 0;
  bool checked = false;
  int32_t textures = 0;
  bool menuInVideo = false;
  bool raceInVideo = true;
  int32_t previewCars = 0;  // of both sets
};
Seen g_seen;

bool inVideo(const char* name) {
  const txmTEXTURE* t = txmFind(name);
  return t && (t->flags & TXM_SF_IN_VIDEO);
}

void frame(inp8Script&) {
  Seen& s = g_seen;
  if (++s.frames > kGiveUp || (!s.checked && !drovak::testing::gameBusy())) {
    if (!s.checked && s.frames <= kGiveUp) {
      s.textures = gmrGetTexCount();
      s.menuInVideo = inVideo(DEMO_IF_TEX_BACKGROUND) && inVideo(DEMO_IF_TEX_HEADER) &&
                      inVideo(DEMO_IF_TEX_FLARE) && inVideo(DEMO_IF_TEX_SKIN) && inVideo(UI_BUTTON_FACE);
      s.raceInVideo = inVideo(DEMO_IF_TEX_PAUSE) || inVideo(DEMO_RACE_TEX_PLACE) || inVideo(DEMO_RACE_TEX_LAP);
      for (const auto& set : gmrPreviewCars)
        for (const scnINSTANCE* car : set) s.previewCars += car ? 1 : 0;
    }
    if (!s.checked) drovak::testing::closeGame();
    s.checked = true;
  }
}

TEST(InterfaceGame, TheStartUpLoadsTheMenusTextures) {
  g_seen = Seen();
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {"interfacegame", "", kStepMs, 5, drovak::testing::GameRenderer::kRecording, ""}, frame);
  EXPECT_EQ(run.rc, 0);
  ASSERT_LE(g_seen.frames, kGiveUp) << run.log;
  // Eight textures in the interface file (three the shared drawing's) and the
  // buttons' four faces and nine bars, two in the race texture file.
  EXPECT_EQ(g_seen.textures, 8 + 4 + UI_BUTTON_BARS + 2);
  EXPECT_TRUE(g_seen.menuInVideo) << run.log;
  EXPECT_FALSE(g_seen.raceInVideo);
  // Each preview set holds a car of every type ("Car1".."Car3").
  EXPECT_EQ(g_seen.previewCars, UI_PREVIEW_SETS * UI_PREVIEW_CARS) << run.log;
  EXPECT_EQ(run.log.find("can't be"), std::string::npos) << run.log;
}

}  // namespace
