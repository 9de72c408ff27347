// Scene internals shared by the scene, object and animation files.
#pragma once

#include <cstring>

#include "engine/scn/scn.h"

// Copies at most SCN_NAME_MAX - 1 characters and terminates.
inline void _scnCopyName(char* dst, const char* src) {
  std::strncpy(dst, src ? src : "", SCN_NAME_MAX - 1);
  dst[SCN_NAME_MAX - 1] = 0;
}

// Frees a volume array and the face grids its type 5 volumes carry.
void _scnFreeVolumes(scnBVOL* vols, int32_t count);
