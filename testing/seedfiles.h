// The seed files of the fuzz targets' seed programs: each seed a whole file,
// "<folder>/seed-<n>" or a name of the program's own, given as its bytes or
// as a writer of the library under test that writes the file it is named;
// bytes go through the platform's atomic write (temporary name, then
// rename), so a corpus never holds a half-written seed.
// Depends on: platform/win (winWriteFileAtomic).
// Errors: a seed that cannot be written is reported on stderr as
// "cannot write <file>"; writeSeedFile and writeSeed answer false, the lists
// (writeSeeds) 1 at the first failure (the seeds after it are not written),
// else 0.
// Ownership: the caller keeps the bytes. Threads: any; each call writes its
// own files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace drovak::testing {

// A seed that a writer of the library under test writes itself to the file
// it is given; false when it could not.
using SeedWriter = std::function<bool(const std::string& file)>;

// A seed under a name of the program's own, "<folder>/<name>": its bytes, or
// the writer that writes it.
struct NamedSeed {
  NamedSeed(std::string fileName, std::vector<uint8_t> data);
  NamedSeed(std::string fileName, const std::string& data);
  NamedSeed(std::string fileName, const void* data, size_t size);
  NamedSeed(std::string fileName, SeedWriter fileWriter);
  std::string name;
  std::vector<uint8_t> bytes;
  SeedWriter writer;  // null: the bytes are the seed
};

// "<folder>/seed-<index>".
std::string seedFileName(const std::string& folder, int index);

// `size` bytes as the file `file`.
bool writeSeedFile(const std::string& file, const void* data, size_t size);
bool writeSeedFile(const std::string& file, const std::string& bytes);
bool writeSeedFile(const std::string& file, const std::vector<uint8_t>& bytes);
// The file `file` as the writer writes it.
bool writeSeedFile(const std::string& file, const SeedWriter& writer);

// `size` bytes as "<folder>/seed-<index>".
bool writeSeed(const std::string& folder, int index, const void* data, size_t size);

// The seeds in order as "<folder>/seed-0", "seed-1", ...; a C string's bytes
// without its terminating zero.
int writeSeeds(const std::string& folder, std::span<const std::vector<uint8_t>> seeds);
int writeSeeds(const std::string& folder, std::span<const std::string> seeds);
int writeSeeds(const std::string& folder, std::span<const char* const> seeds);
int writeSeeds(const std::string& folder, std::span<const SeedWriter> seeds);
// The seeds in order, each as "<folder>/<its name>".
int writeSeeds(const std::string& folder, std::span<const NamedSeed> seeds);

}  // namespace drovak::testing
