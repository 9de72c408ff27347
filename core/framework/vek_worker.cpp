// The background worker: a ring of job records between the thread that
// hands them over and the runners (the worker, and the handing thread while
// it waits). Tickets count the jobs handed over and the jobs claimed; a slot
// keeps the ticket of the last job that ran in it. Waking a sleeping thread
// costs more than a frame's jobs, so the worker spins after a job, between
// the bursts of one frame, and only sleeps when nothing came for a while; a
// nap that ends with nothing to do sleeps again at once (spinning then only
// took a CPU from the threads that draw the frame). The handing thread rings
// only when it sees it asleep. That look takes no fence (a fence would
// wait for the worker's copy of the queue's count each job): a worker falling
// asleep just then misses the ring and wakes on its own a little later, and a
// wait meanwhile runs the jobs itself.
#include "core/framework/vekworker.h"
#include "platform/win/wincrash.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

// ---- Types -----------------------------------------------------------------

namespace {

constexpr uint64_t kSlots = 64;
// Spinning this long after the last job keeps the worker awake from one
// frame's burst to the next at a few thousand frames a second, and costs a
// game at 60 frames a second a few per cent of a CPU.
constexpr auto kSpinBeforeSleep = std::chrono::microseconds(300);
constexpr int32_t kSpinBeforeYield = 2000;
// The longest sleep past a missed ring, doubled for each nap in a row that
// found nothing up to kNapDoublings times (a missed ring only delays the
// worker: a wait runs the job itself).
constexpr auto kNap = std::chrono::milliseconds(2);
constexpr int32_t kNapDoublings = 4;

struct Job {
  vekJOBFN fn;
  uint64_t after;
  alignas(16) unsigned char record[VEK_JOB_BYTES];
};

}  // namespace

struct vekWORKER {
  Job jobs[kSlots];
  std::atomic<uint64_t> finished[kSlots] = {};   // the ticket of the last job run in each slot
  alignas(64) std::atomic<uint64_t> handed{0};   // jobs handed over: the last ticket
  alignas(64) std::atomic<uint64_t> claimed{0};  // jobs taken by a runner
  alignas(64) std::atomic<bool> sleeping{false};
  std::atomic<bool> quit{false};
  std::mutex lock;  // the sleep and its ring
  std::condition_variable bell;
  std::thread thread;
};

// ---- Internal functions ----------------------------------------------------

namespace {

inline void spinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// Ticket t lives in slot (t - 1) % kSlots.
inline uint64_t slotOf(uint64_t ticket) { return (ticket - 1) % kSlots; }

bool finished(const vekWORKER* w, uint64_t ticket) {
  return ticket == 0 || w->finished[slotOf(ticket)].load(std::memory_order_acquire) >= ticket;
}

// Until `ticket` has run on another runner; it was claimed before the
// caller's own job, so it is running.
void waitFinished(const vekWORKER* w, uint64_t ticket) {
  for (int32_t spins = 0; !finished(w, ticket); ++spins) {
    if (spins < kSpinBeforeYield) spinPause();
    else std::this_thread::yield();
  }
}

// Claims and runs the next job with a ticket up to `limit`; false when none.
bool runNext(vekWORKER* w, uint64_t limit) {
  uint64_t c = w->claimed.load(std::memory_order_relaxed);
  for (;;) {
    const uint64_t handed = w->handed.load(std::memory_order_acquire);
    if (c >= handed || c >= limit) return false;
    if (w->claimed.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel, std::memory_order_relaxed)) break;
  }
  const uint64_t ticket = c + 1;
  Job& job = w->jobs[slotOf(ticket)];
  waitFinished(w, job.after);
  job.fn(job.record);
  w->finished[slotOf(ticket)].store(ticket, std::memory_order_release);
  return true;
}

void run(vekWORKER* w) {
  winCrashThreadBegin();  // the crash handler's own stack in this thread too
  using Clock = std::chrono::steady_clock;
  int32_t idle = 0;
  Clock::time_point idleSince;
  bool ran = false;  // a job ran since the last sleep: a burst may go on
  int32_t naps = 0;  // naps in a row that found nothing
  for (;;) {
    if (runNext(w, UINT64_MAX)) {
      idle = 0;
      ran = true;
      naps = 0;
      continue;
    }
    if (w->quit.load(std::memory_order_acquire)) {
      // Jobs handed over before the quit may have come after the look above.
      while (runNext(w, UINT64_MAX)) {
      }
      return;
    }
    if (idle++ == 0) idleSince = Clock::now();
    if (ran && (idle % 64 != 0 || Clock::now() - idleSince < kSpinBeforeSleep)) {
      spinPause();
      continue;
    }
    {
      std::unique_lock<std::mutex> hold(w->lock);
      w->sleeping.store(true, std::memory_order_seq_cst);
      if (w->handed.load(std::memory_order_seq_cst) == w->claimed.load(std::memory_order_relaxed) &&
          !w->quit.load(std::memory_order_relaxed))
        w->bell.wait_for(hold, kNap * (1 << std::min(naps, kNapDoublings)));
      w->sleeping.store(false, std::memory_order_relaxed);
    }
    if (!ran) ++naps;
    idle = 0;
    ran = false;
  }
}

void ring(vekWORKER* w) {
  if (!w->sleeping.load(std::memory_order_relaxed)) return;
  std::lock_guard<std::mutex> hold(w->lock);
  w->bell.notify_one();
}

}  // namespace

// ---- Public functions ------------------------------------------------------

vekWORKER* vekWorkerCreate() {
  if (std::thread::hardware_concurrency() < 2) return nullptr;
  auto* w = new (std::nothrow) vekWORKER;
  if (!w) return nullptr;
  try {
    w->thread = std::thread(run, w);
  } catch (...) {
    delete w;
    return nullptr;
  }
  return w;
}

void vekWorkerDestroy(vekWORKER* worker) {
  if (!worker) return;
  {
    std::lock_guard<std::mutex> hold(worker->lock);
    worker->quit.store(true, std::memory_order_seq_cst);
    worker->bell.notify_one();
  }
  worker->thread.join();
  delete worker;
}

uint64_t vekWorkerSubmit(vekWORKER* worker, vekJOBFN fn, const void* record, size_t size, uint64_t after) {
  if (!worker || !fn || size > VEK_JOB_BYTES || (size && !record)) return 0;
  const uint64_t ticket = worker->handed.load(std::memory_order_relaxed) + 1;
  if (after >= ticket) return 0;  // a job cannot follow itself or a later one
  // The slot is free once the job kSlots tickets back has run: help it along.
  if (ticket > kSlots)
    while (!finished(worker, ticket - kSlots))
      if (!runNext(worker, ticket - kSlots)) waitFinished(worker, ticket - kSlots);
  Job& job = worker->jobs[slotOf(ticket)];
  job.fn = fn;
  job.after = after;
  if (size) std::memcpy(job.record, record, size);
  worker->handed.store(ticket, std::memory_order_release);
  ring(worker);
  return ticket;
}

void vekWorkerWait(vekWORKER* worker, uint64_t ticket) {
  if (!worker) return;
  // A ticket never handed out would be waited for for ever.
  const uint64_t handed = worker->handed.load(std::memory_order_relaxed);
  if (ticket > handed) ticket = handed;
  for (int32_t spins = 0; !finished(worker, ticket); ++spins) {
    if (runNext(worker, ticket)) continue;
    if (spins < kSpinBeforeYield) spinPause();
    else std::this_thread::yield();
  }
}

bool vekWorkerFinished(const vekWORKER* worker, uint64_t ticket) { return worker && finished(worker, ticket); }
