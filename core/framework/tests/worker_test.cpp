// The background worker: chained jobs run in their order with the records
// copied at the hand-over, two chains keep their own order while running side
// by side, a wait runs the job itself when the worker is busy, a sleeping
// worker wakes for the next job and takes no CPU while nothing comes, a full
// queue loses nothing, and destroying the worker runs what is still queued.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "core/framework/vekworker.h"

namespace {

struct Record {
  std::vector<int32_t>* log;
  int32_t value;
};

void append(void* record) {
  const Record& r = *static_cast<const Record*>(record);
  r.log->push_back(r.value);
}

void slowAppend(void* record) {
  std::this_thread::sleep_for(std::chrono::microseconds(200));
  append(record);
}

// Says it started, then holds its runner until opened.
struct Gate {
  std::atomic<int32_t> started{0}, open{0};
};

void gate(void* record) {
  Gate* g;
  std::memcpy(&g, record, sizeof g);
  g->started.store(1);
  while (!g->open.load()) std::this_thread::yield();
}

struct Owner {
  std::thread::id* ranOn;
};

void noteThread(void* record) { *static_cast<const Owner*>(record)->ranOn = std::this_thread::get_id(); }

class Worker : public ::testing::Test {
 protected:
  void SetUp() override {
    worker = vekWorkerCreate();
    if (!worker) GTEST_SKIP() << "one CPU: callers run their jobs themselves";
  }
  void TearDown() override { vekWorkerDestroy(worker); }
  vekWORKER* worker = nullptr;
};

TEST_F(Worker, ChainsKeepTheirOrderAndTheRecordsAsHandedOver) {
  // Two chains handed over in turn, more jobs than the queue holds, with
  // waits between that let this thread run some of them.
  std::vector<int32_t> logs[2];
  uint64_t last[2] = {0, 0};
  for (int32_t i = 0; i < 1000; ++i) {
    const int32_t chain = i % 2;
    Record r{&logs[chain], i};
    const uint64_t ticket = vekWorkerSubmit(worker, i % 97 == 0 ? slowAppend : append, &r, sizeof r, last[chain]);
    ASSERT_EQ(ticket, static_cast<uint64_t>(i + 1));
    last[chain] = ticket;
    r.value = -1;  // the job has its own copy
    if (i % 101 == 0) vekWorkerWait(worker, ticket);
  }
  vekWorkerWait(worker, last[0]);
  vekWorkerWait(worker, last[1]);
  for (int32_t chain = 0; chain < 2; ++chain) {
    ASSERT_EQ(logs[chain].size(), 500u);
    for (size_t k = 0; k < 500; ++k) ASSERT_EQ(logs[chain][k], static_cast<int32_t>(2 * k) + chain);
  }
  EXPECT_TRUE(vekWorkerFinished(worker, 1000));
}

TEST_F(Worker, AWaitRunsTheJobItselfWhileTheWorkerIsBusy) {
  Gate g;
  Gate* p = &g;
  const uint64_t held = vekWorkerSubmit(worker, gate, &p, sizeof p, 0);
  while (!g.started.load()) std::this_thread::yield();  // the worker holds the gate
  std::thread::id ranOn;
  Owner owner{&ranOn};
  const uint64_t mine = vekWorkerSubmit(worker, noteThread, &owner, sizeof owner, 0);
  vekWorkerWait(worker, mine);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_FALSE(vekWorkerFinished(worker, held));
  g.open.store(1);
  vekWorkerWait(worker, held);
  EXPECT_TRUE(vekWorkerFinished(worker, held));
}

TEST_F(Worker, ASleepingWorkerWakesForTheNextJob) {
  for (int32_t round = 0; round < 3; ++round) {
    // Long past the worker's spin: it sleeps before the job comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::thread::id ranOn;
    Owner owner{&ranOn};
    const uint64_t ticket = vekWorkerSubmit(worker, noteThread, &owner, sizeof owner, 0);
    // Not waited for (a wait would run it here): the worker must wake.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!vekWorkerFinished(worker, ticket) && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    ASSERT_TRUE(vekWorkerFinished(worker, ticket)) << round;
    EXPECT_NE(ranOn, std::this_thread::get_id());
  }
}

// The process's CPU seconds: this thread sleeps, so what they grow by is the worker's.
double processSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

TEST_F(Worker, AnIdleWorkerTakesNoCpu) {
  std::vector<int32_t> log;
  Record r{&log, 1};
  vekWorkerWait(worker, vekWorkerSubmit(worker, append, &r, sizeof r, 0));
  // A quarter of a second with nothing to do: after its short spin the
  // worker sleeps, and its naps end in sleep again. Spinning after each nap
  // took some 13 per cent of a CPU, 30 ms here.
  const double before = processSeconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_LT(processSeconds() - before, 0.010);
}

TEST_F(Worker, DestroyRunsTheQueuedJobsAndBadHandOversAreRefused) {
  std::vector<int32_t> log;
  uint64_t last = 0;
  for (int32_t i = 0; i < 5; ++i) {
    Record r{&log, i};
    last = vekWorkerSubmit(worker, slowAppend, &r, sizeof r, last);
  }
  unsigned char big[VEK_JOB_BYTES + 1] = {};
  EXPECT_EQ(vekWorkerSubmit(worker, append, big, sizeof big, 0), 0u);
  EXPECT_EQ(vekWorkerSubmit(worker, nullptr, big, 8, 0), 0u);
  EXPECT_EQ(vekWorkerSubmit(worker, append, nullptr, 8, 0), 0u);
  EXPECT_EQ(vekWorkerSubmit(nullptr, append, big, 8, 0), 0u);
  EXPECT_EQ(vekWorkerSubmit(worker, append, big, 8, last + 1), 0u);  // after itself
  vekWorkerDestroy(worker);
  worker = nullptr;
  EXPECT_EQ(log, (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

}  // namespace
