// Hand-laid chunk bytes and scratch files for tests.
#include "testing/chunkbytes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/dataio/tio.h"
#include "platform/win/winpath.h"

namespace drovak::testing {

ChunkBytes& ChunkBytes::u8(uint8_t v) {
  b_.push_back(v);
  return *this;
}

// 0x1234 becomes 12 34 in a big-endian builder and 34 12 otherwise. The wider writers are built on
// this one and only choose the order of the halves.
ChunkBytes& ChunkBytes::u16(uint16_t v) {
  if (big_) return u8(static_cast<uint8_t>(v >> 8)).u8(static_cast<uint8_t>(v));
  return u8(static_cast<uint8_t>(v)).u8(static_cast<uint8_t>(v >> 8));
}

ChunkBytes& ChunkBytes::u32(uint32_t v) {
  if (big_) return u16(static_cast<uint16_t>(v >> 16)).u16(static_cast<uint16_t>(v));
  return u16(static_cast<uint16_t>(v)).u16(static_cast<uint16_t>(v >> 16));
}

ChunkBytes& ChunkBytes::f32(float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  return u32(u);
}

// The size plus one takes in the zero byte that c_str() guarantees after the characters.
ChunkBytes& ChunkBytes::str(const std::string& s) { return raw(s.c_str(), s.size() + 1); }

ChunkBytes& ChunkBytes::raw(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  b_.insert(b_.end(), p, p + size);
  return *this;
}

size_t ChunkBytes::open(uint16_t id, uint32_t extra) {
  size_t start = b_.size();
  u16(id).u32(0);
  // For an id without an extra field the argument is dropped, and the body starts right after the
  // six header bytes.
  if (tiohbHasExtra(id)) u32(extra);
  return start;
}

// Skips the two id bytes to reach the end field. The end is an offset from the start of the
// builder, not a length: a chunk at 0 with an extra field and a two-byte body gets 12.
ChunkBytes& ChunkBytes::close(size_t start) { return patch32(start + 2, static_cast<uint32_t>(b_.size())); }

ChunkBytes& ChunkBytes::patch32(size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    int shift = big_ ? 24 - 8 * i : 8 * i;
    // at() checks each byte, so a patch that straddles the end changes the bytes before it and
    // then throws.
    b_.at(at + i) = static_cast<uint8_t>(v >> shift);
  }
  return *this;
}

ChunkBytes& ChunkBytes::chWord(uint16_t id, uint16_t v) {
  return chunk(id, 2, [&](ChunkBytes& b) { b.u16(v); });
}

ChunkBytes& ChunkBytes::chDWord(uint16_t id, uint32_t v) {
  return chunk(id, 4, [&](ChunkBytes& b) { b.u32(v); });
}

ChunkBytes& ChunkBytes::chFloat(uint16_t id, float v) {
  return chunk(id, 4, [&](ChunkBytes& b) { b.f32(v); });
}

ChunkBytes& ChunkBytes::chString(uint16_t id, const std::string& s) {
  // The extra value is the body's size including the zero byte: "ab" gives 3.
  return chunk(id, static_cast<uint32_t>(s.size() + 1), [&](ChunkBytes& b) { b.str(s); });
}

ChunkBytes& ChunkBytes::chPoint(uint16_t id, float x, float y, float z) {
  return chunk(id, 12, [&](ChunkBytes& b) { b.f32(x).f32(y).f32(z); });
}

bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = winFopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The file is closed even after a short write, and a failed close counts as failure because
  // buffered bytes may be written only then.
  return std::fclose(f) == 0 && ok;
}

// A missing file and an empty one both give an empty vector, so callers can't tell them apart.
std::vector<uint8_t> readBytes(const std::string& path) {
  std::vector<uint8_t> out;
  FILE* f = winFopen(path.c_str(), "rb");
  if (!f) return out;
  uint8_t buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return out;
}

}  // namespace drovak::testing
