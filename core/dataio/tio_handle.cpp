// Stream handles: the record and what it owns, the current and default
// handles, the set of live handles (so a stale pointer is never trusted),
// the inert operation table, and closing. Opening lives in tio_open.cpp.
#include <strings.h>

#include <cstring>
#include <unordered_set>

#include "core/dataio/tio_local.h"
#include "platform/win/winpath.h"

// ---- State ------------------------------------------------------------------------

uint32_t vekErrorCode = VEK_ERR_NONE;

namespace {

// The handle that calls given a null handle fall back on; _tioH does the lookup. It is null until
// the default handle exists.
tioHANDLE* s_current = nullptr;
// Kept apart from the current one so that tioSetHandle can return to it, and so that
// tiohTermHandle can refuse to close it.
tioHANDLE* s_default = nullptr;
// Copy of the current handle's TIO_CASE flag, renewed by tioSetHandle, because _tioNameCompare
// gets no handle to ask.
bool s_caseSensitive = false;

std::unordered_set<const tioHANDLE*>& _live() {
  // Built on first use, so the set exists however early a handle is registered. It is searched by
  // address alone, without reading the record.
  static std::unordered_set<const tioHANDLE*> live;
  return live;
}

// Shared by the inert handle and by new records, so that readPointer is valid even without a line
// buffer. It is never freed.
char s_emptyLine[1] = {0};

}  // namespace

// ---- Internal functions ---------------------------------------------------------

void _tioSetupInert(tioOPS* o) {
  // Inert reads give zero and inert writes report 0, and neither sets the error state. The lambdas
  // capture nothing, so they convert to the plain function pointers of the table.
  o->readByte = [](tioHANDLE*) { return 0; };
  o->readWord = [](tioHANDLE*) -> uint16_t { return 0; };
  o->readDWord = [](tioHANDLE*) -> uint32_t { return 0; };
  o->readWordHF = o->readWord;
  o->readDWordHF = o->readDWord;
  o->readString = [](tioHANDLE*, char*, int) { return 0; };
  o->readPoint2D = [](tioHANDLE*, float*) { return 0; };
  o->readPoint3D = o->readPoint2D;
  o->readFloat = [](tioHANDLE*) { return 0.0f; };
  o->readFloatHF = o->readFloat;
  o->readBlock = [](tioHANDLE*, void*, int, int) { return 0; };
  o->writeByte = [](tioHANDLE*, int) { return 0; };
  o->writeWord = [](tioHANDLE*, uint16_t) { return 0; };
  o->writeDWord = [](tioHANDLE*, uint32_t) { return 0; };
  o->writeWordHF = o->writeWord;
  o->writeDWordHF = o->writeDWord;
  o->writeString = [](tioHANDLE*, const char*) { return 0; };
  o->writePoint2D = [](tioHANDLE*, const float*) { return 0; };
  o->writePoint3D = o->writePoint2D;
  o->writeFloat = [](tioHANDLE*, float) { return 0; };
  o->writeFloatHF = o->writeFloat;
  o->writeBlock = [](tioHANDLE*, const void*, int, int) { return 0; };
  o->tell = [](tioHANDLE*) -> int32_t { return 0; };
  o->seek = [](tioHANDLE*, int32_t, int) -> int32_t { return 0; };
  o->eof = [](tioHANDLE*) { return 0; };
}

// A read handle loses its writers and a write handle its readers, unless
// update mode keeps both; tell, seek and the end test always stay.
void _tioRestrictOps(tioHANDLE* h) {
  if (h->flags & TIO_UPDATE) return;
  tioOPS inert;
  _tioSetupInert(&inert);
  // Only an exact match of the masked bits takes operations away; any other combination keeps the
  // whole table.
  uint32_t m = h->flags & 0xB;
  if (m == TIO_READ) {
    h->op.writeByte = inert.writeByte;
    h->op.writeWord = inert.writeWord;
    h->op.writeDWord = inert.writeDWord;
    h->op.writeWordHF = inert.writeWordHF;
    h->op.writeDWordHF = inert.writeDWordHF;
    h->op.writeString = inert.writeString;
    h->op.writePoint2D = inert.writePoint2D;
    h->op.writePoint3D = inert.writePoint3D;
    h->op.writeFloat = inert.writeFloat;
    h->op.writeFloatHF = inert.writeFloatHF;
    h->op.writeBlock = inert.writeBlock;
  } else if (m == TIO_WRITE) {
    h->op.readByte = inert.readByte;
    h->op.readWord = inert.readWord;
    h->op.readDWord = inert.readDWord;
    h->op.readWordHF = inert.readWordHF;
    h->op.readDWordHF = inert.readDWordHF;
    h->op.readString = inert.readString;
    h->op.readPoint2D = inert.readPoint2D;
    h->op.readPoint3D = inert.readPoint3D;
    h->op.readFloat = inert.readFloat;
    h->op.readFloatHF = inert.readFloatHF;
    h->op.readBlock = inert.readBlock;
  }
}

// Before tioInit: an inert handle, so calls are harmless. Apart from _tioH,
// which every call goes through and which so stays small enough to inline.
[[gnu::noinline]] static tioHANDLE* _inertHandle() {
  // Built once, on the first call that finds neither a handle nor a current one. It is not in the
  // live set, so tioSetHandle and tiohTermHandle do not accept it.
  static tioHANDLE* inert = [] {
    static tioHANDLE record{};
    record.magic = 'TXIO';
    record.fd = -1;
    record.readPointer = s_emptyLine;
    _tioSetupInert(&record.op);
    return &record;
  }();
  return inert;
}

tioHANDLE* _tioH(tioHANDLE* h) {
  // A handle passed in is taken as it is, without a look in the live set; a caller must not pass
  // one that has been closed.
  if (h) return h;
  if (s_current) return s_current;
  return _inertHandle();
}

tioHANDLE* _tioDefaultHandle() { return s_default; }
bool _tioStarted() { return s_default != nullptr; }

tioHANDLE* _tioCreateRecord(uint32_t mode) {
  // The record starts zeroed, which lets _tioFreeRecord clean up after a failure at any step
  // below. It is not yet in the live set: _tioRegisterLive has to follow before tioSetHandle will
  // accept it.
  tioHANDLE* h = static_cast<tioHANDLE*>(vekCalloc(1, sizeof(tioHANDLE)));
  if (!h) return nullptr;
  h->magic = 'TXIO';
  h->flags = mode;
  h->fd = -1;
  h->line = 1;
  h->readPointer = s_emptyLine;
  std::memset(h->classes, 0xFF, sizeof(h->classes));
  std::memset(h->indent, ' ', sizeof(h->indent));
  bool ok = true;
  if (mode & TIO_BINARY) {
    h->terminator = 0;
  } else {
    h->terminator = '\n';
    h->quotes = vekStrDup("\"\"");
    h->lineBuffer = static_cast<char*>(vekCalloc(1, TIO_LINE_BUFFER));
    h->lineCapacity = h->lineBuffer ? TIO_LINE_BUFFER : 0;
    h->variables = tioVListCreate();
    h->keywords = tioVListCreate();
    // Failures are gathered in ok and handled in one place at the end, where everything obtained
    // so far is released together.
    ok = h->quotes && h->lineBuffer && h->variables && h->keywords;
    if (ok) h->readPointer = h->lineBuffer;
    // Lets text files test for this library with #ifdef.
    if (ok && s_default) ok = _tioVListAddVar(h->variables, "__TEXTIO__", TIO_T_INT, TIO_VAR_NOVALUE, 0) == 1;
  }
  h->lastError = static_cast<char*>(vekCalloc(1, TIO_SCRATCH));
  h->scratch = static_cast<char*>(vekCalloc(1, TIO_SCRATCH));
  ok = ok && h->lastError && h->scratch;
  if (ok && (mode & TIO_PREPROCESS)) {
    h->ifStack = static_cast<_tioIFSTACK*>(vekCalloc(1, sizeof(_tioIFSTACK)));
    h->includeStack = static_cast<_tioINCLUDESTACK*>(vekCalloc(1, sizeof(_tioINCLUDESTACK)));
    ok = h->ifStack && h->includeStack;
  }
  // The table is inert until a back end fills it in, so a call on a record that is not yet open
  // finds a valid function.
  _tioSetupInert(&h->op);
  if (!ok) {
    _tioFreeRecord(h);
    return nullptr;
  }
  return h;
}

void _tioFreeRecord(tioHANDLE* h) {
  if (!h) return;
  // The pointer leaves the live set before anything is freed, so that the calls made further down
  // can no longer select this handle.
  _live().erase(h);
  if (h->includeStack) {
    // Streams left open by an unfinished #include go with their includer.
    for (int i = h->includeStack->depth - 1; i >= 0; --i) {
      // The innermost stream goes first. An entry may name the includer itself, which is already
      // being freed here and is passed over.
      tioHANDLE* inner = h->includeStack->entry[i].handle;
      if (inner && inner != h) tiohTermHandle(inner);
    }
  }
  vekFree(h->quotes);
  vekFree(h->lineBuffer);
  tioVListDestroy(h->variables);
  tioVListDestroy(h->keywords);
  for (char* name : h->savedNames) vekFree(name);
  for (char* dir : h->includeDirs) vekFree(dir);
  vekFree(h->ifStack);
  vekFree(h->includeStack);
  vekFree(h->ops);
  vekFree(h->lastError);
  vekFree(h->scratch);
  vekFree(h->spans);
  // Closing clears this field after a commit or an abort, so a save still attached here was never
  // finished and is dropped.
  winSaveAbort(h->save);
  vekFree(h->readAhead);
  // Only the memory kind frees its data block here.
  if (h->kind == TIO_KIND_MEMORY) vekFree(h->data);
  h->magic = 0;
  vekFree(h);
}

void _tioRegisterLive(tioHANDLE* h) { _live().insert(h); }

bool _tioCaseSensitive() { return s_caseSensitive; }

int _tioNameCompare(const char* a, const char* b) {
  return s_caseSensitive ? std::strcmp(a, b) : strcasecmp(a, b);
}

void _tioShortRead(tioHANDLE* h) { h->flags |= TIO_ERROR; }

void _tioShortWrite(tioHANDLE* h, int err) {
  // Reported once per error state: a run of failing writes gives one message.
  if (!(h->flags & TIO_ERROR)) tioError("Error saving data to file (disk full?): code %i", err);
  h->flags |= TIO_ERROR;
}

// Start-up and shut-down of the default handle (called by tioInit/tioTerm).
int _tioCreateDefault() {
  // Binary mode spares the default handle the line buffer, quotes and variable lists of a text
  // handle.
  tioHANDLE* h = _tioCreateRecord(TIO_BINARY);
  if (!h) return 0;
  h->kind = TIO_KIND_NONE;
  _tioRegisterLive(h);
  s_default = h;
  s_current = h;
  s_caseSensitive = false;
  return 1;
}

void _tioDestroyDefault() {
  tioHANDLE* h = s_default;
  // Both pointers are cleared before the record is freed, so a call made meanwhile with a null
  // handle gets the inert one instead of a record being taken apart.
  s_default = nullptr;
  s_current = nullptr;
  _tioFreeRecord(h);
}

// ---- Public functions -------------------------------------------------------------

int tioSetHandle(tioHANDLE* h) {
  // Membership first: a stale or foreign pointer is never read.
  if (h && _live().count(h) && h->magic == 'TXIO') s_current = h;
  else s_current = s_default;
  if (s_current) {
    s_caseSensitive = (s_current->flags & TIO_CASE) != 0;
    // The case bit of the style is replaced by the one in the flags; the other style bits stay.
    s_current->style = (s_current->style & ~TIO_CASE) | (s_current->flags & TIO_CASE);
  } else {
    s_caseSensitive = false;
  }
  // The result is 1 even when the pointer was refused and the default handle was chosen instead.
  return 1;
}

// The default handle is given as null, which tioSetHandle turns back into the default, so a caller
// can save the current handle and restore it.
tioHANDLE* tioGetHandle() { return s_current == s_default ? nullptr : s_current; }

const char* tiohFileName(tioHANDLE* h) {
  h = _tioH(h);
  // The name is the handle's own buffer and goes with it. Other kinds, descriptors included, give
  // an empty string.
  return h->kind == TIO_KIND_FILE || h->kind == TIO_KIND_MEMORY ? h->fileName : "";
}

void tiohChangeFileName(tioHANDLE* h, const char* name) {
  h = _tioH(h);
  if (h->kind == TIO_KIND_FILE || h->kind == TIO_KIND_MEMORY)
    vekStrCopy(h->fileName, sizeof(h->fileName), name ? name : "");
}

int32_t tiohGetFileSize(tioHANDLE* h) { return _tioStreamSize(_tioH(h)); }

void* tiohGetMemoryPtr(tioHANDLE* h) {
  h = _tioH(h);
  return h->kind == TIO_KIND_MEMORY ? h->data : nullptr;
}

static bool _textReading(const tioHANDLE* h) {
  return h->kind != TIO_KIND_NONE && (h->flags & TIO_READ) && !(h->flags & TIO_BINARY);
}

int32_t tiohLineNmb(tioHANDLE* h) {
  h = _tioH(h);
  return _textReading(h) ? h->line : 0;
}

int32_t tiohCurIndent(tioHANDLE* h) {
  h = _tioH(h);
  if (!_textReading(h) || !h->lineBuffer || !h->readPointer) return 0;
  // A byte offset into the line buffer: a read pointer five bytes in gives 5.
  return static_cast<int32_t>(h->readPointer - h->lineBuffer);
}

int32_t tiohGetKind(tioHANDLE* h) { return _tioH(h)->kind; }
uint32_t tiohGetMode(tioHANDLE* h) { return _tioH(h)->flags; }

// A handle that wrote and met a failure does not close as a success.
static bool _writes(const tioHANDLE* h) { return (h->flags & (TIO_WRITE | TIO_NEWRW | TIO_UPDATE)) != 0; }

int tiohTermHandle(tioHANDLE* h) {
  // The live set is asked before the record is read, so closing a handle twice returns 0. The
  // default handle is not closed here but by _tioDestroyDefault.
  if (!h || h == s_default || !_live().count(h)) return 0;
  if (h->flags & TIO_WHOLE) {
    // Whole-file write: the file appears only now, in one piece.
    h->flags &= ~TIO_WHOLE;
    bool ok = !(h->flags & TIO_ERROR);
    // The file may have appeared since the handle was opened, so its absence is checked at the
    // moment of writing.
    if (ok && (h->flags & TIO_NOEXIST) && winExists(h->fileName)) {
      vekErrorCode = VEK_ERR_EXISTS;
      ok = false;
    }
    if (ok) ok = tiohMemFlushFile(h, h->fileName, (h->flags & TIO_APPEND) ? 1 : 0) == 1;
    if (!ok) {
      // The handle stays alive and becomes the current one, with its data still in memory.
      // TIO_WHOLE is already cleared, so a second call closes it without trying to write again.
      tioSetHandle(h);
      return 0;
    }
  }
  int result = 0;
  switch (h->kind) {
    case TIO_KIND_FILE: {
      // The stream is flushed before the commit below, and a failed flush keeps the new file from
      // replacing the target.
      result = _tioFileClose(h);
      if (h->save) {
        // The target is replaced only by a complete file.
        const bool keep = result && !(h->flags & TIO_ERROR) && !(h->flags & TIO_DELETE);
        if (keep) result = winSaveCommit(h->save) ? 1 : 0;
        else winSaveAbort(h->save);
        h->save = nullptr;
      }
      if (_writes(h) && (h->flags & TIO_ERROR)) result = 0;
      if (!result) tioError("Can't close file %s", h->fileName);
      break;
    }
    case TIO_KIND_FD:
      result = _tioFdClose(h);
      if (_writes(h) && (h->flags & TIO_ERROR)) result = 0;
      break;
    case TIO_KIND_MEMORY: result = 1; break;
    // A live handle of another kind is left as it was and stays registered.
    default: return 0;
  }
  // The named file goes, also when an older one stood where a writer's would have.
  if ((h->flags & TIO_DELETE) && h->fileName[0]) winRemove(h->fileName);
  // The record is freed even when the result is 0, so the caller's pointer is dead after this,
  // unlike after a failed whole-file write above.
  _tioFreeRecord(h);
  // The default handle becomes current, even if the handle just closed was not the current one.
  tioSetHandle(nullptr);
  return result;
}
