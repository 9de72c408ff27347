// The path layer at the OS boundary. Data names use '\' and were matched
// without case on the original platform; here each component is looked up in
// its real directory (exact name first, then a case-blind scan), so that data
// written for either platform opens unchanged. POSIX only; no state. Saves
// (winWriteFileAtomic and its kin) live in winsave.cpp.
#include "platform/win/winpath.h"
#include "platform/win/winpath_local.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

// ---- internal functions ----------------------------------------------------

namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Case-blind on ASCII only: names on disk are UTF-8, data names 8-bit code-page
// text, and folding bytes above 0x7F would match unrelated characters.
bool equalNoCase(const char* a, size_t alen, const char* b, size_t blen) {
  if (alen != blen) return false;
  for (size_t i = 0; i < alen; ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

// Scans `dir` for an entry equal to `comp` without case; the first in byte
// order wins so that the choice does not depend on the directory's order.
winDIRENTRY dirEntry(const char* name, const struct stat& st) {
  winDIRENTRY entry;
  entry.name = name;
  entry.directory = S_ISDIR(st.st_mode);
  entry.readOnly = (st.st_mode & S_IWUSR) == 0;
  entry.hidden = name[0] == '.';
  entry.size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  entry.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return entry;
}

bool findNoCase(const std::string& dir, const std::string& comp, std::string* found) {
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  bool any = false;
  while (dirent* e = readdir(d)) {
    size_t n = std::strlen(e->d_name);
    if (!equalNoCase(e->d_name, n, comp.data(), comp.size())) continue;
    if (!any || std::strcmp(e->d_name, found->c_str()) < 0) {
      found->assign(e->d_name, n);
      any = true;
    }
  }
  closedir(d);
  return any;
}

std::string slashes(const char* name) {
  std::string s(name ? name : "");
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

}  // namespace

// ---- module functions ------------------------------------------------------

std::string winParentOf(const std::string& path) {
  size_t p = path.find_last_of('/');
  if (p == std::string::npos) return ".";
  if (p == 0) return "/";
  return path.substr(0, p);
}

// ---- public functions ------------------------------------------------------

std::string winResolvePath(const char* name) {
  std::string in = slashes(name);
  std::string out;
  if (!in.empty() && in[0] == '/') out = "/";
  bool searching = true;  // false once a component is missing: nothing below it exists
  size_t i = 0;
  while (i < in.size()) {
    while (i < in.size() && in[i] == '/') ++i;
    if (i >= in.size()) break;
    size_t j = in.find('/', i);
    if (j == std::string::npos) j = in.size();
    std::string comp = in.substr(i, j - i);
    i = j;
    std::string dir = out.empty() ? "." : out;
    if (!out.empty() && out.back() != '/') out += '/';
    if (searching && comp != "." && comp != "..") {
      struct stat st;
      std::string exact = out + comp;
      if (lstat(exact.c_str(), &st) != 0) {
        std::string found;
        if (findNoCase(dir, comp, &found)) comp = found;
        else searching = false;
      }
    }
    out += comp;
  }
  if (!in.empty() && in.back() == '/' && !out.empty() && out.back() != '/') out += '/';
  return out;
}

bool winNameIsContained(const char* name) {
  if (!name || !*name) return false;
  if (name[0] == '/' || name[0] == '\\') return false;
  if (((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z')) && name[1] == ':') return false;
  const char* p = name;
  while (*p) {
    const char* e = p;
    while (*e && *e != '/' && *e != '\\') ++e;
    if (e - p == 2 && p[0] == '.' && p[1] == '.') return false;
    p = *e ? e + 1 : e;
  }
  return true;
}

bool winJoinContained(const char* folder, const char* name, std::string* out) {
  if (!out) return false;
  out->clear();
  if (!winNameIsContained(name)) return false;
  std::string f = folder ? folder : "";
  if (!f.empty() && f.back() != '/' && f.back() != '\\') f += '/';
  *out = f + slashes(name);
  return true;
}

FILE* winFopen(const char* name, const char* mode) {
  if (!name || !mode) return nullptr;
  // 't' (text mode) has no meaning here; drop it rather than rely on libc.
  std::string m;
  for (const char* p = mode; *p; ++p)
    if (*p != 't') m += *p;
  return std::fopen(winResolvePath(name).c_str(), m.c_str());
}

int winOpen(const char* name, int flags, int mode) {
  if (!name) return -1;
  return ::open(winResolvePath(name).c_str(), flags, mode);
}

int winStat(const char* name, struct stat* st) {
  if (!name || !st) return -1;
  return ::stat(winResolvePath(name).c_str(), st);
}

bool winExists(const char* name) {
  struct stat st;
  return winStat(name, &st) == 0;
}

bool winIsDirectory(const char* name) {
  struct stat st;
  return winStat(name, &st) == 0 && S_ISDIR(st.st_mode);
}

int winRemove(const char* name) {
  if (!name) return -1;
  return std::remove(winResolvePath(name).c_str());
}

int winRename(const char* from, const char* to) {
  if (!from || !to) return -1;
  return std::rename(winResolvePath(from).c_str(), winResolvePath(to).c_str());
}

int winMkdir(const char* name) {
  if (!name) return -1;
  std::string path = winResolvePath(name);
  if (::mkdir(path.c_str(), 0755) == 0) return 0;
  struct stat st;
  return (errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? 0 : -1;
}

int winMkdirs(const char* name) {
  if (!name || !*name) return -1;
  // Existing levels keep their real case; only the missing tail is created.
  std::string path = winResolvePath(name);
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    std::string prefix = path.substr(0, i);
    if (prefix.empty() || prefix.back() == '/') continue;
    if (::mkdir(prefix.c_str(), 0755) != 0) {
      struct stat st;
      if (errno != EEXIST || ::stat(prefix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
    }
  }
  return 0;
}

bool winStatEntry(const char* name, winDIRENTRY* out) {
  if (!name || !*name || !out) return false;
  std::string path = winResolvePath(name);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  size_t cut = path.find_last_of('/');
  std::string last = cut == std::string::npos ? path : path.substr(cut + 1);
  if (last.empty() || last == "." || last == "..") return false;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 && ::lstat(path.c_str(), &st) != 0) return false;
  *out = dirEntry(last.c_str(), st);
  return true;
}

bool winListDir(const char* folder, std::vector<winDIRENTRY>* out) {
  if (!folder || !out) return false;
  out->clear();
  std::string dir = winResolvePath(*folder ? folder : ".");
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  int dfd = dirfd(d);
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    struct stat st;
    // Follow links like an open would; a dangling link still lists as itself.
    if (fstatat(dfd, e->d_name, &st, 0) != 0 && fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    out->push_back(dirEntry(e->d_name, st));
  }
  closedir(d);
  // Directory order differs between file systems; callers get byte order.
  std::sort(out->begin(), out->end(), [](const winDIRENTRY& a, const winDIRENTRY& b) { return a.name < b.name; });
  return true;
}

std::string winProgramDir() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string exe(buf, static_cast<size_t>(n));
  return winParentOf(exe);
}
