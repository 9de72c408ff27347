// The network race's upstream: a race of six machines (one host, five
// clients, each a process of this program) on 127.0.0.1 at bandwidth level
// 2, the lowest that admits six, with the closed-loop driver's inputs, one
// lap of the beach. Each link is measured on the wire over the race (from
// its start to the machine's own finish) as ENet's counters plus 28 bytes a
// datagram for the IP and UDP headers: a client's upstream as it sent it,
// the host's downstream to each client as that client received it (no loss
// is simulated); the host's relays of its clients' messages are counted
// apart. Budget: the host at or under 3800 bytes a second on each client's
// link (inside a 56 kbit/s modem's 4000), every client at or under 1300.
// The baseline in the same run is the same race of two machines.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/netrace/netrace_launch.h"
#include "bench/netrace/netrace_process.h"

namespace {

constexpr double kDownBudget = 3800.0, kUpBudget = 1300.0;  // bytes a second a link

double number(const netrace::MachineOutcome& m, const char* key) {
  const auto it = m.report.find(key);
  return it == m.report.end() ? 0.0 : std::strtod(it->second.c_str(), nullptr);
}

void BM_NetworkRace(benchmark::State& state, int32_t players) {
  netrace::LaunchOptions o;
  o.players = players;
  o.bpsLevel = 2;
  o.laps = 1;
  o.seconds = 150;
  netrace::RaceOutcome outcome;
  for (auto _ : state) outcome = netrace::launchRace(std::filesystem::read_symlink("/proc/self/exe").string(), o);
  std::fprintf(stderr, "%s", netrace::describeRace(outcome).c_str());
  std::string why;
  if (!netrace::checkRace(o, outcome, &why)) {
    state.SkipWithError(("the race did not end as it should: " + why).c_str());
    return;
  }
  const netrace::MachineOutcome& host = outcome.machines[0];
  const double hostUp = number(host, "up_rate"), relayed = number(host, "relayed_rate");
  double downMax = 0, upMax = 0;
  for (size_t slot = 1; slot < outcome.machines.size(); ++slot) {
    const double up = number(outcome.machines[slot], "up_rate"),
                 down = number(outcome.machines[slot], "down_rate");
    state.counters["link" + std::to_string(slot) + "_down_Bps"] = down;
    state.counters["link" + std::to_string(slot) + "_up_Bps"] = up;
    std::fprintf(stderr,
                 "link host -> client %zu: %.0f B/s (budget %.0f); client %zu -> host: %.0f B/s (budget %.0f)\n",
                 slot, down, kDownBudget, slot, up, kUpBudget);
    downMax = down > downMax ? down : downMax;
    upMax = up > upMax ? up : upMax;
  }
  state.counters["host_up_Bps"] = hostUp;
  state.counters["host_relayed_Bps"] = relayed;
  state.counters["host_own_Bps"] = hostUp - relayed;
  state.counters["link_down_max_Bps"] = downMax;
  state.counters["link_up_max_Bps"] = upMax;
  state.counters["race_s"] = number(host, "up_seconds");
  char label[160];
  std::snprintf(label, sizeof label, "links host->client <= %.0f B/s %s, client->host <= %.0f B/s %s", kDownBudget,
                downMax <= kDownBudget ? "met" : "missed", kUpBudget, upMax <= kUpBudget ? "met" : "missed");
  state.SetLabel(label);
}
BENCHMARK_CAPTURE(BM_NetworkRace, two_players_baseline, 2)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_NetworkRace, six_players, 6)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The machines this program starts come back here.
  if (argc >= 2 && std::strcmp(argv[1], "--process") == 0) {
    netrace::ProcessOptions o;
    if (!netrace::parseProcessArgs(argc - 2, argv + 2, &o)) return 2;
    return netrace::runProcess(o);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
