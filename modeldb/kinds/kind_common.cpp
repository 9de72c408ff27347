// The handling every kind shares: typed chunks mapped onto record fields by a
// table (read in any order, written in table order), the older chunks that
// place transform nodes, copies of records, and the answers to the messages
// a kind has nothing of its own to do for.
#include <cmath>
#include <cstring>

#include "modeldb/kinds/kind_local.h"

// ---- Internal functions -----------------------------------------------------------

namespace {

// Offset of the first byte that belongs to the kind itself: past the common node and, for kinds
// flagged MODK_TRS, past the transform too. _copy starts here, so the target keeps its own header
// and transform.
size_t _kindDataStart(const modOBJECT* node) {
  return sizeof(modOBJECT) + ((node->kindRec->flags & MODK_TRS) ? sizeof(modTRS) : 0);
}

void _seekEnd(const tiohbCHUNK* chunk) {
  if (tiohbTell(nullptr) != static_cast<int32_t>(chunk->end))
    tiohbSeek(nullptr, static_cast<int32_t>(chunk->end), 0);
}

// 1 read, 0 failed, -1 no field of the table has the chunk's id.
int _loadField(const _kKIND& kind, modOBJECT* node, const tiohbCHUNK* chunk) {
  for (size_t i = 0; i < kind.fieldCount; ++i) {
    const _kFIELD& f = kind.fields[i];
    if (f.id != chunk->id) continue;
    char* at = reinterpret_cast<char*>(node) + f.offset;
    modTRS* trs = modGetTRS(node);
    float v[3] = {};
    switch (f.type) {
      case _KF_DWORD: return _modbReadDWord(node, chunk, reinterpret_cast<uint32_t*>(at));
      case _KF_FLOAT: return _kReadFloat(node, chunk, reinterpret_cast<float*>(at));
      case _KF_POINT: return _kReadFloats(node, chunk, reinterpret_cast<float*>(at), 3);
      case _KF_TEXT: return _modbReadString(node, chunk, at, static_cast<int>(f.size));
      case _KF_STRING: {
        // The new text is read before the old one is freed, so a failed read leaves the field as
        // it was and a repeated chunk replaces the string without leaking it.
        char* text = _modbReadStringDup(node, chunk, static_cast<int>(f.size));
        if (!text) return 0;
        char** field = reinterpret_cast<char**>(at);
        vekFree(*field);
        *field = text;
        return 1;
      }
      case _KF_SKIP: _seekEnd(chunk); return 1;
      case _KF_TRS_POS:
        if (!trs || !_kReadFloats(node, chunk, v, 3)) return 0;
        trs->pos = {v[0], v[1], v[2]};
        return 1;
      case _KF_TRS_SCALE:
        if (!trs || !_kReadFloat(node, chunk, v)) return 0;
        trs->scale = {v[0], v[0], v[0]};
        return 1;
      case _KF_TRS_DIR: {
        if (!trs || !_kReadFloats(node, chunk, v, 3)) return 0;
        const r3dV z{0.0f, 0.0f, 1.0f};
        const r3dV dir{v[0], v[1], v[2]};
        // Sets rot.y alone, from the negated angle between +z and the direction in the XZ plane;
        // rot.x and rot.z keep their values.
        trs->rot.y = -r3dVAngleXZ(&z, &dir);
        return 1;
      }
    }
  }
  return -1;
}

// Writes in the order saveBefore, table fields, saveAfter and stops at the first failure. A kind
// with an empty table, such as the grids, saves from a hook alone.
int _saveFields(const _kKIND& kind, const modOBJECT* node) {
  int ok = !kind.saveBefore || kind.saveBefore(node);
  for (size_t i = 0; i < kind.fieldCount && ok; ++i) {
    const _kFIELD& f = kind.fields[i];
    if (f.save == _KS_NEVER || (node->exState & f.exStateOff)) continue;
    const char* at = reinterpret_cast<const char*>(node) + f.offset;
    switch (f.type) {
      case _KF_DWORD: ok = tiohbChWriteDWord(nullptr, f.id, *reinterpret_cast<const uint32_t*>(at)); break;
      case _KF_FLOAT: ok = tiohbChWriteFloat(nullptr, f.id, *reinterpret_cast<const float*>(at)); break;
      case _KF_POINT: ok = tiohbChWritePoint(nullptr, f.id, reinterpret_cast<const float*>(at)); break;
      case _KF_TEXT:
        // Unless the field is marked _KS_ALWAYS, an empty text leaves no chunk.
        if (f.save == _KS_ALWAYS || at[0]) ok = tiohbChWriteString(nullptr, f.id, at);
        break;
      case _KF_STRING: {
        const char* text = *reinterpret_cast<char* const*>(at);
        if (f.save == _KS_ALWAYS || text) ok = tiohbChWriteString(nullptr, f.id, text);
        break;
      }
      // The skip and transform types are read but not written here.
      default: break;
    }
  }
  if (ok && kind.saveAfter) ok = kind.saveAfter(node);
  return ok && !tiohGetErrorState(nullptr);
}

// The owned strings of the table, then what the kind owns besides.
void _release(const _kKIND& kind, modOBJECT* node) {
  for (size_t i = 0; i < kind.fieldCount; ++i)
    if (kind.fields[i].type == _KF_STRING) {
      char** field = reinterpret_cast<char**>(reinterpret_cast<char*>(node) + kind.fields[i].offset);
      // Nulling the pointer lets FREE follow EMPTY without freeing the same string twice.
      vekFree(*field);
      *field = nullptr;
    }
  if (kind.release) kind.release(node);
}

void _wrongChunk(const _kKIND& kind, modOBJECT* node, const tiohbCHUNK* chunk) {
  if (kind.plainDiagnostics) {
    tioWarning("Wrong ChunkID: 0x%04X", chunk->id);
    _seekEnd(chunk);
  } else {
    _modWrongChunk(node, chunk, kind.code);
  }
}

// Both nodes must share kind and kind record, so their layouts match. The target's own data is
// released first, because the memcpy overwrites its pointers. After that the owned pointers are
// the source's and have to be replaced by copies before the target may be released.
int _copy(const _kKIND& kind, modOBJECT* node, const modOBJECT* source) {
  if (!source || source->kind != node->kind || source->kindRec != node->kindRec) return 0;
  _release(kind, node);
  const size_t start = _kindDataStart(node);
  if (node->kindRec->nodeSize > start)
    std::memcpy(reinterpret_cast<char*>(node) + start, reinterpret_cast<const char*>(source) + start,
                node->kindRec->nodeSize - start);
  // A failed copy is noted, not returned at once: the remaining strings and the duplicate hook
  // must still run, or their fields would go on pointing at the source's data.
  int ok = 1;
  for (size_t i = 0; i < kind.fieldCount; ++i)
    if (kind.fields[i].type == _KF_STRING &&
        !_kDupString(reinterpret_cast<char**>(reinterpret_cast<char*>(node) + kind.fields[i].offset)))
      ok = 0;
  if (kind.duplicate && !kind.duplicate(node)) ok = 0;
  return ok;
}

}  // namespace

// ---- Public functions ------------------------------------------------------------------

int _kReadFloat(modOBJECT* node, const tiohbCHUNK* chunk, float* out) { return _kReadFloats(node, chunk, out, 1); }

int _kReadFloats(modOBJECT* node, const tiohbCHUNK* chunk, float* out, int count) {
  if (!_modbCheckCount(node, chunk, static_cast<uint64_t>(count), 4)) return 0;
  for (int i = 0; i < count; ++i) out[i] = tiohbReadFloat(nullptr);
  return !tiohGetErrorState(nullptr);
}

int _kReadWords(void* out, int count) {
  // One block read: the words come in the stream's byte order, as
  // tiohbReadDWord gives them, without a call a word; a short read sets the
  // error state.
  if (count > 0) tiohbRead(nullptr, out, 4, count);
  return !tiohGetErrorState(nullptr);
}

// Goes through memcpy, so the words may be floats or unaligned data.
int _kWriteWords(const void* words, int count) {
  for (int i = 0; i < count; ++i) {
    uint32_t w;
    std::memcpy(&w, static_cast<const char*>(words) + 4 * i, 4);
    if (!tiohbWriteDWord(nullptr, w)) return 0;
  }
  return 1;
}

// Turns a pointer shared with a source into an own copy. Null is a valid value and succeeds; when
// the copy fails the field becomes null, so a later release cannot free the source's text.
bool _kDupString(char** text) {
  if (!*text) return true;
  *text = vekStrDup(*text);
  return *text != nullptr;
}

// Truncates toward zero, 2.9 to 2 and -2.9 to -2, after handling the values for which a plain cast
// is undefined. INT32_MAX has no exact float, so the upper test uses 2^31 with >=; -2^31 is exact
// and in range, so the lower test is strict.
int32_t _kToInt(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0f) return INT32_MAX;
  if (value < -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

int32_t _kProc(const _kKIND& kind, modOBJECT* node, uint32_t message, vekPtrInt parameter) {
  switch (message) {
    case MOD_MSG_REGISTER:
    case MOD_MSG_UNREGISTER:
    case MOD_MSG_INIT:
    case MOD_MSG_SAVE_HEADER:
    case MOD_MSG_BEFORE_LOAD:
    case MOD_MSG_ACK: return 1;
    case MOD_MSG_FREE:
    case MOD_MSG_EMPTY:
      if (node) _release(kind, node);
      return 1;
    case MOD_MSG_LOAD: {
      const tiohbCHUNK* chunk = reinterpret_cast<const tiohbCHUNK*>(parameter);
      if (!node || !chunk) return 0;
      // The kind's own loader goes first; a negative answer passes the chunk on to the table, and
      // a second one makes it unknown. An unknown chunk is reported and still counts as loaded
      // unless the stream is in error.
      int r = kind.load ? kind.load(node, chunk) : -1;
      if (r < 0) r = _loadField(kind, node, chunk);
      if (r >= 0) return r;
      _wrongChunk(kind, node, chunk);
      return !tiohGetErrorState(nullptr);
    }
    case MOD_MSG_SAVE: return node ? _saveFields(kind, node) : 0;
    case MOD_MSG_LOAD_HEADER: {
      const tiohbCHUNK chunk = _kHeaderChunk(parameter);
      if (kind.plainDiagnostics) _seekEnd(&chunk);
      else _modWrongChunk(nullptr, &chunk, kind.code);
      return !tiohGetErrorState(nullptr);
    }
    // A kind that wants less than a full copy for the two parameter messages has to catch them
    // before calling _kProc.
    case MOD_MSG_COPY:
    case MOD_MSG_COPY_PARAMS:
    case MOD_MSG_REPLACE_PARAMS:
      return node ? _copy(kind, node, reinterpret_cast<const modOBJECT*>(parameter)) : 0;
    default: return 0;
  }
}
