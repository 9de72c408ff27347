// Helpers of the processing tests: nodes built and linked in code.
#pragma once

#include <cstdint>

#include "modeldb/proc/modp.h"

namespace drovak::proctest {

// A node of `code` named `name` (if any) with `id`, attached under `parent`
// (if any).
inline modOBJECT* add(uint32_t code, modOBJECT* parent, const char* name = nullptr, int32_t id = 0) {
  modOBJECT* n = modCreate(code);
  if (name) modSetName(n, name);
  n->id = id;
  if (parent) modAttach(n, parent);
  return n;
}

}  // namespace drovak::proctest
