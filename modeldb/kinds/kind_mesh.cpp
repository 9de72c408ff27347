// The mesh kind: vertices, normals, the shared UV list, faces with their
// per-corner arrays and texture layers, skin weights kept in three pools,
// morph shapes, env entries and stripes; the current chunks and the older
// per-face layer chunks. Counts from files are checked against the chunk
// before anything is allocated, and per-corner arrays must match their face.
// Face entries are read in one pass from the stream's buffer where they can
// be, their arrays in the mesh's face store (the one home of that rule). A
// load held in memory decodes face lists ahead on worker threads (the only
// part of the model database that runs off the calling thread): they write
// only face arrays and store pieces of their own, which a mesh takes over.
#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "modeldb/kinds/kind2_local.h"
#include "platform/win/wincrash.h"

// ---- Types and constants --------------------------------------------------------------

// One face list decoded ahead: the list chunk, and what a worker (or the
// calling thread, when it comes first) decoded of it. Faces and store belong
// to the list until a mesh takes them.
struct _AheadList {
  uint32_t payload, end, extra;
  modFACE* faces;  // extra records, the first `read` decoded
  void* store;
  int32_t read;
  uint32_t stop;           // offset after the entries decoded
  std::atomic<int> state;  // kAheadFree, kAheadTaken, kAheadDone
};

// The lists of one load in file order, and the load it is nested in.
struct _modFACEAHEAD {
  tioHANDLE* handle;  // the stream whose bytes `file` holds
  const unsigned char* file;
  size_t count;
  _AheadList* lists;
  std::atomic<size_t> taken;  // the calling thread's place in `lists`
  std::atomic<size_t> next;   // the next list for a worker
  std::atomic<bool> stopping;
  int users;  // workers on it (under the pool's lock)
  _modFACEAHEAD* outer;
};

namespace {

constexpr int kAheadFree = 0;
constexpr int kAheadTaken = 1;
constexpr int kAheadDone = 2;

constexpr uint32_t kBox = 0x7414;
constexpr uint32_t kPrism = 0x8215;
constexpr uint32_t kSphere = 0x8216;  // radius first, unlike the volume chunks
constexpr uint32_t kPointA = 0x7029;
constexpr uint32_t kVerts = 0x7411;
constexpr uint32_t kNormals = 0x7412;
constexpr uint32_t kUvs = 0x7413;
constexpr uint32_t kPairs = 0x3422;
constexpr uint32_t kShapes = 0x7439;
constexpr uint32_t kFaceList = 0x0617;
constexpr uint32_t kWeightList = 0x062A;
constexpr uint32_t kBind = 0x5438;
constexpr uint32_t kValueB = 0x302E;
constexpr uint32_t kValueC = 0x302F;
constexpr uint32_t kPointB = 0x7030;
constexpr uint32_t kValueA = 0x3031;
constexpr uint32_t kEnvList = 0x0632;
constexpr uint32_t kStripeList = 0x0640;
constexpr uint32_t kFaceOpacity = 0x2022;

// Inside a face entry.
constexpr uint32_t kFaceVerts = 0x3419;
constexpr uint32_t kFaceVerts16 = 0x2419;
constexpr uint32_t kFaceNormals = 0x741A;
constexpr uint32_t kFaceBytes = 0x1428;
constexpr uint32_t kFaceValues = 0x3423;
constexpr uint32_t kFaceColour = 0x3020;
constexpr uint32_t kFaceUnused = 0x3021;
constexpr uint32_t kFaceTag = 0x3022;
constexpr uint32_t kFaceValueD = 0x3025;
constexpr uint32_t kFaceNormal = 0x7027;
constexpr uint32_t kLayerEntry = 0x023B;
constexpr uint32_t kLayerTexRef = 0x303C;
constexpr uint32_t kLayerCode = 0x303D;
constexpr uint32_t kLayerValueF = 0x303E;
// Older per-face layer chunks.
constexpr uint32_t kOldBaseUv16 = 0x2424;
constexpr uint32_t kOldBaseTex = 0x301E;
constexpr uint32_t kOldLm1Tex = 0x301F;
constexpr uint32_t kOldLm2Tex = 0x3024;
constexpr uint32_t kOldLmTexList = 0x3426;
constexpr uint32_t kOldBaseUvs = 0x641B;
constexpr uint32_t kOldLm1Uvs = 0x641C;
constexpr int kOldLmListMax = 6;  // 'LM_3' to 'LM_8'

// Inside weight and env entries.
constexpr uint32_t kWeightIds = 0x342C;
constexpr uint32_t kWeightValues = 0x542D;
constexpr uint32_t kEnvValues = 0x3437;
constexpr uint32_t kEnvA = 0x5434;
constexpr uint32_t kEnvB = 0x5435;
constexpr uint32_t kEnvC = 0x5436;

constexpr uint32_t kLayerBase = MOD_LAYER_BASE1;
constexpr uint32_t kLayerLm1 = MOD_LAYER_LM1;
constexpr uint32_t kLayerLm2 = MOD_LAYER_LM1 + 1;
constexpr uint32_t kLayerLm3 = MOD_LAYER_LM1 + 2;

// Smallest entries of the lists, to bound announced counts by the chunk.
constexpr uint64_t kFaceEntryMin = 6 + 4;  // header and corner count
constexpr uint64_t kLayerEntryMin = 6;     // an empty entry
constexpr uint64_t kEnvEntryMin = 6 + 4;   // header and count
constexpr uint64_t kStripeEntryMin = 6 + 10 + 20;
constexpr uint32_t kStripeWords = 5;
static_assert(sizeof(modSTRIPE::data) == 4 * kStripeWords);
constexpr uint32_t kBindFloats = 9;
constexpr uint32_t kWeightListExtra = 0xFFFFFFFF;

modMESH* _mesh(modOBJECT* node) { return reinterpret_cast<modMESH*>(node); }
const modMESH* _mesh(const modOBJECT* node) { return reinterpret_cast<const modMESH*>(node); }

// ---- The face store ----------------------------------------------------------------------

// Faces read in one pass take their arrays from the mesh's face store, one
// block a face, instead of a heap block an array: pieces chained newest
// first, blocks taken from the newest in turn, all freed with the face list.
struct _StorePiece {
  _StorePiece* next;
  size_t size;  // bytes after the header
  size_t used;
};
constexpr size_t kStoreHeader = (sizeof(_StorePiece) + 7) & ~size_t{7};
constexpr size_t kStorePieceMax = size_t{1} << 20;
constexpr size_t kStoreBytesPerFace = 64;  // a first piece's guess: a textured triangle

// A new piece of `size` bytes on top of the chain; false when memory ran out.
bool _storeAdd(void** store, size_t size) {
  auto* piece = static_cast<_StorePiece*>(vekMalloc(kStoreHeader + size));
  if (!piece) return false;
  *piece = {static_cast<_StorePiece*>(*store), size, 0};
  *store = piece;
  return true;
}

// `hint`: the bytes a first piece is likely to need; later pieces double.
// Without `grow` (a worker thread, which allocates nothing) null when the
// newest piece is full.
void* _storeTake(void** store, size_t bytes, size_t hint, bool grow) {
  bytes = (bytes + 7) & ~size_t{7};
  _StorePiece* p = static_cast<_StorePiece*>(*store);
  if (!p || p->size - p->used < bytes) {
    if (!grow) return nullptr;
    const size_t grown = p ? 2 * p->size : hint;
    if (!_storeAdd(store, std::max(bytes, std::min(grown, kStorePieceMax)))) return nullptr;
    p = static_cast<_StorePiece*>(*store);
  }
  void* block = reinterpret_cast<unsigned char*>(p) + kStoreHeader + p->used;
  p->used += bytes;
  return block;
}

void _storeFree(void** store) {
  for (auto* p = static_cast<_StorePiece*>(*store); p;) {
    _StorePiece* next = p->next;
    vekFree(p);
    p = next;
  }
  *store = nullptr;
}

// ---- Releasing --------------------------------------------------------------------------

void _freeFaces(modMESH* m) {
  for (int32_t i = 0; i < m->faceCount; ++i) modMeshFreeFace(&m->faces[i]);
  _kFreeArray(&m->faces, &m->faceCount);
  _storeFree(&m->faceStore);
}

void _freeEnvEntry(modENVENTRY* e) {
  vekFree(e->values);
  vekFree(e->a);
  vekFree(e->b);
  vekFree(e->c);
  e->values = nullptr;
  e->a = e->b = e->c = nullptr;
}

void _freeEnv(modMESH* m) {
  for (int32_t i = 0; i < m->envCount; ++i) _freeEnvEntry(&m->env[i]);
  _kFreeArray(&m->env, &m->envCount);
}

void _meshRelease(modOBJECT* node) {
  modMESH* m = _mesh(node);
  _freeFaces(m);
  _modMeshFreeWeights(m);
  _freeEnv(m);
  _kFreeArray(&m->verts, &m->vertCount);
  vekFree(m->normals);
  m->normals = nullptr;
  _kFreeArray(&m->uvs, &m->uvCount);
  _kFreeArray(&m->pairs, &m->pairCount);
  _kFreeArray(&m->shapes, &m->shapeCount);
  _kFreeArray(&m->stripes, &m->stripeCount);
}

// ---- Loading: faces and layers -------------------------------------------------------------

// A per-corner array must hold one element per corner of its face.
int _checkCorners(modOBJECT* node, const modFACE* f, const tiohbCHUNK* c) {
  if (c->extra == static_cast<uint32_t>(f->cornerCount)) return 1;
  return _kError("Mesh \"%s\": chunk 0x%04X holds %u corners, its face has %i", node->name, c->id, c->extra,
                 f->cornerCount);
}

// Replaces an owned array by a fresh one.
template <class T>
void _replace(T** field, T* value) {
  vekFree(*field);
  *field = value;
}

modINFOTYPE* _addLayer(modFACE* f, uint32_t code) {
  void* grown = vekRealloc(f->info, static_cast<size_t>(f->infoCount + 1) * sizeof(modINFOTYPE));
  if (!grown) {
    _kError("Not enough memory");
    return nullptr;
  }
  f->info = static_cast<modINFOTYPE*>(grown);
  modINFOTYPE* layer = &f->info[f->infoCount++];
  *layer = modINFOTYPE{};
  layer->texRef = -1;
  layer->code = code;
  return layer;
}

modINFOTYPE* _findLayer(modFACE* f, uint32_t code) {
  for (int32_t i = 0; i < f->infoCount; ++i)
    if (f->info[i].code == code) return &f->info[i];
  return nullptr;
}

modINFOTYPE* _layer(modFACE* f, uint32_t code) {
  modINFOTYPE* layer = _findLayer(f, code);
  return layer ? layer : _addLayer(f, code);
}

// An older light-map layer starts with the base layer's UV indices.
int _shareBaseUvs(modFACE* f, modINFOTYPE* layer) {
  if (layer->uvIndex) return 1;
  const modINFOTYPE* base = _findLayer(f, kLayerBase);
  if (!base || !base->uvIndex) return 1;
  layer->uvIndex = base->uvIndex;
  return _k2Dup(&layer->uvIndex, static_cast<uint64_t>(f->cornerCount)) ? 1 : _kError("Not enough memory");
}

int _oldLayerTex(modOBJECT* node, modFACE* f, const tiohbCHUNK* c, uint32_t code) {
  uint32_t ref = 0;
  if (!_modbReadDWord(node, c, &ref)) return 0;
  if (ref == 0xFFFFFFFF) return 1;
  modINFOTYPE* layer = _layer(f, code);
  if (!layer) return 0;
  layer->texRef = static_cast<int32_t>(ref);
  return _shareBaseUvs(f, layer);
}

int _oldLayerTexList(modOBJECT* node, modFACE* f, const tiohbCHUNK* c) {
  if (!_modbCheckCount(node, c, c->extra, 4)) return 0;
  for (uint32_t i = 0; i < c->extra; ++i) {
    const uint32_t ref = tiohbReadDWord(nullptr);
    if (i >= kOldLmListMax) continue;
    modINFOTYPE* layer = _addLayer(f, kLayerLm3 + i);
    if (!layer) return 0;
    layer->texRef = static_cast<int32_t>(ref);
    if (!_shareBaseUvs(f, layer)) return 0;
  }
  return !tiohGetErrorState(nullptr);
}

// Per-corner UVs of older files join the mesh's UV list; the layer points at them.
int _oldLayerUvs(modMESH* m, modFACE* f, const tiohbCHUNK* c, uint32_t code) {
  modOBJECT* node = &m->obj;
  if (!_checkCorners(node, f, c)) return 0;
  r2dV* uvs = nullptr;
  if (!_k2ReadFloats(node, c, c->extra, &uvs)) return 0;
  const uint64_t total = static_cast<uint64_t>(m->uvCount) + c->extra;
  uint32_t* index = static_cast<uint32_t*>(_k2Alloc(c->extra, sizeof(uint32_t)));
  r2dV* grown =
      total > INT32_MAX ? nullptr : static_cast<r2dV*>(vekRealloc(m->uvs, (total ? total : 1) * sizeof(r2dV)));
  if ((c->extra && !index) || !grown) {
    vekFree(uvs);
    vekFree(index);
    return _kError("Not enough memory");
  }
  m->uvs = grown;
  for (uint32_t i = 0; i < c->extra; ++i) {
    m->uvs[m->uvCount + i] = uvs[i];
    index[i] = static_cast<uint32_t>(m->uvCount) + i;
  }
  vekFree(uvs);
  m->uvCount = static_cast<int32_t>(total);
  modINFOTYPE* layer = _layer(f, code);
  if (!layer) {
    vekFree(index);
    return 0;
  }
  _replace(&layer->uvIndex, index);
  return 1;
}

int _loadLayer(modOBJECT* node, const modFACE* f, modINFOTYPE* layer, const tiohbCHUNK* e) {
  return _kReadChunks(node, e, [&](const tiohbCHUNK* c) -> int {
    switch (c->id) {
      case kLayerTexRef: return _k2ReadInt(node, c, &layer->texRef);
      case kLayerCode: return _modbReadDWord(node, c, &layer->code);
      case kLayerValueF: return _modbReadDWord(node, c, &layer->valueF);
      case MODB_FACE_TEX_UVIND: {
        if (c->extra != static_cast<uint32_t>(f->cornerCount)) {
          // Reported, and the load goes on without the indices.
          tioError("Wrong number of vertices in MODB_FACE_TEX_UVIND entry: expected %i, read %i", f->cornerCount,
                   static_cast<int32_t>(c->extra));
          return 1;
        }
        uint32_t* index = nullptr;
        if (!_k2ReadU32s(node, c, c->extra, &index)) return 0;
        _replace(&layer->uvIndex, index);
        return 1;
      }
      default: _modWrongChunk(node, c, MOD_MESH); return 1;
    }
  });
}

int _loadLayers(modOBJECT* node, modFACE* f, const tiohbCHUNK* c) {
  if (f->infoCount > 0) return _kError("MODB_FACE_TEX_LIST chunk error: mix old style and new style fields");
  if (!_modbCheckCount(node, c, c->extra, kLayerEntryMin)) return 0;
  f->info = static_cast<modINFOTYPE*>(_k2Alloc(c->extra, sizeof(modINFOTYPE)));
  if (c->extra && !f->info) return _kError("Not enough memory");
  for (uint32_t i = 0; i < c->extra; ++i) f->info[i].texRef = -1;
  const int32_t read =
      _kReadEntries(node, c, kLayerEntry, "Wrong QV file: layer entry chunk expected, read 0x%08X",
                    [&](int32_t i, const tiohbCHUNK* e) {
                      f->infoCount = i + 1;
                      return _loadLayer(node, f, &f->info[i], e);
                    });
  if (read < 0) return 0;
  f->infoCount = read;
  return 1;
}

int _loadFaceChunk(modMESH* m, modFACE* f, const tiohbCHUNK* c) {
  modOBJECT* node = &m->obj;
  const uint64_t n = static_cast<uint64_t>(f->cornerCount);
  switch (c->id) {
    case kFaceVerts:
    case kFaceVerts16:
    case kFaceValues:
    case kOldBaseUv16: {
      uint32_t* values = nullptr;
      if (!_checkCorners(node, f, c)) return 0;
      const int ok = (c->id == kFaceVerts || c->id == kFaceValues) ? _k2ReadU32s(node, c, n, &values)
                                                                   : _k2ReadU16s(node, c, n, &values);
      if (!ok) return 0;
      if (c->id == kFaceValues) {
        _replace(&f->cornerValues, values);
      } else if (c->id == kOldBaseUv16) {
        modINFOTYPE* layer = _layer(f, kLayerBase);
        if (!layer) {
          vekFree(values);
          return 0;
        }
        _replace(&layer->uvIndex, values);
      } else {
        _replace(&f->vertIndex, values);
      }
      return 1;
    }
    case kFaceNormals: {
      r3dV* normals = nullptr;
      if (!_checkCorners(node, f, c) || !_k2ReadFloats(node, c, n, &normals)) return 0;
      _replace(&f->cornerNormals, normals);
      return 1;
    }
    case kFaceBytes: {
      uint8_t* bytes = nullptr;
      if (!_checkCorners(node, f, c) || !_k2ReadBytes(node, c, n, &bytes)) return 0;
      _replace(&f->cornerBytes, bytes);
      return 1;
    }
    case kFaceColour: return _modbReadDWord(node, c, &f->colour);
    case kFaceUnused: {
      uint32_t unused = 0;
      return _modbReadDWord(node, c, &unused);
    }
    case kFaceTag: return _k2ReadInt(node, c, &f->tag);
    case kFaceValueD: return _modbReadDWord(node, c, &f->valueD);
    case kFaceNormal: return _kReadFloats(node, c, &f->normal.x, 3);
    case MODB_FACE_TEX_LIST: return _loadLayers(node, f, c);
    case kOldBaseTex: {
      uint32_t ref = 0;
      if (!_modbReadDWord(node, c, &ref)) return 0;
      modINFOTYPE* layer = _layer(f, kLayerBase);
      if (layer) layer->texRef = static_cast<int32_t>(ref);
      return layer != nullptr;
    }
    case kOldLm1Tex: return _oldLayerTex(node, f, c, kLayerLm1);
    case kOldLm2Tex: return _oldLayerTex(node, f, c, kLayerLm2);
    case kOldLmTexList: return _oldLayerTexList(node, f, c);
    case kOldBaseUvs: return _oldLayerUvs(m, f, c, kLayerBase);
    case kOldLm1Uvs: return _oldLayerUvs(m, f, c, kLayerLm1);
    default: _modWrongChunk(node, c, MOD_MESH); return 1;
  }
}

// ---- Loading: a face entry in one pass ----------------------------------------------------

// The common form of a face entry, decoded from bytes already in memory. Any
// other form (older chunks, unknown ids, damage, many layers) is left to the
// chunk-by-chunk reader, which reports it; nothing is read or kept then.
constexpr int kSpanLayersMax = 4;

// Where a value lies, as an offset from the entry's payload; 0 (the corner
// count's place) for none. Offsets, not pointers: a decoded form holds for
// every entry with the same headers in the same places.
struct _SpanLayer {
  uint32_t texRef, code, valueF, uvs;
};

struct _SpanFace {
  uint32_t corners;
  uint32_t verts, values, colour, valueD, tag, normal;
  bool hasLayers;
  uint32_t layersAnnounced;
  int32_t layerCount;
  _SpanLayer layers[kSpanLayersMax];  // the first layerCount
  uint64_t bytes;                     // the face's block: layer records, then arrays
};

// The headers of a decoded entry (offset, id, end, extra from the payload):
// the next entries of a list mostly repeat them, and an entry that has the
// same bytes in those places decodes alike, so it is checked header by header
// instead of walked.
constexpr int kShapeHeadersMax = 32;

struct _SpanShape {
  uint32_t size;  // payload bytes; 0: nothing recorded
  int32_t count;  // headers; beyond kShapeHeadersMax: too many to record
  // A header is checked as the 8 bytes at its place: id, end (from the
  // payload, shifted; the entry's place is added, which cannot carry: both
  // are offsets in a stream shorter than 2 GB) and, when it has one, the low
  // half of the extra field; the extra's high half apart. Once recorded, the
  // headers without an extra field come first (`plain` of them), so that
  // the check needs no branch a header: a mismatch is rare.
  int32_t plain;
  struct {
    uint64_t key;
    uint32_t at;
    uint16_t extraHigh;
    bool hasExtra;
  } headers[kShapeHeadersMax];
  _SpanFace face;
};

uint64_t _spanU64(const unsigned char* b) {
  uint64_t v;
  std::memcpy(&v, b, 8);
  return std::endian::native == std::endian::little ? v : __builtin_bswap64(v);
}

constexpr uint64_t kSpanLow48 = (uint64_t{1} << 48) - 1;

uint16_t _spanU16(const unsigned char* b) {
  uint16_t v;
  std::memcpy(&v, b, 2);
  return std::endian::native == std::endian::little ? v : __builtin_bswap16(v);
}

// The chunk at `at` inside [at, end), with the checks of the chunk reader;
// `at` moves to its end, `shape` (may be null) notes the header. False when
// it does not fit (the slow reader reports that). Inline: it runs a dozen
// times a face.
using _SpanChunk = _modbSPAN;
[[gnu::always_inline]] inline bool _spanNext(const unsigned char* base, uint32_t start, uint32_t* at, uint32_t end,
                                             _SpanChunk* c, _SpanShape* shape) {
  if (!_modbSpanChunk(base, start, *at, end, c)) return false;
  if (shape && shape->count++ < kShapeHeadersMax) {
    const bool hasExtra = c->payload - *at > 6;
    shape->headers[shape->count - 1] = {c->id | static_cast<uint64_t>(c->end - start) << 16 |
                                            static_cast<uint64_t>(hasExtra ? c->extra & 0xFFFF : 0) << 48,
                                        *at - start, static_cast<uint16_t>(c->extra >> 16), hasExtra};
  }
  *at = c->end;
  return true;
}

// Layer entries of a list whose header was read.
bool _spanLayers(const unsigned char* base, uint32_t start, const _SpanChunk& list, _SpanFace* s,
                 _SpanShape* shape) {
  if (s->hasLayers || list.extra > (list.end - list.payload) / kLayerEntryMin) return false;
  s->hasLayers = true;
  s->layersAnnounced = list.extra;
  _SpanChunk e, c;
  for (uint32_t at = list.payload; at < list.end;) {
    if (!_spanNext(base, start, &at, list.end, &e, shape) || e.id != kLayerEntry ||
        static_cast<uint32_t>(s->layerCount) >= list.extra || s->layerCount >= kSpanLayersMax)
      return false;
    _SpanLayer* l = &s->layers[s->layerCount++];
    *l = _SpanLayer{};
    for (uint32_t cat = e.payload; cat < e.end;) {
      if (!_spanNext(base, start, &cat, e.end, &c, shape)) return false;
      const uint32_t left = c.end - c.payload;
      const uint32_t p = c.payload - start;
      switch (c.id) {
        case kLayerTexRef:
        case kLayerCode:
        case kLayerValueF:
          if (left < 4) return false;
          (c.id == kLayerTexRef ? l->texRef : c.id == kLayerCode ? l->code : l->valueF) = p;
          break;
        case MODB_FACE_TEX_UVIND:
          if (c.extra != s->corners || s->corners > left / 4) return false;
          l->uvs = p;
          break;
        default: return false;
      }
    }
  }
  return true;
}

bool _spanFace(const unsigned char* base, uint32_t start, uint32_t end, _SpanFace* s, _SpanShape* shape) {
  *s = _SpanFace{};
  if (end - start < 4) return false;
  s->corners = _modbLE32(base);
  if (s->corners > INT32_MAX) return false;
  _SpanChunk c;
  for (uint32_t at = start + 4; at < end;) {
    if (!_spanNext(base, start, &at, end, &c, shape)) return false;
    const uint32_t left = c.end - c.payload;
    const uint32_t p = c.payload - start;
    switch (c.id) {
      case kFaceVerts:
      case kFaceValues:
        if (c.extra != s->corners || s->corners > left / 4) return false;
        (c.id == kFaceVerts ? s->verts : s->values) = p;
        break;
      case kFaceColour:
      case kFaceValueD:
      case kFaceTag:
        if (left < 4) return false;
        (c.id == kFaceColour ? s->colour : c.id == kFaceValueD ? s->valueD : s->tag) = p;
        break;
      case kFaceUnused:
        if (left < 4) return false;
        break;
      case kFaceNormal:
        if (left < 12) return false;
        s->normal = p;
        break;
      case MODB_FACE_TEX_LIST:
        if (!_spanLayers(base, start, c, s, shape)) return false;
        break;
      default: return false;
    }
  }
  // Every count was checked against the entry's bytes: the sum fits.
  const uint64_t words = s->corners;
  s->bytes = static_cast<uint64_t>(s->hasLayers ? s->layersAnnounced : 0) * sizeof(modINFOTYPE) +
             (s->verts ? 4 * words : 0) + (s->values ? 4 * words : 0);
  for (int32_t i = 0; i < s->layerCount; ++i) s->bytes += s->layers[i].uvs ? 4 * words : 0;
  return true;
}

// The entry decoded as the shape's when every recorded header is there again
// (and the corner count, which the checks of the arrays use); false else.
bool _spanSame(const _SpanShape& shape, const unsigned char* base, uint32_t start, uint32_t end) {
  if (!shape.size || shape.size != end - start || _modbLE32(base) != shape.face.corners) return false;
  const uint64_t place = static_cast<uint64_t>(start) << 16;
  // Two headers a step into two sums; the plain headers' mask once at the end.
  const auto* h = shape.headers;
  uint64_t plain0 = 0, plain1 = 0, extra = 0;
  int32_t i = 0;
  for (; i + 1 < shape.plain; i += 2) {
    plain0 |= _spanU64(base + h[i].at) ^ (h[i].key + place);
    plain1 |= _spanU64(base + h[i + 1].at) ^ (h[i + 1].key + place);
  }
  if (i < shape.plain) plain0 |= _spanU64(base + h[i].at) ^ (h[i].key + place);
  for (i = shape.plain; i < shape.count; ++i) {
    const unsigned char* b = base + h[i].at;
    extra |= (_spanU64(b) ^ (h[i].key + place)) | (_spanU16(b + 8) ^ h[i].extraHigh);
  }
  return (((plain0 | plain1) & kSpanLow48) | extra) == 0;
}

// Decodes the entry, through the shape when it repeats one (which a decode
// that walks records anew; `shape` may be null): the decoded form, in `s` or
// the shape's; null when the entry is left to the chunk reader.
const _SpanFace* _spanDecode(const unsigned char* base, uint32_t start, uint32_t end, _SpanFace* s,
                             _SpanShape* shape) {
  if (!shape) return _spanFace(base, start, end, s, nullptr) ? s : nullptr;
  if (_spanSame(*shape, base, start, end)) return &shape->face;
  shape->size = 0;
  shape->count = 0;
  if (!_spanFace(base, start, end, s, shape)) return nullptr;
  // Recorded when its headers are few and each has 8 bytes of the entry
  // from its place on, as the check reads them (a header with an extra
  // field has 10 bytes).
  bool fits = shape->count <= kShapeHeadersMax;
  for (int32_t i = 0; fits && i < shape->count; ++i) fits = shape->headers[i].at + 8 <= end - start;
  if (fits) {
    auto* h = shape->headers;
    shape->plain =
        static_cast<int32_t>(std::partition(h, h + shape->count, [](const auto& x) { return !x.hasExtra; }) - h);
    shape->size = end - start;
    shape->face = *s;
  }
  return s;
}

// `count` words of the span copied to `at`, which moves past them; null for
// none. A face has a handful, too few for a call to memcpy: a triangle's
// three are copied as one block of known size.
uint32_t* _spanWords(const unsigned char* base, uint32_t offset, uint32_t count, unsigned char** at) {
  if (!offset || !count) return nullptr;
  auto* out = reinterpret_cast<uint32_t*>(*at);
  if (count == 3) std::memcpy(out, base + offset, 12);
  else
    for (uint32_t i = 0; i < count; ++i) out[i] = _modbLE32(base + offset + 4 * static_cast<size_t>(i));
  *at += static_cast<size_t>(count) * 4;
  return out;
}

// A face record as its entry finds it: empty, without a shader tag. Copied
// from a ready record: clearing it in place compiles to a string store that
// costs more than the rest of a face.
modFACE* _newFace(modFACE* f) {
  static const modFACE kNew = [] {
    modFACE n{};
    n.tag = -1;
    return n;
  }();
  std::memcpy(static_cast<void*>(f), &kNew, sizeof(modFACE));
  return f;
}

// Decodes a face entry's payload [start, end), held in memory at `base`; 1
// when read, its arrays in one block of the face store (_storeTake); 0 when
// it is left to the chunk-by-chunk reader (nothing is kept then).
int _faceFromSpan(void** store, bool grow, modFACE* f, const unsigned char* base, uint32_t start, uint32_t end,
                  size_t hint, _SpanShape* shape) {
  _SpanFace decoded;
  const _SpanFace* sp = _spanDecode(base, start, end, &decoded, shape);
  if (!sp) return 0;
  const _SpanFace& s = *sp;
  const uint32_t infoCount = s.hasLayers ? s.layersAnnounced : 0;
  const uint64_t bytes = s.bytes;
  unsigned char* block = nullptr;
  if (bytes && !(block = static_cast<unsigned char*>(_storeTake(store, static_cast<size_t>(bytes), hint, grow))))
    return 0;
  modINFOTYPE* info = infoCount ? reinterpret_cast<modINFOTYPE*>(block) : nullptr;
  unsigned char* next = block + static_cast<size_t>(infoCount) * sizeof(modINFOTYPE);
  for (uint32_t i = 0; i < infoCount; ++i) {
    info[i] = modINFOTYPE{};
    info[i].texRef = -1;
  }
  for (int32_t i = 0; i < s.layerCount; ++i) {
    const _SpanLayer& l = s.layers[i];
    if (l.texRef) info[i].texRef = static_cast<int32_t>(_modbLE32(base + l.texRef));
    if (l.code) info[i].code = _modbLE32(base + l.code);
    if (l.valueF) info[i].valueF = _modbLE32(base + l.valueF);
    info[i].uvIndex = _spanWords(base, l.uvs, s.corners, &next);
  }
  f->cornerCount = static_cast<int32_t>(s.corners);
  f->vertIndex = _spanWords(base, s.verts, s.corners, &next);
  f->cornerValues = _spanWords(base, s.values, s.corners, &next);
  f->info = info;
  f->infoCount = s.layerCount;
  f->stored = bytes != 0;
  if (s.colour) f->colour = _modbLE32(base + s.colour);
  if (s.valueD) f->valueD = _modbLE32(base + s.valueD);
  if (s.tag) f->tag = static_cast<int32_t>(_modbLE32(base + s.tag));
  if (s.normal) std::memcpy(&f->normal.x, base + s.normal, 12);
  return 1;
}

// The entry whose header was read, in one pass when the stream's buffer holds
// it; 0 when it is left to the chunk-by-chunk reader (the stream has not
// moved then).
int _loadFaceSpan(modMESH* m, modFACE* f, const tiohbCHUNK* e, size_t hint) {
  const int32_t at = tiohbTell(nullptr);
  if (at < 0 || static_cast<uint32_t>(at) > e->end) return 0;
  const int32_t size = static_cast<int32_t>(e->end - static_cast<uint32_t>(at));
  // Lists, entries and their arrays: three levels below the face entry.
  const unsigned char* base = tiohbPeekChunks(nullptr, size, 3);
  if (!base || !_faceFromSpan(&m->faceStore, true, f, base, static_cast<uint32_t>(at), e->end, hint, nullptr))
    return 0;
  tiohbSkipPeeked(nullptr, size);
  return 1;
}

// The list's face entries from entry `read` on (at the stream's place),
// headers included, while the stream's buffer holds them whole and they have
// the common form: the header gets the checks of the chunk reader. The rest
// of the list is taken in one piece when the buffer holds it, else entry by
// entry. The count read (m->faceCount); the stream stands after them, at the
// first entry left to the chunk reader.
int32_t _loadFaceRun(modMESH* m, const tiohbCHUNK* list, size_t hint, int32_t read) {
  const uint32_t header = tiohbHeaderSize(MODB_FACE_ENTRY);
  _SpanShape shape;
  shape.size = 0;
  while (static_cast<uint32_t>(read) < list->extra) {
    const int32_t at = tiohbTell(nullptr);
    if (at < 0 || static_cast<uint64_t>(at) + header > list->end) break;
    const uint32_t from = static_cast<uint32_t>(at);
    // The entries, their lists, the lists' entries and arrays.
    uint32_t stop = list->end;
    const unsigned char* base = tiohbPeekChunks(nullptr, static_cast<int32_t>(stop - from), 4);
    if (!base) {
      const unsigned char* b = tiohbPeekChunks(nullptr, static_cast<int32_t>(header), 4);
      _SpanChunk e;
      uint32_t next = from;
      if (!b || !_spanNext(b, from, &next, list->end, &e, nullptr)) break;
      stop = e.end;
      base = tiohbPeekChunks(nullptr, static_cast<int32_t>(stop - from), 4);
      if (!base) break;
    }
    uint32_t done = from;
    while (done < stop && static_cast<uint32_t>(read) < list->extra) {
      _SpanChunk e;
      uint32_t next = done;
      if (!_spanNext(base, from, &next, stop, &e, nullptr) || e.id != MODB_FACE_ENTRY ||
          !_faceFromSpan(&m->faceStore, true, _newFace(&m->faces[read]), base + (e.payload - from), e.payload,
                         e.end, hint, &shape))
        break;
      done = e.end;
      m->faceCount = ++read;
    }
    tiohbSkipPeeked(nullptr, static_cast<int32_t>(done - from));
    if (done != stop) break;
  }
  return read;
}

int _loadFace(modMESH* m, modFACE* f, const tiohbCHUNK* e, size_t hint) {
  if (_loadFaceSpan(m, f, e, hint)) return 1;
  modOBJECT* node = &m->obj;
  uint32_t n = 0;
  if (!_modbReadDWord(node, e, &n)) return 0;
  if (n > INT32_MAX) return _modbDamaged(node, e, "corner count out of range");
  f->cornerCount = static_cast<int32_t>(n);
  return _kReadChunks(node, e, [&](const tiohbCHUNK* c) { return _loadFaceChunk(m, f, c); });
}

// ---- Loading: face lists decoded ahead -------------------------------------------------

_modFACEAHEAD* s_ahead = nullptr;  // the load in progress on the calling thread

// A list chunk the walk accepts has the counts _loadFaces accepts.
bool _aheadFits(const _modbSPAN& c) {
  return c.extra && c.extra <= static_cast<uint32_t>(MOD_MESH_MAX) &&
         c.extra <= (c.end - c.payload) / kFaceEntryMin;
}

// The face lists of mesh entries in [at, end), found through entry headers
// alone (the reader checks them again when it comes there).
void _aheadWalk(const unsigned char* file, uint32_t at, uint32_t end, bool mesh, int depth,
                std::vector<_modbSPAN>* out) {
  _modbSPAN c;
  for (; at < end && _modbSpanChunk(file, 0, at, end, &c); at = c.end) {
    if (c.id == MODB_ENTRY && depth < MODB_DEPTH_MAX)
      _aheadWalk(file, c.payload, c.end, c.extra == MOD_MESH, depth + 1, out);
    else if (mesh && c.id == kFaceList && _aheadFits(c)) out->push_back(c);
  }
}

// Decodes the list as _loadFaceRun would from its start, into the list's own
// faces and store piece, when no other thread has taken it; a worker stops
// early when the load ends (a run cut short is still a run).
void _aheadRun(_modFACEAHEAD* a, _AheadList* l) {
  int expected = kAheadFree;
  if (!l->state.compare_exchange_strong(expected, kAheadTaken)) return;
  const size_t hint = static_cast<size_t>(l->extra) * kStoreBytesPerFace;
  _SpanShape shape;
  shape.size = 0;
  uint32_t at = l->payload;
  int32_t read = 0;
  while (static_cast<uint32_t>(read) < l->extra && !a->stopping.load(std::memory_order_relaxed)) {
    _SpanChunk e;
    uint32_t next = at;
    if (!_spanNext(a->file, 0, &next, l->end, &e, nullptr) || e.id != MODB_FACE_ENTRY ||
        !_faceFromSpan(&l->store, false, _newFace(&l->faces[read]), a->file + e.payload, e.payload, e.end, hint,
                       &shape))
      break;
    at = e.end;
    ++read;
  }
  l->read = read;
  l->stop = at;
  l->state.store(kAheadDone, std::memory_order_release);
}

// Lists in file order, skipping those the calling thread has passed.
void _aheadWork(_modFACEAHEAD* a) {
  for (size_t i; !a->stopping.load() && (i = a->next.fetch_add(1)) < a->count;)
    if (i >= a->taken.load(std::memory_order_relaxed)) _aheadRun(a, &a->lists[i]);
}

// The workers: started by the first load that asks for them, parked between
// loads (starting threads for each load costs more than a load here), ended
// by modTerm. When a load ends, workers on it stop at the next face, and the
// load waits for that: the caller may free the bytes once it returns.
struct _AheadPool {
  std::mutex lock;
  std::condition_variable wake;      // a load to help, or quit
  std::condition_variable idle;      // a worker left an ended load
  _modFACEAHEAD* current = nullptr;  // the load to help
  uint64_t generation = 0;           // loads published
  bool quit = false;
  std::vector<std::thread> threads;
};

_AheadPool* s_pool = nullptr;  // never freed while threads may wait on it

void _aheadWorker(_AheadPool* pool) {
  winCrashThreadBegin();  // the crash handler's own stack in this thread too
  uint64_t seen = 0;
  std::unique_lock<std::mutex> hold(pool->lock);
  for (;;) {
    pool->wake.wait(hold, [&] { return pool->quit || (pool->current && pool->generation != seen); });
    if (pool->quit) return;
    seen = pool->generation;
    _modFACEAHEAD* a = pool->current;
    ++a->users;
    hold.unlock();
    _aheadWork(a);
    hold.lock();
    if (--a->users == 0 && a->stopping) pool->idle.notify_all();
  }
}

void _aheadFree(_modFACEAHEAD* a) {
  for (size_t i = 0; i < a->count; ++i) {
    vekFree(a->lists[i].faces);
    _storeFree(&a->lists[i].store);
  }
  delete[] a->lists;
  delete a;
}

// The pool with at least `workers` threads; null when none could be started.
_AheadPool* _aheadPool(size_t workers) {
  if (!s_pool) s_pool = new (std::nothrow) _AheadPool;
  if (!s_pool) return nullptr;
  try {
    while (s_pool->threads.size() < workers) s_pool->threads.emplace_back(_aheadWorker, s_pool);
  } catch (...) {
    // Fewer workers; the calling thread decodes what they leave.
  }
  return s_pool->threads.empty() ? nullptr : s_pool;
}

// The list whose payload starts at `payload` decoded ahead, or decoded here
// when no worker has taken it yet; null when the walk did not find it or a
// worker is still on it (the calling thread does not wait: it reads the list
// itself, as without workers).
_AheadList* _aheadTake(uint32_t payload, const tiohbCHUNK* c) {
  _modFACEAHEAD* a = s_ahead;
  if (!a || tioGetHandle() != a->handle) return nullptr;
  size_t i = a->taken.load(std::memory_order_relaxed);
  while (i < a->count && a->lists[i].payload < payload) ++i;
  if (i == a->count) {
    a->taken.store(i, std::memory_order_relaxed);
    return nullptr;
  }
  _AheadList* l = &a->lists[i];
  if (l->payload != payload || l->end != c->end || l->extra != c->extra || !l->faces || !l->store) {
    a->taken.store(i, std::memory_order_relaxed);
    return nullptr;
  }
  a->taken.store(i + 1, std::memory_order_relaxed);
  _aheadRun(a, l);
  return l->state.load(std::memory_order_acquire) == kAheadDone ? l : nullptr;
}

int _loadFaces(modMESH* m, const tiohbCHUNK* c) {
  modOBJECT* node = &m->obj;
  if (c->extra > static_cast<uint32_t>(MOD_MESH_MAX))
    return _kError("Mesh \"%s\" has %u faces: at most %i are supported", node->name, c->extra, MOD_MESH_MAX);
  if (!_modbCheckCount(node, c, c->extra, kFaceEntryMin)) return 0;
  // A list decoded ahead counts when the stream's buffer would have given
  // _loadFaceRun the same bytes.
  const int32_t at = tiohbTell(nullptr);
  _AheadList* ahead = at >= 0 ? _aheadTake(static_cast<uint32_t>(at), c) : nullptr;
  if (ahead && !tiohbPeekChunks(nullptr, static_cast<int32_t>(c->end - static_cast<uint32_t>(at)), 4))
    ahead = nullptr;
  // Not cleared: each face record is set up as its entry comes (_newFace).
  modFACE* faces = ahead      ? ahead->faces
                   : c->extra ? static_cast<modFACE*>(vekMalloc(c->extra * sizeof(modFACE)))
                              : nullptr;
  if (c->extra && !faces) return _kError("Not enough memory to load face list");
  _freeFaces(m);
  m->faces = faces;
  int32_t run = 0;
  if (ahead) {
    m->faceStore = ahead->store;
    m->faceCount = run = ahead->read;
    ahead->faces = nullptr;
    ahead->store = nullptr;
    tiohbSkipPeeked(nullptr, static_cast<int32_t>(ahead->stop - static_cast<uint32_t>(at)));
  }
  const size_t hint = static_cast<size_t>(c->extra) * kStoreBytesPerFace;
  // Counted as they come, so that a failed load frees what was read.
  run = _loadFaceRun(m, c, hint, run);
  const int32_t read = _kReadEntries(
      node, c, MODB_FACE_ENTRY, "Wrong QV file: MODB_FACE_ENTRY chunk expected, read 0x%08X",
      [&](int32_t i, const tiohbCHUNK* e) {
        m->faceCount = i + 1;
        return _loadFace(m, _newFace(&faces[i]), e, hint);
      },
      run);
  if (read < 0) return 0;
  m->faceCount = read;
  return 1;
}

// ---- Loading: vertex arrays ---------------------------------------------------------------------

int _loadVerts(modMESH* m, const tiohbCHUNK* c) {
  modOBJECT* node = &m->obj;
  if (c->extra > static_cast<uint32_t>(MOD_MESH_MAX))
    return _kError("Mesh \"%s\" has %u vertices: at most %i are supported", node->name, c->extra, MOD_MESH_MAX);
  // Normals, weights and shapes are sized by the vertex count.
  if (m->vertCount && c->extra != static_cast<uint32_t>(m->vertCount))
    return _kError("Mesh \"%s\": a vertex list of %u redefines its %i vertices", node->name, c->extra,
                   m->vertCount);
  r3dV* verts = nullptr;
  if (!_k2ReadFloats(node, c, c->extra, &verts)) return 0;
  _replace(&m->verts, verts);
  m->vertCount = static_cast<int32_t>(c->extra);
  return 1;
}

int _loadShapes(modMESH* m, const tiohbCHUNK* c) {
  modOBJECT* node = &m->obj;
  if (m->vertCount <= 0) return _kError("Unexpected shape vertex entry: nVert == 0");
  const uint32_t nv = static_cast<uint32_t>(m->vertCount);
  if (c->extra % nv)
    tioWarning("Shape vertex entry has wrong length: %i %i", static_cast<int32_t>(c->extra), m->vertCount);
  const uint32_t shapes = c->extra / nv;
  r3dV* data = nullptr;
  if (!_k2ReadFloats(node, c, static_cast<uint64_t>(shapes) * nv, &data)) return 0;
  _replace(&m->shapes, data);
  m->shapeCount = static_cast<int32_t>(shapes);
  tiohbSeek(nullptr, static_cast<int32_t>(c->end), 0);
  return 1;
}

// ---- Loading: weights, env entries, stripes -----------------------------------------------------

// Per-vertex influences while the list is read; pooled at its end.
struct _WEIGHTS {
  int32_t count = 0;
  modWEIGHT* v = nullptr;
  ~_WEIGHTS() {
    for (int32_t i = 0; i < count && v; ++i) {
      vekFree(v[i].boneIds);
      vekFree(v[i].weights);
    }
    vekFree(v);
  }
};

int _loadWeight(modOBJECT* node, modWEIGHT* w, const tiohbCHUNK* e) {
  uint32_t bones = 0;
  if (!_modbReadDWord(node, e, &bones)) return 0;
  // A count without room for its arrays is damage, not a reason to allocate.
  if (!_modbCheckCount(node, e, bones, 4)) return 0;
  w->boneCount = static_cast<int32_t>(bones);
  return _kReadChunks(node, e, [&](const tiohbCHUNK* c) -> int {
    if (c->id != kWeightIds && c->id != kWeightValues) {
      _modWrongChunk(node, c, MOD_MESH);
      return 1;
    }
    if (w->boneCount && c->extra != static_cast<uint32_t>(w->boneCount))
      return _kError("Wrong nBones number: %i (expected %i): chunk 0x%08X", static_cast<int32_t>(c->extra),
                     w->boneCount, c->id);
    if (c->extra > INT32_MAX) return _modbDamaged(node, c, "bone count out of range");
    w->boneCount = static_cast<int32_t>(c->extra);
    if (c->id == kWeightIds) {
      uint32_t* ids = nullptr;
      if (!_k2ReadU32s(node, c, c->extra, &ids)) return 0;
      _replace(&w->boneIds, ids);
    } else {
      float* values = nullptr;
      if (!_k2ReadFloats(node, c, c->extra, &values)) return 0;
      _replace(&w->weights, values);
    }
    return 1;
  });
}

int _loadWeights(modMESH* m, const tiohbCHUNK* c) {
  modOBJECT* node = &m->obj;
  _WEIGHTS read;
  read.v = static_cast<modWEIGHT*>(_k2Alloc(static_cast<uint64_t>(m->vertCount), sizeof(modWEIGHT)));
  if (m->vertCount && !read.v) return _kError("Not enough memory");
  const int ok = _kReadChunks(node, c, [&](const tiohbCHUNK* e) -> int {
    if (e->id != MODB_WEIGHT_ENTRY)
      return _kError("Wrong QV file: MODB_WEIGHT_ENTRY chunk expected, read 0x%08X", e->id);
    if (read.count >= m->vertCount) return _modbDamaged(node, e, "more weight entries than vertices");
    return _loadWeight(node, &read.v[read.count++], e);
  });
  if (!ok) return 0;
  if (!m->vertCount) return 1;
  int32_t* counts = static_cast<int32_t*>(_k2Alloc(static_cast<uint64_t>(m->vertCount), sizeof(int32_t)));
  if (counts)
    for (int32_t i = 0; i < read.count; ++i) counts[i] = read.v[i].boneCount;
  if (!counts || !_modMeshSetWeights(m, counts)) {
    vekFree(counts);
    _modMeshFreeWeights(m);
    return _kError("Not enough memory");
  }
  vekFree(counts);
  for (int32_t i = 0; i < read.count; ++i) {
    const size_t bones = static_cast<size_t>(read.v[i].boneCount);
    if (read.v[i].boneIds) std::memcpy(m->weights[i].boneIds, read.v[i].boneIds, bones * sizeof(uint32_t));
    if (read.v[i].weights) std::memcpy(m->weights[i].weights, read.v[i].weights, bones * sizeof(float));
  }
  return 1;
}

int _loadEnvEntry(modOBJECT* node, modENVENTRY* entry, const tiohbCHUNK* e) {
  uint32_t n = 0;
  if (!_modbReadDWord(node, e, &n)) return 0;
  if (n > INT32_MAX) return _modbDamaged(node, e, "env count out of range");
  entry->count = static_cast<int32_t>(n);
  return _kReadChunks(node, e, [&](const tiohbCHUNK* c) -> int {
    float** floats = c->id == kEnvA   ? &entry->a
                     : c->id == kEnvB ? &entry->b
                     : c->id == kEnvC ? &entry->c
                                      : nullptr;
    if (!floats && c->id != kEnvValues) {
      _modWrongChunk(node, c, MOD_MESH);
      return 1;
    }
    if (c->extra != n)
      return _kError("Wrong nVertex number: %i (expected %i): chunk 0x%08X", static_cast<int32_t>(c->extra),
                     static_cast<int32_t>(n), c->id);
    if (!floats) {
      uint32_t* values = nullptr;
      if (!_k2ReadU32s(node, c, n, &values)) return 0;
      _replace(&entry->values, values);
      return 1;
    }
    float* values = nullptr;
    if (!_k2ReadFloats(node, c, n, &values)) return 0;
    _replace(floats, values);
    return 1;
  });
}

int _loadEnv(modMESH* m, const tiohbCHUNK* c) {
  modOBJECT* node = &m->obj;
  if (!_modbCheckCount(node, c, c->extra, kEnvEntryMin)) return 0;
  modENVENTRY* env = static_cast<modENVENTRY*>(_k2Alloc(c->extra, sizeof(modENVENTRY)));
  if (c->extra && !env) return _kError("Not enough memory");
  _freeEnv(m);
  m->env = env;
  const int32_t read =
      _kReadEntries(node, c, MODB_ENV_ENTRY, "Wrong QV file: MODB_ENV_ENTRY chunk expected, read 0x%08X",
                    [&](int32_t i, const tiohbCHUNK* e) {
                      m->envCount = i + 1;
                      return _loadEnvEntry(node, &env[i], e);
                    });
  if (read < 0) return 0;
  m->envCount = read;
  return 1;
}

int _loadStripe(modOBJECT* node, modSTRIPE* s, const tiohbCHUNK* e) {
  bool found = false;
  tiohbCHUNK last{};
  const int ok = _kReadChunks(node, e, [&](const tiohbCHUNK* c) -> int {
    last = *c;
    if (c->id != MODB_FACE_STRIPE_DATA || c->extra != kStripeWords || found) return 0;
    found = true;
    return _modbCheckCount(node, c, kStripeWords, 4) && _kReadWords(s->data, static_cast<int>(kStripeWords));
  });
  if (tiohGetErrorState(nullptr)) return 0;
  if (!ok || !found)
    return _kError("Wrong QV file: MODB_FACE_STRIPE_DATA chunk (5) expected, read 0x%08X (%i)", last.id,
                   static_cast<int32_t>(last.extra));
  return 1;
}

int _loadStripes(modMESH* m, const tiohbCHUNK* c) {
  modOBJECT* node = &m->obj;
  if (!_modbCheckCount(node, c, c->extra, kStripeEntryMin)) return 0;
  modSTRIPE* stripes = static_cast<modSTRIPE*>(_k2Alloc(c->extra, sizeof(modSTRIPE)));
  if (c->extra && !stripes) return _kError("Not enough memory");
  _kFreeArray(&m->stripes, &m->stripeCount);
  m->stripes = stripes;
  const int32_t read = _kReadEntries(
      node, c, MODB_FACE_STRIPE_ENTRY, "Wrong QV file: MODB_FACE_STRIPE_ENTRY chunk expected, read 0x%08X",
      [&](int32_t i, const tiohbCHUNK* e) { return _loadStripe(node, &stripes[i], e); });
  if (read < 0) return 0;
  m->stripeCount = read;
  return 1;
}

// ---- Loading: the mesh's chunks ---------------------------------------------------------------------

int _meshLoad(modOBJECT* node, const tiohbCHUNK* c) {
  modMESH* m = _mesh(node);
  switch (c->id) {
    case kBox: {
      if (c->extra != 2) {
        _modWrongChunkLen(node, c, 2);
        return 1;
      }
      return _kReadFloats(node, c, &m->box.minx, 6);
    }
    case kPrism: {
      float v[10];
      if (!_kReadFloats(node, c, v, 10)) return 0;
      m->prism.count = 4;
      m->prism.ymin = v[0];
      m->prism.ymax = v[1];
      for (int i = 0; i < 4; ++i) m->prism.c[i] = {v[2 + 2 * i], v[3 + 2 * i]};
      return 1;
    }
    case kSphere: {
      float v[4];
      if (!_kReadFloats(node, c, v, 4)) return 0;
      m->sphere = {{v[1], v[2], v[3]}, v[0]};
      return 1;
    }
    case kPointA: return _kReadFloats(node, c, &m->pointA.x, 3);
    case kPointB: return _kReadFloats(node, c, &m->pointB.x, 3);
    case kVerts: return _loadVerts(m, c);
    case kNormals: {
      if (c->extra != static_cast<uint32_t>(m->vertCount)) return _kError("Wrong normList definition");
      r3dV* normals = nullptr;
      if (!_k2ReadFloats(node, c, c->extra, &normals)) return 0;
      _replace(&m->normals, normals);
      return 1;
    }
    case kUvs: {
      r2dV* uvs = nullptr;
      if (!_k2ReadFloats(node, c, c->extra, &uvs)) return 0;
      _replace(&m->uvs, uvs);
      m->uvCount = static_cast<int32_t>(c->extra);
      return 1;
    }
    case kPairs: {
      uint32_t* pairs = nullptr;
      if (!_k2ReadU32s(node, c, 2ull * c->extra, &pairs)) return 0;
      _replace(&m->pairs, pairs);
      m->pairCount = static_cast<int32_t>(c->extra);
      return 1;
    }
    case kShapes: return _loadShapes(m, c);
    case kFaceList: return _loadFaces(m, c);
    case kWeightList: return _loadWeights(m, c);
    case kBind:
      if (c->extra != kBindFloats) {
        // Reported; the load goes on without the bind pose.
        tioError("Chunk 0x%08X: wrong length (9 expected, recive %i)", kBind, static_cast<int32_t>(c->extra));
        tiohbSeek(nullptr, static_cast<int32_t>(c->end), 0);
        return 1;
      }
      return _kReadFloats(node, c, &m->bindPos.x, 3) && _kReadFloats(node, c, &m->bindRot.x, 3) &&
             _kReadFloats(node, c, &m->bindScale.x, 3);
    case kValueA: return _modbReadDWord(node, c, &m->valueA);
    case kValueB: return _modbReadDWord(node, c, &m->valueB);
    case kValueC: return _modbReadDWord(node, c, &m->valueC);
    case kEnvList: return _loadEnv(m, c);
    case kStripeList: return _loadStripes(m, c);
    case kFaceOpacity: {
      if (!_modbCheckCount(node, c, 1, 2)) return 0;
      const uint32_t opacity = tiohbReadWord(nullptr) & 0xFFu;
      for (int32_t i = 0; i < m->faceCount; ++i) m->faces[i].colour = opacity * 0x1000000u + 0xFFFFFFu;
      return !tiohGetErrorState(nullptr);
    }
    default: return -1;
  }
}

// ---- Saving ---------------------------------------------------------------------------------------------

int _saveLayer(const modFACE* f, const modINFOTYPE* layer) {
  return _kWriteChunk(kLayerEntry, 0, [&] {
    return tiohbChWriteDWord(nullptr, kLayerTexRef, static_cast<uint32_t>(layer->texRef)) &&
           tiohbChWriteDWord(nullptr, kLayerCode, layer->code) &&
           tiohbChWriteDWord(nullptr, kLayerValueF, layer->valueF) &&
           (!layer->uvIndex || _kWriteChunk(MODB_FACE_TEX_UVIND, static_cast<uint32_t>(f->cornerCount), [&] {
             return _k2WriteU32s(layer->uvIndex, static_cast<uint64_t>(f->cornerCount));
           }));
  });
}

int _saveFace(const modFACE* f) {
  const uint32_t n = static_cast<uint32_t>(f->cornerCount);
  return _kWriteChunk(MODB_FACE_ENTRY, 0, [&] {
    return tiohbWriteDWord(nullptr, n) &&
           (!f->vertIndex || _kWriteChunk(kFaceVerts, n, [&] { return _k2WriteU32s(f->vertIndex, n); })) &&
           (!f->cornerNormals ||
            _kWriteChunk(kFaceNormals, n, [&] { return _k2WriteFloats(f->cornerNormals, n); })) &&
           (!f->cornerValues || _kWriteChunk(kFaceValues, n, [&] { return _k2WriteU32s(f->cornerValues, n); })) &&
           tiohbChWriteDWord(nullptr, kFaceColour, f->colour) &&
           tiohbChWriteDWord(nullptr, kFaceValueD, f->valueD) &&
           tiohbChWritePoint(nullptr, kFaceNormal, &f->normal.x) &&
           tiohbChWriteDWord(nullptr, kFaceTag, static_cast<uint32_t>(f->tag)) &&
           _kWriteChunk(MODB_FACE_TEX_LIST, static_cast<uint32_t>(f->infoCount),
                        [&] {
                          for (int32_t i = 0; i < f->infoCount; ++i)
                            if (!_saveLayer(f, &f->info[i])) return 0;
                          return 1;
                        }) &&
           (!f->cornerBytes || _kWriteChunk(kFaceBytes, n, [&] { return _k2WriteBytes(f->cornerBytes, n); }));
  });
}

int _saveWeights(const modMESH* m) {
  return _kWriteChunk(kWeightList, kWeightListExtra, [&] {
    for (int32_t i = 0; i < m->vertCount; ++i) {
      const modWEIGHT& w = m->weights[i];
      const uint32_t n = static_cast<uint32_t>(w.boneCount);
      if (!_kWriteChunk(MODB_WEIGHT_ENTRY, 0, [&] {
            return tiohbWriteDWord(nullptr, n) &&
                   (!n || !w.boneIds || _kWriteChunk(kWeightIds, n, [&] { return _k2WriteU32s(w.boneIds, n); })) &&
                   (!n || !w.weights ||
                    _kWriteChunk(kWeightValues, n, [&] { return _k2WriteFloats(w.weights, n); }));
          }))
        return 0;
    }
    return 1;
  });
}

int _saveEnv(const modMESH* m) {
  return _kWriteChunk(kEnvList, static_cast<uint32_t>(m->envCount), [&] {
    for (int32_t i = 0; i < m->envCount; ++i) {
      const modENVENTRY& e = m->env[i];
      const uint32_t n = static_cast<uint32_t>(e.count);
      const auto floats = [&](uint32_t id, const float* data) {
        return !data || _kWriteChunk(id, n, [&] { return _k2WriteFloats(data, n); });
      };
      if (!_kWriteChunk(MODB_ENV_ENTRY, 0, [&] {
            return tiohbWriteDWord(nullptr, n) &&
                   (!e.values || _kWriteChunk(kEnvValues, n, [&] { return _k2WriteU32s(e.values, n); })) &&
                   floats(kEnvA, e.a) && floats(kEnvB, e.b) && floats(kEnvC, e.c);
          }))
        return 0;
    }
    return 1;
  });
}

int _saveStripes(const modMESH* m) {
  return _kWriteChunk(kStripeList, static_cast<uint32_t>(m->stripeCount), [&] {
    for (int32_t i = 0; i < m->stripeCount; ++i)
      if (!_kWriteChunk(MODB_FACE_STRIPE_ENTRY, 0, [&] {
            return _kWriteChunk(MODB_FACE_STRIPE_DATA, kStripeWords,
                                [&] { return _k2WriteU32s(m->stripes[i].data, kStripeWords); });
          }))
        return 0;
    return 1;
  });
}

int _meshSave(const modOBJECT* node) {
  const modMESH* m = _mesh(node);
  const uint32_t nv = static_cast<uint32_t>(m->vertCount > 0 ? m->vertCount : 0);
  const uint64_t shapeVerts = static_cast<uint64_t>(m->shapeCount > 0 ? m->shapeCount : 0) * nv;
  if (shapeVerts > UINT32_MAX) return 0;
  const float bind[kBindFloats] = {m->bindPos.x, m->bindPos.y,   m->bindPos.z,   m->bindRot.x,  m->bindRot.y,
                                   m->bindRot.z, m->bindScale.x, m->bindScale.y, m->bindScale.z};
  const float sphere[4] = {m->sphere.radius, m->sphere.centre.x, m->sphere.centre.y, m->sphere.centre.z};
  return ((node->exState & MOD_MESH_STX_NOBBOX) || _kWriteChunk(kBox, 2,
                                                                [&] {
                                                                  return tiohbWritePoint3D(nullptr,
                                                                                           &m->box.minx) &&
                                                                         tiohbWritePoint3D(nullptr, &m->box.maxx);
                                                                })) &&
         (!(node->exState & MOD_MESH_STX_PRISM) || tiohbChWriteBPrizm(nullptr, kPrism, &m->prism)) &&
         (!(node->exState & MOD_MESH_STX_SPHERE) ||
          _kWriteChunk(kSphere, 0, [&] { return _k2WriteFloats(sphere, 4); })) &&
         (!nv || !m->verts || _kWriteChunk(kVerts, nv, [&] { return _k2WriteFloats(m->verts, nv); })) &&
         (!nv || !m->normals || _kWriteChunk(kNormals, nv, [&] { return _k2WriteFloats(m->normals, nv); })) &&
         (m->uvCount <= 0 || !m->uvs ||
          _kWriteChunk(kUvs, static_cast<uint32_t>(m->uvCount),
                       [&] { return _k2WriteFloats(m->uvs, m->uvCount); })) &&
         (m->pairCount <= 0 || !m->pairs ||
          _kWriteChunk(kPairs, static_cast<uint32_t>(m->pairCount),
                       [&] { return _k2WriteU32s(m->pairs, 2ull * m->pairCount); })) &&
         (!shapeVerts || !m->shapes ||
          _kWriteChunk(kShapes, static_cast<uint32_t>(shapeVerts),
                       [&] { return _k2WriteFloats(m->shapes, shapeVerts); })) &&
         _kWriteChunk(kFaceList, static_cast<uint32_t>(m->faceCount > 0 ? m->faceCount : 0),
                      [&] {
                        for (int32_t i = 0; i < m->faceCount; ++i)
                          if (!_saveFace(&m->faces[i])) return 0;
                        return 1;
                      }) &&
         tiohbChWritePoint(nullptr, kPointA, &m->pointA.x) && (!nv || !m->weights || _saveWeights(m)) &&
         _kWriteChunk(kBind, kBindFloats, [&] { return _k2WriteFloats(bind, kBindFloats); }) &&
         tiohbChWriteDWord(nullptr, kValueB, m->valueB) && tiohbChWriteDWord(nullptr, kValueC, m->valueC) &&
         tiohbChWritePoint(nullptr, kPointB, &m->pointB.x) && tiohbChWriteDWord(nullptr, kValueA, m->valueA) &&
         (m->envCount <= 0 || !m->env || _saveEnv(m)) && (m->stripeCount <= 0 || !m->stripes || _saveStripes(m));
}

// ---- Copying ------------------------------------------------------------------------------------------------

// After the record's plain copy: every borrowed array becomes the node's own.
bool _dupFace(modFACE* f) {
  const uint64_t n = static_cast<uint64_t>(f->cornerCount > 0 ? f->cornerCount : 0);
  f->stored = false;
  bool ok = _k2Dup(&f->vertIndex, n);
  ok = _k2Dup(&f->cornerNormals, n) && ok;
  ok = _k2Dup(&f->cornerBytes, n) && ok;
  ok = _k2Dup(&f->cornerValues, n) && ok;
  if (!_k2Dup(&f->info, static_cast<uint64_t>(f->infoCount))) {
    f->infoCount = 0;
    return false;
  }
  for (int32_t i = 0; i < f->infoCount; ++i) ok = _k2Dup(&f->info[i].uvIndex, n) && ok;
  return ok;
}

bool _dupWeights(modMESH* m) {
  const modWEIGHT* source = m->weights;
  m->weights = nullptr;
  if (!source) return true;
  int32_t* counts = static_cast<int32_t*>(_k2Alloc(static_cast<uint64_t>(m->vertCount), sizeof(int32_t)));
  if (!counts) return false;
  for (int32_t i = 0; i < m->vertCount; ++i) counts[i] = source[i].boneCount;
  const bool ok = _modMeshSetWeights(m, counts);
  vekFree(counts);
  for (int32_t i = 0; ok && i < m->vertCount; ++i) {
    const size_t n = static_cast<size_t>(source[i].boneCount);
    std::memcpy(m->weights[i].boneIds, source[i].boneIds, n * sizeof(uint32_t));
    std::memcpy(m->weights[i].weights, source[i].weights, n * sizeof(float));
    std::memcpy(m->weights[i].bones, source[i].bones, n * sizeof(modOBJECT*));
  }
  return ok;
}

int _meshDuplicate(modOBJECT* node) {
  modMESH* m = _mesh(node);
  m->faceStore = nullptr;  // the source's: every face gets arrays of its own
  const uint64_t nv = static_cast<uint64_t>(m->vertCount > 0 ? m->vertCount : 0);
  bool ok = _dupWeights(m);
  ok = _k2Dup(&m->verts, nv) && ok;
  ok = _k2Dup(&m->normals, nv) && ok;
  ok = _k2Dup(&m->uvs, static_cast<uint64_t>(m->uvCount)) && ok;
  ok = _k2Dup(&m->pairs, 2ull * static_cast<uint64_t>(m->pairCount)) && ok;
  ok = _k2Dup(&m->shapes, static_cast<uint64_t>(m->shapeCount) * nv) && ok;
  ok = _k2Dup(&m->stripes, static_cast<uint64_t>(m->stripeCount)) && ok;
  if (!_k2Dup(&m->faces, static_cast<uint64_t>(m->faceCount))) {
    m->faceCount = 0;
    ok = false;
  }
  for (int32_t i = 0; i < m->faceCount; ++i) ok = _dupFace(&m->faces[i]) && ok;
  if (!_k2Dup(&m->env, static_cast<uint64_t>(m->envCount))) {
    m->envCount = 0;
    ok = false;
  }
  for (int32_t i = 0; i < m->envCount; ++i) {
    modENVENTRY& e = m->env[i];
    const uint64_t n = static_cast<uint64_t>(e.count > 0 ? e.count : 0);
    ok = _k2Dup(&e.values, n) && ok;
    ok = _k2Dup(&e.a, n) && ok;
    ok = _k2Dup(&e.b, n) && ok;
    ok = _k2Dup(&e.c, n) && ok;
  }
  // Counts of arrays that could not be copied go with them.
  if (!m->verts) m->vertCount = 0;
  if (!m->uvs) m->uvCount = 0;
  if (!m->pairs) m->pairCount = 0;
  if (!m->shapes) m->shapeCount = 0;
  if (!m->stripes) m->stripeCount = 0;
  return ok ? 1 : 0;
}

const _kKIND kMesh{.code = MOD_MESH,
                   .load = _meshLoad,
                   .saveBefore = _meshSave,
                   .release = _meshRelease,
                   .duplicate = _meshDuplicate};

}  // namespace

// ---- Public functions --------------------------------------------------------------------------------------

_modFACEAHEAD* _modMeshAheadStart(tioHANDLE* handle, const unsigned char* file, uint32_t from, uint32_t end,
                                  int threads) {
  if (threads <= 1 || !file) return nullptr;
  std::vector<_modbSPAN> found;
  try {
    _aheadWalk(file, from, end, false, 0, &found);
  } catch (...) {
    return nullptr;  // short memory: the load reads every list itself
  }
  _AheadPool* pool = found.empty() ? nullptr : _aheadPool(static_cast<size_t>(threads - 1));
  if (!pool) return nullptr;
  auto* a = new (std::nothrow) _modFACEAHEAD;
  auto* lists = new (std::nothrow) _AheadList[found.size()];
  if (!a || !lists) {
    delete a;
    delete[] lists;
    return nullptr;
  }
  a->handle = handle;
  a->file = file;
  a->count = found.size();
  a->lists = lists;
  a->taken = 0;
  a->next = 0;
  a->stopping = false;
  a->users = 0;
  // Workers allocate nothing: each list gets its records and the first
  // store piece _storeTake would give it here.
  for (size_t i = 0; i < found.size(); ++i) {
    const _modbSPAN& c = found[i];
    _AheadList& l = lists[i];
    l.payload = c.payload;
    l.end = c.end;
    l.extra = c.extra;
    l.faces = static_cast<modFACE*>(vekMalloc(c.extra * sizeof(modFACE)));
    l.store = nullptr;
    const size_t hint = static_cast<size_t>(c.extra) * kStoreBytesPerFace;
    if (!l.faces || !_storeAdd(&l.store, std::min(hint, kStorePieceMax))) {
      vekFree(l.faces);
      l.faces = nullptr;
    }
    l.read = 0;
    l.stop = c.payload;
    l.state = l.faces ? kAheadFree : kAheadDone;
  }
  a->outer = s_ahead;
  s_ahead = a;
  {
    std::lock_guard<std::mutex> hold(pool->lock);
    pool->current = a;
    ++pool->generation;
  }
  pool->wake.notify_all();
  return a;
}

void _modMeshAheadStop(_modFACEAHEAD* a) {
  if (!a) return;
  s_ahead = a->outer;
  a->stopping = true;
  {
    std::unique_lock<std::mutex> hold(s_pool->lock);
    // A nested load's outer load is helped again.
    s_pool->current = s_ahead;
    ++s_pool->generation;
    s_pool->idle.wait(hold, [a] { return a->users == 0; });
  }
  if (s_ahead) s_pool->wake.notify_all();
  _aheadFree(a);
}

void _modMeshAheadTerm() {
  if (!s_pool) return;
  {
    std::lock_guard<std::mutex> hold(s_pool->lock);
    s_pool->quit = true;
  }
  s_pool->wake.notify_all();
  for (std::thread& t : s_pool->threads) t.join();
  delete s_pool;
  s_pool = nullptr;
}

void modMeshFreeFace(modFACE* f) {
  if (!f) return;
  if (!f->stored) {
    vekFree(f->vertIndex);
    vekFree(f->cornerNormals);
    vekFree(f->cornerBytes);
    vekFree(f->cornerValues);
    for (int32_t i = 0; i < f->infoCount; ++i) vekFree(f->info[i].uvIndex);
    vekFree(f->info);
  }
  f->stored = false;
  f->cornerCount = 0;
  f->vertIndex = nullptr;
  f->cornerNormals = nullptr;
  f->cornerBytes = nullptr;
  f->cornerValues = nullptr;
  f->info = nullptr;
  f->infoCount = 0;
}

int modMeshOwnFace(modFACE* f) {
  if (!f || !f->stored) return 1;
  modFACE own = *f;
  if (!_dupFace(&own)) {
    modMeshFreeFace(&own);
    return 0;
  }
  *f = own;
  return 1;
}

int _modMeshSetWeights(modMESH* m, const int32_t* counts) {
  if (!m || !counts || m->vertCount <= 0) return 0;
  uint64_t total = 0;
  for (int32_t i = 0; i < m->vertCount; ++i) {
    if (counts[i] < 0) return 0;
    total += static_cast<uint64_t>(counts[i]);
  }
  if (total >= INT32_MAX) return 0;
  modWEIGHT* w = static_cast<modWEIGHT*>(_k2Alloc(static_cast<uint64_t>(m->vertCount), sizeof(modWEIGHT)));
  uint32_t* ids = static_cast<uint32_t*>(_k2Alloc(total + 1, sizeof(uint32_t)));
  float* weights = static_cast<float*>(_k2Alloc(total + 1, sizeof(float)));
  modOBJECT** bones = static_cast<modOBJECT**>(_k2Alloc(total + 1, sizeof(modOBJECT*)));
  if (!w || !ids || !weights || !bones) {
    vekFree(w);
    vekFree(ids);
    vekFree(weights);
    vekFree(bones);
    return 0;
  }
  _modMeshFreeWeights(m);
  size_t at = 0;
  for (int32_t i = 0; i < m->vertCount; ++i) {
    w[i] = {counts[i], ids + at, weights + at, bones + at};
    at += static_cast<size_t>(counts[i]);
  }
  m->weights = w;
  return 1;
}

void _modMeshFreeWeights(modMESH* m) {
  if (!m || !m->weights) return;
  if (m->vertCount > 0) {
    vekFree(m->weights[0].boneIds);
    vekFree(m->weights[0].weights);
    vekFree(m->weights[0].bones);
  }
  vekFree(m->weights);
  m->weights = nullptr;
}

int32_t _modMeshProc(modOBJECT* node, uint32_t message, vekPtrInt parameter) {
  if (message == MOD_MSG_INIT) {
    _mesh(node)->bindScale = {1.0f, 1.0f, 1.0f};
    return 1;
  }
  return _kProc(kMesh, node, message, parameter);
}
