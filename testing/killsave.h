// Test helpers for saves that must never leave a file half written: a child
// saving in a loop killed by SIGKILL at seeded random moments, a save whose
// writes fail after every number of bytes or whose commit fails (through the
// path layer's save hook), the files of a folder as bytes, and the names a
// save left behind.
// Depends on: testing/machines (the forked child), the path layer's test face.
// Errors: each helper returns what went wrong as text ("" when all was well),
// for the test to show.
// Ownership: values by value. Threads: the caller's; one sweep at a time (the
// hook is global).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace drovak::testing {

// The bytes of each file (nullopt: absent).
using FileStates = std::map<std::string, std::optional<std::string>>;
FileStates readFiles(const std::vector<std::string>& paths);
// Puts the files back as `states` has them (removing the absent ones).
void restoreFiles(const FileStates& states);

// The entries of `folder` that are not in `expected` (a save's leftovers).
std::vector<std::string> strayNames(const std::string& folder, const std::set<std::string>& expected);
// A save that rotates a ".bak" holds two temporary names for a moment (its
// new bytes, and the backup's new name of the old file): a saver killed then
// leaves both, and the next save in the folder sweeps them.
constexpr size_t kStraysOfABackedUpSave = 2;

struct KillPlan {
  uint32_t seed = 1;
  int kills = 12;
  int64_t maxDelayUs = 4000;     // a kill lands this long at most after the child's first whole save
  int64_t startBoundMs = 10000;  // the longest wait for that first save
};

// Forks `plan.kills` children in turn; each calls `save(i)` for i = 0, 1, 2,
// ... (alternating what it writes by i) until killed with SIGKILL a seeded
// random time after its first save returned. After each kill `check(k)` says
// what is wrong ("" when the files are whole). The first problem stops the run
// and is returned, with the seed and the kill's number.
std::string killDuringSaves(const KillPlan& plan, const std::function<void(uint64_t)>& save,
                            const std::function<std::string(int)>& check);

// Runs `save` once counting the bytes it writes, then again for every n from 0
// up to that count with its writes failing after n bytes, and twice more with
// its commit failing before the sync and before the rename. Every failing run
// must return false and leave `files` byte for byte as they were before it
// (but for a failed rename, after which any file but the first, the save's
// target, may hold the target's old bytes: a backup rotated), and `folder`
// without strays beyond `files`' own names and `others`. The run
// without a failure must succeed; `files` are put back after it and at the
// end. A save of more than `every` bytes (a profile with its face) takes the
// first and last `every` / 2 counts, the edges of its write calls with their
// neighbours and a seeded sample between, so a suite stays short. "" when all
// held, else the first problem.
std::string failEveryWrite(const std::function<bool()>& save, const std::vector<std::string>& files,
                           const std::string& folder, const std::set<std::string>& others = {},
                           uint64_t every = 16384);

}  // namespace drovak::testing
