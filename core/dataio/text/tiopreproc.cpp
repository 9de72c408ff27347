// The preprocessor of text handles opened with the preprocessor bit: include,
// define, undef, the conditionals, error/warning/message/end and the pragmas.
// Includes are opened through the normal open (packs first), relative to the
// including file and the include folders only; names that would leave them
// are refused. Directive lines never pull in the lines after them.
#include <strings.h>

#include <cstring>
#include <string>

#include "core/dataio/text/tiotext_local.h"
#include "platform/win/winpath.h"

// ---- Internal functions -----------------------------------------------------

static int _includeDepth(const tioHANDLE* h) { return h->includeStack ? h->includeStack->depth : 0; }

static _tioIFENTRY* _top(tioHANDLE* h) {
  // The innermost open conditional is the last entry; null means the stack is empty, so callers
  // test the result before use.
  return h->ifStack->depth > 0 ? &h->ifStack->entry[h->ifStack->depth - 1] : nullptr;
}

static bool _is(const char* word, const char* name) { return _tioNameCompare(word, name) == 0; }

static void _endOfLine(tioHANDLE* h) {
  // tiohSkipSpaces also answers 1 at a comment, so a comment may follow a directive. Handlers that
  // give up early move the read pointer to the line's end, which keeps this check from reporting a
  // second error.
  if (!tiohSkipSpaces(h)) tioError("End of line expected");
}

static std::string _restOfLine(tioHANDLE* h) {
  tiohSkipSpaces(h);
  // The text is copied before the pointer moves, and the copy alone loses its line end; the line
  // buffer stays unchanged.
  std::string rest = h->readPointer;
  h->readPointer += rest.size();
  while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r' || rest.back() == h->terminator))
    rest.pop_back();
  return rest;
}

static std::string _folderOf(const char* path) {
  std::string p = path;
  size_t cut = p.find_last_of("/\\");
  // A bare file name has no folder and gives an empty string, which _join takes as "no prefix":
  // "sub/a.txt" gives "sub", "a.txt" gives "".
  return cut == std::string::npos ? std::string() : p.substr(0, cut);
}

static std::string _join(const std::string& folder, const char* name) {
  if (folder.empty()) return name;
  char last = folder.back();
  // A separator is added only when the folder lacks one: "inc" and "a.h" give "inc/a.h", and so
  // does "inc/".
  return folder + (last == '/' || last == '\\' ? "" : "/") + name;
}

static void _push(tioHANDLE* h, int condition) {
  _tioIFSTACK* s = h->ifStack;
  // No bound is checked here; _dispatch refuses the directive at TIO_IF_DEPTH before it gets this
  // far.
  _tioIFENTRY& e = s->entry[s->depth++];
  e.line = h->line;
  // The include depth ties the entry to the file that opened it, for _ownTop and
  // _tioCloseConditionals.
  e.includeDepth = _includeDepth(h);
  e.condition = condition ? 1 : 0;
  e.nested = 0;
}

static bool _ownTop(tioHANDLE* h) {
  _tioIFENTRY* t = _top(h);
  // An included file may not switch or close a conditional of its includer: with an #if opened at
  // depth 0 and an #endif met at depth 1, the depths differ and the #endif is reported.
  return t && t->includeDepth == _includeDepth(h);
}

static void _else(tioHANDLE* h) {
  if (!_ownTop(h)) {
    tioError("'#else' without '#if'");
    return;
  }
  _tioIFENTRY* t = _top(h);
  // While nested is above 0, this #else belongs to an #if inside the skipped part, so the outer
  // condition must stay as it is.
  if (t->nested == 0) t->condition = !t->condition;
}

static void _endif(tioHANDLE* h) {
  if (!_ownTop(h)) {
    tioError("'#endif' without '#if'");
    return;
  }
  _tioIFENTRY* t = _top(h);
  // Conditionals met while skipping were only counted, never pushed, so their #endif lowers the
  // count. The entry itself goes once the count is back at 0.
  if (t->nested > 0) --t->nested;
  else --h->ifStack->depth;
}

static bool _defined(tioHANDLE* h, const char* name) {
  return h->variables && tioVListFindVar(h->variables, name, TIO_ANYTYPE) != nullptr;
}

static void _define(tioHANDLE* h) {
  // The name is copied because the word lies in the handle's scratch buffer, which the reads of
  // the value below reuse.
  std::string name = _tiohReadWordInLine(h, nullptr);
  if (name.empty() || !h->variables) return;
  if (tioVAR* old = tioVListFindVar(h->variables, name.c_str(), TIO_ANYTYPE)) {
    if (old->flags & TIO_VAR_PROTECTED) {
      tioError("Protected variable: %s", name.c_str());
      // The value is dropped unread, so _endOfLine finds nothing left and the protected name is
      // reported once.
      h->readPointer += std::strlen(h->readPointer);
      return;
    }
    tioWarning("Redefinition constant: %s", name.c_str());
  }
  tioVAR* v;
  // A name with nothing after it still becomes a variable, an integer marked TIO_VAR_NOVALUE, so
  // that #ifdef finds it.
  if (tiohSkipSpaces(h)) {
    v = tioCreateVar(TIO_T_INT);
    if (!v) {
      tioError("Not enought memory");
      return;
    }
    v->flags |= TIO_VAR_NOVALUE;
  } else {
    // The value is worked out while the old variable is still listed. With N at 2, "#define N N+1"
    // can therefore read the 2 before the old N is deleted below.
    v = tiohTranslate(h, 0, nullptr);
    if (!v) {
      h->readPointer += std::strlen(h->readPointer);
      return;
    }
    // The result may carry flags over from a variable it was read from; the new constant must not
    // become protected or hidden that way.
    v->flags &= ~(TIO_VAR_PROTECTED | TIO_VAR_HIDDEN);
  }
  vekStrCopy(v->name, sizeof v->name, name.c_str());
  // The old entry goes just before the new one is added, so a failed expression, which returned
  // above, leaves the old definition in place.
  _tioVListDeleteVar(h->variables, name.c_str(), TIO_ANYTYPE);
  tioVListAddVarNmb(h->variables, v, nullptr);
  tioDestroyVar(v);
}

static void _undef(tioHANDLE* h) {
  std::string name = _tiohReadWordInLine(h, nullptr);
  if (name.empty() || !h->variables) return;
  tioVAR* v = tioVListFindVar(h->variables, name.c_str(), TIO_ANYTYPE);
  if (!v) tioWarning("Constant %s was not defined", name.c_str());
  else if (v->flags & TIO_VAR_PROTECTED) tioError("Protected variable: %s", name.c_str());
  else _tioVListDeleteVar(h->variables, name.c_str(), TIO_ANYTYPE);
}

static int _condition(tioHANDLE* h) {
  tioVAR* v = tiohTranslate(h, 0, nullptr);
  // A failed expression counts as false. _dispatch still pushes an entry for it, so the matching
  // #endif has something to close.
  if (!v) {
    h->readPointer += std::strlen(h->readPointer);
    return 0;
  }
  int32_t value = 0;
  if (v->type == TIO_T_INT || v->type == TIO_T_FLOAT) value = _tioGetVarInt(v);
  else tioError("Type casting error");
  tioDestroyVar(v);
  return value != 0;
}

// Opens an include for reading as text; the current handle stays as it was.
static tioHANDLE* _openInclude(const std::string& path) {
  // The previous handle is put back whether or not the file opened, because the callers go on
  // reporting and comparing names through the current handle.
  tioHANDLE* previous = tioGetHandle();
  tioHANDLE* sub = tioInitFile(path.c_str(), TIO_READ);
  tioSetHandle(previous);
  return sub;
}

static void _include(tioHANDLE* h) {
  if (h->kind != TIO_KIND_FILE) {
    tioError("Wrong file mode: #include command can be used with standard files stream");
    h->readPointer += std::strlen(h->readPointer);
    return;
  }
  // Two separate limits: depth bounds how deep includes nest, while opened grows with each include
  // and is not lowered by _tioPopInclude, so a file that includes itself repeatedly also comes to
  // a stop.
  if (h->includeStack->depth >= TIO_INCLUDE_DEPTH || h->includeStack->opened >= TIO_INCLUDE_TOTAL) {
    tioError("Too many included files");
    h->readPointer += std::strlen(h->readPointer);
    return;
  }
  // The name may stand in double quotes or angle brackets; both forms search the same places in
  // the same order.
  std::string name = tiohReadStr(h, 80, "\"\"<>");
  if (name.empty()) return;
  tioHANDLE* sub = nullptr;
  std::string tried = name;  // reported when nothing opens
  if (winNameIsContained(name.c_str())) {
    tried = _join(_folderOf(h->fileName), name.c_str());
    sub = _openInclude(tried);
    // After the including file's own folder come this handle's include folders, then those of the
    // default handle. The first file that opens wins, and tried keeps the last path for the
    // report.
    for (int pass = 0; pass < 2 && !sub; ++pass) {
      tioHANDLE* owner = pass == 0 ? h : _tioDefaultHandle();
      if (!owner) continue;
      for (const char* dir : owner->includeDirs)
        if (dir && !sub) sub = _openInclude(tried = _join(dir, name.c_str()));
    }
  }
  if (!sub) {
    tioError("Can't open include file %s", tried.c_str());
    return;
  }
  ++h->includeStack->opened;
  _tioINCLUDE& e = h->includeStack->entry[h->includeStack->depth++];
  e.handle = sub;
  // The line of the #include is kept so that _tioPopInclude can count on from it.
  e.line = h->line;
  // The handle now reports the included file; its record keeps the includer's name.
  char saved[TIO_NAME_MAX];
  std::memcpy(saved, h->fileName, sizeof saved);
  std::memcpy(h->fileName, sub->fileName, sizeof saved);
  std::memcpy(sub->fileName, saved, sizeof saved);
  // The buffer still holds the #include line, so the next tiohReadLine raises this 0 to 1 for the
  // first included line.
  h->line = 0;
}

static void _pragmaFlag(tioHANDLE* h, uint32_t flag) {
  // Takes a comma-separated list such as "A, B". Names that are not found are passed over
  // silently, and an error raised by a read ends the loop.
  while (!(h->flags & TIO_ERROR)) {
    std::string name = _tiohReadWordInLine(h, nullptr);
    if (name.empty()) break;
    if (tioVAR* v = h->variables ? tioVListFindVar(h->variables, name.c_str(), TIO_ANYTYPE) : nullptr)
      v->flags |= flag;
    if (tiohSkipSpaces(h) || !tiohReadChar(h, ',' | TIO_RC_THISLINE)) break;
  }
}

static void _pragma(tioHANDLE* h) {
  std::string word = _tiohReadWordInLine(h, nullptr);
  if (word.empty()) return;
  if (_is(word.c_str(), "include")) {
    std::string dir = tiohReadStr(h, 80, "\"\"<>");
    if (dir.empty()) return;
    // A folder named by data stays below the file that names it.
    if (!winNameIsContained(dir.c_str())) {
      tioError("Wrong include path %s", dir.c_str());
      return;
    }
    // h->fileName is the file being read at the moment, so a folder named inside an include is
    // joined to that include's folder.
    if (!tiohAddIncludeDir(h, _join(_folderOf(h->fileName), dir.c_str()).c_str()))
      tioWarning("Include list if full; can't add new <include> path");
  } else if (_is(word.c_str(), "protected")) {
    _pragmaFlag(h, TIO_VAR_PROTECTED);
  } else if (_is(word.c_str(), "hidden")) {
    _pragmaFlag(h, TIO_VAR_HIDDEN);
  } else {
    tioWarning("Unknown pragma directive");
    h->readPointer += std::strlen(h->readPointer);
  }
}

static void _dispatch(tioHANDLE* h, int skipping) {
  char* p = h->readPointer;
  if (*p == '#') ++p;
  h->readPointer = p;
  // A lone "#" and a line starting with "##" are accepted and ignored.
  if (*p == '#' || tiohSkipSpaces(h)) return;
  std::string word = _tiohReadWordInLine(h, nullptr);
  if (word.empty()) return;
  const char* w = word.c_str();
  // These two are handled before the skipping test, since they are what can end a skipped part.
  if (_is(w, "else") || _is(w, "endif")) {
    if (_is(w, "else")) _else(h);
    else _endif(h);
    _endOfLine(h);
    return;
  }
  if (skipping) {
    // A conditional inside skipped text is counted without evaluating it, so that its #else and
    // #endif are not taken for those of the outer one.
    if (std::strncmp(w, "if", 2) == 0 && _top(h)) ++_top(h)->nested;
    return;
  }
  if (_is(w, "include")) {
    _include(h);
  } else if (_is(w, "define")) {
    _define(h);
  } else if (_is(w, "undef")) {
    _undef(h);
  } else if (_is(w, "if") || _is(w, "ifdef") || _is(w, "ifndef")) {
    // Tested before the condition is read; _push relies on it for room in the stack.
    if (h->ifStack->depth >= TIO_IF_DEPTH) {
      tioError("Too many '#IF' directives");
      return;
    }
    int condition;
    if (_is(w, "if")) {
      condition = _condition(h);
    } else {
      std::string name = _tiohReadWordInLine(h, nullptr);
      // For #ifdef the right side is true, so the condition is "defined"; for #ifndef it is false,
      // so the condition is "not defined".
      condition = _defined(h, name.c_str()) == _is(w, "ifdef");
    }
    _push(h, condition);
  } else if (_is(w, "error")) {
    tioError("#Error directive: %s", _restOfLine(h).c_str());
    return;
  } else if (_is(w, "warning")) {
    tioWarning("#Warning directive: %s", _restOfLine(h).c_str());
    return;
  } else if (_is(w, "message")) {
    tioMessage("%s", _restOfLine(h).c_str());
    return;
  } else if (_is(w, "end")) {
    // Works on the innermost file: with an include open, its includer carries on after the
    // #include line.
    tioHANDLE* src = _tioTextSource(h);
    src->op.seek(src, 0, 2);
  } else if (_is(w, "pragma")) {
    _pragma(h);
  } else {
    tioError("Unknown preprocessor command: #%s", w);
    return;
  }
  _endOfLine(h);
}

// ---- Public functions -------------------------------------------------------

tioHANDLE* _tioTextSource(tioHANDLE* h) {
  if (h->includeStack && h->includeStack->depth > 0)
    return h->includeStack->entry[h->includeStack->depth - 1].handle;
  return h;
}

bool _tioSkipping(const tioHANDLE* h) {
  // Looking at the top entry is enough: nothing is pushed while skipping, so the entries below it
  // are true.
  return h->ifStack && h->ifStack->depth > 0 && !h->ifStack->entry[h->ifStack->depth - 1].condition;
}

bool _tioPopInclude(tioHANDLE* h) {
  if (!h->includeStack || h->includeStack->depth == 0) return false;
  _tioINCLUDE& e = h->includeStack->entry[--h->includeStack->depth];
  tioHANDLE* sub = e.handle;
  e.handle = nullptr;
  char saved[TIO_NAME_MAX];
  // The names are swapped back before the close, so the handle reports its includer again and the
  // included stream is closed under its own name.
  std::memcpy(saved, h->fileName, sizeof saved);
  std::memcpy(h->fileName, sub->fileName, sizeof saved);
  std::memcpy(sub->fileName, saved, sizeof saved);
  h->line = e.line;
  tioHANDLE* previous = tioGetHandle();
  tiohTermHandle(sub);
  tioSetHandle(previous);
  return true;
}

// Conditionals opened in the file that just ended; those of the including
// files stay open for them.
void _tioCloseConditionals(tioHANDLE* h) {
  _tioIFSTACK* s = h->ifStack;
  // Must run before _tioPopInclude, which lowers this depth. With one #if open in the main file
  // and two in its include, the entries have depths 0, 1, 1; first stops at 1, two warnings follow
  // and one entry remains.
  int depth = _includeDepth(h);
  int first = s->depth;
  while (first > 0 && s->entry[first - 1].includeDepth >= depth) --first;
  for (int i = first; i < s->depth; ++i) tioWarning("Unclosed '#if', started at line %i", s->entry[i].line);
  s->depth = static_cast<int16_t>(first);
}

void tiohHandlePreproc(tioHANDLE* h, int skipping) {
  h = _tioH(h);
  if (!h->ifStack || !h->includeStack || !h->readPointer) return;
  // A directive is one line: nothing it reads may continue onto the next.
  uint32_t oneLine = h->flags & TIO_ONELINE;
  h->flags |= TIO_ONELINE;
  _dispatch(h, skipping);
  // Only the one-line bit is put back; other flags changed meanwhile, such as the error state,
  // have to survive.
  h->flags = (h->flags & ~TIO_ONELINE) | oneLine;
}
