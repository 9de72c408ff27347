// Message framework: dialog records with their items, current item, tab
// stops, hit tests, dialog broadcasts, lock counter and one-shot timer; the
// modal stack of 100 and the default handler of '&DLG' addresses. Records
// are kept in a list of live ones, so a stale pointer is refused without
// being read, and a dialog may close from its own handler.
#include "core/messages/gmp_local.h"

#include <cstdint>
#include <cstring>

namespace {

// Runs dialogs as heap records, each paired with an address whose user data points back at the
// record, so gmpDefDialogProc can turn a message into work on its dialog. Creation links the
// record into the live list, makes the address and sends the init message; destruction leaves the
// stack first, then deals with items, own address and record in that order. The modal stack holds
// plain pointers to these records, and popTop wakes the dialog underneath. Almost any send can run
// a handler that frees the dialog, so callers take a hold before it and ask still afterwards
// before touching the record again.
struct DlgRef {
  gmpDIALOG* dialog;
  // Tells a record from a later one that the allocator placed at the same address; the pointer
  // alone would match both.
  uint32_t serial;
};

// The live record of a dialog pointer; null for one that is not live.
_gmpDIALOGREC* findLive(const gmpDIALOG* d) {
  if (!d) return nullptr;
  for (_gmpDIALOGREC* p = _gmp.liveDialogs; p; p = p->nextLive)
    if (&p->dialog == d) return p;
  return nullptr;
}

bool isDialog(const gmpDIALOG* d) {
  const _gmpDIALOGREC* p = findLive(d);
  return p && p->dialog.magic == GMP_MAGIC;
}

// The record around a dialog known to be live.
_gmpDIALOGREC* recordOf(gmpDIALOG* d) { return reinterpret_cast<_gmpDIALOGREC*>(d); }

DlgRef hold(gmpDIALOG* d) { return {d, recordOf(d)->serial}; }
// The list test must come first, because reading the serial of a freed record would touch released
// memory.
bool still(const DlgRef& r) { return isDialog(r.dialog) && recordOf(r.dialog)->serial == r.serial; }

void unlinkLive(gmpDIALOG* d) {
  // Walking the links rather than the records lets the head be removed like any other entry.
  for (_gmpDIALOGREC** p = &_gmp.liveDialogs; *p; p = &(*p)->nextLive)
    if (&(*p)->dialog == d) {
      *p = (*p)->nextLive;
      return;
    }
}

bool focusable(const gmpADDRESS* a) {
  return (a->flags & GMPA_ENABLED) && (a->flags & GMPA_TABSTOP) && !(a->flags & GMPA_NOFOCUS);
}

// Edges count as inside, so a point on a border shared by two items lies in both, and
// gmpDlgHitTest picks the one with the lower index.
bool inside(const gmpRECT& r, const float* p) {
  return r.x0 <= p[0] && p[0] <= r.x1 && r.y0 <= p[1] && p[1] <= r.y1;
}

int32_t indexOf(const gmpDIALOG* d, const gmpADDRESS* a) {
  for (int32_t i = 0; i < d->itemCount; ++i)
    if (d->items[i] == a) return i;
  return -1;
}

// Breaks the links in both directions but destroys no address. With the back pointer cleared, a
// later _gmpDialogForget on such an item returns at once instead of reaching into a freed record.
void unlinkItems(gmpDIALOG* d) {
  for (int32_t i = 0; i < d->itemCount; ++i) {
    d->items[i]->dialog = nullptr;
    d->items[i]->flags &= ~GMPA_FOCUSED;
  }
  d->itemCount = 0;
  d->curItem = nullptr;
}

void freeRecord(gmpDIALOG* d) {
  unlinkItems(d);
  if (d->self && _gmpIsLive(d->self)) {
    // The own address may outlive the record while its destruction is under
    // way further up the stack; it must not hand on the freed record.
    _gmpSLOT& slot = _gmpSlotOf(d->self);
    if (slot.ownDialog == d) slot.ownDialog = nullptr;
    // With user data 0, isDialog in gmpDefDialogProc refuses later framework messages to this
    // address.
    if (d->self->userData == reinterpret_cast<vekPtrInt>(d)) d->self->userData = 0;
  }
  unlinkLive(d);
  d->magic = 0;
  vekFree(d->items);
  vekFree(recordOf(d));
}

// Takes the top dialog off the stack and hands the stack to the one below.
gmpDIALOG* popTop(int32_t activate) {
  // Needs a stack that is not empty; the callers check that.
  gmpDIALOG* d = _gmp.stack[--_gmp.stackDepth];
  _gmp.stack[_gmp.stackDepth] = nullptr;
  if (d->pushFlags & GMPD_IDLE) gmpClearGMPIdle();
  if (_gmp.stackDepth > 0) {
    DlgRef top = hold(_gmp.stack[_gmp.stackDepth - 1]);
    // Only the new top is enabled again. Dialogs further down that a GMPD_DISABLE push switched
    // off stay off until they become the top themselves.
    if (top.dialog->self) gmpEnableAddress(top.dialog->self, 1);
    if (still(top) && top.dialog->self && activate)
      gmpPostMessage(top.dialog->self, GMP_DLG_ACTIVATE, 0, 0, nullptr);
    if (still(top) && top.dialog->self) gmpSetFocus(top.dialog->self, 0, 0);
  }
  return d;
}

// A dialog being destroyed leaves the stack first, so no stale record stays
// on it.
void takeOffStack(gmpDIALOG* d) {
  int32_t at = -1;
  for (int32_t i = 0; i < _gmp.stackDepth; ++i)
    if (_gmp.stack[i] == d) at = i;
  if (at < 0) return;
  // Leaving from the top has to wake the dialog below, so it goes through popTop, with activate 0
  // to suppress the activation message. Leaving from the middle changes neither focus nor enabled
  // flags.
  if (at == _gmp.stackDepth - 1) {
    popTop(0);
    return;
  }
  // With depth 4 and at 1, 4 - 1 - 1 = 2 pointers move from places 2 and 3 to 1 and 2; then depth
  // becomes 3 and place 3 is cleared.
  std::memmove(&_gmp.stack[at], &_gmp.stack[at + 1],
               sizeof(gmpDIALOG*) * static_cast<size_t>(_gmp.stackDepth - at - 1));
  _gmp.stack[--_gmp.stackDepth] = nullptr;
  if (d->pushFlags & GMPD_IDLE) gmpClearGMPIdle();
}

}  // namespace

// ---- Internal functions ---------------------------------------------------------

void _gmpDialogForget(gmpADDRESS* a) {
  gmpDIALOG* d = a->dialog;
  if (!d) return;
  int32_t i = indexOf(d, a);
  if (i >= 0) {
    // Closes the gap without reordering, since the item order is also the tab order and the hit
    // test order.
    std::memmove(&d->items[i], &d->items[i + 1], sizeof(gmpADDRESS*) * static_cast<size_t>(d->itemCount - i - 1));
    --d->itemCount;
  }
  // The current item is dropped silently: no GMP_DLG_KILLFOCUS is sent, and no other item takes
  // its place.
  if (d->curItem == a) d->curItem = nullptr;
  a->dialog = nullptr;
}

void _gmpDialogsTerm() {
  while (_gmp.liveDialogs) {
    gmpDIALOG* d = &_gmp.liveDialogs->dialog;
    // A record already marked dying is refused by gmpDestroyDialog; freeing it directly still
    // shortens the list, so the loop ends.
    if (!gmpDestroyDialog(d, 0)) freeRecord(d);
  }
  _gmp.stackDepth = 0;
}

// ---- Dialog records ----------------------------------------------------------------

gmpDIALOG* gmpCreateDialog(uint32_t itemCapacity, uint32_t flags, gmpPROC proc, vekPtrInt param, vekPtrInt user,
                           int32_t priority) {
  if (!_gmpReady()) return nullptr;
  auto* rec = static_cast<_gmpDIALOGREC*>(vekCalloc(1, sizeof(_gmpDIALOGREC)));
  if (!rec) return nullptr;
  gmpDIALOG* d = &rec->dialog;
  d->magic = GMP_MAGIC;
  d->itemCapacity = itemCapacity;
  d->user = user;
  rec->serial = ++_gmp.dialogSerials;
  if (itemCapacity && !(d->items = static_cast<gmpADDRESS**>(vekCalloc(itemCapacity, sizeof(gmpADDRESS*))))) {
    vekFree(rec);
    return nullptr;
  }
  // Linked before the address exists, because the GMP_CREATE handler already looks the record up
  // through the user data and would otherwise find no live dialog.
  rec->nextLive = _gmp.liveDialogs;
  _gmp.liveDialogs = rec;
  DlgRef ref = hold(d);
  gmpADDRESS* a = gmpCreateAddress(GMP_DIALOG_CLASS, gmpGetFreeNmb(GMP_DIALOG_CLASS), flags, proc,
                                   reinterpret_cast<vekPtrInt>(d), priority);
  if (!still(ref)) {
    // Its GMP_CREATE handler destroyed the record: the address must not
    // outlive it holding the freed pointer.
    if (a) {
      a->userData = 0;
      _gmpDestroyAddress(a);
    }
    return nullptr;
  }
  if (!a) {
    freeRecord(d);
    return nullptr;
  }
  d->self = a;
  _gmpSlotOf(a).ownDialog = d;
  _gmpREF self = _gmpHold(a);
  int32_t r = _gmpSendLive(a, GMP_INIT_DIALOG, param, nullptr);
  if (!still(ref)) return nullptr;  // its own init destroyed it
  // An init handler that answers 0 vetoes the dialog. It is torn down here without
  // GMP_TERM_DIALOG, and dying keeps handlers run by the teardown from freeing the record first.
  if (r == 0) {
    rec->dying = 1;
    takeOffStack(d);
    if (_gmpStill(self)) _gmpDestroyAddress(a);
    freeRecord(d);
    return nullptr;
  }
  return d;
}

int gmpDestroyDialog(gmpDIALOG* dialog, int32_t destroyItems) {
  if (!_gmpReady() || !isDialog(dialog) || recordOf(dialog)->dying) return 0;
  gmpDIALOG* d = dialog;
  recordOf(d)->dying = 1;  // refuses a second destruction from the handlers below
  takeOffStack(d);
  if (d->self) _gmpSendLive(d->self, GMP_TERM_DIALOG, 0, nullptr);
  // Bounds the loop by the items present at the start, so handlers that add new items while others
  // are destroyed cannot keep it running. What is left over is merely unlinked below.
  int32_t budget = d->itemCount;
  while (destroyItems && d->itemCount > 0 && budget-- > 0) {
    gmpADDRESS* item = d->items[d->itemCount - 1];
    // An item that refuses destruction and is still last is taken off the list by hand, so the
    // next round meets a different one.
    if (!_gmpDestroyAddress(item) && d->itemCount > 0 && d->items[d->itemCount - 1] == item)
      _gmpDialogForget(item);
  }
  unlinkItems(d);
  if (d->self) _gmpDestroyAddress(d->self);
  freeRecord(d);
  return 1;
}

int gmpDlgAddItem(gmpDIALOG* dialog, gmpADDRESS* address) {
  if (!_gmpReady() || !isDialog(dialog)) return 0;
  if (!address) {
    _gmpError(GMP_ERR_DLG_ITEM, nullptr, 0, 0, 0, 0, nullptr);
    return 0;
  }
  // An address belongs to one dialog at a time; adding it again is refused, even to the dialog it
  // is already in.
  if (!_gmpCheckAddress(address, 0) || address->dialog) return 0;
  gmpDIALOG* d = dialog;
  if (static_cast<uint32_t>(d->itemCount) >= d->itemCapacity) {
    uint32_t capacity = d->itemCapacity + GMP_DIALOG_GROW;
    // The result goes to a local first, so a failed growth leaves the pointer and capacity as they
    // were.
    auto* items = static_cast<gmpADDRESS**>(vekRealloc(d->items, sizeof(gmpADDRESS*) * capacity));
    if (!items) return 0;
    d->items = items;
    d->itemCapacity = capacity;
  }
  d->items[d->itemCount++] = address;
  address->dialog = d;
  return 1;
}

gmpADDRESS* gmpDlgCreateItem(gmpDIALOG* dialog, uint32_t classId, int32_t number, uint32_t flags) {
  if (!_gmpReady() || !isDialog(dialog)) return nullptr;
  if (number == -1) {
    // Free numbers above the table's capacity, so they never meet numbers
    // that gmpGetFreeNmb hands out.
    // At most live + item count numbers are taken, so the search ends.
    for (int64_t n = _gmp.capacity; number == -1; ++n) {
      // The counter is 64 bits wide so that it can step past INT32_MAX and be caught here instead
      // of overflowing.
      if (n > INT32_MAX) return nullptr;
      auto candidate = static_cast<int32_t>(n);
      // The number must be unused by items of every class in this dialog and by this class in the
      // whole table.
      if (!gmpDlgFindItem(dialog, 0, candidate) && !gmpFindAddress(classId, candidate)) number = candidate;
    }
  }
  DlgRef ref = hold(dialog);
  gmpADDRESS* a = gmpCreateAddress(classId, number, flags, nullptr, 0, -1);
  if (!a) return nullptr;
  a->flags |= GMPA_ENABLED;
  // The creation handler may have closed the dialog. In that case, or when the item cannot be
  // added, the new address is destroyed so that none is left without an owner.
  if (!still(ref) || !gmpDlgAddItem(dialog, a)) {
    _gmpDestroyAddress(a);
    return nullptr;
  }
  return a;
}

gmpADDRESS* gmpDlgFindItem(gmpDIALOG* dialog, uint32_t classId, int32_t number) {
  if (!_gmpReady() || !isDialog(dialog)) return nullptr;
  for (int32_t i = 0; i < dialog->itemCount; ++i) {
    gmpADDRESS* a = dialog->items[i];
    // Number -1 asks for the first item of the class, and for nothing if the class is 0 too. With
    // a real number, class 0 matches any class.
    if (number != -1) {
      if (a->number == static_cast<uint32_t>(number) && (classId == 0 || a->classId == classId)) return a;
    } else if (classId && a->classId == classId) {
      return a;
    }
  }
  return nullptr;
}

int gmpDlgSetCurItem(gmpDIALOG* dialog, gmpADDRESS* item) {
  if (!_gmpReady() || !isDialog(dialog)) return 0;
  if (item == dialog->curItem) return 1;
  // Only the dialog's own items: destruction clears the current item only
  // for items.
  if (item && (!_gmpIsLive(item) || item->dialog != dialog)) return 0;
  DlgRef ref = hold(dialog);
  _gmpREF next = _gmpHold(item);
  gmpADDRESS* old = dialog->curItem;
  if (old) {
    _gmpREF was = _gmpHold(old);
    _gmpSendLive(old, GMP_DLG_KILLFOCUS, 0, dialog->self);
    // Done before the dialog is checked, since the old item can outlive a dialog that its handler
    // closed.
    if (_gmpStill(was)) old->flags &= ~GMPA_FOCUSED;
    if (!still(ref)) return 0;
  }
  // The handler that lost the focus may have destroyed the new item or moved it out; the dialog
  // then ends with no current item.
  if (item && (!_gmpStill(next) || item->dialog != dialog)) {
    dialog->curItem = nullptr;
    return 0;
  }
  // Set before GMP_DLG_SETFOCUS, so a handler asking for the current item already finds itself.
  dialog->curItem = item;
  if (item) {
    item->flags |= GMPA_FOCUSED;
    _gmpSendLive(item, GMP_DLG_SETFOCUS, 0, dialog->self);
  }
  return 1;
}

int gmpDlgSetCurItemID(gmpDIALOG* dialog, uint32_t classId, int32_t number) {
  if (!_gmpReady() || !isDialog(dialog)) return 0;
  // When nothing matches, the null passed on clears the current item.
  return gmpDlgSetCurItem(dialog, gmpDlgFindItem(dialog, classId, number));
}

gmpADDRESS* gmpDlgGetCurItem(gmpDIALOG* dialog, uint32_t* classId, int32_t* number) {
  if (!_gmpReady() || !isDialog(dialog)) return nullptr;
  gmpADDRESS* a = dialog->curItem;
  if (classId) *classId = a ? a->classId : 0;
  if (number) *number = a ? static_cast<int32_t>(a->number) : 0;
  return a;
}

int32_t gmpDlgSend(gmpDIALOG* dialog, uint32_t message, vekPtrInt param, gmpADDRESS* sender) {
  if (!_gmpReady() || !isDialog(dialog) || !dialog->self) return 0;
  return _gmpSendLive(dialog->self, message, param, sender);
}

gmpDIALOG* gmpGetDialog(gmpADDRESS* address) {
  if (!_gmpReady() || !_gmpIsLive(address)) return nullptr;
  return address->dialog;
}

int gmpIsAddressActive(gmpADDRESS* address) {
  if (!_gmpReady() || !_gmpIsLive(address) || !(address->flags & GMPA_ENABLED)) return 0;
  // An item also needs its dialog's own address enabled. Disabling that one address therefore
  // makes all items inactive while their own flags stay as they are.
  if (!address->dialog) return 1;
  gmpADDRESS* own = address->dialog->self;
  return own && _gmpIsLive(own) && (own->flags & GMPA_ENABLED) ? 1 : 0;
}

int gmpDlgSetTabStop(gmpDIALOG* dialog, gmpADDRESS* item, int32_t on) {
  if (!_gmpReady() || !isDialog(dialog) || !_gmpIsLive(item) || item->dialog != dialog) return 0;
  _gmpREF ref = _gmpHold(item);
  DlgRef dlg = hold(dialog);
  bool changed;
  if (on) {
    changed = !(item->flags & GMPA_TABSTOP);
    item->flags |= GMPA_TABSTOP;
  } else {
    changed = (item->flags & GMPA_TABSTOP) != 0;
    item->flags &= ~GMPA_TABSTOP;
    // The flag is already cleared, so the search passes over this item. If no other can take the
    // focus, the search hands the same item back and it stays current.
    if (item == dialog->curItem) gmpDlgSetCurItem(dialog, gmpDlgNextItem(dialog, item));
  }
  if (changed && _gmpStill(ref) && still(dlg)) _gmpSendLive(item, GMP_DLG_TABSTOP, 0, dialog->self);
  return 1;
}

gmpADDRESS* gmpDlgNextItem(gmpDIALOG* dialog, gmpADDRESS* from) {
  if (!_gmpReady() || !isDialog(dialog) || dialog->itemCount == 0) return from;
  int32_t n = dialog->itemCount;
  int32_t at = indexOf(dialog, from);
  // With 4 items and from at place 2, the search visits 3, 0, 1, 2, so from itself is tried last.
  // A null or foreign from starts at 0.
  int32_t start = at >= 0 ? at + 1 : 0;
  for (int32_t k = 0; k < n; ++k) {
    gmpADDRESS* a = dialog->items[(start + k) % n];
    if (focusable(a)) return a;
  }
  return from;
}

gmpADDRESS* gmpDlgPrevItem(gmpDIALOG* dialog, gmpADDRESS* from) {
  if (!_gmpReady() || !isDialog(dialog) || dialog->itemCount == 0) return from;
  int32_t n = dialog->itemCount;
  int32_t at = indexOf(dialog, from);
  int32_t start = !from ? n - 1 : (at < 0 ? 0 : at - 1);
  for (int32_t k = 0; k < n; ++k) {
    // The remainder of a negative number is negative in C++, hence the added n. With 4 items and
    // from at place 0, start is -1 and the search visits 3, 2, 1, 0.
    gmpADDRESS* a = dialog->items[((start - k) % n + n) % n];
    if (focusable(a)) return a;
  }
  return from;
}

int gmpDlgBroadcast(gmpDIALOG* dialog, uint32_t message, vekPtrInt param, uint32_t flags, gmpADDRESS* sender) {
  if (!_gmpReady() || !isDialog(dialog)) return 0;
  DlgRef ref = hold(dialog);
  if (flags & GMPDB_CURRENT) {
    gmpADDRESS* cur = dialog->curItem;
    // The dialog's own address gets the message only if there is no current item or that item
    // answers 0.
    if (cur && _gmpSendLive(cur, message, param, sender)) return 1;
    if (!still(ref) || !dialog->self) return 0;
    return _gmpSendLive(dialog->self, message, param, sender) ? 1 : 0;
  }
  // Items may be added or removed by the handlers: advance only when the
  // item just served is still at its place.
  for (int32_t i = 0; i < dialog->itemCount;) {
    gmpADDRESS* a = dialog->items[i];
    if (!(flags & GMPDB_ENABLED) || (a->flags & GMPA_ENABLED)) {
      _gmpSendLive(a, message, param, sender);
      if (!still(ref)) return 0;
      // With A, B, C and B at place 1 removing A, place 1 now holds C, so C is served next without
      // advancing; stepping on would miss it.
      if (i < dialog->itemCount && dialog->items[i] != a) continue;
    }
    ++i;
  }
  if (!dialog->self) return 0;
  return _gmpSendLive(dialog->self, message, param, sender) ? 1 : 0;
}

gmpADDRESS* gmpDlgHitTest(gmpDIALOG* dialog, const float point[2], int32_t focusableOnly) {
  if (!_gmpReady() || !point) return nullptr;
  if (!dialog) dialog = gmpGetTopDialog();
  if (!isDialog(dialog) || !gmpIsAddressActive(dialog->self)) return nullptr;
  for (int32_t i = 0; i < dialog->itemCount; ++i) {
    gmpADDRESS* a = dialog->items[i];
    if (!gmpIsAddressActive(a) || (a->flags & GMPA_NOFOCUS)) continue;
    if (focusableOnly && !(a->flags & GMPA_TABSTOP)) continue;
    // Where items overlap, the earliest in the list wins; a point on no item falls through to the
    // dialog's own address.
    if (inside(a->rect, point)) return a;
  }
  return inside(dialog->self->rect, point) ? dialog->self : nullptr;
}

int gmpDlgLock(gmpDIALOG* dialog) {
  if (!_gmpReady() || !isDialog(dialog) || !dialog->self) return 0;
  ++dialog->lockCount;
  return 1;
}

int gmpDlgUnlock(gmpDIALOG* dialog) {
  // Locks nest, so two locks need two unlocks; an unlock at 0 is refused and the count does not go
  // negative.
  if (!_gmpReady() || !isDialog(dialog) || dialog->lockCount <= 0) return 0;
  --dialog->lockCount;
  return 1;
}

int gmpIsDialog(const gmpDIALOG* dialog) { return _gmpReady() && isDialog(dialog) ? 1 : 0; }

int gmpDlgIsLocked(gmpDIALOG* dialog) { return _gmpReady() && isDialog(dialog) && dialog->lockCount > 0 ? 1 : 0; }

// ---- The modal stack -------------------------------------------------------------------

gmpDIALOG* gmpPushDialog(gmpPROC proc, vekPtrInt param, uint32_t pushFlags) {
  if (!_gmpReady()) return nullptr;
  bool stacked = !(pushFlags & GMPD_NOSTACK);
  if (stacked && _gmp.stackDepth >= GMP_DIALOG_STACK) return nullptr;
  gmpDIALOG* d = gmpCreateDialog(GMP_DIALOG_ITEMS, 0, proc, param, 0, _gmp.stackDepth);
  // A dialog kept off the stack returns here, so it takes no idle count, disables nothing and gets
  // no focus or activation from the push.
  if (!d || !stacked) return d;
  if (_gmp.stackDepth >= GMP_DIALOG_STACK) {  // filled by the dialog's own creation
    gmpDestroyDialog(d, 1);
    return nullptr;
  }
  DlgRef ref = hold(d);
  d->pushFlags = pushFlags;
  int32_t below = _gmp.stackDepth;
  _gmp.stack[_gmp.stackDepth++] = d;
  // Idle is taken before any handler runs, so a destruction from one of them
  // gives back exactly what the push took.
  if (pushFlags & GMPD_IDLE) gmpSetGMPIdle();
  // Covers only the dialogs that were below at the push; the depth is read again each round
  // because enabling may run handlers that close some.
  if (pushFlags & GMPD_DISABLE)
    for (int32_t i = 0; i < below && i < _gmp.stackDepth; ++i)
      if (_gmp.stack[i] != d && _gmp.stack[i]->self) gmpEnableAddress(_gmp.stack[i]->self, 0);
  if (still(ref) && d->self) gmpSetFocus(d->self, 0, 0);
  if (still(ref) && d->self) _gmpSendLive(d->self, GMP_DLG_ACTIVATE, 0, nullptr);
  return still(ref) ? d : nullptr;
}

gmpDIALOG* gmpGetTopDialog() {
  if (!_gmpReady() || _gmp.stackDepth == 0) return nullptr;
  return _gmp.stack[_gmp.stackDepth - 1];
}

int gmpPopDialog(gmpDIALOG* dialog, int32_t destroyItems, int32_t pop, int32_t activate) {
  if (!_gmpReady()) return 0;
  if (!pop) return gmpDestroyDialog(dialog, destroyItems);
  if (_gmp.stackDepth == 0) return 0;
  // When popping, the dialog must be the top one, or null to mean whichever is on top. With pop 0
  // any live dialog can be destroyed.
  if (dialog && dialog != _gmp.stack[_gmp.stackDepth - 1]) return 0;
  // Handlers run by popTop may destroy the popped dialog themselves, so it is held across the
  // call.
  DlgRef top = hold(_gmp.stack[_gmp.stackDepth - 1]);
  popTop(activate);
  if (still(top)) gmpDestroyDialog(top.dialog, destroyItems);
  return 1;
}

void gmpCloseDialogs(int32_t force) {
  if (!_gmpReady()) return;
  while (_gmp.stackDepth > 0) {
    gmpDIALOG* top = _gmp.stack[_gmp.stackDepth - 1];
    if ((top->pushFlags & GMPD_STOPCLOSE) && !force) break;
    int32_t before = _gmp.stackDepth;
    // Goes on only if the message removed exactly one dialog, say from depth 3 to 2. A handler
    // that keeps its dialog open, or opens another, ends the loop instead of being asked forever.
    if (!gmpDlgSend(top, GMP_DLG_CLOSE, 0, nullptr) || _gmp.stackDepth != before - 1) break;
  }
}

int32_t gmpDefDialogProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                         gmpADDRESS* self) {
  (void)sender;
  (void)param;
  if (message >= GMP_FIRST_USER) return 1;
  auto* d = reinterpret_cast<gmpDIALOG*>(userData);
  if (!_gmpReady() || !isDialog(d)) return 0;
  switch (message) {
    // The argument is used because the record's self field is not set until gmpCreateAddress has
    // returned.
    case GMP_CREATE: gmpEnableAddress(self, 1); break;
    case GMP_TIMER:
      if (d->timerMessage) {
        d->timerCountdown -= gmpElapsedTime;
        // A countdown of 0.25 with steps of 0.1 goes to 0.15, 0.05 and -0.05, so it fires on the
        // third message. The negated test also ends a countdown that is not a number.
        if (!(d->timerCountdown > 0)) {
          if (d->timerUnlocks) gmpDlgUnlock(d);
          uint32_t m = d->timerMessage;
          // Cleared before the send, so the handler can arm the timer anew, and the record, which
          // the handler may free, is not touched afterwards.
          d->timerMessage = 0;
          if (d->self) _gmpSendLive(d->self, m, d->timerParam, d->self);
        }
      }
      break;
    case GMP_SET_FOCUS: {
      gmpADDRESS* cur = d->curItem;
      // Passing null makes the search start at the first item. If an item is already current, the
      // call returns without sending it anything.
      gmpDlgSetCurItem(d, cur ? cur : gmpDlgNextItem(d, nullptr));
      break;
    }
    case GMP_INIT_DIALOG: gmpSetFocus(self, 0, 0); break;
    case GMP_DRAW:
      if (gmpIsAddressActive(d->self)) gmpDlgBroadcast(d, GMP_DRAW_ITEM, 0, GMPDB_ENABLED, nullptr);
      break;
    // Acts only if this dialog is on top; the answer is 1 either way, so gmpCloseDialogs compares
    // the depth as well.
    case GMP_DLG_CLOSE: gmpPopDialog(d, 1, 1, 0); break;
    default: break;
  }
  return 1;
}
