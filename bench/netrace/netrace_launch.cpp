// The launcher of the race harness: processes, their bound, the kill, the
// reports and their checks (each machine's race address number is the one
// the lobby's start gave it, not its slot).
// Depends on POSIX processes and sockets.
#include "bench/netrace/netrace_launch.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "bench/netrace/netrace_process.h"
#include "testing/machines.h"

namespace netrace {

// ---- internal functions ----------------------------------------------------

namespace {

using drovak::testing::readMachineReport;
using drovak::testing::reportValue;

constexpr double kClientsAfter = 0.3;  // s between the host's start and the clients'
constexpr double kGrace = 30.0;        // s past the machines' own bound before they are killed
constexpr int32_t kRaceFinished = 2;   // the race table's state of a finished car

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

std::string where(const RaceOutcome& outcome, size_t slot) { return outcome.folder + "/p" + std::to_string(slot); }

}  // namespace

// ---- public functions ------------------------------------------------------

RaceOutcome launchRace(const std::string& program, const LaunchOptions& o) {
  RaceOutcome outcome;
  const char* tmp = std::getenv("DROVAK_TEST_TMP");
  static int s_race = 0;
  outcome.folder = (tmp && *tmp ? std::string(tmp) : std::filesystem::temp_directory_path().string()) +
                   "/netrace-" + std::to_string(getpid()) + "-" + std::to_string(++s_race);
  std::filesystem::remove_all(outcome.folder);
  std::filesystem::create_directories(outcome.folder);
  const int32_t port = drovak::testing::freeUdpPort();
  const size_t n = static_cast<size_t>(o.players);
  outcome.machines.resize(n);
  std::vector<pid_t> pids(n, -1);
  for (size_t slot = 0; slot < n; ++slot) {
    const std::string home = where(outcome, slot);
    std::filesystem::create_directories(home);
    char loss[32];
    std::snprintf(loss, sizeof loss, "%g", double(o.loss));
    const std::vector<std::string> args = {"--process",
                                           "host=" + std::string(slot == 0 ? "1" : "0"),
                                           "slot=" + std::to_string(slot),
                                           "players=" + std::to_string(o.players),
                                           "track=" + std::to_string(o.track),
                                           "laps=" + std::to_string(o.laps),
                                           "bps=" + std::to_string(o.bpsLevel),
                                           "port=" + std::to_string(port),
                                           std::string("loss=") + loss,
                                           "delay=" + std::to_string(o.delayMs),
                                           "seconds=" + std::to_string(o.seconds),
                                           "home=" + home,
                                           "report=" + home + "/report.txt"};
    pids[slot] = drovak::testing::spawnLogged(program, args, home + "/output.txt");
    if (slot == 0) std::this_thread::sleep_for(std::chrono::duration<double>(kClientsAfter));
  }
  const double bound = now() + o.seconds + kGrace;
  double killAt = -1;
  size_t running = 0;
  for (pid_t p : pids) running += p > 0;
  while (running > 0) {
    for (size_t slot = 0; slot < n; ++slot) {
      if (pids[slot] <= 0) continue;
      int status = 0;
      if (waitpid(pids[slot], &status, WNOHANG) == pids[slot]) {
        outcome.machines[slot].status = status;
        pids[slot] = -1;
        --running;
      }
    }
    // The kill: a while after the client's race started, as a crash comes.
    if (o.kill > 0 && static_cast<size_t>(o.kill) < n && pids[size_t(o.kill)] > 0 &&
        !outcome.machines[size_t(o.kill)].killed) {
      const std::string victim = where(outcome, size_t(o.kill)) + "/report.txt";
      if (killAt < 0 && reportValue(readMachineReport(victim), "started") == "1") killAt = now() + o.killAfter;
      if (killAt >= 0 && now() >= killAt) {
        kill(pids[size_t(o.kill)], SIGKILL);
        outcome.machines[size_t(o.kill)].killed = true;
      }
    }
    if (now() > bound) {
      outcome.timedOut = true;
      drovak::testing::killAndReap(pids);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  for (size_t slot = 0; slot < n; ++slot)
    outcome.machines[slot].report = readMachineReport(where(outcome, slot) + "/report.txt");
  return outcome;
}

bool checkRace(const LaunchOptions& o, const RaceOutcome& outcome, std::string* why) {
  std::ostringstream out;
  if (outcome.timedOut) out << "the race passed its bound; ";
  // The lobby's start gave every machine a race address number of its own;
  // the killed client's car is the one of its number.
  int32_t killedCar = -1;
  uint32_t numbers = 0;
  for (size_t slot = 0; slot < outcome.machines.size(); ++slot) {
    const std::string text = reportValue(outcome.machines[slot].report, "number");
    const int32_t number = text.empty() ? -1 : static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
    if (number < 0 || number >= o.players || (numbers & (1u << number))) {
      out << "machine " << slot << ": race address number " << (text.empty() ? "none" : text) << "; ";
      continue;
    }
    numbers |= 1u << number;
    if (static_cast<int32_t>(slot) == o.kill) killedCar = number;
  }
  for (size_t slot = 0; slot < outcome.machines.size(); ++slot) {
    const MachineOutcome& m = outcome.machines[slot];
    const std::string who = "machine " + std::to_string(slot) + ": ";
    if (static_cast<int32_t>(slot) == o.kill) {
      if (!m.killed || !WIFSIGNALED(m.status) || WTERMSIG(m.status) != SIGKILL)
        out << who << "not killed mid-race; ";
      continue;
    }
    if (!WIFEXITED(m.status) || WEXITSTATUS(m.status) != 0) out << who << "exit status " << m.status << "; ";
    if (reportValue(m.report, "phase") != NETRACE_PHASE_DONE)
      out << who << "ended in phase " << reportValue(m.report, "phase") << "; ";
    if (reportValue(m.report, "finished") != "1") out << who << "did not finish; ";
    if (reportValue(m.report, "cars") != std::to_string(o.players))
      out << who << reportValue(m.report, "cars") << " cars; ";
    for (int32_t car = 0; car < o.players; ++car) {
      std::istringstream line(reportValue(m.report, "car" + std::to_string(car)));
      int state = -1, place = -1, lap = -1, hold = -1;
      if (!(line >> state >> place >> lap >> hold)) {
        out << who << "no car " << car << "; ";
        continue;
      }
      if (o.kill >= 0 && car == killedCar) {
        if (hold != 1) out << who << "the killed client's car " << car << " not held; ";
        if (state == kRaceFinished) out << who << "the killed client's car " << car << " finished; ";
      } else if (state != kRaceFinished || place < 0) {
        out << who << "car " << car << " not finished (state " << state << "); ";
      }
    }
  }
  *why = out.str();
  return why->empty();
}

std::string describeRace(const RaceOutcome& outcome) {
  std::ostringstream out;
  for (size_t slot = 0; slot < outcome.machines.size(); ++slot) {
    const MachineOutcome& m = outcome.machines[slot];
    const auto& r = m.report;
    out << "machine " << slot << " (" << reportValue(r, "role") << "): "
        << (m.killed                ? "killed"
            : WIFEXITED(m.status)   ? "exit " + std::to_string(WEXITSTATUS(m.status))
            : WIFSIGNALED(m.status) ? "signal " + std::to_string(WTERMSIG(m.status))
                                    : "?")
        << ", phase " << reportValue(r, "phase") << ", finished " << reportValue(r, "finished") << " place "
        << reportValue(r, "place") << " in " << reportValue(r, "race_time") << " s, upstream "
        << reportValue(r, "up_rate") << " B/s (relayed " << reportValue(r, "relayed_rate") << ") over "
        << reportValue(r, "up_seconds") << " s, left " << reportValue(r, "players_left") << ", number "
        << reportValue(r, "number") << ", cars";
    for (size_t car = 0; car < outcome.machines.size(); ++car)
      out << " [" << reportValue(r, "car" + std::to_string(car)) << "]";
    if (!reportValue(r, "failure").empty()) out << ", failure: " << reportValue(r, "failure");
    out << "\n  " << where(outcome, slot) << "\n";
  }
  return out.str();
}

bool parseProcessArgs(int argc, char** argv, ProcessOptions* o) {
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    const size_t eq = a.find('=');
    if (eq == std::string::npos) return false;
    const std::string k = a.substr(0, eq), v = a.substr(eq + 1);
    const auto number = [&v] { return static_cast<int32_t>(std::strtol(v.c_str(), nullptr, 10)); };
    if (k == "host") o->host = number() != 0;
    else if (k == "slot") o->slot = number();
    else if (k == "players") o->players = number();
    else if (k == "room") o->room = number();
    else if (k == "track") o->track = number();
    else if (k == "laps") o->laps = number();
    else if (k == "bps") o->bpsLevel = number();
    else if (k == "port") o->port = number();
    else if (k == "loss") o->loss = std::strtof(v.c_str(), nullptr);
    else if (k == "delay") o->delayMs = number();
    else if (k == "seconds") o->seconds = number();
    else if (k == "home") o->home = v;
    else if (k == "report") o->report = v;
    else return false;
  }
  return !o->home.empty() && !o->report.empty() && o->players >= 2 && o->players <= 6 && o->room >= 0 &&
         o->players + o->room <= 6 && o->slot >= 0 && o->slot < o->players && o->port > 0 && o->port <= 65535 &&
         o->loss >= 0.0f && o->loss < 1.0f;
}

bool parseLaunchArgs(int argc, char** argv, LaunchOptions* o) {
  for (int i = 0; i + 1 < argc; i += 2) {
    const std::string k = argv[i];
    const char* v = argv[i + 1];
    const auto number = [v] { return static_cast<int32_t>(std::strtol(v, nullptr, 10)); };
    if (k == "--players") o->players = number();
    else if (k == "--laps") o->laps = number();
    else if (k == "--bps") o->bpsLevel = number();
    else if (k == "--loss") o->loss = std::strtof(v, nullptr);
    else if (k == "--delay") o->delayMs = number();
    else if (k == "--kill") o->kill = number();
    else if (k == "--seconds") o->seconds = number();
    else return false;
  }
  return argc % 2 == 0 && o->players >= 2 && o->players <= 6 && o->kill < o->players && o->loss >= 0.0f &&
         o->loss < 1.0f;
}

}  // namespace netrace
