/*
 * Answers which static meshes, and which of their faces, lie near a segment or a swept sphere,
 * using uniform cell grids. scnQuery issues a stamp, walks the scene grid by box or by segment,
 * then filters the meshes found; the walk writes into an OFL whose face sources point back into
 * grid memory. The stamp left in the grid's marks is what keeps a mesh spanning several cells from
 * being listed twice, so walks share that state. Face-grid walks follow the same pattern for the
 * faces of one volume, with plain 0/1 marks cleared at each start. The remaining functions step
 * through candidate faces and turn a face into a world polygon, either from the scene's work
 * buffer or straight from the mesh.
 */
#include "engine/ofl/ofl.h"

#include "engine/ofl/ofl_local.h"

#include <cstring>
#include <new>

#include "core/framework/vek.h"
#include "engine/obj/obj.h"
#include "engine/vox/vox.h"
#include "math/geometry/r3dgeo.h"
#include "math/r3d.h"

namespace {

// Starts above the wrap limit so that the first query clears every mark.
uint32_t gStamp = 0x7FFFFFFF;
// Counts the resets of the marks: a walk kept from before one is not reused.
uint32_t gGeneration = 0;
// Marks are 16 bits wide, so stamps run from 1 to 0xFFFF. Zero is not issued, because it is what a
// cleared mark holds.
constexpr uint32_t kStampLimit = 0xFFFF;
// Pulls a coordinate lying exactly on a cell border into the lower cell: with origin 0 and size 2,
// v = 2 gives 0.9999995 and so cell 0, not 1.
constexpr float kCellBias = 1e-6f;

// Mesh state bits the filter reads.
constexpr uint32_t kMeshHidden = 0x01;
constexpr uint32_t kMeshState2 = 0x02;
constexpr uint32_t kMeshState4 = 0x04;
constexpr uint32_t kMeshState100000 = 0x100000;
constexpr uint32_t kMeshDropped = 0x200000;
constexpr uint32_t kMeshMarked = 0x400000;
constexpr uint32_t kOwnerMarked = 0x04;
// An owner with one of these bits is dropped whatever flags the query passes.
constexpr uint32_t kOwnerSkip = SCNF_NOQUERY | SCNF_NOVOLSEARCH | SCNF_NOCONSTRAINTS;

// Where an entry's faces come from: All records none, so every face of the mesh is a candidate;
// Bitmap ORs bits per entry; List appends face numbers.
enum class Source { All, Bitmap, List };

int64_t cellTotal(const voxGRID& c) {
  // The product is widened first: 2000 cells along each axis make 8e9, which does not fit in 32
  // bits.
  if (c.countX <= 0 || c.countY <= 0 || c.countZ <= 0) return 0;
  return int64_t(c.countX) * c.countY * c.countZ;
}

// Clamped cell range of [lo, hi] along one axis (truncation towards zero).
void cellRange(float lo, float hi, float origin, float size, int32_t count, int32_t* first, int32_t* last) {
  auto cell = [&](float v) {
    float t = size > 0 ? (v - origin - kCellBias) / size : 0.0f;
    // Written as a negated comparison so that NaN also lands in cell 0.
    if (!(t > -1.0f)) return int32_t(0);
    // Tested before the cast, since converting a float too large for int32_t is undefined.
    if (t >= float(count)) return count - 1;
    int32_t i = int32_t(t);
    return i < 0 ? 0 : (i >= count ? count - 1 : i);
  };
  *first = cell(lo);
  *last = cell(hi);
}

// The presence of meshFaceMarks decides how meshFaceMarks2 is read: with it, as lists of 16-bit
// face numbers; without it, as bitmaps. If an array the chosen form needs is absent, the answer
// falls back to All, which costs more tests but loses no face.
Source sourceOf(const scnGRID* g) {
  if (g->meshFaceMarks) {
    if (g->meshFaceMarks2 && g->meshValues && g->entryFaceCount && g->entryFirstFace && g->faces)
      return Source::List;
    return Source::All;
  }
  if (g->meshFaceMarks2 && g->meshBitsLength && g->entryFaceBits) return Source::Bitmap;
  return Source::All;
}

// A missing or out-of-range mesh counts as having no faces, so callers clear or accept nothing for
// it.
int32_t meshFaces(const scnSCENE* s, int32_t m) {
  if (!s->statics || m < 0 || m >= s->staticCount || !s->statics[m]) return 0;
  return s->statics[m]->faceCount;
}

// One grid walk over the level: takes meshes once per stamp and gathers the
// faces each touched entry lists.
struct Walk {
  scnSCENE* scene;
  scnGRID* g;
  OFL* list;
  uint32_t stamp;
  Source source;
  // The list's own marks when set, else the grid's. A walk on own marks leaves the grid's mesh
  // marks untouched.
  uint16_t* marks;
  // Set when a new mesh finds no slot; the loops over cells and entries test it to stop early.
  bool full = false;

  Walk(scnSCENE* s, OFL* l, uint32_t st)
      : scene(s),
        g(s->grid),
        list(l),
        stamp(st),
        source(sourceOf(s->grid)),
        marks(l->ownMarks ? l->ownMarks : s->grid->meshMarks) {
    // A list made with faceCapacity 0 lacks these arrays, and take() writes to them unchecked for
    // the other two sources.
    if (!list->faceBits || !list->faceLists || !list->faceListCounts) source = Source::All;
    list->count = 0;
  }

  // Takes the mesh of entry e when new; then adds the entry's faces.
  void entry(int64_t e) {
    const int32_t m = g->entries[e];
    if (m < 0 || m >= g->meshCapacity || !marks) return;
    // A mesh spanning two cells has an entry in both: the first takes the mesh and stamps it, the
    // second skips this block and just adds its faces.
    if (marks[m] != uint16_t(stamp)) {
      if (list->count >= list->objectCapacity) {
        full = true;
        return;
      }
      take(m);
      marks[m] = uint16_t(stamp);
    }
    addFaces(e, m);
  }

  void take(int32_t m) {
    const int32_t slot = list->count++;
    list->objects[slot] = m;
    if (list->faceBits) {
      // Null sources mean that all faces are candidates, so leftovers from an earlier query in
      // this slot have to go.
      list->faceBits[slot] = nullptr;
      list->faceLists[slot] = nullptr;
      list->faceListCounts[slot] = nullptr;
    }
    if (source == Source::Bitmap) {
      auto* bits = reinterpret_cast<uint8_t*>(g->meshFaceMarks2[m]);
      // Cleared on every take: bits of an earlier query must not linger.
      if (bits) std::memset(bits, 0, g->meshBitsLength[m]);
      list->faceBits[slot] = bits;
    } else if (source == Source::List) {
      list->faceLists[slot] = g->meshFaceMarks2[m];
      // Points at the live counter, not a copy: addFaces keeps raising it after the mesh is taken,
      // and readers see the final length.
      list->faceListCounts[slot] = &g->meshValues[m];
      g->meshValues[m] = 0;
    }
  }

  void addFaces(int64_t e, int32_t m) {
    if (source == Source::Bitmap) {
      auto* bits = reinterpret_cast<uint8_t*>(g->meshFaceMarks2[m]);
      const uint8_t* add = g->entryFaceBits[e];
      if (!bits || !add) return;
      // Entries may repeat faces of other cells; the OR merges them: 0x05 and 0x06 give 0x07,
      // faces 0 to 2.
      for (int32_t b = 0; b < g->meshBitsLength[m]; b++) bits[b] |= add[b];
    } else if (source == Source::List) {
      uint16_t* faceMarks = g->meshFaceMarks[m];
      uint16_t* out = g->meshFaceMarks2[m];
      if (!faceMarks || !out) return;
      const int32_t n = meshFaces(scene, m);
      const int32_t first = g->entryFirstFace[e];
      for (int32_t i = 0; i < g->entryFaceCount[e]; i++) {
        const int32_t f = g->faces[first + i];
        // Faces are stamped like meshes, so one listed by two cells is appended once. The bound
        // matches the length resetMarks clears, which keeps the marks within the mesh's face
        // count.
        if (f >= n || faceMarks[f] == uint16_t(stamp)) continue;
        faceMarks[f] = uint16_t(stamp);
        out[g->meshValues[m]++] = uint16_t(f);
      }
    }
  }

  void cell(int64_t c) {
    const int32_t first = g->cellFirstEntry[c];
    for (int32_t i = 0; i < g->cellEntryCount[c] && !full; i++) entry(int64_t(first) + i);
  }
};

// Precondition of both scene walks; a positive cell total also means that count - 1 is a valid
// cell in cellRange.
bool walkable(const scnSCENE* s, const OFL* list) {
  if (!s || !list || !s->grid) return false;
  const scnGRID* g = s->grid;
  return g->cellEntryCount && g->cellFirstEntry && g->entries && cellTotal(g->cells) > 0;
}

// Clears every mark of the level and its grid; the next stamp is 1.
void resetMarks(scnSCENE* s, OFL* list) {
  // Raised even when there is no grid to clear, so that a memo made under the old marks fails its
  // comparison in boxWalk.
  gGeneration++;
  objClearQueryStamps(s->level);
  scnGRID* g = s->grid;
  if (!g || g->meshCapacity <= 0) return;
  if (g->meshMarks) std::memset(g->meshMarks, 0, sizeof(uint16_t) * size_t(g->meshCapacity));
  if (list && list->ownMarks) std::memset(list->ownMarks, 0, sizeof(uint16_t) * size_t(g->meshCapacity));
  if (g->meshFaceMarks)
    for (int32_t m = 0; m < g->meshCapacity; m++) {
      const int32_t n = meshFaces(s, m);
      if (g->meshFaceMarks[m] && n > 0) std::memset(g->meshFaceMarks[m], 0, sizeof(uint16_t) * size_t(n));
    }
}

// In a face grid the entries are face numbers, and meshCapacity and meshMarks count and mark faces
// instead of meshes.
bool faceGridWalkable(const scnGRID* g, const OFL* list) {
  return g && list && g->cellEntryCount && g->cellFirstEntry && g->entries && g->meshMarks &&
         cellTotal(g->cells) > 0;
}

// Starts a face-grid walk: clears the per-face marks and the list.
void faceGridStart(scnGRID* g, OFL* list) {
  if (g->meshCapacity > 0) std::memset(g->meshMarks, 0, sizeof(uint16_t) * size_t(g->meshCapacity));
  list->count = 0;
}

// Adds the faces of cell c not yet taken; false when the list is full.
bool faceGridCell(scnGRID* g, OFL* list, int64_t c) {
  const int32_t first = g->cellFirstEntry[c];
  for (int32_t i = 0; i < g->cellEntryCount[c]; i++) {
    const int32_t f = g->entries[int64_t(first) + i];
    if (f < 0 || f >= g->meshCapacity || g->meshMarks[f]) continue;
    // Checked after the duplicate test, so a list that is exactly full still passes over cells
    // holding nothing but faces already taken.
    if (list->count >= list->objectCapacity) return false;
    g->meshMarks[f] = 1;
    list->objects[list->count++] = f;
  }
  return true;
}

// The box walk of scnQueryBox. With a memo, a walk over the same cells with
// the same marks and list capacity as the memo's gives the meshes the memo
// kept, without the walk: many small queries of a frame fall in the same
// few cells.
void boxWalk(scnSCENE* s, const r3dV* p, const r3dV* q, float radius, OFL* list, uint32_t stamp,
             oflWALKMEMO* memo) {
  if (!list) return;
  if (!p || !q || !walkable(s, list)) {
    list->count = 0;
    return;
  }
  const voxGRID& c = s->grid->cells;
  BBOX box;
  r3dBBoxFromPoints(p, q, &box);
  int32_t r[6];
  // The radius widens the box before it is cut into cells: with origin 0, size 10 and 8 cells, x
  // from 12 to 14 and radius 5 reach from 7 to 19, cells 0 to 1.
  cellRange(box.minx - radius, box.maxx + radius, c.box.minx, c.sizeX, c.countX, &r[0], &r[1]);
  cellRange(box.miny - radius, box.maxy + radius, c.box.miny, c.sizeY, c.countY, &r[2], &r[3]);
  cellRange(box.minz - radius, box.maxz + radius, c.box.minz, c.sizeZ, c.countZ, &r[4], &r[5]);
  Walk w(s, list, stamp);
  // Face sources are made by the walk itself; only a walk without them is kept.
  if (w.source != Source::All) memo = nullptr;
  // Capacity is part of the key because a full list cuts the walk short, so the result depends on
  // it. Query flags are not, since the memo holds the meshes before scnQueryFilter runs.
  if (memo && memo->made && memo->marks == w.marks && memo->capacity == list->objectCapacity &&
      memo->generation == gGeneration && std::memcmp(memo->range, r, sizeof r) == 0) {
    // Replayed in the stored order, which gives the same slots as the walk. The marks are not
    // stamped here.
    for (const int32_t m : memo->objects) w.take(m);
    return;
  }
  // Cells are numbered with z fastest, then y, then x: with countY 4 and countZ 5, cell (1, 2, 3)
  // is 3 + (2 + 1 * 4) * 5 = 33.
  for (int32_t i = r[0]; i <= r[1] && !w.full; i++)
    for (int32_t j = r[2]; j <= r[3] && !w.full; j++)
      for (int32_t k = r[4]; k <= r[5] && !w.full; k++) w.cell(k + (j + int64_t(i) * c.countY) * c.countZ);
  if (!memo) return;
  // Cleared before the copy, so that running out of memory leaves a memo that is not reused; the
  // list itself is already complete.
  memo->made = false;
  try {
    memo->objects.assign(list->objects, list->objects + list->count);
  } catch (const std::bad_alloc&) {
    return;
  }
  memo->marks = w.marks;
  memo->capacity = list->objectCapacity;
  memo->generation = gGeneration;
  std::memcpy(memo->range, r, sizeof r);
  memo->made = true;
}

// The stored normal of face f, else the polygon's own.
void faceNormal(const objINSTANCE* mesh, int32_t f, const r3dPOLY* poly, r3dV* normal) {
  // Handed out as stored, without mesh->world being applied.
  if (mesh->faceNormals) *normal = mesh->faceNormals[f];
  else r3dPolyNormal(poly, normal);
}

}  // namespace

// ---- Lists ---------------------------------------------------------------------

OFL* oflCreate(int32_t objectCapacity, int32_t faceCapacity) {
  if (objectCapacity < 0 || faceCapacity < 0) return nullptr;
  auto* l = static_cast<OFL*>(vekCalloc(1, sizeof(OFL)));
  if (!l) return nullptr;
  l->objectCapacity = objectCapacity;
  l->faceCapacity = faceCapacity;
  // Arrays get at least one element even for capacity 0, while objectCapacity keeps the 0 that the
  // walks check.
  const size_t n = size_t(objectCapacity > 0 ? objectCapacity : 1);
  l->objects = static_cast<int32_t*>(vekCalloc(n, sizeof(int32_t)));
  bool ok = l->objects != nullptr;
  // The face arrays are made together or not at all, which is why other code tests faceBits alone
  // before writing all three sources.
  if (ok && faceCapacity > 0) {
    l->runCounts = static_cast<uint16_t*>(vekCalloc(n, sizeof(uint16_t)));
    l->runStarts = static_cast<int32_t*>(vekCalloc(n, sizeof(int32_t)));
    l->faces = static_cast<uint16_t*>(vekCalloc(size_t(faceCapacity), sizeof(uint16_t)));
    l->faceBits = static_cast<uint8_t**>(vekCalloc(n, sizeof(uint8_t*)));
    l->faceLists = static_cast<uint16_t**>(vekCalloc(n, sizeof(uint16_t*)));
    l->faceListCounts = static_cast<uint16_t**>(vekCalloc(n, sizeof(uint16_t*)));
    ok = l->runCounts && l->runStarts && l->faces && l->faceBits && l->faceLists && l->faceListCounts;
  }
  // The record was zeroed on creation, so oflDestroy finds null, not garbage, in the pointers not
  // yet set.
  if (!ok) {
    oflDestroy(l);
    return nullptr;
  }
  return l;
}

// Frees the pointer arrays but not what they point to, which is grid memory. ownMarks is not freed
// here either and stays with whoever set it.
void oflDestroy(OFL* l) {
  if (!l) return;
  vekFree(l->objects);
  vekFree(l->runCounts);
  vekFree(l->runStarts);
  vekFree(l->faces);
  vekFree(l->faceBits);
  vekFree(l->faceLists);
  vekFree(l->faceListCounts);
  vekFree(l->reserved2);
  vekFree(l);
}

int oflOwnInit(oflOWN* own, int32_t meshes, int32_t faces, int32_t gridFaces) {
  // Reads the old pointers, so `own` must be zeroed or hold earlier lists; uninitialized memory
  // must not be passed.
  oflOwnTerm(own);
  own->statics = oflCreate(meshes, faces);
  own->faceGrid = oflCreate(gridFaces, 0);
  if (!own->statics || !own->faceGrid) {
    oflOwnTerm(own);
    return 0;
  }
  return 1;
}

// The reset also ends a loan in progress, so a list lent by oflOwnTake must not be used after
// this.
void oflOwnTerm(oflOWN* own) {
  oflDestroy(own->statics);
  oflDestroy(own->faceGrid);
  *own = oflOWN{};
}

OFL* oflOwnTake(oflOWN* own, const char* nested) {
  // One buffer serves one query at a time: a nested query would overwrite the list its outer query
  // is still reading.
  if (own->staticsInUse) {
    vekError("%s", nested);
    return nullptr;
  }
  if (!own->statics) return nullptr;
  own->staticsInUse = true;
  return own->statics;
}

void oflOwnRelease(oflOWN* own) { own->staticsInUse = false; }

bool oflEntryHasFaces(const OFL* l, int32_t i) {
  if (!l || i < 0 || i >= l->count) return false;
  return (l->faceBits && l->faceBits[i]) || (l->faceLists && l->faceLists[i] && l->faceListCounts[i]);
}

// What the cursor means depends on the source: the next face number for a bitmap or for all faces,
// a position for a face list. Keep it to one entry and start again at 0 for the next. With bits
// 0x24 and 8 faces, the calls give 2 (cursor 3), 5 (cursor 6), then -1.
int32_t oflNextFace(const OFL* l, int32_t i, int32_t faceCount, int32_t* cursor) {
  if (!l || !cursor || i < 0 || i >= l->count) return -1;
  if (l->faceBits && l->faceBits[i]) {
    const uint8_t* bits = l->faceBits[i];
    for (int32_t f = *cursor; f < faceCount; f++)
      if (bits[f >> 3] & (1u << (f & 7))) {
        *cursor = f + 1;
        return f;
      }
    *cursor = faceCount;
    return -1;
  }
  if (l->faceLists && l->faceLists[i] && l->faceListCounts[i]) {
    while (*cursor < *l->faceListCounts[i]) {
      const int32_t f = l->faceLists[i][(*cursor)++];
      // Numbers beyond the mesh are skipped, not taken as the end, so later valid ones are still
      // returned.
      if (f < faceCount) return f;
    }
    return -1;
  }
  return *cursor < faceCount ? (*cursor)++ : -1;
}

// ---- Level queries --------------------------------------------------------------

uint32_t scnQueryStamp() { return gStamp; }

void scnQuery(scnSCENE* s, const r3dV* p, const r3dV* q, float radius, uint32_t flags, OFL* list) {
  if (!s || !list) return;
  // Stamp 0xFFFF is still handed out; the query after it clears the marks and starts again at 1.
  // Without that, old marks would match new stamps and hide meshes.
  if (gStamp < kStampLimit) {
    gStamp++;
  } else {
    gStamp = 1;
    resetMarks(s, list);
  }
  if (!s->grid || (s->grid->flags & 0x02)) return;
  // The walk memo lives in the scene's face index; when no index can be made it is null and the
  // box is walked in full.
  if (radius >= OFL_SEG_RADIUS) boxWalk(s, p, q, radius, list, gStamp, oflIndexWalkMemo(oflFaceIndex(s)));
  else scnQuerySeg(s, p, q, list, gStamp);
  scnQueryFilter(s, flags, list);
}

// Unfiltered, with the stamp left to the caller. A mesh already marked with that stamp counts as
// taken and is not listed.
void scnQueryBox(scnSCENE* s, const r3dV* p, const r3dV* q, float radius, OFL* list, uint32_t stamp) {
  boxWalk(s, p, q, radius, list, stamp, nullptr);
}

void scnQuerySeg(scnSCENE* s, const r3dV* p, const r3dV* q, OFL* list, uint32_t stamp) {
  if (!list) return;
  if (!p || !q || !walkable(s, list)) {
    list->count = 0;
    return;
  }
  static int32_t cells[VOX_WALK_CAPACITY];  // main thread only
  int32_t n = 0;
  // The walk writes cell numbers in the grid's own numbering, at most VOX_WALK_CAPACITY of them.
  voxGridWalkSeg(&s->grid->cells, p, q, cells, &n, VOX_WALK_CAPACITY);
  Walk w(s, list, stamp);
  for (int32_t i = 0; i < n && !w.full; i++) w.cell(cells[i]);
}

// Compacts the list in place. `kept` does not pass i, so no entry is overwritten before it is
// read: meshes 5, 8, 9 with 8 hidden become 5, 9 and count 2.
void scnQueryFilter(scnSCENE* s, uint32_t flags, OFL* list) {
  if (!s || !list) return;
  int32_t kept = 0;
  for (int32_t i = 0; i < list->count; i++) {
    const int32_t m = list->objects[i];
    const objINSTANCE* mesh = (s->statics && m >= 0 && m < s->staticCount) ? s->statics[m] : nullptr;
    if (!mesh) continue;
    const uint32_t st = mesh->flags;
    const scnINSTANCE* o = mesh->owner;
    if (st & (kMeshDropped | kMeshHidden)) continue;
    if (o && (o->flags & kOwnerSkip)) continue;
    if ((flags & OFLQ_NO_UNOWNED) && !o) continue;
    if ((flags & OFLQ_NO_OWNED) && o) continue;
    // The mark counts whether it sits on the mesh or on its owner.
    if ((flags & OFLQ_NO_MARKED) && ((st & kMeshMarked) || (o && (o->flags & kOwnerMarked)))) continue;
    if ((flags & OFLQ_NO_STATE2) && (st & kMeshState2)) continue;
    if ((flags & OFLQ_NO_STATE4) && (st & kMeshState4)) continue;
    if ((flags & OFLQ_NO_STATE100000) && (st & kMeshState100000)) continue;
    list->objects[kept] = m;
    // Face sources move along with their mesh; otherwise entry `kept` would offer the faces of a
    // dropped one.
    if (list->faceBits) {
      list->faceBits[kept] = list->faceBits[i];
      list->faceLists[kept] = list->faceLists[i];
      list->faceListCounts[kept] = list->faceListCounts[i];
    }
    kept++;
  }
  list->count = kept;
}

// ---- Face grids --------------------------------------------------------------------

void scnGridFacesBox(scnGRID* g, const r3dV* p, const r3dV* q, float radius, OFL* list) {
  if (!list) return;
  // Emptied before the checks, so an unusable grid gives no faces instead of those of the last
  // walk.
  list->count = 0;
  if (!p || !q || !faceGridWalkable(g, list)) return;
  r3dV a, b;
  // Only the points are transformed; the radius is added afterwards and so counts in grid units.
  r3dMTransformPoint(p, &a, &g->matrix);
  r3dMTransformPoint(q, &b, &g->matrix);
  faceGridStart(g, list);
  const voxGRID& c = g->cells;
  BBOX box;
  r3dBBoxFromPoints(&a, &b, &box);
  int32_t i0, i1, k0, k1;
  cellRange(box.minx - radius, box.maxx + radius, c.box.minx, c.sizeX, c.countX, &i0, &i1);
  cellRange(box.minz - radius, box.maxz + radius, c.box.minz, c.sizeZ, c.countZ, &k0, &k1);
  // No y range is taken: the cell number has no j term, so the walk reads the layer j = 0.
  for (int32_t i = i0; i <= i1; i++)
    for (int32_t k = k0; k <= k1; k++)
      if (!faceGridCell(g, list, k + int64_t(i) * c.countY * c.countZ)) return;
}

void scnGridFacesSeg(scnGRID* g, const r3dV* p, const r3dV* q, OFL* list) {
  if (!list) return;
  list->count = 0;
  if (!p || !q || !faceGridWalkable(g, list)) return;
  r3dV a, b;
  r3dMTransformPoint(p, &a, &g->matrix);
  r3dMTransformPoint(q, &b, &g->matrix);
  faceGridStart(g, list);
  static int32_t cells[VOX_WALK_CAPACITY];  // main thread only
  int32_t n = 0;
  voxGridWalkSeg(&g->cells, &a, &b, cells, &n, VOX_WALK_CAPACITY);
  for (int32_t i = 0; i < n; i++)
    if (!faceGridCell(g, list, cells[i])) return;
}

// ---- Face polygons -------------------------------------------------------------------

int oflPrepareMesh(scnSCENE* s, const objINSTANCE* mesh) {
  if (!s || !mesh) return 0;
  // The work buffer belongs to the scene and is shared, so preparing another mesh replaces these
  // vertices. Finish the oflFacePoly calls for one mesh before preparing the next.
  if (mesh->vertexCount > s->work.capacity && !scnGrowWorkBuffer(s, mesh->vertexCount)) return 0;
  return objTransformVerts(&s->work, mesh, nullptr);
}

int32_t oflNextCandidate(const OFL* list, int32_t i, const OFL* gridFaces, int32_t faceCount, int32_t* cursor) {
  if (!gridFaces) return oflNextFace(list, i, faceCount, cursor);
  // With grid faces the cursor is a position in that list, and faceCount is not applied;
  // oflFacePoly and oflMeshFacePoly check the face number themselves.
  return *cursor >= 0 && *cursor < gridFaces->count ? gridFaces->objects[(*cursor)++] : -1;
}

scnGRID* oflMeshFaceGrid(const objINSTANCE* mesh) {
  const scnINSTANCE* o = mesh->owner;
  // A mesh without an owner, or with a volume number outside the owner's table, has no face grid,
  // and callers get null.
  if (!o || mesh->boundVolume < 0 || mesh->boundVolume >= o->volCount) return nullptr;
  const scnBVOL& v = o->vols[mesh->boundVolume];
  return v.type == SCNV_FACES ? v.local.grid : nullptr;
}

int oflFacePoly(const scnSCENE* s, const objINSTANCE* mesh, int32_t f, r3dPOLY* poly, r3dV* normal) {
  if (!s || !mesh || !mesh->faces || f < 0 || f >= mesh->faceCount || !s->work.vertices) return 0;
  const objFACE& face = mesh->faces[f];
  if (face.vertexCount < 3 || face.vertexCount > R3D_POLY_MAX || !face.vertices) return 0;
  poly->count = face.vertexCount;
  for (int32_t j = 0; j < face.vertexCount; j++) {
    // Both bounds matter: the mesh's count rejects a bad index, the capacity guards the read from
    // the work buffer. On failure `poly` may be partly written, so use it only when 1 is returned.
    if (face.vertices[j] >= mesh->vertexCount || face.vertices[j] >= s->work.capacity) return 0;
    poly->v[j] = s->work.vertices[face.vertices[j]];
  }
  faceNormal(mesh, f, poly, normal);
  return 1;
}

int oflMeshFacePoly(const objINSTANCE* mesh, int32_t f, r3dPOLY* poly, r3dV* normal) {
  if (!mesh || !mesh->faces || !mesh->vertices || f < 0 || f >= mesh->faceCount) return 0;
  const objFACE& face = mesh->faces[f];
  if (face.vertexCount < 3 || face.vertexCount > R3D_POLY_MAX || !face.vertices) return 0;
  poly->count = face.vertexCount;
  // The corners as oflPrepareMesh (objTransformVerts) makes them, bit for bit.
  const bool world = (mesh->flags & OBJ_WORLD_VERTICES) != 0;
  for (int32_t j = 0; j < face.vertexCount; j++) {
    const uint16_t at = face.vertices[j];
    if (at >= mesh->vertexCount) return 0;
    // World-space vertices are copied without a transform, since even multiplying by an identity
    // matrix could change bits such as the sign of zero.
    if (world) poly->v[j] = mesh->vertices[at];
    else r3dMTransformPoint(&mesh->vertices[at], &poly->v[j], &mesh->world);
  }
  faceNormal(mesh, f, poly, normal);
  return 1;
}
