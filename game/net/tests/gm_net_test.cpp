// The game network layer 'GNET' over the scripted peer: the packet's parser
// and encoder, the address's life with NET_Init 0, a library that does not
// start and a working one, the deliveries (payloads of one byte and none,
// two entries of an id, the table's order after a removal, class
// registrations, a full table), what is dropped (relays, kinds 2 and 3,
// broken lengths, the host's ids from another player) while the event
// callback still hears every event, sends, hosting from the settings,
// finding and joining, and the procedure's messages.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "game/gm_nettable.h"
#include "game/net/tests/fake_fixture.h"

namespace {

using namespace gmnet_test;
using drovak::testing::FakeSend;
using drovak::testing::Play8Fake;
using drovak::testing::play8Fakes;
using drovak::testing::setPlay8FakeSetup;

constexpr int32_t kId = 5;

// ---- the packet ------------------------------------------------------------------

TEST(GnetPacket, TheParserChecksEveryLength) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t ok, kind, subKind, id;
    std::vector<uint8_t> payload;
  } cases[] = {
      {"nothing", {}, 0, 0, 0, -1, {}},
      {"a message without its id", {0x10}, 0, 0, 0, -1, {}},
      {"a message with n 0", {0x00, 5, 6}, 0, 0, 0, -1, {}},
      {"n past the bytes", {0x30, 5, 6}, 0, 0, 0, -1, {}},
      {"n 15 of 1 byte", {0xF0, 5}, 0, 0, 0, -1, {}},
      {"no payload", {0x10, 5}, 1, 0, 0, 5, {}},
      {"one byte", {0x10, 5, 0xAB}, 1, 0, 0, 5, {0xAB}},
      {"id 255", {0x10, 0xFF, 1, 2}, 1, 0, 0, 255, {1, 2}},
      {"n 2: the payload after both", {0x20, 7, 8, 9}, 1, 0, 0, 7, {9}},
      {"n exactly the rest", {0x30, 7, 8, 9}, 1, 0, 0, 7, {}},
      {"a relay of sub-kind 1", {0x85, 1, 0, 0, 0, 2, 0, 0, 0, 4}, 1, 1, 1, -1, {4}},
      {"a relay of sub-kind 3", {0x1D, 0}, 1, 1, 3, -1, {}},
      {"a relay with n 0", {0x01, 1, 2}, 1, 1, 0, -1, {1, 2}},
      {"kind 2", {0x12, 5, 1}, 1, 2, 0, -1, {1}},
      {"kind 3 alone", {0x03}, 1, 3, 0, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gmnPACKET p;
    ASSERT_EQ(
        gmnParsePacket(c.bytes.empty() ? nullptr : c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), &p),
        c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(p.kind, c.kind);
    EXPECT_EQ(p.subKind, c.subKind);
    EXPECT_EQ(p.id, c.id);
    ASSERT_EQ(p.size, static_cast<int32_t>(c.payload.size()));
    EXPECT_EQ(p.payload == nullptr, c.payload.empty());
    if (p.size) EXPECT_EQ(std::vector<uint8_t>(p.payload, p.payload + p.size), c.payload);
  }
  EXPECT_EQ(gmnParsePacket(nullptr, 3, nullptr), 0);
}

TEST(GnetPacket, TheEncoderWritesHeaderIdAndPayload) {
  uint8_t out[GMN_SEND_BUFFER];
  const uint8_t payload[3] = {'a', 'b', 'c'};
  ASSERT_EQ(gmnEncodeMessage(9, payload, 3, out, sizeof out), 5);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 5), (std::vector<uint8_t>{0x10, 9, 'a', 'b', 'c'}));
  EXPECT_EQ(gmnEncodeMessage(9, nullptr, 0, out, sizeof out), 2);
  // The buffer holds the header, the id and 2046 bytes; a byte more is refused.
  std::vector<uint8_t> big(GMN_MAX_PAYLOAD + 1, 0x5A);
  EXPECT_EQ(gmnEncodeMessage(9, big.data(), GMN_MAX_PAYLOAD, out, sizeof out), 2048);
  EXPECT_EQ(gmnEncodeMessage(9, big.data(), GMN_MAX_PAYLOAD + 1, out, sizeof out), 0);
  EXPECT_EQ(gmnEncodeMessage(256, payload, 3, out, sizeof out), 0);
  EXPECT_EQ(gmnEncodeMessage(-1, payload, 3, out, sizeof out), 0);
  EXPECT_EQ(gmnEncodeMessage(9, nullptr, 3, out, sizeof out), 0);
  EXPECT_EQ(gmnEncodeMessage(9, payload, -1, out, sizeof out), 0);
  // What the encoder writes, the parser reads back.
  gmnPACKET p;
  ASSERT_EQ(gmnParsePacket(out, 5, &p), 1);
  EXPECT_EQ(p.id, 9);
}

TEST(GnetPacket, OnlyTheServerPacketAndTheTimedStartAreTheHosts) {
  for (int32_t id = -1; id <= 256; ++id)
    EXPECT_EQ(gmnIsHostOnlyId(id), id == GM_NET_ID_SERVER || id == static_cast<int32_t>(GM_NET_ID_START) ? 1 : 0)
        << id;
}

// The layer's rule is the ids' block: each id's mark, and the block's ids
// each once (the two host ids among them, so the walk is not empty of them).
TEST(GnetPacket, TheHostOnlyMarkOfEachIdIsTheLayersRule) {
  std::set<int32_t> ids;
  int32_t host = 0;
  for (const gmNETIDENTRY& e : GM_NET_IDS) {
    EXPECT_EQ(gmnIsHostOnlyId(e.id), e.sender == GM_NET_FROM_HOST ? 1 : 0) << e.name;
    EXPECT_TRUE(ids.insert(e.id).second) << e.name << " shares its id " << e.id;
    EXPECT_TRUE(e.id >= 0 && e.id <= 255) << e.name;
    host += e.sender == GM_NET_FROM_HOST;
  }
  EXPECT_EQ(host, 2);
  EXPECT_EQ(ids.count(GM_NET_ID_SERVER), 1u);
  EXPECT_EQ(ids.count(static_cast<int32_t>(GM_NET_ID_START)), 1u);
}

// ---- the network table ---------------------------------------------------------------

// The layer's and the server's entries of the network table are their own
// functions from the start, and again once the stand-ins are put back.
TEST(GnetTable, TheTablesEntriesOfTheLayerAndServerAreTheirOwn) {
  ASSERT_EQ(gmInstallNet(nullptr), 1);
  const gmNETSERVICES& t = gmNet();
  EXPECT_EQ(t.gmnIsSessionActive, &gmnIsSessionActive);
  EXPECT_EQ(t.gmnRegisterMsg, &gmnRegisterMsg);
  EXPECT_EQ(t.gmnUnregisterMsg, &gmnUnregisterMsg);
  EXPECT_EQ(t.gmnSend, &gmnSend);
  EXPECT_EQ(t.gmnPlayerIsHost, &gmnPlayerIsHost);
  EXPECT_EQ(t.gmnSessionEnd, &gmnSessionEnd);
  EXPECT_EQ(t.gmnSendEx, &gmnSendEx);
  EXPECT_EQ(t.gmnRegisterClassMsg, &gmnRegisterClassMsg);
  EXPECT_EQ(t.gmnUnregisterClassMsg, &gmnUnregisterClassMsg);
  EXPECT_EQ(t.gmnSetEventCallback, &gmnSetEventCallback);
  EXPECT_EQ(t.gmnHostSession, &gmnHostSession);
  EXPECT_EQ(t.gmnFindSessions, &gmnFindSessions);
  EXPECT_EQ(t.gmnFindSessionsCancel, &gmnFindSessionsCancel);
  EXPECT_EQ(t.gmnConnect, &gmnConnect);
  EXPECT_EQ(t.gmnConnectCancel, &gmnConnectCancel);
  EXPECT_EQ(t.gmServerRegister, &gmServerRegister);
  EXPECT_EQ(t.gmServerSetNSends, &gmServerSetNSends);
  EXPECT_EQ(t.gmServerSend, &gmServerSend);
}

// ---- life ------------------------------------------------------------------------

TEST_F(Gnet, WithNetInitZeroTheAddressIsMadeAndEveryCallAnswersZero) {
  vekCfgSetInt(VEKCFG_APP, nullptr, "NET_Init", 0);
  gmpADDRESS* a = createNet();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(gmnIsEnabled(), 0);
  EXPECT_TRUE(play8Fakes().empty());  // the library was not started
  gmpADDRESS* r = recorder(0);
  EXPECT_EQ(gmnRegisterMsg(kId, GMR_NET_CHAT, r), 0);
  EXPECT_EQ(gmnRegisterClassMsg(kId, GMR_NET_CHAT, 1), 0);
  EXPECT_EQ(gmnUnregisterMsg(r), 0);
  EXPECT_EQ(gmnUnregisterClassMsg(1), 0);
  EXPECT_EQ(gmnSend(-1, kId, "x", 1, 0), 0);
  EXPECT_EQ(gmnIsSessionActive(), 0);
  EXPECT_EQ(gmnHostSession(nullptr, 0), 0);
  EXPECT_EQ(gmnFindSessions(), 0);
  EXPECT_EQ(gmnSelectProvider(nullptr, 0), 0);
  EXPECT_EQ(gmnPlayerIsHost(r), 0);
  pump();
  EXPECT_EQ(_gmnTableCount(), 0);
  gmpDestroyAddress(GM_ADR_NETWORK, 0);
  EXPECT_TRUE(fw_.reports.errors.empty());
}

// A library that does not start undoes the creation, ended again; a later
// creation starts it afresh.
TEST_F(Gnet, ALibraryThatDoesNotStartUndoesTheCreation) {
  setPlay8FakeSetup([](Play8Fake& f) { f.initializeResult = P8_ERR_GENERIC; });
  EXPECT_EQ(createNet(), nullptr);
  EXPECT_EQ(gmpFindAddress(GM_ADR_NETWORK, 0), nullptr);
  EXPECT_EQ(gmnIsEnabled(), 0);
  EXPECT_EQ(_netSystemPeer(), nullptr);
  ASSERT_FALSE(play8Fakes().empty());
  EXPECT_TRUE(play8Fakes().back()->released);
  EXPECT_TRUE(fw_.reports.error("GNET: the network library did not start"));
  EXPECT_EQ(gmnRegisterMsg(kId, GMR_NET_CHAT, recorder(0)), 0);

  setPlay8FakeSetup(nullptr);
  ASSERT_NE(createNet(), nullptr);
  EXPECT_EQ(gmnIsEnabled(), 1);
  EXPECT_TRUE(fake().initialized());
}

// The library lives from the creation to the destruction; the table is
// emptied by both.
TEST_F(Gnet, TheLibraryLivesWithTheAddress) {
  start();
  Play8Fake* f = &fake();
  EXPECT_TRUE(f->initialized());
  gmpADDRESS* r = recorder(0);
  ASSERT_EQ(gmnRegisterMsg(kId, GMR_NET_CHAT, r), 1);
  EXPECT_EQ(_gmnTableCount(), 1);
  gmpDestroyAddress(GM_ADR_NETWORK, 0);
  EXPECT_TRUE(f->released);
  EXPECT_EQ(_netSystemPeer(), nullptr);
  EXPECT_EQ(gmnIsEnabled(), 0);
  EXPECT_EQ(_gmnTableCount(), 0);
  EXPECT_EQ(gmnRegisterMsg(kId, GMR_NET_CHAT, r), 0);
  start();
  EXPECT_EQ(_gmnTableCount(), 0);
}

// ---- deliveries ----------------------------------------------------------------------

TEST_F(Gnet, PayloadsOfOneByteAndOfNone) {
  start();
  host();
  gmpADDRESS* r = recorder(0);
  ASSERT_EQ(gmnRegisterMsg(kId, GMR_NET_CHAT, r), 1);
  EXPECT_TRUE(logged("GM_NET: net message with id 5 register at table index 0"));
  receive(7, {0x10, kId, 0xAB});
  receive(7, {0x10, kId});
  ASSERT_EQ(got().size(), 2u);
  const Got& one = got()[0];
  EXPECT_EQ(one.to, r);
  EXPECT_EQ(one.message, GMR_NET_CHAT.number);
  EXPECT_EQ(one.id, kId);
  EXPECT_FALSE(one.payloadNull);
  EXPECT_EQ(one.size, 1);
  EXPECT_EQ(one.bytes, std::vector<uint8_t>{0xAB});
  EXPECT_EQ(one.player, remote);
  ASSERT_GE(heard().size(), 2u);
  const netEvent& e = heard()[heard().size() - 2];
  EXPECT_EQ(e.type, NET_EVENT_RECEIVE);
  EXPECT_EQ(one.timeMs, static_cast<uint32_t>(e.b));  // the time the library took it
  const Got& none = got()[1];
  EXPECT_TRUE(none.payloadNull);
  EXPECT_EQ(none.size, 0);
  // The delivery comes before the event reaches the callback.
  EXPECT_EQ(deliveredBefore()[heard().size() - 2], 1u);
  EXPECT_EQ(deliveredBefore().back(), 2u);
}

TEST_F(Gnet, EveryEntryOfAnIdReceivesInRegistrationOrder) {
  start();
  host();
  gmpADDRESS* a = recorder(0);
  gmpADDRESS* b = recorder(1);
  ASSERT_EQ(gmnRegisterMsg(kId, GMR_NET_CHAT, a), 1);
  ASSERT_EQ(gmnRegisterMsg(kId, CAR_MSG_NET_STATE, b), 1);
  receive(7, {0x10, kId, 1});
  ASSERT_EQ(got().size(), 2u);
  EXPECT_EQ(got()[0].to, a);
  EXPECT_EQ(got()[0].message, GMR_NET_CHAT.number);
  EXPECT_EQ(got()[1].to, b);
  EXPECT_EQ(got()[1].message, CAR_MSG_NET_STATE.number);
  // A send of the id works while either entry is there.
  EXPECT_EQ(gmnSend(-1, kId, "s", 1, 0), 1);
  ASSERT_EQ(gmnUnregisterMsg(a), 1);
  EXPECT_EQ(gmnSend(-1, kId, "s", 1, 0), 1);
  ASSERT_EQ(gmnUnregisterMsg(b), 1);
  EXPECT_EQ(gmnSend(-1, kId, "s", 1, 0), 0);
  size_t sent = 0;  // the library's latency probes aside
  for (const FakeSend& f : fake().sends()) sent += f.bytes == std::vector<uint8_t>{0x10, kId, 's'};
  EXPECT_EQ(sent, 2u);
}

// The last entry takes a removed entry's place: the former third is then
// examined first.
TEST_F(Gnet, UnregisteringTheFirstOfThreeMovesTheThirdIntoItsPlace) {
  start();
  host();
  gmpADDRESS* a = recorder(0);
  gmpADDRESS* b = recorder(1);
  gmpADDRESS* c = recorder(2);
  for (gmpADDRESS* r : {a, b, c}) ASSERT_EQ(gmnRegisterMsg(kId, GMR_NET_CHAT, r), 1);
  ASSERT_EQ(gmnUnregisterMsg(a), 1);
  EXPECT_TRUE(logged("GM_NET: net message 5 was unregistered from table index 0"));
  receive(7, {0x10, kId});
  ASSERT_EQ(got().size(), 2u);
  EXPECT_EQ(got()[0].to, c);
  EXPECT_EQ(got()[1].to, b);
  // Every entry of an address goes, the moved one examined again.
  got().clear();
  ASSERT_EQ(gmnRegisterMsg(kId, CAR_MSG_NET_STATE, c), 1);
  ASSERT_EQ(gmnUnregisterMsg(c), 1);
  EXPECT_EQ(_gmnTableCount(), 1);
  receive(7, {0x10, kId});
  ASSERT_EQ(got().size(), 1u);
  EXPECT_EQ(got()[0].to, b);
}

TEST_F(Gnet, ClassRegistrationsReachEveryClassProcedure) {
  start();
  host();
  ASSERT_EQ(gmnRegisterMsg(kId, GMR_NET_CHAT, nullptr), 1);  // the classes, key 0
  ASSERT_EQ(gmnRegisterClassMsg(kId, GMR_NET_CHAT, 'KEY1'), 1);
  receive(7, {0x10, kId, 3});
  ASSERT_EQ(got().size(), 2u);
  for (const Got& g : got()) {
    EXPECT_EQ(g.to, nullptr);
    EXPECT_EQ(g.bytes, std::vector<uint8_t>{3});
  }
  ASSERT_EQ(gmnUnregisterClassMsg('KEY1'), 1);
  got().clear();
  receive(7, {0x10, kId, 3});
  EXPECT_EQ(got().size(), 1u);
  ASSERT_EQ(gmnUnregisterMsg(nullptr), 1);
  got().clear();
  receive(7, {0x10, kId, 3});
  EXPECT_TRUE(got().empty());
  EXPECT_EQ(_gmnTableCount(), 0);
}

TEST_F(Gnet, TheTableHoldsAHundredRegistrationsOfByteIds) {
  start();
  gmpADDRESS* r = recorder(0);
  for (int32_t i = 0; i < GMN_TABLE_SIZE; ++i) ASSERT_EQ(gmnRegisterMsg(i % 256, GMR_NET_CHAT, r), 1) << i;
  EXPECT_EQ(gmnRegisterMsg(7, GMR_NET_CHAT, r), 0);
  EXPECT_EQ(gmnRegisterClassMsg(7, GMR_NET_CHAT, 1), 0);
  ASSERT_EQ(gmnUnregisterMsg(r), 1);
  EXPECT_EQ(gmnRegisterMsg(256, GMR_NET_CHAT, r), 0);
  EXPECT_EQ(gmnRegisterMsg(-1, GMR_NET_CHAT, r), 0);
  EXPECT_TRUE(logged("net message id 256 is not a byte"));
  EXPECT_EQ(gmnRegisterMsg(255, GMR_NET_CHAT, r), 1);
}

// Relayed framework messages of every sub-kind are dropped (a peer could
// reach any address with them), kinds 2 and 3 are ignored, and so are
// broken lengths; the callback hears each event all the same.
TEST_F(Gnet, RelaysOtherKindsAndBrokenPacketsAreDroppedButHeard) {
  start();
  host();
  gmpADDRESS* r = recorder(0);
  ASSERT_EQ(gmnRegisterMsg(kId, GMR_NET_CHAT, r), 1);
  ASSERT_EQ(gmnRegisterMsg(kId, GMR_NET_CHAT, nullptr), 1);
  auto le32 = [](uint32_t v) {
    return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  };
  // Sub-kind 0: the recorder's class, number and message, with a payload.
  std::vector<uint8_t> toAddress = {0xC1};
  for (uint32_t v : {uint32_t('TNRA'), 0u, GMR_NET_CHAT.number})
    for (uint8_t b : le32(v)) toAddress.push_back(b);
  toAddress.push_back(kId);
  std::vector<uint8_t> broadcast = {0x85};
  for (uint32_t v : {GMR_NET_CHAT.number, uint32_t(GMPB_SYSTEM | GMPB_CLASSES)})
    for (uint8_t b : le32(v)) broadcast.push_back(b);
  std::vector<uint8_t> toClass = {0xC9};
  for (uint32_t v : {kRecorderClass, GMR_NET_CHAT.number, uint32_t(GMPB_CLASSES)})
    for (uint8_t b : le32(v)) toClass.push_back(b);
  const std::vector<std::vector<uint8_t>> dropped = {
      toAddress,      broadcast, toClass, {0x1D, 0},  // a preset relay
      {0x12, kId, 1},                                 // kind 2 with the id where a message has it
      {0x13, kId},                                    // kind 3
      {0x10},                                         // no id
      {0x30, kId, 1},                                 // n past the bytes
      {0x00, kId, 1},                                 // a message with n 0
  };
  for (const auto& bytes : dropped) receive(7, bytes);
  EXPECT_TRUE(got().empty());
  EXPECT_EQ(receivesHeard(), dropped.size());
  EXPECT_EQ(loggedCount("GM_NET: a packet of kind 1"), 4u);
  EXPECT_TRUE(logged("GM_NET: a packet of kind 2 (sub-kind 0) dropped"));
  EXPECT_EQ(loggedCount("GM_NET: a broken packet"), 3u);
  // The same id in a message still arrives.
  receive(7, {0x10, kId, 1});
  EXPECT_EQ(got().size(), 2u);
}

// On a hosted session no other player is the host: its server packets and
// timed starts are dropped; other ids arrive.
TEST_F(Gnet, TheHostsIdsFromAnotherPlayerAreDropped) {
  start();
  host();
  gmpADDRESS* r = recorder(0);
  for (int32_t id : {GM_NET_ID_SERVER, static_cast<int32_t>(GM_NET_ID_START), 6})
    ASSERT_EQ(gmnRegisterMsg(id, GMR_NET_CHAT, r), 1);
  receive(7, {0x10, GM_NET_ID_SERVER, 0, 1, 9});
  receive(7, {0x10, static_cast<uint8_t>(GM_NET_ID_START), 0xE8, 3, 0, 0});
  receive(7, {0x10, 6, 1});
  ASSERT_EQ(got().size(), 1u);
  EXPECT_EQ(got()[0].id, 6);
  EXPECT_TRUE(logged("GM_NET: net message 4 from a player who does not host the session dropped"));
  EXPECT_TRUE(logged("GM_NET: net message 9 from a player who does not host the session dropped"));
  EXPECT_EQ(gmnPlayerIsHost(local), 1);
  EXPECT_EQ(gmnPlayerIsHost(remote), 0);
  EXPECT_EQ(gmnPlayerIsHost(nullptr), 0);
}

// On a joined session the host's own packets arrive, another client's do not.
TEST_F(Gnet, TheHostsIdsArriveFromTheHostOnly) {
  start();
  join();
  gmpADDRESS* r = recorder(0);
  for (int32_t id : {GM_NET_ID_SERVER, static_cast<int32_t>(GM_NET_ID_START)})
    ASSERT_EQ(gmnRegisterMsg(id, GMR_NET_CHAT, r), 1);
  receive(1, {0x10, GM_NET_ID_SERVER, 0, 0});
  receive(1, {0x10, static_cast<uint8_t>(GM_NET_ID_START), 0xE8, 3, 0, 0});
  receive(3, {0x10, GM_NET_ID_SERVER, 0, 0});
  receive(3, {0x10, static_cast<uint8_t>(GM_NET_ID_START), 0, 0, 0, 0});
  ASSERT_EQ(got().size(), 2u);
  EXPECT_EQ(got()[0].id, GM_NET_ID_SERVER);
  EXPECT_EQ(got()[1].id, static_cast<int32_t>(GM_NET_ID_START));
  for (const Got& g : got()) {
    EXPECT_EQ(g.player, hostPlayer);
    EXPECT_EQ(gmnPlayerIsHost(g.player), 1);
  }
  EXPECT_EQ(loggedCount("from a player who does not host the session dropped"), 2u);
  EXPECT_EQ(gmnPlayerIsHost(remote), 0);
  EXPECT_EQ(gmnPlayerIsHost(local), 0);
}

// ---- sends -------------------------------------------------------------------------------

TEST_F(Gnet, ASendIsTheHeaderTheIdAndThePayload) {
  start();
  host();
  ASSERT_EQ(gmnRegisterMsg(kId, GMR_NET_CHAT, recorder(0)), 1);
  fake().clearSends();
  ASSERT_EQ(gmnSend(-1, kId, "abc", 3, NET_SEND_GUARANTEED), 1);
  ASSERT_EQ(gmnSend(-1, kId, nullptr, 0, 0), 1);
  const gmnSEND_REQ toOne{remote, kId, "z", 1, NET_SEND_NONSEQUENTIAL, 700};
  ASSERT_EQ(gmnSendEx(&toOne), 1);
  const std::vector<FakeSend> sent = fake().sends();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].target, P8_ID_ALL_PLAYERS);
  EXPECT_EQ(sent[0].bytes, (std::vector<uint8_t>{0x10, kId, 'a', 'b', 'c'}));
  EXPECT_EQ(sent[0].flags & P8_SEND_GUARANTEED, P8_SEND_GUARANTEED);
  EXPECT_EQ(sent[1].bytes, (std::vector<uint8_t>{0x10, kId}));
  EXPECT_EQ(sent[2].target, 7u);
  EXPECT_EQ(sent[2].bytes, (std::vector<uint8_t>{0x10, kId, 'z'}));
  EXPECT_EQ(sent[2].timeoutMs, 700u);
  EXPECT_EQ(sent[2].flags & P8_SEND_NONSEQUENTIAL, P8_SEND_NONSEQUENTIAL);
  // No entry of the id, no player named by an int, no player: nothing goes.
  EXPECT_EQ(gmnSend(-1, 6, "a", 1, 0), 0);
  EXPECT_EQ(gmnSend(3, kId, "a", 1, 0), 0);
  const gmnSEND_REQ nobody{nullptr, kId, "z", 1, 0, 0};
  EXPECT_EQ(gmnSendEx(&nobody), 0);
  EXPECT_EQ(gmnSendEx(nullptr), 0);
  EXPECT_EQ(fake().sends().size(), 3u);
}

// A payload above 2046 bytes is refused (0); one the library refuses is
// still answered 1, and logged.
TEST_F(Gnet, OversizedPayloadsAreRefusedAndTheLibrarysRefusalIsLogged) {
  start();
  host();
  ASSERT_EQ(gmnRegisterMsg(kId, GMR_NET_CHAT, recorder(0)), 1);
  fake().clearSends();
  const std::vector<uint8_t> big(GMN_MAX_PAYLOAD + 1, 1);
  EXPECT_EQ(gmnSend(-1, kId, big.data(), GMN_MAX_PAYLOAD + 1, 0), 0);
  EXPECT_TRUE(logged("GM_NET: net message 5 of 2047 bytes not sent (at most 2046)"));
  // The library takes at most its user data size (1024 bytes) a message.
  EXPECT_EQ(gmnSend(-1, kId, big.data(), GMN_MAX_PAYLOAD, 0), 1);
  EXPECT_TRUE(logged("GM_NET: the network library refused net message 5 (2048 bytes)"));
  fake().sendResult = P8_ERR_GENERIC;
  EXPECT_EQ(gmnSend(-1, kId, "a", 1, 0), 1);
  EXPECT_TRUE(logged("GM_NET: the network library refused net message 5 (3 bytes)"));
  EXPECT_EQ(fake().sends().size(), 1u);  // the oversized ones never reached the peer
}

// ---- sessions ----------------------------------------------------------------------------

TEST_F(Gnet, HostingTakesTheSettingsWithThePlayersBroughtIntoRange) {
  struct Case {
    int32_t asked, taken;
  } cases[] = {{9, 6}, {6, 6}, {4, 4}, {2, 2}, {1, 2}, {-5, 2}};
  start();
  const std::string longName(200, 'n');
  vekCfgSetString(VEKCFG_APP, "Network", "sessionName", longName.c_str());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    vekCfgSetInt(VEKCFG_APP, "Network", "maxPlayersNum", c.asked);
    const uint8_t data[2] = {1, 2};
    ASSERT_EQ(gmnHostSession(data, 2), 1);
    EXPECT_EQ(gmnIsSessionActive(), 1);
    EXPECT_EQ(fake().desc.maxPlayers, static_cast<uint32_t>(c.taken));
    // The setting holds 127 characters, of which the session's name keeps 63.
    EXPECT_EQ(fake().descName, play8Wide(longName.substr(0, 63)));
    EXPECT_EQ(fake().descData, (std::vector<uint8_t>{1, 2}));
    gmnSessionEnd();
    pump();
    EXPECT_EQ(gmnIsSessionActive(), 0);
  }
  EXPECT_EQ(fake().terminateCount, static_cast<int32_t>(std::size(cases)));
}

TEST_F(Gnet, TheProviderComesFromTheSettings) {
  start();
  EXPECT_EQ(gmnSelectProvider("127.0.0.1", 4000), 1);
  EXPECT_EQ(gmnSelectProvider(nullptr, 0), 1);
  EXPECT_EQ(gmnSelectProvider("", 65535), 1);
  EXPECT_EQ(gmnSelectProvider(nullptr, 65536), 0);
  EXPECT_EQ(gmnSelectProvider(nullptr, -1), 0);
  vekCfgSetInt(VEKCFG_APP, "Network", "curProviderId", 1);  // serial: this peer offers none
  EXPECT_EQ(gmnSelectProvider(nullptr, 0), 0);
  vekCfgSetInt(VEKCFG_APP, "Network", "curProviderId", 7);
  EXPECT_EQ(gmnSelectProvider(nullptr, 0), 0);
  EXPECT_TRUE(logged("GM_NET: provider 7 is not known"));
  EXPECT_EQ(gmnHostSession(nullptr, 0), 0);
  EXPECT_EQ(gmnHostSession(nullptr, 3), 0);  // data missing
}

TEST_F(Gnet, FindingAndJoining) {
  start();
  join();
  EXPECT_EQ(fake().enumHostsCount, 1);
  EXPECT_EQ(fake().connectCount, 1);
  EXPECT_EQ(gmnIsSessionActive(), 1);
  // The callback heard the found session, the connect and the players.
  std::vector<uint32_t> types;
  for (const netEvent& e : heard()) types.push_back(e.type);
  EXPECT_EQ(types, (std::vector<uint32_t>{NET_EVENT_SESSION_INFO, NET_EVENT_CONNECT, NET_EVENT_PLAYER_CREATE,
                                          NET_EVENT_PLAYER_CREATE, NET_EVENT_PLAYER_CREATE}));
  EXPECT_EQ(gmnConnect(nullptr), 0);
  // Without a callback the events are still taken.
  gmnSetEventCallback(nullptr);
  const size_t before = heard().size();
  receive(1, {0x10, 6});
  EXPECT_EQ(heard().size(), before);
}

// A join cancelled before the host answers ends the session; a search is
// cancelled at the peer.
TEST_F(Gnet, AJoinAndASearchAreCancelled) {
  start();
  netSESSION* found = find();
  ASSERT_NE(found, nullptr);
  ASSERT_EQ(gmnConnect(found), 1);
  EXPECT_EQ(gmnIsSessionActive(), 1);
  const size_t cancels = fake().cancels.size();
  gmnConnectCancel();
  EXPECT_EQ(fake().cancels.size(), cancels + 1);
  EXPECT_EQ(gmnIsSessionActive(), 0);
  gmnConnectCancel();  // no session: nothing to cancel
  EXPECT_EQ(fake().cancels.size(), cancels + 1);
  gmnFindSessionsCancel();
  EXPECT_EQ(fake().cancels.size(), cancels + 2);
}

// ---- the procedure -----------------------------------------------------------------------

TEST_F(Gnet, TheProcedureTakesItsMessagesAndDeclinesTheRest) {
  start();
  gmpADDRESS* a = gmpFindAddress(GM_ADR_NETWORK, 0);
  ASSERT_NE(a, nullptr);
  struct Case {
    uint32_t message;
    int32_t taken;
  } cases[] = {
      {GMP_TIMER, 1},        {GMP_SYSTEM_STOP, 1},  {GMP_SYSTEM_RESUME, 1},
      {GMP_RENDER, 1},       {GMP_INIT_APP, 1},     {GMP_TERM_APP, 1},
      {GMP_INIT_MAP, 1},     {GMP_TERM_MAP, 1},     {GMP_INIT, 1},
      {GMP_TERM, 1},         {GM_FOG_ENTER, 1},     {GM_FOG_LEAVE, 1},
      {GMP_TIMER_CLASS, 1},  {GMP_DRAW, 0},         {GMP_AFTER_CAMERA_CHANGE, 0},
      {GM_FRAME_TICK2, 0},   {GM_FRAME_TICK3, 0},   {GM_RACE_START, 0},
      {GM_SERVER_PACKET, 0}, {GMP_SET_USERDATA, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(a->proc(c.message, nullptr, 0, a->userData, a), c.taken) << c.message;
  for (uint32_t m :
       {uint32_t(GMP_DRAW), uint32_t(GMP_AFTER_CAMERA_CHANGE), uint32_t(GM_FRAME_TICK2), uint32_t(GM_FRAME_TICK3)})
    EXPECT_EQ(gmpIsStatedQuiet(a, m), 1) << m;
}

}  // namespace

// ---- the send period ---------------------------------------------------------------

namespace {

int32_t g_level = 0;
int32_t levelOfTest() { return g_level; }
int32_t rateOfTest(int32_t level) { return 4 + 10 * level; }  // not the cars' own rates

}  // namespace

// What the game sends waits at most the cars' state period at the session's
// bandwidth level: each frame gives the library 1000 / rate ms (whole ms,
// rounded down). Without the cars there is no rate and nothing waits.
TEST_F(Gnet, TheSendPeriodIsTheCarsStatePeriodAtTheSessionsLevel) {
  start();
  host();
  ASSERT_FALSE(fake().sendIntervals.empty());
  EXPECT_EQ(fake().sendIntervals.back(), 0u);
  gmNETSERVICES t{};
  t.version = GM_NET_VERSION;
  t.gmRaceNet_GetBpsLevel = levelOfTest;
  t.carNetStateRate = rateOfTest;
  ASSERT_EQ(gmInstallNet(&t), 1);
  const struct {
    int32_t level;
    uint32_t periodMs;
  } cases[] = {{0, 250}, {1, 71}, {2, 41}, {4, 22}};  // rates 4, 14, 24, 44
  for (const auto& c : cases) {
    g_level = c.level;
    pump();
    EXPECT_EQ(fake().sendIntervals.back(), c.periodMs) << c.level;
  }
  ASSERT_EQ(gmInstallNet(nullptr), 1);
  pump();
  EXPECT_EQ(fake().sendIntervals.back(), 0u);
}
