// The desktop's shell: opens a file with the program the user's desktop
// chooses for it (xdg-open, started directly by posix_spawnp: no shell reads
// the name). The opener is reaped in the background.
// Depends on: POSIX spawn; nothing of the project.
// Errors: 0 when the opener cannot be started (no xdg-open), 1 when it was.
// Ownership: the name is only read during the call. Threads: any.
#pragma once

#include <cstdint>

int32_t winShellOpen(const char* path);
