// The message pool: a ring of slots under one mutex. Entries occupy the slots
// from head to tail going forward (wrapping); an empty pool has head == tail.
#include "services/net/netpool.h"

#include "core/framework/vek.h"

#include <cstring>
#include <mutex>
#include <new>

struct NetPool {
  uint32_t name;
  int32_t mode;
  uint32_t slotCount;
  uint32_t slotSize;
  uint8_t* slots;
  uint32_t* lengths;
  uint32_t head;
  uint32_t tail;
  uint32_t fill;
  NetPoolFreeCallback freeCallback;
  NetPoolKeepCallback keep;
  void* context;
  std::mutex lock;
};

namespace {

uint32_t forward(const NetPool* p, uint32_t i) { return i + 1 == p->slotCount ? 0 : i + 1; }
uint32_t backward(const NetPool* p, uint32_t i) { return i == 0 ? p->slotCount - 1 : i - 1; }
uint8_t* slot(const NetPool* p, uint32_t i) { return p->slots + static_cast<size_t>(i) * p->slotSize; }

void release(const NetPool* p, uint32_t i) {
  if (p->freeCallback) p->freeCallback(slot(p, i), p->lengths[i], p->context);
}

bool kept(const NetPool* p, uint32_t i, int32_t strict) {
  return p->keep && p->keep(slot(p, i), p->lengths[i], strict, p->context);
}

void copySlot(NetPool* p, uint32_t to, uint32_t from) {
  std::memcpy(slot(p, to), slot(p, from), p->lengths[from]);
  p->lengths[to] = p->lengths[from];
}

// The entry nearest the other end of a full pool that is not kept (with
// `strict` as given); false when every entry is.
bool victim(const NetPool* p, int32_t front, int32_t strict, uint32_t* at) {
  uint32_t i = front ? p->tail : p->head;
  for (uint32_t n = 0; n < p->fill; n++, i = front ? backward(p, i) : forward(p, i))
    if (!kept(p, i, strict)) {
      *at = i;
      return true;
    }
  return false;
}

// A full pool makes room at one end: the entry nearest it that is not kept
// is handed to the free callback and the kept ones before it move up one
// slot, so the end's slot is free and the order stays. False when every
// entry is kept.
bool evict(NetPool* p, int32_t front) {
  uint32_t i = 0;
  if (!victim(p, front, 1, &i) && !victim(p, front, 0, &i)) return false;
  release(p, i);
  for (; i != (front ? p->tail : p->head);) {
    const uint32_t before = front ? forward(p, i) : backward(p, i);
    copySlot(p, i, before);
    i = before;
  }
  return true;
}

}  // namespace

NetPool* poolCreate(uint32_t name, int32_t mode, NetPoolFreeCallback freeCallback, void* context,
                    uint32_t slotCount, uint32_t slotSize) {
  if (slotCount == 0 || slotSize == 0 || (mode != NET_POOL_REFUSE && mode != NET_POOL_OVERWRITE)) return nullptr;
  void* memory = vekMalloc(sizeof(NetPool));
  if (!memory) return nullptr;
  NetPool* p = new (memory) NetPool;
  p->name = name;
  p->mode = mode;
  p->slotCount = slotCount;
  p->slotSize = slotSize;
  // Both factors are 32-bit: the product fits a 64-bit size_t.
  p->slots = static_cast<uint8_t*>(vekMalloc(static_cast<size_t>(slotCount) * slotSize));
  p->lengths = static_cast<uint32_t*>(vekMalloc(static_cast<size_t>(slotCount) * sizeof(uint32_t)));
  p->head = p->tail = p->fill = 0;
  p->freeCallback = freeCallback;
  p->keep = nullptr;
  p->context = context;
  if (!p->slots || !p->lengths) {
    vekFree(p->lengths);
    vekFree(p->slots);
    p->~NetPool();
    vekFree(memory);
    return nullptr;
  }
  return p;
}

void poolDestroy(NetPool* p) {
  if (!p) return;
  if (p->fill == p->slotCount) {
    for (uint32_t i = 0; i < p->slotCount; i++) release(p, i);
  } else {
    for (uint32_t n = 0, i = p->head; n < p->fill; n++, i = forward(p, i)) release(p, i);
  }
  vekFree(p->lengths);
  vekFree(p->slots);
  p->~NetPool();
  vekFree(p);
}

int32_t poolPeek(NetPool* p, int32_t front, uint32_t* length) {
  if (!p) return 1;
  std::lock_guard<std::mutex> hold(p->lock);
  if (p->fill == 0) return 1;
  if (length) *length = p->lengths[front ? p->head : p->tail];
  return 0;
}

int32_t poolPush(NetPool* p, int32_t front, const void* bytes, uint32_t length) {
  if (!p || (length && !bytes)) return 0;
  std::lock_guard<std::mutex> hold(p->lock);
  if (length > p->slotSize) return 0;
  uint32_t i;
  if (p->fill == p->slotCount) {
    if (p->mode == NET_POOL_REFUSE) {
      if (p->freeCallback) p->freeCallback(bytes, length, p->context);
      return 0;
    }
    // Overwrite the entry at the other end (the nearest not kept); its slot
    // takes the new one.
    if (!evict(p, front)) return 0;
    if (front) {
      i = p->tail;
      p->head = i;
      p->tail = backward(p, i);
    } else {
      i = p->head;
      p->tail = i;
      p->head = forward(p, i);
    }
  } else {
    if (p->fill == 0) {
      i = p->head;
      p->tail = i;
    } else if (front) {
      i = p->head = backward(p, p->head);
    } else {
      i = p->tail = forward(p, p->tail);
    }
    p->fill++;
  }
  if (length) std::memcpy(slot(p, i), bytes, length);
  p->lengths[i] = length;
  return 1;
}

void poolSetKeep(NetPool* p, NetPoolKeepCallback keep) {
  if (!p) return;
  std::lock_guard<std::mutex> hold(p->lock);
  p->keep = keep;
}

int32_t poolPop(NetPool* p, int32_t front, void* destination, uint32_t destinationSize, uint32_t* length) {
  if (!p) return 0;
  std::lock_guard<std::mutex> hold(p->lock);
  if (p->fill == 0) return 0;
  const uint32_t i = front ? p->head : p->tail;
  const uint32_t n = p->lengths[i];
  if (n > destinationSize || (n && !destination)) return 0;
  if (p->fill > 1) {
    if (front) p->head = forward(p, i);
    else p->tail = backward(p, i);
  }
  if (n) std::memcpy(destination, slot(p, i), n);
  if (length) *length = n;
  p->fill--;
  return 1;
}
