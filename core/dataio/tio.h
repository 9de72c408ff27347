// The tio data I/O library: stream handles over files, file descriptors and
// memory; typed binary primitives in both byte orders; chunked binary files;
// typed variables and variable lists; diagnostics with file and line prefixes.
// Depends on the framework (memory, log), on the platform path layer, which
// every open by name goes through, and on the plain records of core/r3dtypes.h
// for the bounding-volume chunks. The text and pack layers plug in through hooks.
// Errors: opens by name return null and set vekErrorCode; a failed read or
// write sets the handle's error state (tiohGetErrorState) and returns 0 or the
// fill value noted below; reports go through tioError/tioWarning to the
// callbacks of tioSetErrorCB and its kin (none set: no report).
// Ownership: tiohTermHandle frees every handle; tioInitMemory copies the
// caller's bytes; tioInitHandle takes over the descriptor once it returns a
// handle (closing the handle closes it) and leaves it open and the caller's
// when it refuses; tiohGetMemoryPtr is the handle's own buffer; variables
// from tioCreateVar, tioDuplicateVar and tiohbChReadVar are freed with
// tioDestroyVar, lists with tioVListDestroy; lists and tioAddVar keep copies.
// Threads: main thread only; the current handle, the default handle and
// vekErrorCode are process-wide.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "core/framework/vek.h"
#include "core/r3dtypes.h"

// ---- Process-wide error code ------------------------------------------------

// Set by the open functions (and other libraries) to one of the codes below.
extern uint32_t vekErrorCode;

constexpr uint32_t VEK_ERR_NONE = 0;
constexpr uint32_t VEK_ERR_MEMORY = 1;    // out of memory
constexpr uint32_t VEK_ERR_OPEN = 2;      // the open failed
constexpr uint32_t VEK_ERR_EXISTS = 3;    // the file exists although refused
constexpr uint32_t VEK_ERR_LOCKED = 4;    // locked by another program
constexpr uint32_t VEK_ERR_ARGUMENT = 5;  // bad argument

// ---- Open modes -------------------------------------------------------------

constexpr uint32_t TIO_READ = 0x1;
constexpr uint32_t TIO_WRITE = 0x2;
constexpr uint32_t TIO_BINARY = 0x4;
constexpr uint32_t TIO_NEWRW = 0x8;  // read and write a new binary file
constexpr uint32_t TIO_APPEND = 0x10;
constexpr uint32_t TIO_NOEXIST = 0x20;     // refuse an existing file (VEK_ERR_EXISTS)
constexpr uint32_t TIO_UPDATE = 0x40;      // both reading and writing stay enabled
constexpr uint32_t TIO_DELETE = 0x80;      // delete the named file on close
constexpr uint32_t TIO_DIAG_LINE = 0x100;  // reports carry "line %li; "
constexpr uint32_t TIO_DIAG_FILE = 0x200;  // reports carry "file %s; "
constexpr uint32_t TIO_PREPROCESS = 0x1000;
constexpr uint32_t TIO_EXPRESSIONS = 0x2000;
constexpr uint32_t TIO_POSITION = 0x4000;  // tell answers the handle's own counter
constexpr uint32_t TIO_BIGENDIAN = 0x8000;
constexpr uint32_t TIO_TEXTBINARY = 0x10000;
constexpr uint32_t TIO_ONELINE = 0x20000;
constexpr uint32_t TIO_NOPACK = 0x80000;   // do not look into pack files
constexpr uint32_t TIO_WHOLE = 0x800000;   // whole file through memory
constexpr uint32_t TIO_CASE = 0x20000000;  // case-sensitive names while current
constexpr uint32_t TIO_LINESTART = 0x40000000;
constexpr uint32_t TIO_ERROR = 0x80000000;  // error state

// Handle kinds.
constexpr int32_t TIO_KIND_NONE = 0;
constexpr int32_t TIO_KIND_FILE = 1;
constexpr int32_t TIO_KIND_FD = 2;
constexpr int32_t TIO_KIND_MEMORY = 3;

// ---- Types ------------------------------------------------------------------

// One open stream. The record is private to the library.
struct tioHANDLE;

// Chunk header: id, absolute end offset (the start offset between
// tiohbWriteChunk and tiohbUpdateChunk) and the extra field.
struct tiohbCHUNK {
  uint16_t id;
  uint32_t end;
  uint32_t extra;
};

// Typed variable. The value holds one of: an int, a float, a text, two or
// three floats, four 32-bit words, or an element pointer with `count`.
constexpr int TIO_VAR_NAME = 64;
constexpr uint32_t TIO_VAR_NOVALUE = 0x1;

struct tioVAR {
  uint32_t type;
  char name[TIO_VAR_NAME];
  uint32_t flags;
  int32_t count;
  union {
    int32_t i;
    uint32_t u;
    float f;
    char* s;
    void* p;
    float v[4];
    uint32_t w[4];
  } value;
};

// Built-in type numbers.
constexpr uint32_t TIO_T_INT = 1;
constexpr uint32_t TIO_T_FLOAT = 2;
constexpr uint32_t TIO_T_DWORD = 3;
constexpr uint32_t TIO_T_RECORD = 4;
constexpr uint32_t TIO_T_STRING = 5;
constexpr uint32_t TIO_T_R2DV = 6;
constexpr uint32_t TIO_T_R3DV = 7;
constexpr uint32_t TIO_T_INTARRAY = 8;
constexpr uint32_t TIO_T_FLOATARRAY = 9;
constexpr uint32_t TIO_T_R2DVARRAY = 10;
constexpr uint32_t TIO_T_R3DVARRAY = 11;
constexpr uint32_t TIO_T_WORDARRAY = 12;

// Handler operations.
constexpr uint32_t TIO_VOP_INIT = 0;
constexpr uint32_t TIO_VOP_RELEASE = 1;
constexpr uint32_t TIO_VOP_COPY = 2;       // data: the source tioVAR*
constexpr uint32_t TIO_VOP_FILL = 3;       // data: va_list* of value arguments
constexpr uint32_t TIO_VOP_GET = 4;        // data: va_list* of output locations
constexpr uint32_t TIO_VOP_WRITETEXT = 5;  // data: tioHANDLE*
constexpr uint32_t TIO_VOP_WRITEBIN = 6;
constexpr uint32_t TIO_VOP_READTEXT = 7;
constexpr uint32_t TIO_VOP_READBIN = 8;
constexpr uint32_t TIO_VOP_CONVERT = 9;

using tioTYPEPROC = int32_t (*)(tioVAR* var, uint32_t operation, void* data);

constexpr int TIO_TYPE_MAX = 30;

struct tioTYPE {
  uint32_t type;     // 0 = free slot
  uint32_t storage;  // stored, not interpreted
  tioTYPEPROC handler;
};

// Longest array that a text or binary form may bring in.
constexpr int32_t TIO_ARRAY_MAX = 65536;

// List of variable copies, found by name without case.
struct tioVLIST {
  uint32_t magic;  // 'VLST'
  int32_t count;   // slots, emptied ones included
  tioVAR** slots;
};

// Diagnostics callbacks take the finished line.
using tioREPORTCB = int (*)(const char* text);

// Pack lookup hook of open-by-name: 1 with the pack's handle, the entry's data
// offset, size, flags and the pack's password when the name is packed.
using tioPACKLOOKUP = int (*)(const char* name, uint32_t* offset, uint32_t* size, uint32_t* flags, char* password,
                              int passwordSize, tioHANDLE** handle);
// Unscrambles a packed entry in place (entries flagged TIO_PACK_SCRAMBLED).
using tioPACKUNSCRAMBLE = void (*)(void* data, uint32_t size, const char* password);
constexpr uint32_t TIO_PACK_SCRAMBLED = 0x20;  // pack entry flag: stored scrambled

// Called by the last tioTerm before the default handle goes (packs close here).
using tioTERMHOOK = void (*)();
// Called by the first tioInit after the built-in types (the expression
// evaluator registers its operators and functions here); 0 fails the start.
using tioSTARTHOOK = int (*)();
// Text forms of the built-in types (operations 5 and 7), from the text layer.
using tioTEXTFORM = int32_t (*)(tioVAR* var, uint32_t operation, tioHANDLE* h);

// ---- Start-up ---------------------------------------------------------------

int tioInit();
void tioTerm(int32_t unused = 0);
int32_t tioGetVersion(int32_t* out);
extern char* _tioLastError;

// Hooks of the pack and text layers; each setter returns the previous hook.
tioPACKLOOKUP tioSetPackLookup(tioPACKLOOKUP lookup);
tioPACKUNSCRAMBLE tioSetPackUnscramble(tioPACKUNSCRAMBLE unscramble);
tioTERMHOOK tioSetTermHook(tioTERMHOOK hook);
tioSTARTHOOK tioSetStartHook(tioSTARTHOOK hook);
tioTEXTFORM tioSetTextForm(tioTEXTFORM form);

// ---- Handles ----------------------------------------------------------------

tioHANDLE* tioInitFile(const char* name, uint32_t mode);
// A handle over a copy of `length` bytes; the caller keeps its buffer.
tioHANDLE* tioInitMemory(const void* data, int32_t length, uint32_t mode);
// A handle over an open file descriptor, which it takes over and closes on
// tiohTermHandle; a refused call (null) leaves the descriptor to the caller.
tioHANDLE* tioInitHandle(int fd, uint32_t mode);
int tiohTermHandle(tioHANDLE* h);

int tioSetHandle(tioHANDLE* h);
tioHANDLE* tioGetHandle();

const char* tiohFileName(tioHANDLE* h);
void tiohChangeFileName(tioHANDLE* h, const char* name);
int32_t tiohGetFileSize(tioHANDLE* h);
void* tiohGetMemoryPtr(tioHANDLE* h);
int32_t tiohLineNmb(tioHANDLE* h);
int32_t tiohCurIndent(tioHANDLE* h);
int32_t tiohGetKind(tioHANDLE* h);
uint32_t tiohGetMode(tioHANDLE* h);

// Writes the data of a memory handle to a file (atomically unless appending).
int tiohMemFlushFile(tioHANDLE* h, const char* name, int append);

// ---- Diagnostics ------------------------------------------------------------

void tioError(const char* format, ...) VEK_PRINTF(1, 2);
void tioWarning(const char* format, ...) VEK_PRINTF(1, 2);
void tioMessage(const char* format, ...) VEK_PRINTF(1, 2);
tioREPORTCB tioSetErrorCB(tioREPORTCB cb);
tioREPORTCB tioSetWarningCB(tioREPORTCB cb);
tioREPORTCB tioSetMessageCB(tioREPORTCB cb);

int tiohGetErrorState(tioHANDLE* h);
tioHANDLE* tiohSetErrorState(tioHANDLE* h, int state);
const char* tiohGetLastError(tioHANDLE* h);
int32_t tiohGetLastErrorPos(tioHANDLE* h);

// ---- Binary primitives --------------------------------------------------------
// A null handle is the current handle. Short reads and writes set the error
// state; word, dword and float reads then give all ones (floats 0.0).

int tiohbReadByte(tioHANDLE* h);
uint16_t tiohbReadWord(tioHANDLE* h);
uint32_t tiohbReadDWord(tioHANDLE* h);
uint16_t tiohbReadWordHF(tioHANDLE* h);
uint32_t tiohbReadDWordHFHF(tioHANDLE* h);
// Bytes up to and including the handle's terminator, at most max - 1 stored,
// always terminated. Result: the bytes taken from the stream (the terminator
// included); 0 only when nothing was left.
int tiohbReadString(tioHANDLE* h, char* buffer, int max);
// Characters a text line (tiohReadLine) or a binary variable's string may
// hold: read whole up to this, refused past it with the handle in error.
constexpr int32_t TIO_LINE_MAX = 1 << 24;
int tiohbReadPoint2D(tioHANDLE* h, float* out);
int tiohbReadPoint3D(tioHANDLE* h, float* out);
int tiohbReadPoint3DZY(tioHANDLE* h, float* out);
float tiohbReadFloat(tioHANDLE* h);
float tiohbReadFloat3210(tioHANDLE* h);
int tiohbRead(tioHANDLE* h, void* buffer, int size, int count);

int tiohbWriteByte(tioHANDLE* h, int value);
int tiohbWriteWord(tioHANDLE* h, uint16_t value);
int tiohbWriteDWord(tioHANDLE* h, uint32_t value);
int tiohbWriteWordHF(tioHANDLE* h, uint16_t value);
int tiohbWriteDWordHFHF(tioHANDLE* h, uint32_t value);
int tiohbWriteString(tioHANDLE* h, const char* text);
int tiohbPrintString(tioHANDLE* h, const char* format, ...) VEK_PRINTF(2, 3);
int tiohbWritePoint2D(tioHANDLE* h, const float* p);
int tiohbWritePoint3D(tioHANDLE* h, const float* p);
int tiohbWritePoint3DZY(tioHANDLE* h, const float* p);
int tiohbWriteFloat(tioHANDLE* h, float value);
int tiohbWriteFloat3210(tioHANDLE* h, float value);
int tiohbWrite(tioHANDLE* h, const void* buffer, int size, int count);

int32_t tiohbTell(tioHANDLE* h);
int32_t tiohbSeek(tioHANDLE* h, int32_t offset, int origin);
int tiohbEof(tioHANDLE* h);

// ---- Chunked binary files ------------------------------------------------------

// Type nibbles of typed chunks (id >> 12).
constexpr uint32_t TIOHB_WORD = 0x2;
constexpr uint32_t TIOHB_DWORD = 0x3;
constexpr uint32_t TIOHB_STRING = 0x4;
constexpr uint32_t TIOHB_FLOAT = 0x5;
constexpr uint32_t TIOHB_POINT3D = 0x7;
constexpr uint32_t TIOHB_CUSTOM = 0x8;
constexpr uint32_t TIOHB_EXTRA = 0x9;
constexpr uint32_t TIOHB_VAR = 0xA;
constexpr uint32_t TIOHB_IPOINT3D = 0xB;

// Deepest nesting the chunk reader accepts.
constexpr int TIOHB_DEPTH_MAX = 128;

// True when the id's header carries the extra field (10 bytes instead of 6).
inline bool tiohbHasExtra(uint32_t id) { return (id & 0x400) != 0 || (id & 0xF000) == 0x9000; }
// Bytes of the id's header: u16 id, u32 absolute end, and the u32 extra field.
inline uint32_t tiohbHeaderSize(uint32_t id) { return tiohbHasExtra(id) ? 10u : 6u; }

// Reads a header and checks it against the enclosing chunks and the stream
// size; damage sets the error state. Returns the extra, else id & 0xF000.
uint32_t tiohbReadChunk(tioHANDLE* h, tiohbCHUNK* chunk);
int tiohbWriteChunk(tioHANDLE* h, tiohbCHUNK* chunk, uint32_t id, uint32_t extra);
// The n bytes at the position of a little-endian reading stream when its back
// end holds them in memory already and `nesting` more chunk levels could be
// entered there, else null (read them with the operations then). Lets a reader
// decode many small chunks in place; it must check each header as
// tiohbReadChunk would. tiohbSkipPeeked moves past them as a read would
// (a count the back end does not hold is ignored).
const unsigned char* tiohbPeekChunks(tioHANDLE* h, int32_t n, int nesting);
void tiohbSkipPeeked(tioHANDLE* h, int32_t n);
// The whole stream in memory from offset 0, *size bytes, when it stays there
// unchanged until the handle is closed (a little-endian memory handle opened
// for reading only), else null. Lets a reader hand parts of it to other
// threads while it reads on.
const unsigned char* tiohbHeldBytes(tioHANDLE* h, int32_t* size);
// Reads the chunk header at the position as tiohbReadChunk does, in place,
// when the back end holds it and it fits the chunks the reader is in and the
// stream: 1, the reader is inside the chunk. Else 0, nothing moved or
// reported (tiohbReadChunk then reads and reports it). For readers that
// decode chunks in place and hand one on; little-endian streams only.
int tiohbEnterPeeked(tioHANDLE* h, tiohbCHUNK* chunk);
int tiohbUpdateChunk(tioHANDLE* h, tiohbCHUNK* chunk);
// Header of a chunk with a known payload size; an extra-field id gets the
// payload size as its extra.
int tiohbWriteChunk_S(tioHANDLE* h, uint32_t id, uint32_t size);
int tiohbFindRestart(tioHANDLE* h, uint32_t id, int32_t unused, tiohbCHUNK* chunk);

int tiohbChWriteWord(tioHANDLE* h, uint32_t id, uint16_t value);
int tiohbChWriteDWord(tioHANDLE* h, uint32_t id, uint32_t value);
int tiohbChWriteString(tioHANDLE* h, uint32_t id, const char* text);
int tiohbChWriteFloat(tioHANDLE* h, uint32_t id, float value);
int tiohbChWritePoint(tioHANDLE* h, uint32_t id, const float* p);
int tiohbChWriteIPoint(tioHANDLE* h, uint32_t id, const int32_t* p);
int tiohbChWriteVar(tioHANDLE* h, uint32_t id, const tioVAR* var);

uint16_t tiohbChReadWord(tioHANDLE* h, uint32_t id);
uint32_t tiohbChReadDWord(tioHANDLE* h, uint32_t id);
int tiohbChReadString(tioHANDLE* h, uint32_t id, char* buffer, int max);
float tiohbChReadFloat(tioHANDLE* h, uint32_t id);
int tiohbChReadPoint(tioHANDLE* h, uint32_t id, float* out);
int tiohbChReadIPoint(tioHANDLE* h, uint32_t id, int32_t* out);
tioVAR* tiohbChReadVar(tioHANDLE* h, uint32_t id);

// Bounding volumes (the records of core/r3dtypes.h that the geometry library
// computes with). An id whose low 16 bits are 0 moves the payload alone,
// without a header.
int tiohbChWriteBBox(tioHANDLE* h, uint32_t id, const BBOX* box);
int tiohbChWriteBPrizm(tioHANDLE* h, uint32_t id, const BPRIZM* prism);
int tiohbChWriteBSphere(tioHANDLE* h, uint32_t id, const BSPHERE* sphere);
int tiohbChWriteBCyl(tioHANDLE* h, uint32_t id, const BCYL* cyl);
int tiohbChReadBBox(tioHANDLE* h, uint32_t id, BBOX* box);
int tiohbChReadBPrizm(tioHANDLE* h, uint32_t id, BPRIZM* prism);
int tiohbChReadBSPhere(tioHANDLE* h, uint32_t id, BSPHERE* sphere);
int tiohbChReadBCyl(tioHANDLE* h, uint32_t id, BCYL* cyl);

// ---- Typed variables -----------------------------------------------------------

void tioRegisterType(uint32_t type, uint32_t storage, tioTYPEPROC handler);
tioTYPE* tioFindType(uint32_t type);
tioVAR* tioCreateVar(uint32_t type);
void tioDestroyVar(tioVAR* var);
tioVAR* tioDuplicateVar(const tioVAR* var);
int32_t tioFillVar(tioVAR* var, ...);
int32_t _tioFillVar(tioVAR* var, va_list* args);
void tioEmptyVar(tioVAR* var);
int32_t tioGetVarValue(tioVAR* var, uint32_t type, ...);
int32_t _tioGetVarValue(tioVAR* var, uint32_t type, va_list* args);
int32_t _tioGetVarInt(tioVAR* var);
float _tioGetVarFloat(tioVAR* var);
int tioCastVar(tioVAR* var, uint32_t type);
int32_t tiohWriteTextVar(tioHANDLE* h, tioVAR* var);
int32_t tiohWriteBinVar(tioHANDLE* h, const tioVAR* var);
int32_t tiohReadTextVar(tioHANDLE* h, tioVAR* var);
int32_t tiohReadBinVar(tioHANDLE* h, tioVAR* var);

// ---- Variable lists ------------------------------------------------------------

constexpr uint32_t TIO_ANYTYPE = 0xFFFFFFFFu;

tioVLIST* tioVListCreate();
void tioVListDestroy(tioVLIST* list);
tioVLIST* tioVListDuplicate(const tioVLIST* list);
void tioVListDeleteAll(tioVLIST* list);
tioVAR* tioVListFindVar(const tioVLIST* list, const char* name, uint32_t type);
int32_t _tioVListFindVar(const tioVLIST* list, const char* name, uint32_t type);
int tioVListAddVarNmb(tioVLIST* list, const tioVAR* var, int32_t* slot);
int _tioVListAddVar(tioVLIST* list, const char* name, uint32_t type, uint32_t flags, ...);
int32_t _tioVListGetVar(tioVLIST* list, const char* name, uint32_t type, ...);
int tioVListDeleteVar(tioVLIST* list, const tioVAR* var);
int _tioVListDeleteVar(tioVLIST* list, const char* name, uint32_t type);
