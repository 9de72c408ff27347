// Fuzzes the string-table reader; every entry of a table it accepts must be
// found again by its lookup (an entry of the same key when ids repeat).
#include "core/framework/vekstr.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vekSTRTABLE* t = _vekLoadTableMemory(data, size);
  if (!t) return 0;
  char buf[16];
  for (uint32_t i = 0; i < t->count; ++i) {
    const vekSTRENTRY& e = t->entries[i];
    int32_t id = static_cast<int32_t>(e.id), sub = static_cast<int32_t>(e.subId);
    int32_t n = vekGetExString(t, id, sub, buf, sizeof buf);
    if (n <= 0 || static_cast<size_t>(n) != std::strlen(_vekGetExString(t, id, sub)) + 1) std::abort();
  }
  vekCurTable = t;
  vekConvertPtr("#1@1");
  vekFreeTable(t);
  if (vekCurTable) std::abort();
  return 0;
}
