// The one wildcard matcher of packs and disk search: whole-name, without
// case, '/' and '\' alike; wildcards stay inside one name component, as a
// disk search lists one folder. Iterative with a single backtrack point, so
// it never recurses on hostile masks.
#include "core/dataio/files/tiofiles.h"

// ---- Internal functions -----------------------------------------------------

static bool _isDelim(char c) { return c == '/' || c == '\\'; }

static unsigned char _foldChar(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (u == '/') return '\\';
  if (u >= 'a' && u <= 'z') return static_cast<unsigned char>(u - 'a' + 'A');
  return u;
}

// ---- Public functions -------------------------------------------------------

bool tioMatchMask(const char* name, const char* mask) {
  if (!name || !mask) return false;
  const char* starMask = nullptr;  // mask position after the last '*'
  const char* starName = nullptr;  // name position that '*' currently covers up to
  while (*name) {
    if (*mask == '*') {
      starMask = ++mask;
      starName = name;
    } else if (*mask && ((*mask == '?' && !_isDelim(*name)) || _foldChar(*mask) == _foldChar(*name))) {
      ++mask;
      ++name;
    } else if (starMask && !_isDelim(*starName)) {
      mask = starMask;
      name = ++starName;
    } else {
      return false;
    }
  }
  while (*mask == '*') ++mask;
  return *mask == 0;
}
