// Variable lists: slots of variable copies found by name without case. A
// deleted variable leaves an empty slot that the next add reuses.
#include <strings.h>

#include <cstdarg>
#include <cstring>

#include "core/dataio/tio_local.h"

// ---- Internal functions -----------------------------------------------------------

static bool _good(const tioVLIST* list) { return list && list->magic == 'VLST'; }

// ---- Public functions -------------------------------------------------------------

tioVLIST* tioVListCreate() {
  tioVLIST* list = static_cast<tioVLIST*>(vekCalloc(1, sizeof(tioVLIST)));
  // The zeroed struct already is an empty list; the magic is what makes _good accept it.
  if (list) list->magic = 'VLST';
  return list;
}

// The list stays usable afterwards. Empty slots need no test because tioDestroyVar ignores null.
void tioVListDeleteAll(tioVLIST* list) {
  if (!_good(list)) return;
  for (int32_t i = 0; i < list->count; ++i) tioDestroyVar(list->slots[i]);
  vekFree(list->slots);
  list->slots = nullptr;
  list->count = 0;
}

void tioVListDestroy(tioVLIST* list) {
  if (!_good(list)) return;
  tioVListDeleteAll(list);
  list->magic = 0;
  vekFree(list);
}

tioVLIST* tioVListDuplicate(const tioVLIST* list) {
  if (!_good(list)) return nullptr;
  tioVLIST* copy = tioVListCreate();
  if (!copy) return nullptr;
  for (int32_t i = 0; i < list->count; ++i) {
    // Empty slots are skipped, so slot numbers may differ in the copy: A, empty, B becomes A, B.
    // If one variable can't be added, the partial copy is destroyed and null is returned.
    if (list->slots[i] && tioVListAddVarNmb(copy, list->slots[i], nullptr) != 1) {
      tioVListDestroy(copy);
      return nullptr;
    }
  }
  return copy;
}

// Returns the slot number, or -1. With TIO_ANYTYPE the first variable of that name wins, whatever
// its type.
int32_t _tioVListFindVar(const tioVLIST* list, const char* name, uint32_t type) {
  if (!_good(list) || !name) return -1;
  for (int32_t i = 0; i < list->count; ++i) {
    const tioVAR* v = list->slots[i];
    if (v && strcasecmp(v->name, name) == 0 && (type == TIO_ANYTYPE || v->type == type)) return i;
  }
  return -1;
}

// The list keeps ownership; the pointer is good until that variable is replaced or deleted.
tioVAR* tioVListFindVar(const tioVLIST* list, const char* name, uint32_t type) {
  int32_t i = _tioVListFindVar(list, name, type);
  return i < 0 ? nullptr : list->slots[i];
}

int tioVListAddVarNmb(tioVLIST* list, const tioVAR* var, int32_t* slot) {
  if (!_good(list)) return -1;
  if (!var) return 0;
  // Copying comes first, so a failure leaves the list unchanged, and `var` may be an entry of this
  // very list, which is destroyed below.
  tioVAR* copy = tioDuplicateVar(var);
  if (!copy) return 0;
  // The same name and type replaces the old entry; the same name with another type gets a slot of
  // its own.
  int32_t at = _tioVListFindVar(list, var->name, var->type);
  if (at < 0) {
    for (int32_t i = 0; i < list->count && at < 0; ++i)
      if (!list->slots[i]) at = i;
  }
  if (at < 0) {
    // The result is held apart from list->slots so the old array isn't lost if growing fails.
    void* grown = vekRealloc(list->slots, sizeof(tioVAR*) * static_cast<size_t>(list->count + 1));
    if (!grown) {
      tioDestroyVar(copy);
      return 0;
    }
    list->slots = static_cast<tioVAR**>(grown);
    at = list->count++;
    // The new memory is uninitialised, and the tioDestroyVar below must find null there.
    list->slots[at] = nullptr;
  }
  tioDestroyVar(list->slots[at]);
  list->slots[at] = copy;
  if (slot) *slot = at;
  return 1;
}

int _tioVListAddVar(tioVLIST* list, const char* name, uint32_t type, uint32_t flags, ...) {
  if (!_good(list)) return -1;
  tioVAR* temp = tioCreateVar(type);
  if (!temp) return 0;
  vekStrCopy(temp->name, sizeof(temp->name), name ? name : "");
  temp->flags = flags;
  va_list args;
  va_start(args, flags);
  _tioFillVar(temp, &args);
  va_end(args);
  int r = tioVListAddVarNmb(list, temp, nullptr);
  // The list holds its own copy, so the temporary is always freed here.
  tioDestroyVar(temp);
  return r;
}

int32_t _tioVListGetVar(tioVLIST* list, const char* name, uint32_t type, ...) {
  // Searches by name alone and leaves the type to the conversion, so an int can be fetched as a
  // float. A missing name gives -1 and a failed conversion 0.
  tioVAR* var = tioVListFindVar(list, name, TIO_ANYTYPE);
  if (!var) return -1;
  va_list args;
  va_start(args, type);
  int32_t r = _tioGetVarValue(var, type, &args);
  va_end(args);
  return r;
}

int _tioVListDeleteVar(tioVLIST* list, const char* name, uint32_t type) {
  int32_t i = _tioVListFindVar(list, name, type);
  if (i < 0) return 0;
  tioDestroyVar(list->slots[i]);
  // The slot is emptied, not removed, so the numbers of the other slots stay valid.
  list->slots[i] = nullptr;
  return 1;
}

// Only the name and type of `var` are used. If it is the list's own entry, the pointer is dead
// after this call.
int tioVListDeleteVar(tioVLIST* list, const tioVAR* var) {
  return var ? _tioVListDeleteVar(list, var->name, var->type) : 0;
}
