// Test helper of the media tests: a file's bytes, and a FLAC file with no
// sound (its header, which still counts the samples, and no frame), made
// from one the project's encoder wrote, so that tests of the players meet
// a file without sound as a player's disk may hold one.
// Depends on platform/media's encoder and the scratch folder.
// Errors: an empty result when the encoder or the file fails.
// Ownership: bytes are returned by value. Threads: any.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace drovak::testing {

// The whole file; empty when it cannot be read.
std::vector<uint8_t> fileBytes(const std::string& path);

// "fLaC" and the stream info block of a mono FLAC file of ms of a tone at
// rate, marked the last block: a header that promises ms of sound and no
// frame after it.
std::vector<uint8_t> flacWithoutSound(uint32_t rate, uint32_t ms);

}  // namespace drovak::testing
