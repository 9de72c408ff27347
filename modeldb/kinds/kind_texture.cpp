// Surface kinds: texture references ('TEXR'), global textures with their
// embedded picture ('GLTX'), materials ('MATR') and material shaders
// ('MSHD'). TEXR and MATR are tables of typed chunks, some of them small
// arrays whose extra field must give their length.
#include <cmath>
#include <iterator>

#include "modeldb/kinds/kind2_local.h"
#include "modeldb/pictures/pxa.h"

// ---- Field tables ------------------------------------------------------------------------

namespace {

// Loads, saves, copies and frees the surface kinds through callbacks that _kProc reaches by one
// _kKIND record per kind. Textures and materials are driven by _AFIELD tables, where one row
// serves both _loadTable and _saveTable; shaders and global textures have hand-written callbacks
// for their nested or variable data. A load callback returns 1 for a chunk it has dealt with, 0 to
// fail and -1 for an id it does not know. A duplicate callback starts with the source's pointers
// in the copy and has to replace them. In a global texture the picture has to come before its
// extra block, which is attached to it.
enum _ATYPE : uint8_t {
  _A_DWORD,   // one u32, typed chunk
  _A_FLOAT,   // one float, typed chunk
  _A_DWORDS,  // `count` u32, the extra gives the count
  _A_FLOATS,  // `count` floats, the extra gives the count
  _A_STRING,  // owned char*, written when present
};

struct _AFIELD {
  uint16_t id;
  _ATYPE type;
  uint16_t count;  // arrays: elements; strings: the buffer size
  uint32_t offset;
};

// Nothing checks the row's type against the member, so a wrong type would make _loadTable write
// through the wrong pointer type. The field may also be an array element such as h[3].
#define _AF(rec, field, id, type, count) \
  _AFIELD { id, type, count, static_cast<uint32_t>(offsetof(rec, field)) }

template <class T>
T* _at(modOBJECT* node, const _AFIELD& f) {
  return reinterpret_cast<T*>(reinterpret_cast<char*>(node) + f.offset);
}
template <class T>
const T* _at(const modOBJECT* node, const _AFIELD& f) {
  return reinterpret_cast<const T*>(reinterpret_cast<const char*>(node) + f.offset);
}

// 1 read, 0 failed, -1 not a chunk of the table.
int _loadTable(const _AFIELD* table, size_t n, modOBJECT* node, const tiohbCHUNK* c) {
  for (size_t i = 0; i < n; ++i) {
    const _AFIELD& f = table[i];
    if (f.id != c->id) continue;
    switch (f.type) {
      case _A_DWORD: return _modbReadDWord(node, c, _at<uint32_t>(node, f));
      case _A_FLOAT: return _kReadFloat(node, c, _at<float>(node, f));
      case _A_DWORDS:
      case _A_FLOATS:
        // An array of the wrong length is reported and passed over, and the load goes on with the
        // member as it was. A chunk for offset with an extra of 2 instead of 3 leaves offset
        // unchanged.
        if (c->extra != f.count) {
          _modWrongChunkLen(node, c, f.count);
          return 1;
        }
        if (f.type == _A_FLOATS) return _kReadFloats(node, c, _at<float>(node, f), f.count);
        // Words take 4 bytes each, so pairC with its 2 elements needs 8 bytes in the chunk before
        // anything is stored.
        return _modbCheckCount(node, c, f.count, 4) && _kReadWords(_at<uint32_t>(node, f), f.count);
      case _A_STRING: {
        // The new text is read before the old one is freed, so a failed read leaves the member
        // valid. A repeated chunk replaces the earlier text.
        char* text = _modbReadStringDup(node, c, f.count);
        if (!text) return 0;
        char** field = _at<char*>(node, f);
        vekFree(*field);
        *field = text;
        return 1;
      }
    }
  }
  return -1;
}

// Chunks are written in row order and the first failed write ends the save.
int _saveTable(const _AFIELD* table, size_t n, const modOBJECT* node) {
  for (size_t i = 0; i < n; ++i) {
    const _AFIELD& f = table[i];
    int ok = 1;
    switch (f.type) {
      case _A_DWORD: ok = tiohbChWriteDWord(nullptr, f.id, *_at<uint32_t>(node, f)); break;
      case _A_FLOAT: ok = tiohbChWriteFloat(nullptr, f.id, *_at<float>(node, f)); break;
      case _A_DWORDS:
        // The row's count goes into the extra field, where _loadTable demands the same number.
        // Changing a count in a table therefore makes it pass over the arrays of files already
        // saved.
        ok = _kWriteChunk(f.id, f.count, [&] { return _k2WriteU32s(_at<uint32_t>(node, f), f.count); });
        break;
      case _A_FLOATS:
        ok = _kWriteChunk(f.id, f.count, [&] { return _k2WriteFloats(_at<float>(node, f), f.count); });
        break;
      case _A_STRING: {
        const char* text = *_at<char*>(node, f);
        // A null string writes no chunk, so after loading into a fresh node the member simply
        // keeps its initial value.
        if (text) ok = tiohbChWriteString(nullptr, f.id, text);
        break;
      }
    }
    if (!ok) return 0;
  }
  // The writes may all have reported success, yet an error flagged on the stream still fails the
  // save.
  return !tiohGetErrorState(nullptr);
}

// ---- 'TEXR' -------------------------------------------------------------------------------

constexpr int kTexrNameMax = 256;  // 255 characters and a zero
constexpr int kTexrAbsH = 6;       // H7 is copied as its absolute value

// The elements of h are separate chunks with ids 0x5038 plus the index, so h[6] is 0x503E. Only
// fileName is an owned pointer among these rows; it is what release and duplicate have to handle.
const _AFIELD kTexrFields[] = {
    _AF(modTEXTURE, fileName, 0x4030, _A_STRING, kTexrNameMax),
    _AF(modTEXTURE, valueA, 0x3031, _A_DWORD, 1),
    _AF(modTEXTURE, valueB, 0x3032, _A_DWORD, 1),
    _AF(modTEXTURE, pairC, 0x3433, _A_DWORDS, 2),
    _AF(modTEXTURE, pairD, 0x5434, _A_FLOATS, 2),
    _AF(modTEXTURE, pairE, 0x5435, _A_FLOATS, 2),
    _AF(modTEXTURE, quadF, 0x3436, _A_DWORDS, 4),
    _AF(modTEXTURE, valueG, 0x3037, _A_DWORD, 1),
    _AF(modTEXTURE, h[0], 0x5038, _A_FLOAT, 1),
    _AF(modTEXTURE, h[1], 0x5039, _A_FLOAT, 1),
    _AF(modTEXTURE, h[2], 0x503A, _A_FLOAT, 1),
    _AF(modTEXTURE, h[3], 0x503B, _A_FLOAT, 1),
    _AF(modTEXTURE, h[4], 0x503C, _A_FLOAT, 1),
    _AF(modTEXTURE, h[5], 0x503D, _A_FLOAT, 1),
    _AF(modTEXTURE, h[6], 0x503E, _A_FLOAT, 1),
    _AF(modTEXTURE, h[7], 0x503F, _A_FLOAT, 1),
    _AF(modTEXTURE, offset, 0x5440, _A_FLOATS, 3),
    _AF(modTEXTURE, rotation, 0x5441, _A_FLOATS, 3),
    _AF(modTEXTURE, scale, 0x5442, _A_FLOATS, 3),
    _AF(modTEXTURE, pairJ, 0x3443, _A_DWORDS, 2),
};

modTEXTURE* _texr(modOBJECT* node) { return reinterpret_cast<modTEXTURE*>(node); }

int _texrLoad(modOBJECT* node, const tiohbCHUNK* c) {
  return _loadTable(kTexrFields, std::size(kTexrFields), node, c);
}
int _texrSave(const modOBJECT* node) { return _saveTable(kTexrFields, std::size(kTexrFields), node); }

void _texrRelease(modOBJECT* node) {
  vekFree(_texr(node)->fileName);
  _texr(node)->fileName = nullptr;
}

int _texrDuplicate(modOBJECT* node) {
  modTEXTURE* t = _texr(node);
  // Only the copy changes: -2.5 in the source becomes 2.5 in the duplicate, while loading and
  // saving keep the sign.
  t->h[kTexrAbsH] = std::fabs(t->h[kTexrAbsH]);
  return _kDupString(&t->fileName);
}

const _kKIND kTexr{.code = MOD_TEXTURE,
                   .load = _texrLoad,
                   .saveBefore = _texrSave,
                   .release = _texrRelease,
                   .duplicate = _texrDuplicate};

// ---- 'MATR' -------------------------------------------------------------------------------

const _AFIELD kMatrFields[] = {
    _AF(modMATERIAL, valueA, 0x3020, _A_DWORD, 1),    _AF(modMATERIAL, colour1, 0x5421, _A_FLOATS, 3),
    _AF(modMATERIAL, colour2, 0x5422, _A_FLOATS, 3),  _AF(modMATERIAL, colour3, 0x5423, _A_FLOATS, 3),
    _AF(modMATERIAL, exponent, 0x5024, _A_FLOAT, 1),  _AF(modMATERIAL, floatB, 0x5025, _A_FLOAT, 1),
    _AF(modMATERIAL, floatC, 0x5026, _A_FLOAT, 1),    _AF(modMATERIAL, floatD, 0x5027, _A_FLOAT, 1),
    _AF(modMATERIAL, valueE, 0x3028, _A_DWORD, 1),    _AF(modMATERIAL, floatF, 0x5029, _A_FLOAT, 1),
    _AF(modMATERIAL, shininess, 0x302A, _A_DWORD, 1),
};

int _matrLoad(modOBJECT* node, const tiohbCHUNK* c) {
  return _loadTable(kMatrFields, std::size(kMatrFields), node, c);
}
int _matrSave(const modOBJECT* node) { return _saveTable(kMatrFields, std::size(kMatrFields), node); }

// No release or duplicate callback is given because the rows hold plain numbers, which a copy of
// the node's bytes duplicates completely. A string row added to the table would need both.
const _kKIND kMatr{.code = MOD_MATERIAL, .load = _matrLoad, .saveBefore = _matrSave};

// ---- 'MSHD' -------------------------------------------------------------------------------

constexpr uint32_t kMshdCode = 0x3070;
// The chunks nest: the list holds entries, an entry holds a value, and the list's extra field
// gives the number of entries.
constexpr uint32_t kMshdList = 0x0671;
constexpr uint32_t kMshdEntry = 0x5072;
constexpr uint32_t kMshdValue = 0x3073;

modMATSHADER* _mshd(modOBJECT* node) { return reinterpret_cast<modMATSHADER*>(node); }

// _mshdArgs relies on this leaving a null array and a count of 0, since it grows the array from
// nothing afterwards.
void _mshdRelease(modOBJECT* node) { _kFreeArray(&_mshd(node)->args, &_mshd(node)->argCount); }

int _mshdDuplicate(modOBJECT* node) {
  modMATSHADER* s = _mshd(node);
  if (_k2Dup(&s->args, static_cast<uint64_t>(s->argCount))) return 1;
  // The copy has no array of its own after a failure, so the count is cleared to keep later loops
  // off it.
  s->argCount = 0;
  return 0;
}

// The list's count is not trusted for memory: the array grows with the
// entries actually there.
int _mshdArgs(modOBJECT* node, const tiohbCHUNK* list) {
  modMATSHADER* s = _mshd(node);
  // A repeated list chunk replaces the earlier arguments. The array must be gone here because
  // capacity starts again at 0.
  _mshdRelease(node);
  int32_t capacity = 0;
  const int ok = _kReadChunks(node, list, [&](const tiohbCHUNK* e) -> int {
    // A foreign chunk is reported and passed over without counting as an argument.
    if (e->id != kMshdEntry) {
      _modWrongChunk(node, e, MOD_MAT_SHADER);
      return 1;
    }
    // The announced count is an upper limit: with an extra of 2, the third entry fails the load.
    // An extra of 0 allows no entry at all.
    if (static_cast<uint32_t>(s->argCount) >= list->extra)
      return _kError("Unexpected 0x%08X entry: too many arguments (%i)", kMshdEntry,
                     static_cast<int32_t>(list->extra));
    // Capacity runs 4, 8, 16 and so on, so the fifth entry is the first to enlarge an existing
    // array.
    if (s->argCount == capacity) {
      capacity = capacity ? 2 * capacity : 4;
      void* grown = vekRealloc(s->args, static_cast<size_t>(capacity) * sizeof(modSHADERARG));
      // The result is tested before args is assigned, so a failure leaves the node's pointer and
      // count as they were.
      if (!grown) return _kError("Not enough memory");
      s->args = static_cast<modSHADERARG*>(grown);
    }
    modSHADERARG& arg = s->args[s->argCount++];
    // An entry without a value chunk keeps this zeroed argument. The reference stays valid during
    // the nested read, because the array can move only when the next entry begins.
    arg = modSHADERARG{};
    return _kReadChunks(node, e, [&](const tiohbCHUNK* v) -> int {
      if (v->id == kMshdValue) return _modbReadDWord(node, v, &arg.value);
      _modWrongChunk(node, v, MOD_MAT_SHADER);
      return 1;
    });
  });
  if (!ok) return 0;
  // Too few entries is only a warning. With an extra of 5 and 3 entries read, the shader keeps 3
  // arguments, and a later save writes 3 as the count.
  if (static_cast<uint32_t>(s->argCount) != list->extra)
    tioWarning("Wrong number of arguments in chunk 0x%08X entry (read %i, expected %i)", kMshdList, s->argCount,
               static_cast<int32_t>(list->extra));
  return 1;
}

int _mshdLoad(modOBJECT* node, const tiohbCHUNK* c) {
  switch (c->id) {
    case kMshdCode: return _modbReadDWord(node, c, &_mshd(node)->code);
    case kMshdList: return _mshdArgs(node, c);
    default: return -1;
  }
}

int _mshdSave(const modOBJECT* node) {
  const modMATSHADER* s = reinterpret_cast<const modMATSHADER*>(node);
  if (!tiohbChWriteDWord(nullptr, kMshdCode, s->code)) return 0;
  // Without arguments the list chunk is left out, and a shader loaded from that file has just its
  // code.
  if (s->argCount <= 0 || !s->args) return 1;
  return _kWriteChunk(kMshdList, static_cast<uint32_t>(s->argCount), [&] {
    for (int32_t i = 0; i < s->argCount; ++i)
      if (!_kWriteChunk(kMshdEntry, 0, [&] { return tiohbChWriteDWord(nullptr, kMshdValue, s->args[i].value); }))
        return 0;
    return 1;
  });
}

const _kKIND kMshd{.code = MOD_MAT_SHADER,
                   .load = _mshdLoad,
                   .saveBefore = _mshdSave,
                   .release = _mshdRelease,
                   .duplicate = _mshdDuplicate};

// ---- 'GLTX' -------------------------------------------------------------------------------

constexpr uint32_t kGltxValues = 0x2431;
constexpr uint32_t kGltxPicture = 0x8232;
constexpr uint32_t kGltxExtra = 0x1433;
constexpr uint32_t kGltxName = 0x4034;
constexpr int kGltxNameMax = 1024;  // 1023 characters and a zero

modGLBTEXTURE* _gltx(modOBJECT* node) { return reinterpret_cast<modGLBTEXTURE*>(node); }

// Both pointers are cleared after freeing, so the node no longer refers to freed memory.
void _gltxRelease(modOBJECT* node) {
  modGLBTEXTURE* g = _gltx(node);
  pxaDestroyImage(g->picture);
  vekFree(g->name);
  g->picture = nullptr;
  g->name = nullptr;
}

int _gltxDuplicate(modOBJECT* node) {
  modGLBTEXTURE* g = _gltx(node);
  bool ok = _kDupString(&g->name);
  if (g->picture) {
    // The picture is duplicated even when copying the name failed. Otherwise the copy would still
    // point at the source's picture, and releasing both nodes would destroy it twice. A failed
    // duplication leaves null here.
    g->picture = pxaDuplicateImage(g->picture);
    ok = g->picture && ok;
  }
  return ok;
}

int _gltxPicture(modOBJECT* node, const tiohbCHUNK* c) {
  modGLBTEXTURE* g = _gltx(node);
  const int64_t left = _modbChunkLeft(c);
  // The bytes left in the chunk are handed over as the size available to the embedded picture.
  pxaPICTURE* picture = pxahReadEmbedded(nullptr, static_cast<uint32_t>(left));
  if (!picture) {
    // A null picture has two causes, told apart by the error code: lack of memory, or damaged data
    // reported against this chunk.
    if (vekErrorCode == PXA_ERR_MEMORY) return _kError("Not enough memory");
    return _modbDamaged(node, c, "picture header or pixels damaged");
  }
  // The former picture is destroyed only once the new one has been read, so a failed read leaves
  // it in place.
  pxaDestroyImage(g->picture);
  g->picture = picture;
  // The picture may end before its chunk does. Moving to the chunk's end puts the reader where the
  // next chunk starts.
  tiohbSeek(nullptr, static_cast<int32_t>(c->end), 0);
  return 1;
}

int _gltxExtraBlock(modOBJECT* node, const tiohbCHUNK* c) {
  modGLBTEXTURE* g = _gltx(node);
  // The block has nowhere to go without a picture, so one that arrives too early is reported and
  // passed over rather than failing the load.
  if (!g->picture) {
    _modWrongChunk(node, c, MOD_GLBTEXTURE);
    return 1;
  }
  uint8_t* bytes = nullptr;
  if (!_k2ReadBytes(node, c, c->extra, &bytes)) return 0;
  const int ok = pxaSetExtraBlock(g->picture, bytes, c->extra);
  // The buffer belongs to this function and is freed whether or not the block could be set; the
  // result was saved first for the return below.
  vekFree(bytes);
  return ok ? 1 : _kError("Not enough memory");
}

int _gltxLoad(modOBJECT* node, const tiohbCHUNK* c) {
  modGLBTEXTURE* g = _gltx(node);
  switch (c->id) {
    case kGltxValues:
      // The chunk holds 2 words of 2 bytes, 4 bytes in all. Another count is passed over with both
      // values unchanged, whereas too few bytes for the right count fails the load.
      if (c->extra != 2) {
        _modWrongChunkLen(node, c, 2);
        return 1;
      }
      if (!_modbCheckCount(node, c, 2, 2)) return 0;
      g->valueA = tiohbReadWord(nullptr);
      g->valueB = tiohbReadWord(nullptr);
      return !tiohGetErrorState(nullptr);
    case kGltxPicture: return _gltxPicture(node, c);
    case kGltxExtra: return _gltxExtraBlock(node, c);
    case kGltxName: {
      char* name = _modbReadStringDup(node, c, kGltxNameMax);
      if (!name) return 0;
      vekFree(g->name);
      g->name = name;
      return 1;
    }
    default: return -1;
  }
}

int _gltxSave(const modOBJECT* node) {
  const modGLBTEXTURE* g = reinterpret_cast<const modGLBTEXTURE*>(node);
  if (!_kWriteChunk(kGltxValues, 2, [&] {
        // Only the low 16 bits of each value are written, matching the words that _gltxLoad reads.
        return tiohbWriteWord(nullptr, static_cast<uint16_t>(g->valueA)) &&
               tiohbWriteWord(nullptr, static_cast<uint16_t>(g->valueB));
      }))
    return 0;
  // A picture whose header is not sound is left out rather than written broken.
  const uint32_t size = pxaEmbeddedSize(g->picture);
  if (size) {
    // The chunk's size is written ahead of the picture, so pxaEmbeddedSize has to agree exactly
    // with what pxahWriteEmbedded puts out. The extra block follows because _gltxExtraBlock needs
    // the picture in place.
    if (!tiohbWriteChunk_S(nullptr, kGltxPicture, size) || !pxahWriteEmbedded(nullptr, g->picture)) return 0;
    const pxaPICTURE* p = g->picture;
    if (p->extraSize &&
        (!tiohbWriteChunk_S(nullptr, kGltxExtra, p->extraSize) || !_k2WriteBytes(p->extra, p->extraSize)))
      return 0;
  } else if (g->picture) {
    tioWarning("Texture \"%s\": its picture is not sound and is not saved", node->name);
  }
  return !g->name || tiohbChWriteString(nullptr, kGltxName, g->name);
}

const _kKIND kGltx{.code = MOD_GLBTEXTURE,
                   .load = _gltxLoad,
                   .saveBefore = _gltxSave,
                   .release = _gltxRelease,
                   .duplicate = _gltxDuplicate};

}  // namespace

// ---- Public functions ------------------------------------------------------------------------

int32_t _modTexrProc(modOBJECT* node, uint32_t message, vekPtrInt parameter) {
  // Defaults are set before any chunk is read. A file without the pairC chunk, or with one of the
  // wrong length, therefore keeps 1 and 1, and a missing scale stays at 1 on the three axes.
  if (message == MOD_MSG_INIT) {
    modTEXTURE* t = _texr(node);
    t->pairC[0] = t->pairC[1] = 1;
    t->scale = {1.0f, 1.0f, 1.0f};
    return 1;
  }
  return _kProc(kTexr, node, message, parameter);
}

int32_t _modGltxProc(modOBJECT* node, uint32_t message, vekPtrInt parameter) {
  return _kProc(kGltx, node, message, parameter);
}

int32_t _modMatrProc(modOBJECT* node, uint32_t message, vekPtrInt parameter) {
  // The first group is answered with success without reaching _kProc, since a material has no
  // owned memory or special setup. A message missing from both groups gets 0, so a new one must be
  // added here to have an effect.
  switch (message) {
    case MOD_MSG_REGISTER:
    case MOD_MSG_UNREGISTER:
    case MOD_MSG_INIT:
    case MOD_MSG_FREE:
    case MOD_MSG_SAVE_HEADER:
    case MOD_MSG_BEFORE_LOAD:
    case MOD_MSG_EMPTY: return 1;
    case MOD_MSG_LOAD:
    case MOD_MSG_SAVE:
    case MOD_MSG_LOAD_HEADER:
    case MOD_MSG_COPY: return _kProc(kMatr, node, message, parameter);
    default: return 0;
  }
}

int32_t _modMshdProc(modOBJECT* node, uint32_t message, vekPtrInt parameter) {
  // The header chunk is passed over here, before _kProc can see it.
  if (message == MOD_MSG_LOAD_HEADER) return _k2SkipHeaderChunk(parameter);
  return _kProc(kMshd, node, message, parameter);
}
