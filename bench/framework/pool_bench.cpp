// Block pool against malloc/free for small blocks. The pool benchmark times
// the pool alone (manual time) and runs the same churn through malloc in each
// iteration beside it, so its pool/malloc counter compares two measurements
// of the same moment and holds no timer pause.
#include "core/framework/vek.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench/cpu_clock.h"

namespace {

constexpr int kLive = 64;    // blocks alive at once, the size of a typical store section pool
constexpr int kRounds = 64;  // churns a timing, so the clock's own cost stays small

template <class Alloc, class Free>
double churn(int rounds, Alloc alloc, Free release) {
  std::vector<void*> live(kLive);
  double t0 = benchThreadSeconds();
  for (int r = 0; r < rounds; ++r) {
    for (int i = 0; i < kLive; ++i) live[i] = alloc();
    benchmark::DoNotOptimize(live.data());
    for (int i = kLive - 1; i >= 0; --i) release(live[i]);
  }
  return benchThreadSeconds() - t0;
}

void BM_PoolAllocFree(benchmark::State& state) {
  vekPOOL* pool = vekPoolCreate(32, 200, 50);
  double poolSecs = 0, mallocSecs = 0;
  for (auto _ : state) {
    double secs = churn(
        kRounds, [&] { return vekPoolAlloc(pool, 1); }, [&](void* p) { vekPoolFree(pool, p); });
    state.SetIterationTime(secs);
    poolSecs += secs;
    mallocSecs += churn(
        kRounds, [] { return std::malloc(32); }, [](void* p) { std::free(p); });
  }
  const double pairs = static_cast<double>(state.iterations()) * kRounds * kLive;
  state.counters["pool_ns"] = poolSecs / pairs * 1e9;
  state.counters["malloc_ns"] = mallocSecs / pairs * 1e9;
  state.counters["pool/malloc"] = mallocSecs > 0 ? poolSecs / mallocSecs : 0;
  state.SetItemsProcessed(state.iterations() * kRounds * kLive);
  vekPoolDestroy(pool);
}
BENCHMARK(BM_PoolAllocFree)->UseManualTime();

void BM_MallocFree(benchmark::State& state) {
  for (auto _ : state)
    churn(
        1, [] { return std::malloc(32); }, [](void* p) { std::free(p); });
  state.SetItemsProcessed(state.iterations() * kLive);
}
BENCHMARK(BM_MallocFree);

}  // namespace

BENCHMARK_MAIN();
