// Single-instance lock: flock on a file in the configuration folder, so a
// crashed holder leaves no stale lock.
#pragma once

// Takes the lock named `name` (a plain file name: no delimiter, no "..") on
// the file of that name in winConfigHome(); false when another process holds
// it. Taking a lock this process holds already succeeds. The lock is held
// until winReleaseInstanceLock or process end; a forked child does not own it.
bool winAcquireInstanceLock(const char* name);
void winReleaseInstanceLock(const char* name);
