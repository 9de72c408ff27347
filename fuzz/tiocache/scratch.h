// A scratch folder of the cache fuzzer and its seed writer: made once under
// /tmp with a unique name, emptied and removed at exit. The cache never makes
// sub-folders, so one level is all there is to remove.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win/winpath.h"

inline std::string& scratchFolder() {
  static std::string folder;
  return folder;
}

inline void removeScratchFolder() {
  const std::string& folder = scratchFolder();
  if (folder.empty()) return;
  std::vector<winDIRENTRY> list;
  if (winListDir(folder.c_str(), &list))
    for (const auto& f : list) winRemove((folder + "/" + f.name).c_str());
  winRemove(folder.c_str());
}

// The folder's name, or empty when it cannot be made.
inline const std::string& makeScratchFolder(const char* prefix) {
  std::string& folder = scratchFolder();
  if (!folder.empty()) return folder;
  std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  if (mkdtemp(name.data())) {
    folder = name.data();
    std::atexit(removeScratchFolder);
  }
  return folder;
}

// The cache's own header, the same in the seeds and the fuzzer so seeds open whole.
inline unsigned char* cacheHeader() {
  static unsigned char header[8] = {'D', 'R', 'V', 'K', 1, 0, 0, 0};
  return header;
}
constexpr int kCacheHeaderSize = 8;
constexpr const char* kCacheSource = "fuzz-source.txt";
