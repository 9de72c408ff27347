// The link frames of a chain keep their bits: the plain way of making them
// (every frame inverted, the cosine always taken) is kept here as the
// reference and both run over seeded chains, with links turned exactly
// back on themselves, links of no length, huge and NaN positions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "math/dynamics/r3ddyn.h"
#include "math/r3dvalue.h"
#include "math/tests/reference_forms.h"

namespace {

using namespace r3dval;
using matref::SameBits;

void RefSetMatrices(const r3dM* base, int32_t n, const chainLINK* links, chainSTATE* states) {
  states[0].matrix = *base;
  setRow(states[0].matrix, 3, states[0].position);
  for (int32_t k = 1; k < n; ++k) {
    const r3dM& p = states[k - 1].matrix;
    r3dM inv;
    if (!r3dMInverse(&p, &inv)) inv = identity();
    r3dV dir = normalized(xformPoint(states[k].position, inv));
    r3dV x = row(links[k].rest, 0);
    r3dM r;
    if (r3dVCosAngle(&x, &dir) > -0.99f || std::fabs(r3dVAngle(&x, &dir) - 180.0f) >= 0.00001f) {
      r3dMFromTwoVectors(&x, &dir, &r);
    } else {
      r3dV xn = normalized(x);
      r3dV axis = sub(V(0, 1, 0), mul(xn, xn.y));
      if (!normalize(axis)) axis = normalized(sub(V(1, 0, 0), mul(xn, xn.x)));
      r3dQ q;
      r3dQFromAxisAngle(180.0f, &axis, &q);
      r3dQToMatrix(&q, &r);
    }
    r3dM t, m;
    r3dMMultiply(&links[k].rest, &r, &t);
    r3dMMultiply(&t, &p, &m);
    setRow(m, 3, states[k].position);
    states[k].matrix = m;
  }
}

TEST(ChainBits, LinkFramesMatchThePlainWay) {
  std::mt19937 rng(4242u);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  auto pick = [&](int k) { return std::uniform_int_distribution<int>(0, k - 1)(rng); };
  constexpr int32_t n = 5;
  int halfTurns = 0, checked = 0;
  for (int c = 0; c < 20000; ++c) {
    chainLINK links[n] = {};
    for (chainLINK& l : links) {
      // Rest frames: none, a turn, or a turn with a rest direction so long
      // that its length overflows.
      const int kind = pick(5);
      const float sx = kind == 4 ? 1e20f : 1.0f;
      if (kind < 2) l.rest = r3dMIdentity;
      else r3dMComposeTRS(0, 0, 0, uniform(-180, 180), uniform(-180, 180), uniform(-180, 180), sx, 1, 1, &l.rest);
    }
    chainSTATE got[n] = {}, want[n] = {};
    r3dM base;
    r3dMComposeTRS(0, 0, 0, uniform(-180, 180), uniform(-180, 180), uniform(-180, 180), 1, 1, 1, &base);
    got[0].position = V(uniform(-5, 5), uniform(-5, 5), uniform(-5, 5));
    // Each link's position from the frame before, so that the special
    // directions are met: along the rest direction, straight back against
    // it, on the link before, far away, or NaN.
    for (int32_t k = 1; k < n; ++k) {
      want[k - 1] = got[k - 1];
      RefSetMatrices(&base, k, links, want);  // the frame of link k - 1 as made so far
      const r3dM& p = want[k - 1].matrix;
      const r3dV rest = row(links[k].rest, 0);
      r3dV local;
      switch (pick(7)) {
        case 0: local = mul(rest, 0.2f); break;
        case 1: local = mul(rest, -0.2f); break;
        case 2: local = V(0, 0, 0); break;
        case 3: local = V(uniform(-1, 1) * 1e19f, uniform(-1, 1), uniform(-1, 1)); break;
        case 4: local = V(std::numeric_limits<float>::quiet_NaN(), 0, 0); break;
        default: local = V(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)); break;
      }
      got[k].position = xformPoint(local, p);
    }
    for (int32_t k = 0; k < n; ++k) want[k] = got[k];
    chainSetMatrices(&base, n, links, got);
    RefSetMatrices(&base, n, links, want);
    for (int32_t k = 0; k < n; ++k)
      for (int e = 0; e < 16; ++e)
        ASSERT_TRUE(SameBits(got[k].matrix.m[e], want[k].matrix.m[e]))
            << "chain " << c << " link " << k << " element " << e << ": " << got[k].matrix.m[e] << " vs "
            << want[k].matrix.m[e];
    for (int32_t k = 1; k < n; ++k) {
      const r3dV x = row(links[k].rest, 0);
      r3dM inv;
      if (!r3dMInverse(&want[k - 1].matrix, &inv)) continue;
      const r3dV dir = normalized(xformPoint(want[k].position, inv));
      halfTurns += r3dVCosAngle(&x, &dir) <= -0.99f;
      ++checked;
    }
  }
  // The turned-back links were met often, not by chance alone.
  EXPECT_GT(halfTurns, checked / 20);
}

}  // namespace
