// The program's network table: after the program's installer every entry
// the table lists is filled (by a network module: the lobby's by the lobby,
// the cars' by the cars, the game's own answers without them), a table
// with any one entry left out is caught by name, an installed table puts in
// the entries it has and keeps the others, and a table of another version
// is refused.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "apps/drovak/drovak_app.h"
#include "cars/car_net.h"
#include "engine/scn/scn.h"
#include "game/gm.h"
#include "race/race.h"
#include "race/race_net.h"
#include "testing/framework.h"
#include "ui/lobby/ui_lobby.h"

namespace {

// Each entry of the table's one list, by name, with a way to leave it out.
struct Entry {
  const char* name;
  void (*leaveOut)(gmNETSERVICES& table);
};
const Entry kEntries[] = {
#define GM_NET_TEST_ENTRY(result, name, parameters, standIn) {#name, [](gmNETSERVICES& t) { t.name = nullptr; }},
    GM_NET_ENTRIES(GM_NET_TEST_ENTRY)
#undef GM_NET_TEST_ENTRY
};

// The names of the entries a table leaves null.
std::vector<std::string> missing(const gmNETSERVICES& table) {
  std::vector<std::string> names;
#define GM_NET_TEST_CHECK(result, name, parameters, standIn) \
  if (!table.name) names.emplace_back(#name);
  GM_NET_ENTRIES(GM_NET_TEST_CHECK)
#undef GM_NET_TEST_CHECK
  return names;
}

// A fake network: the session always runs, players host, sends succeed.
int32_t sessionRuns() { return 1; }
int32_t sends(int32_t, int32_t, const void*, int32_t, uint32_t) { return 1; }

class NetTable : public ::testing::Test {
 protected:
  void TearDown() override { gmInstallNet(nullptr); }
};

TEST_F(NetTable, TheProgramFillsEveryEntry) {
  gmInstallProgramClasses();
  EXPECT_EQ(gmNet().version, GM_NET_VERSION);
  EXPECT_EQ(missing(gmNet()), std::vector<std::string>{});
  // The cars' entries are the cars' own and the world's replication is the
  // race's own; without the installer, the game's answers: no car is sent
  // and nothing is replicated.
  EXPECT_EQ(gmNet().carNetSendState, &carNetSendState);
  EXPECT_EQ(gmNet().carNetReceiveState, &carNetReceiveState);
  EXPECT_EQ(gmNet().carNetAgePartners, &carNetAgePartners);
  EXPECT_EQ(gmNet().carNetStateRate, &carNetStateRate);
  EXPECT_EQ(gmNet().netAnimGetState, &netAnimGetState);
  EXPECT_EQ(gmNet().netAnimGetDesc, &netAnimGetDesc);
  EXPECT_EQ(gmNet().netAnimInit, &netAnimInit);
  EXPECT_EQ(gmNet().netAnimIsActive, &netAnimIsActive);
  EXPECT_EQ(gmNet().netAnimProc, &netAnimProc);
  // The lobby's entries are the lobby's own; without it nobody is listed.
  EXPECT_EQ(gmNet().gmRaceNet_CreateDataBlocks, &gmRaceNet_CreateDataBlocks);
  EXPECT_EQ(gmNet().gmRaceNet_GetPlayer, &gmRaceNet_GetPlayer);
  EXPECT_EQ(gmNet().gmRaceNet_GetNumPlayers, &gmRaceNet_GetNumPlayers);
  EXPECT_EQ(gmNet().gmRaceNet_TermLocalPlayer, &gmRaceNet_TermLocalPlayer);
  ASSERT_EQ(gmInstallNet(nullptr), 1);
  EXPECT_NE(gmNet().gmRaceNet_GetPlayer, &gmRaceNet_GetPlayer);
  EXPECT_EQ(gmNet().gmRaceNet_GetNumPlayers(), 0);
  EXPECT_NE(gmNet().carNetSendState, &carNetSendState);
  EXPECT_NE(gmNet().netAnimGetState, &netAnimGetState);
  scnINSTANCE object{};
  EXPECT_EQ(gmNet().netAnimGetState(&object), nullptr);
  EXPECT_EQ(missing(gmNet()), std::vector<std::string>{});
  // The list and the table agree: every pointer of the record is an entry.
  EXPECT_EQ(sizeof(kEntries) / sizeof(kEntries[0]),
            (sizeof(gmNETSERVICES) - offsetof(gmNETSERVICES, gmnIsSessionActive)) / sizeof(void (*)()));
}

TEST_F(NetTable, ATableWithOneEntryLeftOutIsCaughtByName) {
  gmInstallProgramClasses();
  for (const Entry& e : kEntries) {
    gmNETSERVICES table = gmNet();
    e.leaveOut(table);
    EXPECT_EQ(missing(table), std::vector<std::string>{e.name});
  }
}

// A module puts in only its own entries; an entry it leaves out keeps the
// stand-in, and null puts every stand-in back.
TEST_F(NetTable, InstallTakesTheEntriesGivenAndKeepsTheOthers) {
  gmInstallProgramClasses();
  const gmNETSERVICES before = gmNet();
  EXPECT_EQ(gmNet().gmnIsSessionActive(), 0);
  EXPECT_EQ(gmNet().gmnSend(-1, 0, nullptr, 0, 0), 0);
  gmNETSERVICES layer{};
  layer.version = GM_NET_VERSION;
  layer.gmnIsSessionActive = sessionRuns;
  layer.gmnSend = sends;
  ASSERT_EQ(gmInstallNet(&layer), 1);
  EXPECT_EQ(gmNet().gmnIsSessionActive, &sessionRuns);
  EXPECT_EQ(gmNet().gmnSend(-1, 0, nullptr, 0, 0), 1);
  EXPECT_EQ(gmNet().gmnRegisterMsg, before.gmnRegisterMsg);
  EXPECT_EQ(gmNet().carNetSendState, before.carNetSendState);
  EXPECT_EQ(missing(gmNet()), std::vector<std::string>{});
  ASSERT_EQ(gmInstallNet(nullptr), 1);
  EXPECT_EQ(gmNet().gmnIsSessionActive(), 0);
  EXPECT_EQ(gmNet().gmnSend, before.gmnSend);
}

TEST_F(NetTable, ATableOfAnotherVersionIsRefused) {
  drovak::testing::Reports reports(drovak::testing::Channels::kVekErrors);
  gmNETSERVICES other{};
  other.version = GM_NET_VERSION + 1;
  other.gmnIsSessionActive = sessionRuns;
  EXPECT_EQ(gmInstallNet(&other), 0);
  EXPECT_EQ(gmNet().gmnIsSessionActive(), 0);
  EXPECT_TRUE(reports.error("gmInstallNet: a table of version 4, not 3"));
}

}  // namespace
