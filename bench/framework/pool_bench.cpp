// Block pool against malloc/free for small blocks. The ratio of the two is
// printed as a counter of the pool benchmark.
#include "core/framework/vek.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kLive = 64;  // blocks alive at once, the size of a typical store section pool

template <class Alloc, class Free>
double churn(int rounds, Alloc alloc, Free release) {
  std::vector<void*> live(kLive);
  auto t0 = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; ++r) {
    for (int i = 0; i < kLive; ++i) live[i] = alloc();
    benchmark::DoNotOptimize(live.data());
    for (int i = kLive - 1; i >= 0; --i) release(live[i]);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_PoolAllocFree(benchmark::State& state) {
  vekPOOL* pool = vekPoolCreate(32, 200, 50);
  double poolSecs = 0, mallocSecs = 0;
  for (auto _ : state) {
    poolSecs += churn(1, [&] { return vekPoolAlloc(pool, 1); }, [&](void* p) { vekPoolFree(pool, p); });
    state.PauseTiming();
    mallocSecs += churn(1, [] { return std::malloc(32); }, [](void* p) { std::free(p); });
    state.ResumeTiming();
  }
  state.counters["pool/malloc"] = mallocSecs > 0 ? poolSecs / mallocSecs : 0;
  state.SetItemsProcessed(state.iterations() * kLive);
  vekPoolDestroy(pool);
}
BENCHMARK(BM_PoolAllocFree);

void BM_MallocFree(benchmark::State& state) {
  for (auto _ : state) churn(1, [] { return std::malloc(32); }, [](void* p) { std::free(p); });
  state.SetItemsProcessed(state.iterations() * kLive);
}
BENCHMARK(BM_MallocFree);

}  // namespace

BENCHMARK_MAIN();
