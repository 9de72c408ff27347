// The race harness program: `--process key=value ...` runs one machine of a
// network race (netrace_process.h); `--race [--players n] [--loss f]
// [--delay ms] [--jitter ms] [--kill slot] [--cut slot] [--chat n] [--laps n]
// [--bps n] [--seconds s] [--races n] [--budget B/s]` runs a race
// of that many machines, each a process of this program, prints a line a
// machine and answers 0 when the race ended as it should (netrace_launch.h):
// the CTest runs of lossy links, of a client killed and of a link cut
// mid-race; `--rogue client|host --nettool PATH` runs the rogue-peer suite
// (netrace_rogue.h).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/netrace/netrace_launch.h"
#include "bench/netrace/netrace_process.h"
#include "bench/netrace/netrace_rogue.h"

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--process") == 0) {
    netrace::ProcessOptions o;
    if (!netrace::parseProcessArgs(argc - 2, argv + 2, &o)) {
      std::fprintf(stderr, "netrace: bad machine options\n");
      return 2;
    }
    return netrace::runProcess(o);
  }
  // --rogue client|host --nettool PATH: the rogue-peer suite.
  if (argc == 5 && std::strcmp(argv[1], "--rogue") == 0 && std::strcmp(argv[3], "--nettool") == 0)
    return netrace::runRogue(std::filesystem::read_symlink("/proc/self/exe").string(), argv[4], argv[2]);
  netrace::LaunchOptions o;
  if (argc < 2 || std::strcmp(argv[1], "--race") != 0 || !netrace::parseLaunchArgs(argc - 2, argv + 2, &o)) {
    std::fprintf(stderr,
                 "usage: %s --race [--players n] [--loss f] [--delay ms] [--jitter ms] [--kill slot] "
                 "[--cut slot] [--chat n] [--laps n] [--bps n] [--seconds s] [--races n] [--budget B/s]\n",
                 argv[0]);
    return 2;
  }
  const netrace::RaceOutcome outcome =
      netrace::launchRace(std::filesystem::read_symlink("/proc/self/exe").string(), o);
  std::string why;
  const bool ok = netrace::checkRace(o, outcome, &why);
  std::printf("%s", netrace::describeRace(outcome).c_str());
  std::printf("%s\n", ok ? "the race ended as it should" : ("the race failed: " + why).c_str());
  return ok ? 0 : 1;
}
