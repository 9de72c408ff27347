// Segment and ray tests over many triangles: the inner loops of collision,
// line of sight and picking. Triangles are scattered in a cube with the
// library's own generator, so every run measures the same scene.
#include <benchmark/benchmark.h>

#include <vector>

#include "math/geometry/r3dgeo.h"

namespace {

struct Tri {
  r3dPOLY poly;
  r3dV normal;
};

float _unit() { return static_cast<float>(r3dRand()) * R3D_RAND_SCALE; }

// Reseeding here makes the triangles depend on n alone. points() has no seed of its own and
// carries on the same sequence, so call scene() first or the points change with whatever drew
// numbers before.
std::vector<Tri> scene(int n) {
  r3dSrand(12345);
  std::vector<Tri> tris(static_cast<size_t>(n));
  for (Tri& t : tris) {
    r3dV c{_unit() * 100, _unit() * 100, _unit() * 100};
    t.poly.count = 3;
    // Each corner strays from the centre by unit * 4 - 2 on each axis, so a draw of 0.75 moves it
    // by 1.
    for (int k = 0; k < 3; ++k)
      t.poly.v[k] = r3dV{c.x + _unit() * 4 - 2, c.y + _unit() * 4 - 2, c.z + _unit() * 4 - 2};
    // Needs the finished corners; kept with the triangle so that the timed loops don't work it out
    // again.
    r3dPolyNormal(&t.poly, &t.normal);
  }
  return tris;
}

std::vector<r3dV> points(int n) {
  std::vector<r3dV> p(static_cast<size_t>(n));
  for (r3dV& v : p) v = r3dV{_unit() * 100, _unit() * 100, _unit() * 100};
  return p;
}

void BM_SegmentThroughTriangles(benchmark::State& state) {
  std::vector<Tri> tris = scene(static_cast<int>(state.range(0)));
  std::vector<r3dV> ends = points(64);
  size_t hits = 0;
  for (auto _ : state) {
    // Points are taken in pairs: 64 of them make 32 segments, which with 1000 triangles is 32000
    // tests an iteration, the count reported as items.
    for (size_t s = 0; s + 1 < ends.size(); s += 2)
      for (const Tri& t : tris) {
        r3dV hit;
        hits += static_cast<size_t>(r3dIntersectSegPoly(&ends[s], &ends[s + 1], &t.poly, &t.normal, &hit));
      }
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tris.size() * (ends.size() / 2)));
}
BENCHMARK(BM_SegmentThroughTriangles)->Arg(1000)->Arg(10000);

void BM_RayAgainstTriangles(benchmark::State& state) {
  std::vector<Tri> tris = scene(static_cast<int>(state.range(0)));
  std::vector<r3dV> starts = points(32);
  size_t hits = 0;
  for (auto _ : state) {
    for (const r3dV& s : starts) {
      // Points from the start to (50, 50, 50) and keeps its full length: a start at (20, 50, 50)
      // gives (30, 0, 0).
      r3dV dir{50 - s.x, 50 - s.y, 50 - s.z};
      for (const Tri& t : tris) {
        r3dV hit;
        // hit starts uninitialised, so the point test reads it only after the first call has
        // reported success.
        if (r3dIntersectRayPolyN(&s, &dir, &t.poly, &hit, &t.normal))
          hits += static_cast<size_t>(r3dPolyHasPointN(&t.poly, &hit, &t.normal, 1e-6f));
      }
    }
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tris.size() * starts.size()));
}
BENCHMARK(BM_RayAgainstTriangles)->Arg(1000)->Arg(10000);

void BM_SegmentNearestTriangle(benchmark::State& state) {
  std::vector<Tri> tris = scene(static_cast<int>(state.range(0)));
  std::vector<r3dV> ends = points(16);
  float total = 0;
  for (auto _ : state) {
    for (size_t s = 0; s + 1 < ends.size(); s += 2) {
      // The search limit: each nearer triangle lowers it for those after it, so the order of the
      // triangles affects the work. A segment that finds nothing adds 5 to the total.
      float best = 5.0f;
      for (const Tri& t : tris) {
        r3dV a, b;
        float d;
        if (r3dSegPolyNear(&ends[s], &ends[s + 1], &t.poly, &t.normal, &a, &b, &d, best)) best = d;
      }
      total += best;
    }
  }
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tris.size() * (ends.size() / 2)));
}
BENCHMARK(BM_SegmentNearestTriangle)->Arg(1000);

void BM_SweptSphereAgainstTriangles(benchmark::State& state) {
  std::vector<Tri> tris = scene(static_cast<int>(state.range(0)));
  std::vector<r3dV> centres = points(16);
  size_t touches = 0;
  for (auto _ : state) {
    for (const r3dV& c : centres) {
      for (const Tri& t : tris) {
        // Sweeps against the triangle's normal, so the direction differs for each triangle.
        r3dV dir{-t.normal.x, -t.normal.y, -t.normal.z};
        float param;
        touches += static_cast<size_t>(r3dSweepSpherePoly(&c, &dir, &t.poly, &t.normal, 1.5f, &param));
      }
    }
  }
  benchmark::DoNotOptimize(touches);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tris.size() * centres.size()));
}
BENCHMARK(BM_SweptSphereAgainstTriangles)->Arg(1000);

}  // namespace
BENCHMARK_MAIN();
