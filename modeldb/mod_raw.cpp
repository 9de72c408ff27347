// Stand-in handler for kinds whose own handler is not built yet. It keeps a
// node's kind chunks as the bytes read and writes them back, so a file passes
// through the database without losing them. Chunk ends are absolute offsets:
// the end fields of a kept chunk and of the chunk trees found inside it are
// noted at load time (when they can be checked against real positions) and
// moved by the distance the chunk travels when it is written again.
#include <cstring>

#include "modeldb/mod_local.h"

// ---- Types ----------------------------------------------------------------------------

namespace {

struct RawChunk {
  uint32_t at;     // offset in the bytes
  int32_t origin;  // its start in the file it was read from
};

struct RawData {
  uint8_t* bytes;
  uint32_t size;
  RawChunk* chunks;
  uint32_t chunkCount;
  uint32_t* relocs;  // offsets of end fields in the bytes, ascending
  uint32_t relocCount;
  uint32_t relocCap;
};

struct RawNode {
  modOBJECT obj;
  RawData raw;
};

struct RawTRSNode {
  modOBJECT obj;
  modTRS trs;
  RawData raw;
};

constexpr int kScanDepth = 32;

// ---- Internal functions -------------------------------------------------------------------

RawData* _raw(modOBJECT* node) {
  if (node->kindRec->flags & MODK_TRS) return &reinterpret_cast<RawTRSNode*>(node)->raw;
  return &reinterpret_cast<RawNode*>(node)->raw;
}

void _free(RawData* r) {
  vekFree(r->bytes);
  vekFree(r->chunks);
  vekFree(r->relocs);
  *r = RawData{};
}

bool _big() { return (tiohGetMode(nullptr) & TIO_BIGENDIAN) != 0; }

uint32_t _get32(const uint8_t* p, bool big) {
  return big ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]
             : uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void _put32(uint8_t* p, uint32_t v, bool big) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (big ? 24 - 8 * i : 8 * i));
}

void _put16(uint8_t* p, uint16_t v, bool big) {
  p[big ? 1 : 0] = static_cast<uint8_t>(v);
  p[big ? 0 : 1] = static_cast<uint8_t>(v >> 8);
}

bool _grow(void** block, size_t count, size_t size) {
  void* p = vekRealloc(*block, count * size);
  if (!p) return false;
  *block = p;
  return true;
}

bool _addReloc(RawData* r, uint32_t at) {
  if (r->relocCount == r->relocCap) {
    uint32_t cap = r->relocCap ? r->relocCap * 2 : 16;
    if (!_grow(reinterpret_cast<void**>(&r->relocs), cap, sizeof(uint32_t))) return false;
    r->relocCap = cap;
  }
  r->relocs[r->relocCount++] = at;
  return true;
}

// Does [begin, end) of the bytes (file offsets from `origin`) hold exactly a
// chain of chunks? Then their end fields go to the reloc list (recursively).
bool _scan(RawData* r, uint32_t begin, uint32_t end, int64_t origin, int depth, bool big) {
  if (depth > kScanDepth || begin >= end) return false;
  const uint32_t mark = r->relocCount;
  uint32_t at = begin;
  while (at < end) {
    if (end - at < 6) break;
    const uint8_t* p = r->bytes + at;
    const uint16_t id = static_cast<uint16_t>(big ? (p[0] << 8) | p[1] : p[0] | (p[1] << 8));
    const int64_t fileEnd = _get32(p + 2, big);
    const uint32_t header = tiohbHasExtra(id) ? 10 : 6;
    const int64_t chunkEnd = fileEnd - origin;  // as an offset in the bytes
    if (chunkEnd < int64_t(at) + header || chunkEnd > int64_t(end)) break;
    if (!_addReloc(r, at + 2)) break;
    _scan(r, at + header, static_cast<uint32_t>(chunkEnd), origin, depth + 1, big);
    at = static_cast<uint32_t>(chunkEnd);
  }
  if (at == end) return true;
  r->relocCount = mark;
  return false;
}

int32_t _load(modOBJECT* node, const tiohbCHUNK* c) {
  RawData* r = _raw(node);
  const bool big = _big();
  const uint32_t header = tiohbHasExtra(c->id) ? 10 : 6;
  const int64_t payloadAt = tiohbTell(nullptr);
  const int64_t left = _modbChunkLeft(c);
  const int64_t start = payloadAt - header;
  if (start < 0 || int64_t(r->size) + header + left > INT32_MAX)
    return _modbDamaged(node, c, "kind data too large");
  const uint32_t at = r->size;
  const uint32_t total = header + static_cast<uint32_t>(left);
  if (!_grow(reinterpret_cast<void**>(&r->bytes), size_t(at) + total, 1) ||
      !_grow(reinterpret_cast<void**>(&r->chunks), r->chunkCount + 1, sizeof(RawChunk))) {
    tioError("Not enough memory");
    return 0;
  }
  uint8_t* p = r->bytes + at;
  _put16(p, c->id, big);
  _put32(p + 2, c->end, big);
  if (header == 10) _put32(p + 6, c->extra, big);
  if (left > 0 && tiohbRead(nullptr, p + header, 1, static_cast<int>(left)) != left) return 0;
  r->size += total;
  r->chunks[r->chunkCount++] = {at, static_cast<int32_t>(start)};
  // The chunk's own end field, then whatever chunk tree its payload holds.
  const int64_t origin = start - at;
  if (!_addReloc(r, at + 2)) {
    tioError("Not enough memory");
    return 0;
  }
  _scan(r, at + header, at + total, origin, 0, big);
  return 1;
}

int32_t _save(modOBJECT* node) {
  RawData* r = _raw(node);
  if (!r->size) return 1;
  const bool big = _big();
  const int64_t base = tiohbTell(nullptr);
  if (base < 0) return 0;
  uint8_t* out = static_cast<uint8_t*>(vekMalloc(r->size));
  if (!out) return 0;
  std::memcpy(out, r->bytes, r->size);
  uint32_t chunk = 0;
  for (uint32_t i = 0; i < r->relocCount; ++i) {
    const uint32_t at = r->relocs[i];
    while (chunk + 1 < r->chunkCount && r->chunks[chunk + 1].at <= at) ++chunk;
    const int64_t delta = base + r->chunks[chunk].at - r->chunks[chunk].origin;
    _put32(out + at, static_cast<uint32_t>(_get32(out + at, big) + delta), big);
  }
  const int ok = tiohbWrite(nullptr, out, 1, static_cast<int>(r->size)) == static_cast<int>(r->size);
  vekFree(out);
  return ok;
}

template <class T>
bool _dup(T** dst, const T* src, uint32_t count) {
  *dst = nullptr;
  if (!count) return true;
  *dst = static_cast<T*>(vekMalloc(sizeof(T) * count));
  if (*dst) std::memcpy(*dst, src, sizeof(T) * count);
  return *dst != nullptr;
}

int32_t _copy(modOBJECT* node, const modOBJECT* source) {
  RawData* r = _raw(node);
  const RawData* s = _raw(const_cast<modOBJECT*>(source));
  _free(r);
  r->size = s->size;
  r->chunkCount = s->chunkCount;
  r->relocCount = r->relocCap = s->relocCount;
  bool ok = _dup(&r->bytes, s->bytes, s->size) && _dup(&r->chunks, s->chunks, s->chunkCount) &&
            _dup(&r->relocs, s->relocs, s->relocCount);
  if (!ok) _free(r);
  return ok ? 1 : 0;
}

}  // namespace

// ---- Public functions ---------------------------------------------------------------------------

uint32_t _modRawNodeSize(uint32_t kindFlags) {
  return (kindFlags & MODK_TRS) ? sizeof(RawTRSNode) : sizeof(RawNode);
}

int32_t _modRawProc(modOBJECT* node, uint32_t message, vekPtrInt parameter) {
  switch (message) {
    case MOD_MSG_REGISTER:
    case MOD_MSG_UNREGISTER:
    case MOD_MSG_INIT:
    case MOD_MSG_SAVE_HEADER:
    case MOD_MSG_LOAD_HEADER:  // header chunks of such kinds are not kept
    case MOD_MSG_BEFORE_LOAD:
    case MOD_MSG_ACK: return 1;
    case MOD_MSG_FREE:
    case MOD_MSG_EMPTY:
      if (node) _free(_raw(node));
      return 1;
    case MOD_MSG_LOAD: return node && parameter ? _load(node, reinterpret_cast<const tiohbCHUNK*>(parameter)) : 0;
    case MOD_MSG_SAVE: return node ? _save(node) : 0;
    case MOD_MSG_COPY:
    case MOD_MSG_COPY_PARAMS:
    case MOD_MSG_REPLACE_PARAMS:
      return node && parameter ? _copy(node, reinterpret_cast<const modOBJECT*>(parameter)) : 0;
    default: return 0;
  }
}
