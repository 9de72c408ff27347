// The cars' sphere queries on the demo data's flat test level (the level the
// races run on), as the cars ask them: wheel and body spheres of a few
// centimetres centred up to half a metre above the ground, a few of them
// gathering several contacts. Beside the collision test, the same spheres by
// brute force over every face of the level with the same point test, so one
// run shows the cost per query of both.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/cdt/cdt.h"
#include "engine/obj/obj.h"
#include "math/geometry/r3dgeo.h"
#include "testing/cars/flatlevel.h"

namespace {

constexpr int kQueries = 4096;
// The cars' spheres: wheels (radius, with the probe) about their radius above
// the ground, and the body's spheres higher up.
constexpr float kWheelRadii[] = {0.05f, 0.056f};
constexpr float kBodyRadii[] = {0.0393f, 0.075f};
constexpr int kMultiEvery = 50;

struct Sphere {
  r3dV centre;
  float radius;
  bool multi;
};

struct Face {
  r3dPOLY poly;
  r3dV normal;
};

struct Level {
  drovak::testing::FlatLevel flat;
  std::vector<Sphere> spheres;
  std::vector<Face> faces;

  Level() {
    scnSCENE* s = flat.scene();
    if (!s) return;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> ux(-11.0f, 11.0f), wheelY(0.04f, 0.06f), bodyY(0.11f, 0.14f);
    std::uniform_int_distribution<int> pick(0, 1);
    for (int i = 0; i < kQueries; i++) {
      const bool wheel = pick(rng) == 0;
      const float y = wheel ? wheelY(rng) : bodyY(rng);
      const float radius = wheel ? kWheelRadii[pick(rng)] : kBodyRadii[pick(rng)];
      spheres.push_back({{ux(rng), y, ux(rng)}, radius, i % kMultiEvery == 0});
    }
    for (int32_t m = 0; m < s->staticCount; m++) {
      objINSTANCE* mesh = s->statics[m];
      if (!mesh || mesh->owner || !oflPrepareMesh(s, mesh)) continue;
      for (int32_t f = 0; f < mesh->faceCount; f++) {
        Face face;
        if (oflFacePoly(s, mesh, f, &face.poly, &face.normal)) faces.push_back(face);
      }
    }
  }
};

Level& level() {
  static Level l;
  return l;
}

cdtQUERY carQuery(scnSCENE* s, const Sphere& sp) {
  cdtQUERY q{};
  q.flags = CDT_STATIC_ONLY | (sp.multi ? CDT_MULTI : 0u);
  q.contactCapacity = 5;
  q.scene = s;
  q.start = q.end = sp.centre;
  q.radius = sp.radius;
  if (sp.multi) {
    q.margin = 0.006f;
    q.spacing = 0.2f * sp.radius;
  }
  return q;
}

// The level, or null (the run skipped) when it did not load.
Level* loaded(benchmark::State& state) {
  Level& l = level();
  if (l.flat.ok()) return &l;
  state.SkipWithError("the flat test level did not load");
  return nullptr;
}

void BM_CarSphereQuery(benchmark::State& state) {
  Level* ready = loaded(state);
  if (!ready) return;
  Level& l = *ready;
  size_t i = 0;
  int64_t hits = 0;
  for (auto _ : state) {
    cdtQUERY q = carQuery(l.flat.scene(), l.spheres[i++ % kQueries]);
    cdtRESULT r[5];
    hits += cdtTest(&q, r);
    benchmark::DoNotOptimize(r);
  }
  state.counters["hit_share"] = double(hits) / double(state.iterations());
}

void BM_CarSphereBruteForce(benchmark::State& state) {
  Level* ready = loaded(state);
  if (!ready) return;
  Level& l = *ready;
  size_t i = 0;
  for (auto _ : state) {
    const Sphere& sp = l.spheres[i++ % kQueries];
    float best = sp.radius;
    for (const Face& f : l.faces) {
      r3dV at;
      float d = best;
      if (r3dPointPolyNear(&sp.centre, &f.poly, &f.normal, 0, &at, &d, best) && d < best) best = d;
    }
    benchmark::DoNotOptimize(best);
  }
}

BENCHMARK(BM_CarSphereQuery);
// A fixed count of every sphere, for instruction counts that compare across builds.
BENCHMARK(BM_CarSphereQuery)->Iterations(2 * kQueries);
BENCHMARK(BM_CarSphereBruteForce);

}  // namespace

BENCHMARK_MAIN();
