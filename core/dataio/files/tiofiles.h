// File services of the data I/O library: pack files, file search over packs
// and disk, lock files, whole-file load and save, the block swap file and the
// file cache. Packs hook into open-by-name of the stream layer so packed data
// reads like loose files. Depends on the stream layer (tio.h), the name
// functions (tfs.h) and the platform path layer, which all disk access goes through.
// Errors: calls fail by returning 0, null or a negative number, reporting
// damaged or unwritable files through tioError; a damaged pack is refused
// whole; lock calls also set vekErrorCode.
// Ownership: each record has its closing call (tioPackFreeRoot or
// tioPackCloseFile, tioFindClose, tiobBlkCloseFile, tioCloseCache);
// tiobLoadMemory's buffer is freed with vekFree; tioPackStoreFile never
// changes the caller's data; tioOpenCache keeps a pointer to the caller's
// header, which must outlive the cache; tioGetCacheRecord's name is valid
// until the next call on that cache.
// Threads: main thread only (open packs and locks are process-wide).
#pragma once

#include <cstdint>

#include "core/dataio/tio.h"

// ---- Pack files ------------------------------------------------------------

constexpr int TIO_PACK_MAX = 20;

// Configuration key and default of the pack password the game passes to
// tioPackLoadRoot. The scrambling is obfuscation, not protection.
#define TIO_PACK_PASSWORD_KEY "PackPassword"
#define TIO_PACK_PASSWORD_DEFAULT "PlumbQuartzHexen"

struct tioPACKENTRY {
  char* name;  // relative to the pack's folder, '\' delimited
  uint32_t size;
  uint32_t offset;  // offset of the entry's data chunk header
  uint32_t flags;
};

struct tioPACK {
  uint32_t magic;  // 'TXIO'
  int32_t state;   // -100 read, -99 written until the header is stored, then entries stored
  char path[260];
  char password[32];
  int32_t entryCount;
  tioPACKENTRY* entries;
  tiohbCHUNK chunk;
  tioHANDLE* handle;
  int32_t dirOffset;
  char* names;
  int32_t namesSize;
  int32_t namesUsed;
  tioHANDLE* previous;  // handle current before a write began
};

tioPACK* tioPackLoadRoot(const char* path, const char* password);
int tioPackFreeRoot(tioPACK* pack);
tioHANDLE* tioPackFindFile(tioPACK* pack, const char* name, uint32_t* offset, uint32_t* size, tioPACK** packOut,
                           uint32_t* flags);

tioPACK* tioPackInitFile(const char* path, const char* password, const char* description);
int tioPackAddFile(tioPACK* pack, const char* name, uint32_t flags);
int tioPackStoreHeader(tioPACK* pack);
int tioPackStoreFile(tioPACK* pack, int index, void* data, int size);
int tioPackCloseFile(tioPACK* pack);

// Scrambles or unscrambles (the same operation) with a password of at most 31 characters.
void tioPackScramble(void* data, uint32_t size, const char* password);

// ---- File search -----------------------------------------------------------

struct tioFINDDATA {
  char name[260];
  uint32_t flags;  // disk: 1 read-only, 2 hidden, 4 system, 8 archive, 0x10 directory; packs: entry flags
};

constexpr uint32_t TIO_FA_READONLY = 0x1;
constexpr uint32_t TIO_FA_HIDDEN = 0x2;
constexpr uint32_t TIO_FA_SYSTEM = 0x4;
constexpr uint32_t TIO_FA_ARCHIVE = 0x8;
constexpr uint32_t TIO_FA_DIRECTORY = 0x10;

struct tioFINDSEARCH;

// n-th (0-based) match of a mask over the entries of all open packs.
int _tioPackFindMask(const char* mask, int n, tioFINDDATA* out);

tioFINDSEARCH* tioFindFirstFile(const char* mask, tioFINDDATA* out);
int tioFindNextFile(tioFINDSEARCH* search, tioFINDDATA* out);
int tioFindClose(tioFINDSEARCH* search);

// ---- Lock files ------------------------------------------------------------

constexpr int TIO_LOCK_MAX = 10;

void tioSetLockInfo(const char* text);
int tioLockFile(const char* name, char* owner, int ownerSize);
int tioUnlockFile(const char* name);
int vekUserDllAttach(uint32_t reason);

// ---- Whole files and the block swap file ------------------------------------

void* tiobLoadMemory(const char* name, int* size);
int tiobSaveMemory(const char* name, const void* data, int size);

struct tiobBlkFile;
constexpr uint16_t TIOB_BLK_FREE = 0xFFFF;
constexpr uint16_t TIOB_BLK_LAST = 0xFFFE;

tiobBlkFile* tiobBlkOpenFile(const char* name, int blockSize);
int tiobBlkCloseFile(tiobBlkFile* file);
uint16_t tiobBlkAlloc(tiobBlkFile* file, int bytes);
int tiobBlkFree(tiobBlkFile* file, uint16_t id);
int tiobBlkReAlloc(tiobBlkFile* file, uint16_t id, int bytes);
int _tiobBlkExchange(tiobBlkFile* file, uint16_t id, int offset, int count, void* buffer, int write);

// ---- File cache ------------------------------------------------------------

struct tioCache;

tioCache* tioOpenCache(const char* directory, void* header, int headerSize);
int tioCloseCache(tioCache* cache);
const char* tioGetCacheRecord(tioCache* cache, const char* source, const char* ext, int* valid);
int tioAddCacheRecord(tioCache* cache, const char* source, const char* cacheFile);
int tioDelCacheRecord(tioCache* cache, const char* source);
int tioEmptyCache(tioCache* cache);
int tioCompactCacheDate(tioCache* cache, int days);
int tioCompactCacheSize(tioCache* cache, int bytes);
int tioCompactCacheLost(tioCache* cache);
int tioCompactCacheValid(tioCache* cache);
