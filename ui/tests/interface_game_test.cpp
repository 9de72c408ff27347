// The game program in-process and headless on the demo data with the real
// interface manager: once the start-up is done the menus' textures of the
// demo interface files are in video memory and the race's are not; the
// window's close then ends the program cleanly.
#include <gtest/gtest.h>

#include "engine/txm/txm.h"
#include "testing/gamerig.h"
#include "tools/mkdata/demodata.h"
#include "ui/controls/ui_controls.h"
#include "ui/frame/ui_frame.h"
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
  // Eight textures in the interface file (three the shared drawing's), the
  // rest of the background, the sweeps' and the buttons' four faces and nine
  // bars, two in the race texture file.
  EXPECT_EQ(g_seen.textures, 8 + (UI_BACKGROUND_PIECES - 1) + UI_SWEEP_TEXTURES + 4 + UI_BUTTON_BARS + 2);
  EXPECT_TRUE(g_seen.menuInVideo) << run.log;
  EXPECT_FALSE(g_seen.raceInVideo);
  EXPECT_EQ(run.log.find("can't be"), std::string::npos) << run.log;
}

}  // namespace
