// The game manager's input layer: what the modules above read of the
// control layouts' keyboard bindings.
// Depends on the settings' control layouts (game/settings/gm_settings.h).
// Errors: an unknown layout or action answers an empty list.
// Ownership: the caller owns the list.
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <vector>

// ---- control layouts: the keys of an action ------------------------------
// The scan codes (INP8_SC_*) of the keyboard keys held together for an
// action of a layout: its first keyboard binding whose keys the keyboard
// has; empty without one (or without the layout or a keyboard).
std::vector<int32_t> gmcLayoutKeyScans(int32_t layout, int32_t action);
