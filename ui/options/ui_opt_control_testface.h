// Test face of the controllers and key-binding pages: calls that only tests
// (tests/, testing/, bench/, fuzz/) make, to read what the key page told.
// They are defined in the module's sources because they reach its statics;
// product code never includes this file.
#pragma once

#include "ui/options/ui_opt_control.h"

#include <cstdint>

// The key page's explanation as last shown: its string id (the plain
// explanation or a warning), and in *rowId the row of the other player's
// action that holds the key (0 for none).
int32_t _gmrOptKeysExplained(int32_t* rowId);
// The player the key page shows (0 or 1).
int32_t _gmrOptKeysShown();
