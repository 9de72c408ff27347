// The QV reader: signature and file name, header entries into the header
// description node, node entries with their common sub-chunks, keys, the
// transform and nested children, and kind chunks handed to the kind. The
// reader trusts nothing: headers must fit their parent and the file (the
// chunk layer checks), counts must fit their chunk, nesting is bounded, and
// any damage stops the load with the partial tree freed.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <thread>

#include "modeldb/mod_local.h"

// ---- Internal functions ---------------------------------------------------------------

namespace {

constexpr int kFileNameBuffer = 1024;
constexpr int kConditionMax = 1022;
constexpr int kStateNameBuffer = 64;
constexpr int32_t kEntryHeader = 10;
constexpr int32_t kLoadThreadsMax = 4;

// ---- State -------------------------------------------------------------------------

int32_t s_loadThreads = 0;  // 0: one a hardware thread, up to kLoadThreadsMax

bool _failed() { return tiohGetErrorState(nullptr) != 0; }

// One load: the stream, the mode, and whether any node needs its automatic
// name once the tree is complete.
struct Reader {
  tioHANDLE* h;
  bool image;
  bool progress;
  bool bigEndian;
  int32_t autoNamed;
};

// n u32 words of the chunk in one read, in the stream's byte order.
constexpr int kWordsMax = 9;

bool _readWords(Reader* r, modOBJECT* node, const tiohbCHUNK* c, uint32_t* out, int n) {
  if (n > kWordsMax || !_modbCheckCount(node, c, static_cast<uint64_t>(n), 4)) return false;
  uint8_t b[4 * kWordsMax];
  if (tiohbRead(r->h, b, 4, n) != n) return false;
  for (int i = 0; i < n; ++i) {
    const uint8_t* p = b + 4 * i;
    out[i] = r->bigEndian
                 ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]
                 : uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
  }
  return true;
}

bool _isOldCode(uint32_t code) { return code == MOD_NOTE || code == MOD_OPTIONS; }

uint32_t _kindOfCode(uint32_t code) { return _isOldCode(code) ? MOD_EMPTY : code; }

void _seek(uint32_t offset) { tiohbSeek(nullptr, static_cast<int32_t>(offset), 0); }

bool _readFloats(modOBJECT* node, const tiohbCHUNK* c, float* out, int count) {
  if (!_modbCheckCount(node, c, static_cast<uint64_t>(count), 4)) return false;
  for (int i = 0; i < count; ++i) out[i] = tiohbReadFloat(nullptr);
  return !_failed();
}

// Entry 0x0A05: an optional name and an optional value.
bool _readKeyEntry(modOBJECT* node, const tiohbCHUNK* entry) {
  char name[MOD_NAME_MAX] = "";
  char* value = nullptr;
  while (!_failed() && tiohbTell(nullptr) < static_cast<int32_t>(entry->end)) {
    tiohbCHUNK c;
    if (!_modbNextChunk(node, &c)) break;
    if (c.id == MODB_KEY_NAME) {
      _modbReadString(node, &c, name, sizeof(name));
    } else if (c.id == MODB_KEY_VALUE) {
      vekFree(value);
      value = _modbReadStringDup(node, &c, 0);
      if (!value && !_failed()) _modbError("Not enough memory");
    } else {
      _modWrongChunk(node, &c, 0);
    }
    if (!_failed()) _seek(c.end);
  }
  bool ok = !_failed() && modAddKey(node, name, value);
  if (!ok && !_failed()) _modbError("Not enough memory");
  vekFree(value);
  return ok;
}

// List 0x0604: the entries read (never more than announced) become keys;
// keys the node had before stay.
bool _readKeys(modOBJECT* node, const tiohbCHUNK* list) {
  const uint32_t announced = list->extra;
  if (!_modbCheckCount(node, list, announced, 6)) return false;
  uint32_t read = 0;
  while (!_failed() && tiohbTell(nullptr) < static_cast<int32_t>(list->end)) {
    tiohbCHUNK c;
    if (!_modbNextChunk(node, &c)) break;
    if (c.id != MODB_KEY_ENTRY) {
      _modWrongChunk(node, &c, 0);
      continue;
    }
    if (read >= announced) {
      _modbError("Too many 0x%08X entries (expected %i)", MODB_KEY_ENTRY, static_cast<int32_t>(announced));
      break;
    }
    ++read;
    if (!_readKeyEntry(node, &c)) break;
    _seek(c.end);
  }
  return !_failed();
}

// The five words of a DWORD_LIST: ID, HierID, State (whose visible bit the
// word sets), ExState and UsrState (ORed).
void _setWords(modOBJECT* node, const uint32_t* v) {
  node->id = static_cast<int32_t>(v[0]);
  node->hierId = static_cast<int32_t>(v[1]);
  node->state = (node->state & ~MOD_ST_VISIBLE) | v[2];
  node->exState |= v[3];
  node->usrState |= v[4];
}

// The nine floats of a TRS chunk: position, scale, rotation.
void _setTRS(modTRS* trs, const void* nine) {
  float f[9];
  std::memcpy(f, nine, sizeof(f));
  trs->pos = {f[0], f[1], f[2]};
  trs->scale = {f[3], f[4], f[5]};
  trs->rot = {f[6], f[7], f[8]};
}

bool _readDWordList(Reader* r, modOBJECT* node, const tiohbCHUNK* c) {
  if (c->extra < 5) {
    tioError("Object %s: wrong DWORD_LIST length %i", node->name, static_cast<int32_t>(c->extra));
    return false;
  }
  uint32_t v[5];
  if (!_readWords(r, node, c, v, 5)) return false;
  if (c->extra > 5) {
    tioWarning("Object %s: wrong DWORD_LIST length %i", node->name, static_cast<int32_t>(c->extra));
    _seek(c->end);
  }
  _setWords(node, v);
  return true;
}

void _unexpectedTRS(modOBJECT* node, const tiohbCHUNK* c) {
  tioWarning("Unexpected TRS chunk 0x%04X (object entry %s)", c->id, node->kindRec->name);
  _seek(c->end);
}

modOBJECT* _readEntry(Reader* r, modOBJECT* parent, const tiohbCHUNK* entry, int depth);

// ---- Common sub-chunks from the stream's buffer -------------------------------------
// Most sub-chunks of an entry are a name, the word list and the transform.
// While the stream's buffer holds the entry, these are decoded in place; the
// first chunk of another id or form, or whose header does not fit the entry,
// is left to the chunk reader, which reads and reports it as before.

// The payload [p, p + size) of a chunk of this id, taken when it has the
// exact form the writer gives it; false (nothing changed) else.
bool _commonChunk(modOBJECT* node, uint32_t id, uint32_t extra, const unsigned char* p, uint32_t size) {
  switch (id) {
    case MODB_NAME:
      // A whole name and its zero, which ends the chunk.
      if (size == 0 || size > sizeof(node->name) || std::memchr(p, 0, size) != p + size - 1) return false;
      std::memcpy(node->name, p, size);
      return true;
    case MODB_DWORD_LIST: {
      if (extra != 5 || size != 20) return false;
      const uint32_t v[5] = {_modbLE32(p), _modbLE32(p + 4), _modbLE32(p + 8), _modbLE32(p + 12),
                             _modbLE32(p + 16)};
      _setWords(node, v);
      return true;
    }
    case MODB_TRS_FLAGS:
    case MODB_TRS: {
      modTRS* trs = modGetTRS(node);
      if (!trs) return false;
      if (id == MODB_TRS_FLAGS) {
        if (size != 4) return false;
        trs->flags = _modbLE32(p);
        return true;
      }
      if (extra != 9 || size != 36) return false;
      _setTRS(trs, p);
      return true;
    }
    default: return false;
  }
}

// Decodes the common sub-chunks from the position up to `end` (the entry's
// end, checked against its parent and the file), each header with the checks
// of the chunk reader, and enters the next sub-chunk in place when its header
// fits: true and its header in *next then; false when the entry is done or
// the chunk reader is to read the next header.
bool _readInPlace(Reader* r, modOBJECT* node, uint32_t end, tiohbCHUNK* next) {
  const int32_t at = tiohbTell(r->h);
  if (at < 0 || static_cast<uint32_t>(at) >= end) return false;
  const uint32_t from = static_cast<uint32_t>(at);
  const unsigned char* base = tiohbPeekChunks(r->h, static_cast<int32_t>(end - from), 1);
  if (!base) return false;
  uint32_t done = from;
  _modbSPAN c;
  bool fits;
  while ((fits = _modbSpanChunk(base, from, done, end, &c)) &&
         _commonChunk(node, c.id, c.extra, base + (c.payload - from), c.end - c.payload))
    done = c.end;
  tiohbSkipPeeked(r->h, static_cast<int32_t>(done - from));
  return fits && tiohbEnterPeeked(r->h, next);
}

// One sub-chunk of an entry; false ends the entry (the node is then freed).
bool _readSubChunk(Reader* r, modOBJECT* node, const tiohbCHUNK* c, int depth) {
  modTRS* trs = (c->id == MODB_TRS || c->id == MODB_TRS_FLAGS) ? modGetTRS(node) : nullptr;
  uint32_t v = 0;
  switch (c->id) {
    case MODB_KEY_LIST: return _readKeys(node, c);
    case MODB_ID:
      if (_modbReadDWord(node, c, &v)) node->id = static_cast<int32_t>(v);
      return !_failed();
    case MODB_STATE:
      if (_modbReadDWord(node, c, &v)) node->state = (node->state & ~MOD_ST_VISIBLE) | v;
      return !_failed();
    case MODB_EXSTATE:
      if (_modbReadDWord(node, c, &v)) node->exState |= v;
      return !_failed();
    case MODB_HIERID:
      if (_modbReadDWord(node, c, &v)) node->hierId = static_cast<int32_t>(v);
      return !_failed();
    case MODB_NAME: return _modbReadString(node, c, node->name, sizeof(node->name)) != 0;
    case MODB_CONDITION: {
      char* text = _modbReadStringDup(node, c, kConditionMax + 1);
      if (!text) return false;
      int ok = modAddKey(node, "Condition", text);
      vekFree(text);
      if (!ok) _modbError("Not enough memory");
      return ok != 0;
    }
    case MODB_TRS_FLAGS:
      if (!trs) _unexpectedTRS(node, c);
      else if (_modbReadDWord(node, c, &v)) trs->flags = v;
      return !_failed();
    case MODB_DWORD_LIST: return _readDWordList(r, node, c);
    case MODB_TRS: {
      if (!trs) {
        _unexpectedTRS(node, c);
        return !_failed();
      }
      if (c->extra != 9) {
        _modWrongChunkLen(node, c, 9);
        return !_failed();
      }
      uint32_t w[9];
      if (!_readWords(r, node, c, w, 9)) return false;
      _setTRS(trs, w);
      return true;
    }
    case MODB_ENTRY: {
      const modKIND* kind = r->image ? _modFindKind(_kindOfCode(c->extra)) : nullptr;
      if (r->image && (!kind || !(kind->flags & MODK_CONTAINER))) {
        _seek(c->end);
        return true;
      }
      // A child that fails alone is dropped; damage ends the whole load.
      if (!_readEntry(r, node, c, depth + 1) && !_failed()) _seek(c->end);
      return !_failed();
    }
    default:
      if (_modCallCBFunc(nullptr, node, MOD_MSG_LOAD, reinterpret_cast<vekPtrInt>(c))) return !_failed();
      if (!_failed()) _seek(c->end);
      return false;
  }
}

// A header entry 0x9A00 of a registered kind (or of all kinds, '0000'),
// read into an 'EMPT' child of the description node.
bool _readHeaderEntry(modOBJECT* desc, const tiohbCHUNK* entry) {
  const uint32_t code = entry->extra;
  modKIND* kind = code == MOD_ALL ? nullptr : _modFindKind(code);
  modOBJECT* child = modCreate(MOD_EMPTY);
  if (!child) {
    _modbError("Not enough memory");
    return false;
  }
  child->id = static_cast<int32_t>(code);
  modAttach(child, desc);
  char bitName[kStateNameBuffer] = "";
  while (!_failed() && tiohbTell(nullptr) < static_cast<int32_t>(entry->end)) {
    tiohbCHUNK c;
    if (!_modbNextChunk(nullptr, &c)) break;
    uint32_t v = 0;
    switch (c.id) {
      case MODB_KIND_NAME: _modbReadString(child, &c, child->name, sizeof(child->name)); break;
      case MODB_STATE_NAME: _modbReadString(child, &c, bitName, sizeof(bitName)); break;
      case MODB_STATE_BITS:
      case MODB_EXSTATE_BITS:
      case MODB_USRSTATE_BITS: {
        if (!_modbReadDWord(child, &c, &v)) break;
        const char* prefix = c.id == MODB_STATE_BITS     ? "State "
                             : c.id == MODB_EXSTATE_BITS ? "ExState "
                                                         : "UsrState ";
        char key[MOD_NAME_MAX + 16];
        char value[16];
        vekFormat(key, sizeof(key), "%s%s", prefix, bitName);
        vekFormat(value, sizeof(value), "%08X", v);
        if (!modAddKey(child, key, value)) _modbError("Not enough memory");
        break;
      }
      default:
        if (!kind) {
          _modWrongChunk(nullptr, &c, code);
          break;
        }
        modbHEADERCHUNK block{c.id, c.end, c.extra, kind};
        if (!_modCallCBFunc(kind, nullptr, MOD_MSG_LOAD_HEADER, reinterpret_cast<vekPtrInt>(&block))) {
          if (!_failed()) _modbError("Header entry of kind 0x%08X: chunk 0x%04X refused", code, c.id);
          return false;
        }
        bitName[0] = 0;
        break;
    }
    if (!_failed()) _seek(c.end);
  }
  return !_failed();
}

// Pre-order over a tree without recursion.
template <class F>
void _preOrder(modOBJECT* root, F f) {
  modOBJECT* n = root;
  while (n) {
    f(n);
    if (n->child) {
      n = n->child;
      continue;
    }
    while (n != root && n->next == n->parent->child) n = n->parent;
    n = n == root ? nullptr : n->next;
  }
}

// Automatic names come last: a kind may look at the whole tree for them.
void _restoreNames(const Reader* r, modOBJECT* root) {
  if (!root || r->autoNamed == 0) return;
  _preOrder(root, [](modOBJECT* n) {
    if (n->state & MOD_ST_AUTONAME) _modCallCBFunc(nullptr, n, MOD_MSG_RESTORE_NAME, 0);
  });
}

// Signature, file name and header entries; the description node goes to
// *header.
int _readHeader(char* name, int32_t nameLength, int32_t* major, int32_t* minor, modOBJECT** header) {
  if (header) *header = nullptr;
  modOBJECT* desc = modCreate(MOD_DESCR);
  if (!desc || !modAddKey(desc, "App", "QV Header information")) {
    modDestroy(desc);
    _modbError("Not enough memory");
    return 0;
  }
  auto fail = [&]() {
    modDestroy(desc);
    return 0;
  };
  // Signature.
  tiohbCHUNK c;
  if (!_modbNextChunk(nullptr, &c)) return fail();
  int32_t maj = 0, min = 0;
  if (c.id == MODB_SIGNATURE_OLD) {
    float f[1];
    if (!_readFloats(nullptr, &c, f, 1)) return fail();
    if (!(std::fabs(f[0]) < 65536.0f)) {
      _modbError("Wrong file signature 0x%04X: file is corrupted or not .QV format", c.id);
      return fail();
    }
    maj = static_cast<int32_t>(f[0]);
    min = static_cast<int32_t>((f[0] - static_cast<float>(maj)) * 100.0f + 0.05f);
  } else if (c.id == MODB_SIGNATURE) {
    uint32_t v = 0;
    if (!_modbReadDWord(nullptr, &c, &v)) return fail();
    maj = static_cast<int32_t>(v >> 16);
    min = static_cast<int32_t>(v & 0xFFFF);
  } else {
    _modbError("Wrong file signature 0x%04X: file is corrupted or not .QV format", c.id);
    return fail();
  }
  _seek(c.end);
  if (major) *major = maj;
  if (minor) *minor = min;
  // File name.
  char fileName[kFileNameBuffer];
  if (!_modbNextChunk(nullptr, &c)) return fail();
  if (c.id != MODB_FILE_NAME) {
    _modbError("STRING chunk %04X; expected %04X", c.id, MODB_FILE_NAME);
    return fail();
  }
  if (!_modbReadString(nullptr, &c, fileName, sizeof(fileName))) return fail();
  _seek(c.end);
  if (name && nameLength >= 0) {
    std::strncpy(name, fileName, static_cast<size_t>(nameLength));
    name[nameLength] = 0;
  }
  // Header entries, up to the first chunk without bit 0x800.
  for (;;) {
    if (_failed()) return fail();
    const int32_t at = tiohbTell(nullptr);
    if (!_modbNextChunk(nullptr, &c)) return fail();
    if (!(c.id & 0x800)) {
      tiohbSeek(nullptr, at, 0);
      break;
    }
    if (c.id != MODB_HEADER_ENTRY) {
      _modWrongChunk(nullptr, &c, 0);
      continue;
    }
    const uint32_t code = c.extra;
    if (_isOldCode(code)) {
      _seek(c.end);
      continue;
    }
    if (code != MOD_ALL && !_modFindKind(code)) {
      tioWarning("Unregistered kind in header entry: 0x%08X", code);
      _seek(c.end);
      continue;
    }
    if (!_readHeaderEntry(desc, &c)) return fail();
    _seek(c.end);
  }
  if (header) *header = desc;
  else modDestroy(desc);
  return 1;
}

modOBJECT* _readEntry(Reader* r, modOBJECT* parent, const tiohbCHUNK* entry, int depth) {
  if (_failed()) return nullptr;
  const uint32_t code = entry->extra;
  modKIND* kind = _modFindKind(_kindOfCode(code));
  if (!kind) {
    tioWarning("Unregistered kind: 0x%08X, skip this branch", code);
    _seek(entry->end);
    return nullptr;
  }
  if (depth > MODB_DEPTH_MAX) {
    _modbError("Damaged model file %s: node entries nested deeper than %i (chunk 0x%04X ending at %u)",
               tiohFileName(r->h), MODB_DEPTH_MAX, entry->id, entry->end);
    return nullptr;
  }
  modOBJECT* node = _modCreateOfKind(kind);
  if (!node) {
    _modbError("Not enough memory");
    return nullptr;
  }
  if (parent) modAttach(node, parent);
  int32_t at = tiohbTell(r->h);
  node->fileOffset = at - kEntryHeader;
  node->file = r->h;
  if (_isOldCode(code) && !modAddKey(node, "PrevClass", code == MOD_NOTE ? "MOD_NOTE" : "MOD_OPTIONS")) {
    _modbError("Not enough memory");
    modDestroy(node);
    return nullptr;
  }
  bool failed = false;
  while (at < static_cast<int32_t>(entry->end)) {
    tiohbCHUNK c;
    if (r->bigEndian || !_readInPlace(r, node, entry->end, &c)) {
      at = tiohbTell(r->h);
      if (at >= static_cast<int32_t>(entry->end)) break;
      if (!_modbNextChunk(node, &c)) {
        failed = true;
        break;
      }
    }
    if (!_readSubChunk(r, node, &c, depth)) {
      failed = true;
      break;
    }
    at = tiohbTell(r->h);
    if (at != static_cast<int32_t>(c.end)) {
      if (tiohGetErrorState(r->h)) {
        failed = true;
        break;
      }
      tioWarning("Chunk 0x%08X was not succesfully loaded", c.end);
      at = tiohbSeek(r->h, static_cast<int32_t>(c.end), 0);
    }
  }
  if (!failed && r->progress && !vekProgress(node, VEK_PROGRESS_STEP, at))
    _modbError("Process was canceled by user");
  if (failed || tiohGetErrorState(r->h)) {
    modDestroy(node);
    return nullptr;
  }
  if (r->image) node->state |= MOD_ST_IMAGE;
  if (node->state & MOD_ST_AUTONAME) ++r->autoNamed;
  return node;
}

modOBJECT* _load(char* name, int32_t nameLength, int32_t* major, int32_t* minor, modOBJECT** header, bool image) {
  if (header) *header = nullptr;
  if (!image) {
    for (int32_t i = 0; modKIND* kind = _modGetKind(i); ++i)
      if (!_modCallCBFunc(kind, nullptr, MOD_MSG_BEFORE_LOAD, reinterpret_cast<vekPtrInt>(kind))) return nullptr;
  }
  Reader r{tioGetHandle(), image, !image, (tiohGetMode(nullptr) & TIO_BIGENDIAN) != 0, 0};
  const char* file = tiohFileName(r.h);
  modOBJECT* desc = nullptr;
  modOBJECT* root = nullptr;
  tiohbCHUNK c;
  _modFACEAHEAD* ahead = nullptr;
  const bool headerRead = _readHeader(name, nameLength, major, minor, &desc);
  if (headerRead) {
    int32_t size = 0;
    const unsigned char* held = image ? nullptr : tiohbHeldBytes(r.h, &size);
    const int32_t at = tiohbTell(r.h);
    if (held && at >= 0 && at <= size)
      ahead = _modMeshAheadStart(r.h, held, static_cast<uint32_t>(at), static_cast<uint32_t>(size),
                                 modbGetLoadThreads());
  }
  if (headerRead && _modbNextChunk(nullptr, &c)) {
    if (c.id != MODB_ENTRY) {
      _modbError("Wrong entry chunk definition");
    } else {
      if (!image) vekProgress(file, VEK_PROGRESS_READ, tiohGetFileSize(r.h));
      root = _readEntry(&r, nullptr, &c, 0);
      if (!image) vekProgress(nullptr, VEK_PROGRESS_DONE, 0);
    }
  }
  _modMeshAheadStop(ahead);
  if (!root) {
    // Whatever went wrong was reported where it was found; this names the file.
    if (_failed()) tioError("Model file %s was not loaded", file);
    modDestroy(desc);
    return nullptr;
  }
  _restoreNames(&r, root);
  if (header) *header = desc;
  else modDestroy(desc);
  return root;
}

}  // namespace

// ---- Public functions ------------------------------------------------------------------------

void _modbError(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vekVFormat(text, sizeof(text), format, args);
  va_end(args);
  tioError("%s", text);
  tiohSetErrorState(nullptr, 1);
}

bool _modbReadDWord(modOBJECT* node, const tiohbCHUNK* chunk, uint32_t* value) {
  if (!_modbCheckCount(node, chunk, 1, 4)) return false;
  *value = tiohbReadDWord(nullptr);
  return !_failed();
}

bool _modbNextChunk(modOBJECT* node, tiohbCHUNK* chunk) {
  const int32_t at = tiohbTell(nullptr);
  tiohbReadChunk(nullptr, chunk);
  if (!_failed()) return true;
  tioError(
      "Damaged model file %s: chunk 0x%04X at offset %i does not fit its parent or the file (object %s 0x%08X)",
      tiohFileName(nullptr), chunk->id, at, node ? node->name : "", node ? node->kind : 0u);
  return false;
}

void modbSetLoadThreads(int32_t threads) { s_loadThreads = std::max(threads, 0); }

int32_t modbGetLoadThreads() {
  if (s_loadThreads > 0) return s_loadThreads;
  const int32_t hardware = static_cast<int32_t>(std::thread::hardware_concurrency());
  return std::clamp(hardware, 1, kLoadThreadsMax);
}

modOBJECT* modbLoadFile(char* name, int32_t nameLength, int32_t* major, int32_t* minor, modOBJECT** header) {
  return _load(name, nameLength, major, minor, header, false);
}

modOBJECT* modbLoadImage(char* name, int32_t nameLength, int32_t* major, int32_t* minor, modOBJECT** header) {
  return _load(name, nameLength, major, minor, header, true);
}

modOBJECT* _modbLoadEntry() {
  tiohbCHUNK c;
  if (!_modbNextChunk(nullptr, &c)) return nullptr;
  if (c.id != MODB_ENTRY) {
    _modbError("Wrong entry chunk definition");
    return nullptr;
  }
  Reader r{tioGetHandle(), false, false, (tiohGetMode(nullptr) & TIO_BIGENDIAN) != 0, 0};
  modOBJECT* node = _readEntry(&r, nullptr, &c, 0);
  _restoreNames(&r, node);
  return node;
}
