// The scratch folder of a fuzz target or its seed writer.
#include "testing/fuzzscratch.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace drovak::testing {

namespace {

std::string g_folder;

void removeFolder() {
  std::error_code ec;
  if (!g_folder.empty()) std::filesystem::remove_all(g_folder, ec);
}

// A folder this process may write into.
bool usable(const char* dir) { return dir && *dir && access(dir, W_OK | X_OK) == 0; }

}  // namespace

const std::string& fuzzScratchDir(const char* prefix) {
  if (!g_folder.empty()) return g_folder;
  const char* tmp = std::getenv("TMPDIR");
  const char* base = usable("/dev/shm") ? "/dev/shm" : usable(tmp) ? tmp : "/tmp";
  std::string pattern = std::string(base) + "/" + prefix + "-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  if (mkdtemp(name.data())) {
    g_folder = name.data();
    std::atexit(removeFolder);
  }
  return g_folder;
}

}  // namespace drovak::testing
