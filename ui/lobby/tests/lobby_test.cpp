// The lobby on one machine over the scripted peer of the network library,
// the other machines played by the test: the local player set up and
// published; the settings; players joining, changing and leaving (the full
// list, the client's limit from the session); each termination notice; the
// session's values carried to a client (bandwidth, player count, a car
// forbidden under a ready client); leaving the session; timed sends; the
// edge cases of names, laps, tracks and timed ids.
#include "ui/lobby/tests/lobby_fixture.h"

#include "platform/win/winclock.h"

namespace {

using namespace lobby_test;

// ---- the local player and the settings -------------------------------------------

TEST_F(Lobby, TheLocalPlayerComesFromTheSettingsAndTheProfileAndIsPublished) {
  vekCfgSetInt(VEKCFG_APP, "Multiplayer", "car", 2);
  vekCfgSetInt(VEKCFG_APP, "Multiplayer", "boost", 1);
  vekCfgSetInt(VEKCFG_APP, "Multiplayer", "tires", 3);
  gmSetGameMode(GM_MODE_NET_SERVER);
  ASSERT_EQ(gmRaceNet_InitLocalPlayer(&profile_), 1);
  EXPECT_EQ(gmRaceNet_GetNumPlayers(), 1);
  gmRaceNet_PLAYER p{};
  ASSERT_EQ(gmRaceNet_GetPlayer(0, &p), 1);
  EXPECT_EQ(p.state, GM_RACENET_LOCAL);
  EXPECT_EQ(p.car, 2);
  EXPECT_EQ(p.boost, 1);
  EXPECT_EQ(p.tires, 3);
  EXPECT_EQ(p.colour, 5);
  EXPECT_STREQ(p.name, "Tester");
  EXPECT_EQ(p.addrNum, -1);
  EXPECT_EQ(gmRaceNet_IsPlayerReady(0), 1);  // the host is ready from the start
  const gmRaceNet_PLAYERBLOCK b = published(fake().lastSetData);
  EXPECT_EQ(b.car, 2);
  EXPECT_EQ(b.flags, GM_RACENET_READY);
  EXPECT_STREQ(b.name, "Tester");
  // A client is not ready until it says so.
  gmSetGameMode(GM_MODE_NET_CLIENT);
  ASSERT_EQ(gmRaceNet_InitLocalPlayer(&profile_), 1);
  EXPECT_EQ(gmRaceNet_IsPlayerReady(0), 0);
  EXPECT_EQ(gmRaceNet_InitLocalPlayer(nullptr), 0);
}

TEST_F(Lobby, TermWritesTheChoicesBackAndEmptiesTheList) {
  gmSetGameMode(GM_MODE_NET_CLIENT);
  ASSERT_EQ(gmRaceNet_InitLocalPlayer(&profile_), 1);
  ASSERT_EQ(gmRaceNet_SetLocalCar(1), 1);
  ASSERT_EQ(gmRaceNet_SetLocalUpgrades(2, 1, 0, 3), 1);
  gmRaceNet_GetPlayerPtr(0)->colour = 7;
  ASSERT_EQ(gmRaceNet_TermLocalPlayer(&profile_), 1);
  EXPECT_EQ(gmRaceNet_GetNumPlayers(), 0);
  int32_t v = -1;
  vekCfgGetInt(VEKCFG_APP, "Multiplayer", "car", &v);
  EXPECT_EQ(v, 1);
  vekCfgGetInt(VEKCFG_APP, "Multiplayer", "boost", &v);
  EXPECT_EQ(v, 2);
  vekCfgGetInt(VEKCFG_APP, "Multiplayer", "skin", &v);
  EXPECT_EQ(v, 3);
  EXPECT_EQ(profile_.netColor, 7);
}

TEST_F(Lobby, SettingsAreReadClampedAndWrittenWithoutLagAndBandwidth) {
  vekCfgSetInt(VEKCFG_APP, "Network", "maxPlayersNum", 9);
  vekCfgSetInt(VEKCFG_APP, "Multiplayer", "bpsLevel", 2);
  vekCfgSetInt(VEKCFG_APP, "Multiplayer", "maxLag", 300);
  gmSetGameMode(GM_MODE_NET_SERVER);
  gmRaceNet_SetWaitSync(1);
  gmRaceNet_ReadSettings();
  EXPECT_EQ(gmRaceNet_GetMaxPlayers(), 6);
  EXPECT_EQ(gmRaceNet_GetBpsLevel(), 2);
  EXPECT_EQ(gmRaceNet_GetMaxLag(), 300);
  EXPECT_EQ(gmRaceNet_GetNLaps(), 5);
  EXPECT_EQ(gmRaceNet_GetWaitSync(), 0);
  vekCfgSetInt(VEKCFG_APP, "Network", "maxPlayersNum", 1);
  gmRaceNet_ReadSettings();
  EXPECT_EQ(gmRaceNet_GetMaxPlayers(), 2);
  ASSERT_EQ(gmRaceNet_SetMapCode(7), 1);
  ASSERT_EQ(gmRaceNet_SetCarRule(1, 0, 2), 1);
  gmRaceNet_WriteSettings();
  int32_t v = -1;
  vekCfgGetInt(VEKCFG_APP, "Multiplayer", "mapCode", &v);
  EXPECT_EQ(v, 7);
  vekCfgGetInt(VEKCFG_APP, "Multiplayer", "enableCar2", &v);
  EXPECT_EQ(v, 0);
  vekCfgGetInt(VEKCFG_APP, "Multiplayer", "maxUpgrCar2", &v);
  EXPECT_EQ(v, 2);
  vekCfgGetInt(VEKCFG_APP, "Network", "maxPlayersNum", &v);
  EXPECT_EQ(v, 2);
}

TEST_F(Lobby, ANameIsCutToTenInTheLobbyAndFifteenInTheProfile) {
  gmSetGameMode(GM_MODE_NET_CLIENT);
  ASSERT_EQ(gmRaceNet_InitLocalPlayer(&profile_), 1);
  ASSERT_EQ(gmRaceNet_SetLocalName("Abcdefghijklmnopqrst"), 1);
  EXPECT_STREQ(gmRaceNet_GetPlayerName(0), "Abcdefghij");
  EXPECT_STREQ(profile_.netName, "Abcdefghijklmno");
  EXPECT_STREQ(published(fake().lastSetData).name, "Abcdefghij");
  ASSERT_EQ(gmRaceNet_SetLocalColour(9), 1);
  EXPECT_EQ(profile_.netColor, 9);
  EXPECT_EQ(published(fake().lastSetData).colour, 9);
  EXPECT_EQ(gmRaceNet_SetLocalColour(10), 0);
  EXPECT_EQ(gmRaceNet_SetLocalCar(3), 0);
  EXPECT_EQ(gmRaceNet_SetLocalUpgrade(GM_RACENET_TIRES, 4), 0);
  EXPECT_EQ(gmRaceNet_GetPlayerColour(0), 9);
  // Leaving the lobby keeps the profile's longer name; a new one goes in.
  ASSERT_EQ(gmRaceNet_TermLocalPlayer(&profile_), 1);
  EXPECT_STREQ(profile_.netName, "Abcdefghijklmno");
  ASSERT_EQ(gmRaceNet_InitLocalPlayer(&profile_), 1);
  EXPECT_STREQ(gmRaceNet_GetPlayerName(0), "Abcdefghij");
  std::strcpy(gmRaceNet_GetPlayerPtr(0)->name, "Zed");
  ASSERT_EQ(gmRaceNet_TermLocalPlayer(&profile_), 1);
  EXPECT_STREQ(profile_.netName, "Zed");
}

TEST_F(Lobby, LapsAboveSevenAndTrackTenAreRefused) {
  hostLobby({});
  const int32_t sets = fake().setDescCount;
  EXPECT_EQ(gmRaceNet_SetNLaps(8), 0);
  EXPECT_EQ(gmRaceNet_SetMapCode(10), 0);
  EXPECT_EQ(gmRaceNet_SetMapCode(-1), 0);
  EXPECT_EQ(fake().setDescCount, sets);  // nothing republished
  ASSERT_EQ(gmRaceNet_SetNLaps(7), 1);
  ASSERT_EQ(gmRaceNet_SetMapCode(9), 1);
  EXPECT_EQ(fake().setDescCount, sets + 2);
  const gmRaceNet_SESSIONBLOCK s = publishedSession(fake().descData);
  EXPECT_EQ(s.nLaps, 7);
  EXPECT_EQ(s.mapCode, 9);
}

// ---- players through the callback -----------------------------------------------------

TEST_F(Lobby, PlayersJoinChangeAndLeaveInListOrder) {
  hostLobby({remoteRecord("Anna", 1), remoteRecord("Bert", 2), remoteRecord("Cleo", 0)});
  ASSERT_EQ(gmRaceNet_GetNumPlayers(), 4);
  EXPECT_EQ(gmRaceNet_GetPlayerHandle(0), local);
  EXPECT_STREQ(gmRaceNet_GetPlayerName(1), "Anna");
  EXPECT_EQ(gmRaceNet_GetPlayerCar(2), 2);
  EXPECT_EQ(heardCount(GMR_NET_PLAYER_JOINED), 3u);  // the local player is not announced
  EXPECT_EQ(gmRaceNet_FindPlayerInListById(others[2]), 3);
  changeRemote(12, remoteRecord("Bert", 1, GM_RACENET_READY));
  EXPECT_EQ(gmRaceNet_GetPlayerCar(2), 1);
  EXPECT_EQ(gmRaceNet_IsPlayerReady(2), 1);
  ASSERT_EQ(heardCount(GMR_NET_PLAYER_CHANGED), 1u);
  EXPECT_STREQ(broadcasts().back().record.name, "Bert");
  gmRaceNet_SetPlayerAddrNum(3, 5);
  fake().deliverDestroy(12, P8_DESTROY_NORMAL);
  pump();
  ASSERT_EQ(gmRaceNet_GetNumPlayers(), 3);
  EXPECT_STREQ(gmRaceNet_GetPlayerName(2), "Cleo");  // moved up one place
  EXPECT_EQ(gmRaceNet_GetPlayerAddrNum(2), 5);
  EXPECT_EQ(gmRaceNet_GetPlayerPtr(3), nullptr);
  ASSERT_EQ(heardCount(GMR_NET_PLAYER_LEFT), 1u);
  EXPECT_STREQ(broadcasts().back().record.name, "Bert");
  EXPECT_EQ(broadcasts().back().record.player, others[1]);
}

// A peer that joins without lobby data (or with an empty name) is named by
// its place in the list, 1 the host, in its row and in the notice of its
// joining; a name it publishes later takes the place. A player whose
// connection was lost leaves with the mark that says so; one who left on
// purpose without it.
TEST_F(Lobby, ANamelessPlayerIsNamedByItsPlaceAndALostOneIsMarked) {
  hostLobby({remoteRecord("Anna", 1)});
  fake().players[12] = FakePlayerInfo{0, play8Wide(""), true, {}};  // no data at all
  netPLAYER* bare = create(12);
  ASSERT_NE(bare, nullptr);
  EXPECT_STREQ(gmRaceNet_GetPlayerName(2), "#3");
  ASSERT_EQ(heardCount(GMR_NET_PLAYER_JOINED), 2u);
  EXPECT_STREQ(broadcasts().back().record.name, "#3");
  addRemote(13, remoteRecord("", 2));  // a block with an empty name
  EXPECT_STREQ(gmRaceNet_GetPlayerName(3), "#4");
  changeRemote(12, remoteRecord("Bert", 2));
  EXPECT_STREQ(gmRaceNet_GetPlayerName(2), "Bert");
  fake().deliverDestroy(12, P8_DESTROY_CONNECTIONLOST);
  fake().deliverDestroy(11, P8_DESTROY_NORMAL);
  pump();
  std::vector<Heard> left;
  for (const Heard& h : broadcasts())
    if (h.message == GMR_NET_PLAYER_LEFT.number) left.push_back(h);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_STREQ(left[0].record.name, "Bert");
  EXPECT_NE(left[0].record.flags & GM_RACENET_LOST, 0);
  EXPECT_STREQ(left[1].record.name, "Anna");
  EXPECT_EQ(left[1].record.flags & GM_RACENET_LOST, 0);
}

TEST_F(Lobby, ARefusedBlockLeavesTheRecordAndIsLogged) {
  hostLobby({remoteRecord("Anna", 1)});
  std::vector<uint8_t> bad = playerBytes(remoteRecord("Anna", 2));
  // The car item's value (the first item: header 12, tag and length 8) made 7.
  lePutI32(bad.data() + 20, 7);
  changeRemoteBytes(11, bad);
  EXPECT_EQ(gmRaceNet_GetPlayerCar(1), 1);
  EXPECT_TRUE(logged("_CAR holds 7"));
  std::vector<uint8_t> colour = playerBytes(remoteRecord("Anna", 2));
  lePutI32(colour.data() + 32, 12);  // the second item, COLR
  changeRemoteBytes(11, colour);
  EXPECT_EQ(gmRaceNet_GetPlayerCar(1), 1);
  EXPECT_EQ(gmRaceNet_GetPlayerColour(1), 3);
  EXPECT_TRUE(logged("COLR holds 12"));
}

TEST_F(Lobby, AFullListTakesNoMoreButStillAnnounces) {
  vekCfgSetInt(VEKCFG_APP, "Network", "maxPlayersNum", 3);
  hostLobby({remoteRecord("Anna", 1), remoteRecord("Bert", 2), remoteRecord("Cleo", 0)});
  EXPECT_EQ(gmRaceNet_GetNumPlayers(), 3);
  EXPECT_EQ(gmRaceNet_FindPlayerInListById(others[2]), -1);
  EXPECT_EQ(heardCount(GMR_NET_PLAYER_JOINED), 3u);
  EXPECT_STREQ(broadcasts().back().record.name, "Cleo");
  // An unlisted player's change and departure are ignored.
  changeRemote(13, remoteRecord("Cleo", 1));
  EXPECT_EQ(heardCount(GMR_NET_PLAYER_CHANGED), 0u);
  fake().deliverDestroy(13, P8_DESTROY_NORMAL);
  pump();
  EXPECT_EQ(heardCount(GMR_NET_PLAYER_LEFT), 0u);
  EXPECT_EQ(gmRaceNet_GetNumPlayers(), 3);
}

struct Termination {
  p8Result result;
  bool killTag;    // the host's removal sends its tag with the end
  int32_t reason;  // as the library names it
};

TEST_F(Lobby, EachTerminationShrinksTheListAndAllButTheLocalEndAreAnnounced) {
  const Termination cases[] = {
      {P8_ERR_HOSTTERMINATEDSESSION, false, NET_TERM_HOST},
      {P8_ERR_HOSTTERMINATEDSESSION, true, NET_TERM_KILLED},
      {P8_ERR_CONNECTIONLOST, false, NET_TERM_CONNLOST},
      {P8_ERR_GENERIC, false, NET_TERM_OTHER},
  };
  for (const Termination& c : cases) {
    broadcasts().clear();
    hostLobby({remoteRecord("Anna", 1)});
    ASSERT_EQ(gmRaceNet_GetNumPlayers(), 2);
    uint8_t kill[4];
    lePut32(kill, NET_KILL_TAG);
    fake().deliverTerminate(c.result, c.killTag ? kill : nullptr, c.killTag ? 4 : 0);
    pump();
    EXPECT_EQ(gmRaceNet_GetNumPlayers(), 1) << c.reason;
    EXPECT_EQ(gmRaceNet_GetPlayerHandle(0), local) << c.reason;
    ASSERT_EQ(heardCount(GMR_NET_SESSION), 1u) << c.reason;
    for (const Heard& h : broadcasts())
      if (h.message == GMR_NET_SESSION) EXPECT_EQ(h.reason, c.reason);
    gmnSessionEnd();
    pump();
    others.clear();
  }
}

TEST_F(Lobby, ASessionEndedHereBroadcastsNothingButShrinksTheList) {
  hostLobby({remoteRecord("Anna", 1), remoteRecord("Bert", 1)});
  ASSERT_EQ(gmRaceNet_GetNumPlayers(), 3);
  // The library's own end names reason 1.
  gmRaceNet_SystemCallback(NET_EVENT_TERMINATED, netSessionGetActive(), 0, NET_TERM_LOCAL);
  EXPECT_EQ(gmRaceNet_GetNumPlayers(), 1);
  EXPECT_EQ(heardCount(GMR_NET_SESSION), 0u);
  gmRaceNet_SystemCallback(NET_EVENT_TERMINATED, netSessionGetActive(), 0, NET_TERM_KILLED);
  ASSERT_EQ(heardCount(GMR_NET_SESSION), 1u);
  EXPECT_EQ(broadcasts().back().reason, NET_TERM_KILLED);
}

// Leaving the session, from wherever it is left, is one call: the local
// player's colour back into the current profile, the list emptied, the
// session ended; only the host stores the session's settings (a client's
// are the host's). The stored track starts at 0.
class LobbyLeave : public Lobby {
 protected:
  struct Left {
    bool ended;
    int32_t players, colour, storedTrack;
  };
  Left leaveWithColour(int32_t colour) {
    gmRaceNet_GetPlayerPtr(0)->colour = colour;
    EXPECT_NE(netSessionGetActive(), nullptr);
    gmRaceNet_LeaveSession();
    pump();
    Left left{netSessionGetActive() == nullptr, gmRaceNet_GetNumPlayers(), profile_.netColor, -1};
    vekCfgGetInt(VEKCFG_APP, "Multiplayer", "mapCode", &left.storedTrack);
    return left;
  }
};

TEST_F(LobbyLeave, BothWriteBackAndEndTheSessionOnlyTheHostStoringItsSettings) {
  ASSERT_EQ(gmRaceNet_Install(), 1);
  const struct {
    bool host;
    int32_t colour, storedTrack;
  } cases[] = {{true, 3, 7}, {false, 6, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host ? "host" : "client");
    vekCfgSetInt(VEKCFG_APP, "Multiplayer", "mapCode", 0);
    if (c.host) {
      hostLobby({remoteRecord("Anna", 1)});
      ASSERT_EQ(gmRaceNet_SetMapCode(7), 1);
    } else {
      joinLobby(6, sessionValues());
      ASSERT_EQ(gmRaceNet_GetMapCode(), 4);  // the host's
    }
    const Left left = leaveWithColour(c.colour);
    EXPECT_TRUE(left.ended);
    EXPECT_EQ(left.players, 0);
    EXPECT_EQ(left.colour, c.colour);
    EXPECT_EQ(left.storedTrack, c.storedTrack);
  }
}

// ---- the session carried to a client ---------------------------------------------------

TEST_F(Lobby, AClientTakesTheHostsBandwidthAndPlayerCount) {
  gmRaceNet_SESSIONBLOCK v = sessionValues();
  v.bpsLevel = 1;
  joinLobby(3, v);
  EXPECT_EQ(heardCount(GMR_NET_SESSION_FOUND), 1u);
  EXPECT_EQ(heardCount(GMR_NET_CONNECTED), 1u);
  EXPECT_GE(heardCount(GMR_NET_SESSION_DATA), 1u);
  EXPECT_EQ(gmRaceNet_GetBpsLevel(), 1);
  EXPECT_EQ(gmRaceNet_GetMapCode(), 4);
  EXPECT_EQ(gmRaceNet_GetNLaps(), 3);
  EXPECT_EQ(gmRaceNet_GetMaxLag(), 150);
  EXPECT_EQ(gmRaceNet_GetMaxPlayers(), 3);
  // The host, the other client and this one: the session's three.
  EXPECT_EQ(gmRaceNet_GetNumPlayers(), 3);
  EXPECT_EQ(gmRaceNet_GetPlayerHandle(0), local);
  netPLAYER* fourth = addRemote(4, remoteRecord("Late", 0));
  ASSERT_NE(fourth, nullptr);
  EXPECT_EQ(gmRaceNet_GetNumPlayers(), 3);
  EXPECT_EQ(gmRaceNet_FindPlayerInListById(fourth), -1);
  EXPECT_EQ(heardCount(GMR_NET_PLAYER_JOINED), 3u);
}

TEST_F(Lobby, ACarForbiddenByTheHostUnreadiesAClient) {
  joinLobby(6, sessionValues());
  ASSERT_EQ(gmRaceNet_SetLocalCar(2), 1);
  ASSERT_EQ(gmRaceNet_CheckCars(0), 1);
  gmRaceNet_SetLocalReady(1);
  EXPECT_EQ(published(fake().lastSetData).flags, GM_RACENET_READY);
  const size_t before = heardCount(GMR_NET_SESSION_DATA);
  gmRaceNet_SESSIONBLOCK v = sessionValues();
  v.carEnabled[2] = 0;
  fake().descData = sessionBytes(v);
  fake().deliver(P8_MSG_APPLICATION_DESC, nullptr);
  pump();
  ASSERT_EQ(heardCount(GMR_NET_SESSION_DATA), before + 1);
  EXPECT_EQ(gmRaceNet_IsCarEnabled(2), 0);
  // What the screen does on 1001: the local choice is no longer allowed.
  EXPECT_EQ(gmRaceNet_CheckCars(0), 0);
  gmRaceNet_SetLocalReady(0);
  EXPECT_EQ(published(fake().lastSetData).flags, 0);
  // An upgrade above the rule's maximum fails the check too; the skin is free.
  v.carEnabled[2] = 1;
  v.carMaxUpgrade[2] = 1;
  fake().descData = sessionBytes(v);
  fake().deliver(P8_MSG_APPLICATION_DESC, nullptr);
  pump();
  ASSERT_EQ(gmRaceNet_SetLocalUpgrades(1, 1, 1, 3), 1);
  EXPECT_EQ(gmRaceNet_CheckCars(0), 1);
  ASSERT_EQ(gmRaceNet_SetLocalUpgrade(GM_RACENET_RESONATOR, 2), 1);
  EXPECT_EQ(gmRaceNet_CheckCars(0), 0);
}

TEST_F(Lobby, ARefusedSessionBlockChangesNothing) {
  joinLobby(6, sessionValues());
  gmRaceNet_SESSIONBLOCK v = sessionValues();
  v.mapCode = 10;
  fake().descData = sessionBytes(v);
  fake().deliver(P8_MSG_APPLICATION_DESC, nullptr);
  pump();
  EXPECT_EQ(gmRaceNet_GetMapCode(), 4);
  EXPECT_TRUE(logged("TRID holds 10"));
}

TEST_F(Lobby, CheckCarsWantsTwoToSixPlayersAllReadyAndAllowed) {
  hostLobby({});
  EXPECT_EQ(gmRaceNet_CheckCars(0), 0);  // alone
  EXPECT_EQ(gmRaceNet_CheckCars(1), 0);
  addRemote(11, remoteRecord("Anna", 1));
  EXPECT_EQ(gmRaceNet_CheckCars(0), 1);
  EXPECT_EQ(gmRaceNet_CheckCars(1), 0);  // Anna is not ready
  changeRemote(11, remoteRecord("Anna", 1, GM_RACENET_READY));
  EXPECT_EQ(gmRaceNet_CheckCars(1), 1);
  ASSERT_EQ(gmRaceNet_SetCarRule(1, 0, 3), 1);
  EXPECT_EQ(gmRaceNet_CheckCars(1), 0);
  EXPECT_EQ(gmRaceNet_CheckCars(0), 1);  // the host's own car is type 0
}

// ---- flags -------------------------------------------------------------------------

TEST_F(Lobby, ResetFlagsClearsTheClientsReadyAndTheHostsStart) {
  hostLobby({});
  gmRaceNet_SetRaceStarted(1);
  EXPECT_EQ(publishedSession(fake().descData).raceStarted, 1);
  gmRaceNet_SetWaitSync(1);
  gmRaceNet_SetLocalSynced(1);
  gmRaceNet_ResetFlags();
  EXPECT_EQ(gmRaceNet_GetRaceStarted(), 0);
  EXPECT_EQ(publishedSession(fake().descData).raceStarted, 0);
  EXPECT_EQ(gmRaceNet_GetWaitSync(), 0);
  EXPECT_EQ(gmRaceNet_IsPlayerSynced(0), 0);
  EXPECT_EQ(gmRaceNet_IsPlayerReady(0), 1);  // the host stays ready
  gmSetGameMode(GM_MODE_NET_CLIENT);
  gmRaceNet_SetLocalReady(1);
  gmRaceNet_SetLocalSynced(1);
  gmRaceNet_ResetFlags();
  EXPECT_EQ(gmRaceNet_IsPlayerReady(0), 0);
  EXPECT_EQ(published(fake().lastSetData).flags, 0);
}

// ---- timed messages ------------------------------------------------------------------

TEST_F(Lobby, TimedMessagesGoToEveryPlayerAndIdNineteenIsRefused) {
  hostLobby({remoteRecord("Anna", 1), remoteRecord("Bert", 2)});
  ASSERT_EQ(gmnRegisterMsg(static_cast<int32_t>(GM_NET_ID_START), GMR_NET_SYNCSTART, screen_), 1);
  ASSERT_EQ(gmnRegisterMsg(19, GMR_NET_SYNCSTART, screen_), 1);
  fake().clearSends();
  EXPECT_EQ(gmRaceNet_SendTimedToAll(19, 1000), 0);
  EXPECT_TRUE(sent().empty());
  ASSERT_EQ(gmRaceNet_SendTimedToAllEx(GM_NET_ID_START, 1000, 3), 1);
  const std::vector<Sent> timed = sentOf(static_cast<int32_t>(GM_NET_ID_START));
  ASSERT_EQ(timed.size(), 3u);
  const p8Id to[] = {kLocalId, 11, 12};
  for (size_t i = 0; i < timed.size(); ++i) {
    EXPECT_EQ(timed[i].to, to[i]);
    EXPECT_EQ(timed[i].flags & (NET_SEND_GUARANTEED | NET_SEND_NONSEQUENTIAL),
              NET_SEND_GUARANTEED | NET_SEND_NONSEQUENTIAL);
    ASSERT_EQ(timed[i].body.size(), 8u);
    // Every latency is 0 here: each delay is the base.
    EXPECT_EQ(leGetI32(timed[i].body.data()), 1000);
    EXPECT_EQ(leGetI32(timed[i].body.data() + 4), 3);
  }
}

// A client answers the host's latency probe echoing a time later than the
// one sent (a round trip of 2^32 - 1 ms), and another answers its own probe
// as late as it likes. The start still reaches every player within the
// timed commands' bound: the forgery counts for nothing, the late answer
// for no more than the session's lag limit.
namespace {
uint64_t g_lobbyNs = 0;
uint64_t lobbyClock() { return g_lobbyNs; }
}  // namespace

TEST_F(Lobby, ForgedOrLateProbeAnswersCannotHoldTheStart) {
  g_lobbyNs = uint64_t{500000} * 1000000u;
  const winTIMESOURCE realClock = winSetTimeSource(lobbyClock);
  hostLobby({remoteRecord("Anna", 1), remoteRecord("Bert", 2)});
  ASSERT_EQ(gmnRegisterMsg(static_cast<int32_t>(GM_NET_ID_START), GMR_NET_SYNCSTART, screen_), 1);
  const auto answer = [](uint32_t echoed) {
    std::vector<uint8_t> b(NET_PROBE_SIZE);
    lePut32(b.data(), NET_PROBE_TAG);
    lePut32(b.data() + 4, NET_PROBE_ANSWER);
    lePut32(b.data() + 8, echoed);
    return b;
  };
  const uint32_t probed = winTimeMs();  // every player was probed as it came
  fake().deliverReceive(12, answer(probed + 1), 0);
  pump();
  g_lobbyNs += uint64_t{8000} * 1000000u;
  fake().deliverReceive(11, answer(probed), 0);
  pump();
  fake().clearSends();
  ASSERT_EQ(gmRaceNet_SendTimedToAllEx(GM_NET_ID_START, GM_NET_START_DELAY_MS, 0), 1);
  winSetTimeSource(realClock);
  const std::vector<Sent> timed = sentOf(static_cast<int32_t>(GM_NET_ID_START));
  ASSERT_EQ(timed.size(), 3u);
  // Anna's latency is the lag limit (the setting's 100 ms): the others wait
  // that much longer than she does; Bert's forgery left him at 0.
  int32_t lag = 0;
  ASSERT_EQ(vekCfgGetInt(VEKCFG_APP, "Multiplayer", "maxLag", &lag), 1);
  ASSERT_LT(lag, 4000);
  const int32_t expected[] = {GM_NET_START_DELAY_MS + lag, GM_NET_START_DELAY_MS, GM_NET_START_DELAY_MS + lag};
  for (size_t i = 0; i < timed.size(); ++i) {
    ASSERT_EQ(timed[i].body.size(), 8u);
    EXPECT_EQ(leGetI32(timed[i].body.data()), expected[i]) << i;
  }
}

TEST_F(Lobby, ATimedSendThatFailsAnswersZeroAfterTryingEveryPlayer) {
  hostLobby({remoteRecord("Anna", 1), remoteRecord("Bert", 2)});
  ASSERT_EQ(gmnRegisterMsg(15, GMR_NET_RACEAGAIN, screen_), 1);
  fake().clearSends();
  gmRaceNet_GetPlayerPtr(1)->player = nullptr;  // a player the layer cannot send to
  EXPECT_EQ(gmRaceNet_SendTimedToAll(15, 500), 0);
  const std::vector<Sent> timed = sentOf(15);
  ASSERT_EQ(timed.size(), 2u);
  EXPECT_EQ(timed[0].to, kLocalId);
  EXPECT_EQ(timed[1].to, 12u);
  EXPECT_TRUE(logged("timed message 15 to player 1 not sent"));
  gmRaceNet_ResetPlayerList();
  gmRaceNet_GetPlayerPtr(0)->player = nullptr;
  gmRaceNet_TermLocalPlayer(&profile_);
  EXPECT_EQ(gmRaceNet_SendTimedToAll(15, 500), 1);  // an empty list
}

// ---- the network table -----------------------------------------------------------------

TEST_F(Lobby, TheTableEntriesAreTheLobbys) {
  ASSERT_EQ(gmRaceNet_Install(), 1);
  EXPECT_EQ(gmNet().gmRaceNet_GetPlayer, &gmRaceNet_GetPlayer);
  EXPECT_EQ(gmNet().gmRaceNet_CreateDataBlocks, &gmRaceNet_CreateDataBlocks);
  hostLobby({remoteRecord("Anna", 1)});
  EXPECT_EQ(gmNet().gmRaceNet_GetNumPlayers(), 2);
  gmNet().gmRaceNet_SetMapCode(8);
  EXPECT_EQ(gmRaceNet_GetMapCode(), 8);
  gmNet().gmRaceNet_SetMapCode(10);
  EXPECT_EQ(gmRaceNet_GetMapCode(), 8);
  ASSERT_EQ(gmInstallNet(nullptr), 1);
  EXPECT_EQ(gmNet().gmRaceNet_GetNumPlayers(), 0);
}

}  // namespace
