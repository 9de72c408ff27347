// The start protocol on one machine over the scripted peer, the others
// played by the test: the host's start (lock to all, a player slow to lock,
// one player, players not ready, the numbers sent, unlock), the host's own
// SETA and JOIN by loopback, every order of JOIN and the last SETA on a
// client, and rogue peers: JOIN, SETA kind 1, lock and unlock from a client;
// SETA numbers 6, -1 or taken; bodies of other sizes: refused, logged,
// nothing changed.
#include <algorithm>
#include <array>

#include "ui/lobby/tests/lobby_fixture.h"

namespace {

using namespace lobby_test;

size_t actions(int32_t action) {
  return static_cast<size_t>(std::count_if(answers().begin(), answers().end(),
                                           [action](const gmRaceNet_ANSWER& a) { return a.action == action; }));
}

// ---- the host ------------------------------------------------------------------------

TEST_F(Lobby, TheHostsStartLocksEveryoneAndWaitsForASlowPlayer) {
  hostLobby({remoteRecord("Anna", 1, GM_RACENET_READY), remoteRecord("Bert", 2, GM_RACENET_READY)});
  fake().clearSends();
  gmRaceNet_ANSWER a{};
  gmRaceNet_HostStart(&a);
  ASSERT_EQ(a.action, GM_RACENET_LOCKS_ASKED);
  EXPECT_EQ(gmRaceNet_IsWaitingLocks(), 1);
  const std::vector<Sent> locks = sentOf(GM_NET_ID_LOCK);
  ASSERT_EQ(locks.size(), 1u);
  EXPECT_EQ(locks[0].to, P8_ID_ALL_PLAYERS);
  EXPECT_TRUE(locks[0].body.empty());
  EXPECT_EQ(locks[0].flags & NET_SEND_NONSEQUENTIAL, NET_SEND_NONSEQUENTIAL);
  // The host's own lock comes back to it: its screen locks and publishes.
  loopback();
  EXPECT_EQ(lastAction(), GM_RACENET_DO_LOCK);
  EXPECT_EQ(gmRaceNet_IsPlayerLocked(0), 1);
  EXPECT_EQ(published(fake().lastSetData).flags & GM_RACENET_LOCKED, GM_RACENET_LOCKED);
  changeRemote(11, remoteRecord("Anna", 1, GM_RACENET_READY | GM_RACENET_LOCKED));
  // Bert is slow: every poll waits, nothing is sent.
  fake().clearSends();
  for (int i = 0; i < 3; ++i) {
    gmRaceNet_HostPoll(&a);
    EXPECT_EQ(a.action, GM_RACENET_WAIT);
  }
  EXPECT_TRUE(sent().empty());
  changeRemote(12, remoteRecord("Bert", 2, GM_RACENET_READY | GM_RACENET_LOCKED));
  gmRaceNet_HostPoll(&a);
  ASSERT_EQ(a.action, GM_RACENET_NUMBERS_SENT);
  EXPECT_EQ(gmRaceNet_IsWaitingLocks(), 0);
  const std::vector<Sent> setas = sentOf(GM_NET_ID_SETA);
  ASSERT_EQ(setas.size(), 3u);
  const p8Id to[] = {kLocalId, 11, 12};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(setas[i].to, to[i]);
    EXPECT_EQ(setas[i].flags & NET_SEND_GUARANTEED, NET_SEND_GUARANTEED);
    ASSERT_EQ(setas[i].body.size(), 8u);
    EXPECT_EQ(leGetI32(setas[i].body.data()), GM_RACENET_ADDR_SELF);
    EXPECT_EQ(leGetI32(setas[i].body.data() + 4), i);
  }
  ASSERT_EQ(sentOf(GM_NET_ID_UNLOCK).size(), 1u);
  EXPECT_EQ(sentOf(GM_NET_ID_UNLOCK)[0].to, P8_ID_ALL_PLAYERS);
  // Polled again, nothing more.
  fake().clearSends();
  gmRaceNet_HostPoll(&a);
  EXPECT_EQ(a.action, GM_RACENET_WAIT);
  EXPECT_TRUE(sent().empty());
}

TEST_F(Lobby, TheHostsOwnSetaAndJoinSetItsNumberByTheSamePath) {
  hostLobby({remoteRecord("Anna", 1, GM_RACENET_READY)});
  gmRaceNet_ANSWER a{};
  gmRaceNet_HostStart(&a);
  loopback();  // its lock
  changeRemote(11, remoteRecord("Anna", 1, GM_RACENET_READY | GM_RACENET_LOCKED));
  gmRaceNet_HostPoll(&a);
  ASSERT_EQ(a.action, GM_RACENET_NUMBERS_SENT);
  // SETA {1, 0} comes back to the host, which tells every player its number.
  loopback();
  EXPECT_EQ(lastAction(), GM_RACENET_DO_UNLOCK);
  EXPECT_EQ(gmRaceNet_IsPlayerLocked(0), 0);
  const std::vector<Sent> mine = sentOf(GM_NET_ID_SETA);
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0].to, P8_ID_ALL_PLAYERS);
  EXPECT_EQ(leGetI32(mine[0].body.data()), GM_RACENET_ADDR_ENEMY);
  EXPECT_EQ(leGetI32(mine[0].body.data() + 4), 0);
  EXPECT_EQ(gmRaceNet_GetPlayerAddrNum(0), -1);
  loopback();  // SETA {2, 0} from itself
  EXPECT_EQ(gmRaceNet_GetPlayerAddrNum(0), 0);
  EXPECT_TRUE(sentOf(GM_NET_ID_JOIN).empty());
  receive(11, seta(GM_RACENET_ADDR_ENEMY, 1));
  EXPECT_EQ(gmRaceNet_GetPlayerAddrNum(1), 1);
  const std::vector<Sent> join = sentOf(GM_NET_ID_JOIN);
  ASSERT_EQ(join.size(), 1u);
  EXPECT_EQ(join[0].to, P8_ID_ALL_PLAYERS);
  EXPECT_EQ(actions(GM_RACENET_DO_START), 0u);
  // A repeated SETA sends no second JOIN; the host's own JOIN starts it.
  receive(11, seta(GM_RACENET_ADDR_ENEMY, 1));
  EXPECT_EQ(sentOf(GM_NET_ID_JOIN).size(), 1u);
  loopback();
  EXPECT_EQ(actions(GM_RACENET_DO_START), 1u);
}

TEST_F(Lobby, TheHostAloneOrWithPlayersNotReadyIsRefusedAndUnlocks) {
  hostLobby({});
  gmRaceNet_ANSWER a{};
  gmRaceNet_HostStart(&a);
  loopback();
  fake().clearSends();
  gmRaceNet_HostPoll(&a);
  EXPECT_EQ(a.action, GM_RACENET_ONE_PLAYER);
  EXPECT_TRUE(sentOf(GM_NET_ID_SETA).empty());
  EXPECT_EQ(sentOf(GM_NET_ID_UNLOCK).size(), 1u);
  addRemote(11, remoteRecord("Anna", 1, GM_RACENET_LOCKED));  // locked, not ready
  gmRaceNet_HostStart(&a);
  loopback();
  fake().clearSends();
  gmRaceNet_HostPoll(&a);
  EXPECT_EQ(a.action, GM_RACENET_NOT_ALLOWED);
  EXPECT_TRUE(sentOf(GM_NET_ID_SETA).empty());
  EXPECT_EQ(sentOf(GM_NET_ID_UNLOCK).size(), 1u);
  // A client cannot start.
  gmSetGameMode(GM_MODE_NET_CLIENT);
  fake().clearSends();
  gmRaceNet_HostStart(&a);
  EXPECT_EQ(a.action, GM_RACENET_REFUSED);
  EXPECT_TRUE(sent().empty());
}

// ---- a client: every order of JOIN and the last SETA ---------------------------------------

// The client's list: itself (0), the host (1), the other client (2). Its
// numbers: the host 0, itself 1, the other 2. Four messages arrive: SETA 2
// from each of the three (its own by loopback) and the host's JOIN.
TEST_F(Lobby, AClientStartsOnceEveryNumberAndTheJoinAreInWhateverOrder) {
  joinLobby(6, sessionValues());
  ASSERT_EQ(gmRaceNet_GetNumPlayers(), 3);
  std::array<int, 4> order{0, 1, 2, 3};
  int runs = 0;
  do {
    SCOPED_TRACE(::testing::Message() << "order " << order[0] << order[1] << order[2] << order[3]);
    answers().clear();
    // The host's lock starts a new round: numbers of the last one are gone.
    receive(1, packet(GM_NET_ID_LOCK));
    ASSERT_EQ(lastAction(), GM_RACENET_DO_LOCK);
    // Its own number from the host: it tells everyone.
    fake().clearSends();
    receive(1, seta(GM_RACENET_ADDR_SELF, 1));
    ASSERT_EQ(sentOf(GM_NET_ID_SETA).size(), 1u);
    EXPECT_EQ(sentOf(GM_NET_ID_SETA)[0].to, P8_ID_ALL_PLAYERS);
    fake().clearSends();
    size_t delivered = 0;
    bool joined = false;
    for (int step : order) {
      switch (step) {
        case 0: receive(1, seta(GM_RACENET_ADDR_ENEMY, 0)); break;
        case 1: receive(kLocalId, seta(GM_RACENET_ADDR_ENEMY, 1)); break;
        case 2: receive(3, seta(GM_RACENET_ADDR_ENEMY, 2)); break;
        case 3:
          receive(1, packet(GM_NET_ID_JOIN));
          joined = true;
          break;
      }
      ++delivered;
      const bool all = delivered == 4;
      EXPECT_EQ(actions(GM_RACENET_DO_START), all ? 1u : 0u)
          << "after " << delivered << (joined ? " with" : "") << " JOIN";
    }
    EXPECT_EQ(gmRaceNet_GetPlayerAddrNum(0), 1);
    EXPECT_EQ(gmRaceNet_GetPlayerAddrNum(1), 0);
    EXPECT_EQ(gmRaceNet_GetPlayerAddrNum(2), 2);
    EXPECT_TRUE(sentOf(GM_NET_ID_JOIN).empty());  // a client never sends JOIN
    ++runs;
  } while (std::next_permutation(order.begin(), order.end()));
  EXPECT_EQ(runs, 24);
}

// ---- rogue peers --------------------------------------------------------------------------

struct Rogue {
  const char* what;
  p8Id from;
  std::vector<uint8_t> bytes;
  const char* logLine;
};

TEST_F(Lobby, RogueMessagesAreRefusedLoggedAndChangeNothing) {
  joinLobby(6, sessionValues());
  receive(1, packet(GM_NET_ID_LOCK));  // a round begun by the host
  ASSERT_EQ(lastAction(), GM_RACENET_DO_LOCK);
  receive(1, seta(GM_RACENET_ADDR_ENEMY, 0));
  ASSERT_EQ(gmRaceNet_GetPlayerAddrNum(1), 0);
  std::vector<uint8_t> shortSeta = seta(GM_RACENET_ADDR_ENEMY, 2);
  shortSeta.pop_back();
  std::vector<uint8_t> longSeta = seta(GM_RACENET_ADDR_ENEMY, 2);
  longSeta.push_back(0);
  const Rogue cases[] = {
      {"JOIN from a client", 3, packet(GM_NET_ID_JOIN), "JOIN from player"},
      {"SETA kind 1 from a client", 3, seta(GM_RACENET_ADDR_SELF, 1), "SETA kind 1 from player"},
      {"lock from a client", 3, packet(GM_NET_ID_LOCK), "lock from player"},
      {"unlock from a client", 3, packet(GM_NET_ID_UNLOCK), "unlock from player"},
      {"SETA number 6", 3, seta(GM_RACENET_ADDR_ENEMY, 6), "number 6 outside 0..2"},
      {"SETA number -1", 3, seta(GM_RACENET_ADDR_ENEMY, -1), "number -1 outside 0..2"},
      {"SETA number taken", 3, seta(GM_RACENET_ADDR_ENEMY, 0), "is player 1's already"},
      {"SETA of kind 3", 3, seta(3, 2), "SETA of kind 3"},
      {"SETA of 7 bytes", 3, shortSeta, "SETA with a body of 7 bytes"},
      {"SETA of 9 bytes", 3, longSeta, "SETA with a body of 9 bytes"},
      {"JOIN with a body", 1, packet(GM_NET_ID_JOIN, {1}), "JOIN with a body of 1 bytes"},
      {"lock with a body", 1, packet(GM_NET_ID_LOCK, {0, 0}), "lock with a body of 2 bytes"},
  };
  for (const Rogue& c : cases) {
    answers().clear();
    fake().clearSends();
    receive(c.from, c.bytes);
    ASSERT_EQ(answers().size(), 1u) << c.what;
    EXPECT_EQ(lastAction(), GM_RACENET_REFUSED) << c.what;
    EXPECT_NE(std::string(answers().back().reason).find(c.logLine), std::string::npos)
        << c.what << ": " << answers().back().reason;
    EXPECT_TRUE(logged(c.logLine)) << c.what;
    EXPECT_TRUE(sent().empty()) << c.what;
    EXPECT_EQ(gmRaceNet_GetPlayerAddrNum(0), -1) << c.what;
    EXPECT_EQ(gmRaceNet_GetPlayerAddrNum(1), 0) << c.what;
    EXPECT_EQ(gmRaceNet_GetPlayerAddrNum(2), -1) << c.what;
    EXPECT_EQ(gmRaceNet_IsPlayerLocked(0), 1) << c.what;  // no unlock took
  }
  // The start waited: the rightful numbers and JOIN still start it.
  answers().clear();
  receive(kLocalId, seta(GM_RACENET_ADDR_ENEMY, 1));
  receive(1, packet(GM_NET_ID_JOIN));
  EXPECT_EQ(actions(GM_RACENET_DO_START), 0u);
  receive(3, seta(GM_RACENET_ADDR_ENEMY, 2));
  EXPECT_EQ(actions(GM_RACENET_DO_START), 1u);
  // A SETA from a player the list does not hold, and a message that is no
  // lobby message, handed over directly.
  uint8_t body[8];
  lePutI32(body, GM_RACENET_ADDR_ENEMY);
  lePutI32(body + 4, 2);
  int stranger = 0;
  gmnRECV_REC from{GM_NET_ID_SETA, body, 8, &stranger, 0, 0};
  gmRaceNet_ANSWER a{};
  gmRaceNet_OnLobbyMessage(&from, &a);
  EXPECT_EQ(a.action, GM_RACENET_REFUSED);
  EXPECT_TRUE(logged("who is not listed"));
  gmnRECV_REC rec{5, nullptr, 0, hostPlayer, 0, 0};
  gmRaceNet_OnLobbyMessage(&rec, &a);
  EXPECT_EQ(a.action, GM_RACENET_REFUSED);
  gmRaceNet_OnLobbyMessage(nullptr, &a);
  EXPECT_EQ(a.action, GM_RACENET_REFUSED);
}

TEST_F(Lobby, TheRaceStartsOnlyInANetworkMode) {
  gmSetGameMode(GM_MODE_SINGLE);
  EXPECT_EQ(gmRaceNet_StartRace(), 0);
  EXPECT_TRUE(logged("no network race in game mode 1"));
}

}  // namespace
