// The search engine of the model database: pre-order walks of a subtree under
// a kind filter with options, and the searches, counters, setters and the
// notifier built on it. Each search keeps its state in its own context, so
// searches started from inside a search (a notified handler) are safe.
#include <cstring>

#include "modeldb/mod_local.h"

// ---- Types ------------------------------------------------------------------------

namespace {

// As a filter this code selects every kind flagged MODK_TRS instead of a single kind.
constexpr uint32_t kTRSFilter = MOD_TRS_MARKER;

// Found ends the walk and keeps the node; Abort ends it with no result.
enum class Step { Continue, Found, Abort };

// One walk's whole state. run may be called a second time with another start, and found carries
// over.
template <class Visit>
struct Walk {
  uint32_t flags;
  Visit visit;
  // Stays null after a full walk and after an abort; the result of run tells these two apart.
  modOBJECT* found = nullptr;

  bool passes(const modOBJECT* n) const {
    // The flags word carries the wanted kind code and the MODF_ options together, so the options
    // are masked off before comparing.
    const uint32_t filter = flags & MOD_CODE_MASK;
    bool ok = filter == MOD_ALL || n->kind == filter ||
              (filter == kTRSFilter && n->kindRec && (n->kindRec->flags & MODK_TRS));
    if (ok && (flags & MODF_FILTER)) ok = n->kindRec && (n->kindRec->flags & MODK_FILTERED);
    return ok;
  }

  // Pre-order from start, children in ring order. The next node is chosen
  // after the visit, so a visited handler may edit the node's own children.
  // Returns false when the walk ended early (found or aborted).
  bool run(modOBJECT* start) {
    // A null start counts as a finished walk, which lets callers go on to the database root.
    if (!start) return true;
    modOBJECT* n = start;
    // Levels below start, which itself has depth 0; used for MODF_SHALLOW.
    int depth = 0;
    for (;;) {
      bool descend = true;
      if ((flags & MODF_SHALLOW) && depth > 1) {
        descend = false;
      } else if (!passes(n)) {
        // A node that does not pass is skipped but its children are still searched, unless
        // MODF_PRUNE cuts off the whole branch.
        descend = !(flags & MODF_PRUNE);
      } else {
        // The node's links are read after this call, so the visit must not free the node it is
        // given.
        Step s = visit(n);
        if (s == Step::Found) {
          found = n;
          return false;
        }
        if (s == Step::Abort) return false;
      }
      // MODF_SHALLOW covers start and its direct children only.
      if ((flags & MODF_SHALLOW) && depth >= 1) descend = false;
      if (descend && n->child) {
        n = n->child;
        ++depth;
        continue;
      }
      for (;;) {
        // Checked before the siblings, so the walk never leaves the subtree of start.
        if (n == start) return true;
        modOBJECT* parent = n->parent;
        if (!parent) return true;
        // A next that is the parent's first child means the ring has closed, so the walk climbs.
        // For a root with children A and B, where A has A1, the order is root, A, A1, then up to A
        // and on to B.
        if (n->next != parent->child) {
          n = n->next;
          break;
        }
        n = parent;
        --depth;
      }
    }
  }
};

template <class Visit>
modOBJECT* _search(modOBJECT* start, uint32_t flags, Visit visit) {
  Walk<Visit> w{flags, visit};
  // A walk that stopped early decides the result, so an abort also prevents the search from the
  // root.
  if (!w.run(start) || w.found) return w.found;
  modOBJECT* root = modGetDBRoot();
  // With MODF_DBROOT a search that found nothing below start is repeated from the database root,
  // so nodes near start are preferred.
  if ((flags & MODF_DBROOT) && root && root != start) w.run(root);
  return w.found;
}

// Applies an operation to every passing node (also below the root with
// MODF_DBROOT).
template <class Apply>
void _forAll(modOBJECT* start, uint32_t flags, Apply apply) {
  auto visit = [&](modOBJECT* n) {
    apply(n);
    return Step::Continue;
  };
  Walk<decltype(visit)> w{flags, visit};
  w.run(start);
  modOBJECT* root = modGetDBRoot();
  if ((flags & MODF_DBROOT) && root && root != start) w.run(root);
}

// Changes the letters a to z only; other bytes, such as accented characters, stay as they are.
char _upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Keeps at most capacity - 1 characters and always ends with a zero; capacity must be at least 1.
void _upperCopy(char* dst, size_t capacity, const char* src) {
  size_t i = 0;
  for (; src[i] && i + 1 < capacity; ++i) dst[i] = _upper(src[i]);
  dst[i] = 0;
}

// An empty search text matches every name, and a name shorter than the search text never matches.
// Without case, "lam" matches "Lamp01".
bool _prefix(const char* name, const char* search, bool caseSensitive) {
  for (; *search; ++search, ++name) {
    if (!*name) return false;
    if (caseSensitive ? *name != *search : _upper(*name) != _upper(*search)) return false;
  }
  return true;
}

}  // namespace

// ---- Public functions: searches ----------------------------------------------------------

modOBJECT* modFindObject(modOBJECT* start, uint32_t flags) {
  return _search(start, flags, [](modOBJECT*) { return Step::Found; });
}

modOBJECT* modFindID(modOBJECT* start, int32_t value, uint32_t flags) {
  return _search(start, flags, [=](modOBJECT* n) { return n->id == value ? Step::Found : Step::Continue; });
}

modOBJECT* modFindHierID(modOBJECT* start, int32_t value, uint32_t flags) {
  return _search(start, flags, [=](modOBJECT* n) { return n->hierId == value ? Step::Found : Step::Continue; });
}

modOBJECT* modFindLParam(modOBJECT* start, vekPtrInt value, uint32_t flags) {
  return _search(start, flags, [=](modOBJECT* n) { return n->lParam == value ? Step::Found : Step::Continue; });
}

// One common bit is enough: bits 0x6 match a state of 0x4. With bits 0 nothing is found.
modOBJECT* modFindState(modOBJECT* start, uint32_t bits, uint32_t flags) {
  return _search(start, flags, [=](modOBJECT* n) { return (n->state & bits) ? Step::Found : Step::Continue; });
}

modOBJECT* modFindExState(modOBJECT* start, uint32_t bits, uint32_t flags) {
  return _search(start, flags, [=](modOBJECT* n) { return (n->exState & bits) ? Step::Found : Step::Continue; });
}

modOBJECT* modFindUsrState(modOBJECT* start, uint32_t bits, uint32_t flags) {
  return _search(start, flags, [=](modOBJECT* n) { return (n->usrState & bits) ? Step::Found : Step::Continue; });
}

// When several compare bits are set, MOD_CMP_PART wins over MOD_CMP_NONE, and that over
// MOD_CMP_PREFIX; with none of them the whole name must match.
modOBJECT* modFindName(modOBJECT* start, const char* name, uint32_t flags, uint32_t compare) {
  if (!name) return nullptr;
  const bool caseSensitive = (compare & MOD_CMP_CASE) != 0;
  char upperName[MOD_NAME_MAX];
  // Done once before the walk, so that a part search without case converts only the node names on
  // the way.
  _upperCopy(upperName, sizeof(upperName), name);
  return _search(start, flags, [&](modOBJECT* n) {
    // Compares addresses, not text: a node is skipped only if the caller passed that node's own
    // name field.
    if ((compare & MOD_CMP_NOTSELF) && name == n->name) return Step::Continue;
    bool match;
    if (compare & MOD_CMP_PART) {
      if (caseSensitive) {
        match = std::strstr(n->name, name) != nullptr;
      } else {
        char upperNode[MOD_NAME_MAX];
        _upperCopy(upperNode, sizeof(upperNode), n->name);
        match = std::strstr(upperNode, upperName) != nullptr;
      }
    } else if (compare & MOD_CMP_NONE) {
      // Ends at the first node that passes the filter, with a null result.
      return Step::Abort;
    } else if (compare & MOD_CMP_PREFIX) {
      match = _prefix(n->name, name, caseSensitive);
    } else {
      match = caseSensitive ? std::strcmp(n->name, name) == 0 : _modNameEqual(n->name, name);
    }
    return match ? Step::Found : Step::Continue;
  });
}

// ---- Public functions: counting, setting, notifying ------------------------------------------

int32_t modGetNObjects(modOBJECT* start, uint32_t flags) {
  int32_t count = 0;
  _forAll(start, flags, [&](modOBJECT*) { ++count; });
  return count;
}

void modSetID(modOBJECT* start, int32_t value, uint32_t flags) {
  _forAll(start, flags, [=](modOBJECT* n) { n->id = value; });
}

void modSetHierID(modOBJECT* start, int32_t value, uint32_t flags) {
  _forAll(start, flags, [=](modOBJECT* n) { n->hierId = value; });
}

void modSetStateYes(modOBJECT* start, uint32_t bits, uint32_t flags) {
  _forAll(start, flags, [=](modOBJECT* n) { n->state |= bits; });
}

void modSetExStateYes(modOBJECT* start, uint32_t bits, uint32_t flags) {
  _forAll(start, flags, [=](modOBJECT* n) { n->exState |= bits; });
}

void modSetUsrStateYes(modOBJECT* start, uint32_t bits, uint32_t flags) {
  _forAll(start, flags, [=](modOBJECT* n) { n->usrState |= bits; });
}

// Clears only the given bits: a state of 0x7 with bits 0x2 becomes 0x5.
void modSetStateNo(modOBJECT* start, uint32_t bits, uint32_t flags) {
  _forAll(start, flags, [=](modOBJECT* n) { n->state &= ~bits; });
}

void modSetExStateNo(modOBJECT* start, uint32_t bits, uint32_t flags) {
  _forAll(start, flags, [=](modOBJECT* n) { n->exState &= ~bits; });
}

void modSetUsrStateNo(modOBJECT* start, uint32_t bits, uint32_t flags) {
  _forAll(start, flags, [=](modOBJECT* n) { n->usrState &= ~bits; });
}

modOBJECT* modWalk(modOBJECT* start, uint32_t flags, modWalkProc visit, void* context) {
  if (!visit) return nullptr;
  // The callback returns nonzero to go on; the node for which it returns 0 becomes the result. A
  // null result means the walk ran to its end.
  auto step = [&](modOBJECT* n) { return visit(n, context) ? Step::Continue : Step::Found; };
  Walk<decltype(step)> w{flags, step};
  if (!w.run(start)) return w.found;
  modOBJECT* root = modGetDBRoot();
  if ((flags & MODF_DBROOT) && root && root != start) w.run(root);
  return w.found;
}

modOBJECT* modNotifyAll(modOBJECT* start, uint32_t message, vekPtrInt parameter, uint32_t flags, int stop) {
  auto visit = [&](modOBJECT* n) {
    // Goes through the full dispatch, so hooks and user functions see the message as well.
    int32_t r = _modCallCBFunc(nullptr, n, message, parameter);
    // With stop set, the first node answering 0 ends the walk and is returned. Without it the
    // answers are ignored and the result is null.
    return (stop && r == 0) ? Step::Found : Step::Continue;
  };
  Walk<decltype(visit)> w{flags, visit};
  if (!w.run(start)) return w.found;
  modOBJECT* root = modGetDBRoot();
  if ((flags & MODF_DBROOT) && root && root != start) w.run(root);
  return w.found;
}
