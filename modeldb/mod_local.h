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
// Reads a zero-terminated string: at most max - 1 characters are kept, the
// rest up to the zero is skipped; a string that the chunk's end cuts short
// ends there (older writers left the zero out).
int _modbReadString(modOBJECT* node, const tiohbCHUNK* chunk, char* buffer, int max);
// The same, into a new vekMalloc'd string (the caller frees it); null on damage.
char* _modbReadStringDup(modOBJECT* node, const tiohbCHUNK* chunk, int max);

// ---- Key lists ------------------------------------------------------------------
// One list of keys as nodes and kinds hold it.

int _modKeyListAdd(int32_t* count, modKEY** keys, const char* name, const char* value);
int _modKeyListDelete(int32_t* count, modKEY** keys, const char* name);
void _modKeyListFree(int32_t* count, modKEY** keys);
// Replaces the destination list by fresh copies of the source's; 0 on short memory.
int _modKeyListCopy(int32_t* count, modKEY** keys, int32_t srcCount, const modKEY* srcKeys);

// ---- Registry internals ------------------------------------------------------------

// True while the kind's slot holds a live handler.
bool _modKindLive(const modKIND* kind);
// modCreate of a kind already looked up (registered).
modOBJECT* _modCreateOfKind(modKIND* kind);
// Frees a node record with its keys and node hooks; sends nothing.
void _modFreeRecord(modOBJECT* node);
// Case-insensitive equality of names (ASCII, whatever the locale).
bool _modNameEqual(const char* a, const char* b);

// ---- QV reader internals --------------------------------------------------------------

// Reports an error through tioError and sets the current stream's error state.
void _modbError(const char* format, ...) VEK_PRINTF(1, 2);
// Reads the u32 payload of a chunk whose header was just read.
bool _modbReadDWord(modOBJECT* node, const tiohbCHUNK* chunk, uint32_t* value);
// Reads the next chunk header; a header that does not fit its parent or the
// file is reported with the file's name.
bool _modbNextChunk(modOBJECT* node, tiohbCHUNK* chunk);

// ---- Face lists decoded ahead ------------------------------------------------------
// A load whose stream is held whole in memory (tiohbHeldBytes) has worker
// threads decode the face lists of mesh entries found by a walk of the
// entry headers, into face arrays of their own; the mesh reader takes a
// list's result when it comes to that list and decodes the rest of the list
// itself, as it would have. Defined in kinds/kind_mesh.cpp.

struct _modFACEAHEAD;
// Walks the entries in [from, end) of the bytes `handle` holds (file) and
// wakes the workers; null when there is nothing to decode ahead or one
// thread is asked for. Only a mesh read from that handle takes a result.
_modFACEAHEAD* _modMeshAheadStart(tioHANDLE* handle, const unsigned char* file, uint32_t from, uint32_t end,
                                  int threads);
// Ends the load's decoding ahead (workers still on a list stop at the next
// face; this waits for them) and frees the results no mesh took; restores
// the load this one was nested in.
void _modMeshAheadStop(_modFACEAHEAD* ahead);
// Ends the workers (modTerm).
void _modMeshAheadTerm();

// ---- Chunks read in place ---------------------------------------------------------
// Readers that take chunks from the stream's buffer (tiohbPeekChunks), which
// is only lent for little-endian streams.

// A little-endian u32 in memory.
inline uint32_t _modbLE32(const unsigned char* b) {
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

// A sub-chunk header read in place (_modbSpanChunk): offsets in the stream.
struct _modbSPAN {
  uint32_t id, extra, payload, end;
};
// A sub-chunk header decoded from bytes in memory: `base` holds the stream
// from offset `start` on, the chunk starts at `at` and must end inside
// [at + header, end], as the chunk reader checks. False when it does not fit.
[[gnu::always_inline]] inline bool _modbSpanChunk(const unsigned char* base, uint32_t start, uint32_t at,
                                                  uint32_t end, _modbSPAN* c) {
  if (end - at < 6) return false;
  const unsigned char* b = base + (at - start);
  c->id = b[0] | (b[1] << 8);
  c->end = _modbLE32(b + 2);
  const uint32_t header = tiohbHeaderSize(c->id);
  // An end inside [at + header, end] also puts the whole header inside.
  if (c->end > end || c->end < at + header) return false;
  c->extra = header > 6 ? _modbLE32(b + 6) : 0;
  c->payload = at + header;
  return true;
}
