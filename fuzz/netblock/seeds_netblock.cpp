// Writes the seed corpus of the data block fuzzer into argv[1]: blocks like
// the lobby's (4-byte integers under four-character tags, a 16-byte name),
// an empty one, and one whose last item claims more than remains.
#include <cstring>
#include <vector>

#include "core/framework/vek.h"
#include "services/net/net.h"
#include "testing/seedfiles.h"

namespace {

std::vector<uint8_t> sent(const std::vector<std::pair<int32_t, std::vector<uint8_t>>>& items) {
  NetDataBlock* block = netDataBlockCreate(256);
  for (const auto& [tag, bytes] : items) netDataBlockAdd(block, tag, bytes.data(), uint32_t(bytes.size()));
  uint32_t size = 0;
  const uint8_t* p = static_cast<const uint8_t*>(netDataBlockGetBuffer(block, &size));
  std::vector<uint8_t> out(p, p + size);
  vekFree(block);
  return out;
}

std::vector<uint8_t> int32Bytes(int32_t v) {
  std::vector<uint8_t> b(4);
  for (int i = 0; i < 4; i++) b[i] = uint8_t(uint32_t(v) >> (8 * i));
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::vector<uint8_t> name(16, 0);
  std::memcpy(name.data(), "Marit", 5);
  const std::vector<uint8_t> session =
      sent({{'LAPS', int32Bytes(5)}, {'TRAK', int32Bytes(3)}, {'CARS', int32Bytes(6)}, {'MODE', int32Bytes(1)}});
  const std::vector<uint8_t> player = sent({{'NAME', name}, {'CARS', int32Bytes(2)}, {'TEAM', int32Bytes(-1)}});
  std::vector<uint8_t> overlong = player;
  overlong[overlong.size() - 8] = 9;  // the last item's length 4 -> 9
  const std::vector<std::vector<uint8_t>> seeds = {session, player, sent({}), overlong};
  return drovak::testing::writeSeeds(argv[1], seeds);
}
