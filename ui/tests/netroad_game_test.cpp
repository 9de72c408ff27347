// The network road end to end: two processes of the game (netroad_machine),
// headless on 127.0.0.1 with a free port, each walking a player's road by
// its scripted keyboard from the main menu: the host hosts a session from
// Multiplayer and takes the fewest laps, the client types the server and
// the port, finds the session, joins, picks another car and is ready; the
// host starts; both load the demo map through the lobby's start and start
// together. As a player starts them, and the same with -dev.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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

constexpr int32_t kBound = 240;    // s each machine's own bound
constexpr double kGrace = 60.0;    // s past it before the test kills them
constexpr double kTogether = 0.1;  // s between the starts, plus the latency

using Report = drovak::testing::MachineReport;
using drovak::testing::reportValue;

int number(const Report& r, const std::string& key) {
  const std::string v = reportValue(r, key);
  return v.empty() ? -1 : std::atoi(v.c_str());
}

// A race start heard: the moment (s, monotonic) and the latency then (ms).
bool startOf(const Report& r, int i, double* at, int* latency, double* frame) {
  std::istringstream line(reportValue(r, "start" + std::to_string(i)));
  return static_cast<bool>(line >> *at >> *latency >> *frame);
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

Outcome runRoad(bool dev) {
  const std::string folder = drovak::testing::scratchDir(dev ? "netroad-dev" : "netroad");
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
         "seconds=" + std::to_string(kBound), std::string("dev=") + (dev ? "1" : "0"),
         "peer=" + folder + "/" + roles[1 - i] + "/report.txt"},
        home + "/output.txt");
  }
  const auto bound = std::chrono::steady_clock::now() + std::chrono::duration<double>(kBound + kGrace);
  int running = (pids[0] > 0) + (pids[1] > 0);
  while (running > 0) {
    for (int i = 0; i < 2; ++i)
      if (pids[i] > 0 && waitpid(pids[i], status[i], WNOHANG) == pids[i]) {
        pids[i] = -1;
        --running;
      }
    if (std::chrono::steady_clock::now() > bound) {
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
  // The client's pick reached the host's lobby.
  EXPECT_NE(number(o.client, "car_chosen"), number(o.client, "car_before")) << seen;
  EXPECT_GE(number(o.client, "car_chosen"), 0) << seen;
  EXPECT_EQ(number(o.host, "other_car"), number(o.client, "car_chosen")) << seen;
  // The start heard on both machines within 100 ms plus the latency
  // between them, on the clock both processes share. In developer mode the
  // rig steps the game's clock a fixed 20 ms a frame at whatever frame rate
  // each process gets, so the host's delay is frames, not wall time there.
  if (dev) return;
  // Each machine hears its start at the first frame after its delay ran
  // out: a loaded machine's slow frame adds to the gap, up to that frame.
  double hostAt = 0, clientAt = 0, hostFrame = 0, clientFrame = 0;
  int hostLatency = 0, clientLatency = 0;
  ASSERT_TRUE(startOf(o.host, 0, &hostAt, &hostLatency, &hostFrame)) << seen;
  ASSERT_TRUE(startOf(o.client, 0, &clientAt, &clientLatency, &clientFrame)) << seen;
  const double allowed =
      kTogether + std::max(hostLatency, clientLatency) / 1000.0 + std::max(hostFrame, clientFrame);
  EXPECT_LE(std::abs(hostAt - clientAt), allowed) << seen;
}

TEST(NetRoadGame, TwoPlayersHostJoinAndStartTogetherFromTheMainMenu) { checkRoad(runRoad(false), false); }

TEST(NetRoadGame, TheSameRoadInDeveloperMode) { checkRoad(runRoad(true), true); }

}  // namespace
