// What the cache fuzzer and its seed writer share: the cache's header and the
// source name of the record the seeds hold. Both work in the scratch folder of
// testing/fuzzscratch.h.
#pragma once

// The cache's own header, the same in the seeds and the fuzzer so seeds open whole.
inline unsigned char* cacheHeader() {
  static unsigned char header[8] = {'D', 'R', 'V', 'K', 1, 0, 0, 0};
  return header;
}
constexpr int kCacheHeaderSize = 8;
constexpr const char* kCacheSource = "fuzz-source.txt";
