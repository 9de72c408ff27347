// The program's tables of calls up: after the program's installer every
// entry of the interface's, the world's, the cars' and the race's tables and
// of the network table's groups above the game (the lobby's, the cars', the
// replication's) is a module's own, none left at the game's default or null;
// the network table's own group stays the game's; a table with any one entry
// left at its default, or null, is caught by name; and the game's defaults
// leave null only the screens the header names.
#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "apps/drovak/drovak_app.h"
#include "game/gm.h"

namespace {

// Each entry of a table's one list, by name, with a way to leave it out: set
// back to its default, or to null.
template <class Table>
struct Entry {
  const char* name;
  void (*toDefault)(Table& table, const Table& defaults);
  void (*toNull)(Table& table);
};
#define APP_TABLE_ENTRY(result, name, parameters, standIn) \
  {#name, [](auto& t, const auto& defaults) { t.name = defaults.name; }, [](auto& t) { t.name = nullptr; }},
const Entry<gmUISERVICES> kUIEntries[] = {GM_UI_ENTRIES(APP_TABLE_ENTRY)};
const Entry<gmWORLDSERVICES> kWorldEntries[] = {GM_WORLD_ENTRIES(APP_TABLE_ENTRY)};
const Entry<gmCARSERVICES> kCarEntries[] = {GM_CARS_ENTRIES(APP_TABLE_ENTRY)};
const Entry<gmRACESERVICES> kRaceEntries[] = {GM_RACE_ENTRIES(APP_TABLE_ENTRY)};
// The network table's groups that the modules above the game fill.
// clang-format off
const Entry<gmNETSERVICES> kNetEntries[] = {
    GM_NET_LOBBY_ENTRIES(APP_TABLE_ENTRY)
    GM_NET_CAR_ENTRIES(APP_TABLE_ENTRY)
    GM_NET_WORLD_ENTRIES(APP_TABLE_ENTRY)};
// clang-format on
#undef APP_TABLE_ENTRY

// The names of the entries a table leaves null or at the game's default.
#define APP_TABLE_CHECK(result, name, parameters, standIn) \
  if (!table.name || table.name == defaults.name) names.emplace_back(#name);
std::vector<std::string> unfilled(const gmUISERVICES& table, const gmUISERVICES& defaults) {
  std::vector<std::string> names;
  GM_UI_ENTRIES(APP_TABLE_CHECK)
  return names;
}
std::vector<std::string> unfilled(const gmWORLDSERVICES& table, const gmWORLDSERVICES& defaults) {
  std::vector<std::string> names;
  GM_WORLD_ENTRIES(APP_TABLE_CHECK)
  return names;
}
std::vector<std::string> unfilled(const gmCARSERVICES& table, const gmCARSERVICES& defaults) {
  std::vector<std::string> names;
  GM_CARS_ENTRIES(APP_TABLE_CHECK)
  return names;
}
std::vector<std::string> unfilled(const gmRACESERVICES& table, const gmRACESERVICES& defaults) {
  std::vector<std::string> names;
  GM_RACE_ENTRIES(APP_TABLE_CHECK)
  return names;
}
// The network table's own group is the game's network layer, which the
// program keeps: there only a null entry is unfilled.
#define APP_TABLE_CHECK_SET(result, name, parameters, standIn) \
  if (!table.name) names.emplace_back(#name);
std::vector<std::string> unfilled(const gmNETSERVICES& table, const gmNETSERVICES& defaults) {
  std::vector<std::string> names;
  GM_NET_GAME_ENTRIES(APP_TABLE_CHECK_SET)
  GM_NET_LOBBY_ENTRIES(APP_TABLE_CHECK)
  GM_NET_CAR_ENTRIES(APP_TABLE_CHECK)
  GM_NET_WORLD_ENTRIES(APP_TABLE_CHECK)
  return names;
}
#undef APP_TABLE_CHECK_SET
#undef APP_TABLE_CHECK

// The number of entry pointers a table record holds after its version.
template <class Table>
size_t pointersAfterVersion() {
  return (sizeof(Table) - sizeof(void (*)())) / sizeof(void (*)());
}

// The game's defaults, as every table is before any module puts in its own.
struct Defaults {
  gmUISERVICES ui;
  gmWORLDSERVICES world;
  gmCARSERVICES cars;
  gmRACESERVICES race;
  gmNETSERVICES net;
};
Defaults defaults() {
  gmInstallUI(nullptr);
  gmInstallWorld(nullptr);
  gmInstallCars(nullptr);
  gmInstallRace(nullptr);
  gmInstallNet(nullptr);
  return {gmUI(), gmWorld(), gmCars(), gmRace(), gmNet()};
}

class Tables : public ::testing::Test {
 protected:
  Defaults defaults_ = defaults();
  void TearDown() override { defaults(); }
};

TEST_F(Tables, TheProgramFillsEveryEntryOfEachTable) {
  gmInstallProgramClasses();
  EXPECT_EQ(gmUI().version, GM_UI_VERSION);
  EXPECT_EQ(gmWorld().version, GM_WORLD_VERSION);
  EXPECT_EQ(gmCars().version, GM_CARS_VERSION);
  EXPECT_EQ(gmRace().version, GM_RACE_VERSION);
  EXPECT_EQ(gmNet().version, GM_NET_VERSION);
  EXPECT_EQ(unfilled(gmUI(), defaults_.ui), std::vector<std::string>{});
  EXPECT_EQ(unfilled(gmWorld(), defaults_.world), std::vector<std::string>{});
  EXPECT_EQ(unfilled(gmCars(), defaults_.cars), std::vector<std::string>{});
  EXPECT_EQ(unfilled(gmRace(), defaults_.race), std::vector<std::string>{});
  EXPECT_EQ(unfilled(gmNet(), defaults_.net), std::vector<std::string>{});
  // The network layer itself is the game's, by the names of its entries.
  EXPECT_EQ(gmNet().gmnSend, &gmnSend);
  EXPECT_EQ(gmNet().gmServerSend, &gmServerSend);
}

// The lists and the records agree: every pointer after the version is an
// entry (the version's slot is padded to a pointer's size).
TEST_F(Tables, EachListNamesEveryEntryOfItsRecord) {
  EXPECT_EQ(std::size(kUIEntries), pointersAfterVersion<gmUISERVICES>());
  EXPECT_EQ(std::size(kWorldEntries), pointersAfterVersion<gmWORLDSERVICES>());
  EXPECT_EQ(std::size(kCarEntries), pointersAfterVersion<gmCARSERVICES>());
  EXPECT_EQ(std::size(kRaceEntries), pointersAfterVersion<gmRACESERVICES>());
  // The network table's game group is all its other entries.
  size_t gameEntries = 0;
#define APP_TABLE_COUNT(result, name, parameters, standIn) ++gameEntries;
  GM_NET_GAME_ENTRIES(APP_TABLE_COUNT)
#undef APP_TABLE_COUNT
  EXPECT_EQ(gameEntries + std::size(kNetEntries), pointersAfterVersion<gmNETSERVICES>());
  EXPECT_EQ(offsetof(gmUISERVICES, loadInterface), sizeof(void (*)()));
  EXPECT_EQ(offsetof(gmWORLDSERVICES, animSetupTraces), sizeof(void (*)()));
  EXPECT_EQ(offsetof(gmCARSERVICES, resetInitZones), sizeof(void (*)()));
  EXPECT_EQ(offsetof(gmRACESERVICES, setStatPacket), sizeof(void (*)()));
  EXPECT_EQ(offsetof(gmNETSERVICES, gmnIsSessionActive), sizeof(void (*)()));
}

// The walk fails a program that leaves any one entry out, naming it.
template <class Table, size_t N>
void expectEachLeftOutCaught(const Entry<Table> (&entries)[N], const Table& installed, const Table& defaults) {
  ASSERT_EQ(unfilled(installed, defaults), std::vector<std::string>{});
  for (const Entry<Table>& e : entries) {
    SCOPED_TRACE(e.name);
    Table table = installed;
    e.toDefault(table, defaults);
    EXPECT_EQ(unfilled(table, defaults), std::vector<std::string>{e.name});
    table = installed;
    e.toNull(table);
    EXPECT_EQ(unfilled(table, defaults), std::vector<std::string>{e.name});
  }
}

TEST_F(Tables, ATableWithOneEntryLeftOutIsCaughtByName) {
  gmInstallProgramClasses();
  expectEachLeftOutCaught(kUIEntries, gmUI(), defaults_.ui);
  expectEachLeftOutCaught(kWorldEntries, gmWorld(), defaults_.world);
  expectEachLeftOutCaught(kCarEntries, gmCars(), defaults_.cars);
  expectEachLeftOutCaught(kRaceEntries, gmRace(), defaults_.race);
  expectEachLeftOutCaught(kNetEntries, gmNet(), defaults_.net);
  // The network layer's own entries are caught when null.
  gmNETSERVICES net = gmNet();
  net.gmnSend = nullptr;
  EXPECT_EQ(unfilled(net, defaults_.net), std::vector<std::string>{"gmnSend"});
}

// Without the layers above, every entry answers as the game does alone but
// four screens, for which null is "no screen"; the world's, the cars', the
// race's and the network table's entries are all set.
TEST_F(Tables, TheGameAloneLeavesOnlyFourScreensNull) {
  // Against a table of nulls the walk names the null entries.
  gmUISERVICES noUI{};
  noUI.version = GM_UI_VERSION;
  EXPECT_EQ(unfilled(defaults_.ui, noUI),
            (std::vector<std::string>{"scrSingleRace", "scrTimeTrial", "scrChampionship", "scrFinish"}));
  gmWORLDSERVICES noWorld{};
  noWorld.version = GM_WORLD_VERSION;
  EXPECT_EQ(unfilled(defaults_.world, noWorld), std::vector<std::string>{});
  gmCARSERVICES noCars{};
  noCars.version = GM_CARS_VERSION;
  EXPECT_EQ(unfilled(defaults_.cars, noCars), std::vector<std::string>{});
  gmRACESERVICES noRace{};
  noRace.version = GM_RACE_VERSION;
  EXPECT_EQ(unfilled(defaults_.race, noRace), std::vector<std::string>{});
  gmNETSERVICES noNet{};
  noNet.version = GM_NET_VERSION;
  EXPECT_EQ(unfilled(defaults_.net, noNet), std::vector<std::string>{});
}

}  // namespace
