// The beach's jeep on the game's own frames: the program in-process and
// headless on the OpenGL device (Mesa's llvmpipe), -dev -map of the beach
// with a fixed step, the HUD's overlays off. During the countdown the jeep
// is sent along a route of one point 3 m ahead of the chase camera, facing
// it: outside the headlight zone its lights show the dark half of their
// texture; switched on, the lit half (the texture's halves along u).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/obj/obj.h"
#include "engine/rend/rend.h"
#include "engine/scn/scn.h"
#include "game/gm.h"
#include "math/r3dvalue.h"
#include "platform/input8/input8.h"
#include "race/race.h"
#include "race/race_net.h"
#include "race/world/hazards/hazards_local.h"
#include "testing/gamerig.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_roadcar.h"

namespace {

using namespace r3dval;

constexpr int32_t kStepMs = 20;
constexpr int32_t kSettle = 25;  // frames: the chase camera in place
constexpr int32_t kShown = 3;    // frames the jeep stands before a look
constexpr int32_t kGiveUp = 600;
constexpr float kAhead = 3.0f;

// A route that stands: three keys at one point.
prfKEY g_keys[3] = {{0.0f, 0}, {1000.0f, 0}, {1000.0f, 0}};
float g_values[RDCR_CHANNELS] = {};
ProfileTrack g_route{};

struct Probe {
  bool taken = false;
  uint32_t pixel = 0;
  std::string where;
};

struct Seen {
  int32_t frames = 0, ready = -1;
  bool closed = false;
  scnINSTANCE* jeep = nullptr;
  Probe off, on;
  int32_t lightsOff = -1, lightsOn = -1;
};
Seen g_seen;

void end() {
  if (!g_seen.closed) drovak::testing::closeGame();
  g_seen.closed = true;
}

scnINSTANCE* findJeep() {
  scnSCENE* scene = gmGetScene();
  for (scnINSTANCE* o = scene ? scene->firstLive : nullptr; o; o = o->next)
    if (std::strcmp(o->name, DEMO_ROADCAR_HAMMER) == 0 && _rdcOf(o)) return o;
  return nullptr;
}

// The middle of the jeep's first headlight on the frame.
void look(Probe* p) {
  gmFRAME frame;
  const gmCAMERA* camera = gmCameraGet(0);
  const rdcRECORD* r = _rdcOf(g_seen.jeep);
  if (!camera || !r || !r->lights[0] || !gmdReadFrame(&frame)) return;
  BBOX box{};
  objCalcBoxInMatrix(r->lights[0], &box, &r3dMIdentity);
  r3dV centre = V((box.minx + box.maxx) * 0.5f, (box.miny + box.maxy) * 0.5f, (box.minz + box.maxz) * 0.5f),
       view{};
  r2dV screen{};
  if (!rendProjectPoint(&camera->camera, &centre, &view, &screen)) {
    p->where = "the headlight projects off the frame";
    return;
  }
  const auto x = std::clamp(static_cast<int32_t>(screen.x), 0, frame.width - 1);
  const auto y = std::clamp(static_cast<int32_t>(screen.y), 0, frame.height - 1);
  p->pixel = frame.at(x, y);
  p->where = std::to_string(x) + "," + std::to_string(y);
  p->taken = true;
}

void frame(inp8Script&) {
  Seen& s = g_seen;
  if (++s.frames > kGiveUp) end();
  if (s.closed || drovak::testing::gameBusy()) return;
  gmCAMERA* camera = gmCameraGet(0);
  if (!camera || !gmGetPlayerInst(0)) return;
  if (s.ready < 0) {
    if (!(s.jeep = findJeep())) return end();
    s.ready = s.frames;
    drovak::testing::hideRaceOverlays();
  }
  const int32_t t = s.frames - s.ready;
  rdcRECORD* r = _rdcOf(s.jeep);
  if (!r) return end();
  if (t == kSettle) {
    const r3dV eye = row(camera->camera.matrix, 3);
    r3dV ahead = row(camera->camera.matrix, 2);
    ahead.y = 0;
    normalize(ahead);
    const float v[RDCR_CHANNELS] = {
        eye.x + kAhead * ahead.x, DEMO_ROADCAR_Y, eye.z + kAhead * ahead.z, -ahead.x, 0.0f, -ahead.z, 0.0f, 0.0f};
    std::memcpy(g_values, v, sizeof v);
    g_route.channels = RDCR_CHANNELS;
    g_route.keyCount = 3;
    g_route.keys = g_keys;
    g_route.valueCount = RDCR_CHANNELS;
    g_route.values = g_values;
    g_route.endTime = 1000.0f;
    const roadcarSTART start{&g_route, netAnimClockGet(), 1.0f, 0.0f};
    _rdcStart(r, &start);
  }
  if (t == kSettle + kShown) {
    s.lightsOff = r->lightsOn;
    look(&s.off);
    _rdcSetLights(r, 1);  // standing still, it keeps them as set
  }
  if (t == kSettle + 2 * kShown) {
    s.lightsOn = r->lightsOn;
    look(&s.on);
    r->finished = 1;
    end();
  }
}

int channel(uint32_t c, int i) { return int(c >> (16 - 8 * i) & 0xFF); }  // 0 red, 1 green, 2 blue

TEST(RoadcarFrame, TheHeadlightsShowTheLitHalfOfTheirTextureOnlyWhenOn) {
  drovak::testing::GameRun run = drovak::testing::runGame(
      {"roadcarframe", DEMO_LEVEL_DB, kStepMs, 5, drovak::testing::GameRenderer::kGl, ""}, frame);
  ASSERT_EQ(run.rc, 0) << run.log;
  ASSERT_GE(g_seen.ready, 0) << "no jeep or no car";
  ASSERT_TRUE(g_seen.off.taken) << g_seen.off.where;
  ASSERT_TRUE(g_seen.on.taken) << g_seen.on.where;
  EXPECT_EQ(g_seen.lightsOff, 0);  // 3 m ahead of the start: outside the seaside zone
  EXPECT_EQ(g_seen.lightsOn, 1);
  // The dark half is 0x20 grey; the lit half 0xF0A0 yellow-white, both
  // shaded alike by the light map: the lit one far redder than the dark.
  const int32_t dark = channel(g_seen.off.pixel, 0), lit = channel(g_seen.on.pixel, 0);
  EXPECT_LT(dark, 0x40) << std::hex << g_seen.off.pixel << " at " << g_seen.off.where;
  EXPECT_GT(lit, dark + 0x60) << std::hex << g_seen.on.pixel << " at " << g_seen.on.where;
  EXPECT_GT(channel(g_seen.on.pixel, 0), channel(g_seen.on.pixel, 2)) << std::hex << g_seen.on.pixel;  // yellow
}

}  // namespace
