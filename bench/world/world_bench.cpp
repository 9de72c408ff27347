// The world step of the demo race map (the beach, converted as the game
// converts its level) with 20 stones tumbling in view of one camera, at the
// fixed step of 0.02 s, one core, no drawing: every stone is thrown up again
// each second so that none sleeps. Counters: the CPU milliseconds a frame of
// the stones' class timer (the goal is under 2), and beside it the baseline
// measured in the same run, one plain sphere query of the level per stone a
// frame, so that a slow machine shows in both; and the first stone's
// vertical travel, which shows that the stones do tumble.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/cpu_clock.h"
#include "core/messages/gmp.h"
#include "core/messages/scripts/scrp.h"
#include "engine/cdt/cdt.h"
#include "engine/mod2/mod2.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "engine/vis/vis.h"
#include "game/gm.h"
#include "math/geometry/r3dgeo.h"
#include "modeldb/mod.h"
#include "race/world/world.h"
#include "testing/framework.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"

namespace {

constexpr int32_t kStones = 20;
constexpr int32_t kFrames = 250;  // five seconds
constexpr int32_t kThrow = 50;    // frames between throws
constexpr float kStep = 0.02f;

int32_t keepObject(objINSTANCE*, modOBJECT*) { return 0; }

struct Beach {
  drovak::testing::Framework framework;
  modOBJECT* root = nullptr;
  scnSCENE* scene = nullptr;
  std::vector<scnINSTANCE*> stones;
  gmpADDRESS self{};

  bool open() {
    const std::string out = drovak::testing::scratchPath("worldbench");
    using drovak::testing::Parts;
    if (!framework.start(
            {.title = "world bench",
             .parts = Parts::kFramework | Parts::kData | Parts::kScripts | Parts::kModels | Parts::kMessages}))
      return false;
    if (!mkdataWriteAll(out.c_str())) return false;
    root = modbLoadPath((out + "/" DEMO_MODEL_DIR "/" DEMO_LEVEL_DB).c_str());
    modOBJECT* level = root ? modFindName(root, DEMO_LEVEL_MODEL, MOD_MODEL, 0) : nullptr;
    if (!level || txmInit(nullptr, 64) != 1 || cdtInit() != 1 || visInit() != 1) return false;
    scene = scnCreate();
    mod2SetOptions(MOD2_OPT_GAME);
    mod2SetConvertCallback(keepObject);
    if (!scene || mod2ConvertStatic(level, scene) != 1) return false;
    // Two demo kinds that need no prop-shape tuning: the ball and the rock,
    // in a 5 x 4 grid on the sand ahead of the start.
    for (int32_t i = 0; i < kStones; ++i) {
      const demoSTONE& d = kDemoStones[i % 2];
      modOBJECT* model = modFindName(root, d.proto, MOD_MODEL, 0);
      scnPROTO* proto = model ? mod2MakeProto(model, scene, 0) : nullptr;
      scnINSTANCE* o = proto ? scnCreateInstProto(scene, proto, nullptr) : nullptr;
      if (!o) return false;
      scnSetPos(o, -6.0f + 1.5f * static_cast<float>(i % 5), 1.0f, 2.0f + 1.5f * static_cast<float>(i / 5),
                R3D_SET);
      o->classId = WORLD_CLASS_STONE;
      const std::string keys =
          "Section Keys \"" STONE_SECTION_GEOM "\"\n  " STONE_KEY_TYPE " (Int) = " + std::to_string(d.kind) +
          "\nEnd\n";
      o->script = scrpConvertText(d.name, keys.c_str(), static_cast<int32_t>(keys.size()));
      if (!send(o, GMP_CREATE) || !send(o, GMP_INIT)) return false;
      stones.push_back(o);
    }
    gmSetGameMode(GM_MODE_SINGLE);
    gmCAMERA* camera = gmCameraCreate(0, 0, 640, 480, 0);
    if (!camera) return false;
    const r3dV eye{-3.5f, 2.0f, 15.0f}, dir{0, -0.2f, -1}, up{0, 1, 0};
    r3dCameraSetPosDirUp(&camera->camera, &eye, &dir, &up);
    gmpElapsedTime = kStep;
    return true;
  }
  int32_t send(scnINSTANCE* o, uint32_t message) {
    return stoneHandlerCB(message, nullptr, 0, reinterpret_cast<intptr_t>(o), &self);
  }
  void close() {
    for (scnINSTANCE* o : stones) send(o, GMP_DESTROY);
    while (gmCameraGetCount() > 0) gmCameraDestroy(gmCameraGet(gmCameraGetCount() - 1));
    if (scene) {
      scnFreeLevel(scene);
      scnDestroy(scene);
    }
    mod2SetConvertCallback(nullptr);
    mod2SetOptions(0);
    visTerm();
    cdtTerm();
    txmTerm();
    if (root) modDestroy(root);
    framework.stop();
  }
  // Each stone up and sideways, tumbling.
  void throwAll(int32_t round) {
    for (int32_t i = 0; i < kStones; ++i) {
      const r3dV at = {stones[i]->placement.m[12], stones[i]->placement.m[13] - 0.05f, stones[i]->placement.m[14]};
      const float a = 0.7f * static_cast<float>(i + round);
      const r3dV push = {0.6f * std::cos(a), 1.5f, 0.6f * std::sin(a)};
      stoneApplyImpulse(stones[i], &at, &push);
    }
  }
  // One plain sphere query of the level per stone: the baseline.
  void queries() {
    for (scnINSTANCE* o : stones) {
      cdtQUERY q{};
      q.flags = CDT_STATIC_ONLY;
      q.radius = 0.15f;
      q.scene = scene;
      q.start = q.end = {o->placement.m[12], o->placement.m[13], o->placement.m[14]};
      cdtRESULT hit{};
      benchmark::DoNotOptimize(cdtTest(&q, &hit));
    }
  }
};

void BM_BeachStonesTumbling(benchmark::State& state) {
  Beach beach;
  if (!beach.open()) {
    state.SkipWithError("the beach or its stones were not set up");
    beach.close();
    return;
  }
  double stoneSecs = 0, baseSecs = 0, travel = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    for (int32_t f = 0; f < kFrames; ++f) {
      if (f % kThrow == 0) beach.throwAll(f / kThrow);
      const float y0 = beach.stones[0]->placement.m[13];
      const double t0 = benchThreadSeconds();
      for (scnINSTANCE* o : beach.stones) beach.send(o, GMP_TIMER);
      const double t1 = benchThreadSeconds();
      beach.queries();
      baseSecs += benchThreadSeconds() - t1;
      stoneSecs += t1 - t0;
      travel += std::fabs(beach.stones[0]->placement.m[13] - y0);
    }
    frames += kFrames;
  }
  state.counters["ms_per_frame"] = 1000.0 * stoneSecs / static_cast<double>(frames);
  state.counters["baseline_ms_per_frame"] = 1000.0 * baseSecs / static_cast<double>(frames);
  // The first stone's climbing and falling, metres a second: not 0 when the
  // stones tumble.
  state.counters["tumble_m_per_s"] = travel / (kStep * static_cast<double>(frames));
  beach.close();
}
BENCHMARK(BM_BeachStonesTumbling)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
