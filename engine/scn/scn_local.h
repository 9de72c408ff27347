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
// Frees the tracks and curves of a sequence array and the array.
void _scnFreeSequences(scnSEQUENCE* seqs, int32_t count);
// The local matrix of a posable node is written by the animation; the
// placement root and nodes without a track are left alone.
bool _scnPosable(const objINSTANCE* node, const scnSEQUENCE* seq);
