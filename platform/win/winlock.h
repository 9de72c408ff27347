// Single-instance lock: flock on a file in the configuration folder, so a
// crashed holder leaves no stale lock.
#pragma once

// Takes the lock named `name` (a plain file name); false when another process
// holds it. The lock is held until winReleaseInstanceLock or process end.
bool winAcquireInstanceLock(const char* name);
void winReleaseInstanceLock(const char* name);
