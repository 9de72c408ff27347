// A key rebound survives a crash: one game process (keys_machine, headless
// on the recording device) gives player 1's Forward the G key on the key
// page of the options screen (or of the two-player screen), closes the
// screen and is killed by SIGKILL; a second process started on the settings
// it left finds Forward on G and the player's own layout chosen.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "testing/machines.h"
#include "testing/scratch.h"
#include "ui/options/ui_opt_control.h"

namespace {

constexpr int32_t kBoundSeconds = 600;

// The machine's exit status once it has ended; -1 past the bound.
int runMachine(const std::string& phase, const std::string& home, const std::string& report,
               const std::string& via = "twoplayers") {
  std::vector<pid_t> pids = {drovak::testing::spawnLogged(
      KEYS_MACHINE, {"phase=" + phase, "home=" + home, "report=" + report, "via=" + via},
      home + "/" + phase + ".out")};
  if (pids[0] <= 0) return -1;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kBoundSeconds);
  int status = 0;
  while (std::chrono::steady_clock::now() < until) {
    if (waitpid(pids[0], &status, WNOHANG) == pids[0]) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  drovak::testing::killAndReap(pids);
  return -1;
}

class KeySafeGame : public ::testing::TestWithParam<const char*> {};

TEST_P(KeySafeGame, AKeyReboundSurvivesAKill) {
  const std::string home = drovak::testing::scratchDir(std::string("keysafe-") + GetParam());
  const std::string first = home + "/rebind.report", second = home + "/read.report";
  const int killed = runMachine("rebind", home, first, GetParam());
  ASSERT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGKILL)
      << "the first run did not end by its kill: " << drovak::testing::readText(home + "/rebind.out");
  ASSERT_EQ(drovak::testing::reportValue(drovak::testing::readMachineReport(first), "done"), "1");
  const int read = runMachine("read", home, second);
  ASSERT_TRUE(WIFEXITED(read) && WEXITSTATUS(read) == 0) << drovak::testing::readText(home + "/read.out");
  const drovak::testing::MachineReport r = drovak::testing::readMachineReport(second);
  const std::string g = drovak::testing::reportValue(r, "g");
  ASSERT_FALSE(g.empty());
  ASSERT_NE(g, "0") << "the keyboard has no G";
  EXPECT_EQ(drovak::testing::reportValue(r, "forward"), g) << "Forward's first binding after the restart";
  EXPECT_EQ(drovak::testing::reportValue(r, "layout"), std::to_string(UI_OPT_LAYOUT_OWN));
}

INSTANTIATE_TEST_SUITE_P(KeyPages, KeySafeGame, ::testing::Values("options", "twoplayers"));

}  // namespace
