// Internals of the game manager shared between its source files: process
// flags, the window procedure's entry and the helpers tests reach.
// Not for other modules: they use game/gm.h.
#pragma once

#include "game/gm.h"

// ---- program, game events and the main loop --------------------------------

// ---- debug log and output callbacks ----------------------------------------

// ---- data path table and the configuration script --------------------------

// ---- command line, command files and the settings file ---------------------

// ---- start-up diagnostics --------------------------------------------------
