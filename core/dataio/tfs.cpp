// File-name functions over one shared result buffer. Inputs may be the result
// buffer itself, so each function builds its result apart and copies it in,
// cut to the buffer's size. Splitting treats '/', '\' and ':' as delimiters.
#include "core/dataio/tfs.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>

#include "core/framework/vek.h"

// ---- State ------------------------------------------------------------------------

namespace {

char s_result[TFS_BUFFER];
// The fallback of tfsDetectPathDelim, used when a text has no slash of its own to follow.
char s_delim = '\\';
std::string s_startPath;

// ---- Internal functions ---------------------------------------------------------

bool _isSplit(char c) { return c == '/' || c == '\\' || c == ':'; }
bool _isSlash(char c) { return c == '/' || c == '\\'; }

// Taking a std::string means that a char pointer into s_result is copied before the buffer is
// overwritten.
char* _out(const std::string& text) {
  vekStrCopy(s_result, sizeof(s_result), text.c_str());
  return s_result;
}

// Index of the last '/', '\' or ':', or npos.
size_t _lastSplit(const std::string& s) { return s.find_last_of("/\\:"); }

const char* _dropLead(const char* name) { return _isSplit(*name) ? name + 1 : name; }

// The text after the last '.' of the last part, or "".
std::string _ext(const std::string& n) {
  size_t split = _lastSplit(n);
  size_t dot = n.find_last_of('.');
  // A dot before the last delimiter belongs to a directory: "lib.v2/readme" has no extension.
  if (dot == std::string::npos || (split != std::string::npos && dot < split)) return {};
  return n.substr(dot + 1);
}

// A trailing delimiter is dropped without going up a level: "a/b/" and "a/b/c" both give "a/b". A
// bare name gives an empty path.
std::string _path(const std::string& p) {
  if (p.empty()) return {};
  if (_isSplit(p.back())) return p.substr(0, p.size() - 1);
  size_t cut = _lastSplit(p);
  return cut == std::string::npos ? std::string() : p.substr(0, cut);
}

}  // namespace

// ---- Public functions: set-up -------------------------------------------------------

int tfsInit(const char* path) {
  s_delim = '\\';
  // The last part is cut off, so "c:\app\run.exe" leaves "c:\app". tfsAddSysDir relies on the
  // missing end delimiter and adds one itself.
  s_startPath = path ? _path(path) : std::string();
  s_result[0] = 0;
  return 1;
}

void tfsTerm() {
  s_startPath.clear();
  s_startPath.shrink_to_fit();
  s_result[0] = 0;
}

void tfsSetPathDelim(char delim) { s_delim = delim; }
char tfsGetPathDelim() { return s_delim; }

// Returns the first slash found, so built names keep the style of their input. A ':' does not
// count here.
char tfsDetectPathDelim(const char* text) {
  if (text)
    for (const char* p = text; *p; ++p)
      if (_isSlash(*p)) return *p;
  return s_delim;
}

// ---- Public functions: building -------------------------------------------------------

char* tfsAddSysDir(const char* name) {
  if (!name) return _out("");
  return _out(s_startPath + tfsDetectPathDelim(name) + _dropLead(name));
}

char* tfsAddPath(const char* directory, const char* name) {
  if (!directory || !name) return _out("");
  std::string dir = directory;
  if (dir.empty()) return _out(name);
  std::string result = dir;
  // A directory ending in ':' still gets a delimiter, so "c:" and "x" give "c:\x" while s_delim is
  // '\'. One leading delimiter of the name is dropped, so "a/b" and "/c" give "a/b/c".
  if (!_isSlash(dir.back())) result += tfsDetectPathDelim(directory);
  return _out(result + _dropLead(name));
}

char* tfsAddExt(const char* name, const char* extension) {
  if (!name) return _out("");
  std::string n = name;
  size_t split = _lastSplit(n);
  size_t dot = n.find_last_of('.');
  // Cuts the old extension only if its dot lies in the last part, so "lib.v2/readme" keeps its
  // directory whole. A null extension therefore just strips: "a.txt" becomes "a".
  if (dot != std::string::npos && (split == std::string::npos || dot > split)) n.erase(dot);
  if (extension) {
    if (*extension == '.') ++extension;
    n += '.';
    n += extension;
  }
  return _out(n);
}

char* tfsMakeFullName(const char* directory, const char* name, const char* extension) {
  if (!directory) return tfsAddExt(name, extension);
  // The join passes through the shared buffer, so an overlong path is already cut before the
  // extension is added.
  std::string joined = tfsAddPath(directory, name);
  return tfsAddExt(joined.c_str(), extension);
}

// ---- Public functions: splitting ------------------------------------------------------

char* tfsGetPath(const char* path) { return _out(path ? _path(path) : std::string()); }

char* tfsGetName(const char* path) {
  if (!path) return _out("");
  std::string p = path;
  size_t cut = _lastSplit(p);
  return _out(cut == std::string::npos ? p : p.substr(cut + 1));
}

char* tfsGetExt(const char* name) { return _out(name ? _ext(name) : std::string()); }

bool tfsHasExt(const char* name, const char* extension) {
  if (extension && *extension == '.') ++extension;
  // The temporary string from _ext lives until the comparison ends, so its c_str() stays valid
  // here.
  return strcasecmp(name ? _ext(name).c_str() : "", extension ? extension : "") == 0;
}

char* tfsGetDrive(const char* path) {
  if (!path) return _out("");
  std::string p = path;
  size_t colon = p.find(':');
  // The slash after the colon follows the path's own style: "c:/dir/x" gives "c:/".
  if (colon != std::string::npos) return _out(p.substr(0, colon + 1) + tfsDetectPathDelim(path));
  if (p.size() >= 2 && _isSlash(p[0]) && _isSlash(p[1])) {
    // \\server\share\ : up to and including the delimiter after the share.
    size_t server = p.find_first_of("/\\", 2);
    size_t share = server == std::string::npos ? server : p.find_first_of("/\\", server + 1);
    // "\\srv\pub\dir" gives "\\srv\pub\". Without a delimiter after the share, the whole text is
    // returned.
    return _out(share == std::string::npos ? p : p.substr(0, share + 1));
  }
  return _out("");
}

// ---- Public functions: other -----------------------------------------------------------

char* tfsReplaceDelim(const char* path, char delim) {
  if (!path) return _out("");
  std::string p = path;
  for (char& c : p) {
    // A delim other than the two slashes changes nothing, and ':' is never touched.
    if (delim == '\\' && c == '/') c = '\\';
    else if (delim == '/' && c == '\\') c = '/';
  }
  return _out(p);
}

const char* tfsRemoveQuote(const char* text) {
  if (!text) return _out("");
  char quote = text[0];
  if (quote != '"' && quote != '\'') return text;
  std::string t = text + 1;
  // Blanks after the closing quote are skipped and removed along with it. If there is no closing
  // quote of the same kind, only the opening one goes.
  size_t last = t.find_last_not_of(' ');
  if (last != std::string::npos && t[last] == quote) t.erase(last);
  return _out(t);
}

int tfsReplace(char* text, size_t capacity, const char* find, const char* replacement) {
  if (!text || !find || !*find || capacity == 0) return -1;
  if (!replacement) replacement = "";
  std::string t = text;
  size_t findLen = std::strlen(find);
  size_t replLen = std::strlen(replacement);
  int count = 0;
  // The search resumes after the inserted text, so replacing "a" with "aa" ends instead of
  // matching its own output.
  for (size_t at = t.find(find); at != std::string::npos; at = t.find(find, at + replLen)) {
    t.replace(at, findLen, replacement);
    ++count;
  }
  // The terminator counts towards capacity. All work is done on a copy, so text is still unchanged
  // when this fails.
  if (t.size() + 1 > capacity) return -1;
  std::memcpy(text, t.c_str(), t.size() + 1);
  return count;
}

int tfsGetNChars(const char* text, char c) {
  int n = 0;
  if (text)
    for (const char* p = text; *p; ++p)
      if (*p == c) ++n;
  return n;
}

char* tfsGetDstName(const char* source, const char* pattern) {
  if (!source) source = "";
  if (!pattern || !*pattern) return _out(source);
  std::string out;
  const char* s = source;
  for (const char* p = pattern; *p; ++p) {
    switch (*p) {
      case '*':
        // Copies up to the source dot that the rest of the pattern's dots stand for.
        while (*s) {
          if (*s == '.' && tfsGetNChars(p + 1, '.') >= tfsGetNChars(s, '.') - 1) break;
          out += *s++;
        }
        break;
      case '.':
        // The pattern's dot stands for the source's next dot, which is passed.
        out += '.';
        while (*s && *s != '.') ++s;
        if (*s == '.') ++s;
        break;
      case '?':
        // At a dot or at the end of the source, '?' adds nothing, so a short name is not padded.
        if (*s && *s != '.') out += *s++;
        break;
      default:
        out += *p;
        // A literal uses up one source character but never passes a dot, which keeps later parts
        // aligned.
        if (*s && *s != '.') ++s;
        break;
    }
  }
  return _out(out);
}

char* tfsGetNextFile(const char* list, const char** cursor) {
  if (!list || !cursor || !*cursor) return nullptr;
  const char* first = list + std::strlen(list) + 1;
  if (*cursor == list) {
    // No name after the first string means a single selection: that string is returned alone, and
    // the cursor turns null to end the walk.
    if (!*first) {
      *cursor = nullptr;
      return _out(list);
    }
    *cursor = first;
  }
  const char* name = *cursor;
  // The list must end with an empty string, since a look past each name decides whether another
  // one follows.
  const char* next = name + std::strlen(name) + 1;
  *cursor = *next ? next : nullptr;
  return _out(std::string(list) + "\\" + name);
}

// Matches greedily and returns only to the latest '*'. For "abcbd" and "*bd", the 'b' at index 1
// fails on 'c', the star takes more, and the 'b' at index 3 completes the match.
int tfsCompareMask(const char* name, const char* mask) {
  if (!name || !mask) return 0;
  auto same = [](char a, char b) {
    if (_isSlash(a) && _isSlash(b)) return true;
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
  };
  const char* n = name;
  const char* m = mask;
  const char* starMask = nullptr;
  const char* starName = nullptr;
  int best = 0;
  while (*n) {
    if (*m == '*') {
      starMask = ++m;
      starName = n;
    } else if (*m && (*m == '?' || same(*m, *n))) {
      ++m;
      ++n;
      // Keeps the furthest point reached by a matching character, even after stepping back.
      // "readme.txt" against "readme.doc" returns 7.
      if (n - name > best) best = static_cast<int>(n - name);
    } else if (starMask) {
      // Let the last '*' take one more character and try again.
      m = starMask;
      n = ++starName;
    } else {
      return best;
    }
  }
  while (*m == '*') ++m;
  // The name is used up here; mask characters other than '*' still waiting make it a partial
  // match, so "ab" against "abc" returns 2.
  return *m ? best : -1;
}
