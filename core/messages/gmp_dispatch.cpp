// Message framework: the dispatch step every delivery goes through, sends,
// broadcasts in slot or priority order, the posted ring with its inline
// parameter buffers, the timer table and the frame call. Depends on the
// framework for memory only. Handlers may send, post, create and destroy
// while they run; every loop here re-reads what they may have changed.
#include "core/messages/gmp_local.h"

#include <algorithm>
#include <cstring>

// ---- State -------------------------------------------------------------------

float gmpElapsedTime = 0.1f;
float gmpTotalTime = 0;
float gmpFrameRate = 0;
uint32_t gmpFrameCount = 0;

namespace {

constexpr uint32_t PROFILE_AFTER = 0x80000000u;

struct Outs {
  uint32_t* classId;
  int32_t* number;
  bool reported;
  void report(uint32_t id, int32_t n) {
    if (reported) return;
    reported = true;
    if (classId) *classId = id;
    if (number) *number = n;
  }
};

void rebuildSorted() {
  int32_t n = 0;
  for (int32_t i = 0; i < _gmp.highWater; ++i)
    if (_gmp.table[i].classId) _gmp.sorted[n++] = &_gmp.table[i];
  std::sort(_gmp.sorted, _gmp.sorted + n, [](const gmpADDRESS* a, const gmpADDRESS* b) {
    return a->priority != b->priority ? a->priority < b->priority : a->slot < b->slot;
  });
  for (int32_t i = n; i < _gmp.sortedCount; ++i) _gmp.sorted[i] = nullptr;
  _gmp.sortedCount = n;
  _gmp.state &= ~_GMP_REBUILD;
}

bool wanted(const gmpADDRESS* a, uint32_t classFilter, uint32_t flags, const gmpADDRESS* sender) {
  if (!a->classId) return false;
  if (classFilter && a->classId != classFilter) return false;
  if ((flags & GMPB_NOSENDER) && a == sender) return false;
  if ((flags & GMPB_SYSTEM) && !(a->flags & GMPA_SYSTEM)) return false;
  if ((flags & GMPB_ENABLED) && !(a->flags & GMPA_ENABLED)) return false;
  return true;
}

// The bit of a message stated quiet by some procedure, 0 for any other.
uint32_t quietBit(uint32_t message) {
  for (int32_t i = 0; i < _gmp.quietMessageCount; ++i)
    if (_gmp.quietMessages[i] == message) return 1u << i;
  return 0;
}

// What the hooks and the processors allow a pass on its message: asked at
// the first delivery that might be skipped, and again after any handler ran
// (only a handler changes them).
constexpr int32_t QUIET_UNASKED = -1, QUIET_NONE = 0, QUIET_ALL = 1, QUIET_UNEXCEPTED = 2;
struct Quiet {
  uint32_t bit;
  int32_t allowed;  // QUIET_*
};

// Nobody watches every delivery of the message, and no processor or one
// stated to leave it alone is installed.
[[gnu::noinline]] int32_t allowedSkips(uint32_t message) {
  if (_gmpProfileCB || _gmpObserves(message)) return QUIET_NONE;
  if (!_gmp.preProc && !_gmp.postProc) return QUIET_ALL;
  return _gmp.processorsQuiet && _gmp.processorsQuiet(message) ? QUIET_UNEXCEPTED : QUIET_NONE;
}

// A delivery whose procedure and processors leave the message alone, with
// nobody watching every delivery: it would answer 0 and change nothing.
// Asked of an address whose procedure was stated quiet for the message.
[[gnu::always_inline]] inline bool skippable(const gmpADDRESS* a, uint32_t message, Quiet& q) {
  // The statement may predate a procedure put in by hand.
  const int32_t k = _gmpQuietPlace(a->quiet);
  if (k < 0 || k >= _gmp.quietProcCount || _gmp.quietProcs[k].proc != a->proc ||
      !(_gmp.quietProcs[k].mask & q.bit))
    return false;
  if (q.allowed == QUIET_UNASKED) q.allowed = allowedSkips(message);
  return q.allowed == QUIET_ALL || (q.allowed == QUIET_UNEXCEPTED && !(a->flags & _gmp.quietExcept));
}

// One delivery of a broadcast; false when the pass must stop. Without a
// quiet message (the commonest broadcast) nothing is asked of the address.
template <bool QUIET>
[[gnu::always_inline]] inline bool visit(gmpADDRESS* a, uint32_t message, vekPtrInt param, uint32_t flags,
                                         gmpADDRESS* sender, int& result, Outs& outs, Quiet& q) {
  uint32_t id = a->classId;
  auto number = static_cast<int32_t>(a->number);
  if (QUIET && (a->quiet & q.bit) && skippable(a, message, q)) {
    // As the delivery would have ended: a 0 from a procedure that did nothing.
  } else {
    if constexpr (QUIET) q = Quiet{q.bit, QUIET_UNASKED};
    if (_gmpSendLive(a, message, param, sender)) return true;
  }
  result = 0;
  outs.report(id, number);
  return !(flags & GMPB_STOP);
}

template <bool QUIET>
int walk(uint32_t classFilter, uint32_t message, vekPtrInt param, uint32_t flags, gmpADDRESS* sender, Outs& outs,
         Quiet& q) {
  int result = 1;
  if (flags & GMPB_PRIORITY) {
    for (int32_t i = 0; i < _gmp.sortedCount; ++i) {
      gmpADDRESS* a = _gmp.sorted[i];
      if (!a || !wanted(a, classFilter, flags, sender)) continue;
      if (!visit<QUIET>(a, message, param, flags, sender, result, outs, q)) break;
    }
  } else {
    for (int32_t i = 0; i < _gmp.highWater; ++i) {
      gmpADDRESS* a = &_gmp.table[i];
      if (!wanted(a, classFilter, flags, sender)) continue;
      if (!visit<QUIET>(a, message, param, flags, sender, result, outs, q)) break;
    }
  }
  return result;
}

int addressPass(uint32_t classFilter, uint32_t message, vekPtrInt param, uint32_t flags, gmpADDRESS* sender,
                Outs& outs) {
  // Nested passes keep the old order: an outer pass may be walking it.
  if ((flags & GMPB_PRIORITY) && (_gmp.state & _GMP_REBUILD) && _gmp.depth == 0) rebuildSorted();
  Quiet q{quietBit(message), QUIET_UNASKED};
  ++_gmp.depth;
  const int result = q.bit ? walk<true>(classFilter, message, param, flags, sender, outs, q)
                           : walk<false>(classFilter, message, param, flags, sender, outs, q);
  --_gmp.depth;
  return result;
}

int classPass(uint32_t message, vekPtrInt param, uint32_t flags, gmpADDRESS* sender, Outs& outs) {
  int result = 1;
  for (int32_t i = 0; i < _gmp.classCount; ++i) {
    gmpCLASS* c = &_gmp.classes[i];
    if (_gmpDispatch(c->classId, nullptr, c->proc, message, param, sender)) continue;
    result = 0;
    outs.report(c->classId, -1);
    if (flags & GMPB_STOP) break;
  }
  return result;
}

int broadcast(uint32_t classFilter, uint32_t message, vekPtrInt param, uint32_t flags, gmpADDRESS* sender,
              uint32_t* classId, int32_t* number) {
  if (!_gmpReady()) return 0;
  Outs outs{classId, number, false};
  if (!(flags & GMPB_CLASSES)) {
    if (flags & GMPB_NOADDRESS) return 1;
    return addressPass(classFilter, message, param, flags, sender, outs);
  }
  int result = 1;
  bool addresses = !(flags & GMPB_NOADDRESS);
  uint32_t addressFlags = flags & ~(GMPB_CLASSES | GMPB_CLASSFIRST);
  if (addresses && !(flags & GMPB_CLASSFIRST)) {
    if (!addressPass(classFilter, message, param, addressFlags, sender, outs)) {
      result = 0;
      if (flags & GMPB_STOP) return 0;
    }
  }
  if (!classPass(message, param, flags, sender, outs)) {
    result = 0;
    if (flags & GMPB_STOP) return 0;
  }
  if (addresses && (flags & GMPB_CLASSFIRST))
    if (!addressPass(classFilter, message, param, addressFlags, sender, outs)) result = 0;
  return result;
}

// The param rules shared by posts and timers.
bool paramFits(vekPtrInt param, int32_t length) { return length <= 0 || (param && length <= _gmp.inlineBytes); }

void fillEntry(_gmpENTRY* e, gmpADDRESS* target, uint32_t message, vekPtrInt param, int32_t length,
               gmpADDRESS* sender) {
  if (sender && !_gmpIsLive(sender)) sender = nullptr;
  e->sender = sender;
  e->senderId = sender ? sender->classId : 0;
  e->senderNumber = sender ? sender->number : 0;
  e->target = target;
  e->targetId = target->classId;
  e->targetNumber = target->number;
  e->message = message;
  e->flags = 0;
  if (length > 0) {
    std::memmove(e->inlineBuf, reinterpret_cast<const void*>(param), static_cast<size_t>(length));
    e->param = reinterpret_cast<vekPtrInt>(e->inlineBuf);
  } else {
    e->param = param;
  }
}

void clearSender(_gmpENTRY* e) {
  e->sender = nullptr;
  e->senderId = 0;
  e->senderNumber = 0;
}

void deleteTimer(int32_t i) {
  _gmpENTRY* e = &_gmp.timers[i];
  uint8_t* buf = e->inlineBuf;
  std::memset(e, 0, sizeof *e);
  e->inlineBuf = buf;
  if (i < _gmp.timerSearch) _gmp.timerSearch = i;
  while (_gmp.timerHighWater > 0 && _gmp.timers[_gmp.timerHighWater - 1].targetId == 0) --_gmp.timerHighWater;
}

int32_t findTimer(const gmpADDRESS* a, uint32_t message) {
  for (int32_t i = 0; i < _gmp.timerHighWater; ++i) {
    const _gmpENTRY& e = _gmp.timers[i];
    if (e.targetId && e.target == a && e.message == message) return i;
  }
  return -1;
}

void deliverPosted() {
  // At most one ring's worth a frame: a handler that posts on every delivery
  // gets its messages in later frames instead of holding this one forever.
  for (int32_t n = 0; n < _gmp.ringCapacity && _gmp.head != _gmp.tail; ++n) {
    _gmpENTRY* e = &_gmp.ring[_gmp.head];
    // The entry stays claimed while its handler runs, so its inline param
    // cannot be overwritten by a new post.
    if (e->targetId) _gmpDispatch(e->targetId, e->target, nullptr, e->message, e->param, e->sender);
    e->targetId = 0;
    e->target = nullptr;
    _gmp.head = (_gmp.head + 1) % _gmp.ringCapacity;
  }
}

void runTimers() {
  uint32_t pass = ++_gmp.timerPass;
  for (int32_t i = 0; i < _gmp.timerHighWater; ++i) {
    _gmpENTRY* e = &_gmp.timers[i];
    // Timers set during this pass wait for the next frame.
    if (!e->targetId || e->pass == pass) continue;
    // Asked for every entry: a handler of an earlier one may have made the
    // framework idle.
    if (gmpIsGMPIdle() && !(e->flags & GMPT_RUN_IDLE)) continue;
    e->countdown -= gmpElapsedTime;
    if (!(e->countdown < 0)) continue;
    // Copied out and freed before delivery, so the handler may set the same
    // timer again and its param is not overwritten while read.
    _gmpENTRY due = *e;
    if (due.param == reinterpret_cast<vekPtrInt>(e->inlineBuf) && e->inlineBuf) {
      std::memcpy(_gmp.timerScratch, e->inlineBuf, static_cast<size_t>(_gmp.inlineBytes));
      due.param = reinterpret_cast<vekPtrInt>(_gmp.timerScratch);
    }
    deleteTimer(i);
    _gmpDispatch(due.targetId, due.target, nullptr, due.message, due.param, due.sender);
  }
}

}  // namespace

// ---- Internal functions ---------------------------------------------------------

// The body of _gmpDispatch, inlined into gmpSend: a send is the commonest
// delivery, and its call frame costs as much as the rest of it. The address
// is a slot of the table or null: every caller checks it or takes it from
// the table.
[[gnu::always_inline]] static inline int32_t _dispatch(uint32_t classId, gmpADDRESS* address, gmpPROC proc,
                                                       uint32_t message, vekPtrInt param, gmpADDRESS* sender) {
  if (_gmpProfileCB) _gmpProfileCB(message, sender, param, 0, address, classId, 0);
  // The observer is looked at where the post-processor is.
  bool post = _gmp.afterHandler != 0;
  uint32_t savedSkip = _gmp.state & _GMP_SKIP_POST;
  if (post) _gmp.state &= ~_GMP_SKIP_POST;
  if (!proc) proc = address ? address->proc : nullptr;
  vekPtrInt userData = address ? address->userData : 0;
  // Every creation and destruction gives its slot the next serial of this
  // counter, so the serials handed out during the call tell which slots
  // changed: no hold of the address or sender needs taking before it.
  const uint32_t serialsBefore = _gmp.serials;

  ++_gmp.dispatching;
  int32_t result = proc ? proc(message, sender, param, userData, address) : 0;
  --_gmp.dispatching;
  // What the handler may have destroyed matters only to a post-processor, an
  // observer or a profile callback (one may have been registered by the
  // handler).
  if (!post && !_gmpProfileCB) return result;

  const uint32_t handedOut = _gmp.serials - serialsBefore;
  if (handedOut == 0) {
    // Nothing was created or destroyed during the call (the common case): no
    // slot changed hands, so the slots' serials (another cache line) need
    // not be read.
    if (address) {
      if (address->classId) {
        userData = address->userData;
      } else {
        address = nullptr;
        userData = 0;
      }
    }
    if (_gmpIsSlot(sender) && !sender->classId) sender = nullptr;
  } else {
    auto unchanged = [serialsBefore, handedOut](const gmpADDRESS* a) {
      return a->classId && _gmpSlotOf(a).serial - serialsBefore - 1u >= handedOut;
    };
    // An address destroyed by its handler (a dialog closed from its own
    // procedure, say) is not handed on: its slot and user data are gone. A
    // live one hands on its user data as it is now.
    if (address) {
      if (_gmpIsSlot(address) && unchanged(address)) {
        userData = address->userData;
      } else {
        address = nullptr;
        userData = 0;
      }
    }
    if (_gmpIsSlot(sender) && !unchanged(sender)) sender = nullptr;
  }
  if (post) {
    if (_gmpObserver && _gmpObserves(message))
      _gmpObserver(message, sender, param, userData, address, classId, result);
    if (_gmp.postProc && !(_gmp.state & _GMP_SKIP_POST))
      result = _gmp.postProc(message, sender, param, userData, address, classId, result);
    _gmp.state = (_gmp.state & ~_GMP_SKIP_POST) | savedSkip;
  }
  if (_gmpProfileCB) _gmpProfileCB(message, sender, param, userData, address, classId | PROFILE_AFTER, result);
  return result;
}

int32_t _gmpDispatch(uint32_t classId, gmpADDRESS* address, gmpPROC proc, uint32_t message, vekPtrInt param,
                     gmpADDRESS* sender) {
  return _dispatch(classId, address, proc, message, param, sender);
}

int _gmpQueuesAlloc(int32_t posted, int32_t timers, int32_t inlineBytes) {
  _gmp.ringCapacity = std::max(posted, 0);
  _gmp.timerCapacity = std::max(timers, 0);
  _gmp.inlineBytes = std::max(inlineBytes, 0);
  auto nRing = static_cast<size_t>(_gmp.ringCapacity);
  auto nTimers = static_cast<size_t>(_gmp.timerCapacity);
  if (nRing && !(_gmp.ring = static_cast<_gmpENTRY*>(vekCalloc(nRing, sizeof(_gmpENTRY))))) return 0;
  if (nTimers && !(_gmp.timers = static_cast<_gmpENTRY*>(vekCalloc(nTimers, sizeof(_gmpENTRY))))) return 0;
  if (_gmp.inlineBytes > 0) {
    auto size = static_cast<size_t>(_gmp.inlineBytes);
    _gmp.inlineBlock = static_cast<uint8_t*>(vekCalloc(nRing + nTimers + 1, size));
    if (!_gmp.inlineBlock) return 0;
    uint8_t* p = _gmp.inlineBlock;
    for (size_t i = 0; i < nRing; ++i, p += size) _gmp.ring[i].inlineBuf = p;
    for (size_t i = 0; i < nTimers; ++i, p += size) _gmp.timers[i].inlineBuf = p;
    _gmp.timerScratch = p;
  }
  return 1;
}

void _gmpQueuesFree() {
  vekFree(_gmp.ring);
  vekFree(_gmp.timers);
  vekFree(_gmp.inlineBlock);
}

void _gmpQueuesForget(gmpADDRESS* a) {
  for (int32_t i = _gmp.head; i != _gmp.tail; i = (i + 1) % _gmp.ringCapacity) {
    _gmpENTRY* e = &_gmp.ring[i];
    if (e->target == a) {
      e->targetId = 0;
      e->target = nullptr;
    }
    if (e->sender == a) clearSender(e);
  }
  for (int32_t i = 0; i < _gmp.timerHighWater; ++i) {
    _gmpENTRY* e = &_gmp.timers[i];
    if (!e->targetId) continue;
    if (e->target == a) deleteTimer(i);
    else if (e->sender == a) clearSender(e);
  }
}

// ---- Public functions -----------------------------------------------------------

int32_t gmpSend(gmpADDRESS* address, uint32_t message, vekPtrInt param, gmpADDRESS* sender) {
  if (!_gmpReady()) return 0;
  if (!address) {
    _gmpError(GMP_ERR_SEND, sender, param, 0, 0, message, nullptr);
    return 0;
  }
  if (!_gmpCheckAddress(address, message)) return 0;
  return _dispatch(address->classId, address, nullptr, message, param, sender);
}

int32_t gmpSendTo(uint32_t classId, int32_t number, uint32_t message, vekPtrInt param, gmpADDRESS* sender) {
  if (!_gmpReady()) return 0;
  gmpADDRESS* a = gmpFindAddress(classId, number);
  if (!a) {
    _gmpError(GMP_ERR_SEND, sender, param, classId, static_cast<uint32_t>(number), message, nullptr);
    return 0;
  }
  return _gmpSendLive(a, message, param, sender);
}

int gmpBroadcast(uint32_t message, vekPtrInt param, uint32_t flags) {
  return broadcast(0, message, param, flags, nullptr, nullptr, nullptr);
}

int gmpBroadcastClass(uint32_t classId, uint32_t message, vekPtrInt param, uint32_t flags) {
  return broadcast(classId, message, param, flags, nullptr, nullptr, nullptr);
}

int gmpBroadcastEx(uint32_t message, vekPtrInt param, uint32_t flags, gmpADDRESS* sender, uint32_t* classId,
                   int32_t* number) {
  return broadcast(0, message, param, flags, sender, classId, number);
}

int gmpPostMessage(gmpADDRESS* address, uint32_t message, vekPtrInt param, int32_t paramLength,
                   gmpADDRESS* sender) {
  if (!_gmpReady() || _gmp.ringCapacity <= 0 || !_gmpIsLive(address) || !paramFits(param, paramLength)) return 0;
  int32_t next = (_gmp.tail + 1) % _gmp.ringCapacity;
  if (next == _gmp.head) return 0;
  fillEntry(&_gmp.ring[_gmp.tail], address, message, param, paramLength, sender);
  _gmp.tail = next;
  return 1;
}

int gmpSetTimer(gmpADDRESS* address, uint32_t message, float delay, vekPtrInt param, int32_t paramLength,
                gmpADDRESS* sender, int32_t runWhileIdle) {
  // Message 0 marks a free entry, so it cannot be timed.
  if (!_gmpReady() || _gmp.timerCapacity <= 0 || message == 0 || !_gmpIsLive(address) ||
      !paramFits(param, paramLength))
    return 0;
  int32_t idx = findTimer(address, message);
  for (int32_t i = _gmp.timerSearch; idx < 0 && i < _gmp.timerCapacity; ++i)
    if (!_gmp.timers[i].targetId) idx = i;
  for (int32_t i = 0; idx < 0 && i < _gmp.timerSearch && i < _gmp.timerCapacity; ++i)
    if (!_gmp.timers[i].targetId) idx = i;
  if (idx < 0) return 0;
  _gmpENTRY* e = &_gmp.timers[idx];
  fillEntry(e, address, message, param, paramLength, sender);
  e->countdown = delay;
  e->flags = runWhileIdle ? GMPT_RUN_IDLE : 0;
  e->pass = _gmp.timerPass;
  if (idx + 1 > _gmp.timerHighWater) _gmp.timerHighWater = idx + 1;
  return 1;
}

int gmpKillTimer(gmpADDRESS* address, uint32_t message) {
  if (!_gmpReady() || !address || _gmp.timerCapacity <= 0) return 0;
  int32_t idx = findTimer(address, message);
  if (idx < 0) return 0;
  deleteTimer(idx);
  return 1;
}

void _gmpSetElapsedTime(double milliseconds, float minimum, float maximum) {
  float step = static_cast<float>(milliseconds * 0.001);
  if (step < minimum) step = minimum;
  if (step > maximum) step = maximum;
  gmpElapsedTime = step;
}

int32_t gmpCallFrame(int32_t milliseconds, float minimum, float maximum) {
  if (!_gmpReady()) return 0;
  if (_gmp.stopCount > 0) return _gmp.stopCount;
  if (_gmp.depth > 0) return _gmp.depth;
  // A frame called from a handler of this frame would deliver the entry
  // whose handler is running a second time.
  if (_gmp.inFrame) return 0;
  _gmp.inFrame = 1;
  if (_gmpProfileCB) _gmpProfileCB(0, nullptr, 0, 0, nullptr, 0, 0);
  if (milliseconds != -2) {
    float step = milliseconds == -1 ? 0.1f : static_cast<float>(milliseconds * 0.001);
    if (step < minimum) step = minimum;
    if (step > maximum) step = maximum;
    gmpElapsedTime = step;
  }
  gmpTotalTime += gmpElapsedTime;
  _gmp.rateAccumulator += gmpElapsedTime;
  uint32_t before = gmpFrameCount++;
  if ((before & 15) == 15 && _gmp.rateAccumulator > 0.001f) {
    gmpFrameRate = 16.0f / _gmp.rateAccumulator;
    _gmp.rateAccumulator = 0;
  }
  if (_gmp.ringCapacity > 0) deliverPosted();
  runTimers();
  for (int32_t i = 0; i < _gmp.highWater; ++i) {
    gmpADDRESS* a = &_gmp.table[i];
    if (a->classId && a->animFlags) _gmpAnimStep(a);
  }
  _gmp.inFrame = 0;
  return _gmp.highWater;
}

void gmpDisablePostProc() {
  if (_gmpReady()) _gmp.state |= _GMP_SKIP_POST;
}
