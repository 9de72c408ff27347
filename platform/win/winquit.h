// Quit signals: SIGTERM, SIGINT and SIGHUP (what `timeout`, a service
// manager, a terminal or a desktop's logout send) end the program at once
// from anywhere, its dialogs, boxes and reports included. The handler only
// notes the signal; the main loop turns it into a close, a dialog run ends
// with Cancel (nobody answered), a box answers as nobody would, and callers
// take the quit for what it is, never for a failure. A second signal, or one
// that comes while the program waits where nothing can wake it (a box of the
// platform's own), ends the process at once with the signal's status.
// Depends on: POSIX signals and dlsym; nothing of the project.
// Errors: an install that cannot set a handler answers 0 (the others kept).
// Ownership: none. Threads: the handler may run on any thread; every call is
// safe from any thread.
#pragma once

#include <cstdint>

// The latch every copy of this layer in the process shares: the program
// exports it by this name (its export list), so the shared library's own
// copy of the layer reads the program's; a program that does not export it
// keeps one of its own.
#define WIN_QUIT_LATCH_NAME "winQuitLatch"

// Installs the handler of the three signals for the process (the program's
// entry calls it first); 1, or 0 when one could not be set.
int32_t winQuitSignalsInstall();
// The quit signal caught, 0 while none was.
int32_t winQuitSignal();
// A wait that no event can end (the platform's own box) is marked while it
// lasts: a quit signal then ends the process at once. Nests.
void winQuitBlockingBegin();
void winQuitBlockingEnd();
