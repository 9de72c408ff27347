// Test helper for keyframe track files (".gpf"): the system has no writer of
// this format, so tests and the fuzzer's seed writer lay the bytes out here,
// including damaged variants (counts that disagree with the data, bad names).
// Depends on: the standard library.
// Errors: none; any record is laid out as given. Ownership: bytes are returned
// by value. Threads: any; no state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace drovak::testing {

struct GpfTrack {
  uint16_t version = 0x101;
  std::string name;  // copied into the 18-byte field; 18 or more characters leave no NUL
  uint32_t reserved = 0;
  uint32_t channels = 1;
  float endTime = 0;
  std::vector<float> values;
  std::vector<std::pair<float, uint32_t>> keys;  // time, index of the first value
  std::optional<uint32_t> keyCount;              // written instead of keys.size()
  std::optional<uint32_t> valueCount;            // written instead of values.size()
};

std::vector<uint8_t> gpfTrackBytes(const GpfTrack& track);

// A sample "ROADCAR" track: four keys of two channels at times 0 to 3, values
// (0, 0), (10, 20), (30, 40), (50, 60); it ends at 3.5.
GpfTrack gpfSampleRoadcar();

}  // namespace drovak::testing
