// Block pools: runs of fixed-size elements from preallocated arrays, first
// fit, growing by chained blocks. Every pool header is an element of one root
// pool, which grows by new blocks put in front of the old ones.
#include "core/framework/vek_local.h"

#include <cstring>

struct vekPOOL {
  uint32_t elementSize;
  uint32_t capacity;
  uint32_t growthCapacity;
  int32_t* markers;  // 0 free; a run of n holds n, n-1, ... 1
  uint8_t* storage;  // capacity * elementSize bytes
  vekPOOL* next;
  vekPOOL* previous;
  bool root;  // a block of the root pool
  // Search state, kept exact by every alloc and free: all elements below
  // lowestFree are taken and freeCount markers are 0. A run freed from its
  // middle leaves its head's markers counting past its new end; until the
  // block is empty again (split) runs are stepped through one marker at a
  // time instead of skipped by their markers.
  uint32_t lowestFree;
  uint32_t freeCount;
  bool split;
};

namespace {

constexpr uint32_t ROOT_CAPACITY = 100;
vekPOOL* g_root = nullptr;  // current first root block

bool allocArrays(vekPOOL* p, uint32_t elementSize, uint32_t capacity) {
  p->elementSize = elementSize;
  p->capacity = capacity;
  p->lowestFree = 0;
  p->freeCount = capacity;
  p->split = false;
  p->markers = static_cast<int32_t*>(vekCalloc(capacity, sizeof(int32_t)));
  p->storage = static_cast<uint8_t*>(vekCalloc(capacity, elementSize));
  if (!p->markers || !p->storage) {
    vekFree(p->markers);
    vekFree(p->storage);
    p->markers = nullptr;
    p->storage = nullptr;
    return false;
  }
  return true;
}

vekPOOL* newRootBlock() {
  vekPOOL* b = static_cast<vekPOOL*>(vekCalloc(1, sizeof(vekPOOL)));
  if (!b) return nullptr;
  if (!allocArrays(b, sizeof(vekPOOL), ROOT_CAPACITY)) {
    vekFree(b);
    return nullptr;
  }
  b->growthCapacity = ROOT_CAPACITY;
  b->root = true;
  return b;
}

// Elements of the taken run at `at` that no fitting run can start in.
uint32_t takenSpan(const vekPOOL* b, uint32_t at) { return b->split ? 1 : static_cast<uint32_t>(b->markers[at]); }

// First fit inside one block; null when it has no room. The search starts at
// the lowest free element and jumps over taken runs whole.
void* allocInBlock(vekPOOL* b, uint32_t count) {
  if (count > b->freeCount) return nullptr;
  uint32_t start = b->lowestFree;
  while (start + count <= b->capacity) {
    uint32_t i = 0;
    while (i < count && b->markers[start + i] == 0) ++i;
    if (i == count) {
      for (uint32_t k = 0; k < count; ++k) b->markers[start + k] = static_cast<int32_t>(count - k);
      b->freeCount -= count;
      if (start == b->lowestFree) {
        uint32_t low = start + count;
        while (low < b->capacity && b->markers[low] != 0) low += takenSpan(b, low);
        b->lowestFree = low;
      }
      return b->storage + static_cast<size_t>(start) * b->elementSize;
    }
    start += i + takenSpan(b, start + i);
  }
  return nullptr;
}

bool blockHolds(const vekPOOL* b, const void* p, uint32_t* index) {
  uintptr_t off = reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(b->storage);
  // The range first: the division below is paid only by the block that holds p.
  if (off >= static_cast<uintptr_t>(b->capacity) * b->elementSize) return false;
  if (off % b->elementSize != 0) return false;
  uintptr_t idx = off / b->elementSize;
  if (idx >= b->capacity) return false;
  *index = static_cast<uint32_t>(idx);
  return true;
}

// vekPoolCalloc of the framework's own pools, never a host's.
void* zeroedRun(vekPOOL* pool, int32_t count) {
  void* e = vekPoolAlloc(pool, count);
  if (e) std::memset(e, 0, static_cast<size_t>(count) * pool->elementSize);
  return e;
}

}  // namespace

vekPOOL* _vekRootPool() {
  if (!g_root) g_root = newRootBlock();
  return g_root;
}

vekPOOL* vekPoolCreate(uint32_t elementSize, int32_t capacity, int32_t growthCapacity) {
  if (capacity <= 0 || growthCapacity <= 0 || elementSize == 0) return nullptr;
  vekPOOL* root = _vekRootPool();
  if (!root) return nullptr;
  vekPOOL* p = static_cast<vekPOOL*>(zeroedRun(root, 1));
  if (!p) return nullptr;
  if (!allocArrays(p, elementSize, static_cast<uint32_t>(capacity))) {
    vekPoolFree(g_root, p);
    return nullptr;
  }
  p->growthCapacity = static_cast<uint32_t>(growthCapacity);
  return p;
}

int vekPoolDestroy(vekPOOL* pool) {
  if (!pool || pool->root) return 0;
  for (vekPOOL* b = pool; b; b = b->next)
    if (b->freeCount != b->capacity) return 0;
  vekPOOL* b = pool;
  while (b) {
    vekPOOL* next = b->next;
    vekFree(b->markers);
    vekFree(b->storage);
    std::memset(b, 0, sizeof *b);
    vekPoolFree(g_root, b);
    b = next;
  }
  return 1;
}

void* vekPoolAlloc(vekPOOL* pool, int32_t count) {
  if (!pool || count <= 0) return nullptr;
  uint32_t n = static_cast<uint32_t>(count);
  if (n > pool->capacity || n > pool->growthCapacity) return nullptr;
  vekPOOL* last = pool;
  for (vekPOOL* b = pool; b; b = b->next) {
    if (void* e = allocInBlock(b, n)) return e;
    last = b;
  }
  // No room anywhere: add one block.
  if (pool->root) {
    vekPOOL* nb = newRootBlock();
    if (!nb) return nullptr;
    nb->next = g_root;
    g_root->previous = nb;
    g_root = nb;
    return allocInBlock(nb, n);
  }
  vekPOOL* nb = static_cast<vekPOOL*>(zeroedRun(g_root, 1));
  if (!nb) return nullptr;
  if (!allocArrays(nb, pool->elementSize, pool->growthCapacity)) {
    vekPoolFree(g_root, nb);
    return nullptr;
  }
  nb->growthCapacity = pool->growthCapacity;
  last->next = nb;
  nb->previous = last;
  return allocInBlock(nb, n);
}

void* vekPoolCalloc(vekPOOL* pool, int32_t count) {
  if (const vekMEMHOOKS* hooks = _vekMemHooks())
    return hooks->poolCalloc ? hooks->poolCalloc(pool, count) : nullptr;
  return zeroedRun(pool, count);
}

int vekPoolFree(vekPOOL* pool, void* element) {
  if (!element || !pool) return 0;
  for (vekPOOL* b = pool; b; b = b->next) {
    uint32_t idx;
    if (!blockHolds(b, element, &idx)) continue;
    int32_t n = b->markers[idx];
    if (static_cast<uint64_t>(idx) + static_cast<uint32_t>(n) > b->capacity) return 0;
    if (n > 0 && idx > 0 && b->markers[idx - 1] > 1) b->split = true;
    uint32_t freed = 0;
    for (int32_t k = 0; k < n; ++k) {
      freed += b->markers[idx + k] != 0;
      b->markers[idx + k] = 0;
    }
    b->freeCount += freed;
    if (freed && idx < b->lowestFree) b->lowestFree = idx;
    if (b->freeCount == b->capacity) b->split = false;
    return 1;
  }
  return 0;
}
