// TGA byte layouts for tests and fuzz seeds.
#include "testing/tgabytes.h"

#include <cstring>

namespace drovak::testing {

// Builds TGA files in memory as plain bytes and packs single rows into run-length packets. The two
// functions share no state: a test can pack its rows with the second, join them as the record's
// pixels, and the first appends those bytes untouched after header, id and map.
std::vector<uint8_t> tgaBytes(const TgaFile& f) {
  std::vector<uint8_t> b;
  auto u16 = [&b](uint16_t v) {
    // Low byte first on any machine: 0x1234 goes out as 34 12.
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  };
  b.push_back(static_cast<uint8_t>(f.id.size()));
  b.push_back(f.colorMapType);
  b.push_back(f.imageType);
  u16(f.mapFirst);
  u16(f.mapLength);
  b.push_back(f.mapEntryBits);
  u16(f.xOrigin);
  u16(f.yOrigin);
  u16(f.width);
  u16(f.height);
  b.push_back(f.depth);
  b.push_back(f.descriptor);
  b.insert(b.end(), f.id.begin(), f.id.end());
  b.insert(b.end(), f.map.begin(), f.map.end());
  b.insert(b.end(), f.pixels.begin(), f.pixels.end());
  return b;
}

std::vector<uint8_t> tgaRleRow(const std::vector<uint8_t>& row, int valueBytes) {
  const size_t n = row.size() / static_cast<size_t>(valueBytes);
  auto same = [&](size_t i, size_t j) {
    return std::memcmp(&row[i * valueBytes], &row[j * valueBytes], static_cast<size_t>(valueBytes)) == 0;
  };
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < n) {
    size_t run = 1;
    while (i + run < n && run < 128 && same(i, i + run)) ++run;
    if (run >= 2) {
      // The top bit marks a run and the low seven hold the count less one: five equal values give
      // 0x84 and the value once.
      out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
      out.insert(out.end(), row.begin() + static_cast<long>(i * valueBytes),
                 row.begin() + static_cast<long>((i + 1) * valueBytes));
      i += run;
      continue;
    }
    // A raw packet stops before a value that equals its successor, which starts a run: A B C C
    // gives 01 A B, then 81 C.
    size_t raw = 1;
    while (i + raw < n && raw < 128 && !(i + raw + 1 < n && same(i + raw, i + raw + 1))) ++raw;
    out.push_back(static_cast<uint8_t>(raw - 1));
    out.insert(out.end(), row.begin() + static_cast<long>(i * valueBytes),
               row.begin() + static_cast<long>((i + raw) * valueBytes));
    i += raw;
  }
  return out;
}

}  // namespace drovak::testing
