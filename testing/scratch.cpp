// Scratch folders of tests.
#include "testing/scratch.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace drovak::testing {

namespace {

// Gives tests their folders and compares what is in them. The path helpers build on scratchRoot,
// which settles the root once, and make folders through makeFolder, which drops the error so that
// a failure shows at the first write. folderBytes takes a snapshot and folderChanges compares two
// of them.
void makeFolder(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
}

// A folder of our own under /tmp goes with the process that made it (not
// with its forked children); CTest's folders stay for a look after a failure.
const std::string* g_ownRoot = nullptr;
pid_t g_ownPid = 0;

// A forked child inherits this exit handler, and the pid test keeps it from deleting the folder
// its parent still uses.
void removeOwnRoot() {
  if (!g_ownRoot || getpid() != g_ownPid) return;
  std::error_code ec;
  std::filesystem::remove_all(*g_ownRoot, ec);
}

}  // namespace

const std::string& scratchRoot() {
  static const std::string root = [] {
    const char* env = std::getenv("DROVAK_TEST_TMP");
    // An empty variable counts as unset.
    if (env && *env) return std::string(env);
    std::string own = "/tmp/drovak-test-" + std::to_string(getpid());
    g_ownRoot = new std::string(own);  // outlives the statics the exit handlers outlive
    g_ownPid = getpid();
    // Registered before root is fully built, so at exit root is destroyed first and the handler
    // needs the separate heap copy.
    std::atexit(removeOwnRoot);
    return own;
  }();
  return root;
}

std::string scratchDir(const std::string& sub) {
  std::string dir = sub.empty() ? scratchRoot() : scratchRoot() + "/" + sub;
  makeFolder(dir);
  return dir;
}

std::string freshScratchDir(const std::string& sub) {
  const std::string dir = scratchRoot() + "/" + sub;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  makeFolder(dir);
  return dir;
}

std::string scratchPath(const std::string& name) {
  makeFolder(scratchRoot());
  return scratchRoot() + "/" + name;
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeText(const std::string& path, const std::string& text) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) makeFolder(parent.string());
  std::ofstream(path, std::ios::binary) << text;
}

std::string deepCopy(const std::string& from, const std::string& sub, size_t depth) {
  std::string deep = scratchDir(sub);
  std::error_code ec;
  std::filesystem::remove_all(deep, ec);
  // At least three characters must be left, enough for a slash and a folder name.
  if (deep.size() + 2 >= depth) return "";
  while (deep.size() < depth) {
    size_t n = std::min<size_t>(depth - deep.size(), 41);  // with the slash
    // With 42 characters left, n drops from 41 to 40, leaving 2 for "/d"; taking 41 would leave a
    // lone slash.
    if (depth - deep.size() - n == 1) --n;                 // no empty last folder
    deep += "/" + std::string(n - 1, 'd');
  }
  makeFolder(deep);
  std::filesystem::copy(from, deep, std::filesystem::copy_options::recursive, ec);
  return ec ? "" : deep;
}

FolderBytes folderBytes(const std::string& folder) {
  FolderBytes out;
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return out;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const std::filesystem::path& path = it->path();
    const std::string name = std::filesystem::relative(path, folder, ec).string();
    // Links are tested first because is_directory follows them and would report a link to a folder
    // as a folder.
    if (it->is_symlink(ec)) out[name] = "-> " + std::filesystem::read_symlink(path, ec).string();
    else if (it->is_directory(ec)) out[name] = "<folder>";
    else out[name] = readText(path.string());
  }
  return out;
}

// Lists gone and changed entries in name order, then new ones: a and b before, a different b and c
// after, gives "gone a", "changed b", "new c".
std::string folderChanges(const FolderBytes& before, const FolderBytes& after) {
  std::string lines;
  for (const auto& [name, bytes] : before) {
    const auto found = after.find(name);
    if (found == after.end()) lines += "gone " + name + "\n";
    else if (found->second != bytes) lines += "changed " + name + "\n";
  }
  for (const auto& [name, bytes] : after)
    if (!before.count(name)) lines += "new " + name + "\n";
  return lines;
}

}  // namespace drovak::testing
