// Fuzzes the path layer with names as they come from data files: the
// containment check, joining to a folder and case-blind resolution against a
// small scratch tree (testing/fuzzscratch.h). A name judged contained must
// resolve to a path inside the tree, and resolving is stable when repeated.
#include "platform/win/winpath.h"
#include "testing/fuzzscratch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string g_root;

void makeFile(const std::string& name) {
  if (FILE* f = winFopen((g_root + "/" + name).c_str(), "wb")) std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_root = drovak::testing::fuzzScratchDir("drovak-fuzz-pathname");
  if (g_root.empty()) std::abort();
  winMkdirs((g_root + "/Data/Models").c_str());
  winMkdirs((g_root + "/data2/Sub").c_str());
  makeFile("Data/Models/Car.QV");
  makeFile("Data/readme.TXT");
  makeFile("ab");
  makeFile("AB");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;  // longer names say nothing new and only slow the run
  std::string name(reinterpret_cast<const char*>(data), size);
  name = name.c_str();  // a C name ends at the first NUL

  bool contained = winNameIsContained(name.c_str());
  std::string joined;
  if (winJoinContained(g_root.c_str(), name.c_str(), &joined) != contained) std::abort();
  if (!contained) {
    if (!joined.empty()) std::abort();
    (void)winResolvePath(name.c_str());  // must not crash on any name
    return 0;
  }
  std::string resolved = winResolvePath(joined.c_str());
  if (resolved.compare(0, g_root.size() + 1, g_root + "/") != 0) std::abort();
  if (resolved.find('\\') != std::string::npos) std::abort();
  // No ".." can appear in what a contained name resolves to.
  std::string rest = "/" + resolved.substr(g_root.size() + 1) + "/";
  if (rest.find("/../") != std::string::npos) std::abort();
  if (winResolvePath(resolved.c_str()) != resolved) std::abort();
  struct stat st;
  (void)winStat(joined.c_str(), &st);
  return 0;
}
