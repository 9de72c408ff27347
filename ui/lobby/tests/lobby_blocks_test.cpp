// The lobby's data blocks without a network: each block written and read
// back, a block missing items fills only those it holds, and a table of bad
// blocks (an unterminated name, car 7, colour 12, track 10, laps 8, level
// 4, bandwidth 5, an item of another length, a size that is no block)
// refused whole with its reason, nothing taken.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/framework/vek.h"
#include "core/le.h"
#include "services/net/net.h"
#include "testing/framework.h"
#include "ui/lobby/ui_lobby.h"

namespace {

// A block of the library's own with the items given (tag, 4-byte value) and
// an optional NAME of the bytes given.
std::vector<uint8_t> blockOf(const std::vector<std::pair<int32_t, int32_t>>& items,
                             const std::vector<uint8_t>* name) {
  // Built with the library's own calls and not the lobby's writers, so a test can leave out items
  // or put in values no writer would be given.
  NetDataBlock* b = netDataBlockCreate(GM_RACENET_BLOCK_SIZE);
  for (const auto& [tag, value] : items) {
    uint8_t v[4];
    lePutI32(v, value);
    EXPECT_EQ(netDataBlockAdd(b, tag, v, 4), 1);
  }
  // The bytes go in as they are, with no end or length added, which lets a test supply a broken
  // name.
  if (name) EXPECT_EQ(netDataBlockAdd(b, 'NAME', name->data(), static_cast<uint32_t>(name->size())), 1);
  uint32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(netDataBlockGetBuffer(b, &size));
  // Copied before the block is freed, because the buffer belongs to the block.
  std::vector<uint8_t> out(bytes, bytes + size);
  vekFree(b);
  return out;
}

// The bytes a machine would publish for this player, made by the lobby's own writer.
std::vector<uint8_t> written(const gmRaceNet_PLAYER& p) {
  NetDataBlock* b = netDataBlockCreate(GM_RACENET_BLOCK_SIZE);
  EXPECT_EQ(gmRaceNet_WritePlayerBlock(b, &p), 1);
  uint32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(netDataBlockGetBuffer(b, &size));
  std::vector<uint8_t> out(bytes, bytes + size);
  vekFree(b);
  return out;
}

// Brings up the framework alone, without a network; a failed start ends the test in SetUp.
class LobbyBlocks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fw_.start(drovak::testing::Bringup{nullptr, drovak::testing::Parts::kFramework,
                                                   drovak::testing::Channels::kVekErrors}));
  }
  void TearDown() override { fw_.stop(); }
  drovak::testing::Framework fw_;
};

// Sends a full player record through writer and reader. Car 2, colour 9 and boost 3 are the upper
// ends of their ranges, so an end that was wrongly left out would show here.
TEST_F(LobbyBlocks, APlayerBlockReadsBackAsWritten) {
  gmRaceNet_PLAYER p{};
  // Ten characters, the longest name allowed: its zero lies at index 10, the last place the reader
  // looks.
  std::strcpy(p.name, "Tenletters");
  p.car = 2;
  p.colour = 9;
  p.boost = 3;
  p.resonator = 1;
  p.tires = 2;
  p.skin = 3;
  // KICKED is set on purpose, to show below that it gets lost on the way while the other two
  // arrive.
  p.flags = GM_RACENET_READY | GM_RACENET_LOCKED | GM_RACENET_KICKED;
  const std::vector<uint8_t> bytes = written(p);
  // Eight items: seven of 4 bytes and the name of 16, each behind 8 bytes of
  // tag and length, behind the block's 12-byte header.
  EXPECT_EQ(bytes.size(), 12u + 7 * (8 + 4) + (8 + 16));
  gmRaceNet_PLAYERBLOCK r{};
  char reason[128];
  ASSERT_EQ(gmRaceNet_ReadPlayerBlock(bytes.data(), static_cast<uint32_t>(bytes.size()), &r, reason), 1) << reason;
  // Every bit is set, NAME among them, though NAME is not in the reader's table.
  EXPECT_EQ(r.present, GM_RACENET_PLAYER_ITEMS);
  EXPECT_EQ(r.car, 2);
  EXPECT_EQ(r.colour, 9);
  EXPECT_EQ(r.boost, 3);
  EXPECT_EQ(r.resonator, 1);
  EXPECT_EQ(r.tires, 2);
  EXPECT_EQ(r.skin, 3);
  // The kick mark is this machine's own: it does not travel.
  EXPECT_EQ(r.flags, GM_RACENET_READY | GM_RACENET_LOCKED);
  EXPECT_STREQ(r.name, "Tenletters");
}

// Car type 1 stays disabled and v.present stays 0. The reader still reports every item, because
// the writer publishes zeros too and does not look at present.
TEST_F(LobbyBlocks, ASessionBlockReadsBackAsWritten) {
  gmRaceNet_SESSIONBLOCK v{};
  v.nLaps = 7;
  v.mapCode = 9;
  v.carEnabled[0] = 1;
  v.carEnabled[2] = 1;
  v.carMaxUpgrade[0] = 3;
  v.carMaxUpgrade[1] = 2;
  v.raceStarted = 1;
  v.bpsLevel = 4;
  v.maxLag = 250;
  NetDataBlock* b = netDataBlockCreate(GM_RACENET_BLOCK_SIZE);
  ASSERT_EQ(gmRaceNet_WriteSessionBlock(b, &v), 1);
  uint32_t size = 0;
  const void* bytes = netDataBlockGetBuffer(b, &size);
  // 11 items of 12 bytes behind the 12-byte header: 144 bytes.
  EXPECT_EQ(size, 12u + 11 * (8 + 4));
  gmRaceNet_SESSIONBLOCK r{};
  // A null reason is allowed and simply gives no text.
  ASSERT_EQ(gmRaceNet_ReadSessionBlock(bytes, size, &r, nullptr), 1);
  // Only after the read, since bytes points into the block.
  vekFree(b);
  EXPECT_EQ(r.present, GM_RACENET_SESSION_ITEMS);
  EXPECT_EQ(r.nLaps, 7);
  EXPECT_EQ(r.mapCode, 9);
  EXPECT_EQ(r.carEnabled[0], 1);
  EXPECT_EQ(r.carEnabled[1], 0);
  EXPECT_EQ(r.carEnabled[2], 1);
  EXPECT_EQ(r.carMaxUpgrade[1], 2);
  EXPECT_EQ(r.raceStarted, 1);
  EXPECT_EQ(r.bpsLevel, 4);
  EXPECT_EQ(r.maxLag, 250);
}

// A block with two of the eleven items is valid: absence is not an error, and present says which
// fields count.
TEST_F(LobbyBlocks, ABlockFillsOnlyTheItemsItHolds) {
  const std::vector<uint8_t> bytes = blockOf({{'TRID', 6}, {'BPSL', 1}}, nullptr);
  gmRaceNet_SESSIONBLOCK r{};
  ASSERT_EQ(gmRaceNet_ReadSessionBlock(bytes.data(), static_cast<uint32_t>(bytes.size()), &r, nullptr), 1);
  EXPECT_EQ(r.present, GM_RACENET_ITEM_TRID | GM_RACENET_ITEM_BPSL);
  EXPECT_EQ(r.mapCode, 6);
  EXPECT_EQ(r.bpsLevel, 1);
  // Zero because the item is missing. The value alone cannot tell that from a published 0, so
  // callers have to look at present.
  EXPECT_EQ(r.nLaps, 0);
}

// One bad block: its items, the kind of name, which reader gets it, and a piece of the reason
// expected.
struct BadBlock {
  const char* what;
  std::vector<std::pair<int32_t, int32_t>> items;
  int nameKind;  // 0 none, 1 unterminated, 2 of 12 bytes
  bool session;
  const char* reason;
};

TEST_F(LobbyBlocks, ABlockWithAValueOutOfRangeIsRefusedWhole) {
  // Some cases put a good item beside the bad one. In "colour 12" the car is read first and
  // passes, in "track 10" the laps do; neither may reach the result. The order within the block
  // does not matter, as the reader goes by its own table.
  const BadBlock cases[] = {
      {"car 7", {{'COLR', 1}, {'_CAR', 7}}, 0, false, "_CAR holds 7, outside 0..2"},
      {"car -1", {{'_CAR', -1}}, 0, false, "_CAR holds -1"},
      {"colour 12", {{'_CAR', 1}, {'COLR', 12}}, 0, false, "COLR holds 12, outside 0..9"},
      {"boost 4", {{'_BST', 4}}, 0, false, "_BST holds 4"},
      {"skin 4", {{'SKIN', 4}}, 0, false, "SKIN holds 4"},
      {"unterminated name", {{'_CAR', 0}}, 1, false, "NAME not ended within 10 characters"},
      {"name of 12 bytes", {{'_CAR', 0}}, 2, false, "NAME of 12 bytes, not 16"},
      {"track 10", {{'NLAP', 3}, {'TRID', 10}}, 0, true, "TRID holds 10, outside 0..9"},
      {"laps 8", {{'NLAP', 8}}, 0, true, "NLAP holds 8, outside 0..7"},
      {"bandwidth 5", {{'BPSL', 5}}, 0, true, "BPSL holds 5, outside 0..4"},
      {"upgrade 4", {{'DET2', 4}}, 0, true, "DET2 holds 4"},
      {"negative lag", {{'MLAG', -5}}, 0, true, "MLAG holds -5"},
  };
  for (const BadBlock& c : cases) {
    // Kind 1 is 16 letters without a zero, so the length is right and only the missing end is
    // wrong. Kind 2 is 12 bytes with a zero at the end, so only the length is wrong.
    std::vector<uint8_t> name(c.nameKind == 2 ? 12 : 16, 'A');
    if (c.nameKind == 2) name.back() = 0;
    const std::vector<uint8_t> bytes = blockOf(c.items, c.nameKind ? &name : nullptr);
    char reason[128] = "x";
    if (c.session) {
      gmRaceNet_SESSIONBLOCK r{};
      // A value no reader would accept, put there to prove that a refusal clears the record
      // instead of leaving old contents.
      r.mapCode = 77;
      EXPECT_EQ(gmRaceNet_ReadSessionBlock(bytes.data(), static_cast<uint32_t>(bytes.size()), &r, reason), 0)
          << c.what;
      EXPECT_EQ(r.present, 0) << c.what;
      EXPECT_EQ(r.mapCode, 0) << c.what;  // cleared, not a part of the block
    } else {
      gmRaceNet_PLAYERBLOCK r{};
      // The same proof for the player record.
      r.car = 77;
      EXPECT_EQ(gmRaceNet_ReadPlayerBlock(bytes.data(), static_cast<uint32_t>(bytes.size()), &r, reason), 0)
          << c.what;
      EXPECT_EQ(r.present, 0) << c.what;
      EXPECT_EQ(r.car, 0) << c.what;
    }
    // Searched for as a part of the text, so a case may give just the tag and the value.
    EXPECT_NE(std::string(reason).find(c.reason), std::string::npos) << c.what << ": " << reason;
  }
}

// Covers what is refused before any value is looked at: an item of the wrong length, then buffers
// that are no block.
TEST_F(LobbyBlocks, AValueOfAnotherLengthAndBytesThatAreNoBlockAreRefused) {
  NetDataBlock* b = netDataBlockCreate(GM_RACENET_BLOCK_SIZE);
  const uint8_t two[2] = {1, 0};
  ASSERT_EQ(netDataBlockAdd(b, '_CAR', two, 2), 1);
  uint32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(netDataBlockGetBuffer(b, &size));
  // Kept after the block is freed, because the checks below also pass it one byte short.
  std::vector<uint8_t> block(bytes, bytes + size);
  vekFree(b);
  gmRaceNet_PLAYERBLOCK r{};
  char reason[128];
  EXPECT_EQ(gmRaceNet_ReadPlayerBlock(block.data(), static_cast<uint32_t>(block.size()), &r, reason), 0);
  EXPECT_NE(std::string(reason).find("_CAR of 2 bytes, not 4"), std::string::npos) << reason;
  // One byte short of the size the block says it uses; more than a block holds.
  EXPECT_EQ(gmRaceNet_ReadPlayerBlock(block.data(), static_cast<uint32_t>(block.size() - 1), &r, reason), 0);
  // One byte over the limit: copyBlock refuses it by size, before copying anything.
  std::vector<uint8_t> big(GM_RACENET_BLOCK_SIZE + 1, 0);
  lePut32(big.data() + 4, static_cast<uint32_t>(big.size() - 12));
  EXPECT_EQ(gmRaceNet_ReadPlayerBlock(big.data(), static_cast<uint32_t>(big.size()), &r, reason), 0);
  // 20 would be a possible size, so it is the null pointer that is refused.
  EXPECT_EQ(gmRaceNet_ReadPlayerBlock(nullptr, 20, &r, reason), 0);
  // A null out returns 0 at once, before the size of 5 is even checked.
  EXPECT_EQ(gmRaceNet_ReadSessionBlock(block.data(), 5, nullptr, reason), 0);
}

}  // namespace
