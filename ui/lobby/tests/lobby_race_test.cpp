// The race started from the lobby on the interface harness: the lobby's
// track, laps and local car become the race choice and the track's map
// (its string 40050 + track) loads at "NetEntry", every screen above the
// root closed; the host marks the session started, a client does not;
// outside a network mode nothing starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/framework/vekstr.h"
#include "game/gm.h"
#include "testing/uiharness.h"
#include "tools/strtab_writer.h"
#include "ui/lobby/ui_lobby.h"

namespace {

using namespace drovak::testing;

std::string mapOf(int32_t track) { return "NETMAP_" + std::to_string(track); }

int32_t rootProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  return gmDefDialogProc(message, sender, param, userData, self);
}

class LobbyRace : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(), {})) << ui.failure();
    std::vector<StrTabEntry> e;
    for (int32_t t = 0; t < GM_TRACK_COUNT; ++t) e.push_back({uint32_t(40050 + t), 0, mapOf(t)});
    const std::vector<uint8_t> bytes = StrTabWriter::build(0x20000, "English", 0x1234567, 0x89AB, e);
    table = _vekLoadTableMemory(bytes.data(), bytes.size());
    ASSERT_TRUE(table);
    vekCurTable = table;
    ASSERT_EQ(gmRaceNet_CreateDataBlocks(), 1);
    root = gmpPushDialog(rootProc, 0, GMPD_STOPCLOSE);
    ASSERT_TRUE(root);
  }
  void TearDown() override {
    if (gmpFindAddress(GM_ADR_LOAD, 0)) gmpDestroyAddress(GM_ADR_LOAD, 0);
    if (gmpFindAddress(GM_ADR_UNLOAD, 0)) gmpDestroyAddress(GM_ADR_UNLOAD, 0);
    while (gmpDIALOG* top = gmpGetTopDialog()) {
      if (top == ui.dialog() || !gmpPopDialog(top, 1, 1, 1)) break;
    }
    gmRaceNet_FreeDataBlocks();
    gmSetGameMode(GM_MODE_DIRECT);
    vekCurTable = nullptr;
    if (table) vekFreeTable(table);
    ui.stop();
  }
  // A lobby on track 3 with 5 laps whose local player drives car type 2.
  void lobby(int32_t mode) {
    gmSetGameMode(mode);
    gmPLAYER profile{};
    ASSERT_EQ(gmRaceNet_InitLocalPlayer(&profile), 1);
    ASSERT_EQ(gmRaceNet_SetLocalCar(2), 1);
    ASSERT_EQ(gmRaceNet_SetMapCode(3), 1);
    ASSERT_EQ(gmRaceNet_SetNLaps(5), 1);
  }

  UiHarness ui;
  vekSTRTABLE* table = nullptr;
  gmpDIALOG* root = nullptr;
};

TEST_F(LobbyRace, TheHostsRaceLoadsTheLobbysTrackAtNetEntry) {
  lobby(GM_MODE_NET_SERVER);
  ASSERT_TRUE(gmpPushDialog(rootProc, 0, 0));  // a screen over the root
  ASSERT_EQ(gmRaceNet_StartRace(), 1);
  EXPECT_EQ(gmpGetTopDialog(), root) << "every screen above the root closed";
  ASSERT_TRUE(gmpFindAddress(GM_ADR_LOAD, 0));
  EXPECT_EQ(gmfGetLoader()->mapFile, mapOf(3));
  EXPECT_STREQ(gmfGetLoader()->entryPoint, "NetEntry");
  EXPECT_EQ(gmGetCurTrack(), 3);
  EXPECT_EQ(gmGetNLaps(), 5);
  EXPECT_EQ(gmGetCurCar(), 2);
  EXPECT_EQ(gmRaceNet_GetRaceStarted(), 1);
  EXPECT_EQ(gmGetGameMode(), GM_MODE_NET_SERVER);
}

TEST_F(LobbyRace, AClientsRaceLeavesTheSessionToTheHost) {
  lobby(GM_MODE_NET_CLIENT);
  ASSERT_EQ(gmRaceNet_StartRace(), 1);
  EXPECT_EQ(gmfGetLoader()->mapFile, mapOf(3));
  EXPECT_STREQ(gmfGetLoader()->entryPoint, "NetEntry");
  EXPECT_EQ(gmRaceNet_GetRaceStarted(), 0);
}

TEST_F(LobbyRace, NothingStartsOutsideANetworkMode) {
  lobby(GM_MODE_SINGLE);
  EXPECT_EQ(gmRaceNet_StartRace(), 0);
  EXPECT_FALSE(gmpFindAddress(GM_ADR_LOAD, 0));
}

}  // namespace
