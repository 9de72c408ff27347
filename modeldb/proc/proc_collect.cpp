// Collections of nodes, automatic names, renumbering, character-volume links
// and folders.
#include <cstring>

#include "modeldb/proc/proc_local.h"

// ---- Types ------------------------------------------------------------------------

namespace {

constexpr uint32_t kLogError = 6;

// Selects the node word that the mask is tested against; None leaves the mask unread, so every
// node the walk offers is taken.
enum class Field { None, State, ExState, UsrState };

// The working record of the collect operations.
struct Collector {
  int32_t capacity;  // -1: grow without limit
  int32_t count = 0;
  // Starts at capacity for a caller's fixed array and at 0 for a growing block, so that the first
  // accepted node there forces an allocation.
  int32_t allocated;  // entries the block holds
  modOBJECT** entries;
  Field field;
  uint32_t mask;
};

// ---- Internal functions ---------------------------------------------------------

bool _wanted(const Collector& c, const modOBJECT* n) {
  // One shared bit is enough: mask 6 accepts a state of 2. With a mask of 0 the three state fields
  // accept nothing.
  switch (c.field) {
    case Field::State: return (n->state & c.mask) != 0;
    case Field::ExState: return (n->exState & c.mask) != 0;
    case Field::UsrState: return (n->usrState & c.mask) != 0;
    default: return true;
  }
}

// Offers a node; false ends the walk (the array is full or cannot grow).
bool _offer(Collector& c, modOBJECT* n) {
  // An unwanted node returns true, because false would stop the walk rather than skip the node.
  if (!_wanted(c, n)) return true;
  if (c.count == c.allocated) {
    if (c.capacity >= 0) return false;
    // Growing mode only. With steps of 50, 120 accepted nodes take the block through 50, 100 and
    // 150 entries.
    const size_t grown = static_cast<size_t>(c.allocated) + MODP_COLLECT_STEP;
    auto* block = static_cast<modOBJECT**>(vekRealloc(c.entries, grown * sizeof(modOBJECT*)));
    // The old block stays in c.entries, so the caller still gets it back to free; the zero count
    // marks its contents as not to be used.
    if (!block) {
      c.count = 0;
      return false;
    }
    c.entries = block;
    c.allocated = static_cast<int32_t>(grown);
  }
  c.entries[c.count++] = n;
  // Ends a fixed collection as soon as the last slot is filled, sparing the rest of the walk.
  return c.capacity < 0 || c.count < c.capacity;
}

int32_t _collect(modOBJECT* start, uint32_t flags, modOBJECT** out, int32_t capacity, Field field, uint32_t mask) {
  // A negative capacity must not get past here: _offer would take it as growing mode and
  // reallocate the caller's array.
  if (!out || capacity <= 0) return 0;
  Collector c{capacity, 0, capacity, out, field, mask};
  _modpWalk(start, flags, [&](modOBJECT* n) { return _offer(c, n); });
  return c.count;
}

// The size of a block passed in is not known, so allocated starts at 0 and the first accepted node
// resizes it to one step, whatever it held before. When no node is accepted the block is handed
// back as it came, with a result of 0.
int32_t _collectGrowing(modOBJECT* start, uint32_t flags, modOBJECT*** array, Field field, uint32_t mask) {
  if (!array) return 0;
  Collector c{-1, 0, 0, *array, field, mask};
  _modpWalk(start, flags, [&](modOBJECT* n) { return _offer(c, n); });
  *array = c.entries;
  return c.count;
}

// Returns a reference so that callers can set the link in place. Every kind but MOD_INSTANCE is
// treated as a modDYNAMIC, so pass only nodes of these two kinds.
modOBJECT*& _charVolLink(modOBJECT* n) {
  return n->kind == MOD_INSTANCE ? reinterpret_cast<modINSTANCE*>(n)->charVol
                                 : reinterpret_cast<modDYNAMIC*>(n)->charVol;
}

// The code must be MOD_INSTANCE or MOD_DYNAMIC, as _charVolLink requires. The volume is only
// compared by address, never read.
void _clearLinks(modOBJECT* start, uint32_t code, const modOBJECT* volume) {
  _modpWalk(start, code, [&](modOBJECT* n) {
    modOBJECT*& link = _charVolLink(n);
    if (!volume || link == volume) link = nullptr;
    return true;
  });
}

}  // namespace

// ---- Public functions: collections ------------------------------------------------

int32_t modpCollectObj(modOBJECT* start, uint32_t flags, modOBJECT** out, int32_t capacity) {
  return _collect(start, flags, out, capacity, Field::None, 0);
}

int32_t modpCollectState(modOBJECT* start, uint32_t flags, modOBJECT** out, int32_t capacity, uint32_t mask) {
  return _collect(start, flags, out, capacity, Field::State, mask);
}

int32_t modpCollectExState(modOBJECT* start, uint32_t flags, modOBJECT** out, int32_t capacity, uint32_t mask) {
  return _collect(start, flags, out, capacity, Field::ExState, mask);
}

int32_t modpCollectUsrState(modOBJECT* start, uint32_t flags, modOBJECT** out, int32_t capacity, uint32_t mask) {
  return _collect(start, flags, out, capacity, Field::UsrState, mask);
}

int32_t _modpCollectObj(modOBJECT* start, uint32_t flags, modOBJECT*** array) {
  return _collectGrowing(start, flags, array, Field::None, 0);
}

int32_t _modpCollectState(modOBJECT* start, uint32_t flags, uint32_t mask, modOBJECT*** array) {
  return _collectGrowing(start, flags, array, Field::State, mask);
}

int32_t _modpCollectExState(modOBJECT* start, uint32_t flags, uint32_t mask, modOBJECT*** array) {
  return _collectGrowing(start, flags, array, Field::ExState, mask);
}

int32_t _modpCollectUsrState(modOBJECT* start, uint32_t flags, uint32_t mask, modOBJECT*** array) {
  return _collectGrowing(start, flags, array, Field::UsrState, mask);
}

// ---- Public functions: names and numbers ------------------------------------------------

int _modpSetAutoName(modOBJECT* node) {
  if (!node) return 0;
  if (_modCallCBFunc(nullptr, node, MOD_MSG_RESTORE_NAME, 0)) return 1;
  const uint32_t k = node->kind;
  // The kind holds four characters, the first in the top byte: 0x43564F4C prints as CVOL.
  vekLogPrintf(kLogError, "Can't restore name for object %c%c%c%c", static_cast<char>(k >> 24),
               static_cast<char>(k >> 16), static_cast<char>(k >> 8), static_cast<char>(k));
  return 0;
}

int modpSetAutoNames(modOBJECT* start) {
  _modpWalk(start, MOD_ALL, [](modOBJECT* n) {
    if (n->state & MOD_ST_AUTONAME) _modpSetAutoName(n);
    return true;
  });
  return 1;
}

int32_t modpSetIndices(modOBJECT* start, uint32_t flags, int32_t first, int* changed) {
  int32_t count = 0;
  int differed = 0;
  _modpWalk(start, flags, [&](modOBJECT* n) {
    // The sum is made unsigned because signed overflow is undefined; first = 10 gives the third
    // node 12.
    const int32_t id = static_cast<int32_t>(static_cast<uint32_t>(first) + static_cast<uint32_t>(count));
    // The old ID must be compared before the next line overwrites it.
    if (n->id != id) differed = 1;
    n->id = id;
    ++count;
    return true;
  });
  if (changed) *changed = differed;
  return count;
}

// ---- Public functions: character volumes -------------------------------------------------

void modpCVolSetCVolPtr(modOBJECT* start) {
  _modpWalk(start, MOD_CHARVOL, [](modOBJECT* n) {
    modOBJECT* model = modFindRoot(n->parent, MOD_MODEL);
    if (!model) return false;  // a volume outside any model ends the whole walk
    const modCHARVOL* cv = reinterpret_cast<const modCHARVOL*>(n);
    for (int32_t i = 0; cv->names && i < cv->nameCount; ++i) {
      const char* name = cv->names[i];
      if (!name) continue;
      modOBJECT* user = modFindName(model, name, MOD_INSTANCE, MOD_CMP_CASE);
      // A dynamic is looked up only when no instance has the name, so an instance hides a dynamic
      // of the same name.
      if (!user) user = modFindName(model, name, MOD_DYNAMIC, MOD_CMP_CASE);
      if (user) _charVolLink(user) = n;
    }
    return true;
  });
}

void modpCVolClearCVolPtr(modOBJECT* start, const modOBJECT* volume) {
  _clearLinks(start, MOD_INSTANCE, volume);
  _clearLinks(start, MOD_DYNAMIC, volume);
}

int32_t modpCVolFindName(const modOBJECT* volume, const char* name) {
  // The kind check must come before the cast; modpCVolChangeName relies on it too, as -1 also
  // stands for a wrong node.
  if (!_modpIs(volume, MOD_CHARVOL) || !name) return -1;
  const modCHARVOL* cv = reinterpret_cast<const modCHARVOL*>(volume);
  for (int32_t i = 0; cv->names && i < cv->nameCount; ++i)
    if (cv->names[i] && std::strcmp(cv->names[i], name) == 0) return i;
  return -1;
}

// Changes only the first entry that matches and leaves the nodes' links as they are;
// modpCVolSetCVolPtr has to run again for the new name to take effect.
int modpCVolChangeName(modOBJECT* volume, const char* oldName, const char* newName) {
  const int32_t i = modpCVolFindName(volume, oldName);
  if (i < 0 || !newName) return 0;
  // Copied before the old string is freed, so a failed allocation leaves the list unchanged and
  // newName may even point at the entry being replaced.
  char* copy = vekStrDup(newName);
  if (!copy) return 0;
  modCHARVOL* cv = reinterpret_cast<modCHARVOL*>(volume);
  vekFree(cv->names[i]);
  cv->names[i] = copy;
  return 1;
}

// ---- Public functions: folders ------------------------------------------------

int modpFldIsUsed(const modOBJECT* node, uint32_t code) {
  if (!_modpIs(node, MOD_FOLDER)) return 0;
  const uint32_t held = reinterpret_cast<const modFOLDER*>(node)->code;
  // Asking for MOD_ALL itself matches only folders that hold any kind, not those limited to one.
  return held == MOD_ALL || held == code;
}

modOBJECT* modpFldFind(modOBJECT* start, uint32_t code) {
  // The test is negated because false stops the walk, and the walk returns the node it stopped at.
  return _modpWalk(start, MOD_FOLDER, [=](modOBJECT* n) { return !modpFldIsUsed(n, code); });
}
