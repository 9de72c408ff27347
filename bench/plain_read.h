// The baseline of the load benchmarks: a plain read of the demo level's
// files (its model file, the textures, and any more the caller names), each
// whole into memory, as the loader itself reads them from disk.
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/mkdata/demodata.h"

// Bytes read from the demo data folder's level, textures and `more`.
inline size_t benchPlainReadLevel(const std::string& data, std::vector<std::filesystem::path> more = {}) {
  more.push_back(data + "/" DEMO_MODEL_DIR "/" DEMO_LEVEL_DB);
  for (const auto& e : std::filesystem::directory_iterator(data + "/" DEMO_TEXTURE_DIR)) more.push_back(e.path());
  size_t bytes = 0;
  std::vector<char> buffer;
  for (const auto& f : more) {
    std::ifstream in(f, std::ios::binary);
    buffer.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    bytes += buffer.size();
  }
  return bytes;
}
