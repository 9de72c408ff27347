// Name/value keys of model nodes and the registered keys of kinds: one list
// shape for both, names unique without case, values owned copies.
#include <cstring>

#include "modeldb/mod_local.h"

// ---- Internal functions ---------------------------------------------------------------

bool _modNameEqual(const char* a, const char* b) {
  // Folds just a-z, by subtracting 32, so "Key" equals "KEY" whatever the locale; other bytes must
  // match exactly. Comparing "Key" with "Key1" ends at 0 against '1', before either pointer passes
  // its terminator.
  for (;; ++a, ++b) {
    char x = (*a >= 'a' && *a <= 'z') ? static_cast<char>(*a - 32) : *a;
    char y = (*b >= 'a' && *b <= 'z') ? static_cast<char>(*b - 32) : *b;
    if (x != y) return false;
    if (!x) return true;
  }
}

// Adds a key or replaces the value of an existing one, which keeps its index and the spelling it
// was first added with. Returns 0 for a null name or a failed allocation.
int _modKeyListAdd(int32_t* count, modKEY** keys, const char* name, const char* value) {
  if (!name) return 0;
  int32_t i = _modKeyIndex(name, *count, *keys);
  if (i < 0) {
    // The caller's pointer and count change only after the growth succeeded, so a failure here
    // leaves the list as it was.
    modKEY* grown = static_cast<modKEY*>(vekRealloc(*keys, sizeof(modKEY) * (static_cast<size_t>(*count) + 1)));
    if (!grown) return 0;
    *keys = grown;
    i = (*count)++;
    // Clearing the record makes value null, so the key is valid even if copying the value fails
    // below.
    grown[i] = modKEY{};
    vekStrCopy(grown[i].name, sizeof(grown[i].name), name);
  } else {
    vekFree((*keys)[i].value);
    (*keys)[i].value = nullptr;
  }
  if (!value) return 1;
  (*keys)[i].value = vekStrDup(value);
  return (*keys)[i].value ? 1 : 0;
}

int _modKeyListDelete(int32_t* count, modKEY** keys, const char* name) {
  int32_t i = _modKeyIndex(name, *count, *keys);
  if (i < 0) return 0;
  vekFree((*keys)[i].value);
  // The records behind the gap move down with their value pointers, so ownership goes along and
  // later indices drop by one. With 4 keys and i = 1, 4 - 1 - 1 = 2 records move. The block keeps
  // its size until the next add.
  std::memmove(&(*keys)[i], &(*keys)[i + 1], sizeof(modKEY) * static_cast<size_t>(*count - i - 1));
  --*count;
  return 1;
}

void _modKeyListFree(int32_t* count, modKEY** keys) {
  for (int32_t i = 0; i < *count; ++i) vekFree((*keys)[i].value);
  vekFree(*keys);
  *keys = nullptr;
  *count = 0;
}

// Replaces the destination's keys. The old list is freed first, so the source must not be that
// same list.
int _modKeyListCopy(int32_t* count, modKEY** keys, int32_t srcCount, const modKEY* srcKeys) {
  _modKeyListFree(count, keys);
  if (srcCount <= 0) return 1;
  modKEY* copy = static_cast<modKEY*>(vekCalloc(static_cast<size_t>(srcCount), sizeof(modKEY)));
  if (!copy) return 0;
  *keys = copy;
  *count = srcCount;
  // The count is already set and the values start as null, so a copy that fails halfway still
  // leaves a list that _modKeyListFree can release.
  for (int32_t i = 0; i < srcCount; ++i) {
    std::memcpy(copy[i].name, srcKeys[i].name, sizeof(copy[i].name));
    if (srcKeys[i].value && !(copy[i].value = vekStrDup(srcKeys[i].value))) return 0;
  }
  return 1;
}

static int _getKey(int32_t count, const modKEY* keys, int32_t index, modKEY* key) {
  if (!key || index < 0 || index >= count) return 0;
  std::memcpy(key->name, keys[index].name, sizeof(key->name));
  key->value = keys[index].value;
  return 1;
}

// A null result can mean a missing key or one without value; found tells them apart.
static const char* _findKey(int32_t count, const modKEY* keys, const char* name, int* found) {
  int32_t i = _modKeyIndex(name, count, keys);
  if (found) *found = i >= 0 ? 1 : 0;
  return i >= 0 ? keys[i].value : nullptr;
}

// ---- Public functions ----------------------------------------------------------------------

int32_t _modKeyIndex(const char* name, int32_t count, const modKEY* keys) {
  if (!name || !keys) return -1;
  for (int32_t i = 0; i < count; ++i)
    if (_modNameEqual(keys[i].name, name)) return i;
  return -1;
}

int modAddKey(modOBJECT* node, const char* name, const char* value) {
  return node ? _modKeyListAdd(&node->keyCount, &node->keys, name, value) : 0;
}

int modDeleteKey(modOBJECT* node, const char* name) {
  return node ? _modKeyListDelete(&node->keyCount, &node->keys, name) : 0;
}

const char* modFindKey(const modOBJECT* node, const char* name, int* found) {
  if (!node) {
    // found is written on this path too, so the caller can read it after any call.
    if (found) *found = 0;
    return nullptr;
  }
  return _findKey(node->keyCount, node->keys, name, found);
}

int32_t modGetKeyCount(const modOBJECT* node) { return node ? node->keyCount : 0; }

int modGetKey(const modOBJECT* node, int32_t index, modKEY* key) {
  return node ? _getKey(node->keyCount, node->keys, index, key) : 0;
}

int _modRegAddKey(uint32_t code, const char* name, const char* value) {
  modKIND* kind = _modFindKind(code);
  return kind ? _modKeyListAdd(&kind->keyCount, &kind->keys, name, value) : 0;
}

int _modRegDeleteKey(uint32_t code, const char* name) {
  modKIND* kind = _modFindKind(code);
  return kind ? _modKeyListDelete(&kind->keyCount, &kind->keys, name) : 0;
}

const char* _modRegFindKey(uint32_t code, const char* name, int* found) {
  modKIND* kind = _modFindKind(code);
  if (!kind) {
    if (found) *found = 0;
    return nullptr;
  }
  return _findKey(kind->keyCount, kind->keys, name, found);
}

// An unregistered code gives 0, the same as a kind without keys.
int32_t _modRegGetKeyCount(uint32_t code) {
  modKIND* kind = _modFindKind(code);
  return kind ? kind->keyCount : 0;
}

int _modRegGetKey(uint32_t code, int32_t index, modKEY* key) {
  modKIND* kind = _modFindKind(code);
  return kind ? _getKey(kind->keyCount, kind->keys, index, key) : 0;
}
