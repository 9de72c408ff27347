// Test helper for the receivers of GMP_INIT_MAP: the map record as the
// game's loader fills it, with its two names at their longest, so that a
// receiver that took the record for something else reads text as pointers.
// Depends on: engine/svc (the record).
// Errors: none. Ownership: the caller's record; the nodes stay the caller's.
// Threads: any.
#pragma once

#include "engine/svc/svc.h"

namespace drovak::testing {

// A map file of `fileRoot` (null: a map of the database) whose level model
// is `staticModel`, with a map path of GM_MAP_NAME_MAX - 1 characters and an
// entry point of GM_ENTRY_NAME_MAX - 1.
gmMAPRECORD mapRecord(modOBJECT* fileRoot, modOBJECT* staticModel);

}  // namespace drovak::testing
