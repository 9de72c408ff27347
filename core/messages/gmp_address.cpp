// Message framework: start and end, the address table (find cache, free
// numbers, high-water mark), classes, focus channels, the stop and idle
// counters and the installable processors. Depends on the framework for
// memory only. Slots live in one array, so a held address pointer never
// dangles in memory; the slot serial tells whether it still names the same
// address.
#include "core/messages/gmp_local.h"

#include <cstring>

// ---- State -------------------------------------------------------------------

_gmpSTATE _gmp;
// The profile callback, the observer and its message filter live outside _gmp, so the memset in
// gmpInit and freeTables leaves them in place and they can be set before gmpInit.
gmpPROFILECB _gmpProfileCB = nullptr;
gmpOBSERVER _gmpObserver = nullptr;
// One bit for each value of a message's low six bits. A clear bit proves the message is not
// observed; a set bit may belong to another message, as 5 and 69 share bit 5, so _gmpObserved has
// to confirm it.
uint64_t _gmpObservedBits = 0;
uint32_t _gmpObserved[GMP_OBSERVED] = {};

namespace {

constexpr uint32_t TERMINATING = 0x8;  // gmpTerm in progress: no new addresses

// Folds A to Z alone, independent of the locale. Callers pass unsigned char values, so bytes above
// 127 compare unchanged.
int lowerAscii(int c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool sameNameNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (lowerAscii(static_cast<unsigned char>(*a)) != lowerAscii(static_cast<unsigned char>(*b))) return false;
    // Both characters are equal here, so one terminator means both names ended; names of different
    // length already failed the test above.
    if (!*a) return true;
  }
}

// Class name against a text by the rules of gmpFindClassName.
bool classNameMatches(const char* cls, const char* text, uint32_t mode) {
  for (;; ++cls, ++text) {
    char c = *cls, t = *text;
    if (!c && !t) return true;
    // The class name ended first. Class "Door" accepts the text "Door 12" with 0x2 or 0x4, but
    // "Door12" with 0x4 alone.
    if (!c) return isBlank(t) ? (mode & 0x6) != 0 : (mode & 0x4) != 0;
    // The text ended first: with 0x4, "Door" also finds a class named "Door Big", because the
    // class name goes on with a blank.
    if (!t) return isBlank(c) && (mode & 0x4);
    // Bit 0x1 makes the comparison case-sensitive.
    bool same = (mode & 0x1)
                    ? c == t
                    : lowerAscii(static_cast<unsigned char>(c)) == lowerAscii(static_cast<unsigned char>(t));
    if (!same) return false;
  }
}

// Also serves gmpInit when an allocation fails halfway, so it must work on a partly filled _gmp.
// The memset comes last because the calls before it read their pointers from there; it also clears
// the initialised state.
void freeTables() {
  vekFree(_gmp.table);
  vekFree(_gmp.slots);
  vekFree(_gmp.buckets);
  vekFree(_gmp.chainNext);
  vekFree(_gmp.sorted);
  vekFree(_gmp.numberBits);
  vekFree(_gmp.anims);
  vekFree(_gmp.classes);
  _gmpQueuesFree();
  std::memset(&_gmp, 0, sizeof _gmp);
}

// The find index: a (class, number) hashes to a bucket whose chain holds
// its live slots in ascending order.
int32_t* bucketOf(uint32_t classId, uint32_t number) {
  uint32_t h = classId * 0x9E3779B1u ^ number * 0x85EBCA77u;
  // The mask keeps the low bits alone, so the high bits are folded down first to take part in the
  // choice of bucket.
  h ^= h >> 15;
  return &_gmp.buckets[h & _gmp.bucketMask];
}

// Walks the links rather than the slots, so inserting at the bucket head and in mid-chain is the
// same store. classId and number must already be set, since they select the bucket.
void indexInsert(gmpADDRESS* a) {
  int32_t* link = bucketOf(a->classId, a->number);
  while (*link >= 0 && *link < a->slot) link = &_gmp.chainNext[*link];
  _gmp.chainNext[a->slot] = *link;
  *link = a->slot;
}

// Finds the chain from classId and number, which must still be the values used at insertion;
// releaseSlot therefore calls this before clearing them. An address that is not in the chain
// leaves the other links unchanged.
void indexRemove(gmpADDRESS* a) {
  int32_t* link = bucketOf(a->classId, a->number);
  while (*link >= 0 && *link != a->slot) link = &_gmp.chainNext[*link];
  if (*link >= 0) *link = _gmp.chainNext[a->slot];
  _gmp.chainNext[a->slot] = -1;
}

// Returns a slot to the free state, which is classId 0. The caller has already run unlink, and no
// message is sent from here. magic and slot keep their values from gmpInit, as they belong to the
// place in the array and not to the address.
void releaseSlot(gmpADDRESS* a) {
  int32_t idx = a->slot;
  _gmpSLOT& slot = _gmpSlotOf(a);
  // The dialog's back pointer is cleared only while it still names this address.
  if (slot.ownDialog && slot.ownDialog->self == a) slot.ownDialog->self = nullptr;
  indexRemove(a);
  a->classId = 0;
  a->number = 0;
  a->flags = 0;
  a->animFlags = 0;
  a->proc = nullptr;
  a->userData = 0;
  a->dialog = nullptr;
  a->quiet = 0;
  a->cls = nullptr;
  slot.ownDialog = nullptr;
  slot.dying = 0;
  // A fresh serial makes references taken with _gmpHold stale, even if the slot is soon reused for
  // the same class and number.
  slot.serial = ++_gmp.serials;
  --_gmp.live;
  _gmp.state |= _GMP_REBUILD;
  // Entries are emptied in place: a nested broadcast may be walking the list.
  for (int32_t i = 0; i < _gmp.sortedCount; ++i)
    if (_gmp.sorted[i] == a) _gmp.sorted[i] = nullptr;
  while (_gmp.highWater > 0 && _gmp.table[_gmp.highWater - 1].classId == 0) --_gmp.highWater;
  // Moves the search back to the lowest freed slot, so low slots are reused first and the
  // high-water mark can stay low.
  if (idx < _gmp.searchStart) _gmp.searchStart = idx;
  if (_gmp.cacheAddress == a) _gmp.cacheAddress = nullptr;
}

// Drops everything that refers to the address: focus, dialog membership,
// posted and timed messages.
void unlink(gmpADDRESS* a) {
  // Clearing a channel sends GMP_KILL_FOCUS to the address, so its handler runs in here and may
  // set things up again. Dialog and queue entries are dropped after this loop for that reason, and
  // callers mark the slot dying beforehand.
  for (int32_t ch = 0; ch < GMP_FOCUS_CHANNELS; ++ch)
    if (_gmp.focus[ch] == a) gmpSetFocus(nullptr, ch, 0);
  _gmpDialogForget(a);
  _gmpQueuesForget(a);
}

// Installs a processor after gmpInit only; returns the one it replaces.
template <class P>
P installProc(P& slot, P proc) {
  // A null result can mean either that the framework is not started or that no processor was
  // installed before.
  if (!_gmpReady()) return nullptr;
  P old = slot;
  slot = proc;
  return old;
}

// Whether a delivery has anyone to see it after its handler: the
// post-processor or the observer.
void noteAfterHandler() { _gmp.afterHandler = _gmp.postProc || _gmpObserver ? 1 : 0; }

// The quiet messages a procedure was stated to leave alone, and where the
// statement is kept (-1 none).
void takeQuietOf(gmpADDRESS* a, gmpPROC proc) {
  a->quiet = 0;
  for (int32_t i = 0; i < _gmp.quietProcCount; ++i)
    if (_gmp.quietProcs[i].proc == proc) {
      // Packs the mask together with the table index, which gmpIsStatedQuiet later reads back
      // through _gmpQuietPlace.
      a->quiet = _gmpQuietOf(_gmp.quietProcs[i].mask, i);
      return;
    }
}

// The bit of a quiet message, taken for it when new; 0 when the table is full.
uint32_t quietBitTaken(uint32_t message) {
  // A message's bit is its index in quietMessages. Entries are not removed or moved while the
  // framework runs, so masks already handed out stay valid.
  for (int32_t i = 0; i < _gmp.quietMessageCount; ++i)
    if (_gmp.quietMessages[i] == message) return 1u << i;
  if (_gmp.quietMessageCount >= GMP_QUIET_MESSAGES) return 0;
  _gmp.quietMessages[_gmp.quietMessageCount] = message;
  // The bit uses the old count: with three messages known, the new one sits at index 3, gets bit
  // 8, and the count becomes 4.
  return 1u << _gmp.quietMessageCount++;
}

// Searches from searchStart to the end and then wraps to the start. With capacity 4 and
// searchStart 2, slots 2, 3, 0 and 1 are tried in turn. The slot is not reserved: the caller must
// set classId before any handler can run.
int32_t takeFreeSlot() {
  for (int32_t i = _gmp.searchStart; i < _gmp.capacity; ++i)
    if (_gmp.table[i].classId == 0) return i;
  for (int32_t i = 0; i < _gmp.searchStart && i < _gmp.capacity; ++i)
    if (_gmp.table[i].classId == 0) return i;
  return -1;
}

}  // namespace

// ---- Internal functions ---------------------------------------------------------

bool _gmpCheckAddress(gmpADDRESS* a, uint32_t value) {
  // A null address fails silently; an address that is not live is also reported to the error
  // processor, with value naming the message or 0.
  if (!a) return false;
  if (_gmpIsLive(a)) return true;
  _gmpError(GMP_ERR_INVALID, nullptr, 0, 0, 0, value, a);
  return false;
}

void _gmpError(int32_t code, gmpADDRESS* sender, vekPtrInt param, uint32_t classId, uint32_t number,
               uint32_t value, gmpADDRESS* address) {
  if (!_gmp.errorProc) return;
  // The record lives on this stack frame, so an error processor that wants to keep it must copy
  // it.
  gmpERRORINFO info{classId, number, value, address};
  _gmp.errorProc(code, sender, param, &info, address);
}

// ---- Public functions: start and end ---------------------------------------------

int gmpInit(int32_t addressCapacity, int32_t postedCapacity, int32_t timerCapacity, int32_t inlineBytes) {
  // A second start is refused until gmpTerm has run.
  if (_gmpReady() || addressCapacity <= 0) return 0;
  std::memset(&_gmp, 0, sizeof _gmp);
  size_t cap = static_cast<size_t>(addressCapacity);
  _gmp.capacity = addressCapacity;
  _gmp.table = static_cast<gmpADDRESS*>(vekCalloc(cap, sizeof(gmpADDRESS)));
  _gmp.slots = static_cast<_gmpSLOT*>(vekCalloc(cap, sizeof(_gmpSLOT)));
  _gmp.sorted = static_cast<gmpADDRESS**>(vekCalloc(cap, sizeof(gmpADDRESS*)));
  // One bit a number, rounded up: capacity 10 needs 2 bytes. gmpGetFreeNmb clears the same size.
  _gmp.numberBits = static_cast<uint8_t*>(vekCalloc(cap / 8 + 1, 1));
  _gmp.anims = static_cast<_gmpANIM*>(vekCalloc(cap, sizeof(_gmpANIM)));
  // About one bucket a slot keeps the chains a slot or two long.
  size_t buckets = 1;
  while (buckets < cap) buckets <<= 1;
  // The bucket count is a power of two so that a mask can replace a division: capacity 100 gives
  // 128 buckets and mask 127.
  _gmp.bucketMask = static_cast<uint32_t>(buckets - 1);
  _gmp.buckets = static_cast<int32_t*>(vekMalloc(buckets * sizeof(int32_t)));
  _gmp.chainNext = static_cast<int32_t*>(vekMalloc(cap * sizeof(int32_t)));
  if (!_gmp.table || !_gmp.slots || !_gmp.sorted || !_gmp.numberBits || !_gmp.anims || !_gmp.buckets ||
      !_gmp.chainNext || !_gmpQueuesAlloc(postedCapacity, timerCapacity, inlineBytes)) {
    freeTables();
    return 0;
  }
  // Chains end at -1 because 0 is a valid slot index, so zeroed memory would not do here.
  for (size_t i = 0; i < buckets; ++i) _gmp.buckets[i] = -1;
  for (int32_t i = 0; i < addressCapacity; ++i) {
    _gmp.table[i].magic = GMP_MAGIC;
    _gmp.table[i].slot = i;
    _gmp.chainNext[i] = -1;
  }
  gmpFrameCount = 0;
  gmpElapsedTime = 0.1f;
  gmpTotalTime = 0;
  gmpFrameRate = 0;
  // An observer may have been set before the start, and the memset above cleared afterHandler.
  noteAfterHandler();
  // Set last, when every table is allocated and filled.
  _gmp.state = _GMP_INITIALISED;
  return 1;
}

int gmpTerm() {
  // Refused from inside a handler: the tables are in use further up the stack.
  if (!_gmpReady() || _gmp.depth > 0 || _gmp.inFrame || _gmp.dispatching > 0) return 0;
  // Counted before anything is closed: the result is 1 only if the caller had destroyed every
  // address itself. With addresses left over, the shutdown still completes and returns 0.
  int left = _gmp.live;
  // Keeps GMP_DESTROY handlers from creating addresses in slots the loop below has already passed.
  _gmp.state |= TERMINATING;
  _gmpDialogsTerm();
  // highWater is read anew on each pass, as it falls when the top slots are released. An address
  // destroyed by another one's handler has classId 0 by then and is skipped.
  for (int32_t i = 0; i < _gmp.highWater; ++i)
    if (_gmp.table[i].classId) _gmpDestroyAddress(&_gmp.table[i]);
  freeTables();
  return left == 0 ? 1 : 0;
}

int32_t gmpVersion() { return 0x3000; }

char* gmpID2Str(uint32_t id, char out[5]) {
  if (!out) return nullptr;
  // The most significant byte comes first: 0x41424344 gives "ABCD". A zero byte in the id ends the
  // text early.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((id >> (24 - 8 * i)) & 0xFF);
  out[4] = 0;
  return out;
}

// ---- Classes -----------------------------------------------------------------------

int gmpInitClasses(int32_t capacity) {
  // The class table is made once per start and does not grow, so gmpCLASS pointers, including
  // those held by addresses, stay valid until gmpTerm.
  if (!_gmpReady() || _gmp.classes || capacity <= 0) return 0;
  _gmp.classes = static_cast<gmpCLASS*>(vekCalloc(static_cast<size_t>(capacity), sizeof(gmpCLASS)));
  if (!_gmp.classes) return 0;
  _gmp.classCapacity = capacity;
  return 1;
}

int gmpRegisterClass(uint32_t classId, const char* name, gmpPROC proc, int32_t defaultPriority) {
  if (!_gmpReady() || !_gmp.classes || !name || !proc || _gmp.classCount >= _gmp.classCapacity) return 0;
  // The name is cut to the stored length before the comparison, so two long names that differ only
  // past the cut count as duplicates. Class ids are not compared here; gmpFindClassID returns the
  // first one registered.
  char cut[GMP_CLASS_NAME];
  vekStrCopy(cut, sizeof cut, name);
  for (int32_t i = 0; i < _gmp.classCount; ++i)
    if (sameNameNoCase(_gmp.classes[i].name, cut)) return 0;
  gmpCLASS* c = &_gmp.classes[_gmp.classCount++];
  std::memcpy(c->name, cut, sizeof cut);
  c->classId = classId;
  c->proc = proc;
  c->defaultPriority = defaultPriority;
  return 1;
}

// Registration order decides between several matches. With mode 0x4 and "Door" registered before
// "Doorbell", the text "Doorbell" returns "Door".
gmpCLASS* gmpFindClassName(const char* name, uint32_t mode) {
  if (!_gmpReady() || !name || !*name) return nullptr;
  for (int32_t i = 0; i < _gmp.classCount; ++i)
    if (classNameMatches(_gmp.classes[i].name, name, mode)) return &_gmp.classes[i];
  return nullptr;
}

gmpCLASS* gmpFindClassID(uint32_t classId) {
  if (!_gmpReady()) return nullptr;
  for (int32_t i = 0; i < _gmp.classCount; ++i)
    if (_gmp.classes[i].classId == classId) return &_gmp.classes[i];
  return nullptr;
}

// ---- Addresses -------------------------------------------------------------------

gmpADDRESS* gmpCreateAddress(uint32_t classId, int32_t number, uint32_t flags, gmpPROC proc, vekPtrInt userData,
                             int32_t priority) {
  return gmpCreateAddressParam(classId, number, flags, proc, userData, 0, priority);
}

gmpADDRESS* gmpCreateAddressParam(uint32_t classId, int32_t number, uint32_t flags, gmpPROC proc,
                                  vekPtrInt userData, vekPtrInt param, int32_t priority) {
  // Class 0 is refused because it marks a free slot.
  if (!_gmpReady() || classId == 0 || (_gmp.state & TERMINATING)) return nullptr;
  gmpCLASS* cls = nullptr;
  // The class is looked up only when it has to supply the procedure or the priority. With both
  // given, the address keeps a null cls even if its class is registered.
  if (!(proc && priority != -1)) cls = gmpFindClassID(classId);
  if (!proc) {
    if (!cls) return nullptr;
    proc = cls->proc;
  }
  // Priority -1 means the class default, or 0 when the id has no registered class.
  if (priority == -1) priority = cls ? cls->defaultPriority : 0;
  if (number == -1) number = gmpGetFreeNmb(classId);
  // A pair of class and number names one address at most. One being destroyed still counts until
  // releaseSlot takes it out of the index.
  if (gmpFindAddress(classId, number)) return nullptr;
  int32_t idx = takeFreeSlot();
  if (idx < 0) return nullptr;

  gmpADDRESS* a = &_gmp.table[idx];
  a->classId = classId;
  a->number = static_cast<uint32_t>(number);
  a->flags = flags;
  a->animFlags = 0;
  a->priority = priority;
  a->proc = proc;
  a->userData = userData;
  a->rect = gmpRECT{};
  a->color = 0;
  a->dialog = nullptr;
  takeQuietOf(a, proc);
  a->cls = cls;
  // Needs classId and number in place; from here gmpFindAddress can return the address.
  indexInsert(a);
  _gmp.slots[idx] = _gmpSLOT{++_gmp.serials, 0, nullptr};
  std::memset(&_gmp.anims[idx], 0, sizeof(_gmpANIM));
  // Counted before GMP_CREATE, so the handler finds its own address and a
  // creation or destruction inside it keeps the table consistent.
  ++_gmp.live;
  _gmp.state |= _GMP_REBUILD;
  if (idx + 1 > _gmp.highWater) _gmp.highWater = idx + 1;
  // Advances by one whichever slot was taken. At capacity the first loop of takeFreeSlot is empty
  // and its second covers the table.
  if (_gmp.searchStart < _gmp.capacity) ++_gmp.searchStart;

  // The handler may destroy the address, and the slot may even be reused, so the reference is
  // taken before sending and checked afterwards.
  _gmpREF ref = _gmpHold(a);
  int32_t r = _gmpSendLive(a, GMP_CREATE, param, nullptr);
  if (!_gmpStill(ref)) return nullptr;  // destroyed by its own GMP_CREATE
  // A GMP_CREATE handler refuses the creation by returning 0. The address is then taken down
  // without a GMP_DESTROY.
  if (r == 0) {
    // Marked as going, so a KILL_FOCUS handler cannot take a channel again
    // for the slot about to be freed.
    _gmpSlotOf(a).dying = 1;
    unlink(a);
    if (_gmpStill(ref)) releaseSlot(a);
    return nullptr;
  }
  return a;
}

void gmpDestroyAddress(uint32_t classId, int32_t number) {
  if (!_gmpReady()) return;
  gmpADDRESS* a = gmpFindAddress(classId, number);
  if (!a) {
    _gmpError(GMP_ERR_NO_ADDRESS, nullptr, 0, classId, static_cast<uint32_t>(number), 0, nullptr);
    return;
  }
  _gmpDestroyAddress(a);
}

int _gmpDestroyAddress(gmpADDRESS* a) {
  if (!_gmpReady()) return 0;
  if (!_gmpIsLive(a)) {
    _gmpError(GMP_ERR_INVALID, nullptr, 0, 0, 0, 0, a);
    return 0;
  }
  _gmpSLOT& slot = _gmpSlotOf(a);
  if (slot.dying) return 0;  // already being destroyed further up the stack
  slot.dying = 1;
  // Done before GMP_DESTROY, so the handler runs with the address already out of focus, dialog and
  // queues. It can still be found by class and number, because the index entry goes in
  // releaseSlot.
  unlink(a);
  _gmpSendLive(a, GMP_DESTROY, 0, nullptr);
  unlink(a);  // whatever the GMP_DESTROY handler set up again
  releaseSlot(a);
  return 1;
}

// Returns the lowest number the class does not use: with 0, 1 and 3 taken, the result is 2. Class
// 0 or a framework not started gives 0.
int32_t gmpGetFreeNmb(uint32_t classId) {
  if (!_gmpReady() || classId == 0) return 0;
  std::memset(_gmp.numberBits, 0, static_cast<size_t>(_gmp.capacity) / 8 + 1);
  for (int32_t i = 0; i < _gmp.highWater; ++i) {
    const gmpADDRESS& a = _gmp.table[i];
    // Numbers at or above the capacity have no bit and cannot affect the search below it.
    if (a.classId == classId && a.number < static_cast<uint32_t>(_gmp.capacity))
      _gmp.numberBits[a.number >> 3] |= static_cast<uint8_t>(1u << (a.number & 7));
  }
  for (int32_t n = 0; n < _gmp.capacity; ++n)
    if (!(_gmp.numberBits[n >> 3] & (1u << (n & 7)))) return n;
  return _gmp.capacity;
}

gmpADDRESS* gmpFindAddress(uint32_t classId, int32_t number) {
  if (!_gmpReady() || classId == 0) return nullptr;
  auto n = static_cast<uint32_t>(number);
  gmpADDRESS* c = _gmp.cacheAddress;
  // Both keys are compared again, so a cached slot that now holds another address does not match.
  if (c && c->classId == classId && c->number == n) return c;
  for (int32_t i = *bucketOf(classId, n); i >= 0; i = _gmp.chainNext[i]) {
    gmpADDRESS* a = &_gmp.table[i];
    // Different pairs can share a bucket, so both keys are checked on each chain entry.
    if (a->classId == classId && a->number == n) {
      _gmp.cacheAddress = a;
      return a;
    }
  }
  return nullptr;
}

gmpADDRESS* gmpGetNextAddress(gmpADDRESS* previous, uint32_t* classId, int32_t* number) {
  if (!_gmpReady()) return nullptr;
  int32_t start = 0;
  if (previous) {
    // Only asks for a slot of the table, not a live address, so a caller may destroy the address
    // it stands on and still continue. The walk follows slot order, not priority.
    if (!_gmpIsSlot(previous)) return nullptr;
    start = previous->slot + 1;
  }
  for (int32_t i = start; i < _gmp.highWater; ++i) {
    gmpADDRESS* a = &_gmp.table[i];
    if (!a->classId) continue;
    if (classId) *classId = a->classId;
    if (number) *number = static_cast<int32_t>(a->number);
    return a;
  }
  return nullptr;
}

int gmpSetUserData(gmpADDRESS* address, vekPtrInt userData) {
  if (!_gmpReady() || !_gmpCheckAddress(address, GMP_SET_USERDATA)) return 0;
  _gmpREF ref = _gmpHold(address);
  // The handler can refuse the change by returning 0, and sees the old userData in the address
  // while it decides.
  if (!_gmpSendLive(address, GMP_SET_USERDATA, userData, nullptr) || !_gmpStill(ref)) return 0;
  address->userData = userData;
  return 1;
}

int gmpEnableAddress(gmpADDRESS* address, int32_t enable) {
  if (!_gmpReady() || !_gmpCheckAddress(address, GMP_ENABLE)) return 0;
  uint32_t flags = enable ? (address->flags | GMPA_ENABLED) : (address->flags & ~GMPA_ENABLED);
  // The message goes out only when the enabled bit really changes, and the flag is already updated
  // when the handler runs.
  if (flags != address->flags) {
    address->flags = flags;
    int32_t value = enable;
    _gmpSendLive(address, GMP_ENABLE, GMP_ENABLE.param(&value), nullptr);
  }
  return 1;
}

int gmpSetRect(gmpADDRESS* address, const gmpRECT* rect) {
  if (!_gmpReady() || !rect || !_gmpCheckAddress(address, GMP_SET_RECT)) return 0;
  // The handler gets a copy it may adjust; what it leaves there is stored. Its return value does
  // not refuse the change, but destroying the address does.
  gmpRECT r = *rect;
  _gmpREF ref = _gmpHold(address);
  _gmpSendLive(address, GMP_SET_RECT, GMP_SET_RECT.param(&r), nullptr);
  if (!_gmpStill(ref)) return 0;
  address->rect = r;
  return 1;
}

int gmpGetRect(gmpADDRESS* address, gmpRECT* out) {
  if (!_gmpReady() || !out || !_gmpCheckAddress(address, 0)) return 0;
  *out = address->rect;
  return 1;
}

int gmpSetColor(gmpADDRESS* address, uint32_t color) {
  if (!_gmpReady() || !_gmpCheckAddress(address, GMP_SET_COLOR)) return 0;
  // As in gmpSetRect, the handler may replace the colour in this copy before it is stored.
  uint32_t c = color;
  _gmpREF ref = _gmpHold(address);
  _gmpSendLive(address, GMP_SET_COLOR, GMP_SET_COLOR.param(&c), nullptr);
  if (!_gmpStill(ref)) return 0;
  address->color = c;
  return 1;
}

uint32_t gmpGetColor(gmpADDRESS* address) {
  // An invalid address also gives 0, which the result alone cannot tell from a stored colour of 0.
  if (!_gmpReady() || !_gmpCheckAddress(address, 0)) return 0;
  return address->color;
}

// ---- Focus channels ------------------------------------------------------------------

int gmpSetFocus(gmpADDRESS* address, int32_t channel, vekPtrInt data) {
  if (!_gmpReady() || channel < 0 || channel >= GMP_FOCUS_CHANNELS) return 0;
  if (address) {
    if (!_gmpCheckAddress(address, GMP_SET_FOCUS)) return 0;
    gmpADDRESS* holder = _gmp.focus[channel];
    // Tells the candidate who holds the channel now, with class and number 0 for an empty one.
    gmpFOCUSPARAM p{channel, holder ? holder->classId : 0, holder ? holder->number : 0, data};
    _gmpREF ref = _gmpHold(address);
    // A zero from the handler declines the focus, and the current holder keeps it without being
    // told.
    if (!_gmpSendLive(address, GMP_SET_FOCUS, GMP_SET_FOCUS.param(&p), nullptr)) return 0;
    if (!_gmpStill(ref) || _gmpSlotOf(address).dying) return 0;
  }
  // The holder is read again: a handler above may have moved the focus, and a
  // destroyed holder never stays in a channel.
  gmpADDRESS* previous = _gmp.focus[channel];
  // Stored before GMP_KILL_FOCUS is sent, so the handler sees the new holder and any focus it sets
  // itself is not overwritten afterwards.
  _gmp.focus[channel] = address;
  if (previous) {
    gmpFOCUSPARAM p{channel, address ? address->classId : 0, address ? address->number : 0, data};
    _gmpSendLive(previous, GMP_KILL_FOCUS, GMP_KILL_FOCUS.param(&p), nullptr);
  }
  return 1;
}

gmpADDRESS* gmpGetFocus(int32_t channel) {
  if (!_gmpReady() || channel < 0 || channel >= GMP_FOCUS_CHANNELS) return nullptr;
  return _gmp.focus[channel];
}

// ---- Stop and idle ----------------------------------------------------------------------

void gmpStopGMP() {
  if (!_gmpReady()) return;
  // Stops nest, and only the first one broadcasts. The count rises afterwards, so handlers of
  // GMP_SYSTEM_STOP still see gmpIsGMPStopped return 0.
  if (_gmp.stopCount == 0) gmpBroadcast(GMP_SYSTEM_STOP, 0, GMPB_CLASSES);
  ++_gmp.stopCount;
}

void gmpResumeGMP() {
  if (!_gmpReady() || _gmp.stopCount <= 0) return;
  // Only the resume that matches the first stop broadcasts: after two stops, the second resume
  // does. Surplus resumes are ignored above.
  if (--_gmp.stopCount == 0) gmpBroadcast(GMP_SYSTEM_RESUME, 0, GMPB_CLASSES);
}

int gmpIsGMPStopped() { return _gmpReady() && _gmp.stopCount > 0 ? 1 : 0; }

void gmpSetGMPIdle() {
  if (_gmpReady()) ++_gmp.idleCount;
}

void gmpClearGMPIdle() {
  // Surplus clears are ignored, so the count does not fall below zero. Unlike stopping, idling
  // sends no message.
  if (_gmpReady() && _gmp.idleCount > 0) --_gmp.idleCount;
}

int gmpIsGMPIdle() { return _gmpReady() && _gmp.idleCount > 0 ? 1 : 0; }

// ---- Processors -------------------------------------------------------------------------

// The processors' statement of quiet messages was made of the ones it found.
gmpPREPROC gmpSetPreProc(gmpPREPROC proc) {
  // Must run before the install, which overwrites the pointer compared here. Setting the same
  // processor again keeps the statement.
  if (_gmpReady() && proc != _gmp.preProc) _gmp.processorsQuiet = nullptr;
  return installProc(_gmp.preProc, proc);
}
gmpPOSTPROC gmpSetPostProc(gmpPOSTPROC proc) {
  if (_gmpReady() && proc != _gmp.postProc) _gmp.processorsQuiet = nullptr;
  gmpPOSTPROC old = installProc(_gmp.postProc, proc);
  noteAfterHandler();
  return old;
}
gmpERRORPROC gmpRegisterErrorProc(gmpERRORPROC proc) { return installProc(_gmp.errorProc, proc); }

gmpPROFILECB gmpRegisterProfileCB(gmpPROFILECB cb) {
  // Returns the callback just set, not the one it replaces, and does not need gmpInit.
  _gmpProfileCB = cb;
  return cb;
}

// ---- Deliveries that cannot matter, and the observer ------------------------------------

int gmpSetQuietMessages(gmpPROC proc, const uint32_t* messages, int32_t count) {
  if (!_gmpReady() || !proc || count < 0 || (count > 0 && !messages)) return 0;
  int32_t k = 0;
  while (k < _gmp.quietProcCount && _gmp.quietProcs[k].proc != proc) ++k;
  // The index can reach the limit only when the table is full and the procedure is not in it; a
  // known procedure can still be restated.
  if (k == GMP_QUIET_PROCS) return 0;
  uint32_t mask = 0;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t bit = quietBitTaken(messages[i]);
    if (!bit) return 0;  // what was stated before stands
    // Messages at indexes 0 and 2 of quietMessages give mask 5. A count of 0 leaves the mask
    // empty, which withdraws an earlier statement.
    mask |= bit;
  }
  if (k == _gmp.quietProcCount) ++_gmp.quietProcCount;
  _gmp.quietProcs[k] = _gmpQUIETPROC{proc, mask};
  // Brings existing addresses of this procedure up to date; later ones get the value from
  // takeQuietOf when created.
  for (int32_t i = 0; i < _gmp.highWater; ++i)
    if (_gmp.table[i].classId && _gmp.table[i].proc == proc) _gmp.table[i].quiet = _gmpQuietOf(mask, k);
  return 1;
}

int gmpIsStatedQuiet(const gmpADDRESS* address, uint32_t message) {
  if (!_gmpReady() || !_gmpIsLive(address)) return 0;
  const int32_t k = _gmpQuietPlace(address->quiet);
  // The statement counts only while the entry still names the address's current procedure.
  if (k < 0 || k >= _gmp.quietProcCount || _gmp.quietProcs[k].proc != address->proc) return 0;
  for (int32_t i = 0; i < _gmp.quietMessageCount; ++i)
    if (_gmp.quietMessages[i] == message) return (_gmp.quietProcs[k].mask >> i) & 1u;
  return 0;
}

int gmpSetProcessorsQuiet(gmpQUIETCB quiet, uint32_t exceptFlags) {
  if (!_gmpReady()) return 0;
  // Installing a different pre- or post-processor clears this callback, so it has to be set after
  // them.
  _gmp.processorsQuiet = quiet;
  _gmp.quietExcept = exceptFlags;
  return 1;
}

int gmpSetObserver(gmpOBSERVER observer, const uint32_t* messages, int32_t count) {
  // A null observer removes the current one, and the message list is then ignored.
  if (observer && (count <= 0 || count > GMP_OBSERVED || !messages)) return 0;
  _gmpObserver = observer;
  _gmpObservedBits = 0;
  for (int32_t i = 0; i < GMP_OBSERVED; ++i) {
    // Free entries repeat the first message: none of them is ever a match alone.
    _gmpObserved[i] = observer ? messages[i < count ? i : 0] : 0;
    if (observer) _gmpObservedBits |= uint64_t{1} << (_gmpObserved[i] & 63);
  }
  // Before gmpInit there is no state to update; gmpInit makes this call itself.
  if (_gmpReady()) noteAfterHandler();
  return 1;
}

int32_t gmpIsSystemMessage(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                           gmpADDRESS* self, int32_t* result) {
  if (!_gmpReady() || !_gmp.preProc) return 0;
  int32_t dummy = 0;
  // Runs the pre-processor by hand and passes on its verdict. The dummy gives it a place to write
  // when the caller wants no result.
  return _gmp.preProc(message, sender, param, userData, self, result ? result : &dummy);
}
