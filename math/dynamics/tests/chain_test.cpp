// Link chains: a hanging chain stays at rest, a released chain settles under
// gravity, lengths are kept, driven links are left alone, link matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "math/dynamics/r3ddyn.h"
#include "math/geometry/tests/geo_test_util.h"

namespace {

constexpr float LINK = 0.2f;

struct Chain {
  int32_t n;
  std::vector<chainLINK> links;
  std::vector<chainSTATE> buf[3];
  chainSTATE *prev, *cur, *next;
  chainHANDLE* h;

  // Link 0 is driven at the origin; the rest direction of every link hangs down.
  Chain(int32_t count, bool horizontal) : n(count), links(count) {
    for (int32_t i = 0; i < n; ++i) {
      chainLINK& l = links[i];
      l = chainLINK{};
      l.mass = 0.1f;
      l.stiffness = 0.05f;
      l.damping = 0.02f;
      l.dragD = 0.5f;
      l.dragC = 0.1f;
      r3dMComposeTRS(0, 0, 0, 0, 0, i == 1 ? -90.0f : 0.0f, 1, 1, 1, &l.rest);
    }
    links[0].flags = CHAIN_DRIVEN;
    std::vector<chainSTATE> s(n);
    for (int32_t i = 0; i < n; ++i) {
      s[i] = chainSTATE{};
      float d = LINK * static_cast<float>(i);
      s[i].position = horizontal ? v3(d, 0, 0) : v3(0, -d, 0);
    }
    r3dM base;
    r3dMComposeTRS(0, 0, 0, 0, 0, 0, 1, 1, 1, &base);
    chainSetMatrices(&base, n, links.data(), s.data());
    for (auto& b : buf) b = s;
    prev = buf[0].data();
    cur = buf[1].data();
    next = buf[2].data();
    h = chainCreate(n);
  }
  ~Chain() { chainDestroy(h); }

  int step(float dt) {
    cur[0].position = v3(0, 0, 0);  // the owner places the driven foot
    int r = chainStep(h, n, links.data(), prev, cur, next, 0, dt, 0, dt);
    chainSTATE* old = prev;
    prev = cur;
    cur = next;
    next = old;
    return r;
  }

  float length(int32_t i) const {
    r3dV a = cur[i - 1].position, b = cur[i].position;
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
  }
};

r3dV wind = {0.3f, 0, 0};
void windHook(int32_t, int32_t, const chainLINK*, r3dV* force) { *force = wind; }

}  // namespace

TEST(Chain, HangingChainStaysAtRest) {
  Chain c(5, false);
  ASSERT_NE(c.h, nullptr);
  for (int s = 0; s < 500; ++s) ASSERT_EQ(c.step(0.01f), 1);
  for (int32_t i = 1; i < c.n; ++i) {
    EXPECT_TRUE(NearV(c.cur[i].position, v3(0, -LINK * static_cast<float>(i), 0), 1e-4f)) << i;
    EXPECT_TRUE(NearV(c.cur[i].velocity, v3(0, 0, 0), 1e-3f)) << i;
  }
}

TEST(Chain, ReleasedChainSettlesUnderGravity) {
  Chain c(4, true);
  for (int s = 0; s < 4000; ++s) {
    ASSERT_EQ(c.step(0.005f), 1);
    for (int32_t i = 1; i < c.n; ++i) ASSERT_NEAR(c.length(i), LINK, 1e-4f) << "step " << s << " link " << i;
  }
  for (int32_t i = 1; i < c.n; ++i) {
    EXPECT_NEAR(c.cur[i].position.x, 0, 0.02f) << i;
    EXPECT_NEAR(c.cur[i].position.y, -LINK * static_cast<float>(i), 0.02f) << i;
    EXPECT_LT(std::fabs(c.cur[i].velocity.x) + std::fabs(c.cur[i].velocity.y), 0.05f) << i;
  }
  // The link matrices follow the chain: each X axis points down it.
  for (int32_t i = 1; i < c.n; ++i) EXPECT_NEAR(c.cur[i].matrix.m[1], -1, 0.01f) << i;
}

TEST(Chain, ForceHookPushesFreeLinks) {
  Chain c(3, false);
  chainForceHook = windHook;
  for (int s = 0; s < 50; ++s) c.step(0.01f);
  chainForceHook = nullptr;
  EXPECT_GT(c.cur[2].position.x, 0.01f);
  EXPECT_NEAR(c.length(2), LINK, 1e-4f);
}

TEST(Chain, AdjacentDrivenLinksAndRefusals) {
  Chain c(3, false);
  c.links[1].flags = CHAIN_DRIVEN;  // links 0 and 1 driven: no segment between them
  const r3dV sentinel = v3(7, 7, 7);
  c.next[1].position = sentinel;
  c.cur[1].position = v3(0, -LINK, 0);
  ASSERT_EQ(chainStep(c.h, 3, c.links.data(), c.prev, c.cur, c.next, 0, 0.01f, 0, 0.01f), 1);
  EXPECT_TRUE(NearV(c.next[1].position, sentinel, 0));     // driven links are not written
  EXPECT_TRUE(NearV(c.cur[2].accel, v3(0, 0, 0), 1e-3f));  // hangs from the driven link
  // A massless free link makes the constraint system singular: the solve
  // fails, the link keeps its old acceleration and the step still succeeds.
  c.links[2].mass = 0;
  c.cur[2].accel = sentinel;
  ASSERT_EQ(chainStep(c.h, 3, c.links.data(), c.prev, c.cur, c.next, 0, 0.01f, 0, 0.01f), 1);
  EXPECT_TRUE(NearV(c.cur[2].accel, sentinel, 0));
  // More links than the work record was made for.
  EXPECT_EQ(chainStep(c.h, 4, c.links.data(), c.prev, c.cur, c.next, 0, 0.01f, 0, 0.01f), 0);
  EXPECT_EQ(chainStep(nullptr, 3, c.links.data(), c.prev, c.cur, c.next, 0, 0.01f, 0, 0.01f), 0);
  EXPECT_EQ(chainCreate(0), nullptr);
  EXPECT_EQ(chainDestroy(nullptr), 1);
}

TEST(Chain, MatricesAndReversedLinks) {
  std::vector<chainLINK> links(2);
  for (auto& l : links) {
    l = chainLINK{};
    r3dMComposeTRS(0, 0, 0, 0, 0, 0, 1, 1, 1, &l.rest);
  }
  std::vector<chainSTATE> s(2);
  s[0] = chainSTATE{};
  s[1] = chainSTATE{};
  s[0].position = v3(1, 2, 3);
  s[1].position = v3(0, 2, 3);  // exactly against the rest direction (+X)
  r3dM base;
  r3dMComposeTRS(0, 0, 0, 0, 0, 0, 1, 1, 1, &base);
  chainSetMatrices(&base, 2, links.data(), s.data());
  const r3dM& m = s[1].matrix;
  EXPECT_TRUE(NearV(v3(m.m[0], m.m[1], m.m[2]), v3(-1, 0, 0), 1e-5f));
  EXPECT_TRUE(NearV(v3(m.m[4], m.m[5], m.m[6]), v3(0, 1, 0), 1e-5f));  // turned about Y
  EXPECT_TRUE(NearV(v3(m.m[8], m.m[9], m.m[10]), v3(0, 0, -1), 1e-5f));
  EXPECT_TRUE(NearV(v3(m.m[12], m.m[13], m.m[14]), v3(0, 2, 3), 0));
  EXPECT_TRUE(NearV(v3(s[0].matrix.m[12], s[0].matrix.m[13], s[0].matrix.m[14]), v3(1, 2, 3), 0));
  // A link off at 90 degrees turns the rest direction onto it.
  s[1].position = v3(1, 2, 4);
  chainSetMatrices(&base, 2, links.data(), s.data());
  EXPECT_TRUE(NearV(v3(s[1].matrix.m[0], s[1].matrix.m[1], s[1].matrix.m[2]), v3(0, 0, 1), 1e-5f));
}

// The bits of every state of a chain, for exact comparisons.
std::vector<uint8_t> bitsOf(const Chain& c) {
  std::vector<uint8_t> out(sizeof(chainSTATE) * size_t(c.n));
  std::memcpy(out.data(), c.cur, out.size());
  return out;
}

// The owner's way of the antenna: the step without frames, then the frames
// once made by the owner, match the full step bit for bit; the step alone
// leaves the new states' frames as they were.
TEST(Chain, TheStepWithoutFramesThenTheFramesIsTheFullStep) {
  Chain full(4, true), parts(4, true);
  chainForceHook = windHook;
  for (int s = 0; s < 200; ++s) {
    ASSERT_EQ(full.step(0.005f), 1);
    parts.cur[0].position = v3(0, 0, 0);
    for (int32_t i = 0; i < parts.n; ++i) parts.next[i].matrix.m[12] = 99.0f;
    ASSERT_EQ(chainStepPositions(parts.h, parts.n, parts.links.data(), parts.prev, parts.cur, parts.next, 0,
                                 0.005f, 0.005f),
              1);
    for (int32_t i = 0; i < parts.n; ++i) ASSERT_EQ(parts.next[i].matrix.m[12], 99.0f) << i;
    r3dM base = parts.next[0].matrix;
    chainSetMatrices(&base, parts.n, parts.links.data(), parts.next);
    chainSTATE* old = parts.prev;
    parts.prev = parts.cur;
    parts.cur = parts.next;
    parts.next = old;
    ASSERT_EQ(bitsOf(full), bitsOf(parts)) << "step " << s;
  }
  chainForceHook = nullptr;
  EXPECT_LT(full.cur[3].position.y, -0.1f);  // the level chain has swung down meanwhile
  EXPECT_EQ(chainStepPositions(nullptr, 4, full.links.data(), full.prev, full.cur, full.next, 0, 0.01f, 0.01f), 0);
}

// Chains stepped in turn move exactly as each stepped alone: what one chain
// leaves behind does not reach the next.
TEST(Chain, ChainsSteppedInTurnMoveAsEachAlone) {
  constexpr int kSteps = 300;
  std::vector<std::vector<uint8_t>> alone[2];
  for (int k = 0; k < 2; ++k) {
    Chain c(3 + k, k == 0);
    for (int s = 0; s < kSteps; ++s) {
      c.step(0.004f);
      alone[k].push_back(bitsOf(c));
    }
  }
  Chain a(3, true), b(4, false);
  for (int s = 0; s < kSteps; ++s) {
    a.step(0.004f);
    b.step(0.004f);
    ASSERT_EQ(bitsOf(a), alone[0][size_t(s)]) << "step " << s;
    ASSERT_EQ(bitsOf(b), alone[1][size_t(s)]) << "step " << s;
  }
  // The horizontal chain has swung down meanwhile.
  EXPECT_LT(a.cur[2].position.y, -0.1f);
}

TEST(Chain, StableAngle) {
  r3dV x = v3(1, 0, 0);
  struct Case {
    r3dV b;
    float deg;
  };
  const Case cases[] = {{v3(1, 0, 0), 0},    {v3(1, 1e-4f, 0), 0.0057296f}, {v3(0, 2, 0), 90},
                        {v3(-1, 1, 0), 135}, {v3(-1, 0, 0), 180},           {v3(1, 1, 0), 45}};
  for (const Case& c : cases) EXPECT_NEAR(r3dVAngleStable(&x, &c.b), c.deg, 1e-4f) << c.deg;
}
