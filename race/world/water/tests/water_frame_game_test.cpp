// The sea on the game's own frames: the program in-process and headless on
// the OpenGL device (Mesa's llvmpipe), -dev -map of the demo beach map with
// the sea, a fixed step, the HUD's overlays off. During the countdown the car
// stands on its marker and the chase camera stands still; the sea lies
// ahead on the left, its near corner in the frame: a point there 1 from the
// shore, where the sea is opaque. At quality 0 the sea there is
// drawn in the sea's blue and two frames 0.8 s apart show the same pixel
// (the surface stays as the load made it); at quality 2 the sea animates and
// two frames 0.8 s apart differ there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/rend/rend.h"
#include "game/gm.h"
#include "platform/input8/input8.h"
#include "race/world/water/water.h"
#include "testing/gamerig.h"
#include "testing/sealevel.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_water.h"

namespace {

constexpr int32_t kStepMs = 20;
constexpr int32_t kSettle = 25;  // frames on the marker: the chase camera in place
constexpr int32_t kApart = 40;   // frames between the two looks of a quality
constexpr int32_t kGiveUp = 900;
const r3dV kSeaPoint{DEMO_SEA_X1 - 1.0f, DEMO_SEA_Y, DEMO_SEA_Z1 - 1.0f};

struct Seen {
  int32_t frames = 0, ready = -1;
  bool closed = false;
  uint32_t pixel[2][2] = {};  // [quality 0, 2][first, second look]
  int32_t looks = 0;
  std::string where;
};
Seen g_seen;

void end() {
  if (!g_seen.closed) drovak::testing::closeGame();
  g_seen.closed = true;
}

void look(uint32_t* out) {
  gmFRAME frame;
  const gmCAMERA* camera = gmCameraGet(0);
  if (!camera || !gmdReadFrame(&frame)) return;
  r3dV view{};
  r2dV screen{};
  if (!rendProjectPoint(&camera->camera, &kSeaPoint, &view, &screen)) {
    const float* m = camera->camera.matrix.m;
    char text[160];
    std::snprintf(text, sizeof text,
                  "the sea projects off the frame from (%.1f %.1f %.1f) looking (%.2f %.2f %.2f); ", m[12], m[13],
                  m[14], m[8], m[9], m[10]);
    g_seen.where += text;
    return;
  }
  const auto x = std::clamp(static_cast<int32_t>(screen.x), 0, frame.width - 1);
  const auto y = std::clamp(static_cast<int32_t>(screen.y), 0, frame.height - 1);
  *out = frame.at(x, y);
  g_seen.where = std::to_string(x) + "," + std::to_string(y);
  g_seen.looks++;
}

void frame(inp8Script&) {
  Seen& s = g_seen;
  if (++s.frames > kGiveUp) end();
  if (s.closed || drovak::testing::gameBusy()) return;
  if (!gmCameraGet(0) || !gmGetPlayerInst(0) || !wlodGetList()) return;
  if (s.ready < 0) {
    s.ready = s.frames;
    drovak::testing::hideRaceOverlays();
    drovak::testing::setRenderQuality(0);
  }
  const int32_t t = s.frames - s.ready;
  if (t == kSettle) look(&s.pixel[0][0]);
  if (t == kSettle + kApart) {
    look(&s.pixel[0][1]);
    drovak::testing::setRenderQuality(2);
  }
  if (t == kSettle + 2 * kApart) look(&s.pixel[1][0]);
  if (t == kSettle + 3 * kApart) {
    look(&s.pixel[1][1]);
    end();
  }
}

int channel(uint32_t c, int i) { return int(c >> (16 - 8 * i) & 0xFF); }  // 0 red, 1 green, 2 blue
// The sea's blue, greyed by the surface's shade: blue above red.
bool seaBlue(uint32_t c) { return channel(c, 2) > channel(c, 0) + 30; }

}  // namespace

TEST(WaterFrame, TheSeaIsBlueFrozenAtQualityZeroAndMovingAtTwo) {
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {"waterframe", DEMO_WATER_DB, kStepMs, 5, drovak::testing::GameRenderer::kGl, ""}, frame);
  const Seen& s = g_seen;
  EXPECT_EQ(run.rc, 0);
  ASSERT_EQ(s.looks, 4) << s.where << "\n" << run.log;
  for (int q = 0; q < 2; q++)
    for (int i = 0; i < 2; i++)
      EXPECT_TRUE(seaBlue(s.pixel[q][i])) << std::hex << s.pixel[q][i] << " at " << s.where;
  EXPECT_EQ(s.pixel[0][0], s.pixel[0][1]) << std::hex << s.pixel[0][0] << " " << s.pixel[0][1];
  // The pixel that changes at quality 2 is the sea's (nothing else there
  // moves): the equal pair at quality 0 is the frozen sea, not the sky.
  EXPECT_NE(s.pixel[1][0], s.pixel[1][1]) << std::hex << s.pixel[1][0] << " " << s.pixel[1][1];
}
