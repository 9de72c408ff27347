// Helpers of the kind tests: QV files of one hand-built entry (older chunk
// forms and damaged chunks that the writer never makes), and kind records
// of nodes.
#pragma once

#include <cstdint>
#include <vector>

#include "testing/chunkbytes.h"
#include "testing/qvtest.h"

namespace drovak::kindtest {

using drovak::testing::ChunkBytes;

// A file's signature and name.
inline ChunkBytes fileStart() {
  ChunkBytes b;
  b.chDWord(MODB_SIGNATURE, MODB_FILE_VERSION).chString(MODB_FILE_NAME, "old.qv");
  return b;
}

// Appends an entry of `kind` with its DWORD list (ID and ExState) and what
// body() adds.
template <class F>
void entry(ChunkBytes& b, uint32_t kind, uint32_t exState, int32_t id, F&& body) {
  b.chunk(MODB_ENTRY, kind, [&](ChunkBytes& e) {
    e.chunk(MODB_DWORD_LIST, 5, [&](ChunkBytes& d) {
      d.u32(static_cast<uint32_t>(id)).u32(0).u32(MOD_ST_VISIBLE).u32(exState).u32(0);
    });
    body(e);
  });
}

// A file whose root is one entry of `kind`.
template <class F>
std::vector<uint8_t> oneEntry(uint32_t kind, F&& body, uint32_t exState = 0, int32_t id = 0) {
  ChunkBytes b = fileStart();
  entry(b, kind, exState, id, body);
  return b.bytes();
}

// A tree holding a node of every built kind, fields away from their defaults
// (the caller destroys it).
modOBJECT* everyKind();
// A kind 0x311 spline of `keys` keys.
r3dSpline* hermite(int keys);

// Loads `bytes` on one thread, then a few times with workers (leaving the
// count at 4): the same tree, saved bytes, errors and warnings each time.
// `what` names the case in failures.
void expectLoadsAsOnOneThread(drovak::testing::Reports& reports, const std::vector<uint8_t>& bytes,
                              const char* what);

inline void setText(char* field, const char* text) { vekStrCopy(field, MOD_TEXT_MAX, text); }

template <class T>
T* as(modOBJECT* node) {
  return reinterpret_cast<T*>(node);
}

}  // namespace drovak::kindtest
