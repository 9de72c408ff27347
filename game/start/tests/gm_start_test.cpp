// The staged start-up over a table of stub stages: the order with numbers
// passed over, a stage that asks again, a failing stage with its code and
// the teardown of exactly the stages reached, highest first, and that each
// failure code of the game's own table names one stage.
#include "game/start/gm_start_local.h"
#include "game/start/gm_start_testface.h"

#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/svc/svc.h"
#include "testing/framework.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_calls;
int32_t g_failAt = -1;    // the stub stage that fails
int32_t g_againLeft = 0;  // frames stage 5 still asks again

int32_t act(int32_t n) {
  g_calls.push_back("run " + std::to_string(n));
  return n == g_failAt ? 0 : 1;
}
// Stage 9 fails with a code of its own instead of the table's.
int32_t ownCode9() {
  if (g_failAt == 9) _gmStartupSetFailCode(GM_FAIL_INTERFACE);
  return act(9);
}
template <int32_t N>
int32_t stub() {
  return act(N);
}
template <int32_t N>
void undo() {
  g_calls.push_back("undo " + std::to_string(N));
}
int32_t again5() {
  if (g_againLeft > 0) {
    --g_againLeft;
    g_calls.push_back("again 5");
    return -1;
  }
  return act(5);
}
int32_t last() {
  g_calls.push_back("run 110");
  gmpDestroyAddress(GM_ADR_STARTUP, 0);
  return 1;
}

const gmSTAGE kStubs[] = {
    {0, "first", nullptr, nullptr, 0},         {3, "three", stub<3>, undo<3>, 503},
    {5, "five", again5, undo<5>, 505},         {9, "nine", ownCode9, nullptr, 509},
    {40, "forty", stub<40>, undo<40>, 0},      {103, "check", stub<103>, undo<103>, 602},
    {GM_STAGE_LAST, "last", last, nullptr, 0},
};

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(framework.start({.title = "Drovak",
                                 .parts = drovak::testing::Parts::kFramework | drovak::testing::Parts::kMessages,
                                 .messages = {100, 50, 50, 150, 10}}))
        << framework.failure();
    g_calls.clear();
    g_failAt = -1;
    g_againLeft = 0;
    _gmQuitFlag = 0;
    _gmStartupSetTable(kStubs, static_cast<int32_t>(std::size(kStubs)));
  }
  void TearDown() override {
    _gmStartupSetTable(nullptr, 0);
    framework.stop();
  }
  // One GMP_TIMER a frame until '&STA' is gone (at most frames), then the
  // stage part of the shutdown.
  int run(int frames = 200) {
    if (!gmpCreateAddress(GM_ADR_STARTUP, 0, GMPA_SYSTEM | GMPA_ENABLED, _gmStartupProc, 0, 1)) return -1;
    int f = 0;
    while (gmpFindAddress(GM_ADR_STARTUP, 0) && f < frames) {
      gmpSendTo(GM_ADR_STARTUP, 0, GMP_TIMER, 0, nullptr);
      ++f;
    }
    g_calls.push_back("shutdown");
    _gmStartupTeardown();
    return f;
  }
  drovak::testing::Framework framework;
};

}  // namespace

TEST_F(Startup, RunsTheStagesInOrderAndAgain) {
  g_againLeft = 2;
  EXPECT_EQ(run(), 9);  // one frame a stage, two more for stage 5
  const std::vector<std::string> want = {"run 3",   "again 5", "again 5", "run 5",    "run 9",
                                         "run 40",  "run 103", "run 110", "shutdown", "undo 103",
                                         "undo 40", "undo 5",  "undo 3"};
  EXPECT_EQ(g_calls, want);
  EXPECT_EQ(_gmStartupStage(), GM_STAGE_LAST);
  EXPECT_EQ(_gmStartupFailCode(), 0);
  EXPECT_EQ(_gmQuitFlag, 0);
}

// A failing stage reports its code (500 when it has none), quits, and the
// shutdown undoes the stages below it only, highest first.
TEST_F(Startup, FailureReportsItsCodeAndUndoesTheStagesReached) {
  struct Case {
    int32_t failAt;
    int32_t code;
    std::vector<std::string> undone;
  };
  const Case cases[] = {
      {3, 503, {}},
      {9, GM_FAIL_INTERFACE, {"undo 5", "undo 3"}},
      {40, 500, {"undo 5", "undo 3"}},
      {103, 602, {"undo 40", "undo 5", "undo 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failAt);
    g_calls.clear();
    g_failAt = c.failAt;
    _gmQuitFlag = 0;
    run();
    EXPECT_EQ(_gmStartupStage(), c.failAt);
    EXPECT_EQ(_gmStartupFailCode(), c.code);
    EXPECT_EQ(_gmQuitFlag, 1);
    const auto shutdown = std::find(g_calls.begin(), g_calls.end(), "shutdown");
    ASSERT_NE(shutdown, g_calls.end());
    EXPECT_EQ(std::vector<std::string>(shutdown + 1, g_calls.end()), c.undone);
    EXPECT_EQ(g_calls[shutdown - g_calls.begin() - 1], "run " + std::to_string(c.failAt));
  }
}

// The game's own table: a failure report names the stage by its code, so no
// two stages share one; a number without a stage reports 500.
TEST_F(Startup, EachFailureCodeOfTheGameTableNamesOneStage) {
  _gmStartupSetTable(nullptr, 0);
  std::map<int32_t, int32_t> stageOf;
  for (int32_t n = 0; n <= GM_STAGE_LAST; ++n) {
    const int32_t code = _gmStageFailCode(n);
    if (code == 500) continue;
    const auto [at, added] = stageOf.emplace(code, n);
    EXPECT_TRUE(added) << "stages " << at->second << " and " << n << " share code " << code;
  }
  EXPECT_FALSE(stageOf.empty());
  EXPECT_EQ(_gmStageFailCode(-1), 500);
  EXPECT_EQ(_gmStageFailCode(GM_STAGE_LAST + 1), 500);
}
