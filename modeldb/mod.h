// The model database: typed node trees (modOBJECT) whose kinds are registered
// records with a message handler, name/value keys on nodes and kinds, hooks,
// filters, walks and searches, and the QV model file that stores a tree.
// Depends on the framework (memory, progress, log), the data I/O library
// (streams and chunked files) and the math library (matrices, splines).
// Errors: results only (0 or null); the QV reader and writer also report
//   through tioError/tioWarning and leave the stream in its error state.
// Ownership: a detached node belongs to its holder, an attached node to its
//   tree; modDestroy frees a node with its subtree, keys and node hooks.
// Threads: main thread only; the registry, root and search state are global.
//   A load from a stream held whole in memory decodes the face lists of its
//   meshes ahead on worker threads (modbSetLoadThreads; parked between loads,
//   ended by modTerm), which read the stream's bytes and write only faces not
//   yet handed to a mesh, and are done with the load before it returns;
//   everything else, hooks and reports included, runs on the calling thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "math/r3d.h"

// ---- Types ------------------------------------------------------------------

struct modOBJECT;
struct modKIND;
struct modHOOK;

constexpr int MOD_NAME_MAX = 64;    // names: 63 characters and a zero
constexpr int MOD_KIND_MAX = 40;    // slots of the kind table
constexpr int MOD_ROOTEX_MAX = 10;  // codes modFindRootEx looks at

// Kind handler, user function and walk callback: (node, message, parameter).
// The node is null for kind-level messages; non-zero is success unless the
// message says otherwise.
using modKindProc = int32_t (*)(modOBJECT* node, uint32_t message, vekPtrInt parameter);
// Hook callback: called before the handler; its result is ignored.
using modHookProc = int32_t (*)(modOBJECT* node, uint32_t message, vekPtrInt parameter, modHOOK* hook);

// Name/value key; names are compared without case.
struct modKEY {
  char name[MOD_NAME_MAX];
  char* value;  // owned copy, or null for a key without value
};

// Node header common to all kinds. Kinds with MODK_TRS continue with modTRS;
// the kind's own data follows, then the application block (modGetAppStruct).
struct modOBJECT {
  uint32_t kind;  // four-character code, fixed at creation
  int32_t id;
  int32_t hierId;
  uint32_t state;     // MOD_ST_*
  uint32_t exState;   // kind-specific bits
  uint32_t usrState;  // application bits
  char name[MOD_NAME_MAX];
  modOBJECT* parent;
  modOBJECT* child;  // first child
  modOBJECT* prev;   // sibling ring; a lone node points to itself
  modOBJECT* next;
  modKIND* kindRec;
  int32_t fileOffset;  // start of the node's entry in the file it came from
  int32_t keyCount;
  modKEY* keys;
  tioHANDLE* file;  // stream the node was read from (image loading)
  uint32_t extraSize;
  vekPtrInt lParam;  // free application value
  modHOOK* hooks;    // first hook of the node's own list
};

// Transform block of MODK_TRS kinds, right behind the node header.
struct modTRS {
  uint32_t marker;  // 'MPOS'
  uint32_t flags;   // read and written as is; 0x01: placements take position and direction
  r3dV pos;
  r3dV scale;  // 1, 1, 1 at creation
  r3dV rot;    // degrees about X, Y, Z
  r3dM local;
  r3dM world;
};

// A node of a transform kind; kind records of such kinds begin with this.
struct modTRSOBJECT {
  modOBJECT obj;
  modTRS trs;
};

// One registered kind; the registry owns a table of MOD_KIND_MAX of them.
struct modKIND {
  uint32_t code;
  uint32_t flags;        // MODK_*
  uint32_t nodeSize;     // header, transform block, kind data
  uint32_t extraSize;    // application block of new nodes (modAppendStruct)
  modKindProc userFunc;  // replaces the handler in dispatch when set
  modKindProc handler;   // the kind's own handler
  char name[MOD_NAME_MAX];
  vekPtrInt userData;  // the application's; never read by the database
  modHOOK* hooks;
  int32_t keyCount;  // registered descriptor keys
  modKEY* keys;
};

struct modHOOK {
  uint32_t magic;  // 'MHOK' while registered
  modHookProc callback;
  modHOOK* next;
  modKIND* kind;    // null for a global hook
  modOBJECT* node;  // null unless a node hook
};

// Caller-owned filter: the registry's codes in table order and an enable
// word for each.
struct modFILTER {
  uint32_t codes[MOD_KIND_MAX];
  int32_t enable[MOD_KIND_MAX];
};

// ---- Constants --------------------------------------------------------------

constexpr uint32_t MOD_ALL = '0000';
constexpr uint32_t MOD_CODE_MASK = 0x7F7F7F7F;

// Kind codes of the registered kinds, in table order, and the two old codes
// that files may still hold.
constexpr uint32_t MOD_DESCR = 'DESC';
constexpr uint32_t MOD_MESH = 'MESH';
constexpr uint32_t MOD_LIGHT = 'LITD';
constexpr uint32_t MOD_CAMERA = 'CAMR';
constexpr uint32_t MOD_TEXTURE = 'TEXR';
constexpr uint32_t MOD_MATERIAL = 'MATR';
constexpr uint32_t MOD_GLBTEXTURE = 'GLTX';
constexpr uint32_t MOD_HIDING = 'HHID';
constexpr uint32_t MOD_COLLISION = 'COLL';
constexpr uint32_t MOD_EMPTY = 'EMPT';
constexpr uint32_t MOD_INSTANCE = 'INST';
constexpr uint32_t MOD_MARKER = 'MARK';
constexpr uint32_t MOD_SEQUENCE = 'ASEQ';
constexpr uint32_t MOD_ANIMATION = 'ANIM';
constexpr uint32_t MOD_SPLINE = 'SPLN';
constexpr uint32_t MOD_DYNAMIC = 'DYNM';
constexpr uint32_t MOD_CONSTRAINT = 'CNST';
constexpr uint32_t MOD_CHARVOL = 'CVOL';
constexpr uint32_t MOD_VOLUME = 'EVOL';
constexpr uint32_t MOD_SCRIPT = 'SCRI';
constexpr uint32_t MOD_MODEL = 'MODL';
constexpr uint32_t MOD_MAT_SHADER = 'MSHD';
constexpr uint32_t MOD_FOLDER = 'FOLD';
constexpr uint32_t MOD_SOUND = 'SOND';
constexpr uint32_t MOD_SNDCHANNEL = 'SNCH';
constexpr uint32_t MOD_NOTE = 'NOTE';
constexpr uint32_t MOD_OPTIONS = 'OPTN';

// Node State bits.
constexpr uint32_t MOD_ST_VISIBLE = 0x01;
constexpr uint32_t MOD_ST_DISCARD = 0x04;
constexpr uint32_t MOD_ST_AUTONAME = 0x08;
constexpr uint32_t MOD_ST_IMAGE = 0x10;

// ExState bit of 'MODL' nodes.
constexpr uint32_t MOD_MOD_STX_ANIMATION = 0x02;

// Kind flags.
constexpr uint32_t MODK_TRS = 0x01;
constexpr uint32_t MODK_AUTONAME = 0x02;
constexpr uint32_t MODK_FILTERED = 0x04;
constexpr uint32_t MODK_CONTAINER = 0x10;

// Options of the flags word of searches (the rest is the kind filter).
constexpr uint32_t MODF_PRUNE = 0x00000080;
constexpr uint32_t MODF_FILTER = 0x00008000;
constexpr uint32_t MODF_DBROOT = 0x00800000;
constexpr uint32_t MODF_SHALLOW = 0x80000000;

// Compare flags of modFindName.
constexpr uint32_t MOD_CMP_CASE = 0x01;     // case-sensitive
constexpr uint32_t MOD_CMP_PREFIX = 0x02;   // the node name begins with the search name
constexpr uint32_t MOD_CMP_PART = 0x04;     // the search name occurs in the node name
constexpr uint32_t MOD_CMP_NONE = 0x08;     // (without 0x04) the search ends at once
constexpr uint32_t MOD_CMP_NOTSELF = 0x10;  // skip the node whose name field is the search name

// Kind messages. Parameters: see each line.
constexpr uint32_t MOD_MSG_REGISTER = 1;         // node null, kind record; 0 refuses the kind
constexpr uint32_t MOD_MSG_UNREGISTER = 2;       // node null, kind record
constexpr uint32_t MOD_MSG_INIT = 3;             // new node; 0 fails the creation
constexpr uint32_t MOD_MSG_FREE = 4;             // release kind data
constexpr uint32_t MOD_MSG_WALK = 5;             // each child, the walk's argument
constexpr uint32_t MOD_MSG_LOAD = 6;             // node, const tiohbCHUNK* just read; 0 aborts
constexpr uint32_t MOD_MSG_SAVE = 7;             // node; write the kind's chunks; 0 aborts
constexpr uint32_t MOD_MSG_SAVE_HEADER = 8;      // node null, kind record; 0 warns
constexpr uint32_t MOD_MSG_LOAD_HEADER = 9;      // node null, modbHEADERCHUNK*; 0 aborts
constexpr uint32_t MOD_MSG_BEFORE_LOAD = 10;     // node null, kind record; 0 aborts the load
constexpr uint32_t MOD_MSG_COPY = 11;            // destination, const modOBJECT* source
constexpr uint32_t MOD_MSG_EMPTY = 12;           // release kind data and reset it
constexpr uint32_t MOD_MSG_SET_NAME = 13;        // node, const char*; non-zero: the kind took it
constexpr uint32_t MOD_MSG_RESTORE_NAME = 14;    // node; write the automatic name
constexpr uint32_t MOD_MSG_COPY_PARAMS = 15;     // destination, source
constexpr uint32_t MOD_MSG_REPLACE_PARAMS = 16;  // destination, source: empty, then copy
constexpr uint32_t MOD_MSG_ACK = 20;
constexpr uint32_t MOD_MSG_SYSTEM_END = 50;  // messages from here on never reach a handler

constexpr uint32_t MOD_HOOK_MAGIC = 'MHOK';
constexpr uint32_t MOD_TRS_MARKER = 'MPOS';
constexpr int32_t MOD_VERSION = 515;

// ---- Kind registry, dispatch, hooks, walks, filters ---------------------------

int modRegisterType(uint32_t code, uint32_t flags, uint32_t nodeSize, modKindProc handler, const char* name);
void modUnRegisterType(uint32_t code);
// The same lookup under both exported names.
extern "C" modKIND* _modFindKind(uint32_t code);
extern "C" modKIND* __modFindKind(uint32_t code);
modKIND* _modGetKind(int32_t index);
void modLinkUserFunc(uint32_t code, modKindProc function);
void modLinkUserData(uint32_t code, vekPtrInt value);
void modAppendStruct(uint32_t size, uint32_t code);
void* modGetAppStruct(const modOBJECT* node);
int32_t modVersion(int32_t* out);

int32_t _modCallCBFunc(modKIND* kind, modOBJECT* node, uint32_t message, vekPtrInt parameter);
int32_t _modCallSystemFunc(modKIND* kind, modOBJECT* node, uint32_t message, vekPtrInt parameter);
int32_t _modPassSystemFunc(modOBJECT* node, uint32_t message, vekPtrInt parameter);

modHOOK* modRegisterHook(uint32_t code, modHookProc callback);
modHOOK* modRegisterHookObj(modOBJECT* node, modHookProc callback);
int modUnRegisterHook(modHOOK* hook);
int32_t modCallNextHook(modHOOK* hook, modOBJECT* node, uint32_t message, vekPtrInt parameter);

// Walks the children; a callback result of -1 restarts from the current first
// child, 0 stops the walk (result 0). A null callback sends MOD_MSG_WALK.
int modForAllChild(modOBJECT* node, modKindProc callback, vekPtrInt argument);
int modForAllChildBack(modOBJECT* node, modKindProc callback, vekPtrInt argument);
modOBJECT* modGetNextChild(const modOBJECT* parent, const modOBJECT* child);
modOBJECT* modGetNextChildEx(const modOBJECT* parent, const modOBJECT* child, uint32_t code);

void modInitFilter(modFILTER* filter);
void modSetActiveFilter(const modFILTER* filter);
void modSetFilterKind(modFILTER* filter, uint32_t code, int32_t value);
int32_t modGetFilterKind(const modFILTER* filter, uint32_t code);

modOBJECT* modGetDBRoot();
void modSetDBRoot(modOBJECT* node);
int modInit();
int32_t modTerm();

// ---- Nodes and trees ------------------------------------------------------------

modOBJECT* modCreate(uint32_t code);
void modDestroy(modOBJECT* node);
void modEmpty(modOBJECT* node);
int modCopy(modOBJECT* destination, const modOBJECT* source);
modOBJECT* modDuplicate(const modOBJECT* node);
modOBJECT* modDuplicateTree(const modOBJECT* node);
void modSetName(modOBJECT* node, const char* name);
// The transform block, or null for a node of a kind without MODK_TRS.
modTRS* modGetTRS(modOBJECT* node);
const modTRS* modGetTRS(const modOBJECT* node);

int modAttach(modOBJECT* child, modOBJECT* parent);
void modInsert(modOBJECT* node, modOBJECT* before, int makeFirst);
void modReattach(modOBJECT* source, modOBJECT* destination);
modOBJECT* modDetach(modOBJECT* node);

modOBJECT* modFindRoot(modOBJECT* node, uint32_t code);
// Codes end at the first 0; at most MOD_ROOTEX_MAX are used.
modOBJECT* modFindRootEx(modOBJECT* node, ...);
modOBJECT* modFindNext(modOBJECT* node, uint32_t code);
modOBJECT* modFindPrev(modOBJECT* node, uint32_t code);
int modIsHierarchy(const modOBJECT* node, const modOBJECT* ancestor);

// Searches walk the start node and its subtree in pre-order. Flags: a kind
// filter (MOD_ALL, 'MPOS' for transform kinds, or one code) with MODF_* bits.
modOBJECT* modFindObject(modOBJECT* start, uint32_t flags);
modOBJECT* modFindID(modOBJECT* start, int32_t value, uint32_t flags);
modOBJECT* modFindHierID(modOBJECT* start, int32_t value, uint32_t flags);
modOBJECT* modFindLParam(modOBJECT* start, vekPtrInt value, uint32_t flags);
modOBJECT* modFindState(modOBJECT* start, uint32_t bits, uint32_t flags);
modOBJECT* modFindExState(modOBJECT* start, uint32_t bits, uint32_t flags);
modOBJECT* modFindUsrState(modOBJECT* start, uint32_t bits, uint32_t flags);
modOBJECT* modFindName(modOBJECT* start, const char* name, uint32_t flags, uint32_t compare);
int32_t modGetNObjects(modOBJECT* start, uint32_t flags);
void modSetID(modOBJECT* start, int32_t value, uint32_t flags);
void modSetHierID(modOBJECT* start, int32_t value, uint32_t flags);
void modSetStateYes(modOBJECT* start, uint32_t bits, uint32_t flags);
void modSetExStateYes(modOBJECT* start, uint32_t bits, uint32_t flags);
void modSetUsrStateYes(modOBJECT* start, uint32_t bits, uint32_t flags);
void modSetStateNo(modOBJECT* start, uint32_t bits, uint32_t flags);
void modSetExStateNo(modOBJECT* start, uint32_t bits, uint32_t flags);
void modSetUsrStateNo(modOBJECT* start, uint32_t bits, uint32_t flags);
// Calls visit for every node passing flags, in the searches' order; a result
// of 0 ends the walk and returns that node, else the walk goes on (null at
// its end). A visit may change the node's children but not destroy the node.
using modWalkProc = int (*)(modOBJECT* node, void* context);
modOBJECT* modWalk(modOBJECT* start, uint32_t flags, modWalkProc visit, void* context);
modOBJECT* modNotifyAll(modOBJECT* start, uint32_t message, vekPtrInt parameter, uint32_t flags, int stop);

// ---- Keys -----------------------------------------------------------------------

int modAddKey(modOBJECT* node, const char* name, const char* value);
int modDeleteKey(modOBJECT* node, const char* name);
// The value (null also for a key without value); found gets 1 when the key exists.
const char* modFindKey(const modOBJECT* node, const char* name, int* found);
int32_t modGetKeyCount(const modOBJECT* node);
// Copies the name; the value points at the node's own string.
int modGetKey(const modOBJECT* node, int32_t index, modKEY* key);

int _modRegAddKey(uint32_t code, const char* name, const char* value);
int _modRegDeleteKey(uint32_t code, const char* name);
const char* _modRegFindKey(uint32_t code, const char* name, int* found);
int32_t _modRegGetKeyCount(uint32_t code);
int _modRegGetKey(uint32_t code, int32_t index, modKEY* key);
int32_t _modKeyIndex(const char* name, int32_t count, const modKEY* keys);

// ---- The QV model file ------------------------------------------------------------
// Reading and writing use the current stream handle (tioGetHandle), which the
// caller opens and closes; kinds read and write their chunks on it too.

// Chunk ids of the file and of node entries.
constexpr uint32_t MODB_SIGNATURE = 0x3801;
constexpr uint32_t MODB_SIGNATURE_OLD = 0x5801;
constexpr uint32_t MODB_FILE_NAME = 0x4802;
constexpr uint32_t MODB_HEADER_ENTRY = 0x9A00;
constexpr uint32_t MODB_ENTRY = 0x9200;
constexpr uint32_t MODB_KIND_NAME = 0x4803;
constexpr uint32_t MODB_STATE_NAME = 0x4814;
constexpr uint32_t MODB_STATE_BITS = 0x3815;
constexpr uint32_t MODB_EXSTATE_BITS = 0x3816;
constexpr uint32_t MODB_USRSTATE_BITS = 0x3817;
constexpr uint32_t MODB_NAME = 0x4003;
constexpr uint32_t MODB_DWORD_LIST = 0x3408;
constexpr uint32_t MODB_KEY_LIST = 0x0604;
constexpr uint32_t MODB_KEY_ENTRY = 0x0A05;
constexpr uint32_t MODB_KEY_NAME = 0x4806;
constexpr uint32_t MODB_KEY_VALUE = 0x4807;
constexpr uint32_t MODB_TRS_FLAGS = 0x300A;
constexpr uint32_t MODB_TRS = 0x540B;
constexpr uint32_t MODB_ID = 0x3004;
constexpr uint32_t MODB_STATE = 0x3005;
constexpr uint32_t MODB_EXSTATE = 0x3006;
constexpr uint32_t MODB_HIERID = 0x3007;
constexpr uint32_t MODB_CONDITION = 0x4009;

constexpr uint32_t MODB_FILE_VERSION = 0x00060000;  // 6.0, written
constexpr int MODB_DEPTH_MAX = 100;                 // nesting of node entries the reader accepts

// modCheckFile results.
constexpr int32_t MODB_FILE_3DS = 0;
constexpr int32_t MODB_FILE_OLD = 1;
constexpr int32_t MODB_FILE_QV_EARLY = 2;  // 0x3801 with a version below 6.0
constexpr int32_t MODB_FILE_QV = 3;
constexpr int32_t MODB_FILE_UNKNOWN = 4;
constexpr int32_t MODB_FILE_NOT_OPENED = 5;

// Parameter of MOD_MSG_LOAD_HEADER: one kind chunk of a header entry. The
// stream stands after the chunk's header.
struct modbHEADERCHUNK {
  uint32_t id;
  uint32_t end;  // absolute end offset
  uint32_t extra;
  modKIND* kind;
};

// Reads a file from the current stream. name (optional) receives at most
// nameLength characters and a zero at index nameLength, so it holds
// nameLength + 1 bytes; header (optional) receives the header description
// node, which the caller destroys. Returns the root, or null.
modOBJECT* modbLoadFile(char* name, int32_t nameLength, int32_t* major, int32_t* minor, modOBJECT** header);
int modbSaveFile(const char* fileName, modOBJECT* root, const modOBJECT* header);
// Threads of a load held in memory (the caller's included) that decode
// face lists: 1 keeps every list on the calling thread; 0 (the start value)
// takes one a hardware thread, at most 4. The tree and the reports are the
// same with any count.
void modbSetLoadThreads(int32_t threads);
int32_t modbGetLoadThreads();
// Opens the QV file at path (with extra stream mode bits), reads it whole
// and closes it; the current stream is kept. The root, or null.
modOBJECT* modbLoadPath(const char* path, uint32_t extraMode = 0);
// Reads only container nodes; the others stay in the file, whose handle the
// caller keeps open until the image is dropped.
modOBJECT* modbLoadImage(char* name, int32_t nameLength, int32_t* major, int32_t* minor, modOBJECT** header);
int modbFlushImage(modOBJECT* node);
int modbUnfoldImage(modOBJECT* node);
modOBJECT* _modbLoadEntry();
int _modbSaveEntry(modOBJECT* node);
int32_t modCheckFile(const char* path);
// Spline files; found by the undecorated names of "__modbLoadSpl@4" and
// "__modbSaveSpl@8". The loaded spline belongs to the caller.
extern "C" r3dSpline* _modbLoadSpl(const char* path);
extern "C" int _modbSaveSpl(const r3dSpline* spline, const char* path);

// Diagnostics of the reader and of kind handlers: warn, then skip to the
// chunk's end (a chunk that ends behind the position is an error).
void _modWrongChunk(modOBJECT* node, const tiohbCHUNK* chunk, uint32_t code);
void _modWrongChunkLen(modOBJECT* node, const tiohbCHUNK* chunk, int32_t expected);

// Kind data of the registered kinds.
#include "modeldb/mod_kinds.h"
