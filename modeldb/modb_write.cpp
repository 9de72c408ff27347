// The QV writer: signature, file name, one header entry for all kinds and
// one per registered kind (state-bit names from a header description, kind
// header chunks), then the node entries with their common sub-chunks, the
// kind's chunks and the children.
#include <cstring>

#include "modeldb/mod_local.h"

// ---- Internal functions -----------------------------------------------------------------

namespace {

constexpr const char* kUnknownName = "< UNKNOWN >";

bool _failed() { return tiohGetErrorState(nullptr) != 0; }

// Header of a chunk whose payload size is known (extra-field ids included).
bool _header(uint32_t id, uint32_t extra, uint32_t payload) {
  const int32_t at = tiohbTell(nullptr);
  const uint32_t size = tiohbHasExtra(id) ? 10 : 6;
  if (at < 0 || static_cast<uint64_t>(at) + size + payload > INT32_MAX) {
    tiohSetErrorState(nullptr, 1);
    return false;
  }
  tiohbWriteWord(nullptr, static_cast<uint16_t>(id));
  tiohbWriteDWord(nullptr, static_cast<uint32_t>(at) + size + payload);
  if (size == 10) tiohbWriteDWord(nullptr, extra);
  return !_failed();
}

uint32_t _stringChunkSize(const char* text) { return 6 + static_cast<uint32_t>(std::strlen(text)) + 1; }

// A value the state-bit keys may carry: hexadecimal digits only, not zero.
bool _hexValue(const char* text, uint32_t* value) {
  if (!text || !*text) return false;
  uint64_t v = 0;
  for (const char* p = text; *p; ++p) {
    int d = (*p >= '0' && *p <= '9')   ? *p - '0'
            : (*p >= 'a' && *p <= 'f') ? *p - 'a' + 10
            : (*p >= 'A' && *p <= 'F') ? *p - 'A' + 10
                                       : -1;
    if (d < 0) return false;
    v = v * 16 + static_cast<uint64_t>(d);
    if (v > UINT32_MAX) return false;
  }
  *value = static_cast<uint32_t>(v);
  return v != 0;
}

void _writeStateKeys(const modOBJECT* description) {
  static const struct {
    const char* prefix;
    uint32_t id;
  } kPrefixes[] = {
      {"State ", MODB_STATE_BITS}, {"ExState ", MODB_EXSTATE_BITS}, {"UsrState ", MODB_USRSTATE_BITS}};
  for (int32_t i = 0; i < description->keyCount; ++i) {
    const modKEY& key = description->keys[i];
    uint32_t value = 0;
    if (!_hexValue(key.value, &value)) continue;
    for (const auto& p : kPrefixes) {
      const size_t n = std::strlen(p.prefix);
      if (std::strncmp(key.name, p.prefix, n) != 0) continue;
      tiohbChWriteString(nullptr, MODB_STATE_NAME, key.name + n);
      tiohbChWriteDWord(nullptr, p.id, value);
      break;
    }
  }
}

bool _writeHeaderEntry(uint32_t code, modKIND* kind, const modOBJECT* header) {
  tiohbCHUNK c;
  tiohbWriteChunk(nullptr, &c, MODB_HEADER_ENTRY, code);
  tiohbChWriteString(nullptr, MODB_KIND_NAME, kind ? kind->name : "MOD_ALL");
  if (header) {
    const modOBJECT* d = modFindID(const_cast<modOBJECT*>(header), static_cast<int32_t>(code), MOD_EMPTY);
    if (d) _writeStateKeys(d);
  }
  // Kind header chunks belong to the format, description or not.
  if (kind && !_modCallCBFunc(kind, nullptr, MOD_MSG_SAVE_HEADER, reinterpret_cast<vekPtrInt>(kind)))
    tioWarning("Can't save header data (kind 0x%08X", code);
  if (!tiohbUpdateChunk(nullptr, &c)) tiohSetErrorState(nullptr, 1);
  return !_failed();
}

bool _writeKeys(const modOBJECT* node) {
  uint64_t payload = 0;
  for (int32_t i = 0; i < node->keyCount; ++i) {
    const modKEY& k = node->keys[i];
    payload += 6;
    if (k.name[0]) payload += _stringChunkSize(k.name);
    if (k.value) payload += _stringChunkSize(k.value);
  }
  if (payload > INT32_MAX ||
      !_header(MODB_KEY_LIST, static_cast<uint32_t>(node->keyCount), static_cast<uint32_t>(payload)))
    return false;
  for (int32_t i = 0; i < node->keyCount; ++i) {
    const modKEY& k = node->keys[i];
    uint32_t size = (k.name[0] ? _stringChunkSize(k.name) : 0) + (k.value ? _stringChunkSize(k.value) : 0);
    _header(MODB_KEY_ENTRY, 0, size);
    if (k.name[0]) tiohbChWriteString(nullptr, MODB_KEY_NAME, k.name);
    if (k.value) tiohbChWriteString(nullptr, MODB_KEY_VALUE, k.value);
  }
  return !_failed();
}

bool _writeEntry(modOBJECT* node, bool progress, int depth) {
  if (progress && node->kind == MOD_MESH && !vekProgress(node, VEK_PROGRESS_STEP, -1)) {
    _modbError("Process was canceled by user");
    return false;
  }
  if (_failed() || _modFindKind(node->kind) != node->kindRec) return false;
  if (depth > MODB_DEPTH_MAX) {
    _modbError("Object %s: nodes nested deeper than %i cannot be saved", node->name, MODB_DEPTH_MAX);
    return false;
  }
  tiohbCHUNK c;
  tiohbWriteChunk(nullptr, &c, MODB_ENTRY, node->kind);
  if (node->name[0] && !(node->state & MOD_ST_AUTONAME)) tiohbChWriteString(nullptr, MODB_NAME, node->name);
  _header(MODB_DWORD_LIST, 5, 20);
  const uint32_t words[5] = {static_cast<uint32_t>(node->id), static_cast<uint32_t>(node->hierId), node->state,
                             node->exState, node->usrState};
  for (uint32_t w : words) tiohbWriteDWord(nullptr, w);
  if (node->keyCount > 0 && !_writeKeys(node)) return false;
  if (const modTRS* trs = modGetTRS(node)) {
    tiohbChWriteDWord(nullptr, MODB_TRS_FLAGS, trs->flags);
    _header(MODB_TRS, 9, 36);
    const r3dV* v[3] = {&trs->pos, &trs->scale, &trs->rot};
    for (const r3dV* p : v) tiohbWritePoint3D(nullptr, &p->x);
  }
  if (!_modCallCBFunc(nullptr, node, MOD_MSG_SAVE, 0)) return false;
  for (modOBJECT* child = node->child; child; child = modGetNextChild(node, child))
    if (!_writeEntry(child, progress, depth + 1)) return false;
  if (!tiohbUpdateChunk(nullptr, &c)) tiohSetErrorState(nullptr, 1);
  return !_failed();
}

// A failed save leaves the stream in its error state, so that closing a file
// handle drops the temporary file and the old file stays.
int _result(bool ok) {
  if (!ok) tiohSetErrorState(nullptr, 1);
  return ok && !_failed() ? 1 : 0;
}

void _writeStart(const char* fileName) {
  tiohbChWriteDWord(nullptr, MODB_SIGNATURE, MODB_FILE_VERSION);
  tiohbChWriteString(nullptr, MODB_FILE_NAME, fileName);
}

// Runs a save whose offsets start at 0. A file or descriptor stream gets the
// bytes in one write from memory: patching each chunk's size on the stream
// itself would seek back and flush once a chunk. A failed save writes
// nothing and leaves the stream in its error state.
template <class F>
int _buffered(F&& save) {
  tioHANDLE* out = tioGetHandle();
  const int32_t kind = tiohGetKind(out);
  if ((kind != TIO_KIND_FILE && kind != TIO_KIND_FD) || tiohbTell(out) != 0 || tiohGetErrorState(out))
    return save();
  constexpr uint32_t kKept = TIO_BIGENDIAN | TIO_DIAG_LINE | TIO_DIAG_FILE | TIO_CASE;
  tioHANDLE* memory = tioInitMemory(nullptr, 0, TIO_WRITE | TIO_BINARY | (tiohGetMode(out) & kKept));
  tioSetHandle(out);
  if (!memory) return save();
  tiohChangeFileName(memory, tiohFileName(out));
  tioSetHandle(memory);
  int ok = save();
  const int32_t size = tiohbTell(memory);
  tioSetHandle(out);
  if (ok && size > 0) ok = tiohbWrite(out, tiohGetMemoryPtr(memory), 1, size) == size;
  tiohTermHandle(memory);
  tioSetHandle(out);
  return _result(ok != 0);
}

}  // namespace

// ---- Public functions ---------------------------------------------------------------------------

int modbSaveFile(const char* fileName, modOBJECT* root, const modOBJECT* header) {
  if (!root) return 0;
  if (!fileName) fileName = kUnknownName;
  return _buffered([&] {
    _writeStart(fileName);
    _writeHeaderEntry(MOD_ALL, nullptr, header);
    for (int32_t i = 0; modKIND* kind = _modGetKind(i); ++i) _writeHeaderEntry(kind->code, kind, header);
    vekProgress(fileName, VEK_PROGRESS_WRITE, modGetNObjects(root, MOD_MESH));
    const bool ok = _writeEntry(root, true, 0);
    vekProgress(nullptr, VEK_PROGRESS_DONE, 0);
    return _result(ok);
  });
}

int _modbSaveEntry(modOBJECT* node) {
  if (!node) return 0;
  return _buffered([&] {
    _writeStart("");
    return _result(_writeEntry(node, false, 0));
  });
}
