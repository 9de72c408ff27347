// The coast band on the game's own frames: the program in-process and
// headless on the OpenGL device (Mesa's llvmpipe), -dev -map of the demo
// beach map with the sea, a fixed step, the HUD's overlays off, the default
// video settings (coast strips on, quality 2). During the countdown the car
// stands on its marker and the chase camera stands still; the sea's near
// corner is in the frame with the coast strip along its east edge. The band
// is drawn over the ground: a pixel on it differs from the bare ground half
// a metre beyond its inland edge, and it is darker there (the wet sand's
// picture is darker than the ground's); 0.8 s later the sea's circular wave
// has moved on and the band's alpha with it: the pixel on the band changes
// while the bare ground's stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/rend/rend.h"
#include "game/gm.h"
#include "platform/input8/input8.h"
#include "race/world/water/water.h"
#include "race/world/water/waterfx.h"
#include "testing/gamerig.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_water.h"
#include "tools/mkdata/demodata_waterfx.h"

namespace {

constexpr int32_t kStepMs = 20;
constexpr int32_t kSettle = 25;  // frames on the marker: the chase camera in place
constexpr int32_t kApart = 40;   // frames between the two looks
constexpr int32_t kGiveUp = 900;
// On the strip, halfway across it, 1 m in from the sea's far corner; and on
// the ground half a metre beyond the strip.
const r3dV kBand{(DEMO_FX_COAST_X0 + DEMO_FX_COAST_X1) / 2, 0.0f, DEMO_SEA_Z1 - 1.0f};
const r3dV kGround{DEMO_FX_COAST_X1 + 0.5f, 0.0f, DEMO_SEA_Z1 - 1.0f};

struct Seen {
  int32_t frames = 0, ready = -1, strips = -1;
  bool closed = false;
  uint32_t band[2] = {}, ground[2] = {};
  int32_t looks = 0;
  std::string where;
};
Seen g_seen;

void end() {
  if (!g_seen.closed) drovak::testing::closeGame();
  g_seen.closed = true;
}

bool pixelAt(const gmFRAME& frame, const gmCAMERA* camera, const r3dV& point, uint32_t* out) {
  r3dV view{};
  r2dV screen{};
  if (!rendProjectPoint(&camera->camera, &point, &view, &screen)) {
    g_seen.where += "off the frame; ";
    return false;
  }
  const auto x = std::clamp(static_cast<int32_t>(screen.x), 0, frame.width - 1);
  const auto y = std::clamp(static_cast<int32_t>(screen.y), 0, frame.height - 1);
  *out = frame.at(x, y);
  g_seen.where += std::to_string(x) + "," + std::to_string(y) + " ";
  return true;
}

void look(int32_t i) {
  gmFRAME frame;
  const gmCAMERA* camera = gmCameraGet(0);
  if (!camera || !gmdReadFrame(&frame)) return;
  if (pixelAt(frame, camera, kBand, &g_seen.band[i]) && pixelAt(frame, camera, kGround, &g_seen.ground[i]))
    g_seen.looks++;
}

void frame(inp8Script&) {
  Seen& s = g_seen;
  if (++s.frames > kGiveUp) end();
  if (s.closed || drovak::testing::gameBusy()) return;
  if (!gmCameraGet(0) || !gmGetPlayerInst(0) || !wlodGetList()) return;
  if (s.ready < 0) {
    s.ready = s.frames;
    s.strips = wcstCount();
    drovak::testing::hideRaceOverlays();
  }
  const int32_t t = s.frames - s.ready;
  if (t == kSettle) look(0);
  if (t == kSettle + kApart) {
    look(1);
    end();
  }
}

int sum(uint32_t c) { return int(c >> 16 & 0xFF) + int(c >> 8 & 0xFF) + int(c & 0xFF); }

}  // namespace

TEST(WaterFxFrame, TheCoastBandLiesOnTheSandAndFollowsTheWave) {
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {"waterfxframe", DEMO_WATER_DB, kStepMs, 5, drovak::testing::GameRenderer::kGl, ""}, frame);
  const Seen& s = g_seen;
  EXPECT_EQ(run.rc, 0);
  EXPECT_EQ(s.strips, 1);
  ASSERT_EQ(s.looks, 2) << s.where << "\n" << run.log;
  for (int i = 0; i < 2; i++) {
    EXPECT_NE(s.band[i], s.ground[i]) << std::hex << s.band[i] << " " << s.ground[i] << " at " << s.where;
    EXPECT_LT(sum(s.band[i]), sum(s.ground[i])) << std::hex << s.band[i] << " " << s.ground[i];
  }
  EXPECT_EQ(s.ground[0], s.ground[1]) << std::hex << s.ground[0] << " " << s.ground[1];
  EXPECT_NE(s.band[0], s.band[1]) << std::hex << s.band[0] << " " << s.band[1];
}
