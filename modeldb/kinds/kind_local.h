// Shared machinery of the kind handlers: a kind is mostly a table of typed
// chunks mapped onto fields of its record, read and written in table order,
// with the messages every kind answers alike. Handlers answer their own
// chunks and messages first and pass the rest to _kProc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "modeldb/mod_local.h"

// ---- Types --------------------------------------------------------------------

enum _kTYPE : uint8_t {
  _KF_DWORD,      // u32 at offset
  _KF_FLOAT,      // float at offset
  _KF_POINT,      // three floats at offset
  _KF_TEXT,       // char[size] at offset
  _KF_STRING,     // owned char* at offset, at most size - 1 characters
  _KF_SKIP,       // read and ignored
  _KF_TRS_POS,    // older chunks that place transform nodes: the position,
  _KF_TRS_SCALE,  // all three scale components,
  _KF_TRS_DIR,    // a direction giving the rotation about Y
};

enum _kSAVE : uint8_t {
  _KS_NEVER,
  _KS_ALWAYS,
  _KS_PRESENT,  // texts: when not empty; owned strings: when not null
};

struct _kFIELD {
  uint16_t id;
  _kTYPE type;
  _kSAVE save;
  uint32_t offset;
  uint32_t size;        // texts and strings: the buffer size
  uint32_t exStateOff;  // not written while ExState has one of these bits
};

// How a kind answers the messages it leaves to _kProc. Owned strings of the
// field table (_KF_STRING) are freed and copied without help.
struct _kKIND {
  uint32_t code;
  const _kFIELD* fields = nullptr;
  size_t fieldCount = 0;
  // The kind's own chunks: 1 read, 0 failed, -1 not one of them (the table
  // and then the wrong-chunk warning take it).
  int (*load)(modOBJECT* node, const tiohbCHUNK* chunk) = nullptr;
  // Chunks written before and after those of the table; 0 on failure.
  int (*saveBefore)(const modOBJECT* node) = nullptr;
  int (*saveAfter)(const modOBJECT* node) = nullptr;
  // Frees owned data beyond the table's strings and clears its pointers and
  // counts (FREE, EMPTY, and the destination of a copy).
  void (*release)(modOBJECT* node) = nullptr;
  // After a plain copy of the record: replaces the borrowed pointers beyond
  // the table's strings by new copies (null for those that failed); 0 on failure.
  int (*duplicate)(modOBJECT* node) = nullptr;
  // Sound kinds: unknown chunks give the short warning, header chunks are
  // skipped without one.
  bool plainDiagnostics = false;
};

// A field of record `rec` (offset and size taken from the record).
#define _KF(rec, field, id, type, save) _KF_X(rec, field, id, type, save, 0)
// The same, not written while ExState has a bit of exOff.
#define _KF_X(rec, field, id, type, save, exOff)                                                                  \
  _kFIELD {                                                                                                       \
    id, type, save, static_cast<uint32_t>(offsetof(rec, field)), static_cast<uint32_t>(sizeof(rec::field)), exOff \
  }
// An owned string field of at most size - 1 characters.
#define _KF_S(rec, field, id, save, size) \
  _kFIELD { id, _KF_STRING, save, static_cast<uint32_t>(offsetof(rec, field)), size, 0 }
// A chunk that is read and not kept in a field (skipped, older transform chunks).
#define _KF_READ(id, type) \
  _kFIELD { id, type, _KS_NEVER, 0, 0, 0 }

// ---- Functions ---------------------------------------------------------------------

// Messages a kind leaves to the common handling: the field table for LOAD and
// SAVE, plain or deep copies, wrong header chunks, and 1 for the messages that
// need nothing of a kind (REGISTER, UNREGISTER, FREE, SAVE_HEADER,
// BEFORE_LOAD, EMPTY, ACK; INIT too, for kinds without defaults).
int32_t _kProc(const _kKIND& kind, modOBJECT* node, uint32_t message, vekPtrInt parameter);

// Reports an error and sets the current stream's error state (_modbError); 0.
#define _kError(...) (_modbError(__VA_ARGS__), 0)
// Payload readers that first check the chunk holds the bytes (a u32:
// _modbReadDWord).
int _kReadFloat(modOBJECT* node, const tiohbCHUNK* chunk, float* out);
int _kReadFloats(modOBJECT* node, const tiohbCHUNK* chunk, float* out, int count);
// Little-endian 32-bit words (key words: flags and floats alike) from and to
// the stream; the caller checked the chunk holds them. 0 on failure.
int _kReadWords(void* out, int count);
int _kWriteWords(const void* words, int count);
// Reads the chunks inside `parent` up to its end: read(chunk) reads one (and
// may leave the stream anywhere inside it). 0 on failure.
template <class F>
int _kReadChunks(modOBJECT* node, const tiohbCHUNK* parent, F&& read);
// Reads the entries of a list chunk: each must have the id `entry` (else the
// error `wrongId`, formatted with the id found, ends the read); read(index,
// entryChunk) reads one; more entries than the list's extra announces is
// damage. `first`: entries the caller has read already (the stream after
// them). The number of entries read in all, or -1.
template <class F>
int32_t _kReadEntries(modOBJECT* node, const tiohbCHUNK* list, uint32_t entry, const char* wrongId, F&& read,
                      int32_t first = 0);
// Writes a chunk (with the extra field when its id calls for one) around what
// body() writes; 0 on failure.
template <class F>
int _kWriteChunk(uint32_t id, uint32_t extra, F&& body);
// The entries of a list chunk from the stream's place on, decoded in memory
// while the stream's buffer holds the rest of the list: each header gets the
// checks of the chunk reader, read(index, payload, bytes) takes one entry
// (false: leave it, and all after it, to _kReadEntries, which reports what is
// wrong). `nesting`: levels of chunks an entry holds, itself included. The
// stream stands after the entries taken; their count, from `first`.
template <class F>
int32_t _kEntryRun(const tiohbCHUNK* list, uint32_t entry, int nesting, F&& read, int32_t first = 0);

// The header chunk of MOD_MSG_LOAD_HEADER as a chunk record.
inline tiohbCHUNK _kHeaderChunk(vekPtrInt parameter) {
  const modbHEADERCHUNK* h = reinterpret_cast<const modbHEADERCHUNK*>(parameter);
  return tiohbCHUNK{static_cast<uint16_t>(h->id), h->end, h->extra};
}

// A copy of a string (null stays null); false when memory ran out.
bool _kDupString(char** text);
// Frees an owned array and clears it and its count.
template <class T>
void _kFreeArray(T** data, int32_t* count) {
  vekFree(*data);
  *data = nullptr;
  *count = 0;
}
// Replaces a borrowed array by a copy of its count elements (null stays
// null); on failure the array is null, the count 0, the result 0.
template <class T>
int _kDupArray(T** data, int32_t* count);
// Float to an integer, cut toward zero; NaN gives 0, the ends of the range clamp.
int32_t _kToInt(float value);

// ---- Templates ------------------------------------------------------------------------

template <class F>
int _kReadChunks(modOBJECT* node, const tiohbCHUNK* parent, F&& read) {
  while (tiohbTell(nullptr) < static_cast<int32_t>(parent->end) && !tiohGetErrorState(nullptr)) {
    tiohbCHUNK c;
    if (!_modbNextChunk(node, &c) || !read(&c) || tiohGetErrorState(nullptr)) return 0;
    // The chunk's end, wherever read() left the stream.
    if (tiohbTell(nullptr) != static_cast<int32_t>(c.end)) tiohbSeek(nullptr, static_cast<int32_t>(c.end), 0);
  }
  return !tiohGetErrorState(nullptr);
}

template <class F>
int32_t _kReadEntries(modOBJECT* node, const tiohbCHUNK* list, uint32_t entry, const char* wrongId, F&& read,
                      int32_t first) {
  int32_t n = first;
  const int ok = _kReadChunks(node, list, [&](const tiohbCHUNK* c) -> int {
    if (c->id != entry) return _kError(wrongId, c->id);
    if (static_cast<uint32_t>(n) >= list->extra) return _modbDamaged(node, c, "more entries than announced");
    return read(n++, c) ? 1 : 0;
  });
  return ok ? n : -1;
}

template <class F>
int32_t _kEntryRun(const tiohbCHUNK* list, uint32_t entry, int nesting, F&& read, int32_t first) {
  int32_t n = first;
  const int32_t at = tiohbTell(nullptr);
  if (at < 0 || static_cast<uint32_t>(at) >= list->end) return n;
  const uint32_t from = static_cast<uint32_t>(at);
  const unsigned char* base = tiohbPeekChunks(nullptr, static_cast<int32_t>(list->end - from), nesting);
  if (!base) return n;
  uint32_t done = from;
  _modbSPAN e;
  while (done < list->end && static_cast<uint32_t>(n) < list->extra &&
         _modbSpanChunk(base, from, done, list->end, &e) && e.id == entry &&
         read(n, base + (e.payload - from), e.end - e.payload)) {
    done = e.end;
    ++n;
  }
  tiohbSkipPeeked(nullptr, static_cast<int32_t>(done - from));
  return n;
}

template <class T>
int _kDupArray(T** data, int32_t* count) {
  if (!*data) return 1;
  const size_t bytes = static_cast<size_t>(*count > 0 ? *count : 0) * sizeof(T);
  T* copy = static_cast<T*>(vekMalloc(bytes ? bytes : 1));
  if (copy) std::memcpy(static_cast<void*>(copy), *data, bytes);
  *data = copy;
  if (!copy) *count = 0;
  return copy != nullptr;
}

template <class F>
int _kWriteChunk(uint32_t id, uint32_t extra, F&& body) {
  tiohbCHUNK c;
  if (!tiohbWriteChunk(nullptr, &c, id, extra)) return 0;
  if (!body()) return 0;
  return tiohbUpdateChunk(nullptr, &c) && !tiohGetErrorState(nullptr);
}

// ---- Handlers -----------------------------------------------------------------------------

int32_t _modDescProc(modOBJECT* node, uint32_t message, vekPtrInt parameter);
int32_t _modFoldProc(modOBJECT* node, uint32_t message, vekPtrInt parameter);
int32_t _modEmptProc(modOBJECT* node, uint32_t message, vekPtrInt parameter);
int32_t _modModlProc(modOBJECT* node, uint32_t message, vekPtrInt parameter);
int32_t _modInstProc(modOBJECT* node, uint32_t message, vekPtrInt parameter);
int32_t _modMarkProc(modOBJECT* node, uint32_t message, vekPtrInt parameter);
int32_t _modDynmProc(modOBJECT* node, uint32_t message, vekPtrInt parameter);
int32_t _modLitdProc(modOBJECT* node, uint32_t message, vekPtrInt parameter);
int32_t _modCamrProc(modOBJECT* node, uint32_t message, vekPtrInt parameter);
int32_t _modAseqProc(modOBJECT* node, uint32_t message, vekPtrInt parameter);
int32_t _modAnimProc(modOBJECT* node, uint32_t message, vekPtrInt parameter);
int32_t _modSplnProc(modOBJECT* node, uint32_t message, vekPtrInt parameter);
int32_t _modCnstProc(modOBJECT* node, uint32_t message, vekPtrInt parameter);
int32_t _modScriProc(modOBJECT* node, uint32_t message, vekPtrInt parameter);
int32_t _modSondProc(modOBJECT* node, uint32_t message, vekPtrInt parameter);
int32_t _modSnchProc(modOBJECT* node, uint32_t message, vekPtrInt parameter);
