// Test helpers for chunked binary files and scratch files: a byte builder
// that lays out chunk headers by hand (so tests can also build damaged trees
// the library's writer never makes), and small file helpers over the test's
// scratch folder. Files go through the platform path layer.
// Depends on: platform/win (paths), testing/scratch.h.
// Errors: writeBytes returns false, readBytes an empty vector; patch32 past
// the end throws std::out_of_range. Ownership: bytes are returned by value.
// Threads: a builder belongs to one thread; the file helpers to any.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testing/scratch.h"

namespace drovak::testing {

class ChunkBytes {
 public:
  explicit ChunkBytes(bool bigEndian = false) : big_(bigEndian) {}

  ChunkBytes& u8(uint8_t v);
  ChunkBytes& u16(uint16_t v);
  ChunkBytes& u32(uint32_t v);
  ChunkBytes& f32(float v);
  ChunkBytes& str(const std::string& s);  // characters and a zero byte
  ChunkBytes& raw(const void* data, size_t size);

  // Opens a chunk: id, a placeholder end, and the extra field when the id
  // calls for one. Returns the chunk's start offset for close().
  size_t open(uint16_t id, uint32_t extra = 0);
  // Sets the end of the chunk opened at `start` to the current size.
  ChunkBytes& close(size_t start);
  // Overwrites the u32 at `at` (for damaged trees).
  ChunkBytes& patch32(size_t at, uint32_t v);

  // A chunk around whatever `body` adds: open, body(*this), close. Nest
  // calls to build any chunk tree.
  template <class F>
  ChunkBytes& chunk(uint16_t id, uint32_t extra, F&& body) {
    size_t start = open(id, extra);
    body(*this);
    return close(start);
  }
  ChunkBytes& chunk(uint16_t id, uint32_t extra = 0) { return close(open(id, extra)); }
  // Typed chunks; the id is written as given, type nibble included.
  ChunkBytes& chWord(uint16_t id, uint16_t v);
  ChunkBytes& chDWord(uint16_t id, uint32_t v);
  ChunkBytes& chFloat(uint16_t id, float v);
  ChunkBytes& chString(uint16_t id, const std::string& s);
  ChunkBytes& chPoint(uint16_t id, float x, float y, float z);
  // Appends another builder's bytes (offsets inside them are not moved).
  ChunkBytes& append(const ChunkBytes& other) { return raw(other.bytes().data(), other.size()); }

  size_t size() const { return b_.size(); }
  const std::vector<uint8_t>& bytes() const { return b_; }

 private:
  std::vector<uint8_t> b_;
  bool big_;
};

bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readBytes(const std::string& path);

}  // namespace drovak::testing
