// Model database nodes: creation, destruction, copies and duplicates, names,
// the transform block, the sibling-ring tree edits and ancestor navigation.
#include <cstdarg>
#include <cstring>
#include <utility>
#include <vector>

#include "modeldb/mod_local.h"

// ---- Internal functions -------------------------------------------------------------

namespace {

// A node without a kind record counts as having no transform, so modGetTRS answers null for it.
bool _isTRS(const modOBJECT* node) { return node->kindRec && (node->kindRec->flags & MODK_TRS); }

// A zeroed node of the kind with the header of a new node.
modOBJECT* _allocNode(modKIND* kind) {
  // The kind's extra bytes share one block with the record, so a single vekFree in _modFreeRecord
  // releases both.
  size_t size = static_cast<size_t>(kind->nodeSize) + kind->extraSize;
  modOBJECT* node = static_cast<modOBJECT*>(vekCalloc(1, size));
  if (!node) return nullptr;
  node->kind = kind->code;
  node->kindRec = kind;
  node->extraSize = kind->extraSize;
  // A lone node is a ring of one. The ring code relies on this and never tests prev or next for
  // null.
  node->prev = node->next = node;
  return node;
}

// Links the ring that starts at `first` in front of `before` (a member of a
// ring) and makes `parent` the parent of the ring's members.
void _spliceBefore(modOBJECT* first, modOBJECT* before, modOBJECT* parent) {
  // Both outer neighbours are read before any link changes, because first->prev is about to be
  // overwritten. Splicing the ring A, B before X in the ring X, Y gives Y, A, B, X: last is B and
  // beforePrev is Y.
  modOBJECT* last = first->prev;
  modOBJECT* beforePrev = before->prev;
  beforePrev->next = first;
  first->prev = beforePrev;
  last->next = before;
  before->prev = last;
  for (modOBJECT* n = first;; n = n->next) {
    n->parent = parent;
    if (n == last) break;
  }
}

// Would hanging the ring of `node` under `parent` make a node its own
// ancestor? A lone node without children (the common case) needs no walk.
bool _closesLoop(const modOBJECT* node, const modOBJECT* parent) {
  if (node == parent) return true;
  // This holds only when the node moves alone: it is its own ring, or it has a parent and the
  // callers detach it from its siblings. A parentless node with ring mates brings them all along,
  // so each of them is tested below.
  if (!node->child && (node->next == node || node->parent)) return false;
  for (const modOBJECT* n = node;;) {
    if (modIsHierarchy(parent, n)) return true;
    if (node->parent || (n = n->next) == node) return false;
  }
}

// Unlinks a childless node from its parent's ring and frees it.
void _destroyLeaf(modOBJECT* node) {
  // Detaching moves the parent's child pointer on to the next sibling, which is how modDestroy
  // finds its next leaf. MOD_MSG_FREE must come before the record goes, since the handler still
  // needs the node.
  modDetach(node);
  _modCallCBFunc(nullptr, node, MOD_MSG_FREE, 0);
  _modFreeRecord(node);
}

}  // namespace

void _modFreeRecord(modOBJECT* node) {
  _modKeyListFree(&node->keyCount, &node->keys);
  modHOOK* h = node->hooks;
  while (h) {
    modHOOK* next = h->next;
    h->magic = 0;
    vekFree(h);
    h = next;
  }
  vekFree(node);
}

// ---- Public functions: life ------------------------------------------------------------

modOBJECT* modCreate(uint32_t code) { return _modCreateOfKind(_modFindKind(code)); }

// A null kind gives null, which lets modCreate pass on its lookup result untested.
modOBJECT* _modCreateOfKind(modKIND* kind) {
  if (!kind) return nullptr;
  modOBJECT* node = _allocNode(kind);
  if (!node) return nullptr;
  node->state = (kind->flags & MODK_AUTONAME) ? (MOD_ST_VISIBLE | MOD_ST_AUTONAME) : MOD_ST_VISIBLE;
  // The zeroed block would leave a scale of 0 and empty matrices. The defaults are set before
  // MOD_MSG_INIT, so the handler already finds a usable transform.
  if (modTRS* trs = modGetTRS(node)) {
    trs->marker = MOD_TRS_MARKER;
    trs->scale = {1.0f, 1.0f, 1.0f};
    trs->local = r3dMIdentity;
    trs->world = r3dMIdentity;
  }
  // After a failed MOD_MSG_INIT no MOD_MSG_FREE is sent, so a handler that refuses must itself
  // release what it had allocated.
  if (!_modCallCBFunc(kind, node, MOD_MSG_INIT, 0)) {
    _modFreeRecord(node);
    return nullptr;
  }
  return node;
}

// Children go before their parents, leaf by leaf, so deep trees need no stack.
void modDestroy(modOBJECT* node) {
  if (!node) return;
  modDetach(node);
  modOBJECT* n = node;
  for (;;) {
    while (n->child) n = n->child;
    // The parent is read before _destroyLeaf frees n. For a node with children a (holding a1) and
    // b, the order is a1, a, b, node.
    modOBJECT* parent = n == node ? nullptr : n->parent;
    _destroyLeaf(n);
    if (!parent) return;
    n = parent;
  }
}

void modEmpty(modOBJECT* node) {
  if (node) _modCallCBFunc(nullptr, node, MOD_MSG_EMPTY, 0);
}

// Copies header fields, transform, keys and kind data, but leaves the destination's place in the
// tree, its children and its hooks alone. A 0 from the key copy or from MOD_MSG_COPY comes after
// the destination has been emptied and partly overwritten.
int modCopy(modOBJECT* destination, const modOBJECT* source) {
  if (!destination || !source || destination->kind != source->kind || destination->kindRec != source->kindRec)
    return 0;
  // Without this test a self-copy would empty its own source in the next step.
  if (destination == source) return 1;
  _modCallCBFunc(nullptr, destination, MOD_MSG_EMPTY, 0);
  destination->id = source->id;
  destination->hierId = source->hierId;
  destination->state = source->state;
  destination->exState = source->exState;
  destination->usrState = source->usrState;
  if (source->state & MOD_ST_AUTONAME) {
    // An automatic name is copied directly and then announced with MOD_MSG_RESTORE_NAME, so it
    // does not pass through MOD_MSG_SET_NAME as other names do.
    std::memcpy(destination->name, source->name, sizeof(destination->name));
    _modCallCBFunc(nullptr, destination, MOD_MSG_RESTORE_NAME, 0);
  } else {
    modSetName(destination, source->name);
  }
  destination->fileOffset = source->fileOffset;
  destination->lParam = source->lParam;
  if (_isTRS(source)) *modGetTRS(destination) = *modGetTRS(source);
  if (!_modKeyListCopy(&destination->keyCount, &destination->keys, source->keyCount, source->keys)) return 0;
  return _modCallCBFunc(nullptr, destination, MOD_MSG_COPY, reinterpret_cast<vekPtrInt>(source)) != 0 ? 1 : 0;
}

modOBJECT* modDuplicate(const modOBJECT* source) {
  if (!source || !source->kindRec) return nullptr;
  modOBJECT* node = _allocNode(source->kindRec);
  if (!node) return nullptr;
  // The block was sized from the kind's present extraSize, which may differ from the value in the
  // source's header, so it is kept across the memcpy.
  const uint32_t extra = node->extraSize;
  std::memcpy(node, source, sizeof(modOBJECT));
  node->extraSize = extra;
  // After the memcpy these links, hooks and keys are still the source's. They must be cleared
  // before any failure path, or _modFreeRecord would free the source's hooks and keys.
  node->parent = node->child = nullptr;
  node->hooks = nullptr;
  node->keys = nullptr;
  node->keyCount = 0;
  node->prev = node->next = node;
  if (!_modCallCBFunc(nullptr, node, MOD_MSG_INIT, 0)) {
    _modFreeRecord(node);
    return nullptr;
  }
  // The memcpy covered only the header. The transform follows MOD_MSG_INIT, so nothing the handler
  // sets there can replace the source's values.
  if (_isTRS(source)) *modGetTRS(node) = *modGetTRS(source);
  if (!_modKeyListCopy(&node->keyCount, &node->keys, source->keyCount, source->keys) ||
      !_modCallCBFunc(nullptr, node, MOD_MSG_COPY, reinterpret_cast<vekPtrInt>(source))) {
    // Initialisation has succeeded by now, so the node goes through modDestroy, which sends
    // MOD_MSG_FREE.
    modDestroy(node);
    return nullptr;
  }
  return node;
}

// Level by level: each copy is attached to its parent's copy as soon as it is
// made, so every ring keeps the source's order.
modOBJECT* modDuplicateTree(const modOBJECT* source) {
  modOBJECT* top = modDuplicate(source);
  if (!top) return nullptr;
  std::vector<std::pair<const modOBJECT*, modOBJECT*>> work{{source, top}};
  while (!work.empty()) {
    // The pair is taken by value, because the pop and later emplace_back calls would invalidate a
    // reference into the vector.
    auto [from, to] = work.back();
    work.pop_back();
    for (const modOBJECT* c = from->child; c; c = modGetNextChild(from, c)) {
      modOBJECT* copy = modDuplicate(c);
      if (!copy) {
        // Every copy made so far is already attached below top, so this one call frees them all.
        modDestroy(top);
        return nullptr;
      }
      modAttach(copy, to);
      work.emplace_back(c, copy);
    }
  }
  return top;
}

void modSetName(modOBJECT* node, const char* name) {
  if (!node) return;
  if (!name) name = "";
  // The handler goes first: a nonzero result means it dealt with the name, and the header's field
  // is not written here.
  if (_modCallCBFunc(nullptr, node, MOD_MSG_SET_NAME, reinterpret_cast<vekPtrInt>(name))) return;
  if (name != node->name) vekStrCopy(node->name, sizeof(node->name), name);
}

modTRS* modGetTRS(modOBJECT* node) {
  if (!node || !_isTRS(node)) return nullptr;
  // The cast relies on every MODK_TRS kind placing its modTRS directly behind the header, as
  // modINSTANCE and modMESH do.
  return &reinterpret_cast<modTRSOBJECT*>(node)->trs;
}

const modTRS* modGetTRS(const modOBJECT* node) { return modGetTRS(const_cast<modOBJECT*>(node)); }

// ---- Public functions: tree edits --------------------------------------------------------

// A child that is attached elsewhere is detached first; a parent inside the
// child's own subtree is refused, since it would close a loop.
int modAttach(modOBJECT* child, modOBJECT* parent) {
  if (!child || !parent || _closesLoop(child, parent)) return 0;
  // An attached child moves alone with its subtree, while a parentless one brings its whole ring.
  // The loop test came first, so a refusal changes nothing.
  if (child->parent) modDetach(child);
  if (!parent->child) {
    parent->child = child;
    for (modOBJECT* n = child;; n = n->next) {
      n->parent = parent;
      if (n->next == child) break;
    }
  } else {
    // In a ring, the place in front of the first child is also the last place, so the new nodes
    // are appended: A, B plus C gives A, B, C.
    _spliceBefore(child, parent->child, parent);
  }
  return 1;
}

void modInsert(modOBJECT* node, modOBJECT* before, int makeFirst) {
  if (!node || !before || node == before || !before->parent) return;
  modOBJECT* parent = before->parent;
  if (_closesLoop(node, parent)) return;
  if (node->parent) modDetach(node);
  // Tested after the detach, which may itself have made `before` the first child.
  const bool wasFirst = parent->child == before;
  _spliceBefore(node, before, parent);
  // Unless the child pointer moves, a node put in front of the first child would count as the last
  // one.
  if (makeFirst || wasFirst) parent->child = node;
}

void modReattach(modOBJECT* source, modOBJECT* destination) {
  // This also refuses source == destination, where each detached child would be appended again and
  // the loop would never end.
  if (!source || !destination || modIsHierarchy(destination, source)) return;
  while (modOBJECT* child = source->child) {
    modDetach(child);
    if (child->state & MOD_ST_DISCARD) modDestroy(child);
    else modAttach(child, destination);
  }
}

modOBJECT* modDetach(modOBJECT* node) {
  // A parentless node is returned untouched, so a ring without a parent stays whole.
  if (!node || !node->parent) return node;
  modOBJECT* parent = node->parent;
  if (node->next == node) {
    parent->child = nullptr;
  } else {
    if (parent->child == node) parent->child = node->next;
    node->prev->next = node->next;
    node->next->prev = node->prev;
  }
  node->parent = nullptr;
  node->prev = node->next = node;
  return node;
}

// ---- Public functions: navigation ----------------------------------------------------------

modOBJECT* modFindRoot(modOBJECT* node, uint32_t code) {
  for (modOBJECT* n = node; n; n = n->parent)
    if (n->kind == code) return n;
  return nullptr;
}

// The code list ends at a 0 or after MOD_ROOTEX_MAX codes. The nearest match going up from the
// node itself wins, whatever the order of the codes.
modOBJECT* modFindRootEx(modOBJECT* node, ...) {
  static uint32_t codes[MOD_ROOTEX_MAX];
  int count = 0;
  va_list args;
  va_start(args, node);
  while (count < MOD_ROOTEX_MAX) {
    uint32_t code = va_arg(args, uint32_t);
    if (code == 0) break;
    codes[count++] = code;
  }
  va_end(args);
  for (modOBJECT* n = node; n; n = n->parent)
    for (int i = 0; i < count; ++i)
      if (n->kind == codes[i]) return n;
  return nullptr;
}

// The search wraps round the ring and stops before the node itself, so in A, B, C a search from C
// tries A, then B. A lone node gives null.
modOBJECT* modFindNext(modOBJECT* node, uint32_t code) {
  if (!node) return nullptr;
  code &= MOD_CODE_MASK;
  for (modOBJECT* n = node->next; n != node; n = n->next)
    if (code == MOD_ALL || n->kind == code) return n;
  return nullptr;
}

modOBJECT* modFindPrev(modOBJECT* node, uint32_t code) {
  if (!node) return nullptr;
  code &= MOD_CODE_MASK;
  for (modOBJECT* n = node->prev; n != node; n = n->prev)
    if (code == MOD_ALL || n->kind == code) return n;
  return nullptr;
}

// A node counts as its own ancestor, which _closesLoop and modReattach rely on.
int modIsHierarchy(const modOBJECT* node, const modOBJECT* ancestor) {
  if (!ancestor) return 0;
  for (const modOBJECT* n = node; n; n = n->parent)
    if (n == ancestor) return 1;
  return 0;
}
