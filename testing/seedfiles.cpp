// The seed files of the fuzz targets' seed programs.
#include "testing/seedfiles.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/win/winpath.h"

namespace drovak::testing {

namespace {

// Each seed in order by write(file, seed); 1 at the first that fails.
template <typename Seeds, typename Name, typename Write>
int writeAll(const std::string& folder, Seeds seeds, Name name, Write write) {
  // The index goes up once per seed, whether or not the name function uses it, so numbered files
  // match the seeds' places in the list.
  int index = 0;
  for (const auto& seed : seeds)
    if (!write(name(folder, index++, seed), seed)) return 1;
  return 0;
}

// The seeds of a list as "seed-<n>", each written as its bytes.
template <typename Seeds, typename Bytes>
int writeIndexed(const std::string& folder, Seeds seeds, Bytes bytes) {
  return writeAll(
      folder, seeds, [](const std::string& f, int index, const auto&) { return seedFileName(f, index); },
      [&bytes](const std::string& file, const auto& seed) {
        // The pointer refers to the seed's own storage, not to a copy; it holds because the seed
        // outlives the write.
        const auto [data, size] = bytes(seed);
        return writeSeedFile(file, data, size);
      });
}

}  // namespace

// The writer stays empty in the three constructors from data, which is how writeSeeds knows to
// write the bytes.
NamedSeed::NamedSeed(std::string fileName, std::vector<uint8_t> data)
    : name(std::move(fileName)), bytes(std::move(data)) {}

// Copied by the string's length, so zeros inside the text are kept.
NamedSeed::NamedSeed(std::string fileName, const std::string& data)
    : name(std::move(fileName)), bytes(data.begin(), data.end()) {}

// A null pointer gives an empty seed whatever size says. Otherwise the bytes are copied, so the
// caller's buffer may go once this returns.
NamedSeed::NamedSeed(std::string fileName, const void* data, size_t size)
    : name(std::move(fileName)),
      bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + (data ? size : 0)) {}

// The bytes stay empty, since the writer makes the content when the list is written. An empty
// function counts as no writer, and the seed is then an empty file.
NamedSeed::NamedSeed(std::string fileName, SeedWriter fileWriter)
    : name(std::move(fileName)), writer(std::move(fileWriter)) {}

std::string seedFileName(const std::string& folder, int index) {
  return folder + "/seed-" + std::to_string(index);
}

// Every overload taking bytes ends here, so a failure gives one line on stderr with the file's
// full path.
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

// The writer produces the file by its own means, without the atomic write above. An empty writer
// fails in the same way as one that answers false, and both are reported by the file's name.
bool writeSeedFile(const std::string& file, const SeedWriter& writer) {
  if (writer && writer(file)) return true;
  std::fprintf(stderr, "cannot write %s\n", file.c_str());
  return false;
}

// For a program that makes its seeds one at a time: the caller counts the index, and using one
// again names the same file.
bool writeSeed(const std::string& folder, int index, const void* data, size_t size) {
  return writeSeedFile(seedFileName(folder, index), data, size);
}

int writeSeeds(const std::string& folder, std::span<const std::vector<uint8_t>> seeds) {
  return writeIndexed(folder, seeds, [](const std::vector<uint8_t>& s) {
    return std::pair<const void*, size_t>{s.data(), s.size()};
  });
}

int writeSeeds(const std::string& folder, std::span<const std::string> seeds) {
  return writeIndexed(folder, seeds, [](const std::string& s) {
    return std::pair<const void*, size_t>{s.data(), s.size()};
  });
}

int writeSeeds(const std::string& folder, std::span<const char* const> seeds) {
  // Length comes from strlen, so a seed ends at its first zero byte and the pointer must not be
  // null. Seeds with zeros inside belong in the string or byte lists.
  return writeIndexed(folder, seeds, [](const char* s) {
    return std::pair<const void*, size_t>{s, std::strlen(s)};
  });
}

int writeSeeds(const std::string& folder, std::span<const SeedWriter> seeds) {
  // Goes to writeAll directly, because a writer has no bytes for writeIndexed to hand on.
  return writeAll(
      folder, seeds, [](const std::string& f, int index, const SeedWriter&) { return seedFileName(f, index); },
      [](const std::string& file, const SeedWriter& writer) { return writeSeedFile(file, writer); });
}

int writeSeeds(const std::string& folder, std::span<const NamedSeed> seeds) {
  // The index is ignored and names are not compared, so two seeds of one name go to the same file,
  // one after the other.
  return writeAll(
      folder, seeds, [](const std::string& f, int, const NamedSeed& seed) { return f + "/" + seed.name; },
      [](const std::string& file, const NamedSeed& seed) {
        // A writer takes precedence over bytes when a seed has both.
        return seed.writer ? writeSeedFile(file, seed.writer) : writeSeedFile(file, seed.bytes);
      });
}

}  // namespace drovak::testing
