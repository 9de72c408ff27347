// Diagnostics of the QV reader and the kind handlers, and the checked reads
// that kind handlers use for strings and counted data inside a chunk.
#include <cstring>

#include "modeldb/mod_local.h"

// ---- Internal functions -----------------------------------------------------------

namespace {

const char* _nodeName(const modOBJECT* node) { return node ? node->name : ""; }

// Reads the string at the position, bounded by the chunk's end: up to cap - 1
// characters are kept; a longer string is skipped to its zero. The stream
// ends after the zero (or at the chunk's end when the chunk holds none).
bool _readString(const tiohbCHUNK* chunk, char* buffer, int64_t cap) {
  const int64_t at = tiohbTell(nullptr);
  const int64_t left = _modbChunkLeft(chunk);
  const int64_t n = left < cap ? left : cap;
  if (n > 0 && tiohbRead(nullptr, buffer, 1, static_cast<int>(n)) != n) return false;
  const void* zero = n > 0 ? std::memchr(buffer, 0, static_cast<size_t>(n)) : nullptr;
  if (zero) {
    const int64_t used = static_cast<const char*>(zero) - buffer + 1;
    if (used != n) tiohbSeek(nullptr, static_cast<int32_t>(at + used), 0);
    return !tiohGetErrorState(nullptr);
  }
  buffer[n < cap ? n : cap - 1] = 0;
  // Cut: skip the rest of the string up to its zero or the chunk's end.
  for (int64_t i = n; i < left; ++i)
    if (tiohbReadByte(nullptr) <= 0) break;
  return !tiohGetErrorState(nullptr);
}

}  // namespace

// ---- Public functions: diagnostics --------------------------------------------------------

void _modWrongChunk(modOBJECT* node, const tiohbCHUNK* chunk, uint32_t code) {
  if (code == 0 && node) code = node->kind;
  if (!chunk) {
    tioWarning("Wrong ChunkID: Unknown chunk (object 0x%08X entry)", code);
    return;
  }
  tioWarning((chunk->id & 0x800) ? "Wrong ChunkID: 0x%04X (object %s 0x%08X header entry)"
                                 : "Wrong ChunkID: 0x%04X (object %s 0x%08X entry)",
             chunk->id, _nodeName(node), code);
  if (static_cast<int64_t>(chunk->end) < tiohbTell(nullptr)) {
    tioError("Wrong chunk 0x%04X offset %i (file seek error in object %s 0x%08X)", chunk->id,
             static_cast<int32_t>(chunk->end), _nodeName(node), code);
    tiohSetErrorState(nullptr, 1);
  } else {
    tiohbSeek(nullptr, static_cast<int32_t>(chunk->end), 0);
  }
}

void _modWrongChunkLen(modOBJECT* node, const tiohbCHUNK* chunk, int32_t expected) {
  if (!chunk) return;
  const uint32_t code = node ? node->kind : 0;
  tioWarning((chunk->id & 0x800)
                 ? "Wrong chunk length %i (expected %i); ChunkID: 0x%04X (object 0x%08X header entry)"
                 : "Wrong chunk length %i (expected %i); ChunkID: 0x%04X (object 0x%08X entry)",
             static_cast<int32_t>(chunk->extra), expected, chunk->id, code);
  if (static_cast<int64_t>(chunk->end) >= tiohbTell(nullptr))
    tiohbSeek(nullptr, static_cast<int32_t>(chunk->end), 0);
}

int _modbDamaged(modOBJECT* node, const tiohbCHUNK* chunk, const char* what) {
  tioHANDLE* h = tioGetHandle();
  if (!tiohGetErrorState(h))
    tioError("Damaged model file %s: %s (chunk 0x%04X ending at %u, object %s 0x%08X)", tiohFileName(h),
             what ? what : "damaged chunk", chunk ? chunk->id : 0u, chunk ? chunk->end : 0u, _nodeName(node),
             node ? node->kind : 0u);
  tiohSetErrorState(h, 1);
  return 0;
}

// ---- Public functions: checked reads ---------------------------------------------------------

int64_t _modbChunkLeft(const tiohbCHUNK* chunk) {
  if (!chunk) return 0;
  const int64_t left = static_cast<int64_t>(chunk->end) - tiohbTell(nullptr);
  return left > 0 ? left : 0;
}

int _modbCheckCount(modOBJECT* node, const tiohbCHUNK* chunk, uint64_t count, uint64_t elementSize) {
  const uint64_t left = static_cast<uint64_t>(_modbChunkLeft(chunk));
  if (elementSize == 0 || count <= left / elementSize) return 1;
  char what[128];
  vekFormat(what, sizeof(what), "%llu entries of %llu bytes do not fit in the %llu bytes left",
            static_cast<unsigned long long>(count), static_cast<unsigned long long>(elementSize),
            static_cast<unsigned long long>(left));
  return _modbDamaged(node, chunk, what);
}

int _modbReadString(modOBJECT* /*node*/, const tiohbCHUNK* chunk, char* buffer, int max) {
  if (!buffer || max < 1) return 0;
  buffer[0] = 0;
  return _readString(chunk, buffer, max) ? 1 : 0;
}

char* _modbReadStringDup(modOBJECT* node, const tiohbCHUNK* chunk, int max) {
  int64_t cap = _modbChunkLeft(chunk) + 1;
  if (max > 0 && cap > max) cap = max;
  if (cap > INT32_MAX) {
    _modbDamaged(node, chunk, "string too long");
    return nullptr;
  }
  char* text = static_cast<char*>(vekMalloc(static_cast<size_t>(cap)));
  if (!text) {
    tioError("Not enough memory");
    return nullptr;
  }
  text[0] = 0;
  if (!_readString(chunk, text, cap)) {
    vekFree(text);
    return nullptr;
  }
  return text;
}
