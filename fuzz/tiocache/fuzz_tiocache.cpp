// Reads arbitrary bytes as the index "tiocache.dat" of a cache folder: opens
// the cache, gets a record the seeds hold, gets and adds one for a source
// that exists (the index itself), runs the compaction pass the last byte
// picks, then the pass for lost files, which also removes what the get made.
// Nothing may read past the index, no file outside the folder is touched, and
// the index the cache leaves must open again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/dataio/files/tiofiles.h"
#include "core/framework/vek.h"
#include "fuzz/tiocache/cache_fixture.h"
#include "platform/win/winpath.h"
#include "testing/fuzzscratch.h"

namespace {

std::string loadIndex(const std::string& path) {
  int size = 0;
  void* data = tiobLoadMemory(path.c_str(), &size);
  std::string bytes = data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : "";
  vekFree(data);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = tioInit() == 1;
  static const std::string& folder = drovak::testing::fuzzScratchDir("drovak-fuzz-tiocache");
  if (!started || folder.empty()) return 0;
  const std::string index = folder + "/tiocache.dat";
  FILE* f = winFopen(index.c_str(), "wb");
  if (!f) return 0;
  bool written = std::fwrite(data, 1, size, f) == size;
  if (std::fclose(f) != 0 || !written) return 0;

  tioCache* cache = tioOpenCache(folder.c_str(), cacheHeader(), kCacheHeaderSize);
  if (!cache) return 0;
  int valid = 0;
  tioGetCacheRecord(cache, kCacheSource, "dat", &valid);
  if (const char* made = tioGetCacheRecord(cache, index.c_str(), "tex", &valid)) {
    std::string name = made;
    tioAddCacheRecord(cache, index.c_str(), name.c_str());
  }
  const uint8_t pick = size ? data[size - 1] : 0;
  switch (pick & 3) {
    case 0: tioCompactCacheDate(cache, pick >> 2); break;
    case 1: tioCompactCacheSize(cache, (pick >> 2) * 16); break;
    case 2: tioCompactCacheValid(cache); break;
    default: tioDelCacheRecord(cache, kCacheSource); break;
  }
  tioCompactCacheLost(cache);
  tioCloseCache(cache);
  // A good index is read without being written; a rejected one would come back empty.
  const std::string left = loadIndex(index);
  cache = tioOpenCache(folder.c_str(), cacheHeader(), kCacheHeaderSize);
  if (!cache || loadIndex(index) != left) std::abort();
  tioCloseCache(cache);
  return 0;
}
