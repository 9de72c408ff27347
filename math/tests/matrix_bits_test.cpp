// The fast forms of the matrix primitives give the bits of the plain forms:
// the plain forms are kept here as the reference and both run over a large
// seeded set of matrices and vectors and over the special ones (identity,
// affine, singular, quarter and half turns, tiny and huge, signed zeros,
// infinities and NaNs).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "math/r3d.h"
#include "math/tests/reference_forms.h"

namespace {

using namespace matref;

// ---- Comparison -------------------------------------------------------------

::testing::AssertionResult SameM(const r3dM& a, const r3dM& b) {
  for (int k = 0; k < 16; ++k)
    if (!SameBits(a.m[k], b.m[k]))
      return ::testing::AssertionFailure() << "element " << k << ": " << a.m[k] << " vs " << b.m[k];
  return ::testing::AssertionSuccess();
}

// ---- Inputs -----------------------------------------------------------------

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kSpecial[] = {0.0f,    -0.0f,    1.0f,    -1.0f,  0.5f,    -2.0f, 1e-30f, -1e-30f, 1e30f, -1e30f,
                          FLT_MAX, -FLT_MAX, FLT_MIN, 1e-45f, -1e-45f, kInf,  -kInf,  kNaN,    3.0f,  1e-7f};

struct Inputs {
  std::mt19937 rng{20261216u};

  float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

  float AnyBits() {
    uint32_t u = static_cast<uint32_t>(rng());
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }
  float Scaled() { return std::ldexp(Uniform(-1.0f, 1.0f), Pick(120) - 60); }
  float Special() { return kSpecial[Pick(static_cast<int>(std::size(kSpecial)))]; }

  r3dM Turns() {
    // Products of quarter and half turns about the axes: elements 0, -0, 1, -1
    // or near them, from the library's own builders.
    r3dM m;
    r3dMComposeTRS(Uniform(-5, 5), Uniform(-5, 5), Uniform(-5, 5), 90.0f * Pick(5), 90.0f * Pick(5),
                   90.0f * Pick(5), 1, 1, 1, &m);
    return m;
  }

  r3dM Matrix(int kind) {
    r3dM m;
    switch (kind) {
      case 0:
        for (float& e : m.m) e = Uniform(-10.0f, 10.0f);
        break;
      case 1:
        for (float& e : m.m) e = AnyBits();
        break;
      case 2:
        r3dMComposeTRS(Uniform(-100, 100), Uniform(-100, 100), Uniform(-100, 100), Uniform(-360, 360),
                       Uniform(-360, 360), Uniform(-360, 360), Uniform(0.01f, 5), Uniform(0.01f, 5),
                       Uniform(0.01f, 5), &m);
        break;
      case 3:
        for (float& e : m.m) e = Special();
        break;
      case 4: m = Turns(); break;
      case 5:
        // Singular: one row a multiple of another, or zero.
        for (float& e : m.m) e = Uniform(-3.0f, 3.0f);
        {
          const int from = Pick(4), to = Pick(4);
          const float k = Pick(2) ? 0.0f : Uniform(-2, 2);
          for (int c = 0; c < 4; ++c) El(m, to, c) = El(m, from, c) * k;
        }
        break;
      case 6:
        for (float& e : m.m) e = Scaled();
        break;
      case 7: {
        // Rigid frames with binary scales: determinants at or near powers of two.
        const float scales[] = {0.25f, 0.5f, 1.0f, 1.0f, 2.0f, 4.0f, -1.0f};
        auto scale = [&] { return scales[Pick(static_cast<int>(std::size(scales)))]; };
        r3dMComposeTRS(Uniform(-50, 50), Uniform(-50, 50), Uniform(-50, 50), Uniform(-180, 180),
                       Uniform(-180, 180), Uniform(-180, 180), scale(), scale(), scale(), &m);
        break;
      }
      default:
        // Mostly ordinary with a few special elements mixed in.
        for (float& e : m.m) e = Pick(4) ? Uniform(-4.0f, 4.0f) : Special();
        break;
    }
    return m;
  }
};

constexpr int kKinds = 9;
constexpr int kCases = 200000;

std::vector<r3dM> FixedMatrices() {
  std::vector<r3dM> out = {r3dMIdentity};
  r3dM m;
  for (float deg : {90.0f, 180.0f, 270.0f, -90.0f, -180.0f}) {
    r3dMSetRotX(&m, deg);
    out.push_back(m);
    r3dMSetRotY(&m, deg);
    out.push_back(m);
    r3dMSetRotZ(&m, deg);
    out.push_back(m);
  }
  r3dM zero{};
  out.push_back(zero);
  r3dM negZero = r3dMIdentity;
  for (float& e : negZero.m)
    if (e == 0.0f) e = -0.0f;
  out.push_back(negZero);
  r3dMComposeTRS(1e30f, -1e30f, 3, 0, 0, 0, 1e-20f, 1e20f, 1, &m);
  out.push_back(m);
  r3dMComposeTRS(0, 0, 0, 0, 0, 0, 1e-5f, 1e-5f, 1e-5f, &m);  // determinant right at the singular limit
  out.push_back(m);
  return out;
}

// ---- Tests ------------------------------------------------------------------

TEST(MatrixBits, ProductMatchesThePlainSum) {
  Inputs in;
  const std::vector<r3dM> fixed = FixedMatrices();
  for (const r3dM& a : fixed)
    for (const r3dM& b : fixed) {
      r3dM got, want;
      r3dMMultiply(&a, &b, &got);
      RefMultiply(a, b, want);
      ASSERT_TRUE(SameM(got, want));
    }
  for (int n = 0; n < kCases; ++n) {
    const r3dM a = in.Matrix(n % kKinds), b = in.Matrix(in.Pick(kKinds));
    r3dM got, want;
    r3dMMultiply(&a, &b, &got);
    RefMultiply(a, b, want);
    ASSERT_TRUE(SameM(got, want)) << "case " << n;
  }
}

TEST(MatrixBits, InverseMatchesCofactorsFromScratch) {
  Inputs in;
  int inverted = 0, singular = 0, binary = 0;
  auto check = [&](const r3dM& m, int n) {
    // Determinants that are powers of two take a path of their own.
    const float det = static_cast<float>(RefMinor3(m, 0, 1, 2, 0, 1, 2)) * m.m[15];
    int exponent = 0;
    binary += std::isfinite(det) && det != 0.0f && std::fabs(std::frexp(det, &exponent)) == 0.5f;
    r3dM got, want;
    // Both outputs start from the same marker so that "left alone" is compared too.
    for (float& e : got.m) e = 7.0f;
    want = got;
    const int okGot = r3dMInverse(&m, &got), okWant = RefInverse(m, want);
    ASSERT_EQ(okGot, okWant) << "case " << n;
    ASSERT_TRUE(SameM(got, want)) << "case " << n;
    ++(okGot ? inverted : singular);
  };
  for (const r3dM& m : FixedMatrices()) check(m, -1);
  for (int n = 0; n < kCases; ++n) check(in.Matrix(n % kKinds), n);
  // Both sides of the singular test were reached many times.
  EXPECT_GT(inverted, kCases / 4);
  EXPECT_GT(singular, kCases / 20);
  EXPECT_GT(binary, kCases / 50);
}

r3dV Vector(Inputs& in, int kind) {
  switch (kind) {
    case 0: return r3dV{in.Uniform(-3, 3), in.Uniform(-3, 3), in.Uniform(-3, 3)};
    case 1: return r3dV{in.AnyBits(), in.AnyBits(), in.AnyBits()};
    case 2: return r3dV{in.Scaled(), in.Scaled(), in.Scaled()};
    case 3: return r3dV{in.Special(), in.Special(), in.Special()};
    case 4: {
      // Unit axes and their negatives, with signed zeros.
      const float v[] = {0.0f, -0.0f, 1.0f, -1.0f};
      return r3dV{v[in.Pick(4)], v[in.Pick(4)], v[in.Pick(4)]};
    }
    default: {
      // Unit length already, or within a hair of it.
      r3dV v{in.Uniform(-1, 1), in.Uniform(-1, 1), in.Uniform(-1, 1)};
      r3dVNormalize(&v);
      const float k = 1.0f + in.Uniform(-2e-6f, 2e-6f);
      return r3dV{v.x * k, v.y * k, v.z * k};
    }
  }
}

TEST(MatrixBits, TurnBetweenTwoVectorsMatchesTheStepByStepForm) {
  Inputs in;
  int turned = 0, opposite = 0, same = 0;
  auto check = [&](const r3dV& a, const r3dV& b, int n) {
    r3dM got, want;
    const int okGot = r3dMFromTwoVectors(&a, &b, &got), okWant = RefFromTwoVectors(a, b, want);
    ASSERT_EQ(okGot, okWant) << "case " << n;
    ASSERT_TRUE(SameM(got, want)) << "case " << n << ": (" << a.x << ", " << a.y << ", " << a.z << ") to (" << b.x
                                  << ", " << b.y << ", " << b.z << ")";
    const bool identity = SameM(got, r3dMIdentity);
    ++(okGot == 0 ? opposite : identity ? same : turned);
  };
  for (int n = 0; n < kCases; ++n) {
    const r3dV a = Vector(in, n % 6);
    r3dV b = Vector(in, in.Pick(6));
    switch (in.Pick(5)) {
      case 0: {  // parallel or opposite
        const float k = in.Pick(2) ? in.Uniform(0.1f, 4) : -in.Uniform(0.1f, 4);
        b = r3dV{a.x * k, a.y * k, a.z * k};
        break;
      }
      case 1:  // a quarter turn apart
        b = r3dV{-a.y, a.x, a.z * 0.0f};
        break;
      case 2: {  // the chain's case: the X axis to a unit direction
        r3dV x{1, 0, 0};
        check(x, b, n);
        break;
      }
      default: break;
    }
    check(a, b, n);
  }
  EXPECT_GT(turned, kCases / 2);
  EXPECT_GT(opposite, 100);
  EXPECT_GT(same, 100);
}

::testing::AssertionResult SameQ(const r3dQ& a, const r3dQ& b) {
  if (SameBits(a.w, b.w) && SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.w << ", " << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                       << b.w << ", " << b.x << ", " << b.y << ", " << b.z << ")";
}

TEST(MatrixBits, SlerpFromItsArcMatchesTheWholeSlerp) {
  Inputs in;
  auto quat = [&](int kind) {
    const r3dV v = Vector(in, kind);
    return kind == 4 ? r3dQ{v.x, v.y, v.z, in.Pick(2) ? 0.0f : -0.0f} : r3dQ{in.Uniform(-1, 1), v.x, v.y, v.z};
  };
  int arcs = 0;
  for (int n = 0; n < kCases / 8; ++n) {
    const r3dQ a = quat(n % 6);
    r3dQ b = quat(in.Pick(6));
    if (in.Pick(4) == 0) b = in.Pick(2) ? a : r3dQ{-a.w, -a.x, -a.y, -a.z};  // same and opposite ends
    r3dQARC arc;
    r3dQSlerpBegin(&a, &b, &arc);
    arcs += arc.sine != 0.0f;
    for (float t : {0.0f, 1.0f, 0.5f, 1.0f / 3.0f, in.Uniform(0, 1), in.Uniform(-0.5f, 1.5f)}) {
      r3dQ got, whole, raw, want;
      r3dQSlerpAt(&arc, t, &got);
      r3dQSlerp(&a, &b, t, &whole);
      r3dQSlerpRaw(&a, &b, t, &raw);
      RefSlerp(a, b, t, want);
      ASSERT_TRUE(SameQ(got, want)) << "case " << n << " t " << t;
      ASSERT_TRUE(SameQ(whole, want)) << "case " << n << " t " << t;
      RefSlerpRaw(a, b, t, want);
      ASSERT_TRUE(SameQ(raw, want)) << "case " << n << " t " << t;
    }
  }
  EXPECT_GT(arcs, kCases / 40);  // ends at a proper angle, not only the straight-line cases
}

TEST(MatrixBits, InverseOfKnownMatrices) {
  // Readable anchors beside the bit comparison: a half turn is its own
  // inverse, a scaled translation undoes itself exactly in binary steps.
  r3dM half, inv;
  r3dMSetRotZ(&half, 180.0f);
  ASSERT_EQ(r3dMInverse(&half, &inv), 1);
  r3dM back;
  r3dMMultiply(&half, &inv, &back);
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(back.m[k], r3dMIdentity.m[k], 1e-6f) << k;
  r3dM st;
  r3dMComposeTRS(4, -8, 2, 0, 0, 0, 2, 4, 0.5f, &st);
  ASSERT_EQ(r3dMInverse(&st, &inv), 1);
  const float want[16] = {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 2, 0, -2, 2, -4, 1};
  for (int k = 0; k < 16; ++k) EXPECT_EQ(inv.m[k], want[k]) << k;
}

}  // namespace
