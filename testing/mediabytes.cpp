// The media tests' bytes: a file read whole, a FLAC header without frames.
// Depends on platform/media's encoder, testing/scratch and testing/tones.
#include "testing/mediabytes.h"

#include "platform/media/media.h"
#include "testing/scratch.h"
#include "testing/tones.h"

#include <fstream>
#include <iterator>

namespace drovak::testing {

namespace {

constexpr size_t kStreamInfoEnd = 4 + 4 + 34;  // "fLaC", a block header, the stream info
constexpr uint8_t kLastBlock = 0x80;

}  // namespace

std::vector<uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> flacWithoutSound(uint32_t rate, uint32_t ms) {
  const std::vector<int16_t> tone = chordSamples({440}, rate, size_t{rate} * ms / 1000, 1, 3000);
  const std::string path = scratchPath("without-sound.flac");
  if (mdEncodeAudio(path.c_str(), MD_AUDIO_FLAC, mdPcm{tone.data(), tone.size(), 1, rate}, nullptr) != MD_OK)
    return {};
  std::vector<uint8_t> bytes = fileBytes(path);
  if (bytes.size() <= kStreamInfoEnd) return {};
  bytes.resize(kStreamInfoEnd);
  bytes[4] |= kLastBlock;
  return bytes;
}

}  // namespace drovak::testing
