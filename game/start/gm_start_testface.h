// Test face of the game's start-up and loop: calls that only tests (tests/, testing/, bench/,
// fuzz/) make, to run them over tables and hooks of the tests' own and read their state. They are defined in the
// module's sources because they reach its statics; product code never includes this file
// (scripts/check-includes.sh keeps it so).
#pragma once

#include "game/start/gm_start.h"
#include "game/start/gm_start_local.h"

// The loop hook (null removes it).
void _gmSetLoopHook(gmLOOPHOOK hook);

// Frame timing: the carry is the next frame's step in ms (with its fraction),
// the last end the high-resolution clock (winPerfCounter) at the end of the
// previous frame (both 0 before the first frame).
void _gmSetFrameTiming(double carryMs, uint64_t lastEnd);
double _gmGetFrameCarry();

int32_t _gmStartupStage();  // the stage to run next
void _gmdClearDebugVars();  // the switch table empty again

// Run the start-up over another table (sorted by number); null restores the
// game's own.
void _gmStartupSetTable(const gmSTAGE* stages, int32_t count);

// The slider files and splines read.
int32_t _gmcSliderFileCount();
int32_t _gmcSplineCount();

// The debug module's key sequences registered, and the debug camera's state:
// its free camera on, and a map running unpaused (its sequences act).
int32_t _gmdKeySequenceCount();
int32_t _gmZeroIsFree();
int32_t _gmZeroIsRunning();
void _gmResetSettingsError();  // the missing-key flag down again
void _gmdResetShots();         // the screenshots' numbering from 1 again
