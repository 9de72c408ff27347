// Test face of the path layer's saves: a hook that sees every write of a
// save before it reaches the file and may cut it short, so tests make a save
// fail after any number of bytes (the disk full, an I/O error) without
// permissions, which do not stop root.
// Depends on: nothing but the C library.
// Errors: a write cut short fails with ENOSPC after the bytes allowed.
// Ownership: none. Threads: set the hook while no save runs.
#pragma once

#include <cstddef>
#include <cstdint>

// Called before each write of a save with the target's resolved name, the
// bytes the save has written so far and the bytes asked for; returns how
// many of them may be written. Null removes the hook.
using winSAVEWRITEHOOK = size_t (*)(const char* target, uint64_t written, size_t size, void* user);
void winSaveSetWriteHook(winSAVEWRITEHOOK hook, void* user);
