// Reading a large chunked file: the memory back end (whole file), the FILE
// back end and the descriptor back end walk the same chunk tree; a plain
// fread of the same bytes gives the ceiling. Compare bytes_per_second.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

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

void run(benchmark::State& state, uint32_t mode, bool fd) {
  File& f = file();
  for (auto _ : state) {
    tioHANDLE* h = fd ? tioInitHandle(open(f.path.c_str(), O_RDONLY), mode)
                      : tioInitFile(f.path.c_str(), mode);
    benchmark::DoNotOptimize(walk(h));
    if (tiohGetErrorState(h)) state.SkipWithError("read failed");
    tiohTermHandle(h);
  }
  state.SetBytesProcessed(state.iterations() * f.size);
}

void BM_PlainFread(benchmark::State& state) {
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

void BM_ChunksMemory(benchmark::State& state) { run(state, TIO_READ | TIO_BINARY | TIO_WHOLE, false); }
void BM_ChunksFile(benchmark::State& state) { run(state, TIO_READ | TIO_BINARY, false); }
void BM_ChunksDescriptor(benchmark::State& state) { run(state, TIO_READ | TIO_BINARY, true); }

BENCHMARK(BM_PlainFread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChunksMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChunksFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChunksDescriptor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
