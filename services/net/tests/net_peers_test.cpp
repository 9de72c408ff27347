// The network library over real ENet peers on 127.0.0.1: two to four
// NetSystems in this process, each pumped in turn with bounded waits. A host
// is found and joined, players appear on every side, session and player data
// travel as tagged data blocks, sends reach one player or all (with and
// without loopback, guaranteed ones in order), the host removes a player,
// probes give a latency over a delayed link, and systems end while the
// others still send.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/framework/vek.h"
#include "services/net/net.h"
#include "services/net/net_testface.h"

namespace {

constexpr netGUID kGuid = {
    {0x5E, 0x55, 0x10, 0x45, 0x73, 0x29, 0x40, 0x8A, 0x9B, 0x01, 0x77, 0x20, 0x31, 0x42, 0x53, 0x64}};
constexpr auto kWait = std::chrono::seconds(10);  // every wait's bound; none is a speed check
constexpr int32_t kTagLaps = 'LAPS';
constexpr int32_t kTagName = 'NAME';

struct Seen {
  uint32_t type;
  netSESSION* session;
  intptr_t a, b;
  std::vector<uint8_t> data;  // a receive's bytes, copied when popped
};

// One machine: its system and what its game has seen.
struct Node {
  NetSystem* system = nullptr;
  std::vector<Seen> seen;
  netSESSION* session = nullptr;

  explicit Node(uint32_t delayMs = 0) {
    system = netSystemNew();
    NetSystem* previous = netSystemUse(system);
    netPEER_OPTIONS o{};
    o.ephemeralPort = 1;
    o.peerTimeoutMs = 3000;
    o.joinTimeoutMs = 3000;
    o.delayMs = delayMs;
    o.broadcastTarget = "127.0.0.1";
    netSystemSetPeerOptions(&o);
    EXPECT_EQ(netSystemInit(&kGuid, 0, 0), 1);
    netSystemUse(previous);
  }
  ~Node() { netSystemDelete(system); }

  // Runs f with this node's system current.
  template <typename F>
  auto on(F f) {
    NetSystem* previous = netSystemUse(system);
    struct Back {
      NetSystem* p;
      ~Back() { netSystemUse(p); }
    } back{previous};
    return f();
  }

  // One frame: the tick, then every waiting event popped.
  void pump() {
    on([&] {
      netSystemTick();
      uint32_t size = 0;
      while (netSystemDispatch(&size) == 0) {
        netEvent e{};
        EXPECT_EQ(_netPoolPopMsg(&e, sizeof e), 1);
        Seen s{e.type, e.session, e.a, e.b, {}};
        if (e.type == NET_EVENT_RECEIVE) {
          const auto* p = static_cast<const uint8_t*>(netSessionGetRecieveDataPointer(e.session));
          s.data.assign(p, p + netSessionGetRecieveDataSize(e.session));
        }
        seen.push_back(s);
      }
      return 0;
    });
  }

  size_t count(uint32_t type) const {
    size_t n = 0;
    for (const Seen& s : seen) n += s.type == type;
    return n;
  }
  std::vector<Seen> of(uint32_t type) const {
    std::vector<Seen> out;
    for (const Seen& s : seen)
      if (s.type == type) out.push_back(s);
    return out;
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const Seen& s : of(NET_EVENT_RECEIVE)) out.emplace_back(s.data.begin(), s.data.end());
    return out;
  }
};

// Pumps every node in turn until the condition holds or the bound passes.
bool pumpUntil(const std::vector<Node*>& nodes, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + kWait;
  for (;;) {
    for (Node* n : nodes) n->pump();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Pumps every node in turn for a while (for what should not come).
void pumpFor(const std::vector<Node*>& nodes, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    for (Node* n : nodes) n->pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// The game's name of a player, as its information carries it.
std::string nameOf(Node& n, netPLAYER* p) {
  return n.on([&] {
    std::string out;
    const p8PlayerInfo* info = _netPlayerInfo(p);
    for (const char16_t* c = info && info->name ? info->name : u""; *c; c++) out.push_back(static_cast<char>(*c));
    return out;
  });
}

// The player of a node's session with a name (null when none).
netPLAYER* playerNamed(Node& n, const std::string& name) {
  for (int32_t i = 0; i < 8; i++) {
    netPLAYER* p = n.on([&] { return _netSessionPlayer(n.session, i); });
    if (!p) continue;
    for (const Seen& s : n.seen)
      if (s.type == NET_EVENT_PLAYER_CREATE && reinterpret_cast<netPLAYER*>(s.a) == p && nameOf(n, p) == name)
        return p;
  }
  return nullptr;
}

// A block of one 4-byte and one 16-byte item.
std::vector<uint8_t> block(int32_t laps, const char* name) {
  NetDataBlock* b = netDataBlockCreate(64);
  char text[16] = {};
  std::strncpy(text, name, sizeof text - 1);
  EXPECT_EQ(netDataBlockAdd(b, kTagLaps, &laps, 4), 1);
  EXPECT_EQ(netDataBlockAdd(b, kTagName, text, 16), 1);
  uint32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(netDataBlockGetBuffer(b, &size));
  std::vector<uint8_t> out(bytes, bytes + size);
  vekFree(b);
  return out;
}

// The two items of received block bytes (copied: reading a block marks it).
bool readBlock(const void* bytes, uint32_t size, int32_t* laps, std::string* name) {
  if (!bytes) return false;
  std::vector<uint8_t> copy(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
  NetDataBlock* b = netDataBlockFromBuffer(copy.data(), size);
  char text[16] = {};
  if (!b || !netDataBlockGet(b, kTagLaps, laps, 4, nullptr) || !netDataBlockGet(b, kTagName, text, 16, nullptr))
    return false;
  *name = std::string(text, strnlen(text, sizeof text));
  return true;
}

class NetPeers : public ::testing::Test {
 protected:
  // A host with its session data and n clients joined in turn; every player
  // named on every side.
  void startSession(size_t clients, uint32_t delayMs = 0) {
    host = std::make_unique<Node>(delayMs);
    hostStart();
    all = {host.get()};
    for (size_t i = 0; i < clients; i++) {
      clientNodes.push_back(std::make_unique<Node>(delayMs));
      Node& c = *clientNodes.back();
      all.push_back(&c);
      join(c, "c" + std::to_string(i + 1));
    }
    // Every side sees every player, named.
    ASSERT_TRUE(pumpUntil(all, [&] {
      for (Node* n : all) {
        if (n->on([] { return netSessionGetActive(); }) != n->session) return false;
        for (Node* m : all)
          if (!playerNamed(*n, m == host.get() ? "host" : nameOfNode(m))) return false;
      }
      return true;
    }));
  }

  // The host's session, on a port the peer chose.
  void hostStart() {
    const std::vector<uint8_t> data = block(3, "beach");
    host->session = host->on([&] {
      netSETUP_DATA setup{};  // no port: the peer binds a free one
      EXPECT_EQ(netSuppProvSelect(NET_PROV_TCPIP, &setup), 1);
      netSESSION* s = netSessionStart(4, "Race", data.data(), static_cast<uint32_t>(data.size()));
      EXPECT_EQ(netPlayerSetData("host", nullptr, 0, 1, 0), 1);
      return s;
    });
    ASSERT_NE(host->session, nullptr);
    port = host->on([] { return netSystemGetLocalPort(); });
    ASSERT_NE(port, 0);
  }

  std::string nameOfNode(Node* n) {
    for (size_t i = 0; i < clientNodes.size(); i++)
      if (clientNodes[i].get() == n) return "c" + std::to_string(i + 1);
    return "host";
  }

  void join(Node& c, const std::string& name) {
    c.on([&] {
      netSETUP_DATA setup{};
      setup.mask = NET_SD_HOST_NAME | NET_SD_PORT;
      std::strcpy(setup.hostName, "127.0.0.1");
      setup.port = port;
      EXPECT_EQ(netSuppProvSelect(NET_PROV_TCPIP, &setup), 1);
      EXPECT_EQ(netEnumSessionsBegin(50), 1);
      return 0;
    });
    ASSERT_TRUE(pumpUntil(all, [&] { return c.count(NET_EVENT_SESSION_INFO) > 0; }));
    netSESSION* found = c.of(NET_EVENT_SESSION_INFO)[0].session;
    c.on([&] {
      EXPECT_STREQ(netSessionGetName(found), "Race");
      EXPECT_EQ(netSessionGetNMaxPlayers(found), 4);
      EXPECT_EQ(netSessionGetNCurPlayers(found), static_cast<int32_t>(all.size()) - 1);  // those in before it
      int32_t laps = 0;
      std::string track;
      EXPECT_TRUE(readBlock(netSessionGetDataPointer(found), netSessionGetDataSize(found), &laps, &track));
      EXPECT_EQ(laps, 3);
      EXPECT_EQ(track, "beach");
      c.session = netSessionConnectBegin(found);
      EXPECT_NE(c.session, nullptr);
      return 0;
    });
    ASSERT_TRUE(pumpUntil(all, [&] { return c.count(NET_EVENT_CONNECT) > 0; }));
    c.on([&] {
      EXPECT_EQ(netSessionGetConnectSt(c.session), NET_CONNECT_ESTABLISH);
      netEnumSessionsCancel();
      EXPECT_EQ(netPlayerSetData(name.c_str(), nullptr, 0, 1, 0), 1);
      return 0;
    });
  }

  void TearDown() override {
    clientNodes.clear();
    host.reset();
  }

  std::unique_ptr<Node> host;
  std::vector<std::unique_ptr<Node>> clientNodes;
  std::vector<Node*> all;
  uint16_t port = 0;
};

TEST_F(NetPeers, AHostIsFoundAndJoinedAndEverySideSeesEveryPlayer) {
  startSession(2);
  for (Node* n : all) {
    EXPECT_EQ(n->count(NET_EVENT_PLAYER_CREATE), 3u);
    n->on([&] {
      netPLAYER* local = netSessionGetPlayerLocal(n->session);
      EXPECT_NE(local, nullptr);
      return 0;
    });
    EXPECT_EQ(netSessionGetPlayerLocal(n->session) == nullptr, true);  // not this system's session
  }
  // A joining client's game sees the players already there and itself
  // created, then the connect.
  for (auto& c : clientNodes) {
    std::vector<uint32_t> types;
    for (const Seen& s : c->seen)
      if (s.session == c->session) types.push_back(s.type);
    ASSERT_FALSE(types.empty());
    size_t creates = 0;
    while (creates < types.size() && types[creates] == NET_EVENT_PLAYER_CREATE) creates++;
    ASSERT_LT(creates, types.size());
    EXPECT_EQ(types[creates], NET_EVENT_CONNECT);
    EXPECT_EQ(creates, static_cast<size_t>(&c - &clientNodes[0]) + 2);  // the host, those before, itself
  }
}

// Player data and session data travel as tagged blocks; a change of the
// session data reaches every side as a description change.
TEST_F(NetPeers, DataBlocksRoundTrip) {
  startSession(2);
  Node& c1 = *clientNodes[0];
  const std::vector<uint8_t> mine = block(7, "red");
  c1.on([&] { return netPlayerSetData(nullptr, mine.data(), static_cast<uint32_t>(mine.size()), 0, 1); });
  ASSERT_TRUE(pumpUntil(all, [&] {
    netPLAYER* p = playerNamed(*host, "c1");
    return p && host->on([&] { return netPlayerGetDataSize(p); }) == mine.size();
  }));
  host->on([&] {
    netPLAYER* p = playerNamed(*host, "c1");
    int32_t laps = 0;
    std::string colour;
    EXPECT_TRUE(readBlock(netPlayerGetDataPointer(p), netPlayerGetDataSize(p), &laps, &colour));
    EXPECT_EQ(laps, 7);
    EXPECT_EQ(colour, "red");
    return 0;
  });

  const std::vector<uint8_t> changed = block(5, "harbour");
  const size_t before = clientNodes[1]->count(NET_EVENT_SESSION_INFO);
  host->on(
      [&] { return netSessionSetData(host->session, changed.data(), static_cast<uint32_t>(changed.size())); });
  ASSERT_TRUE(pumpUntil(all, [&] { return clientNodes[1]->count(NET_EVENT_SESSION_INFO) > before; }));
  const Seen info = clientNodes[1]->of(NET_EVENT_SESSION_INFO).back();
  EXPECT_EQ(info.session, clientNodes[1]->session);
  EXPECT_EQ(info.b, 0);
  clientNodes[1]->on([&] {
    int32_t laps = 0;
    std::string track;
    EXPECT_TRUE(
        readBlock(netSessionGetDataPointer(info.session), netSessionGetDataSize(info.session), &laps, &track));
    EXPECT_EQ(laps, 5);
    EXPECT_EQ(track, "harbour");
    return 0;
  });
}

// To all with loopback reaches the sender too; without, only the others; to
// one, only that player, named as the sender on the other side; guaranteed
// messages arrive in order.
TEST_F(NetPeers, SendsReachOneOrAll) {
  startSession(2);
  Node& c1 = *clientNodes[0];
  Node& c2 = *clientNodes[1];
  auto send = [](Node& n, netPLAYER* to, const std::string& text, uint32_t flags) {
    return n.on([&] { return netPlayerSendTo(to, text.data(), static_cast<uint32_t>(text.size()), flags, 0); });
  };
  EXPECT_EQ(send(c1, NET_PLAYER_ALL, "all-loop", NET_SEND_GUARANTEED), 1);
  EXPECT_EQ(send(c1, NET_PLAYER_ALL, "all-noloop", NET_SEND_GUARANTEED | NET_SEND_NOLOOPBACK), 1);
  EXPECT_EQ(send(c1, playerNamed(c1, "c2"), "to-c2", NET_SEND_GUARANTEED), 1);
  for (int i = 0; i < 20; i++) EXPECT_EQ(send(*host, NET_PLAYER_ALL, "g" + std::to_string(i), 40), 1);
  auto has = [](const Node& n, const std::string& text) {
    for (const std::string& t : n.texts())
      if (t == text) return true;
    return false;
  };
  ASSERT_TRUE(pumpUntil(all, [&] {
    return has(*host, "all-loop") && has(c2, "all-loop") && has(c1, "all-loop") && has(*host, "all-noloop") &&
           has(c2, "all-noloop") && has(c2, "to-c2") && has(c1, "g19") && has(c2, "g19");
  }));
  // A little longer for anything that should not come.
  pumpFor(all, 200);
  EXPECT_FALSE(has(c1, "all-noloop"));
  EXPECT_FALSE(has(*host, "to-c2"));
  EXPECT_FALSE(has(c1, "to-c2"));
  EXPECT_FALSE(has(*host, "g0"));  // the host's own sends without loopback
  for (Node* n : {&c1, &c2}) {
    std::vector<std::string> g;
    for (const std::string& t : n->texts())
      if (t[0] == 'g') g.push_back(t);
    ASSERT_EQ(g.size(), 20u);
    for (int i = 0; i < 20; i++) EXPECT_EQ(g[i], "g" + std::to_string(i));
  }
  for (const Seen& s : c2.of(NET_EVENT_RECEIVE))
    if (std::string(s.data.begin(), s.data.end()) == "to-c2")
      EXPECT_EQ(nameOf(c2, reinterpret_cast<netPLAYER*>(s.a)), "c1");
}

// The host removes a player: its session ends with reason 4 there, and the
// others see it destroyed with reason 1.
TEST_F(NetPeers, KillEndsTheVictimsSession) {
  startSession(2);
  Node& c1 = *clientNodes[0];
  Node& c2 = *clientNodes[1];
  netPLAYER* victim = playerNamed(*host, "c2");
  ASSERT_NE(victim, nullptr);
  EXPECT_EQ(c1.on([&] { return netPlayerKill(playerNamed(c1, "c2")); }), 0);  // only the host may
  EXPECT_EQ(host->on([&] { return netPlayerKill(victim); }), 1);
  ASSERT_TRUE(pumpUntil(all, [&] {
    return c2.count(NET_EVENT_TERMINATED) > 0 && host->count(NET_EVENT_PLAYER_DESTROY) > 0 &&
           c1.count(NET_EVENT_PLAYER_DESTROY) > 0;
  }));
  EXPECT_EQ(c2.of(NET_EVENT_TERMINATED)[0].b, NET_TERM_KILLED);
  EXPECT_EQ(c2.on([] { return netSessionGetActive(); }), nullptr);
  const Seen destroyed = host->of(NET_EVENT_PLAYER_DESTROY)[0];
  EXPECT_EQ(destroyed.a, reinterpret_cast<intptr_t>(victim));
  EXPECT_EQ(destroyed.b, NET_DESTROY_KILLED);
  EXPECT_EQ(c1.of(NET_EVENT_PLAYER_DESTROY)[0].b, NET_DESTROY_KILLED);
}

// The host ends its session: the client's ends too (ended by the host), its
// peer starts afresh, and it joins the host's next session.
TEST_F(NetPeers, AClientJoinsAgainAfterTheHostEndedTheSession) {
  startSession(1);
  Node& c1 = *clientNodes[0];
  EXPECT_EQ(host->on([&] { return netSessionEnd(host->session); }), 1);
  ASSERT_TRUE(pumpUntil(all, [&] { return c1.count(NET_EVENT_TERMINATED) > 0; }));
  const Seen ended = c1.of(NET_EVENT_TERMINATED)[0];
  EXPECT_EQ(ended.session, c1.session);
  EXPECT_EQ(ended.b, NET_TERM_HOST);
  EXPECT_EQ(c1.on([] { return netSessionGetActive(); }), nullptr);
  EXPECT_EQ(c1.on([&] { return netSessionGetConnectSt(ended.session); }), 0u);  // no longer a session
  host->seen.clear();
  c1.seen.clear();
  hostStart();
  join(c1, "c1");
  ASSERT_TRUE(pumpUntil(all, [&] { return playerNamed(*host, "c1") && playerNamed(c1, "host"); }));
  EXPECT_EQ(c1.on([] { return netSessionGetActive(); }), c1.session);
}

// Over a link that delays each datagram 20 ms, the probe sent to a new
// player comes back with a latency above 0.
TEST_F(NetPeers, LatencyAfterAProbe) {
  startSession(1, 20);
  netPLAYER* client = playerNamed(*host, "c1");
  ASSERT_NE(client, nullptr);
  ASSERT_TRUE(pumpUntil(all, [&] { return host->on([&] { return netPlayerGetLatencyMS(client); }) > 0; }));
}

// Systems end while the others still send: a client first, then the host;
// the last client sees its session end.
TEST_F(NetPeers, TeardownWithTrafficInFlight) {
  startSession(3);
  auto blast = [](Node& n) {
    n.on([&] {
      for (int i = 0; i < 30; i++) {
        netPlayerSendTo(NET_PLAYER_ALL, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 37, 48, 0);
        netPlayerSendTo(NET_PLAYER_ALL, "guaranteed", 10, 40, 0);
      }
      return 0;
    });
  };
  for (Node* n : all) blast(*n);
  clientNodes[0]->on([] {
    netSystemTerm();
    EXPECT_EQ(_netSystemAddressesHeld(), 0);
    return 0;
  });
  std::vector<Node*> rest = {host.get(), clientNodes[1].get(), clientNodes[2].get()};
  for (Node* n : rest) blast(*n);
  for (Node* n : rest) n->pump();
  host->on([] {
    netSystemTerm();
    EXPECT_EQ(_netSystemAddressesHeld(), 0);
    return 0;
  });
  blast(*clientNodes[1]);
  std::vector<Node*> left = {clientNodes[1].get(), clientNodes[2].get()};
  ASSERT_TRUE(pumpUntil(left, [&] {
    return clientNodes[1]->count(NET_EVENT_TERMINATED) > 0 && clientNodes[2]->count(NET_EVENT_TERMINATED) > 0;
  }));
  const intptr_t reason = clientNodes[1]->of(NET_EVENT_TERMINATED)[0].b;
  EXPECT_TRUE(reason == NET_TERM_HOST || reason == NET_TERM_CONNLOST) << reason;
  clientNodes[2]->on([] {
    netSystemTerm();
    EXPECT_EQ(_netSystemAddressesHeld(), 0);
    return 0;
  });
}

}  // namespace
