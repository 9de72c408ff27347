// The wheel traces on the OpenGL device (headless llvmpipe) through the
// whole driver: a strip of track segments lying on grey ground facing the
// camera is multiplied into it as its alpha says: full alpha halves the
// ground under the track's grey texture, half alpha darkens it by a quarter,
// a segment in the last quarter of its life fades, and a strip farther than
// the draw reach is not drawn at all.
#include "engine/d3d8/tests/d3d8r_rig.h"

#include "cars/car_trace.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kGround = 0x80;  // the cleared frame's grey
constexpr uint32_t kTrack = 0x40;   // the track texture's grey
constexpr carTRACE_CFG kCfg = {6.0f, 0.5f, 2.0f, 0.02f};
constexpr r3dV kFacing = {0.0f, 0.0f, -1.0f};  // the ground's normal, toward the camera
constexpr r3dV kAcross = {1.0f, 0.0f, 0.0f};   // normal x travel (up the frame)

// What the multiplying blend leaves of the ground under a track of alpha a:
// twice the ground times (vertex grey + vertex alpha x texture).
int expectedGrey(float a) {
  const auto alpha = static_cast<uint32_t>(a * 255.0f) & 0xFF;
  const auto grey = static_cast<uint32_t>((1.0f - a) * 128.0f) & 0xFF;
  const float src = (float(grey) + float(alpha) * float(kTrack) / 255.0f) / 255.0f;
  return static_cast<int>(2.0f * src * float(kGround) + 0.5f);
}

class TraceImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!rig_.open(true, 0)) GTEST_SKIP() << "no OpenGL device";
    texture_ = rig_.solid(CAR_TRACE_TEXTURE_PATTERN, 0xFF000000u | kTrack * 0x010101u);
    ASSERT_NE(texture_, nullptr);
  }

  // Four segments up the middle of the frame at depth z, `spacing` apart
  // (more than "maxLen": each its own), `width` wide.
  void lay(float z, float spacing, float width, float intensity) {
    carTraceReset(&trace_, CAR_TRACE_REAR_SLOTS);
    for (int32_t i = 0; i < 4; ++i) {
      carTRACE_POINT p{};
      p.intensity = intensity;
      p.position = {0.0f, spacing * (float(i) - 1.5f), z};
      p.normal = kFacing;
      p.side = kAcross;
      p.forward = 1;
      p.texture = texture_;
      p.tireFactor = width / 0.1f;
      carTraceAddPoint(&trace_, &kCfg, &p, i == 0, 1);
    }
  }

  // The middle pixel of the frame with the strip drawn over the ground.
  int drawn() {
    rig_.begin(0xFF000000u | kGround * 0x010101u);
    float lift = 0.0f;
    carTraceDrawStrip(&trace_, &kCfg, &rig_.camera, &lift);
    rig_.end();
    return int(rig_.pixel(32, 32) & 0xFF);
  }

  d3d8rtest::Rig rig_;
  txmTEXTURE* texture_ = nullptr;
  carTRACE trace_{};
};

TEST_F(TraceImageTest, TheTrackDarkensTheGroundAsItsAlphaSays) {
  // No alpha leaves the ground as it was (128 of 255 doubled is a shade over 1).
  ASSERT_NEAR(expectedGrey(0.0f), int(kGround), 1);
  struct Case {
    float intensity;
    float age;  // seconds the strip aged before the draw
    float alpha;
  };
  const Case cases[] = {
      {1.0f, 0.0f, 1.0f},   // full: the ground halved (0x40 grey doubled is 0.5)
      {0.5f, 0.0f, 0.5f},   // half: three quarters of the ground
      {1.0f, 5.25f, 0.5f},  // 0.75 s left of 6: half way through the fade of the last 1.5 s
  };
  for (const Case& c : cases) {
    lay(5.0f, 0.6f, 0.8f, c.intensity);
    if (c.age > 0.0f) carTraceAge(&trace_, c.age);
    EXPECT_NEAR(drawn(), expectedGrey(c.alpha), 3) << "intensity " << c.intensity << " aged " << c.age;
  }
  EXPECT_NEAR(expectedGrey(1.0f), int(kGround) / 2, 1);
}

TEST_F(TraceImageTest, AStripBeyondTheDrawReachIsNotDrawn) {
  // 21 away, as wide on the frame as the near one: no quad reaches the frame.
  lay(21.0f, 2.4f, 3.4f, 1.0f);
  EXPECT_EQ(drawn(), int(kGround));
  // The same strip at 19 is drawn.
  lay(19.0f, 2.4f, 3.4f, 1.0f);
  EXPECT_NEAR(drawn(), expectedGrey(1.0f), 3);
}

}  // namespace
