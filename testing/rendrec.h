// A recording driver for the renderer front end: installs the material,
// screen-polygon and screen-line slots with the front end's setters and keeps
// every call in order, so that 2D and text drawing can be checked against the
// exact vertices and materials the driver would see.
// Depends on engine/rend. Errors: none. Ownership: the recorder owns its
// copies. Threads: one recorder at a time, main thread.
#pragma once

#include <vector>

#include "engine/rend/rend.h"

namespace drovak::testing {

struct RendCall {
  enum Kind { kMaterial, kScreenPoly, kScreenLine } kind;
  rendMATERIAL material;  // the one handed over, or the current one for null
  std::vector<rendVERTEX> vertices;
};

// Starts the front end with an empty table and the three recording slots;
// ends it again when destroyed.
class RendRecorder {
 public:
  RendRecorder();
  ~RendRecorder();
  RendRecorder(const RendRecorder&) = delete;
  RendRecorder& operator=(const RendRecorder&) = delete;

  std::vector<RendCall> calls;

  // The calls of one kind, in order.
  std::vector<RendCall> only(RendCall::Kind kind) const;
};

}  // namespace drovak::testing
