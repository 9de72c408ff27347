// The map record of the GMP_INIT_MAP tests.
#include "testing/maprecord.h"

#include <cstring>

namespace drovak::testing {

// Fills the path and the entry name to one character below their limits, leaving a zero as
// terminator: a path limit of 64 would put "/level.qv" at 54 to 62.
gmMAPRECORD mapRecord(modOBJECT* fileRoot, modOBJECT* staticModel) {
  gmMAPRECORD record{};
  constexpr char kFile[] = "/level.qv";
  constexpr size_t kPath = GM_MAP_NAME_MAX - 1;
  std::memset(record.mapFile, 'd', kPath);
  std::memcpy(record.mapFile + kPath - (sizeof kFile - 1), kFile, sizeof kFile - 1);
  std::memset(record.entryPoint, 'e', GM_ENTRY_NAME_MAX - 1);
  record.fileRoot = fileRoot;
  record.staticModel = staticModel;
  return record;
}

}  // namespace drovak::testing
