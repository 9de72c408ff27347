// The voxel grid: the cell header every cell grid of the engine and the model
// database shares (the scene's collision grid, the collision cells of model
// files, the scene queries' cell walks), cell checks, cell sizes from a box,
// and the walk of the cells a segment crosses.
// Depends on math/geometry for clipping a segment to the grid's box.
// Errors: results say it (0, an empty walk); a grid without cells, with cell
// sizes that are not positive numbers, or with more than 2^31 - 1 cells walks
// no cell.
// Ownership: plain functions on caller-owned records and arrays.
// Threads: no state; any thread.
#pragma once

#include <cstdint>

#include "core/r3dtypes.h"

// ---- Types -----------------------------------------------------------------

// Cell (i, j, k) has the linear index k + (j + i * countY) * countZ.
struct voxGRID {
  int32_t countX, countY, countZ;
  BBOX box;
  float sizeX, sizeY, sizeZ;
};

// The capacity callers give a walk.
constexpr int32_t VOX_WALK_CAPACITY = 2000;

// ---- Functions -------------------------------------------------------------

int voxGridIsInside(const voxGRID* grid, int32_t i, int32_t j, int32_t k);
// Cell sizes = box extent / count per axis; 1 when every extent is at least
// 1e-6, else 0 (the sizes are written either way); 0 without cells.
int voxGridSetCellSize(voxGRID* grid);
// The linear indices of the cells the segment p..q crosses, in order, at most
// `capacity`; a digital differential walk that steps one axis at a time. On
// equal crossing times y steps before x, and z before the smaller of the two.
// Returns the count, also stored in *count.
int32_t voxGridWalkSeg(const voxGRID* grid, const r3dV* p, const r3dV* q, int32_t* cells, int32_t* count,
                       int32_t capacity);
