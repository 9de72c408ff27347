// The game packet server 'GSRV' over 'GNET' on the scripted peer: the item
// codec and the walk as byte tables, the host's rates at 50 frames a second,
// the packet's 999-byte limit, the flush's flags, a client's deliveries
// (an unknown id or an item past the payload ends the walk), packets from a
// client that is not the host dropped, the modes without a network race,
// the table emptied at the map's end, the checksum both sides log, rate
// changes and the procedure's messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/net/tests/fake_fixture.h"

namespace {

using namespace gmnet_test;
using drovak::testing::FakeSend;

// ---- the items ---------------------------------------------------------------------

TEST(GsrvItems, PackingWritesIdSizeAndDataUnder1000Bytes) {
  uint8_t packet[GM_SERVER_PACKET_SIZE] = {};
  int32_t used = 0;
  ASSERT_EQ(gmServerPackItem(packet, &used, 3, "hi", 2), 1);
  ASSERT_EQ(gmServerPackItem(packet, &used, 0, nullptr, 0), 1);
  ASSERT_EQ(gmServerPackItem(packet, &used, 253, "\xff", 1), 1);
  EXPECT_EQ(std::vector<uint8_t>(packet, packet + used),
            (std::vector<uint8_t>{3, 2, 'h', 'i', 0, 0, 253, 1, 0xFF}));
  // Refused, nothing written: an id or size outside a byte, missing data.
  const std::vector<uint8_t> data(256, 7);
  EXPECT_EQ(gmServerPackItem(packet, &used, 256, "a", 1), 0);
  EXPECT_EQ(gmServerPackItem(packet, &used, -1, "a", 1), 0);
  EXPECT_EQ(gmServerPackItem(packet, &used, 1, data.data(), 256), 0);
  EXPECT_EQ(gmServerPackItem(packet, &used, 1, data.data(), -1), 0);
  EXPECT_EQ(gmServerPackItem(packet, &used, 1, nullptr, 1), 0);
  EXPECT_EQ(used, 9);
  // 9 + 3 x 257 = 780 bytes; an item of 217 brings the packet to 999, one of
  // 218 to 1000, which it may not reach.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(gmServerPackItem(packet, &used, 1, data.data(), 255), 1);
  ASSERT_EQ(used, 780);
  EXPECT_EQ(gmServerPackItem(packet, &used, 1, data.data(), 218), 0);
  EXPECT_EQ(used, 780);
  EXPECT_EQ(gmServerPackItem(packet, &used, 1, data.data(), 217), 1);
  EXPECT_EQ(used, 999);
  EXPECT_EQ(gmServerPackItem(packet, &used, 1, nullptr, 0), 0);
}

struct Walked {
  std::vector<std::pair<int32_t, std::vector<uint8_t>>> items;
  int32_t refuse = -1;  // the id the callback refuses
};
int32_t walkItem(void* context, int32_t id, const gmSERVERITEM* item) {
  auto* w = static_cast<Walked*>(context);
  if (id == w->refuse) return 0;
  w->items.emplace_back(id, std::vector<uint8_t>(item->data, item->data + item->size));
  return 1;
}

TEST(GsrvItems, TheWalkTakesWholeItemsAndStopsAtABrokenOne) {
  using Items = std::vector<std::pair<int32_t, std::vector<uint8_t>>>;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t refuse;
    int32_t end;
    Items items;
  } cases[] = {
      {"two items", {0, 1, 'a', 1, 2, 'b', 'c'}, -1, GM_SERVER_WALK_END, {{0, {'a'}}, {1, {'b', 'c'}}}},
      {"an empty item", {5, 0}, -1, GM_SERVER_WALK_END, {{5, {}}}},
      {"a one-byte tail", {0, 1, 'a', 1}, -1, GM_SERVER_WALK_SHORT, {{0, {'a'}}}},
      {"one byte alone", {7}, -1, GM_SERVER_WALK_SHORT, {}},
      {"data past the payload", {0, 1, 'a', 1, 3, 'b', 'c'}, -1, GM_SERVER_WALK_PAST, {{0, {'a'}}}},
      {"a size of 255 on 3 bytes", {0, 255, 1}, -1, GM_SERVER_WALK_PAST, {}},
      {"a refused id stops the rest", {0, 1, 'a', 9, 1, 'x', 1, 1, 'y'}, 9, GM_SERVER_WALK_STOPPED, {{0, {'a'}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Walked w;
    w.refuse = c.refuse;
    EXPECT_EQ(gmServerWalkItems(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), walkItem, &w), c.end);
    EXPECT_EQ(w.items, c.items);
  }
  Walked w;
  EXPECT_EQ(gmServerWalkItems(nullptr, 4, walkItem, &w), GM_SERVER_WALK_END);
  const uint8_t one[2] = {0, 0};
  EXPECT_EQ(gmServerWalkItems(one, 0, walkItem, &w), GM_SERVER_WALK_END);
  EXPECT_TRUE(w.items.empty());
}

// ---- the server over the scripted peer ----------------------------------------------

class Gsrv : public Gnet {
 protected:
  void SetUp() override {
    Gnet::SetUp();
    state_ = _gmServerStateNew();
    _gmServerStateUse(state_);
    start();
    server = gmpCreateAddress(GM_ADR_SERVER, 0, GMPA_SYSTEM, gmServerProc, 0, 99);
    ASSERT_NE(server, nullptr);
    a = recorder(0);
    b = recorder(1);
  }
  void TearDown() override {
    gmpDestroyAddress(GM_ADR_SERVER, 0);
    _gmServerStateUse(nullptr);
    _gmServerStateDelete(state_);
    Gnet::TearDown();
  }

  int32_t init(int32_t mode) {
    gmSetGameMode(mode);
    return gmpSend(server, GMP_INIT, 0, nullptr);
  }
  // The end of a frame: the flush, then the frame's time for every sender.
  void frame(float seconds = 0.02f) {
    gmpElapsedTime = seconds;
    gmpSend(server, GM_FRAME_TICK2, 0, nullptr);
  }
  // The packets of id 4 the peer was handed since the last clear.
  std::vector<FakeSend> packets() {
    std::vector<FakeSend> out;
    for (const FakeSend& s : fake().sends())
      if (s.bytes.size() >= 2 && s.bytes[0] == 0x10 && s.bytes[1] == GM_NET_ID_SERVER) out.push_back(s);
    return out;
  }
  // A host's server with its session and the senders given.
  void hostWith(int32_t rateA, int32_t rateB = 0) {
    host();
    ASSERT_EQ(init(GM_MODE_NET_SERVER), 1);
    ASSERT_EQ(gmServerRegister(a, rateA), 1);
    ASSERT_EQ(gmServerRegister(b, rateB), 1);
    fake().clearSends();
  }
  // A client's server on a joined session with the two senders.
  void clientWith() {
    join();
    ASSERT_EQ(init(GM_MODE_NET_CLIENT), 1);
    ASSERT_EQ(gmServerRegister(a, 2), 1);
    ASSERT_EQ(gmServerRegister(b, 2), 1);
  }
  static std::vector<uint8_t> packet(std::vector<uint8_t> items) {
    items.insert(items.begin(), {0x10, static_cast<uint8_t>(GM_NET_ID_SERVER)});
    return items;
  }

  GmServer* state_ = nullptr;
  gmpADDRESS* server = nullptr;
  gmpADDRESS* a = nullptr;
  gmpADDRESS* b = nullptr;
};

// 2 sends a second at 50 frames a second: an item gets through every 25th
// frame; a guaranteed item of the same sender in every frame.
TEST_F(Gsrv, ARateOfTwoPassesEvery25thFrameAndGuaranteedItemsAlways) {
  hostWith(2);
  std::vector<int> passed;
  for (int f = 0; f < 100; ++f) {
    if (gmServerSend(a, 1, "x", 0)) passed.push_back(f);
    frame();
  }
  EXPECT_EQ(passed, (std::vector<int>{25, 50, 75}));
  EXPECT_EQ(packets().size(), 3u);
  for (const FakeSend& s : packets()) {
    EXPECT_EQ(s.bytes, (std::vector<uint8_t>{0x10, 4, 0, 1, 'x'}));
    EXPECT_EQ(s.flags & (P8_SEND_GUARANTEED | P8_SEND_NONSEQUENTIAL | P8_SEND_NOLOOPBACK),
              P8_SEND_NONSEQUENTIAL | P8_SEND_NOLOOPBACK);
    EXPECT_EQ(s.timeoutMs, GM_SERVER_TIMEOUT_MS);
  }
  fake().clearSends();
  for (int f = 0; f < 10; ++f) {
    EXPECT_EQ(gmServerSend(a, 2, "gg", 1), 1) << f;
    frame();
  }
  ASSERT_EQ(packets().size(), 10u);
  for (const FakeSend& s : packets()) {
    EXPECT_EQ(s.bytes, (std::vector<uint8_t>{0x10, 4, 0, 2, 'g', 'g'}));
    EXPECT_EQ(s.flags & (P8_SEND_GUARANTEED | P8_SEND_NONSEQUENTIAL | P8_SEND_NOLOOPBACK),
              P8_SEND_GUARANTEED | P8_SEND_NOLOOPBACK);
    EXPECT_EQ(s.timeoutMs, 0u);
  }
}

TEST_F(Gsrv, RatesOfZeroAndBelowAreNeverLimited) {
  hostWith(0, -1);
  for (int f = 0; f < 5; ++f) {
    EXPECT_EQ(gmServerSend(a, 1, "a", 0), 1);
    EXPECT_EQ(gmServerSend(b, 1, "b", 0), 1);
    EXPECT_EQ(gmServerSend(b, 1, "c", 0), 1);
    frame();
  }
  const std::vector<FakeSend> sent = packets();
  ASSERT_EQ(sent.size(), 5u);  // one packet a frame
  EXPECT_EQ(sent[0].bytes, (std::vector<uint8_t>{0x10, 4, 0, 1, 'a', 1, 1, 'b', 1, 1, 'c'}));
}

// A guaranteed item makes the whole packet guaranteed.
TEST_F(Gsrv, OneGuaranteedItemSendsThePacketGuaranteed) {
  hostWith(0);
  ASSERT_EQ(gmServerSend(a, 1, "a", 0), 1);
  ASSERT_EQ(gmServerSend(b, 1, "b", 1), 1);
  frame();
  frame();  // an empty packet is not sent
  const std::vector<FakeSend> sent = packets();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].flags & P8_SEND_GUARANTEED, P8_SEND_GUARANTEED);
  EXPECT_EQ(sent[0].bytes, (std::vector<uint8_t>{0x10, 4, 0, 1, 'a', 1, 1, 'b'}));
}

// An item that would bring the packet to exactly 1000 bytes is dropped, one
// that brings it to 999 is queued.
TEST_F(Gsrv, AnItemReachingAThousandBytesIsDropped) {
  hostWith(0);
  const std::vector<uint8_t> data(255, 1);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(gmServerSend(a, 255, data.data(), 0), 1);
  int32_t used = 0;
  _gmServerPacket(&used);
  ASSERT_EQ(used, 771);
  EXPECT_EQ(gmServerSend(a, 227, data.data(), 0), 0);
  EXPECT_TRUE(fw_.reports.error("too many packets for sending"));
  EXPECT_EQ(gmServerSend(a, 226, data.data(), 0), 1);
  _gmServerPacket(&used);
  EXPECT_EQ(used, 999);
  frame();
  ASSERT_EQ(packets().size(), 1u);
  EXPECT_EQ(packets()[0].bytes.size(), 1001u);  // the header and the id before the 999 bytes
}

TEST_F(Gsrv, BadItemsAndUnregisteredSendersAreDropped) {
  hostWith(0);
  const std::vector<uint8_t> data(300, 1);
  EXPECT_EQ(gmServerSend(a, 256, data.data(), 1), 0);  // refused, not cut to a byte
  EXPECT_TRUE(fw_.reports.error("server packet of 256 bytes refused (at most 255)"));
  EXPECT_EQ(gmServerSend(a, -1, data.data(), 1), 0);
  EXPECT_EQ(gmServerSend(a, 2, nullptr, 1), 0);
  gmpADDRESS* other = recorder(2);
  EXPECT_EQ(gmServerSend(other, 1, "a", 1), 0);
  EXPECT_TRUE(fw_.reports.error("try to send message before registration addrID=TNRA, addrNmb=2"));
  EXPECT_EQ(gmServerSend(nullptr, 1, "a", 1), 0);
  int32_t used = -1;
  _gmServerPacket(&used);
  EXPECT_EQ(used, 0);
  EXPECT_EQ(gmServerSend(a, 0, nullptr, 1), 1);  // an empty item is an item
}

TEST_F(Gsrv, TheTableHolds254Senders) {
  host();
  ASSERT_EQ(init(GM_MODE_NET_SERVER), 1);
  for (int32_t i = 0; i < GM_SERVER_MAX_SENDERS; ++i) ASSERT_EQ(gmServerRegister(a, 1), 1) << i;
  EXPECT_TRUE(logged("gm_server registration: TNRA-0 -> ID=253"));
  EXPECT_EQ(gmServerRegister(b, 1), 0);
  EXPECT_TRUE(fw_.reports.error("too many handlers is registered"));
  EXPECT_EQ(_gmServerSenderCount(), GM_SERVER_MAX_SENDERS);
}

// A client hands each item to the sender of its id, in order, as 603.
TEST_F(Gsrv, AClientDeliversEachItemToItsSender) {
  clientWith();
  receive(1, packet({1, 2, 'b', 'c', 0, 1, 'a', 0, 0}));
  ASSERT_EQ(got().size(), 3u);
  EXPECT_EQ(got()[0].to, b);
  EXPECT_EQ(got()[0].message, GM_SERVER_PACKET.number);
  EXPECT_EQ(got()[0].bytes, (std::vector<uint8_t>{'b', 'c'}));
  EXPECT_EQ(got()[1].to, a);
  EXPECT_EQ(got()[1].size, 1);
  EXPECT_EQ(got()[2].to, a);
  EXPECT_EQ(got()[2].size, 0);
  EXPECT_TRUE(logged("client packet (time="));
  EXPECT_TRUE(logged("(for:TNRA-1) (2 bytes)"));
}

TEST_F(Gsrv, AClientsUnknownIdOrBrokenItemEndsTheWalk) {
  clientWith();
  receive(1, packet({0, 1, 'a', 9, 1, 'x', 1, 1, 'y'}));
  ASSERT_EQ(got().size(), 1u);
  EXPECT_EQ(got()[0].bytes, std::vector<uint8_t>{'a'});
  EXPECT_TRUE(logged("received packet is corrupted (unknown ID: 9)"));
  got().clear();
  receive(1, packet({0, 1, 'a', 1, 5, 'b'}));
  ASSERT_EQ(got().size(), 1u);
  EXPECT_EQ(got()[0].to, a);
  got().clear();
  receive(1, packet({1, 0, 0}));  // the second item has no size byte
  ASSERT_EQ(got().size(), 1u);
  EXPECT_EQ(got()[0].to, b);
  EXPECT_EQ(loggedCount("received packet is corrupted (an item runs past"), 2u);
  // A sender gone without the map's end is passed over; the walk goes on.
  got().clear();
  gmpDestroyAddress('TNRA', 0);
  receive(1, packet({0, 1, 'a', 1, 1, 'b'}));
  ASSERT_EQ(got().size(), 1u);
  EXPECT_EQ(got()[0].to, b);
}

// Server packets from a client that does not host are dropped before the
// server sees them; so are relays.
TEST_F(Gsrv, AClientsForgedServerPacketIsDropped) {
  clientWith();
  receive(3, packet({0, 1, 'a'}));
  EXPECT_TRUE(got().empty());
  EXPECT_TRUE(logged("GM_NET: net message 4 from a player who does not host the session dropped"));
  // A relay to the sender's address is not one either.
  receive(1, {0xC1, 'A', 'R', 'N', 'T', 0, 0, 0, 0, 0x5B, 2, 0, 0, 'a'});
  EXPECT_TRUE(got().empty());
}

// The host's server takes no packet, a client's sends none.
TEST_F(Gsrv, EachSideDoesOnlyItsOwnPart) {
  host();
  ASSERT_EQ(init(GM_MODE_NET_SERVER), 1);
  ASSERT_EQ(gmServerRegister(a, 0), 1);
  gmnRECV_REC rec{GM_NET_ID_SERVER, nullptr, 0, nullptr, 0, 0};
  const uint8_t items[3] = {0, 1, 'a'};
  rec.payload = items;
  rec.size = 3;
  EXPECT_EQ(gmpSend(server, GM_NET_SERVER_PACKET, &rec, nullptr), 1);
  EXPECT_TRUE(got().empty());
  gmSetGameMode(GM_MODE_NET_CLIENT);
  EXPECT_EQ(gmServerSend(a, 1, "a", 1), 0);
  fake().clearSends();
  frame();
  EXPECT_TRUE(packets().empty());
  EXPECT_EQ(gmpSend(server, GM_NET_SERVER_PACKET, &rec, nullptr), 1);
  EXPECT_EQ(got().size(), 1u);
}

// Outside a network race the server registers nothing with 'GNET', takes no
// sender and sends nothing.
TEST_F(Gsrv, OtherModesRegisterAndSendNothing) {
  host();
  for (int32_t mode = 0; mode < GM_MODE_COUNT; ++mode) {
    if (mode == GM_MODE_NET_SERVER || mode == GM_MODE_NET_CLIENT) continue;
    SCOPED_TRACE(mode);
    EXPECT_EQ(init(mode), 1);
    EXPECT_EQ(_gmnTableCount(), 0);
    EXPECT_EQ(gmServerRegister(a, 0), 0);
    EXPECT_EQ(_gmServerSenderCount(), 0);
    EXPECT_EQ(gmServerSend(a, 1, "a", 1), 0);
    fake().clearSends();
    frame();
    EXPECT_TRUE(fake().sends().empty());
    EXPECT_EQ(gmpSend(server, GMP_TERM, 0, nullptr), 1);
  }
}

// The map's end removes the server from 'GNET' and empties its table: the
// next race's ids start at 0 again.
TEST_F(Gsrv, TheMapsEndEmptiesTheTable) {
  host();
  ASSERT_EQ(init(GM_MODE_NET_SERVER), 1);
  EXPECT_EQ(_gmnTableCount(), 1);
  ASSERT_EQ(gmServerRegister(a, 0), 1);
  ASSERT_EQ(gmServerRegister(b, 0), 1);
  ASSERT_EQ(gmServerSend(b, 1, "b", 0), 1);
  EXPECT_EQ(gmpSend(server, GMP_TERM, 0, nullptr), 1);
  EXPECT_EQ(_gmnTableCount(), 0);
  EXPECT_EQ(_gmServerSenderCount(), 0);
  int32_t used = -1;
  _gmServerPacket(&used);
  EXPECT_EQ(used, 0);
  // GMP_INIT does not empty the table.
  ASSERT_EQ(init(GM_MODE_NET_SERVER), 1);
  ASSERT_EQ(gmServerRegister(b, 0), 1);
  EXPECT_TRUE(logged("gm_server registration: TNRA-1 -> ID=0"));
  ASSERT_EQ(init(GM_MODE_NET_SERVER), 1);
  EXPECT_EQ(_gmServerSenderCount(), 1);
}

// The checksum follows the order of the class ids and numbers; each side
// logs it once after its table changed.
TEST_F(Gsrv, BothSidesLogTheChecksumOfTheirTables) {
  EXPECT_EQ(gmServerTableChecksum(), 0x811C9DC5u);  // FNV-1a of nothing: its offset basis
  host();
  ASSERT_EQ(init(GM_MODE_NET_SERVER), 1);
  ASSERT_EQ(gmServerRegister(a, 0), 1);
  ASSERT_EQ(gmServerRegister(b, 0), 1);
  const uint32_t ab = gmServerTableChecksum();
  char line[80];
  std::snprintf(line, sizeof line, "gm_server (host): sender table checksum %08X of 2 senders", ab);
  frame();
  frame();
  EXPECT_EQ(loggedCount(line), 1u);
  // Another order, or another number, is another checksum.
  GmServer* other = _gmServerStateNew();
  GmServer* previous = _gmServerStateUse(other);
  ASSERT_EQ(gmServerRegister(b, 0), 1);
  ASSERT_EQ(gmServerRegister(a, 0), 1);
  EXPECT_NE(gmServerTableChecksum(), ab);
  _gmServerStateUse(previous);
  _gmServerStateDelete(other);
  other = _gmServerStateNew();
  previous = _gmServerStateUse(other);
  ASSERT_EQ(gmServerRegister(a, 0), 1);
  ASSERT_EQ(gmServerRegister(b, 0), 1);
  EXPECT_EQ(gmServerTableChecksum(), ab);
  ASSERT_EQ(gmServerRegister(b, 0), 1);
  EXPECT_NE(gmServerTableChecksum(), ab);
  _gmServerStateUse(previous);
  _gmServerStateDelete(other);
  // A new sender logs again at the next frame.
  ASSERT_EQ(gmServerRegister(a, 0), 1);
  frame();
  EXPECT_TRUE(logged("of 3 senders"));
}

TEST_F(Gsrv, AClientLogsItsChecksumAtItsFirstPacket) {
  clientWith();
  char line[80];
  std::snprintf(line, sizeof line, "gm_server (client): sender table checksum %08X of 2 senders",
                gmServerTableChecksum());
  EXPECT_FALSE(logged(line));
  receive(1, packet({0, 0}));
  receive(1, packet({0, 0}));
  EXPECT_EQ(loggedCount(line), 1u);
}

TEST_F(Gsrv, ARateChangeRestartsTheSendersTime) {
  hostWith(2);
  for (int f = 0; f < 24; ++f) frame();
  ASSERT_EQ(gmServerSetNSends(a, 2), 1);  // unchanged: the time goes on
  frame();
  EXPECT_EQ(gmServerSend(a, 1, "x", 0), 1);
  for (int f = 0; f < 24; ++f) frame();
  ASSERT_EQ(gmServerSetNSends(a, 10), 1);  // 0.1 s: the time starts again
  EXPECT_TRUE(logged("server change frequency (for:TNRA-0) (0.100000)"));
  // Five steps of 0.02 s add up to just under 0.1 s in floats; the sixth passes it.
  for (int f = 0; f < 5; ++f) frame();
  EXPECT_EQ(gmServerSend(a, 1, "x", 0), 0);
  frame();
  EXPECT_EQ(gmServerSend(a, 1, "x", 0), 1);
  EXPECT_EQ(gmServerSetNSends(recorder(5), 3), 0);
  EXPECT_TRUE(fw_.reports.error("gmServerSetNSends(): call before registration addrID=TNRA, addrNmb=5"));
}

TEST_F(Gsrv, TheProcedureTakesItsMessagesAndDeclinesTheRest) {
  struct Case {
    uint32_t message;
    int32_t taken;
  } cases[] = {
      {GMP_DESTROY, 1},       {GMP_INIT_APP, 1},
      {GMP_TERM_APP, 1},      {GMP_INIT_MAP, 1},
      {GMP_TERM_MAP, 1},      {GMP_INIT, 1},
      {GMP_TERM, 1},          {GM_FRAME_TICK2, 1},
      {GM_NET_RACE_START, 1}, {GM_NET_SERVER_PACKET, 1},
      {GMP_TIMER, 0},         {GMP_DRAW, 0},
      {GMP_TIMER_CLASS, 0},   {GMP_AFTER_CAMERA_CHANGE, 0},
      {GMP_RENDER, 0},        {GM_FRAME_TICK3, 0},
      {GM_SERVER_PACKET, 0},  {GM_RACE_START, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(server->proc(c.message, nullptr, 0, 0, server), c.taken) << c.message;
}

}  // namespace
