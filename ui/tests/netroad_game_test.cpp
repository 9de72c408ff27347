// The network road end to end: two processes of the game (netroad_machine),
// headless on 127.0.0.1 with a free port, each walking a player's road by
// its scripted keyboard from the main menu: the host hosts a session from
// Multiplayer and takes the fewest laps, the client types the server and
// the port, finds the session, joins, picks another car and is ready; the
// host starts; both load the demo map through the lobby's start and start
// together. As a player starts them the road goes on: both race to the
// finish and the finish overlay lists both results on both (its frame
// probed); the host's race again restarts the race on both together, which
// both race to the finish again; there the host's back takes both to the
// lobby. The two games share a display as the README's second game beside
// the first does (folders of its own, 127.0.0.1): once ready, the client's
// window loses the focus to the host's and its game runs on without it (the
// lobby's start, the map's load, the timed start) until its race starts,
// and again from its look at the results to the host's race again. With -dev the road
// ends a second into the race.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/machines.h"
#include "testing/scratch.h"

namespace {

constexpr int32_t kBound = 240;      // s each machine's own bound
constexpr int32_t kFullBound = 900;  // s the same for the whole road: two races
constexpr double kGrace = 60.0;      // s past it before the test kills them
constexpr double kTogether = 0.1;    // s between the starts, plus the latency
// The host's race again and back wait 2 s (the timed base) after the
// overlay's fade of 0.5 s; the restart cannot come sooner.
constexpr double kAgainDelay = 2.0;
// Off its start place by at most this at the restart's go (m; the restart
// puts a car back on its place, and it stands still until the go); the
// first race's finish left every car farther away (past the line).
constexpr float kAtStart = 0.1f;
// The overlay dims the race behind it by half (alpha 0x7F): the margins'
// red and green at most this share of the race frame's, which must be lit.
constexpr double kDimmed = 0.75, kLit = 40.0;
constexpr int kPanelTolerance = 6;

using Report = drovak::testing::MachineReport;
using drovak::testing::reportValue;

int number(const Report& r, const std::string& key) {
  const std::string v = reportValue(r, key);
  return v.empty() ? -1 : std::atoi(v.c_str());
}

double real(const Report& r, const std::string& key) {
  const std::string v = reportValue(r, key);
  return v.empty() ? -1.0 : std::atof(v.c_str());
}

// A race message heard ("start0", "restart0", "go1"): the moment (s,
// monotonic), the latency then (ms), the time since the frame before and,
// for a message the host timed, the wall time the game's clock lost while
// the delay ran ("none", NaN here, when its arrival was not heard).
struct Heard {
  double at = 0, frame = 0, lost = 0;
  int latency = 0;
};
bool heardOf(const Report& r, const std::string& key, Heard* h) {
  std::istringstream line(reportValue(r, key));
  std::string lost;
  if (!(line >> h->at >> h->latency >> h->frame >> lost)) return false;
  h->lost = lost == "none" ? std::nan("") : std::atof(lost.c_str());
  return true;
}

// Whether both machines heard the host's timed message `key` together:
// within 100 ms plus the latency between them, on the clock both processes
// share. Each hears it at the first frame after its delay ran out, so the
// slower side's frame adds to the gap; and the game's timers count its
// frame steps, at most 0.2 s each (its clamp after stalls), so what a
// loaded machine's slow frames kept one side's clock further behind the
// other's adds too.
void expectTogether(const Report& host, const Report& client, const std::string& key, const std::string& seen) {
  Heard h, c;
  ASSERT_TRUE(heardOf(host, key, &h)) << key << "\n" << seen;
  ASSERT_TRUE(heardOf(client, key, &c)) << key << "\n" << seen;
  ASSERT_FALSE(std::isnan(h.lost)) << key << ": the host's timed message unheard\n" << seen;
  ASSERT_FALSE(std::isnan(c.lost)) << key << ": the client's timed message unheard\n" << seen;
  const double allowed =
      kTogether + std::max(h.latency, c.latency) / 1000.0 + std::max(h.frame, c.frame) + std::abs(h.lost - c.lost);
  EXPECT_LE(std::abs(h.at - c.at), allowed) << key << "\n" << seen;
}

// The colours (0xRRGGBB, in hex) of a panel probe: "inside outside panel".
bool panelOf(const Report& r, const std::string& key, uint32_t* inside, uint32_t* outside, uint32_t* panel) {
  std::istringstream line(reportValue(r, key));
  line >> std::hex;
  return static_cast<bool>(line >> *inside >> *outside >> *panel);
}

bool nearColour(uint32_t a, uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16})
    if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance) return false;
  return true;
}

std::string describe(const Report& r, const std::string& output) {
  std::ostringstream out;
  for (const auto& [k, v] : r) out << "  " << k << "=" << v << "\n";
  std::ifstream in(output);
  out << "  output:\n" << in.rdbuf();
  return out.str();
}

struct Outcome {
  Report host, client;
  int hostStatus = -1, clientStatus = -1;
  std::string hostOut, clientOut;
};

Outcome runRoad(bool dev, bool full) {
  const std::string folder = drovak::testing::scratchDir(dev ? "netroad-dev" : "netroad");
  const int32_t bound = full ? kFullBound : kBound;
  std::filesystem::remove_all(folder);
  const std::string port = std::to_string(drovak::testing::freeUdpPort());
  Outcome o;
  std::vector<pid_t> pids = {-1, -1};
  int* status[2] = {&o.hostStatus, &o.clientStatus};
  const char* roles[2] = {"host", "client"};
  for (int i = 0; i < 2; ++i) {
    const std::string home = folder + "/" + roles[i];
    std::filesystem::create_directories(home);
    (i == 0 ? o.hostOut : o.clientOut) = home + "/output.txt";
    pids[i] = drovak::testing::spawnLogged(
        NETROAD_MACHINE,
        {std::string("role=") + roles[i], "port=" + port, "home=" + home, "report=" + home + "/report.txt",
         "seconds=" + std::to_string(bound), std::string("dev=") + (dev ? "1" : "0"),
         "peer=" + folder + "/" + roles[1 - i] + "/report.txt", std::string("full=") + (full ? "1" : "0")},
        home + "/output.txt");
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(bound + kGrace);
  int running = (pids[0] > 0) + (pids[1] > 0);
  while (running > 0) {
    for (int i = 0; i < 2; ++i)
      if (pids[i] > 0 && waitpid(pids[i], status[i], WNOHANG) == pids[i]) {
        pids[i] = -1;
        --running;
      }
    if (std::chrono::steady_clock::now() > until) {
      drovak::testing::killAndReap(pids);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  o.host = drovak::testing::readMachineReport(folder + "/host/report.txt");
  o.client = drovak::testing::readMachineReport(folder + "/client/report.txt");
  return o;
}

void checkRoad(const Outcome& o, bool dev) {
  const std::string seen = "host:\n" + describe(o.host, o.hostOut) + "client:\n" + describe(o.client, o.clientOut);
  for (const auto* r : {&o.host, &o.client}) {
    EXPECT_EQ(reportValue(*r, "failure"), "") << seen;
    EXPECT_EQ(reportValue(*r, "phase"), "done") << seen;
    EXPECT_GE(number(*r, "starts"), 1) << seen;
    // The lobby's fewest laps, the host's choice, on both.
    EXPECT_EQ(number(*r, "laps"), 3) << seen;
  }
  EXPECT_TRUE(WIFEXITED(o.hostStatus) && WEXITSTATUS(o.hostStatus) == 0) << seen;
  EXPECT_TRUE(WIFEXITED(o.clientStatus) && WEXITSTATUS(o.clientStatus) == 0) << seen;
  // The lobby's numbers: the host first in its list, the client next.
  EXPECT_EQ(number(o.host, "number"), 0) << seen;
  EXPECT_EQ(number(o.client, "number"), 1) << seen;
  // The client played on behind the host's window: through the start and
  // (the whole road) the race again.
  EXPECT_GE(number(o.client, "focus_lost"), 1) << seen;
  // The client's pick reached the host's lobby.
  EXPECT_NE(number(o.client, "car_chosen"), number(o.client, "car_before")) << seen;
  EXPECT_GE(number(o.client, "car_chosen"), 0) << seen;
  EXPECT_EQ(number(o.host, "other_car"), number(o.client, "car_chosen")) << seen;
  // The start heard on both machines within 100 ms plus the latency
  // between them, on the clock both processes share. In developer mode the
  // rig steps the game's clock a fixed 20 ms a frame at whatever frame rate
  // each process gets, so the host's delay is frames, not wall time there.
  if (dev) return;
  expectTogether(o.host, o.client, "start0", seen);
}

std::string seenOf(const Outcome& o) {
  return "host:\n" + describe(o.host, o.hostOut) + "client:\n" + describe(o.client, o.clientOut);
}

// Each finish overlay, on each machine, as the player sees it: both rows
// listed and apart on the frame, the race behind dimmed, the panel behind
// the controls; both machines list the same places, names and times.
void checkOverlays(const Outcome& o) {
  const std::string seen = seenOf(o);
  for (int round = 0; round < 2; ++round) {
    const std::string look = "look" + std::to_string(round);
    for (const auto* r : {&o.host, &o.client}) {
      // The rows apart on the frame, no texts missing, no controls over
      // each other (the machine's own probes).
      EXPECT_EQ(number(*r, "probe_problems"), 0) << seen;
      EXPECT_EQ(reportValue(*r, "misses"), "") << seen;
      EXPECT_EQ(number(*r, look + "_rows"), 2) << look << "\n" << seen;
      std::istringstream margins(reportValue(*r, look + "_margins"));
      double race = -1, overlay = -1;
      ASSERT_TRUE(static_cast<bool>(margins >> race >> overlay)) << look << "\n" << seen;
      EXPECT_GT(race, kLit) << look << "\n" << seen;
      EXPECT_GE(overlay, 0.0) << look << "\n" << seen;
      EXPECT_LE(overlay, kDimmed * race) << look << "\n" << seen;
      uint32_t inside = 0, outside = 0, panel = 0;
      ASSERT_TRUE(panelOf(*r, look + "_panel", &inside, &outside, &panel)) << look << "\n" << seen;
      EXPECT_TRUE(nearColour(inside, panel, kPanelTolerance)) << look << "\n" << seen;
      EXPECT_FALSE(nearColour(outside, panel, kPanelTolerance)) << look << "\n" << seen;
    }
    // "1|name|time;2|name|time;": the places in order, every cell written,
    // the same on both machines (the client's from the host's referee).
    const std::string cells = reportValue(o.host, look + "_cells");
    EXPECT_EQ(cells, reportValue(o.client, look + "_cells")) << look << "\n" << seen;
    EXPECT_EQ(cells.rfind("1|", 0), 0u) << look << "\n" << seen;
    EXPECT_NE(cells.find(";2|"), std::string::npos) << look << "\n" << seen;
    EXPECT_EQ(cells.find("(none)"), std::string::npos) << look << "\n" << seen;
    EXPECT_EQ(cells.find("||"), std::string::npos) << look << "\n" << seen;
  }
}

// The host's race again: no second synchronised start, the restart heard
// on both together and only after the host's delay, and at the restart's
// go the table as a new race has it (cars at their start places, no laps,
// nobody finished, no times); the race then runs with its clocks from 0.
void checkRaceAgain(const Outcome& o) {
  const std::string seen = seenOf(o);
  const double pressed = real(o.host, "pressed_again");
  ASSERT_GT(pressed, 0.0) << seen;
  // The client was without the focus from its look at the results to the restart.
  EXPECT_EQ(number(o.client, "focus_lost"), 2) << seen;
  for (const auto* r : {&o.host, &o.client}) {
    EXPECT_EQ(number(*r, "starts"), 1) << seen;
    EXPECT_EQ(number(*r, "restarts"), 1) << seen;
    // The first race's go, and the restart's countdown's go.
    EXPECT_EQ(number(*r, "gos"), 2) << seen;
    Heard restart, go;
    ASSERT_TRUE(heardOf(*r, "restart0", &restart)) << seen;
    ASSERT_TRUE(heardOf(*r, "go1", &go)) << seen;
    EXPECT_GE(restart.at - pressed, kAgainDelay) << seen;
    EXPECT_GT(go.at, restart.at) << seen;
    // Before the restart the cars stood away from their start places.
    EXPECT_GT(real(*r, "look0_nearest"), kAtStart) << seen;
    EXPECT_EQ(number(*r, "go_cars"), 2) << seen;
    EXPECT_EQ(number(*r, "go_unplaced"), 0) << seen;
    EXPECT_GE(real(*r, "go_farthest"), 0.0) << seen;
    EXPECT_LE(real(*r, "go_farthest"), kAtStart) << seen;
    EXPECT_EQ(number(*r, "go_lap"), 0) << seen;
    EXPECT_EQ(number(*r, "go_finished"), 0) << seen;
    EXPECT_EQ(real(*r, "go_racetime"), 0.0) << seen;
    EXPECT_EQ(real(*r, "go_total"), 0.0) << seen;
    // A while into the race: the car has left its place, the referee's
    // time and the cockpit's clock count from the go (the first race's
    // time was far longer).
    const double elapsed = real(*r, "second_elapsed");
    EXPECT_GT(elapsed, 0.0) << seen;
    EXPECT_GT(real(*r, "second_moved"), 1.0) << seen;
    for (const char* clock : {"second_racetime", "second_clock"}) {
      EXPECT_GT(real(*r, clock), 0.0) << clock << "\n" << seen;
      EXPECT_LE(real(*r, clock), elapsed + 0.5) << clock << "\n" << seen;
      EXPECT_LT(real(*r, clock), real(*r, "look0_racetime")) << clock << "\n" << seen;
    }
  }
  expectTogether(o.host, o.client, "restart0", seen);
}

// The host's back: both in the lobby of the same session, the map gone.
void checkBack(const Outcome& o) {
  const std::string seen = seenOf(o);
  EXPECT_GT(real(o.host, "pressed_back"), real(o.host, "pressed_again")) << seen;
  for (const auto* r : {&o.host, &o.client}) {
    EXPECT_EQ(number(*r, "lobby_players"), 2) << seen;
    EXPECT_EQ(number(*r, "lobby_session"), 1) << seen;
    EXPECT_EQ(number(*r, "lobby_running"), 0) << seen;
  }
}

TEST(NetRoadGame, TwoPlayersFromTheMainMenuStartTogetherFinishRaceAgainAndGoBack) {
  const Outcome o = runRoad(false, true);
  checkRoad(o, false);
  checkOverlays(o);
  checkRaceAgain(o);
  checkBack(o);
}

TEST(NetRoadGame, TheSameRoadInDeveloperMode) { checkRoad(runRoad(true, false), true); }

}  // namespace
