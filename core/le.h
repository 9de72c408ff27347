// Little-endian words of files and packets, read and written byte by byte:
// a field may lie at any alignment, and the host's byte order never matters.
// Depends on nothing of the project: a leaf header every layer may include.
// Errors: none; the caller checks that the bytes are there first.
// Ownership: nothing is kept. Threads: any.
#pragma once

#include <cstdint>
#include <cstring>

inline uint32_t leGet16(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}
inline uint32_t leGet32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
inline int32_t leGetI32(const uint8_t* p) { return static_cast<int32_t>(leGet32(p)); }
inline float leGetF32(const uint8_t* p) {
  const uint32_t v = leGet32(p);
  float f;
  std::memcpy(&f, &v, sizeof f);
  return f;
}

inline void lePut16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void lePut32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
inline void lePutI32(uint8_t* p, int32_t v) { lePut32(p, static_cast<uint32_t>(v)); }
inline void lePutF32(uint8_t* p, float f) {
  uint32_t v;
  std::memcpy(&v, &f, sizeof v);
  lePut32(p, v);
}
