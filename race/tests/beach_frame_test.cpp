// The first frames of the race on the beach, drawn by OpenGL on Mesa's
// llvmpipe headless: the program in-process on the demo data with -map of
// the beach, a fixed step, the frame read back once the chase camera has
// followed the player's car for a moment. Behind the car at the start it
// looks toward -z: the sky of the demo configuration above, the wall ahead
// and the sun's disc beside it, where the viewport camera projects the sun's
// marker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "cars/car.h"
#include "core/framework/vek.h"
#include "engine/flare/flare.h"
#include "engine/rend/rend.h"
#include "engine/rhw/rhw.h"
#include "engine/svc/svc.h"
#include "game/gm.h"
#include "math/geometry/r3dgeo.h"
#include "modeldb/pictures/pxa.h"
#include "race/tests/game_rig.h"
#include "tools/mkdata/demodata.h"

namespace {

constexpr int32_t kStepMs = 20;
constexpr int32_t kFollowFrames = 25;  // half a second behind the car before the frame is read  // half a second
                                       // behind the car before the frame is read
constexpr int32_t kGiveUp = 3000;      // frames, should the load never end
// The frame's 8-bit rounding and the device's expansion of narrow texture
// channels differ from the picture reader's by a step or two.
constexpr int kTolerance = 3;

int channel(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }
int distance(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int s : {0, 8, 16}) worst = std::max(worst, std::abs(channel(a, s) - channel(b, s)));
  return worst;
}

// What the frame hook saw.
struct Seen {
  int32_t frames = 0;
  int32_t ready = -1;  // the frame the player's car was first ready
  bool grabbed = false;
  bool closed = false;
  int32_t width = 0, height = 0;
  std::vector<uint32_t> image;  // 0x00RRGGBB, top row first
  r3dCamera camera{};
  r3dV carPos{0, 0, 0};
  int32_t sunShown = 0;    // the sun's disc was drawn
  int32_t sunVisible = 0;  // the sun's sight test found it
  bool discRead = false;
  float disc[3] = {};  // the disc texture's middle, R, G, B 0..1
};
Seen g_seen;

// The frame just drawn, and the camera it was drawn with.
void grab() {
  Seen& s = g_seen;
  pxaPICTURE picture{};
  if (rhwGrabScreen(0, &picture) && picture.levels[0]) {
    s.width = int32_t(picture.header.width);
    s.height = int32_t(picture.header.height);
    const auto* words = reinterpret_cast<const uint32_t*>(picture.levels[0]);
    s.image.assign(words, words + size_t(s.width) * size_t(s.height));
    for (uint32_t& p : s.image) p &= 0xFFFFFFu;
    s.grabbed = true;
  }
  vekFree(picture.levels[0]);
  if (gmCAMERA* camera = gmCameraGet(0)) s.camera = camera->camera;
  if (const flareSUN* sun = flareGetSun(0)) {
    s.sunShown = sun->discVisible;
    s.sunVisible = sun->visible;
  }
  // The disc's picture, read while the game's data readers run.
  const std::string path = std::string(gmcDataFolder()) + "/" DEMO_TEXTURE_DIR "/" DEMO_TEX_SUN ".pxa";
  if (pxaPICTURE* disc = pxaLoadPicture(path.c_str())) {
    imPIXEL middle{};
    pxaGetImPixel(disc, int32_t(disc->header.width / 2), int32_t(disc->header.height / 2), 0, &middle);
    pxaDestroyImage(disc);
    s.disc[0] = middle.r, s.disc[1] = middle.g, s.disc[2] = middle.b;
    s.discRead = true;
  }
}

void frame(inp8Script&) {
  Seen& s = g_seen;
  if (++s.frames > kGiveUp && !s.closed) {
    s.closed = true;
    drovak::testing::closeGame();
  }
  if (s.closed || drovak::testing::gameBusy()) return;
  carCAR_DATA* car = carOf(gmGetPlayerInst(0));
  if (!car || !car->ready) return;
  if (s.ready < 0) {
    s.ready = s.frames;
    s.carPos = car->body.position;
  }
  if (s.frames - s.ready < kFollowFrames) return;
  grab();
  s.closed = true;
  drovak::testing::closeGame();
}

// A world point's pixel in the grabbed frame; false when it is behind the
// camera or off the screen.
bool project(const r3dV& p, int32_t* x, int32_t* y) {
  const Seen& s = g_seen;
  r3dV v{};
  r3dCameraToView(&s.camera, &p, &v);
  if (!(v.z > s.camera.nearDist)) return false;
  r2dV q{}, screen{};
  r3dCameraProject(&s.camera, &v, &q);
  rendViewToScreen(&s.camera, &q, &screen);
  *x = int32_t(screen.x);
  *y = int32_t(screen.y);
  return *x >= 0 && *x < s.width && *y >= 0 && *y < s.height;
}

uint32_t pixel(int32_t x, int32_t y) {
  const Seen& s = g_seen;
  return s.image[size_t(y) * size_t(s.width) + size_t(x)];
}

}  // namespace

TEST(BeachFrame, TheChaseCameraAtTheStartSeesTheSkyTheWallAndTheSun) {
  const demoRACE_MAP& beach = demoRaceMap(DEMO_MAP_BEACH);
  gmSetCurTrack(beach.track);
  gmSetGameMode(GM_MODE_DIRECT);
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {"beachframe", beach.db, kStepMs, 5, drovak::testing::GameRenderer::kGl, ""}, frame);
  const Seen& s = g_seen;
  EXPECT_EQ(run.rc, 0);
  ASSERT_GE(s.ready, 0) << "the player's car was never ready\n" << run.log;
  ASSERT_TRUE(s.grabbed) << run.log;
  // The camera stands behind the car, which faces -z from its marker.
  EXPECT_NEAR(s.carPos.x, beach.startX, 0.2f);
  EXPECT_NEAR(s.carPos.z, beach.startZ, 0.2f);
  EXPECT_GT(s.camera.matrix.m[14], s.carPos.z);
  EXPECT_LT(s.camera.matrix.m[10], 0.0f);
  int32_t x = 0, y = 0;
  // The wall ahead, its rock unlit.
  ASSERT_TRUE(project(r3dV{2, DEMO_WALL_HEIGHT * 0.5f, -DEMO_WALL_Z + 0.05f}, &x, &y));
  EXPECT_LE(distance(pixel(x, y), DEMO_COLOUR_WALL), kTolerance) << std::hex << pixel(x, y);
  // The sky above it: the frame's top row is the clear colour of the demo
  // configuration but where the sun's disc and glare brighten it.
  int32_t sky = 0;
  for (int32_t i = 0; i < s.width; ++i) sky += distance(pixel(i, 0), DEMO_COLOUR_SKY) <= kTolerance;
  EXPECT_GT(sky, s.width / 2);
  // The sun's disc where the camera projects its marker, in the sight of the
  // sun's own line test: the disc's opaque middle, the glare only adds to it.
  EXPECT_EQ(s.sunShown, 1);
  EXPECT_EQ(s.sunVisible, 1);
  ASSERT_TRUE(project(r3dV{DEMO_SUN_X, DEMO_SUN_Y, DEMO_SUN_Z}, &x, &y));
  ASSERT_TRUE(s.discRead);
  const uint32_t sun = pixel(x, y);
  for (int c = 0; c < 3; ++c)
    EXPECT_GE(channel(sun, 16 - 8 * c), int(s.disc[c] * 255) - kTolerance) << std::hex << sun;
  // Left of the wall's end: the sun shows beside the wall, not behind it.
  int32_t wallX = 0, wallY = 0;
  ASSERT_TRUE(project(r3dV{-DEMO_WALL_Z, DEMO_WALL_HEIGHT, -DEMO_WALL_Z}, &wallX, &wallY));
  EXPECT_LT(x, wallX);
}
