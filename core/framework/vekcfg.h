// Configuration stores: named sections of named, typed values with callbacks
// and defaults; 'VEKC' store files with a ".bak" copy; the registry set-up
// that finds the shared and per-application folders and store file names.
// Built on the block pools of vek.h, the platform path layer for every file
// and the per-user registry store of platform/win.
// Errors: calls answer 0 or null; a missing key goes to the missing-key
// callback; a store file that cannot be loaded is a warning; only a store file
// that _veksReadFile cannot create or rewrite, and a missing registry key or
// value without quiet, end the program (_vekShowFatalMessage).
// Ownership: the stores own their sections, values and value blocks; setters
// and defaults copy what they are given, getters copy into the caller's
// buffer; the records live until vekTerm, _veksClear or the next file read.
// Threads: main thread only.
#pragma once

#include "core/framework/vek.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// ---- Types -----------------------------------------------------------------

constexpr uint32_t VEKCFG_MAGIC = 'VEKC';
constexpr uint32_t VEKCFG_FILE_VERSION = 0x20000;

// Store kinds. Any other value is taken as a pointer to a store record.
constexpr vekPtrInt VEKCFG_APP = 0;
constexpr vekPtrInt VEKCFG_COMMON = 1;
constexpr vekPtrInt VEKCFG_APP2 = 2;  // a second name of the application store
constexpr vekPtrInt VEKCFG_SESSION = 3;

// Value types.
constexpr uint16_t VEKCFG_INT = 1;
constexpr uint16_t VEKCFG_STRING = 2;
constexpr uint16_t VEKCFG_BINARY = 3;
constexpr uint16_t VEKCFG_FLOAT = 4;
constexpr uint16_t VEKCFG_VEC2 = 5;
constexpr uint16_t VEKCFG_VEC3 = 6;

// Value flags.
constexpr uint16_t VEKCFG_NOT_LOADED = 0x8000;
constexpr uint16_t VEKCFG_HAS_DEFAULT = 0x4000;

// Callback operations.
constexpr int32_t VEKCFG_OP_REGISTER = 1;
constexpr int32_t VEKCFG_OP_SET = 2;
constexpr int32_t VEKCFG_OP_GET = 3;
constexpr int32_t VEKCFG_OP_SAVE = 6;

constexpr int VEKCFG_NAME_MAX = 32;   // 31 characters and the zero
constexpr int VEKCFG_TEXT_MAX = 128;  // title and description
constexpr int VEK_PATH_MAX = 260;

struct vekCFGSTORE;
struct vekCFGSECTION;
struct vekCFGVALUE;

// data: int operations carry the value itself, the others a pointer.
using vekCFGCB = int32_t (*)(vekCFGVALUE* value, int32_t operation, vekPtrInt data);
using vekCFGMISSINGCB = void (*)(vekPtrInt storeKind, const char* section, const char* key);

struct vekCFGSTORE {
  uint32_t magic;  // VEKCFG_MAGIC while usable
  char title[VEKCFG_TEXT_MAX];
  char description[VEKCFG_TEXT_MAX];
  vekCFGSECTION* sections;
};

struct vekCFGSECTION {
  char name[VEKCFG_NAME_MAX];
  vekCFGVALUE* values;
  vekCFGSTORE* store;  // null for the default section
  vekCFGSECTION* next;
};

struct vekCFGVALUE {
  char name[VEKCFG_NAME_MAX];
  uint16_t type;
  uint16_t size;
  union {
    int32_t i;    // VEKCFG_INT
    float f;      // VEKCFG_FLOAT
    void* block;  // the other types; null when size is 0
  } data;
  int32_t defaultInt;
  uint16_t maximum;
  uint16_t attributeA;
  uint16_t attributeB;
  uint16_t flags;
  vekCFGCB callback;
  vekCFGSECTION* section;
  vekCFGVALUE* next;
};

// Results of the registry set-up, filled by vekInitApp.
struct vekREGINFO {
  char sharedFilesDir[VEK_PATH_MAX];
  char configFilesDir[VEK_PATH_MAX];
  char localFilesDir[VEK_PATH_MAX];
  char localFilesTbl[VEK_PATH_MAX];
  char commonConfig[VEK_PATH_MAX];
  uint32_t sharedVersion;
  uint32_t appVersion;
  char appConfig[VEK_PATH_MAX];
  char sourcePath[VEK_PATH_MAX];
  char installPath[VEK_PATH_MAX];
};

// The one exit code of every fatal stop of the framework.
constexpr int VEK_EXIT_FATAL = 1;

// ---- Stores ----------------------------------------------------------------

vekCFGSTORE* vekCfgGetStore(vekPtrInt storeKind);  // null when the stores are down
vekCFGSECTION* vekCfgGetDefaultSection();
vekPOOL* vekCfgSectionPool();
vekPOOL* vekCfgValuePool();

// A module library's copy of the framework works on its host's stores: with
// hooks set, the four calls above answer through them (null where the host
// lent nothing), so every store call below reaches the host's records. The
// hooks are read at each call; null restores the copy's own stores.
struct vekCFGHOOKS {
  vekCFGSTORE* (*store)(vekPtrInt storeKind);
  vekCFGSECTION* (*defaultSection)();
  vekPOOL* sectionPool;
  vekPOOL* valuePool;
  void (*changed)();  // the host's vekCfgNoteChange: told of every section or value added or freed
};
void vekCfgSetHooks(const vekCFGHOOKS* hooks);
// A copy working through hooks added or freed sections or values of the
// host's stores: the host finds them again.
void vekCfgNoteChange();

// Moves on with every section or value added or freed, in any store, and
// when hooks are set or cleared: a caller may keep a value record it found
// while the count stays the same. Values set keep their records and do not
// move it.
uint32_t vekCfgChangeCount();

// A caller's kept read of one int setting, for a read made every frame: the
// value record found, kept while the change count stays, so that the next
// read skips the name finds and still sees every value written since. One
// record serves one store kind, section and key; zeroed, it holds nothing.
struct vekCFGKEPT {
  uint32_t count;
  vekCFGVALUE* value;  // null: nothing kept
};

int vekCfgAddSection(vekPtrInt storeKind, const char* section);
vekCFGSECTION* vekCfgFindSection(vekPtrInt storeKind, const char* section);
vekCFGVALUE* vekCfgFindValue(vekCFGSECTION* section, const char* key, int32_t create);

vekCFGVALUE* vekCfgAddInt(vekPtrInt storeKind, const char* section, const char* key);
vekCFGVALUE* vekCfgAddFloat(vekPtrInt storeKind, const char* section, const char* key);
vekCFGVALUE* vekCfgAddString(vekPtrInt storeKind, const char* section, const char* key, uint16_t maximum);
vekCFGVALUE* vekCfgAddBinary(vekPtrInt storeKind, const char* section, const char* key, uint16_t maximum);

int vekCfgSetValueInfo(vekCFGVALUE* value, uint16_t attributeA, uint16_t attributeB, uint16_t flags,
                       vekCFGCB callback);

// Defaults by type (the variadic form of the original split by type).
int vekCfgSetDefaultInt(vekCFGVALUE* value, int32_t def);
int vekCfgSetDefaultFloat(vekCFGVALUE* value, double def);
int vekCfgSetDefaultString(vekCFGVALUE* value, const char* def);
int vekCfgSetDefaultBinary(vekCFGVALUE* value, uint32_t size, const void* def);
int vekCfgSetDefaultVector(vekCFGVALUE* value, const float* def);  // 2 or 3 floats by type

// The one name callers use; the overload picks the typed setter, which checks
// the value's type.
inline int vekCfgSetDefault(vekCFGVALUE* value, int32_t def) { return vekCfgSetDefaultInt(value, def); }
inline int vekCfgSetDefault(vekCFGVALUE* value, double def) { return vekCfgSetDefaultFloat(value, def); }
inline int vekCfgSetDefault(vekCFGVALUE* value, const char* def) { return vekCfgSetDefaultString(value, def); }
inline int vekCfgSetDefault(vekCFGVALUE* value, uint32_t size, const void* def) {
  return vekCfgSetDefaultBinary(value, size, def);
}
inline int vekCfgSetDefault(vekCFGVALUE* value, const float* def) { return vekCfgSetDefaultVector(value, def); }

vekCFGVALUE* vekCfgGetValueAt(vekPtrInt storeKind, const char* section, int32_t index, uint32_t* type);

int vekCfgGetInt(vekPtrInt storeKind, const char* section, const char* key, int32_t* out);
// vekCfgGetInt through a kept read: the same answers and calls. A missing
// key, a value of another type or one with a callback takes the long way
// each time (the missing-key and GET callbacks run at every read), as does
// every read of a module library's copy working through hooks.
int vekCfgGetIntKept(vekCFGKEPT* kept, vekPtrInt storeKind, const char* section, const char* key, int32_t* out);
// The same for a key that may be absent: a key not in the named section (the
// default one for null) answers 0 without the missing-key callback, as a
// presence test before vekCfgGetInt would.
int vekCfgGetIntKeptQuiet(vekCFGKEPT* kept, vekPtrInt storeKind, const char* section, const char* key,
                          int32_t* out);
int vekCfgGetFloat(vekPtrInt storeKind, const char* section, const char* key, float* out);
int vekCfgGetString(vekPtrInt storeKind, const char* section, const char* key, char* buffer, int32_t size);
int vekCfgGetBinary(vekPtrInt storeKind, const char* section, const char* key, void* buffer, int32_t* size);

// Keys that may be absent (a missing layout or tuning key is an answer, not a
// fault): present when the named section (the default one for null) of the
// store holds the key. The getters read a present key as the plain ones do
// (a value of another type still goes to the missing-key callback) and
// answer 0, `out` untouched and no callback for an absent one.
int vekCfgHasKey(vekPtrInt storeKind, const char* section, const char* key);
int vekCfgGetIntIfPresent(vekPtrInt storeKind, const char* section, const char* key, int32_t* out);
int vekCfgGetFloatIfPresent(vekPtrInt storeKind, const char* section, const char* key, float* out);
// A present key of either number type as a float; one of another type
// counts as absent, unreported.
int vekCfgGetNumberIfPresent(vekPtrInt storeKind, const char* section, const char* key, float* out);
// A key that may be absent read with its default: the present key's value
// (read as the getters above do), else `fallback`.
int32_t vekCfgIntOr(vekPtrInt storeKind, const char* section, const char* key, int32_t fallback);
float vekCfgFloatOr(vekPtrInt storeKind, const char* section, const char* key, float fallback);

void vekCfgSetInt(vekPtrInt storeKind, const char* section, const char* key, int32_t value);
void vekCfgSetString(vekPtrInt storeKind, const char* section, const char* key, const char* text);
void vekCfgSetBinary(vekPtrInt storeKind, const char* section, const char* key, const void* data, int32_t size);

void vekCfgSetMissingCB(vekCFGMISSINGCB callback);

// ---- Store files -----------------------------------------------------------

// Reads a store file into an empty store. A damaged file is renamed to
// "<name>.damaged"; it and a missing one fall back to "<name>.bak", then to a
// new store with the default texts, which is written to the file. A file that
// exists but cannot be read is left alone: the defaults stay in memory and
// the store is not written over that file until it is read again.
int _veksReadFile(vekPtrInt storeKind, const char* fileName, int32_t quiet);
// Writes atomically; with backup the existing file becomes "<name>.bak" once
// the new one is safe (a failed save leaves both as they were).
// Refuses a file that the last read left alone.
int _veksWriteFile(vekPtrInt storeKind, const char* fileName, int32_t backup);

// The file layout in memory: the reader (1 good, 0 damaged; what was read
// before the damage stays) and the writer.
int _veksReadMemory(vekPtrInt storeKind, const void* data, size_t size);
int _veksWriteMemory(vekPtrInt storeKind, std::vector<uint8_t>* out);
// Frees every section and value of a store and clears its record.
void _veksClear(vekPtrInt storeKind);

// ---- Registry set-up -------------------------------------------------------

const vekREGINFO* vekGetRegInfo();
int _vekLoadCommonCfg(int32_t quiet);
int _vekLoadAppCfg(const char* name, const char* version, int32_t quiet);

// Logs, shows the fatal box and ends the process with VEK_EXIT_FATAL.
[[noreturn]] void _vekShowFatalMessage(const char* operation, const char* argument, int32_t code);
