// The game network layer and packet server over real ENet peers on
// 127.0.0.1: two machines in this process, each with its own network
// library system, layer and server state (chosen together, with the game
// mode of its side), over the one message framework. The host's session is
// found and joined from the Network settings; a game message the host sends
// reaches the client's registered address from the host; a packet-server
// item reaches the client's sender; the host drops a client's server packet
// and timed start.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "game/net/tests/net_fixture.h"

namespace {

using namespace gmnet_test;

constexpr auto kWait = std::chrono::seconds(10);  // every wait's bound; none is a speed check

struct Machine;
Machine* g_on = nullptr;  // the machine whose state is current

// One machine: its library system, its layer and server, its game mode and
// the events its callback heard.
struct Machine {
  NetSystem* system = nullptr;
  GmNet* net = nullptr;
  GmServer* server = nullptr;
  int32_t mode;
  std::vector<netEvent> events;

  static void hear(uint32_t type, netSESSION* session, intptr_t a, intptr_t b) {
    if (g_on) g_on->events.push_back(netEvent{type, session, a, b});
  }

  // Runs f with this machine's state current.
  template <typename F>
  auto on(F f) {
    struct Back {
      NetSystem* system;
      GmNet* net;
      GmServer* server;
      Machine* machine;
      int32_t mode;
      ~Back() {
        netSystemUse(system);
        _gmnStateUse(net);
        _gmServerStateUse(server);
        g_on = machine;
        gmSetGameMode(mode);
      }
    } back{netSystemUse(system), _gmnStateUse(net), _gmServerStateUse(server), g_on, gmGetGameMode()};
    g_on = this;
    gmSetGameMode(mode);
    return f();
  }
  explicit Machine(int32_t gameMode) : mode(gameMode) {
    system = netSystemNew();
    net = _gmnStateNew();
    server = _gmServerStateNew();
    on([&] {
      netPEER_OPTIONS o{};
      o.ephemeralPort = 1;
      o.peerTimeoutMs = 3000;
      o.joinTimeoutMs = 3000;
      o.broadcastTarget = "127.0.0.1";
      netSystemSetPeerOptions(&o);
      EXPECT_EQ(gmnInit(), 1);
      EXPECT_EQ(gmnIsEnabled(), 1);
      gmnSetEventCallback(hear);
      return 0;
    });
  }
  ~Machine() {
    on([] {
      gmnTerm();
      return 0;
    });
    _gmnStateDelete(net);
    _gmServerStateDelete(server);
    netSystemDelete(system);
  }

  void pump() {
    on([] {
      gmnUpdate();
      return 0;
    });
  }
  netSESSION* last(uint32_t type) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (it->type == type) return it->session;
    return nullptr;
  }
  size_t count(uint32_t type) const {
    size_t n = 0;
    for (const netEvent& e : events) n += e.type == type;
    return n;
  }
};

// Pumps every machine in turn until the condition holds or the bound passes.
bool pumpUntil(const std::vector<Machine*>& machines, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + kWait;
  for (;;) {
    for (Machine* m : machines) m->pump();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

class GnetPeers : public NetBase {
 protected:
  void SetUp() override {
    NetBase::SetUp();
    vekSetLogLevel(5);  // the library's traces of every pump stay out
    host = std::make_unique<Machine>(GM_MODE_NET_SERVER);
    client = std::make_unique<Machine>(GM_MODE_NET_CLIENT);
    all = {host.get(), client.get()};
    // The host's session on a port its peer chose; the client finds it from
    // the settings and joins.
    ASSERT_EQ(host->on([] { return gmnHostSession(nullptr, 0); }), 1);
    const uint16_t port = host->on([] { return netSystemGetLocalPort(); });
    ASSERT_NE(port, 0);
    vekCfgSetString(VEKCFG_APP, "Network", "serverName", "127.0.0.1");
    vekCfgSetInt(VEKCFG_APP, "Network", "portNum", port);
    ASSERT_EQ(client->on([] { return gmnFindSessions(); }), 1);
    ASSERT_TRUE(pumpUntil(all, [&] { return client->last(NET_EVENT_SESSION_INFO) != nullptr; }));
    netSESSION* found = client->last(NET_EVENT_SESSION_INFO);
    ASSERT_EQ(client->on([&] { return gmnConnect(found); }), 1);
    ASSERT_TRUE(pumpUntil(all, [&] { return client->count(NET_EVENT_CONNECT) > 0; }));
    client->on([] {
      gmnFindSessionsCancel();
      return 0;
    });
    ASSERT_TRUE(pumpUntil(all, [&] {
      return host->count(NET_EVENT_PLAYER_CREATE) >= 2 && client->count(NET_EVENT_PLAYER_CREATE) >= 2;
    }));
    EXPECT_EQ(client->on([] { return gmnIsSessionActive(); }), 1);
  }
  void TearDown() override {
    if (gmpFindAddress(GM_ADR_SERVER, 0)) gmpDestroyAddress(GM_ADR_SERVER, 0);
    client.reset();
    host.reset();
    NetBase::TearDown();
  }

  std::unique_ptr<Machine> host;
  std::unique_ptr<Machine> client;
  std::vector<Machine*> all;
};

// A game message the host sends reaches the address the client registered
// for its id, sent by the session's host.
TEST_F(GnetPeers, AHostsMessageReachesTheClientsAddress) {
  gmpADDRESS* mine = recorder(0);
  gmpADDRESS* hostSide = recorder(1);
  ASSERT_EQ(client->on([&] { return gmnRegisterMsg(7, GMR_NET_CHAT, mine); }), 1);
  ASSERT_EQ(host->on([&] { return gmnRegisterMsg(7, GMR_NET_CHAT, hostSide); }), 1);
  ASSERT_EQ(host->on([] { return gmnSend(-1, 7, "hello", 5, NET_SEND_GUARANTEED | NET_SEND_NOLOOPBACK); }), 1);
  ASSERT_TRUE(pumpUntil(all, [] { return !got().empty(); }));
  const Got g = got()[0];
  EXPECT_EQ(g.to, mine);
  EXPECT_EQ(g.id, 7);
  EXPECT_EQ(g.bytes, bytesOf("hello"));
  EXPECT_EQ(client->on([&] { return gmnPlayerIsHost(g.player); }), 1);
  // The host left itself out.
  for (const Got& other : got()) EXPECT_NE(other.to, hostSide);
}

// The packet server of each side registers the same sender; the host's item
// reaches the client's sender, and both tables hash alike.
TEST_F(GnetPeers, AServerItemReachesTheClientsSender) {
  gmpADDRESS* server = gmpCreateAddress(GM_ADR_SERVER, 0, GMPA_SYSTEM, gmServerProc, 0, 99);
  ASSERT_NE(server, nullptr);
  gmpADDRESS* sender = recorder(2);
  for (Machine* m : all) {
    ASSERT_EQ(m->on([&] { return gmpSend(server, GMP_INIT, 0, nullptr); }), 1);
    ASSERT_EQ(m->on([&] { return gmServerRegister(sender, 0); }), 1);
  }
  EXPECT_EQ(host->on([] { return gmServerTableChecksum(); }), client->on([] { return gmServerTableChecksum(); }));
  host->on([&] {
    EXPECT_EQ(gmServerSend(sender, 3, "abc", 1), 1);
    gmpElapsedTime = 0.02f;
    return gmpSend(server, GM_FRAME_TICK2, 0, nullptr);
  });
  ASSERT_TRUE(pumpUntil(all, [] { return !got().empty(); }));
  EXPECT_EQ(got()[0].to, sender);
  EXPECT_EQ(got()[0].message, GM_SERVER_PACKET.number);
  EXPECT_EQ(got()[0].bytes, bytesOf("abc"));
  // The item names its sender, the host, so receivers can refuse others'.
  void* from = got()[0].player;
  ASSERT_NE(from, nullptr);
  EXPECT_EQ(client->on([&] { return gmnPlayerIsHost(from); }), 1);
  for (Machine* m : all) m->on([&] { return gmpSend(server, GMP_TERM, 0, nullptr); });
}

// A client's server packet and timed start are dropped by the host, who
// hosts the session itself.
TEST_F(GnetPeers, TheHostDropsAClientsServerPacketAndTimedStart) {
  gmpADDRESS* hostSide = recorder(3);
  for (int32_t id : {GM_NET_ID_SERVER, static_cast<int32_t>(GM_NET_ID_START)}) {
    ASSERT_EQ(host->on([&] { return gmnRegisterMsg(id, GMR_NET_CHAT, hostSide); }), 1);
    ASSERT_EQ(client->on([&] { return gmnRegisterMsg(id, GMR_NET_CHAT, hostSide); }), 1);
    ASSERT_EQ(
        client->on([&] { return gmnSend(-1, id, "\1\0\0\0", 4, NET_SEND_GUARANTEED | NET_SEND_NOLOOPBACK); }), 1);
  }
  ASSERT_TRUE(pumpUntil(all, [] {
    return logged("GM_NET: net message 4 from a player who does not host the session dropped") &&
           logged("GM_NET: net message 9 from a player who does not host the session dropped");
  }));
  EXPECT_TRUE(got().empty());
}

}  // namespace
