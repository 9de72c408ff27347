// The vek framework: start-up and shut-down, output channels and the leveled
// log, error, warning and question boxes (or a box callback), progress
// reports, the assert entry, memory and block pools. Every program and
// library of the system links it. Depends on platform/win for the boxes (and,
// through vekInit, on the stores of vekcfg.h and the module binding).
// Errors: calls answer 0 or null on failure; nothing is thrown. Only vekInit
// can end the program, when a store file of vekcfg.h cannot be created.
// Ownership: blocks of vekMalloc, vekCalloc, vekRealloc and vekStrDup are
// freed with vekFree, from any library (one process heap); pool elements go
// back with vekPoolFree, or all at once with vekPoolDestroy.
// Threads: none and no locks; the state and callbacks belong to the main
// thread (the memory functions alone are plain malloc and free).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Pointer-sized value: message parameters, user data, service-code values.
using vekPtrInt = intptr_t;

// ---- Framework state -------------------------------------------------------

constexpr int VEK_TITLE_MAX = 256;

const char* vekGetAppTitle();
void vekSetAppTitle(const char* title);  // copies at most 255 characters
void* vekGetInstance();
void vekSetInstance(void* instance);
void* vekGetMainWindow();
void vekSetMainWindow(void* window);
uint32_t vekGetStartupFlags();
void vekSetStartupFlags(uint32_t flags);
uint32_t vekGetLogLevel();
void vekSetLogLevel(uint32_t level);

// ---- Start-up and shut-down ------------------------------------------------

int vekInit(const char* title);
void vekTerm();

// ---- Output channels -------------------------------------------------------

using vekTEXTCB = int (*)(const char* text);
using vekLOGCB = int (*)(uint32_t level, const char* text);

constexpr int VEK_CHANNEL_BUFFER = 1024;
constexpr int VEK_LOG_BUFFER = 4096;
constexpr int VEK_BOX_BUFFER = 2048;

#if defined(__GNUC__)
#define VEK_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define VEK_PRINTF(f, a)
#endif

void vekPrint(const char* format, ...) VEK_PRINTF(1, 2);
int vekMessage(const char* format, ...) VEK_PRINTF(1, 2);
void vekWarning(const char* format, ...) VEK_PRINTF(1, 2);
int vekError(const char* format, ...) VEK_PRINTF(1, 2);
int vekLogPrintf(uint32_t level, const char* format, ...) VEK_PRINTF(2, 3);

vekTEXTCB vekSetPrintCB(vekTEXTCB cb);
vekTEXTCB vekSetMessageCB(vekTEXTCB cb);
vekTEXTCB vekSetWarningCB(vekTEXTCB cb);
vekTEXTCB vekSetErrorCB(vekTEXTCB cb);
vekLOGCB vekSetLogCB(vekLOGCB cb);

// ---- Boxes -----------------------------------------------------------------

// Answer codes of the boxes.
constexpr int VEK_IDOK = 1;
constexpr int VEK_IDCANCEL = 2;
constexpr int VEK_IDABORT = 3;
constexpr int VEK_IDRETRY = 4;
constexpr int VEK_IDIGNORE = 5;
constexpr int VEK_IDYES = 6;
constexpr int VEK_IDNO = 7;

void vekErrorBox(const char* format, ...) VEK_PRINTF(1, 2);
int vekQuestionBox(const char* format, ...) VEK_PRINTF(1, 2);
// Warning box with OK and Cancel; returns the button pressed (VEK_IDCANCEL = 2).
int vekWarningBox(const char* format, ...) VEK_PRINTF(1, 2);

// Box styles the box callback receives.
constexpr uint32_t VEK_BOX_ERROR = 16;    // error icon, OK
constexpr uint32_t VEK_BOX_WARNING = 49;  // warning icon, OK and Cancel

// Replaces the platform box of vekErrorBox and vekWarningBox; null restores
// it. Returns the previous callback.
using vekBOXCB = int (*)(const char* text, const char* caption, uint32_t style);
vekBOXCB vekSetBoxCB(vekBOXCB cb);

// ---- Progress --------------------------------------------------------------

// Operation codes of the model-file reader and writer.
constexpr int VEK_PROGRESS_READ = 1;
constexpr int VEK_PROGRESS_WRITE = 2;
constexpr int VEK_PROGRESS_DONE = 4;
constexpr int VEK_PROGRESS_STEP = 5;

using vekPROGRESSCB = int32_t (*)(const void* objectOrName, int32_t operation, int32_t value);
vekPROGRESSCB vekSetProgressCB(vekPROGRESSCB cb);
int32_t vekProgress(const void* objectOrName, int32_t operation, int32_t value);

// ---- Assert entry ----------------------------------------------------------

using vekASSERTCB = int32_t (*)(const char* fileId, int32_t line, int32_t level);
void vekSetAssertCB(vekASSERTCB hook);
int vekSignalQuery(const char* fileId, int32_t line, int32_t level);
int vekRaiseSignal(const char* fileId, int32_t line, int32_t level);

// ---- Memory ----------------------------------------------------------------

void* vekMalloc(size_t size);
void* vekCalloc(size_t count, size_t size);
void* vekRealloc(void* block, size_t size);
void vekFree(void* block);
char* vekStrDup(const char* text);

struct vekPOOL;

// A module library's copy of the framework allocates through its host: with
// hooks set, the four calls above and vekPoolCalloc go through them, and a
// null function answers null (vekFree: nothing). The hooks are read at each
// call; null restores the process heap.
struct vekMEMHOOKS {
  void* (*malloc)(size_t size);
  void* (*calloc)(size_t count, size_t size);
  void* (*realloc)(void* block, size_t size);
  void (*free)(void* block);
  void* (*poolCalloc)(vekPOOL* pool, int32_t count);
};
void vekSetMemHooks(const vekMEMHOOKS* hooks);

// ---- Block pools -----------------------------------------------------------

vekPOOL* vekPoolCreate(uint32_t elementSize, int32_t capacity, int32_t growthCapacity);
int vekPoolDestroy(vekPOOL* pool);
void* vekPoolAlloc(vekPOOL* pool, int32_t count);
void* vekPoolCalloc(vekPOOL* pool, int32_t count);
int vekPoolFree(vekPOOL* pool, void* element);

// ---- Bounded text helpers --------------------------------------------------

// Copies at most capacity-1 bytes and always terminates (capacity > 0).
void vekStrCopy(char* dst, size_t capacity, const char* src);
// vsnprintf that always terminates; returns the bytes written (cut to capacity-1).
int vekVFormat(char* dst, size_t capacity, const char* format, va_list args);
int vekFormat(char* dst, size_t capacity, const char* format, ...) VEK_PRINTF(3, 4);
