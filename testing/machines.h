// Test helpers for runs of several game processes on one machine (the
// network road test, the race harness): a free UDP port of 127.0.0.1, a
// process started with its output into a file, and the "key=value" report
// each process leaves behind.
// Depends on: POSIX sockets and posix_spawn; nothing of the project.
// Errors: port 0 when none can be had; pid -1 when the program cannot start;
// an empty report when its file cannot be read.
// Ownership: values returned by value; the started process is the caller's
// to wait for or kill. Threads: any.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace drovak::testing {

// A free UDP port of 127.0.0.1 as the system hands one out, or 0.
int32_t freeUdpPort();

// Starts `program` with `args` (argv[1..]) and the caller's environment, its
// standard output and error both into the file `output`; its pid, or -1.
pid_t spawnLogged(const std::string& program, const std::vector<std::string>& args, const std::string& output);

// Kills every process still listed (pid > 0) with SIGKILL, reaps it and
// marks it gone (-1): the end of a run past its bound.
void killAndReap(std::vector<pid_t>& pids);

// A process's report: "key=value" lines; a missing key reads as "".
using MachineReport = std::map<std::string, std::string>;
MachineReport readMachineReport(const std::string& path);
std::string reportValue(const MachineReport& report, const std::string& key);

}  // namespace drovak::testing
