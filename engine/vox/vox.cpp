// The voxel grid: cell checks, cell sizes and the segment walk.
#include "engine/vox/vox.h"

#include <cmath>

#include "math/geometry/r3dgeo.h"

// ---- Internal functions ----------------------------------------------------

namespace {

// tMax of an axis that has no further cell to step into.
constexpr float NO_STEP = 2000000.0f;

// Rejects NaN as well as infinities. A NaN would pass the walk's clamp, since both of its
// comparisons are false, and then reach the conversion to an integer.
bool _finite(const r3dV* v) { return std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z); }

// A grid a walk can use: cells, at most 2^31 - 1 of them (their indices are
// 32-bit), and cell sizes that are positive numbers.
bool _walkable(const voxGRID* g) {
  if (g->countX <= 0 || g->countY <= 0 || g->countZ <= 0) return false;
  // The cast on the first factor makes the product 64-bit; 2000 * 2000 * 2000 would already
  // overflow 32 bits.
  if (static_cast<int64_t>(g->countX) * g->countY * g->countZ > INT32_MAX) return false;
  const float sizes[3] = {g->sizeX, g->sizeY, g->sizeZ};
  // Written as a negated test so that a NaN size fails too.
  for (float s : sizes)
    if (!(s > 0.0f) || !std::isfinite(s)) return false;
  return true;
}

}  // namespace

// ---- Public functions ------------------------------------------------------

int voxGridIsInside(const voxGRID* g, int32_t i, int32_t j, int32_t k) {
  return g && i >= 0 && i < g->countX && j >= 0 && j < g->countY && k >= 0 && k < g->countZ ? 1 : 0;
}

int voxGridSetCellSize(voxGRID* g) {
  if (!g || g->countX <= 0 || g->countY <= 0 || g->countZ <= 0) return 0;
  const float ex = g->box.maxx - g->box.minx, ey = g->box.maxy - g->box.miny, ez = g->box.maxz - g->box.minz;
  g->sizeX = ex / static_cast<float>(g->countX);
  g->sizeY = ey / static_cast<float>(g->countY);
  g->sizeZ = ez / static_cast<float>(g->countZ);
  return ex >= 1e-6f && ey >= 1e-6f && ez >= 1e-6f ? 1 : 0;
}

int32_t voxGridWalkSeg(const voxGRID* g, const r3dV* p, const r3dV* q, int32_t* cells, int32_t* count,
                       int32_t capacity) {
  // Cleared before the checks, so each early return leaves a count of 0.
  if (count) *count = 0;
  if (!g || !p || !q || !cells || capacity <= 0 || !_walkable(g) || !_finite(p) || !_finite(q)) return 0;
  r3dV a, b;
  if (!r3dBBoxClipSeg(p, q, &g->box, &a, &b)) return 0;
  const float mins[3] = {g->box.minx, g->box.miny, g->box.minz};
  const float sizes[3] = {g->sizeX, g->sizeY, g->sizeZ};
  const int32_t counts[3] = {g->countX, g->countY, g->countZ};
  const float from[3] = {a.x, a.y, a.z}, to[3] = {b.x, b.y, b.z};
  int32_t cell[3], end[3], step[3] = {0, 0, 0};
  float tMax[3], tDelta[3] = {0, 0, 0};
  int64_t n = 1;
  for (int axis = 0; axis < 3; ++axis) {
    // Just below the count, so an end on the box's far face falls in the last cell: with 4 cells,
    // 4.0 becomes 3.999996 and so cell 3.
    const float top = static_cast<float>(counts[axis]) * 0.999999f;
    auto clampCell = [top](float c) { return c < 0.0f ? 0.0f : c > top ? top : c; };
    const float c0 = clampCell((from[axis] - mins[axis]) / sizes[axis]);
    float c1 = clampCell((to[axis] - mins[axis]) / sizes[axis]);
    // Time runs from 0 to 1 along the clipped segment, tDelta being the time per cell and tMax the
    // time of the next crossing. From 0.5 to 2.5, tDelta is 0.5 and tMax 0.25. A shorter move
    // counts as none, which avoids dividing by zero and keeps the first crossing time near
    // 1,000,000 at most, below NO_STEP.
    if (std::fabs(c0 - c1) >= 1e-6f) {
      step[axis] = c0 >= c1 ? -1 : 1;
      tDelta[axis] = 1.0f / std::fabs(c0 - c1);
      const float f = c0 - std::floor(c0);
      tMax[axis] = step[axis] < 0 ? f * tDelta[axis] : (1.0f - f) * tDelta[axis];
    } else {
      // Without this, two nearly equal values on either side of a wall would give different cells
      // on an axis whose step is 0.
      c1 = c0;
      tMax[axis] = NO_STEP;
    }
    cell[axis] = static_cast<int32_t>(c0);
    end[axis] = static_cast<int32_t>(c1);
    // Each step moves one axis by one cell, so the walk has one cell plus the index distances of
    // the three axes.
    n += end[axis] > cell[axis] ? end[axis] - cell[axis] : cell[axis] - end[axis];
    // An axis can move within a single cell; it must not step, or the walk would leave the end
    // cell.
    if (cell[axis] == end[axis]) tMax[axis] = NO_STEP;
  }
  // Closing an axis once it reaches its end cell keeps the walk from running past the segment's
  // end and out of the grid.
  auto advance = [&](int axis) {
    cell[axis] += step[axis];
    if (cell[axis] == end[axis])
      tMax[axis] = NO_STEP;
    else
      tMax[axis] += tDelta[axis];
  };
  int32_t written = 0;
  while (written < n && written < capacity) {
    cells[written++] = static_cast<int32_t>(cell[2] + (cell[1] + static_cast<int64_t>(cell[0]) * counts[1]) * counts[2]);
    // Ties: y before x, and z before the smaller of the two.
    if (tMax[0] >= tMax[1]) {
      if (tMax[2] > tMax[1])
        advance(1);
      else if (tMax[2] >= NO_STEP)
        break;
      else
        advance(2);
    } else {
      if (tMax[2] > tMax[0])
        advance(0);
      else
        advance(2);
    }
  }
  if (count) *count = written;
  return written;
}
