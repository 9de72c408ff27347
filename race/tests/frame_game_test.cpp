// The race's frame as the player sees it: the program in-process on the
// OpenGL device headless (llvmpipe), -dev -map of the cars' flat test level.
// Once the race has started and the chase camera stands still behind the
// player's car, the frame on screen, read back by the game, shows the clear
// colour as the sky in its top rows, and the level's surfaces where the
// camera sees points of them. The probes keep clear of the cars, their
// markers, the checkpoints' posts and the ramp, so they hold whatever the
// cars look like.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cars/car.h"
#include "core/messages/gmp.h"
#include "engine/rend/rend.h"
#include "engine/rhw/rhw.h"
#include "engine/svc/svc.h"
#include "game/gm.h"
#include "race/tests/game_rig.h"
#include "tools/mkdata/demodata.h"

namespace {

using drovak::testing::closeGame;

constexpr uint32_t kSky = 0x336699;  // the clear colour of the run
constexpr int32_t kSkyRows = 16;     // above the level's horizon in the chase camera's view
constexpr int32_t kTolerance = 6;    // per channel
constexpr int32_t kMargin = 4;       // pixels a probe keeps from the frame's edges
constexpr int32_t kStill = 3;        // passes of an unmoved camera: the frame on screen was drawn with it
constexpr int32_t kGiveUp = 4000;    // frames, should the race never start

// Points of the level and the colour the frame must show there: plain
// concrete on both sides of the ramp, the wall's face on both sides of the
// ramp's top. The surfaces are unlit: each shows its texture's flat colour.
struct Probe {
  const char* what;
  r3dV at;
  uint32_t colour;
};
const Probe kProbes[] = {
    {"ground left of the ramp", {-2.5f, 0.0f, 1.0f}, DEMO_COLOUR_RAMP & 0xFFFFFFu},
    {"ground right of the ramp", {2.5f, 0.0f, 1.0f}, DEMO_COLOUR_RAMP & 0xFFFFFFu},
    {"wall left of the ramp", {-4.0f, DEMO_TEST_WALL_HEIGHT / 2, DEMO_TEST_WALL_Z}, DEMO_COLOUR_WALL & 0xFFFFFFu},
    {"wall right of the ramp", {4.0f, DEMO_TEST_WALL_HEIGHT / 2, DEMO_TEST_WALL_Z}, DEMO_COLOUR_WALL & 0xFFFFFFu},
};

bool near(uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > kTolerance) return false;
  return true;
}

struct Seen {
  bool started = false;  // the countdown is over
  int32_t frames = 0;
  int32_t still = 0;
  r3dCamera camera{};
  gmFRAME frame;
  bool read = false;
};
Seen g_seen;

void frame() {
  if (++g_seen.frames > kGiveUp) closeGame();
  if (g_seen.read || drovak::testing::gameBusy()) return;
  // The map's entry script counts down and starts the race.
  const carCAR_DATA* car = carOf(gmGetPlayerInst(0));
  g_seen.started = g_seen.started || (car && car->ready && car->setup && car->setup->raceState == 1);
  const gmCAMERA* camera = svcGet()->cameraGet(0);
  if (!g_seen.started || !camera) return;
  const bool same = std::memcmp(&camera->camera.matrix, &g_seen.camera.matrix, sizeof(r3dM)) == 0;
  g_seen.still = same ? g_seen.still + 1 : 0;
  g_seen.camera = camera->camera;
  if (g_seen.still >= kStill && gmdReadFrame(&g_seen.frame)) {
    g_seen.read = true;
    closeGame();
  }
}

TEST(RaceFrame, TheRaceShowsTheSkyAboveTheLevelsSurfaces) {
  g_seen = Seen{};
  drovak::testing::GameRigOptions options;
  options.scratch = "frame";
  options.map = DEMO_TEST_DB;
  options.configLines = "Set \"REND_BkColor\" " + std::to_string(kSky) + "\n";
  const drovak::testing::GameRun run = drovak::testing::runGame(options, [](inp8Script&) { frame(); });
  ASSERT_EQ(run.rc, 0) << run.log;
  EXPECT_EQ(run.log.find("Start-up failed"), std::string::npos) << run.log;
  EXPECT_EQ(rhwIsInitedHW(), 0);  // released by the shutdown
  ASSERT_TRUE(g_seen.read) << "no still frame of the race after " << g_seen.frames << " frames";
  const gmFRAME& f = g_seen.frame;
  ASSERT_GT(f.width, 2 * kMargin);
  ASSERT_GT(f.height, kSkyRows + kMargin);
  int32_t sky = 0;
  for (int32_t y = 0; y < kSkyRows; ++y)
    for (int32_t x = 0; x < f.width; ++x) sky += near(f.at(x, y), kSky);
  EXPECT_EQ(sky, kSkyRows * f.width) << "the top rows are not the sky";
  for (const Probe& p : kProbes) {
    SCOPED_TRACE(p.what);
    r3dV view{};
    r2dV screen{};
    ASSERT_TRUE(rendProjectPoint(&g_seen.camera, &p.at, &view, &screen)) << "not in the camera's view";
    const auto x = static_cast<int32_t>(std::lround(screen.x)), y = static_cast<int32_t>(std::lround(screen.y));
    ASSERT_TRUE(x >= kMargin && x < f.width - kMargin && y >= kSkyRows && y < f.height - kMargin)
        << "outside the frame at " << x << "," << y;
    EXPECT_TRUE(near(f.at(x, y), p.colour)) << std::hex << "0x" << f.at(x, y) << " at " << std::dec << x << ","
                                            << y << ", not 0x" << std::hex << p.colour;
  }
}

}  // namespace
