// Reading a large chunked file: the memory back end (whole file), the FILE
// back end and the descriptor back end walk the same chunk tree; a plain
// fread of the same bytes gives the ceiling. Compare bytes_per_second, or the
// speed ratios BM_ChunksVsFread measures pass by pass in one iteration.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/cpu_clock.h"
#include "core/dataio/tio.h"
#include "platform/win/winpath.h"

namespace {

constexpr int kRecords = 12000;
constexpr int kBlock = 1024;

struct File {
  std::string path;
  int64_t size = 0;
  File() {
    tioInit();
    std::string dir = "/tmp/drovak-dataio-bench-" + std::to_string(getpid());
    winMkdirs(dir.c_str());
    path = dir + "/large.bin";
    tioHANDLE* h = tioInitFile(path.c_str(), TIO_WRITE | TIO_BINARY);
    std::vector<uint8_t> block(kBlock);
    for (int i = 0; i < kBlock; ++i) block[i] = static_cast<uint8_t>(i * 7);
    tiohbCHUNK root;
    tiohbWriteChunk(h, &root, 0x0100, 0);
    for (int i = 0; i < kRecords; ++i) {
      tiohbCHUNK record;
      tiohbWriteChunk(h, &record, 0x0200, 0);
      tiohbChWriteDWord(h, 0x001, static_cast<uint32_t>(i));
      tiohbChWriteFloat(h, 0x002, i * 0.5f);
      tiohbChWriteString(h, 0x003, "record name");
      tiohbWriteChunk_S(h, 0x0604, kBlock);
      tiohbWrite(h, block.data(), 1, kBlock);
      tiohbUpdateChunk(h, &record);
    }
    tiohbUpdateChunk(h, &root);
    size = tiohbTell(h);
    tiohTermHandle(h);
  }
  ~File() {
    winRemove(path.c_str());
    winRemove(tfsParent().c_str());
    tioTerm();
  }
  std::string tfsParent() const { return path.substr(0, path.rfind('/')); }
};

File& file() {
  static File f;
  return f;
}

// Walks the tree the way a model reader does: containers entered, values read.
uint64_t walk(tioHANDLE* h) {
  uint64_t sum = 0;
  std::vector<uint8_t> block(kBlock);
  char text[64];
  tiohbCHUNK root, c;
  tiohbReadChunk(h, &root);
  while (!tiohGetErrorState(h) && static_cast<uint32_t>(tiohbTell(h)) < root.end) {
    tiohbReadChunk(h, &c);
    switch (c.id) {
      case 0x0200: continue;  // enter the record
      case 0x3001: sum += tiohbReadDWord(h); break;
      case 0x5002: sum += static_cast<uint64_t>(tiohbReadFloat(h)); break;
      case 0x4003: sum += static_cast<uint64_t>(tiohbReadString(h, text, sizeof(text))); break;
      case 0x0604: sum += static_cast<uint64_t>(tiohbRead(h, block.data(), 1, kBlock)); break;
      default: break;
    }
    tiohbSeek(h, static_cast<int32_t>(c.end), 0);
  }
  return sum;
}

// One pass of the chunk walk; false when the stream reported an error.
bool pass(const File& f, uint32_t mode, bool fd) {
  tioHANDLE* h = fd ? tioInitHandle(open(f.path.c_str(), O_RDONLY), mode) : tioInitFile(f.path.c_str(), mode);
  benchmark::DoNotOptimize(walk(h));
  bool ok = !tiohGetErrorState(h);
  tiohTermHandle(h);
  return ok;
}

void freadPass(const File& f, std::vector<uint8_t>& buffer) {
  FILE* in = winFopen(f.path.c_str(), "rb");
  size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
  std::fclose(in);
  benchmark::DoNotOptimize(got);
}

void run(benchmark::State& state, uint32_t mode, bool fd) {
  File& f = file();
  for (auto _ : state)
    if (!pass(f, mode, fd)) state.SkipWithError("read failed");
  state.SetBytesProcessed(state.iterations() * f.size);
}

void BM_PlainFread(benchmark::State& state) {
  File& f = file();
  std::vector<uint8_t> buffer(static_cast<size_t>(f.size));
  for (auto _ : state) freadPass(f, buffer);
  state.SetBytesProcessed(state.iterations() * f.size);
}

void BM_ChunksMemory(benchmark::State& state) { run(state, TIO_READ | TIO_BINARY | TIO_WHOLE, false); }
void BM_ChunksFile(benchmark::State& state) { run(state, TIO_READ | TIO_BINARY, false); }
void BM_ChunksDescriptor(benchmark::State& state) { run(state, TIO_READ | TIO_BINARY, true); }

// Every iteration reads the file plainly and walks it through each back end,
// so each ratio (fread time / walk time: 1 is as fast as fread) is taken
// against a baseline of the same moment on a noisy machine. Each pass runs
// once untimed first, so it is timed warm, as the separate benchmarks are.
void BM_ChunksVsFread(benchmark::State& state) {
  File& f = file();
  std::vector<uint8_t> buffer(static_cast<size_t>(f.size));
  double freadSecs = 0, memorySecs = 0, descriptorSecs = 0, fileSecs = 0;
  auto timed = [](double& secs, auto&& body) {
    bool ok = body();
    double t0 = benchThreadSeconds();
    ok = body() && ok;
    secs += benchThreadSeconds() - t0;
    return ok;
  };
  for (auto _ : state) {
    timed(freadSecs, [&] {
      freadPass(f, buffer);
      return true;
    });
    bool ok = timed(memorySecs, [&] { return pass(f, TIO_READ | TIO_BINARY | TIO_WHOLE, false); });
    ok = timed(descriptorSecs, [&] { return pass(f, TIO_READ | TIO_BINARY, true); }) && ok;
    ok = timed(fileSecs, [&] { return pass(f, TIO_READ | TIO_BINARY, false); }) && ok;
    if (!ok) state.SkipWithError("read failed");
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["fread_ms"] = freadSecs / n * 1e3;
  state.counters["memory/fread"] = memorySecs > 0 ? freadSecs / memorySecs : 0;
  state.counters["descriptor/fread"] = descriptorSecs > 0 ? freadSecs / descriptorSecs : 0;
  state.counters["file/fread"] = fileSecs > 0 ? freadSecs / fileSecs : 0;
}

BENCHMARK(BM_ChunksVsFread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChunksMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChunksFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChunksDescriptor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
