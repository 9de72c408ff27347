// Internals of the path layer shared by its sources (winpath.cpp, winsave.cpp)
// and its test face. Only platform/win's sources and its test face include it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The folder part of `path`: "." without one, "/" for a name at the root.
std::string winParentOf(const std::string& path);

// Where a save asks its test hook (winpath_testface.h): before each write,
// and at the commit before the sync and before the rename.
enum winSAVESTEP { WIN_SAVE_WRITE, WIN_SAVE_SYNC, WIN_SAVE_RENAME };

// Called with the target's resolved name, the step, the bytes the save has
// written so far and the bytes asked for; returns how many of them may go
// through. A commit step asks for 1: 0 fails it (EIO).
using winSAVEWRITEHOOK = size_t (*)(const char* target, winSAVESTEP step, uint64_t written, size_t size,
                                    void* user);
