// Test face of the game's level, world and script: calls that only tests (tests/, testing/, bench/,
// fuzz/) make, to read and reset their state and put fake loader calls in. They are defined in the module's
// sources because they reach its statics; product code never includes this file (scripts/check-includes.sh keeps
// it so).
#pragma once

#include "game/level/gm_level.h"
#include "game/level/gm_level_local.h"

// The race state back to creation.
void _gmResetWorld();

// The compiled commands, the current one, the clock and the flag word.
const gmSCRIPT_CMD* _gmScriptCommands(int32_t* count);
int32_t _gmScriptCurrent();
float _gmScriptClock();
uint32_t _gmScriptFlags();

// The loader's calls replaced (null: the map loader's).
void _gmfSetLoaderCalls(const gmfLOADERCALLS* calls);

// The hooks' state back to its start; the progress hook 2 stored;
// the return sequence's counter; the menu dialog hook 7 pushed.
void _gmfResetLevelHooks();
int32_t _gmfShownProgress();
int32_t _gmfReturnCounter();
int32_t _gmfRaceDisplay();
gmpDIALOG* _gmfMenuDialog();
