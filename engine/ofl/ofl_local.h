// Internals the files of the list module share: the last box walk of the
// level grid, kept with the face index so that it is freed with the grid.
// Main thread only, as the walks.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ofl/ofl.h"

// What a walk over every face of its meshes (no face sources) gave for a
// mark array, a list capacity and a cell range while the marks were not
// reset; the grid's entries never change once filled, so the same range
// gives the same meshes in the same order.
struct oflWALKMEMO {
  const uint16_t* marks = nullptr;
  int32_t capacity = 0;
  uint32_t generation = 0;
  int32_t range[6] = {};
  bool made = false;
  std::vector<int32_t> objects;
};

oflWALKMEMO* oflIndexWalkMemo(oflFACEINDEX* index);
