// The wire codec: every message kind survives encode and decode, each limit
// is enforced at one past it, and the enumeration datagrams keep their sizes
// (a reply never larger than a query).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/play8/play8_wire.h"

using namespace p8wire;

namespace {

// Builds the largest info a message may carry: 63 name units and 1024 data bytes. The name is made
// of U+00E9, which is not ASCII but is still one UTF-16 unit, so a codec that narrowed names to
// bytes or counted another encoding would show up here.
p8wire::Info fullInfo() {
  Info i;
  i.flags = P8_INFO_NAME | P8_INFO_DATA;
  i.name = std::u16string(kMaxNameUnits, u'\u00e9');
  i.data.assign(P8_MAX_USER_DATA, 0xAB);
  return i;
}

// The two ids mirror each other, so an encoder or decoder that swapped instance and application
// would fail the comparison. Name and data are at their limits, which lets the enumeration test
// use the same description for its largest reply.
Desc fullDesc() {
  Desc d;
  d.flags = 0;
  d.instance = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
  d.application = {{16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}};
  d.maxPlayers = 6;
  d.name = std::u16string(kMaxNameUnits, u'n');
  d.data.assign(P8_MAX_USER_DATA, 0xCD);
  return d;
}

// These compare field by field. A field added to Info or Desc has to be added here too, or the
// round trips pass without looking at it.
bool sameInfo(const Info& a, const Info& b) { return a.flags == b.flags && a.name == b.name && a.data == b.data; }
bool sameDesc(const Desc& a, const Desc& b) {
  return a.flags == b.flags && a.instance == b.instance && a.application == b.application &&
         a.maxPlayers == b.maxPlayers && a.name == b.name && a.data == b.data;
}

}  // namespace

TEST(Play8Wire, EveryKindRoundTrips) {
  const uint8_t payload[5] = {1, 2, 3, 4, 5};
  // One message per kind, with only the fields of that kind filled in. The loop below still
  // compares the same fields for all of them, so a field that a kind does not carry has to come
  // back at its default.
  std::vector<Message> msgs(10);
  msgs[0].kind = KIND_JOIN_REQ;
  msgs[0].magic = kMagic;
  msgs[0].version = kVersion;
  msgs[0].application = fullDesc().application;
  msgs[0].instance = fullDesc().instance;
  msgs[0].info = fullInfo();
  msgs[1].kind = KIND_JOIN_ACK;
  msgs[1].id = 5;
  msgs[1].hostId = 1;
  msgs[1].desc = fullDesc();
  // Seven ids, the most an ack may list; eight are refused in the next test. The joiner's own id,
  // 5, is not among them.
  msgs[1].members = {1, 2, 3, 4, 6, 7, 8};
  msgs[2].kind = KIND_JOIN_REJECT;
  msgs[2].reason = static_cast<uint32_t>(P8_ERR_HOSTREJECTEDCONNECTION);
  msgs[3].kind = KIND_PLAYER_ADD;
  msgs[3].id = 9;
  msgs[3].info = fullInfo();
  msgs[4].kind = KIND_PLAYER_REMOVE;
  msgs[4].id = 9;
  msgs[4].reason = P8_DESTROY_CONNECTIONLOST;
  msgs[5].kind = KIND_INFO_SET;
  // Only the data flag is set and the name stays empty, so this covers an info that carries one of
  // its two parts.
  msgs[5].info.flags = P8_INFO_DATA;
  msgs[5].info.data = {7};
  msgs[6].kind = KIND_INFO;
  msgs[6].id = 3;
  msgs[7].kind = KIND_APP_DESC;
  msgs[7].desc = fullDesc();
  msgs[8].kind = KIND_DATA;
  msgs[8].from = 2;
  msgs[8].to = 0;
  msgs[8].sendFlags = P8_SEND_NONSEQUENTIAL | P8_SEND_NOLOOPBACK;
  // The message holds a pointer to the local array, which therefore has to outlive the encoding in
  // the loop.
  msgs[8].payload = payload;
  msgs[8].payloadSize = sizeof payload;
  msgs[9].kind = KIND_TERMINATE;
  msgs[9].reason = P8_DESTROY_HOSTDESTROYEDPLAYER;
  msgs[9].bytes = {'K', 'I', 'L', 'L'};
  for (const Message& m : msgs) {
    const std::vector<uint8_t> bytes = encode(m);
    // The kind is printed as an int so that a failure names it by number.
    EXPECT_LE(bytes.size(), kMaxPacket) << int(m.kind);
    Message back;
    ASSERT_TRUE(decode(bytes.data(), bytes.size(), &back)) << int(m.kind);
    EXPECT_EQ(back.kind, m.kind);
    EXPECT_EQ(back.magic, m.magic);
    EXPECT_EQ(back.version, m.version);
    EXPECT_EQ(back.application, m.application);
    EXPECT_EQ(back.instance, m.instance);
    EXPECT_EQ(back.id, m.id);
    EXPECT_EQ(back.hostId, m.hostId);
    EXPECT_EQ(back.members, m.members);
    EXPECT_EQ(back.reason, m.reason);
    EXPECT_TRUE(sameInfo(back.info, m.info)) << int(m.kind);
    EXPECT_TRUE(sameDesc(back.desc, m.desc)) << int(m.kind);
    EXPECT_EQ(back.from, m.from);
    EXPECT_EQ(back.to, m.to);
    EXPECT_EQ(back.sendFlags, m.sendFlags);
    EXPECT_EQ(back.payloadSize, m.payloadSize);
    EXPECT_EQ(back.bytes, m.bytes);
    // Every shorter prefix is refused: no field is optional.
    for (size_t n = 0; n < bytes.size(); n++) {
      // A data message has no length field: its payload is whatever follows the ten header bytes.
      // Cuts at 0 to 9 bytes must fail, while cuts at 10 to 14 of the 15 bytes are valid messages
      // with less payload.
      if (m.kind == KIND_DATA && n >= kDataHeader) continue;  // a shorter payload is still a payload
      EXPECT_FALSE(decode(bytes.data(), n, &back)) << int(m.kind) << " cut at " << n;
    }
  }
  // The data header as written by hand: kind, from, to, flags, little-endian.
  uint8_t h[kDataHeader];
  // The ids have a different value in each byte, so a wrong byte order or swapped ids cannot go
  // unnoticed: 0x04030201 must come out as 1, 2, 3, 4.
  encodeDataHeader(h, 0x04030201, 0x08070605, 0x30);
  const uint8_t want[kDataHeader] = {KIND_DATA, 1, 2, 3, 4, 5, 6, 7, 8, 0x30};
  EXPECT_EQ(std::memcmp(h, want, kDataHeader), 0);
}

TEST(Play8Wire, LimitsAndBadFieldsAreRefused) {
  // Each case spoils one field of a valid message.
  struct Case {
    const char* what;
    // A function rather than bytes, so that each case can build its message in several steps. Some
    // give encode a bad value, others encode a good message and patch the bytes afterwards.
    std::function<std::vector<uint8_t>()> bytes;
  } cases[] = {
      {"unknown kind", [] { return std::vector<uint8_t>{0x7F}; }},
      {"no kind", [] { return std::vector<uint8_t>{}; }},
      {"trailing byte",
       [] {
         Message m;
         m.kind = KIND_PLAYER_REMOVE;
         m.id = 2;
         m.reason = P8_DESTROY_NORMAL;
         auto b = encode(m);
         // Decoding has to use up the whole packet, so one byte left over after the last field is
         // enough for a refusal.
         b.push_back(0);
         return b;
       }},
      {"bad magic",
       [] {
         Message m;
         m.kind = KIND_JOIN_REQ;
         m.magic = kMagic + 1;
         m.version = kVersion;
         return encode(m);
       }},
      {"name of 64 units",
       [] {
         Message m;
         m.kind = KIND_INFO_SET;
         m.info.flags = P8_INFO_NAME;
         auto b = encode(m);  // kind, flags, length 0
         b[2] = kMaxNameUnits + 1;
         // Supplies all 64 announced units, 3 + 2 * 64 = 131 bytes, so that the length limit is
         // what refuses the message and not a missing tail.
         b.resize(3 + 2 * (kMaxNameUnits + 1), 'a');
         return b;
       }},
      {"data of 1025 bytes",
       [] {
         Message m;
         m.kind = KIND_INFO_SET;
         m.info.flags = P8_INFO_DATA;
         auto b = encode(m);  // kind, flags, u16 length
         // 1025 is 0x0401, written low byte first as 01 04. The resize below then adds all 1025
         // bytes, so the packet is not merely cut short.
         b[2] = (P8_MAX_USER_DATA + 1) & 0xFF;
         b[3] = (P8_MAX_USER_DATA + 1) >> 8;
         b.resize(4 + P8_MAX_USER_DATA + 1, 1);
         return b;
       }},
      {"unknown info flag",
       [] {
         Message m;
         m.kind = KIND_INFO_SET;
         auto b = encode(m);
         // Byte 1 holds the info flags, and 4 is neither the name nor the data bit.
         b[1] = 4;
         return b;
       }},
      {"payload of 1025 bytes",
       [] {
         // With no length field to patch, the packet itself has to be one payload byte too long.
         std::vector<uint8_t> b(kDataHeader + P8_MAX_USER_DATA + 1, 0);
         encodeDataHeader(b.data(), 1, 0, 0);
         return b;
       }},
      {"unknown send flag",
       [] {
         std::vector<uint8_t> b(kDataHeader, 0);
         encodeDataHeader(b.data(), 1, 0, 0);
         // The send flags are the last header byte, after the kind and two ids of four bytes each.
         b[9] = 0x01;
         return b;
       }},
      {"remove with reason 0",
       [] {
         Message m;
         m.kind = KIND_PLAYER_REMOVE;
         m.id = 2;
         return encode(m);
       }},
      {"remove of player 0",
       [] {
         Message m;
         m.kind = KIND_PLAYER_REMOVE;
         m.reason = P8_DESTROY_NORMAL;
         return encode(m);
       }},
      {"terminate with a leave's reason",
       [] {
         Message m;
         m.kind = KIND_TERMINATE;
         // The reason is a valid one, but for a player's removal: the trailing byte case above
         // uses it there. Which reasons are accepted depends on the kind.
         m.reason = P8_DESTROY_NORMAL;
         return encode(m);
       }},
      {"desc of 9 players",
       [] {
         Message m;
         m.kind = KIND_APP_DESC;
         m.desc.maxPlayers = 9;
         return encode(m);
       }},
      {"ack with eight members",
       [] {
         Message m;
         m.kind = KIND_JOIN_ACK;
         m.id = 9;
         m.hostId = 1;
         m.members = {1, 2, 3, 4, 5, 6, 7};
         auto b = encode(m);
         // Seven ids of four bytes fill the last 28 bytes, so the count is the 29th from the end.
         // The loop below appends an eighth id, 0x10101010, to make the list as long as the new
         // count says.
         b[b.size() - 29] = 8;  // the count, before seven ids
         for (int i = 0; i < 4; i++) b.push_back(0x10);
         return b;
       }},
  };
  for (const Case& c : cases) {
    // The empty case may give a null data pointer along with size 0, so decode must look at the
    // size before it reads the kind.
    const std::vector<uint8_t> b = c.bytes();
    Message m;
    EXPECT_FALSE(decode(b.data(), b.size(), &m)) << c.what;
  }
  // Another version decodes only as far as the version, for the rejection.
  Message m;
  m.kind = KIND_JOIN_REQ;
  m.magic = kMagic;
  m.version = kVersion + 1;
  std::vector<uint8_t> b = encode(m);
  // Seven bytes are the kind, the magic and the version. At the current version such a cut is
  // refused, as the prefix loop in the first test shows; here decode must stop at the version and
  // succeed, so that the receiver can tell why it rejects the join.
  b.resize(7);
  b.push_back(0xEE);  // whatever follows is that version's business
  Message back;
  ASSERT_TRUE(decode(b.data(), b.size(), &back));
  EXPECT_EQ(back.version, kVersion + 1);
}

TEST(Play8Wire, EnumerationSizes) {
  EnumQuery q;
  q.application = fullDesc().application;
  q.handle = 77;
  // A time close to the top of 32 bits, which comes back wrong if any of its bytes is lost.
  q.time = 0xFFFFFFF0;
  const std::vector<uint8_t> query = encodeEnumQuery(q);
  ASSERT_EQ(query.size(), kEnumQuerySize);
  EXPECT_EQ(datagramMagic(query.data(), query.size()), kEnumQueryMagic);
  EXPECT_EQ(query[0], 0xFF);
  EXPECT_EQ(query[1], 0xFF);
  EnumQuery back;
  ASSERT_TRUE(decodeEnumQuery(query.data(), query.size(), &back));
  EXPECT_EQ(back.handle, 77u);
  EXPECT_EQ(back.time, 0xFFFFFFF0u);
  EXPECT_EQ(back.application, q.application);
  EXPECT_FALSE(decodeEnumQuery(query.data(), query.size() - 1, &back));  // unpadded
  std::vector<uint8_t> longer = query;
  // The size has to match exactly: one byte less was refused above, and one more is refused here.
  longer.push_back(0);
  EXPECT_FALSE(decodeEnumQuery(longer.data(), longer.size(), &back));
  std::vector<uint8_t> dirty = query;
  // The last byte belongs to the padding, which has to be zero.
  dirty.back() = 1;
  EXPECT_FALSE(decodeEnumQuery(dirty.data(), dirty.size(), &back));

  // The largest reply: the longest name and the most data.
  EnumReply r;
  r.handle = 77;
  r.time = 5;
  r.currentPlayers = 6;
  r.desc = fullDesc();
  const std::vector<uint8_t> reply = encodeEnumReply(r);
  EXPECT_EQ(reply.size(), kEnumReplyMax);
  EXPECT_LE(reply.size(), query.size());
  EnumReply rb;
  ASSERT_TRUE(decodeEnumReply(reply.data(), reply.size(), &rb));
  EXPECT_TRUE(sameDesc(rb.desc, r.desc));
  EXPECT_EQ(rb.currentPlayers, 6u);
  EXPECT_FALSE(decodeEnumReply(reply.data(), reply.size() - 1, &rb));
  // fullDesc allows 6 players, so 7 present contradicts the reply's own description.
  r.currentPlayers = 7;  // more than the description allows
  const std::vector<uint8_t> over = encodeEnumReply(r);
  EXPECT_FALSE(decodeEnumReply(over.data(), over.size(), &rb));
  // Three bytes are too few to hold a magic, and the answer is then 0.
  EXPECT_EQ(datagramMagic(reply.data(), 3), 0u);
}

TEST(Play8Wire, ChannelsByFlags) {
  // The guaranteed flag decides first, whatever else is set. Without it the nonsequential flag
  // selects the unsequenced channel, and the rest is sequenced; the loopback flag makes no
  // difference.
  EXPECT_EQ(channelOf(P8_SEND_GUARANTEED), kChannelReliable);
  EXPECT_EQ(channelOf(P8_SEND_GUARANTEED | P8_SEND_NONSEQUENTIAL), kChannelReliable);     // 24
  EXPECT_EQ(channelOf(P8_SEND_NONSEQUENTIAL | P8_SEND_NOLOOPBACK), kChannelUnsequenced);  // 48
  EXPECT_EQ(channelOf(0), kChannelSequenced);
  EXPECT_EQ(channelOf(P8_SEND_NOLOOPBACK), kChannelSequenced);
}

// ---- Batches -------------------------------------------------------------------

namespace {

// A batch of the given ids and payloads (the payloads live in `store`).
Message batchOf(uint32_t cls, const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& items) {
  Message m;
  m.kind = KIND_BATCH;
  m.sendFlags = cls;
  // The loop binds by reference because each item keeps a pointer into the caller's vector; a copy
  // would be gone after its turn. A list written inside the call to encode lives until that full
  // expression ends, which is long enough.
  for (const auto& [id, bytes] : items)
    m.items.push_back(Item{id, bytes.data(), static_cast<uint32_t>(bytes.size())});
  return m;
}

}  // namespace

TEST(Play8Wire, BatchesRoundTripAtTheVarintEdges) {
  // Ids and sizes where the numbers change length: 1, 2 and 5 bytes.
  const std::vector<std::pair<uint32_t, std::vector<uint8_t>>> items = {
      {0, {0}},
      {127, std::vector<uint8_t>(127, 1)},
      {128, std::vector<uint8_t>(128, 2)},
      {0xFFFFFFFFu, std::vector<uint8_t>(P8_MAX_USER_DATA, 3)},
  };
  for (const uint32_t cls : {P8_SEND_GUARANTEED, P8_SEND_NONSEQUENTIAL, 0u}) {
    const std::vector<uint8_t> bytes = encode(batchOf(cls, items));
    // kind, class, count; then per item id, size and bytes.
    size_t want = kBatchHeader;
    for (const auto& [id, b] : items) want += itemSize(id, static_cast<uint32_t>(b.size()));
    ASSERT_EQ(bytes.size(), want);
    // The same sum written out without itemSize, so that an error shared by itemSize and the
    // encoder is still caught. It comes to 3 + 3 + 129 + 132 + 1031 = 1298 bytes.
    EXPECT_EQ(want, 3u + (1 + 1 + 1) + (1 + 1 + 127) + (2 + 2 + 128) + (5 + 2 + P8_MAX_USER_DATA));
    Message m;
    ASSERT_TRUE(decode(bytes.data(), bytes.size(), &m));
    EXPECT_EQ(m.kind, KIND_BATCH);
    EXPECT_EQ(m.sendFlags, cls);
    ASSERT_EQ(m.items.size(), items.size());
    for (size_t i = 0; i < items.size(); i++) {
      EXPECT_EQ(m.items[i].id, items[i].first);
      EXPECT_EQ(std::vector<uint8_t>(m.items[i].data, m.items[i].data + m.items[i].size), items[i].second);
    }
  }
  // The layout, byte by byte, of a small one: 128 is 80 01 in LEB128.
  const std::vector<uint8_t> small = encode(batchOf(P8_SEND_NONSEQUENTIAL, {{2, {0xAA}}, {128, {0xBB}}}));
  const std::vector<uint8_t> layout = {KIND_BATCH, P8_SEND_NONSEQUENTIAL, 2, 2, 1, 0xAA, 0x80, 0x01, 1, 0xBB};
  EXPECT_EQ(small, layout);
}

TEST(Play8Wire, BadBatchesAreRefused) {
  const std::vector<uint8_t> good = encode(batchOf(P8_SEND_GUARANTEED, {{1, {7, 7}}, {2, {8}}}));
  // {kind, class, 2, 1, 2, 7, 7, 2, 1, 8}
  ASSERT_EQ(good.size(), 10u);
  Message m;
  ASSERT_TRUE(decode(good.data(), good.size(), &m));
  // Replaces one byte of the good batch. Offset 1 is the class, 2 the count and 8 the size of the
  // second item.
  auto with = [&](size_t at, uint8_t v) {
    std::vector<uint8_t> b = good;
    b[at] = v;
    return b;
  };
  auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n)); };
  auto plus = [&](std::vector<uint8_t> tail) {
    std::vector<uint8_t> b = good;
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  };
  // The size is in LEB128: 0x81 gives 1 and 0x08 gives 8 * 128, together 1025. The payload is
  // added below, so the bytes it announces are present.
  std::vector<uint8_t> oversized = {KIND_BATCH, 0, 1, 1, 0x81, 0x08};  // size 1025
  std::vector<uint8_t> empty255 = {KIND_BATCH, 0, 255};
  // Each item is an id of 0 and a size of 0, two bytes, so the count agrees with the 510 bytes
  // that follow the header.
  for (int i = 0; i < 255; i++) empty255.insert(empty255.end(), {0, 0});
  oversized.resize(oversized.size() + P8_MAX_USER_DATA + 1, 0);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"no items", {KIND_BATCH, P8_SEND_GUARANTEED, 0}},
      {"count past the items", with(2, 3)},
      {"count short of the items", with(2, 1)},
      {"a size past the end", with(8, 2)},
      {"a class bit other than the two", with(1, P8_SEND_GUARANTEED | P8_SEND_NOLOOPBACK)},
      {"cut in the header", cut(2)},
      {"cut in an item", cut(9)},
      {"a trailing byte", plus({0})},
      {"an id in a longer form than needed", {KIND_BATCH, 0, 1, 0x81, 0x00, 0}},
      {"an id past 32 bits", {KIND_BATCH, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F, 0}},
      {"an id of six bytes", {KIND_BATCH, 0, 1, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00, 0}},
      {"a size over the user data limit", oversized},
      {"an empty item", {KIND_BATCH, 0, 2, 1, 1, 7, 2, 0}},
      {"255 empty items", empty255},
  };
  for (const Case& c : cases) {
    Message out;
    EXPECT_FALSE(decode(c.bytes.data(), c.bytes.size(), &out)) << c.what;
    // A refused batch must not hand over the items read before the fault. With a count of 3, for
    // example, both real items parse before the third is found missing.
    EXPECT_TRUE(out.items.empty()) << c.what;
  }
  // The largest id in its five bytes is taken.
  const std::vector<uint8_t> top = {KIND_BATCH, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 1, 9};
  ASSERT_TRUE(decode(top.data(), top.size(), &m));
  // Four bytes carry 28 bits and the fifth, 0x0F, the last four. The refused 0x1F above would set
  // a 33rd bit.
  EXPECT_EQ(m.items[0].id, 0xFFFFFFFFu);
}
