// The seed files of the fuzz targets' seed programs.
#include "testing/seedfiles.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/win/winpath.h"

namespace drovak::testing {

namespace {

template <typename Seeds, typename Bytes>
int writeAll(const std::string& folder, Seeds seeds, Bytes bytes) {
  int index = 0;
  for (const auto& seed : seeds) {
    const auto [data, size] = bytes(seed);
    if (!writeSeed(folder, index++, data, size)) return 1;
  }
  return 0;
}

}  // namespace

std::string seedFileName(const std::string& folder, int index) {
  return folder + "/seed-" + std::to_string(index);
}

bool writeSeedFile(const std::string& file, const void* data, size_t size) {
  if (winWriteFileAtomic(file.c_str(), data, size)) return true;
  std::fprintf(stderr, "cannot write %s\n", file.c_str());
  return false;
}

bool writeSeedFile(const std::string& file, const std::string& bytes) {
  return writeSeedFile(file, bytes.data(), bytes.size());
}

bool writeSeedFile(const std::string& file, const std::vector<uint8_t>& bytes) {
  return writeSeedFile(file, bytes.data(), bytes.size());
}

bool writeSeed(const std::string& folder, int index, const void* data, size_t size) {
  return writeSeedFile(seedFileName(folder, index), data, size);
}

int writeSeeds(const std::string& folder, std::span<const std::vector<uint8_t>> seeds) {
  return writeAll(folder, seeds, [](const std::vector<uint8_t>& s) {
    return std::pair<const void*, size_t>{s.data(), s.size()};
  });
}

int writeSeeds(const std::string& folder, std::span<const std::string> seeds) {
  return writeAll(folder, seeds, [](const std::string& s) {
    return std::pair<const void*, size_t>{s.data(), s.size()};
  });
}

int writeSeeds(const std::string& folder, std::span<const char* const> seeds) {
  return writeAll(folder, seeds, [](const char* s) { return std::pair<const void*, size_t>{s, std::strlen(s)}; });
}

}  // namespace drovak::testing
