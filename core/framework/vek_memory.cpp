// Memory functions of the framework: one process heap, so a block may be freed
// by another library of the system than the one that allocated it. A module
// library's copy borrows its host's functions instead (vekSetMemHooks).
#include "core/framework/vek_local.h"

#include <cstdlib>
#include <cstring>

namespace {
const vekMEMHOOKS* g_hooks = nullptr;
}  // namespace

void vekSetMemHooks(const vekMEMHOOKS* hooks) { g_hooks = hooks; }

void* vekMalloc(size_t size) {
  if (g_hooks) return g_hooks->malloc ? g_hooks->malloc(size) : nullptr;
  return std::malloc(size ? size : 1);
}

void* vekCalloc(size_t count, size_t size) {
  if (g_hooks) return g_hooks->calloc ? g_hooks->calloc(count, size) : nullptr;
  if (count == 0 || size == 0) return std::calloc(1, 1);
  return std::calloc(count, size);
}

void* vekRealloc(void* block, size_t size) {
  if (g_hooks) return g_hooks->realloc ? g_hooks->realloc(block, size) : nullptr;
  return std::realloc(block, size ? size : 1);
}

void vekFree(void* block) {
  if (!g_hooks) {
    std::free(block);
  } else if (g_hooks->free) {
    g_hooks->free(block);
  }
}

char* vekStrDup(const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text) + 1;
  char* p = static_cast<char*>(vekMalloc(n));
  if (p) std::memcpy(p, text, n);
  return p;
}

// The pool hook lives beside the others; vek_pool.cpp asks for it.
const vekMEMHOOKS* _vekMemHooks() { return g_hooks; }
