// Configuration stores in memory: the three stores, the default section, the
// section and value pools, typed getters and setters with their callbacks and
// defaults, and the missing-key callback. Files are read and written by
// vek_cfgfile.cpp; the stores come up and go down with vekInit/vekTerm.
#include "core/framework/vek_cfg_local.h"

#include <algorithm>
#include <cstring>
#include <vector>

// ---- state -----------------------------------------------------------------

namespace {

constexpr int32_t SECTION_CAPACITY = 50;
constexpr int32_t SECTION_GROWTH = 20;
constexpr int32_t VALUE_CAPACITY = 200;
constexpr int32_t VALUE_GROWTH = 50;
constexpr uint16_t MAX_SIZE = 0xFFFF;

vekCFGSTORE* g_app = nullptr;
vekCFGSTORE* g_common = nullptr;
vekCFGSTORE* g_session = nullptr;
vekCFGSECTION* g_default = nullptr;
vekPOOL* g_sectionPool = nullptr;
vekPOOL* g_valuePool = nullptr;
// Set in a module library's copy: the stores are the host's.
const vekCFGHOOKS* g_hooks = nullptr;

void missingNothing(vekPtrInt, const char*, const char*) {}
vekCFGMISSINGCB g_missing = missingNothing;

// The getters' and setters' recent finds in the three stores, a value or
// none, by the addresses of the caller's texts (the game reads the same
// settings every frame). A find is used again only while the texts still
// equal the names they held (a text buffer reused for another name looks its
// value up); any section or value made or freed forgets them all, so the same
// names find the same value. The host's copy only: a module library's copy
// never sees the host's stores change.
struct RecentFind {
  vekPtrInt kind;
  const char* section;  // null: the default section
  const char* key;
  vekCFGVALUE* value;                 // null: not there
  uint32_t generation;                // g_recentGeneration when found
  char sectionName[VEKCFG_NAME_MAX];  // the texts' names when found, cut
  char keyName[VEKCFG_NAME_MAX];
};
constexpr uint32_t RECENT_FINDS = 256;  // a power of two
RecentFind g_recent[RECENT_FINDS];
uint32_t g_recentGeneration = 1;  // moves on to forget them all

// The names' index: the first section of a name in a store's list and the
// first value of a name in a section's list, found by a hash of the list's
// owner and the name without case, so a find costs the same however many
// settings there are. Records only ever go on a list's front, so an add makes
// the new one its name's entry; they are only freed a whole list at a time,
// which marks the index stale, built again at the next find. It covers the
// host's three stores and the default section: other stores, and every list
// while a module library's copy works through the hooks, are searched along
// their lists. Such a copy tells the host of its adds and frees by the hooks'
// change call.
struct IndexSlot {
  const void* owner;  // null: free slot
  void* record;       // a section or a value
  const char* name;   // the record's name
  uint32_t hash;
};
std::vector<IndexSlot> g_index;  // a power of two long, at most half used
size_t g_indexUsed = 0;
bool g_indexStale = true;
uint32_t g_changes = 0;  // vekCfgChangeCount

// ---- internal functions ----------------------------------------------------

void setName(char* dst, const char* name) { vekStrCopy(dst, VEKCFG_NAME_MAX, name); }

bool hasBlock(uint16_t type) {
  return type == VEKCFG_STRING || type == VEKCFG_BINARY || type == VEKCFG_VEC2 || type == VEKCFG_VEC3;
}

// Replaces a value's block by a copy of `size` bytes (none for 0).
bool replaceBlock(vekCFGVALUE* v, const void* data, uint16_t size) {
  void* copy = nullptr;
  if (size) {
    copy = vekMalloc(size);
    if (!copy) return false;
    std::memcpy(copy, data, size);
  }
  vekFree(v->data.block);
  v->data.block = copy;
  v->size = size;
  return true;
}

// A string copy always ends in its zero, so the block stays a C text even
// when a very long text is cut to the 16-bit size.
bool replaceText(vekCFGVALUE* v, const char* text) {
  if (!text) return replaceBlock(v, nullptr, 0);
  size_t n = std::strlen(text);
  if (n > MAX_SIZE - 1u) n = MAX_SIZE - 1u;
  char* copy = static_cast<char*>(vekMalloc(n + 1));
  if (!copy) return false;
  std::memcpy(copy, text, n);
  copy[n] = 0;
  vekFree(v->data.block);
  v->data.block = copy;
  v->size = static_cast<uint16_t>(n + 1);
  return true;
}

int32_t notify(vekCFGVALUE* v, int32_t op, vekPtrInt data) { return v->callback ? v->callback(v, op, data) : 0; }

vekPtrInt currentData(vekCFGVALUE* v) {
  if (v->type == VEKCFG_INT) return v->data.i;
  if (v->type == VEKCFG_FLOAT) return reinterpret_cast<vekPtrInt>(&v->data.f);
  return reinterpret_cast<vekPtrInt>(v->data.block);
}

void forgetRecent() {
  if (++g_recentGeneration != 0) return;
  for (RecentFind& r : g_recent) r = RecentFind{};
  g_recentGeneration = 1;
}

RecentFind* recentSlot(vekPtrInt kind, const char* section, const char* key) {
  if (g_hooks || !key) return nullptr;
  if (kind != VEKCFG_APP && kind != VEKCFG_APP2 && kind != VEKCFG_COMMON && kind != VEKCFG_SESSION) return nullptr;
  uintptr_t h = reinterpret_cast<uintptr_t>(section) * 31u + reinterpret_cast<uintptr_t>(key);
  h = (h ^ (h >> 9)) + static_cast<uintptr_t>(kind);
  return &g_recent[(h >> 3) & (RECENT_FINDS - 1)];
}

// A name as the lists compare it: cut like a stored name (into `cut`), and
// its hash with the owner's, ASCII letters without case.
uint32_t nameHash(const void* owner, const char* name, char* cut) {
  uint64_t h = 1469598103934665603ull ^ reinterpret_cast<uintptr_t>(owner);
  int n = 0;
  for (; name[n] && n < VEKCFG_NAME_MAX - 1; ++n) {
    unsigned char c = static_cast<unsigned char>(name[n]);
    cut[n] = static_cast<char>(c);
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
    h = (h ^ c) * 1099511628211ull;
  }
  cut[n] = 0;
  return static_cast<uint32_t>(h ^ (h >> 32));
}

bool indexed(const vekCFGSTORE* store) {
  return !g_hooks && store && (store == g_app || store == g_common || store == g_session);
}
bool indexed(const vekCFGSECTION* section) {
  return !g_hooks && section && (section == g_default || indexed(section->store));
}

IndexSlot* indexSlot(const void* owner, const char* cut, uint32_t hash) {
  const size_t mask = g_index.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    IndexSlot& slot = g_index[i];
    if (!slot.owner || (slot.owner == owner && slot.hash == hash && _vekNameEquals(slot.name, cut))) return &slot;
  }
}

// With `replace` the record becomes its name's entry (it went on the list's
// front); without, an earlier entry stays (building goes front to back).
void indexPut(const void* owner, void* record, const char* name, bool replace) {
  if ((g_indexUsed + 1) * 2 > g_index.size()) {
    std::vector<IndexSlot> old(std::max<size_t>(g_index.size() * 2, 1024));
    old.swap(g_index);
    g_indexUsed = 0;
    for (const IndexSlot& slot : old)
      if (slot.owner) indexPut(slot.owner, slot.record, slot.name, false);
  }
  char cut[VEKCFG_NAME_MAX];
  const uint32_t hash = nameHash(owner, name, cut);
  IndexSlot* slot = indexSlot(owner, cut, hash);
  if (!slot->owner) ++g_indexUsed;
  else if (!replace) return;
  *slot = IndexSlot{owner, record, name, hash};
}

void buildIndex() {
  std::fill(g_index.begin(), g_index.end(), IndexSlot{});
  g_indexUsed = 0;
  g_indexStale = false;
  auto putValues = [](vekCFGSECTION* sec) {
    for (vekCFGVALUE* v = sec->values; v; v = v->next) indexPut(sec, v, v->name, false);
  };
  for (vekCFGSTORE* s : {g_app, g_common, g_session}) {
    if (!s) continue;
    for (vekCFGSECTION* sec = s->sections; sec; sec = sec->next) {
      indexPut(s, sec, sec->name, false);
      putValues(sec);
    }
  }
  if (g_default) putValues(g_default);
}

// The first record of `name` on the owner's list, through the index.
void* indexFind(const void* owner, const char* name) {
  if (g_indexStale) buildIndex();
  if (g_index.empty()) return nullptr;
  char cut[VEKCFG_NAME_MAX];
  const uint32_t hash = nameHash(owner, name, cut);
  return indexSlot(owner, cut, hash)->record;
}

// Every add and free of a section or value: the recent finds go, the index
// takes the new record or goes stale, and the change count moves on.
void noteChange(const void* owner, void* record, const char* name) {
  forgetRecent();
  ++g_changes;
  if (g_hooks) {
    if (g_hooks->changed) g_hooks->changed();
    return;
  }
  if (!g_indexStale && record) indexPut(owner, record, name, true);
  else g_indexStale = true;
}

// The section a getter or setter looks in: the named one, else the default.
vekCFGVALUE* lookup(vekPtrInt kind, const char* section, const char* key, uint16_t type) {
  RecentFind* recent = recentSlot(kind, section, key);
  vekCFGVALUE* v = nullptr;
  if (recent && recent->generation == g_recentGeneration && recent->kind == kind && recent->section == section &&
      recent->key == key && _vekNameEquals(recent->keyName, key) &&
      (!section || _vekNameEquals(recent->sectionName, section))) {
    v = recent->value;
  } else {
    vekCFGSTORE* s = vekCfgGetStore(kind);
    vekCFGSECTION* sec = (s && section) ? vekCfgFindSection(kind, section) : nullptr;
    if (!sec) sec = vekCfgGetDefaultSection();
    v = s ? vekCfgFindValue(sec, key, 0) : nullptr;
    if (recent) {
      *recent = RecentFind{kind, section, key, v, g_recentGeneration, {}, {}};
      setName(recent->keyName, key);
      if (section) setName(recent->sectionName, section);
    }
  }
  if (!v || (type && v->type != type)) {
    g_missing(kind, section, key);
    return nullptr;
  }
  return v;
}

vekCFGVALUE* addTyped(vekPtrInt kind, const char* section, const char* key) {
  if (!vekCfgGetStore(kind)) return nullptr;
  vekCFGSECTION* sec = vekCfgFindSection(kind, section);
  return sec ? vekCfgFindValue(sec, key, 1) : nullptr;
}

// Int and float values always take their type, whatever they were.
vekCFGVALUE* addWord(vekPtrInt kind, const char* section, const char* key, uint16_t type) {
  vekCFGVALUE* v = addTyped(kind, section, key);
  if (!v) return nullptr;
  if (hasBlock(v->type)) replaceBlock(v, nullptr, 0);
  v->type = type;
  v->size = 4;
  return v;
}

// The int getter's reading of the value `lookup` found (null: missing, told already).
int readInt(vekCFGVALUE* v, vekPtrInt kind, const char* section, const char* key, int32_t* out) {
  if (!v) return 0;
  if (v->type != VEKCFG_INT && v->type != VEKCFG_FLOAT) {
    g_missing(kind, section, key);
    return 0;
  }
  if (!out) return 0;
  if (notify(v, VEKCFG_OP_GET, reinterpret_cast<vekPtrInt>(out))) return 1;
  *out = v->data.i;
  return 1;
}

void freeValues(vekCFGSECTION* sec) {
  noteChange(nullptr, nullptr, nullptr);
  vekCFGVALUE* v = sec->values;
  while (v) {
    vekCFGVALUE* next = v->next;
    if (hasBlock(v->type)) vekFree(v->data.block);
    vekPoolFree(g_valuePool, v);
    v = next;
  }
  sec->values = nullptr;
}

}  // namespace

// ---- internal functions shared with the file code --------------------------

bool _vekNameEquals(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x == y) {  // callers mostly write a name as it is stored
      if (!x) return true;
      continue;
    }
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
    if (!x) return true;
  }
}

vekCFGSECTION* _veksNewSection(vekCFGSTORE* store, const char* name) {
  vekPOOL* pool = vekCfgSectionPool();
  if (!pool) return nullptr;
  auto* sec = static_cast<vekCFGSECTION*>(vekPoolCalloc(pool, 1));
  if (!sec) return nullptr;
  setName(sec->name, name);
  sec->store = store;
  sec->next = store->sections;
  store->sections = sec;
  noteChange(store, indexed(store) ? sec : nullptr, sec->name);
  return sec;
}

vekCFGVALUE* _veksNewValue(vekCFGSECTION* section, const char* name) {
  vekPOOL* pool = vekCfgValuePool();
  if (!pool) return nullptr;
  auto* v = static_cast<vekCFGVALUE*>(vekPoolCalloc(pool, 1));
  if (!v) return nullptr;
  setName(v->name, name);
  v->section = section;
  v->next = section->values;
  section->values = v;
  noteChange(section, indexed(section) ? v : nullptr, v->name);
  return v;
}

int _vekCfgCreateStores() {
  if (g_app) return 1;
  g_app = static_cast<vekCFGSTORE*>(vekCalloc(1, sizeof(vekCFGSTORE)));
  g_common = static_cast<vekCFGSTORE*>(vekCalloc(1, sizeof(vekCFGSTORE)));
  g_session = static_cast<vekCFGSTORE*>(vekCalloc(1, sizeof(vekCFGSTORE)));
  g_default = static_cast<vekCFGSECTION*>(vekCalloc(1, sizeof(vekCFGSECTION)));
  g_sectionPool = vekPoolCreate(sizeof(vekCFGSECTION), SECTION_CAPACITY, SECTION_GROWTH);
  g_valuePool = vekPoolCreate(sizeof(vekCFGVALUE), VALUE_CAPACITY, VALUE_GROWTH);
  if (!g_app || !g_common || !g_session || !g_default || !g_sectionPool || !g_valuePool) {
    _vekCfgDestroyStores();
    return 0;
  }
  g_app->magic = g_common->magic = g_session->magic = VEKCFG_MAGIC;
  noteChange(nullptr, nullptr, nullptr);
  return 1;
}

void _vekCfgDestroyStores() {
  noteChange(nullptr, nullptr, nullptr);
  for (vekCFGSTORE* s : {g_app, g_common, g_session})
    if (s) _veksClear(reinterpret_cast<vekPtrInt>(s));
  if (g_default && g_valuePool) freeValues(g_default);
  if (g_sectionPool) vekPoolDestroy(g_sectionPool);
  if (g_valuePool) vekPoolDestroy(g_valuePool);
  vekFree(g_app);
  vekFree(g_common);
  vekFree(g_session);
  vekFree(g_default);
  g_app = g_common = g_session = nullptr;
  g_default = nullptr;
  g_sectionPool = g_valuePool = nullptr;
}

void _veksClear(vekPtrInt kind) {
  vekCFGSTORE* s = vekCfgGetStore(kind);
  if (!s) return;
  noteChange(nullptr, nullptr, nullptr);
  vekCFGSECTION* sec = s->sections;
  while (sec) {
    vekCFGSECTION* next = sec->next;
    freeValues(sec);
    vekPoolFree(g_sectionPool, sec);
    sec = next;
  }
  std::memset(s, 0, sizeof *s);
}

// ---- public functions ------------------------------------------------------

vekCFGSTORE* vekCfgGetStore(vekPtrInt kind) {
  if (g_hooks) return g_hooks->store ? g_hooks->store(kind) : nullptr;
  if (!g_app) return nullptr;
  switch (kind) {
    case VEKCFG_APP:
    case VEKCFG_APP2: return g_app;
    case VEKCFG_COMMON: return g_common;
    case VEKCFG_SESSION: return g_session;
    default: break;
  }
  // Small and negative numbers are kinds nobody defined, never records.
  if (kind < 0x10000) return nullptr;
  return reinterpret_cast<vekCFGSTORE*>(kind);
}

vekCFGSECTION* vekCfgGetDefaultSection() {
  if (g_hooks) return g_hooks->defaultSection ? g_hooks->defaultSection() : nullptr;
  return g_default;
}
vekPOOL* vekCfgSectionPool() { return g_hooks ? g_hooks->sectionPool : g_sectionPool; }
vekPOOL* vekCfgValuePool() { return g_hooks ? g_hooks->valuePool : g_valuePool; }
// The host's own lists change under a copy that works through hooks: the
// index is built again once the hooks go, and records kept go either way.
void vekCfgSetHooks(const vekCFGHOOKS* hooks) {
  g_hooks = hooks;
  ++g_changes;
  g_indexStale = true;
  forgetRecent();
}
void vekCfgNoteChange() {
  ++g_changes;
  g_indexStale = true;
  forgetRecent();
}
uint32_t vekCfgChangeCount() { return g_changes; }

int vekCfgAddSection(vekPtrInt kind, const char* section) {
  vekCFGSTORE* s = vekCfgGetStore(kind);
  if (!s || !section) return 0;
  if (vekCfgFindSection(kind, section)) return 1;
  return _veksNewSection(s, section) ? 1 : 0;
}

vekCFGSECTION* vekCfgFindSection(vekPtrInt kind, const char* section) {
  if (!section) return vekCfgGetDefaultSection();
  vekCFGSTORE* s = vekCfgGetStore(kind);
  if (!s) return nullptr;
  if (indexed(s)) return static_cast<vekCFGSECTION*>(indexFind(s, section));
  char name[VEKCFG_NAME_MAX];
  setName(name, section);  // stored names were cut the same way
  for (vekCFGSECTION* sec = s->sections; sec; sec = sec->next)
    if (_vekNameEquals(sec->name, name)) return sec;
  return nullptr;
}

vekCFGVALUE* vekCfgFindValue(vekCFGSECTION* section, const char* key, int32_t create) {
  if (!section) section = vekCfgGetDefaultSection();
  if (!section || !key) return nullptr;
  if (indexed(section)) {
    if (auto* v = static_cast<vekCFGVALUE*>(indexFind(section, key))) return v;
  }
  char name[VEKCFG_NAME_MAX];
  setName(name, key);
  if (!indexed(section)) {
    for (vekCFGVALUE* v = section->values; v; v = v->next)
      if (_vekNameEquals(v->name, name)) return v;
  }
  if (!create) return nullptr;
  vekCFGVALUE* v = _veksNewValue(section, name);
  if (v) v->flags = VEKCFG_NOT_LOADED;
  return v;
}

vekCFGVALUE* vekCfgAddInt(vekPtrInt kind, const char* section, const char* key) {
  return addWord(kind, section, key, VEKCFG_INT);
}

vekCFGVALUE* vekCfgAddFloat(vekPtrInt kind, const char* section, const char* key) {
  return addWord(kind, section, key, VEKCFG_FLOAT);
}

vekCFGVALUE* vekCfgAddString(vekPtrInt kind, const char* section, const char* key, uint16_t maximum) {
  vekCFGVALUE* v = addTyped(kind, section, key);
  if (!v) return nullptr;
  v->maximum = maximum;
  if (v->type == 0) {
    v->type = VEKCFG_STRING;
    v->size = 0;
  }
  return v;
}

vekCFGVALUE* vekCfgAddBinary(vekPtrInt kind, const char* section, const char* key, uint16_t maximum) {
  vekCFGVALUE* v = addTyped(kind, section, key);
  if (!v) return nullptr;
  if (v->type == 0) {
    v->type = VEKCFG_BINARY;
    v->maximum = maximum;
    v->size = 0;
  }
  return v;
}

int vekCfgSetValueInfo(vekCFGVALUE* v, uint16_t attributeA, uint16_t attributeB, uint16_t flags,
                       vekCFGCB callback) {
  if (!v) return 0;
  v->attributeA = attributeA;
  v->attributeB = attributeB;
  v->flags |= flags;
  v->callback = callback;
  notify(v, VEKCFG_OP_REGISTER, 0);
  if (!(v->flags & VEKCFG_NOT_LOADED) && v->type >= VEKCFG_INT && v->type <= VEKCFG_VEC3)
    notify(v, VEKCFG_OP_SET, currentData(v));
  return 1;
}

// A value read from a file keeps its value: the user's setting wins over the
// program's default. Only an int records its default either way.
int vekCfgSetDefaultInt(vekCFGVALUE* v, int32_t def) {
  if (!v || v->type != VEKCFG_INT) return 0;
  v->defaultInt = def;
  v->flags |= VEKCFG_HAS_DEFAULT;
  if (v->flags & VEKCFG_NOT_LOADED) {
    v->data.i = def;
    notify(v, VEKCFG_OP_SET, def);
  }
  return 1;
}

int vekCfgSetDefaultFloat(vekCFGVALUE* v, double def) {
  if (!v || v->type != VEKCFG_FLOAT) return 0;
  if (v->flags & VEKCFG_NOT_LOADED) {
    v->data.f = static_cast<float>(def);
    notify(v, VEKCFG_OP_SET, reinterpret_cast<vekPtrInt>(&v->data.f));
  }
  return 1;
}

int vekCfgSetDefaultString(vekCFGVALUE* v, const char* def) {
  if (!v || v->type != VEKCFG_STRING) return 0;
  if ((v->flags & VEKCFG_NOT_LOADED) && replaceText(v, def))
    notify(v, VEKCFG_OP_SET, reinterpret_cast<vekPtrInt>(def));
  return 1;
}

int vekCfgSetDefaultBinary(vekCFGVALUE* v, uint32_t size, const void* def) {
  if (!v || v->type != VEKCFG_BINARY) return 0;
  uint16_t n = static_cast<uint16_t>(size & 0xFFFF);
  if (!def) n = 0;
  if ((v->flags & VEKCFG_NOT_LOADED) && replaceBlock(v, def, n))
    notify(v, VEKCFG_OP_SET, reinterpret_cast<vekPtrInt>(v->data.block));
  return 1;
}

int vekCfgSetDefaultVector(vekCFGVALUE* v, const float* def) {
  if (!v || (v->type != VEKCFG_VEC2 && v->type != VEKCFG_VEC3)) return 0;
  if (!(v->flags & VEKCFG_NOT_LOADED)) return 1;
  size_t want = v->type == VEKCFG_VEC2 ? 8 : 12;
  if (v->data.block && def && v->size >= want) std::memcpy(v->data.block, def, want);
  notify(v, VEKCFG_OP_SET, reinterpret_cast<vekPtrInt>(v->data.block));
  return 1;
}

vekCFGVALUE* vekCfgGetValueAt(vekPtrInt kind, const char* section, int32_t index, uint32_t* type) {
  if (index < 0 || !vekCfgGetStore(kind)) return nullptr;
  vekCFGSECTION* sec = vekCfgFindSection(kind, section);
  if (!sec) return nullptr;
  vekCFGVALUE* v = sec->values;
  for (int32_t i = 0; v && i < index; ++i) v = v->next;
  if (v && type) *type = v->type;
  return v;
}

// Int reads accept ints and floats (the raw word); a block value has no int
// to give and counts as the wrong type.
int vekCfgGetInt(vekPtrInt kind, const char* section, const char* key, int32_t* out) {
  return readInt(lookup(kind, section, key, 0), kind, section, key, out);
}

// A kept record is used only where the long way would read the word without
// a callback or a missing key; the long way keeps whatever record it found
// (the count is taken before a GET callback that might add or free).
int vekCfgGetIntKept(vekCFGKEPT* kept, vekPtrInt kind, const char* section, const char* key, int32_t* out) {
  vekCFGVALUE* v = kept->value;
  if (v && kept->count == g_changes && out && !v->callback && (v->type == VEKCFG_INT || v->type == VEKCFG_FLOAT)) {
    *out = v->data.i;
    return 1;
  }
  v = lookup(kind, section, key, 0);
  kept->value = g_hooks ? nullptr : v;
  kept->count = g_changes;
  return readInt(v, kind, section, key, out);
}

// A record kept since the last add or free is still in its section: only a
// read without one needs the presence test.
int vekCfgGetIntKeptQuiet(vekCFGKEPT* kept, vekPtrInt kind, const char* section, const char* key, int32_t* out) {
  if (!kept->value || kept->count != g_changes) {
    vekCFGSECTION* sec = vekCfgFindSection(kind, section);
    if (!sec || !vekCfgFindValue(sec, key, 0)) {
      kept->value = nullptr;
      return 0;
    }
  }
  return vekCfgGetIntKept(kept, kind, section, key, out);
}

int vekCfgHasKey(vekPtrInt kind, const char* section, const char* key) {
  vekCFGSECTION* sec = vekCfgGetStore(kind) ? vekCfgFindSection(kind, section) : nullptr;
  return sec && key && vekCfgFindValue(sec, key, 0) ? 1 : 0;
}

int vekCfgGetIntIfPresent(vekPtrInt kind, const char* section, const char* key, int32_t* out) {
  return vekCfgHasKey(kind, section, key) ? vekCfgGetInt(kind, section, key, out) : 0;
}

int vekCfgGetFloatIfPresent(vekPtrInt kind, const char* section, const char* key, float* out) {
  return vekCfgHasKey(kind, section, key) ? vekCfgGetFloat(kind, section, key, out) : 0;
}

int32_t vekCfgIntOr(vekPtrInt kind, const char* section, const char* key, int32_t fallback) {
  int32_t value = fallback;
  vekCfgGetIntIfPresent(kind, section, key, &value);
  return value;
}

float vekCfgFloatOr(vekPtrInt kind, const char* section, const char* key, float fallback) {
  float value = fallback;
  vekCfgGetFloatIfPresent(kind, section, key, &value);
  return value;
}

int vekCfgGetNumberIfPresent(vekPtrInt kind, const char* section, const char* key, float* out) {
  if (!vekCfgHasKey(kind, section, key)) return 0;
  const vekCFGVALUE* v = vekCfgFindValue(vekCfgFindSection(kind, section), key, 0);
  if (v->type == VEKCFG_FLOAT) return vekCfgGetFloat(kind, section, key, out);
  int32_t i = 0;
  if (v->type != VEKCFG_INT || !out || !vekCfgGetInt(kind, section, key, &i)) return 0;
  *out = static_cast<float>(i);
  return 1;
}

int vekCfgGetFloat(vekPtrInt kind, const char* section, const char* key, float* out) {
  vekCFGVALUE* v = lookup(kind, section, key, VEKCFG_FLOAT);
  if (!v || !out) return 0;
  if (notify(v, VEKCFG_OP_GET, reinterpret_cast<vekPtrInt>(out))) return 1;
  *out = v->data.f;
  return 1;
}

int vekCfgGetString(vekPtrInt kind, const char* section, const char* key, char* buffer, int32_t size) {
  vekCFGVALUE* v = lookup(kind, section, key, VEKCFG_STRING);
  if (!v || !buffer || size <= 0) return 0;
  if (notify(v, VEKCFG_OP_GET, reinterpret_cast<vekPtrInt>(buffer))) return 1;
  size_t n = v->data.block ? v->size : 0;
  if (n > static_cast<size_t>(size)) n = static_cast<size_t>(size);
  if (n) std::memcpy(buffer, v->data.block, n);
  else buffer[0] = 0;
  buffer[size - 1] = 0;
  return 1;
}

int vekCfgGetBinary(vekPtrInt kind, const char* section, const char* key, void* buffer, int32_t* size) {
  vekCFGVALUE* v = lookup(kind, section, key, VEKCFG_BINARY);
  if (!v || !size) return 0;
  if (notify(v, VEKCFG_OP_GET, reinterpret_cast<vekPtrInt>(buffer))) return 1;
  size_t n = v->data.block ? v->size : 0;
  size_t room = *size > 0 ? static_cast<size_t>(*size) : 0;
  if (!buffer) room = 0;
  if (n > room) n = room;
  if (n) std::memcpy(buffer, v->data.block, n);
  *size = static_cast<int32_t>(n);
  return 1;
}

void vekCfgSetInt(vekPtrInt kind, const char* section, const char* key, int32_t value) {
  vekCFGVALUE* v = lookup(kind, section, key, VEKCFG_INT);
  if (!v) return;
  v->data.i = value;
  notify(v, VEKCFG_OP_SET, value);
}

void vekCfgSetString(vekPtrInt kind, const char* section, const char* key, const char* text) {
  vekCFGVALUE* v = lookup(kind, section, key, VEKCFG_STRING);
  if (!v || !replaceText(v, text)) return;
  notify(v, VEKCFG_OP_SET, reinterpret_cast<vekPtrInt>(text));
}

void vekCfgSetBinary(vekPtrInt kind, const char* section, const char* key, const void* data, int32_t size) {
  vekCFGVALUE* v = lookup(kind, section, key, VEKCFG_BINARY);
  if (!v || !data || size < 0) return;
  uint32_t n = static_cast<uint32_t>(size);
  if (n > v->maximum) n = v->maximum;
  if (!replaceBlock(v, data, static_cast<uint16_t>(n))) return;
  notify(v, VEKCFG_OP_SET, reinterpret_cast<vekPtrInt>(data));
}

void vekCfgSetMissingCB(vekCFGMISSINGCB callback) { g_missing = callback ? callback : missingNothing; }
