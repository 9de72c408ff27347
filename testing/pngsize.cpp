// The PNG header's size for tests: the eight-byte signature, then IHDR's
// width and height, big-endian, at bytes 16 and 20.
#include "testing/pngsize.h"

#include <algorithm>
#include <array>
#include <fstream>

namespace drovak::testing {

std::pair<uint32_t, uint32_t> pngSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::array<uint8_t, 24> head{};
  constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size())) ||
      !std::equal(kSignature.begin(), kSignature.end(), head.begin()))
    return {0, 0};
  auto word = [&](size_t at) {
    return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 | uint32_t(head[at + 2]) << 8 | head[at + 3];
  };
  return {word(16), word(20)};
}

}  // namespace drovak::testing
