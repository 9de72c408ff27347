// Counted arrays of the surface and space kinds, and their part of the kind
// table.
#include "modeldb/kinds/kind2_local.h"

// ---- Internal functions -----------------------------------------------------------

namespace {

// Reads the narrow values into a temporary block, then spreads them into a second one of 32-bit
// words. The size is 1 or 2; whatever is not 2 is taken as bytes.
int _readWidened(modOBJECT* node, const tiohbCHUNK* chunk, uint64_t count, uint32_t** out, size_t size) {
  *out = nullptr;
  if (!_modbCheckCount(node, chunk, count, size)) return 0;
  void* narrow = nullptr;
  if (!_k2ReadBlock(count, size, size, &narrow)) return 0;
  uint32_t* wide = static_cast<uint32_t*>(_k2Alloc(count, sizeof(uint32_t)));
  // _k2Alloc also gives null for a count of 0, so only a null with elements to hold means short
  // memory.
  if (count && !wide) {
    vekFree(narrow);
    return _kError("Not enough memory");
  }
  for (uint64_t i = 0; i < count; ++i)
    wide[i] = size == 2 ? static_cast<const uint16_t*>(narrow)[i] : static_cast<const uint8_t*>(narrow)[i];
  vekFree(narrow);
  *out = wide;
  return 1;
}

// Passes sizeof(T) as both size and element size, so the stream orders bytes within one T; a
// struct of several words needs _k2ReadFloats instead.
template <class T>
int _readSame(modOBJECT* node, const tiohbCHUNK* chunk, uint64_t count, T** out) {
  *out = nullptr;
  if (!_modbCheckCount(node, chunk, count, sizeof(T))) return 0;
  return _k2ReadBlock(count, sizeof(T), sizeof(T), reinterpret_cast<void**>(out));
}

}  // namespace

// ---- Public functions ----------------------------------------------------------------

void* _k2Alloc(uint64_t count, uint64_t size) {
  // Dividing instead of multiplying keeps the test itself from wrapping; past it, count * size
  // fits in size_t.
  if (!count || !size || count > SIZE_MAX / size) return nullptr;
  return vekCalloc(static_cast<size_t>(count), static_cast<size_t>(size));
}

// Fails with out left null, so the caller has nothing to free; a count of 0 succeeds with null as
// well.
int _k2ReadBlock(uint64_t count, size_t size, size_t elementSize, void** out) {
  *out = nullptr;
  if (!count) return 1;
  // The stream counts words, not structs: 10 items of 12 bytes with 4-byte elements are 30
  // elements. That total must fit the int which tiohbRead takes.
  const uint64_t elements = count * (size / elementSize);
  if (elements > INT32_MAX) return _kError("Not enough memory");
  // Not zeroed: the read fills every byte, or the block goes.
  void* block = vekMalloc(static_cast<size_t>(count * size));
  if (!block) return _kError("Not enough memory");
  const int got = tiohbRead(nullptr, block, static_cast<int>(elementSize), static_cast<int>(elements));
  // A full count is not enough: the stream's error state must be clear too, or the block is
  // dropped.
  if (got != static_cast<int>(elements) || tiohGetErrorState(nullptr)) {
    vekFree(block);
    return 0;
  }
  *out = block;
  return 1;
}

int _k2WriteBlock(const void* data, uint64_t count, size_t size, size_t elementSize) {
  if (!count) return 1;
  const uint64_t elements = count * (size / elementSize);
  // Null data passes only together with a count of 0, which has returned above.
  if (!data || elements > INT32_MAX) return 0;
  return tiohbWrite(nullptr, data, static_cast<int>(elementSize), static_cast<int>(elements)) ==
         static_cast<int>(elements);
}

int _k2ReadU32s(modOBJECT* node, const tiohbCHUNK* chunk, uint64_t count, uint32_t** out) {
  return _readSame(node, chunk, count, out);
}

int _k2ReadU16s(modOBJECT* node, const tiohbCHUNK* chunk, uint64_t count, uint32_t** out) {
  return _readWidened(node, chunk, count, out, 2);
}

// The type of out picks the overload: a uint16_t pointer keeps the 16-bit values, a uint32_t
// pointer widens them.
int _k2ReadU16s(modOBJECT* node, const tiohbCHUNK* chunk, uint64_t count, uint16_t** out) {
  return _readSame(node, chunk, count, out);
}

int _k2ReadBytes(modOBJECT* node, const tiohbCHUNK* chunk, uint64_t count, uint8_t** out) {
  return _readSame(node, chunk, count, out);
}

int _k2WriteU32s(const uint32_t* data, uint64_t count) { return _k2WriteBlock(data, count, 4, 4); }

int _k2WriteU16s(const uint16_t* data, uint64_t count) { return _k2WriteBlock(data, count, 2, 2); }

int _k2WriteBytes(const uint8_t* data, uint64_t count) { return _k2WriteBlock(data, count, 1, 1); }

int _k2SkipHeaderChunk(vekPtrInt parameter) {
  const tiohbCHUNK c = _kHeaderChunk(parameter);
  // The end is an offset from the start of the stream, so the skip works wherever reading stands
  // in the chunk.
  tiohbSeek(nullptr, static_cast<int32_t>(c.end), 0);
  return 1;
}

// The entries are static, so the returned pointer stays valid for the whole run. A new kind needs
// both an entry and a case, with the size of its own node struct.
const _modKINDIMPL* _modKindImpl2(uint32_t code) {
  static const _modKINDIMPL mesh{sizeof(modMESH), _modMeshProc};
  static const _modKINDIMPL evol{sizeof(modVOLUME), _modEvolProc};
  static const _modKINDIMPL cvol{sizeof(modCHARVOL), _modCvolProc};
  static const _modKINDIMPL coll{sizeof(modCOLLISION), _modCollProc};
  static const _modKINDIMPL hhid{sizeof(modHIDING), _modHhidProc};
  static const _modKINDIMPL texr{sizeof(modTEXTURE), _modTexrProc};
  static const _modKINDIMPL gltx{sizeof(modGLBTEXTURE), _modGltxProc};
  static const _modKINDIMPL matr{sizeof(modMATERIAL), _modMatrProc};
  static const _modKINDIMPL mshd{sizeof(modMATSHADER), _modMshdProc};
  switch (code) {
    case MOD_MESH: return &mesh;
    case MOD_VOLUME: return &evol;
    case MOD_CHARVOL: return &cvol;
    case MOD_COLLISION: return &coll;
    case MOD_HIDING: return &hhid;
    case MOD_TEXTURE: return &texr;
    case MOD_GLBTEXTURE: return &gltx;
    case MOD_MATERIAL: return &matr;
    case MOD_MAT_SHADER: return &mshd;
    default: return nullptr;
  }
}
