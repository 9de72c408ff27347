// Writes the seed corpus of the cache fuzzer into argv[1]: the index files
// the cache itself writes in a scratch folder as records are added, replaced,
// deleted and compacted, and one with a longer header.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/dataio/files/tiofiles.h"
#include "core/framework/vek.h"
#include "fuzz/tiocache/cache_fixture.h"
#include "platform/win/winpath.h"
#include "testing/fuzzscratch.h"
#include "testing/seedfiles.h"

namespace {

bool writeFile(const std::string& path, const char* text) {
  return winWriteFileAtomic(path.c_str(), text, std::strlen(text));
}

// Copies the cache's current index to "<out>/seed-<n>".
bool saveIndex(const std::string& folder, const std::string& out, int n) {
  int size = 0;
  void* data = tiobLoadMemory((folder + "/tiocache.dat").c_str(), &size);
  if (!data) return false;
  const bool ok = drovak::testing::writeSeed(out, n, data, static_cast<size_t>(size));
  vekFree(data);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || tioInit() != 1) return 1;
  const std::string out = argv[1];
  const std::string& folder = drovak::testing::fuzzScratchDir("drovak-seeds-tiocache");
  if (folder.empty()) return 1;
  tioCache* cache = tioOpenCache(folder.c_str(), cacheHeader(), kCacheHeaderSize);
  bool ok = cache && saveIndex(folder, out, 0);
  // A record for a source that is not there (the fuzzer's look-up name).
  ok = ok && writeFile(folder + "/100.dat", "converted") &&
       tioAddCacheRecord(cache, kCacheSource, (folder + "/100.dat").c_str()) == 1 && saveIndex(folder, out, 1);
  // Records made the normal way: a get names the cache file, then it is added.
  for (int i = 0; ok && i < 3; ++i) {
    std::string source = folder + "/source-" + std::to_string(i) + ".txt";
    int valid = 0;
    ok = writeFile(source, "source text");
    const char* name = ok ? tioGetCacheRecord(cache, source.c_str(), i ? "tex" : ".bin", &valid) : nullptr;
    std::string cacheFile = name ? name : "";
    ok = name && writeFile(cacheFile, "cached data") &&
         tioAddCacheRecord(cache, source.c_str(), cacheFile.c_str()) == 1;
  }
  ok = ok && saveIndex(folder, out, 2);
  ok = ok && tioAddCacheRecord(cache, kCacheSource, (folder + "/100.dat").c_str()) == 1 &&
       saveIndex(folder, out, 3);
  ok = ok && tioDelCacheRecord(cache, (folder + "/source-1.txt").c_str()) == 1 && saveIndex(folder, out, 4);
  ok = ok && tioCompactCacheSize(cache, 12) >= 0 && saveIndex(folder, out, 5);
  ok = ok && tioEmptyCache(cache) == 1 && saveIndex(folder, out, 6);
  if (cache) tioCloseCache(cache);
  // A cache opened with a longer header keeps it in its index.
  unsigned char longHeader[24] = {'L', 'O', 'N', 'G'};
  cache = ok ? tioOpenCache(folder.c_str(), longHeader, sizeof longHeader) : nullptr;
  ok = cache && tioAddCacheRecord(cache, kCacheSource, (folder + "/100.dat").c_str()) == 1 &&
       saveIndex(folder, out, 7);
  if (cache) tioCloseCache(cache);
  tioTerm(0);
  if (!ok) std::fprintf(stderr, "cannot write the cache seeds\n");
  return ok ? 0 : 1;
}
