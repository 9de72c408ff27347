// The player's car on the game's own frames: the program in-process on the
// demo data with -dev -map of the cars' flat test level, drawn headless on the
// OpenGL device (Mesa's llvmpipe), the cockpit switched off. While the countdown holds the car on its
// marker and the chase camera behind it, a frame is read back: the car shows
// its skin's red where its body projects, and the ground just behind it lies
// in its blob shadow. With "VIDEO_CarShadow" switched off the next frames
// show the same ground in its own grey under the light map, while ground
// beyond the shadow's reach is the same in both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "cars/car.h"
#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "engine/svc/svc.h"
#include "game/gm.h"
#include "testing/gamerig.h"
#include "tools/mkdata/demodata.h"

namespace {

using drovak::testing::closeGame;

constexpr int32_t kStepMs = 20;
constexpr int32_t kGiveUp = 2000;  // frames, should the load never end
constexpr int32_t kSettle = 25;    // frames on the marker before the first look: the camera in place
constexpr int32_t kSwitched = 3;   // frames after the shadow's switch before the second look
// Points in the car's frame (x across, y up, z forward; metres): the middle of
// its body (a box 0.18 x 0.06 x 0.34 m from 5 cm up), the ground just behind
// it, 0.2 m from the shadow's middle of a car of type 0 ("ShadowShift1" puts
// it under the car's origin; "ShadowSize1" reaches 0.3 m), and ground 0.6 m to
// its side, beyond the shadow and clear of the other cars 1 m to each side.
constexpr r3dV kBody = {0.0f, 0.08f, 0.0f};
constexpr r3dV kBehind = {0.0f, 0.0f, -0.2f};
constexpr r3dV kBeside = {0.6f, 0.0f, -0.2f};

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// One look at a frame: the probed pixels and where the car and camera were.
struct Look {
  bool taken = false;
  Rgb body, behind, beside;
  r3dM car{}, camera{};
};

// The grey the level's concrete (0x88) shows at a point of the car's frame:
// the ground's light map scales it by the level of the block the point lies
// in, and near a block's edge the texture filter mixes in its neighbour's, so
// the answer is a range over the blocks within half a block.
struct Range {
  int lo, hi;
};
Range groundGrey(const r3dM& car, const r3dV& local) {
  r3dV p;
  r3dMTransformPoint(&local, &p, &car);
  const float span = 2.0f * DEMO_TEST_HALF;
  const float u = (p.x + DEMO_TEST_HALF) / span * DEMO_LIGHTMAP_BLOCKS;
  const float v = (DEMO_TEST_HALF - p.z) / span * DEMO_LIGHTMAP_BLOCKS;
  int lo = 255, hi = 0;
  for (float du : {-0.5f, 0.5f})
    for (float dv : {-0.5f, 0.5f}) {
      const int bu = std::clamp(static_cast<int>(u + du), 0, DEMO_LIGHTMAP_BLOCKS - 1);
      const int bv = std::clamp(static_cast<int>(v + dv), 0, DEMO_LIGHTMAP_BLOCKS - 1);
      lo = std::min(lo, demoLightMapLevel(bu, bv));
      hi = std::max(hi, demoLightMapLevel(bu, bv));
    }
  constexpr int kSlack = 4;
  return {0x88 * lo / 255 - kSlack, 0x88 * hi / 255 + kSlack};
}

struct Seen {
  int32_t frames = 0;
  int32_t readyAt = -1;
  int32_t switchedAt = -1;
  bool closed = false;
  bool projected = true;  // every probe fell inside the frame
  uint32_t width = 0, height = 0;
  Look shadow, plain;
};
Seen g_seen;

void end() {
  if (!g_seen.closed) closeGame();
  g_seen.closed = true;
}

// The pixel where a point of the car's frame projects on viewport camera 0.
Rgb probe(const std::vector<uint32_t>& frame, uint32_t width, uint32_t height, const r3dM& car,
          const r3dV& local) {
  r3dV world;
  r3dMTransformPoint(&local, &world, &car);
  uint32_t w = 0;
  if (!drovak::testing::probeFrame(frame, width, height, world, &w)) {
    g_seen.projected = false;
    return {};
  }
  return {int(w >> 16 & 0xFF), int(w >> 8 & 0xFF), int(w & 0xFF)};
}

void look(Look* out, const scnINSTANCE* object) {
  Seen& s = g_seen;
  const std::vector<uint32_t> frame = drovak::testing::grabFrame(&s.width, &s.height);
  if (frame.empty()) return;
  out->taken = true;
  out->car = object->placement;
  out->camera = gmCameraGet(0)->camera.matrix;
  out->body = probe(frame, s.width, s.height, out->car, kBody);
  out->behind = probe(frame, s.width, s.height, out->car, kBehind);
  out->beside = probe(frame, s.width, s.height, out->car, kBeside);
}

// Runs once a frame, when the game reads the keyboard: the frame drawn last
// is still in the back buffer, and the car and camera are as it drew them.
void frame(inp8Script&) {
  Seen& s = g_seen;
  if (++s.frames > kGiveUp) end();
  scnINSTANCE* object = drovak::testing::gameBusy() ? nullptr : gmGetPlayerInst(0);
  carCAR_DATA* car = carOf(object);
  if (!car || !car->ready || s.closed || !gmCameraGet(0)) return;
  if (s.readyAt < 0) {
    // The settings of an earlier run are kept in the configuration folder.
    s.readyAt = s.frames;
    vekCfgSetInt(VEKCFG_APP, "Video", "VIDEO_CarShadow", 1);
    // The cockpit's dials and markers would lie over the ground probed.
    drovak::testing::hideRaceOverlays();
  }
  if (!s.shadow.taken && s.frames >= s.readyAt + kSettle) {
    look(&s.shadow, object);
    vekCfgSetInt(VEKCFG_APP, "Video", "VIDEO_CarShadow", 0);
    s.switchedAt = s.frames;
  } else if (s.shadow.taken && s.frames >= s.switchedAt + kSwitched) {
    look(&s.plain, object);
    end();
  }
}

int dark(const Rgb& c) { return std::max({c.r, c.g, c.b}); }

std::string text(const Rgb& c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

}  // namespace

TEST(CarFrameGame, TheCarShowsItsSkinAndItsShadowDarkensTheGroundBehindIt) {
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {"carframe", DEMO_TEST_DB, kStepMs, 5, drovak::testing::GameRenderer::kGl, ""}, frame);
  const Seen& s = g_seen;
  EXPECT_EQ(run.rc, 0);
  ASSERT_GE(s.readyAt, 0) << "the player's car was never ready; frames " << s.frames << "\n" << run.log;
  ASSERT_TRUE(s.shadow.taken && s.plain.taken) << "no frame read back\n" << run.log;
  ASSERT_TRUE(s.projected) << "a probe fell outside the " << s.width << " x " << s.height << " frame";
  // The car stood on its marker and the camera behind it for both looks.
  for (int32_t i = 12; i < 15; ++i) {
    EXPECT_NEAR(s.shadow.car.m[i], s.plain.car.m[i], 1e-3f) << i;
    EXPECT_NEAR(s.shadow.camera.m[i], s.plain.camera.m[i], 1e-3f) << i;
  }
  // The skin "car_askin11" is red (0xD02020): lit, shone on by the
  // environment map, its red still stands clear of green and blue.
  for (const Rgb& body : {s.shadow.body, s.plain.body}) {
    EXPECT_GT(body.r, body.g + 60) << text(body);
    EXPECT_GT(body.r, body.b + 60) << text(body);
  }
  // The ground is the level's grey concrete (0x888888) under its light map:
  // behind the car it is that grey without the shadow and a good deal darker
  // with it.
  const Range behind = groundGrey(s.plain.car, kBehind), beside = groundGrey(s.plain.car, kBeside);
  EXPECT_GE(dark(s.plain.behind), behind.lo) << text(s.plain.behind);
  EXPECT_LE(dark(s.plain.behind), behind.hi) << text(s.plain.behind);
  EXPECT_LT(dark(s.shadow.behind), dark(s.plain.behind) - 15)
      << text(s.shadow.behind) << " against " << text(s.plain.behind);
  // Beyond the shadow's reach the ground is the same with and without it.
  EXPECT_GE(dark(s.plain.beside), beside.lo) << text(s.plain.beside);
  EXPECT_LE(dark(s.plain.beside), beside.hi) << text(s.plain.beside);
  EXPECT_NEAR(dark(s.shadow.beside), dark(s.plain.beside), 3)
      << text(s.shadow.beside) << " against " << text(s.plain.beside);
}
