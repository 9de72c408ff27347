// Texture manager: a fixed table of named texture slots holding source
// pictures until the driver takes them into video memory, up to 12 texture
// search paths, on-demand loads of .pxa files (cube faces too), the hardware
// and lock callbacks the driver installs, the built-in "black" and "white",
// material texture role codes and their sort, and a software texture blend.
// Depends on modeldb/pictures for pictures and on core/dataio/files for the
// file search (which also looks into open packs).
// Errors: results (null, 0) and the process-wide code of the last load
// (txmGetLastError); txmLoadAll hands each failure to the error callback.
// Ownership: the manager owns the slots, their pictures and its path copies;
// pictures given to it are copied. The hardware block of a slot belongs to
// the driver after its first word.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "modeldb/pictures/pxa.h"

// ---- Types -----------------------------------------------------------------

constexpr int32_t TXM_NAME_SIZE = 48;
constexpr int32_t TXM_PATH_COUNT = 12;
constexpr int32_t TXM_PATH_MAX = 255;   // characters of a texture path
constexpr int32_t TXM_FILE_SIZE = 256;  // bytes of a full file name, terminator included

// Load and creation flags.
constexpr uint32_t TXM_CF_NEW_SLOT = 0x1;
constexpr uint32_t TXM_CF_MUST_EXIST = 0x2;
constexpr uint32_t TXM_CF_LOAD_NOW = 0x4;
constexpr uint32_t TXM_CF_BUILTIN = 0x8;
constexpr uint32_t TXM_LF_EXCLUDED = 0x10;
constexpr uint32_t TXM_LF_KEEP_SOURCE = 0x20;
constexpr uint32_t TXM_LF_KEEP_COPY = 0x100;

// State flags.
constexpr uint32_t TXM_SF_ALPHA = 0x4;
constexpr uint32_t TXM_SF_CUBE = 0x80;
constexpr uint32_t TXM_SF_DEFAULT = 0x400;
constexpr uint32_t TXM_SF_IN_VIDEO = 0x1000000;
constexpr uint32_t TXM_SF_USED = 0x2000000;

// Error codes of the last txmLoadTexture.
constexpr int32_t TXM_ERR_NONE = 0;
constexpr int32_t TXM_ERR_NO_FILE = 1;
constexpr int32_t TXM_ERR_LOAD = 2;
constexpr int32_t TXM_ERR_COPY = 3;
constexpr int32_t TXM_ERR_CUBE_FACE = 5;
constexpr int32_t TXM_ERR_REFUSED = 8;
constexpr int32_t TXM_ERR_NO_SLOT = 12;
constexpr int32_t TXM_ERR_UPLOAD = 13;

// Hardware callback codes.
constexpr int32_t TXM_HW_ATTACH = 0;
constexpr int32_t TXM_HW_DETACH = 1;
constexpr int32_t TXM_HW_SLOT_TAKEN = 2;
constexpr int32_t TXM_HW_SLOT_FREED = 3;
constexpr int32_t TXM_HW_UPLOAD = 4;
constexpr int32_t TXM_HW_DELETE = 5;
constexpr int32_t TXM_HW_BEGIN_FRAME = 6;
constexpr int32_t TXM_HW_END_FRAME = 7;

// Lock flags and lock callback modes.
constexpr uint32_t TXM_LOCK_READ = 0x1;
constexpr uint32_t TXM_LOCK_WRITE = 0x2;
constexpr uint32_t TXM_LOCK_WHOLE = 0x4;
constexpr int32_t TXM_LOCKMODE_READ = 0;
constexpr int32_t TXM_LOCKMODE_WRITE = 1;
constexpr int32_t TXM_LOCKMODE_READWRITE = 2;
constexpr int32_t TXM_LOCKMODE_UNLOCK = 3;

struct txmTEXTURE {
  char name[TXM_NAME_SIZE];
  int32_t pathTag;  // tag of the path the file came from; 0 for a given picture
  uint32_t loadFlags;
  uint32_t flags;
  uint32_t words[2];  // TXM_WORD_*: set by the texture's creator
  int32_t index;
  void* hwBlock;
  int32_t width, height;
  int32_t uScale, vScale;  // 256 = 1.0
  int32_t driverWord;
  int32_t memSize;
  int32_t driverSlots[2];  // -1 when the slot is taken
  pxaPICTURE* source;
  pxaPICTURE* copy;
  pxaPICTURE* faces[6];
  pxaPICTURE* derived[2];  // the driver's, freed with the slot
  uint32_t driver[8];
  int32_t brightness;  // of a light map: the brightness its kept copy was last shaded with
};

// The two creator words: the kind (the detail level of a base texture, 1..6,
// 0 none) and the game's mode word.
constexpr int32_t TXM_WORD_KIND = 0;
constexpr int32_t TXM_WORD_MODE = 1;

struct txmCREATE {
  const char* name;
  uint32_t flags;
  uint32_t createFlags;
};

struct txmLOCK {
  int32_t x, y, width, height;
  int32_t pitch;
  void* pixels;
  uint8_t bytesPerPixel;
  uint32_t masks[4];  // three colour channels in the driver's order, then alpha
};

// Role numbers.
constexpr int32_t TXM_ROLE_BASE = 0;      // .. 3
constexpr int32_t TXM_ROLE_LIGHT = 16;    // .. 19
constexpr int32_t TXM_ROLE_DETAIL = 256;  // .. 259
constexpr int32_t TXM_ROLE_ALPHA = 4096;  // .. 4099

struct txmROLES {
  uint32_t count;
  txmTEXTURE* textures[16];  // base 1-4, light map 1-4, alpha 1-4, detail 1-4
  uint32_t driver[4];        // the first holds the environment texture
  int32_t indices[16];       // base 1-4, alpha 1-4, light map 1-4, detail 1-4; -1 = none
  uint32_t driver2[8];
};

using txmERRORCB = void (*)(const char* name, int32_t error);
using txmHWCB = int (*)(txmTEXTURE* slot, int32_t code);
using txmPRELOADCB = int (*)(txmTEXTURE* slot, int32_t code);
using txmLOCKCB = int (*)(txmTEXTURE* slot, int32_t mode, txmLOCK* lock);
using txmBINDHOOK = int (*)(txmTEXTURE* slot);
using txmADDRHOOK = int (*)(txmTEXTURE* slot);

// ---- Functions -------------------------------------------------------------

int txmInit(txmERRORCB errorCb, int32_t count);
void txmTerm();
int32_t txmGetLastError();
// For the driver's upload: a code it sets during TXM_HW_UPLOAD is kept.
void txmSetLastError(int32_t error);

void txmAttachHW(int32_t blockSize, txmHWCB hw, txmBINDHOOK bind, txmADDRHOOK addressing, txmLOCKCB lock);
int txmInitHW();
void txmTermHW();
void txmSetDriverHooks(txmBINDHOOK bind, txmADDRHOOK addressing);
txmBINDHOOK txmGetBindHook();
txmADDRHOOK txmGetAddressingHook();

int txmAddPath(const char* path, int32_t tag);
void txmClearPaths();
// The full file name "<path>/<name>.pxa" of the first path holding it, in a
// buffer that lives until the next call; null when none does, and for a name
// that is empty, holds a separator or "..", or makes a name too long.
const char* txmFindFile(const char* name, int32_t* tag);

txmTEXTURE* txmCreateTexture(const txmCREATE* create);
txmTEXTURE* txmCreateColorTexture(const char* name, int32_t width, int32_t height, int32_t mipCount,
                                  int32_t format, uint32_t flags, uint32_t createFlags, const imPIXEL* pixel);
int txmDestroyTexture(txmTEXTURE* slot);
int txmLoadTexture(txmTEXTURE* slot, txmPRELOADCB preload);
int32_t txmLoadAll(txmPRELOADCB preload, uint32_t mask);
int txmDeleteHW(txmTEXTURE* slot);
int32_t txmDeleteAllHW();
int txmSetTextureImage(txmTEXTURE* slot, const pxaPICTURE* picture, int keep);
txmTEXTURE* txmFind(const char* name);
// A count that moves whenever a texture name is taken or freed: txmFind's
// answer for a name stays right while it holds.
uint32_t txmNameEpoch();
// One name's lookup kept by its caller (zeroed before the first use, and
// always asked with the same name): txmFind's answer, searched again only
// when the name epoch has moved. For names drawn by every frame.
struct txmFOUND {
  txmTEXTURE* texture;
  uint32_t epoch;
  bool known;
};
txmTEXTURE* txmFindKept(txmFOUND* found, const char* name);
txmTEXTURE* txmGetByIndex(int32_t n);

int txmLock(txmTEXTURE* slot, uint32_t flags, txmLOCK* lock);
int txmUnlock(txmTEXTURE* slot, txmLOCK* lock);
int txmBeginFrame();
int txmEndFrame();

int txmGetTextureRole(uint32_t code, int32_t* role);
int txmSortMaterialTextures(int32_t count, txmTEXTURE* const* textures, const int32_t* roles, txmROLES* out);
int txmBlendTextures(txmTEXTURE* first, txmTEXTURE* second, txmTEXTURE* target, int32_t weight, int32_t step,
                     int32_t phase);
