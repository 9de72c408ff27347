// Test face of the game's map loader: calls that only tests (tests/, testing/, bench/,
// fuzz/) make, to read its table and the stages it has reached. They are defined in the module's sources because
// they reach its statics; product code never includes this file
// (scripts/check-includes.sh keeps it so).
#pragma once

#include "game/map/gm_map_local.h"

// The loader's table, sorted by number; count gets its size.
const gmLOADSTAGE* _gmfLoadStages(int32_t* count);

// The last map failure code reported (0 when none since the last load began).
int32_t _gmfLastLoadFailure();

int32_t _gmfUnloadStage();  // the stage 'GUNL' runs next
