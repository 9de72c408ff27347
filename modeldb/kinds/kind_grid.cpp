// Voxel-grid kinds: the collision grid ('COLL': per cell the meshes that
// touch it, optionally with per-face bit sets) and hiding data ('HHID': per
// cell a visibility bit set, per dynamic object a set over the cells). Grid
// sizes multiply in 64 bits and are bounded before any table is made.
#include <iterator>

#include "modeldb/kinds/kind2_local.h"

// ---- Constants -----------------------------------------------------------------------

namespace {

constexpr uint32_t kCollCells = 0x3498;
constexpr uint32_t kCollMin = 0x7099;
constexpr uint32_t kCollMax = 0x709A;
constexpr uint32_t kCollEntryCount = 0x309E;
// Read but not written: saving stores the counts as 16-bit words under MODB_COLL_STARTVOX.
constexpr uint32_t kCollCountsOld = 0x809B;  // one byte per cell
constexpr const char* kCollName = "Collision";
constexpr const char* kCollLocalName = "Local collision";

constexpr uint32_t kHideCells = 0x3490;
constexpr uint32_t kHideMin = 0x7091;
constexpr uint32_t kHideMax = 0x7092;
constexpr uint32_t kHideBits = 0x3093;
constexpr uint32_t kHideCell = 0x8094;
constexpr uint32_t kHideObjects = 0x8495;
constexpr uint32_t kHideObjectName = 0x4096;
constexpr uint32_t kHideObjectCells = 0x8097;
constexpr const char* kHideName = "Hiding";
constexpr int64_t kHideAxisMax = 65536;  // cells are saved with 16-bit coordinates

// ---- Grid headers ---------------------------------------------------------------------

// x * y * z, or -1 when negative or beyond MOD_GRID_CELLS_MAX.
int64_t _cells(int32_t x, int32_t y, int32_t z) {
  if (x < 0 || y < 0 || z < 0) return -1;
  const int64_t xy = static_cast<int64_t>(x) * y;  // below 2^62
  // The bound is tested by division before multiplying by z, so the product cannot pass it; a z of
  // 0 skips the division and gives 0 cells.
  if (xy > MOD_GRID_CELLS_MAX || (z && xy > MOD_GRID_CELLS_MAX / z)) return -1;
  return xy * z;
}

// Cells of the grid; a grid beyond the bound has none, like one of 0 cells.
int64_t _cellCount(const modGRID* g) {
  const int64_t n = _cells(g->cellsX, g->cellsY, g->cellsZ);
  return n > 0 ? n : 0;
}

// An axis without cells would divide by zero, so such a grid keeps its old cellSize. A box from 0
// to 10 in x with 5 cells gives 2.
void _setCellSize(modGRID* g) {
  if (g->cellsX <= 0 || g->cellsY <= 0 || g->cellsZ <= 0) return;
  g->cellSize = {(g->max.x - g->min.x) / static_cast<float>(g->cellsX),
                 (g->max.y - g->min.y) / static_cast<float>(g->cellsY),
                 (g->max.z - g->min.z) / static_cast<float>(g->cellsZ)};
}

// Reads the cell counts (extra 3). A grid whose tables already exist keeps
// its size: they were made for it.
int _loadCells(modOBJECT* node, const tiohbCHUNK* c, modGRID* g, bool hasTables, int64_t axisMax) {
  // A wrong length is reported but does not stop the load; the grid stays as it was.
  if (c->extra != 3) {
    _modWrongChunkLen(node, c, 3);
    return 1;
  }
  int32_t n[3];
  if (!_modbCheckCount(node, c, 3, 4) || !_kReadWords(n, 3)) return 0;
  // The grid is assigned after the checks have passed, so a refused chunk leaves the old size. For
  // hiding data the axis bound is 65536, so that the largest coordinate, 65535, fits a 16-bit
  // word.
  for (int32_t v : n)
    if (v < 0 || v > axisMax) return _kError("Grid of %i x %i x %i cells refused", n[0], n[1], n[2]);
  if (_cells(n[0], n[1], n[2]) < 0)
    return _kError("Grid of %i x %i x %i cells refused: at most %lld cells are supported", n[0], n[1], n[2],
                   static_cast<long long>(MOD_GRID_CELLS_MAX));
  if (hasTables && (n[0] != g->cellsX || n[1] != g->cellsY || n[2] != g->cellsZ))
    return _kError("Grid of %i x %i x %i cells redefined as %i x %i x %i", g->cellsX, g->cellsY, g->cellsZ, n[0],
                   n[1], n[2]);
  g->cellsX = n[0];
  g->cellsY = n[1];
  g->cellsZ = n[2];
  return 1;
}

int _saveGrid(const modGRID* g, uint32_t cellsId, uint32_t minId, uint32_t maxId) {
  return _kWriteChunk(cellsId, 3,
                      [&] {
                        return tiohbWriteDWord(nullptr, static_cast<uint32_t>(g->cellsX)) &&
                               tiohbWriteDWord(nullptr, static_cast<uint32_t>(g->cellsY)) &&
                               tiohbWriteDWord(nullptr, static_cast<uint32_t>(g->cellsZ));
                      }) &&
         tiohbChWritePoint(nullptr, minId, &g->min.x) && tiohbChWritePoint(nullptr, maxId, &g->max.x);
}

// ---- 'COLL' -------------------------------------------------------------------------------

modCOLLISION* _coll(modOBJECT* node) { return reinterpret_cast<modCOLLISION*>(node); }
const modCOLLISION* _coll(const modOBJECT* node) { return reinterpret_cast<const modCOLLISION*>(node); }

// Bytes of the bit set of a mesh with `faces` faces.
uint64_t _bitSetBytes(uint32_t faces) { return faces ? ((faces - 1) >> 3) + 1 : 0; }

// Size of the block that holds the entries' sets back to back, each rounded up to whole bytes: 12,
// 3 and 8 faces take 2 + 1 + 1 = 4. It needs faceCounts whenever entryCount is above 0, and adds
// in 64 bits so that large counts do not wrap.
uint64_t _bitSetTotal(const modCOLLISION* cd) {
  uint64_t total = 0;
  for (int32_t i = 0; i < cd->entryCount; ++i) total += _bitSetBytes(cd->faceCounts[i]);
  return total;
}

// The sets share one block, owned through faceBits[0]; the other pointers point into it and must
// not be freed. entryCount must still be set when this runs: cleared too early, the block would
// leak.
void _freeFaceBits(modCOLLISION* cd) {
  if (cd->faceBits && cd->entryCount > 0) vekFree(cd->faceBits[0]);
  vekFree(cd->faceBits);
  cd->faceBits = nullptr;
}

// The grid's size and box stay. Face bits go first, since freeing them needs entryCount, which is
// cleared last.
void _collRelease(modOBJECT* node) {
  modCOLLISION* cd = _coll(node);
  _freeFaceBits(cd);
  vekFree(cd->counts);
  vekFree(cd->starts);
  vekFree(cd->entries);
  vekFree(cd->faceCounts);
  cd->counts = nullptr;
  cd->starts = nullptr;
  cd->entries = nullptr;
  cd->faceCounts = nullptr;
  cd->entryCount = 0;
}

// Loads the number of entries per cell, so the grid's size has to be known by now. The counts are
// read and checked in a local table before the old tables go, so a refused chunk leaves those in
// place. On success entries, face counts and bits are dropped with the old counts, so their chunks
// have to follow this one.
int _collCounts(modOBJECT* node, const tiohbCHUNK* c) {
  modCOLLISION* cd = _coll(node);
  const int64_t cells = _cellCount(&cd->grid);
  uint16_t* counts = nullptr;
  if (c->id == kCollCountsOld) {
    uint8_t* bytes = nullptr;
    if (!_k2ReadBytes(node, c, static_cast<uint64_t>(cells), &bytes)) return 0;
    counts = static_cast<uint16_t*>(_k2Alloc(static_cast<uint64_t>(cells), sizeof(uint16_t)));
    if (cells && !counts) {
      vekFree(bytes);
      return _kError("Not enough memory");
    }
    for (int64_t i = 0; i < cells; ++i) counts[i] = bytes[i];
    vekFree(bytes);
  } else if (!_k2ReadU16s(node, c, static_cast<uint64_t>(cells), &counts)) {
    return 0;
  }
  // Counts 2, 0 and 3 give 5 entries. An entryCount read earlier must agree, while 0 passes as not
  // yet known; the limit keeps the int32_t starts from overflowing.
  int64_t sum = 0;
  for (int64_t i = 0; i < cells; ++i) sum += counts[i];
  if (sum > INT32_MAX || (cd->entryCount && sum != cd->entryCount)) {
    vekFree(counts);
    return _kError("Wrong chunk MODB_COLL_STARTVOX length (%i expected, %i read)", static_cast<int32_t>(sum),
                   cd->entryCount);
  }
  _collRelease(node);
  cd->counts = counts;
  cd->entryCount = static_cast<int32_t>(sum);
  // modpCdtFillEntries answers 0 when there is no counts table, so a grid without cells does not
  // call it.
  if (cells && !modpCdtFillEntries(node)) return _kError("Not enough memory");
  return 1;
}

// The counts must come first because they fix entryCount, the number of words expected here. The
// old entries are freed after the new ones have been read.
int _collEntries(modOBJECT* node, const tiohbCHUNK* c) {
  modCOLLISION* cd = _coll(node);
  if (!cd->counts) return _kError("Unexpected chunk MODB_COLL_VOXNMB (MODB_COLL_STARTVOX chunk expected)");
  uint16_t* entries = nullptr;
  if (!_k2ReadU16s(node, c, static_cast<uint64_t>(cd->entryCount), &entries)) return 0;
  vekFree(cd->entries);
  cd->entries = entries;
  return 1;
}

int _collFaceCounts(modOBJECT* node, const tiohbCHUNK* c) {
  modCOLLISION* cd = _coll(node);
  if (c->extra != static_cast<uint32_t>(cd->entryCount))
    return _kError("Wrong chunk MODB_COLL_NFACE_PEROBJ size (%i expected, %i read)", cd->entryCount,
                   static_cast<int32_t>(c->extra));
  uint32_t* counts = nullptr;
  if (!_k2ReadU32s(node, c, c->extra, &counts)) return 0;
  for (uint32_t i = 0; i < c->extra; ++i)
    if (!counts[i]) {
      vekFree(counts);
      return _modbDamaged(node, c, "a collision entry's mesh without faces");
    }
  // The old bits were laid out by the old face counts, so they go with them.
  _freeFaceBits(cd);
  vekFree(cd->faceCounts);
  cd->faceCounts = counts;
  return 1;
}

// Needs entryCount and the face counts, which together give the exact length of the block.
int _collFaceBits(modOBJECT* node, const tiohbCHUNK* c) {
  modCOLLISION* cd = _coll(node);
  if (!cd->entryCount) return _kError("Wrong chunk MODB_COLL_PERFACE_INFO nObj info");
  if (!cd->faceCounts) return _kError("Wrong chunk MODB_COLL_PERFACE_INFO: MODB_COLL_NFACE_PEROBJ expected");
  const uint64_t total = _bitSetTotal(cd);
  if (total != c->extra)
    return _kError("Wrong chunk MODB_COLL_PERFACE_INFO length (%i expected, %i read)", static_cast<int32_t>(total),
                   static_cast<int32_t>(c->extra));
  uint8_t* block = nullptr;
  if (!_k2ReadBytes(node, c, total, &block)) return 0;
  uint8_t** bits = static_cast<uint8_t**>(_k2Alloc(static_cast<uint64_t>(cd->entryCount), sizeof(uint8_t*)));
  if (!bits) {
    vekFree(block);
    return _kError("Not enough memory");
  }
  _freeFaceBits(cd);
  cd->faceBits = bits;
  // Just the first pointer is set here; modpCdtFillEntries derives the others from it and the face
  // counts.
  bits[0] = block;
  return modpCdtFillEntries(node) ? 1 : _kError("Not enough memory");
}

int _collLoad(modOBJECT* node, const tiohbCHUNK* c) {
  modCOLLISION* cd = _coll(node);
  switch (c->id) {
    // Once the counts exist the grid's size is fixed. The axis bound of INT32_MAX leaves the
    // limiting to the cell total.
    case kCollCells: return _loadCells(node, c, &cd->grid, cd->counts != nullptr, INT32_MAX);
    case kCollMin: return _kReadFloats(node, c, &cd->grid.min.x, 3);
    case kCollMax: return _kReadFloats(node, c, &cd->grid.max.x, 3);
    case kCollEntryCount: {
      uint32_t n = 0;
      if (!_modbReadDWord(node, c, &n)) return 0;
      // The per-entry tables already read were sized by the count they saw.
      const bool sized = cd->counts || cd->entries || cd->faceCounts;
      if (n > INT32_MAX || (sized && n != static_cast<uint32_t>(cd->entryCount)))
        return _kError("Wrong chunk MODB_COLL_STARTVOX length (%i expected, %i read)", cd->entryCount,
                       static_cast<int32_t>(n));
      cd->entryCount = static_cast<int32_t>(n);
      return 1;
    }
    case MODB_COLL_STARTVOX:
    case kCollCountsOld: return _collCounts(node, c);
    case MODB_COLL_VOXNMB: return _collEntries(node, c);
    case MODB_COLL_NFACE_PEROBJ: return _collFaceCounts(node, c);
    case MODB_COLL_PERFACE_INFO: return _collFaceBits(node, c);
    // -1 hands the chunk back to _kProc, which finds no table field for it either and skips it
    // with a warning.
    default: return -1;
  }
}

// Entries that were never read are written as zeros, so the file stays whole.
int _writeEntries(const modCOLLISION* cd, uint64_t entries) {
  if (cd->entries) return _k2WriteU16s(cd->entries, entries);
  for (uint64_t i = 0; i < entries; ++i)
    if (!tiohbWriteWord(nullptr, 0)) return 0;
  return 1;
}

// Chunks go out in the order the loader depends on: size before counts, counts before entries,
// face counts before bits. Face data is left out unless both its tables are there.
int _collSave(const modOBJECT* node) {
  const modCOLLISION* cd = _coll(node);
  const uint64_t cells = static_cast<uint64_t>(_cellCount(&cd->grid));
  const uint64_t entries = static_cast<uint64_t>(cd->entryCount > 0 ? cd->entryCount : 0);
  const bool bits = cd->faceBits && cd->faceCounts && entries;
  const uint64_t total = bits ? _bitSetTotal(cd) : 0;
  // The total goes into the chunk's 32-bit extra value, so a larger one fails before anything is
  // written.
  if (total > UINT32_MAX) return 0;
  return _saveGrid(&cd->grid, kCollCells, kCollMin, kCollMax) &&
         tiohbChWriteDWord(nullptr, kCollEntryCount, static_cast<uint32_t>(entries)) &&
         (!cd->counts || (_kWriteChunk(MODB_COLL_STARTVOX, 0, [&] { return _k2WriteU16s(cd->counts, cells); }) &&
                          _kWriteChunk(MODB_COLL_VOXNMB, 0, [&] { return _writeEntries(cd, entries); }))) &&
         (!bits || (_kWriteChunk(MODB_COLL_NFACE_PEROBJ, static_cast<uint32_t>(entries),
                                 [&] { return _k2WriteU32s(cd->faceCounts, entries); }) &&
                    _kWriteChunk(MODB_COLL_PERFACE_INFO, static_cast<uint32_t>(total),
                                 [&] { return _k2WriteBytes(cd->faceBits[0], total); })));
}

// Runs after _copy has copied the bytes, so the pointers here are still the source's. faceBits and
// starts are cleared before anything can fail: modpCdtFillEntries would reallocate the source's
// starts, and a release of this node would free the source's bits.
int _collDuplicate(modOBJECT* node) {
  modCOLLISION* cd = _coll(node);
  const uint64_t cells = static_cast<uint64_t>(_cellCount(&cd->grid));
  const uint64_t entries = static_cast<uint64_t>(cd->entryCount > 0 ? cd->entryCount : 0);
  uint8_t* const* sourceBits = cd->faceBits;
  cd->faceBits = nullptr;
  cd->starts = nullptr;  // recomputed below
  const bool hadCounts = cd->counts != nullptr;
  bool ok = _k2Dup(&cd->counts, cells);
  // _k2Dup stands left of && so that it runs even after a failure; skipped, the field would keep
  // the source's pointer.
  ok = _k2Dup(&cd->entries, entries) && ok;
  ok = _k2Dup(&cd->faceCounts, entries) && ok;
  if (sourceBits && cd->faceCounts && entries) {
    // The sets are one block, so one copy does, sized by the face counts just duplicated. The
    // pointers behind the first are left to modpCdtFillEntries.
    uint8_t* block = sourceBits[0];
    const bool copied = _k2Dup(&block, _bitSetTotal(cd));
    cd->faceBits = copied ? static_cast<uint8_t**>(_k2Alloc(entries, sizeof(uint8_t*))) : nullptr;
    if (cd->faceBits) cd->faceBits[0] = block;
    else vekFree(block);
    ok = cd->faceBits && ok;
  }
  if (hadCounts && !cd->counts) return 0;
  // A grid without counts has nothing to index, and modpCdtFillEntries would report that as
  // failure.
  return ok && (!cd->counts || modpCdtFillEntries(node));
}

// COPY_PARAMS takes the grid's size and box alone.
int _collCopyParams(modOBJECT* node, const modOBJECT* source) {
  if (!source || source->kind != MOD_COLLISION) return 0;
  _coll(node)->grid = _coll(source)->grid;
  return 1;
}

const _kKIND kColl{.code = MOD_COLLISION,
                   .load = _collLoad,
                   .saveBefore = _collSave,
                   .release = _collRelease,
                   .duplicate = _collDuplicate,
                   .plainDiagnostics = true};

// ---- 'HHID' -------------------------------------------------------------------------------

modHIDING* _hide(modOBJECT* node) { return reinterpret_cast<modHIDING*>(node); }
const modHIDING* _hide(const modOBJECT* node) { return reinterpret_cast<const modHIDING*>(node); }

// Bytes of one cell's set: bitCount / 8 + 1, so 7 bits take 1 byte, 8 take 2 and 0 still takes 1.
// Reading, writing and copying share this size, so another formula would no longer fit saved data.
uint64_t _cellSetBytes(const modHIDING* h) {
  return static_cast<uint64_t>(h->bitCount > 0 ? h->bitCount : 0) / 8 + 1;
}
// One bit per grid cell, by the same formula: 4 x 4 x 4 = 64 cells take 9 bytes.
uint64_t _objectSetBytes(const modHIDING* h) { return static_cast<uint64_t>(_cellCount(&h->grid)) / 8 + 1; }

// The count passed must be the one the table was allocated with, so call this before the grid
// changes.
void _freeCells(modHIDING* h, int64_t cells) {
  if (h->cells)
    for (int64_t i = 0; i < cells; ++i) vekFree(h->cells[i]);
  vekFree(h->cells);
  h->cells = nullptr;
}

void _freeObjects(modHIDING* h) {
  for (int32_t i = 0; i < h->objectCount; ++i) vekFree(h->objects[i].cells);
  _kFreeArray(&h->objects, &h->objectCount);
}

void _hideRelease(modOBJECT* node) {
  modHIDING* h = _hide(node);
  _freeCells(h, _cellCount(&h->grid));
  _freeObjects(h);
}

// A cell chunk holds three 16-bit coordinates and then the cell's bit set. bitCount and the grid's
// size must have been read before, as they give the length of the set and of the table.
int _hideCell(modOBJECT* node, const tiohbCHUNK* c) {
  modHIDING* h = _hide(node);
  if (!_modbCheckCount(node, c, 3, 2)) return 0;
  const int32_t x = tiohbReadWord(nullptr), y = tiohbReadWord(nullptr), z = tiohbReadWord(nullptr);
  // A cell outside the grid is skipped with a warning and the load goes on.
  if (x >= h->grid.cellsX || y >= h->grid.cellsY || z >= h->grid.cellsZ) {
    tioWarning("Wrong voxel index: %i %i %i (skip)", x, y, z);
    tiohbSeek(nullptr, static_cast<int32_t>(c->end), 0);
    return 1;
  }
  uint8_t* set = nullptr;
  if (!_modbCheckCount(node, c, _cellSetBytes(h), 1)) return 0;
  const int64_t cells = _cellCount(&h->grid);
  // The pointer table is made at the first valid cell. Its entries must start out null, because a
  // cell's old set is freed before the new one goes in.
  if (!h->cells) {
    h->cells = static_cast<uint8_t**>(_k2Alloc(static_cast<uint64_t>(cells), sizeof(uint8_t*)));
    if (!h->cells) return _kError("Not enough memory to load voxels");
  }
  if (!_k2ReadBytes(node, c, _cellSetBytes(h), &set)) return 0;
  // z runs fastest: in a 4 x 3 x 2 grid, cell 1, 2, 1 has index (1 * 3 + 2) * 2 + 1 = 11.
  // _hideSave uses the same order.
  uint8_t*& cell = h->cells[(static_cast<int64_t>(x) * h->grid.cellsY + y) * h->grid.cellsZ + z];
  vekFree(cell);
  cell = set;
  return 1;
}

// The chunk's extra value announces the number of objects. A name chunk fills the slot at
// objectCount, and the cell-set chunk completes that slot and moves on to the next. A name that
// came after its set would therefore land in the next object.
int _hideObjects(modOBJECT* node, const tiohbCHUNK* c) {
  modHIDING* h = _hide(node);
  const uint64_t setBytes = _objectSetBytes(h);
  // Each object: its set chunk at least.
  if (!_modbCheckCount(node, c, c->extra, 6 + setBytes)) return 0;
  modHIDEOBJECT* objects = static_cast<modHIDEOBJECT*>(_k2Alloc(c->extra, sizeof(modHIDEOBJECT)));
  if (c->extra && !objects) return _kError("Not enough memory to load voxels");
  _freeObjects(h);
  // Stored before the chunks are read, so that a load failing midway leaves the objects to
  // _hideRelease.
  h->objects = objects;
  return _kReadChunks(node, c, [&](const tiohbCHUNK* s) -> int {
    if (s->id != kHideObjectName && s->id != kHideObjectCells)
      return _kError("Error loading HH dynamic objects chunk information: unexpected chunk 0x%04X", s->id);
    if (static_cast<uint32_t>(h->objectCount) >= c->extra)
      return _modbDamaged(node, s, "more entries than announced");
    modHIDEOBJECT& o = objects[h->objectCount];
    if (s->id == kHideObjectName) return _modbReadString(node, s, o.name, sizeof(o.name));
    if (!_k2ReadBytes(node, s, setBytes, &o.cells)) return 0;
    ++h->objectCount;
    return 1;
  });
}

int _hideLoad(modOBJECT* node, const tiohbCHUNK* c) {
  modHIDING* h = _hide(node);
  switch (c->id) {
    // Both tables are sized by the grid, so either one fixes it.
    case kHideCells: return _loadCells(node, c, &h->grid, h->cells || h->objects, kHideAxisMax);
    case kHideMin: return _kReadFloats(node, c, &h->grid.min.x, 3);
    case kHideMax: return _kReadFloats(node, c, &h->grid.max.x, 3);
    case kHideBits: {
      uint32_t n = 0;
      if (!_modbReadDWord(node, c, &n)) return 0;
      // Sets already read have the length given by the old bitCount, so it may not change once
      // there are cells.
      if (n > INT32_MAX || (h->cells && static_cast<int32_t>(n) != h->bitCount))
        return _modbDamaged(node, c, "bit count out of range or changed after the cells");
      h->bitCount = static_cast<int32_t>(n);
      return 1;
    }
    case kHideCell: return _hideCell(node, c);
    case kHideObjects: return _hideObjects(node, c);
    default: return -1;
  }
}

int _hideSave(const modOBJECT* node) {
  const modHIDING* h = _hide(node);
  const uint64_t cellBytes = _cellSetBytes(h);
  const uint64_t objectBytes = _objectSetBytes(h);
  if (!_saveGrid(&h->grid, kHideCells, kHideMin, kHideMax) ||
      !tiohbChWriteDWord(nullptr, kHideBits, static_cast<uint32_t>(h->bitCount)))
    return 0;
  // Cells without a set are left out of the file. The null test of the table in the outer loop
  // covers the inner ones.
  for (int32_t x = 0; h->cells && x < h->grid.cellsX; ++x)
    for (int32_t y = 0; y < h->grid.cellsY; ++y)
      for (int32_t z = 0; z < h->grid.cellsZ; ++z) {
        const uint8_t* set = h->cells[(static_cast<int64_t>(x) * h->grid.cellsY + y) * h->grid.cellsZ + z];
        if (set && !_kWriteChunk(kHideCell, 0, [&] {
              return tiohbWriteWord(nullptr, static_cast<uint16_t>(x)) &&
                     tiohbWriteWord(nullptr, static_cast<uint16_t>(y)) &&
                     tiohbWriteWord(nullptr, static_cast<uint16_t>(z)) && _k2WriteBytes(set, cellBytes);
            }))
          return 0;
      }
  return _kWriteChunk(kHideObjects, static_cast<uint32_t>(h->objectCount), [&] {
    // Name before set, the order _hideObjects relies on.
    for (int32_t i = 0; i < h->objectCount; ++i)
      if (!tiohbChWriteString(nullptr, kHideObjectName, h->objects[i].name) ||
          !_kWriteChunk(kHideObjectCells, 0, [&] { return _k2WriteBytes(h->objects[i].cells, objectBytes); }))
        return 0;
    return 1;
  });
}

// Like _collDuplicate, this starts from the source's pointers and replaces them by own copies. A
// failed cell set is noted while the rest is still handled, so that the node does not go on
// sharing sets with the source.
int _hideDuplicate(modOBJECT* node) {
  modHIDING* h = _hide(node);
  const int64_t cells = _cellCount(&h->grid);
  bool ok = true;
  if (h->cells) {
    uint8_t* const* source = h->cells;
    h->cells = static_cast<uint8_t**>(_k2Alloc(static_cast<uint64_t>(cells), sizeof(uint8_t*)));
    for (int64_t i = 0; h->cells && i < cells; ++i) {
      h->cells[i] = source[i];
      ok = _k2Dup(&h->cells[i], _cellSetBytes(h)) && ok;
    }
    ok = h->cells && ok;
  }
  if (!_k2Dup(&h->objects, static_cast<uint64_t>(h->objectCount))) {
    // Without an own array, a kept count would send _freeObjects through objects this node does
    // not have.
    h->objectCount = 0;
    return 0;
  }
  // Each object's set takes the size of this grid's sets.
  const uint64_t bytes = _objectSetBytes(h);
  for (int32_t i = 0; i < h->objectCount; ++i) {
    const uint8_t* source = h->objects[i].cells;
    h->objects[i].cells = static_cast<uint8_t*>(_k2Alloc(bytes, 1));
    if (h->objects[i].cells && source) std::memcpy(h->objects[i].cells, source, bytes);
    ok = h->objects[i].cells && ok;
  }
  return ok;
}

const _kKIND kHide{.code = MOD_HIDING,
                   .load = _hideLoad,
                   .saveBefore = _hideSave,
                   .release = _hideRelease,
                   .duplicate = _hideDuplicate,
                   .plainDiagnostics = true};

void _setName(modOBJECT* node, const char* name) { vekStrCopy(node->name, sizeof(node->name), name); }

}  // namespace

// ---- Public functions ----------------------------------------------------------------------

int32_t modpCdtGetEntries(const modOBJECT* collision) {
  // Summed from the counts, not taken from entryCount; 0 for null, another kind or a grid without
  // counts or cells, and held at INT32_MAX.
  if (!collision || collision->kind != MOD_COLLISION) return 0;
  const modCOLLISION* cd = _coll(collision);
  const int64_t cells = _cellCount(&cd->grid);
  if (!cd->counts || !cells) return 0;
  int64_t sum = 0;
  for (int64_t i = 0; i < cells; ++i) sum += cd->counts[i];
  return sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
}

// Rebuilds what follows from the loaded data: the cell size, the start of each cell's entries and
// the pointers into the face-bit block. Call it after the counts, face counts or bits change.
// Without counts it returns 0, though the cell size has been updated by then.
int modpCdtFillEntries(modOBJECT* collision) {
  if (!collision || collision->kind != MOD_COLLISION) return 0;
  modCOLLISION* cd = _coll(collision);
  modGRID* g = &cd->grid;
  _setCellSize(g);
  if (!cd->counts) return 0;
  const int64_t cells = _cellCount(g);
  // At least one element is asked for, so a null result means failure and not an empty grid.
  int32_t* starts =
      static_cast<int32_t*>(vekRealloc(cd->starts, static_cast<size_t>(cells ? cells : 1) * sizeof(int32_t)));
  if (!starts) return 0;
  cd->starts = starts;
  int64_t at = 0;
  // Running sum: counts 2, 0, 3 give starts 0, 2, 2, so an empty cell has the same start as the
  // next.
  for (int64_t i = 0; i < cells; ++i) {
    starts[i] = static_cast<int32_t>(at);
    at += cd->counts[i];
  }
  if (cd->entryCount > 0 && cd->faceBits && cd->faceCounts) {
    uint64_t offset = 0;
    // faceBits[0] gets offset 0 and stays the block's owner; face counts 12, 3, 8 put the sets at
    // bytes 0, 2 and 3.
    for (int32_t i = 0; i < cd->entryCount; ++i) {
      cd->faceBits[i] = cd->faceBits[0] + offset;
      offset += _bitSetBytes(cd->faceCounts[i]);
    }
  }
  return 1;
}

// Answers the naming and parameter messages itself and leaves the rest to _kProc, whose
// COPY_PARAMS would copy the tables too.
int32_t _modCollProc(modOBJECT* node, uint32_t message, vekPtrInt parameter) {
  switch (message) {
    case MOD_MSG_INIT:
      node->state |= MOD_ST_AUTONAME;
      _setName(node, kCollName);
      return 1;
    case MOD_MSG_RESTORE_NAME:
      _setName(node, (node->exState & MOD_COLL_STX_LOCAL) ? kCollLocalName : kCollName);
      return 1;
    case MOD_MSG_COPY_PARAMS: return _collCopyParams(node, reinterpret_cast<const modOBJECT*>(parameter));
    // The tables belong to the old grid, so they go before the new size comes in.
    case MOD_MSG_REPLACE_PARAMS:
      _collRelease(node);
      return _collCopyParams(node, reinterpret_cast<const modOBJECT*>(parameter));
    default: return _kProc(kColl, node, message, parameter);
  }
}

// Parameter copies fall through to _kProc here, so they take the cell sets and objects as well,
// unlike those of the collision grid.
int32_t _modHhidProc(modOBJECT* node, uint32_t message, vekPtrInt parameter) {
  switch (message) {
    case MOD_MSG_INIT:
      node->state |= MOD_ST_AUTONAME;
      _setName(node, kHideName);
      return 1;
    case MOD_MSG_RESTORE_NAME: _setName(node, kHideName); return 1;
    default: return _kProc(kHide, node, message, parameter);
  }
}
