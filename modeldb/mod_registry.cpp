// Kind registry of the model database: the 40-slot kind table, message
// dispatch through hooks and user functions, the three hook lists, child
// walks, kind filters, the database root and start-up with the 25 kinds.
#include <cstring>

#include "modeldb/mod_local.h"

// ---- Types --------------------------------------------------------------------------

namespace {

// modInit turns each row into one modRegisterType call. A row names no handler and no node size:
// both are chosen at start-up, from _modKindImpl when it knows the code, else from the raw
// handler.
struct KindRow {
  uint32_t code;
  const char* name;
  uint32_t flags;
};

// Slot order is also the order of header entries in saved files.
constexpr KindRow kKinds[] = {
    {MOD_DESCR, "MOD_DESCR", 0x12},           {MOD_MESH, "MOD_MESH", 0x01},
    {MOD_LIGHT, "MOD_LIGHT", 0x09},           {MOD_CAMERA, "MOD_CAMERA", 0x08},
    {MOD_TEXTURE, "MOD_TEXTURE", 0x00},       {MOD_MATERIAL, "MOD_MATERIAL", 0x08},
    {MOD_GLBTEXTURE, "MOD_GLBTEXTURE", 0x00}, {MOD_HIDING, "MOD_HIDING", 0x02},
    {MOD_COLLISION, "MOD_COLLISION", 0x02},   {MOD_EMPTY, "MOD_EMPTY", 0x08},
    {MOD_INSTANCE, "MOD_INSTANCE", 0x09},     {MOD_MARKER, "MOD_MARKER", 0x09},
    {MOD_SEQUENCE, "MOD_SEQUENCE", 0x08},     {MOD_ANIMATION, "MOD_ANIMATION", 0x02},
    {MOD_SPLINE, "MOD_SPLINE", 0x00},         {MOD_DYNAMIC, "MOD_DYNAMIC", 0x09},
    {MOD_CONSTRAINT, "MOD_CONSTRAINT", 0x00}, {MOD_CHARVOL, "MOD_CHARVOL", 0x00},
    {MOD_VOLUME, "MOD_VOLUME", 0x00},         {MOD_SCRIPT, "MOD_SCRIPT", 0x00},
    {MOD_MODEL, "MOD_MODEL", 0x10},           {MOD_MAT_SHADER, "MOD_MAT_SHADER", 0x00},
    {MOD_FOLDER, "MOD_FOLDER", 0x18},         {MOD_SOUND, "MOD_SOUND", 0x00},
    {MOD_SNDCHANNEL, "MOD_SNDCHANNEL", 0x00},
};

// ---- State --------------------------------------------------------------------------

modKIND s_kinds[MOD_KIND_MAX];
// Slots 0 to s_slotCount - 1 are taken, unregistered ones included. The count falls only when a
// new kind is refused or modTerm clears the table.
int32_t s_slotCount = 0;
// Counts nested modInit calls; only the first one fills the table and only the matching last
// modTerm empties it.
int32_t s_useCount = 0;
// Hooks registered with MOD_ALL. They see messages of every kind, after the hooks of the node and
// of the kind.
modHOOK* s_globalHooks = nullptr;
// The database owns this tree: modSetDBRoot destroys the old root when another one is set, and
// modTerm destroys the last.
modOBJECT* s_root = nullptr;

// ---- Internal functions ----------------------------------------------------------------

// Handler of a slot whose kind was unregistered.
int32_t _modUnregisteredProc(modOBJECT*, uint32_t, vekPtrInt) { return 0; }

// Finds unregistered slots too, which modRegisterType needs to reuse them. Code that wants a
// usable kind goes through _modFindKind.
modKIND* _slotOf(uint32_t code) {
  for (int32_t i = 0; i < s_slotCount; ++i)
    if (s_kinds[i].code == code) return &s_kinds[i];
  return nullptr;
}

void _freeHookList(modHOOK** list) {
  modHOOK* h = *list;
  while (h) {
    // The link must be read before vekFree, since the block is gone afterwards.
    modHOOK* next = h->next;
    h->magic = 0;
    vekFree(h);
    h = next;
  }
  *list = nullptr;
}

// Adds at the tail, so a chain passed along by modCallNextHook runs in order of registration. The
// kind and node stored here tell modUnRegisterHook which list holds the hook: a node means the
// node's list, a kind alone the kind's list, neither the global list.
modHOOK* _appendHook(modHOOK** list, modHookProc callback, modKIND* kind, modOBJECT* node) {
  modHOOK* hook = static_cast<modHOOK*>(vekCalloc(1, sizeof(modHOOK)));
  if (!hook) return nullptr;
  hook->magic = MOD_HOOK_MAGIC;
  hook->callback = callback;
  hook->kind = kind;
  hook->node = node;
  while (*list) list = &(*list)->next;
  *list = hook;
  return hook;
}

// A user function replaces the handler completely; it has to call the handler itself, for instance
// through _modCallSystemFunc, if the normal work is still wanted.
modKindProc _dispatchProc(const modKIND* kind) { return kind->userFunc ? kind->userFunc : kind->handler; }

// The walk callback of a null callback: the node's kind function.
modKindProc _walkProc(const modOBJECT* node, modKindProc callback) {
  // The node here is the parent being walked, so its kind function is called for all its children,
  // whatever their own kinds are. Without a kind record the result is null and the walk visits
  // nothing.
  if (callback || !node->kindRec) return callback;
  return _dispatchProc(node->kindRec);
}

}  // namespace

// False for a null pointer, for a cleared slot without a handler and for a slot left behind by
// modUnRegisterType.
bool _modKindLive(const modKIND* kind) { return kind && kind->handler && kind->handler != _modUnregisteredProc; }

// ---- Public functions: registry -----------------------------------------------------------

int modRegisterType(uint32_t code, uint32_t flags, uint32_t nodeSize, modKindProc handler, const char* name) {
  // A node starts with the common modOBJECT, followed by the transform for kinds flagged MODK_TRS,
  // so a smaller size could not hold what other code reads there.
  if (!handler || nodeSize < sizeof(modOBJECT) + ((flags & MODK_TRS) ? sizeof(modTRS) : 0)) return 0;
  modKIND* slot = _slotOf(code);
  // A live code cannot be registered twice. A dead slot with this code is filled again in place,
  // so pointers to it stay valid and the code stays unique in the table.
  if (slot && _modKindLive(slot)) return 0;
  const bool fresh = slot == nullptr;
  if (fresh) {
    // Only a new code needs a free slot; a dead one can be revived even when the table is full.
    if (s_slotCount >= MOD_KIND_MAX) return 0;
    slot = &s_kinds[s_slotCount];
    *slot = modKIND{};
  }
  slot->code = code;
  slot->flags = flags;
  slot->nodeSize = nodeSize;
  slot->handler = handler;
  vekStrCopy(slot->name, sizeof(slot->name), name ? name : "");
  slot->userFunc = nullptr;
  slot->userData = 0;
  // Counted before the handler gets MOD_MSG_REGISTER, so that the handler can already find its own
  // kind with _modFindKind.
  if (fresh) ++s_slotCount;
  if (handler(nullptr, MOD_MSG_REGISTER, reinterpret_cast<vekPtrInt>(slot)) != 0) return 1;
  // Refused: a new slot is given back, a reused one stays unregistered.
  _modKeyListFree(&slot->keyCount, &slot->keys);
  _freeHookList(&slot->hooks);
  slot->handler = _modUnregisteredProc;
  if (fresh) {
    --s_slotCount;
    *slot = modKIND{};
  }
  return 0;
}

// The slot keeps its place and code, so the other slots do not move and kindRec pointers of
// remaining nodes still point at a valid record.
void modUnRegisterType(uint32_t code) {
  modKIND* kind = _modFindKind(code);
  if (!kind) return;
  // Sent while the key list and the hooks still exist; both are freed only after the handler has
  // had its last message.
  kind->handler(nullptr, MOD_MSG_UNREGISTER, reinterpret_cast<vekPtrInt>(kind));
  kind->handler = _modUnregisteredProc;
  _modKeyListFree(&kind->keyCount, &kind->keys);
  _freeHookList(&kind->hooks);
}

// Files hold runs of nodes of one kind: the last slot found is tried first.
extern "C" modKIND* _modFindKind(uint32_t code) {
  // The remembered index can outlive modTerm, so it is checked against the count and the code
  // before use. If 500 meshes are looked up in a row, the first call scans the table and the other
  // 499 end here.
  static int32_t last = 0;
  if (last < s_slotCount && s_kinds[last].code == code)
    return _modKindLive(&s_kinds[last]) ? &s_kinds[last] : nullptr;
  modKIND* kind = _slotOf(code);
  if (kind) last = static_cast<int32_t>(kind - s_kinds);
  return _modKindLive(kind) ? kind : nullptr;
}

extern "C" modKIND* __modFindKind(uint32_t code) { return _modFindKind(code); }

// The index counts live kinds only and is not a slot number: if slot 0 is unregistered, index 0
// gives slot 1. Calling with 0, 1, 2 and so on until null lists the live kinds.
modKIND* _modGetKind(int32_t index) {
  if (index < 0) return nullptr;
  for (int32_t i = 0; i < s_slotCount; ++i) {
    if (!_modKindLive(&s_kinds[i])) continue;
    if (index-- == 0) return &s_kinds[i];
  }
  return nullptr;
}

// A null function brings the kind's own handler back. MOD_ALL reaches the slots present now; a
// kind registered later starts without a user function.
void modLinkUserFunc(uint32_t code, modKindProc function) {
  if (code == MOD_ALL) {
    for (int32_t i = 0; i < s_slotCount; ++i) s_kinds[i].userFunc = function;
  } else if (modKIND* kind = _modFindKind(code)) {
    kind->userFunc = function;
  }
}

void modLinkUserData(uint32_t code, vekPtrInt value) {
  if (modKIND* kind = _modFindKind(code)) kind->userData = value;
}

// Only records the size. A new slot starts at 0, while a revived slot keeps its earlier value, as
// modRegisterType does not set it.
void modAppendStruct(uint32_t size, uint32_t code) {
  if (code == MOD_ALL) {
    for (int32_t i = 0; i < s_slotCount; ++i) s_kinds[i].extraSize = size;
  } else if (modKIND* kind = _modFindKind(code)) {
    kind->extraSize = size;
  }
}

// The block a node got at its creation: a kind given an extra size later has
// nodes without one.
void* modGetAppStruct(const modOBJECT* node) {
  if (!node || !node->kindRec || node->kindRec->extraSize == 0 || node->extraSize == 0) return nullptr;
  // The extra block lies directly behind the kind's own node data: with a nodeSize of 200 it
  // starts 200 bytes after the node.
  return const_cast<char*>(reinterpret_cast<const char*>(node)) + node->kindRec->nodeSize;
}

int32_t modVersion(int32_t* out) {
  if (out) *out = 0;
  return MOD_VERSION;
}

// ---- Public functions: dispatch ---------------------------------------------------------------

int32_t _modCallCBFunc(modKIND* kind, modOBJECT* node, uint32_t message, vekPtrInt parameter) {
  if (!kind && node) kind = node->kindRec;
  if (!kind) return 0;
  // The order is node hooks, kind hooks, global hooks, then the kind function. Only the head of
  // each list is called here; later hooks run if the one before them calls modCallNextHook. Hook
  // results are dropped, so a hook cannot hold back the kind function or change the returned
  // value.
  if (node && node->hooks) node->hooks->callback(node, message, parameter, node->hooks);
  if (kind->hooks) kind->hooks->callback(node, message, parameter, kind->hooks);
  if (s_globalHooks) s_globalHooks->callback(node, message, parameter, s_globalHooks);
  modKindProc proc = _dispatchProc(kind);
  return proc ? proc(node, message, parameter) : 0;
}

// Goes straight to the kind's handler, past hooks and user function, and accepts only messages
// below MOD_MSG_SYSTEM_END.
int32_t _modCallSystemFunc(modKIND* kind, modOBJECT* node, uint32_t message, vekPtrInt parameter) {
  if (message >= MOD_MSG_SYSTEM_END) return 0;
  if (!kind && node) kind = node->kindRec;
  if (!kind || !kind->handler) return 0;
  return kind->handler(node, message, parameter);
}

int32_t _modPassSystemFunc(modOBJECT* node, uint32_t message, vekPtrInt parameter) {
  if (message >= MOD_MSG_SYSTEM_END) return 0;
  // Without a node the kind comes from the parameter: from the header chunk for
  // MOD_MSG_LOAD_HEADER, otherwise the parameter itself is taken as a modKIND pointer. Callers
  // that pass no node must therefore pass nothing else there.
  modKIND* kind = nullptr;
  if (node) kind = node->kindRec;
  else if (message == MOD_MSG_LOAD_HEADER && parameter)
    kind = reinterpret_cast<const modbHEADERCHUNK*>(parameter)->kind;
  else kind = reinterpret_cast<modKIND*>(parameter);
  if (!kind || !kind->handler) return 0;
  return kind->handler(node, message, parameter);
}

// ---- Public functions: hooks -------------------------------------------------------------------

modHOOK* modRegisterHook(uint32_t code, modHookProc callback) {
  if (!callback) return nullptr;
  if (code == MOD_ALL) return _appendHook(&s_globalHooks, callback, nullptr, nullptr);
  modKIND* kind = _modFindKind(code);
  return kind ? _appendHook(&kind->hooks, callback, kind, nullptr) : nullptr;
}

modHOOK* modRegisterHookObj(modOBJECT* node, modHookProc callback) {
  if (!node || !callback) return nullptr;
  return _appendHook(&node->hooks, callback, node->kindRec, node);
}

int modUnRegisterHook(modHOOK* hook) {
  if (!hook || hook->magic != MOD_HOOK_MAGIC) return 0;
  if (hook->kind && !_modKindLive(hook->kind)) return 0;
  // The node is tested first because a node hook carries its kind as well.
  modHOOK** list = hook->node ? &hook->node->hooks : hook->kind ? &hook->kind->hooks : &s_globalHooks;
  // Walks the links rather than the hooks, so removing the head needs no special case. A hook not
  // found in its list is left alone and 0 is returned.
  for (; *list; list = &(*list)->next) {
    if (*list != hook) continue;
    *list = hook->next;
    hook->magic = 0;
    vekFree(hook);
    return 1;
  }
  return 0;
}

// Returns 1 at the end of the chain. It does not call the kind function, which _modCallCBFunc runs
// itself once the hooks are done.
int32_t modCallNextHook(modHOOK* hook, modOBJECT* node, uint32_t message, vekPtrInt parameter) {
  if (!hook || hook->magic != MOD_HOOK_MAGIC) return 0;
  modHOOK* next = hook->next;
  if (!next) return 1;
  return next->callback(node, message, parameter, next);
}

// ---- Public functions: walks ---------------------------------------------------------------------
// The next sibling is read after the callback. Besides the ring coming back to
// the child the walk started from, a child that left the node (or a first
// child that changed) also ends the walk, so a callback that removes a child
// without asking for a restart cannot make it circle for ever.

int modForAllChild(modOBJECT* node, modKindProc callback, vekPtrInt argument) {
  if (!node) return 1;
  callback = _walkProc(node, callback);
  if (!callback) return 1;
  for (;;) {
    modOBJECT* first = node->child;
    if (!first) return 1;
    modOBJECT* cur = first;
    int32_t r = 0;
    for (;;) {
      r = callback(cur, MOD_MSG_WALK, argument);
      if (r == -1 || r == 0) break;
      modOBJECT* next = cur->next;
      if (next == first || next == node->child || next->parent != node || cur->parent != node) return 1;
      cur = next;
    }
    if (r == 0) return 0;
  }
}

int modForAllChildBack(modOBJECT* node, modKindProc callback, vekPtrInt argument) {
  if (!node) return 1;
  callback = _walkProc(node, callback);
  if (!callback) return 1;
  for (;;) {
    modOBJECT* first = node->child;
    if (!first) return 1;
    // The ring makes the first child's prev the last child; an only child is its own prev and is
    // visited once.
    modOBJECT* cur = first->prev;
    int32_t r = 0;
    for (;;) {
      r = callback(cur, MOD_MSG_WALK, argument);
      if (r == -1 || r == 0) break;
      // Tested after the callback, so the first child is still visited before the walk ends.
      if (cur == first || cur == node->child || cur->parent != node) return 1;
      modOBJECT* prev = cur->prev;
      if (prev->parent != node) return 1;
      cur = prev;
    }
    if (r == 0) return 0;
  }
}

// Start with a null child and pass back each result; null comes when the ring closes, or when the
// given child no longer belongs to this parent.
modOBJECT* modGetNextChild(const modOBJECT* parent, const modOBJECT* child) {
  if (!parent) return nullptr;
  if (!child) return parent->child;
  if (child->parent != parent) return nullptr;
  modOBJECT* next = child->next;
  return next == parent->child ? nullptr : next;
}

modOBJECT* modGetNextChildEx(const modOBJECT* parent, const modOBJECT* child, uint32_t code) {
  for (modOBJECT* c = modGetNextChild(parent, child); c; c = modGetNextChild(parent, c))
    if (c->kind == code) return c;
  return nullptr;
}

// ---- Public functions: filters ---------------------------------------------------------------------

void modInitFilter(modFILTER* filter) {
  if (!filter) return;
  for (int32_t i = 0; i < MOD_KIND_MAX; ++i) {
    filter->codes[i] = i < s_slotCount ? s_kinds[i].code : 0;
    filter->enable[i] = 1;
  }
}

void modSetActiveFilter(const modFILTER* filter) {
  if (!filter) return;
  for (int32_t i = 0; i < s_slotCount; ++i) {
    // Despite its name, MODK_FILTERED marks kinds that pass a search with MODF_FILTER. The flag
    // sits in the shared table, so it holds for all such searches until the next call.
    if (filter->enable[i]) s_kinds[i].flags |= MODK_FILTERED;
    else s_kinds[i].flags &= ~MODK_FILTERED;
  }
}

void modSetFilterKind(modFILTER* filter, uint32_t code, int32_t value) {
  if (!filter) return;
  for (int32_t i = 0; i < MOD_KIND_MAX; ++i)
    if (code == MOD_ALL || filter->codes[i] == code) filter->enable[i] = value;
}

// An unknown code gives 0, the same answer as a disabled kind.
int32_t modGetFilterKind(const modFILTER* filter, uint32_t code) {
  if (!filter) return 0;
  for (int32_t i = 0; i < MOD_KIND_MAX; ++i)
    if (filter->codes[i] == code) return filter->enable[i];
  return 0;
}

// ---- Public functions: root and life cycle -------------------------------------------------------------

modOBJECT* modGetDBRoot() { return s_root; }

void modSetDBRoot(modOBJECT* node) {
  // The old tree is destroyed while s_root still points to it; setting the same node again must
  // not destroy it.
  if (s_root && s_root != node) modDestroy(s_root);
  s_root = node;
}

int modInit() {
  if (s_useCount++ > 0) return 1;
  int ok = 1;
  for (const KindRow& row : kKinds) {
    const _modKINDIMPL* impl = _modKindImpl(row.code);
    // Node size and handler must come from the same source, because the raw handler expects its
    // own node layout.
    uint32_t size = impl ? impl->nodeSize : _modRawNodeSize(row.flags);
    modKindProc proc = impl ? impl->handler : _modRawProc;
    // A refused kind does not stop the others from being registered; it only turns the result to
    // 0.
    if (!modRegisterType(row.code, row.flags, size, proc, row.name)) ok = 0;
  }
  return ok;
}

int32_t modTerm() {
  if (s_useCount <= 0) return 0;
  if (--s_useCount > 0) return s_useCount;
  // The tree goes first, while the kinds of its nodes are still registered.
  modSetDBRoot(nullptr);
  // Unregistering leaves s_slotCount unchanged, so this loop reaches every slot; the slots are
  // cleared only afterwards.
  for (int32_t i = 0; i < s_slotCount; ++i) modUnRegisterType(s_kinds[i].code);
  for (int32_t i = 0; i < s_slotCount; ++i) s_kinds[i] = modKIND{};
  s_slotCount = 0;
  _freeHookList(&s_globalHooks);
  _modMeshAheadTerm();
  return 0;
}
