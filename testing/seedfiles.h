// The seed files of the fuzz targets' seed programs: each seed a whole file,
// "<folder>/seed-<n>" or a name of the program's own, written through the
// platform's atomic write (temporary name, then rename), so a corpus never
// holds a half-written seed.
// Depends on: platform/win (winWriteFileAtomic).
// Errors: a seed that cannot be written is reported on stderr as
// "cannot write <file>"; writeSeedFile and writeSeed answer false, writeSeeds
// 1 at the first failure (the seeds after it are not written), else 0.
// Ownership: the caller keeps the bytes. Threads: any; each call writes its
// own files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace drovak::testing {

// "<folder>/seed-<index>".
std::string seedFileName(const std::string& folder, int index);

// `size` bytes as the file `file`.
bool writeSeedFile(const std::string& file, const void* data, size_t size);
bool writeSeedFile(const std::string& file, const std::string& bytes);
bool writeSeedFile(const std::string& file, const std::vector<uint8_t>& bytes);

// `size` bytes as "<folder>/seed-<index>".
bool writeSeed(const std::string& folder, int index, const void* data, size_t size);

// The seeds in order as "<folder>/seed-0", "seed-1", ...; a C string's bytes
// without its terminating zero.
int writeSeeds(const std::string& folder, std::span<const std::vector<uint8_t>> seeds);
int writeSeeds(const std::string& folder, std::span<const std::string> seeds);
int writeSeeds(const std::string& folder, std::span<const char* const> seeds);

}  // namespace drovak::testing
