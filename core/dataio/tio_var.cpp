// Typed variables: the registry of 30 types, the handlers of the twelve
// built-in types (binary forms here; text forms arrive with the text reader),
// and the operations on variables: create, copy, fill, get, cast, stream.
// Counts that arrive from a stream are checked before anything is allocated.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>

#include "core/dataio/tio_local.h"

// ---- State ------------------------------------------------------------------------

namespace {

// A slot whose type is 0 is free. tioRegisterType fills the first free slot and tioFindType scans
// from the start, so an all-zero table is an empty registry.
tioTYPE s_types[TIO_TYPE_MAX];
// Null until tioSetTextForm plugs one in.
tioTEXTFORM s_textForm = nullptr;

// ---- Internal functions ---------------------------------------------------------

// Text forms of the built-in types (write as text, read from text) belong to
// the text reader and writer, which plug them in with tioSetTextForm.
int32_t _textForm(tioVAR* var, uint32_t operation, tioHANDLE* h) {
  // With no text form installed, text reads and writes report failure (0) and leave the variable
  // alone.
  return s_textForm ? s_textForm(var, operation, h) : 0;
}

// Casting a float outside the int range is undefined in C++, so such values are clamped first. NaN
// needs its own test because it compares false with both limits. The constant 2147483647.0f rounds
// to 2147483648.0f; the largest float below it is 2147483520, which still fits.
int32_t _floatToInt(float f) {
  if (std::isnan(f)) return 0;
  if (f >= 2147483647.0f) return INT32_MAX;
  if (f <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(f);  // truncates toward zero
}

size_t _elementSize(uint32_t type) {
  switch (type) {
    case TIO_T_R2DVARRAY: return 8;
    case TIO_T_R3DVARRAY: return 12;
    default: return 4;
  }
}

// Replaces an array's elements with a copy of `count` elements.
int32_t _setElements(tioVAR* var, int32_t count, const void* elements) {
  // A null pointer is accepted only with a count of 0, which empties the array.
  if (count < 0 || count > TIO_ARRAY_MAX || (count > 0 && !elements)) return 0;
  void* copy = nullptr;
  if (count > 0) {
    size_t bytes = static_cast<size_t>(count) * _elementSize(var->type);
    copy = vekMalloc(bytes);
    if (!copy) return 0;
    std::memcpy(copy, elements, bytes);
  }
  // The old elements are freed only after the copy is made, so a failed allocation keeps the old
  // array, and `elements` may point into the array being replaced.
  vekFree(var->value.p);
  var->value.p = copy;
  var->count = count;
  return 1;
}

// Serves int, float and DWord. What `data` points to depends on the operation: a va_list for FILL
// and GET, the source variable for COPY, a stream handle for the text and binary forms. The casts
// at the top only relabel the pointer, and each case uses the one that fits.
int32_t _numberHandler(tioVAR* var, uint32_t op, void* data) {
  va_list* args = static_cast<va_list*>(data);
  tioHANDLE* h = static_cast<tioHANDLE*>(data);
  const bool isFloat = var->type == TIO_T_FLOAT;
  switch (op) {
    case TIO_VOP_INIT:
    case TIO_VOP_RELEASE: return 1;
    case TIO_VOP_COPY: var->value = static_cast<const tioVAR*>(data)->value; return 1;
    case TIO_VOP_FILL:
      // A float passed through "..." is promoted to double, so it must be fetched as a double.
      if (isFloat) var->value.f = static_cast<float>(va_arg(*args, double));
      else var->value.i = va_arg(*args, int32_t);
      return 1;
    case TIO_VOP_GET:
      if (isFloat) {
        float* out = va_arg(*args, float*);
        // A float flagged TIO_VAR_NOVALUE reports 0 and leaves the caller's variable as it was;
        // the int branch doesn't look at the flag.
        if ((var->flags & TIO_VAR_NOVALUE) || !out) return 0;
        *out = var->value.f;
      } else {
        int32_t* out = va_arg(*args, int32_t*);
        if (!out) return 0;
        *out = var->value.i;
      }
      return 1;
    case TIO_VOP_WRITETEXT:
    case TIO_VOP_READTEXT: return _textForm(var, op, h);
    case TIO_VOP_WRITEBIN:
      return isFloat ? tiohbWriteFloat(h, var->value.f) != 0 : tiohbWriteDWord(h, var->value.u) != 0;
    case TIO_VOP_READBIN: {
      if (isFloat) {
        float f = tiohbReadFloat(h);
        // The value is read into a local and stored only if the stream has no error, so a failed
        // read keeps the old number.
        if (tiohGetErrorState(h)) return 0;
        var->value.f = f;
      } else {
        uint32_t u = tiohbReadDWord(h);
        if (tiohGetErrorState(h)) return 0;
        var->value.u = u;
      }
      return 1;
    }
    case TIO_VOP_CONVERT:
      if (!isFloat) return 0;
      var->value.i = _floatToInt(var->value.f);
      return 1;
    default: return 0;
  }
}

// Records can only be created, copied and released here. The copy takes the value as it stands,
// and the other operations return 0.
int32_t _recordHandler(tioVAR* var, uint32_t op, void* data) {
  switch (op) {
    case TIO_VOP_INIT:
    case TIO_VOP_RELEASE: return 1;
    case TIO_VOP_COPY: var->value = static_cast<const tioVAR*>(data)->value; return 1;
    default: return 0;
  }
}

// The variable owns its text on the heap. Null means no text, but GET and WRITEBIN present it as
// an empty string.
int32_t _stringHandler(tioVAR* var, uint32_t op, void* data) {
  va_list* args = static_cast<va_list*>(data);
  tioHANDLE* h = static_cast<tioHANDLE*>(data);
  switch (op) {
    case TIO_VOP_INIT: var->value.s = nullptr; return 1;
    case TIO_VOP_RELEASE:
      vekFree(var->value.s);
      var->value.s = nullptr;
      return 1;
    case TIO_VOP_COPY:
    case TIO_VOP_FILL: {
      const char* text =
          op == TIO_VOP_COPY ? static_cast<const tioVAR*>(data)->value.s : va_arg(*args, const char*);
      // Duplicating before freeing keeps the old text when memory runs out, and lets the new text
      // be the variable's own.
      char* copy = text ? vekStrDup(text) : nullptr;
      if (text && !copy) return 0;
      vekFree(var->value.s);
      var->value.s = copy;
      return 1;
    }
    case TIO_VOP_GET: {
      // The caller passes the buffer size first and the buffer second; va_arg must fetch them in
      // that order.
      int size = va_arg(*args, int);
      char* out = va_arg(*args, char*);
      if (!out || size <= 0) return 0;
      vekStrCopy(out, static_cast<size_t>(size), var->value.s ? var->value.s : "");
      return 1;
    }
    case TIO_VOP_WRITETEXT:
    case TIO_VOP_READTEXT: return _textForm(var, op, h);
    case TIO_VOP_WRITEBIN: return tiohbWriteString(h, var->value.s ? var->value.s : "") != 0;
    case TIO_VOP_READBIN: {
      // Read whole, as long as the writer made it.
      char* text = nullptr;
      int32_t capacity = 0;
      const int32_t got = _tioReadWhole(_tioH(h), &text, &capacity);
      if (got <= 0 || tiohGetErrorState(h)) {
        if (got == TIO_WHOLE_TOO_LONG)
          tioError("String longer than %i characters", static_cast<int>(TIO_LINE_MAX));
        // A failed read may still have left a buffer in `text`, so it is freed on this path too.
        vekFree(text);
        return 0;
      }
      size_t len = std::strlen(text);
      // Drops one trailing terminator, if the stream's terminator was read along with the text:
      // with '\n' as terminator, "abc\n" becomes "abc". The length test guards text[len - 1]
      // against an empty string.
      if (len > 0 && text[len - 1] == _tioH(h)->terminator) text[len - 1] = 0;
      vekFree(var->value.s);
      // The buffer from _tioReadWhole is handed over, not copied; from here RELEASE frees it.
      var->value.s = text;
      return 1;
    }
    default: return 0;
  }
}

int32_t _vectorHandler(tioVAR* var, uint32_t op, void* data) {
  va_list* args = static_cast<va_list*>(data);
  tioHANDLE* h = static_cast<tioHANDLE*>(data);
  // Two floats for TIO_T_R2DV, three for the other type registered with this handler. FILL and GET
  // expect the caller's array to hold at least that many.
  const int n = var->type == TIO_T_R2DV ? 2 : 3;
  switch (op) {
    case TIO_VOP_INIT:
    case TIO_VOP_RELEASE: return 1;
    case TIO_VOP_COPY: var->value = static_cast<const tioVAR*>(data)->value; return 1;
    case TIO_VOP_FILL: {
      const float* p = va_arg(*args, const float*);
      if (!p) return 0;
      std::memcpy(var->value.v, p, sizeof(float) * n);
      return 1;
    }
    case TIO_VOP_GET: {
      float* out = va_arg(*args, float*);
      if (!out) return 0;
      std::memcpy(out, var->value.v, sizeof(float) * n);
      return 1;
    }
    case TIO_VOP_WRITETEXT:
    case TIO_VOP_READTEXT: return _textForm(var, op, h);
    case TIO_VOP_WRITEBIN:
      for (int i = 0; i < n; ++i)
        if (!tiohbWriteFloat(h, var->value.v[i])) return 0;
      return 1;
    case TIO_VOP_READBIN: {
      float v[3];
      // All components go into a local first and the error state is tested once, so a stream that
      // ends halfway doesn't leave a mix of old and new components.
      for (int i = 0; i < n; ++i) v[i] = tiohbReadFloat(h);
      if (tiohGetErrorState(h)) return 0;
      std::memcpy(var->value.v, v, sizeof(float) * n);
      return 1;
    }
    default: return 0;
  }
}

// Int arrays read back what they write: the count is checked against a
// ceiling and against the bytes the stream still holds before allocating.
int32_t _readIntArray(tioVAR* var, tioHANDLE* h) {
  uint32_t count = tiohbReadDWord(h);
  if (tiohGetErrorState(h) || count > static_cast<uint32_t>(TIO_ARRAY_MAX)) return 0;
  int32_t size = tiohGetFileSize(h);
  // The position is taken after the count was read, so size minus position is what remains for the
  // elements.
  int32_t at = tiohbTell(h);
  // With a size of 20 and a position of 8, 12 bytes remain: a count of 3 passes and 4 is refused.
  // The sum is done in 64 bits so it can't overflow. If the size or position is negative, this
  // test is skipped and only TIO_ARRAY_MAX bounds the count.
  if (size >= 0 && at >= 0 && static_cast<int64_t>(count) * 4 > static_cast<int64_t>(size) - at) return 0;
  int32_t* elements = count ? static_cast<int32_t*>(vekMalloc(count * sizeof(int32_t))) : nullptr;
  if (count && !elements) return 0;
  for (uint32_t i = 0; i < count; ++i) elements[i] = static_cast<int32_t>(tiohbReadDWord(h));
  if (tiohGetErrorState(h)) {
    vekFree(elements);
    return 0;
  }
  // The old array goes only once every element has been read, so each failure above leaves the
  // variable unchanged.
  vekFree(var->value.p);
  var->value.p = elements;
  var->count = static_cast<int32_t>(count);
  return 1;
}

// Keeps value.p and count in step: a null pointer goes with a count of 0. RELEASE restores that
// state, so the variable can be filled again afterwards.
int32_t _arrayHandler(tioVAR* var, uint32_t op, void* data) {
  va_list* args = static_cast<va_list*>(data);
  tioHANDLE* h = static_cast<tioHANDLE*>(data);
  switch (op) {
    case TIO_VOP_INIT:
      var->value.p = nullptr;
      var->count = 0;
      return 1;
    case TIO_VOP_RELEASE:
      vekFree(var->value.p);
      var->value.p = nullptr;
      var->count = 0;
      return 1;
    case TIO_VOP_COPY: {
      const tioVAR* src = static_cast<const tioVAR*>(data);
      return _setElements(var, src->count, src->value.p);
    }
    case TIO_VOP_FILL: {
      int32_t count = va_arg(*args, int32_t);
      const void* elements = va_arg(*args, const void*);
      return _setElements(var, count, elements);
    }
    // Takes the caller's capacity in elements, then the buffer, and returns how many elements were
    // copied: a capacity of 3 on an array of 5 gives 3. A capacity above 100 gives -1, as does an
    // empty R2DV or R3DV array; the other array types give 0 when empty.
    case TIO_VOP_GET: {
      if (var->type == TIO_T_WORDARRAY) return 0;
      int32_t max = va_arg(*args, int32_t);
      void* out = va_arg(*args, void*);
      if (max > 100) return -1;
      if ((var->type == TIO_T_R2DVARRAY || var->type == TIO_T_R3DVARRAY) && var->count <= 0) return -1;
      int32_t n = std::min(max, var->count);
      if (n <= 0 || !out) return 0;
      std::memcpy(out, var->value.p, static_cast<size_t>(n) * _elementSize(var->type));
      return n;
    }
    case TIO_VOP_WRITETEXT:
    case TIO_VOP_READTEXT: return var->type == TIO_T_INTARRAY ? _textForm(var, op, h) : 0;
    case TIO_VOP_WRITEBIN: {
      if (var->type != TIO_T_INTARRAY) return 0;
      // The count goes first and the elements follow, the layout _readIntArray expects.
      if (!tiohbWriteDWord(h, static_cast<uint32_t>(var->count))) return 0;
      const int32_t* e = static_cast<const int32_t*>(var->value.p);
      for (int32_t i = 0; i < var->count; ++i)
        if (!tiohbWriteDWord(h, static_cast<uint32_t>(e[i]))) return 0;
      return 1;
    }
    case TIO_VOP_READBIN: return var->type == TIO_T_INTARRAY ? _readIntArray(var, h) : 0;
    default: return 0;
  }
}

// Looks the handler up on every call. Null, for a null variable or an unregistered type, makes the
// callers below return 0 or do nothing.
tioTYPEPROC _handlerOf(const tioVAR* var) {
  if (!var) return nullptr;
  tioTYPE* t = tioFindType(var->type);
  return t ? t->handler : nullptr;
}

}  // namespace

void _tioRegisterBuiltinTypes() {
  tioRegisterType(TIO_T_INT, 1, _numberHandler);
  tioRegisterType(TIO_T_FLOAT, 1, _numberHandler);
  tioRegisterType(TIO_T_DWORD, 1, _numberHandler);
  tioRegisterType(TIO_T_RECORD, 4, _recordHandler);
  tioRegisterType(TIO_T_STRING, 3, _stringHandler);
  tioRegisterType(TIO_T_R2DV, 4, _vectorHandler);
  tioRegisterType(TIO_T_R3DV, 4, _vectorHandler);
  // Relies on the array type numbers being consecutive from TIO_T_INTARRAY to TIO_T_WORDARRAY.
  for (uint32_t t = TIO_T_INTARRAY; t <= TIO_T_WORDARRAY; ++t) tioRegisterType(t, 3, _arrayHandler);
}

// Destroy variables before calling this. Afterwards no handler is found, and tioDestroyVar frees
// the variable without the string or array it owns.
void _tioClearTypes() { std::memset(s_types, 0, sizeof(s_types)); }

// ---- Public functions -------------------------------------------------------------

void tioRegisterType(uint32_t type, uint32_t storage, tioTYPEPROC handler) {
  // Type 0 marks a free slot, so it can't be registered. A full table ignores the call, and if a
  // type is registered twice the earlier entry is the one found.
  if (type == 0 || !handler) return;
  for (tioTYPE& t : s_types) {
    if (t.type == 0) {
      t = {type, storage, handler};
      return;
    }
  }
}

tioTYPE* tioFindType(uint32_t type) {
  // Without this test, type 0 would match the first free slot.
  if (type == 0) return nullptr;
  for (tioTYPE& t : s_types)
    if (t.type == type) return &t;
  return nullptr;
}

tioVAR* tioCreateVar(uint32_t type) {
  tioTYPE* t = tioFindType(type);
  if (!t) return nullptr;
  tioVAR* var = static_cast<tioVAR*>(vekCalloc(1, sizeof(tioVAR)));
  if (!var) return nullptr;
  // The type is set before INIT so that a handler shared by several types can tell which one it
  // serves. The caller owns the result and frees it with tioDestroyVar.
  var->type = type;
  t->handler(var, TIO_VOP_INIT, nullptr);
  return var;
}

void tioDestroyVar(tioVAR* var) {
  if (!var) return;
  tioTYPEPROC handler = _handlerOf(var);
  if (handler) handler(var, TIO_VOP_RELEASE, nullptr);
  vekFree(var);
}

tioVAR* tioDuplicateVar(const tioVAR* var) {
  tioTYPEPROC handler = _handlerOf(var);
  if (!handler) return nullptr;
  tioVAR* copy = tioCreateVar(var->type);
  if (!copy) return nullptr;
  copy->flags = var->flags;
  std::memcpy(copy->name, var->name, sizeof(copy->name));
  // Ends the name even if the source filled its whole buffer without a terminator.
  copy->name[TIO_VAR_NAME - 1] = 0;
  // The const_cast is needed only because handlers take a plain void pointer; the built-in COPY
  // cases read the source as const.
  if (!handler(copy, TIO_VOP_COPY, const_cast<tioVAR*>(var))) {
    tioDestroyVar(copy);
    return nullptr;
  }
  return copy;
}

// The list is passed by pointer so the handler can consume it while the caller keeps charge of
// va_end. The arguments must match the variable's type: a double for a float, a count and then a
// pointer for an array.
int32_t _tioFillVar(tioVAR* var, va_list* args) {
  tioTYPEPROC handler = _handlerOf(var);
  return handler && args ? handler(var, TIO_VOP_FILL, args) : 0;
}

int32_t tioFillVar(tioVAR* var, ...) {
  va_list args;
  va_start(args, var);
  int32_t r = _tioFillVar(var, &args);
  va_end(args);
  return r;
}

// Keeps the variable with its name and type. A string or array returns to its state after INIT.
void tioEmptyVar(tioVAR* var) {
  tioTYPEPROC handler = _handlerOf(var);
  if (handler) handler(var, TIO_VOP_RELEASE, nullptr);
}

int32_t _tioGetVarValue(tioVAR* var, uint32_t type, va_list* args) {
  tioTYPEPROC handler = _handlerOf(var);
  if (!handler || !args) return 0;
  if (var->type == type) return handler(var, TIO_VOP_GET, args);
  // The cast is done on a duplicate, so asking for another type never changes the variable itself.
  // An int holding 3 asked for as TIO_T_FLOAT yields 3.0f. If no cast exists, the result is 0 and
  // the caller's output isn't touched.
  tioVAR* copy = tioDuplicateVar(var);
  if (!copy) return 0;
  int32_t r = 0;
  if (tioCastVar(copy, type)) {
    tioTYPEPROC cast = _handlerOf(copy);
    r = cast ? cast(copy, TIO_VOP_GET, args) : 0;
  }
  tioDestroyVar(copy);
  return r;
}

int32_t tioGetVarValue(tioVAR* var, uint32_t type, ...) {
  va_list args;
  va_start(args, type);
  int32_t r = _tioGetVarValue(var, type, &args);
  va_end(args);
  return r;
}

int32_t _tioGetVarInt(tioVAR* var) {
  int32_t v = 0;
  // A value of 0 and a failed read look the same to the caller.
  return tioGetVarValue(var, TIO_T_INT, &v) > 0 ? v : 0;
}

float _tioGetVarFloat(tioVAR* var) {
  float v = 0.0f;
  return tioGetVarValue(var, TIO_T_FLOAT, &v) > 0 ? v : 0.0f;
}

// Converts in place between int and float only, changing value and type together. Casting to the
// type already held succeeds, and other pairs return 0 with the variable unchanged.
int tioCastVar(tioVAR* var, uint32_t type) {
  if (!var) return 0;
  if (var->type == type) return 1;
  if (var->type == TIO_T_INT && type == TIO_T_FLOAT) {
    // Large ints are rounded to the nearest float: 16777217 becomes 16777216.0f.
    var->value.f = static_cast<float>(var->value.i);
    var->type = TIO_T_FLOAT;
    return 1;
  }
  if (var->type == TIO_T_FLOAT && type == TIO_T_INT) {
    var->value.i = _floatToInt(var->value.f);
    var->type = TIO_T_INT;
    return 1;
  }
  return 0;
}

int32_t tiohWriteTextVar(tioHANDLE* h, tioVAR* var) {
  tioTYPEPROC handler = _handlerOf(var);
  return handler ? handler(var, TIO_VOP_WRITETEXT, _tioH(h)) : 0;
}

// The handler signature isn't const, but the built-in WRITEBIN cases only read the variable.
int32_t tiohWriteBinVar(tioHANDLE* h, const tioVAR* var) {
  tioTYPEPROC handler = _handlerOf(var);
  return handler ? handler(const_cast<tioVAR*>(var), TIO_VOP_WRITEBIN, _tioH(h)) : 0;
}

int32_t tiohReadTextVar(tioHANDLE* h, tioVAR* var) {
  tioTYPEPROC handler = _handlerOf(var);
  return handler ? handler(var, TIO_VOP_READTEXT, _tioH(h)) : 0;
}

// When a read fails, the built-in handlers keep the variable's previous value.
int32_t tiohReadBinVar(tioHANDLE* h, tioVAR* var) {
  tioTYPEPROC handler = _handlerOf(var);
  return handler ? handler(var, TIO_VOP_READBIN, _tioH(h)) : 0;
}

// Returns the previous form so the caller can put it back. Passing null unplugs text handling.
tioTEXTFORM tioSetTextForm(tioTEXTFORM form) {
  tioTEXTFORM old = s_textForm;
  s_textForm = form;
  return old;
}
