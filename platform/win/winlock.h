// Single-instance lock: flock on a file in the configuration folder, so a
// crashed holder leaves no stale lock.
// Depends on: winregistry.h (the configuration folder), winpath.h; flock(2).
// Errors: false when the lock is held elsewhere, the name is refused or the
// file cannot be opened. Ownership: the name is only read during the call.
// Threads: any; the table of held locks is locked.
#pragma once

// Takes the lock named `name` (a plain file name: no delimiter, no "..") on
// the file of that name in winConfigHome(); false when another process holds
// it. Taking a lock this process holds already succeeds. The lock is held
// until winReleaseInstanceLock or process end; a forked child does not own it.
bool winAcquireInstanceLock(const char* name);
void winReleaseInstanceLock(const char* name);
