// The operator and function table of each handle and the precedence
// evaluator. Operators of equal priority group to the right (10 - 4 - 3 is 9)
// because stored data files were written against that. Parentheses and
// function arguments nest by recursion, capped so a hostile text cannot
// exhaust the stack; a chain of binary operators is walked without recursion,
// so any length of it evaluates. With a compile callback every step is also
// handed to the caller (the script compiler).
#include <cstring>
#include <string>
#include <vector>

#include "core/dataio/text/tiotext_local.h"

// ---- State -----------------------------------------------------------------

namespace {

// Records live until the last tioTerm: compiled scripts keep pointers to them,
// so the per-handle tables hold pointers, never the records themselves.
std::vector<tioFUNC*>& _records() {
  static std::vector<tioFUNC*> records;
  return records;
}

int s_depth = 0;
tioHANDLE* s_exprHandle = nullptr;

}  // namespace

// ---- Internal functions -----------------------------------------------------

static tioFUNC** _table(tioHANDLE* h) { return static_cast<tioFUNC**>(h->ops); }

static bool _typesMatch(const tioFUNC* f, const uint8_t* types) {
  return !types || std::memcmp(f->types, types, static_cast<size_t>(f->count)) == 0;
}

static tioFUNC* _findIn(tioHANDLE* h, const char* text, int32_t kind, const uint8_t* types) {
  if (!h || !h->ops) return nullptr;
  for (int32_t i = 0; i < h->opCount; ++i) {
    tioFUNC* f = _table(h)[i];
    if (f->kind != kind) continue;
    bool named = kind == TIO_FUNC_FUNCTION ? _tioNameCompare(text, f->name) == 0
                                           : std::strncmp(text, f->name, static_cast<size_t>(f->nameLength)) == 0;
    if (named && _typesMatch(f, types)) return f;
  }
  return nullptr;
}

static uint8_t _typeByte(const tioVAR* v) { return v->type <= 0xFF ? static_cast<uint8_t>(v->type) : 0; }

static unsigned char _class(const tioHANDLE* h, int c) { return h->classes[static_cast<unsigned char>(c)]; }

static tioVAR* _fail(tioVAR* a, tioVAR* b = nullptr) {
  if (a) tioDestroyVar(a);
  if (b) tioDestroyVar(b);
  return nullptr;
}

static bool _expect(tioHANDLE* h, char c) {
  if (!tiohReadChar(h, TIO_RC_PEEK)) {
    if (!(h->flags & TIO_ERROR)) tioError("Unexpected end of text: '%c' expected", c);
    return false;
  }
  return tiohReadChar(h, static_cast<unsigned char>(c)) == static_cast<unsigned char>(c);
}

static tioVAR* _applyUnary(const char* name, int32_t kind, tioVAR* v, tioCOMPILECB cb) {
  // Padded: records of the name may declare more operands than are given.
  uint8_t types[TIO_FUNC_OPERANDS] = {_typeByte(v)};
  tioFUNC* f = tioFindFunc(name, kind, types);
  if (!f) {
    tioError("%s: bar operand (type error)", name);
    return _fail(v);
  }
  if (!cb && (v->flags & TIO_VAR_NOVALUE)) {
    tioError("Uninitialized variable in expression");
    return _fail(v);
  }
  if (cb && !cb(reinterpret_cast<vekPtrInt>(f), 1, &v)) return _fail(v);
  return f->proc(f, 1, &v);
}

static tioVAR* _call(tioHANDLE* h, const std::string& name, tioCOMPILECB cb) {
  tioFUNC* f = tioFindFunc(name.c_str(), TIO_FUNC_FUNCTION, nullptr);
  if (!f) {
    tioError("Function not found: %s", name.c_str());
    return nullptr;
  }
  if (!_expect(h, '(')) return nullptr;
  tioVAR* args[TIO_FUNC_OPERANDS] = {};
  auto failAll = [&]() -> tioVAR* {
    for (tioVAR*& a : args)
      if (a) tioDestroyVar(a), a = nullptr;
    return nullptr;
  };
  for (int32_t i = 0; i < f->count; ++i) {
    if (i > 0 && !_expect(h, ',')) return failAll();
    args[i] = tiohTranslate(h, 0, cb);
    if (!args[i]) return failAll();
    if (!tioCastVar(args[i], f->types[i])) {
      tioError("Type casting error (argument %i, function %s)", i, f->name);
      return failAll();
    }
    if (!cb && (args[i]->flags & TIO_VAR_NOVALUE)) {
      tioError("Uninitialized variable in expression");
      return failAll();
    }
  }
  if (!_expect(h, ')')) return failAll();
  if (f->count == 0) {
    args[0] = tioCreateVar(f->result);
    if (!args[0]) {
      tioError("Not enough memory");
      return nullptr;
    }
  }
  if (cb && cb(reinterpret_cast<vekPtrInt>(f), 1, args)) {
    // Compiling: only the result type matters.
    tioVAR* result = tioCreateVar(f->result);
    if (!result) {
      tioError("Not enough memory");
      return failAll();
    }
    for (int32_t i = 1; i < f->count; ++i) cb(TIO_COMPILE_ARGUMENT, 0, nullptr);
    failAll();
    return result;
  }
  tioVAR* result = f->proc(f, f->count ? f->count : 1, args);
  args[0] = nullptr;
  failAll();
  return result;
}

static tioVAR* _newVar(uint32_t type, const char* memoryText) {
  tioVAR* v = tioCreateVar(type);
  if (!v) tioError("%s", memoryText);
  return v;
}

static tioVAR* _operand(tioHANDLE* h, tioCOMPILECB cb) {
  int c = tiohReadChar(h, TIO_RC_PEEK);
  tioVAR* v = nullptr;
  if (c == '"') {
    bool ok = false;
    std::string text = tiohReadStrEx(h, 256, nullptr, &ok);
    if (!ok) return nullptr;
    v = _newVar(TIO_T_STRING, "Not enought memory");
    if (!v) return nullptr;
    tioFillVar(v, text.c_str());
  } else if (c == '\'') {
    ++h->readPointer;
    uint32_t value = 0;
    for (int n = 0;; ++n) {
      int ch = tiohReadChar(h, TIO_RC_THISLINE);
      if (ch == '\'') break;
      if (ch == 0 || n == 4) {
        tioError("Wrong integer string definition (missing ')");
        return nullptr;
      }
      value = value << 8 | static_cast<uint32_t>(ch);
    }
    v = _newVar(TIO_T_INT, "Not enought memory");
    if (!v) return nullptr;
    tioFillVar(v, static_cast<int32_t>(value));
  } else if (c == '(') {
    ++h->readPointer;
    v = tiohTranslate(h, 0, cb);
    if (!v) return nullptr;
    if (!_expect(h, ')')) return _fail(v);
    return v;  // a computed value, not an operand of the callback
  } else if (c >= '0' && c <= '9') {
    const char* p = h->readPointer;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') {
      float f = tiohReadFloat(h);
      v = _newVar(TIO_T_FLOAT, "Not enough memory");
      if (!v) return nullptr;
      tioFillVar(v, static_cast<double>(f));
    } else {
      int32_t i = tiohReadInt(h);
      v = _newVar(TIO_T_INT, "Not enought memory");
      if (!v) return nullptr;
      tioFillVar(v, i);
    }
  } else if (c && _class(h, c) == TIO_CHAR_WORD) {
    std::string name = _tiohReadWordInLine(h, nullptr);
    if (name.empty()) return nullptr;
    if (*h->readPointer == '(') return _call(h, name, cb);
    tioVAR* found = h->variables ? tioVListFindVar(h->variables, name.c_str(), TIO_ANYTYPE) : nullptr;
    if (!found) {
      tioError("Variable not found: %s", name.c_str());
      return nullptr;
    }
    v = tioDuplicateVar(found);
    if (!v) {
      tioError("Not enough memory");
      return nullptr;
    }
  } else {
    tioError("Syntax error");
    return nullptr;
  }
  if (cb && !cb(TIO_COMPILE_OPERAND, 1, &v)) return _fail(v);
  return v;
}

// A prefix operator, an operand and a postfix operator: one term of a chain.
static tioVAR* _term(tioHANDLE* h, tioCOMPILECB cb) {
  // 1. Prefix operator.
  const tioFUNC* prefix = nullptr;
  int c = tiohReadChar(h, TIO_RC_PEEK);
  if (c && _class(h, c) == TIO_CHAR_ORDINARY) {
    prefix = tioFindFunc(h->readPointer, TIO_FUNC_PREFIX, nullptr);
    if (prefix) h->readPointer += prefix->nameLength;
  }
  // 2-4. Operand, then the prefix applied to it alone.
  tioVAR* v = _operand(h, cb);
  if (!v) return nullptr;
  if (prefix) {
    std::string name = prefix->name;
    v = _applyUnary(name.c_str(), TIO_FUNC_PREFIX, v, cb);
    if (!v) return nullptr;
  }
  // 5. Postfix operator on the same line.
  c = tiohReadChar(h, TIO_RC_PEEK | TIO_RC_THISLINE);
  if (c && _class(h, c) == TIO_CHAR_ORDINARY) {
    if (const tioFUNC* post = tioFindFunc(h->readPointer, TIO_FUNC_POSTFIX, nullptr)) {
      h->readPointer += post->nameLength;
      std::string name = post->name;
      v = _applyUnary(name.c_str(), TIO_FUNC_POSTFIX, v, cb);
    }
  }
  return v;
}

// Applies the binary operator `op` names to left and right; both are consumed.
static tioVAR* _combine(tioHANDLE* h, const tioFUNC* op, tioVAR* left, tioVAR* right, tioCOMPILECB cb) {
  tioVAR* operands[2] = {left, right};
  uint8_t types[TIO_FUNC_OPERANDS] = {_typeByte(left), _typeByte(right)};
  tioFUNC* f = tioFindFunc(op->name, TIO_FUNC_BINARY, types);
  if (!f) {
    tioError("%s - bad operands", op->name);
    return _fail(left, right);
  }
  if (!cb && ((left->flags | right->flags) & TIO_VAR_NOVALUE)) {
    tioError("Uninitialized variable in expression");
    return _fail(left, right);
  }
  if (cb && !cb(reinterpret_cast<vekPtrInt>(f), 2, operands)) return _fail(left, right);
  s_exprHandle = h;
  tioVAR* result = f->proc(f, 2, operands);
  tioDestroyVar(right);
  return result;
}

// A left operand waiting for the right side of its operator, with the lowest
// priority the chain accepted before the operator raised it.
struct _tioPENDING {
  tioVAR* left;
  const tioFUNC* op;
  int32_t floor;
};

static tioVAR* _failPending(std::vector<_tioPENDING>& pending) {
  for (const _tioPENDING& p : pending) tioDestroyVar(p.left);
  pending.clear();
  return nullptr;
}

// 6. Binary operators; the end of the line ends the expression. An operator of
// at least the current floor waits with its left operand for a right side that
// takes every operator of its own or a higher priority, so equal priorities
// group to the right; a lower one first combines the waiting operators. The
// chain is walked with a list instead of a call per operator, so its length
// does not count against the nesting cap.
static tioVAR* _translate(tioHANDLE* h, int32_t minPriority, tioCOMPILECB cb) {
  tioVAR* left = _term(h, cb);
  if (!left) return nullptr;
  std::vector<_tioPENDING> pending;
  int32_t floor = minPriority;
  for (;;) {
    const tioFUNC* op = nullptr;
    int c = tiohReadChar(h, TIO_RC_PEEK | TIO_RC_THISLINE);
    if (c && _class(h, c) == TIO_CHAR_ORDINARY) op = tioFindFunc(h->readPointer, TIO_FUNC_BINARY, nullptr);
    if (op && op->priority >= floor) {
      h->readPointer += op->nameLength;
      pending.push_back({left, op, floor});
      floor = op->priority;
      left = (h->flags & TIO_ERROR) ? nullptr : _term(h, cb);
      if (!left) return _failPending(pending);
      continue;
    }
    if (pending.empty()) return left;
    _tioPENDING p = pending.back();
    pending.pop_back();
    left = _combine(h, p.op, p.left, left, cb);
    if (!left) return _failPending(pending);
    floor = p.floor;
  }
}

// ---- Public functions -------------------------------------------------------

tioHANDLE* tioExprHandle() { return s_exprHandle ? s_exprHandle : _tioH(nullptr); }

void _tioFreeFuncs(tioHANDLE* h) {
  if (!h) return;
  vekFree(h->ops);
  h->ops = nullptr;
  h->opCount = 0;
}

// Frees every record; called when the library stops.
void _tioFreeAllFuncRecords() {
  for (tioFUNC* f : _records()) vekFree(f);
  _records().clear();
}

tioFUNC* tioRegisterFunc(const char* name, int32_t kind, uint32_t result, int32_t priority, int32_t count,
                         const uint8_t* types, tioFUNCPROC proc) {
  if (!name || !*name || count < 0 || count > TIO_FUNC_OPERANDS || (count > 0 && !types) || !proc ||
      std::strlen(name) >= sizeof(tioFUNC::name) || kind < TIO_FUNC_PREFIX || kind > TIO_FUNC_FUNCTION)
    return nullptr;
  // Compared over a padded copy: a record of the name with more operands must
  // not make the lookup read past the caller's `count` bytes.
  uint8_t padded[TIO_FUNC_OPERANDS] = {};
  if (count) std::memcpy(padded, types, static_cast<size_t>(count));
  if (!_tioStarted() || tioFindFunc(name, kind, types ? padded : nullptr)) return nullptr;
  tioHANDLE* h = _tioH(nullptr);
  tioFUNC* f = static_cast<tioFUNC*>(vekCalloc(1, sizeof(tioFUNC)));
  if (!f) return nullptr;
  vekStrCopy(f->name, sizeof f->name, name);
  f->nameLength = static_cast<int32_t>(std::strlen(f->name));
  f->kind = kind;
  f->result = result;
  f->count = count;
  if (count) std::memcpy(f->types, types, static_cast<size_t>(count));
  f->priority = priority;
  f->proc = proc;
  auto** grown =
      static_cast<tioFUNC**>(vekRealloc(h->ops, sizeof(tioFUNC*) * static_cast<size_t>(h->opCount + 1)));
  if (!grown) {
    vekFree(f);
    return nullptr;
  }
  _records().push_back(f);
  h->ops = grown;
  // Longest names first; a new record goes after those of its own length.
  int32_t at = 0;
  while (at < h->opCount && grown[at]->nameLength >= f->nameLength) ++at;
  std::memmove(grown + at + 1, grown + at, sizeof(tioFUNC*) * static_cast<size_t>(h->opCount - at));
  grown[at] = f;
  ++h->opCount;
  return f;
}

tioFUNC* tioFindFunc(const char* text, int32_t kind, const uint8_t* types) {
  if (!text) return nullptr;
  tioHANDLE* current = _tioH(nullptr);
  if (tioFUNC* f = _findIn(current, text, kind, types)) return f;
  tioHANDLE* d = _tioDefaultHandle();
  return d && d != current ? _findIn(d, text, kind, types) : nullptr;
}

tioVAR* tiohTranslate(tioHANDLE* h, int32_t minPriority, tioCOMPILECB compile) {
  h = _tioH(h);
  if ((h->flags & TIO_ERROR) || !h->readPointer) return nullptr;
  if (s_depth >= TIO_EXPR_DEPTH) {
    tioError("Expression nested too deeply");
    return nullptr;
  }
  ++s_depth;
  tioHANDLE* outer = s_exprHandle;
  s_exprHandle = h;
  tioVAR* v = _translate(h, minPriority, compile);
  s_exprHandle = outer;
  --s_depth;
  return v;
}

// Evaluates and casts to a number type; false (reported) when either fails.
static bool _readNumber(tioHANDLE* h, uint32_t type, tioVAR* out) {
  tioVAR* v = tiohTranslate(h, 0, nullptr);
  if (!v) return false;
  bool ok = tioCastVar(v, type) != 0;
  if (ok) out->value = v->value;
  else tioError("Type casting error");
  tioDestroyVar(v);
  return ok;
}

int32_t tiohReadExp_I(tioHANDLE* h) {
  tioVAR v{};
  return _readNumber(h, TIO_T_INT, &v) ? v.value.i : 0;
}

float tiohReadExp_F(tioHANDLE* h) {
  tioVAR v{};
  return _readNumber(h, TIO_T_FLOAT, &v) ? v.value.f : 0.0f;
}

int32_t modSortChild(void*, void*, int32_t, ...) { return 0; }
