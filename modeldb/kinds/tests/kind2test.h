// Helpers of the surface and space kind tests: arrays the kinds own, and
// files whose damaged entry must be refused.
#pragma once

#include <functional>
#include <string>

#include "modeldb/kinds/kind2_local.h"
#include "modeldb/kinds/tests/kindtest.h"

namespace drovak::kindtest {

// A zeroed array of n elements that a node may own (vekFree).
template <class T>
T* array(size_t n) {
  return static_cast<T*>(_k2Alloc(n, sizeof(T)));
}

// Loads a file whose root folder holds a sound node of `kind` and then the
// entry that body() writes; expects the load refused, the partial tree freed
// and an error that holds `error`.
inline void expectRefused(
    drovak::testing::Reports& reports, uint32_t kind, const std::function<void(ChunkBytes&)>& body,
    const std::string& error, const char* what,
    const std::function<void(ChunkBytes&)>& sound = [](ChunkBytes&) {}) {
  reports.errors.clear();
  ChunkBytes b = fileStart();
  entry(b, MOD_FOLDER, 0, 0, [&](ChunkBytes& root) {
    entry(root, kind, 0, 0, sound);
    entry(root, kind, 0, 0, body);
  });
  modOBJECT* n = drovak::testing::loadQV(b.bytes());
  EXPECT_EQ(n, nullptr) << what;
  modDestroy(n);
  EXPECT_TRUE(reports.error(error)) << what << ": " << (reports.errors.empty() ? "" : reports.errors.front());
}

}  // namespace drovak::kindtest
