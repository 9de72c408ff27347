// The ENet peer in process, 2-4 peers on 127.0.0.1: lifecycle, providers,
// hosting and joining, sends (order, loopback, from inside the handler, kept
// buffers), the endings, descriptions and player information, enumeration,
// a lossy link and teardown with traffic in flight.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

#include "platform/play8/play8.h"
#include "platform/play8/tests/play8_harness.h"

using namespace p8test;

namespace {

// A host and n clients joined in that order; ids[0] is the host's.
struct Session {
  explicit Session(int clients, const p8PeerOptions& o = testOptions(), uint32_t maxPlayers = 8) {
    h = std::make_unique<TestPeer>(o);
    host(*h, maxPlayers);
    ids.push_back(h->localId());
    for (int i = 0; i < clients; i++) {
      p8PeerOptions oi = o;
      oi.seed = o.seed + static_cast<uint32_t>(i) + 1;  // each link its own draws
      c.push_back(std::make_unique<TestPeer>(oi));
      EXPECT_EQ(join(*c.back(), *h), P8_OK);
      ids.push_back(c.back()->localId());
    }
    // A client hears of the players who joined after it from the host, a
    // little later: every client knows every player before a test sends.
    for (const auto& client : c) EXPECT_TRUE(client->waitCount(P8_MSG_CREATE_PLAYER, ids.size()));
  }
  std::unique_ptr<TestPeer> h;
  std::vector<std::unique_ptr<TestPeer>> c;
  std::vector<p8Id> ids;
};

std::string numbered(int i) { return "msg-" + std::to_string(i); }

}  // namespace

TEST(Play8Lifecycle, CallsOutOfTurnAreRefused) {
  p8PeerOptions o = testOptions();
  p8Peer* p = nullptr;
  ASSERT_EQ(p8CreatePeer(&o, &p), P8_OK);
  EXPECT_EQ(p->Close(0), P8_ERR_NOTINITIALIZED);
  p8AppDesc d = appDesc();
  EXPECT_EQ(p->Host(d, nullptr, 0, 0), P8_ERR_NOTINITIALIZED);
  EXPECT_EQ(p->SendTo(0, "x", 1, 0, nullptr, 0), P8_ERR_NOTINITIALIZED);
  EXPECT_EQ(p->Initialize(nullptr, nullptr, 0), P8_ERR_INVALIDPARAM);
  p->Release();
  p8PeerOptions bad = testOptions();
  bad.lossRate = 1.0f;
  EXPECT_EQ(p8CreatePeer(&bad, &p), P8_ERR_INVALIDPARAM);
  bad = testOptions();
  bad.delayMs = 40;
  bad.jitterMs = 41;  // a delay below zero
  EXPECT_EQ(p8CreatePeer(&bad, &p), P8_ERR_INVALIDPARAM);
}

TEST(Play8Lifecycle, CloseAndInitializeMakeAFreshPeer) {
  TestPeer a;
  EXPECT_EQ(a.peer->Initialize(
                &a, [](void*, uint32_t, void*) { return P8_OK; }, 0),
            P8_ERR_ALREADYINITIALIZED);
  host(a);
  DescCopy first;
  ASSERT_EQ(getDesc(a.peer, &first), P8_OK);
  p8AppDesc d = appDesc();
  EXPECT_EQ(a.peer->Host(d, nullptr, 0, 0), P8_ERR_INVALIDCALL);  // one session at a time
  ASSERT_EQ(a.peer->Close(0), P8_OK);
  EXPECT_EQ(a.peer->GetLocalPort(), 0);
  DescCopy none;
  EXPECT_EQ(getDesc(a.peer, &none), P8_ERR_NOTINITIALIZED);
  a.clear();
  ASSERT_EQ(a.peer->Initialize(
                &a, [](void*, uint32_t, void*) { return P8_OK; }, 0),
            P8_OK);
  ASSERT_EQ(a.peer->Host(d, nullptr, 0, 0), P8_OK);
  DescCopy second;
  ASSERT_EQ(getDesc(a.peer, &second), P8_OK);
  EXPECT_NE(first.desc()->instance, second.desc()->instance);
  EXPECT_EQ(a.count(P8_MSG_CREATE_PLAYER), 0u);  // this handler is not the recorder
}

TEST(Play8Providers, TcpIpOnlyWithTheRetryInterval) {
  TestPeer a;
  uint32_t count = 0;
  EXPECT_EQ(a.peer->EnumServiceProviders(nullptr, &count, 0), P8_ERR_BUFFERTOOSMALL);
  EXPECT_EQ(count, 1u);
  p8ProviderInfo list[4];
  count = 4;
  ASSERT_EQ(a.peer->EnumServiceProviders(list, &count, 0), P8_OK);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(list[0].guid, P8_SP_TCPIP);
  EXPECT_STREQ(list[0].name, "TCP/IP");
  p8SPCaps caps{};
  caps.size = sizeof caps;
  ASSERT_EQ(a.peer->GetSPCaps(P8_SP_TCPIP, &caps, 0), P8_OK);
  EXPECT_EQ(caps.defaultEnumRetryIntervalMs, testOptions().enumRetryMs);
  EXPECT_EQ(a.peer->GetSPCaps(P8_SP_SERIAL, &caps, 0), P8_ERR_UNSUPPORTED);
}

TEST(Play8Address, ComponentsAreValues) {
  p8Address* a = nullptr;
  ASSERT_EQ(p8CreateAddress(&a), P8_OK);
  p8Guid sp;
  EXPECT_EQ(a->GetSP(&sp), P8_ERR_INVALIDCALL);
  a->SetSP(P8_SP_TCPIP);
  const uint32_t port = 2300;
  struct Case {
    const char* name;
    const void* data;
    uint32_t size;
    uint32_t type;
    p8Result want;
  } cases[] = {
      {P8_KEY_HOSTNAME, "10.0.0.1", 9, P8_DATATYPE_STRING_ANSI, P8_OK},
      {P8_KEY_HOSTNAME, "abc", 3, P8_DATATYPE_STRING_ANSI, P8_ERR_INVALIDPARAM},  // no terminating zero
      {P8_KEY_PORT, &port, 4, P8_DATATYPE_DWORD, P8_OK},
      {P8_KEY_PORT, &port, 2, P8_DATATYPE_DWORD, P8_ERR_INVALIDPARAM},
      {P8_KEY_PROGRAM, &kApp, 16, P8_DATATYPE_GUID, P8_OK},
      {P8_KEY_PROGRAM, &kApp, 15, P8_DATATYPE_GUID, P8_ERR_INVALIDPARAM},
      {"blob", &kApp, 300, P8_DATATYPE_BINARY, P8_ERR_INVALIDPARAM},  // over 256 bytes
      {"", &port, 4, P8_DATATYPE_DWORD, P8_ERR_INVALIDPARAM},
      {"odd", &port, 4, 99, P8_ERR_INVALIDPARAM},
  };
  for (const Case& c : cases) EXPECT_EQ(a->AddComponent(c.name, c.data, c.size, c.type), c.want) << c.name;
  a->AddComponent(P8_KEY_HOSTNAME, "host", 5, P8_DATATYPE_STRING_ANSI);  // replaces
  p8Address* b = nullptr;
  ASSERT_EQ(a->Duplicate(&b), P8_OK);
  a->Release();
  char text[8];
  uint32_t size = 2;
  uint32_t type = 0;
  EXPECT_EQ(b->GetComponent(P8_KEY_HOSTNAME, text, &size, &type), P8_ERR_BUFFERTOOSMALL);
  EXPECT_EQ(size, 5u);
  size = sizeof text;
  ASSERT_EQ(b->GetComponent(P8_KEY_HOSTNAME, text, &size, &type), P8_OK);
  EXPECT_STREQ(text, "host");
  EXPECT_EQ(type, uint32_t(P8_DATATYPE_STRING_ANSI));
  uint32_t got = 0;
  size = 4;
  ASSERT_EQ(b->GetComponent(P8_KEY_PORT, &got, &size, &type), P8_OK);
  EXPECT_EQ(got, port);
  EXPECT_EQ(b->GetComponent(P8_KEY_DEVICE, &got, &size, &type), P8_ERR_INVALIDPARAM);
  ASSERT_EQ(b->GetSP(&sp), P8_OK);
  EXPECT_EQ(sp, P8_SP_TCPIP);
  for (int i = 0; i < 20; i++) {
    const std::string name = "c" + std::to_string(i);
    EXPECT_EQ(b->AddComponent(name.c_str(), &port, 4, P8_DATATYPE_DWORD) == P8_OK, i < 13) << i;  // 16 at most
  }
  b->Release();
}

TEST(Play8Machine, HostNameAndAddresses) {
  char name[64];
  EXPECT_TRUE(p8GetHostName(name, sizeof name));
  EXPECT_GT(std::strlen(name), 0u);
  char tiny[3];
  EXPECT_TRUE(p8GetHostName(tiny, sizeof tiny));
  EXPECT_LT(std::strlen(tiny), sizeof tiny);
  char list[16][64];
  const uint32_t n = p8GetLocalAddresses(list, 16);
  bool loopback = false;
  for (uint32_t i = 0; i < n; i++) loopback |= std::string(list[i]) == "127.0.0.1";
  EXPECT_TRUE(loopback);
  EXPECT_EQ(p8GetLocalAddresses(list, 1), 1u);
  EXPECT_EQ(p8GetLocalAddresses(list, 0), 0u);
  EXPECT_STREQ(p8ResultText(P8_ERR_NOTHOST), "not the host");
  EXPECT_STREQ(p8ResultText(12345), "unknown result");
}

TEST(Play8Host, ReportsTheLocalPlayerBeforeReturning) {
  TestPeer h;
  const std::string data(P8_MAX_USER_DATA, 'd');
  std::u16string longName(80, u'n');
  p8AppDesc d = appDesc(12, longName.c_str(), data);
  ASSERT_EQ(h.peer->Host(d, nullptr, 0, 0), P8_OK);
  const std::vector<Event> ev = h.snapshot();  // no wait: it is there already
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].msgId, uint32_t(P8_MSG_CREATE_PLAYER));
  EXPECT_NE(ev[0].id, 0u);
  EXPECT_EQ(ev[0].playerFlags, P8_PLAYER_LOCAL | P8_PLAYER_HOST);
  DescCopy got;
  uint32_t size = 10;
  EXPECT_EQ(h.peer->GetApplicationDesc(got.desc(), &size, 0), P8_ERR_BUFFERTOOSMALL);
  EXPECT_EQ(size, sizeof(p8AppDesc) + 2 * P8_MAX_NAME + P8_MAX_USER_DATA);
  ASSERT_EQ(getDesc(h.peer, &got), P8_OK);
  const p8AppDesc* g = got.desc();
  EXPECT_NE(g->instance, p8Guid{});
  EXPECT_EQ(g->application, kApp);
  EXPECT_EQ(g->maxPlayers, P8_MAX_PLAYERS);  // 12 asked
  EXPECT_EQ(g->currentPlayers, 1u);
  EXPECT_EQ(std::u16string(g->sessionName), longName.substr(0, P8_MAX_NAME - 1));
  ASSERT_EQ(g->appDataSize, P8_MAX_USER_DATA);
  EXPECT_EQ(std::memcmp(g->appData, data.data(), data.size()), 0);
  // Too much data is refused; a taken port too.
  TestPeer other;
  const std::string over(P8_MAX_USER_DATA + 1, 'x');
  p8AppDesc big = appDesc(8, u"x", over);
  EXPECT_EQ(other.peer->Host(big, nullptr, 0, 0), P8_ERR_INVALIDPARAM);
  p8Address* taken = address(nullptr, h.port());
  p8AppDesc small = appDesc();
  EXPECT_EQ(other.peer->Host(small, &taken, 1, 0), P8_ERR_ADDRESSING);
  taken->Release();
}

TEST(Play8Join, MembersAndJoinersSeeEachOther) {
  Session s(3);
  // Ids: not 0, all different.
  EXPECT_EQ(std::set<p8Id>(s.ids.begin(), s.ids.end()).size(), 4u);
  EXPECT_EQ(std::count(s.ids.begin(), s.ids.end(), 0u), 0);
  // The host saw itself and each joiner in join order.
  std::vector<p8Id> hostSaw;
  for (const Event& e : s.h->all(P8_MSG_CREATE_PLAYER)) hostSaw.push_back(e.id);
  EXPECT_EQ(hostSaw, s.ids);
  for (size_t i = 0; i < s.c.size(); i++) {
    TestPeer& c = *s.c[i];
    const size_t joiner = i + 1;
    // Each member before it, itself, and each later joiner.
    ASSERT_TRUE(c.waitCount(P8_MSG_CREATE_PLAYER, s.ids.size()));
    std::vector<p8Id> saw;
    for (const Event& e : c.all(P8_MSG_CREATE_PLAYER)) {
      saw.push_back(e.id);
      const uint32_t want = e.id == s.ids[0] ? P8_PLAYER_HOST : e.id == s.ids[joiner] ? P8_PLAYER_LOCAL : 0;
      EXPECT_EQ(e.playerFlags, want) << "client " << i << " player " << e.id;
    }
    EXPECT_EQ(std::set<p8Id>(saw.begin(), saw.end()), std::set<p8Id>(s.ids.begin(), s.ids.end()));
    EXPECT_EQ(saw.size(), s.ids.size());
    DescCopy d;
    ASSERT_EQ(getDesc(c.peer, &d), P8_OK);
    EXPECT_EQ(d.desc()->currentPlayers, 4u);
  }
}

TEST(Play8Join, RefusedForAnotherInstanceOrAFullSession) {
  TestPeer h;
  host(h, 2);
  TestPeer wrong;
  const p8Guid other = {{9, 9, 9}};
  EXPECT_EQ(join(wrong, h, &other), P8_ERR_HOSTREJECTEDCONNECTION);
  TestPeer first;
  EXPECT_EQ(join(first, h), P8_OK);
  TestPeer third;
  EXPECT_EQ(join(third, h), P8_ERR_HOSTREJECTEDCONNECTION);
  EXPECT_EQ(third.count(P8_MSG_CREATE_PLAYER), 0u);
  EXPECT_EQ(h.count(P8_MSG_CREATE_PLAYER), 2u);
  // A refused peer may try again elsewhere.
  TestPeer h2;
  host(h2);
  EXPECT_EQ(join(third, h2), P8_OK);
}

TEST(Play8Join, NobodyThereEndsInAFailure) {
  p8PeerOptions o = testOptions();
  o.peerTimeoutMs = 500;
  TestPeer c(o);
  TestPeer silent;  // a bound port with no session behind it
  p8AppDesc want = appDesc();
  p8Address* a = address("127.0.0.1", 1);
  p8Handle handle = 0;
  EXPECT_EQ(c.peer->Connect(want, a, nullptr, &handle, 0), P8_PENDING);
  EXPECT_EQ(c.peer->Connect(want, a, nullptr, &handle, 0), P8_ERR_INVALIDCALL);
  a->Release();
  const Event e = c.first(P8_MSG_CONNECT_COMPLETE);
  EXPECT_EQ(e.msgId, uint32_t(P8_MSG_CONNECT_COMPLETE));
  EXPECT_LT(e.result, 0);
  EXPECT_NE(e.result, P8_ERR_HOSTREJECTEDCONNECTION);
  p8Address* noName = address(nullptr, 1);
  EXPECT_EQ(c.peer->Connect(want, noName, nullptr, &handle, 0), P8_ERR_ADDRESSING);
  noName->Release();
}

TEST(Play8Join, CancelEndsAConnectInProgress) {
  TestPeer c;
  p8AppDesc want = appDesc();
  p8Address* a = address("127.0.0.1", 1);
  p8Handle handle = 0;
  ASSERT_EQ(c.peer->Connect(want, a, nullptr, &handle, 0), P8_PENDING);
  a->Release();
  ASSERT_EQ(c.peer->CancelAsyncOperation(handle, 0), P8_OK);
  const Event e = c.first(P8_MSG_CONNECT_COMPLETE);
  EXPECT_EQ(e.handle, handle);
  EXPECT_EQ(e.result, P8_ERR_USERCANCEL);
  EXPECT_EQ(c.peer->CancelAsyncOperation(handle, 0), P8_ERR_INVALIDPARAM);
}

TEST(Play8Send, GuaranteedMessagesKeepTheirOrder) {
  Session s(2);
  TestPeer& a = *s.c[0];
  TestPeer& b = *s.c[1];
  const int n = 300;
  for (int i = 0; i < n; i++) {
    const uint32_t flags = P8_SEND_GUARANTEED | (i % 3 == 0 ? P8_SEND_NOLOOPBACK : 0);
    ASSERT_EQ(send(a, i % 2 ? s.ids[2] : P8_ID_ALL_PLAYERS, numbered(i), flags), P8_OK);
  }
  ASSERT_TRUE(b.waitCount(P8_MSG_RECEIVE, n));
  std::vector<Event> got = b.all(P8_MSG_RECEIVE);
  ASSERT_EQ(got.size(), size_t(n));
  for (int i = 0; i < n; i++) {
    EXPECT_EQ(got[i].id, s.ids[1]);
    EXPECT_EQ(got[i].data, bytesOf(numbered(i))) << i;
  }
  // The host got the ones to all, in order, stamped with the sender.
  ASSERT_TRUE(s.h->waitCount(P8_MSG_RECEIVE, n / 2));
  got = s.h->all(P8_MSG_RECEIVE);
  ASSERT_EQ(got.size(), size_t(n / 2));
  for (int i = 0; i < n / 2; i++) EXPECT_EQ(got[i].data, bytesOf(numbered(2 * i)));
}

TEST(Play8Send, LoopbackToAllAndToItself) {
  Session s(1);
  TestPeer& a = *s.c[0];
  const p8Id me = s.ids[1];
  for (uint32_t extra : {0u, P8_SEND_GUARANTEED, P8_SEND_NONSEQUENTIAL}) {
    a.clear();
    ASSERT_EQ(send(a, P8_ID_ALL_PLAYERS, "quiet", P8_SEND_NOLOOPBACK | extra), P8_OK);
    ASSERT_EQ(send(a, P8_ID_ALL_PLAYERS, "all", extra), P8_OK);
    ASSERT_EQ(send(a, me, "self", extra), P8_OK);
    ASSERT_TRUE(a.waitFor([&](const std::vector<Event>& ev) { return hasReceive(ev, me, "self"); }));
    // Loopback is delivered in order, so the quiet one would be here by now.
    const std::vector<Event> got = a.all(P8_MSG_RECEIVE);
    ASSERT_EQ(got.size(), 2u) << extra;
    EXPECT_EQ(got[0].data, bytesOf("all"));
    EXPECT_EQ(got[1].data, bytesOf("self"));
    for (const Event& e : got) EXPECT_EQ(e.id, me);
  }
  // The host too, and a send to a player nobody knows is refused.
  s.h->clear();
  ASSERT_EQ(send(*s.h, s.ids[0], "mine", 0), P8_OK);
  ASSERT_TRUE(s.h->waitFor([&](const std::vector<Event>& ev) { return hasReceive(ev, s.ids[0], "mine"); }));
  EXPECT_EQ(send(*s.h, 999, "who", 0), P8_ERR_INVALIDPLAYER);
  const std::string big(P8_MAX_USER_DATA + 1, 'b');
  EXPECT_EQ(send(*s.h, 0, big, 0), P8_ERR_INVALIDPARAM);
}

TEST(Play8Send, SendCompletesUnlessAskedNotTo) {
  Session s(1);
  p8Handle handle = 0;
  ASSERT_EQ(s.c[0]->peer->SendTo(s.ids[0], "x", 1, 0, &handle, P8_SEND_GUARANTEED), P8_OK);
  EXPECT_NE(handle, 0u);
  const Event e = s.c[0]->first(P8_MSG_SEND_COMPLETE);
  EXPECT_EQ(e.handle, handle);
  EXPECT_EQ(e.result, P8_OK);
}

TEST(Play8Send, FromInsideTheHandler) {
  Session s(2);
  // The host answers every "ping" from inside its handler.
  s.h->hook = [&](const Event& e) {
    if (e.msgId == P8_MSG_RECEIVE && e.data == bytesOf("ping")) EXPECT_EQ(send(*s.h, e.id, "pong", 0), P8_OK);
    return P8_OK;
  };
  // So does a client, to a message relayed from another client.
  s.c[1]->hook = [&](const Event& e) {
    if (e.msgId == P8_MSG_RECEIVE && e.data == bytesOf("ping")) EXPECT_EQ(send(*s.c[1], e.id, "pong", 0), P8_OK);
    return P8_OK;
  };
  ASSERT_EQ(send(*s.c[0], P8_ID_ALL_PLAYERS, "ping", P8_SEND_GUARANTEED | P8_SEND_NOLOOPBACK), P8_OK);
  ASSERT_TRUE(s.c[0]->waitFor([&](const std::vector<Event>& ev) {
    return hasReceive(ev, s.ids[0], "pong") && hasReceive(ev, s.ids[2], "pong");
  }));
}

TEST(Play8Send, KeptBuffersStayUntilReturned) {
  Session s(1);
  s.h->keepBuffers = true;
  for (int i = 0; i < 20; i++) ASSERT_EQ(send(*s.c[0], s.ids[0], numbered(i), P8_SEND_GUARANTEED), P8_OK);
  ASSERT_EQ(send(*s.h, s.ids[0], "own", 0), P8_OK);  // a loopback buffer is kept the same way
  ASSERT_TRUE(s.h->waitCount(P8_MSG_RECEIVE, 21));
  const std::vector<Event> got = s.h->all(P8_MSG_RECEIVE);
  // Each kept buffer still holds its bytes: the handle points at them.
  std::set<p8Buffer> handles;
  for (const Event& e : got) {
    EXPECT_NE(e.buffer, 0u);
    handles.insert(e.buffer);
  }
  EXPECT_EQ(handles.size(), got.size());
  for (const Event& e : got) EXPECT_EQ(s.h->peer->ReturnBuffer(e.buffer, 0), P8_OK);
  EXPECT_EQ(s.h->peer->ReturnBuffer(got[0].buffer, 0), P8_ERR_INVALIDPARAM);  // already back
  EXPECT_EQ(s.h->peer->ReturnBuffer(0x1234, 0), P8_ERR_INVALIDPARAM);
}

TEST(Play8Send, KeptBuffersOutliveClose) {
  Session s(1);
  s.h->keepBuffers = true;
  ASSERT_EQ(send(*s.c[0], s.ids[0], "late", P8_SEND_GUARANTEED), P8_OK);
  const Event e = s.h->first(P8_MSG_RECEIVE);
  ASSERT_NE(e.buffer, 0u);
  ASSERT_EQ(s.h->peer->Close(0), P8_OK);
  EXPECT_EQ(s.h->peer->ReturnBuffer(e.buffer, 0), P8_OK);
  // One kept and never returned is freed with the peer (the sanitizer tells).
  ASSERT_EQ(s.c[0]->peer->Close(0), P8_OK);
}

TEST(Play8Send, UnguaranteedLoopbackExpires) {
  Session s(0);
  TestPeer& h = *s.h;
  std::atomic<bool> release{false};
  h.hook = [&](const Event& e) {
    if (e.msgId == P8_MSG_RECEIVE && e.data == bytesOf("block"))
      for (int i = 0; i < 1000 && !release; i++) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return P8_OK;
  };
  ASSERT_EQ(send(h, s.ids[0], "block", 0), P8_OK);
  ASSERT_TRUE(h.waitFor([&](const std::vector<Event>& ev) { return hasReceive(ev, s.ids[0], "block"); }));
  ASSERT_EQ(h.peer->SendTo(s.ids[0], "stale", 5, 1, nullptr, P8_SEND_NOCOMPLETE), P8_OK);  // 1 ms to live
  ASSERT_EQ(h.peer->SendTo(s.ids[0], "kept", 4, 0, nullptr, P8_SEND_NOCOMPLETE | P8_SEND_GUARANTEED), P8_OK);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  release = true;
  ASSERT_TRUE(h.waitFor([&](const std::vector<Event>& ev) { return hasReceive(ev, s.ids[0], "kept"); }));
  EXPECT_FALSE(hasReceive(h.snapshot(), s.ids[0], "stale"));
}

TEST(Play8Endings, HostKillsAPlayer) {
  Session s(2);
  const p8Id victim = s.ids[2];
  EXPECT_EQ(s.c[0]->peer->DestroyPeer(victim, "KILL", 4, 0), P8_ERR_NOTHOST);
  EXPECT_EQ(s.c[0]->peer->TerminateSession(nullptr, 0, 0), P8_ERR_NOTHOST);
  EXPECT_EQ(s.h->peer->DestroyPeer(s.ids[0], "KILL", 4, 0), P8_ERR_INVALIDPLAYER);  // not itself
  ASSERT_EQ(s.h->peer->DestroyPeer(victim, "KILL", 4, 0), P8_OK);
  const Event t = s.c[1]->first(P8_MSG_TERMINATE_SESSION);
  EXPECT_EQ(t.result, P8_ERR_HOSTTERMINATEDSESSION);
  EXPECT_EQ(t.data, bytesOf("KILL"));
  for (TestPeer* p : {s.h.get(), s.c[0].get()})
    EXPECT_TRUE(p->waitFor(
        [&](const std::vector<Event>& ev) { return hasDestroy(ev, victim, P8_DESTROY_HOSTDESTROYEDPLAYER); }));
  EXPECT_EQ(s.h->peer->DestroyPeer(victim, "KILL", 4, 0), P8_ERR_INVALIDPLAYER);
  EXPECT_EQ(send(*s.c[1], P8_ID_ALL_PLAYERS, "ghost", 0), P8_ERR_NOCONNECTION);
  // The others go on.
  ASSERT_EQ(send(*s.c[0], s.ids[0], "still here", P8_SEND_GUARANTEED), P8_OK);
  EXPECT_TRUE(s.h->waitFor([&](const std::vector<Event>& ev) { return hasReceive(ev, s.ids[1], "still here"); }));
}

TEST(Play8Endings, ALeaveAndALoss) {
  p8PeerOptions o = testOptions();
  o.peerTimeoutMs = 1000;
  Session s(3, o);
  ASSERT_EQ(s.c[2]->peer->Close(0), P8_OK);
  for (TestPeer* p : {s.h.get(), s.c[0].get(), s.c[1].get()})
    EXPECT_TRUE(
        p->waitFor([&](const std::vector<Event>& ev) { return hasDestroy(ev, s.ids[3], P8_DESTROY_NORMAL); }));
  ASSERT_EQ(s.c[1]->peer->Close(P8_CLOSE_IMMEDIATE), P8_OK);  // gone without a word
  for (TestPeer* p : {s.h.get(), s.c[0].get()})
    EXPECT_TRUE(p->waitFor(
        [&](const std::vector<Event>& ev) { return hasDestroy(ev, s.ids[2], P8_DESTROY_CONNECTIONLOST); }));
  DescCopy d;
  ASSERT_EQ(getDesc(s.c[0]->peer, &d), P8_OK);
  EXPECT_EQ(d.desc()->currentPlayers, 2u);
}

TEST(Play8Endings, HostTerminates) {
  Session s(2);
  ASSERT_EQ(s.h->peer->TerminateSession("bye", 3, 0), P8_OK);
  for (auto& c : s.c) {
    const Event t = c->first(P8_MSG_TERMINATE_SESSION);
    EXPECT_EQ(t.result, P8_ERR_HOSTTERMINATEDSESSION);
    EXPECT_EQ(t.data, bytesOf("bye"));
  }
  EXPECT_EQ(s.h->first(P8_MSG_TERMINATE_SESSION).result, P8_OK);
  EXPECT_EQ(s.h->peer->TerminateSession(nullptr, 0, 0), P8_ERR_NOCONNECTION);
  EXPECT_EQ(send(*s.h, 0, "x", 0), P8_ERR_NOCONNECTION);
}

TEST(Play8Endings, LosingTheHostEndsTheSession) {
  p8PeerOptions o = testOptions();
  o.peerTimeoutMs = 1000;
  Session lost(1, o);
  ASSERT_EQ(lost.h->peer->Close(P8_CLOSE_IMMEDIATE), P8_OK);
  EXPECT_EQ(lost.c[0]->first(P8_MSG_TERMINATE_SESSION).result, P8_ERR_CONNECTIONLOST);
  Session left(1, o);
  ASSERT_EQ(left.h->peer->Close(0), P8_OK);
  EXPECT_EQ(left.c[0]->first(P8_MSG_TERMINATE_SESSION).result, P8_ERR_HOSTTERMINATEDSESSION);
}

TEST(Play8Session, DescriptionChangeReachesEveryone) {
  Session s(2);
  DescCopy d;
  ASSERT_EQ(getDesc(s.h->peer, &d), P8_OK);
  p8AppDesc change = *d.desc();
  change.appData = "settings";
  change.appDataSize = 8;
  change.sessionName = u"renamed";
  EXPECT_EQ(s.c[0]->peer->SetApplicationDesc(change, 0), P8_ERR_NOTHOST);
  ASSERT_EQ(s.h->peer->SetApplicationDesc(change, 0), P8_OK);
  for (TestPeer* p : {s.h.get(), s.c[0].get(), s.c[1].get()}) {
    ASSERT_TRUE(p->waitCount(P8_MSG_APPLICATION_DESC, 1));
    DescCopy got;
    ASSERT_EQ(getDesc(p->peer, &got), P8_OK);
    EXPECT_EQ(std::string(static_cast<const char*>(got.desc()->appData), got.desc()->appDataSize), "settings");
    EXPECT_EQ(std::u16string(got.desc()->sessionName), u"renamed");
    EXPECT_EQ(got.desc()->instance, d.desc()->instance);
  }
  change.maxPlayers = 2;  // fewer than are in
  EXPECT_EQ(s.h->peer->SetApplicationDesc(change, 0), P8_ERR_INVALIDPARAM);
}

TEST(Play8Session, PeerInfoReachesEveryoneTheSenderToo) {
  TestPeer h;
  p8PlayerInfo hostInfo{};
  hostInfo.size = sizeof hostInfo;
  hostInfo.infoFlags = P8_INFO_NAME;
  hostInfo.name = u"boss";
  ASSERT_EQ(h.peer->SetPeerInfo(hostInfo, 0), P8_OK);  // before the session: kept for it
  host(h);
  TestPeer a;
  TestPeer b;
  ASSERT_EQ(join(a, h), P8_OK);
  ASSERT_EQ(join(b, h), P8_OK);
  const p8Id ida = a.localId();
  p8PlayerInfo info{};
  info.size = sizeof info;
  info.infoFlags = P8_INFO_NAME | P8_INFO_DATA;
  info.name = u"alice";
  info.data = "car=3";
  info.dataSize = 5;
  ASSERT_EQ(a.peer->SetPeerInfo(info, 0), P8_OK);
  for (TestPeer* p : {&h, &a, &b}) {
    ASSERT_TRUE(p->waitFor([&](const std::vector<Event>& ev) {
      for (const Event& e : ev)
        if (e.msgId == P8_MSG_PEER_INFO && e.id == ida) return true;
      return false;
    }));
    alignas(8) uint8_t buf[512];
    uint32_t size = sizeof buf;
    p8PlayerInfo* got = reinterpret_cast<p8PlayerInfo*>(buf);
    ASSERT_EQ(p->peer->GetPeerInfo(ida, got, &size, 0), P8_OK);
    EXPECT_EQ(std::u16string(got->name), u"alice");
    EXPECT_EQ(std::string(static_cast<const char*>(got->data), got->dataSize), "car=3");
    EXPECT_EQ(got->playerFlags, p == &a ? P8_PLAYER_LOCAL : 0u);
  }
  // The host's name, given before hosting, reached the joiners.
  alignas(8) uint8_t buf[512];
  uint32_t size = sizeof buf;
  p8PlayerInfo* got = reinterpret_cast<p8PlayerInfo*>(buf);
  ASSERT_EQ(b.peer->GetPeerInfo(h.localId(), got, &size, 0), P8_OK);
  EXPECT_EQ(std::u16string(got->name), u"boss");
  EXPECT_EQ(got->playerFlags, P8_PLAYER_HOST);
  size = 4;
  EXPECT_EQ(b.peer->GetPeerInfo(h.localId(), got, &size, 0), P8_ERR_BUFFERTOOSMALL);
  EXPECT_EQ(size, sizeof(p8PlayerInfo) + 2 * 5);
  EXPECT_EQ(b.peer->GetPeerInfo(777, got, &size, 0), P8_ERR_INVALIDPLAYER);
}

TEST(Play8Enum, ByNameAndByBroadcastTargets) {
  TestPeer h;
  host(h, 6, "session-data");
  DescCopy d;
  ASSERT_EQ(getDesc(h.peer, &d), P8_OK);
  for (bool byName : {true, false}) {
    p8PeerOptions o = testOptions();
    if (!byName) o.broadcastTargets = {"127.0.0.1"};
    TestPeer c(o);
    p8Address* a = address(byName ? "127.0.0.1" : nullptr, h.port());
    p8AppDesc want = appDesc();
    p8Handle handle = 0;
    ASSERT_EQ(c.peer->EnumHosts(want, a, nullptr, 2, 50, 200, &handle, 0), P8_PENDING);
    a->Release();
    const Event r = c.first(P8_MSG_ENUM_HOSTS_RESPONSE);
    EXPECT_EQ(r.msgId, uint32_t(P8_MSG_ENUM_HOSTS_RESPONSE)) << byName;
    EXPECT_EQ(r.instance, d.desc()->instance);
    EXPECT_EQ(r.name, u"race");
    EXPECT_EQ(r.data, bytesOf("session-data"));
    EXPECT_EQ(r.currentPlayers, 1u);
    EXPECT_EQ(r.maxPlayers, 6u);
    EXPECT_EQ(r.senderHost, "127.0.0.1");
    EXPECT_EQ(r.senderPort, h.port());
    EXPECT_LT(r.roundTripMs, uint32_t(kWaitMs));  // an echo of our own clock: not a wrapped difference
    // Two queries, then the end.
    const Event end = c.first(P8_MSG_ASYNC_OP_COMPLETE);
    EXPECT_EQ(end.handle, handle);
    EXPECT_EQ(end.result, P8_OK);
    EXPECT_LE(c.count(P8_MSG_ENUM_HOSTS_RESPONSE), 2u);
  }
  EXPECT_GE(h.count(P8_MSG_ENUM_HOSTS_QUERY), 2u);
  // Another application gets no answer.
  TestPeer c;
  p8Address* a = address("127.0.0.1", h.port());
  p8AppDesc other = appDesc();
  other.application.b[0] ^= 1;
  ASSERT_EQ(c.peer->EnumHosts(other, a, nullptr, 2, 20, 100, nullptr, 0), P8_PENDING);
  a->Release();
  ASSERT_TRUE(c.waitCount(P8_MSG_ASYNC_OP_COMPLETE, 1));
  EXPECT_EQ(c.count(P8_MSG_ENUM_HOSTS_RESPONSE), 0u);
}

TEST(Play8Enum, CancelByHandleOrAll) {
  TestPeer h;
  host(h);
  TestPeer c;
  p8Address* a = address("127.0.0.1", h.port());
  p8AppDesc want = appDesc();
  p8Handle one = 0, two = 0, three = 0;
  ASSERT_EQ(c.peer->EnumHosts(want, a, nullptr, 0, 20, 0, &one, 0), P8_PENDING);
  ASSERT_EQ(c.peer->EnumHosts(want, a, nullptr, 0, 20, 0, &two, 0), P8_PENDING);
  ASSERT_EQ(c.peer->EnumHosts(want, a, nullptr, 0, 20, 0, &three, 0), P8_PENDING);
  a->Release();
  EXPECT_EQ(std::set<p8Handle>({one, two, three}).size(), 3u);
  ASSERT_TRUE(c.waitCount(P8_MSG_ENUM_HOSTS_RESPONSE, 3));
  ASSERT_EQ(c.peer->CancelAsyncOperation(two, 0), P8_OK);
  ASSERT_TRUE(c.waitCount(P8_MSG_ASYNC_OP_COMPLETE, 1));
  EXPECT_EQ(c.first(P8_MSG_ASYNC_OP_COMPLETE).handle, two);
  ASSERT_EQ(c.peer->CancelAsyncOperation(0, P8_CANCEL_ENUM), P8_OK);
  ASSERT_TRUE(c.waitCount(P8_MSG_ASYNC_OP_COMPLETE, 3));
  std::set<p8Handle> ended;
  for (const Event& e : c.all(P8_MSG_ASYNC_OP_COMPLETE)) {
    EXPECT_EQ(e.result, P8_ERR_USERCANCEL);
    ended.insert(e.handle);
  }
  EXPECT_EQ(ended, std::set<p8Handle>({one, two, three}));
  EXPECT_EQ(c.peer->CancelAsyncOperation(one, 0), P8_ERR_INVALIDPARAM);
}

TEST(Play8Link, GuaranteedThroughLossAndDelay) {
  p8PeerOptions o = testOptions();
  o.lossRate = 0.1f;
  o.delayMs = 100;
  o.peerTimeoutMs = 10000;
  Session s(2, o);
  const int n = 300;
  std::string big(700, 'z');
  for (int i = 0; i < n; i++) {
    const std::string text = numbered(i) + (i % 10 == 0 ? big : "");
    ASSERT_EQ(send(*s.c[0], P8_ID_ALL_PLAYERS, text, P8_SEND_GUARANTEED | P8_SEND_NOLOOPBACK), P8_OK);
  }
  for (TestPeer* p : {s.h.get(), s.c[1].get()}) {
    ASSERT_TRUE(p->waitCount(P8_MSG_RECEIVE, n, 60000));
    const std::vector<Event> got = p->all(P8_MSG_RECEIVE);
    ASSERT_EQ(got.size(), size_t(n));
    for (int i = 0; i < n; i++) EXPECT_EQ(got[i].data, bytesOf(numbered(i) + (i % 10 == 0 ? big : ""))) << i;
  }
  // The loss was real: each receiver dropped some of what reached it.
  for (TestPeer* p : {s.h.get(), s.c[0].get(), s.c[1].get()}) {
    p8Stats st{};
    p->peer->GetStats(&st);
    EXPECT_GT(st.simulatedLosses, 0u);
  }
}

// Jitter is a queue's: 100 +- 100 ms on every datagram reorders none, so
// each send class keeps the order the peer promises, and the sequential
// unguaranteed messages, which ENet drops when one overtakes them, all
// arrive on a line that loses none (a jitter that reordered datagrams sent
// some 16 ms apart would drop about a third of them).
TEST(Play8Link, JitterKeepsTheOrderOfEachSendClass) {
  p8PeerOptions o = testOptions();
  o.delayMs = 100;
  o.jitterMs = 100;
  Session s(1, o);
  const int n = 60;
  for (int i = 0; i < n; i++) {
    ASSERT_EQ(send(*s.c[0], s.ids[0], "g" + numbered(i), P8_SEND_GUARANTEED), P8_OK);
    ASSERT_EQ(send(*s.c[0], s.ids[0], "u" + numbered(i), 0), P8_OK);
    s.c[0]->peer->Flush();
    std::this_thread::sleep_for(std::chrono::milliseconds(16));  // a frame: a datagram of its own
  }
  ASSERT_TRUE(s.h->waitCount(P8_MSG_RECEIVE, 2 * n));
  std::vector<std::string> guaranteed, unguaranteed;
  for (const Event& e : s.h->all(P8_MSG_RECEIVE)) {
    const std::string text(e.data.begin(), e.data.end());
    (text[0] == 'g' ? guaranteed : unguaranteed).push_back(text.substr(1));
  }
  ASSERT_EQ(guaranteed.size(), size_t(n));
  ASSERT_EQ(unguaranteed.size(), size_t(n));
  for (int i = 0; i < n; i++) {
    EXPECT_EQ(guaranteed[size_t(i)], numbered(i));
    EXPECT_EQ(unguaranteed[size_t(i)], numbered(i));
  }
}

// A cut pulled at both ends of one client's link: that client loses its
// session (connection lost) within the time-out, the host and the other
// client see it leave so, and the other link still carries messages.
TEST(Play8Link, ACutLinkIsLostAndTheOthersGoOn) {
  p8PeerOptions o = testOptions();
  o.peerTimeoutMs = 1000;
  Session s(2, o);
  TestPeer& cut = *s.c[0];
  ASSERT_EQ(cut.peer->SimulateCut(s.h->peer->GetLocalPort()), P8_OK);
  ASSERT_EQ(s.h->peer->SimulateCut(cut.peer->GetLocalPort()), P8_OK);
  ASSERT_EQ(send(*s.h, s.ids[1], "after", P8_SEND_GUARANTEED), P8_OK);
  const Event t = cut.first(P8_MSG_TERMINATE_SESSION);
  EXPECT_EQ(t.msgId, P8_MSG_TERMINATE_SESSION);
  EXPECT_EQ(t.result, P8_ERR_CONNECTIONLOST);
  for (TestPeer* p : {s.h.get(), s.c[1].get()})
    EXPECT_TRUE(p->waitFor(
        [&](const std::vector<Event>& ev) { return hasDestroy(ev, s.ids[1], P8_DESTROY_CONNECTIONLOST); }));
  ASSERT_EQ(send(*s.c[1], s.ids[0], "still here", P8_SEND_GUARANTEED), P8_OK);
  EXPECT_TRUE(s.h->waitFor([&](const std::vector<Event>& ev) { return hasReceive(ev, s.ids[2], "still here"); }));
  // Nothing crossed the cut.
  EXPECT_FALSE(hasReceive(cut.snapshot(), s.ids[0], "after"));
}

// Bursts of loss (the link dark both ways for half the time-out, as a
// radio link drops out) lose nothing: the guaranteed messages sent into one
// arrive soon after the link is back, not after resends that doubled their
// wait meanwhile (the 5th is due 31 round-trip times after the first; where
// the return falls between two of them is chance, so three bursts), and the
// link is not lost. Doubled waits also leave a live link unacknowledged for
// the whole time-out: on a link losing 10% of its datagrams either way
// about one ping in 4000 was, and both ends dropped the link mid-race.
TEST(Play8Link, GuaranteedMessagesCrossSoonAfterBurstsOfLoss) {
  p8PeerOptions o = testOptions();  // a time-out of 3 s
  o.delayMs = 40;
  o.jitterMs = 10;
  Session s(1, o);
  TestPeer& client = *s.c[0];
  int sent = 0;
  const auto sendSome = [&](int n, int everyMs) {
    for (int i = 0; i < n; i++, sent++) {
      ASSERT_EQ(send(*s.h, s.ids[1], numbered(sent), P8_SEND_GUARANTEED), P8_OK);
      std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
    }
  };
  for (int burst = 0; burst < 3; burst++) {
    // The link's round trip measured (again) first.
    sendSome(10, 25);
    ASSERT_TRUE(client.waitCount(P8_MSG_RECEIVE, size_t(sent)));
    ASSERT_EQ(client.peer->SimulateCut(s.h->peer->GetLocalPort()), P8_OK);
    ASSERT_EQ(s.h->peer->SimulateCut(client.peer->GetLocalPort()), P8_OK);
    sendSome(30, 50);
    ASSERT_EQ(client.peer->SimulateMend(), P8_OK);
    ASSERT_EQ(s.h->peer->SimulateMend(), P8_OK);
    const auto back = std::chrono::steady_clock::now();
    ASSERT_TRUE(client.waitCount(P8_MSG_RECEIVE, size_t(sent)));
    const auto late =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - back);
    // A resend at least every sixteenth of the time-out (187 ms), the delay
    // and the service's steps: under the second the doubled waits may take.
    EXPECT_LT(late.count(), 450) << "burst " << burst << ": the last came " << late.count()
                                 << " ms after the link was back";
  }
  const std::vector<Event> got = client.all(P8_MSG_RECEIVE);
  ASSERT_EQ(got.size(), size_t(sent));
  for (int i = 0; i < sent; i++) EXPECT_EQ(got[size_t(i)].data, bytesOf(numbered(i))) << i;
  EXPECT_EQ(client.count(P8_MSG_TERMINATE_SESSION), 0u);
  EXPECT_EQ(s.h->count(P8_MSG_DESTROY_PLAYER), 0u);
}

TEST(Play8Teardown, CloseWhileAnotherPeerSends) {
  Session s(2);
  std::atomic<bool> stop{false};
  std::thread sender([&] {
    for (int i = 0; !stop; i++) {
      send(*s.c[0], P8_ID_ALL_PLAYERS, numbered(i), i % 2 ? P8_SEND_GUARANTEED : P8_SEND_NONSEQUENTIAL);
      if (i % 50 == 0) std::this_thread::yield();
    }
  });
  ASSERT_TRUE(s.c[1]->waitCount(P8_MSG_RECEIVE, 100));
  ASSERT_EQ(s.c[1]->peer->Close(0), P8_OK);
  const size_t after = s.c[1]->snapshot().size();
  EXPECT_EQ(s.c[1]->inHandler.load(), 0);
  ASSERT_TRUE(
      s.h->waitFor([&](const std::vector<Event>& ev) { return hasDestroy(ev, s.ids[2], P8_DESTROY_NORMAL); }));
  ASSERT_EQ(s.h->peer->Close(0), P8_OK);  // the host goes while the sender still sends
  EXPECT_EQ(s.h->inHandler.load(), 0);
  stop = true;
  sender.join();
  EXPECT_EQ(s.c[1]->snapshot().size(), after);  // no handler call after Close
  // Release without Close, with a session and traffic.
  s.c[0]->peer->Release();
  s.c[0]->peer = nullptr;
}

TEST(Play8Teardown, ReleaseWithoutClose) {
  Session s(2);
  for (int i = 0; i < 50; i++) send(*s.c[0], P8_ID_ALL_PLAYERS, numbered(i), P8_SEND_GUARANTEED);
  s.h->peer->Release();
  s.h->peer = nullptr;
  for (auto& c : s.c) {
    c->peer->Release();
    c->peer = nullptr;
  }
}

// Bytes no compressor shortens (ENet sends a datagram plain then), from a
// fixed generator.
namespace {
std::string noise(size_t n, uint32_t seed) {
  std::string out;
  for (size_t i = 0; i < n; i++) {
    seed = seed * 1664525u + 1013904223u;
    out.push_back(static_cast<char>(seed >> 24));
  }
  return out;
}
}  // namespace

TEST(Play8Stats, CountTheWire) {
  Session s(1);
  p8Stats before{};
  s.h->peer->GetStats(&before);
  ASSERT_EQ(send(*s.h, s.ids[1], noise(100, 1), P8_SEND_GUARANTEED), P8_OK);
  ASSERT_TRUE(s.c[0]->waitCount(P8_MSG_RECEIVE, 1));
  p8Stats after{};
  s.h->peer->GetStats(&after);
  EXPECT_GE(after.bytesSent, before.bytesSent + 100);
  EXPECT_GT(after.datagramsSent, before.datagramsSent);
}

// The host's relays of a client's messages are counted apart: a client's
// 100 bytes to all reach the other client through the host (one copy: an
// item of its batch, the payload with a byte of sender id and a byte of
// size), the host's own message to a client adds nothing to them.
TEST(Play8Stats, CountTheHostsRelaysApart) {
  Session s(2);
  p8Stats before{};
  s.h->peer->GetStats(&before);
  EXPECT_EQ(before.bytesRelayed, 0u);
  ASSERT_EQ(send(*s.c[0], P8_ID_ALL_PLAYERS, noise(100, 2), P8_SEND_GUARANTEED | P8_SEND_NOLOOPBACK), P8_OK);
  ASSERT_TRUE(s.c[1]->waitCount(P8_MSG_RECEIVE, 1));
  p8Stats relayed{};
  s.h->peer->GetStats(&relayed);
  EXPECT_EQ(relayed.bytesRelayed, 100u + 1u + 1u);
  EXPECT_LE(relayed.bytesRelayed, relayed.bytesSent);
  ASSERT_EQ(send(*s.h, s.ids[1], std::string(100, 'y'), P8_SEND_GUARANTEED), P8_OK);
  ASSERT_TRUE(s.c[0]->waitCount(P8_MSG_RECEIVE, 1));
  p8Stats own{};
  s.h->peer->GetStats(&own);
  EXPECT_EQ(own.bytesRelayed, relayed.bytesRelayed);
  p8Stats client{};
  s.c[0]->peer->GetStats(&client);
  EXPECT_EQ(client.bytesRelayed, 0u);
}

// ---- Batches -------------------------------------------------------------------

// With the longest interval every message below would still wait when the
// control message after it left; each leaves first, so that guaranteed
// messages and joins, removals, information and kills keep their order.
TEST(Play8Batch, ControlMessagesLeaveAfterWhatWaitsBeforeThem) {
  Session s(2);
  for (TestPeer* p : {s.h.get(), s.c[0].get(), s.c[1].get()})
    ASSERT_EQ(p->peer->SetSendInterval(P8_MAX_SEND_INTERVAL_MS), P8_OK);
  EXPECT_EQ(s.h->peer->SetSendInterval(P8_MAX_SEND_INTERVAL_MS + 1), P8_ERR_INVALIDPARAM);
  const auto indexOf = [](const std::vector<Event>& ev, const std::function<bool(const Event&)>& is) {
    for (size_t i = 0; i < ev.size(); i++)
      if (is(ev[i])) return static_cast<int>(i);
    return -1;
  };
  const auto received = [](const std::string& text) {
    return [text](const Event& e) { return e.msgId == P8_MSG_RECEIVE && e.data == bytesOf(text); };
  };
  // A message each way starts both links' intervals: what follows waits.
  ASSERT_EQ(send(*s.c[0], s.ids[0], "warm", P8_SEND_GUARANTEED), P8_OK);
  ASSERT_EQ(send(*s.h, s.ids[1], "warm", P8_SEND_GUARANTEED), P8_OK);
  ASSERT_TRUE(s.h->waitFor([&](const std::vector<Event>& ev) { return hasReceive(ev, s.ids[1], "warm"); }));
  ASSERT_TRUE(s.c[0]->waitFor([&](const std::vector<Event>& ev) { return hasReceive(ev, s.ids[0], "warm"); }));
  // A client's message, then its information.
  ASSERT_EQ(send(*s.c[0], s.ids[0], "before info", P8_SEND_GUARANTEED), P8_OK);
  p8PlayerInfo info{};
  info.size = sizeof info;
  info.infoFlags = P8_INFO_DATA;
  info.data = "d";
  info.dataSize = 1;
  ASSERT_EQ(s.c[0]->peer->SetPeerInfo(info, 0), P8_OK);
  const auto isInfo = [&](const Event& e) { return e.msgId == P8_MSG_PEER_INFO && e.id == s.ids[1]; };
  ASSERT_TRUE(s.h->waitFor([&](const std::vector<Event>& ev) { return indexOf(ev, isInfo) >= 0; }));
  std::vector<Event> ev = s.h->snapshot();
  const int data1 = indexOf(ev, received("before info"));
  EXPECT_GE(data1, 0);
  EXPECT_LT(data1, indexOf(ev, isInfo));
  // The host's message to the first client, another client's removal, a
  // second message, the first client's own kill.
  ASSERT_EQ(send(*s.h, s.ids[1], "before remove", P8_SEND_GUARANTEED), P8_OK);
  ASSERT_EQ(s.h->peer->DestroyPeer(s.ids[2], "KILL", 4, 0), P8_OK);
  ASSERT_EQ(send(*s.h, s.ids[1], "before kill", P8_SEND_GUARANTEED), P8_OK);
  ASSERT_EQ(s.h->peer->DestroyPeer(s.ids[1], "KILL", 4, 0), P8_OK);
  ASSERT_TRUE(s.c[0]->waitCount(P8_MSG_TERMINATE_SESSION, 1));
  ev = s.c[0]->snapshot();
  const int beforeRemove = indexOf(ev, received("before remove"));
  const int removed =
      indexOf(ev, [&](const Event& e) { return e.msgId == P8_MSG_DESTROY_PLAYER && e.id == s.ids[2]; });
  const int beforeKill = indexOf(ev, received("before kill"));
  const int killed = indexOf(ev, [](const Event& e) { return e.msgId == P8_MSG_TERMINATE_SESSION; });
  EXPECT_GE(beforeRemove, 0);
  EXPECT_LT(beforeRemove, removed);
  EXPECT_LT(removed, beforeKill);
  EXPECT_LT(beforeKill, killed);
}

// What is sent inside one interval leaves together: twenty messages in far
// fewer datagrams, in order, each with its sender.
TEST(Play8Batch, AnIntervalsMessagesLeaveTogether) {
  Session s(1);
  ASSERT_EQ(s.h->peer->SetSendInterval(200), P8_OK);
  ASSERT_EQ(send(*s.h, s.ids[1], "warm", P8_SEND_GUARANTEED), P8_OK);  // the link's interval starts
  ASSERT_TRUE(s.c[0]->waitCount(P8_MSG_RECEIVE, 1));
  p8Stats before{};
  s.h->peer->GetStats(&before);
  const int n = 20;
  for (int i = 0; i < n; i++)
    ASSERT_EQ(send(*s.h, s.ids[1], numbered(i), i % 2 ? P8_SEND_GUARANTEED : P8_SEND_NONSEQUENTIAL), P8_OK);
  ASSERT_TRUE(s.c[0]->waitCount(P8_MSG_RECEIVE, 1 + n));
  p8Stats after{};
  s.h->peer->GetStats(&after);
  EXPECT_LE(after.datagramsSent - before.datagramsSent, 4u);
  std::vector<Event> got = s.c[0]->all(P8_MSG_RECEIVE);
  ASSERT_EQ(got.size(), size_t(1 + n));
  // Each class keeps its order.
  std::vector<std::vector<uint8_t>> odd, even;
  for (size_t i = 1; i < got.size(); i++) {
    EXPECT_EQ(got[i].id, s.ids[0]);
    const int k = std::stoi(std::string(got[i].data.begin(), got[i].data.end()).substr(4));
    (k % 2 ? odd : even).push_back(got[i].data);
  }
  ASSERT_EQ(odd.size(), size_t(n / 2));
  ASSERT_EQ(even.size(), size_t(n / 2));
  for (int i = 0; i < n / 2; i++) {
    EXPECT_EQ(odd[i], bytesOf(numbered(2 * i + 1)));
    EXPECT_EQ(even[i], bytesOf(numbered(2 * i)));
  }
}

// An unguaranteed message still waiting past its time-out is dropped at the
// flush; a guaranteed one beside it goes.
TEST(Play8Batch, StaleUnguaranteedMessagesAreDropped) {
  Session s(1);
  ASSERT_EQ(s.h->peer->SetSendInterval(P8_MAX_SEND_INTERVAL_MS), P8_OK);
  ASSERT_EQ(send(*s.h, s.ids[1], "first", P8_SEND_GUARANTEED), P8_OK);  // the next flush is an interval away
  ASSERT_TRUE(s.c[0]->waitCount(P8_MSG_RECEIVE, 1));
  const std::string stale = "stale";
  ASSERT_EQ(s.h->peer->SendTo(s.ids[1], stale.data(), static_cast<uint32_t>(stale.size()), 1, nullptr,
                              P8_SEND_NOCOMPLETE),
            P8_OK);
  ASSERT_EQ(send(*s.h, s.ids[1], "after", P8_SEND_GUARANTEED), P8_OK);
  ASSERT_TRUE(s.c[0]->waitFor([&](const std::vector<Event>& ev) { return hasReceive(ev, s.ids[0], "after"); }));
  EXPECT_FALSE(hasReceive(s.c[0]->snapshot(), s.ids[0], "stale"));
}
