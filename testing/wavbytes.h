// Test helper of the WAV reader's tests and fuzz seeds: RIFF WAVE bytes laid
// out by hand, so that files the writer never makes (odd chunks, sizes past
// the end, short or foreign formats, no data) are built in code.
// Depends on platform/sound8's format record (header only).
// Errors: none. Ownership: bytes are returned by value. Threads: a builder
// belongs to one thread.
#pragma once

#include "platform/sound8/sound8.h"

#include <cstdint>
#include <vector>

namespace drovak::testing {

class WavBytes {
 public:
  // A chunk with its body; its size field says `declared` when given (>= 0),
  // else the body's size; an odd body gets its pad byte unless `pad` is false.
  WavBytes& chunk(const char* id, const std::vector<uint8_t>& body, int64_t declared = -1, bool pad = true);
  // A "fmt " chunk of the record's first `size` bytes (zeros past its 18).
  WavBytes& fmt(const sd8WaveFormat& format, size_t size = 16);
  WavBytes& data(const std::vector<uint8_t>& body, int64_t declared = -1) { return chunk("data", body, declared); }
  // The RIFF size field; otherwise it is the size of what follows it.
  WavBytes& riffSize(uint32_t declared);
  // "RIFF", the size, "WAVE", then the chunks.
  std::vector<uint8_t> bytes() const;

 private:
  std::vector<uint8_t> chunks_;
  int64_t riff_ = -1;
};

// Little-endian bytes of 16-bit samples.
std::vector<uint8_t> pcm16Bytes(const std::vector<int16_t>& samples);

}  // namespace drovak::testing
