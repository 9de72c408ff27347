// The race harness's launcher: a network race of n machines, each a process
// of this program (the host first, then the clients) on 127.0.0.1 with a
// free port, each in a folder of its own, bounded in time; optionally one
// client killed with SIGKILL, or its link cut both ways in the link
// simulator, a while after its race started. It reads back what each
// machine reported and checks it: every machine that was not killed or cut
// had a race address number of its own from the lobby's start, finished its
// race and saw every car of the race finish but the killed or cut one's,
// which it saw held; and, judged by the clocks the machines report (one
// monotonic clock: they are processes of one computer), that they started
// within the timed start's window, that every remote car followed its
// owner's within what the link's latency allows, that every chat line
// arrived whole and in order everywhere, that every machine lists the
// host's results, and that a cut client lost its session ("connection
// lost") within the time-out. The benchmark and the tests run it.
// Depends on the machine's options and report (netrace_process.h).
// Errors: a machine that does not end within the bound is killed and the
// race fails.
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace netrace {

struct LaunchOptions {
  int32_t players = 3;
  int32_t laps = 1;
  int32_t bpsLevel = 2;
  int32_t track = 0;
  float loss = 0.0f;
  int32_t delayMs = 0;
  int32_t jitterMs = 0;
  int32_t kill = -1;       // the client killed mid-race (its slot), -1: none
  double killAfter = 3.0;  // s after it reported its race's start
  int32_t cut = -1;        // the client whose link is cut mid-race (its slot), -1: none
  double cutAfter = 3.0;   // s after it reported its race's start
  int32_t chatLines = 0;   // each machine's numbered chat lines
  int32_t seconds = 90;    // each machine's bound
  // Bytes a second no link may pass on the wire (0: none checked): each
  // client's upstream, and the host's to each client as that client
  // receives it.
  double budget = 0;
  int32_t races = 1;  // the host's finish screen races again until this many are run
};

// What one machine reported (key=value), and how its process ended.
struct MachineOutcome {
  std::map<std::string, std::string> report;
  int status = -1;  // waitpid's
  bool killed = false;
};

struct RaceOutcome {
  std::vector<MachineOutcome> machines;  // by slot
  bool timedOut = false;
  std::string folder;
};

// Starts the machines as `program --process ...` (the path of this
// program) and waits for them.
RaceOutcome launchRace(const std::string& program, const LaunchOptions& options);

// The checks above; false with the reasons in *why.
bool checkRace(const LaunchOptions& options, const RaceOutcome& outcome, std::string* why);

// A line a machine: its role, how it ended, its finish and upstream.
std::string describeRace(const RaceOutcome& outcome);

// The machine's options from `--process` arguments (key=value words);
// false for a word it does not know.
struct ProcessOptions;
bool parseProcessArgs(int argc, char** argv, ProcessOptions* out);
// The launcher's from `--race` arguments (--players n, --loss f, --delay ms,
// --jitter ms, --kill slot, --cut slot, --chat n, --laps n, --bps n,
// --seconds s, --races n, --budget B/s).
bool parseLaunchArgs(int argc, char** argv, LaunchOptions* out);

}  // namespace netrace
