// Peers that break the protocol, driven by a raw ENet client and a plain UDP
// socket: forged sender ids, oversized packets, a client's kill or
// termination, wrong GUIDs or version, joins over the limits, a connection
// that never joins, an enumeration flood. Each is refused or dropped, and the
// honest peers go on.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>

#include "platform/play8/play8.h"
#include "platform/play8/play8_wire.h"
#include "platform/play8/tests/play8_harness.h"

using namespace p8test;
using p8wire::Message;

namespace {

// What the raw client kept of each message it got.
struct Got {
  p8wire::Kind kind;
  uint32_t id = 0;
  uint32_t from = 0;
  uint32_t reason = 0;
  std::vector<uint8_t> payload;
};

class RawClient {
 public:
  // A socket with room for `connections` connections to the host.
  explicit RawClient(size_t connections = 1) {
    enet_initialize();
    host_ = enet_host_create(nullptr, connections, p8wire::kChannelCount, 0, 0);
    if (host_) enet_host_compress_with_range_coder(host_);  // as the protocol's version asks
  }
  // Destroyed without a disconnect: to the host it vanishes.
  ~RawClient() {
    if (host_) enet_host_destroy(host_);
  }
  bool connect(uint16_t port, uint32_t data = p8wire::kMagic) {
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    a.port = port;
    peer_ = enet_host_connect(host_, &a, p8wire::kChannelCount, data);
    return peer_ && pump([&] { return connected || disconnected; }) && connected;
  }
  void sendBytes(const std::vector<uint8_t>& bytes, uint8_t channel = 0,
                 uint32_t flags = ENET_PACKET_FLAG_RELIABLE) {
    ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), flags);
    if (enet_peer_send(peer_, channel, p) < 0) enet_packet_destroy(p);
    enet_host_flush(host_);
  }
  void send(const Message& m) { sendBytes(p8wire::encode(m)); }
  // Services until done() holds or the bound passes.
  bool pump(const std::function<bool()>& done, int ms = kWaitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      ENetEvent ev;
      if (enet_host_service(host_, &ev, 10) <= 0) continue;
      if (ev.type == ENET_EVENT_TYPE_CONNECT) connected = true;
      if (ev.type == ENET_EVENT_TYPE_DISCONNECT) disconnected = true;
      if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
        Message m;
        if (p8wire::decode(ev.packet->data, ev.packet->dataLength, &m)) {
          // A batch's items are kept as the messages they carry.
          for (const p8wire::Item& it : m.items)
            got.push_back(Got{p8wire::KIND_DATA, 0, it.id, 0, std::vector<uint8_t>(it.data, it.data + it.size)});
          Got g{m.kind, m.id, m.from, m.reason, {}};
          if (m.kind == p8wire::KIND_DATA) g.payload.assign(m.payload, m.payload + m.payloadSize);
          if (m.kind != p8wire::KIND_BATCH) got.push_back(g);
        }
        enet_packet_destroy(ev.packet);
      }
    }
    return true;
  }
  bool has(p8wire::Kind kind) const {
    for (const Got& g : got)
      if (g.kind == kind) return true;
    return false;
  }
  // Joins as a well-behaved client would; the id given, 0 when refused.
  uint32_t join(const p8Guid& instance, const p8Guid& application = kApp, uint16_t version = p8wire::kVersion) {
    Message m;
    m.kind = p8wire::KIND_JOIN_REQ;
    m.magic = p8wire::kMagic;
    m.version = version;
    m.application = application;
    m.instance = instance;
    send(m);
    pump([&] { return has(p8wire::KIND_JOIN_ACK) || has(p8wire::KIND_JOIN_REJECT) || disconnected; });
    for (const Got& g : got)
      if (g.kind == p8wire::KIND_JOIN_ACK) return g.id;
    return 0;
  }

  bool connected = false;
  bool disconnected = false;
  std::vector<Got> got;

 private:
  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
};

p8Guid instanceOf(TestPeer& h) {
  DescCopy d;
  EXPECT_EQ(getDesc(h.peer, &d), P8_OK);
  return d.desc()->instance;
}

Message data(uint32_t from, uint32_t to, const std::string& text, const std::vector<uint8_t>& keep = {}) {
  static std::vector<uint8_t> store;
  store = keep.empty() ? bytesOf(text) : keep;
  Message m;
  m.kind = p8wire::KIND_DATA;
  m.from = from;
  m.to = to;
  m.sendFlags = P8_SEND_GUARANTEED;
  m.payload = store.data();
  m.payloadSize = static_cast<uint32_t>(store.size());
  return m;
}

// The honest pair still talks both ways.
void stillTalking(TestPeer& h, TestPeer& c, const std::string& word) {
  const p8Id hid = h.localId();
  const p8Id cid = c.localId();
  ASSERT_EQ(send(c, hid, word, P8_SEND_GUARANTEED), P8_OK);
  ASSERT_EQ(send(h, cid, word, P8_SEND_GUARANTEED), P8_OK);
  EXPECT_TRUE(h.waitFor([&](const std::vector<Event>& ev) { return hasReceive(ev, cid, word); }));
  EXPECT_TRUE(c.waitFor([&](const std::vector<Event>& ev) { return hasReceive(ev, hid, word); }));
}

// A host, an honest client and a raw one that joined, the client told of it:
// the raw client's id, 0 when any step failed.
uint32_t rawBeside(TestPeer& h, TestPeer& c, RawClient& raw) {
  host(h);
  if (join(c, h) != P8_OK || !raw.connect(h.port())) return 0;
  const uint32_t rawId = raw.join(instanceOf(h));
  if (rawId == 0) return 0;
  const bool told = c.waitFor([&](const std::vector<Event>& ev) {
    for (const Event& e : ev)
      if (e.msgId == P8_MSG_CREATE_PLAYER && e.id == rawId) return true;
    return false;
  });
  return told ? rawId : 0;
}

}  // namespace

TEST(Play8Rogue, ForgedSenderIdsAreReplacedByTheConnections) {
  TestPeer h, c;
  RawClient raw;
  const uint32_t rawId = rawBeside(h, c, raw);
  ASSERT_NE(rawId, 0u);
  raw.send(data(h.localId(), P8_ID_ALL_PLAYERS, "forged"));  // claims to be the host
  raw.send(data(c.localId(), h.localId(), "to-host"));       // claims to be the client
  EXPECT_TRUE(c.waitFor([&](const std::vector<Event>& ev) { return hasReceive(ev, rawId, "forged"); }));
  EXPECT_TRUE(h.waitFor([&](const std::vector<Event>& ev) {
    return hasReceive(ev, rawId, "forged") && hasReceive(ev, rawId, "to-host");
  }));
  EXPECT_FALSE(hasReceive(c.snapshot(), h.localId(), "forged"));
  EXPECT_FALSE(hasReceive(h.snapshot(), c.localId(), "to-host"));
  // What the client relays to the raw one carries the client's id.
  ASSERT_EQ(send(c, rawId, "hello", P8_SEND_GUARANTEED), P8_OK);
  ASSERT_TRUE(raw.pump([&] {
    for (const Got& g : raw.got)
      if (g.kind == p8wire::KIND_DATA && g.payload == bytesOf("hello")) return true;
    return false;
  }));
  for (const Got& g : raw.got)
    if (g.kind == p8wire::KIND_DATA) EXPECT_EQ(g.from, c.localId());
}

// A client's batch: each item is a message of its own, stamped with the
// connection's id and passed to those it names (an item to the sender
// itself to nobody); a batch whose count is past its items is refused
// whole and its sender dropped.
TEST(Play8Rogue, AClientsBatchIsStampedAndABadOneDropsIt) {
  TestPeer h, c;
  RawClient raw;
  const uint32_t rawId = rawBeside(h, c, raw);
  ASSERT_NE(rawId, 0u);
  const std::vector<std::pair<uint32_t, std::vector<uint8_t>>> items = {
      {P8_ID_ALL_PLAYERS, bytesOf("b-all")},
      {h.localId(), bytesOf("b-host")},
      {c.localId(), bytesOf("b-client")},
      {rawId, bytesOf("b-self")},
  };
  Message b;
  b.kind = p8wire::KIND_BATCH;
  b.sendFlags = P8_SEND_GUARANTEED;
  for (const auto& [id, bytes] : items)
    b.items.push_back(p8wire::Item{id, bytes.data(), static_cast<uint32_t>(bytes.size())});
  raw.send(b);
  EXPECT_TRUE(c.waitFor([&](const std::vector<Event>& ev) {
    return hasReceive(ev, rawId, "b-all") && hasReceive(ev, rawId, "b-client");
  }));
  EXPECT_TRUE(h.waitFor([&](const std::vector<Event>& ev) {
    return hasReceive(ev, rawId, "b-all") && hasReceive(ev, rawId, "b-host");
  }));
  EXPECT_FALSE(hasReceive(c.snapshot(), rawId, "b-host"));
  EXPECT_FALSE(hasReceive(h.snapshot(), rawId, "b-client"));
  for (TestPeer* p : {&h, &c}) EXPECT_FALSE(hasReceive(p->snapshot(), rawId, "b-self"));
  std::vector<uint8_t> bad = p8wire::encode(b);
  bad[2] = 5;  // the count
  const size_t receivedBefore = c.count(P8_MSG_RECEIVE);
  raw.sendBytes(bad);
  EXPECT_TRUE(raw.pump([&] { return raw.disconnected; }));
  EXPECT_TRUE(
      h.waitFor([&](const std::vector<Event>& ev) { return hasDestroy(ev, rawId, P8_DESTROY_CONNECTIONLOST); }));
  EXPECT_EQ(c.count(P8_MSG_RECEIVE), receivedBefore);  // nothing of the refused batch
  stillTalking(h, c, "after the batch");
}

// One 513-byte batch of 255 empty items would be 255 messages of nothing for
// every peer: the batch is refused whole and its sender dropped.
TEST(Play8Rogue, ABatchOfEmptyItemsIsRefusedAndItsSenderDropped) {
  TestPeer h, c;
  RawClient raw;
  const uint32_t rawId = rawBeside(h, c, raw);
  ASSERT_NE(rawId, 0u);
  std::vector<uint8_t> empties = {p8wire::KIND_BATCH, 0, 255};
  for (int i = 0; i < 255; i++) empties.insert(empties.end(), {0, 0});  // to every player, no bytes
  ASSERT_EQ(empties.size(), 513u);
  const size_t hostBefore = h.count(P8_MSG_RECEIVE), clientBefore = c.count(P8_MSG_RECEIVE);
  raw.sendBytes(empties);
  EXPECT_TRUE(raw.pump([&] { return raw.disconnected; }));
  EXPECT_TRUE(
      h.waitFor([&](const std::vector<Event>& ev) { return hasDestroy(ev, rawId, P8_DESTROY_CONNECTIONLOST); }));
  EXPECT_EQ(h.count(P8_MSG_RECEIVE), hostBefore);
  EXPECT_EQ(c.count(P8_MSG_RECEIVE), clientBefore);
  stillTalking(h, c, "after the empty items");
  // Nor can a peer send an empty message of its own.
  EXPECT_EQ(h.peer->SendTo(c.localId(), "", 0, 0, nullptr, P8_SEND_GUARANTEED), P8_ERR_INVALIDPARAM);
}

TEST(Play8Rogue, OversizedPacketsAreDropped) {
  p8PeerOptions o = testOptions();
  o.peerTimeoutMs = 1500;
  TestPeer h(o);
  host(h);
  TestPeer c(o);
  ASSERT_EQ(join(c, h), P8_OK);
  // Over ENet's packet limit: never delivered; the sender's resends go
  // unanswered until the host drops it.
  RawClient big;
  ASSERT_TRUE(big.connect(h.port()));
  const uint32_t bigId = big.join(instanceOf(h));
  ASSERT_NE(bigId, 0u);
  std::vector<uint8_t> huge(p8wire::kMaxPacket + 1000, 0);
  p8wire::encodeDataHeader(huge.data(), bigId, 0, P8_SEND_GUARANTEED);
  big.sendBytes(huge);
  // Over the user data limit but inside a packet: the message is refused
  // and its sender dropped.
  RawClient over;
  ASSERT_TRUE(over.connect(h.port()));
  const uint32_t overId = over.join(instanceOf(h));
  ASSERT_NE(overId, 0u);
  std::vector<uint8_t> payload(P8_MAX_USER_DATA + 1, 'o');
  over.send(data(overId, 0, "", payload));
  EXPECT_TRUE(over.pump([&] { return over.disconnected; }));
  EXPECT_TRUE(h.waitFor([&](const std::vector<Event>& ev) {
    return hasDestroy(ev, overId, P8_DESTROY_CONNECTIONLOST) && hasDestroy(ev, bigId, P8_DESTROY_CONNECTIONLOST);
  }));
  big.pump([&] { return big.disconnected; }, 100);  // keep its side serviced a moment
  for (const Event& e : h.all(P8_MSG_RECEIVE)) EXPECT_LE(e.data.size(), P8_MAX_USER_DATA);
  stillTalking(h, c, "after-oversize");
}

TEST(Play8Rogue, AClientCannotKillTerminateOrSpeakForTheHost) {
  TestPeer h;
  host(h);
  TestPeer c;
  ASSERT_EQ(join(c, h), P8_OK);
  const p8Id cid = c.localId();
  // Each a message only the host may send.
  std::vector<Message> forged(5);
  forged[0].kind = p8wire::KIND_TERMINATE;
  forged[0].reason = P8_DESTROY_HOSTDESTROYEDPLAYER;
  forged[0].bytes = bytesOf("KILL");
  forged[1].kind = p8wire::KIND_TERMINATE;
  forged[1].reason = P8_DESTROY_SESSIONTERMINATED;
  forged[2].kind = p8wire::KIND_PLAYER_REMOVE;
  forged[2].id = cid;
  forged[2].reason = P8_DESTROY_HOSTDESTROYEDPLAYER;
  forged[3].kind = p8wire::KIND_APP_DESC;
  forged[3].desc.name = u"hijacked";
  forged[4].kind = p8wire::KIND_INFO;
  forged[4].id = cid;
  for (size_t i = 0; i < forged.size(); i++) {
    RawClient raw;
    ASSERT_TRUE(raw.connect(h.port()));
    const uint32_t rawId = raw.join(instanceOf(h));
    ASSERT_NE(rawId, 0u);
    raw.send(forged[i]);
    EXPECT_TRUE(raw.pump([&] { return raw.disconnected; })) << i;
    EXPECT_TRUE(h.waitFor([&](const std::vector<Event>& ev) {
      return hasDestroy(ev, rawId, P8_DESTROY_CONNECTIONLOST);
    })) << i;
  }
  stillTalking(h, c, "after-forgeries");
  EXPECT_EQ(c.count(P8_MSG_TERMINATE_SESSION), 0u);
  EXPECT_EQ(c.count(P8_MSG_APPLICATION_DESC), 0u);
  EXPECT_FALSE(hasDestroy(c.snapshot(), cid, P8_DESTROY_HOSTDESTROYEDPLAYER));
  EXPECT_EQ(h.count(P8_MSG_TERMINATE_SESSION), 0u);
  DescCopy d;
  ASSERT_EQ(getDesc(c.peer, &d), P8_OK);
  EXPECT_EQ(std::u16string(d.desc()->sessionName), u"race");
  EXPECT_EQ(d.desc()->currentPlayers, 2u);
}

TEST(Play8Rogue, WrongGuidsOrVersionAreRefused) {
  TestPeer h;
  host(h);
  const p8Guid instance = instanceOf(h);
  p8Guid otherApp = kApp;
  otherApp.b[15] ^= 0x80;
  p8Guid otherInstance = instance;
  otherInstance.b[0] ^= 1;
  struct Case {
    const char* what;
    p8Guid instance;
    p8Guid application;
    uint16_t version;
  } cases[] = {
      {"application", instance, otherApp, p8wire::kVersion},
      {"instance", otherInstance, kApp, p8wire::kVersion},
      {"version", instance, kApp, static_cast<uint16_t>(p8wire::kVersion + 1)},
  };
  for (const Case& c : cases) {
    RawClient raw;
    ASSERT_TRUE(raw.connect(h.port())) << c.what;
    EXPECT_EQ(raw.join(c.instance, c.application, c.version), 0u) << c.what;
    EXPECT_TRUE(raw.has(p8wire::KIND_JOIN_REJECT)) << c.what;
    EXPECT_TRUE(raw.pump([&] { return raw.disconnected; })) << c.what;
  }
  // A connection without the protocol's magic is dropped at once.
  RawClient stranger;
  stranger.connect(h.port(), 0x1234);
  EXPECT_TRUE(stranger.pump([&] { return stranger.disconnected; }));
  EXPECT_EQ(h.count(P8_MSG_CREATE_PLAYER), 1u);  // only the host itself
  TestPeer c;
  ASSERT_EQ(join(c, h), P8_OK);
  stillTalking(h, c, "after-refusals");
}

// A game joins once: a second connection from its socket (the address and
// port of one already in the session) is refused, and the session keeps one
// player for that game; another game still joins.
TEST(Play8Rogue, ASecondConnectionFromAGameAlreadyJoinedIsRefused) {
  TestPeer h;
  host(h);
  RawClient raw(2);
  ASSERT_TRUE(raw.connect(h.port()));
  ASSERT_NE(raw.join(instanceOf(h)), 0u);
  raw.got.clear();
  raw.connected = false;
  ASSERT_TRUE(raw.connect(h.port()));
  EXPECT_EQ(raw.join(instanceOf(h)), 0u);
  EXPECT_TRUE(raw.has(p8wire::KIND_JOIN_REJECT));
  TestPeer c;
  ASSERT_EQ(join(c, h), P8_OK);
  const p8Id cid = c.localId();
  ASSERT_TRUE(h.waitFor([&](const std::vector<Event>& ev) {
    for (const Event& e : ev)
      if (e.msgId == P8_MSG_CREATE_PLAYER && e.id == cid) return true;
    return false;
  }));
  EXPECT_EQ(h.count(P8_MSG_CREATE_PLAYER), 3u);  // the host, the game's first connection, the other game
}

TEST(Play8Rogue, JoinsOverTheLimitsAreRefused) {
  // Eight at most: the host and seven.
  TestPeer h;
  host(h, 8);
  std::vector<std::unique_ptr<RawClient>> raws;
  for (int i = 0; i < 7; i++) {
    raws.push_back(std::make_unique<RawClient>());
    ASSERT_TRUE(raws.back()->connect(h.port()));
    ASSERT_NE(raws.back()->join(instanceOf(h)), 0u) << i;
  }
  RawClient ninth;
  ASSERT_TRUE(ninth.connect(h.port()));
  EXPECT_EQ(ninth.join(instanceOf(h)), 0u);
  EXPECT_TRUE(ninth.has(p8wire::KIND_JOIN_REJECT));
  // The description's own limit.
  TestPeer small;
  host(small, 3);
  TestPeer a, b, c;
  EXPECT_EQ(join(a, small), P8_OK);
  EXPECT_EQ(join(b, small), P8_OK);
  EXPECT_EQ(join(c, small), P8_ERR_HOSTREJECTEDCONNECTION);
  stillTalking(small, a, "full-but-fine");
}

TEST(Play8Rogue, AConnectionThatNeverJoinsIsDropped) {
  p8PeerOptions o = testOptions();
  o.joinTimeoutMs = 300;
  TestPeer h(o);
  host(h);
  RawClient silent;
  ASSERT_TRUE(silent.connect(h.port()));
  EXPECT_TRUE(silent.pump([&] { return silent.disconnected; }));
  // Data before a join drops the connection at once.
  RawClient early;
  ASSERT_TRUE(early.connect(h.port()));
  early.send(data(5, 0, "early"));
  EXPECT_TRUE(early.pump([&] { return early.disconnected; }));
  EXPECT_EQ(h.count(P8_MSG_RECEIVE), 0u);
  TestPeer c(o);
  ASSERT_EQ(join(c, h), P8_OK);
  stillTalking(h, c, "after-silence");
}

TEST(Play8Rogue, EnumerationFloodGetsNoLargerAnswers) {
  TestPeer h;
  // The largest reply there is: the longest name, the most data.
  const std::u16string name(P8_MAX_NAME - 1, u'n');
  const std::string appData(P8_MAX_USER_DATA, 's');
  p8AppDesc desc = appDesc(8, name.c_str(), appData);
  ASSERT_EQ(h.peer->Host(desc, nullptr, 0, 0), P8_OK);
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(h.port());
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  p8wire::EnumQuery q;
  q.application = kApp;
  std::vector<uint8_t> query = p8wire::encodeEnumQuery(q);
  auto sendQuery = [&](const std::vector<uint8_t>& bytes) {
    sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  };
  // Unpadded queries, then one padded marker: only the marker is answered.
  const std::vector<uint8_t> unpadded(query.begin(), query.begin() + 30);
  for (int i = 0; i < 200; i++) sendQuery(unpadded);
  q.handle = 0xBEEF;
  sendQuery(p8wire::encodeEnumQuery(q));
  // Then a flood of padded ones.
  const int flood = 300;
  q.handle = 1;
  for (int i = 0; i < flood; i++) sendQuery(p8wire::encodeEnumQuery(q));
  int answers = 0;
  int markers = 0;
  size_t largest = 0;
  // Until all came, or none for a while once they started.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  auto last = std::chrono::steady_clock::now();
  std::vector<uint8_t> buf(4096);
  while (answers < flood + 1 && std::chrono::steady_clock::now() < end) {
    if (answers && std::chrono::steady_clock::now() - last > std::chrono::milliseconds(500)) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    last = std::chrono::steady_clock::now();
    const ssize_t n = recv(fd, buf.data(), buf.size(), 0);
    if (n <= 0) continue;
    answers++;
    largest = std::max(largest, size_t(n));
    p8wire::EnumReply r;
    ASSERT_TRUE(p8wire::decodeEnumReply(buf.data(), size_t(n), &r));
    if (r.handle == 0xBEEF) {
      markers++;
      EXPECT_EQ(answers, 1) << "an unpadded query was answered before the marker";
    }
  }
  close(fd);
  EXPECT_EQ(markers, 1);
  EXPECT_GT(answers, 1);  // loopback may drop some under the flood, not all
  EXPECT_LE(answers, flood + 1);
  EXPECT_EQ(largest, p8wire::kEnumReplyMax);
  EXPECT_LE(largest, query.size());
  // An honest search still works.
  TestPeer c;
  p8Address* a = address("127.0.0.1", h.port());
  p8AppDesc want = appDesc();
  ASSERT_EQ(c.peer->EnumHosts(want, a, nullptr, 0, 50, 0, nullptr, 0), P8_PENDING);
  a->Release();
  EXPECT_TRUE(c.waitCount(P8_MSG_ENUM_HOSTS_RESPONSE, 1));
}
