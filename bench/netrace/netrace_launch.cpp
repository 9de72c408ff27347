// The launcher of the race harness: processes, their bound, the kill, the
// reports and their checks (each machine's race address number is the one
// the lobby's start gave it, not its slot).
// Depends on POSIX processes and sockets.
#include "bench/netrace/netrace_launch.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "bench/netrace/netrace_process.h"
#include "game/gm.h"
#include "platform/play8/play8.h"
#include "services/net/net.h"
#include "testing/machines.h"

namespace netrace {

// ---- internal functions ----------------------------------------------------

namespace {

using drovak::testing::readMachineReport;
using drovak::testing::reportValue;

constexpr double kClientsAfter = 0.3;  // s between the host's start and the clients'
constexpr double kGrace = 30.0;        // s past the machines' own bound before they are killed
constexpr int32_t kRaceFinished = 2;   // the race table's state of a finished car
// Every machine's lines, and the notices of a race, fit the chat's history.
constexpr int32_t kMaxChatLines = 12;
constexpr int32_t kMaxRaces = 3;

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

std::string where(const RaceOutcome& outcome, size_t slot) { return outcome.folder + "/p" + std::to_string(slot); }
std::string cutFile(const RaceOutcome& outcome) { return outcome.folder + "/cut"; }

double value(const MachineOutcome& m, const char* key, double otherwise = -1) {
  const std::string text = reportValue(m.report, key);
  return text.empty() ? otherwise : std::strtod(text.c_str(), nullptr);
}

// Every machine started its race within the timed start's window of the
// host's start: the host gives each player the window less its latency, so
// all start together when the message took no longer than the window. One
// that took longer (ENet resent it twice through the loss) may start late
// by what it lost, as its own clock of the message's arrival says.
void checkStart(const RaceOutcome& outcome, std::ostringstream& out) {
  const double window = GM_NET_START_DELAY_MS / 1000.0;
  const MachineOutcome& host = outcome.machines[0];
  const double hostHeard = value(host, "start_heard"), hostStart = value(host, "start_clock");
  if (hostHeard < 0 || hostStart < 0) {
    out << "the host did not start its race by the timed start; ";
    return;
  }
  for (size_t slot = 1; slot < outcome.machines.size(); ++slot) {
    const MachineOutcome& m = outcome.machines[slot];
    const double heard = value(m, "start_heard"), start = value(m, "start_clock");
    if (heard < 0 || start < 0) {
      out << "machine " << slot << ": no timed start heard, or no start; ";
      continue;
    }
    const double late = std::max(0.0, heard - hostHeard - window);
    if (std::fabs(start - hostStart) > window + late)
      out << "machine " << slot << ": started " << start - hostStart << " s from the host (its start message "
          << heard - hostHeard << " s after the host's); ";
  }
}

// Every race after the first: the host's race again restarted every
// machine's race together, within the window its timed command gives (the
// host's restart less a message late by the loss, as its arrival says), a
// delay of at most the timed commands' bound; every machine finished every
// race.
void checkAgain(const LaunchOptions& o, const RaceOutcome& outcome, std::ostringstream& out) {
  const double window = GM_NET_START_DELAY_MS / 1000.0;
  const MachineOutcome& host = outcome.machines[0];
  const double hostHeard = value(host, "again_heard"), hostRestart = value(host, "restart_clock");
  for (size_t slot = 0; slot < outcome.machines.size(); ++slot) {
    const MachineOutcome& m = outcome.machines[slot];
    const std::string who = "machine " + std::to_string(slot) + ": ";
    if (value(m, "races_done") != o.races)
      out << who << reportValue(m.report, "races_done") << " races finished; ";
    const double heard = value(m, "again_heard"), restart = value(m, "restart_clock");
    const double delay = value(m, "again_delay");
    if (heard < 0 || restart < 0 || hostHeard < 0 || hostRestart < 0) {
      out << who << "no race again heard, or no restart; ";
      continue;
    }
    if (delay < 0 || delay > GM_NET_DELAY_MAX_MS) out << who << "a race again delay of " << delay << " ms; ";
    const double late = std::max(0.0, heard - hostHeard - window);
    if (std::fabs(restart - hostRestart) > window + late)
      out << who << "restarted " << restart - hostRestart << " s from the host; ";
  }
}

// Every link within the budget over the first race: what each client sent
// the host, and what the host sent each client (as the client received it;
// no loss is simulated when the budget is checked).
void checkBudget(const LaunchOptions& o, const RaceOutcome& outcome, std::ostringstream& out) {
  for (size_t slot = 1; slot < outcome.machines.size(); ++slot) {
    const MachineOutcome& m = outcome.machines[slot];
    const double up = value(m, "up_rate"), down = value(m, "down_rate");
    if (up <= 0 || down <= 0) out << "machine " << slot << ": no upstream or downstream measured; ";
    if (up > o.budget) out << "client " << slot << " sent " << up << " B/s, over " << o.budget << "; ";
    if (down > o.budget)
      out << "the host sent client " << slot << " " << down << " B/s, over " << o.budget << "; ";
  }
}

struct Placed {
  double clock;
  float x, y, z;
};
using Track = std::vector<Placed>;  // one car as one machine saw it, in time order

// Each machine's samples by car number.
std::map<int32_t, Track> readSamples(const std::string& path) {
  std::map<int32_t, Track> cars;
  std::ifstream in(path);
  double clock;
  int32_t number;
  float x, y, z;
  while (in >> clock >> number >> x >> y >> z) cars[number].push_back(Placed{clock, x, y, z});
  return cars;
}

// The place of a car at a moment between two of its samples (linear), false
// outside them.
bool placeAt(const Track& track, double clock, Placed* out) {
  for (size_t i = 1; i < track.size(); ++i) {
    if (track[i].clock < clock) continue;
    const Placed& a = track[i - 1];
    const Placed& b = track[i];
    if (clock < a.clock || b.clock <= a.clock) return false;
    const float f = static_cast<float>((clock - a.clock) / (b.clock - a.clock));
    *out = Placed{clock, a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
    return true;
  }
  return false;
}

float distance(const Placed& a, const Placed& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Remote cars follow their owners: at each of a machine's samples the car of
// another is where its owner saw it at the same moment, within what the car
// can cover in the age of the state shown. That age is per hop (host and
// client: one; client to client: two, through the host) at most the delay
// plus the jitter, plus one state update lost to the loss and a frame or two
// (kUpdateLag); the speed is the fastest the owner's own samples show. A
// state lost more than once in a row may leave a car behind for a moment:
// 90 of every 100 samples are within that bound, and every car's last.
constexpr double kUpdateLag = 0.25;  // s: a lost update at the game's rate, and a frame
constexpr double kWithin = 0.9;
constexpr float kPlaceSlack = 0.5f;  // m: the samples' own rounding and a car's sway at rest
void checkConvergence(const LaunchOptions& o, const RaceOutcome& outcome, const std::vector<int32_t>& numbers,
                      std::ostringstream& out) {
  std::vector<std::map<int32_t, Track>> seen;
  for (size_t slot = 0; slot < outcome.machines.size(); ++slot)
    seen.push_back(readSamples(where(outcome, slot) + "/samples.txt"));
  for (size_t owner = 0; owner < seen.size(); ++owner) {
    if (static_cast<int32_t>(owner) == o.kill || static_cast<int32_t>(owner) == o.cut) continue;
    const auto own = seen[owner].find(numbers[owner]);
    if (own == seen[owner].end() || own->second.size() < 2) {
      out << "machine " << owner << ": no samples of its own car; ";
      continue;
    }
    float speed = 0;
    for (size_t i = 1; i < own->second.size(); ++i)
      speed = std::max(speed, distance(own->second[i], own->second[i - 1]) /
                                  static_cast<float>(own->second[i].clock - own->second[i - 1].clock));
    for (size_t viewer = 0; viewer < seen.size(); ++viewer) {
      if (viewer == owner || static_cast<int32_t>(viewer) == o.kill || static_cast<int32_t>(viewer) == o.cut)
        continue;
      const int hops = owner == 0 || viewer == 0 ? 1 : 2;
      const double age = hops * ((o.delayMs + o.jitterMs) / 1000.0 + kUpdateLag);
      const float bound = speed * static_cast<float>(age) + kPlaceSlack;
      const auto view = seen[viewer].find(numbers[owner]);
      size_t matched = 0, within = 0;
      float worst = 0, last = -1;
      if (view != seen[viewer].end()) {
        for (const Placed& p : view->second) {
          Placed truth;
          if (!placeAt(own->second, p.clock, &truth)) continue;
          const float d = distance(p, truth);
          ++matched;
          within += d <= bound;
          worst = std::max(worst, d);
          last = d;
        }
      }
      if (matched < 8 || static_cast<double>(within) < kWithin * static_cast<double>(matched) || last > bound)
        out << "machine " << viewer << " saw machine " << owner << "'s car off: " << within << " of " << matched
            << " samples within " << bound << " m (worst " << worst << ", last " << last << "); ";
    }
  }
}

// Every chat line of every machine reached every machine (itself too, as
// the network race loops it back), whole and in the order it was posted.
void checkChat(const LaunchOptions& o, const RaceOutcome& outcome, std::ostringstream& out) {
  std::string all;
  for (int32_t n = 0; n < o.chatLines; ++n) all += (n ? "," : "") + std::to_string(n);
  for (size_t viewer = 0; viewer < outcome.machines.size(); ++viewer) {
    const MachineOutcome& m = outcome.machines[viewer];
    if (static_cast<int32_t>(viewer) == o.kill || static_cast<int32_t>(viewer) == o.cut) continue;
    if (reportValue(m.report, "chat_bad") != "0")
      out << "machine " << viewer << ": " << reportValue(m.report, "chat_bad") << " chat lines not whole; ";
    for (size_t from = 0; from < outcome.machines.size(); ++from) {
      if (static_cast<int32_t>(from) == o.kill || static_cast<int32_t>(from) == o.cut) continue;
      const std::string got = reportValue(m.report, "chat_from" + std::to_string(from));
      if (got != all) out << "machine " << viewer << " heard of machine " << from << " lines [" << got << "]; ";
    }
  }
}

// The statistics: every machine lists each car's place and time as the
// host does (they come from its packets).
void checkResults(const LaunchOptions& o, const RaceOutcome& outcome, int32_t goneCar, std::ostringstream& out) {
  const MachineOutcome& host = outcome.machines[0];
  for (size_t slot = 1; slot < outcome.machines.size(); ++slot) {
    if (static_cast<int32_t>(slot) == o.kill || static_cast<int32_t>(slot) == o.cut) continue;
    for (int32_t car = 0; car < o.players; ++car) {
      if (car == goneCar) continue;
      std::istringstream mine(reportValue(outcome.machines[slot].report, "car" + std::to_string(car)));
      std::istringstream hosts(reportValue(host.report, "car" + std::to_string(car)));
      int state[2], place[2], lap[2], hold[2];
      std::string time[2];
      if (!(mine >> state[0] >> place[0] >> lap[0] >> hold[0] >> time[0]) ||
          !(hosts >> state[1] >> place[1] >> lap[1] >> hold[1] >> time[1]))
        continue;  // said by the finish checks
      if (place[0] != place[1] || time[0] != time[1])
        out << "machine " << slot << " lists car " << car << " " << place[0] << " in " << time[0]
            << " s, the host " << place[1] << " in " << time[1] << " s; ";
    }
  }
}

// The cut client lost its session for a lost connection within the peer's
// time-out of its cut (and ENet's ping interval, in which the first
// unanswered command leaves, and a few frames: kCutSlack), and the race HUD
// said so.
constexpr double kCutSlack = 2.0;
void checkCut(const LaunchOptions& o, const RaceOutcome& outcome, std::ostringstream& out) {
  const MachineOutcome& m = outcome.machines[size_t(o.cut)];
  const std::string who = "the cut machine " + std::to_string(o.cut) + ": ";
  const double cut = value(m, "cut_clock"), lost = value(m, "lost_clock");
  const double timeout = p8PeerOptions{}.peerTimeoutMs / 1000.0;
  if (cut < 0) out << who << "never cut; ";
  else if (lost < 0) out << who << "never lost its session; ";
  else if (lost - cut > timeout + kCutSlack)
    out << who << "lost its session " << lost - cut << " s after the cut; ";
  if (value(outcome.machines[0], "cut_clock") < 0) out << "the host never cut the link; ";
  if (!WIFEXITED(m.status) || WEXITSTATUS(m.status) != 0) out << who << "exit status " << m.status << "; ";
  if (reportValue(m.report, "ended_reason") != std::to_string(NET_TERM_CONNLOST))
    out << who << "session ended for reason " << reportValue(m.report, "ended_reason") << "; ";
  if (reportValue(m.report, "lost_box") != "1") out << who << "no notice over the race; ";
  std::string notice = reportValue(m.report, "lost_notice");
  for (char& c : notice) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (notice.find("connection") == std::string::npos || notice.find("lost") == std::string::npos)
    out << who << "the notice says \"" << reportValue(m.report, "lost_notice") << "\"; ";
}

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
                                           "jitter=" + std::to_string(o.jitterMs),
                                           "chat=" + std::to_string(o.chatLines),
                                           "cut=" + (o.cut > 0 ? cutFile(outcome) : std::string()),
                                           "seconds=" + std::to_string(o.seconds),
                                           "races=" + std::to_string(o.races),
                                           "home=" + home,
                                           "report=" + home + "/report.txt"};
    pids[slot] = drovak::testing::spawnLogged(program, args, home + "/output.txt");
    if (slot == 0) std::this_thread::sleep_for(std::chrono::duration<double>(kClientsAfter));
  }
  const double bound = now() + o.seconds + kGrace;
  double killAt = -1, cutAt = -1;
  bool cutDone = false;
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
    // The cut: a while after the client's race started, its port named to
    // the host and to it in one file, whole.
    if (o.cut > 0 && static_cast<size_t>(o.cut) < n && !cutDone && pids[size_t(o.cut)] > 0) {
      const auto victim = readMachineReport(where(outcome, size_t(o.cut)) + "/report.txt");
      if (cutAt < 0 && reportValue(victim, "started") == "1") cutAt = now() + o.cutAfter;
      const std::string victimPort = reportValue(victim, "port_local");
      if (cutAt >= 0 && now() >= cutAt && !victimPort.empty() && victimPort != "0") {
        const std::string part = cutFile(outcome) + ".tmp";
        std::ofstream(part) << victimPort << "\n";
        std::filesystem::rename(part, cutFile(outcome));
        cutDone = true;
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
  int32_t killedCar = -1;  // the killed or cut client's
  uint32_t numbers = 0;
  std::vector<int32_t> numberOf(outcome.machines.size(), -1);
  for (size_t slot = 0; slot < outcome.machines.size(); ++slot) {
    const std::string text = reportValue(outcome.machines[slot].report, "number");
    const int32_t number = text.empty() ? -1 : static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
    if (number < 0 || number >= o.players || (numbers & (1u << number))) {
      out << "machine " << slot << ": race address number " << (text.empty() ? "none" : text) << "; ";
      continue;
    }
    numbers |= 1u << number;
    numberOf[slot] = number;
    if (static_cast<int32_t>(slot) == o.kill || static_cast<int32_t>(slot) == o.cut) killedCar = number;
  }
  for (size_t slot = 0; slot < outcome.machines.size(); ++slot) {
    const MachineOutcome& m = outcome.machines[slot];
    const std::string who = "machine " + std::to_string(slot) + ": ";
    if (static_cast<int32_t>(slot) == o.kill) {
      if (!m.killed || !WIFSIGNALED(m.status) || WTERMSIG(m.status) != SIGKILL)
        out << who << "not killed mid-race; ";
      continue;
    }
    if (static_cast<int32_t>(slot) == o.cut) continue;  // checkCut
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
      if (killedCar >= 0 && car == killedCar) {
        if (hold != 1) out << who << "the killed client's car " << car << " not held; ";
        if (state == kRaceFinished) out << who << "the killed client's car " << car << " finished; ";
      } else if (state != kRaceFinished || place < 0) {
        out << who << "car " << car << " not finished (state " << state << "); ";
      }
    }
  }
  if (out.str().empty()) {
    checkStart(outcome, out);
    if (std::find(numberOf.begin(), numberOf.end(), -1) == numberOf.end())
      checkConvergence(o, outcome, numberOf, out);
    checkChat(o, outcome, out);
    checkResults(o, outcome, killedCar, out);
    if (o.races > 1) checkAgain(o, outcome, out);
    if (o.budget > 0) checkBudget(o, outcome, out);
  }
  if (o.cut > 0) checkCut(o, outcome, out);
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
        << reportValue(r, "up_rate") << " B/s (relayed " << reportValue(r, "relayed_rate") << "), downstream "
        << reportValue(r, "down_rate") << " B/s over " << reportValue(r, "up_seconds") << " s, left "
        << reportValue(r, "players_left") << ", number " << reportValue(r, "number") << ", cars";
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
    else if (k == "jitter") o->jitterMs = number();
    else if (k == "chat") o->chatLines = number();
    else if (k == "cut") o->cutFile = v;
    else if (k == "seconds") o->seconds = number();
    else if (k == "races") o->races = number();
    else if (k == "home") o->home = v;
    else if (k == "report") o->report = v;
    else return false;
  }
  return !o->home.empty() && !o->report.empty() && o->players >= 2 && o->players <= 6 && o->room >= 0 &&
         o->players + o->room <= 6 && o->slot >= 0 && o->slot < o->players && o->port > 0 && o->port <= 65535 &&
         o->loss >= 0.0f && o->loss < 1.0f && o->jitterMs >= 0 && o->jitterMs <= o->delayMs && o->chatLines >= 0 &&
         o->chatLines <= kMaxChatLines && o->races >= 1 && o->races <= kMaxRaces;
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
    else if (k == "--jitter") o->jitterMs = number();
    else if (k == "--kill") o->kill = number();
    else if (k == "--cut") o->cut = number();
    else if (k == "--chat") o->chatLines = number();
    else if (k == "--seconds") o->seconds = number();
    else if (k == "--races") o->races = number();
    else if (k == "--budget") o->budget = std::strtod(v, nullptr);
    else return false;
  }
  return argc % 2 == 0 && o->players >= 2 && o->players <= 6 && o->kill < o->players && o->cut < o->players &&
         (o->kill < 0 || o->cut < 0) && o->loss >= 0.0f && o->loss < 1.0f && o->jitterMs >= 0 &&
         o->jitterMs <= o->delayMs && o->chatLines >= 0 && o->chatLines <= kMaxChatLines && o->races >= 1 &&
         o->races <= kMaxRaces;
}

}  // namespace netrace
