// The network library over the scripted peer: the handler's records (the
// probe kept from the game, overflow releasing what dropped records held,
// names cut to 63), the dispatcher's events, sessions (hosting limits, one
// active session, refused connects, found sessions refreshed in place),
// players (the ninth ignored, local copies, removal), sends' time-outs,
// providers and set-up data, the probe's schedule and latency, the peer's
// generations and the system's teardown.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/framework/vek.h"
#include "platform/win/winclock.h"
#include "services/net/net.h"
#include "services/net/net_testface.h"
#include "testing/play8fake.h"

namespace {

using drovak::testing::FakePlayerInfo;
using drovak::testing::Play8Fake;
using drovak::testing::play8FakeFactory;
using drovak::testing::play8FakeOf;
using drovak::testing::play8Fakes;
using drovak::testing::play8Wide;
using drovak::testing::resetPlay8Fakes;
using drovak::testing::setPlay8FakeSetup;

constexpr netGUID kGuid = {{0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 1, 2, 3, 4, 5, 6, 7, 8}};
constexpr uint32_t kLocalId = 0x100;

// ---- log capture -------------------------------------------------------------

std::vector<std::string>& logLines() {
  static std::vector<std::string> lines;
  return lines;
}
int logCallback(uint32_t, const char* text) {
  logLines().push_back(text ? text : "");
  return 1;
}
bool logged(const std::string& text) {
  for (const std::string& l : logLines())
    if (l.find(text) != std::string::npos) return true;
  return false;
}

// ---- an injected clock -----------------------------------------------------------

std::atomic<uint64_t> g_nowNs{0};
uint64_t nowSource() { return g_nowNs.load(); }
void setNowMs(uint32_t ms) { g_nowNs = uint64_t{ms} * 1000000u; }

std::vector<uint8_t> probeBytes(uint32_t tag, uint32_t flags, uint32_t timeMs, size_t size = NET_PROBE_SIZE) {
  std::vector<uint8_t> out(size, 0xEE);
  const uint32_t words[3] = {tag, flags, timeMs};
  for (size_t i = 0; i < 12 && i < size; i++) out[i] = static_cast<uint8_t>(words[i / 4] >> (8 * (i % 4)));
  return out;
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

class NetFake : public ::testing::Test {
 protected:
  void SetUp() override {
    resetPlay8Fakes();
    _netSystemSetPeerFactory(play8FakeFactory);
    previousLog_ = vekSetLogCB(logCallback);
    previousLevel_ = vekGetLogLevel();
    vekSetLogLevel(9);
    logLines().clear();
    winSetTimeSource(nowSource);
    setNowMs(50000);
  }
  void TearDown() override {
    netSystemTerm();
    // Every buffer the handler kept went back by the end.
    for (const auto& f : play8Fakes()) EXPECT_EQ(f->kept(), 0u);
    netSystemSetPeerOptions(nullptr);
    _netSystemSetPeerFactory(nullptr);
    resetPlay8Fakes();
    winSetTimeSource(nullptr);
    vekSetLogCB(previousLog_);
    vekSetLogLevel(previousLevel_);
  }

  static Play8Fake& fake() {
    Play8Fake* f = play8FakeOf(_netSystemPeer());
    if (!f) {
      ADD_FAILURE() << "no fake peer";
      return *play8Fakes().back();
    }
    return *f;
  }

  static netSETUP_DATA tcpSetup() {
    netSETUP_DATA setup{};
    setup.mask = NET_SD_HOST_NAME | NET_SD_PORT;
    std::strcpy(setup.hostName, "127.0.0.1");
    setup.port = 4000;
    return setup;
  }

  static void start(int32_t userData = 0, int32_t poolLen = 0) {
    ASSERT_EQ(netSystemInit(&kGuid, userData, poolLen), 1);
    const netSETUP_DATA setup = tcpSetup();
    ASSERT_EQ(netSuppProvSelect(NET_PROV_TCPIP, &setup), 1);
  }

  // Every waiting event, popped in order.
  static std::vector<netEvent> events() {
    std::vector<netEvent> out;
    uint32_t size = 0;
    for (int guard = 0; guard < 10000 && netSystemDispatch(&size) == 0; guard++) {
      netEvent e{};
      EXPECT_EQ(size, sizeof e);
      EXPECT_EQ(_netPoolPopMsg(&e, sizeof e), 1);
      out.push_back(e);
    }
    return out;
  }

  static void expectEvent(const netEvent& e, uint32_t type, const netSESSION* session, intptr_t a, intptr_t b) {
    EXPECT_EQ(e.type, type);
    EXPECT_EQ(e.session, session);
    EXPECT_EQ(e.a, a);
    EXPECT_EQ(e.b, b);
  }

  // A player the peer knows, created through its record; its handle from
  // the event.
  static netPLAYER* addPlayer(p8Id id, uint32_t flags = 0, const std::string& name = "P") {
    fake().players[id] = FakePlayerInfo{flags, play8Wide(name), true, {}};
    fake().deliverPlayer(P8_MSG_CREATE_PLAYER, id);
    const std::vector<netEvent> e = events();
    if (e.size() != 1 || e[0].type != NET_EVENT_PLAYER_CREATE) {
      ADD_FAILURE() << "player " << id << " not created";
      return nullptr;
    }
    return reinterpret_cast<netPLAYER*>(e[0].a);
  }

  // A hosted session with its local player.
  static netSESSION* host(const std::string& name = "Race") {
    netSESSION* s = netSessionStart(6, name.c_str(), nullptr, 0);
    if (!s) {
      ADD_FAILURE() << "no session";
      return nullptr;
    }
    addPlayer(kLocalId, P8_PLAYER_LOCAL | P8_PLAYER_HOST, "Host");
    return s;
  }

  // A found session from a host's answer (instance GUID byte `instance`).
  static netSESSION* findHost(uint8_t instance, uint32_t latency = 30, const std::string& name = "Far") {
    p8AppDesc d{};
    d.instance.b[0] = instance;
    d.maxPlayers = 6;
    const std::u16string wide = play8Wide(name);
    fake().deliverHostFound(d, &wide, {9, 8, 7}, latency);
    const std::vector<netEvent> e = events();
    if (e.size() != 1 || e[0].type != NET_EVENT_SESSION_INFO) {
      ADD_FAILURE() << "host " << int(instance) << " not found";
      return nullptr;
    }
    return e[0].session;
  }

 private:
  vekLOGCB previousLog_ = nullptr;
  uint32_t previousLevel_ = 0;
};

// ---- the system --------------------------------------------------------------

TEST_F(NetFake, DispatchOnEmptyPoolsAnswersOneAtOnce) {
  uint32_t size = 77;
  EXPECT_EQ(netSystemDispatch(&size), 1);  // not even started
  start();
  EXPECT_EQ(netSystemDispatch(&size), 1);
  EXPECT_EQ(size, 77u);
  netEvent e;
  EXPECT_EQ(_netPoolPopMsg(&e, sizeof e), 0);
}

// A notification the library does not know is answered on the peer's thread
// and told in the log by the main thread's next dispatch, with no event.
TEST_F(NetFake, AnUnknownNotificationIsLoggedByTheMainThread) {
  start();
  logLines().clear();
  EXPECT_EQ(fake().deliver(0x1234, nullptr), P8_OK);
  EXPECT_FALSE(logged("undefined msgType"));
  uint32_t size = 0;
  EXPECT_EQ(netSystemDispatch(&size), 1);
  EXPECT_TRUE(logged("warning: NET: MGS_HANDLE: undefined msgType = 0x1234"));
}

// The slot is the user data size plus 512 bytes of record and may not pass
// 8192: 7680 is the largest size that starts.
TEST_F(NetFake, UserDataSizeAboveTheLimitFailsInit) {
  struct Case {
    int32_t userData;
    int32_t expected;
  } cases[] = {{0, 1}, {1024, 1}, {7680, 1}, {7681, 0}, {65536, 0}, {-1, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(netSystemInit(&kGuid, c.userData, 4), c.expected) << c.userData;
    netSystemTerm();
  }
  EXPECT_TRUE(logged("error: _netPoolInit() failed"));
  EXPECT_EQ(netSystemInit(nullptr, 0, 0), 0);
  EXPECT_TRUE(logged("error: pAppGuid == NULL"));
}

// Each failing step of the start fails it; the end then releases the part
// started (the peer closed and released).
TEST_F(NetFake, AFailedStartIsUndoneByTerm) {
  struct Case {
    const char* name;
    void (*script)(Play8Fake&);
    const char* error;
  } cases[] = {
      {"initialize", [](Play8Fake& f) { f.initializeResult = P8_ERR_GENERIC; }, "_netSessionStart(FALSE) failed"},
      {"providers", [](Play8Fake& f) { f.enumProvidersResult = P8_ERR_GENERIC; }, "_netProvInit() failed"},
  };
  for (const Case& c : cases) {
    resetPlay8Fakes();
    logLines().clear();
    setPlay8FakeSetup(c.script);
    EXPECT_EQ(netSystemInit(&kGuid, 0, 0), 0) << c.name;
    EXPECT_TRUE(logged(c.error)) << c.name;
    netSystemTerm();
    ASSERT_EQ(play8Fakes().size(), 1u);
    EXPECT_TRUE(play8Fakes()[0]->released) << c.name;
    EXPECT_FALSE(play8Fakes()[0]->initialized()) << c.name;
    EXPECT_EQ(_netSystemPeer(), nullptr);
  }
}

// Twenty providers do not fit the first 1 KB of room: the list grows once.
TEST_F(NetFake, AProviderListLongerThanTheBufferIsReadAgain) {
  setPlay8FakeSetup([](Play8Fake& f) {
    p8ProviderInfo other{};
    other.guid.b[0] = 0x77;
    f.providers.insert(f.providers.begin(), 19, other);
  });
  ASSERT_EQ(netSystemInit(&kGuid, 0, 0), 1);
  int32_t ids[4] = {-1, -1, -1, -1};
  EXPECT_EQ(netSuppProvGetList(ids, 4), 1);
  EXPECT_EQ(ids[0], NET_PROV_TCPIP);
}

TEST_F(NetFake, LocalAddressesStopAtTheCount) {
  EXPECT_EQ(netSystemGetNLocalAddr(), 0);
  EXPECT_EQ(netSystemGetLocalAddr(0), nullptr);
  start();
  const int32_t n = netSystemGetNLocalAddr();
  EXPECT_GE(n, 0);
  EXPECT_LE(n, 16);
  for (int32_t i = 0; i < n; i++) {
    ASSERT_NE(netSystemGetLocalAddr(i), nullptr);
    EXPECT_NE(std::strchr(netSystemGetLocalAddr(i), '.'), nullptr) << netSystemGetLocalAddr(i);
  }
  EXPECT_EQ(netSystemGetLocalAddr(n), nullptr);
  EXPECT_EQ(netSystemGetLocalAddr(16), nullptr);
  EXPECT_EQ(netSystemGetLocalAddr(-1), nullptr);
}

// The options reach the peer the next start makes; zeros mean a player's
// defaults.
TEST_F(NetFake, PeerOptionsReachThePeer) {
  netPEER_OPTIONS o{};
  o.ephemeralPort = 1;
  o.joinTimeoutMs = 700;
  o.delayMs = 5;
  o.broadcastTarget = "127.0.0.1";
  netSystemSetPeerOptions(&o);
  start();
  const p8PeerOptions& got = fake().options;
  EXPECT_TRUE(got.ephemeralPort);
  EXPECT_EQ(got.joinTimeoutMs, 700u);
  EXPECT_EQ(got.peerTimeoutMs, p8PeerOptions{}.peerTimeoutMs);
  EXPECT_EQ(got.defaultPort, P8_DEFAULT_PORT);
  EXPECT_EQ(got.delayMs, 5u);
  ASSERT_EQ(got.broadcastTargets.size(), 1u);
  EXPECT_EQ(got.broadcastTargets[0], "127.0.0.1");
}

// ---- the probe and received data ---------------------------------------------

// A 12-byte message with the tag is the library's own whatever its flags; a
// request is echoed at once to its sender (flags 2, same time, same size);
// any other length or tag is the game's data.
TEST_F(NetFake, TheProbeNeverReachesTheGame) {
  start();
  netSESSION* s = host();
  netPLAYER* other = addPlayer(7);
  ASSERT_NE(other, nullptr);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool game;    // an event 7
    bool echoed;  // an answer sent back
    bool kept;    // the handler kept the buffer
  } cases[] = {
      {"request", probeBytes(NET_PROBE_TAG, 1, 1234), false, true, false},
      {"answer", probeBytes(NET_PROBE_TAG, 2, 1234), false, false, false},
      {"both flags", probeBytes(NET_PROBE_TAG, 3, 1234), false, false, false},
      {"no flags", probeBytes(NET_PROBE_TAG, 0, 1234), false, false, false},
      {"other flags", probeBytes(NET_PROBE_TAG, 4, 1234), false, false, false},
      {"11 bytes", probeBytes(NET_PROBE_TAG, 1, 1234, 11), true, false, true},
      {"13 bytes", probeBytes(NET_PROBE_TAG, 1, 1234, 13), true, false, true},
      {"4 bytes", probeBytes(NET_PROBE_TAG, 1, 1234, 4), true, false, true},
      {"other tag", probeBytes('_SYM', 1, 1234), true, false, true},
  };
  p8Buffer buffer = 100;
  for (const Case& c : cases) {
    fake().clearSends();
    const p8Result r = fake().deliverReceive(7, c.bytes, ++buffer);
    EXPECT_EQ(r, c.kept ? P8_PENDING : P8_OK) << c.name;
    const std::vector<netEvent> e = events();
    if (c.game) {
      ASSERT_EQ(e.size(), 1u) << c.name;
      expectEvent(e[0], NET_EVENT_RECEIVE, s, reinterpret_cast<intptr_t>(other), 50000);
      ASSERT_EQ(netSessionGetRecieveDataSize(s), c.bytes.size()) << c.name;
      EXPECT_EQ(std::memcmp(netSessionGetRecieveDataPointer(s), c.bytes.data(), c.bytes.size()), 0) << c.name;
      EXPECT_EQ(fake().returned().back(), buffer) << c.name;
    } else {
      EXPECT_TRUE(e.empty()) << c.name;
    }
    const std::vector<drovak::testing::FakeSend> sends = fake().sends();
    ASSERT_EQ(sends.size(), c.echoed ? 1u : 0u) << c.name;
    if (c.echoed) {
      EXPECT_EQ(sends[0].target, 7u);
      EXPECT_EQ(sends[0].bytes, probeBytes(NET_PROBE_TAG, NET_PROBE_ANSWER, 1234));
      EXPECT_EQ(sends[0].timeoutMs, 3000u);
      EXPECT_EQ(sends[0].flags, P8_SEND_NONSEQUENTIAL | P8_SEND_NOCOMPLETE);
    }
  }
}

// Latency is half the round trip of the player's last probe, on unsigned
// 32-bit times, the clock's wrap included; an answer alone queues no event,
// so dispatch reports empty pools.
TEST_F(NetFake, AProbeAnswerSetsHalfTheRoundTrip) {
  start();
  host();
  netPLAYER* p = addPlayer(7);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(netPlayerGetLatencyMS(p), 0);
  struct Case {
    uint32_t sent, received, latency;
  } cases[] = {{64760, 65000, 120}, {0xFFFFFF00u, 0x20, 0x90}, {15000, 15001, 0}, {30000, 30000, 0}};
  for (const Case& c : cases) {
    setNowMs(c.sent);
    netSystemTick();  // the probe of the period, sent at c.sent
    setNowMs(c.received);
    fake().deliverReceive(7, probeBytes(NET_PROBE_TAG, NET_PROBE_ANSWER, c.sent), 0);
    uint32_t size = 0;
    EXPECT_EQ(netSystemDispatch(&size), 1);
    EXPECT_EQ(netPlayerGetLatencyMS(p), static_cast<int32_t>(c.latency)) << c.sent;
  }
}

// A peer answers with a time of its own: later than the probe's (a round
// trip of 2^32 - 1 ms), earlier, or the probe's answered twice. Only the
// first answer to the last probe counts, and at most NET_LATENCY_MAX_MS.
TEST_F(NetFake, OnlyTheAnswerToTheLastProbeCountsAndALatencyIsBounded) {
  start();
  setNowMs(100000);
  host();
  netPLAYER* p = addPlayer(7);  // probed at 100000
  ASSERT_NE(p, nullptr);
  const auto answer = [&](uint32_t echoed, uint32_t at) {
    setNowMs(at);
    fake().deliverReceive(7, probeBytes(NET_PROBE_TAG, NET_PROBE_ANSWER, echoed), 0);
    uint32_t size = 0;
    EXPECT_EQ(netSystemDispatch(&size), 1);
    return netPlayerGetLatencyMS(p);
  };
  EXPECT_EQ(answer(100001, 100040), 0);  // a time after the probe's
  EXPECT_EQ(answer(99000, 100040), 0);   // before it
  EXPECT_EQ(answer(100000, 100040), 20);
  EXPECT_EQ(answer(100000, 100400), 20);  // the same probe answered again
  // A probe answered as late as a peer likes is a latency of the bound.
  setNowMs(110001);
  netSystemTick();
  EXPECT_EQ(answer(110001, 119000), NET_LATENCY_MAX_MS);
  EXPECT_LE(NET_LATENCY_MAX_MS, 5000);
}

// A new player is probed at once (the local one too); after that only when
// more than 10000 ms have passed.
TEST_F(NetFake, ProbesGoOutEveryTenSecondsAfterTheFirst) {
  start();
  setNowMs(20000);
  host();
  std::vector<drovak::testing::FakeSend> sends = fake().sends();
  ASSERT_EQ(sends.size(), 1u);
  EXPECT_EQ(sends[0].target, kLocalId);
  EXPECT_EQ(sends[0].bytes, probeBytes(NET_PROBE_TAG, NET_PROBE_REQUEST, 20000));
  EXPECT_EQ(sends[0].timeoutMs, 3000u);
  EXPECT_EQ(sends[0].flags, P8_SEND_NONSEQUENTIAL | P8_SEND_NOCOMPLETE);
  fake().clearSends();
  setNowMs(30000);
  netSystemTick();
  EXPECT_TRUE(fake().sends().empty());
  setNowMs(30001);
  netSystemTick();
  sends = fake().sends();
  ASSERT_EQ(sends.size(), 1u);
  EXPECT_EQ(le32(sends[0].bytes, 8), 30001u);
  // A failed send still counts as the period's probe.
  fake().sendResult = P8_ERR_GENERIC;
  fake().clearSends();
  setNowMs(40002);
  netSystemTick();
  netSystemTick();
  EXPECT_EQ(fake().sends().size(), 1u);
}

TEST_F(NetFake, AZeroLengthMessageReturnsItsBufferWithoutAnEvent) {
  start();
  netSESSION* s = host();
  addPlayer(7);
  EXPECT_EQ(fake().deliverReceive(7, {}, 55), P8_PENDING);
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(fake().returned(), std::vector<p8Buffer>{55});
  EXPECT_EQ(netSessionGetRecieveDataSize(s), 0u);
}

// Longer than the user data size: dropped (buffer returned); from a player
// not in the session: the same; with no session: the same.
TEST_F(NetFake, ReceivesTheGameCannotTakeStillReturnTheirBuffers) {
  start(16);
  host();
  addPlayer(7);
  fake().deliverReceive(7, std::vector<uint8_t>(17, 1), 61);
  fake().deliverReceive(99, std::vector<uint8_t>(4, 1), 62);
  EXPECT_TRUE(events().empty());
  netSessionEnd(netSessionGetActive());
  fake().deliverReceive(7, std::vector<uint8_t>(4, 1), 63);
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(fake().returned(), (std::vector<p8Buffer>{61, 62, 63}));
}

// More records than slots between two frames: messages go, the oldest of
// the sender with the most waiting each time, and what they held goes back
// (receive buffers, host-found addresses), pushed from the peer's own
// thread; a player's record waiting among them is never the one that goes.
TEST_F(NetFake, AFullNetPoolDropsTheOldestMessagesNeverAPlayersRecord) {
  start(0, 4);
  netSESSION* s = host();
  for (p8Id id : {7, 8, 9}) addPlayer(id);
  const int32_t held = _netSystemAddressesHeld();  // the device address
  EXPECT_EQ(held, 1);
  fake().players[10] = FakePlayerInfo{0, play8Wide("Late"), true, {}};
  std::thread peerThread([] {
    fake().deliverPlayer(P8_MSG_CREATE_PLAYER, 10);
    // Two each: no sender over its share (half the pool).
    for (p8Buffer b = 1; b <= 6; b++) fake().deliverReceive(static_cast<p8Id>(7 + (b - 1) / 2), {uint8_t(b)}, b);
  });
  peerThread.join();
  // 1: 7's oldest (7 and 8 two each, 7 first); 3: 8's (two to 9's one); 5: 9's.
  EXPECT_EQ(fake().returned(), (std::vector<p8Buffer>{1, 3, 5}));
  const std::vector<netEvent> e = events();
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].type, NET_EVENT_PLAYER_CREATE);
  EXPECT_EQ(reinterpret_cast<netPLAYER*>(e[0].a), _netSessionPlayer(s, 4));
  for (size_t i = 1; i < e.size(); i++) EXPECT_EQ(e[i].type, NET_EVENT_RECEIVE);
  EXPECT_EQ(fake().returned(), (std::vector<p8Buffer>{1, 3, 5, 2, 4, 6}));
  EXPECT_TRUE(fake().destroyed.empty());

  p8AppDesc d{};
  std::thread answers([&] {
    for (uint8_t i = 1; i <= 6; i++) {
      d.instance.b[0] = i;
      fake().deliverHostFound(d, nullptr, {}, 10);
    }
  });
  answers.join();
  EXPECT_EQ(_netSystemAddressesHeld(), held + 4 * 2);  // two records dropped, four queued
  const std::vector<netEvent> found = events();
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(_netSystemAddressesHeld(), held + 4 * 2);  // now held by the found sessions
  netEnumSessionsCancel();
  netSystemTerm();
  EXPECT_EQ(_netSystemAddressesHeld(), 0);
}

// One player sends 255 messages between two frames, the others a few: a
// full pool drops the flooder's oldest, never the others' messages or a new
// player's record; the host drops the flooder, which sent more in a frame
// than the pool holds, as misbehaving, once.
TEST_F(NetFake, AFlooderGetsItsShareOfThePoolAndIsDroppedNotTheOthers) {
  start(0, 8);
  host();
  addPlayer(7);
  addPlayer(8);
  fake().players[9] = FakePlayerInfo{0, play8Wide("Late"), true, {}};
  size_t kept = 0;
  std::thread peerThread([&] {
    fake().deliverReceive(8, {1}, 1001);
    for (p8Buffer b = 1; b <= 255; b++) kept += fake().deliverReceive(7, {uint8_t(b)}, b) == P8_PENDING;
    fake().deliverPlayer(P8_MSG_CREATE_PLAYER, 9);
    fake().deliverReceive(8, {2}, 1002);
  });
  peerThread.join();
  EXPECT_EQ(kept, 255u);
  int32_t fromFlooder = 0, fromOther = 0, created = 0;
  for (const netEvent& e : events()) {
    if (e.type == NET_EVENT_PLAYER_CREATE) created++;
    if (e.type != NET_EVENT_RECEIVE) continue;
    const auto* p = reinterpret_cast<netPLAYER*>(e.a);
    (p == _netSessionPlayer(netSessionGetActive(), 1) ? fromFlooder : fromOther)++;
  }
  EXPECT_EQ(fromFlooder, 8 - 2 - 1);  // the pool less the other's two and the new player's record
  EXPECT_EQ(fromOther, 2);
  EXPECT_EQ(created, 1);
  ASSERT_EQ(fake().destroyed.size(), 1u);
  EXPECT_EQ(fake().destroyed[0].first, 7u);
  EXPECT_TRUE(
      logged("player 0x7 sent more messages in a frame than the message pool holds: dropped as misbehaving"));
  // A frame later it is counted afresh; it is dropped once.
  netSystemTick();
  fake().deliverReceive(7, {1}, 2001);
  events();
  EXPECT_EQ(fake().destroyed.size(), 1u);
}

// ---- sessions ------------------------------------------------------------------

TEST_F(NetFake, HostingRefusesBadArgumentsBeforeAnyPeerCall) {
  start(64);
  const char data[65] = {};
  struct Case {
    int32_t players;
    const char* name;
    uint32_t size;
  } cases[] = {{1, "One", 0}, {0, "None", 0}, {-3, "Less", 0}, {6, nullptr, 0}, {6, "Big", 65}};
  for (const Case& c : cases) {
    EXPECT_EQ(netSessionStart(c.players, c.name, data, c.size), nullptr) << c.players;
    EXPECT_TRUE(logged("<= 1 || pSessionName(")) << c.players;
  }
  EXPECT_EQ(fake().hostCount, 0);
  EXPECT_EQ(netSessionStart(2, "Two", data, 64) != nullptr, true);
  EXPECT_EQ(fake().hostCount, 1);
}

TEST_F(NetFake, OneActiveSessionAtATime) {
  start();
  netSESSION* found = findHost(1);
  netSESSION* s = host();
  ASSERT_NE(s, nullptr);
  logLines().clear();
  EXPECT_EQ(netSessionStart(4, "Again", nullptr, 0), nullptr);
  EXPECT_TRUE(logged("already have the active session"));
  logLines().clear();
  EXPECT_EQ(netSessionConnectBegin(found), nullptr);
  EXPECT_TRUE(logged("already have the active session"));
  EXPECT_EQ(fake().hostCount, 1);
  EXPECT_EQ(fake().connectCount, 0);
  EXPECT_EQ(netSessionGetActive(), s);
}

// The description the host gives and reads back: name (code page 1252 to
// UTF-16 and back), players, data; the host replaces the data.
TEST_F(NetFake, AHostedSessionDescribesItself) {
  start();
  const uint8_t data[3] = {1, 2, 3};
  netSESSION* s = netSessionStart(6, "Caf\xE9 \x80", data, 3);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(fake().descName, (std::u16string{u'C', u'a', u'f', 0xE9, u' ', 0x20AC}));
  EXPECT_EQ(fake().desc.application,
            (p8Guid{{0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 1, 2, 3, 4, 5, 6, 7, 8}}));
  EXPECT_STREQ(netSessionGetName(s), "Caf\xE9 \x80");
  EXPECT_EQ(netSessionGetNMaxPlayers(s), 6);
  EXPECT_EQ(netSessionGetNCurPlayers(s), 1);
  ASSERT_EQ(netSessionGetDataSize(s), 3u);
  EXPECT_EQ(std::memcmp(netSessionGetDataPointer(s), data, 3), 0);

  const uint8_t more[5] = {5, 6, 7, 8, 9};
  EXPECT_EQ(netSessionSetData(s, more, 5), 1);
  ASSERT_EQ(netSessionGetDataSize(s), 5u);
  EXPECT_EQ(std::memcmp(netSessionGetDataPointer(s), more, 5), 0);
  // Every peer hears of the change, this one too.
  fake().deliver(P8_MSG_APPLICATION_DESC, nullptr);
  const std::vector<netEvent> e = events();
  ASSERT_EQ(e.size(), 1u);
  expectEvent(e[0], NET_EVENT_SESSION_INFO, s, 0, 0);
  EXPECT_EQ(netSessionSetData(s, more, 1025), 0);
}

// A 63-character name reads back as 62 characters (the name field less one,
// as the game has always read it); a longer name is carried as its first 63.
TEST_F(NetFake, FoundNamesAreCutTo63AndReadAs62) {
  start();
  const std::string name70(70, 'n');
  const std::string name63(63, 'm');
  netSESSION* a = findHost(1, 10, name70);
  netSESSION* b = findHost(2, 10, name63);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(std::string(netSessionGetName(a)), std::string(62, 'n'));
  EXPECT_EQ(std::string(netSessionGetName(b)), std::string(62, 'm'));
  netSESSION* joined = netSessionConnectBegin(a);
  ASSERT_NE(joined, nullptr);
  EXPECT_EQ(std::u16string(fake().connectDesc.sessionName), play8Wide(std::string(63, 'n')));
}

// The same host answering again refreshes its found session in place; a
// seventeenth host is ignored while sixteen are listed, and its addresses go.
TEST_F(NetFake, FoundSessionsAreRefreshedInPlaceUpToSixteen) {
  start();
  netSESSION* first = findHost(1, 30);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(netSessionGetLatencyMS(first), 30);
  netSESSION* again = findHost(1, 45, "Renamed");
  EXPECT_EQ(again, first);
  EXPECT_EQ(netSessionGetLatencyMS(first), 45);
  EXPECT_STREQ(netSessionGetName(first), "Renamed");
  for (uint8_t i = 2; i <= 16; i++) ASSERT_NE(findHost(i), nullptr);
  const int32_t held = _netSystemAddressesHeld();
  EXPECT_EQ(held, 1 + 16 * 2);
  p8AppDesc d{};
  d.instance.b[0] = 17;
  fake().deliverHostFound(d, nullptr, {}, 5);
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(_netSystemAddressesHeld(), held);
  for (int32_t i = 0; i < 16; i++) EXPECT_NE(_netEnumFound(i), nullptr);
  // The game may end a found session itself; its slot is free again.
  EXPECT_EQ(netSessionEnd(first), 1);
  EXPECT_EQ(netSessionGetLatencyMS(first), 0);
  EXPECT_NE(findHost(17), nullptr);
}

// A refused connect: event 2, then event 3 (ended here); both carry a
// session that is no longer valid, and the peer has been reset.
TEST_F(NetFake, ARefusedConnectEndsTheSession) {
  start();
  netSESSION* found = findHost(1);
  netSESSION* s = netSessionConnectBegin(found);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(fake().connectDesc.instance.b[0], 1);
  EXPECT_EQ(netSessionGetActive(), s);
  const int32_t inits = fake().initializeCount;
  fake().deliverConnect(P8_ERR_HOSTREJECTEDCONNECTION);
  const std::vector<netEvent> e = events();
  ASSERT_EQ(e.size(), 2u);
  expectEvent(e[0], NET_EVENT_CONNECT, s, 0, 0);
  expectEvent(e[1], NET_EVENT_TERMINATED, s, 0, NET_TERM_LOCAL);
  EXPECT_EQ(netSessionGetActive(), nullptr);
  logLines().clear();
  EXPECT_EQ(netSessionGetConnectSt(s), 0u);
  EXPECT_TRUE(logged("error: _netSessionCheck() failed"));
  EXPECT_EQ(netSessionEnd(s), 0);
  EXPECT_EQ(fake().initializeCount, inits + 1);
  EXPECT_EQ(_netEnumFound(0), nullptr);  // a completed connect clears the found sessions
}

TEST_F(NetFake, AnEstablishedConnectKeepsTheSession) {
  start();
  netSESSION* s = netSessionConnectBegin(findHost(1));
  fake().deliverConnect(P8_OK);
  const std::vector<netEvent> e = events();
  ASSERT_EQ(e.size(), 1u);
  expectEvent(e[0], NET_EVENT_CONNECT, s, 0, 0);
  EXPECT_EQ(netSessionGetConnectSt(s), NET_CONNECT_ESTABLISH);
  EXPECT_EQ(netSessionGetActive(), s);
  EXPECT_EQ(netSessionGetName(s), std::string("Far"));
  ASSERT_EQ(netSessionGetDataSize(s), 3u);
  EXPECT_EQ(static_cast<const uint8_t*>(netSessionGetDataPointer(s))[0], 9);
}

TEST_F(NetFake, CancellingAConnectEndsTheActiveSession) {
  start();
  netSESSION* found = findHost(1);
  EXPECT_EQ(netSessionConnectCancel(found), 0);  // nothing begun
  netSESSION* s = netSessionConnectBegin(found);
  EXPECT_EQ(netSessionConnectCancel(s), 1);
  ASSERT_FALSE(fake().cancels.empty());
  EXPECT_NE(fake().cancels.back().first, 0u);
  EXPECT_EQ(netSessionGetActive(), nullptr);
  const std::vector<netEvent> e = events();
  ASSERT_EQ(e.size(), 1u);
  expectEvent(e[0], NET_EVENT_TERMINATED, s, 0, NET_TERM_LOCAL);
}

// The session's end as the peer reports it: the reason, then no session and
// a fresh peer. 'KILL' is the host's destroy data, 4 bytes little-endian.
TEST_F(NetFake, ATerminatedSessionGivesItsReasonAndResetsThePeer) {
  const uint8_t kill[4] = {0x4C, 0x4C, 0x49, 0x4B};  // 'KILL' stored little-endian
  const uint8_t other[4] = {1, 2, 3, 4};
  struct Case {
    p8Result result;
    const void* data;
    uint32_t size;
    intptr_t reason;
  } cases[] = {
      {P8_ERR_HOSTTERMINATEDSESSION, kill, 4, NET_TERM_KILLED},
      {P8_ERR_HOSTTERMINATEDSESSION, kill, 3, NET_TERM_HOST},
      {P8_ERR_HOSTTERMINATEDSESSION, other, 4, NET_TERM_HOST},
      {P8_ERR_HOSTTERMINATEDSESSION, nullptr, 0, NET_TERM_HOST},
      {P8_ERR_CONNECTIONLOST, nullptr, 0, NET_TERM_CONNLOST},
      {P8_OK, nullptr, 0, NET_TERM_OTHER},
      {P8_ERR_GENERIC, kill, 4, NET_TERM_OTHER},
  };
  start();
  for (const Case& c : cases) {
    netSESSION* s = netSessionConnectBegin(findHost(1));
    ASSERT_NE(s, nullptr);
    fake().deliverConnect(P8_OK);
    events();
    const int32_t inits = fake().initializeCount;
    fake().deliverTerminate(c.result, c.data, c.size);
    const std::vector<netEvent> e = events();
    ASSERT_EQ(e.size(), 1u);
    expectEvent(e[0], NET_EVENT_TERMINATED, s, 0, c.reason);
    EXPECT_EQ(netSessionGetActive(), nullptr);
    EXPECT_EQ(fake().initializeCount, inits + 1);
    EXPECT_TRUE(fake().initialized());
  }
}

// Records the old peer queued before a reset are released, never applied:
// no player appears, the buffer goes back, the addresses go.
TEST_F(NetFake, RecordsOfAnOlderPeerAreReleasedNotApplied) {
  start();
  netSESSION* s = host();
  const uint32_t generation = _netSystemGeneration();
  fake().players[7] = FakePlayerInfo{0, u"Late", true, {}};
  fake().deliverPlayer(P8_MSG_CREATE_PLAYER, 7);
  fake().deliverReceive(kLocalId, {1, 2, 3}, 91);
  p8AppDesc d{};
  fake().deliverHostFound(d, nullptr, {}, 1);
  EXPECT_EQ(_netSystemAddressesHeld(), 3);
  EXPECT_EQ(netSessionEnd(s), 1);  // the peer is reset
  EXPECT_EQ(_netSystemGeneration(), generation + 1);
  EXPECT_EQ(fake().terminateCount, 1);
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(fake().returned(), std::vector<p8Buffer>{91});
  EXPECT_EQ(_netSystemAddressesHeld(), 1);
  EXPECT_EQ(_netEnumFound(0), nullptr);
}

// The system's end closes the peer once and does not start it again, even
// with a session to end.
TEST_F(NetFake, TermWithASessionDoesNotRestartThePeer) {
  start();
  host();
  addPlayer(7);
  fake().deliverReceive(7, {1}, 31);
  Play8Fake& f = fake();
  EXPECT_EQ(f.initializeCount, 1);
  netSystemTerm();
  EXPECT_EQ(f.initializeCount, 1);
  EXPECT_FALSE(f.initialized());
  EXPECT_TRUE(f.released);
  EXPECT_EQ(f.returned(), std::vector<p8Buffer>{31});
  EXPECT_EQ(_netSystemPeer(), nullptr);
  EXPECT_EQ(netSessionGetActive(), nullptr);
}

// ---- players -----------------------------------------------------------------------

TEST_F(NetFake, PlayersFollowTheirRecords) {
  start();
  netSESSION* s = host();
  netPLAYER* local = netSessionGetPlayerLocal(s);
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(_netSessionPlayer(s, 0), local);
  netPLAYER* p = addPlayer(7, 0, "Seven");
  EXPECT_EQ(_netSessionPlayer(s, 1), p);
  const p8PlayerInfo* info = _netPlayerInfo(p);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(std::u16string(info->name), u"Seven");

  fake().players[7].name = u"Renamed";
  fake().deliverPlayer(P8_MSG_PEER_INFO, 7);
  std::vector<netEvent> e = events();
  ASSERT_EQ(e.size(), 1u);
  expectEvent(e[0], NET_EVENT_PLAYER_INFO, s, reinterpret_cast<intptr_t>(p), 0);
  EXPECT_EQ(std::u16string(_netPlayerInfo(p)->name), u"Renamed");

  // A player the peer cannot describe is not taken: its record is free for
  // the next one.
  fake().deliverPlayer(P8_MSG_CREATE_PLAYER, 55);
  EXPECT_TRUE(events().empty());
  fake().deliverPlayer(P8_MSG_PEER_INFO, 55);
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(addPlayer(8), _netSessionPlayer(s, 2));
}

// The session's host is the player the peer marks as host: the local player
// of a hosted session, a remote one of a joined session; none once it left.
TEST_F(NetFake, TheHostPlayerIsThePeersHost) {
  start();
  netSESSION* s = host();
  EXPECT_EQ(netSessionGetPlayerHost(s), netSessionGetPlayerLocal(s));
  netPLAYER* p = addPlayer(7);
  ASSERT_NE(p, nullptr);
  EXPECT_NE(netSessionGetPlayerHost(s), p);
  fake().deliverDestroy(kLocalId, P8_DESTROY_NORMAL);
  EXPECT_EQ(events().size(), 1u);
  EXPECT_EQ(netSessionGetPlayerHost(s), nullptr);
  EXPECT_EQ(netSessionGetPlayerHost(nullptr), nullptr);
  EXPECT_EQ(netSessionEnd(s), 1);
  events();

  netSESSION* joined = netSessionConnectBegin(findHost(1));
  ASSERT_NE(joined, nullptr);
  fake().deliverConnect(P8_OK);
  events();
  netPLAYER* far = addPlayer(1, P8_PLAYER_HOST, "Far");
  netPLAYER* local = addPlayer(kLocalId, P8_PLAYER_LOCAL, "Near");
  ASSERT_NE(far, nullptr);
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(netSessionGetPlayerHost(joined), far);
  EXPECT_EQ(netSessionGetPlayerLocal(joined), local);
}

TEST_F(NetFake, DestroyReasonsAreTheGames) {
  struct Case {
    uint32_t peerReason;
    intptr_t reason;
  } cases[] = {{P8_DESTROY_NORMAL, NET_DESTROY_NORMAL},
               {P8_DESTROY_CONNECTIONLOST, NET_DESTROY_CONNLOST},
               {P8_DESTROY_SESSIONTERMINATED, NET_DESTROY_TERMINATED},
               {P8_DESTROY_HOSTDESTROYEDPLAYER, NET_DESTROY_KILLED},
               {99, NET_DESTROY_OTHER}};
  start();
  netSESSION* s = host();
  for (const Case& c : cases) {
    netPLAYER* p = addPlayer(7);
    fake().deliverDestroy(7, c.peerReason);
    const std::vector<netEvent> e = events();
    ASSERT_EQ(e.size(), 1u);
    expectEvent(e[0], NET_EVENT_PLAYER_DESTROY, s, reinterpret_cast<intptr_t>(p), c.reason);
    fake().deliverDestroy(7, c.peerReason);  // gone already
    EXPECT_TRUE(events().empty());
  }
}

TEST_F(NetFake, RemovingTheLocalPlayerLeavesNoLocalPlayer) {
  start();
  netSESSION* s = host();
  ASSERT_NE(netSessionGetPlayerLocal(s), nullptr);
  fake().deliverDestroy(kLocalId, P8_DESTROY_NORMAL);
  EXPECT_EQ(events().size(), 1u);
  EXPECT_EQ(netSessionGetPlayerLocal(s), nullptr);
}

TEST_F(NetFake, ANinthPlayerIsIgnored) {
  start();
  netSESSION* s = host();
  for (p8Id id = 2; id <= 8; id++) ASSERT_NE(addPlayer(id), nullptr);
  EXPECT_NE(_netSessionPlayer(s, 7), nullptr);
  fake().clearSends();
  fake().players[9] = FakePlayerInfo{};
  const int32_t reads = fake().getInfoCount;
  fake().deliverPlayer(P8_MSG_CREATE_PLAYER, 9);
  EXPECT_TRUE(events().empty());
  EXPECT_TRUE(fake().sends().empty());
  EXPECT_EQ(fake().getInfoCount, reads);
}

// Setting only the data keeps the local name; the new size shows at once,
// before the peer's own report. The peer hears only what is set.
TEST_F(NetFake, SettingOnlyTheDataKeepsTheName) {
  start();
  netSESSION* s = host();
  netPLAYER* local = netSessionGetPlayerLocal(s);
  ASSERT_EQ(netPlayerSetData("Ann", "\1\2", 2, 1, 1), 1);
  EXPECT_EQ(fake().lastSetInfo.infoFlags, P8_INFO_NAME | P8_INFO_DATA);
  EXPECT_EQ(fake().lastSetName, u"Ann");
  const uint8_t data[3] = {7, 8, 9};
  ASSERT_EQ(netPlayerSetData(nullptr, data, 3, 0, 1), 1);
  EXPECT_EQ(fake().lastSetInfo.infoFlags, P8_INFO_DATA);
  EXPECT_EQ(netPlayerGetDataSize(local), 3u);
  EXPECT_EQ(std::memcmp(netPlayerGetDataPointer(local), data, 3), 0);
  EXPECT_EQ(std::u16string(_netPlayerInfo(local)->name), u"Ann");
  ASSERT_EQ(netPlayerSetData("Bo", nullptr, 0, 1, 0), 1);
  EXPECT_EQ(std::u16string(_netPlayerInfo(local)->name), u"Bo");
  EXPECT_EQ(netPlayerGetDataSize(local), 3u);
  EXPECT_EQ(std::memcmp(netPlayerGetDataPointer(local), data, 3), 0);

  EXPECT_EQ(netPlayerSetData("X", data, 3, 0, 0), 0);
  EXPECT_TRUE(logged("error: !fSetName && !fSetData"));
  std::vector<uint8_t> big(1025);
  EXPECT_EQ(netPlayerSetData(nullptr, big.data(), 1025, 0, 1), 0);
}

// The time-out the peer is given: the one asked for, 3000 ms for an
// unguaranteed send asked with 0, none (0) for a guaranteed one; unguaranteed
// sends want no completion.
TEST_F(NetFake, SendsCarryTheirTimeOuts) {
  start();
  netSESSION* s = host();
  netPLAYER* p = addPlayer(7);
  struct Case {
    netPLAYER* to;
    uint32_t flags, timeout;
    p8Id target;
    uint32_t peerTimeout, peerFlags;
  } cases[] = {
      {p, 0, 1000, 7, 1000, P8_SEND_NOCOMPLETE},
      {p, 0, 0, 7, 3000, P8_SEND_NOCOMPLETE},
      {p, NET_SEND_GUARANTEED, 0, 7, 0, NET_SEND_GUARANTEED},
      {p, NET_SEND_GUARANTEED, 500, 7, 500, NET_SEND_GUARANTEED},
      {NET_PLAYER_ALL, 48, 0, P8_ID_ALL_PLAYERS, 3000, 48 | P8_SEND_NOCOMPLETE},
      {NET_PLAYER_ALL, 40, 0, P8_ID_ALL_PLAYERS, 0, 40},
  };
  for (const Case& c : cases) {
    fake().clearSends();
    EXPECT_EQ(netPlayerSendTo(c.to, "abc", 3, c.flags, c.timeout), 1);
    const std::vector<drovak::testing::FakeSend> sends = fake().sends();
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].target, c.target);
    EXPECT_EQ(sends[0].timeoutMs, c.peerTimeout) << c.flags << " " << c.timeout;
    EXPECT_EQ(sends[0].flags, c.peerFlags);
    EXPECT_EQ(sends[0].bytes, (std::vector<uint8_t>{'a', 'b', 'c'}));
  }
  fake().clearSends();
  std::vector<uint8_t> big(1025);
  EXPECT_EQ(netSendTo(p, big.data(), 1025, 0, 0), 0);
  fake().sendResult = P8_ERR_GENERIC;
  EXPECT_EQ(netSendTo(p, "abc", 3, 0, 0), 0);
  netSessionEnd(s);
  fake().sendResult = P8_OK;
  fake().clearSends();
  EXPECT_EQ(netPlayerSendTo(NET_PLAYER_ALL, "abc", 3, 0, 0), 0);
  EXPECT_EQ(netPlayerSendTo(p, "abc", 3, 0, 0), 0);
  EXPECT_TRUE(fake().sends().empty());
}

// The host removes a player with 'KILL' as destroy data.
TEST_F(NetFake, KillSendsTheKillTag) {
  start();
  host();
  netPLAYER* p = addPlayer(7);
  EXPECT_EQ(netPlayerKill(p), 1);
  ASSERT_EQ(fake().destroyed.size(), 1u);
  EXPECT_EQ(fake().destroyed[0].first, 7u);
  EXPECT_EQ(fake().destroyed[0].second, (std::vector<uint8_t>{0x4C, 0x4C, 0x49, 0x4B}));
  EXPECT_EQ(netPlayerKill(nullptr), 0);
  EXPECT_EQ(fake().destroyed.size(), 1u);
}

// Handles of an ended session, or that were never a player, are refused.
TEST_F(NetFake, StaleHandlesAreRefused) {
  start();
  netSESSION* s = host();
  netPLAYER* p = addPlayer(7);
  setNowMs(50100);
  fake().deliverReceive(7, probeBytes(NET_PROBE_TAG, NET_PROBE_ANSWER, 50000), 0);
  events();
  EXPECT_EQ(netPlayerGetLatencyMS(p), 50);
  netSessionEnd(s);
  logLines().clear();
  EXPECT_EQ(netPlayerGetLatencyMS(p), 0);
  EXPECT_TRUE(logged("error: _netPlayerCheck() failed"));
  alignas(16) uint8_t notAPlayer[256] = {};
  EXPECT_EQ(netPlayerGetLatencyMS(reinterpret_cast<netPLAYER*>(notAPlayer)), 0);
  EXPECT_EQ(netPlayerGetDataSize(p), 0u);
  EXPECT_EQ(netPlayerGetDataPointer(p), nullptr);
  EXPECT_EQ(netSessionGetPlayerLocal(s), nullptr);
  EXPECT_EQ(netSessionGetName(s), nullptr);
  EXPECT_EQ(netSessionEnd(nullptr), 0);
  EXPECT_TRUE(logged("error: pSession == NULL"));
}

// An ended session's handle may still sit in an event the game has not
// popped ("_USR" holds kPoolLen); the sessions that follow
// while it may do not take its record, so the handle keeps being refused
// instead of reaching a new session.
TEST_F(NetFake, AnEndedSessionsHandleIsNeverANewSessions) {
  constexpr int kPoolLen = 8;
  start(0, kPoolLen);
  netSESSION* old = host();
  netPLAYER* oldPlayer = addPlayer(7);
  ASSERT_EQ(netSessionEnd(old), 1);
  events();
  for (int i = 0; i < kPoolLen + 16; i++) {
    netSESSION* s = host("again");
    ASSERT_NE(s, nullptr) << i;
    EXPECT_NE(s, old) << i;
    EXPECT_EQ(netSessionGetNMaxPlayers(old), 0) << i;
    EXPECT_EQ(netPlayerGetLatencyMS(oldPlayer), 0) << i;
    ASSERT_EQ(netSessionEnd(s), 1);
    events();
  }
}

// ---- providers ---------------------------------------------------------------------

TEST_F(NetFake, OnlyTcpIpIsListedWithoutASerialProvider) {
  ASSERT_EQ(netSystemInit(&kGuid, 0, 0), 1);
  int32_t ids[2] = {-1, -1};
  EXPECT_EQ(netSuppProvGetList(ids, 2), 1);
  EXPECT_EQ(ids[0], NET_PROV_TCPIP);
  EXPECT_EQ(netSuppProvGetList(ids, 0), 0);
  netSETUP_DATA serial{};
  serial.mask = NET_SD_BAUD | NET_SD_DEVICE | NET_SD_FLOW_CTRL | NET_SD_PARITY | NET_SD_STOP_BITS;
  EXPECT_EQ(netSuppProvSelect(NET_PROV_SERIAL, &serial), 0);
  EXPECT_TRUE(logged("fSupported == FALSE || pSetupData == NULL"));
  EXPECT_EQ(netSuppProvSelect(NET_PROV_TCPIP, nullptr), 0);
  EXPECT_EQ(netSuppProvSelect(2, &serial), 0);
  EXPECT_EQ(_netSystemAddressesHeld(), 0);
}

// A serial provider needs all five of its components; a missing one, or a
// value outside its table, fails and keeps the selection before it.
TEST_F(NetFake, SerialSetUpLackingAComponentFails) {
  setPlay8FakeSetup([](Play8Fake& f) {
    p8ProviderInfo serial{};
    serial.guid = P8_SP_SERIAL;
    f.providers.push_back(serial);
  });
  start();
  int32_t ids[2] = {-1, -1};
  EXPECT_EQ(netSuppProvGetList(ids, 2), 2);
  EXPECT_EQ(ids[1], NET_PROV_SERIAL);
  const uint32_t all = NET_SD_BAUD | NET_SD_DEVICE | NET_SD_FLOW_CTRL | NET_SD_PARITY | NET_SD_STOP_BITS;
  struct Case {
    uint32_t mask;
    uint32_t flow, parity;
    int32_t stop;
    int32_t expected;
  } cases[] = {
      {all & ~NET_SD_BAUD, 0, 0, 0, 0},
      {all & ~NET_SD_DEVICE, 0, 0, 0, 0},
      {all & ~NET_SD_FLOW_CTRL, 0, 0, 0, 0},
      {all & ~NET_SD_PARITY, 0, 0, 0, 0},
      {all & ~NET_SD_STOP_BITS, 0, 0, 0, 0},
      {all, 5, 0, 0, 0},
      {all, 0, 5, 0, 0},
      {all, 0, 0, 3, 0},
      {all, 0, 0, -1, 0},
      {all | NET_SD_PHONE | NET_SD_HOST_NAME, 4, 4, 2, 1},
  };
  for (const Case& c : cases) {
    netSETUP_DATA setup{};
    setup.mask = c.mask;
    setup.baud = 57600;
    setup.flowControl = c.flow;
    setup.parity = c.parity;
    setup.stopBits = c.stop;
    EXPECT_EQ(netSuppProvSelect(NET_PROV_SERIAL, &setup), c.expected) << std::hex << c.mask;
    EXPECT_EQ(_netSystemAddressesHeld(), 1);  // the selection before, or the new one
  }
  EXPECT_TRUE(logged("AddComponent(NET_SD_FLOW_CTRL) switch failed"));
  EXPECT_TRUE(logged("AddComponent(NET_SD_STOP_BITS) switch failed"));
}

// Enumeration uses the given retry interval; cancelling names its handle,
// or every enumeration when none is running.
TEST_F(NetFake, EnumerationBeginsAndCancels) {
  ASSERT_EQ(netSystemInit(&kGuid, 0, 0), 1);
  EXPECT_EQ(netEnumSessionsBegin(0), 0);  // no provider selected
  EXPECT_TRUE(logged("IDirectPlay8Address_Duplicate() failed"));
  const netSETUP_DATA setup = tcpSetup();
  ASSERT_EQ(netSuppProvSelect(NET_PROV_TCPIP, &setup), 1);
  EXPECT_EQ(netEnumSessionsBegin(250), 1);
  EXPECT_EQ(fake().enumRetryMs, 250u);
  fake().cancels.clear();
  netEnumSessionsCancel();
  ASSERT_EQ(fake().cancels.size(), 1u);
  EXPECT_NE(fake().cancels[0].first, 0u);
  netEnumSessionsCancel();
  EXPECT_EQ(fake().cancels.back(), (std::pair<p8Handle, uint32_t>{0, P8_CANCEL_ENUM}));
  fake().enumHostsResult = P8_ERR_GENERIC;
  EXPECT_EQ(netEnumSessionsBegin(0), 0);
  EXPECT_EQ(_netSystemAddressesHeld(), 1);
}

// ---- several systems -------------------------------------------------------------------

TEST_F(NetFake, SystemsKeepTheirOwnState) {
  start();
  netSESSION* s = host();
  NetSystem* other = netSystemNew();
  NetSystem* own = netSystemUse(other);
  EXPECT_EQ(netSessionGetActive(), nullptr);
  EXPECT_EQ(netSessionGetPlayerLocal(s), nullptr);  // not a session of this system
  ASSERT_EQ(netSystemInit(&kGuid, 0, 0), 1);
  EXPECT_NE(_netSystemPeer(), nullptr);
  EXPECT_EQ(play8Fakes().size(), 2u);
  EXPECT_EQ(netSystemUse(own), other);
  EXPECT_EQ(netSessionGetActive(), s);
  netSystemDelete(other);
  EXPECT_TRUE(play8Fakes()[1]->released);
  EXPECT_EQ(netSessionGetActive(), s);
}

}  // namespace

// The send period reaches each peer when it starts and on each change; over
// the limit it is refused and changes nothing. A session's tick flushes the
// peer once, after the probes it sent.
TEST_F(NetFake, TheSendPeriodReachesThePeerAndATickFlushes) {
  ASSERT_EQ(netSystemSetSendPeriod(50), 1);  // before any peer: kept for it
  start();
  host();
  EXPECT_EQ(fake().sendIntervals, std::vector<uint32_t>{50});
  EXPECT_EQ(netSystemSetSendPeriod(50), 1);  // the same: not passed again
  EXPECT_EQ(netSystemSetSendPeriod(33), 1);
  EXPECT_EQ(netSystemSetSendPeriod(P8_MAX_SEND_INTERVAL_MS + 1), 0);
  EXPECT_EQ(fake().sendIntervals, (std::vector<uint32_t>{50, 33}));
  const int32_t flushes = fake().flushCount;
  netSystemTick();
  EXPECT_EQ(fake().flushCount, flushes + 1);
  EXPECT_EQ(netSystemSetSendPeriod(0), 1);
  EXPECT_EQ(fake().sendIntervals, (std::vector<uint32_t>{50, 33, 0}));
}
