// Internals shared by the manager's files (never included outside engine/rhw).
#pragma once

#include "engine/rhw/rhw.h"

// The store and section of the manager's settings.
constexpr intptr_t RHW_STORE = 0;
constexpr const char* RHW_SECTION = "RHW";

// The first record of the list whose name equals `name` (case-sensitive).
rhwDRIVER* _rhwFindDriverIn(int32_t count, rhwDRIVER* const* drivers, const char* name);
