// Network quantisers: codes, direction and vector words, packed quaternions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "math/r3d.h"
#include "math/tests/math_test_util.h"

namespace {

TEST(Quantize, Codes) {
  struct Case {
    float v;
    int bits;
    float lo, hi;
    uint32_t code;
  } cases[] = {
      {0, 16, -1.5f, 1.5f, 32768},  // 32767.5 rounds up
      {2, 12, 0, 1.5f, 4095},       // clamped high
      {-0.1f, 12, 0, 1.5f, 0},      // clamped low
      {1.5f, 12, 0, 1.5f, 4095},
      {0.75f, 12, 0, 1.5f, 2048},  // 2047.5 rounds up
      {180, 10, -180, 180, 1023},
      {-180, 10, -180, 180, 0},
      {0, 10, -180, 180, 512},                                            // 511.5 rounds up
      {3, 8, 3, 3, 0},                                                    // empty range
      {5, 8, 3, 3, 255},                                                  // above the empty range
      {std::numeric_limits<float>::quiet_NaN(), 16, -1.5f, 1.5f, 32768},  // NaN counts as 0
      {1, 32, 0, 1, 0},                                                   // 32 bits wrap to width 0
      {1, 31, 0, 1, 0x7FFFFFFF},
  };
  for (const Case& c : cases) EXPECT_EQ(r3dQuantize(c.v, c.bits, c.lo, c.hi), c.code) << c.v << " " << c.bits;
}

TEST(Quantize, Dequantize) {
  EXPECT_NEAR(r3dDequantize(32768, 16, -1.5f, 1.5f), 0.0000229f, 1e-7f);
  EXPECT_FLOAT_EQ(r3dDequantize(1023, 10, -180, 180), 180.0f);
  EXPECT_FLOAT_EQ(r3dDequantize(0x7FF, 10, -180, 180), 180.0f);  // bits above the width ignored
  EXPECT_EQ(r3dDequantize(5, 0, -1, 1), 0.0f);
}

TEST(Quantize, DirectionWord) {
  const r3dV up{0, 1, 0}, z{0, 0, 1}, minusZ{0, 0, -1};
  EXPECT_EQ(r3dPackDir(&up, 20), 512u | (1023u << 10));
  EXPECT_EQ(r3dPackDir(&z, 20), 512u | (512u << 10));  // pitch 0: 511.5 goes up too
  // Yaw 180 and -180 are the same direction.
  const uint32_t w = r3dPackDir(&minusZ, 20);
  EXPECT_EQ(w & 0x3FF, 1023u);
  r3dV back;
  r3dUnpackDir(w, 20, &back);
  EXPECT_TRUE(NearV(back, minusZ, 5e-3f));
  r3dUnpackDir(0u | (512u << 10), 20, &back);
  EXPECT_TRUE(NearV(back, minusZ, 5e-3f));
}

TEST(Quantize, VectorWord) {
  const r3dV zero{0, 0, 0};
  const uint32_t w = r3dPackVector(&zero, 20, 0, 1.5f);
  EXPECT_EQ(w & 0x3FF, 512u);        // yaw 0
  EXPECT_EQ((w >> 10) & 0x3FF, 0u);  // pitch -90
  EXPECT_EQ(w >> 20, 0u);            // length 0
  r3dV back;
  r3dUnpackVector(w, 20, 0, 1.5f, &back);
  EXPECT_TRUE(NearV(back, zero, 1e-6f));
  const r3dV v{3, -4, 12};  // length 13
  const uint32_t w2 = r3dPackVector(&v, 16, 0, 20);
  EXPECT_EQ(w2 >> 16, r3dQuantize(13, 16, 0, 20));
  r3dUnpackVector(w2, 16, 0, 20, &back);
  EXPECT_TRUE(NearV(back, v, 0.15f));
}

TEST(Quantize, PackedQuaternion) {
  const r3dV axis{0.48f, 0.6f, 0.64f};
  r3dQ q, back;
  r3dQFromAxisAngle(77, &axis, &q);
  r3dPACKEDQUAT p;
  r3dPackQuat(&q, &p);
  EXPECT_EQ(p.w, r3dQuantize(q.w, 16, -1.5f, 1.5f));
  EXPECT_EQ(p.vec >> 20, r3dQuantize(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z), 12, 0, 1.5f));
  r3dUnpackQuat(&p, &back);
  EXPECT_TRUE(NearQ(back, q, 5e-3f));

  // Six bytes on the wire: the vector word then w, little-endian, no padding.
  const r3dPACKEDQUAT k{0x12345678u, 0xABCDu};
  uint8_t bytes[R3D_PACKEDQUAT_BYTES];
  r3dPackedQuatWrite(&k, bytes);
  const uint8_t want[6] = {0x78, 0x56, 0x34, 0x12, 0xCD, 0xAB};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(bytes[i], want[i]) << i;
  r3dPACKEDQUAT r{};
  r3dPackedQuatRead(bytes, &r);
  EXPECT_EQ(r.vec, k.vec);
  EXPECT_EQ(r.w, k.w);
}

}  // namespace
