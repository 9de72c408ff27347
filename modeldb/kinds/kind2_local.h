// Shared pieces of the surface and space kinds (meshes, textures, materials,
// volumes, collision grids, hiding data): their handlers for the kind table,
// counted arrays read from and written to chunks, and the mesh's weight pools.
// Builds on the common kind handling of kind_local.h.
#pragma once

#include <cstring>

#include "modeldb/kinds/kind_local.h"

// ---- Handlers -----------------------------------------------------------------

// Node size and handler of a kind of this group, or null for other kinds.
const _modKINDIMPL* _modKindImpl2(uint32_t code);

int32_t _modMeshProc(modOBJECT* node, uint32_t message, vekPtrInt parameter);
int32_t _modEvolProc(modOBJECT* node, uint32_t message, vekPtrInt parameter);
int32_t _modCvolProc(modOBJECT* node, uint32_t message, vekPtrInt parameter);
int32_t _modCollProc(modOBJECT* node, uint32_t message, vekPtrInt parameter);
int32_t _modHhidProc(modOBJECT* node, uint32_t message, vekPtrInt parameter);
int32_t _modTexrProc(modOBJECT* node, uint32_t message, vekPtrInt parameter);
int32_t _modGltxProc(modOBJECT* node, uint32_t message, vekPtrInt parameter);
int32_t _modMatrProc(modOBJECT* node, uint32_t message, vekPtrInt parameter);
int32_t _modMshdProc(modOBJECT* node, uint32_t message, vekPtrInt parameter);
// Skips a header chunk without a word (MOD_MSG_LOAD_HEADER); 1.
int _k2SkipHeaderChunk(vekPtrInt parameter);

// ---- Counted arrays ---------------------------------------------------------------
// Readers check that count elements fit in what is left of the chunk before
// they allocate (64-bit arithmetic), and give a new vekMalloc'd block (null
// for a count of 0); 0 on damage or short memory, with the error reported.

// Elements of 32-bit words read as floats (float, r2dV, r3dV).
template <class T>
int _k2ReadFloats(modOBJECT* node, const tiohbCHUNK* chunk, uint64_t count, T** out);
int _k2ReadU32s(modOBJECT* node, const tiohbCHUNK* chunk, uint64_t count, uint32_t** out);
// 16-bit values widened to 32 bits.
int _k2ReadU16s(modOBJECT* node, const tiohbCHUNK* chunk, uint64_t count, uint32_t** out);
int _k2ReadU16s(modOBJECT* node, const tiohbCHUNK* chunk, uint64_t count, uint16_t** out);
int _k2ReadBytes(modOBJECT* node, const tiohbCHUNK* chunk, uint64_t count, uint8_t** out);

// Writers of the elements alone; 0 on a write failure.
template <class T>
int _k2WriteFloats(const T* data, uint64_t count);
int _k2WriteU32s(const uint32_t* data, uint64_t count);
int _k2WriteU16s(const uint16_t* data, uint64_t count);
int _k2WriteBytes(const uint8_t* data, uint64_t count);

// A new block of count elements (zeroed), null for 0 or short memory.
void* _k2Alloc(uint64_t count, uint64_t size);
// Replaces a borrowed block by a copy of its count elements; null stays null.
// On short memory the pointer becomes null and the result is false.
template <class T>
bool _k2Dup(T** data, uint64_t count) {
  if (!*data) return true;
  T* copy = static_cast<T*>(_k2Alloc(count ? count : 1, sizeof(T)));
  if (copy && count) std::memcpy(static_cast<void*>(copy), *data, count * sizeof(T));
  *data = copy;
  return copy != nullptr;
}
// Reads a DWORD chunk's value into a signed field.
inline int _k2ReadInt(modOBJECT* node, const tiohbCHUNK* chunk, int32_t* out) {
  return _modbReadDWord(node, chunk, reinterpret_cast<uint32_t*>(out));
}

// ---- Mesh weights -------------------------------------------------------------------

// Gives each vertex counts[i] (not negative) zeroed influences in fresh pools,
// replacing the old weights; 0 on short memory, without vertices, or for
// counts that sum beyond 32 bits (the old weights then stay).
int _modMeshSetWeights(modMESH* mesh, const int32_t* counts);
// Frees the weights and their pools.
void _modMeshFreeWeights(modMESH* mesh);

// ---- Templates -------------------------------------------------------------------------

// Reads count elements of `size` bytes each (byte order by the stream's,
// element by element) into a new block; the caller has checked they fit.
int _k2ReadBlock(uint64_t count, size_t size, size_t elementSize, void** out);
int _k2WriteBlock(const void* data, uint64_t count, size_t size, size_t elementSize);

template <class T>
int _k2ReadFloats(modOBJECT* node, const tiohbCHUNK* chunk, uint64_t count, T** out) {
  static_assert(sizeof(T) % sizeof(float) == 0);
  *out = nullptr;
  if (!_modbCheckCount(node, chunk, count, sizeof(T))) return 0;
  return _k2ReadBlock(count, sizeof(T), sizeof(float), reinterpret_cast<void**>(out));
}

template <class T>
int _k2WriteFloats(const T* data, uint64_t count) {
  static_assert(sizeof(T) % sizeof(float) == 0);
  return _k2WriteBlock(data, count, sizeof(T), sizeof(float));
}
