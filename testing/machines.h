// Test helpers for runs of several game processes on one machine (the
// network road test, the race harness, the benchmarks): a free UDP port of
// 127.0.0.1, a process started with its output into a file, the "key=value"
// report each process leaves behind, and a run in a forked child whose
// record comes back through a pipe.
// Depends on: POSIX sockets and posix_spawn; nothing of the project.
// Errors: port 0 when none can be had; pid -1 when the program cannot start;
// an empty report when its file cannot be read; a child's run that fails
// gives the record's value-initialised state.
// Ownership: values returned by value; the started process is the caller's
// to wait for or kill. Threads: any.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace drovak::testing {

// A free UDP port of 127.0.0.1 as the system hands one out, or 0.
int32_t freeUdpPort();

// Starts `program` with `args` (argv[1..]) and the caller's environment, its
// standard output and error both into the file `output`; its pid, or -1.
pid_t spawnLogged(const std::string& program, const std::vector<std::string>& args, const std::string& output);

// Like spawnLogged, with standard input from a pipe whose writing end goes
// to *input (the caller closes it; a closed pipe is the child's end of input).
pid_t spawnFed(const std::string& program, const std::vector<std::string>& args, const std::string& output,
               int* input);

// Kills every process still listed (pid > 0) with SIGKILL, reaps it and
// marks it gone (-1): the end of a run past its bound.
void killAndReap(std::vector<pid_t>& pids);

// A process's report: "key=value" lines; a missing key reads as "".
using MachineReport = std::map<std::string, std::string>;
MachineReport readMachineReport(const std::string& path);
std::string reportValue(const MachineReport& report, const std::string& key);

// Forks a child that runs `work(fd)` with the write end of a pipe, then
// exits with 0; `fromChild` receives the read end (the caller's to close).
// The child is the caller's to wait for or kill; -1 when no child started.
pid_t forkChild(const std::function<void(int)>& work, int* fromChild);

// Runs `work` in a forked child, which writes `size` bytes of its result at
// `out` back to the parent; true when the child handed them whole and exited
// with 0. `peakRssKb`, when given, receives the child's peak resident memory.
bool runInChild(void* out, size_t size, const std::function<void(void*)>& work, long* peakRssKb = nullptr);

// A record of plain data computed in a fresh process (each run from the same
// start); the record value-initialised when the child failed.
template <class Record, class Work>
Record inChildProcess(Work work, long* peakRssKb = nullptr) {
  static_assert(std::is_trivially_copyable_v<Record>);
  Record r{};
  if (!runInChild(
          &r, sizeof r, [&](void* out) { *static_cast<Record*>(out) = work(); }, peakRssKb))
    return Record{};
  return r;
}

}  // namespace drovak::testing
