// The data path table and the configuration script "config.gm" that fills it,
// opens the pack file, raises the debug level and sets values of store 0.
// Depends on the text reader of the data I/O library (HRC style), the pack
// files, the settings store and the platform path layer, which every folder
// and file name goes through.
#include "game/config/gm_config_local.h"

#include "core/dataio/files/tiofiles.h"
#include "core/dataio/text/tiotext.h"
#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "gamelib/vekgame.h"
#include "platform/win/winpath.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// ---- types -----------------------------------------------------------------

namespace {

// First words of config.gm. The tokenizer answers -1 for any other word, so
// every value here is 1 or more.
enum Keyword : int32_t {
  KW_PREFERENCES = 1,
  KW_DATABASE,
  KW_PACKFILE,
  KW_PACKPASSWORD,
  KW_TEXTUREPATH,
  KW_SOUNDPATH,
  KW_TRACKPATH,
  KW_SETTINGSPATH,
  KW_SCRIPTPATH,
  KW_SPLINEPATH,
  KW_DEBUGLEVEL,
  KW_SET,
};

struct KeywordRow {
  const char* word;
  Keyword keyword;
  const char* type;  // path type of a record keyword, else null
};

const KeywordRow kKeywords[] = {
    {"Preferences", KW_PREFERENCES, nullptr},
    {"Database", KW_DATABASE, GM_PATH_DB},
    {"PackFile", KW_PACKFILE, nullptr},
    {TIO_PACK_PASSWORD_KEY, KW_PACKPASSWORD, nullptr},
    {"Texturepath", KW_TEXTUREPATH, GM_PATH_TXM},
    {"Soundpath", KW_SOUNDPATH, GM_PATH_SOUND},
    {"TrackPath", KW_TRACKPATH, GM_PATH_TRACK},
    {"SettingsPath", KW_SETTINGSPATH, GM_PATH_SETTINGS},
    {"ScriptPath", KW_SCRIPTPATH, GM_PATH_SCRIPT},
    {"Splinepath", KW_SPLINEPATH, GM_PATH_SPLINE},
    {"Debuglevel", KW_DEBUGLEVEL, nullptr},
    {"Set", KW_SET, nullptr},
};

constexpr int kSetNameMax = 32;   // a key of store 0, with the zero
constexpr int kSetTextMax = 256;  // a text value, with the zero
constexpr int kPasswordMax = 32;  // what a pack keeps, with the zero

// ---- state -----------------------------------------------------------------

bool g_ready = false;
std::vector<gmPATH_REC> g_paths;
char g_pref[GM_PATH_NAME_MAX] = GM_PATH_KIND_ALL;
char g_found[GM_PATH_MAX];  // gmPathFindFile's answer
char g_password[kPasswordMax] = TIO_PACK_PASSWORD_DEFAULT;

// ---- internal functions ----------------------------------------------------

bool isDelim(char c) { return c == '/' || c == '\\'; }

std::string withSlashes(const char* text) {
  std::string s = text;
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

bool sameName(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// The folder after a leading "." and delimiter, joined to the configuration
// folder; false when the rest would leave it.
bool joinConfig(const char* rest, std::string* out) {
  while (isDelim(*rest)) ++rest;
  if (!*rest) {
    *out = gmcConfigFolder();
    return true;
  }
  return winJoinContained(gmcConfigFolder(), withSlashes(rest).c_str(), out);
}

void dropTrailingDelims(std::string* s) {
  while (s->size() > 1 && isDelim(s->back())) s->pop_back();
}

// The user's cache folder; empty without $XDG_CACHE_HOME (absolute) or $HOME.
std::string userCache() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && isDelim(xdg[0])) return withSlashes(xdg);
  const char* home = std::getenv("HOME");
  return home && home[0] ? withSlashes(home) + "/.cache" : std::string();
}

// Folder values of config.gm come from a file: a relative one lies below the
// data folder (or, after ".\", below the configuration folder) and may not
// leave it; only an absolute one names a folder elsewhere, and one that
// begins with GM_PATH_USER_CACHE one in the user's cache folder.
bool configValue(const char* value, std::string* out) {
  const size_t cache = std::strlen(GM_PATH_USER_CACHE);
  if (std::strncmp(value, GM_PATH_USER_CACHE, cache) == 0 && (!value[cache] || isDelim(value[cache]))) {
    const std::string root = userCache();
    if (root.empty()) {
      tioError("No cache folder for %s", value);
      return false;
    }
    const char* rest = value + cache;
    while (isDelim(*rest)) ++rest;
    if (!*rest) {
      *out = root;
      return true;
    }
    if (winJoinContained(root.c_str(), withSlashes(rest).c_str(), out)) return true;
    tioError("Folder %s leaves the cache folder", value);
    return false;
  }
  if (value[0] == '.' && isDelim(value[1])) {
    *out = value;
    return true;
  }
  if (isDelim(value[0])) {
    *out = withSlashes(value);
    return true;
  }
  if (value[0] != '.' && winJoinContained(gmcDataFolder(), withSlashes(value).c_str(), out)) return true;
  tioError("Folder %s leaves the data folder", value);
  return false;
}

// The records of a kind and type, in table order.
template <typename Fn>
bool forEachOf(const char* kind, const char* type, Fn fn) {
  for (const gmPATH_REC& r : g_paths)
    if (sameName(r.kind, kind) && sameName(r.type, type) && fn(r)) return true;
  return false;
}

bool fileIn(const gmPATH_REC& r, const char* fileName) {
  std::string full;
  if (!winJoinContained(r.path, withSlashes(fileName).c_str(), &full) || full.size() >= sizeof g_found)
    return false;
  // Packs first, as every open does.
  if (!tioPackFindFile(nullptr, full.c_str(), nullptr, nullptr, nullptr, nullptr) && !winExists(full.c_str()))
    return false;
  vekStrCopy(g_found, sizeof g_found, full.c_str());
  return true;
}

// ---- the configuration script ------------------------------------------------

// One line's reads; the first failure flags the script as bad.
struct Line {
  tioHANDLE* h;
  bool ok = true;

  bool fail() {
    ok = false;
    return false;
  }
  int peek() { return tiohReadChar(h, TIO_RC_PEEK | TIO_RC_THISLINE); }
  bool equals() { return tiohReadChar(h, '=' | TIO_RC_THISLINE) == '=' || fail(); }
  bool text(int max, std::string* out) {
    bool read = false;
    const char* s = tiohReadStrEx(h, max, nullptr, &read);
    if (!read) return fail();
    *out = s;
    return true;
  }
  bool integer(int32_t* out) {
    int c = peek();
    if (!(std::isdigit(c) || c == '-' || c == '+')) {
      tioError("Integer numeric expected");
      return fail();
    }
    *out = tiohReadInt(h);
    return true;
  }
};

void addRecord(Line& l, const char* kind, const char* type) {
  std::string value, folder;
  if (!l.equals() || !l.text(GM_PATH_MAX, &value)) return;
  int32_t key = 0;
  if (l.peek() == ',') {
    tiohReadChar(l.h, ',');
    if (!l.integer(&key)) return;
  }
  if (!configValue(value.c_str(), &folder)) return;
  gmPathAdd(kind, type, folder.c_str(), 1, key);  // a record that cannot be added is dropped
}

void openPack(Line& l) {
  std::string value, folder;
  char path[GM_PATH_MAX];
  if (!l.equals() || !l.text(GM_PATH_MAX, &value) || !configValue(value.c_str(), &folder)) return;
  if (!_gmcMakeConfigPath(folder.c_str(), path, sizeof path)) return;
  if (!tioPackLoadRoot(path, g_password)) {
    vekWarning("Unable to load pack file %s", path);
    return;
  }
  // The shared library keeps data I/O of its own, so it opens the pack too.
  if (gmLIBLOOKUP lookup = _gmLibraryLookup())
    if (auto f = reinterpret_cast<SETPACKFILE>(lookup(VEKG_SET_PACK_FILE.name, VEKG_SET_PACK_FILE.argumentBytes)))
      f(path, g_password);
}

void setPassword(const std::string& text) {
  if (text.empty() || text.size() >= sizeof g_password) {
    vekWarning("The pack password must have 1 to %d characters; the previous one stays", kPasswordMax - 1);
    return;
  }
  vekStrCopy(g_password, sizeof g_password, text.c_str());
}

void setValue(Line& l) {
  std::string name;
  if (!l.text(kSetNameMax, &name)) return;
  if (l.peek() == '"') {
    std::string text;
    if (!l.text(kSetTextMax, &text)) return;
    // The password never enters the settings store, which is dumped and saved.
    if (sameName(name.c_str(), TIO_PACK_PASSWORD_KEY)) setPassword(text);
    else vekCfgSetString(VEKCFG_APP, nullptr, name.c_str(), text.c_str());
    return;
  }
  int32_t value = 0;
  if (l.integer(&value)) vekCfgSetInt(VEKCFG_APP, nullptr, name.c_str(), value);
}

// One line of the script; false on a syntax error.
bool readConfigLine(tioHANDLE* h, std::string* kind) {
  Line l{h};
  const char* first = tiohReadWord(h, nullptr);
  if (!first[0]) return false;
  const std::string word = first;
  const int32_t kw = tiohCheckKeyword(h, word.c_str());
  if (kw < 1) {
    vekWarning("Undefined keyword %s", word.c_str());
    if (l.peek() == '=') addRecord(l, kind->c_str(), word.c_str());
    return l.ok;
  }
  std::string text;
  int32_t level = 0;
  switch (static_cast<Keyword>(kw)) {
    case KW_PREFERENCES:
      if (l.equals() && l.text(GM_PATH_NAME_MAX, &text)) *kind = text;
      break;
    case KW_PACKFILE: openPack(l); break;
    case KW_PACKPASSWORD:
      if (l.equals() && l.text(kSetTextMax, &text)) setPassword(text);
      break;
    case KW_DEBUGLEVEL:
      if (l.equals() && l.integer(&level)) _gmcSetDebugLevel(level);
      break;
    case KW_SET: setValue(l); break;
    default:
      for (const KeywordRow& row : kKeywords)
        if (row.keyword == kw && row.type) addRecord(l, kind->c_str(), row.type);
  }
  return l.ok;
}

int readConfigFile(const std::string& path) {
  tioHANDLE* previous = tioGetHandle();
  tioHANDLE* h = tioInitFile(path.c_str(), TIO_READ | TIO_DIAG_FILE | TIO_DIAG_LINE);
  if (!h) return 0;
  tioSetHandle(h);
  tiohSetHRCStyle(h);
  for (const KeywordRow& row : kKeywords) tiohAddKeyword(h, row.word, row.keyword);
  std::string kind = GM_PATH_KIND_ALL;
  bool ok = true;
  while (ok && tiohReadLine(h)) ok = readConfigLine(h, &kind);
  if (!ok) tiohSetErrorState(h, 1);
  tiohTermHandle(h);
  tioSetHandle(previous);
  return ok ? 1 : 0;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int gmPathInit() {
  g_paths.clear();
  g_paths.reserve(20);
  g_ready = true;
  return 1;
}

void gmPathTerm() {
  g_paths.clear();
  g_paths.shrink_to_fit();
  g_ready = false;
}

int gmPathSetPref(const char* kind) {
  vekStrCopy(g_pref, sizeof g_pref, kind ? kind : GM_PATH_KIND_ALL);
  return static_cast<int>(std::strlen(g_pref)) + 1;
}

const char* gmPathGetPref() { return g_pref; }

int gmPathAdd(const char* kind, const char* type, const char* path, int32_t resolve, int32_t key) {
  if (!g_ready || !kind || !type || !path) return 0;
  gmPATH_REC r{};
  vekStrCopy(r.kind, sizeof r.kind, kind);
  vekStrCopy(r.type, sizeof r.type, type);
  std::string folder = withSlashes(path);
  if (resolve && path[0] == '.' && isDelim(path[1]) && !joinConfig(path + 2, &folder)) return 0;
  dropTrailingDelims(&folder);
  if (folder.size() >= sizeof r.path) return 0;
  vekStrCopy(r.path, sizeof r.path, folder.c_str());
  r.key = key;
  g_paths.push_back(r);
  return 1;
}

const char* gmPathFindFile(const char* type, const char* fileName) {
  if (!type || !fileName || !winNameIsContained(fileName)) return nullptr;
  auto has = [fileName](const gmPATH_REC& r) { return fileIn(r, fileName); };
  if (forEachOf(g_pref, type, has)) return g_found;
  if (sameName(g_pref, GM_PATH_KIND_ALL)) return nullptr;
  return forEachOf(GM_PATH_KIND_ALL, type, has) ? g_found : nullptr;
}

const char* gmPathGet(const char* type, int32_t n, int32_t key) {
  if (!type || n < 0) return nullptr;
  const gmPATH_REC* hit = nullptr;
  auto count = [&](const gmPATH_REC& r, bool anyKey) {
    if ((!anyKey && r.key != key) || n-- > 0) return false;
    hit = &r;
    return true;
  };
  if (forEachOf(g_pref, type, [&](const gmPATH_REC& r) { return count(r, false); })) return hit->path;
  if (sameName(g_pref, GM_PATH_KIND_ALL)) return nullptr;
  return forEachOf(GM_PATH_KIND_ALL, type, [&](const gmPATH_REC& r) { return count(r, true); }) ? hit->path
                                                                                                : nullptr;
}

int32_t gmPathCount() { return static_cast<int32_t>(g_paths.size()); }

const gmPATH_REC* gmPathAt(int32_t index) {
  return index >= 0 && index < gmPathCount() ? &g_paths[static_cast<size_t>(index)] : nullptr;
}

const char* gmcPackPassword() { return g_password; }

void _gmcResetPackPassword() { vekStrCopy(g_password, sizeof g_password, TIO_PACK_PASSWORD_DEFAULT); }

bool _gmcIsPasswordLine(const char* line) {
  if (!line) return false;
  const char* p = line;
  while (*p == ' ' || *p == '\t') ++p;
  const size_t n = std::strlen(TIO_PACK_PASSWORD_KEY);
  // PackPassword = "...", or Set "PackPassword" "...".
  if (strncasecmp(p, TIO_PACK_PASSWORD_KEY, n) == 0) return true;
  if (strncasecmp(p, "Set", 3) != 0) return false;
  p += 3;
  while (*p == ' ' || *p == '\t') ++p;
  return *p == '"' && strncasecmp(p + 1, TIO_PACK_PASSWORD_KEY, n) == 0 && p[1 + n] == '"';
}

int _gmcMakeConfigPath(const char* value, char* target, size_t size) {
  if (!value || !target || size == 0) return 0;
  std::string folder;
  if (value[0] == '.') {
    if (!isDelim(value[1])) {
      tioError("'\\' expected");
      return 0;
    }
    if (!joinConfig(value + 2, &folder)) {
      tioError("Folder %s leaves the configuration folder", value);
      return 0;
    }
  } else {
    folder = withSlashes(value);
  }
  dropTrailingDelims(&folder);
  if (folder.empty() || folder.size() >= size) {
    tioError("Folder name %s is empty or too long", value);
    return 0;
  }
  vekStrCopy(target, size, folder.c_str());
  return 1;
}

const char* gmcConfigScriptPath() {
  static std::string found;
  found.clear();
  // The configuration folder's own script wins; the data folder's names the
  // demo data when the user has none.
  for (const char* folder : {gmcConfigFolder(), gmcDataFolder()}) {
    const std::string path = std::string(folder) + "/" GM_CONFIG_GM;
    if (!folder[0] || !winExists(path.c_str())) continue;
    found = path;
    break;
  }
  return found.c_str();
}

int _gmcReadConfigGM() {
  const std::string path = gmcConfigScriptPath();
  if (path.empty()) {
    vekLogPrintf(2, "No %s in %s or %s\n", GM_CONFIG_GM, gmcConfigFolder(), gmcDataFolder());
    return 0;
  }
  vekLogPrintf(3, "Reading %s\n", path.c_str());
  return readConfigFile(path);
}

int gmcReadConfigScript() { return _gmcReadConfigGM(); }
