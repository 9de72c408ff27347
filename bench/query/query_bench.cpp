// Collision queries and sight rays against a level of 20 000 faces through
// the collision grid, each beside a brute-force scan of every face with the
// same geometric test, so one run shows the cost per query of both.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/cdt/cdt.h"
#include "engine/vis/vis.h"
#include "math/geometry/r3dgeo.h"
#include "math/r3d.h"
#include "testing/level.h"

namespace {

// Four timed loops share one seeded level, built on the first call of level(): two ask the
// engine's collision and sight tests, two scan the flat list of the same faces. Each pair steps
// through the same points in the same order, so their times per iteration can be set side by side.
constexpr BBOX kWorld{0, 0, 0, 400, 40, 400};
constexpr int kQueries = 256;

struct Level {
  std::vector<drovak::testing::LevelMesh> meshes;
  // Parallel to normals: entry f of both belongs to the same face, so the two must grow together.
  std::vector<r3dPOLY> polys;
  std::vector<r3dV> normals;
  scnSCENE* scene;
  std::vector<r3dV> points, ends;

  Level() {
    meshes = drovak::testing::randomMeshes(99, 400, 50, kWorld, 2.0f);
    scene = drovak::testing::makeLevel(meshes, kWorld, 40, 4, 40, drovak::testing::FaceSource::List);
    for (const auto& m : meshes)
      for (const auto& f : m.faces) {
        r3dPOLY p;
        p.count = int32_t(f.size());
        for (size_t j = 0; j < f.size(); j++) p.v[j] = m.vertices[f[j]];
        r3dV n;
        r3dPolyNormal(&p, &n);
        polys.push_back(p);
        normals.push_back(n);
      }
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> ux(0, 400), uy(0, 40), ud(-20, 20);
    for (int i = 0; i < kQueries; i++) {
      // Braces evaluate left to right, so x, y and z take their random numbers in a fixed order.
      const r3dV p{ux(rng), uy(rng), ux(rng)};
      points.push_back(p);
      // Offsets reach 20 along x and z but only 5 in height; an end may lie outside kWorld, as x
      // 395 plus 15 gives 410.
      ends.push_back(r3dV{p.x + ud(rng), p.y + ud(rng) / 4, p.z + ud(rng)});
    }
    cdtInit();
    visInit();
  }
};

Level& level() {
  // Built once, before the first caller's timed loop starts, so its cost stays out of the figures.
  static Level l;
  return l;
}

void BM_CollisionGrid(benchmark::State& state) {
  Level& l = level();
  size_t i = 0;
  for (auto _ : state) {
    cdtQUERY q{};
    q.radius = 1.0f;
    // Equal start and end make this a sphere at rest; the index wraps, query 256 taking point 0
    // again.
    q.start = q.end = l.points[i++ % kQueries];
    q.scene = l.scene;
    q.flags = CDT_STATIC_ONLY;
    cdtRESULT r;
    benchmark::DoNotOptimize(cdtTest(&q, &r));
  }
}

void BM_CollisionBruteForce(benchmark::State& state) {
  Level& l = level();
  size_t i = 0;
  for (auto _ : state) {
    const r3dV& p = l.points[i++ % kQueries];
    // Starts at the grid query's radius and shrinks with each nearer face, which tightens the
    // limit for the rest.
    float best = 1.0f;
    for (size_t f = 0; f < l.polys.size(); f++) {
      r3dV at;
      float d = best;
      if (r3dPointPolyNear(&p, &l.polys[f], &l.normals[f], 0, &at, &d, best) && d < best) best = d;
    }
    benchmark::DoNotOptimize(best);
  }
}

void BM_SightGrid(benchmark::State& state) {
  Level& l = level();
  size_t i = 0;
  for (auto _ : state) {
    const size_t k = i++ % kQueries;
    benchmark::DoNotOptimize(
        visIsVisible(l.scene, &l.points[k], &l.ends[k], nullptr, nullptr, 0, VIS_STATIC_ONLY, nullptr));
  }
}

void BM_SightBruteForce(benchmark::State& state) {
  Level& l = level();
  size_t i = 0;
  for (auto _ : state) {
    const size_t k = i++ % kQueries;
    const r3dV& a = l.points[k];
    r3dV dir;
    r3dVSub(&l.ends[k], &a, &dir);
    // Taken before dir is normalised; afterwards the length of the ray would be lost.
    float best = r3dVLength(&dir);
    r3dVNormalize(&dir);
    for (size_t f = 0; f < l.polys.size(); f++) {
      const float u = r3dVDot(&l.normals[f], &dir);
      // Skips faces seen from behind or nearly edge-on, which also keeps the division below away
      // from zero.
      if (u > -1e-6f) continue;
      // Distance along the ray to the face's plane: with dot products 5 for a, 2 for the vertex
      // and u -0.5, t is 6.
      const float t = -(r3dVDot(&l.normals[f], &a) - r3dVDot(&l.normals[f], &l.polys[f].v[0])) / u;
      // Written negated so that a NaN is rejected too; planes behind the start or beyond the
      // nearest hit drop out before the costlier polygon test.
      if (!(t >= 0 && t <= best)) continue;
      const r3dV p{a.x + dir.x * t, a.y + dir.y * t, a.z + dir.z * t};
      if (r3dPolyHasPointN(&l.polys[f], &p, &l.normals[f], 1e-6f)) best = t;
    }
    benchmark::DoNotOptimize(best);
  }
}

BENCHMARK(BM_CollisionGrid);
BENCHMARK(BM_CollisionBruteForce);
BENCHMARK(BM_SightGrid);
BENCHMARK(BM_SightBruteForce);

}  // namespace

BENCHMARK_MAIN();
