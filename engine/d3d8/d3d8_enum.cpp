// Enumeration of the gfx8 system's adapters into driver records.

#include "engine/d3d8/d3d8_sys_local.h"

d3d8SYSTEM* d3d8SystemPtr = nullptr;
