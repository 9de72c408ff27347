// Test face of the game's configuration: calls that only tests (tests/, testing/, bench/,
// fuzz/) make, to point its folders elsewhere and reset its options. They are defined in the module's sources
// because they reach its statics; product code never includes this file (scripts/check-includes.sh keeps it so).
#pragma once

#include <cstdint>

// A data folder of the tests' own; null goes back to the demo data.
void _gmcSetDataFolder(const char* folder);

// The log's folder when the configuration folder cannot be written
// (default: gmGetProgramFilesDir); "" restores the default.
void _gmLogSetFallbackFolder(const char* folder);
// Whether config.gm gave a Debuglevel.
int32_t _gmcDebugLevelGiven();

// The process values back to their defaults; the pack password forgotten.
void _gmcResetOptions();
void _gmcResetPackPassword();
