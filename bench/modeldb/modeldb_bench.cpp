// Loading a level-sized QV file (about 10 MB: meshes with vertex and face
// arrays, textures, many markers, instances, splines and cameras under
// models and folders), written by the model writer at start, against a plain
// read of the same file. Loading is the game's waiting time: the goal is at
// least half the plain read's bytes per second. The last line prints the
// ratio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "modeldb/mod.h"
#include "platform/win/winpath.h"

namespace {

// ---- Bulk kinds ------------------------------------------------------------------------
// The mesh and texture kinds carry the bulk of a level. Until their own
// handlers exist, the benchmark stands in with kinds of the same codes whose
// arrays are read in one piece, as a kind handler should read them.

struct BulkNode {
  modOBJECT obj;
  modTRS trs;  // unused by 'GLTX', harmless
  uint32_t count[2];
  void* data[2];
};

constexpr uint32_t kArrayIds[2] = {0x7420, 0x2421};
constexpr uint32_t kElementSize[2] = {12, 2};
constexpr uint32_t kPixelsId = 0x8432;

int32_t bulkProc(modOBJECT* node, uint32_t message, vekPtrInt parameter) {
  auto* n = reinterpret_cast<BulkNode*>(node);
  switch (message) {
    case MOD_MSG_FREE:
    case MOD_MSG_EMPTY:
      for (void*& d : n->data) {
        vekFree(d);
        d = nullptr;
      }
      return 1;
    case MOD_MSG_SAVE:
      for (int i = 0; i < 2; ++i) {
        if (!n->count[i]) continue;
        uint32_t id = node->kind == MOD_GLBTEXTURE ? kPixelsId : kArrayIds[i];
        uint32_t size = node->kind == MOD_GLBTEXTURE ? 1 : kElementSize[i];
        tiohbCHUNK c;
        tiohbWriteChunk(nullptr, &c, id, n->count[i]);
        tiohbWrite(nullptr, n->data[i], static_cast<int>(size), static_cast<int>(n->count[i]));
        tiohbUpdateChunk(nullptr, &c);
        if (node->kind == MOD_GLBTEXTURE) break;
      }
      return 1;
    case MOD_MSG_LOAD: {
      auto* c = reinterpret_cast<const tiohbCHUNK*>(parameter);
      int i = c->id == kArrayIds[1] ? 1 : 0;
      uint64_t size = c->id == kPixelsId ? 1 : kElementSize[i];
      if (size * c->extra > static_cast<uint64_t>(c->end - tiohbTell(nullptr))) return 0;
      n->count[i] = c->extra;
      n->data[i] = vekMalloc(size * c->extra);
      return tiohbRead(nullptr, n->data[i], static_cast<int>(size), static_cast<int>(c->extra)) ==
             static_cast<int>(c->extra);
    }
    case MOD_MSG_SET_NAME:
    case MOD_MSG_COPY:
      return 0;
    default:
      return 1;
  }
}

void useBulkKinds() {
  modUnRegisterType(MOD_MESH);
  modRegisterType(MOD_MESH, MODK_TRS, sizeof(BulkNode), bulkProc, "MOD_MESH");
  modUnRegisterType(MOD_GLBTEXTURE);
  modRegisterType(MOD_GLBTEXTURE, 0, sizeof(BulkNode), bulkProc, "MOD_GLBTEXTURE");
}

// ---- The level --------------------------------------------------------------------------

modOBJECT* add(uint32_t code, modOBJECT* parent, const std::string& name) {
  modOBJECT* n = modCreate(code);
  modSetName(n, name.c_str());
  modAttach(n, parent);
  return n;
}

void fill(modOBJECT* node, int i, uint32_t count, uint32_t size) {
  auto* n = reinterpret_cast<BulkNode*>(node);
  n->count[i] = count;
  n->data[i] = vekMalloc(size_t(count) * size);
  auto* bytes = static_cast<uint8_t*>(n->data[i]);
  for (size_t k = 0; k < size_t(count) * size; ++k) bytes[k] = static_cast<uint8_t>(k * 31 + i);
}

modOBJECT* level() {
  modOBJECT* root = modCreate(MOD_MODEL);
  modSetName(root, "beach");
  modOBJECT* textures = add(MOD_FOLDER, root, "textures");
  for (int i = 0; i < 80; ++i) fill(add(MOD_GLBTEXTURE, textures, "tex" + std::to_string(i)), 0, 64 * 1024, 1);
  modOBJECT* statics = add(MOD_FOLDER, root, "static");
  for (int i = 0; i < 300; ++i) {
    modOBJECT* mesh = add(MOD_MESH, statics, "mesh" + std::to_string(i));
    mesh->id = i;
    fill(mesh, 0, 600, 12);
    fill(mesh, 1, 3600, 2);
    modGetTRS(mesh)->pos = {float(i), 0, 0};
  }
  modOBJECT* places = add(MOD_FOLDER, root, "placements");
  for (int i = 0; i < 3000; ++i) {
    modOBJECT* m = add(MOD_MARKER, places, "marker" + std::to_string(i));
    if (i % 10 == 0) modAddKey(m, "Class", "Checkpoint");
  }
  for (int i = 0; i < 1000; ++i) add(MOD_INSTANCE, places, "inst" + std::to_string(i));
  for (int i = 0; i < 10; ++i) add(MOD_CAMERA, root, "camera" + std::to_string(i));
  for (int i = 0; i < 100; ++i) {
    modOBJECT* prop = add(MOD_MODEL, root, "prop" + std::to_string(i));
    for (int s = 0; s < 2; ++s) add(MOD_SEQUENCE, prop, "seq" + std::to_string(s))->id = s;
    for (int s = 0; s < 5; ++s) add(MOD_SPLINE, prop, "");
  }
  return root;
}

struct File {
  std::string dir, path;
  int64_t size = 0;
  File() {
    tioInit();
    modInit();
    useBulkKinds();
    dir = "/tmp/drovak-modeldb-bench-" + std::to_string(getpid());
    winMkdirs(dir.c_str());
    path = dir + "/level.qv";
    modOBJECT* root = level();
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
    modTerm();
    tioTerm();
  }
};

File& file() {
  static File f;
  return f;
}

double g_plain = 0, g_plainFresh = 0, g_load = 0;

// The file read into a buffer that stays: the ceiling of any reader.
void BM_PlainRead(benchmark::State& state) {
  File& f = file();
  std::vector<uint8_t> buffer(static_cast<size_t>(f.size));
  for (auto _ : state) {
    FILE* in = winFopen(f.path.c_str(), "rb");
    size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
    std::fclose(in);
    benchmark::DoNotOptimize(got);
  }
  state.SetBytesProcessed(state.iterations() * f.size);
}

// The same read into new memory each time, as any loader's bytes land.
void BM_PlainReadFresh(benchmark::State& state) {
  File& f = file();
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[static_cast<size_t>(f.size)]);
    FILE* in = winFopen(f.path.c_str(), "rb");
    size_t got = std::fread(buffer.get(), 1, static_cast<size_t>(f.size), in);
    std::fclose(in);
    benchmark::DoNotOptimize(got);
  }
  state.SetBytesProcessed(state.iterations() * f.size);
}

// Open, load the tree, close; the tree is destroyed outside the timing.
void load(benchmark::State& state, bool descriptor) {
  File& f = file();
  const uint32_t mode = TIO_READ | TIO_BINARY | (descriptor ? 0u : TIO_WHOLE);
  int64_t nodes = 0;
  for (auto _ : state) {
    tioHANDLE* h = descriptor ? tioInitHandle(::open(f.path.c_str(), O_RDONLY), mode) : tioInitFile(f.path.c_str(), mode);
    tioSetHandle(h);
    modOBJECT* root = modbLoadFile(nullptr, 0, nullptr, nullptr, nullptr);
    tiohTermHandle(h);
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

void BM_LoadWholeFile(benchmark::State& state) { load(state, false); }
void BM_LoadDescriptor(benchmark::State& state) { load(state, true); }

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWholeFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDescriptor)->Unit(benchmark::kMillisecond);

// Keeps the bytes per second of the runs for the closing line.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      auto it = r.counters.find("bytes_per_second");
      if (it == r.counters.end()) continue;
      const std::string name = r.benchmark_name();
      if (name.rfind("BM_PlainReadFresh", 0) == 0)
        g_plainFresh = it->second;
      else if (name.rfind("BM_PlainRead", 0) == 0)
        g_plain = it->second;
      else if (name.rfind("BM_Load", 0) == 0 && it->second > g_load)
        g_load = it->second;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::printf("level file: %.1f MB\n", static_cast<double>(file().size) / 1e6);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (g_plain > 0 && g_plainFresh > 0 && g_load > 0)
    std::printf("QV load %.0f MB/s: %.2f of a plain read into a kept buffer (%.0f MB/s), %.2f of one into new "
                "memory (%.0f MB/s); goal 0.50\n",
                g_load / 1e6, g_load / g_plain, g_plain / 1e6, g_load / g_plainFresh, g_plainFresh / 1e6);
  benchmark::Shutdown();
  return 0;
}
