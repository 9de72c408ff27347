// Root solvers, interpolation helpers, angle wrapping, the random generator and
// the vector angle functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "math/r3d.h"
#include "math/r3dvalue.h"
#include "math/tests/math_test_util.h"

namespace {

void ExpectRoots(const std::vector<float>& got, std::vector<float> want, float eps) {
  std::sort(want.begin(), want.end());
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], eps) << i;
}

// ---- Solvers ---------------------------------------------------------------

TEST(Solve, Quadratic) {
  struct Case {
    float a, b, c;
    int n;
    float x1, x2;
  } cases[] = {
      {1, 0, -1, 2, 1, -1},         // x1 is the + root
      {1, 2, 1, 1, -1, -1},         // double root
      {0, 0, 5, 0, 0, 0},           // no equation
      {0, 2, -4, 1, 2, 2},          // linear
      {1, 0, 1, 0, 0, 0},           // complex pair
      {0.000001f, 2, -4, 1, 2, 2},  // tiny a counts as linear
      {2, -10, 12, 2, 3, 2},
  };
  for (const Case& c : cases) {
    float x1 = 99, x2 = 99;
    ASSERT_EQ(r3dSolveQuadratic(c.a, c.b, c.c, &x1, &x2), c.n) << c.a << " " << c.b << " " << c.c;
    if (c.n > 0) {
      EXPECT_NEAR(x1, c.x1, 1e-5f);
      EXPECT_NEAR(x2, c.x2, 1e-5f);
    }
  }
}

TEST(Solve, Cubic) {
  struct Case {
    float a, b, c, d;
    int n;
    std::vector<float> roots;
  } cases[] = {
      {1, -6, 11, -6, 3, {1, 2, 3}}, {2, -12, 22, -12, 3, {1, 2, 3}},
      {0, 1, -3, 2, 2, {1, 2}},   // falls back to the quadratic
      {1, 0, 0, -8, 1, {2}},      // one real root
      {1, -3, 3, -1, 1, {1}},     // triple root
      {1, 0, -3, 2, 2, {-2, 1}},  // (x - 1)^2 (x + 2): double root
      {1, 0, 0, 0, 1, {0}},          {0, 0, 1, -5, 1, {5}},
  };
  for (const Case& c : cases) {
    float x[3] = {99, 99, 99};
    const int n = r3dSolveCubic(c.a, c.b, c.c, c.d, &x[0], &x[1], &x[2]);
    ASSERT_EQ(n, c.n) << c.a << " " << c.b << " " << c.c << " " << c.d;
    if (c.n == 2 && c.a == 0) {
      EXPECT_EQ(x[2], x[1]);  // the second root copied into the third output
    }
    std::vector<float> got(x, x + n);
    if (c.n == 2 && c.a != 0) got = {x[0], x[1]};
    std::sort(got.begin(), got.end());
    ExpectRoots(got, c.roots, 2e-3f);
  }
}

TEST(Solve, CubicUnit) {
  // (x - 0.5)(x - 2)(x + 3) = x^3 + 0.5 x^2 - 6.5 x + 3: three real roots, one inside.
  EXPECT_NEAR(r3dSolveCubicUnit(1, 0.5f, -6.5f, 3), 0.5f, 1e-4f);
  EXPECT_EQ(r3dSolveCubicUnit(0.0005f, 1, 1, 1), 0.0f);
  // One real root (x^3 - 0.125): returned as is.
  EXPECT_NEAR(r3dSolveCubicUnit(1, 0, 0, -0.125f), 0.5f, 1e-4f);
  // No root inside: clamped to 0..1 from the start value 0.
  const float r = r3dSolveCubicUnit(1, -6, 11, -6);
  EXPECT_GE(r, 0.0f);
  EXPECT_LE(r, 1.0f);
  // A straight Bezier x(u) = u: the parameter equals the coordinate.
  for (float t : {0.1f, 0.25f, 0.6f, 0.9f}) {
    const float x0 = 0, x1 = 1.0f / 3, x2 = 2.0f / 3, x3 = 1;
    EXPECT_NEAR(
        r3dSolveCubicUnit(x3 - 3 * x2 + 3 * x1 - x0 + 2e-3f, 3 * x0 - 6 * x1 + 3 * x2, 3 * x1 - 3 * x0, x0 - t), t,
        2e-3f);
  }
}

TEST(Solve, Quartic) {
  struct Case {
    float a, b, c, d;
    int n;
    std::vector<float> roots;
  } cases[] = {
      {0, -5, 0, 4, 4, {-2, -1, 1, 2}},
      {-10, 35, -50, 24, 4, {1, 2, 3, 4}},  // (x-1)(x-2)(x-3)(x-4)
      {0, 0, 0, 1, 0, {}},                  // x^4 + 1
      {0, -1, 0, 0, 4, {-1, 0, 0, 1}},      // r = 0 branch: x^2 (x^2 - 1)
      {0, 1, 0, -2, 2, {-1, 1}},            // (x^2 - 1)(x^2 + 2)
  };
  for (const Case& c : cases) {
    float x[4] = {99, 99, 99, 99};
    const int n = r3dSolveQuartic(c.a, c.b, c.c, c.d, &x[0], &x[1], &x[2], &x[3]);
    ASSERT_EQ(n, c.n) << c.a << " " << c.b << " " << c.c << " " << c.d;
    std::vector<float> got(x, x + n);
    std::sort(got.begin(), got.end());
    ExpectRoots(got, c.roots, 2e-3f);
  }
}

TEST(Solve, Linear2) {
  float x, y;
  ASSERT_EQ(r3dSolveLinear2(2, 1, 1, 3, 5, 10, &x, &y), 1);
  EXPECT_NEAR(x, 1, 1e-6f);
  EXPECT_NEAR(y, 3, 1e-6f);
  EXPECT_EQ(r3dSolveLinear2(1, 2, 2, 4, 1, 1, &x, &y), 0);
}

// ---- Interpolation ---------------------------------------------------------

TEST(Interp, LerpRangeAndBilinear) {
  EXPECT_FLOAT_EQ(r3dLerpRange(10, 20, 0, 4, 1), 12.5f);
  EXPECT_EQ(r3dLerpRange(10, 20, 3, 3, 1), 0.0f);
  const r2dV c0{0, 0}, c1{2, 4};
  struct Case {
    r2dV p;
    float want;
  } cases[] = {{{0, 0}, 1}, {{0, 4}, 2}, {{2, 0}, 3}, {{2, 4}, 4}, {{1, 2}, 2.5f}, {{1, 0}, 2}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(r3dBilinear(&c0, &c1, &c.p, 1, 2, 3, 4), c.want);
  const r2dV flat{0, 4};  // x range collapsed: the midpoint between a-c and b-d
  const r2dV p{0, 0};
  EXPECT_FLOAT_EQ(r3dBilinear(&c0, &flat, &p, 1, 2, 3, 4), 2.0f);
}

// ---- Angles and wrapping ---------------------------------------------------

TEST(Angles, Wrap) {
  struct Case {
    float in, w360, w180;
  } cases[] = {{-360, 360, 0}, {720, 0, 0},      {-10, 350, -10}, {180, 180, -180},
               {370, 10, 10},  {-190, 170, 170}, {0, 0, 0},       {359.5f, 359.5f, -0.5f}};
  for (const Case& c : cases) {
    EXPECT_NEAR(r3dAngleWrap360(c.in), c.w360, 1e-4f) << c.in;
    EXPECT_NEAR(r3dAngleWrap180(c.in), c.w180, 1e-4f) << c.in;
    float v = c.in;
    r3dAngleWrap180Ptr(&v);
    EXPECT_NEAR(v, c.w180, 1e-4f);
  }
}

TEST(Angles, Approach) {
  struct Case {
    float cur, target, step, want;
  } cases[] = {{350, 10, 5, 355}, {10, 350, 5, 5},   {0, 180, 5, 5},   {10, 10.05f, 5, 10.05f},
               {10, 12, 5, 12},   {100, 50, 20, 80}, {5, 355, 20, 355}};
  for (const Case& c : cases)
    EXPECT_NEAR(r3dAngleApproach(c.cur, c.target, c.step), c.want, 1e-3f) << c.cur << " " << c.target;
}

TEST(Angles, WrapRange) {
  EXPECT_FLOAT_EQ(r3dWrapRange(12, 0, 10), 2);
  EXPECT_FLOAT_EQ(r3dWrapRange(10, 0, 10), 0);
  EXPECT_FLOAT_EQ(r3dWrapRange(-1, 0, 10), 9);
  EXPECT_FLOAT_EQ(r3dWrapRange(3, 5, 5), 5 - 1e-6f);
  EXPECT_FLOAT_EQ(r3dWrapRange(-25, -10, 10), 15 - 20);
}

// Inside the range or not, the bits are those of the plain floor form: the
// value just below the top whose turn count rounds up to one, signed zeros,
// a falling range, a turn count that is not a number.
TEST(Angles, WrapRangeGivesThePlainFloorFormsBits) {
  constexpr float kTwoPi = 6.2831855f;
  auto plain = [](float v, float lo, float hi) {
    const float w = hi - lo;
    float r = std::fabs(w) >= r3dval::EPS ? v - w * std::floor((v - lo) / w) : lo;
    if (r < lo) return lo;
    if (r > hi - r3dval::EPS) return hi - r3dval::EPS;
    return r;
  };
  struct Case {
    float v, lo, hi;
  } cases[] = {
      {1.0f, -kTwoPi, kTwoPi},
      {-kTwoPi, -kTwoPi, kTwoPi},
      {std::nextafter(kTwoPi, 0.0f), -kTwoPi, kTwoPi},
      {kTwoPi + 0.5f, -kTwoPi, kTwoPi},
      {-0.0f, 0.0f, 10.0f},
      {0.0f, 0.0f, 10.0f},
      {-0.0f, 10.0f, -10.0f},
      {5.0f, 10.0f, -10.0f},
      {std::nextafter(10.0f, 0.0f), 0.0f, 10.0f},
      {1e-30f, 0.0f, 10.0f},
      {-1e-30f, 0.0f, 10.0f},
      {std::nanf(""), 0.0f, 10.0f},
  };
  for (const Case& c : cases) {
    const float got = r3dWrapRange(c.v, c.lo, c.hi), want = plain(c.v, c.lo, c.hi);
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << c.v << " in " << c.lo << ".." << c.hi;
  }
  // A reader's check: 1 + 4 pi wraps to 1 in -2 pi .. 2 pi.
  EXPECT_NEAR(r3dWrapRange(1.0f + 2.0f * kTwoPi, -kTwoPi, kTwoPi), 1.0f, 1e-5f);
}

// ---- Random generator ------------------------------------------------------

TEST(Random, FixedRecurrence) {
  r3dSrand(1);
  const int first[] = {41, 18467, 6334, 26500, 19169};  // the recurrence from seed 1
  for (int v : first) EXPECT_EQ(r3dRand(), v);
  r3dSrand(12345);
  const int a = r3dRand(), b = r3dRand();
  r3dSrand(12345);
  EXPECT_EQ(r3dRand(), a);
  EXPECT_EQ(r3dRand(), b);
}

// The effects' generator runs the same recurrence from a state of its own:
// drawing from either leaves the other's sequence where it was.
TEST(Random, TheEffectsGeneratorKeepsAStateOfItsOwn) {
  r3dSrand(1);
  r3dFxSrand(1);
  EXPECT_EQ(r3dRandState(), 1u);
  EXPECT_EQ(r3dRand(), 41);
  EXPECT_EQ(r3dRandState(), 214013u + 2531011u);
  const int fx[] = {41, 18467, 6334, 26500, 19169};  // seed 1, as the process-wide one
  for (int v : fx) EXPECT_EQ(r3dFxRand(), v);
  EXPECT_EQ(r3dRand(), 18467) << "the effects' draws took nothing from the process-wide sequence";
  r3dFxSrand(12345);
  r3dSrand(12345);
  const uint32_t before = r3dRandState();
  r3dV u;
  r3dVRandomUnit(&u, r3dFxRand);
  r3dVRandomPerp(&u, 30.0f, &u, r3dFxRand);
  EXPECT_EQ(r3dRandState(), before);
  // Seven of the effects' numbers went (three for the unit vector, three and
  // the angle for the turned one): the next is the eighth from the seed.
  const int eighth = r3dFxRand();
  r3dFxSrand(12345);
  for (int i = 0; i < 7; ++i) r3dFxRand();
  EXPECT_EQ(r3dFxRand(), eighth);
  // The same directions as the process-wide generator draws from that seed.
  r3dFxSrand(99);
  r3dSrand(99);
  r3dV a, b;
  r3dVRandomUnit(&a, r3dFxRand);
  r3dVRandomUnit(&b);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

TEST(Random, Percent) {
  r3dSrand(7);
  int hits = 0;
  for (int i = 0; i < 1000; ++i) hits += r3dRandPercent(0);
  EXPECT_EQ(hits, 0);
  for (int i = 0; i < 1000; ++i) hits += r3dRandPercent(100.01f);
  EXPECT_EQ(hits, 1000);
}

// ---- Vector angles ---------------------------------------------------------

TEST(VectorAngles, PlaneAngles) {
  const r3dV z{0, 0, 1};
  struct Case {
    r3dV b;
    float xz;
  } cases[] = {{{1, 0, 0}, 90}, {{-1, 0, 0}, -90}, {{0, 1, 0}, 90}, {{0, 0, -1}, 180}, {{1, 0, 1}, 45}};
  for (const Case& c : cases) EXPECT_NEAR(r3dVAngleXZ(&z, &c.b), c.xz, 1e-3f);
  const r3dV y{0, 1, 0};
  EXPECT_NEAR(r3dVAngleYZ(&y, &z), 90, 1e-3f);
  EXPECT_NEAR(r3dVAngleYZ(&z, &y), -90, 1e-3f);
  const r2dV a2{0, 1}, b2{1, 0};
  EXPECT_NEAR(r2dVAngle(&a2, &b2), 90, 1e-3f);
  EXPECT_NEAR(r3dVAngle(&z, &y), 90, 1e-3f);
  const r3dV zero{0, 0, 0};
  EXPECT_EQ(r3dVCosAngle(&zero, &z), 0.0f);
}

TEST(VectorAngles, SinCosXZ) {
  float s, c;
  const r3dV up{0, 1, 0}, x{1, 0, 0}, z{0, 0, 1};
  r3dVSinCosXZ(&up, &x, &s, &c);
  EXPECT_EQ(s, 0.0f);
  EXPECT_EQ(c, 1.0f);
  r3dVSinCosXZ(&z, &x, &s, &c);
  EXPECT_NEAR(s, 1, 1e-6f);  // same sign as the XZ angle (+90)
  EXPECT_NEAR(c, 0, 1e-6f);
}

TEST(VectorAngles, YawPitch) {
  struct Case {
    r3dV d;
    float yaw, pitch;
  } cases[] = {{{0, -1, 0}, 0, -90}, {{0, 1, 0}, 0, 90},    {{0, 0, 1}, 0, 0},
               {{1, 0, 0}, 90, 0},   {{-1, 1, 0}, -90, 45}, {{0, -1, -1}, 180, -45}};
  for (const Case& c : cases) {
    float yaw, pitch;
    r3dVToYawPitch(&c.d, &yaw, &pitch);
    EXPECT_NEAR(yaw, c.yaw, 1e-3f);
    EXPECT_NEAR(pitch, c.pitch, 1e-3f);
    r3dV back, want = c.d;
    r3dVFromYawPitch(yaw, pitch, &back);
    r3dVNormalize(&want);
    EXPECT_TRUE(NearV(back, want));
  }
}

TEST(VectorAngles, Decompose) {
  struct Case {
    r3dV a, b;
  } cases[] = {{{1, 0, 0}, {0, 0, 1}},
               {{1, 2, 0}, {0, 1, 0}},
               {{0, 1, 1}, {0, 1, -1}},
               {{1, 1, 1}, {1, 1, -1}}};  // last: |dXZ| = |dYZ| ties go to YZ
  for (const Case& c : cases) {
    const r3dV v{c.a.x * 2 - c.b.x * 3, c.a.y * 2 - c.b.y * 3, c.a.z * 2 - c.b.z * 3};
    float x, y;
    r3dVDecompose(&c.a, &c.b, &v, &x, &y);
    EXPECT_NEAR(x, 2, 1e-5f);
    EXPECT_NEAR(y, -3, 1e-5f);
  }
  const r2dV a{1, 1}, b{-1, 1}, c{0, 2};
  float x, y;
  r3dSolve2x2(&a, &b, &c, &x, &y);
  EXPECT_NEAR(x, 1, 1e-6f);
  EXPECT_NEAR(y, 1, 1e-6f);
}

TEST(VectorAngles, RotateToward) {
  const r3dV v{1, 0, 0}, t{0, 0, 2};
  r3dV out;
  EXPECT_EQ(r3dVRotateToward(&v, &t, 30, &out), 0);
  EXPECT_NEAR(r3dVLength(&out), 1 + 30.0f / 90.0f, 1e-5f);
  const r3dV xAxis{1, 0, 0};
  EXPECT_NEAR(r3dVAngle(&out, &xAxis), 30, 1e-3f);
  EXPECT_GT(out.z, 0);  // towards the target
  EXPECT_EQ(r3dVRotateToward(&v, &t, 120, &out), 1);
  EXPECT_TRUE(NearV(out, t));
  const r3dV near{1, 0.0001f, 0};
  EXPECT_EQ(r3dVRotateToward(&v, &near, 5, &out), 1);
  EXPECT_TRUE(NearV(out, near, 0));
  // Opposite vectors still turn by the limit, in some plane.
  const r3dV back{-1, 0, 0};
  EXPECT_EQ(r3dVRotateToward(&v, &back, 45, &out), 0);
  EXPECT_NEAR(r3dVAngle(&out, &v), 45, 1e-2f);
}

TEST(VectorAngles, RandomDirections) {
  r3dSrand(3);
  for (int i = 0; i < 50; ++i) {
    r3dV u;
    r3dVRandomUnit(&u);
    EXPECT_NEAR(r3dVLength(&u), 1, 1e-5f);
    const r3dV v{0, 0, 2};
    r3dV p;
    r3dVRandomPerp(&v, 20, &p);
    EXPECT_NEAR(r3dVLength(&p), 1, 1e-5f);
    EXPECT_LE(r3dVAngle(&p, &v), 20.01f);
  }
  const r3dV v{0, 3, 0}, zero{0, 0, 0};
  r3dV p;
  r3dVRandomPerp(&v, 0, &p);
  EXPECT_TRUE(NearV(p, {0, 1, 0}));
  r3dVRandomPerp(&zero, 30, &p);
  EXPECT_TRUE(NearV(p, zero, 0));
}

TEST(VectorAngles, Cone) {
  r3dM m;
  r3dMComposeTRS(1, 0, 0, 0, 90, 0, 1, 1, 1, &m);  // Z axis turned onto +X
  const r3dV p{4, 0, 1};
  float d, a;
  r3dMPointDistAngle(&m, &p, &d, &a);
  EXPECT_NEAR(d, std::sqrt(10.0f), 1e-5f);
  EXPECT_NEAR(a, std::atan2(1.0f, 3.0f) * R3D_RAD2DEG, 1e-3f);
  EXPECT_EQ(r3dMPointInCone(&m, &p, 4, 20), 1);
  EXPECT_EQ(r3dMPointInCone(&m, &p, 3, 20), 0);
  EXPECT_EQ(r3dMPointInCone(&m, &p, 4, 15), 0);
  EXPECT_EQ(r3dMPointInCone(&m, nullptr, 4, 20), 0);
}

}  // namespace
