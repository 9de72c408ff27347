// Hot paths of the math library: the 4x4 product, quaternion slerp and spline
// evaluation (forward scans through the cached segment, and the polynomial kind);
// the product, inverse, turn between two vectors and 3 x 3 tensor product
// beside their plain forms; one step of a short link chain.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/cpu_clock.h"
#include "math/dynamics/r3ddyn.h"
#include "math/r3d.h"
#include "math/tests/reference_forms.h"

namespace {

void BM_MatrixMultiply(benchmark::State& state) {
  r3dM a, b, out;
  r3dMComposeTRS(1, 2, 3, 10, 20, 30, 1, 2, 3, &a);
  r3dMComposeTRS(-4, 5, 6, 40, -50, 60, 1, 1, 1, &b);
  for (auto _ : state) {
    r3dMMultiply(&a, &b, &out);
    benchmark::DoNotOptimize(out);
    a.m[12] = out.m[12] * 0.5f;
  }
}
BENCHMARK(BM_MatrixMultiply);

void BM_MatrixInverse(benchmark::State& state) {
  r3dM a, out;
  r3dMComposeTRS(1, 2, 3, 10, 20, 30, 1, 2, 3, &a);
  for (auto _ : state) {
    benchmark::DoNotOptimize(r3dMInverse(&a, &out));
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_MatrixInverse);

void BM_QuatSlerp(benchmark::State& state) {
  const r3dV axis{0.48f, 0.6f, 0.64f};
  r3dQ a, b, out;
  r3dQFromAxisAngle(10, &axis, &a);
  r3dQFromAxisAngle(250, &axis, &b);
  float t = 0;
  for (auto _ : state) {
    r3dQSlerp(&a, &b, t, &out);
    benchmark::DoNotOptimize(out);
    t = t >= 1.0f ? 0.0f : t + 0.001f;
  }
}
BENCHMARK(BM_QuatSlerp);

r3dSpline* MakeSpline(int32_t kind, int keys) {
  r3dSpline* s = r3dSplCreate(kind, R3D_SPL_WRAP, 0);
  for (int i = 0; i < keys; ++i) {
    if (kind == R3D_SPL_HERMITE) {
      const r3dSPLKEYH k{0, static_cast<float>(i), static_cast<float>(i % 7), 0.5f, -0.5f};
      r3dSplInsertKey(s, i, &k);
    } else {
      const r3dSPLKEY k{0, static_cast<float>(i), static_cast<float>(i % 7)};
      r3dSplInsertKey(s, i, &k);
    }
  }
  return s;
}

// Slowly rising parameter over a long curve: the cached forward scan.
void BM_SplineEval(benchmark::State& state) {
  const int32_t kind = static_cast<int32_t>(state.range(0));
  const int keys = static_cast<int>(state.range(1));
  r3dSpline* s = MakeSpline(kind, keys);
  float t = 0;
  const float step = 0.01f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(r3dSplEval(s, t, nullptr));
    t += step;
    if (t > keys) t = 0;
  }
  r3dSplDestroy(s);
}
BENCHMARK(BM_SplineEval)
    ->Args({R3D_SPL_LINEAR, 256})
    ->Args({R3D_SPL_HERMITE, 256})
    ->Args({R3D_SPL_POLY, 4})
    ->Args({R3D_SPL_POLY, 32});

// The polynomial kind with 32 keys against 4, batch by batch in each
// iteration: the counter 32/4 is the cost of one evaluation of the long curve
// over one of the short, both walked as BM_SplineEval walks them.
void BM_SplinePoly32Vs4(benchmark::State& state) {
  constexpr int kBatch = 2000;
  struct Curve {
    r3dSpline* s;
    int keys;
    float t = 0;
    double secs = 0;
    void batch() {
      double t0 = benchThreadSeconds();
      for (int i = 0; i < kBatch; ++i) {
        benchmark::DoNotOptimize(r3dSplEval(s, t, nullptr));
        t += 0.01f;
        if (t > keys) t = 0;
      }
      secs += benchThreadSeconds() - t0;
    }
  };
  Curve longCurve{MakeSpline(R3D_SPL_POLY, 32), 32}, shortCurve{MakeSpline(R3D_SPL_POLY, 4), 4};
  for (auto _ : state) {
    longCurve.batch();
    shortCurve.batch();
  }
  const double n = static_cast<double>(state.iterations()) * kBatch;
  state.counters["keys32_ns"] = longCurve.secs / n * 1e9;
  state.counters["keys4_ns"] = shortCurve.secs / n * 1e9;
  state.counters["32/4"] = shortCurve.secs > 0 ? longCurve.secs / shortCurve.secs : 0;
  r3dSplDestroy(longCurve.s);
  r3dSplDestroy(shortCurve.s);
}
BENCHMARK(BM_SplinePoly32Vs4);

void BM_SplineEvalBezier(benchmark::State& state) {
  r3dSpline* s = r3dSplCreate(R3D_SPL_BEZIER2, 0, 0);
  for (int i = 0; i < 16; ++i) {
    r3dSPLKEYB2 k{};
    k.x = static_cast<float>(i);
    k.y = static_cast<float>(i % 3);
    k.in[0] = k.x - 0.4f;
    k.in[1] = k.y;
    k.out[0] = k.x + 0.2f;
    k.out[1] = k.y + 0.5f;
    r3dSplInsertKey(s, i, &k);
  }
  float t = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(r3dSplEval(s, t, nullptr));
    t = t > 15.0f ? 0.0f : t + 0.013f;
  }
  r3dSplDestroy(s);
}
BENCHMARK(BM_SplineEvalBezier);

// The library's product, inverse and turn between two vectors against the
// plain forms they match bit for bit, batch by batch in each iteration over
// the same posed frames: the counters are ns per call and plain/library.
void BM_PrimitivesVsPlain(benchmark::State& state) {
  constexpr int kFrames = 64, kBatch = 4096;
  std::vector<r3dM> frames(kFrames);
  std::vector<r3dV> dirs(kFrames);
  for (int i = 0; i < kFrames; ++i) {
    const float f = static_cast<float>(i);
    r3dMComposeTRS(f * 0.1f, 1 - f * 0.05f, f * 0.02f, f * 7, f * 13, f * 29, 1, 1, 1, &frames[i]);
    dirs[i] = r3dV{0.3f + f * 0.01f, 1.0f, 0.2f - f * 0.013f};
    r3dVNormalize(&dirs[i]);
  }
  const r3dV x{1, 0, 0};
  double lib[4] = {0, 0, 0, 0}, plain[4] = {0, 0, 0, 0};
  auto time = [](double& secs, auto&& body) {
    const double t0 = benchThreadSeconds();
    for (int i = 0; i < kBatch; ++i) body(i % kFrames, (i * 7 + 3) % kFrames);
    secs += benchThreadSeconds() - t0;
  };
  r3dM out;
  for (auto _ : state) {
    time(lib[0], [&](int i, int j) {
      r3dMMultiply(&frames[i], &frames[j], &out);
      benchmark::DoNotOptimize(out);
    });
    time(plain[0], [&](int i, int j) {
      matref::RefMultiply(frames[i], frames[j], out);
      benchmark::DoNotOptimize(out);
    });
    time(lib[1], [&](int i, int) {
      benchmark::DoNotOptimize(r3dMInverse(&frames[i], &out));
      benchmark::DoNotOptimize(out);
    });
    time(plain[1], [&](int i, int) {
      benchmark::DoNotOptimize(matref::RefInverse(frames[i], out));
      benchmark::DoNotOptimize(out);
    });
    time(lib[2], [&](int i, int) {
      benchmark::DoNotOptimize(r3dMFromTwoVectors(&x, &dirs[i], &out));
      benchmark::DoNotOptimize(out);
    });
    time(plain[2], [&](int i, int) {
      benchmark::DoNotOptimize(matref::RefFromTwoVectors(x, dirs[i], out));
      benchmark::DoNotOptimize(out);
    });
    time(lib[3], [&](int i, int j) {
      rbM3Mul(&frames[i], &frames[j], &out);
      benchmark::DoNotOptimize(out);
    });
    time(plain[3], [&](int i, int j) {
      matref::RefM3Mul(frames[i], frames[j], out);
      benchmark::DoNotOptimize(out);
    });
  }
  const double n = static_cast<double>(state.iterations()) * kBatch;
  const char* names[4] = {"multiply", "inverse", "two_vectors", "tensor_product"};
  for (int k = 0; k < 4; ++k) {
    state.counters[std::string(names[k]) + "_ns"] = lib[k] / n * 1e9;
    state.counters[std::string(names[k]) + "_plain_ns"] = plain[k] / n * 1e9;
    state.counters[std::string(names[k]) + "_x"] = lib[k] > 0 ? plain[k] / lib[k] : 0;
  }
}
BENCHMARK(BM_PrimitivesVsPlain);

// A whip of four links as a car carries it: two driven at the base, which
// sways and turns, two free; each iteration is one step and the link frames.
void BM_WhipChainStep(benchmark::State& state) {
  constexpr int32_t n = 4;
  constexpr float kSegment = 0.05f, dt = 0.003f;
  chainLINK links[n] = {};
  chainSTATE buf[3][n] = {};
  for (chainLINK& l : links) {
    l.mass = 0.1f;
    l.stiffness = 0.5f;
    l.damping = 0.05f;
    l.dragD = 0.5f;
    l.dragC = 0.1f;
    l.rest = r3dMIdentity;
  }
  links[0].flags = links[1].flags = CHAIN_DRIVEN;
  chainHANDLE* h = chainCreate(n);
  auto place = [&](chainSTATE* s, float t) {
    r3dM base;
    r3dMComposeTRS(std::sin(t) * 0.3f, 0, std::cos(t * 0.7f) * 0.3f, 90, t * 20, std::sin(t * 3) * 5, 1, 1, 1,
                   &base);
    s[0].position = {base.m[12], base.m[13], base.m[14]};
    s[0].matrix = base;
    s[1].position = {s[0].position.x + base.m[4] * kSegment, s[0].position.y + base.m[5] * kSegment,
                     s[0].position.z + base.m[6] * kSegment};
  };
  for (chainSTATE* s : buf) {
    place(s, 0);
    for (int32_t i = 2; i < n; ++i) s[i].position = {s[i - 1].position.x, s[i - 1].position.y + kSegment, 0};
    chainSetMatrices(&s[0].matrix, n, links, s);
  }
  // A batch of steps per iteration: under callgrind a single iteration is
  // already a steady count of instructions per step.
  constexpr int kSteps = 1000;
  int current = 0;
  float t = 0;
  for (auto _ : state) {
    for (int step = 0; step < kSteps; ++step) {
      chainSTATE* prev = buf[(current + 2) % 3];
      chainSTATE* cur = buf[current];
      chainSTATE* next = buf[(current + 1) % 3];
      t = t > 100.0f ? 0.0f : t + dt;
      place(cur, t);
      chainStepPositions(h, n, links, prev, cur, next, 0, dt, dt);
      next[0] = cur[0];
      next[1].position = cur[1].position;
      for (int32_t i = 2; i < n; ++i) {  // the free links back at one segment, as the antenna puts them
        const r3dV p = next[i - 1].position;
        r3dV d{next[i].position.x - p.x, next[i].position.y - p.y, next[i].position.z - p.z};
        const float k = kSegment / r3dVLength(&d);
        next[i].position = {p.x + d.x * k, p.y + d.y * k, p.z + d.z * k};
      }
      chainSetMatrices(&next[0].matrix, n, links, next);
      benchmark::DoNotOptimize(next[n - 1].matrix);
      current = (current + 1) % 3;
    }
  }
  state.counters["step_ns"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSteps,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["tip_height"] = buf[current][n - 1].position.y - buf[current][0].position.y;
  chainDestroy(h);
}
BENCHMARK(BM_WhipChainStep);

}  // namespace

BENCHMARK_MAIN();
