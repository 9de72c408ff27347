// Tagged data blocks: sizes and capacity, adding (unique non-zero tags, the
// room check without wrapping), the byte layout, received buffers (the size
// check, items running past the end, huge lengths), short destinations and
// blocks at odd addresses.
#include "services/net/net.h"

#include "core/framework/vek.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void le32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; i++) b.push_back(uint8_t(v >> (8 * i)));
}

// A received block laid by hand: the header (capacity, used = the items'
// size, reference) and the items' bytes.
Bytes received(const Bytes& items, uint32_t capacity = 0, uint32_t reference = 0) {
  Bytes b;
  le32(b, capacity);
  le32(b, uint32_t(items.size()));
  le32(b, reference);
  b.insert(b.end(), items.begin(), items.end());
  return b;
}

Bytes bufferOf(const NetDataBlock* block) {
  uint32_t size = 0;
  const uint8_t* p = static_cast<const uint8_t*>(netDataBlockGetBuffer(block, &size));
  return p ? Bytes(p, p + size) : Bytes{};
}

// The item's bytes as text, or "<absent>".
std::string get(const NetDataBlock* block, int32_t tag, uint32_t room = 64) {
  char buffer[64];
  uint32_t length = 999;
  if (!netDataBlockGet(block, tag, buffer, room, &length)) {
    EXPECT_EQ(length, 0u);
    return "<absent>";
  }
  return std::string(buffer, length);
}

struct BlockDeleter {
  void operator()(NetDataBlock* b) const { vekFree(b); }
};
using Block = std::unique_ptr<NetDataBlock, BlockDeleter>;

TEST(NetBlock, CreateSizes) {
  for (uint32_t size : {0u, 1u, 12u, 20u}) EXPECT_EQ(netDataBlockCreate(size), nullptr) << size;
  Block b(netDataBlockCreate(21));
  ASSERT_NE(b, nullptr);
  // Capacity 21 - 12 = 9 (little-endian at offset 0), nothing used, reference 0.
  EXPECT_EQ(bufferOf(b.get()), (Bytes{9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // 8 header bytes + 1 fill the 9; an empty item needs 8 more.
  EXPECT_EQ(netDataBlockAdd(b.get(), 'AAAA', "x", 1), 1);
  EXPECT_EQ(netDataBlockAdd(b.get(), 'BBBB', nullptr, 0), 0);
  EXPECT_EQ(bufferOf(b.get()).size(), 21u);
  EXPECT_EQ(get(b.get(), 'AAAA'), "x");
  EXPECT_EQ(get(b.get(), 'BBBB'), "<absent>");
}

TEST(NetBlock, LayoutIsLittleEndianTagLengthBytes) {
  Block b(netDataBlockCreate(64));
  ASSERT_NE(b, nullptr);
  const uint32_t laps = 0x01020304;
  ASSERT_EQ(netDataBlockAdd(b.get(), 'LAPS', &laps, 4), 1);
  ASSERT_EQ(netDataBlockAdd(b.get(), 'NONE', nullptr, 0), 1);
  // capacity 52, used 12 + 8, reference 0; 'LAPS' is 0x4C415053.
  const Bytes expected = {52,  0,   0,   0,   20, 0, 0, 0, 0, 0, 0, 0,  //
                          'S', 'P', 'A', 'L', 4,  0, 0, 0, 4, 3, 2, 1,  //
                          'E', 'N', 'O', 'N', 0,  0, 0, 0};
  EXPECT_EQ(bufferOf(b.get()), expected);
  uint32_t size = 1;
  EXPECT_EQ(netDataBlockGetBuffer(nullptr, &size), nullptr);
  EXPECT_EQ(netDataBlockGetBuffer(b.get(), nullptr), nullptr);
}

TEST(NetBlock, AddRefusalsLeaveTheBlockUnchanged) {
  struct Case {
    const char* name;
    int32_t tag;
    const void* source;
    uint32_t length;
  };
  const char data[] = "0123456789";
  const Case cases[] = {
      {"tag 0", 0, data, 4},
      {"bytes without a source", 'NEWT', nullptr, 4},
      {"duplicate tag", 'NAME', data, 4},
      {"duplicate tag, empty item", 'NAME', nullptr, 0},
      {"one byte past the room", 'NEWT', data, 8},                 // 22 used + 8 + 8 > 37
      {"a length that wraps 32 bits", 'NEWT', data, 0xFFFFFFF8u},  // 22 + 8 + 0xFFFFFFF8 = 22 (mod 2^32)
      {"the largest length", 'NEWT', data, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Block b(netDataBlockCreate(49));  // capacity 37
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(netDataBlockAdd(b.get(), 'NAME', "Raskin", 6), 1);
    ASSERT_EQ(netDataBlockAdd(b.get(), 'ZERO', nullptr, 0), 1);  // 14 + 8 = 22 used
    const Bytes before = bufferOf(b.get());
    EXPECT_EQ(netDataBlockAdd(b.get(), c.tag, c.source, c.length), 0);
    EXPECT_EQ(bufferOf(b.get()), before);
    // What is left fits exactly: 37 - 22 - 8 = 7 bytes.
    EXPECT_EQ(netDataBlockAdd(b.get(), 'LAST', data, 7), 1);
    EXPECT_EQ(get(b.get(), 'LAST'), "0123456");
    EXPECT_EQ(get(b.get(), 'ZERO'), "");
    EXPECT_EQ(get(b.get(), 'NAME'), "Raskin");
  }
  EXPECT_EQ(netDataBlockAdd(nullptr, 'NAME', data, 1), 0);
}

TEST(NetBlock, ResetEmptiesTheBlock) {
  Block b(netDataBlockCreate(32));
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(netDataBlockAdd(b.get(), 'SEAT', "\x02\0\0\0", 4), 1);
  netDataBlockReset(b.get());
  netDataBlockReset(nullptr);
  EXPECT_EQ(bufferOf(b.get()).size(), 12u);
  EXPECT_EQ(get(b.get(), 'SEAT'), "<absent>");
  EXPECT_EQ(netDataBlockAdd(b.get(), 'SEAT', "\x03\0\0\0", 4), 1);
  EXPECT_EQ(get(b.get(), 'SEAT'), std::string("\x03\0\0\0", 4));
}

TEST(NetBlock, GetNeedsRoomForTheWholeItem) {
  Block b(netDataBlockCreate(64));
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(netDataBlockAdd(b.get(), 'NAME', "sixteen bytes!!!", 16), 1);
  EXPECT_EQ(get(b.get(), 'NAME', 4), "<absent>");
  EXPECT_EQ(get(b.get(), 'NAME', 15), "<absent>");
  EXPECT_EQ(get(b.get(), 'NAME', 16), "sixteen bytes!!!");
  EXPECT_EQ(get(b.get(), 0), "<absent>");
  uint32_t length = 5;
  EXPECT_EQ(netDataBlockGet(b.get(), 'NAME', nullptr, 64, &length), 0);
  EXPECT_EQ(length, 0u);
  length = 5;
  EXPECT_EQ(netDataBlockGet(nullptr, 'NAME', &length, 4, &length), 0);
  EXPECT_EQ(length, 0u);
  char out[16];
  EXPECT_EQ(netDataBlockGet(b.get(), 'NAME', out, sizeof out, nullptr), 1);
}

TEST(NetBlock, ReceivedSizeMustBeUsedPlusTwelve) {
  struct Case {
    const char* name;
    Bytes bytes;
    uint32_t size;  // handed over (never more than the bytes)
    bool accepted;
  };
  Bytes item;
  le32(item, 'SEAT');
  le32(item, 4);
  le32(item, 7);
  const Bytes good = received(item, 999, 0xDEADBEEF);
  Bytes wrapping;  // used 0xFFFFFFF8: used + 12 is 4 in 32 bits
  le32(wrapping, 0);
  le32(wrapping, 0xFFFFFFF8u);
  le32(wrapping, 0);
  const Case cases[] = {
      {"exact", good, uint32_t(good.size()), true},
      {"one short", good, uint32_t(good.size()) - 1, false},
      {"shorter than the header", good, 11, false},
      {"empty", good, 0, false},
      {"no items", received({}), 12, true},
      {"used + 12 wraps to the size", wrapping, 4, false},
      {"used + 12 wraps past the header", wrapping, 12, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An exact heap copy: reading past the size handed over is caught.
    uint8_t* copy = static_cast<uint8_t*>(vekMalloc(c.size ? c.size : 1));
    std::memcpy(copy, c.bytes.data(), c.size);
    NetDataBlock* b = netDataBlockFromBuffer(copy, c.size);
    EXPECT_EQ(b != nullptr, c.accepted);
    if (b) {
      EXPECT_EQ(static_cast<void*>(b), copy);
      // Capacity := used, the reference is cleared; nothing more fits.
      EXPECT_EQ(bufferOf(b), received(Bytes(c.bytes.begin() + 12, c.bytes.begin() + c.size), c.size - 12, 0));
      EXPECT_EQ(netDataBlockAdd(b, 'MORE', nullptr, 0), 0);
    }
    vekFree(copy);
  }
  EXPECT_EQ(netDataBlockFromBuffer(nullptr, 12), nullptr);
}

// Items of received blocks: an item whose header or bytes run past the used
// count ends the walk, lengths are unsigned and never wrap.
TEST(NetBlock, ReceivedItemsNeverReadPastTheBlock) {
  struct Item {
    uint32_t tag;
    uint32_t length;
    std::string bytes;  // may be shorter than length
  };
  struct Case {
    const char* name;
    std::vector<Item> items;
    std::string trailing;  // raw bytes after the items
    std::vector<std::pair<int32_t, std::string>> lookups;
  };
  const Case cases[] = {
      {"well formed",
       {{'ONE_', 3, "abc"}, {'TWO_', 0, ""}, {'THRE', 2, "xy"}},
       "",
       {{'ONE_', "abc"}, {'TWO_', ""}, {'THRE', "xy"}, {'FOUR', "<absent>"}}},
      {"last item claims one byte more",
       {{'ONE_', 3, "abc"}, {'LAST', 5, "wxyz"}},
       "",
       {{'ONE_', "abc"}, {'LAST', "<absent>"}}},
      {"a huge length ends the walk",
       {{'ONE_', 0xFFFFFFFFu, "abc"}, {'TWO_', 1, "b"}},
       "",
       {{'ONE_', "<absent>"}, {'TWO_', "<absent>"}}},
      // In 32 bits 8 + 0xFFFFFFF8 steps by 0 and the walk would loop on it.
      {"a negative-looking length does not step back",
       {{'BACK', 0xFFFFFFF8u, ""}, {'TWO_', 1, "b"}},
       "",
       {{'BACK', "<absent>"}, {'TWO_', "<absent>"}}},
      {"a negative-looking length after a good item",
       {{'ONE_', 1, "a"}, {'BACK', 0xFFFFFFF0u, "12345678"}},
       "",
       {{'ONE_', "a"}, {'BACK', "<absent>"}, {'TWO_', "<absent>"}}},
      {"half a header at the end",
       {{'ONE_', 1, "a"}},
       "TWO_",
       {{'ONE_', "a"}, {'TWO_', "<absent>"}, {0x5F4F5754, "<absent>"}}},
      {"duplicate tags: the first counts", {{'SAME', 1, "1"}, {'SAME', 1, "2"}}, "", {{'SAME', "1"}}},
      {"tag 0 is never found", {{0, 1, "z"}, {'ONE_', 1, "a"}}, "", {{0, "<absent>"}, {'ONE_', "a"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes items;
    for (const Item& i : c.items) {
      le32(items, i.tag);
      le32(items, i.length);
      items.insert(items.end(), i.bytes.begin(), i.bytes.end());
    }
    items.insert(items.end(), c.trailing.begin(), c.trailing.end());
    const Bytes laid = received(items);
    uint8_t* copy = static_cast<uint8_t*>(vekMalloc(laid.size()));
    std::memcpy(copy, laid.data(), laid.size());
    NetDataBlock* b = netDataBlockFromBuffer(copy, uint32_t(laid.size()));
    ASSERT_NE(b, nullptr);
    for (const auto& [tag, expected] : c.lookups) EXPECT_EQ(get(b, tag), expected) << std::hex << tag;
    vekFree(copy);
  }
}

TEST(NetBlock, CapacityBelowUsedMeansAbsent) {
  Bytes item;
  le32(item, 'ONE_');
  le32(item, 1);
  item.push_back('a');
  Bytes laid = received(item);
  NetDataBlock* b = netDataBlockFromBuffer(laid.data(), uint32_t(laid.size()));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(get(b, 'ONE_'), "a");
  laid[0] = 8;  // capacity 8 < used 9
  EXPECT_EQ(get(b, 'ONE_'), "<absent>");
  EXPECT_EQ(netDataBlockAdd(b, 'TWO_', nullptr, 0), 0);
}

// The lobby's kind of block sent, received at an odd address, read, reset and
// refilled there.
TEST(NetBlock, BlockAtAnOddAddress) {
  Block sent(netDataBlockCreate(128));
  ASSERT_NE(sent, nullptr);
  const int32_t laps = 5, track = -2;
  const char name[16] = "Marit";
  ASSERT_EQ(netDataBlockAdd(sent.get(), 'LAPS', &laps, 4), 1);
  ASSERT_EQ(netDataBlockAdd(sent.get(), 'TRAK', &track, 4), 1);
  ASSERT_EQ(netDataBlockAdd(sent.get(), 'NAME', name, 16), 1);
  const Bytes wire = bufferOf(sent.get());
  ASSERT_EQ(wire.size(), 12u + 3 * 8 + 4 + 4 + 16);

  Bytes storage(wire.size() + 1);
  std::memcpy(storage.data() + 1, wire.data(), wire.size());
  NetDataBlock* b = netDataBlockFromBuffer(storage.data() + 1, uint32_t(wire.size()));
  ASSERT_NE(b, nullptr);
  int32_t value = 0;
  uint32_t length = 0;
  ASSERT_EQ(netDataBlockGet(b, 'TRAK', &value, 4, &length), 1);
  EXPECT_EQ(value, -2);
  ASSERT_EQ(netDataBlockGet(b, 'LAPS', &value, 4, &length), 1);
  EXPECT_EQ(value, 5);
  char got[16];
  ASSERT_EQ(netDataBlockGet(b, 'NAME', got, sizeof got, &length), 1);
  EXPECT_EQ(length, 16u);
  EXPECT_STREQ(got, "Marit");

  // Reset keeps the received capacity (the used count): the same items fit again.
  netDataBlockReset(b);
  const int32_t more = 7;
  EXPECT_EQ(netDataBlockAdd(b, 'NAME', name, 16), 1);
  EXPECT_EQ(netDataBlockAdd(b, 'LAPS', &more, 4), 1);
  EXPECT_EQ(netDataBlockAdd(b, 'TRAK', &track, 4), 1);
  EXPECT_EQ(netDataBlockAdd(b, 'XTRA', nullptr, 0), 0);
  ASSERT_EQ(netDataBlockGet(b, 'LAPS', &value, 4, &length), 1);
  EXPECT_EQ(value, 7);
}

}  // namespace
