// Cost of a message: gmpSend to an address against a direct call through a
// function pointer, and broadcasts over 1000 addresses in slot and priority
// order, with and without a post-processor, and with half the deliveries
// stated quiet. The send/direct ratio is printed
// as a counter of the send benchmark.
#include "core/messages/gmp.h"

#include <benchmark/benchmark.h>

#include "bench/cpu_clock.h"

namespace {

constexpr uint32_t BID = 'BNCH';
constexpr int kAddresses = 1000;

int32_t counting(uint32_t, gmpADDRESS*, vekPtrInt param, vekPtrInt userData, gmpADDRESS*) {
  ++*reinterpret_cast<int64_t*>(userData);
  return static_cast<int32_t>(param & 1) | 1;
}

// A framework with n addresses of spread priorities, all counting into one sum.
struct Framework {
  int64_t sum = 0;
  gmpADDRESS* first = nullptr;
  explicit Framework(int n) {
    gmpInit(n + 16, 64, 64, 32);
    for (int i = 0; i < n; ++i) {
      gmpADDRESS* a =
          gmpCreateAddress(BID, i, GMPA_ENABLED, counting, reinterpret_cast<vekPtrInt>(&sum), (i * 7) % 13);
      if (!first) first = a;
    }
  }
  ~Framework() { gmpTerm(); }
};

gmpPROC volatile g_direct = counting;

void BM_SendVsDirectCall(benchmark::State& state) {
  Framework fw(1);
  double sendSecs = 0, directSecs = 0;
  constexpr int kBatch = 20000;  // the clock's own cost stays small beside a batch
  for (auto _ : state) {
    double t0 = benchThreadSeconds();
    for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(gmpSend(fw.first, 300, i, nullptr));
    double t1 = benchThreadSeconds();
    for (int i = 0; i < kBatch; ++i)
      benchmark::DoNotOptimize(g_direct(300, nullptr, i, reinterpret_cast<vekPtrInt>(&fw.sum), fw.first));
    double t2 = benchThreadSeconds();
    sendSecs += t1 - t0;
    directSecs += t2 - t1;
  }
  double n = static_cast<double>(state.iterations()) * kBatch;
  state.counters["send_ns"] = sendSecs / n * 1e9;
  state.counters["direct_ns"] = directSecs / n * 1e9;
  state.counters["send/direct"] = directSecs > 0 ? sendSecs / directSecs : 0;
}
BENCHMARK(BM_SendVsDirectCall);

void BM_Broadcast1000(benchmark::State& state) {
  Framework fw(kAddresses);
  auto flags = static_cast<uint32_t>(state.range(0));
  gmpBroadcast(299, 0, flags);  // builds the priority order once
  for (auto _ : state) benchmark::DoNotOptimize(gmpBroadcast(300, 0, flags));
  state.SetItemsProcessed(state.iterations() * kAddresses);
  state.SetLabel(flags & GMPB_PRIORITY ? "priority order" : "slot order");
}
BENCHMARK(BM_Broadcast1000)->Arg(0)->Arg(GMPB_PRIORITY)->Arg(GMPB_PRIORITY | GMPB_ENABLED);

int32_t passOn(uint32_t, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*, uint32_t, int32_t result) {
  return result;
}

// The same priority broadcast with a post-processor installed, as the game
// runs it: every delivery then checks what its handler may have destroyed.
// The plain broadcast beside it is the baseline.
void BM_Broadcast1000Post(benchmark::State& state) {
  Framework fw(kAddresses);
  if (state.range(0)) gmpSetPostProc(passOn);
  gmpBroadcast(299, 0, GMPB_PRIORITY);
  for (auto _ : state) benchmark::DoNotOptimize(gmpBroadcast(300, 0, GMPB_PRIORITY));
  state.SetItemsProcessed(state.iterations() * kAddresses);
  state.SetLabel(state.range(0) ? "post-processor" : "none (baseline)");
}
BENCHMARK(BM_Broadcast1000Post)->Arg(0)->Arg(1);

int32_t passingPre(uint32_t, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*, int32_t*) { return 0; }
int32_t allQuiet(uint32_t) { return 1; }

// As a game handler: asks the pre-processor first, answers 0 to message 300.
int32_t ignoring(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  return message == 300 ? 0 : 1;
}

// The game's frame broadcast with both processors, where half the addresses'
// handler ignores the message: stated quiet, those deliveries are passed by.
// The same broadcast without the statement is the baseline.
void BM_Broadcast1000Quiet(benchmark::State& state) {
  int64_t sum = 0;
  gmpInit(kAddresses + 16, 64, 64, 32);
  gmpSetPreProc(passingPre);
  gmpSetPostProc(passOn);
  if (state.range(0)) {
    const uint32_t quiet[] = {300};
    gmpSetQuietMessages(ignoring, quiet, 1);
    gmpSetProcessorsQuiet(allQuiet, 0);
  }
  for (int i = 0; i < kAddresses; ++i)
    gmpCreateAddress(BID, i, 0, i % 2 ? ignoring : counting, reinterpret_cast<vekPtrInt>(&sum), (i * 7) % 13);
  gmpBroadcast(299, 0, GMPB_PRIORITY);
  for (auto _ : state) benchmark::DoNotOptimize(gmpBroadcast(300, 0, GMPB_PRIORITY));
  state.SetItemsProcessed(state.iterations() * kAddresses);
  state.SetLabel(state.range(0) ? "half stated quiet" : "nothing stated (baseline)");
  gmpTerm();
}
BENCHMARK(BM_Broadcast1000Quiet)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
