// The message-script compiler: keys sections into typed key values, OnMessage
// handlers into lines of postfix words with labels and jumps, the getters and
// the script constants. Every error is reported with the stream's file and
// line and sets the stream's error state; the compile then yields nothing.
// Compiled words are pointer-sized, so operator records fit on 64-bit.
#include "core/messages/scripts/scrp.h"

#include <strings.h>

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

// ---- State -----------------------------------------------------------------

namespace {

// Compiled constant words hold slot indices into this list, not values, so the slots must keep
// their places for as long as compiled scripts are in use.
tioVLIST* s_constants = nullptr;
tioFUNC** s_functions = nullptr;  // script functions; nothing in the system adds any
int32_t s_functionCount = 0;
int32_t s_literalCounter = 0;  // names "var%i" of literals, shared by all scripts

// The handler and line being compiled.
scrpHANDLER* s_handler = nullptr;
// Points at a local buffer of handlerSection while one line is compiled and is null otherwise;
// emit() drops words while it is null.
std::vector<vekPtrInt>* s_line = nullptr;

// ---- Internal functions -----------------------------------------------------

void fail(tioHANDLE* h, const char* format, ...) VEK_PRINTF(2, 3);
// The text is formatted first and then passed through "%s", so a percent sign in a script's own
// words is not taken for a format again. The error state it sets is what the callers' failed() and
// need() checks see.
void fail(tioHANDLE* h, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vekVFormat(text, sizeof text, format, args);
  va_end(args);
  tioError("%s", text);
  tiohSetErrorState(h, 1);
}

bool failed(tioHANDLE* h) { return tiohGetErrorState(h) != 0; }

// Any report of a token read fails the compile: the read returned nothing.
bool need(tioHANDLE* h, bool ok) {
  // A read that returned nothing without setting the error state sets it here, so a false result
  // means the compile has failed. A read that did return something is still refused if the stream
  // is already in error.
  if (!ok && !failed(h)) tiohSetErrorState(h, 1);
  return ok && !failed(h);
}

// The cast to unsigned char keeps a negative char from sign-extending over the TIO_RC_ flag bits.
bool expect(tioHANDLE* h, char c) {
  return need(h, tiohReadChar(h, static_cast<unsigned char>(c) | TIO_RC_THISLINE) == c);
}

// One handler serves the value, label and entity types. What `data` points to depends on `op`: an
// argument list, a stream or another variable. Both casts are made up front, but each case may use
// only the one that fits its operation.
int32_t varHandler(tioVAR* var, uint32_t op, void* data) {
  va_list* args = static_cast<va_list*>(data);
  tioHANDLE* h = static_cast<tioHANDLE*>(data);
  switch (op) {
    case TIO_VOP_INIT:
    case TIO_VOP_RELEASE:
    case TIO_VOP_CONVERT: return 1;
    case TIO_VOP_COPY: var->value.i = static_cast<const tioVAR*>(data)->value.i; return 1;
    case TIO_VOP_FILL: var->value.i = va_arg(*args, int32_t); return 1;
    case TIO_VOP_GET: {
      int32_t* out = va_arg(*args, int32_t*);
      // A variable without a value leaves the caller's output untouched and still reports success.
      if (out && !(var->flags & TIO_VAR_NOVALUE)) *out = var->value.i;
      return 1;
    }
    case TIO_VOP_WRITETEXT: tiohPuts(h, "%i", var->value.i); return 1;
    case TIO_VOP_WRITEBIN: return tiohbWriteDWord(h, var->value.u) ? 1 : 0;
    case TIO_VOP_READTEXT: var->value.i = tiohReadInt(h); return 1;
    case TIO_VOP_READBIN: var->value.u = tiohbReadDWord(h); return tiohGetErrorState(h) ? 0 : 1;
    default: return 0;
  }
}

tioVAR* entityEquals(tioFUNC*, int32_t, tioVAR** v) {
  // The result is written over the first operand, so the comparison has to be finished before v[0]
  // changes its type and value.
  int32_t equal = v[0]->value.i == v[1]->value.i;
  v[0]->type = TIO_T_INT;
  v[0]->value.i = equal;
  return v[0];
}

// Outside a handler line there is nowhere to put the word, and the call does nothing.
void emit(vekPtrInt a) {
  if (s_line) s_line->push_back(a);
}

void emit(vekPtrInt a, vekPtrInt b) {
  emit(a);
  emit(b);
}

tioFUNC* scriptFunction(const char* name) {
  for (int32_t i = 0; i < s_functionCount; ++i)
    if (std::strcmp(s_functions[i]->name, name) == 0) return s_functions[i];
  return nullptr;
}

// Called by the translator as it works through an expression, it appends the matching words to the
// current line. Operands and operators add a pair (kind, then index or pointer), an argument
// marker a single word. A return of 0 refuses the item.
int32_t compileCB(vekPtrInt code, int32_t, tioVAR** operands) {
  if (!s_handler) return 0;
  if (code == TIO_COMPILE_ARGUMENT) {
    emit(SCRP_W_ARG);
    return 1;
  }
  if (code == TIO_COMPILE_OPERAND) {
    tioVAR* v = operands[0];
    // An operand without a value is a bare name and has to be a script constant. Its index in
    // s_constants is emitted instead of its value, and an unknown name ends the compile.
    if (v->flags & TIO_VAR_NOVALUE) {
      int32_t c = _tioVListFindVar(s_constants, v->name, TIO_ANYTYPE);
      if (c < 0) {
        fail(tioExprHandle(), "FATAL: unresolved refernce %s can't be found in list", v->name);
        return 0;
      }
      emit(SCRP_W_CONST, c);
      return 1;
    }
    // A literal comes without a name. The running counter gives each its own, so two literals in
    // one handler get separate entries in the variable list: with the counter at 7, the next two
    // become var7 and var8.
    if (!v->name[0]) vekFormat(v->name, sizeof v->name, "var%i", s_literalCounter++);
    // Starts at -1 so that a reported success that gave no slot is refused as well.
    int32_t slot = -1;
    if (tioVListAddVarNmb(s_handler->variables, v, &slot) != 1 || slot < 0) {
      fail(tioExprHandle(), "Not enough memory to compile script");
      return 0;
    }
    emit(SCRP_W_VAR, slot);
    return 1;
  }
  // Any other code is the address of a function record. The address itself goes into the compiled
  // words, so the record must stay in place as long as they are used.
  tioFUNC* f = reinterpret_cast<tioFUNC*>(code);
  if (f->kind == TIO_FUNC_FUNCTION) {
    // A script function takes the place of a translator function of the same name. Operators skip
    // this lookup.
    if (tioFUNC* sf = scriptFunction(f->name)) {
      if (sf->kind != TIO_FUNC_FUNCTION) {
        fail(tioExprHandle(), "FATAL: operand %s can't be overloaded", f->name);
        return 0;
      }
      emit(SCRP_W_SFUNC, reinterpret_cast<vekPtrInt>(sf));
      return 1;
    }
  }
  emit(SCRP_W_OP, code);
  return 1;
}

// Returns 0 after reporting an error, which the caller tests for, so no type constant may be 0.
// Bool is stored as an Int, and the case of the word does not matter.
uint32_t keyType(tioHANDLE* h, const char* word) {
  struct {
    const char* name;
    uint32_t type;
  } names[] = {{"Int", SCRP_INT},   {"Bool", SCRP_INT},  {"Float", SCRP_FLOAT},
               {"r2dV", SCRP_R2DV}, {"r3dV", SCRP_R3DV}, {"String", SCRP_STRING}};
  for (const auto& n : names)
    if (strcasecmp(word, n.name) == 0) return n.type;
  fail(h, "Wrong type: 'Int', 'Bool', 'Float', 'r3dV' or 'String' expected");
  return 0;
}

// One value of an element type: an expression, or {x, y[, z]} of expressions.
bool readValue(tioHANDLE* h, uint32_t type, float out[3], int32_t* i, std::string* s) {
  // Only the vector types have several components and need braces. For an r2dV written {1, 2},
  // out[0] is 1, out[1] is 2 and out[2] keeps what the caller put there.
  int n = type == SCRP_R2DV ? 2 : type == SCRP_R3DV ? 3 : 1;
  bool braces = n > 1;
  if (braces && !expect(h, '{')) return false;
  for (int k = 0; k < n; ++k) {
    if (k > 0 && !expect(h, ',')) return false;
    tioVAR* v = tiohTranslate(h, 0, nullptr);
    if (!need(h, v != nullptr)) return false;
    bool ok;
    // A string must already be one, with no cast from a number. It is copied out, cut to 1023
    // characters, before the variable that holds it is destroyed.
    if (type == SCRP_STRING) {
      ok = v->type == TIO_T_STRING;
      if (ok) s->assign(v->value.s ? v->value.s : "", 0, 1023);
    } else if (type == SCRP_INT) {
      ok = tioCastVar(v, TIO_T_INT);
      if (ok) *i = v->value.i;
    } else {
      ok = tioCastVar(v, TIO_T_FLOAT);
      if (ok) out[k] = v->value.f;
    }
    // Released before `ok` is looked at, so the failing path does not leak it.
    tioDestroyVar(v);
    if (!ok) {
      fail(h, "Type casting error");
      return false;
    }
  }
  return !braces || expect(h, '}');
}

// The type tells whether the value owns a block: strings and arrays do, while plain numbers lie in
// the record itself and must not be freed. Strings are set through `s` and released here through
// `p`, which share storage.
void freeKey(scrpKEY* k) {
  if (k->type == SCRP_STRING || (k->type & SCRP_ARRAY)) vekFree(k->value.p);
  k->value.p = nullptr;
}

bool endOfLine(tioHANDLE* h) {
  if (tiohReadChar(h, TIO_RC_TESTEND)) return true;
  std::string rest = tiohCurPointer(h);
  while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r')) rest.pop_back();
  // The rest of the line is quoted without its line break, which would otherwise split the report.
  fail(h, "Extra characters in line %s", rest.c_str());
  return false;
}

// A false return means the error state is set, by the read itself or by the report of a missing
// 'End', so callers simply return.
bool nextLine(tioHANDLE* h) {
  if (tiohReadLine(h)) return true;
  if (!failed(h)) fail(h, "Unexpected end of script: 'End' expected");
  return false;
}

// Reads the first word of a line without moving on when it is not one.
std::string firstWord(tioHANDLE* h) {
  tiohSkipSpaces(h);
  const char* p = tiohCurPointer(h);
  // At the end of the text, or before a character that cannot start a word, the result is empty
  // and only spaces have been passed. keysSection treats that as an error, handlerSection as the
  // start of an expression.
  if (!p || !*p || tiohGetCurrentLine(h) == nullptr) return "";
  if (tiohCharClass(h, static_cast<unsigned char>(*p)) != TIO_CHAR_WORD) return "";
  return tiohReadWord(h, nullptr);
}

bool keysSection(tioHANDLE* h, scrpSCRIPT* script) {
  bool ok = false;
  std::string name = tiohReadStrEx(h, SCRP_NAME, nullptr, &ok);
  if (!need(h, ok) || !endOfLine(h)) return false;
  // A second section of the same name continues the first: its keys are added, and repeated ones
  // replace the earlier values.
  scrpSECTION* sec = nullptr;
  for (int32_t i = 0; i < script->sectionCount; ++i)
    if (name == script->sections[i].name) sec = &script->sections[i];
  if (!sec) {
    // If growing fails the old array stays valid and still belongs to the script, so scrpDestroy
    // can release it.
    auto* grown = static_cast<scrpSECTION*>(
        vekRealloc(script->sections, sizeof(scrpSECTION) * static_cast<size_t>(script->sectionCount + 1)));
    if (!grown) {
      fail(h, "Not enough memory to load script");
      return false;
    }
    script->sections = grown;
    sec = &grown[script->sectionCount++];
    // Zeroed at once because the section is already counted: a failure further down leaves it to
    // scrpDestroy, which must find no keys rather than random ones.
    std::memset(sec, 0, sizeof *sec);
    vekStrCopy(sec->name, sizeof sec->name, name.c_str());
  }
  for (;;) {
    if (!nextLine(h)) return false;
    std::string key = firstWord(h);
    if (key.empty() && !failed(h)) fail(h, "Key name expected");
    if (!need(h, !key.empty())) return false;
    if (strcasecmp(key.c_str(), "End") == 0) return endOfLine(h);
    // A key without a type in parentheses is a single Float.
    uint32_t type = SCRP_FLOAT;
    int32_t declared = 1;
    bool array = false;
    if (tiohReadChar(h, TIO_RC_PEEK | TIO_RC_THISLINE) == '(') {
      expect(h, '(');
      std::string tw = tiohReadWord(h, nullptr);
      if (!need(h, !tw.empty())) return false;
      type = keyType(h, tw.c_str());
      if (!type) return false;
      if (tiohReadChar(h, TIO_RC_PEEK | TIO_RC_THISLINE) == '[') {
        expect(h, '[');
        declared = tiohReadInt(h);
        if (!expect(h, ']')) return false;
        if (type == SCRP_STRING) {
          fail(h, "Unexpected array dimension after 'String' keyword");
          return false;
        }
        // Bounds the size before any element is read; an accepted array has at least one element,
        // so its buffer is never empty.
        if (declared <= 0 || declared > TIO_ARRAY_MAX) {
          fail(h, "Wrong number of elements in array %s: %i", key.c_str(), declared);
          return false;
        }
        array = true;
      }
      if (!expect(h, ')')) return false;
    }
    scrpKEY value{};
    vekStrCopy(value.name, sizeof value.name, key.c_str());
    value.type = array ? (type | SCRP_ARRAY) : type;
    value.count = declared;
    // Only a key declared Int or Bool may leave out its value. It is stored as 0 with a count of
    // 0, which sets it apart from an explicit "= 0" with a count of 1. A bare name without a type
    // is a Float and so an error.
    if (tiohReadChar(h, TIO_RC_PEEK | TIO_RC_THISLINE) != '=') {
      if (type != SCRP_INT || array) {
        fail(h, "Can't find value for non-integer variable");
        return false;
      }
      value.count = 0;
    } else {
      expect(h, '=');
      // Bytes per element: two floats, three floats, or a single 4-byte number. The elements are
      // packed without gaps, so an r3dV[2] takes 24 bytes.
      size_t size = type == SCRP_R2DV ? 8 : type == SCRP_R3DV ? 12 : 4;
      std::vector<unsigned char> elements;
      for (int32_t n = 0;; ++n) {
        float f[3] = {};
        int32_t i = 0;
        std::string s;
        if (!readValue(h, type, f, &i, &s)) return false;
        if (!array) {
          if (type == SCRP_INT) value.value.i = i;
          else if (type == SCRP_STRING) {
            value.value.s = vekStrDup(s.c_str());
            if (!value.value.s) {
              fail(h, "Not enough memory to load data");
              return false;
            }
          } else {
            // A single vector is spread over value.f, y and z. Components the type lacks are 0,
            // because f was cleared before the read.
            value.value.f = f[0];
            value.y = f[1];
            value.z = f[2];
          }
          break;
        }
        const unsigned char* src = type == SCRP_INT ? reinterpret_cast<const unsigned char*>(&i)
                                                    : reinterpret_cast<const unsigned char*>(f);
        elements.insert(elements.end(), src, src + size);
        bool more = tiohReadChar(h, TIO_RC_PEEK | TIO_RC_THISLINE) == ',';
        // Stops at the declared count or at the first missing comma, and both must coincide. With
        // 3 declared, "1, 2" stops at n = 1 and reports 2 values; "1, 2, 3, 4" stops at n = 2 with
        // a comma left and reports 4, without reading the fourth.
        if (n + 1 == declared || !more) {
          if (n + 1 != declared || more) {
            fail(h, "Wrong number of elements in array %s: %i values, %i declared", key.c_str(),
                 more ? n + 2 : n + 1, declared);
            return false;
          }
          break;
        }
        expect(h, ',');
      }
      if (array) {
        value.value.p = vekMalloc(elements.size());
        if (!value.value.p) {
          fail(h, "Not enough memory to load data");
          return false;
        }
        std::memcpy(value.value.p, elements.data(), elements.size());
      }
    }
    if (!endOfLine(h)) {
      // The value is not yet in the section, so scrpDestroy would not find its block and it is
      // freed here.
      freeKey(&value);
      return false;
    }
    // A repeated key, compared without regard to case, keeps its place, but the whole record is
    // replaced, including the spelling of the name. The old block is freed first, as its pointer
    // is about to be overwritten.
    scrpKEY* slot = nullptr;
    for (int32_t i = 0; i < sec->count; ++i)
      if (strcasecmp(sec->keys[i].name, value.name) == 0) slot = &sec->keys[i];
    if (slot) {
      freeKey(slot);
    } else {
      auto* grown =
          static_cast<scrpKEY*>(vekRealloc(sec->keys, sizeof(scrpKEY) * static_cast<size_t>(sec->count + 1)));
      if (!grown) {
        freeKey(&value);
        fail(h, "Not enough memory to load data");
        return false;
      }
      sec->keys = grown;
      slot = &grown[sec->count++];
    }
    *slot = value;
  }
}

// Index of a label variable, created undefined on first use; -1 on error.
int32_t labelIndex(tioHANDLE* h, const std::string& name) {
  // Labels share the handler's variable list with its literals, so a name that already belongs to
  // another type is refused. TIO_VAR_NOVALUE marks a label that has been used but not yet defined.
  tioVAR* v = tioVListFindVar(s_handler->variables, name.c_str(), TIO_ANYTYPE);
  if (v && v->type != SCRP_T_LABEL) {
    fail(h, "%s: not a label", name.c_str());
    return -1;
  }
  if (!v) {
    if (_tioVListAddVar(s_handler->variables, name.c_str(), SCRP_T_LABEL, TIO_VAR_NOVALUE, 0) != 1) {
      fail(h, "Not enough memory to add new label");
      return -1;
    }
  }
  return _tioVListFindVar(s_handler->variables, name.c_str(), SCRP_T_LABEL);
}

bool compileExpression(tioHANDLE* h) {
  // The work is done by compileCB, which writes through s_handler and s_line, so both must be set.
  // The variable returned only shows success and is thrown away.
  tioVAR* v = tiohTranslate(h, 0, compileCB);
  if (!need(h, v != nullptr)) return false;
  tioDestroyVar(v);
  return true;
}

// A jump target: the next word of this line, never one of the next line.
int32_t jumpLabel(tioHANDLE* h) {
  std::string label;
  if (!tiohReadChar(h, TIO_RC_TESTEND)) label = tiohReadWord(h, nullptr);
  if (label.empty()) {
    if (!failed(h)) fail(h, "Label name expected");
    return -1;
  }
  return failed(h) ? -1 : labelIndex(h, label);
}

// A line is a conditional jump, a jump, a label or else an expression. `first` has already been
// read from the stream; lineStart allows going back to it.
bool handlerLine(tioHANDLE* h, const std::string& first, char* lineStart) {
  if (strcasecmp(first.c_str(), "If") == 0) {
    if (!compileExpression(h)) return false;
    std::string go = tiohReadChar(h, TIO_RC_TESTEND) ? "" : tiohReadWord(h, nullptr);
    if (strcasecmp(go.c_str(), "goto") != 0) {
      if (!failed(h)) fail(h, "Undefined word %s ('goto' keyword expected)", go.c_str());
      return false;
    }
    int32_t l = jumpLabel(h);
    if (l < 0) return false;
    // The jump follows the words of its condition and carries the label's index in the variable
    // list, not a line number. A jump to a label further down therefore needs no later patching.
    emit(SCRP_W_IFGOTO, l);
  } else if (strcasecmp(first.c_str(), "Goto") == 0) {
    int32_t l = jumpLabel(h);
    if (l < 0) return false;
    emit(SCRP_W_GOTO, l);
  } else if (!first.empty() && tiohReadChar(h, TIO_RC_PEEK | TIO_RC_THISLINE) == ':') {
    expect(h, ':');
    int32_t l = labelIndex(h, first);
    if (l < 0) return false;
    tioVAR* v = s_handler->variables->slots[l];
    if (!(v->flags & TIO_VAR_NOVALUE)) {
      fail(h, "%s: label name already exist", first.c_str());
      return false;
    }
    v->flags &= ~TIO_VAR_NOVALUE;
    // This line is appended only after the return, so the current count is the index it will get:
    // a label on the third line gets 2. It takes up a line of its own with no words.
    v->value.i = s_handler->lineCount;
  } else {
    // If the line turns out to be an expression, its first word belongs to it, so translation
    // starts over from the beginning.
    tiohSetCurPointer(h, lineStart);
    if (!compileExpression(h)) return false;
  }
  return endOfLine(h);
}

bool handlerSection(tioHANDLE* h, scrpSCRIPT* script) {
  std::string when = tiohReadWord(h, nullptr);
  bool pre = strcasecmp(when.c_str(), "PRE") == 0;
  if (!pre && strcasecmp(when.c_str(), "POST") != 0) {
    fail(h, "Undefined word %s (PRE or POST keyword expected)", when.c_str());
    return false;
  }
  if (!expect(h, ',')) return false;
  auto* grown = static_cast<scrpHANDLER*>(
      vekRealloc(script->handlers, sizeof(scrpHANDLER) * static_cast<size_t>(script->handlerCount + 1)));
  if (!grown) {
    fail(h, "Not enough memory to compile script");
    return false;
  }
  script->handlers = grown;
  scrpHANDLER* hd = &grown[script->handlerCount++];
  // The handler is counted before its contents are read. Zeroing it lets every failing return
  // below leave a half-built handler to scrpDestroy.
  std::memset(hd, 0, sizeof *hd);
  hd->pre = pre ? 1 : 0;
  hd->variables = tioVListCreate();
  if (!hd->variables) {
    fail(h, "Not enough memory to compile script");
    return false;
  }
  // Message and sender are translated without compileCB, so they are evaluated now and emit no
  // words.
  tioVAR* message = tiohTranslate(h, 0, nullptr);
  if (!need(h, message != nullptr)) return false;
  bool isInt = tioCastVar(message, TIO_T_INT);
  hd->message = message->value.i;
  tioDestroyVar(message);
  if (!isInt) {
    fail(h, "Type casting error");
    return false;
  }
  if (tiohReadChar(h, TIO_RC_PEEK | TIO_RC_THISLINE) == ',') {
    expect(h, ',');
    // The handler keeps this variable, and scrpDestroy releases it.
    hd->sender = tiohTranslate(h, 0, nullptr);
    if (!need(h, hd->sender != nullptr)) return false;
    if (hd->sender->type != TIO_T_INT && hd->sender->type != TIO_T_STRING) {
      fail(h, "Wrong sender identification: integer or )");
      return false;
    }
  }
  if (!endOfLine(h)) return false;
  // Points into script->handlers, which moves when it grows, so it may be set only while no other
  // handler is added and is cleared at the end.
  s_handler = hd;
  bool ok = true;
  while (ok) {
    if (!nextLine(h)) {
      ok = false;
      break;
    }
    // Taken before firstWord moves the stream, for handlerLine to return to.
    char* lineStart = tiohCurPointer(h);
    std::string first = firstWord(h);
    if (failed(h)) {
      ok = false;
      break;
    }
    if (strcasecmp(first.c_str(), "End") == 0) {
      ok = endOfLine(h);
      break;
    }
    std::vector<vekPtrInt> words;
    s_line = &words;
    ok = handlerLine(h, first, lineStart);
    // `words` dies with this pass of the loop, so the pointer to it must not outlast the call.
    s_line = nullptr;
    if (!ok) break;
    auto* lines =
        static_cast<scrpLINE*>(vekRealloc(hd->lines, sizeof(scrpLINE) * static_cast<size_t>(hd->lineCount + 1)));
    // One word more than needed, so that an empty label line still asks for a nonzero size and a
    // null result can only mean that memory ran out.
    vekPtrInt* copy = static_cast<vekPtrInt*>(vekMalloc(sizeof(vekPtrInt) * (words.size() + 1)));
    if (!lines || !copy) {
      // When only the copy failed, the lines have already moved and the old pointer is dead, so
      // the new one is kept for scrpDestroy. lineCount is unchanged, so the unfilled entry is not
      // visited.
      if (lines) hd->lines = lines;
      vekFree(copy);
      fail(h, "Not enough memory to compile script");
      ok = false;
      break;
    }
    hd->lines = lines;
    if (!words.empty()) std::memcpy(copy, words.data(), sizeof(vekPtrInt) * words.size());
    hd->lines[hd->lineCount].count = static_cast<int32_t>(words.size());
    hd->lines[hd->lineCount].words = copy;
    ++hd->lineCount;
  }
  if (ok) {
    // Only after the End line is it certain that a label was never defined, since jumps may point
    // forward. The loop goes on after an error, so each missing label is reported.
    for (int32_t i = 0; i < hd->variables->count; ++i) {
      tioVAR* v = hd->variables->slots[i];
      if (v && v->type == SCRP_T_LABEL && (v->flags & TIO_VAR_NOVALUE)) {
        fail(h, "Label %s not found", v->name);
        ok = false;
      }
    }
  }
  s_handler = nullptr;
  return ok;
}

// Passes over a section of another kind up to its End line.
bool skipSection(tioHANDLE* h) {
  for (;;) {
    if (!nextLine(h)) return false;
    // Unlike the compiled sections, this does not check what follows End on its line.
    if (strcasecmp(firstWord(h).c_str(), "End") == 0) return true;
  }
}

// A key of a type that `accept` refuses counts as missing, so a getter never reads the wrong kind
// of value. Names must match in case here. keysSection merges sections of equal name, so the
// search can end at the first match.
const scrpKEY* findKey(const scrpSCRIPT* script, const char* section, const char* key, bool (*accept)(uint32_t)) {
  if (!script || script->magic != SCRP_MAGIC || !section || !key) return nullptr;
  for (int32_t s = 0; s < script->sectionCount; ++s) {
    const scrpSECTION& sec = script->sections[s];
    if (std::strcmp(sec.name, section) != 0) continue;
    for (int32_t k = 0; k < sec.count; ++k)
      if (accept(sec.keys[k].type) && std::strcmp(sec.keys[k].name, key) == 0) return &sec.keys[k];
    return nullptr;
  }
  return nullptr;
}

bool isNumber(uint32_t t) { return t == SCRP_INT || t == SCRP_FLOAT; }
bool isString(uint32_t t) { return t == SCRP_STRING; }
// The whole type is compared, so neither a single Float nor an array of vectors passes.
bool isFloatArray(uint32_t t) { return t == (SCRP_FLOAT | SCRP_ARRAY); }

}  // namespace

// ---- Public functions -------------------------------------------------------

int scrpInit() {
  // The three types are registered together, so finding the first one stands for all.
  if (!tioFindType(SCRP_T_VALUE)) {
    tioRegisterType(SCRP_T_VALUE, 1, varHandler);
    tioRegisterType(SCRP_T_LABEL, 3, varHandler);
    tioRegisterType(SCRP_T_ENTITY, 3, varHandler);
  }
  tioHANDLE* previous = tioGetHandle();
  // The operator is registered with no stream current; the caller's handle is put back right
  // after.
  tioSetHandle(nullptr);
  uint8_t types[2] = {SCRP_T_ENTITY, SCRP_T_ENTITY};
  tioRegisterFunc("==", TIO_FUNC_BINARY, TIO_T_INT, 11, 2, types, entityEquals);
  tioSetHandle(previous);
  // A repeated call keeps the list and the constants already in it.
  if (!s_constants) s_constants = tioVListCreate();
  return s_constants ? 1 : 0;
}

void scrpTerm() {
  tioVListDestroy(s_constants);
  s_constants = nullptr;
  // Frees the array of pointers only, not the function records.
  vekFree(s_functions);
  s_functions = nullptr;
  s_functionCount = 0;
}

tioVLIST* scrpGetConstList() { return s_constants; }

int scrpAddConst(const char* name, int32_t value) {
  if (!s_constants || !name) return 0;
  return _tioVListAddVar(s_constants, name, TIO_T_INT, 0, value) == 1 ? 1 : 0;
}

int32_t scrpGetConst(const char* name) {
  tioVAR* v = s_constants && name ? tioVListFindVar(s_constants, name, TIO_T_INT) : nullptr;
  // A missing constant also yields 0, so only the error report tells it from a constant whose
  // value is 0.
  if (!v) {
    tioError("Variable %s not found", name ? name : "");
    return 0;
  }
  return v->value.i;
}

// Works on the current handle and must run before the stream is converted, since the names it adds
// are used in the script's expressions.
void scrpSetupHandle() {
  tioHANDLE* h = tioCurrentHandle();
  tiohSetCStyle(h);
  for (int32_t i = 0; s_constants && i < s_constants->count; ++i)
    if (s_constants->slots[i]) tioAddVar(s_constants->slots[i]);
  for (int32_t i = 0; i < s_functionCount; ++i) {
    const tioFUNC* f = s_functions[i];
    tioRegisterFunc(f->name, TIO_FUNC_FUNCTION, f->result, f->priority, f->count, f->types, f->proc);
  }
  // Gives scripts an entity of value 0 to compare with; "==" on two entities goes to entityEquals.
  tioAddVar_AUTO("ENT_NULL", SCRP_T_ENTITY, 0, 0);
}

scrpSCRIPT* scrpCreate() {
  scrpSCRIPT* s = static_cast<scrpSCRIPT*>(vekCalloc(1, sizeof(scrpSCRIPT)));
  if (s) s->magic = SCRP_MAGIC;
  return s;
}

void scrpDestroy(scrpSCRIPT* script) {
  // Cleans up finished scripts as well as those a failed compile left half built, and ignores null
  // or a record without the magic.
  if (!script || script->magic != SCRP_MAGIC) return;
  for (int32_t s = 0; s < script->sectionCount; ++s) {
    for (int32_t k = 0; k < script->sections[s].count; ++k) freeKey(&script->sections[s].keys[k]);
    vekFree(script->sections[s].keys);
  }
  vekFree(script->sections);
  for (int32_t i = 0; i < script->handlerCount; ++i) {
    scrpHANDLER& hd = script->handlers[i];
    for (int32_t l = 0; l < hd.lineCount; ++l) vekFree(hd.lines[l].words);
    vekFree(hd.lines);
    tioVListDestroy(hd.variables);
    tioDestroyVar(hd.sender);
  }
  vekFree(script->handlers);
  vekFree(script->dataCopy);
  script->magic = 0;
  vekFree(script);
}

scrpSCRIPT* _scrpConvertStream(const char* name) {
  tioHANDLE* h = tioCurrentHandle();
  scrpSCRIPT* script = scrpCreate();
  if (!script) {
    fail(h, "Not enough memory to compile script");
    return nullptr;
  }
  vekStrCopy(script->name, sizeof script->name, name ? name : "");
  // The section functions' results are not needed: each failure sets the error state, which ends
  // this loop.
  while (!failed(h) && tiohReadLine(h)) {
    if (!need(h, *tiohReadWord(h, "Section") != 0)) break;
    std::string kind = tiohReadWord(h, nullptr);
    if (!need(h, !kind.empty())) break;
    if (tioNameCompare(kind.c_str(), "Keys") == 0) keysSection(h, script);
    else if (tioNameCompare(kind.c_str(), "OnMessage") == 0) handlerSection(h, script);
    else skipSection(h);
  }
  // Cleared before scrpDestroy may free the handlers that s_handler could point to.
  s_handler = nullptr;
  s_line = nullptr;
  if (failed(h)) {
    scrpDestroy(script);
    return nullptr;
  }
  return script;
}

scrpSCRIPT* scrpConvertText(const char* name, const char* text, int32_t length) {
  if (!text || length < 0) return nullptr;
  // The caller's handle is put back on each path after this, including when the stream cannot be
  // opened.
  tioHANDLE* previous = tioGetHandle();
  tioHANDLE* h = tioInitMemory(text, length, TIO_READ | TIO_DIAG_LINE | TIO_DIAG_FILE | TIO_PREPROCESS);
  if (!h) {
    tioSetHandle(previous);
    return nullptr;
  }
  scrpSetupHandle();
  // Makes error reports name the script, as the text comes from memory.
  tiohChangeFileName(h, name ? name : "");
  scrpSCRIPT* script = _scrpConvertStream(name);
  tiohTermHandle(h);
  tioSetHandle(previous);
  return script;
}

int scrpGetInt(const scrpSCRIPT* script, const char* section, const char* key, int32_t* out) {
  const scrpKEY* k = findKey(script, section, key, isNumber);
  if (!k) return -1;
  // `out` may be null to ask only whether the key exists. A Float is cut toward zero (2.9 gives 2,
  // -2.9 gives -2), NaN gives 0, and values beyond the range take the nearest limit, as converting
  // them directly would be undefined. As a float the upper bound rounds to 2147483648, so
  // everything below it still fits.
  if (out)
    *out = k->type == SCRP_INT ? k->value.i
                               : (std::isnan(k->value.f)         ? 0
                                  : k->value.f >= 2147483647.0f  ? INT32_MAX
                                  : k->value.f <= -2147483648.0f ? INT32_MIN
                                                                 : static_cast<int32_t>(k->value.f));
  return 1;
}

int scrpGetFloat(const scrpSCRIPT* script, const char* section, const char* key, float* out) {
  const scrpKEY* k = findKey(script, section, key, isNumber);
  // Unlike scrpGetInt, a null `out` is an error here.
  if (!k || !out) return -1;
  *out = k->type == SCRP_INT ? static_cast<float>(k->value.i) : k->value.f;
  return 1;
}

int scrpGetString(const scrpSCRIPT* script, const char* section, const char* key, int32_t size, char* buffer) {
  const scrpKEY* k = findKey(script, section, key, isString);
  // The size is tested while still signed: a negative one would become a huge size_t in the copy.
  if (!k || !k->value.s || !buffer || size <= 0) return -1;
  vekStrCopy(buffer, static_cast<size_t>(size), k->value.s);
  return 1;
}

int32_t scrpGetFloatArray(const scrpSCRIPT* script, const char* section, const char* key, int32_t max,
                          float* out) {
  const scrpKEY* k = findKey(script, section, key, isFloatArray);
  if (!k || !out || max < 0) return -1;
  // Copies no more than the caller has room for: with 3 elements and a max of 2 it copies and
  // returns 2. A result equal to max can therefore mean that more were stored, while -1 means no
  // such array or bad arguments.
  int32_t n = max < k->count ? max : k->count;
  std::memcpy(out, k->value.p, sizeof(float) * static_cast<size_t>(n));
  return n;
}
