/*
 * Checks the queries that gather meshes and faces from a level's cell grid by comparing each
 * result with a slower answer worked out in the test. The random tests build a level in code, run
 * scnQuery into a list, then rebuild the expected set from the cells the query covers or from a
 * separate walk. Later tests fix the visiting order, the capacity limit, the stamp wrap, the flag
 * filter, the face grid and the lending of the shared lists. Stamps and mesh marks outlive a
 * single query, so several tests run queries back to back on one scene.
 */
#include "engine/ofl/ofl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "core/framework/vek.h"
#include "engine/vox/vox.h"
#include "math/geometry/r3dgeo.h"
#include "math/r3d.h"
#include "testing/level.h"

namespace {

using drovak::testing::FaceSource;
using drovak::testing::LevelMesh;
using FaceSet = std::set<std::pair<int32_t, int32_t>>;

constexpr BBOX kWorld{0, 0, 0, 100, 20, 100};

// Drains oflNextFace for each listed mesh until it returns a negative value; the cursor is per
// mesh and must restart at 0. The set drops order and duplicates, so tests that care about those
// read list->objects directly.
FaceSet candidates(const scnSCENE* s, const OFL* l) {
  FaceSet out;
  for (int32_t i = 0; i < l->count; i++) {
    const int32_t m = l->objects[i];
    int32_t cursor = 0;
    for (int32_t f; (f = oflNextFace(l, i, s->statics[m]->faceCount, &cursor)) >= 0;) out.insert({m, f});
  }
  return out;
}

// The small offset puts a value lying on a boundary into the lower cell: with origin 0 and size
// 10, v = 10 gives cell 0, not 1. The clamp sends values outside the grid to its border cells, so
// -500 gives 0 and 110 gives 9 of 10.
int32_t cellOf(float v, float origin, float size, int32_t n) {
  const int32_t i = int32_t((v - origin - 1e-6f) / size);
  return std::clamp(i, 0, n - 1);
}

// Boxes that only touch count as overlapping, so a face lying exactly on a cell boundary belongs
// to the cells on both sides.
bool overlaps(const BBOX& a, const BBOX& b) {
  return a.minx <= b.maxx && b.minx <= a.maxx && a.miny <= b.maxy && b.miny <= a.maxy && a.minz <= b.maxz &&
         b.minz <= a.maxz;
}

// Every face listed in any of the given cells, by a scan of all faces.
FaceSet facesInCells(const std::vector<LevelMesh>& meshes, const voxGRID& g, const std::vector<int32_t>& cells) {
  FaceSet out;
  for (int32_t c : cells) {
    // Undoes the index k + (j + i * countY) * countZ. In a 10 x 3 x 10 grid, cell 75 gives k = 5,
    // j = 7 % 3 = 1 and i = 75 / 30 = 2.
    const int32_t k = c % g.countZ, j = (c / g.countZ) % g.countY, i = c / (g.countZ * g.countY);
    const BBOX cb{g.box.minx + i * g.sizeX,       g.box.miny + j * g.sizeY,       g.box.minz + k * g.sizeZ,
                  g.box.minx + (i + 1) * g.sizeX, g.box.miny + (j + 1) * g.sizeY, g.box.minz + (k + 1) * g.sizeZ};
    for (int32_t m = 0; m < int32_t(meshes.size()); m++)
      for (int32_t f = 0; f < int32_t(meshes[size_t(m)].faces.size()); f++)
        if (overlaps(drovak::testing::faceBox(meshes[size_t(m)], f), cb)) out.insert({m, f});
  }
  return out;
}

// Both ends of each range are included and clamped by cellOf, so a box wholly outside the grid
// still yields at least one border cell. The index formula must stay the inverse of the one in
// facesInCells.
std::vector<int32_t> boxCells(const voxGRID& g, const BBOX& b) {
  std::vector<int32_t> out;
  for (int32_t i = cellOf(b.minx, g.box.minx, g.sizeX, g.countX);
       i <= cellOf(b.maxx, g.box.minx, g.sizeX, g.countX); i++)
    for (int32_t j = cellOf(b.miny, g.box.miny, g.sizeY, g.countY);
         j <= cellOf(b.maxy, g.box.miny, g.sizeY, g.countY); j++)
      for (int32_t k = cellOf(b.minz, g.box.minz, g.sizeZ, g.countZ);
           k <= cellOf(b.maxz, g.box.minz, g.sizeZ, g.countZ); k++)
        out.push_back(k + (j + i * g.countY) * g.countZ);
  return out;
}

struct SourceCase {
  FaceSource source;
  bool allFaces;  // the list names no faces: every face of a found mesh
};

class QueryVsBruteForce : public ::testing::TestWithParam<SourceCase> {};

// Even rounds query a box and odd rounds a segment. Points run from -10 to 110 in x and z, so part
// of the queries start outside the 0..100 world and exercise the clamping.
TEST_P(QueryVsBruteForce, RandomBoxesAndSegments) {
  const auto meshes = drovak::testing::randomMeshes(7, 40, 30, kWorld, 1.5f);
  scnSCENE* s = drovak::testing::makeLevel(meshes, kWorld, 10, 3, 10, GetParam().source);
  // There is room for 200 meshes against the level's 40, so the object capacity cannot cut a
  // result short and hide a difference.
  OFL* list = oflCreate(200, 5000);
  ASSERT_NE(list, nullptr);
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> ux(-10, 110), uy(-5, 25), ur(0, 8);
  for (int round = 0; round < 200; round++) {
    const r3dV p{ux(rng), uy(rng), ux(rng)};
    r3dV q{p.x + ur(rng) * 3 - 12, p.y + ur(rng) - 4, p.z + ur(rng) * 3 - 12};
    const bool seg = round % 2 == 1;
    // A zero radius is what makes the query follow the segment cell by cell; a positive one takes
    // the whole box around both points, grown by the radius.
    const float radius = seg ? 0.0f : ur(rng);
    scnQuery(s, &p, &q, radius, 0, list);
    std::vector<int32_t> cells;
    if (seg) {
      std::vector<int32_t> walk(VOX_WALK_CAPACITY);
      int32_t n = 0;
      // The expected cells come from the grid's own segment walk, so odd rounds check what is
      // gathered from those cells, not which cells the walk picks.
      voxGridWalkSeg(&s->grid->cells, &p, &q, walk.data(), &n, VOX_WALK_CAPACITY);
      cells.assign(walk.begin(), walk.begin() + n);
    } else {
      BBOX b;
      r3dBBoxFromPoints(&p, &q, &b);
      r3dBBoxInflate(&b, radius);
      cells = boxCells(s->grid->cells, b);
    }
    FaceSet expect = facesInCells(meshes, s->grid->cells, cells);
    // With a source that names no faces, one face overlapping a visited cell brings in its whole
    // mesh, so the expected set is widened to all faces of each mesh found.
    if (GetParam().allFaces) {
      FaceSet whole;
      for (const auto& [m, f] : expect)
        for (int32_t g = 0; g < int32_t(meshes[size_t(m)].faces.size()); g++) whole.insert({m, g});
      expect = whole;
    }
    ASSERT_EQ(candidates(s, list), expect) << "round " << round;
    // Each mesh once.
    std::set<int32_t> seen(list->objects, list->objects + list->count);
    // The face sets compared above would hide a mesh listed twice; only the raw object list shows
    // it.
    ASSERT_EQ(int32_t(seen.size()), list->count);
  }
  oflDestroy(list);
  scnDestroy(s);
}

INSTANTIATE_TEST_SUITE_P(Sources, QueryVsBruteForce,
                         ::testing::Values(SourceCase{FaceSource::All, true},
                                           SourceCase{FaceSource::Bitmap, false},
                                           SourceCase{FaceSource::List, false}));

// The quads stand at x = 95, 75, 55, 35 and 15, each in a different 10-unit cell. The segment runs
// along +x, so crossing order is the reverse of mesh order and cannot be confused with it.
TEST(Query, SegmentVisitsMeshesInCrossingOrder) {
  std::vector<LevelMesh> meshes;
  for (int i = 0; i < 5; i++) {
    const float x = 95.0f - 20.0f * i;  // mesh 0 farthest along +x
    meshes.push_back(drovak::testing::quadMesh({x, 0, 1}, {x, 0, 9}, {x, 9, 9}, {x, 9, 1}));
  }
  scnSCENE* s = drovak::testing::makeLevel(meshes, kWorld, 10, 1, 10, FaceSource::List);
  OFL* list = oflCreate(10, 100);
  const r3dV p{1, 5, 5}, q{99, 5, 5};
  scnQuery(s, &p, &q, 0, 0, list);
  ASSERT_EQ(list->count, 5);
  for (int i = 0; i < 5; i++) EXPECT_EQ(list->objects[i], 4 - i);
  oflDestroy(list);
  scnDestroy(s);
}

TEST(Query, BoxOutsideTheGridVisitsBorderCellsAndCapacityHolds) {
  const auto meshes = drovak::testing::randomMeshes(3, 30, 4, kWorld, 1.0f);
  scnSCENE* s = drovak::testing::makeLevel(meshes, kWorld, 4, 1, 4, FaceSource::Bitmap);
  OFL* list = oflCreate(200, 100);
  const r3dV far{-500, 10, -500};
  // The box spans -501 to -499 in x and z, which clamps to cell 0, so the faces of that corner
  // cell are expected rather than an empty list.
  scnQuery(s, &far, &far, 1, 0, list);
  EXPECT_EQ(candidates(s, list), facesInCells(meshes, s->grid->cells, {0}));
  EXPECT_GT(list->count, 0);
  OFL* small = oflCreate(3, 100);
  const r3dV lo{0, 0, 0}, hi{100, 20, 100};
  // This box covers the whole grid and its 30 meshes, yet the walk must stop once the 3 slots are
  // full.
  scnQuery(s, &lo, &hi, 1, 0, small);
  EXPECT_EQ(small->count, 3);
  oflDestroy(small);
  oflDestroy(list);
  scnDestroy(s);
}

// Marks are 16 bits wide, so the stamp has to restart after 0xFFFF. Marks left from before the
// wrap could then equal a new stamp and make a mesh look already taken, which is why they must be
// cleared first.
TEST(Query, StampWrapClearsEveryMarkAndRestartsAtOne) {
  const auto meshes = drovak::testing::randomMeshes(5, 3, 2, kWorld, 1.0f);
  scnSCENE* s = drovak::testing::makeLevel(meshes, kWorld, 2, 1, 2, FaceSource::List);
  OFL* list = oflCreate(10, 10);
  const r3dV p{1, 1, 1};
  scnQuery(s, &p, &p, 1, 0, list);
  EXPECT_LT(scnQueryStamp(), 0xFFFFu);  // the first query of the run wrapped from above the limit
  while (scnQueryStamp() < 0xFFFF) scnQuery(s, &p, &p, 1, 0, list);
  // The opposite corner of the 2 x 2 grid from p, so the wrapping query visits a different cell
  // from the queries before it. A mesh marked only by those must read 0 afterwards, not an old
  // stamp.
  const r3dV q{99, 1, 99};
  scnQuery(s, &q, &q, 0.5f, 0, list);
  EXPECT_EQ(scnQueryStamp(), 1u);
  for (int32_t m = 0; m < 3; m++) {
    const bool taken = std::find(list->objects, list->objects + list->count, m) != list->objects + list->count;
    EXPECT_EQ(s->grid->meshMarks[m], taken ? 1 : 0);
  }
  oflDestroy(list);
  scnDestroy(s);
}

// Small boxes around a few spots, on two lists of different sizes, with a
// mesh hidden now and then: each query gives the meshes, in the order and
// with the filter, of a plain walk made for it alone.
TEST(Query, NearbyBoxesGiveTheMeshesOfAWalkOfTheirOwn) {
  const auto meshes = drovak::testing::randomMeshes(13, 200, 4, kWorld, 3.0f);
  scnSCENE* s = drovak::testing::makeLevel(meshes, kWorld, 10, 2, 10, FaceSource::All);
  OFL* lists[2] = {oflCreate(200, 0), oflCreate(3, 0)};
  OFL* plain = oflCreate(200, 0);
  ASSERT_TRUE(lists[0] && lists[1] && plain);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> jitter(-0.3f, 0.3f), spot(5, 95);
  const r3dV spots[3] = {{spot(rng), 2, spot(rng)}, {spot(rng), 2, spot(rng)}, {spot(rng), 2, spot(rng)}};
  int32_t repeats = 0, hidden = 0, full = 0;
  std::vector<int32_t> last;
  for (int round = 0; round < 600; round++) {
    // The spot changes every 7 rounds and the list every 3, so repeated queries, changes of place
    // and changes of list fall together in varying combinations.
    const r3dV& c = spots[(round / 7) % 3];
    const r3dV p{c.x + jitter(rng), c.y + jitter(rng), c.z + jitter(rng)};
    const float radius = 0.5f + 0.5f * jitter(rng);
    const uint32_t flags = round % 5 == 0 ? OFLQ_NO_OWNED : 0;
    OFL* list = lists[(round / 3) % 2];
    // Changing the capacity of the same list also checks that a walk remembered for 3 slots is not
    // handed out for 2, or the other way round. Both values fit the 3 slots it was created with.
    lists[1]->objectCapacity = round % 100 < 50 ? 3 : 2;  // a full walk stops at the capacity
    // Now and then a mesh the last query met is hidden.
    const int32_t hide = round % 11 == 0 && !last.empty() ? last[rng() % last.size()] : -1;
    if (hide >= 0) s->statics[hide]->flags |= 0x01;
    scnQuery(s, &p, &p, radius, flags, list);
    // The plain walk with a stamp the queries of this test never reach.
    const uint32_t stamp = (scnQueryStamp() + 0x8000u) & 0xFFFFu;
    // The capacity decides where a walk stops, so the plain list must take the same one for the
    // two results to be comparable.
    plain->objectCapacity = list->objectCapacity;
    // Stamp 0 is replaced by 1 because cleared marks hold 0 and would all look taken. A query
    // stamp of 0x8000, for instance, gives 0x10000 & 0xFFFF = 0.
    scnQueryBox(s, &p, &p, radius, plain, stamp ? stamp : 1);
    // Must be read before the filter runs, since the filter removes the hidden mesh from the plain
    // list.
    const bool near = hide >= 0 && std::find(plain->objects, plain->objects + plain->count, hide) !=
                                       plain->objects + plain->count;
    scnQueryFilter(s, flags, plain);
    const std::vector<int32_t> got(list->objects, list->objects + list->count);
    const std::vector<int32_t> want(plain->objects, plain->objects + plain->count);
    ASSERT_EQ(got, want) << "round " << round;
    hidden += near;  // a hidden mesh the walk met, dropped by the filter
    // Shown again before the next round, so that a hidden mesh is missing from one query only and
    // a result kept with it filtered out would be noticed.
    if (hide >= 0) s->statics[hide]->flags &= ~0x01u;
    repeats += got == last && !got.empty();
    full += list == lists[1] && plain->count >= 2;
    last = got;
  }
  // The spots are revisited with the same meshes, and hidden meshes dropped.
  EXPECT_GT(repeats, 100);
  // These minimums keep the test from passing without meeting its cases. At most 54 rounds hide a
  // mesh: the multiples of 11 below 600, less round 0, when there is no last result yet.
  EXPECT_GT(hidden, 20);
  EXPECT_GT(full, 50);
  oflDestroy(plain);
  oflDestroy(lists[0]);
  oflDestroy(lists[1]);
  scnDestroy(s);
}

// One row of the filter table, applied to mesh 0 only. The owner's flags take effect only when
// owned is set, as the owner is not linked otherwise.
struct FilterCase {
  uint32_t meshFlags;
  uint32_t ownerFlags;
  bool owned;
  uint32_t queryFlags;
  bool kept;
};

class Filter : public ::testing::TestWithParam<FilterCase> {};

// Both quads lie in the same cell and within the query's reach, so the walk finds both and only
// the filter can make the count differ.
TEST_P(Filter, DropsByTheFlagTable) {
  const FilterCase& c = GetParam();
  std::vector<LevelMesh> meshes{drovak::testing::quadMesh({1, 1, 1}, {1, 1, 9}, {9, 1, 9}, {9, 1, 1}),
                                drovak::testing::quadMesh({1, 2, 1}, {1, 2, 9}, {9, 2, 9}, {9, 2, 1})};
  scnSCENE* s = drovak::testing::makeLevel(meshes, kWorld, 2, 1, 2, FaceSource::Bitmap);
  scnINSTANCE owner{};
  owner.flags = c.ownerFlags;
  s->statics[0]->flags |= c.meshFlags;
  if (c.owned) s->statics[0]->owner = &owner;
  scnINSTANCE other{};  // the second mesh passes every filter of the case
  if (c.queryFlags & OFLQ_NO_UNOWNED) s->statics[1]->owner = &other;
  OFL* list = oflCreate(10, 10);
  const r3dV p{5, 1.5f, 5};
  scnQuery(s, &p, &p, 1, c.queryFlags, list);
  ASSERT_GE(list->count, 1);
  EXPECT_EQ(list->objects[list->count - 1], 1);  // the other mesh stays, compacted in order
  EXPECT_EQ(list->count, c.kept ? 2 : 1);
  if (c.kept) {
    // After compaction each kept entry must still have face bits of its own; entries sharing them
    // would mix the faces of two meshes.
    EXPECT_NE(list->faceBits[1], list->faceBits[0]);
  }
  // Both owners are locals of this test, so the links are cut before the scene is destroyed.
  s->statics[0]->owner = nullptr;
  s->statics[1]->owner = nullptr;
  oflDestroy(list);
  scnDestroy(s);
}

// Some mesh and owner flags drop a mesh with no query flag set, such as 0x01 or an owner's 0x10.
// Others need a matching query flag: mesh flag 0x100000 is dropped under 0x2000 but kept under
// 0x1000.
INSTANTIATE_TEST_SUITE_P(
    Table, Filter,
    ::testing::Values(FilterCase{0, 0, false, 0, true}, FilterCase{0x01, 0, false, 0, false},
                      FilterCase{0x200000, 0, false, 0, false}, FilterCase{0, 0x10, true, 0, false},
                      FilterCase{0, 0x20, true, 0, false}, FilterCase{0, 0x40, true, 0, false},
                      FilterCase{0, 0, true, 0, true}, FilterCase{0, 0, false, 0x01, false},
                      FilterCase{0, 0, true, 0x01, true}, FilterCase{0, 0, true, 0x02, false},
                      FilterCase{0, 0, false, 0x02, true}, FilterCase{0x400000, 0, false, 0x20, false},
                      FilterCase{0, 0x04, true, 0x20, false}, FilterCase{0x400000, 0, false, 0, true},
                      FilterCase{0x02, 0, false, 0x800, false}, FilterCase{0x04, 0, false, 0x1000, false},
                      FilterCase{0x100000, 0, false, 0x2000, false},
                      FilterCase{0x100000, 0, false, 0x1000, true}));

TEST(Query, NotFilledGridLeavesTheListAlone) {
  const auto meshes = drovak::testing::randomMeshes(9, 4, 3, kWorld, 1.0f);
  scnSCENE* s = drovak::testing::makeLevel(meshes, kWorld, 2, 1, 2, FaceSource::All);
  OFL* list = oflCreate(10, 0);
  EXPECT_EQ(list->faceBits, nullptr);
  // A made-up count that shows any touch: resetting the list or adding to it would change the 3,
  // as the radius of 100 reaches the whole grid.
  list->count = 3;
  s->grid->flags |= 0x02;
  const r3dV p{50, 10, 50};
  scnQuery(s, &p, &p, 100, 0, list);
  EXPECT_EQ(list->count, 3);
  oflDestroy(list);
  scnDestroy(s);
}

// A face grid of 4 x 1 x 4 unit cells over [0,4]^2; cell (i, k) lists face i * 4 + k
// and face 0 everywhere; the matrix shifts world x by -10.
scnGRID* makeFaceGrid() {
  scnGRID* g = scnCreateGrid(4, 1, 4, 16);
  g->cells.box = BBOX{0, 0, 0, 4, 1, 4};
  // Has to follow the box, from which the cell size is derived: 4 units over 4 cells gives 1.
  voxGridSetCellSize(&g->cells);
  g->cellEntryCount = static_cast<uint16_t*>(vekCalloc(16, sizeof(uint16_t)));
  g->cellFirstEntry = static_cast<int32_t*>(vekCalloc(16, sizeof(int32_t)));
  g->entries = static_cast<int32_t*>(vekCalloc(32, sizeof(int32_t)));
  g->meshMarks = static_cast<uint16_t*>(vekCalloc(16, sizeof(uint16_t)));
  for (int32_t c = 0; c < 16; c++) {
    // Each cell owns a run of two entries starting at c * 2, so cell 5 reads entries 10 and 11,
    // faces 5 and 0. Cell 0 lists face 0 twice.
    g->cellFirstEntry[c] = c * 2;
    g->cellEntryCount[c] = 2;
    g->entries[c * 2] = c;
    g->entries[c * 2 + 1] = 0;
  }
  g->matrix = r3dMIdentity;
  // Element 12 is the x translation, so world x 11.5 becomes 1.5 in the grid.
  g->matrix.m[12] = -10;
  return g;
}

TEST(FaceGrid, BoxTakesLayerZeroCellsOnceEach) {
  scnGRID* g = makeFaceGrid();
  OFL* list = oflCreate(50, 0);
  const r3dV p{11.5f, 30, 1.5f}, q{12.5f, -30, 1.5f};
  scnGridFacesBox(g, &p, &q, 0.2f, list);
  // x 1.3..2.7 -> i 1..2; z 1.3..1.7 -> k 1; the y span is ignored.
  std::vector<int32_t> got(list->objects, list->objects + list->count);
  // Cell 5 gives faces 5 and 0, then cell 9 gives 9; its own face 0 is already marked and is
  // skipped.
  EXPECT_EQ(got, (std::vector<int32_t>{5, 0, 9}));
  OFL* one = oflCreate(1, 0);
  // A second query on the same grid must not be blocked by the marks of the first, and it stops at
  // the single slot.
  scnGridFacesBox(g, &p, &q, 0.2f, one);
  EXPECT_EQ(one->count, 1);
  oflDestroy(one);
  oflDestroy(list);
  scnFreeGrid(g);
}

TEST(FaceGrid, SegmentTakesCellsInCrossingOrder) {
  scnGRID* g = makeFaceGrid();
  OFL* list = oflCreate(50, 0);
  const r3dV p{13.5f, 0.5f, 0.5f}, q{10.5f, 0.5f, 0.5f};
  scnGridFacesSeg(g, &p, &q, list);
  std::vector<int32_t> got(list->objects, list->objects + list->count);
  // World x 13.5 to 10.5 is 3.5 to 0.5 in the grid, so the cells come as 12, 8, 4, 0. Face 0 is
  // taken in the first of them and skipped in the rest.
  EXPECT_EQ(got, (std::vector<int32_t>{12, 0, 8, 4}));
  oflDestroy(list);
  scnFreeGrid(g);
}

// The static list is lent to one query at a time; the face-grid candidates
// come from the grid walk's list, not from the static list's sources.
TEST(OwnLists, LentOnceAndCandidatesFromTheGridList) {
  oflOWN own{};
  ASSERT_EQ(oflOwnInit(&own, 4, 8, 3), 1);
  ASSERT_NE(own.statics, nullptr);
  ASSERT_NE(own.faceGrid, nullptr);
  EXPECT_EQ(own.statics->faceCapacity, 8);
  EXPECT_EQ(own.faceGrid->objectCapacity, 3);
  OFL* lent = oflOwnTake(&own, "nested take in a test");
  EXPECT_EQ(lent, own.statics);
  // While the list is out, a nested take gets null instead of a list whose contents are still in
  // use; the release below makes it available again.
  EXPECT_EQ(oflOwnTake(&own, "nested take in a test"), nullptr);
  oflOwnRelease(&own);
  EXPECT_EQ(oflOwnTake(&own, "nested take in a test"), own.statics);
  oflOwnRelease(&own);

  // The static list is left unfilled, so the faces read back can only come from this one. Putting
  // 5 before 1 shows that its order is kept, not sorted.
  own.faceGrid->count = 2;
  own.faceGrid->objects[0] = 5;
  own.faceGrid->objects[1] = 1;
  int32_t cursor = 0;
  std::vector<int32_t> got;
  for (int32_t f; (f = oflNextCandidate(own.statics, 0, own.faceGrid, 100, &cursor)) >= 0;) got.push_back(f);
  EXPECT_EQ(got, (std::vector<int32_t>{5, 1}));

  oflOwnTerm(&own);
  EXPECT_EQ(own.statics, nullptr);
  EXPECT_EQ(own.faceGrid, nullptr);
  EXPECT_EQ(oflOwnTake(&own, "nested take in a test"), nullptr);  // nothing to lend after the end
  EXPECT_EQ(oflOwnInit(&own, -1, 0, 1), 0);                       // a failed make keeps nothing
  EXPECT_EQ(own.statics, nullptr);
  EXPECT_EQ(own.faceGrid, nullptr);
}

}  // namespace
