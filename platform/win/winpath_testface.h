// Test face of the path layer's saves: a hook that sees every write of a
// save before it reaches the file and may cut it short, and each step of its
// commit (the sync, the rename) and may fail it, so tests make a save fail
// at any byte or step (the disk full, an I/O error) without permissions,
// which do not stop root.
// Depends on: the path layer's internals (winpath_local.h).
// Errors: a write cut short fails with ENOSPC after the bytes allowed; a
// failed commit step with EIO.
// Ownership: none. Threads: set the hook while no save runs.
#pragma once

#include "platform/win/winpath_local.h"

// Null removes the hook.
void winSaveSetWriteHook(winSAVEWRITEHOOK hook, void* user);
