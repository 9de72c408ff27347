// Internals of the tio library shared by its own source files: the handle
// record, the table of 25 stream operations each back end fills, and the
// helpers that open, close and report. Not for use outside core/dataio.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/dataio/tio.h"

struct winSAVE;

// ---- Types ------------------------------------------------------------------

// The 25 stream operations, in their fixed order. Entries 1, 2, 8 (12, 13, 19)
// use the handle's byte order; 3, 4, 9 (14, 15, 20) the other one.
struct tioOPS {
  int (*readByte)(tioHANDLE*);
  uint16_t (*readWord)(tioHANDLE*);
  uint32_t (*readDWord)(tioHANDLE*);
  uint16_t (*readWordHF)(tioHANDLE*);
  uint32_t (*readDWordHF)(tioHANDLE*);
  int (*readString)(tioHANDLE*, char*, int);
  int (*readPoint2D)(tioHANDLE*, float*);
  int (*readPoint3D)(tioHANDLE*, float*);
  float (*readFloat)(tioHANDLE*);
  float (*readFloatHF)(tioHANDLE*);
  int (*readBlock)(tioHANDLE*, void*, int, int);
  int (*writeByte)(tioHANDLE*, int);
  int (*writeWord)(tioHANDLE*, uint16_t);
  int (*writeDWord)(tioHANDLE*, uint32_t);
  int (*writeWordHF)(tioHANDLE*, uint16_t);
  int (*writeDWordHF)(tioHANDLE*, uint32_t);
  int (*writeString)(tioHANDLE*, const char*);
  int (*writePoint2D)(tioHANDLE*, const float*);
  int (*writePoint3D)(tioHANDLE*, const float*);
  int (*writeFloat)(tioHANDLE*, float);
  int (*writeFloatHF)(tioHANDLE*, float);
  int (*writeBlock)(tioHANDLE*, const void*, int, int);
  int32_t (*tell)(tioHANDLE*);
  int32_t (*seek)(tioHANDLE*, int32_t, int);
  int (*eof)(tioHANDLE*);
};

// One entry of the preprocessor's #if stack and include stack; the
// preprocessor owns their meaning.
constexpr int TIO_IF_DEPTH = 40;
constexpr int TIO_INCLUDE_DEPTH = 20;
// Files one text may include in all: a file that includes itself twice would
// otherwise open 2^depth files before the depth stops it.
constexpr int TIO_INCLUDE_TOTAL = 1024;
constexpr int TIO_INCLUDE_DIRS = 10;

struct _tioIFENTRY {
  int32_t line;          // line of the directive
  int32_t includeDepth;  // include depth it was opened at
  int32_t condition;     // 1 true, 0 false
  int16_t nested;        // conditionals opened inside it while false
};

struct _tioIFSTACK {
  int16_t depth;
  _tioIFENTRY entry[TIO_IF_DEPTH];
};

struct _tioINCLUDE {
  tioHANDLE* handle;  // the including stream, resumed at the #include's end
  int32_t line;
};

struct _tioINCLUDESTACK {
  int16_t depth;
  int32_t opened;  // includes opened so far, against TIO_INCLUDE_TOTAL
  _tioINCLUDE entry[TIO_INCLUDE_DEPTH];
};

// A chunk the reader is inside: [start, end).
struct _tioSPAN {
  uint32_t start;
  uint32_t end;
};

using tioLINECB = int32_t (*)(const char* line, vekPtrInt user);

constexpr int TIO_LINE_BUFFER = 4096;  // a text handle's first line buffer; it grows to TIO_LINE_MAX
constexpr int TIO_SCRATCH = 1024;
constexpr int TIO_NAME_MAX = 256;
constexpr int TIO_SAVED_CONSTANTS = 32;

struct tioHANDLE {
  uint32_t magic;  // 'TXIO'
  uint32_t flags;  // open mode plus the state bits
  tioVLIST* variables;
  int32_t kind;
  char terminator;  // 10 text, 0 binary
  uint32_t style;
  char* quotes;
  unsigned char classes[256];
  char fileName[TIO_NAME_MAX];
  int32_t line;
  // Back end state.
  FILE* file;
  int fd;
  unsigned char* data;
  int32_t position;
  int32_t size;              // memory: bytes of data; read-only files: size at open
  int32_t capacity;          // memory: bytes allocated
  winSAVE* save;             // files written: the save that replaces the file when closed
  unsigned char* readAhead;  // files and descriptors opened for reading: bytes read ahead
  int32_t readFill;
  int32_t readAt;
  int32_t readAheadSize;  // bytes of readAhead
  // Text reader and writer.
  char* lineBuffer;
  int32_t lineCapacity;  // bytes of lineBuffer
  char* readPointer;
  tioLINECB lineCallback;
  vekPtrInt lineUser;
  char indent[256];
  int32_t indentCount;
  char* savedNames[TIO_SAVED_CONSTANTS];
  uint32_t savedValues[TIO_SAVED_CONSTANTS];
  tioVLIST* keywords;
  char* includeDirs[TIO_INCLUDE_DIRS];
  _tioIFSTACK* ifStack;
  _tioINCLUDESTACK* includeStack;
  // Expression registry (operators registered while this handle was current).
  int32_t opCount;
  void* ops;
  // Diagnostics.
  int32_t lastErrorPos;
  char* lastError;
  char* scratch;
  // Chunks the reader is inside, innermost last.
  _tioSPAN* spans;
  int32_t spanDepth;
  tioOPS op;
};

// ---- Internal functions ---------------------------------------------------------

// The handle for a null argument: the current one, or an inert handle when
// the library is not started.
tioHANDLE* _tioH(tioHANDLE* h);
tioHANDLE* _tioDefaultHandle();
bool _tioStarted();

// Creates a zeroed record with the allocations of the mode; null on failure.
tioHANDLE* _tioCreateRecord(uint32_t mode);
void _tioFreeRecord(tioHANDLE* h);
// Makes the record live (tioSetHandle accepts only live records).
void _tioRegisterLive(tioHANDLE* h);

// Operation tables: every entry inert, then the back end's, then the halves a
// read-only or write-only mode disables.
void _tioSetupInert(tioOPS* ops);
void _tioSetupFileOps(tioHANDLE* h);
void _tioSetupFdOps(tioHANDLE* h);
void _tioSetupMemOps(tioHANDLE* h);
void _tioRestrictOps(tioHANDLE* h);

// Back-end services used by open and close.
int _tioFileClose(tioHANDLE* h);  // 1, or 0 when flushing or closing failed
int _tioFdClose(tioHANDLE* h);
void _tioFileNoteSize(tioHANDLE* h);
int32_t _tioStreamSize(tioHANDLE* h);
// Memory handle that takes over a vekMalloc'ed buffer of `size` bytes.
tioHANDLE* _tioInitMemoryOwn(void* data, int32_t size, uint32_t mode);

// Drops the diagnostics callbacks (they live as long as the default handle).
void _tioResetReports();

// The next n bytes when the back end holds them in memory already (a memory
// handle whose readers _tioRestrictOps left alone, the read-ahead of a file
// or descriptor), else null; _tioSkipPeeked then moves past them as a read
// would. Lets the chunk reader decode a header in place instead of through
// three operations.
inline const unsigned char* _tioPeek(const tioHANDLE* h, int32_t n) {
  if (h->kind == TIO_KIND_FD || h->kind == TIO_KIND_FILE)
    return h->readFill - h->readAt >= n ? h->readAhead + h->readAt : nullptr;
  const bool readers = (h->flags & 0xB) != TIO_WRITE || (h->flags & TIO_UPDATE);
  if (h->kind == TIO_KIND_MEMORY && readers) return h->size - h->position >= n ? h->data + h->position : nullptr;
  return nullptr;
}
inline void _tioSkipPeeked(tioHANDLE* h, int32_t n) {
  if (h->kind == TIO_KIND_FD || h->kind == TIO_KIND_FILE) h->readAt += n;
  h->position += n;
}

// Reads up to and including the stream's terminator into *buffer, grown
// with vekRealloc from *capacity bytes (null and 0 to start) as the line
// needs, always terminated, CR LF read as LF on text streams. The bytes
// taken from the stream; 0 at its end; TIO_WHOLE_TOO_LONG when the line
// passes TIO_LINE_MAX characters (the handle's error state is set then),
// TIO_WHOLE_NO_MEMORY when the buffer cannot grow. The one line reader of
// the library: nothing is cut at a fixed buffer.
constexpr int32_t TIO_WHOLE_TOO_LONG = -1;
constexpr int32_t TIO_WHOLE_NO_MEMORY = -2;
int32_t _tioReadWhole(tioHANDLE* h, char** buffer, int32_t* capacity);

// The formatted text whole, however long (the writers' printf forms).
std::string _tioVFormat(const char* format, va_list args);

// Error state helpers of the back ends.
void _tioShortRead(tioHANDLE* h);
void _tioShortWrite(tioHANDLE* h, int err);

// Name comparison selected by the current handle's case flag.
bool _tioCaseSensitive();
int _tioNameCompare(const char* a, const char* b);

// Types and their start-up.
void _tioRegisterBuiltinTypes();
void _tioClearTypes();
