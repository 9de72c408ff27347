// The voxel grid: cell checks and sizes, the segment walk against a brute
// force over the cells on random segments, and the tie rules on segments
// through cell edges and corners.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <set>
#include <vector>

#include "engine/vox/vox.h"
#include "math/geometry/r3dgeo.h"

namespace {

// The result of voxGridSetCellSize is dropped on purpose of use: a flat box still yields a grid
// here, with a zero cell size, which UnusableGridsWalkNothing relies on.
voxGRID Grid(int32_t nx, int32_t ny, int32_t nz, BBOX box) {
  voxGRID g{nx, ny, nz, box, 0, 0, 0};
  voxGridSetCellSize(&g);
  return g;
}

// Runs one walk and returns just the cells it wrote. The buffer has at least one element whatever
// the capacity, and count starts at -1, so the comparison with n also shows that the walk stored
// its count.
std::vector<int32_t> Walk(const voxGRID& g, r3dV p, r3dV q, int32_t capacity = VOX_WALK_CAPACITY) {
  std::vector<int32_t> cells(static_cast<size_t>(std::max(capacity, 1)));
  int32_t count = -1;
  const int32_t n = voxGridWalkSeg(&g, &p, &q, cells.data(), &count, capacity);
  EXPECT_EQ(n, count);
  cells.resize(static_cast<size_t>(n));
  return cells;
}

int32_t Index(const voxGRID& g, int32_t i, int32_t j, int32_t k) { return k + (j + i * g.countY) * g.countZ; }

// Inverse of Index: the remainder by countZ gives k, then the remainder by countY gives j, and
// what is left is i. In a 4 x 4 x 4 grid cell (1, 2, 3) is 3 + (2 + 1 * 4) * 4 = 27, and 27 splits
// back into 3, 6 % 4 = 2 and 6 / 4 = 1.
void Unindex(const voxGRID& g, int32_t index, int32_t* ijk) {
  ijk[2] = index % g.countZ;
  ijk[1] = (index / g.countZ) % g.countY;
  ijk[0] = index / g.countZ / g.countY;
}

TEST(Vox, InsideAndCellSizes) {
  voxGRID g = Grid(2, 3, 4, BBOX{0, 0, 0, 4, 6, 2});
  EXPECT_EQ(g.sizeX, 2.0f);
  EXPECT_EQ(g.sizeY, 2.0f);
  EXPECT_EQ(g.sizeZ, 0.5f);
  EXPECT_EQ(voxGridIsInside(&g, 1, 2, 3), 1);
  EXPECT_EQ(voxGridIsInside(&g, 2, 0, 0), 0);
  EXPECT_EQ(voxGridIsInside(&g, 0, -1, 0), 0);
  EXPECT_EQ(voxGridIsInside(&g, 0, 0, 4), 0);
  // A box flat in y: the sizes are written, the answer is 0.
  voxGRID flat{2, 2, 2, BBOX{0, 1, 0, 2, 1, 2}, 9, 9, 9};
  EXPECT_EQ(voxGridSetCellSize(&flat), 0);
  EXPECT_EQ(flat.sizeX, 1.0f);
  EXPECT_EQ(flat.sizeY, 0.0f);
  voxGRID none{0, 2, 2, BBOX{0, 0, 0, 1, 1, 1}, 9, 9, 9};
  EXPECT_EQ(voxGridSetCellSize(&none), 0);
  // The 9 is still there because a grid with a zero count returns before any size is written.
  EXPECT_EQ(none.sizeX, 9.0f);
  EXPECT_EQ(voxGridSetCellSize(nullptr), 0);
}

TEST(Vox, SimpleWalks) {
  const voxGRID g = Grid(4, 4, 4, BBOX{0, 0, 0, 4, 4, 4});
  // Both ends lie in one cell, so no axis has a step to take and the walk ends after the starting
  // cell.
  EXPECT_EQ(Walk(g, r3dV{1.2f, 2.5f, 3.1f}, r3dV{1.8f, 2.6f, 3.9f}), (std::vector<int32_t>{Index(g, 1, 2, 3)}));
  EXPECT_EQ(Walk(g, r3dV{0.5f, 1.5f, 2.5f}, r3dV{2.5f, 1.5f, 2.5f}),
            (std::vector<int32_t>{Index(g, 0, 1, 2), Index(g, 1, 1, 2), Index(g, 2, 1, 2)}));
  EXPECT_EQ(Walk(g, r3dV{2.5f, 1.5f, 2.5f}, r3dV{0.5f, 1.5f, 2.5f}),
            (std::vector<int32_t>{Index(g, 2, 1, 2), Index(g, 1, 1, 2), Index(g, 0, 1, 2)}));
  EXPECT_TRUE(Walk(g, r3dV{5, 5, 5}, r3dV{6, 7, 5}).empty());
  // Clipped to the box: the far end lands on the last cell, not beyond it.
  EXPECT_EQ(Walk(g, r3dV{-3, 0.5f, 0.5f}, r3dV{9, 0.5f, 0.5f}).size(), 4u);
  // The capacity bounds the walk.
  EXPECT_EQ(Walk(g, r3dV{0.5f, 0.5f, 0.5f}, r3dV{3.5f, 3.5f, 3.5f}, 3).size(), 3u);
}

TEST(Vox, UnusableGridsWalkNothing) {
  const r3dV p{0.5f, 0.5f, 0.5f}, q{1.5f, 0.5f, 0.5f};
  int32_t cells[8], count = -1;
  voxGRID flat = Grid(2, 2, 2, BBOX{0, 0, 0, 2, 0, 2});
  EXPECT_EQ(voxGridWalkSeg(&flat, &p, &q, cells, &count, 8), 0);
  EXPECT_EQ(count, 0);
  // 8,000,000,000 cells do not fit a 32-bit index. The sizes are set and positive, so the cell
  // count alone makes this grid unusable.
  voxGRID huge{2000, 2000, 2000, BBOX{0, 0, 0, 1, 1, 1}, 0, 0, 0};
  voxGridSetCellSize(&huge);
  EXPECT_EQ(voxGridWalkSeg(&huge, &p, &q, cells, &count, 8), 0);
  voxGRID g = Grid(2, 2, 2, BBOX{0, 0, 0, 2, 2, 2});
  const r3dV nan{std::nanf(""), 0.5f, 0.5f};
  EXPECT_EQ(voxGridWalkSeg(&g, &nan, &q, cells, &count, 8), 0);
  EXPECT_EQ(voxGridWalkSeg(&g, &p, &q, cells, &count, 0), 0);
}

// On equal crossing times y steps before x, and z before the smaller of x and y.
TEST(Vox, TieRules) {
  struct Case {
    const char* what;
    int32_t n[3];
    r3dV p, q;
    // Expected cells as (i, j, k) triples in walk order; the loop below turns them into linear
    // indices.
    std::vector<std::vector<int32_t>> cells;
  };
  // Segments start and end at cell centres and cover two cells per moving axis, so the crossing
  // times are exactly 0.25 and 0.75 on each and every crossing is a tie. In "x and y", y crosses
  // first at 0.25, which raises its time to 0.75 and lets x follow.
  const Case cases[] = {
      {"x and y", {4, 4, 1}, {0.5f, 0.5f, 0.5f}, {2.5f, 2.5f, 0.5f},
       {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 2, 0}, {2, 2, 0}}},
      {"x and y, falling", {4, 4, 1}, {2.5f, 2.5f, 0.5f}, {0.5f, 0.5f, 0.5f},
       {{2, 2, 0}, {2, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}}},
      {"x and z", {4, 1, 4}, {0.5f, 0.5f, 0.5f}, {2.5f, 0.5f, 2.5f},
       {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 2}, {2, 0, 2}}},
      {"y and z", {1, 4, 4}, {0.5f, 0.5f, 0.5f}, {0.5f, 2.5f, 2.5f},
       {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 2}, {0, 2, 2}}},
      {"all three", {4, 4, 4}, {0.5f, 0.5f, 0.5f}, {2.5f, 2.5f, 2.5f},
       {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 1, 2}, {1, 2, 2}, {2, 2, 2}}},
  };
  for (const Case& c : cases) {
    // The box is as long as the count on each axis, so cells are unit cubes and coordinates read
    // directly as cell positions.
    const voxGRID g = Grid(c.n[0], c.n[1], c.n[2],
                           BBOX{0, 0, 0, float(c.n[0]), float(c.n[1]), float(c.n[2])});
    std::vector<int32_t> want;
    for (const auto& ijk : c.cells) want.push_back(Index(g, ijk[0], ijk[1], ijk[2]));
    EXPECT_EQ(Walk(g, c.p, c.q), want) << c.what;
  }
}

// Against brute force: every cell that a point well inside it on the clipped
// segment falls in is walked; every walked cell touches the segment; the walk
// moves one axis by one cell at a time and never repeats a cell.
TEST(Vox, RandomSegmentsAgainstBruteForce) {
  // The fixed seed repeats the same sequence of numbers, so a trial number printed by a failure
  // can be run again.
  std::mt19937 rng(20261214);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::uniform_int_distribution<int32_t> cellsPerAxis(1, 7);
  for (int trial = 0; trial < 400; ++trial) {
    BBOX box{unit(rng) * 10 - 5, unit(rng) * 10 - 5, unit(rng) * 10 - 5, 0, 0, 0};
    // Each extent is at least 0.5, so the box is never flat and the grid is always walkable.
    box.maxx = box.minx + 0.5f + unit(rng) * 8;
    box.maxy = box.miny + 0.5f + unit(rng) * 8;
    box.maxz = box.minz + 0.5f + unit(rng) * 8;
    const voxGRID g = Grid(cellsPerAxis(rng), cellsPerAxis(rng), cellsPerAxis(rng), box);
    auto point = [&] {
      // The factor runs from -0.3 to 1.3 of the extent, so ends also fall outside the box and some
      // segments can miss it altogether.
      return r3dV{box.minx + (box.maxx - box.minx) * (unit(rng) * 1.6f - 0.3f),
                  box.miny + (box.maxy - box.miny) * (unit(rng) * 1.6f - 0.3f),
                  box.minz + (box.maxz - box.minz) * (unit(rng) * 1.6f - 0.3f)};
    };
    const r3dV p = point(), q = point();
    const std::vector<int32_t> walk = Walk(g, p, q);
    r3dV a, b;
    // The walk clips with this same function, so a segment that misses here must give no cells,
    // and a and b are the ends the walk used.
    if (!r3dBBoxClipSeg(&p, &q, &g.box, &a, &b)) {
      EXPECT_TRUE(walk.empty()) << trial;
      continue;
    }
    ASSERT_FALSE(walk.empty()) << trial;
    const std::set<int32_t> walked(walk.begin(), walk.end());
    // A set drops duplicates, so equal sizes mean that no cell was walked twice.
    EXPECT_EQ(walked.size(), walk.size()) << trial;
    for (size_t w = 1; w < walk.size(); ++w) {
      int32_t u[3], v[3];
      Unindex(g, walk[w - 1], u);
      Unindex(g, walk[w], v);
      // The sum of the three index differences is 1 only when a single axis moved by a single
      // cell.
      EXPECT_EQ(std::abs(u[0] - v[0]) + std::abs(u[1] - v[1]) + std::abs(u[2] - v[2]), 1) << trial;
    }
    const float mins[3] = {g.box.minx, g.box.miny, g.box.minz};
    const float sizes[3] = {g.sizeX, g.sizeY, g.sizeZ};
    const int32_t counts[3] = {g.countX, g.countY, g.countZ};
    // Sampling can step over a cell the segment only grazes, so this loop proves that sampled
    // cells are walked, not that the walk has no extra ones. The loop over the walked cells checks
    // that side.
    for (int s = 0; s <= 1000; ++s) {
      const float t = float(s) / 1000.0f;
      const float at[3] = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
      int32_t ijk[3];
      bool clear = true;
      for (int k = 0; k < 3; ++k) {
        // Position in cell units: the whole part is the cell index, and a whole number is a wall.
        const float c = (at[k] - mins[k]) / sizes[k];
        // Points near a cell wall may fall either side of it.
        if (std::fabs(c - std::round(c)) < 1e-3f) clear = false;
        ijk[k] = std::clamp(static_cast<int32_t>(std::floor(c)), 0, counts[k] - 1);
      }
      // A sample too near a wall on any axis passes without a lookup, as rounding could put it in
      // either neighbour.
      EXPECT_TRUE(!clear || walked.count(Index(g, ijk[0], ijk[1], ijk[2]))) << trial << " at t " << t;
    }
    for (int32_t cell : walk) {
      int32_t ijk[3];
      Unindex(g, cell, ijk);
      // The cell's box grows by this much on every side, so that a cell the segment touches only
      // at a wall or corner is not lost to rounding in the clip.
      const float slack = 1e-3f;
      const BBOX c{mins[0] + sizes[0] * ijk[0] - slack, mins[1] + sizes[1] * ijk[1] - slack,
                   mins[2] + sizes[2] * ijk[2] - slack, mins[0] + sizes[0] * (ijk[0] + 1) + slack,
                   mins[1] + sizes[1] * (ijk[1] + 1) + slack, mins[2] + sizes[2] * (ijk[2] + 1) + slack};
      r3dV ca, cb;
      EXPECT_TRUE(r3dBBoxClipSeg(&a, &b, &c, &ca, &cb)) << trial << " cell " << cell;
    }
  }
}

}  // namespace
