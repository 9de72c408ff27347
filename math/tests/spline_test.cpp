// Key splines: segment search, insertion, evaluation of every kind at keys,
// between keys and past the ends in each end mode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "math/r3d.h"
#include "math/tests/math_test_util.h"

namespace {

SplinePtr Simple(int32_t kind, uint32_t flags, std::initializer_list<std::pair<float, float>> keys) {
  SplinePtr s(r3dSplCreate(kind, flags, 0));
  for (const auto& k : keys) {
    const r3dSPLKEY key{0, k.first, k.second};
    EXPECT_GE(r3dSplInsertKey(s.get(), 0, &key), 0);
  }
  return s;
}

struct EvalCase {
  float t, want;
  int32_t status;
};

void ExpectEval(r3dSpline* s, std::initializer_list<EvalCase> cases, float eps = 1e-4f) {
  for (const EvalCase& c : cases) {
    int32_t status = -7;
    const float v = r3dSplEval(s, c.t, &status);
    EXPECT_NEAR(v, c.want, eps) << "kind " << std::hex << s->kind << std::dec << " flags " << s->flags << " t "
                                << c.t;
    EXPECT_EQ(status, c.status) << "t " << c.t;
  }
}

// ---- Creation and keys -----------------------------------------------------

TEST(Spline, CreateKnowsTheKinds) {
  const int32_t kinds[] = {0, 0x111, 0x211, 0x221, 0x231, 0x311, 0x421, 0x431, 0x511};
  const int32_t sizes[] = {0, 12, 12, 16, 20, 20, 32, 44, 12};
  for (int i = 0; i < 9; ++i) {
    SplinePtr s(r3dSplCreate(kinds[i], 0, 5));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->keySize, sizes[i]);
    EXPECT_EQ(s->value, 5);
    EXPECT_EQ(s->keyCount, 0);
  }
  EXPECT_EQ(r3dSplCreate(0x411, 0, 0), nullptr);
  EXPECT_EQ(r3dSplCreate(-1, 0, 0), nullptr);
  r3dSplDestroy(nullptr);
}

TEST(Spline, FindSegment) {
  SplinePtr s = Simple(0x211, 0, {{0, 0}, {1, 1}, {2, 2}});
  struct Case {
    float t;
    int32_t seg;
  } cases[] = {{-1, -3}, {0, 0}, {0.5f, 0}, {1, 1}, {1.99f, 1}, {2, -2}, {7, -2}, {0.1f, 0}};
  for (const Case& c : cases) EXPECT_EQ(r3dSplFindSegment(s.get(), c.t), c.seg) << c.t;
  SplinePtr empty(r3dSplCreate(0x211, 0, 0));
  EXPECT_EQ(r3dSplFindSegment(empty.get(), 0), -4);
  EXPECT_EQ(r3dSplFindSegment(s.get(), std::numeric_limits<float>::quiet_NaN()), -1);
}

TEST(Spline, CachedSegmentFollowsTheParameter) {
  SplinePtr s = Simple(0x211, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}});
  r3dSplEval(s.get(), 2.5f, nullptr);
  EXPECT_EQ(s->cachedSegment, 2);
  r3dSplEval(s.get(), 0.5f, nullptr);  // behind the cache: scan from the start
  EXPECT_EQ(s->cachedSegment, 0);
  s->cachedSegment = 99;  // a stale cache is reset
  EXPECT_EQ(r3dSplFindSegment(s.get(), 1.5f), 1);
}

TEST(Spline, InsertByTimeAndByIndex) {
  SplinePtr s = Simple(0x211, 0, {{2, 20}, {0, 0}, {1, 10}, {3, 30}});
  ASSERT_EQ(s->keyCount, 4);
  auto* k = static_cast<r3dSPLKEY*>(s->keys);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(k[i].time, static_cast<float>(i));
  // The same time goes after the existing key.
  const r3dSPLKEY same{0, 1, 11};
  EXPECT_EQ(r3dSplInsertKey(s.get(), 0, &same), 2);
  k = static_cast<r3dSPLKEY*>(s->keys);
  EXPECT_EQ(k[1].value, 10);
  EXPECT_EQ(k[2].value, 11);
  const r3dSPLKEY last{0, 3, 31};
  EXPECT_EQ(r3dSplInsertKey(s.get(), 0, &last), 5);
  EXPECT_EQ(r3dSplInsertKey(s.get(), 0, nullptr), -1);
  EXPECT_EQ(r3dSplInsertKey(nullptr, 0, &last), -1);

  SplinePtr b(r3dSplCreate(0x421, 0, 0));
  const r3dSPLKEYB2 kb = Bez(1, 2, 0, 0, 0, 0);
  EXPECT_EQ(r3dSplInsertKey(b.get(), 1, &kb), -1);  // beyond the count
  EXPECT_EQ(r3dSplInsertKey(b.get(), 0, &kb), 0);
  EXPECT_EQ(r3dSplInsertKey(b.get(), 1, &kb), 1);
  EXPECT_EQ(r3dSplInsertKey(b.get(), -1, &kb), -1);

  SplinePtr none(r3dSplCreate(0, 0, 0));
  EXPECT_EQ(r3dSplInsertKey(none.get(), 0, &last), -1);
}

TEST(Spline, SetKeyCountAndDuplicate) {
  SplinePtr s = Simple(0x311, 1, {});
  ASSERT_EQ(r3dSplSetKeyCount(s.get(), 3), 1);
  EXPECT_EQ(s->keyCount, 3);
  const auto* k = static_cast<const r3dSPLKEYH*>(s->keys);
  EXPECT_EQ(k[2].outSlope, 0.0f);
  static_cast<r3dSPLKEYH*>(s->keys)[1].value = 5;
  SplinePtr d(r3dSplDuplicate(s.get()));
  ASSERT_NE(d, nullptr);
  EXPECT_NE(d->keys, s->keys);
  EXPECT_EQ(static_cast<r3dSPLKEYH*>(d->keys)[1].value, 5);
  EXPECT_EQ(d->flags, 1u);
  EXPECT_EQ(r3dSplSetKeyCount(s.get(), 0), 1);
  EXPECT_EQ(s->keyCount, 0);
  EXPECT_EQ(r3dSplSetKeyCount(s.get(), -2), 0);
  EXPECT_EQ(s->keyCount, 0);
}

TEST(Spline, BezierHandles) {
  SplinePtr b2(r3dSplCreate(0x421, 0, 0)), b3(r3dSplCreate(0x431, 0, 0)), p(r3dSplCreate(0x511, 0, 0));
  uint8_t key[44] = {};
  EXPECT_EQ(reinterpret_cast<uint8_t*>(r3dSplKeyInHandle(b2.get(), key)), key + 16);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(r3dSplKeyOutHandle(b2.get(), key)), key + 24);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(r3dSplKeyInHandle(b3.get(), key)), key + 20);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(r3dSplKeyOutHandle(b3.get(), key)), key + 32);
  EXPECT_EQ(r3dSplKeyInHandle(p.get(), key), nullptr);
}

// ---- Evaluation ------------------------------------------------------------

TEST(SplineEval, TwoKeyEndModes) {
  // Keys at 0 and 1; evaluated at 2 in the three end modes.
  SplinePtr clamp = Simple(0x211, 0, {{0, 0}, {1, 10}});
  SplinePtr extra = Simple(0x211, 1, {{0, 0}, {1, 10}});
  SplinePtr wrap = Simple(0x211, 2, {{0, 0}, {1, 10}});
  ExpectEval(clamp.get(), {{2, 10, 1}, {-1, 0, 1}});
  ExpectEval(extra.get(), {{2, 20, 1}, {-1, -10, 1}});
  ExpectEval(wrap.get(), {{2, 0, 1}, {1.5f, 5, 1}, {-0.25f, 7.5f, 1}});
}

TEST(SplineEval, Step) {
  for (uint32_t flags : {0u, 1u}) {
    SplinePtr s = Simple(0x111, flags, {{0, 1}, {1, 3}, {2, 2}});
    ExpectEval(s.get(), {{0, 1, 1}, {0.5f, 1, 1}, {1, 3, 1}, {1.5f, 3, 1}, {2, 2, 1}, {-1, 1, 1}, {5, 2, 1}});
  }
  SplinePtr w = Simple(0x111, 2, {{0, 1}, {1, 3}, {2, 2}});
  ExpectEval(w.get(), {{2.5f, 1, 1}, {-0.5f, 3, 1}});
}

TEST(SplineEval, Linear) {
  SplinePtr s = Simple(0x211, 0, {{0, 1}, {1, 3}, {2, 2}});
  ExpectEval(s.get(), {{0, 1, 1}, {0.5f, 2, 1}, {1, 3, 1}, {1.5f, 2.5f, 1}, {2, 2, 1}, {3, 2, 1}, {-1, 1, 1}});
  s->flags = 1;
  ExpectEval(s.get(), {{3, 1, 1}, {-1, -1, 1}});
  s->flags = 5;
  ExpectEval(s.get(), {{2.5f, 2, 1}, {4, 1, 1}});
  // Coincident end keys: the extended line is undefined, the result 0.
  SplinePtr flat = Simple(0x211, 1, {{0, 1}, {1, 3}, {1, 4}});
  ExpectEval(flat.get(), {{2, 0, 1}});
}

TEST(SplineEval, Hermite) {
  SplinePtr s(r3dSplCreate(0x311, 1, 0));
  const r3dSPLKEYH k0{0, 0, 0, 0.5f, 0}, k1{0, 1, 1, 2, 0};
  r3dSplInsertKey(s.get(), 0, &k0);
  r3dSplInsertKey(s.get(), 0, &k1);
  // Inside: key 0's out-slope (0) and key 1's in-slope (2). Past the ends:
  // each end key's in-slope.
  ExpectEval(s.get(), {{0, 0, 1}, {0.25f, 0.0625f, 1}, {0.5f, 0.25f, 1}, {1, 1, 1}, {2, 3, 1}, {-2, -1, 1}});
  static_cast<r3dSPLKEYH*>(s->keys)[0].flags = 1;  // linear segment
  ExpectEval(s.get(), {{0.25f, 0.25f, 1}});
  static_cast<r3dSPLKEYH*>(s->keys)[0].flags = 0;
  static_cast<r3dSPLKEYH*>(s->keys)[0].outSlope = 1;
  static_cast<r3dSPLKEYH*>(s->keys)[1].inSlope = 1;
  ExpectEval(s.get(), {{0.3f, 0.3f, 1}});  // unit slopes reproduce the line
  s->flags = 0;
  ExpectEval(s.get(), {{2, 1, 1}, {-2, 0, 1}});
  s->flags = 2;
  ExpectEval(s.get(), {{1.5f, 0.5f, 1}, {-0.75f, 0.25f, 1}});
}

TEST(SplineEval, Polynomial) {
  SplinePtr s = Simple(0x511, 0, {{0, 0}, {1, 1}, {2, 4}});
  ExpectEval(s.get(), {{0, 0, 1}, {0.5f, 0.25f, 1}, {1, 1, 1}, {1.5f, 2.25f, 1}, {2, 4, 1}, {3, 4, 1}});
  s->flags = 1;
  // The line through the end key and a point just inside the range.
  ExpectEval(s.get(), {{3, 4 + 3.999f, 1}, {-1, -0.001f, 1}}, 2e-3f);
  s->flags = 2;
  ExpectEval(s.get(), {{2.5f, 0.25f, 1}});
  static_cast<r3dSPLKEY*>(s->keys)[0].flags = 1;  // linear from key 0
  s->flags = 0;
  ExpectEval(s.get(), {{0.5f, 0.5f, 1}, {1.5f, 2.25f, 1}});
}

TEST(SplineEval, PolynomialWithSharedTimesStaysFinite) {
  SplinePtr s(r3dSplCreate(0x511, 0, 0));
  ASSERT_EQ(r3dSplSetKeyCount(s.get(), 3), 1);
  auto* k = static_cast<r3dSPLKEY*>(s->keys);
  k[0] = {0, 0, 0};
  k[1] = {0, 1, 1};
  k[2] = {0, 1, 5};
  int32_t status;
  EXPECT_TRUE(std::isfinite(r3dSplEval(s.get(), 0.5f, &status)));
}

using Keys = std::vector<std::pair<float, float>>;

// The polynomial as a plain loop: each key's factors in key order (keys that
// share a time merged), the products summed in key order.
float LagrangeByLoops(const Keys& keys, float t) {
  double sum = 0.0;
  for (size_t i = 0; i < keys.size(); ++i) {
    const double ti = keys[i].first;
    bool duplicate = false;
    for (size_t j = 0; j < i; ++j) duplicate = duplicate || keys[j].first == ti;
    if (duplicate) continue;
    double w = keys[i].second;
    for (size_t j = 0; j < keys.size(); ++j) {
      const double tj = keys[j].first;
      if (j == i || tj == ti) continue;
      w *= (t - tj) / (ti - tj);
    }
    sum += w;
  }
  return static_cast<float>(sum);
}

SplinePtr PolyOf(const Keys& keys) {
  SplinePtr s(r3dSplCreate(R3D_SPL_POLY, R3D_SPL_CLAMP, 0));
  for (const auto& k : keys) {
    const r3dSPLKEY key{0, k.first, k.second};
    EXPECT_GE(r3dSplInsertKey(s.get(), 0, &key), 0);
  }
  return s;
}

// Keys at times near 0, 1, 2, ... (from a fixed seed) on a parabola: the sum
// then cancels heavily, so a factor taken in another order or rounded
// otherwise shows in the float result.
Keys Scattered(int n, uint32_t seed) {
  Keys keys;
  for (int i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const float t = static_cast<float>(i) + 0.3f * static_cast<float>(seed >> 8) / 16777216.0f;
    keys.push_back({t, 1.0f + 0.5f * t - 0.01f * t * t});
  }
  return keys;
}

// Between keys, away from them, the value is the loop's to the bit: for short
// and long curves, curves longer than the cached ones and merged keys.
void ExpectPolyBitsLikeLoops(r3dSpline* s, const Keys& keys) {
  for (size_t k = 0; k + 1 < keys.size(); ++k)
    for (float u : {0.1f, 0.25f, 0.4f, 0.5f, 0.6f, 0.75f, 0.9f}) {
      if (keys[k + 1].first - keys[k].first < 0.1f) continue;  // the merged pair: at a key
      const float t = keys[k].first + u * (keys[k + 1].first - keys[k].first);
      int32_t status = 0;
      const float got = r3dSplEval(s, t, &status);
      const float want = LagrangeByLoops(keys, t);
      uint32_t gotBits, wantBits;
      std::memcpy(&gotBits, &got, 4);
      std::memcpy(&wantBits, &want, 4);
      EXPECT_EQ(gotBits, wantBits) << keys.size() << " keys, t " << t;
      EXPECT_EQ(status, 1);
    }
}

TEST(SplineEval, PolynomialIsTheLagrangeSumBitForBit) {
  Keys merged = Scattered(10, 7);
  merged[4].first = merged[3].first;  // shares a time with key 3, which counts
  merged[4].second = 100.0f;
  for (const Keys& keys : {Scattered(2, 1), Scattered(4, 2), Scattered(17, 3), Scattered(32, 4), Scattered(64, 5),
                           Scattered(65, 6), merged}) {
    SplinePtr s = PolyOf(keys);
    ExpectPolyBitsLikeLoops(s.get(), keys);
  }
}

TEST(SplineEval, PolynomialFollowsKeysChangedInPlace) {
  // More curves than a thread keeps the factors of, evaluated in turn.
  std::vector<Keys> keys;
  std::vector<SplinePtr> curves;
  for (int c = 0; c < 6; ++c) {
    keys.push_back(Scattered(12, 100 + static_cast<uint32_t>(c)));
    curves.push_back(PolyOf(keys.back()));
  }
  for (int round = 0; round < 3; ++round) {
    for (size_t c = 0; c < curves.size(); ++c) {
      // A key's time and value moved through the key pointer, the order kept.
      auto* k = static_cast<r3dSPLKEY*>(r3dSplKey(curves[c].get(), 5));
      ASSERT_NE(k, nullptr);
      k->time += 0.05f;
      k->value -= 1.0f;
      keys[c][5] = {k->time, k->value};
      ExpectPolyBitsLikeLoops(curves[c].get(), keys[c]);
    }
  }
  // A key added: the factors are made anew for thirteen keys.
  const r3dSPLKEY added{0, 12.5f, 2.0f};
  ASSERT_EQ(r3dSplInsertKey(curves[0].get(), 0, &added), 12);
  keys[0].push_back({12.5f, 2.0f});
  ExpectPolyBitsLikeLoops(curves[0].get(), keys[0]);
}

TEST(SplineEval, SingleKeyAndNoResult) {
  SplinePtr one = Simple(0x211, 1, {{3, 7}});
  ExpectEval(one.get(), {{0, 7, 1}, {3, 7, 1}, {9, 7, 1}});
  SplinePtr empty(r3dSplCreate(0x511, 0, 0));
  ExpectEval(empty.get(), {{0, 0, 0}});
  // Kinds without an evaluation.
  SplinePtr pair(r3dSplCreate(0x221, 0, 0)), triple(r3dSplCreate(0x231, 0, 0)), bez3(r3dSplCreate(0x431, 0, 0));
  const r3dSPLKEY2 k2{0, 0, {1, 2}};
  const r3dSPLKEY3 k3{0, 0, {1, 2, 3}};
  const r3dSPLKEYB3 kb{0, 0, 1, 2, 3, {0, 0, 0}, {1, 1, 1}};
  r3dSplInsertKey(pair.get(), 0, &k2);
  r3dSplInsertKey(triple.get(), 0, &k3);
  r3dSplInsertKey(bez3.get(), 0, &kb);
  for (r3dSpline* s : {pair.get(), triple.get(), bez3.get()}) {
    EXPECT_EQ(s->keyCount, 1);
    ExpectEval(s, {{0, 0, 0}, {5, 0, 0}});
  }
  SplinePtr lin = Simple(0x211, 0, {{0, 0}, {1, 1}});
  ExpectEval(lin.get(), {{std::numeric_limits<float>::quiet_NaN(), 0, 0}});
  EXPECT_EQ(r3dSplEval(nullptr, 0, nullptr), 0.0f);
}

TEST(SplineEval, Bezier) {
  // Handles on the thirds: a straight curve y = 2x, then a flat second segment.
  SplinePtr s(r3dSplCreate(0x421, 1, 0));
  const r3dSPLKEYB2 k[3] = {Bez(0, 0, -1, 0, 1.0f / 3, 2.0f / 3), Bez(1, 2, 2.0f / 3, 4.0f / 3, 4.0f / 3, 2),
                            Bez(2, 2, 5.0f / 3, 2, 3, 2)};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(r3dSplInsertKey(s.get(), i, &k[i]), i);
  ExpectEval(
      s.get(),
      {{-1, 0, 1}, {0, 0, 1}, {0.25f, 0.5f, 1}, {0.5f, 1, 1}, {1, 2, 1}, {1.5f, 2, 1}, {2, 2, 1}, {5, 2, 1}},
      3e-3f);
  // Ease-in curve: monotonic between its ends.
  SplinePtr e(r3dSplCreate(0x421, 0, 0));
  const r3dSPLKEYB2 a = Bez(0, 0, -1, 0, 0.5f, 0), b = Bez(1, 1, 0.5f, 1, 2, 1);
  r3dSplInsertKey(e.get(), 0, &a);
  r3dSplInsertKey(e.get(), 1, &b);
  float prev = -1;
  for (float t = 0; t <= 1.0f; t += 0.05f) {
    const float v = r3dSplEval(e.get(), t, nullptr);
    EXPECT_GE(v, prev - 1e-4f);
    prev = v;
  }
  EXPECT_NEAR(r3dSplEval(e.get(), 0.5f, nullptr), 0.5f, 1e-3f);  // symmetric
  SplinePtr none(r3dSplCreate(0x421, 0, 0));
  ExpectEval(none.get(), {{0, 0, 0}});
}

}  // namespace
