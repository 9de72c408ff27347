// The lobby over real ENet peers on 127.0.0.1: a host and two clients in
// this process, each with its own network library system, network layer and
// lobby (chosen together, with the game mode of its side), over the one
// message framework. The host's session is found and joined from the
// Network settings; each lobby lists every player with its published name
// and car; the clients take the host's track, laps and bandwidth; a client's
// ready reaches the host; the host's start runs the whole protocol (lock,
// numbers, JOIN) on the real peers' loopback until every machine starts,
// each with the same racer for every number. Waits are bounded; none is a
// speed check.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "game/gm.h"
#include "game/net/tests/net_fixture.h"
#include "game/settings/gm_settings.h"
#include "ui/lobby/ui_lobby.h"
#include "ui/lobby/ui_lobby_testface.h"

namespace {

using namespace gmnet_test;

constexpr auto kWait = std::chrono::seconds(10);

struct Machine;
Machine* g_on = nullptr;  // the machine whose state is current

struct Machine {
  NetSystem* system = nullptr;
  GmNet* net = nullptr;
  GmRaceNet* lobby = nullptr;
  int32_t mode;
  gmpADDRESS* screen = nullptr;
  gmPLAYER profile{};
  std::vector<gmRaceNet_ANSWER> answers;
  std::vector<uint32_t> heard;
  netSESSION* found = nullptr;  // the last session found
  bool connected = false;

  template <typename F>
  auto on(F f) {
    struct Back {
      NetSystem* system;
      GmNet* net;
      GmRaceNet* lobby;
      Machine* machine;
      int32_t mode;
      ~Back() {
        netSystemUse(system);
        _gmnStateUse(net);
        _gmRaceNetStateUse(lobby);
        g_on = machine;
        gmSetGameMode(mode);
      }
    } back{netSystemUse(system), _gmnStateUse(net), _gmRaceNetStateUse(lobby), g_on, gmGetGameMode()};
    g_on = this;
    gmSetGameMode(mode);
    return f();
  }

  // The lobby screen's side: forward, then act on the answer.
  static int32_t screenProc(uint32_t message, gmpADDRESS*, vekPtrInt param, vekPtrInt, gmpADDRESS*) {
    if (!g_on) return 1;
    if (message == GMR_NET_LOBBY) {
      gmRaceNet_ANSWER a{};
      gmRaceNet_OnLobbyMessage(GMR_NET_LOBBY.read(param), &a);
      g_on->answers.push_back(a);
      if (a.action == GM_RACENET_DO_LOCK) gmRaceNet_SetLocalLocked();
      if (a.action == GM_RACENET_DO_UNLOCK) gmRaceNet_ClearLocalLocked();
    } else if (message >= GMR_NET_SESSION_FOUND && message <= GMR_NET_PLAYER_CHANGED) {
      g_on->heard.push_back(message);
      if (message == GMR_NET_SESSION_FOUND) g_on->found = GMR_NET_SESSION_FOUND.read(param);
      if (message == GMR_NET_CONNECTED) g_on->connected = true;
    }
    return 1;
  }

  Machine(int32_t gameMode, int32_t number, const char* name) : mode(gameMode) {
    system = netSystemNew();
    net = _gmnStateNew();
    lobby = _gmRaceNetStateNew();
    std::strcpy(profile.netName, name);
    profile.netColor = number;
    on([&] {
      netPEER_OPTIONS o{};
      o.ephemeralPort = 1;
      o.peerTimeoutMs = 3000;
      o.joinTimeoutMs = 3000;
      o.broadcastTarget = "127.0.0.1";
      netSystemSetPeerOptions(&o);
      EXPECT_EQ(gmnInit(), 1);
      EXPECT_EQ(gmRaceNet_CreateDataBlocks(), 1);
      screen = gmpCreateAddress('TLBP', number, GMPA_SYSTEM, screenProc, 0, 50);
      EXPECT_NE(screen, nullptr);
      EXPECT_EQ(gmRaceNet_InitLocalPlayer(&profile), 1);
      EXPECT_EQ(gmRaceNet_RegisterLobbyMsgs(screen), 1);
      return 0;
    });
  }
  ~Machine() {
    on([&] {
      gmRaceNet_FreeDataBlocks();
      gmnTerm();
      if (screen) gmpDestroyAddress('TLBP', screen->number);
      return 0;
    });
    _gmRaceNetStateDelete(lobby);
    _gmnStateDelete(net);
    netSystemDelete(system);
  }
  void pump() {
    on([] {
      gmnUpdate();
      return 0;
    });
  }
  size_t started() const {
    size_t n = 0;
    for (const gmRaceNet_ANSWER& a : answers) n += a.action == GM_RACENET_DO_START;
    return n;
  }
};

bool pumpUntil(const std::vector<Machine*>& machines, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + kWait;
  for (;;) {
    for (Machine* m : machines) m->pump();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

class LobbyPeers : public NetBase {
 protected:
  void SetUp() override {
    NetBase::SetUp();
    ASSERT_EQ(gmcSetDefaultSettings(), 1);
    vekSetLogLevel(7);
    vekCfgSetInt(VEKCFG_APP, "Multiplayer", "mapCode", 6);
    vekCfgSetInt(VEKCFG_APP, "Multiplayer", "nLaps", 3);
    vekCfgSetInt(VEKCFG_APP, "Multiplayer", "bpsLevel", 2);
    host = std::make_unique<Machine>(GM_MODE_NET_SERVER, 0, "Hoster");
    a = std::make_unique<Machine>(GM_MODE_NET_CLIENT, 1, "Alpha");
    b = std::make_unique<Machine>(GM_MODE_NET_CLIENT, 2, "Bravo");
    all = {host.get(), a.get(), b.get()};
    ASSERT_EQ(host->on([] {
      gmRaceNet_ReadSettings();
      const NetDataBlock* block = gmRaceNet_BuildSessionBlock();
      uint32_t size = 0;
      const void* bytes = netDataBlockGetBuffer(block, &size);
      return gmnHostSession(bytes, static_cast<int32_t>(size));
    }),
              1);
    const uint16_t port = host->on([] { return netSystemGetLocalPort(); });
    ASSERT_NE(port, 0);
    vekCfgSetString(VEKCFG_APP, "Network", "serverName", "127.0.0.1");
    vekCfgSetInt(VEKCFG_APP, "Network", "portNum", port);
    for (Machine* c : {a.get(), b.get()}) join(*c);
    ASSERT_TRUE(pumpUntil(all, [&] {
      for (Machine* m : all)
        if (m->on([] { return gmRaceNet_GetNumPlayers(); }) != 3) return false;
      return true;
    }));
  }
  void join(Machine& c) {
    ASSERT_EQ(c.on([] { return gmnFindSessions(); }), 1);
    ASSERT_TRUE(pumpUntil(all, [&] { return c.found != nullptr; }));
    ASSERT_EQ(c.on([&] { return gmnConnect(c.found); }), 1);
    ASSERT_TRUE(pumpUntil(all, [&] { return c.connected; }));
    c.on([] {
      gmnFindSessionsCancel();
      return 0;
    });
  }
  void TearDown() override {
    b.reset();
    a.reset();
    host.reset();
    NetBase::TearDown();
  }

  std::unique_ptr<Machine> host, a, b;
  std::vector<Machine*> all;
};

// The names of a machine's list, in order.
std::vector<std::string> names(Machine& m) {
  return m.on([] {
    std::vector<std::string> out;
    for (int32_t i = 0; i < gmRaceNet_GetNumPlayers(); ++i) out.emplace_back(gmRaceNet_GetPlayerName(i));
    return out;
  });
}

TEST_F(LobbyPeers, EveryLobbyListsEveryoneAndTheClientsTakeTheHostsSession) {
  EXPECT_EQ(names(*host), (std::vector<std::string>{"Hoster", "Alpha", "Bravo"}));
  EXPECT_EQ(names(*a)[0], "Alpha");
  EXPECT_EQ(names(*b)[0], "Bravo");
  for (Machine* m : {a.get(), b.get()}) {
    m->on([] {
      for (int32_t i = 0; i < 3; ++i) EXPECT_NE(gmRaceNet_GetPlayerHandle(i), nullptr) << i;
      EXPECT_EQ(gmRaceNet_GetMapCode(), 6);
      EXPECT_EQ(gmRaceNet_GetNLaps(), 3);
      EXPECT_EQ(gmRaceNet_GetBpsLevel(), 2);
      EXPECT_EQ(gmRaceNet_GetMaxPlayers(), 6);
      return 0;
    });
  }
  // The host's change of track reaches both clients.
  host->on([] { return gmRaceNet_SetMapCode(2); });
  ASSERT_TRUE(pumpUntil(all, [&] {
    return a->on([] { return gmRaceNet_GetMapCode(); }) == 2 && b->on([] { return gmRaceNet_GetMapCode(); }) == 2;
  }));
}

TEST_F(LobbyPeers, TheHostsStartRunsTheProtocolOnEveryMachine) {
  for (Machine* c : {a.get(), b.get()}) {
    c->on([] {
      EXPECT_EQ(gmRaceNet_SetLocalCar(1), 1);
      EXPECT_EQ(gmRaceNet_CheckCars(0), 1);
      gmRaceNet_SetLocalReady(1);
      return 0;
    });
  }
  ASSERT_TRUE(pumpUntil(
      all, [&] { return host->on([] { return gmRaceNet_IsPlayerReady(1) && gmRaceNet_IsPlayerReady(2); }); }));
  gmRaceNet_ANSWER answer{};
  host->on([&] {
    gmRaceNet_HostStart(&answer);
    return 0;
  });
  ASSERT_EQ(answer.action, GM_RACENET_LOCKS_ASKED);
  std::vector<int32_t> polled;
  ASSERT_TRUE(pumpUntil(all, [&] {
    host->on([&] {
      gmRaceNet_HostPoll(&answer);
      if (answer.action != GM_RACENET_WAIT) polled.push_back(answer.action);
      return 0;
    });
    for (Machine* m : all)
      if (m->started() != 1) return false;
    return true;
  }));
  EXPECT_EQ(polled, std::vector<int32_t>{GM_RACENET_NUMBERS_SENT});
  // Every machine knows every number, and number j is the same racer on each.
  const std::vector<std::string> racers = host->on([] {
    std::vector<std::string> byNumber(3);
    for (int32_t i = 0; i < 3; ++i) {
      const int32_t n = gmRaceNet_GetPlayerAddrNum(i);
      EXPECT_EQ(n, i);
      if (n >= 0 && n < 3) byNumber[static_cast<size_t>(n)] = gmRaceNet_GetPlayerName(i);
    }
    return byNumber;
  });
  EXPECT_EQ(racers, (std::vector<std::string>{"Hoster", "Alpha", "Bravo"}));
  for (Machine* c : {a.get(), b.get()}) {
    const std::vector<std::string> seen = c->on([] {
      std::vector<std::string> byNumber(3);
      for (int32_t i = 0; i < 3; ++i) {
        const int32_t n = gmRaceNet_GetPlayerAddrNum(i);
        if (n >= 0 && n < 3) byNumber[static_cast<size_t>(n)] = gmRaceNet_GetPlayerName(i);
      }
      return byNumber;
    });
    EXPECT_EQ(seen, racers);
  }
  // Every lock was undone, and nothing was refused.
  for (Machine* m : all) {
    EXPECT_EQ(m->on([] { return gmRaceNet_IsPlayerLocked(0); }), 0);
    for (const gmRaceNet_ANSWER& x : m->answers) EXPECT_NE(x.action, GM_RACENET_REFUSED) << x.reason;
  }
}

}  // namespace
