// Test face of the game's render system: calls that only tests (tests/, testing/, bench/,
// fuzz/) make, to read the acquisition's state and replace the set-up dialog. They are defined in the module's
// sources because they reach its statics; product code never includes this file (scripts/check-includes.sh keeps
// it so).
#pragma once

#include "game/render/gm_render_local.h"

// The acquisition's state and load-all flag, the request flags; the
// set-up dialog replaced (null: the library's); everything back to start.
int32_t _gmAcquireState();
int32_t _gmAcquireLoadAll();
uint32_t _gmHardwareRequest();
void _gmSetHardwareDialog(gmHWDIALOG dialog);
void _gmResetRender();
