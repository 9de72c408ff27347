// Internals of the model database shared by its own source files: the kind
// table's implementation hook, the stand-in kind, and the chunk helpers that
// kind handlers use to read counted data safely. Not for use outside modeldb/.
#pragma once

#include "modeldb/mod.h"

// ---- Kind implementations ------------------------------------------------------

// Node size and handler of one kind.
struct _modKINDIMPL {
  uint32_t nodeSize;
  modKindProc handler;
};

// The built handler of a kind of modInit's table, or null while its kind is
// not built; defined in modeldb/kinds/kind_table.cpp.
const _modKINDIMPL* _modKindImpl(uint32_t code);

// Stand-in for kinds that are not built yet: keeps the kind's chunks as raw
// bytes and writes them back unchanged, so files round-trip.
uint32_t _modRawNodeSize(uint32_t kindFlags);
int32_t _modRawProc(modOBJECT* node, uint32_t message, vekPtrInt parameter);

// The kind data behind the header (and the transform block).
inline void* _modKindData(modOBJECT* node) {
  size_t at = sizeof(modOBJECT) + ((node->kindRec && (node->kindRec->flags & MODK_TRS)) ? sizeof(modTRS) : 0);
  return reinterpret_cast<char*>(node) + at;
}

// ---- Chunk helpers for kind handlers --------------------------------------------
// MOD_MSG_LOAD hands over the chunk whose header was just read; the stream
// stands at its payload. The entry reader checks afterwards that the stream
// stands at the chunk's end, and destroys the node when the error state is set.

// Bytes from the current position to the chunk's end (0 when past it).
int64_t _modbChunkLeft(const tiohbCHUNK* chunk);
// 1 when count elements of elementSize bytes fit in what is left of the chunk
// (64-bit arithmetic); else reports the damage and sets the error state.
int _modbCheckCount(modOBJECT* node, const tiohbCHUNK* chunk, uint64_t count, uint64_t elementSize);
// Reports damage of a chunk with the file name, node and offset; sets the
// stream's error state; returns 0.
int _modbDamaged(modOBJECT* node, const tiohbCHUNK* chunk, const char* what);
// Reads a zero-terminated string that must end inside the chunk: at most
// max - 1 characters are kept, the rest up to the zero is skipped. 0 when the
// chunk ends first (damage reported).
int _modbReadString(modOBJECT* node, const tiohbCHUNK* chunk, char* buffer, int max);
// The same, into a new vekMalloc'd string (the caller frees it); null on damage.
char* _modbReadStringDup(modOBJECT* node, const tiohbCHUNK* chunk, int max);
