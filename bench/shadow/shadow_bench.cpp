// The renderer's walk over a shadow receiver's faces: a floor of 1024 quads
// under one blob shadow, each face tried as the renderer tries it (its
// normal made, then the sources), beside the same walk with the face test
// ahead of the normal; both count the faces that get a projection.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/shd/shd.h"
#include "engine/txm/txm.h"
#include "math/r3d.h"
#include "testing/level.h"

namespace {

constexpr int kSide = 32;        // quads along each side
constexpr float kQuad = 0.5f;    // their size
constexpr float kRadius = 0.8f;  // the shadow's reach
constexpr BBOX kWorld{-10, -2, -10, 10, 2, 10};

struct Floor {
  scnSCENE* scene = nullptr;
  objINSTANCE* node = nullptr;
  std::vector<r3dPOLY> faces;

  Floor() {
    drovak::testing::LevelMesh mesh;
    const float o = -kSide * kQuad / 2;
    for (int z = 0; z <= kSide; z++)
      for (int x = 0; x <= kSide; x++) mesh.vertices.push_back(r3dV{o + x * kQuad, 0, o + z * kQuad});
    for (int z = 0; z < kSide; z++)
      for (int x = 0; x < kSide; x++) {
        const auto at = [](int i, int j) { return uint16_t(j * (kSide + 1) + i); };
        mesh.faces.push_back({at(x, z + 1), at(x + 1, z + 1), at(x + 1, z), at(x, z)});
      }
    scene = drovak::testing::makeLevel({mesh}, kWorld, 4, 1, 4, drovak::testing::FaceSource::All);
    node = scene->statics[0];
    const BBOX& b = node->box;
    node->prism = BPRIZM{4,
                         {{b.minx, b.minz}, {b.maxx, b.minz}, {b.maxx, b.maxz}, {b.minx, b.maxz}},
                         b.miny - 0.01f,
                         b.maxy + 0.01f};
    node->flags |= OBJ_HAS_PRISM;
    for (const auto& f : mesh.faces) {
      r3dPOLY p{};
      p.count = int32_t(f.size());
      for (size_t j = 0; j < f.size(); j++) p.v[j] = mesh.vertices[f[j]];
      faces.push_back(p);
    }
    txmInit(nullptr, 16);
    shdInit();
    shdInitMap(scene);
    const r3dV at{0.3f, 0.4f, -0.2f};
    shdAddSource(nullptr, &at, kRadius, 0x80000000u, SHD_KIND_WHITE, 0, nullptr, nullptr);
    shdGatherSources(scene);
    shdResetReceivers();
    shdMarkReceiver(node);
  }
};

Floor& floorLevel() {
  static Floor f;
  return f;
}

int facesShaded(Floor& l, bool ahead) {
  int shaded = 0;
  for (const r3dPOLY& p : l.faces) {
    if (ahead && !shdFaceInReach(l.node, &p, nullptr)) continue;
    const r3dV a{p.v[1].x - p.v[0].x, p.v[1].y - p.v[0].y, p.v[1].z - p.v[0].z};
    const r3dV b{p.v[2].x - p.v[0].x, p.v[2].y - p.v[0].y, p.v[2].z - p.v[0].z};
    r3dV n;
    r3dVCross(&a, &b, &n);
    r3dVNormalize(&n);
    shdFACESOURCE out;
    shaded += shdNextFaceSource(l.node, 0, &p, &n, &out, 1);
  }
  return shaded;
}

void walk(benchmark::State& state, bool ahead) {
  Floor& l = floorLevel();
  int shaded = 0;
  for (auto _ : state) {
    shaded = facesShaded(l, ahead);
    benchmark::DoNotOptimize(shaded);
  }
  state.counters["faces"] = double(l.faces.size());
  state.counters["shaded"] = shaded;
}

void BM_ReceiverFacesEveryFace(benchmark::State& state) { walk(state, false); }
void BM_ReceiverFacesTestAhead(benchmark::State& state) { walk(state, true); }

}  // namespace

BENCHMARK(BM_ReceiverFacesEveryFace);
BENCHMARK(BM_ReceiverFacesTestAhead);
BENCHMARK_MAIN();
