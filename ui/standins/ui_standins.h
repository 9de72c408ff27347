// Stand-ins of the interface's screens not built yet, each installed in the
// game's interface table in its screen's place; each goes when its screen
// lands.
// Depends on the message framework and the menu frame (ui/frame/).
// Errors: a screen procedure answers as the frame expects (1 to go on).
// Ownership: the frame owns the screen's dialog and items.
// Threads: main thread only.
#pragma once

#include "core/messages/gmp.h"

#include <cstdint>

// The menu screens not built yet stand in as the bare frame screen: the
// action button (its press does nothing) and the back button, which (like
// Esc) closes the screen; each with its own screen's item ids, so that they
// stack. Pushed in the menu frame like the others.
int32_t gmrScrOptions(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
