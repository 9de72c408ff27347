// The game manager: the life of the game process (start-up, main loop,
// shutdown), its hooks into the generic start-up, the debug log, the data
// path table, the command line, command files and the settings file.
// Depends on the framework, data I/O, message framework and the platform
// window layer; the engine and the shared library come in through events.
// Errors: calls answer 1/0 (or -1 where stated) and log the reason.
// Ownership: the manager owns every record it hands out unless stated.
// Threads: main thread only, except the log writes, which are locked.
#pragma once

#include <cstdint>

// ---- program, game events and the main loop --------------------------------

// ---- debug log and output callbacks ----------------------------------------

// ---- data path table and the configuration script --------------------------

// ---- command line, command files and the settings file ---------------------

// ---- start-up diagnostics --------------------------------------------------
