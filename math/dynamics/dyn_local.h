// Internals of math/dynamics shared by its sources: the byte source the
// ".gpf" reader parses from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "math/dynamics/r3ddyn.h"

// A byte source for the track reader; remaining is the number of bytes left
// (UINT64_MAX when unknown), used to refuse counts the source cannot hold.
struct _prfSOURCE {
  void* user;
  size_t (*read)(void* user, void* buffer, size_t size);
  uint64_t remaining;
};

// Parses a track from the source; null on any inconsistency.
ProfileTrack* _prfTrackRead(_prfSOURCE* src, const char* trackName);
// Opens the file through the data I/O layer and parses it.
ProfileTrack* _prfTrackLoadFile(const char* fileName, const char* trackName);
