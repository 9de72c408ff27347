// Internals of the shared game library shared by its sources and its tests:
// the binding table that vekDllInit fills, the language choice, the failure
// reports and error-line ring, the folder table and the '&CMD' handler. The
// exported C entry points (vekgame_dll.cpp) are thin wrappers over these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/framework/vekapp.h"
#include "core/framework/vekcfg.h"
#include "gamelib/vekgame.h"
#include "platform/win/windialog.h"

struct vekSTRTABLE;
struct tioPACK;

// ---- Binding (vekg_bind.cpp) -----------------------------------------------

// Debug forms of the host's allocator: the same calls with a file and line.
constexpr uint32_t VEK_DLL_MALLOC_DBG = 400;  // 400-403: malloc, calloc, realloc, free
constexpr uint32_t VEK_DLL_POOL_DBG = 414;    // 414-418: create, destroy, alloc, calloc, free
// Answer of vekDllInit to VEK_DLL_QUERY: the host marks the library bound.
constexpr int32_t VEKG_QUERY_ANSWER = 5;
// The file name the library's allocations report to a host's debug allocator.
#define VEKG_ALLOC_FILE "DLL"

using vekgLOGFN = int (*)(uint32_t level, const char* format, ...);

struct vekgBINDING {
  vekPtrInt appInstance, libInstance, mainWindow, userData;
  char appTitle[VEK_TITLE_MAX];
  uint32_t sharedVersion, appVersion;
  char folders[8][VEK_PATH_MAX];  // codes 201-205, then 211-213
  vekPtrInt channels[8];          // codes 300-307 (304, the log, is also `log`)
  vekgLOGFN log;
  void* (*malloc)(size_t);
  void* (*calloc)(size_t, size_t);
  void* (*realloc)(void*, size_t);
  void (*free)(void*);
  void* (*mallocDbg)(size_t, const char*, int32_t);
  void* (*callocDbg)(size_t, size_t, const char*, int32_t);
  void* (*reallocDbg)(void*, size_t, const char*, int32_t);
  void (*freeDbg)(void*, const char*, int32_t);
  vekPtrInt pool[5];     // codes 419-423
  vekPtrInt poolDbg[5];  // codes 414-418
  vekCFGHOOKS cfg;       // codes 500-504
};

// Stores a service code's value: 5 for VEK_DLL_QUERY, 1 for a known code,
// 0 (nothing stored) for any other.
int32_t vekgDllInit(uint32_t code, vekPtrInt value);
const vekgBINDING& vekgBinding();
// Points this copy of the framework at the host: memory, pool calloc, stores
// and log go through the binding table from now on (null or silent until the
// host lends them). Only the library itself calls it, at load.
void vekgBorrowHost();

// ---- Language choice (vekg_lang.cpp) -----------------------------------------

#define VEKG_REG_KEY "Software\\Vekstan Studio\\Velmorith"
#define VEKG_REG_LANGUAGE "Language"
#define VEKG_REG_SHOW_SHIFT "LanguageShowShift"
#define VEKG_LANG_SYSTEM_DIR "System"
#define VEKG_LANG_GAME_DIR "Game"
constexpr int32_t VEKG_LANG_PAIRS = 50;
constexpr int32_t VEKG_LANG_SAVED_MAX = 100;  // bytes of the saved name

// The icon control of every dialog of the library.
constexpr int VEKG_ID_ICON = 1040;
// The language dialog's template (dialog 104 of the library).
extern const winDLGTEMPLATE VEKG_LANG_DIALOG;

vekSTRTABLE* vekgInitLang(const char* folder, int32_t* found);
// The same with the Shift state given: held, the dialog is shown.
vekSTRTABLE* vekgChooseLanguage(const char* folder, int32_t* found, bool shiftHeld);
// The pair to take without asking, or -1: the only pair (show-shift then
// counts as 1), else the first whose language equals the saved one without
// case. *showShift is updated for the one-pair case.
int32_t vekgPreselect(const std::vector<std::string>& languages, const char* saved, int32_t* showShift);
int vekgCreateRegKey();
vekSTRTABLE* vekgLanguage();  // the System table in use, or null
void vekgSetLanguage(vekSTRTABLE* table);
void vekgFreeLanguage();

// ---- Failure reports and the error-line ring (vekg_fail.cpp) ------------------

constexpr int32_t VEKG_RING_LINES = 20;
constexpr int32_t VEKG_RING_LINE = 256;

int32_t vekgErrorLine(const char* line);
// The ring's lines, newest first, empty slots left out.
std::vector<std::string> vekgErrorLines();
const char* vekgFailLoad(int32_t code);
// The report of a start-up failure as the failure dialog lays it out.
std::string vekgFailReport(int32_t code, int32_t subCode);
int32_t vekgFailInit(int32_t code, int32_t subCode);
// The failure dialog filled for a code (the caller runs and destroys it), and
// the message list: its text (each line after a line break, newest first)
// and its dialog; the log it opens.
extern const winDLGTEMPLATE VEKG_FAIL_DIALOG;
extern const winDLGTEMPLATE VEKG_LINES_DIALOG;
winDIALOG* vekgFailDialog(int32_t code, int32_t subCode);
std::string vekgErrorLinesText();
int32_t vekgShowErrorLines();
#define VEKG_LOG_FILE "game_dbg.log"
std::string vekgLogPath();

// ---- Entry points of the library (vekg_cmd.cpp) -------------------------------

constexpr int32_t VEKG_PATHS = 50;
constexpr int32_t VEKG_PATH_KIND = 32;

void vekgSetPath(const char* kind, const char* folder);
int32_t vekgPathCount();
tioPACK* vekgSetPackFile(const char* path, const char* password);
// Registers the "RHW" section's defaults in the store (the video set-up reads
// them) and remembers the store for the set-up's reading and writing.
#define VEKG_RHW_SECTION "RHW"
int vekgRhwDefaults(vekPtrInt storeKind);
vekPtrInt vekgRhwStore();

// ---- Video set-up (vekg_hwr.cpp) ----------------------------------------------

extern const winDLGTEMPLATE VEKG_HWR_DIALOG;
// The set-up dialog opened over a hardware record, its procedure's state in
// *state (both freed by vekgHwrDialogFree); null when it cannot be made.
winDIALOG* vekgHwrDialog(vekgHARDWARE* hardware, void** state);
void vekgHwrDialogFree(winDIALOG* dialog, void* state);
// VEKGameInitHWR: runs the dialog; 1 Continue, 0 Exit, -1 when it cannot.
int32_t vekgInitHwr(void* hardware);
int32_t vekgHandler(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
