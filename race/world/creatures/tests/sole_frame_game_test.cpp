// The walker's sole prints on the game's own frames: the program in-process
// and headless on the OpenGL device (Mesa's llvmpipe), -dev -map of the
// beach with a fixed step. The prints are switched on (Video/VIDEO_PeopSole
// 1, off in the game's defaults) and the walker's set made as its set-up
// makes it with the switch on; the camera leaves the car for a holder of the
// test's own that keeps it 3 m above the walk along the wall, looking down.
// Three seconds on, every print the walker left on the open sand (x -2..0,
// the light map's level 180; its dark block starts at x 0) is darker than
// the sand 0.6 m beside it, toward the camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "cars/car.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/flare/flare.h"
#include "engine/rend/rend.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "game/gm.h"
#include "math/geometry/r3dgeo.h"
#include "platform/input8/input8.h"
#include "race/world/creatures/creatures_local.h"
#include "testing/gamerig.h"
#include "tools/mkdata/demodata.h"

namespace {

constexpr int32_t kStepMs = 20;
constexpr int32_t kWatch = 150;  // frames after the set-up: 3 s
constexpr int32_t kGiveUp = 30 * 1000 / kStepMs;
constexpr float kBeside = 0.6f;  // m toward the camera from a print: sand
constexpr uint32_t kCameraClass = 'SOLC';
constexpr float kSandOpen = 0.0f;  // x: the light map's dark block begins here

struct Print {
  uint32_t print = 0, sand = 0;
  int32_t x = 0, y = 0;
};

struct Seen {
  int32_t frames = 0, since = -1;
  bool closed = false, soles = false;
  int32_t prints = 0;  // made in all
  Print open[16];
  int32_t openCount = 0;
};
Seen g_seen;

r3dV unit(const r3dV& v) {
  const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / l, v.y / l, v.z / l};
}
r3dV cross(const r3dV& a, const r3dV& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// 3 m above the open sand of the walk, looking down on it.
int32_t placeCamera(uint32_t message, gmpADDRESS*, vekPtrInt param, vekPtrInt, gmpADDRESS*) {
  if (message == GMP_CREATE || message == GMP_DESTROY || message == GMP_SET_FOCUS || message == GMP_KILL_FOCUS)
    return 1;
  if (message != GMP_CAMERA_PLACE) return 0;
  gmCAMERA* camera = GMP_CAMERA_PLACE.read(param);
  if (!camera) return 0;
  const r3dV eye{-1.0f, 3.0f, DEMO_WALK_Z + 2.5f};
  const r3dV forward = unit({0.0f, -3.0f, -2.5f});
  const r3dV side = unit(cross(forward, {0.0f, 1.0f, 0.0f}));
  const r3dV up = unit(cross(side, forward));
  r3dCameraSetFrame(&camera->camera, &eye, &up, &side, &forward);
  return 1;
}

void finish() {
  if (!g_seen.closed) drovak::testing::closeGame();
  g_seen.closed = true;
}

scnINSTANCE* walker() {
  scnSCENE* scene = gmGetScene();
  for (scnINSTANCE* o = scene ? scene->firstLive : nullptr; o; o = o->next) {
    const auto* p = static_cast<const peopRECORD*>(inhRecord(o, WORLD_CLASS_PEOPLE));
    if (p && p->hasPath) return o;
  }
  return nullptr;
}

bool pixel(const gmFRAME& frame, const r3dCamera& c, const r3dV& at, uint32_t* out, int32_t* x, int32_t* y) {
  r3dV view{};
  r2dV screen{};
  if (!rendProjectPoint(&c, &at, &view, &screen)) return false;
  if (!(screen.x >= 0 && screen.y >= 0 && screen.x < frame.width && screen.y < frame.height)) return false;
  *x = static_cast<int32_t>(screen.x), *y = static_cast<int32_t>(screen.y);
  *out = frame.at(*x, *y);
  return true;
}

void look() {
  Seen& s = g_seen;
  gmFRAME frame;
  const gmCAMERA* camera = gmCameraGet(0);
  if (!camera || !gmdReadFrame(&frame)) return;
  for (int32_t i = 0; i < FLARE_MAX_SHINES && s.openCount < 16; ++i) {
    const flareSHINE* f = flareGetShine(i);
    if (!f->used || (f->callback != _peopleSoleLeft && f->callback != _peopleSoleRight)) continue;
    ++s.prints;
    r3dV c{0, 0, 0};
    for (const rendWVERTEX& v : f->quad) c = {c.x + v.x / 4, c.y + v.y / 4, c.z + v.z / 4};
    if (c.x >= kSandOpen - 0.2f || c.x < DEMO_WALK_X0) continue;
    Print p;
    int32_t sx = 0, sy = 0;
    if (!pixel(frame, camera->camera, c, &p.print, &p.x, &p.y) ||
        !pixel(frame, camera->camera, {c.x, c.y, c.z + kBeside}, &p.sand, &sx, &sy))
      continue;
    s.open[s.openCount++] = p;
  }
}

void frame(inp8Script&) {
  Seen& s = g_seen;
  if (++s.frames > kGiveUp) finish();
  scnINSTANCE* player = drovak::testing::gameBusy() ? nullptr : gmGetPlayerInst(0);
  carCAR_DATA* car = carOf(player);
  if (s.closed || !car || !car->ready || !gmCameraGet(0)) return;
  if (s.since < 0) {
    scnINSTANCE* w = walker();
    auto* p = static_cast<peopRECORD*>(inhRecord(w, WORLD_CLASS_PEOPLE));
    if (!p) return finish();
    drovak::testing::hideRaceOverlays();
    vekCfgSetInt(VEKCFG_APP, PEOP_SOLE_VIDEO_SECTION, PEOP_SOLE_VIDEO_KEY, 1);
    if (!p->soles) peopleInitSoles(w, &p->soles);
    s.soles = p->soles != nullptr;
    // The camera leaves the car for an address of the test's own, which
    // places it above the walk.
    gmpRegisterClass(kCameraClass, "SoleCamera", placeCamera, 1);
    gmpADDRESS* holder = gmpCreateAddress(kCameraClass, gmpGetFreeNmb(kCameraClass), 0, nullptr, 0, -1);
    if (!holder || !gmCameraSetTarget(gmCameraGet(0), holder, 0)) return finish();
    s.since = 0;
  }
  if (++s.since == kWatch) {
    look();
    finish();
  }
}

int brightness(uint32_t c) { return int(c >> 16 & 0xFF) + int(c >> 8 & 0xFF) + int(c & 0xFF); }

TEST(SoleFrame, TheWalkersPrintsAreDarkOnTheSand) {
  drovak::testing::GameRun run = drovak::testing::runGame(
      {"soleframe", DEMO_LEVEL_DB, kStepMs, 5, drovak::testing::GameRenderer::kGl, ""}, frame);
  ASSERT_EQ(run.rc, 0) << run.log;
  const Seen& s = g_seen;
  ASSERT_GE(s.since, kWatch) << "no walker or no car";
  ASSERT_TRUE(s.soles);
  // A print every 0.4 s of walking (peop_sole's TimeDelay): some in 3 s.
  EXPECT_GE(s.prints, 3);
  ASSERT_GE(s.openCount, 2) << "prints on the open sand in view: " << s.openCount << " of " << s.prints;
  for (int32_t i = 0; i < s.openCount; ++i) {
    const Print& p = s.open[i];
    EXPECT_LT(brightness(p.print), brightness(p.sand) * 7 / 10)
        << std::hex << p.print << " beside " << p.sand << std::dec << " at " << p.x << "," << p.y;
  }
}

}  // namespace
