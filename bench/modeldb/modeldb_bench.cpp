// Loading a level-sized QV file (about 10 MB: meshes with vertices, normals,
// UVs and textured faces, global textures with their mip chains, materials,
// many markers and instances, cameras, and models with sequences and
// splines), written by the model writer at start, against a plain read of the
// same file. Every kind in the file is loaded by its own handler (MODL, FOLD,
// GLTX, MATR, MESH, MARK, INST, CAMR, ASEQ, SPLN); none is on the stand-in
// that keeps raw chunks. Loading is the game's waiting time: the goal is at
// least half the plain read's bytes per second. BM_LoadVsRead times the plain
// reads and the loads in turn in each iteration with the thread's CPU clock,
// so each ratio is taken at one moment of a noisy machine; the last line
// prints its ratios. A load held in memory decodes face lists on worker
// threads, whose work the calling thread's CPU clock does not see: that load
// is also timed on the wall clock, with the workers and with one thread, beside
// the plain read on the wall clock. BM_SaveFile times the writer on a FILE
// stream.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/cpu_clock.h"
#include "modeldb/mod.h"
#include "modeldb/pictures/pxa.h"
#include "platform/win/winpath.h"
#include "testing/framework.h"

namespace {

// ---- The level --------------------------------------------------------------------------

constexpr int kTextures = 96;
constexpr uint32_t kTextureSide = 128;  // RGB565, full mip chain: 44 KB
constexpr int kMaterials = 20;
constexpr int kMeshes = 200;
constexpr int kMeshVerts = 96;
constexpr int kMeshFaces = 150;  // triangles, one textured layer each
constexpr int kMarkers = 3000;
constexpr int kInstances = 1000;
constexpr int kCameras = 10;
constexpr int kProps = 100;  // models with 2 sequences and 5 splines each
constexpr int kSplineKeys = 20;

modOBJECT* add(uint32_t code, modOBJECT* parent, const std::string& name) {
  modOBJECT* n = modCreate(code);
  modSetName(n, name.c_str());
  modAttach(n, parent);
  return n;
}

template <class T>
T* as(modOBJECT* n) {
  return reinterpret_cast<T*>(n);
}

template <class T>
T* array(size_t n) {
  return static_cast<T*>(vekCalloc(n, sizeof(T)));
}

uint32_t levels(uint32_t side) {
  uint32_t n = 1;
  for (; side > 1 && n < PXA_LEVELS_MAX; side >>= 1) ++n;
  return n;
}

void texture(modOBJECT* node, int i) {
  pxaHEADER h{};
  pxaHeaderApplyFormat(&h, PXA_FMT_RGB565);
  h.width = h.height = kTextureSide;
  h.mipCount = levels(kTextureSide);
  pxaPICTURE* p = pxaCreateImage(&h);
  for (uint32_t l = 0; l < h.mipCount; ++l) {
    const uint32_t side = kTextureSide >> l;
    for (uint32_t k = 0; k < side * side * 2; ++k) p->levels[l][k] = static_cast<uint8_t>(k * 31 + i + l);
  }
  auto* g = as<modGLBTEXTURE>(node);
  g->picture = p;
  g->name = vekStrDup(("textures/beach/tex" + std::to_string(i)).c_str());
  node->id = i;
}

// A bumpy grid patch: vertices with normals and UVs, triangles with one
// textured layer whose UV indices are the corners' own.
void mesh(modOBJECT* node, int i) {
  auto* m = as<modMESH>(node);
  m->vertCount = m->uvCount = kMeshVerts;
  m->verts = array<r3dV>(kMeshVerts);
  m->normals = array<r3dV>(kMeshVerts);
  m->uvs = array<r2dV>(kMeshVerts);
  for (int v = 0; v < kMeshVerts; ++v) {
    m->verts[v] = {float(v % 12), float((v * 7 + i) % 5) * 0.1f, float(v / 12)};
    m->normals[v] = {0.0f, 1.0f, 0.0f};
    m->uvs[v] = {float(v % 12) / 11.0f, float(v / 12) / 7.0f};
  }
  m->box = {0, 0, 0, 11, 0.4f, 7};
  m->faceCount = kMeshFaces;
  m->faces = array<modFACE>(kMeshFaces);
  for (int f = 0; f < kMeshFaces; ++f) {
    modFACE& face = m->faces[f];
    const uint32_t a = static_cast<uint32_t>((f / 2) % 77 + (f / 2) % 77 / 11);
    face.cornerCount = 3;
    face.vertIndex = array<uint32_t>(3);
    face.vertIndex[0] = a;
    face.vertIndex[1] = f % 2 ? a + 13 : a + 1;
    face.vertIndex[2] = a + 12;
    face.colour = 0xFFFFFFFF;
    face.normal = {0.0f, 1.0f, 0.0f};
    face.tag = -1;
    face.infoCount = 1;
    face.info = array<modINFOTYPE>(1);
    face.info[0].texRef = (i + f / 50) % kTextures;
    face.info[0].code = 'BAS1';
    face.info[0].uvIndex = array<uint32_t>(3);
    std::memcpy(face.info[0].uvIndex, face.vertIndex, 3 * sizeof(uint32_t));
  }
}

void spline(modOBJECT* node, int i) {
  auto* s = as<modSPLINE>(node);
  r3dSplDestroy(s->spline);
  s->spline = r3dSplCreate(R3D_SPL_LINEAR3, R3D_SPL_CLAMP, 0);
  s->channel = 'TRNX';
  for (int k = 0; k < kSplineKeys; ++k) {
    r3dSPLKEY3 key{0, float(k), {float(i), float(k), 0.5f * k}};
    r3dSplInsertKey(s->spline, k, &key);
  }
}

modOBJECT* level() {
  modOBJECT* root = modCreate(MOD_MODEL);
  modSetName(root, "beach");
  modOBJECT* textures = add(MOD_FOLDER, root, "textures");
  for (int i = 0; i < kTextures; ++i) texture(add(MOD_GLBTEXTURE, textures, "tex" + std::to_string(i)), i);
  modOBJECT* materials = add(MOD_FOLDER, root, "materials");
  for (int i = 0; i < kMaterials; ++i) {
    modOBJECT* m = add(MOD_MATERIAL, materials, "mat" + std::to_string(i));
    as<modMATERIAL>(m)->exponent = float(i);
    as<modMATERIAL>(m)->colour1[0] = 1.0f;
  }
  modOBJECT* statics = add(MOD_FOLDER, root, "static");
  for (int i = 0; i < kMeshes; ++i) {
    modOBJECT* m = add(MOD_MESH, statics, "mesh" + std::to_string(i));
    m->id = i;
    mesh(m, i);
    modGetTRS(m)->pos = {float(i), 0, 0};
  }
  modOBJECT* places = add(MOD_FOLDER, root, "placements");
  for (int i = 0; i < kMarkers; ++i) {
    modOBJECT* m = add(MOD_MARKER, places, "marker" + std::to_string(i));
    modGetTRS(m)->pos = {float(i % 100), 0, float(i / 100)};
    if (i % 10 == 0) modAddKey(m, "Class", "Checkpoint");
  }
  for (int i = 0; i < kInstances; ++i) {
    modOBJECT* n = add(MOD_INSTANCE, places, "inst" + std::to_string(i));
    vekStrCopy(as<modINSTANCE>(n)->name1, MOD_TEXT_MAX, ("prop" + std::to_string(i % kProps)).c_str());
  }
  for (int i = 0; i < kCameras; ++i) add(MOD_CAMERA, root, "camera" + std::to_string(i));
  for (int i = 0; i < kProps; ++i) {
    modOBJECT* prop = add(MOD_MODEL, root, "prop" + std::to_string(i));
    for (int s = 0; s < 2; ++s) add(MOD_SEQUENCE, prop, "seq" + std::to_string(s))->id = s;
    for (int s = 0; s < 5; ++s) spline(add(MOD_SPLINE, prop, ""), i * 5 + s);
  }
  return root;
}

struct File {
  std::string dir, path;
  int64_t size = 0;
  int64_t nodes = 0;
  drovak::testing::Framework framework;
  File() {
    framework.start({.parts = drovak::testing::Parts::kData | drovak::testing::Parts::kModels});
    dir = "/tmp/drovak-modeldb-bench-" + std::to_string(getpid());
    winMkdirs(dir.c_str());
    path = dir + "/level.qv";
    modOBJECT* root = level();
    nodes = modGetNObjects(root, MOD_ALL);
    tioHANDLE* h = tioInitFile(path.c_str(), TIO_WRITE | TIO_BINARY);
    tioSetHandle(h);
    modbSaveFile("level.qv", root, nullptr);
    size = tiohbTell(h);
    tiohTermHandle(h);
    modDestroy(root);
  }
  ~File() {
    winRemove(path.c_str());
    winRemove(dir.c_str());
    framework.stop();
  }
};

File& file() {
  static File f;
  return f;
}

// ---- Passes -------------------------------------------------------------------------------

// The file read into a buffer that stays: the ceiling of any reader.
void plainRead(const File& f, std::vector<uint8_t>& buffer) {
  FILE* in = winFopen(f.path.c_str(), "rb");
  size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
  std::fclose(in);
  benchmark::DoNotOptimize(got);
}

// The same read into new memory each time, as any loader's bytes land.
void plainReadFresh(const File& f) {
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[static_cast<size_t>(f.size)]);
  FILE* in = winFopen(f.path.c_str(), "rb");
  size_t got = std::fread(buffer.get(), 1, static_cast<size_t>(f.size), in);
  std::fclose(in);
  benchmark::DoNotOptimize(got);
}

enum class Via { kMemory, kFile, kDescriptor };

// Open, load the tree, close; the tree is handed back for the caller to
// destroy outside any timing. Null when the load failed. Apart, so that a
// profiler can count it alone.
[[gnu::noinline]] modOBJECT* load(const File& f, Via via) {
  const uint32_t mode = TIO_READ | TIO_BINARY | (via == Via::kMemory ? TIO_WHOLE : 0u);
  tioHANDLE* h = via == Via::kDescriptor ? tioInitHandle(::open(f.path.c_str(), O_RDONLY), mode)
                                         : tioInitFile(f.path.c_str(), mode);
  tioSetHandle(h);
  modOBJECT* root = modbLoadFile(nullptr, 0, nullptr, nullptr, nullptr);
  tiohTermHandle(h);
  return root;
}

// ---- Benchmarks --------------------------------------------------------------------------

void BM_PlainRead(benchmark::State& state) {
  File& f = file();
  std::vector<uint8_t> buffer(static_cast<size_t>(f.size));
  for (auto _ : state) plainRead(f, buffer);
  state.SetBytesProcessed(state.iterations() * f.size);
}

void BM_PlainReadFresh(benchmark::State& state) {
  File& f = file();
  for (auto _ : state) plainReadFresh(f);
  state.SetBytesProcessed(state.iterations() * f.size);
}

void loadBench(benchmark::State& state, Via via) {
  File& f = file();
  int64_t nodes = 0;
  for (auto _ : state) {
    modOBJECT* root = load(f, via);
    if (!root) {
      state.SkipWithError("load failed");
      break;
    }
    state.PauseTiming();
    nodes = modGetNObjects(root, MOD_ALL);
    modDestroy(root);
    state.ResumeTiming();
  }
  state.counters["nodes"] = static_cast<double>(nodes);
  state.SetBytesProcessed(state.iterations() * f.size);
}

void BM_LoadWholeFile(benchmark::State& state) { loadBench(state, Via::kMemory); }
void BM_LoadFile(benchmark::State& state) { loadBench(state, Via::kFile); }
void BM_LoadDescriptor(benchmark::State& state) { loadBench(state, Via::kDescriptor); }

double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Each iteration times every pass once, warm (each runs once untimed first),
// on the thread's CPU clock; a ratio is plain-read time over load time, so 1
// is as fast as the plain read. Trees are destroyed outside the timing. The
// kept read and the loads held in memory are timed on the wall clock too.
void BM_LoadVsRead(benchmark::State& state) {
  File& f = file();
  std::vector<uint8_t> buffer(static_cast<size_t>(f.size));
  double kept = 0, fresh = 0, viaMemory = 0, viaFile = 0, viaDescriptor = 0;
  double keptWall = 0, memoryWall = 0, serial = 0, serialWall = 0, unused = 0;
  auto timed = [](double& secs, double& wall, auto&& body) {
    body();
    double t0 = benchThreadSeconds(), w0 = wallSeconds();
    body();
    secs += benchThreadSeconds() - t0;
    wall += wallSeconds() - w0;
  };
  bool ok = true;
  auto timedLoad = [&](double& secs, double& wall, Via via) {
    for (int pass = 0; pass < 2; ++pass) {
      double t0 = benchThreadSeconds(), w0 = wallSeconds();
      modOBJECT* root = load(f, via);
      if (pass) {
        secs += benchThreadSeconds() - t0;
        wall += wallSeconds() - w0;
      }
      ok = ok && root && modGetNObjects(root, MOD_ALL) == f.nodes;
      modDestroy(root);
    }
  };
  const int32_t threads = modbGetLoadThreads();
  for (auto _ : state) {
    timed(kept, keptWall, [&] { plainRead(f, buffer); });
    timed(fresh, unused, [&] { plainReadFresh(f); });
    timedLoad(viaMemory, memoryWall, Via::kMemory);
    modbSetLoadThreads(1);
    timedLoad(serial, serialWall, Via::kMemory);
    modbSetLoadThreads(threads);
    timedLoad(viaFile, unused, Via::kFile);
    timedLoad(viaDescriptor, unused, Via::kDescriptor);
    if (!ok) {
      state.SkipWithError("load failed");
      break;
    }
  }
  const double best = std::min({viaMemory, viaFile, viaDescriptor});
  const double n = static_cast<double>(state.iterations());
  state.counters["read_ms"] = kept / n * 1e3;
  state.counters["memory_ms"] = viaMemory / n * 1e3;
  state.counters["file_ms"] = viaFile / n * 1e3;
  state.counters["fd_ms"] = viaDescriptor / n * 1e3;
  state.counters["vs_kept"] = best > 0 ? kept / best : 0;
  state.counters["vs_fresh"] = best > 0 ? fresh / best : 0;
  state.counters["serial_ms"] = serial / n * 1e3;
  state.counters["wread_ms"] = keptWall / n * 1e3;
  state.counters["wmemory_ms"] = memoryWall / n * 1e3;
  state.counters["wserial_ms"] = serialWall / n * 1e3;
  state.counters["threads"] = threads;
}

// The level written through a FILE stream, as the tools write it (the file
// goes to a temporary name and is renamed when whole). A few rounds: each
// writes the whole file.
void BM_SaveFile(benchmark::State& state) {
  File& f = file();
  modOBJECT* root = level();
  const std::string path = f.dir + "/saved.qv";
  tioHANDLE* previous = tioGetHandle();
  for (auto _ : state) {
    tioHANDLE* h = tioInitFile(path.c_str(), TIO_WRITE | TIO_BINARY);
    if (!h) {
      state.SkipWithError("cannot open the file to save");
      break;
    }
    tioSetHandle(h);
    const int saved = modbSaveFile("saved.qv", root, nullptr);
    if (!tiohTermHandle(h) || !saved) {
      state.SkipWithError("save failed");
      break;
    }
  }
  tioSetHandle(previous);
  modDestroy(root);
  winRemove(path.c_str());
  state.SetBytesProcessed(state.iterations() * f.size);
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWholeFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDescriptor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadVsRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveFile)->Unit(benchmark::kMillisecond)->Iterations(5);

// Keeps the ratios of BM_LoadVsRead for the closing line: the median
// aggregate when repetitions ran, else the one run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ratios;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_name.function_name != "BM_LoadVsRead") continue;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type == Run::RT_Aggregate && !median) continue;
      if (!median && medianSeen) continue;
      medianSeen = medianSeen || median;
      for (const char* key : {"vs_kept", "vs_fresh", "read_ms", "memory_ms", "file_ms", "fd_ms", "wread_ms",
                              "wmemory_ms", "wserial_ms", "serial_ms", "threads"}) {
        auto it = r.counters.find(key);
        if (it != r.counters.end()) ratios[key] = it->second;
      }
    }
  }

 private:
  bool medianSeen = false;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Threads of the loads held in memory: DROVAK_LOAD_THREADS, else the reader's choice.
  if (const char* threads = std::getenv("DROVAK_LOAD_THREADS")) modbSetLoadThreads(std::atoi(threads));
  std::printf(
      "level file: %.1f MB, %lld nodes; kinds, all on their own handlers: MODL FOLD GLTX MATR MESH "
      "MARK INST CAMR ASEQ SPLN\n",
      static_cast<double>(file().size) / 1e6, static_cast<long long>(file().nodes));
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& r = reporter.ratios;
  if (r.count("vs_kept"))
    std::printf(
        "QV load (CPU time, best of memory %.2f ms, FILE %.2f ms, descriptor %.2f ms): %.2f of a plain "
        "read into a kept buffer (%.2f ms), %.2f of one into new memory; goal 0.50\n",
        r["memory_ms"], r["file_ms"], r["fd_ms"], r["vs_kept"], r["read_ms"], r["vs_fresh"]);
  if (r.count("wmemory_ms") && r["wmemory_ms"] > 0 && r["wserial_ms"] > 0)
    std::printf(
        "QV load held in memory, %.0f threads against 1: CPU time of the calling thread %.2f ms against %.2f ms; "
        "wall clock %.2f ms against %.2f ms, %.2f and %.2f of a plain read into a kept buffer (%.2f ms)\n",
        r["threads"], r["memory_ms"], r["serial_ms"], r["wmemory_ms"], r["wserial_ms"],
        r["wread_ms"] / r["wmemory_ms"], r["wread_ms"] / r["wserial_ms"], r["wread_ms"]);
  benchmark::Shutdown();
  return 0;
}
