// Internals every folder of the world shares: the settings reader. Each
// folder keeps its own internals in its `*_local.h`.
#pragma once

#include <cstdint>

// ---- settings ------------------------------------------------------------------

// A tuning or video setting that may be missing: 1 and *out when the key
// is there; a missing key (0) is not the game's settings error.
int32_t _worldCfgInt(intptr_t store, const char* section, const char* key, int32_t* out);
