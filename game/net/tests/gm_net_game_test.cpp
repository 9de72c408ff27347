// The game's start-up makes 'GNET' at its stage: the program in-process
// headless on the demo data (developer mode, the recording renderer), once
// as a player's settings leave it (the network library started) and once
// with NET_Init 0 in config.gm (the address made, the library left off);
// either way the start-up ends and the game runs.
#include <gtest/gtest.h>

#include <string>

#include "core/messages/gmp.h"
#include "game/gm.h"
#include "testing/gamerig.h"

namespace {

constexpr int32_t kGiveUp = 3000;  // frames, should the start-up never end

struct Seen {
  int32_t frames = 0;
  bool ran = false;  // the start-up ended and the game ran a frame
  bool address = false;
  int32_t enabled = -1;
};

Seen startGame(const char* scratch, const std::string& configLines) {
  Seen seen;
  drovak::testing::GameRigOptions options;
  options.scratch = scratch;
  options.renderer = drovak::testing::GameRenderer::kRecording;
  options.configLines = configLines;
  const drovak::testing::GameRun run = drovak::testing::runGame(options, [&](inp8Script&) {
    if (++seen.frames > kGiveUp) drovak::testing::closeGame();
    if (seen.ran || drovak::testing::gameBusy()) return;
    seen.ran = true;
    seen.address = gmpFindAddress(GM_ADR_NETWORK, 0) != nullptr;
    seen.enabled = gmnIsEnabled();
    drovak::testing::closeGame();
  });
  EXPECT_EQ(run.rc, 0) << run.log;
  return seen;
}

TEST(GnetGame, TheStartUpStartsTheNetworkLayer) {
  const Seen on = startGame("gnet_on", "");
  ASSERT_TRUE(on.ran);
  EXPECT_TRUE(on.address);
  EXPECT_EQ(on.enabled, 1);
  EXPECT_EQ(gmnIsEnabled(), 0);  // the program's end ended it

  const Seen off = startGame("gnet_off", "Set \"NET_Init\" 0\n");
  ASSERT_TRUE(off.ran);
  EXPECT_TRUE(off.address);
  EXPECT_EQ(off.enabled, 0);
}

}  // namespace
