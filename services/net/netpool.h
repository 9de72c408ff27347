// The network library's message pool: a double-ended ring of fixed-size
// slots that hands messages between threads by copy. A push into a full pool
// is refused (NET_POOL_REFUSE) or overwrites the entry at the other end
// (NET_POOL_OVERWRITE); the library pushes at the back and pops at the front,
// so its pools are queues that drop their oldest entry when full.
// Depends on the framework's memory calls and the standard library.
// Errors: push and pop answer 1 done, 0 refused; peek answers 1 when empty;
// nothing is logged. A null pool is empty and refuses everything.
// Ownership: the pool copies every entry in and out and never allocates after
// poolCreate. An entry that leaves without a pop (evicted, refused by a full
// refusing pool, or left at poolDestroy) goes to the free callback, once.
// Threads: push, peek and pop from any thread, each under the pool's lock; the
// free callback runs under that lock and must not call into the same pool.
// Create and destroy are not guarded: nobody may use the pool meanwhile.
// Nobody waits on a pool (the main thread polls it once a frame), so a push
// signals nothing.
#pragma once

#include <cstdint>

struct NetPool;

constexpr int32_t NET_POOL_REFUSE = 0;
constexpr int32_t NET_POOL_OVERWRITE = 1;

using NetPoolFreeCallback = void (*)(const void* entry, uint32_t length, void* context);
// True for an entry an overwriting pool keeps rather than evict (it runs
// under the pool's lock, with the free callback's context): asked first with
// `strict` 1 (the entries it would rather keep), then, when that keeps every
// entry, with 0 (the entries it must never lose).
using NetPoolKeepCallback = bool (*)(const void* entry, uint32_t length, int32_t strict, void* context);

// Null when the count or the size is 0, the mode is neither of the two, or
// memory runs out. The callback may be null; context is handed to it.
NetPool* poolCreate(uint32_t name, int32_t mode, NetPoolFreeCallback freeCallback, void* context,
                    uint32_t slotCount, uint32_t slotSize);
// Hands every remaining entry to the free callback, then frees the pool. Null
// is ignored.
void poolDestroy(NetPool* pool);
// 1 when empty (length untouched); else 0 with the length of the oldest entry
// (front 1) or the newest (front 0).
int32_t poolPeek(NetPool* pool, int32_t front, uint32_t* length);
// 1 stored as the newest entry (front 0) or the oldest (front 1); 0 when the
// entry is longer than a slot or the pool is full and refusing.
int32_t poolPush(NetPool* pool, int32_t front, const void* bytes, uint32_t length);
// Entries an overwriting pool keeps (null: none, as created): a push into a
// full pool evicts the entry nearest the other end that the callback does
// not keep (strictly, else at all), the others keeping their order; with
// every entry kept the push is refused (0) and nothing goes to the free
// callback, the entry staying the caller's.
void poolSetKeep(NetPool* pool, NetPoolKeepCallback keep);
// 1 after moving the oldest entry (front 1) or the newest (front 0) into the
// destination with its length; 0 when empty or the entry is longer than the
// destination (it stays).
int32_t poolPop(NetPool* pool, int32_t front, void* destination, uint32_t destinationSize, uint32_t* length);
