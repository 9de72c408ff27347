// Internals of the message framework shared by its source files: the one
// state record, the address check and the single dispatch step.
#pragma once

#include "core/messages/gmp.h"

// One entry of the posted ring and of the timer table.
struct _gmpENTRY {
  uint32_t senderId;
  uint32_t senderNumber;
  gmpADDRESS* sender;
  uint32_t targetId;  // 0: dropped (posted) or free (timer)
  uint32_t targetNumber;
  gmpADDRESS* target;
  uint32_t message;
  uint32_t flags;
  vekPtrInt param;
  float countdown;
  uint32_t pass;  // timer pass in which the entry was set
  uint8_t* inlineBuf;
};

struct _gmpFADE {
  uint8_t from, to;
  float elapsed;
  float duration;
  uint32_t endMessage;
};

struct _gmpANIM {
  uint32_t runIdle;
  gmpRECT moveStart, moveTarget;
  float moveElapsed;
  float moveDuration;
  uint32_t moveEndMessage;
  _gmpFADE fades[4];
};

// The framework's bookkeeping of one address slot, kept beside the public
// record at the same index.
struct _gmpSLOT {
  uint32_t serial;       // changes with every creation and destruction of the slot
  uint32_t dying;        // destruction in progress
  gmpDIALOG* ownDialog;  // the dialog whose own address this is
};

// A dialog record with the framework's bookkeeping around it. The public
// record comes first, so a pointer to one is a pointer to the other.
struct _gmpDIALOGREC {
  gmpDIALOG dialog;
  _gmpDIALOGREC* nextLive;  // list of live records
  uint32_t serial;          // tells a record from a later one at the same place
  uint32_t dying;           // destruction in progress
};

// A held address with the serial it had, to tell whether it is still the same
// live address after a handler ran.
struct _gmpREF {
  gmpADDRESS* address;
  uint32_t serial;
};

// A procedure's statement of the messages it leaves alone: bits of the
// state's quiet messages.
// An address's `quiet`: the stated messages' bits below, its statement's
// place in the table plus one (0 none) in the high byte.
constexpr uint32_t _GMP_QUIET_BITS = (1u << GMP_QUIET_MESSAGES) - 1;
constexpr int32_t _GMP_QUIET_PLACE = GMP_QUIET_MESSAGES;
static_assert(GMP_QUIET_PROCS < (1 << (32 - GMP_QUIET_MESSAGES)), "a place fits the high byte");
inline uint32_t _gmpQuietOf(uint32_t mask, int32_t place) {
  return mask | static_cast<uint32_t>(place + 1) << _GMP_QUIET_PLACE;
}
inline int32_t _gmpQuietPlace(uint32_t quiet) { return static_cast<int32_t>(quiet >> _GMP_QUIET_PLACE) - 1; }

struct _gmpQUIETPROC {
  gmpPROC proc;
  uint32_t mask;
};

constexpr uint32_t _GMP_INITIALISED = 0x1;
constexpr uint32_t _GMP_REBUILD = 0x2;
constexpr uint32_t _GMP_SKIP_POST = 0x4;

struct _gmpSTATE {
  uint32_t state;
  int32_t capacity;
  int32_t live;
  int32_t highWater;
  int32_t searchStart;
  gmpADDRESS* table;
  _gmpSLOT* slots;   // bookkeeping, one per slot of the table
  uint32_t serials;  // source of slot serials
  // find cache
  uint32_t cacheId;
  uint32_t cacheNumber;
  gmpADDRESS* cacheAddress;
  // find index: live slots by (class, number), each bucket's chain in slot
  // order, so its first match is the first match of a walk of the table
  int32_t* buckets;     // first slot of each bucket, -1 when empty
  int32_t* chainNext;   // next slot in the same bucket, one per slot
  uint32_t bucketMask;  // bucket count - 1 (a power of two)
  uint8_t* numberBits;  // capacity / 8 + 1 bytes
  gmpADDRESS** sorted;
  int32_t sortedCount;  // entries filled at the last rebuild
  gmpADDRESS* focus[GMP_FOCUS_CHANNELS];
  gmpCLASS* classes;
  int32_t classCount;
  int32_t classCapacity;
  int32_t stopCount;
  int32_t idleCount;
  gmpPREPROC preProc;
  gmpPOSTPROC postProc;
  gmpERRORPROC errorProc;
  // deliveries that cannot matter
  uint32_t quietMessages[GMP_QUIET_MESSAGES];
  int32_t quietMessageCount;
  _gmpQUIETPROC quietProcs[GMP_QUIET_PROCS];
  int32_t quietProcCount;
  gmpQUIETCB processorsQuiet;  // dropped when another processor is installed
  uint32_t afterHandler;       // a post-processor or an observer is set
  uint32_t quietExcept;
  // posted ring
  _gmpENTRY* ring;
  int32_t ringCapacity;
  int32_t head, tail;
  // timers
  _gmpENTRY* timers;
  int32_t timerCapacity;
  int32_t timerHighWater;
  int32_t timerSearch;
  uint32_t timerPass;
  uint8_t* timerScratch;  // a due timer's inline param, copied out before delivery
  int32_t inlineBytes;
  uint8_t* inlineBlock;  // one block for all inline buffers
  _gmpANIM* anims;
  float rateAccumulator;
  int32_t depth;  // broadcast nesting
  int32_t inFrame;
  int32_t dispatching;  // handler calls in progress
  // dialogs
  _gmpDIALOGREC* liveDialogs;
  uint32_t dialogSerials;
  gmpDIALOG* stack[GMP_DIALOG_STACK];
  int32_t stackDepth;
};

extern _gmpSTATE _gmp;
extern gmpPROFILECB _gmpProfileCB;  // kept outside the state: may be set before gmpInit
// The observer and its messages, outside the state for the same reason; the
// bits are a filter by the message's low six bits.
extern gmpOBSERVER _gmpObserver;
extern uint64_t _gmpObservedBits;
extern uint32_t _gmpObserved[GMP_OBSERVED];

inline bool _gmpObserves(uint32_t message) {
  if (!((_gmpObservedBits >> (message & 63)) & 1)) return false;
  for (uint32_t m : _gmpObserved)
    if (m == message) return true;
  return false;
}

inline bool _gmpReady() { return (_gmp.state & _GMP_INITIALISED) != 0; }

// The pointer lies on a slot of the address table (checked before the slot
// is read) and that slot holds the magic and its own index.
// Inline: every dispatch asks it of its address and sender.
inline bool _gmpIsSlot(const gmpADDRESS* a) {
  if (!a || !_gmp.table) return false;
  const auto p = reinterpret_cast<uintptr_t>(a);
  const auto base = reinterpret_cast<uintptr_t>(_gmp.table);
  if (p < base) return false;
  const uintptr_t off = p - base;
  // The range first: the remainder is the dearer test.
  if (off >= static_cast<uintptr_t>(_gmp.capacity) * sizeof(gmpADDRESS) || off % sizeof(gmpADDRESS) != 0)
    return false;
  return a->magic == GMP_MAGIC && a->slot == static_cast<int32_t>(off / sizeof(gmpADDRESS));
}
// A slot that holds a live address.
inline bool _gmpIsLive(const gmpADDRESS* a) { return _gmpIsSlot(a) && a->classId != 0; }
// As _gmpIsLive, reporting a bad pointer to the error procedure (code 100).
bool _gmpCheckAddress(gmpADDRESS* a, uint32_t value);

// The bookkeeping of a slot (a pointer that _gmpIsSlot accepts).
inline _gmpSLOT& _gmpSlotOf(const gmpADDRESS* a) { return _gmp.slots[a - _gmp.table]; }

inline _gmpREF _gmpHold(gmpADDRESS* a) { return {a, _gmpIsSlot(a) ? _gmpSlotOf(a).serial : 0}; }
inline bool _gmpStill(const _gmpREF& r) {
  return _gmpIsSlot(r.address) && r.address->classId && _gmpSlotOf(r.address).serial == r.serial;
}

void _gmpError(int32_t code, gmpADDRESS* sender, vekPtrInt param, uint32_t classId, uint32_t number,
               uint32_t value, gmpADDRESS* address);

// The single dispatch step of every delivery.
int32_t _gmpDispatch(uint32_t classId, gmpADDRESS* address, gmpPROC proc, uint32_t message, vekPtrInt param,
                     gmpADDRESS* sender);
// Sends to a live address (no checks).
inline int32_t _gmpSendLive(gmpADDRESS* a, uint32_t message, vekPtrInt param, gmpADDRESS* sender) {
  return _gmpDispatch(a->classId, a, nullptr, message, param, sender);
}

// Parts of destruction and teardown that live beside their tables.
void _gmpQueuesForget(gmpADDRESS* a);
void _gmpQueuesFree();
int _gmpQueuesAlloc(int32_t posted, int32_t timers, int32_t inlineBytes);
void _gmpAnimStep(gmpADDRESS* a);
void _gmpDialogForget(gmpADDRESS* a);
void _gmpDialogsTerm();
