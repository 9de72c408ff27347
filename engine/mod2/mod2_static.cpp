// The level model into the scene's static geometry: the static object tree
// and table, the collision cell grid and the hiding grid.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "engine/mod2/mod2.h"
#include "engine/mod2/mod2_local.h"
#include "engine/vox/vox.h"
#include "modeldb/meshedit/modpmesh.h"
#include "modeldb/mod_kinds.h"
#include "modeldb/proc/modp.h"

namespace {

// Turns a level model into the scene's static part: a tree of render objects, a table of them by
// mesh number, a collision grid and the hiding cells. mod2ConvertStatic sets the order: the grid
// and hiding cells come from their nodes first, then transforms are frozen into the vertices, then
// the tree is built, and the per-face lists come last because they need the finished objects. The
// sourceOf list links the first and last steps, giving for each kept grid entry its index in the
// node's arrays. A return of 0 partway leaves on the scene what was already put there.
constexpr uint32_t kLevelModel = 0x01;
constexpr uint32_t kGridNoFaces = 0x02;

// Zero stands for a grid that cannot be used: a dimension of zero or less, or more than
// MOD_GRID_CELLS_MAX cells. Both callers treat it like a missing node.
int64_t cellTotal(const modGRID& g) {
  if (g.cellsX <= 0 || g.cellsY <= 0 || g.cellsZ <= 0) return 0;
  const int64_t n = int64_t{g.cellsX} * g.cellsY * g.cellsZ;
  return n <= MOD_GRID_CELLS_MAX ? n : 0;
}

// Entries naming a mesh past the level's meshes are left out (warned and
// counted); the counts and starts are rebuilt over the entries kept.
bool copyEntries(scnGRID* g, const modCOLLISION* c, int64_t cells, int32_t meshes,
                 std::vector<int32_t>& sourceOf) {
  g->cellEntryCount = static_cast<uint16_t*>(vekCalloc(static_cast<size_t>(cells), sizeof(uint16_t)));
  g->cellFirstEntry = static_cast<int32_t*>(vekCalloc(static_cast<size_t>(cells), sizeof(int32_t)));
  if (!g->cellEntryCount || !g->cellFirstEntry) {
    vekError("Not enough memory allocate NIDList array");
    return false;
  }
  const int32_t total = c->entries ? c->entryCount : 0;
  // The spare element keeps the size above zero for a grid without entries, so a null result can
  // be read as lack of memory.
  g->entries = static_cast<int32_t*>(vekCalloc(static_cast<size_t>(total) + 1, sizeof(int32_t)));
  if (!g->entries) {
    vekError("Not enough memory allocate cdtIDList array");
    return false;
  }
  int32_t read = 0, kept = 0;
  for (int64_t cell = 0; cell < cells; ++cell) {
    // The start is written for empty cells too. With counts 2 and 1, entries 0, 7, 2 and four
    // meshes, entry 7 is dropped: the kept entries are 0, 2, the counts 1, 1 and the starts 0, 1.
    g->cellFirstEntry[cell] = kept;
    const int32_t n = c->counts[cell];
    for (int32_t k = 0; k < n; ++k, ++read) {
      // Counts that add up to more than the entries end the copy but not the conversion. The
      // entries kept so far stay valid and the later cells keep a count of zero.
      if (read >= total) {
        vekWarning("Collision grid: cell %lld names more entries than the grid holds",
                   static_cast<long long>(cell));
        _mod2CountError();
        return true;
      }
      if (c->entries[read] >= meshes) {
        vekWarning("Collision grid: cell %lld names mesh %u of %d", static_cast<long long>(cell), c->entries[read],
                   meshes);
        _mod2CountError();
        // The loop header still advances read, so the entries after a dropped one keep their own
        // positions in the node's arrays.
        continue;
      }
      // Pushed in step with g->entries, so sourceOf[e] always belongs to entry e. The per-face
      // arrays of the node are indexed by this old position, not by the new one.
      sourceOf.push_back(read);
      g->entries[kept++] = c->entries[read];
      ++g->cellEntryCount[cell];
    }
  }
  return true;
}

// The collision node, or null when there is none or the grid failed.
modCOLLISION* makeGrid(modOBJECT* level, scnSCENE* scene, std::vector<int32_t>& sourceOf) {
  modOBJECT* node = modFindID(level, 0, MOD_COLLISION | MODF_SHALLOW);
  auto* c = reinterpret_cast<modCOLLISION*>(node);
  const int64_t cells = c ? cellTotal(c->grid) : 0;
  if (!c || !cells || !c->counts) {
    vekErrorCode = MOD2_ERR_NO_COLLISION;
    vekError("Can't find collision detection information");
    return nullptr;
  }
  // The limit for mesh numbers in the entries. It counts the meshes under the node's parent, those
  // inside dynamics included.
  const int32_t meshes = modGetNObjects(node->parent, MOD_MESH);
  scnGRID* g = scnCreateGrid(c->grid.cellsX, c->grid.cellsY, c->grid.cellsZ, meshes);
  if (!g) {
    vekErrorCode = MOD2_ERR_MEMORY;
    vekError("Not enough memory to copy collision detection");
    return nullptr;
  }
  // The scene gets the grid before it is filled, so a failure further down leaves it reachable
  // through the scene.
  scene->grid = g;
  g->cells.box = {c->grid.min.x, c->grid.min.y, c->grid.min.z, c->grid.max.x, c->grid.max.y, c->grid.max.z};
  // The cell size follows from the box and the cell counts, so the box has to be set first: 0 to
  // 10 over 2 cells gives 5.
  voxGridSetCellSize(&g->cells);
  if (!copyEntries(g, c, cells, meshes, sourceOf)) {
    vekErrorCode = MOD2_ERR_MEMORY;
    return nullptr;
  }
  g->meshMarks = static_cast<uint16_t*>(vekCalloc(static_cast<size_t>(meshes) + 1, sizeof(uint16_t)));
  if (!g->meshMarks) {
    vekErrorCode = MOD2_ERR_MEMORY;
    vekError("Not enough memory allocate IDProcessedList array");
    return nullptr;
  }
  g->flags &= ~kGridNoFaces;
  vekMessage("Memory requared for collision: %d", static_cast<int32_t>(scnGridGetDataSize(g)));
  return c;
}

// Hiding cells are copied unless the scene may take them from the node, so
// that each set has one owner.
void takeHiding(modOBJECT* level, scnSCENE* scene, int32_t meshesBelowFirst) {
  auto* h = reinterpret_cast<modHIDING*>(modFindID(level, 0, MOD_HIDING | MODF_SHALLOW));
  const int64_t cells = h ? cellTotal(h->grid) : 0;
  // Missing hiding data does not fail the level. The caller goes on, and a conversion that
  // succeeds ends with MOD2_ERR_NONE.
  if (!h || !cells || !h->cells) {
    vekErrorCode = MOD2_ERR_NO_HIDING;
    return;
  }
  // The cells hold one bit per mesh, so a set made for another number of meshes is left out. The
  // dimension limits come from the 16-bit cell counts in the scene.
  if (h->bitCount != meshesBelowFirst || cells > INT16_MAX * int64_t{1} || h->grid.cellsX > INT16_MAX ||
      h->grid.cellsY > INT16_MAX || h->grid.cellsZ > INT16_MAX) {
    vekErrorCode = MOD2_ERR_NONE;
    return;
  }
  const bool take = (mod2GetOptions() & MOD2_OPT_TAKE_HIDING) != 0;
  void** lists = static_cast<void**>(vekCalloc(static_cast<size_t>(cells), sizeof(void*)));
  if (!lists) return;
  const size_t bytes = static_cast<size_t>(h->bitCount) / 8 + 1;
  for (int64_t i = 0; i < cells; ++i) {
    // A cell without data stays null in the scene's list as well.
    if (!h->cells[i]) continue;
    if (take) {
      lists[i] = h->cells[i];
      h->cells[i] = nullptr;
    } else if ((lists[i] = vekMalloc(bytes))) {
      std::memcpy(lists[i], h->cells[i], bytes);
    }
  }
  scene->cellLists = lists;
  scene->cellBlock = nullptr;
  scene->cellCount[0] = static_cast<int16_t>(h->grid.cellsX);
  scene->cellCount[1] = static_cast<int16_t>(h->grid.cellsY);
  scene->cellCount[2] = static_cast<int16_t>(h->grid.cellsZ);
  scene->cellOrigin = h->grid.min;
  // cellTotal has already refused dimensions of zero, so these divisions are defined. A z range of
  // 0 to 4 over 2 cells gives 2.
  scene->cellSize = {(h->grid.max.x - h->grid.min.x) / static_cast<float>(h->grid.cellsX),
                     (h->grid.max.y - h->grid.min.y) / static_cast<float>(h->grid.cellsY),
                     (h->grid.max.z - h->grid.min.z) / static_cast<float>(h->grid.cellsZ)};
  vekErrorCode = MOD2_ERR_NONE;
}

// Faces an entry may name: those of its mesh's object, within its own set.
int32_t faceLimit(const scnSCENE* scene, const modCOLLISION* c, int32_t mesh, int32_t source) {
  // A mesh inside a dynamic has a number but no static object, so its table slot is null and its
  // limit becomes 0.
  const objINSTANCE* o = mesh < scene->staticCount ? scene->statics[mesh] : nullptr;
  // The count is unsigned, and 64 bits keep a large one from turning negative in the comparison.
  // An entry that claims 2 faces of a mesh with 1 gets a limit of 1.
  const int64_t own = static_cast<int64_t>(c->faceCounts[source]);
  return static_cast<int32_t>(std::min<int64_t>(o ? o->faceCount : 0, own));
}

// The lowest bit of a byte comes first: face 10 is bit 2 of byte 1.
bool bitSet(const uint8_t* bits, int32_t face) { return (bits[face >> 3] >> (face & 7)) & 1; }

// Per entry of the grid the sorted face numbers whose bits are set; set bits
// past the faces of the entry's mesh are left out (warned and counted). Each
// static object then gets two face-long work arrays.
bool convertPerFace(scnSCENE* scene, const modCOLLISION* c, const std::vector<int32_t>& sourceOf) {
  scnGRID* g = scene->grid;
  const int32_t entries = static_cast<int32_t>(sourceOf.size());
  // The first pass only counts and warns, so that one block can hold all face lists. The second
  // pass must pick the same faces, or it would write past that block.
  int64_t total = 0;
  for (int32_t e = 0; e < entries; ++e) {
    const int32_t src = sourceOf[e];
    const uint8_t* bits = c->faceBits[src];
    if (!bits || !c->faceCounts[src]) continue;
    const int32_t limit = faceLimit(scene, c, g->entries[e], src);
    // Rounded up to whole bytes: 3 faces give 8 bits to look at, 9 give 16. Padding bits past the
    // entry's own count are neither listed nor reported.
    const int32_t own = static_cast<int32_t>((c->faceCounts[src] - 1) / 8 + 1) * 8;
    for (int32_t f = 0; f < own; ++f) total += bitSet(bits, f) && f < limit;
    for (int32_t f = limit; f < own; ++f)
      if (bitSet(bits, f) && f < static_cast<int32_t>(c->faceCounts[src])) {
        vekWarning("Collision entry %d names face %d of %d", src, f, limit);
        _mod2CountError();
        // One warning per entry is enough, however many of its bits lie past the limit.
        break;
      }
  }
  g->faces = static_cast<uint16_t*>(vekCalloc(static_cast<size_t>(total) + 1, sizeof(uint16_t)));
  g->entryFaceCount = static_cast<uint16_t*>(vekCalloc(static_cast<size_t>(entries) + 1, sizeof(uint16_t)));
  g->entryFirstFace = static_cast<int32_t*>(vekCalloc(static_cast<size_t>(entries) + 1, sizeof(int32_t)));
  if (!g->faces || !g->entryFaceCount || !g->entryFirstFace) return false;
  int32_t at = 0;
  for (int32_t e = 0; e < entries; ++e) {
    const int32_t src = sourceOf[e];
    // Written before the skip below, so an entry without face bits still has a valid start and a
    // count of zero.
    g->entryFirstFace[e] = at;
    const uint8_t* bits = c->faceBits[src];
    if (!bits || !c->faceCounts[src]) continue;
    const int32_t limit = faceLimit(scene, c, g->entries[e], src);
    for (int32_t f = 0; f < limit; ++f)
      if (bitSet(bits, f)) {
        g->faces[at++] = static_cast<uint16_t>(f);
        ++g->entryFaceCount[e];
      }
  }
  // Two 16-bit work arrays per static object, each set in one block.
  const int32_t meshes = g->meshCapacity;
  int64_t faces = 0;
  for (int32_t m = 0; m < meshes && m < scene->staticCount; ++m)
    if (scene->statics[m]) faces += scene->statics[m]->faceCount;
  // Both sets have the same layout, so one loop fills them through pointers to the grid's fields.
  uint16_t*** sets[] = {&g->meshFaceMarks, &g->meshFaceMarks2};
  void** blocks[] = {&g->meshFaceMarksBlock, &g->meshFaceMarks2Block};
  for (int k = 0; k < 2; ++k) {
    *sets[k] = static_cast<uint16_t**>(vekCalloc(static_cast<size_t>(meshes) + 1, sizeof(uint16_t*)));
    auto* block = static_cast<uint16_t*>(vekCalloc(static_cast<size_t>(faces) + 1, sizeof(uint16_t)));
    *blocks[k] = block;
    if (!*sets[k] || !block) return false;
    int64_t next = 0;
    for (int32_t m = 0; m < meshes && m < scene->staticCount; ++m) {
      if (!scene->statics[m]) continue;
      (*sets[k])[m] = block + next;
      // Objects follow each other without gaps: after an object with 3 faces the next one's array
      // starts 3 elements further on.
      next += scene->statics[m]->faceCount;
    }
  }
  return true;
}

// What stays the same through the recursion. The texture list is only borrowed; mod2ConvertStatic
// frees it after the walk.
struct StaticWalk {
  scnSCENE* scene;
  const mod2TEXLIST* textures;
};

// Depth first, skipping dynamics with all they hold. Children of a node that is not a mesh get a
// null parent, so their meshes become the level root or hang directly below it.
bool walkStatic(StaticWalk& w, modOBJECT* node, objINSTANCE* parent) {
  modOBJECT* first = node->child;
  // The sibling list may close into a ring, so the walk ends at the first child as well as at
  // null.
  for (modOBJECT* c = first; c; c = c->next == first ? nullptr : c->next) {
    if (c->kind == MOD_DYNAMIC) continue;
    objINSTANCE* made = nullptr;
    if (c->kind == MOD_MESH) {
      made = mod2ConvertObj(c, w.textures);
      if (!made) return false;
      if (parent) {
        objAttach(parent, made);
      } else if (w.scene->level) {
        // A second top-level mesh would be lost: it goes below the first.
        objAttach(w.scene->level, made);
      } else {
        w.scene->level = made;
      }
      // A mesh with a number outside the table stays in the tree but cannot be reached by number.
      // If two meshes share a number, the later one holds the slot.
      if (c->id >= 0 && c->id < w.scene->staticCount) {
        w.scene->statics[c->id] = made;
      } else {
        vekWarning("Level mesh %s has number %d of %d", c->name, c->id, w.scene->staticCount);
        _mod2CountError();
      }
    }
    if (!walkStatic(w, c, made)) return false;
  }
  return true;
}

}  // namespace

// Returns 1 on success and 0 on failure. A null argument gives 0 without touching vekErrorCode.
int mod2ConvertStatic(modOBJECT* level, scnSCENE* scene) {
  if (!level || !scene) return 0;
  if (level->kind != MOD_MODEL || !(level->exState & kLevelModel)) {
    vekErrorCode = MOD2_ERR_NOT_LEVEL;
    return 0;
  }
  modOBJECT* firstMesh = modFindID(level, 0, MOD_MESH | MODF_SHALLOW);
  const int32_t meshes = modGetNObjects(level, MOD_MESH);
  // The first mesh counts itself: with two meshes below it the result is 3, which is also the bit
  // count the hiding cells must have.
  const int32_t below = firstMesh ? modGetNObjects(firstMesh, MOD_MESH) : 0;
  // staticCount is 16 bits wide, so a larger level is refused before the count is narrowed.
  if (meshes > INT16_MAX) {
    vekErrorCode = MOD2_ERR_BAD_INDEX;
    vekWarning("Level %s has too many meshes", level->name);
    _mod2CountError();
    return 0;
  }
  scene->staticCount = static_cast<int16_t>(meshes);
  scene->collisionMeshCount = static_cast<int16_t>(below);
  std::strncpy(scene->levelName, level->name, SCN_NAME_MAX - 1);
  scene->statics = static_cast<objINSTANCE**>(vekCalloc(static_cast<size_t>(meshes) + 1, sizeof(objINSTANCE*)));
  if (!scene->statics) {
    vekErrorCode = MOD2_ERR_MEMORY;
    vekError("Not enough memory to create static ENV list");
    return 0;
  }
  const uint32_t options = mod2GetOptions();
  std::vector<int32_t> sourceOf;
  modCOLLISION* coll = nullptr;
  // A level without a usable collision node fails here unless the options leave collision out.
  if (!(options & MOD2_OPT_NO_COLLISION) && !(coll = makeGrid(level, scene, sourceOf))) return 0;
  bool perFace = false;
  if ((options & MOD2_OPT_PERFACE) && coll) {
    // Without per-face data the level still converts, and its grid then names whole meshes only.
    perFace = coll->faceBits && coll->faceCounts && coll->entries;
    if (!perFace) vekError("Can't find per-face collision detection information");
  }
  if (!(mod2GetOptions() & MOD2_OPT_NO_HIDING)) takeHiding(level, scene, below);
  mod2TEXLIST list{};
  if (!mod2MakeTexList(level, &list)) return 0;
  // Static vertices are drawn and collided as world positions.
  modpTRSCalcLTM(level);
  // Freezing needs the matrices computed just above and must come before walkStatic, which
  // converts the vertices as it finds them.
  if (modOBJECT* first = modFindID(level, 0, MOD_MESH)) modpMeshFreezeLTM(first);
  StaticWalk w{scene, &list};
  if (!walkStatic(w, level, nullptr)) {
    vekError("Can't generate static objects tree");
    mod2FreeTexList(&list);
    return 0;
  }
  mod2FreeTexList(&list);
  if (scene->level) {
    // Sized for the largest object in the tree. The face normals below use this buffer, so it has
    // to grow first.
    if (!scnGrowWorkBuffer(scene, objGetMaxVertexCount(scene->level))) {
      vekError("Can't allocate temporary vertex list");
      return 0;
    }
    objSetFlagsTree(scene->level, OBJ_WORLD_VERTICES);
    if (options & MOD2_OPT_PERFACE) {
      objCalcFaceNormals(scene->level, &scene->work);
      if (objAllocFaceMatrices(scene->level)) objCalcFaceMatrices(scene->level);
    }
  }
  // faceLimit and the work arrays read face counts from the static objects, so this cannot run
  // before the walk. A failure is only reported; the level still counts as converted.
  if (perFace) {
    vekMessage("Converting perface CDT info...");
    vekMessage(convertPerFace(scene, coll, sourceOf) ? "Converted OK..." : "Converting failed...");
  }
  // The grid holds its own copy; the node is released only after the per-face
  // data were read from it.
  if (coll && (options & MOD2_OPT_TAKE_COLLISION)) modDestroy(modDetach(&coll->obj));
  vekErrorCode = MOD2_ERR_NONE;
  return 1;
}
