// A PNG writer small enough to keep in our own code: 8-bit RGB, one IDAT of
// stored (uncompressed) deflate blocks, so no compression library is needed.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/levelview/levelview.h"

namespace levelview {

namespace {

// Turns a top-row-first array of 0x00RRGGBB pixels into a PNG file, built whole in memory before
// the disk is touched. writePng lays out the scanlines, wraps them in a zlib stream, then has
// chunk frame the header, data and end marker in the order the format demands. put32 supplies the
// big-endian numbers, and crc32 the checksum that closes each chunk, from a table filled on the
// first call.
uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  static uint32_t table[256];
  static bool made = false;
  if (!made) {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    made = true;
  }
  // Inverting on entry and exit lets a caller pass an earlier result as crc to carry on over more
  // bytes; the default 0 starts from all ones.
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void put32(std::vector<uint8_t>* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(uint8_t(v >> shift));
}

void chunk(std::vector<uint8_t>* out, const char* type, const std::vector<uint8_t>& body) {
  put32(out, uint32_t(body.size()));
  // Taken after the length is written: the CRC covers type and body but not the length field.
  const size_t start = out->size();
  out->insert(out->end(), type, type + 4);
  out->insert(out->end(), body.begin(), body.end());
  put32(out, crc32(out->data() + start, out->size() - start));
}

}  // namespace

bool writePng(const char* path, const uint32_t* pixels, int32_t width, int32_t height) {
  // The cap keeps the data well inside a chunk's 32-bit length: 0x4000 squared needs about 805
  // million raw bytes.
  if (!path || !pixels || width <= 0 || height <= 0 || width > 0x4000 || height > 0x4000) return false;
  // Raw scanlines: filter byte 0, then R, G, B.
  std::vector<uint8_t> raw;
  raw.reserve(size_t(height) * (size_t(width) * 3 + 1));
  for (int32_t y = 0; y < height; ++y) {
    raw.push_back(0);
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
      raw.push_back(uint8_t(p >> 16));
      raw.push_back(uint8_t(p >> 8));
      raw.push_back(uint8_t(p));
    }
  }
  // zlib stream: header, stored blocks of at most 65535 bytes, Adler-32.
  std::vector<uint8_t> z{0x78, 0x01};
  // Adler-32 runs over the raw scanlines, not the block headers. Reducing at each step keeps both
  // sums below 65521, so they pack into 16 bits each.
  uint32_t a = 1, b = 0;
  for (uint8_t v : raw) {
    a = (a + v) % 65521u;
    b = (b + a) % 65521u;
  }
  for (size_t at = 0; at < raw.size() || at == 0;) {
    const size_t n = std::min<size_t>(raw.size() - at, 65535);
    const bool last = at + n == raw.size();
    // Only the final block has its low bit set. Its length and the complement follow low byte
    // first, unlike put32's order. A 640x480 image has 922080 raw bytes: 14 full blocks and a last
    // one of 4590.
    z.push_back(last ? 1 : 0);
    z.push_back(uint8_t(n));
    z.push_back(uint8_t(n >> 8));
    z.push_back(uint8_t(~n));
    z.push_back(uint8_t(~n >> 8));
    z.insert(z.end(), raw.begin() + long(at), raw.begin() + long(at + n));
    at += n;
    if (last) break;
  }
  put32(&z, (b << 16) | a);

  std::vector<uint8_t> file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  put32(&header, uint32_t(width));
  put32(&header, uint32_t(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter choice, no interlace
  chunk(&file, "IHDR", header);
  chunk(&file, "IDAT", z);
  chunk(&file, "IEND", {});

  const std::string temporary = std::string(path) + ".tmp";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  // fclose comes first so the file is closed even after a short write, and because buffered data
  // may fail only there. Renaming last leaves an existing picture at path untouched until the new
  // one is complete.
  if (std::fclose(f) != 0 || !written || std::rename(temporary.c_str(), path) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace levelview
