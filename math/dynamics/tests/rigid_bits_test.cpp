// The 3 x 3 product of the inertia tensors gives the bits of the plain
// element sum over seeded matrices: ordinary, any bit pattern, signed zeros,
// infinities, NaNs, denormals and garbage in the fourth row and column.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "math/dynamics/r3ddyn.h"
#include "math/tests/reference_forms.h"

namespace {

using matref::SameBits;

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kSpecial[] = {0.0f, -0.0f, 1.0f, -1.0f,   1e-45f,   -1e-45f, FLT_MIN * 0.5f, FLT_MIN,
                          kInf, -kInf, kNaN, FLT_MAX, -FLT_MAX, 1e30f,   -1e-30f,        3.0f};

::testing::AssertionResult SameM(const r3dM& a, const r3dM& b) {
  for (int k = 0; k < 16; ++k)
    if (!SameBits(a.m[k], b.m[k]))
      return ::testing::AssertionFailure() << "element " << k << ": " << a.m[k] << " vs " << b.m[k];
  return ::testing::AssertionSuccess();
}

struct Source {
  std::mt19937 rng{20261216u};
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
  float Element(int kind) {
    switch (kind) {
      case 0: return Uniform(-10.0f, 10.0f);
      case 1: {
        const uint32_t u = static_cast<uint32_t>(rng());
        float f;
        std::memcpy(&f, &u, sizeof f);
        return f;
      }
      case 2: return kSpecial[Pick(static_cast<int>(std::size(kSpecial)))];
      case 3: return std::ldexp(Uniform(-1.0f, 1.0f), Pick(40) - 149);  // denormal or near it
      case 4: return std::ldexp(Uniform(-1.0f, 1.0f), Pick(120) - 60);
      default: return Pick(4) ? Uniform(-4.0f, 4.0f) : kSpecial[Pick(static_cast<int>(std::size(kSpecial)))];
    }
  }
  r3dM Matrix() {
    const int kind = Pick(6);
    r3dM m;
    for (float& e : m.m) e = Element(kind);
    return m;
  }
};

TEST(RigidBits, TensorProductMatchesThePlainSum) {
  Source in;
  int nanLanes = 0, denormals = 0;
  for (int c = 0; c < 200000; ++c) {
    const r3dM a = in.Matrix(), b = in.Matrix();
    r3dM want, got;
    matref::RefM3Mul(a, b, want);
    rbM3Mul(&a, &b, &got);
    ASSERT_TRUE(SameM(got, want)) << "case " << c;
    for (int k = 0; k < 12; ++k) {
      nanLanes += std::isnan(want.m[k]);
      denormals += std::fpclassify(want.m[k]) == FP_SUBNORMAL;
    }
  }
  // The seeded set reaches the special results it is meant to cover.
  EXPECT_GT(nanLanes, 1000);
  EXPECT_GT(denormals, 100);
}

TEST(RigidBits, TensorProductIntoItsOwnInput) {
  Source in;
  for (int c = 0; c < 2000; ++c) {
    const r3dM a = in.Matrix(), b = in.Matrix();
    r3dM want;
    matref::RefM3Mul(a, b, want);
    r3dM left = a, right = b;
    rbM3Mul(&left, &b, &left);
    rbM3Mul(&a, &right, &right);
    ASSERT_TRUE(SameM(left, want)) << "case " << c;
    ASSERT_TRUE(SameM(right, want)) << "case " << c;
  }
}

TEST(RigidBits, FourthRowAndColumnAreTheIdentitysWhateverTheyHeld) {
  r3dM a = r3dMIdentity, b = r3dMIdentity;
  for (int k = 0; k < 4; ++k) {
    a.m[k * 4 + 3] = b.m[k * 4 + 3] = kNaN;
    a.m[12 + k] = b.m[12 + k] = kInf;
  }
  r3dM out;
  rbM3Mul(&a, &b, &out);
  // The 3 x 3 parts are the identity, so is the product.
  for (int k = 0; k < 16; ++k) EXPECT_TRUE(SameBits(out.m[k], r3dMIdentity.m[k])) << k;
}

}  // namespace
