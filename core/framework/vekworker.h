// A background worker: one thread that runs jobs handed to it while the
// caller goes on. Each job is a function and a small record copied in, and
// may name an earlier job it must follow (a chain of steps on the same
// data). Jobs start in the order handed over. Waiting for a job runs queued
// jobs on the waiting thread too: a worker the system has not scheduled
// costs the caller no more than doing the work itself. The worker spins a
// little after its last job (jobs come in bursts each frame), then sleeps
// until the next job comes.
// Errors: vekWorkerCreate answers null where one thread is all there is or
// none can be started; callers then run their jobs themselves.
// Ownership: the caller creates and destroys the worker; records are copied.
// Threads: one thread hands over jobs, waits and destroys; jobs run on the
// worker or on that thread.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Types -----------------------------------------------------------------

struct vekWORKER;
using vekJOBFN = void (*)(void* record);

constexpr size_t VEK_JOB_BYTES = 256;  // the largest record a job carries

// ---- Public functions ------------------------------------------------------

// A worker with its thread started; null with fewer than two CPUs or when no
// thread could be started.
vekWORKER* vekWorkerCreate();
// Runs every job handed over, then ends the thread.
void vekWorkerDestroy(vekWORKER* worker);
// Copies `size` bytes of `record` (at most VEK_JOB_BYTES) for the job, which
// starts only once the job of ticket `after` has run (0: none). Waits while
// the queue is full. Answers the job's ticket, 0 when refused.
uint64_t vekWorkerSubmit(vekWORKER* worker, vekJOBFN fn, const void* record, size_t size, uint64_t after);
// Returns once the job of `ticket` has run, running queued jobs up to it
// itself meanwhile.
void vekWorkerWait(vekWORKER* worker, uint64_t ticket);
// Whether the job of `ticket` has run.
bool vekWorkerFinished(const vekWORKER* worker, uint64_t ticket);
