// The beach's animated objects and glint in the game, on its own frames: the
// program in-process and headless on the OpenGL device (Mesa's llvmpipe),
// -dev -map of the beach with a fixed step, the HUD's overlays off. While
// the car waits for the start, the radar's dish has turned by the race
// clock about its centre and the submarine has bobbed by its tuning; the
// glint above the middle of the beach is a white square of the size its
// distance gives; the tyre trace's second strip is dark in its middle and
// fades to the sand at its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/obj/obj.h"
#include "engine/rend/rend.h"
#include "engine/scn/scn.h"
#include "game/gm.h"
#include "math/r3d.h"
#include "platform/input8/input8.h"
#include "race/race.h"
#include "race/race_net.h"
#include "race/world/scenery/scenery_local.h"
#include "race/world/scenery/scenery_testface.h"
#include "testing/gamerig.h"
#include "tools/mkdata/demodata.h"

namespace {

constexpr int32_t kStepMs = 20;
constexpr int32_t kSettle = 40;  // frames on the marker: the chase camera in place, the glint shown
constexpr int32_t kGiveUp = 600;

struct Pixel {
  bool taken = false;
  uint32_t colour = 0;
  int32_t x = 0, y = 0;
};

struct Seen {
  int32_t frames = 0, ready = -1;
  bool closed = false;
  int32_t radars = 0, submarines = 0, shines = 0;
  std::string dishName;
  float clock = 0, angle = 0;
  float dishCos = 2;     // cos of the turn of the dish's first corner about the pivot
  float dishRadius = 0;  // its distance from the pivot's vertical
  float subLift = 0;
  // The glint: its middle and a point beyond its square; the square's half side.
  Pixel glint, beside;
  float half = 0;
  float distance = 0;
  // The trace's second strip: middle and end, and the sand beside each.
  Pixel middle, middleSand, end, endSand;
};
Seen g_seen;

void finish() {
  if (!g_seen.closed) drovak::testing::closeGame();
  g_seen.closed = true;
}

bool probe(const gmFRAME& frame, const r3dCamera& camera, const r3dV& at, float dx, Pixel* p) {
  r3dV view{};
  r2dV screen{};
  if (!rendProjectPoint(&camera, &at, &view, &screen)) return false;
  p->x = std::clamp(static_cast<int32_t>(screen.x + dx), 0, frame.width - 1);
  p->y = std::clamp(static_cast<int32_t>(screen.y), 0, frame.height - 1);
  p->colour = frame.at(p->x, p->y);
  p->taken = true;
  return true;
}

void look() {
  Seen& s = g_seen;
  gmFRAME frame;
  const gmCAMERA* camera = gmCameraGet(0);
  if (!camera || !gmdReadFrame(&frame)) return;
  const r3dCamera& c = camera->camera;
  const r3dV glint{DEMO_SHINE_AT[0], DEMO_SHINE_AT[1], DEMO_SHINE_AT[2]};
  const r3dV eye{c.matrix.m[12], c.matrix.m[13], c.matrix.m[14]};
  s.distance = std::sqrt((glint.x - eye.x) * (glint.x - eye.x) + (glint.y - eye.y) * (glint.y - eye.y) +
                         (glint.z - eye.z) * (glint.z - eye.z));
  // Under 50 away the glint is 0.3 of its radius, in 640 x 480 pixels.
  s.half = std::trunc(0.3f * DEMO_SHINE_RADIUS) * c.viewportW / 640.0f;
  probe(frame, c, glint, 0, &s.glint);
  probe(frame, c, glint, 2.0f * s.half, &s.beside);
  const float x = DEMO_ANIM_TRACE_X + 1.4f + DEMO_ANIM_TRACE_WIDTH / 2, sand = x + 0.6f;
  const float zMiddle = (DEMO_ANIM_TRACE_Z0 + DEMO_ANIM_TRACE_Z1) / 2, zEnd = DEMO_ANIM_TRACE_Z1 - 0.05f;
  probe(frame, c, {x, DEMO_ANIM_TRACE_Y, zMiddle}, 0, &s.middle);
  probe(frame, c, {sand, DEMO_ANIM_TRACE_Y, zMiddle}, 0, &s.middleSand);
  probe(frame, c, {x, DEMO_ANIM_TRACE_Y, zEnd}, 0, &s.end);
  probe(frame, c, {sand, DEMO_ANIM_TRACE_Y, zEnd}, 0, &s.endSand);
}

void motion() {
  Seen& s = g_seen;
  s.radars = _animRadarCount();
  s.submarines = _animSubmarineCount();
  // 'GSYS' moves the objects before it advances the race clock: they show
  // the clock of one step earlier.
  s.clock = netAnimClockGet() - kStepMs / 1000.0f;
  s.angle = _animRadarAngle();
  if (const animRADAR_PART* r = _animRadar(0)) {
    s.dishName = r->part->name;
    // The dish's first corner lies 0.8 along -x from the pivot at rest.
    const r3dV corner{DEMO_ANIM_RADAR_X - 0.8f, DEMO_ANIM_RADAR_TOP, DEMO_ANIM_RADAR_Z};
    r3dV w;
    r3dMTransformPoint(&corner, &w, &r->part->world);
    const float dx = w.x - r->pivot.x, dz = w.z - r->pivot.z;
    s.dishRadius = std::hypot(dx, dz);
    s.dishCos = (dx * -0.8f) / (0.8f * 0.8f);
    (void)dz;
  }
  if (const animSUBMARINE* sub = _animSubmarine(0)) s.subLift = sub->object->world.m[13];
  scnSCENE* scene = gmGetScene();
  for (scnINSTANCE* o = scene ? scene->firstLive : nullptr; o; o = o->next)
    s.shines += o->classId == SHINE_CLASS_ID ? 1 : 0;
}

void frame(inp8Script&) {
  Seen& s = g_seen;
  if (++s.frames > kGiveUp) finish();
  if (s.closed || drovak::testing::gameBusy()) return;
  if (!gmCameraGet(0) || !gmGetPlayerInst(0)) return;
  if (s.ready < 0) {
    s.ready = s.frames;
    drovak::testing::hideRaceOverlays();
  }
  if (s.frames - s.ready == kSettle) {
    motion();
    look();
    finish();
  }
}

int channel(uint32_t c, int i) { return int(c >> (16 - 8 * i) & 0xFF); }  // 0 red, 1 green, 2 blue
int brightness(uint32_t c) { return channel(c, 0) + channel(c, 1) + channel(c, 2); }
bool white(uint32_t c) { return channel(c, 0) > 240 && channel(c, 1) > 240 && channel(c, 2) > 240; }

TEST(AnimFrame, TheRadarTurnsTheSubmarineBobsTheGlintShinesAndTheTraceFades) {
  drovak::testing::GameRun run = drovak::testing::runGame(
      {"animframe", DEMO_LEVEL_DB, kStepMs, 5, drovak::testing::GameRenderer::kGl, ""}, frame);
  ASSERT_EQ(run.rc, 0) << run.log;
  const Seen& s = g_seen;
  ASSERT_GE(s.ready, 0) << "no car or no camera";
  EXPECT_NE(run.log.find("find radar: " DEMO_ANIM_RADAR), std::string::npos);
  EXPECT_NE(run.log.find("find Submarine: " DEMO_ANIM_SUBMARINE), std::string::npos);

  // One dish, turned 60 degrees a second of race clock about the centre.
  ASSERT_EQ(s.radars, 1);
  EXPECT_EQ(s.dishName, DEMO_ANIM_RADAR_DISH);
  EXPECT_GT(s.clock, 0.0f);
  EXPECT_NEAR(s.angle, s.clock * 60.0f, 1e-3f);
  EXPECT_NEAR(s.dishRadius, 0.8f, 1e-3f);
  EXPECT_NEAR(s.dishCos, std::cos(s.angle * static_cast<float>(M_PI) / 180.0f), 1e-3f);
  // The submarine: Y0 0.3 lower, 0.2 up and down, a radian a second.
  ASSERT_EQ(s.submarines, 1);
  EXPECT_NEAR(s.subLift, -DEMO_SUBMARINE[0].value * 0.01f + DEMO_SUBMARINE[1].value * 0.01f * std::cos(s.clock),
              1e-3f);

  // The glint: white at its middle, not beyond its square's side.
  EXPECT_EQ(s.shines, 1);
  EXPECT_LT(s.distance, 50.0f);
  ASSERT_TRUE(s.glint.taken && s.beside.taken);
  EXPECT_TRUE(white(s.glint.colour)) << std::hex << s.glint.colour << std::dec << " at " << s.glint.x << ","
                                     << s.glint.y;
  EXPECT_FALSE(white(s.beside.colour)) << std::hex << s.beside.colour << std::dec << " at " << s.beside.x << ","
                                       << s.beside.y;

  // The trace: the grey at alpha 0xB2 darkens the sand in its middle; at its
  // end, 0.05 from the clear vertices, the sand shows through.
  ASSERT_TRUE(s.middle.taken && s.middleSand.taken && s.end.taken && s.endSand.taken);
  EXPECT_LT(brightness(s.middle.colour), brightness(s.middleSand.colour) * 6 / 10)
      << std::hex << s.middle.colour << " " << s.middleSand.colour;
  EXPECT_GT(brightness(s.end.colour), brightness(s.endSand.colour) * 9 / 10)
      << std::hex << s.end.colour << " " << s.endSand.colour;
}

}  // namespace
