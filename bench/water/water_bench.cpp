// The sea's late update at the fixed step of 0.02 s, one camera 2 above the
// middle of the sea, no drawing: the demo beach map's sea (its pieces and
// tuning as drovak-mkdata writes them) and a generated sea of 2 x 2 pieces
// in two levels of detail, 141 x 141 = 19 881 merged vertices, at qualities
// 0, 1 and 2. Counters: CPU µs a frame (the goal is under 1000) and a key
// frame, keys reached, and beside them the baseline of the same run: every
// vertex evaluated every frame (two sines, a square root), which is what
// the key slicing saves. And the set-up of the level's water (wlodInit with
// the textures) in ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/cpu_clock.h"
#include "core/messages/gmp.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "race/world/water/water.h"
#include "race/world/water/water_testface.h"
#include "testing/framework.h"
#include "testing/sealevel.h"
#include "tools/mkdata/demodata_water.h"

namespace {

using drovak::testing::SeaKey;
using drovak::testing::SeaMesh;

constexpr int32_t kFrames = 500;  // ten seconds
constexpr float kStep = 0.02f;
constexpr int32_t kGenCells = 70;  // fine cells of a generated piece; 35 coarse
constexpr float kGenPiece = 35.0f;

std::vector<SeaMesh> demoSea() {
  const float side = DEMO_SEA_Z1 - DEMO_SEA_Z0, half = DEMO_SEA_XM - DEMO_SEA_X0;
  return {{DEMO_SEA_OBJECT, DEMO_SEA_A, DEMO_SEA_A_LOD1, DEMO_SEA_X0, DEMO_SEA_Z0, half, DEMO_SEA_Y,
           DEMO_SEA_A1_CELLS},
          {DEMO_SEA_OBJECT, DEMO_SEA_A, DEMO_SEA_A_LOD2, DEMO_SEA_X0, DEMO_SEA_Z0, half, DEMO_SEA_Y,
           DEMO_SEA_A2_CELLS},
          {DEMO_SEA_OBJECT, DEMO_SEA_B_LOD1, DEMO_SEA_B_BODY, DEMO_SEA_XM, DEMO_SEA_Z0, side - half, DEMO_SEA_Y,
           DEMO_SEA_B1_CELLS}};
}

std::vector<SeaMesh> generatedSea() {
  std::vector<SeaMesh> out;
  for (int32_t k = 0; k < 4; k++) {
    const std::string group = "piece" + std::to_string(k);
    const float x0 = (k % 2) * kGenPiece, z0 = (k / 2) * kGenPiece;
    out.push_back({DEMO_SEA_OBJECT, group, group + " LOD1", x0, z0, kGenPiece, 0.0f, kGenCells / 2});
    out.push_back({DEMO_SEA_OBJECT, group, group + " LOD2", x0, z0, kGenPiece, 0.0f, kGenCells});
  }
  return out;
}

struct Rig {
  drovak::testing::Framework framework;
  scnSCENE* scene = nullptr;
  float camera[3] = {};
  bool ok = false;

  Rig(bool generated, int32_t quality) {
    if (!framework.start({.parts = drovak::testing::Parts::kFramework | drovak::testing::Parts::kData |
                                   drovak::testing::Parts::kMessages}) ||
        txmInit(nullptr, 16) != 1)
      return;
    std::vector<SeaKey> keys;
    for (const demoWATER_KEY& k : DEMO_SEA_TUNING) keys.push_back({k.key, k.value});
    drovak::testing::setSeaKeys(WLOD_SECTION_NO_LEVEL DEMO_SEA_OBJECT, keys);
    std::vector<SeaKey> common;
    for (const demoWATER_KEY& k : DEMO_SEA_COMMON) common.push_back({k.key, k.value});
    drovak::testing::setSeaKeys(WLOD_SECTION_COMMON, common);
    drovak::testing::setRenderQuality(quality);
    _wlodSeed(1);
    const float span = generated ? 2 * kGenPiece : DEMO_SEA_X1 - DEMO_SEA_X0;
    const float x0 = generated ? 0.0f : DEMO_SEA_X0, z0 = generated ? 0.0f : DEMO_SEA_Z0;
    scene = drovak::testing::makeSeaLevel(generated ? generatedSea() : demoSea(),
                                          {x0 - 1, -2, z0 - 1, x0 + span + 1, 2, z0 + span + 1});
    camera[0] = x0 + span / 2, camera[1] = 2.0f, camera[2] = z0 + span / 2;
    _wlodSetScene(scene);
    ok = scene != nullptr;
  }
  ~Rig() {
    wlodHandlerCB(GMP_TERM_MAP, nullptr, 0, 0, nullptr);
    _wlodSetScene(nullptr);
    if (scene) scnDestroy(scene);
    txmTerm();
    framework.stop();
  }
  bool load() {
    const gmMAPRECORD map{};
    return wlodHandlerCB(GMP_INIT_MAP.number, nullptr, reinterpret_cast<intptr_t>(&map), 0, nullptr) == 1;
  }
};

void BM_SeaLateUpdate(benchmark::State& state) {
  const bool generated = state.range(0) != 0;
  const auto quality = static_cast<int32_t>(state.range(1));
  Rig rig(generated, quality);
  if (!rig.ok || !rig.load()) {
    state.SkipWithError("the sea did not load");
    return;
  }
  wlodHandlerCB(GM_FRAME_TICK3.number, nullptr, 0, 0, nullptr);  // the first late update initialises it
  WaterList* list = wlodGetList();
  double seconds = 0, keySeconds = 0, baseSeconds = 0, sink = 0;
  int64_t frames = 0, keys = 0, vertices = 0;
  for (auto _ : state) {
    for (int32_t f = 0; f < kFrames; f++) {
      for (WaterObject& o : list->objects) {
        const int32_t stamp = o.keyStamp;
        const double t0 = benchThreadSeconds();
        // At quality 0 the late update leaves the sea as the first one made it.
        if (quality != 0) {
          o.step = kStep;
          wlodUpdateObject(&o, 1, rig.camera, 0);
        }
        const double dt = benchThreadSeconds() - t0;
        seconds += dt;
        if (o.keyStamp != stamp) keySeconds += dt, keys++;
        // The baseline: every vertex evaluated in the frame.
        const double b0 = benchThreadSeconds();
        const float t = static_cast<float>(f) * kStep;
        for (const WaterVertex& v : o.vertices)
          sink += std::sin(t + v.x) * 0.75 + std::sin(t * 2 + std::sqrt(v.x * v.x + v.z * v.z));
        baseSeconds += benchThreadSeconds() - b0;
        vertices = o.vertexCount;
      }
      frames++;
    }
  }
  benchmark::DoNotOptimize(sink);
  state.counters["us_per_frame"] = 1e6 * seconds / static_cast<double>(frames);
  state.counters["us_per_key"] = keys ? 1e6 * keySeconds / static_cast<double>(keys) : 0.0;
  state.counters["keys"] = static_cast<double>(keys);
  state.counters["baseline_us_per_frame"] = 1e6 * baseSeconds / static_cast<double>(frames);
  state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_SeaLateUpdate)
    ->ArgNames({"generated", "quality"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_WlodInit(benchmark::State& state) {
  const bool generated = state.range(0) != 0;
  Rig rig(generated, 2);
  if (!rig.ok) {
    state.SkipWithError("no level");
    return;
  }
  double seconds = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    const double t0 = benchThreadSeconds();
    if (!rig.load()) state.SkipWithError("the sea did not load");
    seconds += benchThreadSeconds() - t0;
    runs++;
  }
  state.counters["ms_per_init"] = 1e3 * seconds / static_cast<double>(runs);
}
BENCHMARK(BM_WlodInit)->ArgNames({"generated"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
