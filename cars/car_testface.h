// Test face of the cars: calls that only tests (tests/, testing/, bench/,
// fuzz/) make, to step the antenna chains without the background worker. They are defined in the module's sources
// because they reach its statics; product code never includes this file (scripts/check-includes.sh keeps it so).
#pragma once

#include <cstdint>

// Chains stepped on the background worker (the default) or here.
void _carAntennaUseWorker(int32_t on);
