// A bullet hole on the game's own frames: the program in-process and
// headless on the OpenGL device (Mesa's llvmpipe), -dev -map of the beach
// with a fixed step, the HUD's overlays off. During the countdown the
// camera leaves the car for a holder of the test's own that keeps it 2 m
// above the open sand ahead of the start, looking steeply down (the chase
// camera, a hand above the ground, sees a hole on the ground edge-on). A
// hit there, applied as the burst manager applies its own or a received
// one, leaves its hole: the sand's pixel at the hit turns the hole's dark,
// the sand two holes' widths beside it stays as it was.
#include <gtest/gtest.h>

#include <string>

#include "core/messages/gmp.h"
#include "engine/rend/rend.h"
#include "game/gm.h"
#include "math/r3dvalue.h"
#include "platform/input8/input8.h"
#include "race/world/hazards/hazards_local.h"
#include "race/world/hazards/hazards_testface.h"
#include "testing/gamerig.h"
#include "tools/mkdata/demodata.h"

namespace {

using namespace r3dval;

constexpr int32_t kStepMs = 20;
constexpr int32_t kSettle = 10;  // frames with the test's camera before the hit
// Frames after the hit: its dust (0.15 s of puffs living 0.8 s) and sparks
// are gone, the hole (8 s, fading over its last 4) is at full alpha; the
// race (and the cars) start 4 s after the map.
constexpr int32_t kShown = 75;
constexpr int32_t kGiveUp = 600;
constexpr uint32_t kCameraClass = 'BRMC';
// The hit: open sand 5 m ahead of the start, inside the loop's first leg
// (x -3.5) and clear of the light map's shade; the camera 2 m above it and
// 1.5 m back, toward the start.
const r3dV kHit = {-2.0f, 0.0f, DEMO_BEACH_START_Z - 5.0f};
const r3dV kEye = {kHit.x, 2.0f, kHit.z + 1.5f};
// Beside the hole: twice its width away, along x.
constexpr float kBeside = 0.2f;

struct Probe {
  bool taken = false;
  uint32_t pixel = 0;
  std::string where;
};

struct Seen {
  int32_t frames = 0;
  int32_t since = -1;
  bool closed = false, effects = false;
  Probe before, besideBefore, hole, beside;
};
Seen g_seen;

void end() {
  if (!g_seen.closed) drovak::testing::closeGame();
  g_seen.closed = true;
}

// Above the hit, looking down on it.
int32_t placeCamera(uint32_t message, gmpADDRESS*, vekPtrInt param, vekPtrInt, gmpADDRESS*) {
  return drovak::testing::lookAtCameraAnswer(message, param, kEye, kHit);
}

void look(const r3dV& at, Probe* p) {
  gmFRAME frame;
  const gmCAMERA* camera = gmCameraGet(0);
  if (!camera || !gmdReadFrame(&frame)) return;
  r3dV view{};
  r2dV screen{};
  if (!rendProjectPoint(&camera->camera, &at, &view, &screen) || screen.x < 0 || screen.y < 0 ||
      screen.x >= frame.width || screen.y >= frame.height) {
    p->where = "off the frame";
    return;
  }
  const auto x = static_cast<int32_t>(screen.x), y = static_cast<int32_t>(screen.y);
  p->pixel = frame.at(x, y);
  p->where = std::to_string(x) + "," + std::to_string(y);
  p->taken = true;
}

bmngDATA* burstData() {
  gmpADDRESS* a = gmpFindAddress(GM_ADR_BURST, 0);
  return a ? reinterpret_cast<bmngDATA*>(a->userData) : nullptr;
}

void frame(inp8Script&) {
  Seen& s = g_seen;
  if (++s.frames > kGiveUp) end();
  if (s.closed || drovak::testing::gameBusy() || !gmCameraGet(0) || !gmGetPlayerInst(0)) return;
  if (s.since < 0) {
    drovak::testing::hideRaceOverlays();
    gmpRegisterClass(kCameraClass, "BurstCamera", placeCamera, 1);
    gmpADDRESS* holder = gmpCreateAddress(kCameraClass, gmpGetFreeNmb(kCameraClass), 0, nullptr, 0, -1);
    if (!holder || !gmCameraSetTarget(gmCameraGet(0), holder, 0)) return end();
    s.since = 0;
  }
  const r3dV beside = add(kHit, V(kBeside, 0, 0));
  if (++s.since == kSettle) {
    look(kHit, &s.before);
    look(beside, &s.besideBefore);
    s.effects = _bmngHasEffects() != 0;
    bmngDATA* d = burstData();
    if (!d || !s.effects) return end();
    bmngNET_BURST rec{};
    rec.point = kHit;
    rec.normal = V(0, 1, 0);
    _bmngApplyNetMsg(d, &rec);
  }
  if (s.since == kSettle + kShown) {
    look(kHit, &s.hole);
    look(beside, &s.beside);
    end();
  }
}

int brightness(uint32_t c) { return int(c >> 16 & 0xFF) + int(c >> 8 & 0xFF) + int(c & 0xFF); }
float channel(uint32_t c, int i) { return static_cast<float>(c >> (16 - 8 * i) & 0xFF); }  // red, green, blue
constexpr float kHoleAlpha = static_cast<float>(DEMO_BULLET_HOLE_COLOUR >> 24);
constexpr float kHoleLevel = static_cast<float>(DEMO_BULLET_HOLE_COLOUR & 0xFF);

TEST(BurstFrame, ABulletHoleDarkensTheSandWhereItHit) {
  drovak::testing::GameRun run = drovak::testing::runGame(
      {"burstframe", DEMO_LEVEL_DB, kStepMs, 5, drovak::testing::GameRenderer::kGl, ""}, frame);
  ASSERT_EQ(run.rc, 0) << run.log;
  const Seen& s = g_seen;
  ASSERT_GE(s.since, 0) << "no car";
  // The beach's guard enables the bursts, the video switch their effects.
  ASSERT_TRUE(s.effects);
  ASSERT_TRUE(s.before.taken && s.besideBefore.taken && s.hole.taken && s.beside.taken)
      << s.before.where << " " << s.hole.where;
  // The hole's flat picture blends over the sand by its alpha (0xE0: the
  // sand keeps 31/255 of each channel, the rest is the hole's 0x10).
  for (int i = 0; i < 3; ++i) {
    const float want = (kHoleAlpha * kHoleLevel + (255.0f - kHoleAlpha) * channel(s.before.pixel, i)) / 255.0f;
    EXPECT_NEAR(channel(s.hole.pixel, i), want, 8.0f)
        << i << ": " << std::hex << s.before.pixel << " -> " << s.hole.pixel << std::dec << " at " << s.hole.where;
  }
  EXPECT_NEAR(brightness(s.beside.pixel), brightness(s.besideBefore.pixel), 12)
      << std::hex << s.besideBefore.pixel << " -> " << s.beside.pixel << std::dec << " at " << s.beside.where;
}

}  // namespace
