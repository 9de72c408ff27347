// The text reader: tokenizer styles and character classes, the line reader
// that skips blank and comment lines and hands directive lines to the
// preprocessor, and the token reads (characters, words, strings, integers,
// floats, byte lists). Numbers are parsed without the C locale.
#include <strings.h>
#include <cctype>
#include <charconv>
#include <cstdarg>
#include <cstring>

#include "core/dataio/text/tiotext_local.h"

// ---- Internal functions -----------------------------------------------------

static char* _empty(tioHANDLE* h) {
  // Gives callers a writable empty string in place of null. With a scratch buffer this also wipes
  // the previous word or string, so text returned earlier must be copied before the next read.
  if (h->scratch) {
    h->scratch[0] = 0;
    return h->scratch;
  }
  static char none[1];
  none[0] = 0;
  return none;
}

static bool _errorState(const tioHANDLE* h) { return (h->flags & TIO_ERROR) != 0; }

static void _setClasses(tioHANDLE* h, int first, int last, unsigned char cls) {
  int16_t f = static_cast<int16_t>(first), l = static_cast<int16_t>(last);
  // Both ends are included and the range is cut to the table: -5 to 300 sets entries 0 to 255.
  for (int c = f < 0 ? 0 : f; c <= l && c <= 255; ++c) h->classes[c] = cls;
}

// Ordinary printable characters, then the word characters common to C and Basic.
static void _baseClasses(tioHANDLE* h) {
  // Codes below 32 and above 126 are not touched, so classes declared for them outlast a change of
  // style.
  _setClasses(h, 32, 126, TIO_CHAR_ORDINARY);
  _setClasses(h, '0', '9', TIO_CHAR_WORD);
  _setClasses(h, 'a', 'z', TIO_CHAR_WORD);
  _setClasses(h, 'A', 'Z', TIO_CHAR_WORD);
  h->classes[static_cast<unsigned char>('_')] = TIO_CHAR_WORD;
}

// The case rule is kept in the mode bit as well, so it survives the handle
// being made current again; the process-wide comparison follows at once.
static void _setCase(tioHANDLE* h, bool sensitive) {
  if (sensitive) {
    h->style |= TIO_STYLE_CASE;
    h->flags |= TIO_CASE;
  } else {
    h->style &= ~TIO_STYLE_CASE;
    h->flags &= ~TIO_CASE;
  }
  if (_tioH(nullptr) == h) tioSetHandle(h);
}

// char may be signed; without the cast a byte above 127 would index before the table.
static unsigned char _class(const tioHANDLE* h, char c) { return h->classes[static_cast<unsigned char>(c)]; }

static int _hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Lower-case digits are refused here, so tiohReadPack accepts "FF" and reports "ff".
  return -1;
}

// Reads a word on the current line only (never continues onto the next line).
static char* _readWord(tioHANDLE* h, const char* expected, bool thisLine) {
  char* out = _empty(h);
  if (_errorState(h) || !h->readPointer || !h->scratch) return out;
  // A word may be looked for on later lines unless the caller or TIO_ONELINE forbids it; if no
  // line follows, the result is the empty word with no report from here.
  while (tiohSkipSpaces(h)) {
    if (thisLine || (h->flags & TIO_ONELINE) || !tiohReadLine(h)) return out;
  }
  char* p = h->readPointer;
  if (_class(h, *p) != TIO_CHAR_WORD) {
    // The read pointer stays on the offending character, so another kind of read can still take
    // it.
    tioError("Unexpected character '%c' (0x%02X)", *p, static_cast<unsigned char>(*p));
    return out;
  }
  int n = 0;
  while (_class(h, *p) == TIO_CHAR_WORD) {
    // A word of exactly 64 characters passes. At the 65th the remainder is skipped as well, so
    // that the tail is not read later as a word of its own.
    if (n == TIO_WORD_MAX) {
      while (_class(h, *p) == TIO_CHAR_WORD) ++p;
      h->readPointer = p;
      out[0] = 0;
      tioError("Identifier is too long");
      return out;
    }
    out[n++] = *p++;
  }
  out[n] = 0;
  h->readPointer = p;
  // Compared under the case rule in force. The word has been consumed even when it does not match,
  // and the emptied result is how callers such as tiohReadPack see the failure.
  if (expected && _tioNameCompare(out, expected) != 0) {
    tioError("Undefined word %s ('%s' keyword expected)", out, expected);
    out[0] = 0;
  }
  return out;
}

// A line the reader cannot hold stops it, named by file and line whatever
// the handle's report prefixes.
static void _refuseLine(tioHANDLE* h, int32_t why) {
  const char* name = tiohFileName(h);
  if (!*name) name = "(text)";
  if (why == TIO_WHOLE_TOO_LONG)
    tioError("%s, line %i: longer than %i characters", name, static_cast<int>(h->line),
             static_cast<int>(TIO_LINE_MAX));
  else tioError("%s, line %i: not enough memory for the line", name, static_cast<int>(h->line));
  h->lineBuffer[0] = 0;
  // With the error bit set on this handle, the loop in tiohReadLine and the token reads stop.
  h->flags |= TIO_ERROR;
}

// ---- Public functions: configuration ------------------------------------------

bool _tioTextReading(const tioHANDLE* h) {
  // Writers, binary handles and handles without a line buffer fail this test, so tiohReadLine can
  // use the buffer without checking it again.
  return h && h->kind != TIO_KIND_NONE && (h->flags & TIO_READ) && !(h->flags & (TIO_BINARY | TIO_NEWRW)) &&
         h->lineBuffer;
}

bool _tioIsComment(const tioHANDLE* h, const char* p) {
  // The first style bit found decides, and a handle with none of the three has no comments.
  if (h->style & TIO_STYLE_C) return p[0] == '/' && p[1] == '/';
  // In this style a line starting with '#' counts as a comment, so tiohReadLine drops it before
  // looking for directives.
  if (h->style & TIO_STYLE_HRC) return p[0] == '#';
  if (h->style & TIO_STYLE_BASIC) return p[0] == '\'';
  return false;
}

void tiohSetCStyle(tioHANDLE* h) {
  h = _tioH(h);
  _baseClasses(h);
  // The assignment drops the other comment styles and keeps only the Unix bit. The line terminator
  // is left as it was, unlike in the HRC and Basic styles.
  h->style = (h->style & TIO_STYLE_UNIX) | TIO_STYLE_C;
  _setCase(h, true);
}

void tiohSetHRCStyle(tioHANDLE* h) {
  h = _tioH(h);
  _baseClasses(h);
  // Adds '@' to the word characters; the letters up to 'Z' already are. A later change to another
  // style undoes this through _baseClasses.
  _setClasses(h, '@', 'Z', TIO_CHAR_WORD);
  h->classes[static_cast<unsigned char>('$')] = TIO_CHAR_WORD;
  h->classes[static_cast<unsigned char>('%')] = TIO_CHAR_WORD;
  h->style = (h->style & TIO_STYLE_UNIX) | TIO_STYLE_HRC;
  h->terminator = 10;
  _setCase(h, false);
}

void tiohSetBasicStyle(tioHANDLE* h) {
  h = _tioH(h);
  _baseClasses(h);
  h->style = (h->style & TIO_STYLE_UNIX) | TIO_STYLE_BASIC;
  h->terminator = 10;
  _setCase(h, true);
}

void tiohSetUnixStyle(tioHANDLE* h) {
  h = _tioH(h);
  // Adds to the current style instead of replacing it: comment form and character classes stay,
  // while the terminator and the case rule change.
  h->style |= TIO_STYLE_UNIX;
  h->terminator = 13;
  _setCase(h, false);
}

void tiohSetAsciiTerm(tioHANDLE* h, char terminator) { _tioH(h)->terminator = terminator; }

void tiohSetCaseSensitive(tioHANDLE* h, int flag) { _setCase(_tioH(h), flag != 0); }

void tiohDeclareChar(tioHANDLE* h, int first, int last) { _setClasses(_tioH(h), first, last, TIO_CHAR_ORDINARY); }
void tiohDeclareWords(tioHANDLE* h, int first, int last) { _setClasses(_tioH(h), first, last, TIO_CHAR_WORD); }
void tiohDeclareWrong(tioHANDLE* h, int first, int last) { _setClasses(_tioH(h), first, last, TIO_CHAR_WRONG); }
void _tiohDeclareChar(tioHANDLE* h, int c) {
  if (c >= 0 && c <= 255) _tioH(h)->classes[c] = TIO_CHAR_ORDINARY;
}
void _tiohDeclareWords(tioHANDLE* h, int c) {
  if (c >= 0 && c <= 255) _tioH(h)->classes[c] = TIO_CHAR_WORD;
}
void _tiohDeclareWrong(tioHANDLE* h, int c) {
  if (c >= 0 && c <= 255) _tioH(h)->classes[c] = TIO_CHAR_WRONG;
}

void tiohSetLineCB(tioHANDLE* h, tioLINECB cb) { tiohSetLineCBEx(h, cb, 0); }

void tiohSetLineCBEx(tioHANDLE* h, tioLINECB cb, vekPtrInt user) {
  h = _tioH(h);
  // On a handle that does not read text the call is ignored, and no callback is stored.
  if (!_tioTextReading(h)) return;
  h->lineCallback = cb;
  h->lineUser = user;
}

int tiohAddIncludeDir(tioHANDLE* h, const char* dir) {
  h = _tioH(h);
  if (!dir) return 0;
  for (char*& slot : h->includeDirs)
    if (!slot) {
      // The handle keeps its own copy, which tiohDelIncludeDir frees. The first free slot is used
      // and duplicates are not looked for; 0 means a null folder, a full list or no memory.
      slot = vekStrDup(dir);
      return slot ? 1 : 0;
    }
  return 0;
}

void tiohDelIncludeDir(tioHANDLE* h, const char* dir) {
  h = _tioH(h);
  if (!dir) return;
  for (char*& slot : h->includeDirs)
    if (slot && strcasecmp(slot, dir) == 0) {
      // Names are matched without regard to case whatever the handle's style. One slot is emptied
      // per call, so a folder added twice needs two calls.
      vekFree(slot);
      slot = nullptr;
      return;
    }
}

int tiohAddKeyword(tioHANDLE* h, const char* word, int32_t value) {
  h = _tioH(h);
  if (!h->keywords || !word) return 0;
  return _tioVListAddVar(h->keywords, word, TIO_T_INT, 0, value) == 1 ? 1 : 0;
}

int32_t tiohCheckKeyword(tioHANDLE* h, const char* word) {
  h = _tioH(h);
  if (!h->keywords || !word) return -1;
  tioVAR* v = tioVListFindVar(h->keywords, word, TIO_T_INT);
  // -1 stands for "not a keyword", so a keyword registered with the value -1 cannot be told from
  // an unknown word.
  return v ? v->value.i : -1;
}

unsigned char tiohCharClass(tioHANDLE* h, int c) {
  // Codes outside the table, such as an end-of-file -1, are reported as wrong characters.
  return c >= 0 && c <= 255 ? _tioH(h)->classes[c] : TIO_CHAR_WRONG;
}

int tioNameCompare(const char* a, const char* b) { return _tioNameCompare(a ? a : "", b ? b : ""); }

tioHANDLE* tioCurrentHandle() { return _tioH(nullptr); }

// ---- Public functions: variables of the current handle -------------------------

int tioAddVar(tioVAR* var) {
  tioHANDLE* h = _tioH(nullptr);
  if (!h->variables || !var) return 0;
  return tioVListAddVarNmb(h->variables, var, nullptr) == 1 ? 1 : 0;
}

int tioAddVar_AUTO(const char* name, uint32_t type, uint32_t flags, ...) {
  tioHANDLE* h = _tioH(nullptr);
  if (!h->variables || !name) return 0;
  tioVAR* v = tioCreateVar(type);
  if (!v) return 0;
  vekStrCopy(v->name, sizeof v->name, name);
  v->flags = flags;
  va_list args;
  va_start(args, flags);
  // The value is taken from the variable arguments according to the type, so the caller must pass
  // an argument that fits it.
  _tioFillVar(v, &args);
  va_end(args);
  int ok = tioVListAddVarNmb(h->variables, v, nullptr) == 1 ? 1 : 0;
  // This function keeps ownership of v and destroys it whether or not the list took the variable.
  tioDestroyVar(v);
  return ok;
}

tioVAR* tioFindVar(const char* name, uint32_t type) {
  tioHANDLE* h = _tioH(nullptr);
  if (!h->variables || !name) return nullptr;
  return tioVListFindVar(h->variables, name, type);
}

tioVAR* tioGetVar(int32_t index) {
  tioHANDLE* h = _tioH(nullptr);
  if (!h->variables || index < 0 || index >= h->variables->count) return nullptr;
  return h->variables->slots[index];
}

// ---- Public functions: reading ---------------------------------------------------

int tiohReadLine(tioHANDLE* h) {
  h = _tioH(h);
  if (!_tioTextReading(h)) return 0;
  while (!_errorState(h)) {
    // Asked again on each pass, since a directive handled in the last pass may have opened an
    // include.
    tioHANDLE* src = _tioTextSource(h);
    src->terminator = h->terminator;  // an included stream reads as the handle does
    // The buffer keeps each line's end, so it is empty only before the first
    // line: the count names the line in the buffer (an include starts at 0).
    if (h->lineBuffer[0]) ++h->line;
    h->lineBuffer[0] = 0;
    const int32_t n = _tioReadWhole(src, &h->lineBuffer, &h->lineCapacity);
    h->readPointer = h->lineBuffer;  // the buffer may have moved
    // Three outcomes: negative means the line could not be held, 0 the end of this file, positive
    // a line.
    if (n < 0) {
      _refuseLine(h, n);
      return 0;
    }
    if (n > 0) {
      // The skip leaves the read pointer on the first character that counts, which the directive
      // test below relies on.
      if (tiohSkipSpaces(h)) continue;
      // The callback sees directive lines and lines in skipped parts too, as it runs before the
      // preprocessor. If it drops an #endif, the conditional stays open.
      if (h->lineCallback && h->lineCallback(h->lineBuffer, h->lineUser)) continue;
      if ((h->flags & TIO_PREPROCESS) && h->ifStack && h->includeStack) {
        bool directive = *h->readPointer == '#';
        if (_tioSkipping(h)) {
          // Directives in a skipped part still have to be passed on, or the #else or #endif that
          // ends it would never be noticed.
          if (directive) tiohHandlePreproc(h, 1);
          continue;
        }
        if (directive) {
          tiohHandlePreproc(h, 0);
          continue;
        }
      }
      return 1;
    }
    // End of this file: conditionals it left open, then back to the including file.
    if (src != h) tiohSetErrorState(src, 0);
    // Goes before the pop, because it picks the entries by the current include depth.
    if (h->ifStack) _tioCloseConditionals(h);
    if (!_tioPopInclude(h)) {
      // At the end of the outermost file the pointer is left on an empty string, so later token
      // reads find an end of line rather than old text.
      h->lineBuffer[0] = 0;
      h->readPointer = h->lineBuffer;
      return 0;
    }
    // The buffer is empty now, so count the includer on from its #include line here.
    ++h->line;
  }
  return 0;
}

int tiohSkipSpaces(tioHANDLE* h) {
  h = _tioH(h);
  char* p = h->readPointer;
  // Returns 1 when nothing is left to read: no line yet, the end of the line, or a comment. It
  // never loads another line; for "  // x" in C style it stops at the slashes and returns 1.
  if (!p) return 1;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
  h->readPointer = p;
  return *p == 0 || _tioIsComment(h, p) ? 1 : 0;
}

int tiohReadChar(tioHANDLE* h, int spec) {
  h = _tioH(h);
  if (_errorState(h) || !h->readPointer) return 0;
  for (;;) {
    int atEnd = tiohSkipSpaces(h);
    // The end test answers for the current line and reads no further one, even when the rest is
    // blank.
    if (spec & TIO_RC_TESTEND) return atEnd;
    if (!atEnd) break;
    if ((spec & TIO_RC_THISLINE) || (h->flags & TIO_ONELINE) || !tiohReadLine(h)) return 0;
  }
  char c = *h->readPointer;
  char expected = static_cast<char>(spec & 0xFF);
  if (expected && c != expected) {
    tioError("Unexpected char '%c': '%c' expected", c, expected);
    // The unexpected character is not consumed.
    return 0;
  }
  if (!(spec & TIO_RC_PEEK)) ++h->readPointer;
  // Made unsigned so that bytes above 127 come back positive; 0 is left to mean failure.
  return static_cast<unsigned char>(c);
}

char* tiohReadWord(tioHANDLE* h, const char* expected) { return _readWord(_tioH(h), expected, false); }

// Reads a word on the current line only; the preprocessor's form.
char* _tiohReadWordInLine(tioHANDLE* h, const char* expected) { return _readWord(_tioH(h), expected, true); }

char* tiohReadStrEx(tioHANDLE* h, int max, const char* quotes, bool* ok) {
  h = _tioH(h);
  char* out = _empty(h);
  *ok = false;
  if (_errorState(h) || !h->readPointer || !h->scratch) return out;
  tiohSkipSpaces(h);
  // The quotes come as pairs of opening and closing characters, "<>" for example; the handle's own
  // set or plain double quotes stand in for null. A leading backslash is no quote but turns
  // escapes on.
  const char* q = quotes ? quotes : (h->quotes ? h->quotes : "\"\"");
  bool escapes = *q == '\\';
  if (escapes) ++q;
  char* p = h->readPointer;
  char close = 0;
  for (size_t i = 0; q[i] && q[i + 1]; i += 2)
    if (*p && q[i] == *p) {
      close = q[i + 1];
      break;
    }
  if (!close) {
    tioError("String expected");
    return out;
  }
  ++p;
  // max counts the terminating zero: 80 allows 79 characters. The scratch size caps it, and a max
  // of 0 or less leaves room for the empty string alone.
  int limit = (max < TIO_SCRATCH ? max : TIO_SCRATCH) - 1;
  if (limit < 0) limit = 0;
  int n = 0;
  for (;;) {
    char c = *p;
    // The buffer holds one line, so a string has to close on the line it starts on.
    if (c == 0) {
      h->readPointer = p;
      out[0] = 0;
      tioError("Unterminated string");
      return out;
    }
    if (c == close) {
      ++p;
      break;
    }
    // Tested after the closing quote, so a string of exactly limit characters is accepted. A
    // longer one is reported, yet its shortened text is returned and reading goes on behind the
    // closing quote.
    if (n == limit) {
      out[n] = 0;
      tioError("String too long: \"%s...\"", out);
      char* end = std::strchr(p, close);
      h->readPointer = end ? end + 1 : p + std::strlen(p);
      *ok = true;
      return out;
    }
    if (escapes && c == '\\') {
      // Stepping onto the escaped character here keeps it from the closing-quote test: with
      // escapes on, a\"b yields a"b.
      char e = *++p;
      switch (e) {
        case '"':
        case '\'':
        case '?':
        case '\\': c = e; break;
        case 'a': c = 7; break;
        case 'b': c = 8; break;
        case 'f': c = 12; break;
        case 'n': c = 10; break;
        case 'r': c = 13; break;
        case 't': c = 9; break;
        case 'v': c = 11; break;
        case 0: continue;  // reported as unterminated above
        default: tioWarning("Undefined backslash sequence"); c = e;
      }
    }
    out[n++] = c;
    ++p;
  }
  out[n] = 0;
  h->readPointer = p;
  *ok = true;
  return out;
}

char* tiohReadStr(tioHANDLE* h, int max, const char* quotes) {
  bool ok;
  return tiohReadStrEx(h, max, quotes, &ok);
}

int32_t tiohReadInt(tioHANDLE* h) {
  h = _tioH(h);
  if (_errorState(h) || !h->readPointer) return 0;
  // Looks at the current line only; unlike the word and character reads, it does not go on to the
  // next one.
  tiohSkipSpaces(h);
  char* p = h->readPointer;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
    while (*p == ' ' || *p == '\t') ++p;
  }
  h->readPointer = p;
  uint32_t value = 0;
  if (*p < '0' || *p > '9') {
    if (!(h->flags & TIO_EXPRESSIONS)) {
      tioError("Integer numeric expected");
      return 0;
    }
    // With TIO_EXPRESSIONS set, anything that does not start with a digit goes to the expression
    // evaluator.
    value = static_cast<uint32_t>(tiohReadExp_I(h));
  } else {
    uint32_t base = 10;
    // The prefix picks the base as in C: "0x1F" is 31, "017" is 15 and "17" is 17.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
      base = 16;
      p += 2;
    } else if (p[0] == '0') {
      base = 8;
      ++p;
    }
    for (;; ++p) {
      int d;
      if (*p >= '0' && *p <= '9') d = *p - '0';
      else if (base == 16 && std::isxdigit(static_cast<unsigned char>(*p))) d = std::toupper(*p) - 'A' + 10;
      else break;
      // A digit too large for the base ends the number and stays unread: "128" is 128, but "0128"
      // is octal 12, that is 10, with the 8 left over.
      if (static_cast<uint32_t>(d) >= base) break;
      value = value * base + static_cast<uint32_t>(d);
    }
    // The C suffixes are skipped in either order, "10UL" or "10LU", and do not affect the value.
    if (*p == 'l' || *p == 'L') {
      ++p;
      if (*p == 'u' || *p == 'U') ++p;
    } else if (*p == 'u' || *p == 'U') {
      ++p;
      if (*p == 'l' || *p == 'L') ++p;
    }
    h->readPointer = p;
  }
  // Negated as unsigned, so that -2147483648 works: 2147483648 does not fit an int32_t before the
  // sign is applied. Larger numbers wrap at 32 bits.
  return static_cast<int32_t>(negative ? 0u - value : value);
}

float tiohReadFloat(tioHANDLE* h) {
  h = _tioH(h);
  if (_errorState(h) || !h->readPointer) return 0.0f;
  tiohSkipSpaces(h);
  char* p = h->readPointer;
  if ((*p >= '0' && *p <= '9') || *p == '+' || *p == '-' || *p == '.') {
    // The standard conversion's forms without its locale: one sign, decimal
    // or "0x" hexadecimal.
    const char* s = p;
    bool negative = *s == '-';
    // The sign is taken off by hand because std::from_chars does not accept a leading plus.
    if (*s == '+' || *s == '-') ++s;
    if (*s == '+' || *s == '-') return 0.0f;
    const char* end = s + std::strlen(s);
    double value = 0;
    std::from_chars_result res{};
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
      // std::from_chars wants hexadecimal digits without their "0x" but would take a minus itself,
      // so "0x-1" is kept away from it.
      if (s[2] != '-') res = std::from_chars(s + 2, end, value, std::chars_format::hex);
      // With no digits after the "0x" the value is 0 and the read pointer stops at the "x".
      if (s[2] == '-' || res.ec == std::errc::invalid_argument) res = {s + 1, std::errc()};  // just the "0"
    } else {
      res = std::from_chars(s, end, value);
    }
    if (res.ec == std::errc() || res.ec == std::errc::result_out_of_range) {
      // Reading goes on at the first character that is not part of the number.
      h->readPointer = const_cast<char*>(res.ptr);
      return static_cast<float>(negative ? -value : value);
    }
    // Text such as "." holds no number; the read pointer is not moved past it.
    return 0.0f;
  }
  if (!(h->flags & TIO_EXPRESSIONS)) return 0.0f;
  tioVAR* v = tiohTranslate(h, 0, nullptr);
  if (!v) return 0.0f;
  float result = 0.0f;
  if (v->type == TIO_T_INT) result = static_cast<float>(v->value.i);
  else if (v->type == TIO_T_FLOAT) result = v->value.f;
  else tioError("Wrong type: floating point expression expected");
  // The translated value belongs to this function, so it is destroyed whatever its type was.
  tioDestroyVar(v);
  return result;
}

int tiohReadPack(tioHANDLE* h, void* buffer, int max) {
  h = _tioH(h);
  if (_errorState(h)) return 0;
  // The list starts with the words Pack and BYTE and a count. A wrong word comes back empty and
  // has already been reported by the word read.
  if (!*tiohReadWord(h, "Pack") || !*tiohReadWord(h, "BYTE")) return 0;
  int32_t count = tiohReadInt(h);
  if (count < 0) count = 0;
  unsigned char* out = static_cast<unsigned char*>(buffer);
  for (int32_t i = 0; i < count; ++i) {
    // Each line holds 40 bytes and the data starts on the line after the count: 100 bytes take
    // lines of 40, 40 and 20. If the lines run out, the bytes read so far are the result.
    if (i % 40 == 0 && !tiohReadLine(h)) return i;
    tiohSkipSpaces(h);
    int hi = _hexDigit(h->readPointer[0]);
    // The second digit is looked at only after a good first one, so a line that ends early is not
    // read past its zero.
    int lo = hi < 0 ? -1 : _hexDigit(h->readPointer[1]);
    if (lo < 0) {
      tioError("Wrong byte list");
      return i;
    }
    h->readPointer += 2;
    // Bytes beyond max are parsed but not stored, so the reader ends up behind the list. The
    // returned count can therefore exceed max, and a null buffer just counts.
    if (out && i < max) out[i] = static_cast<unsigned char>(hi * 16 + lo);
  }
  return _errorState(h) ? 0 : count;
}

char* tiohGetCurrentLine(tioHANDLE* h) { return _tioH(h)->lineBuffer; }

char* tiohCurPointer(tioHANDLE* h) { return _tioH(h)->readPointer; }

int tiohSetCurPointer(tioHANDLE* h, const char* p) {
  h = _tioH(h);
  // The position of the terminating zero is allowed and means the end of the line.
  if (!h->lineBuffer || !p || p < h->lineBuffer || p > h->lineBuffer + std::strlen(h->lineBuffer)) return 0;
  // Going through the offset gives a writable pointer without casting away the const of p.
  h->readPointer = h->lineBuffer + (p - h->lineBuffer);
  return 1;
}

int tiohResetString(tioHANDLE* h) {
  h = _tioH(h);
  if (!h->lineBuffer) return 1;
  h->readPointer = h->lineBuffer;
  // Rewinds to the line's first character that counts, so the line can be read again; 1 means it
  // holds nothing to read.
  return tiohSkipSpaces(h);
}
