// Test helper for the water: a level built in code whose static tree holds
// sea objects as the water manager finds them, a node per object (its name
// holding "more"), optionally a group node per piece, and meshes of square
// grids of quads named with their levels of detail ("LOD<d>"), every mesh a
// static object of the scene; and the tuning of an object written into the
// settings store as the level's sections would hold it.
// Depends on: engine/scn, engine/obj, the settings stores, testing/level.
// Errors: none; what is asked is built. Ownership: the caller frees the
// scene with scnDestroy. Threads: main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scn/scn.h"

namespace drovak::testing {

// One mesh: cells x cells quads over x0..x0+size, z0..z0+size at height y,
// below the group node `group` (empty: directly below its object).
// Corners of a face of a free-form mesh: 3 or 4 vertex indices.
using SeaFace = std::vector<uint16_t>;

struct SeaMesh {
  std::string object;  // the sea object's node, e.g. "more1"
  std::string group;
  std::string name;  // e.g. "sea LOD1"
  float x0 = 0, z0 = 0, size = 1, y = 0;
  int32_t cells = 1;
  // A free-form mesh instead of the grid when it has faces.
  std::vector<r3dV> vertices = {};
  std::vector<SeaFace> faces = {};
};

// The meshes in the order given below their object nodes below the level;
// the grid of the collision covers `box` with one cell.
scnSCENE* makeSeaLevel(const std::vector<SeaMesh>& meshes, const BBOX& box);

// Raw integer keys of a section of store 3 (the section made when missing).
struct SeaKey {
  const char* key;
  int32_t value;
};
void setSeaKeys(const char* section, const std::vector<SeaKey>& keys);
// Video/RenderQual of store 0.
void setRenderQuality(int32_t quality);

}  // namespace drovak::testing
