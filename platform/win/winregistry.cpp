// The per-user store in place of the registry: one text file, "registry.txt",
// in the configuration folder. Every change re-reads the file under a lock,
// applies itself and writes the whole file atomically, so two programs (game
// and setup) sharing the store do not lose each other's values. A damaged
// line is reported on stderr and counts as absent; it never stops the program.
//
// Format, one item a line:  [key\path]   name=text:bytes   name=dword:4294967295
// Bytes below 0x20, 0x7F and any of  % = [ ] # ;  are written as %XX, so any
// text without NUL survives. Lines starting with '#' or ';' are comments.
#include "platform/win/winregistry.h"

#include "platform/win/winpath.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

// ---- types -----------------------------------------------------------------

namespace {

struct RegValue {
  std::string name;
  int type = WIN_REG_NONE;
  std::string text;
  uint32_t number = 0;
};

struct RegKey {
  std::string path;  // normalised: components joined by one '\'
  std::vector<RegValue> values;
};

struct RegStore {
  bool loaded = false;
  std::string file;
  std::vector<RegKey> keys;
  int damaged = 0;
  bool unreadable = false;  // the file is there but could not be read whole
};

// ---- state -----------------------------------------------------------------

std::mutex g_mutex;
RegStore g_store;
std::atomic<winREGREPORTER> g_reporter{nullptr};

constexpr const char* kStoreName = "registry.txt";
constexpr const char* kLockName = "registry.lock";
constexpr long kMaxFileBytes = 16L << 20;  // a larger store is not ours

// ---- internal functions ----------------------------------------------------

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool equalNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

// True when `key` lies below `parent` (not equal to it).
bool isBelow(const std::string& key, const std::string& parent) {
  return key.size() > parent.size() && key[parent.size()] == '\\' &&
         equalNoCase(key.substr(0, parent.size()), parent);
}

// Drops empty components, so "A\\B\" and "A\B" name the same key.
std::string normaliseKey(const char* key) {
  std::string out;
  if (!key) return out;
  const char* p = key;
  while (*p) {
    const char* e = p;
    while (*e && *e != '\\') ++e;
    if (e > p) {
      if (!out.empty()) out += '\\';
      out.append(p, static_cast<size_t>(e - p));
    }
    p = *e ? e + 1 : e;
  }
  return out;
}

bool needsEscape(unsigned char c) { return c < 0x20 || c == 0x7F || std::strchr("%=[]#;", c) != nullptr; }

std::string escape(const std::string& s) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (needsEscape(c)) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// False on a bad or NUL escape.
bool unescape(const std::string& s, std::string* out) {
  out->clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      *out += s[i];
      continue;
    }
    if (i + 2 >= s.size()) return false;
    int hi = hexDigit(s[i + 1]), lo = hexDigit(s[i + 2]);
    if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return false;
    *out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

// Decimal as written, or 0x hex for hand edits; the full text must be used.
bool parseNumber(const std::string& s, uint32_t* out) {
  if (s.empty()) return false;
  uint64_t v = 0;
  size_t i = 0;
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    i = 2;
  }
  for (; i < s.size(); ++i) {
    int d = base == 16 ? hexDigit(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
    if (d < 0) return false;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    if (v > 0xFFFFFFFFu) return false;
  }
  *out = static_cast<uint32_t>(v);
  return true;
}

RegKey* findKey(RegStore& s, const std::string& path) {
  for (RegKey& k : s.keys)
    if (equalNoCase(k.path, path)) return &k;
  return nullptr;
}

RegValue* findValue(RegKey* k, const std::string& name) {
  if (!k) return nullptr;
  for (RegValue& v : k->values)
    if (equalNoCase(v.name, name)) return &v;
  return nullptr;
}

RegKey& keyFor(RegStore& s, const std::string& path) {
  if (RegKey* k = findKey(s, path)) return *k;
  s.keys.push_back(RegKey{path, {}});
  return s.keys.back();
}

void setValue(RegKey& k, const RegValue& v) {
  if (RegValue* old = findValue(&k, v.name)) {
    old->type = v.type;
    old->text = v.text;
    old->number = v.number;
  } else {
    k.values.push_back(v);
  }
}

void report(const std::string& text) {
  if (winREGREPORTER r = g_reporter.load()) r(text.c_str());
  else std::fprintf(stderr, "drovak: %s\n", text.c_str());
}

void reportDamage(RegStore& s, int line, const char* what) {
  ++s.damaged;
  report("per-user store \"" + s.file + "\" line " + std::to_string(line) + ": " + what + "; line ignored");
}

// Reads one line; a damaged line (or a value under a damaged section) is
// reported and left out. `current` is the section the line belongs to.
void parseLine(RegStore& s, std::string line, int lineNo, RegKey** current, bool* inBadSection) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.empty() || line[0] == '#' || line[0] == ';') return;
  if (line[0] == '[') {
    std::string name;
    *current = nullptr;
    *inBadSection = true;
    if (line.size() < 2 || line.back() != ']') return reportDamage(s, lineNo, "unterminated key");
    if (!unescape(line.substr(1, line.size() - 2), &name)) return reportDamage(s, lineNo, "bad escape in key");
    std::string path = normaliseKey(name.c_str());
    if (path.empty()) return reportDamage(s, lineNo, "empty key");
    *current = &keyFor(s, path);
    *inBadSection = false;
    return;
  }
  if (*inBadSection) return reportDamage(s, lineNo, "value under a damaged key");
  if (!*current) return reportDamage(s, lineNo, "value outside any key");
  size_t eq = line.find('=');
  if (eq == std::string::npos) return reportDamage(s, lineNo, "no '='");
  RegValue v;
  if (!unescape(line.substr(0, eq), &v.name)) return reportDamage(s, lineNo, "bad escape in name");
  std::string rest = line.substr(eq + 1);
  if (rest.compare(0, 5, "text:") == 0) {
    v.type = WIN_REG_TEXT;
    if (!unescape(rest.substr(5), &v.text)) return reportDamage(s, lineNo, "bad escape in text");
  } else if (rest.compare(0, 6, "dword:") == 0) {
    v.type = WIN_REG_DWORD;
    if (!parseNumber(rest.substr(6), &v.number)) return reportDamage(s, lineNo, "bad number");
  } else {
    return reportDamage(s, lineNo, "unknown value type");
  }
  setValue(**current, v);
}

// Reads the file into `s`; a missing file is an empty store.
void loadStore(RegStore& s, const std::string& file) {
  s = RegStore{};
  s.loaded = true;
  s.file = file;
  if (file.empty()) return;
  FILE* f = winFopen(file.c_str(), "rb");
  if (!f) {
    // Only a missing file is an empty store; any other failure must not let
    // the next write replace what could not be read.
    if (errno != ENOENT && errno != ENOTDIR) {
      s.unreadable = true;
      reportDamage(s, 0, "cannot be opened");
    }
    return;
  }
  std::string data;
  char buf[8192];
  size_t n;
  bool tooLarge = false;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    data.append(buf, n);
    if (static_cast<long>(data.size()) > kMaxFileBytes) {
      tooLarge = true;
      break;
    }
  }
  bool readError = std::ferror(f) != 0;
  std::fclose(f);
  if (tooLarge || readError) {
    s.unreadable = true;
    reportDamage(s, 0, tooLarge ? "file too large" : "read error");
    return;
  }
  RegKey* current = nullptr;
  bool inBad = false;
  int lineNo = 0;
  size_t pos = 0;
  while (pos < data.size()) {
    size_t end = data.find('\n', pos);
    if (end == std::string::npos) end = data.size();
    ++lineNo;
    std::string line = data.substr(pos, end - pos);
    if (line.find('\0') != std::string::npos) {
      reportDamage(s, lineNo, "NUL byte");
    } else {
      // `current` stays valid: the key list grows only at a section line,
      // which replaces it.
      parseLine(s, line, lineNo, &current, &inBad);
    }
    pos = end + 1;
  }
}

std::string storeFile() {
  std::string home = winConfigHome();
  return home.empty() ? std::string() : home + "/" + kStoreName;
}

// Reads use the cached copy; it is dropped when the folder changes.
RegStore& cached() {
  std::string file = storeFile();
  if (!g_store.loaded || g_store.file != file) loadStore(g_store, file);
  return g_store;
}

std::string serialise(const RegStore& s) {
  std::string out =
      "# Drovak per-user store, written by the programs. [key], then name=text:... or name=dword:N;\n"
      "# bytes below 0x20, 0x7F and % = [ ] # ; are written as %XX.\n";
  for (const RegKey& k : s.keys) {
    out += "[" + escape(k.path) + "]\n";
    for (const RegValue& v : k.values) {
      out += escape(v.name);
      out += v.type == WIN_REG_DWORD ? "=dword:" + std::to_string(v.number) : "=text:" + escape(v.text);
      out += '\n';
    }
  }
  return out;
}

// Holds the store's lock file for one read-modify-write.
class StoreLock {
 public:
  explicit StoreLock(const std::string& home) {
    std::string path = home + "/" + kLockName;
    fd_ = winOpen(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ >= 0) {
      while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~StoreLock() {
    if (fd_ >= 0) close(fd_);
  }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

 private:
  int fd_ = -1;
};

// Re-reads the file, lets `change` edit a copy and writes it. `change`
// returns false when there is nothing to do (then nothing is written).
template <typename F>
bool modify(F change) {
  std::string home = winConfigHome();
  if (home.empty() || winMkdirs(home.c_str()) != 0) {
    report("cannot create the configuration folder \"" + home + "\"");
    return false;
  }
  StoreLock lock(home);
  loadStore(g_store, home + "/" + kStoreName);
  if (g_store.unreadable) {
    report("the per-user store \"" + g_store.file + "\" could not be read; it is left as it is");
    return false;
  }
  RegStore copy = g_store;
  if (!change(copy)) return false;
  std::string text = serialise(copy);
  if (!winWriteFileAtomic(copy.file.c_str(), text.data(), text.size())) {
    report("cannot write the per-user store \"" + copy.file + "\"");
    return false;
  }
  g_store = std::move(copy);
  return true;
}

bool setTyped(const char* key, const char* value, const RegValue& v) {
  std::string path = normaliseKey(key);
  if (path.empty()) return false;
  RegValue named = v;
  named.name = value ? value : "";
  std::lock_guard<std::mutex> guard(g_mutex);
  return modify([&](RegStore& s) {
    setValue(keyFor(s, path), named);
    return true;
  });
}

// The game's folder below an XDG base directory: $<variable>/drovak, else
// $HOME<belowHome>/drovak; "" when neither is set. XDG base directories ignore
// relative values.
std::string xdgFolder(const char* variable, const char* belowHome) {
  const char* base = std::getenv(variable);
  if (base && base[0] == '/') return std::string(base) + "/drovak";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + belowHome + "/drovak";
  return {};
}

const RegValue* lookup(const char* key, const char* value) {
  std::string path = normaliseKey(key);
  if (path.empty()) return nullptr;
  return findValue(findKey(cached(), path), value ? value : "");
}

}  // namespace

// ---- public functions ------------------------------------------------------

std::string winConfigHome() {
  const char* over = std::getenv("DROVAK_CONFIG_HOME");
  if (over && *over) return over;
  std::string folder = xdgFolder("XDG_CONFIG_HOME", "/.config");
  if (!folder.empty()) return folder;
  passwd pw;
  passwd* found = nullptr;
  char buf[4096];
  if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir && found->pw_dir[0] == '/')
    return std::string(found->pw_dir) + "/.config/drovak";
  return {};
}

std::string winStateHome() { return xdgFolder("XDG_STATE_HOME", "/.local/state"); }

std::string winRegFilePath() { return storeFile(); }

bool winRegGetText(const char* key, const char* value, std::string* out) {
  std::lock_guard<std::mutex> guard(g_mutex);
  const RegValue* v = lookup(key, value);
  if (!v || v->type != WIN_REG_TEXT) return false;
  if (out) *out = v->text;
  return true;
}

bool winRegGetDword(const char* key, const char* value, uint32_t* out) {
  std::lock_guard<std::mutex> guard(g_mutex);
  const RegValue* v = lookup(key, value);
  if (!v || v->type != WIN_REG_DWORD) return false;
  if (out) *out = v->number;
  return true;
}

int winRegValueType(const char* key, const char* value) {
  std::lock_guard<std::mutex> guard(g_mutex);
  const RegValue* v = lookup(key, value);
  return v ? v->type : WIN_REG_NONE;
}

bool winRegKeyExists(const char* key) {
  std::string path = normaliseKey(key);
  if (path.empty()) return false;
  std::lock_guard<std::mutex> guard(g_mutex);
  for (const RegKey& k : cached().keys)
    if (equalNoCase(k.path, path) || isBelow(k.path, path)) return true;
  return false;
}

bool winRegSetText(const char* key, const char* value, const char* text) {
  if (!text) return false;
  RegValue v;
  v.type = WIN_REG_TEXT;
  v.text = text;
  return setTyped(key, value, v);
}

bool winRegSetDword(const char* key, const char* value, uint32_t number) {
  RegValue v;
  v.type = WIN_REG_DWORD;
  v.number = number;
  return setTyped(key, value, v);
}

bool winRegCreateKey(const char* key) {
  std::string path = normaliseKey(key);
  if (path.empty()) return false;
  std::lock_guard<std::mutex> guard(g_mutex);
  if (findKey(cached(), path)) return true;
  bool existed = false;
  bool ok = modify([&](RegStore& s) {
    existed = findKey(s, path) != nullptr;
    if (!existed) keyFor(s, path);
    return !existed;
  });
  return ok || existed;
}

bool winRegDeleteValue(const char* key, const char* value) {
  std::string path = normaliseKey(key);
  if (path.empty()) return false;
  std::string name = value ? value : "";
  std::lock_guard<std::mutex> guard(g_mutex);
  return modify([&](RegStore& s) {
    RegKey* k = findKey(s, path);
    RegValue* v = findValue(k, name);
    if (!v) return false;
    k->values.erase(k->values.begin() + (v - k->values.data()));
    return true;
  });
}

bool winRegDeleteKey(const char* key) {
  std::string path = normaliseKey(key);
  if (path.empty()) return false;
  std::lock_guard<std::mutex> guard(g_mutex);
  return modify([&](RegStore& s) {
    size_t before = s.keys.size();
    std::erase_if(s.keys, [&](const RegKey& k) { return equalNoCase(k.path, path) || isBelow(k.path, path); });
    return s.keys.size() != before;
  });
}

int winRegDamagedLines() {
  std::lock_guard<std::mutex> guard(g_mutex);
  return cached().damaged;
}

winREGREPORTER winRegSetReporter(winREGREPORTER reporter) { return g_reporter.exchange(reporter); }

void winRegReload() {
  std::lock_guard<std::mutex> guard(g_mutex);
  g_store = RegStore{};
}
