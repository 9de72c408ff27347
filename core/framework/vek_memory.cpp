// Memory functions of the framework: one process heap, so a block may be freed
// by another library of the system than the one that allocated it.
#include "core/framework/vek.h"

#include <cstdlib>
#include <cstring>

void* vekMalloc(size_t size) { return std::malloc(size ? size : 1); }

void* vekCalloc(size_t count, size_t size) {
  if (count == 0 || size == 0) return std::calloc(1, 1);
  return std::calloc(count, size);
}

void* vekRealloc(void* block, size_t size) { return std::realloc(block, size ? size : 1); }

void vekFree(void* block) { std::free(block); }

char* vekStrDup(const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text) + 1;
  char* p = static_cast<char*>(vekMalloc(n));
  if (p) std::memcpy(p, text, n);
  return p;
}
