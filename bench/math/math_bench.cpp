// Hot paths of the math library: the 4x4 product, quaternion slerp and spline
// evaluation (forward scans through the cached segment, and the polynomial kind);
// the product, inverse and turn between two vectors beside their plain forms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/cpu_clock.h"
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
  double lib[3] = {0, 0, 0}, plain[3] = {0, 0, 0};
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
  }
  const double n = static_cast<double>(state.iterations()) * kBatch;
  const char* names[3] = {"multiply", "inverse", "two_vectors"};
  for (int k = 0; k < 3; ++k) {
    state.counters[std::string(names[k]) + "_ns"] = lib[k] / n * 1e9;
    state.counters[std::string(names[k]) + "_plain_ns"] = plain[k] / n * 1e9;
    state.counters[std::string(names[k]) + "_x"] = lib[k] > 0 ? plain[k] / lib[k] : 0;
  }
}
BENCHMARK(BM_PrimitivesVsPlain);

}  // namespace

BENCHMARK_MAIN();
