// The byte-order and value logic that all three stream back ends share. Each
// back end supplies four primitives (bytes available, read, write, next byte)
// and gets its 25 operations from these templates, so files, descriptors and
// memory encode, decode and fail alike. Included only by the back ends.
#pragma once

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/dataio/tio_local.h"

// ---- Internal functions -----------------------------------------------------------

inline uint32_t _tioFloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

inline float _tioBitsFloat(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

inline void _tioSwapElements(unsigned char* p, size_t bytes, int size) {
  if (size == 2) {
    for (size_t i = 0; i + 1 < bytes; i += 2) std::swap(p[i], p[i + 1]);
  } else if (size == 4) {
    for (size_t i = 0; i + 3 < bytes; i += 4) {
      std::swap(p[i], p[i + 3]);
      std::swap(p[i + 1], p[i + 2]);
    }
  }
}

// Read-ahead of the handles opened only for reading, shared by the file and
// descriptor back ends: bytes come in kReadAhead pieces into h->readAhead,
// so the many small reads of a chunked file are copies, the chunk reader can
// decode in place (_tioPeek), and seeks inside the piece held move no file
// offset. R provides:
//   size_t rawRead(h, p, n)   reads up to n bytes from the file's offset
//   bool buffered(h)          the handle reads ahead (its buffer allocated)
// Without read-ahead (handles that also write) reads go to rawRead as they come.
constexpr int32_t kTioReadAhead = 262144;
constexpr int32_t kTioReadAheadMin = 4096;
// Reads of at least this many bytes that the piece no longer covers go
// straight to their destination: one copy of a picture's pixels, not two.
constexpr int32_t kTioReadDirect = 16384;

// The piece is no larger than the file noted at open (plus a byte to see its
// end): texts opened by the hundred through includes do not each take a
// whole piece. 1 when allocated.
inline int _tioAllocReadAhead(tioHANDLE* h) {
  const int32_t n =
      h->size < 0 || h->size >= kTioReadAhead ? kTioReadAhead : std::max(h->size + 1, kTioReadAheadMin);
  h->readAhead = static_cast<unsigned char*>(vekMalloc(n));
  h->readAheadSize = h->readAhead ? n : 0;
  return h->readAhead ? 1 : 0;
}

template <class R>
struct tioReadAhead {
  static size_t avail(tioHANDLE*) { return SIZE_MAX; }
  // Most reads are a few bytes that the piece already holds: that case stays
  // inline in the operations, the rest is a call.
  static size_t read(tioHANDLE* h, void* p, size_t n) {
    if (n && n <= static_cast<size_t>(h->readFill - h->readAt)) {
      std::memcpy(p, h->readAhead + h->readAt, n);
      h->readAt += static_cast<int32_t>(n);
      h->position += static_cast<int32_t>(n);
      return n;
    }
    return readOn(h, p, n);
  }
  [[gnu::noinline]] static size_t readOn(tioHANDLE* h, void* p, size_t n) {
    unsigned char* out = static_cast<unsigned char*>(p);
    size_t got = 0;
    if (!R::buffered(h)) {
      got = R::rawRead(h, out, n);
    } else {
      while (got < n) {
        if (h->readAt < h->readFill) {
          size_t k = std::min(n - got, static_cast<size_t>(h->readFill - h->readAt));
          std::memcpy(out + got, h->readAhead + h->readAt, k);
          h->readAt += static_cast<int32_t>(k);
          got += k;
        } else if (n - got >= static_cast<size_t>(kTioReadDirect)) {
          got += R::rawRead(h, out + got, n - got);
          break;
        } else {
          size_t r = R::rawRead(h, h->readAhead, static_cast<size_t>(h->readAheadSize));
          if (r == 0) break;
          h->readFill = static_cast<int32_t>(r);
          h->readAt = 0;
        }
      }
    }
    h->position += static_cast<int32_t>(got);
    return got;
  }
  static int getByte(tioHANDLE* h) {
    if (h->readAt < h->readFill) {
      ++h->position;
      return h->readAhead[h->readAt++];
    }
    unsigned char c;
    return read(h, &c, 1) == 1 ? c : -1;
  }
};

// A seek of a reading handle to an offset inside the piece it holds (the
// position included) moves within the piece; false when it lies outside.
inline bool _tioReadAheadSeek(tioHANDLE* h, int64_t target) {
  if (!h->readAhead) return false;
  const int64_t first = static_cast<int64_t>(h->position) - h->readAt;
  if (target < first || target > static_cast<int64_t>(h->position) + (h->readFill - h->readAt)) return false;
  h->readAt = static_cast<int32_t>(target - first);
  h->position = static_cast<int32_t>(target);
  return true;
}

// B provides:
//   size_t avail(h)            bytes known to remain (SIZE_MAX when unknown)
//   size_t read(h, p, n)       reads up to n bytes, advances the position
//   bool write(h, p, n)        all bytes or failure (error state set)
//   int getByte(h)             next byte 0..255 or -1
template <class B>
struct tioStream {
  // A fixed-size value: all of it or nothing, and the position does not move
  // then (a file learns of its end by reading: the bytes read go back).
  static bool get(tioHANDLE* h, void* out, size_t n) { return take(h, out, n, true); }

  // Floats and points that the data's end cuts off consume what is left
  // (every back end then stands at its end); words and dwords do not move.
  static bool getToEnd(tioHANDLE* h, void* out, size_t n) {
    size_t left = B::avail(h);
    if (left < n) {
      unsigned char sink[12];
      B::read(h, sink, std::min(left, sizeof(sink)));
      _tioShortRead(h);
      return false;
    }
    return take(h, out, n, false);
  }

  static bool take(tioHANDLE* h, void* out, size_t n, bool giveBack) {
    if (B::avail(h) < n) {
      _tioShortRead(h);
      return false;
    }
    if (const size_t got = B::read(h, out, n); got != n) {
      if (got && giveBack) h->op.seek(h, -static_cast<int32_t>(got), 1);
      _tioShortRead(h);
      return false;
    }
    return true;
  }

  static int readByte(tioHANDLE* h) { return B::getByte(h); }

  static uint16_t readWordLE(tioHANDLE* h) {
    unsigned char b[2];
    if (!get(h, b, 2)) return 0xFFFF;
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
  }
  static uint16_t readWordBE(tioHANDLE* h) {
    unsigned char b[2];
    if (!get(h, b, 2)) return 0xFFFF;
    return static_cast<uint16_t>((b[0] << 8) | b[1]);
  }
  static uint32_t readDWordLE(tioHANDLE* h) {
    unsigned char b[4];
    if (!get(h, b, 4)) return 0xFFFFFFFFu;
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
  }
  static uint32_t readDWordBE(tioHANDLE* h) {
    unsigned char b[4];
    if (!get(h, b, 4)) return 0xFFFFFFFFu;
    return (static_cast<uint32_t>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
  }
  static float readFloatLE(tioHANDLE* h) {
    unsigned char b[4];
    if (!getToEnd(h, b, 4)) return 0.0f;
    return _tioBitsFloat(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
  }
  static float readFloatBE(tioHANDLE* h) {
    unsigned char b[4];
    if (!getToEnd(h, b, 4)) return 0.0f;
    return _tioBitsFloat((static_cast<uint32_t>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3]);
  }

  // Bytes up to and including the terminator; the count is the bytes taken.
  static int readString(tioHANDLE* h, char* buffer, int max) {
    if (!buffer || max < 1) return 0;
    if (max < 2) {
      buffer[0] = 0;
      return 0;
    }
    const int term = static_cast<unsigned char>(h->terminator);
    int n = 0;
    int c = -1;
    while (n < max - 1) {
      c = B::getByte(h);
      if (c < 0) break;
      buffer[n++] = static_cast<char>(c);
      if (c == term) break;
    }
    buffer[n] = 0;
    // A binary string that the end cuts off is damage; a last text line
    // without its line feed is not.
    if (c < 0 && n > 0 && term == 0) _tioShortRead(h);
    // Text lines read alike with CRLF and LF.
    if (term == '\n' && n >= 2 && buffer[n - 1] == '\n' && buffer[n - 2] == '\r') {
      buffer[n - 2] = '\n';
      buffer[n - 1] = 0;
    }
    return n;
  }

  template <bool BE>
  static int readPoint(tioHANDLE* h, float* out, int n) {
    unsigned char b[12];
    if (!out || !getToEnd(h, b, static_cast<size_t>(n) * 4)) return 0;
    for (int i = 0; i < n; ++i) {
      const unsigned char* q = b + 4 * i;
      uint32_t u = BE ? (static_cast<uint32_t>(q[0]) << 24) | (q[1] << 16) | (q[2] << 8) | q[3]
                      : q[0] | (q[1] << 8) | (q[2] << 16) | (static_cast<uint32_t>(q[3]) << 24);
      out[i] = _tioBitsFloat(u);
    }
    return n * 4;
  }
  template <bool BE>
  static int readPoint2D(tioHANDLE* h, float* out) {
    return readPoint<BE>(h, out, 2);
  }
  template <bool BE>
  static int readPoint3D(tioHANDLE* h, float* out) {
    return readPoint<BE>(h, out, 3);
  }

  template <bool BE>
  static int readBlock(tioHANDLE* h, void* buffer, int size, int count) {
    if (!buffer || size <= 0 || count <= 0) return 0;
    uint64_t want = static_cast<uint64_t>(size) * static_cast<uint64_t>(count);
    if (want > static_cast<uint64_t>(INT32_MAX)) {
      _tioShortRead(h);
      return 0;
    }
    size_t got = B::read(h, buffer, static_cast<size_t>(want));
    if (got < want) _tioShortRead(h);
    size_t whole = got / static_cast<size_t>(size);
    if (BE) _tioSwapElements(static_cast<unsigned char*>(buffer), whole * static_cast<size_t>(size), size);
    return static_cast<int>(whole);
  }

  static int writeByte(tioHANDLE* h, int value) {
    unsigned char b = static_cast<unsigned char>(value);
    return B::write(h, &b, 1) ? 1 : 0;
  }
  static int writeWordLE(tioHANDLE* h, uint16_t v) {
    unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    return B::write(h, b, 2) ? 2 : 0;
  }
  static int writeWordBE(tioHANDLE* h, uint16_t v) {
    unsigned char b[2] = {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    return B::write(h, b, 2) ? 2 : 0;
  }
  static void putLE(unsigned char* b, uint32_t v) {
    b[0] = static_cast<unsigned char>(v);
    b[1] = static_cast<unsigned char>(v >> 8);
    b[2] = static_cast<unsigned char>(v >> 16);
    b[3] = static_cast<unsigned char>(v >> 24);
  }
  static void putBE(unsigned char* b, uint32_t v) {
    b[0] = static_cast<unsigned char>(v >> 24);
    b[1] = static_cast<unsigned char>(v >> 16);
    b[2] = static_cast<unsigned char>(v >> 8);
    b[3] = static_cast<unsigned char>(v);
  }
  static int writeDWordLE(tioHANDLE* h, uint32_t v) {
    unsigned char b[4];
    putLE(b, v);
    return B::write(h, b, 4) ? 4 : 0;
  }
  static int writeDWordBE(tioHANDLE* h, uint32_t v) {
    unsigned char b[4];
    putBE(b, v);
    return B::write(h, b, 4) ? 4 : 0;
  }
  static int writeFloatLE(tioHANDLE* h, float f) { return writeDWordLE(h, _tioFloatBits(f)); }
  static int writeFloatBE(tioHANDLE* h, float f) { return writeDWordBE(h, _tioFloatBits(f)); }

  // Up to and including the first terminator; without one (or on binary
  // handles) the whole string and its zero byte.
  static int writeString(tioHANDLE* h, const char* text) {
    if (!text) text = "";
    size_t len = std::strlen(text) + 1;
    if (h->terminator != 0) {
      const char* at = std::strchr(text, h->terminator);
      if (at) len = static_cast<size_t>(at - text) + 1;
    }
    if (len > static_cast<size_t>(INT32_MAX)) {
      _tioShortWrite(h, EFBIG);
      return 0;
    }
    return B::write(h, text, len) ? static_cast<int>(len) : 0;
  }

  template <bool BE>
  static int writePoint(tioHANDLE* h, const float* p, int n) {
    if (!p) return 0;
    unsigned char b[12];
    for (int i = 0; i < n; ++i) {
      if (BE) putBE(b + 4 * i, _tioFloatBits(p[i]));
      else putLE(b + 4 * i, _tioFloatBits(p[i]));
    }
    return B::write(h, b, static_cast<size_t>(n) * 4) ? n * 4 : 0;
  }
  template <bool BE>
  static int writePoint2D(tioHANDLE* h, const float* p) {
    return writePoint<BE>(h, p, 2);
  }
  template <bool BE>
  static int writePoint3D(tioHANDLE* h, const float* p) {
    return writePoint<BE>(h, p, 3);
  }

  // The caller's buffer is never changed: swapped elements go through a
  // small staging buffer.
  template <bool BE>
  static int writeBlock(tioHANDLE* h, const void* buffer, int size, int count) {
    if (!buffer || size <= 0 || count <= 0) return 0;
    uint64_t total = static_cast<uint64_t>(size) * static_cast<uint64_t>(count);
    if (total > static_cast<uint64_t>(INT32_MAX)) {
      _tioShortWrite(h, EFBIG);
      return 0;
    }
    const unsigned char* src = static_cast<const unsigned char*>(buffer);
    if (!BE || (size != 2 && size != 4)) return B::write(h, src, static_cast<size_t>(total)) ? count : 0;
    unsigned char stage[4096];
    size_t done = 0;
    while (done < total) {
      size_t n = std::min(sizeof(stage), static_cast<size_t>(total) - done);
      std::memcpy(stage, src + done, n);
      _tioSwapElements(stage, n, size);
      if (!B::write(h, stage, n)) return static_cast<int>(done / static_cast<size_t>(size));
      done += n;
    }
    return count;
  }

  // Fills the table: the data entries in the handle's byte order, then the
  // back end's own tell, seek and end test.
  static void fill(tioHANDLE* h, int32_t (*tell)(tioHANDLE*), int32_t (*seek)(tioHANDLE*, int32_t, int),
                   int (*eof)(tioHANDLE*)) {
    tioOPS* o = &h->op;
    const bool bigEndian = (h->flags & TIO_BIGENDIAN) != 0;
    o->tell = tell;
    o->seek = seek;
    o->eof = eof;
    o->readByte = readByte;
    o->readString = readString;
    o->writeByte = writeByte;
    o->writeString = writeString;
    if (!bigEndian) {
      o->readWord = readWordLE;
      o->readDWord = readDWordLE;
      o->readFloat = readFloatLE;
      o->readWordHF = readWordBE;
      o->readDWordHF = readDWordBE;
      o->readFloatHF = readFloatBE;
      o->writeWord = writeWordLE;
      o->writeDWord = writeDWordLE;
      o->writeFloat = writeFloatLE;
      o->writeWordHF = writeWordBE;
      o->writeDWordHF = writeDWordBE;
      o->writeFloatHF = writeFloatBE;
      o->readPoint2D = readPoint2D<false>;
      o->readPoint3D = readPoint3D<false>;
      o->readBlock = readBlock<false>;
      o->writePoint2D = writePoint2D<false>;
      o->writePoint3D = writePoint3D<false>;
      o->writeBlock = writeBlock<false>;
    } else {
      o->readWord = readWordBE;
      o->readDWord = readDWordBE;
      o->readFloat = readFloatBE;
      o->readWordHF = readWordLE;
      o->readDWordHF = readDWordLE;
      o->readFloatHF = readFloatLE;
      o->writeWord = writeWordBE;
      o->writeDWord = writeDWordBE;
      o->writeFloat = writeFloatBE;
      o->writeWordHF = writeWordLE;
      o->writeDWordHF = writeDWordLE;
      o->writeFloatHF = writeFloatLE;
      o->readPoint2D = readPoint2D<true>;
      o->readPoint3D = readPoint3D<true>;
      o->readBlock = readBlock<true>;
      o->writePoint2D = writePoint2D<true>;
      o->writePoint3D = writePoint3D<true>;
      o->writeBlock = writeBlock<true>;
    }
  }
};
