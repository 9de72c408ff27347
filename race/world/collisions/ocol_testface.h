// Test face of the world's collisions: calls that only tests (tests/, testing/, bench/,
// fuzz/) make, to view its lists. They are defined in the module's sources because
// they reach its statics; product code never includes this file
// (scripts/check-includes.sh keeps it so).
#pragma once

#include "race/world/collisions/ocol_local.h"

// Views of the lists.
int32_t _ocolObjectCount();
scnINSTANCE* _ocolObject(int32_t i);
int32_t _ocolCandidateCount();
const ocolCANDIDATE* _ocolCandidate(int32_t i);
int32_t _ocolClassCount();
int32_t _ocolPairCount();
const ocolPAIR* _ocolPair(int32_t i);
