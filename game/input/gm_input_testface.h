// Test face of the game's input: calls that only tests (tests/, testing/, bench/,
// fuzz/) make, to reset the cursor between cases. They are defined in the module's sources because
// they reach its statics; product code never includes this file
// (scripts/check-includes.sh keeps it so).
#pragma once

// The cursor back to its start (mode 1, no texture, buttons up, the
// double-click timer stopped).
void _gmCursorReset();
