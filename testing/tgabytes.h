// Test helper for TGA files: lays out the 18-byte header, the id field, the
// colour map and the pixel data as given, so tests and the fuzzer's seed
// writer can build what the library's writer never makes (colour maps,
// run-length packets, bottom-up and right-to-left rows, damaged headers).
// Depends on: the standard library.
// Errors: none; any record is laid out as given. Ownership: bytes are returned
// by value. Threads: any; no state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace drovak::testing {

struct TgaFile {
  uint8_t colorMapType = 0;
  uint8_t imageType = 2;
  uint16_t mapFirst = 0;
  uint16_t mapLength = 0;
  uint8_t mapEntryBits = 0;
  uint16_t xOrigin = 0;
  uint16_t yOrigin = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t depth = 24;
  uint8_t descriptor = 0;
  std::string id;
  std::vector<uint8_t> map;     // colour map entries as stored
  std::vector<uint8_t> pixels;  // pixel data as stored: values or packets
};

std::vector<uint8_t> tgaBytes(const TgaFile& file);

// The run-length packets of one row of values of `valueBytes` bytes each:
// two or more equal values in a row make a run packet, others raw packets,
// at most 128 values a packet.
std::vector<uint8_t> tgaRleRow(const std::vector<uint8_t>& row, int valueBytes);

}  // namespace drovak::testing
