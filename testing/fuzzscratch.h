// The scratch folder of a fuzz target or its seed writer: one a process, made
// at the first call and removed with all it holds when the process exits.
// Targets that hand each input to a reader as a file write it here; the folder
// lies in memory-backed storage when the machine has it (/dev/shm), so the
// syncs of an atomic write cost nothing, else under TMPDIR or /tmp.
// Depends on: the standard library only.
// Errors: an empty name when no folder can be made. Ownership: the folder's
// name stays valid until exit. Threads: the first call makes the folder; call
// it once before starting threads.
#pragma once

#include <string>

namespace drovak::testing {

// "<base>/<prefix>-XXXXXX", made once; the same name on every later call.
const std::string& fuzzScratchDir(const char* prefix);

}  // namespace drovak::testing
