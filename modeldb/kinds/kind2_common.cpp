// Counted arrays of the surface and space kinds, and their part of the kind
// table.
#include "modeldb/kinds/kind2_local.h"

// ---- Internal functions -----------------------------------------------------------

namespace {

template <class T, class R>
int _readInts(modOBJECT* node, const tiohbCHUNK* chunk, uint64_t count, T** out, R&& read) {
  *out = nullptr;
  if (!_modbCheckCount(node, chunk, count, sizeof(read()) )) return 0;
  T* block = static_cast<T*>(_k2Alloc(count, sizeof(T)));
  if (count && !block) return _kError("Not enough memory");
  for (uint64_t i = 0; i < count; ++i) block[i] = static_cast<T>(read());
  if (tiohGetErrorState(nullptr)) {
    vekFree(block);
    return 0;
  }
  *out = block;
  return 1;
}

}  // namespace

// ---- Public functions ----------------------------------------------------------------

void* _k2Alloc(uint64_t count, uint64_t size) {
  if (!count || !size || count > SIZE_MAX / size) return nullptr;
  return vekCalloc(static_cast<size_t>(count), static_cast<size_t>(size));
}

int _k2ReadU32s(modOBJECT* node, const tiohbCHUNK* chunk, uint64_t count, uint32_t** out) {
  return _readInts(node, chunk, count, out, [] { return tiohbReadDWord(nullptr); });
}

int _k2ReadU16s(modOBJECT* node, const tiohbCHUNK* chunk, uint64_t count, uint32_t** out) {
  return _readInts(node, chunk, count, out, [] { return tiohbReadWord(nullptr); });
}

int _k2ReadU16s(modOBJECT* node, const tiohbCHUNK* chunk, uint64_t count, uint16_t** out) {
  return _readInts(node, chunk, count, out, [] { return tiohbReadWord(nullptr); });
}

int _k2ReadBytes(modOBJECT* node, const tiohbCHUNK* chunk, uint64_t count, uint8_t** out) {
  return _readInts(node, chunk, count, out, [] { return static_cast<uint8_t>(tiohbReadByte(nullptr)); });
}

int _k2WriteU32s(const uint32_t* data, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i)
    if (!tiohbWriteDWord(nullptr, data[i])) return 0;
  return 1;
}

int _k2WriteU16s(const uint16_t* data, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i)
    if (!tiohbWriteWord(nullptr, data[i])) return 0;
  return 1;
}

int _k2WriteBytes(const uint8_t* data, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i)
    if (!tiohbWriteByte(nullptr, data[i])) return 0;
  return 1;
}

const _modKINDIMPL* _modKindImpl2(uint32_t code) {
  static const _modKINDIMPL mesh{sizeof(modMESH), _modMeshProc};
  static const _modKINDIMPL evol{sizeof(modVOLUME), _modEvolProc};
  static const _modKINDIMPL cvol{sizeof(modCHARVOL), _modCvolProc};
  static const _modKINDIMPL coll{sizeof(modCOLLISION), _modCollProc};
  static const _modKINDIMPL hhid{sizeof(modHIDING), _modHhidProc};
  switch (code) {
    case MOD_MESH: return &mesh;
    case MOD_VOLUME: return &evol;
    case MOD_CHARVOL: return &cvol;
    case MOD_COLLISION: return &coll;
    case MOD_HIDING: return &hhid;
    default: return nullptr;
  }
}
