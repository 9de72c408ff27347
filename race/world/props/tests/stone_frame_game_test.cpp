// The beach's stones on the game's own frames: the program in-process and
// headless on the OpenGL device (Mesa's llvmpipe), -dev -map of the beach
// with a fixed step, the HUD's overlays off. During the countdown the car
// stands on its marker and the chase camera stands still behind it. Two
// stones of the stones' blue texture are held on the sand ahead of the
// camera, one just inside the stones' drawing distance, one just beyond it:
// the frame shows the first and the sand where the second stands. Then both
// are dropped a little above the ground and left to land: they tumble on
// the beach's collision and come to rest on the sand, drawn, the one in the
// light map's dark patch by the wall darker than the one on open sand. The
// beach's people stand and walk there too: no person may stand between the
// camera and a stone (the stander's blue overalls pass for a stone's blue).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/framework/vekcfg.h"
#include "engine/rend/rend.h"
#include "engine/scn/scn.h"
#include "game/gm.h"
#include "math/r3dvalue.h"
#include "platform/input8/input8.h"
#include "race/world/props/props_local.h"
#include "testing/gamerig.h"
#include "tools/mkdata/demodata.h"

namespace {

using namespace r3dval;

constexpr int32_t kStepMs = 20;
constexpr int32_t kSettle = 25;    // frames on the marker: the chase camera in place
constexpr int32_t kShown = 4;      // frames the held stones stand before the look
constexpr int32_t kLanding = 100;  // frames to land and fade (2 s; the light fades 2 a second)
constexpr int32_t kGiveUp = 600;
constexpr float kMargin = 0.5f;  // inside and beyond the drawing distance by this

// Ahead of the start on the sand, in front of the chase camera, clear of
// the ramp and the box: one in the light map's dark block (x 0..10, z
// -10..0), one in the block beside it; the person standing beside the start
// is off the lines of sight to both.
constexpr float kDarkX = 3.0f, kLitX = -5.0f, kDropZ = -2.0f;
// A person this near a line of sight (horizontally) may hide the stone: the
// beach's people are 0.3 wide, their hands 0.27 from their middle.
constexpr float kSightClear = 0.5f;

struct Probe {
  bool taken = false;
  uint32_t pixel[2] = {};  // at each stone's middle
  std::string where;
};

struct Seen {
  int32_t frames = 0;
  int32_t ready = -1;
  bool closed = false;
  scnINSTANCE* stones[2] = {};
  const float drawDistance = STONE_DRAW_DIST;
  r3dV held[2] = {};
  Probe distance, light;
  r3dV rest[2] = {};                   // where the dropped stones lie
  float sightClear[2] = {1e9f, 1e9f};  // the nearest person to each line of sight
};
Seen g_seen;

void end() {
  if (!g_seen.closed) drovak::testing::closeGame();
  g_seen.closed = true;
}

// The two stones of the blue texture: the ball and the rock.
bool findStones() {
  scnSCENE* scene = gmGetScene();
  int32_t found = 0;
  for (scnINSTANCE* o = scene ? scene->firstLive : nullptr; o; o = o->next) {
    if (o->classId != WORLD_CLASS_STONE) continue;
    if (std::strcmp(o->name, kDemoStones[0].name) == 0) g_seen.stones[0] = o, ++found;
    if (std::strcmp(o->name, kDemoStones[1].name) == 0) g_seen.stones[1] = o, ++found;
  }
  return found == 2;
}

// Upright at a point, still, asleep (or awake to fall).
void put(scnINSTANCE* o, const r3dV& at, bool awake) {
  float state[STONE_STATE_SIZE] = {at.x, at.y, at.z, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  stoneSetState(o, state);
  if (awake) stoneWake(o);
  else stoneSleep(o);
}

void look(Probe* p) {
  gmFRAME frame;
  const gmCAMERA* camera = gmCameraGet(0);
  if (!camera || !gmdReadFrame(&frame)) return;
  for (int32_t i = 0; i < 2; ++i) {
    r3dV view{}, centre = row(g_seen.stones[i]->placement, 3);
    r2dV screen{};
    if (!rendProjectPoint(&camera->camera, &centre, &view, &screen)) {
      p->where += "stone " + std::to_string(i) + " projects off the frame; ";
      continue;
    }
    const auto x = std::clamp(static_cast<int32_t>(screen.x), 0, frame.width - 1);
    const auto y = std::clamp(static_cast<int32_t>(screen.y), 0, frame.height - 1);
    p->pixel[i] = frame.at(x, y);
    p->where += std::to_string(x) + "," + std::to_string(y) + " ";
  }
  p->taken = true;
}

// Horizontal distance of p from the segment a..b.
float fromSegmentXZ(const r3dV& p, const r3dV& a, const r3dV& b) {
  const float dx = b.x - a.x, dz = b.z - a.z, len2 = dx * dx + dz * dz;
  const float t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / len2, 0.0f, 1.0f) : 0.0f;
  return std::hypot(p.x - (a.x + t * dx), p.z - (a.z + t * dz));
}

// The nearest person to each line of sight, camera to stone.
void measureSight(const r3dV& eye) {
  for (scnINSTANCE* o = gmGetScene()->firstLive; o; o = o->next) {
    if (!inhRecord(o, WORLD_CLASS_PEOPLE)) continue;
    for (int32_t i = 0; i < 2; ++i)
      g_seen.sightClear[i] = std::min(
          g_seen.sightClear[i], fromSegmentXZ(row(o->placement, 3), eye, row(g_seen.stones[i]->placement, 3)));
  }
}

void frame(inp8Script&) {
  Seen& s = g_seen;
  if (++s.frames > kGiveUp) end();
  if (s.closed || drovak::testing::gameBusy()) return;
  gmCAMERA* camera = gmCameraGet(0);
  scnINSTANCE* car = gmGetPlayerInst(0);
  if (!camera || !car) return;
  if (s.ready < 0) {
    if (!findStones()) return end();
    s.ready = s.frames;
    drovak::testing::hideRaceOverlays();
    // The beach's wall stands 25 m ahead of the camera: the normal quality's
    // distance (the high one's is half again as far).
    vekCfgSetInt(VEKCFG_APP, "Video", "RenderQual", 1);
  }
  const int32_t t = s.frames - s.ready;
  if (t == kSettle) {
    // Ahead of the camera on the ground, a metre to either side.
    const r3dV eye = row(camera->camera.matrix, 3);
    r3dV ahead = row(camera->camera.matrix, 2);
    ahead.y = 0;
    normalize(ahead);
    const r3dV right = V(-ahead.z, 0, ahead.x);
    const float d[2] = {s.drawDistance - kMargin, s.drawDistance + kMargin};
    for (int32_t i = 0; i < 2; ++i) {
      const float along = std::sqrt(d[i] * d[i] - 1.0f);
      s.held[i] = add(add(eye, mul(ahead, along)), mul(right, i == 0 ? -1.0f : 1.0f));
      s.held[i].y = 0.3f;
    }
  }
  if (t >= kSettle && t < kSettle + kShown)
    for (int32_t i = 0; i < 2; ++i) put(s.stones[i], s.held[i], false);
  if (t == kSettle + kShown) {
    look(&s.distance);
    put(s.stones[0], {kDarkX, 0.4f, kDropZ}, true);
    put(s.stones[1], {kLitX, 0.4f, kDropZ}, true);
  }
  if (t == kSettle + kShown + kLanding) {
    look(&s.light);
    measureSight(row(camera->camera.matrix, 3));
    for (int32_t i = 0; i < 2; ++i) s.rest[i] = row(s.stones[i]->placement, 3);
    end();
  }
}

int channel(uint32_t c, int i) { return int(c >> (16 - 8 * i) & 0xFF); }  // 0 red, 1 green, 2 blue
// The stones' blue, not the sand's yellow or the wall's brown.
bool stoneBlue(uint32_t c) { return channel(c, 2) > channel(c, 0) + 40; }

// The ground light map's level (0..255) under a point: its blocks split the
// ground square evenly, u along +x, v along -z.
int32_t lightMapLevelAt(const r3dV& p) {
  const auto block = [](float along) {
    return std::clamp(static_cast<int32_t>(along / (2 * DEMO_GROUND_HALF) * DEMO_LIGHTMAP_BLOCKS), 0,
                      DEMO_LIGHTMAP_BLOCKS - 1);
  };
  return demoLightMapLevel(block(p.x + DEMO_GROUND_HALF), block(DEMO_GROUND_HALF - p.z));
}

TEST(StoneFrame, AStoneIsDrawnInsideItsDistanceOnlyAndDarkerInShade) {
  drovak::testing::GameRun run = drovak::testing::runGame(
      {"stoneframe", DEMO_LEVEL_DB, kStepMs, 5, drovak::testing::GameRenderer::kGl, ""}, frame);
  ASSERT_EQ(run.rc, 0) << run.log;
  ASSERT_GE(g_seen.ready, 0) << "no stones or no car";
  ASSERT_TRUE(g_seen.distance.taken) << g_seen.distance.where;
  EXPECT_TRUE(stoneBlue(g_seen.distance.pixel[0]))
      << std::hex << g_seen.distance.pixel[0] << " at " << g_seen.distance.where;
  EXPECT_FALSE(stoneBlue(g_seen.distance.pixel[1]))
      << std::hex << g_seen.distance.pixel[1] << " at " << g_seen.distance.where;
  ASSERT_TRUE(g_seen.light.taken) << g_seen.light.where;
  for (int32_t i = 0; i < 2; ++i) EXPECT_GT(g_seen.sightClear[i], kSightClear) << "a person before stone " << i;
  // Both fell the 0.4 m to the sand and lie on it (their lowest sphere's
  // radius above it at most), drawn.
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_LT(g_seen.rest[i].y, 0.3f) << i;
    EXPECT_GT(g_seen.rest[i].y, 0.0f) << i;
    EXPECT_TRUE(stoneBlue(g_seen.light.pixel[i]))
        << std::hex << g_seen.light.pixel[i] << " at " << g_seen.light.where;
  }
  // The first lies in the dark patch, the second on sand of level 180. The
  // curve makes them 0.43 and 0.78 of full light; each fades to within 0.1
  // of it: the dark one's blue is about 0.6 of the other's, and the other's
  // is below the texture's own.
  EXPECT_EQ(lightMapLevelAt(g_seen.rest[0]), DEMO_LIGHTMAP_DARK);
  EXPECT_EQ(lightMapLevelAt(g_seen.rest[1]), 180);
  const int32_t dark = channel(g_seen.light.pixel[0], 2), lit = channel(g_seen.light.pixel[1], 2);
  EXPECT_LT(dark, lit * 3 / 4) << std::hex << g_seen.light.pixel[0] << " " << g_seen.light.pixel[1];
  EXPECT_LT(lit, channel(DEMO_COLOUR_STONE, 2) - 10) << std::hex << g_seen.light.pixel[1];
}

}  // namespace
