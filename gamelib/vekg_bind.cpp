// The library side of the module binding: the table that vekDllInit fills with
// the host's services, and the forwarders through which this library's copy
// of the framework allocates, reaches the configuration stores and logs. The
// library owns no allocator, store or log of its own; before the host lends
// one, its calls answer null or stay silent.
#include "gamelib/gamelib_local.h"

#include <cstdarg>
#include <cstring>

// ---- state -----------------------------------------------------------------

namespace {

vekgBINDING g_bind = [] {
  vekgBINDING b{};
  vekStrCopy(b.appTitle, sizeof b.appTitle, "VEK Shared library");
  return b;
}();

// Slot of the pool calloc in both pool ranges (422 and 417).
constexpr int POOL_CALLOC = 3;

template <class F>
F as(vekPtrInt value) {
  return reinterpret_cast<F>(value);
}

// ---- internal functions ----------------------------------------------------

// Without a plain host function, its debug form with this library's mark.
void* hostMalloc(size_t size) {
  if (g_bind.malloc) return g_bind.malloc(size);
  return g_bind.mallocDbg ? g_bind.mallocDbg(size, VEKG_ALLOC_FILE, 0) : nullptr;
}

void* hostCalloc(size_t count, size_t size) {
  if (g_bind.calloc) return g_bind.calloc(count, size);
  return g_bind.callocDbg ? g_bind.callocDbg(count, size, VEKG_ALLOC_FILE, 0) : nullptr;
}

void* hostRealloc(void* block, size_t size) {
  if (g_bind.realloc) return g_bind.realloc(block, size);
  return g_bind.reallocDbg ? g_bind.reallocDbg(block, size, VEKG_ALLOC_FILE, 0) : nullptr;
}

void hostFree(void* block) {
  if (g_bind.free) {
    g_bind.free(block);
  } else if (g_bind.freeDbg) {
    g_bind.freeDbg(block, VEKG_ALLOC_FILE, 0);
  }
}

void* hostPoolCalloc(vekPOOL* pool, int32_t count) {
  using Plain = void* (*)(vekPOOL*, int32_t);
  using Debug = void* (*)(vekPOOL*, int32_t, const char*, int32_t);
  if (vekPtrInt f = g_bind.pool[POOL_CALLOC]) return as<Plain>(f)(pool, count);
  if (vekPtrInt f = g_bind.poolDbg[POOL_CALLOC]) return as<Debug>(f)(pool, count, VEKG_ALLOC_FILE, 0);
  return nullptr;
}

// The host prints the text as it stands and applies its own level.
int hostLog(uint32_t level, const char* text) {
  return g_bind.log ? g_bind.log(level, "%s", text ? text : "") : 0;
}

const vekMEMHOOKS g_memHooks = {hostMalloc, hostCalloc, hostRealloc, hostFree, hostPoolCalloc};

bool inRange(uint32_t code, uint32_t first, uint32_t last) { return code >= first && code <= last; }

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t vekgDllInit(uint32_t code, vekPtrInt value) {
  if (code == VEK_DLL_QUERY) return VEKG_QUERY_ANSWER;
  switch (code) {
    case VEK_DLL_APP_INSTANCE: g_bind.appInstance = value; return 1;
    case VEK_DLL_LIB_INSTANCE: g_bind.libInstance = value; return 1;
    case VEK_DLL_MAIN_WINDOW: g_bind.mainWindow = value; return 1;
    case VEK_DLL_USER_DATA: g_bind.userData = value; return 1;
    case VEK_DLL_APP_TITLE: {
      const char* text = as<const char*>(value);
      vekStrCopy(g_bind.appTitle, sizeof g_bind.appTitle, text ? text : "");
      return 1;
    }
    case VEK_DLL_SHARED_VERSION: g_bind.sharedVersion = static_cast<uint32_t>(value); return 1;
    case VEK_DLL_APP_VERSION: g_bind.appVersion = static_cast<uint32_t>(value); return 1;
    case VEK_DLL_LOG: g_bind.log = as<vekgLOGFN>(value); break;  // also kept with the channels
    case VEK_DLL_MALLOC + 0: g_bind.malloc = as<decltype(g_bind.malloc)>(value); return 1;
    case VEK_DLL_MALLOC + 1: g_bind.calloc = as<decltype(g_bind.calloc)>(value); return 1;
    case VEK_DLL_MALLOC + 2: g_bind.realloc = as<decltype(g_bind.realloc)>(value); return 1;
    case VEK_DLL_MALLOC + 3: g_bind.free = as<decltype(g_bind.free)>(value); return 1;
    case VEK_DLL_MALLOC_DBG + 0: g_bind.mallocDbg = as<decltype(g_bind.mallocDbg)>(value); return 1;
    case VEK_DLL_MALLOC_DBG + 1: g_bind.callocDbg = as<decltype(g_bind.callocDbg)>(value); return 1;
    case VEK_DLL_MALLOC_DBG + 2: g_bind.reallocDbg = as<decltype(g_bind.reallocDbg)>(value); return 1;
    case VEK_DLL_MALLOC_DBG + 3: g_bind.freeDbg = as<decltype(g_bind.freeDbg)>(value); return 1;
    case VEK_DLL_CFG + 0: g_bind.cfg.store = as<decltype(g_bind.cfg.store)>(value); return 1;
    case VEK_DLL_CFG + 1: g_bind.cfg.defaultSection = as<decltype(g_bind.cfg.defaultSection)>(value); return 1;
    case VEK_DLL_CFG + 2: g_bind.cfg.sectionPool = as<vekPOOL*>(value); return 1;
    case VEK_DLL_CFG + 3: g_bind.cfg.valuePool = as<vekPOOL*>(value); return 1;
    case VEK_DLL_CFG + 4: g_bind.cfg.changed = as<decltype(g_bind.cfg.changed)>(value); return 1;
    default: break;
  }
  if (inRange(code, VEK_DLL_SHARED_FILES_DIR, VEK_DLL_COMMON_CONFIG) ||
      inRange(code, VEK_DLL_APP_CONFIG, VEK_DLL_INSTALL_PATH)) {
    const uint32_t slot =
        code < VEK_DLL_APP_CONFIG ? code - VEK_DLL_SHARED_FILES_DIR : code - VEK_DLL_APP_CONFIG + 5;
    const char* text = as<const char*>(value);
    vekStrCopy(g_bind.folders[slot], VEK_PATH_MAX, text ? text : "");
    return 1;
  }
  if (inRange(code, VEK_DLL_ASSERT, VEK_DLL_PRINT)) {
    g_bind.channels[code - VEK_DLL_ASSERT] = value;
    return 1;
  }
  if (inRange(code, VEK_DLL_POOL, VEK_DLL_POOL + 4)) {
    g_bind.pool[code - VEK_DLL_POOL] = value;
    return 1;
  }
  if (inRange(code, VEK_DLL_POOL_DBG, VEK_DLL_POOL_DBG + 4)) {
    g_bind.poolDbg[code - VEK_DLL_POOL_DBG] = value;
    return 1;
  }
  return 0;
}

const vekgBINDING& vekgBinding() { return g_bind; }

void vekgBorrowHost() {
  vekSetMemHooks(&g_memHooks);
  vekCfgSetHooks(&g_bind.cfg);
  vekSetLogCB(hostLog);
  // Every line goes to the host, which applies its own level.
  vekSetLogLevel(UINT32_MAX);
}
