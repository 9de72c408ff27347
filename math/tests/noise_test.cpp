// Noise generators, the game clock with an injected time source, and the
// approach functions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "math/r3d.h"
#include "math/tim_local.h"
#include "platform/win/winclock.h"

namespace {

struct NoiseDeleter {
  void operator()(noiseGEN* g) const { noiseDestroy(g); }
};
using NoisePtr = std::unique_ptr<noiseGEN, NoiseDeleter>;

const r3dV kPoints[] = {{0.5f, 0.25f, 0.75f}, {10.3f, -4.7f, 2.2f}, {-0.01f, 100.5f, -33.3f}, {3, 4, 5}};

// ---- Noise -----------------------------------------------------------------

TEST(Noise, CreateRefusesBadArguments) {
  EXPECT_EQ(noiseCreate(0, 0), nullptr);
  EXPECT_EQ(noiseCreate(0, 32768), nullptr);
  EXPECT_EQ(noiseCreate(5, 256), nullptr);
  EXPECT_EQ(noiseCreate(-1, 256), nullptr);
  NoisePtr g(noiseCreate(0, 1));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->flags, NOISE_STRETCH);
  noiseDestroy(nullptr);
}

TEST(Noise, PermutationIsSharedAndComplete) {
  NoisePtr a(noiseCreate(1, 256)), b(noiseCreate(3, 256));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(std::memcmp(a->perm, b->perm, 256 * sizeof(int32_t)), 0);
  bool seen[256] = {};
  for (int i = 0; i < 256; ++i) {
    ASSERT_GE(a->perm[i], 0);
    ASSERT_LT(a->perm[i], 256);
    EXPECT_FALSE(seen[a->perm[i]]);
    seen[a->perm[i]] = true;
  }
}

TEST(Noise, ZeroBeforeSeeding) {
  for (int kind = 0; kind < 5; ++kind) {
    NoisePtr g(noiseCreate(kind, 64));
    for (const r3dV& p : kPoints) EXPECT_NEAR(noiseEvalUnit(g.get(), &p), 0.0f, 1e-6f) << kind;
  }
}

TEST(Noise, RepeatableFromASeed) {
  for (int kind = 0; kind < 5; ++kind) {
    NoisePtr a(noiseCreate(kind, 256)), b(noiseCreate(kind, 256));
    noiseEval(a.get(), 42);
    noiseEval(b.get(), 42);
    bool anyNonZero = false;
    for (const r3dV& p : kPoints) {
      const float va = noiseEvalUnit(a.get(), &p);
      EXPECT_EQ(va, noiseEvalUnit(b.get(), &p)) << kind;
      EXPECT_TRUE(std::isfinite(va));
      anyNonZero |= va != 0.0f;
    }
    EXPECT_TRUE(anyNonZero) << kind;
    noiseEval(b.get(), 43);
    bool differs = false;
    for (const r3dV& p : kPoints) differs |= noiseEvalUnit(a.get(), &p) != noiseEvalUnit(b.get(), &p);
    EXPECT_TRUE(differs) << kind;
  }
}

TEST(Noise, SeedingReseedsTheGenerator) {
  NoisePtr g(noiseCreate(1, 4));  // one draw per entry
  noiseEval(g.get(), 5);
  const int next = r3dRand();
  r3dSrand(5);
  for (int i = 0; i < 4; ++i) r3dRand();
  EXPECT_EQ(next, r3dRand());
  // Creation reseeds with 1 for the permutation.
  NoisePtr h(noiseCreate(1, 4));
  const int afterCreate = r3dRand();
  r3dSrand(1);
  for (int i = 0; i < 4; ++i) r3dRand();
  EXPECT_EQ(afterCreate, r3dRand());
}

TEST(Noise, GradientVanishesOnTheLattice) {
  NoisePtr g(noiseCreate(0, 256));
  noiseEval(g.get(), 0);
  const r3dV lattice[] = {{0, 0, 0}, {1, 2, 3}, {-5, 7, 100}};
  for (const r3dV& p : lattice) EXPECT_NEAR(noiseEvalUnit(g.get(), &p), 0.0f, 1e-5f);
  for (const r3dV& p : kPoints) {
    const float v = noiseEvalUnit(g.get(), &p);
    EXPECT_GE(v, -1.0f);
    EXPECT_LE(v, 1.0f);
  }
  g->flags |= NOISE_UNIT;
  for (const r3dV& p : lattice) EXPECT_NEAR(noiseEvalUnit(g.get(), &p), 0.5f, 1e-5f);
}

TEST(Noise, GradientStretch) {
  // One lattice entry: every corner has the gradient (gx, 0, 0), so the raw
  // value at x = f is gx (f - s(f)): 0.09375 gx at f = 0.25.
  NoisePtr g(noiseCreate(0, 1));
  r3dV* grad = static_cast<r3dV*>(g->entries);
  const r3dV p{0.25f, 0, 0};
  struct Case {
    float gx, raw, stretched;
  } cases[] = {{1, 0.09375f, 0.3125f}, {4, 0.375f, 1}, {-4, -0.375f, -1}, {0, 0, 0}};
  for (const Case& c : cases) {
    *grad = r3dV{c.gx, 0, 0};
    g->flags = 0;
    EXPECT_NEAR(noiseEvalUnit(g.get(), &p), c.raw, 1e-6f);
    g->flags = NOISE_STRETCH;
    EXPECT_NEAR(noiseEvalUnit(g.get(), &p), c.stretched, 1e-6f) << c.gx;
  }
}

TEST(Noise, ValueNoiseHitsTheLatticeValues) {
  // A lattice of four set by hand: perm {2, 0, 3, 1}, values {-0.5, 0.25,
  // 0.75, -1}. A lattice point takes the value of entry p[(p[(p[z & 3] + y) &
  // 3] + x) & 3], worked out here:
  //   (0, 0, 0):   p[0] = 2, p[2] = 3, p[3] = 1          -> 0.25
  //   (3, 1, 4):   p[0] = 2, p[(2 + 1) & 3] = 1, p[(1 + 3) & 3] = 2 -> 0.75
  //   (-2, 5, 17): p[1] = 0, p[(0 + 5) & 3] = 0, p[(0 - 2) & 3] = 3 -> -1
  NoisePtr h(noiseCreate(1, 4));
  ASSERT_NE(h, nullptr);
  const int32_t perm[4] = {2, 0, 3, 1};
  const float values[4] = {-0.5f, 0.25f, 0.75f, -1.0f};
  std::memcpy(h->perm, perm, sizeof perm);
  std::memcpy(h->entries, values, sizeof values);
  const struct {
    r3dV p;
    float want;
  } cases[] = {{{0, 0, 0}, 0.25f}, {{3, 1, 4}, 0.75f}, {{-2, 5, 17}, -1.0f}};
  for (const auto& c : cases) EXPECT_NEAR(noiseEvalUnit(h.get(), &c.p), c.want, 1e-5f) << c.want;

  NoisePtr g(noiseCreate(1, 256));
  noiseEval(g.get(), 9);
  // Started or not, the module gives the same values.
  const float cold = noiseEvalUnit(g.get(), &kPoints[1]);
  ASSERT_EQ(noiseInit(), 1);
  ASSERT_EQ(noiseInit(), 1);
  EXPECT_EQ(noiseEvalUnit(g.get(), &kPoints[1]), cold);
  noiseTerm();
  EXPECT_EQ(noiseEvalUnit(g.get(), &kPoints[1]), cold);
  noiseTerm();
  noiseTerm();  // unmatched: ignored
}

// With a lattice of one entry every cell holds the same entry, so the kernel
// kinds reduce to sums that can be written out directly.
double CatmullRom(double d) {
  return d < 1 ? (3 * d * d * d - 5 * d * d + 2) / 2 : (-d * d * d + 5 * d * d - 8 * d + 4) / 2;
}

TEST(Noise, KernelKindsSumTheirCells) {
  const float e[4] = {0.2f, 0.7f, 0.4f, 0.6f};  // jitter x, y, z and a value
  const r3dV p{3.3f, -1.6f, 0.45f};
  const double f[3] = {p.x - std::floor(p.x), p.y - std::floor(p.y), p.z - std::floor(p.z)};
  for (int kind = 2; kind <= 4; ++kind) {
    NoisePtr g(noiseCreate(kind, 1));
    ASSERT_NE(g, nullptr);
    const bool jittered = kind != 2;
    std::memcpy(g->entries, jittered ? e : e + 3, jittered ? sizeof(e) : sizeof(float));
    const int reach = kind == 4 ? 1 : 2;
    double want = 0;
    for (int i = -reach; i <= reach; ++i)
      for (int j = -reach; j <= reach; ++j)
        for (int k = -reach; k <= reach; ++k) {
          const double o[3] = {i + (jittered ? e[0] : 0.0), j + (jittered ? e[1] : 0.0),
                               k + (jittered ? e[2] : 0.0)};
          double d2 = 0;
          for (int a = 0; a < 3; ++a) d2 += (f[a] - o[a]) * (f[a] - o[a]);
          if (kind == 4) {
            if (d2 <= 1) want += CatmullRom(std::sqrt(std::trunc(d2 * 500) * 0.002)) * e[3] * 0.5;
          } else if (d2 <= 4) {
            want += CatmullRom(std::sqrt(d2)) * e[3];
          }
        }
    EXPECT_NEAR(noiseEvalUnit(g.get(), &p), want, 1e-4) << kind;
  }
}

// A coordinate that is not a number or lies beyond the integer range counts
// as 0, so each odd point gives the value of a plain one. Bounds on the size
// of a value, from the algorithm: the stretch clamps kind 0 to 1; kind 1
// interpolates entries in -1..1 with four-point polynomials whose weights sum
// in size to at most 1.632 on the interval used, per axis; the kernel kinds
// add per cell visited (125, 125, 27) at most a kernel value of 1 times an
// entry of at most 1 (kind 4: 0.5, halved again).
TEST(Noise, PointsOutsideTheIntegerRange) {
  const float bound[5] = {1.0f, 1.632f * 1.632f * 1.632f, 125.0f, 125.0f, 27 * 0.25f};
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    r3dV odd, plain;
  } cases[] = {{{inf, 0, 0}, {0, 0, 0}},
               {{nan, 1, 2}, {0, 1, 2}},
               {{3e30f, -3e30f, 0}, {0, 0, 0}},
               {{-inf, 0.5f, nan}, {0, 0.5f, 0}}};
  for (int kind = 0; kind < 5; ++kind) {
    NoisePtr g(noiseCreate(kind, 256));
    ASSERT_NE(g, nullptr);
    noiseEval(g.get(), 1);
    for (const auto& c : cases) {
      const float v = noiseEvalUnit(g.get(), &c.odd);
      EXPECT_TRUE(std::isfinite(v)) << kind;
      EXPECT_LE(std::fabs(v), bound[kind]) << kind;
      EXPECT_EQ(v, noiseEvalUnit(g.get(), &c.plain)) << kind;
    }
  }
}

// ---- Approach functions ----------------------------------------------------

TEST(Approach, Values) {
  EXPECT_FLOAT_EQ(mathApproach(1, 5, 2, 0.5f), 2);
  EXPECT_FLOAT_EQ(mathApproach(4.5f, 5, 2, 0.5f), 5);
  EXPECT_FLOAT_EQ(mathApproach(5, 1, 2, 0.5f), 4);
  const r3dV v{0, 10, 3}, t{1, 0, 3};
  r3dV out;
  mathApproachV(&v, &t, 4, 0.5f, &out);
  EXPECT_FLOAT_EQ(out.x, 1);
  EXPECT_FLOAT_EQ(out.y, 8);
  EXPECT_FLOAT_EQ(out.z, 3);
  EXPECT_FLOAT_EQ(mathPowFalloff(3, 2, 2, 0), 1);
  EXPECT_FLOAT_EQ(mathPowFalloff(3, 0, 2, 0), 0);
  EXPECT_FLOAT_EQ(mathPowFalloff(1, 4, 2, 0), 0.0625f);
  EXPECT_FLOAT_EQ(mathPowFalloff(std::numeric_limits<float>::quiet_NaN(), 4, 2, 0), 0);
}

// ---- Game clock ------------------------------------------------------------

uint64_t g_ns = 0;
uint64_t FakeNs() { return g_ns; }

class Clock : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ns = 5000000000ull;
    previous_ = winSetTimeSource(FakeNs);
  }
  void TearDown() override {
    winSetTimeSource(previous_);
    _timSelectPath(0);
  }
  static void Advance(double seconds) { g_ns += static_cast<uint64_t>(seconds * 1e9 + 0.5); }
  winTIMESOURCE previous_ = nullptr;
};

TEST_F(Clock, CounterPathPauseAndStep) {
  _timSelectPath(1);
  EXPECT_EQ(timTimer(TIM_RESET), 0.0);
  Advance(0.25);
  EXPECT_NEAR(timTimer(TIM_DELTA), 0.25, 1e-9);
  EXPECT_NEAR(timTimer(TIM_GAME), 0.25, 1e-9);
  Advance(0.5);
  EXPECT_EQ(timTimer(TIM_PAUSE), 0.0);
  Advance(1.0);
  EXPECT_EQ(timTimer(TIM_DELTA), 0.0);
  EXPECT_EQ(timTimer(TIM_DELTA), 0.0);
  EXPECT_NEAR(timTimer(TIM_GAME), 0.75, 1e-9);  // stands still
  EXPECT_EQ(timTimer(TIM_STEP), 0.0);
  EXPECT_NEAR(timTimer(TIM_GAME), 0.85, 1e-9);
  EXPECT_NEAR(timTimer(TIM_DELTA), 0.1, 1e-9);
  EXPECT_NEAR(timTimer(TIM_ABSOLUTE), 6.75, 1e-9);  // real time runs on
  EXPECT_EQ(timTimer(TIM_RESUME), 0.0);
  EXPECT_NEAR(timTimer(TIM_GAME), 0.85, 1e-9);
  EXPECT_EQ(timTimer(TIM_DELTA), 0.0);
  Advance(0.5);
  EXPECT_NEAR(timTimer(TIM_GAME), 1.35, 1e-9);
  EXPECT_NEAR(timTimer(TIM_DELTA), 0.5, 1e-9);
  // Resume and step while running change nothing.
  timTimer(TIM_RESUME);
  timTimer(TIM_STEP);
  EXPECT_NEAR(timTimer(TIM_GAME), 1.35, 1e-9);
  EXPECT_EQ(timTimer(7), -1.0);
  EXPECT_EQ(timTimer(-1), -1.0);
}

TEST_F(Clock, MillisecondPathPauseAndStep) {
  _timSelectPath(2);
  timTimer(TIM_RESET);
  Advance(0.25);
  EXPECT_NEAR(timTimer(TIM_DELTA), 0.25, 1e-9);
  Advance(0.5);
  timTimer(TIM_PAUSE);
  Advance(1.0);
  // The first delta after the pause runs up to the pause, the next is 0.
  EXPECT_NEAR(timTimer(TIM_DELTA), 0.5, 1e-9);
  EXPECT_EQ(timTimer(TIM_DELTA), 0.0);
  EXPECT_NEAR(timTimer(TIM_GAME), 0.75, 1e-9);
  timTimer(TIM_STEP);
  EXPECT_NEAR(timTimer(TIM_GAME), 0.85, 1e-9);
  EXPECT_NEAR(timTimer(TIM_ABSOLUTE), 6.75, 1e-9);
  timTimer(TIM_RESUME);
  EXPECT_NEAR(timTimer(TIM_GAME), 0.85, 1e-9);
  Advance(0.5);
  EXPECT_NEAR(timTimer(TIM_GAME), 1.35, 1e-9);
  EXPECT_EQ(timTimer(9), -1.0);
}

TEST_F(Clock, PauseAtCounterZeroStillPauses) {
  g_ns = 0;
  _timSelectPath(1);
  timTimer(TIM_RESET);
  timTimer(TIM_PAUSE);  // the pause stamp is 0 here
  Advance(2.0);
  EXPECT_EQ(timTimer(TIM_GAME), 0.0);
}

TEST_F(Clock, FirstCallPicksTheCounter) {
  _timSelectPath(0);
  timTimer(TIM_RESET);
  Advance(0.001);
  EXPECT_NEAR(timTimer(TIM_DELTA), 0.001, 1e-9);  // nanosecond ticks, not whole milliseconds
}

}  // namespace
