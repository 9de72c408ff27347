// Test face of the game's objects: calls that only tests (tests/, testing/, bench/,
// fuzz/) make, to read the class tables and the system address's state. They are defined in the module's sources
// because they reach its statics; product code never includes this file (scripts/check-includes.sh keeps it so).
#pragma once

#include "game/gm_local.h"

// The class and script constant tables; count gets their size.
const gmCLASSDEF* _gmUIClassTable(int32_t* count);
const gmCLASSDEF* _gmWorldClassTable(int32_t* count);
const gmSCRIPTCONST* _gmScriptConstTable(int32_t* count);

// The collision display switch and the frame statistics; both reset.
int32_t _gmSysCollisionDisplay();
const gmSYSSTATS* _gmSysStats();
void _gmSysReset();  // switch off, statistics cleared
