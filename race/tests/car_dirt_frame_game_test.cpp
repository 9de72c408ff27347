// The car's dirt layer on the game's own frames: the program in-process on
// the demo data with -dev -map of the cars' flat test level, drawn headless
// on the OpenGL device. While the countdown holds the player's car on its
// marker and the chase camera behind it, the dirt pair of the clean layer
// (no alpha) and the dirtiest (opaque brown) is handed to the car draw at
// blends 0, 0.5 and 1, and the body's middle is read back after each: at 0
// it is the plain skin, at 1 the brown layer covers it, and at 0.5 it lies
// half way between. The effects manager, which hands the pair its dirt
// level chooses, is kept off the car meanwhile.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cars/car.h"
#include "cars/car_sfx.h"
#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "engine/txm/txm.h"
#include "game/gm.h"
#include "testing/gamerig.h"
#include "tools/mkdata/demodata.h"

namespace {

using drovak::testing::closeGame;

constexpr int32_t kStepMs = 20;
constexpr int32_t kGiveUp = 2000;  // frames, should the load never end
constexpr int32_t kSettle = 25;    // frames on the marker before the first look
constexpr int32_t kBetween = 3;    // frames after each change before its look
// The middle of the body's top, in the car's frame (a box 0.18 x 0.06 x
// 0.34 m from 5 cm up): seen from the chase camera above and behind.
constexpr r3dV kBody = {0.0f, 0.11f, -0.05f};
// The looks: no dirt pair yet, then blends 0, 0.5 and 1.
constexpr float kBlends[] = {-1.0f, 0.0f, 0.5f, 1.0f};
constexpr int32_t kLooks = 4;

struct Rgb {
  int r = 0, g = 0, b = 0;
};

struct Seen {
  int32_t frames = 0;
  int32_t readyAt = -1;
  int32_t changedAt = -1;
  int32_t looks = 0;
  bool closed = false;
  bool projected = true;
  bool textures = true;
  Rgb body[kLooks];
  carCAR_DATA* car = nullptr;  // whose effects record is held aside
  carSFX* sfx = nullptr;
};
Seen g_seen;

void end() {
  if (g_seen.car && carOf(gmGetPlayerInst(0)) == g_seen.car) g_seen.car->sfx = g_seen.sfx;
  g_seen.car = nullptr;
  if (!g_seen.closed) closeGame();
  g_seen.closed = true;
}

Rgb probe(const scnINSTANCE* object) {
  uint32_t width = 0, height = 0, w = 0;
  const std::vector<uint32_t> frame = drovak::testing::grabFrame(&width, &height);
  r3dV world;
  r3dMTransformPoint(&kBody, &world, &object->placement);
  if (frame.empty() || !drovak::testing::probeFrame(frame, width, height, world, &w)) {
    g_seen.projected = false;
    return {};
  }
  return {int(w >> 16 & 0xFF), int(w >> 8 & 0xFF), int(w & 0xFF)};
}

// The dirt choice's part: the clean layer and the dirtiest, blended by `blend`.
void handDirt(carCAR_DATA* car, float blend) {
  txmTEXTURE* clean = txmFind(CAR_DIRT_CLEAN_TEXTURE);
  txmTEXTURE* dirty = txmFind("dirt_car1_4");
  txmTEXTURE* skin = car->skinTextures[0];
  if (!clean || !dirty || !skin) {
    g_seen.textures = false;
    return;
  }
  if (!g_seen.car) {
    g_seen.car = car;
    g_seen.sfx = car->sfx;
    car->sfx = nullptr;
  }
  carRenderBlendDirt(car, skin, clean, dirty, nullptr, nullptr, nullptr, blend);
}

void frame(inp8Script&) {
  Seen& s = g_seen;
  if (++s.frames > kGiveUp) end();
  scnINSTANCE* object = drovak::testing::gameBusy() ? nullptr : gmGetPlayerInst(0);
  carCAR_DATA* car = carOf(object);
  if (!car || !car->ready || s.closed || !gmCameraGet(0)) return;
  if (s.readyAt < 0) {
    s.readyAt = s.frames;
    s.changedAt = s.frames + kSettle - kBetween;
    vekCfgSetInt(VEKCFG_APP, "Video", CAR_SFX_DIRT_SWITCH, 1);
    drovak::testing::hideRaceOverlays();
  }
  if (s.frames < s.changedAt + kBetween) return;
  s.body[s.looks] = probe(object);
  if (++s.looks == kLooks) {
    end();
    return;
  }
  handDirt(car, kBlends[s.looks]);
  s.changedAt = s.frames;
}

std::string text(const Rgb& c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

}  // namespace

TEST(CarDirtFrameGame, TheDirtLayerCoversTheSkinAsItsBlendSays) {
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {"cardirt", DEMO_TEST_DB, kStepMs, 5, drovak::testing::GameRenderer::kGl, ""}, frame);
  const Seen& s = g_seen;
  EXPECT_EQ(run.rc, 0);
  ASSERT_GE(s.readyAt, 0) << "the player's car was never ready; frames " << s.frames << "\n" << run.log;
  ASSERT_TRUE(s.textures) << "a dirt texture or the skin is missing";
  ASSERT_EQ(s.looks, kLooks) << "frames " << s.frames;
  ASSERT_TRUE(s.projected) << "the body's probe fell outside the frame";
  const Rgb &plain = s.body[0], &none = s.body[1], &half = s.body[2], &full = s.body[3];
  // The skin "car_askin11" is red (0xD02020).
  EXPECT_GT(plain.r, plain.g + 60) << text(plain);
  // Blend 0 draws the clean layer: nothing shows over the skin.
  EXPECT_NEAR(none.r, plain.r, 3) << text(none) << " against " << text(plain);
  EXPECT_NEAR(none.g, plain.g, 3) << text(none) << " against " << text(plain);
  // Blend 1 draws the opaque brown (0x806040): green now well above blue and
  // red well down from the skin's.
  EXPECT_GT(full.g, full.b + 15) << text(full);
  EXPECT_LT(full.r, plain.r - 40) << text(full) << " against " << text(plain);
  // Blend 0.5: half of each layer's alpha, so half way between.
  EXPECT_NEAR(half.r, (plain.r + full.r) / 2, 8) << text(half);
  EXPECT_NEAR(half.g, (plain.g + full.g) / 2, 8) << text(half);
  EXPECT_NEAR(half.b, (plain.b + full.b) / 2, 8) << text(half);
}
