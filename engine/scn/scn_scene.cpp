// The scene: prototype and object slots, the live list, creation of objects
// from prototypes with bone binding and hooks, query marks, the swept-sphere
// volume search and the collision cell grid record.
#include <strings.h>

#include <cmath>
#include <cstring>

#include "core/framework/vek.h"
#include "core/messages/scripts/scrp.h"
#include "engine/scn/scn_local.h"
#include "math/geometry/r3dgeo.h"

// ---- State -----------------------------------------------------------------

scnHOOK scnProtoHook = nullptr;
// Both object callbacks receive 0 as their second argument and run right after the hook call for
// the same event. At creation that is the last step before the object is returned; at destruction
// it is before anything has been released.
scnINSTCB scnCreateCB = nullptr;
scnINSTCB scnDestroyCB = nullptr;
// Runs at the start of scnFreeProto, while the prototype's tree, sequences, volumes and script are
// still in place to be read.
scnPROTOCB scnProtoFreeCB = nullptr;

namespace {

// Starting cull distance of a new object, and the one it keeps when its radius is not positive.
constexpr float kNoCull = 2000000.0f;
constexpr float kCullDist = 5000.0f;

// Prototypes and scene objects share this one hook, so the receiver has to tell from `code` which
// record type the pointer refers to.
void callHook(void* record, int32_t code) {
  if (scnProtoHook) scnProtoHook(record, code);
}

// Any count of zero or less gives 0, so loops over the cells simply do not run. The first factor
// is widened before multiplying: 2000 x 2000 x 2000 is 8,000,000,000, which would not fit in 32
// bits.
int64_t cellCount(const voxGRID& g) {
  if (g.countX <= 0 || g.countY <= 0 || g.countZ <= 0) return 0;
  return int64_t{g.countX} * g.countY * g.countZ;
}

// Binds every skin weight below `node` to the clone's node of its bone ID.
int bindBones(objINSTANCE* node, void* root) {
  // The lookup starts at the clone's root, not at `node`, because a bone may sit in a different
  // branch from the skin that uses it. `root` is therefore handed down unchanged through the
  // recursion.
  objINSTANCE* tree = static_cast<objINSTANCE*>(root);
  if (node->skinVertices && node->skinWeights) {
    for (int32_t i = 0; i < node->skinWeightCount; i++)
      node->skinWeights[i].bone = objFindID(tree, node->skinWeights[i].boneId);
  }
  objForAllChild(node, bindBones, root);
  return 1;
}

// Weights of a part left unbound must not point into the prototype's tree.
int unbindBones(objINSTANCE* node, void*) {
  // Unlike bindBones, this needs only the weights and not skinVertices, so a part that has weights
  // but no vertices is cleared as well.
  for (int32_t i = 0; node->skinWeights && i < node->skinWeightCount; i++) node->skinWeights[i].bone = nullptr;
  objForAllChild(node, unbindBones, nullptr);
  return 1;
}

// Applied to the direct children of the clone's root. The flags are tested at this level alone: a
// hidden child has its whole branch unbound, while a hidden part deeper in a visible branch is
// still bound.
int bindRootChild(objINSTANCE* child, void* root) {
  if (child->flags & (OBJ_HIDDEN | OBJ_ZERO_SCALE)) return unbindBones(child, nullptr);
  return bindBones(child, root);
}

// Stamps the owning object on the node and on everything below it, so that a node can be traced
// back to its scene object.
int setOwner(objINSTANCE* node, void* object) {
  node->owner = static_cast<scnINSTANCE*>(object);
  objForAllChild(node, setOwner, object);
  return 1;
}

// An object without a tree counts as neither hidden nor disabled here, so its own flags decide.
bool rootHiddenOrDisabled(const scnINSTANCE* o) {
  return o->tree && (o->tree->flags & (OBJ_HIDDEN | OBJ_DISABLED));
}

// One pair for the volume search, or false.
bool volumeReached(const scnBVOL& v, const r3dV& start, const r3dV& end, float radius) {
  r3dV d;
  r3dVSub(&end, &start, &d);
  // A sweep that does not move has no direction to intersect along, so it becomes a plain overlap
  // test. The comparison is strict: with radii 1 and 2, a centre 2.9 away is reached and one
  // exactly 3 away is not.
  if (std::fabs(d.x) <= 1e-6f && std::fabs(d.y) <= 1e-6f && std::fabs(d.z) <= 1e-6f) {
    r3dV c;
    r3dVSub(&v.centre, &start, &c);
    return r3dVLength(&c) < radius + v.radius;
  }
  float dist = 0;
  const int hit = r3dIntersectSegSphere(&start, &d, &v.centre, v.radius + radius, nullptr, &dist);
  // A result of 1 counts only if the hit distance is shorter than the sweep itself; a result of 2
  // is accepted without looking at the distance.
  return hit == 2 || (hit == 1 && dist < r3dVLength(&d));
}

}  // namespace

// ---- Shared internals ------------------------------------------------------

void _scnFreeVolumes(scnBVOL* vols, int32_t count) {
  // `count` is trusted to match the array, and grids must go before the array because it holds the
  // only pointers used to reach them.
  if (!vols) return;
  for (int32_t i = 0; i < count; i++)
    if (vols[i].type == SCNV_FACES) scnFreeGrid(vols[i].local.grid);
  vekFree(vols);
}

namespace {

// Frees the tracks and curves of a sequence array and the array.
void freeSequences(scnSEQUENCE* seqs, int32_t count) {
  if (!seqs) return;
  for (int32_t s = 0; s < count; s++) {
    scnSEQUENCE& q = seqs[s];
    // The track pointer is tested in the loop condition, so a sequence with a count but no track
    // array is skipped.
    for (int32_t t = 0; q.tracks && t < q.trackCount; t++) {
      for (r3dSpline*& c : q.tracks[t].curves) r3dSplDestroy(c);
      r3dSplDestroy(q.tracks[t].visibility);
    }
    vekFree(q.tracks);
  }
  vekFree(seqs);
}

}  // namespace

// ---- Scene -----------------------------------------------------------------

scnSCENE* scnCreate() {
  // The slot arrays rely on zeroed memory: a magic of 0 is what marks a slot as free, and a null
  // firstLive is an empty live list.
  auto* scene = static_cast<scnSCENE*>(vekCalloc(1, sizeof(scnSCENE)));
  if (!scene) return nullptr;
  scene->protos = static_cast<scnPROTO*>(vekCalloc(SCN_MAX_PROTOS, sizeof(scnPROTO)));
  scene->insts = static_cast<scnINSTANCE*>(vekCalloc(SCN_MAX_INSTS, sizeof(scnINSTANCE)));
  if (!scene->protos || !scene->insts) {
    vekFree(scene->protos);
    vekFree(scene->insts);
    vekFree(scene);
    return nullptr;
  }
  return scene;
}

void scnDestroy(scnSCENE* scene) {
  if (!scene) return;
  // This leaves objects flagged SCNF_PERSISTENT alive, so the loop after it destroys whatever
  // remains. That loop ends because each destruction unlinks the head of the list.
  scnFreeLevel(scene);
  while (scene->firstLive) scnDestroyInst(scene, scene->firstLive);
  // Prototypes go after the objects, since objects borrow their prototype's sequence array.
  for (int32_t i = 0; i < SCN_MAX_PROTOS; i++)
    if (scene->protos[i].magic) scnFreeProto(scene, &scene->protos[i]);
  vekFree(scene->protos);
  vekFree(scene->insts);
  vekFree(scene->work.vertices);
  vekFree(scene);
}

void scnFreeLevel(scnSCENE* scene) {
  if (!scene) return;
  scnDestroyAllInst(scene);
  objDestroy(scene->level);
  scene->level = nullptr;
  vekFree(scene->statics);
  scene->statics = nullptr;
  scene->staticCount = 0;
  scene->collisionMeshCount = 0;
  scnFreeGrid(scene->grid);
  scene->grid = nullptr;
  if (scene->cellLists) {
    // The cell lists come in two layouts: one shared block that all lists point into, or a
    // separate allocation per cell. With a shared block only the block may be freed, as the
    // individual pointers are not allocations of their own.
    if (scene->cellBlock) {
      vekFree(scene->cellBlock);
    } else {
      const int64_t n = (scene->cellCount[0] > 0 && scene->cellCount[1] > 0 && scene->cellCount[2] > 0)
                            ? int64_t{scene->cellCount[0]} * scene->cellCount[1] * scene->cellCount[2]
                            : 0;
      for (int64_t i = 0; i < n; i++) vekFree(scene->cellLists[i]);
    }
    vekFree(scene->cellLists);
  }
  scene->cellLists = nullptr;
  scene->cellBlock = nullptr;
  // The counts are cleared last because the per-cell loop above needs them to know how many lists
  // to free.
  std::memset(scene->cellCount, 0, sizeof scene->cellCount);
}

void scnDestroyAllInst(scnSCENE* scene) {
  if (!scene) return;
  scnINSTANCE* o = scene->firstLive;
  while (o) {
    // The link is saved first because scnDestroyInst clears the object's own `next`.
    scnINSTANCE* next = o->next;
    if (!(o->flags & SCNF_PERSISTENT)) scnDestroyInst(scene, o);
    o = next;
  }
}

int scnGrowWorkBuffer(scnSCENE* scene, int32_t vertices) {
  if (!scene || vertices < 0) return 0;
  // The buffer never shrinks; a request that already fits returns 1 without touching it. With a
  // capacity of 100, asking for 60 changes nothing and asking for 150 reallocates to exactly 150.
  if (vertices <= scene->work.capacity) return 1;
  auto* v = static_cast<r3dV*>(vekRealloc(scene->work.vertices, sizeof(r3dV) * size_t(vertices)));
  // Pointer and capacity are stored only after success, so a failed request leaves the record as
  // it was.
  if (!v) return 0;
  scene->work.vertices = v;
  scene->work.capacity = vertices;
  return 1;
}

// ---- Prototypes ------------------------------------------------------------

scnPROTO* scnFindProtoName(scnSCENE* scene, const char* name) {
  if (!scene || !name) return nullptr;
  for (int32_t i = 0; i < SCN_MAX_PROTOS; i++) {
    scnPROTO* p = &scene->protos[i];
    // Names compare without regard to case. If several prototypes share a name, the lowest slot
    // wins.
    if (p->magic == SCN_PROTO_MAGIC && strcasecmp(p->name, name) == 0) return p;
  }
  return nullptr;
}

// Takes the first slot with a zero magic and returns null when all are in use. The pointer refers
// into the scene's array and is valid until the prototype is freed.
scnPROTO* scnAllocProto(scnSCENE* scene) {
  if (!scene) return nullptr;
  for (int32_t i = 0; i < SCN_MAX_PROTOS; i++) {
    scnPROTO* p = &scene->protos[i];
    if (p->magic) continue;
    std::memset(p, 0, sizeof *p);
    p->magic = SCN_PROTO_MAGIC;
    p->volScale = 1.0f;
    // The hook comes after the defaults, so values it sets are not overwritten here.
    callHook(p, SCN_HOOK_PROTO_SETUP);
    return p;
  }
  return nullptr;
}

// Objects made from this prototype must be gone first, because they keep a pointer to it and to
// its sequences. Clearing the record resets the magic, which frees the slot and makes a second
// call return early.
void scnFreeProto(scnSCENE* scene, scnPROTO* proto) {
  if (!scene || !proto || proto->magic != SCN_PROTO_MAGIC) return;
  callHook(proto, SCN_HOOK_PROTO_FREE);
  if (scnProtoFreeCB) scnProtoFreeCB(proto, 0);
  objDestroy(proto->tree);
  freeSequences(proto->seqs, proto->seqCount);
  _scnFreeVolumes(proto->vols, proto->volCount);
  // At least one per-sequence volume is assumed, even for a prototype without sequences.
  _scnFreeVolumes(proto->seqVols, proto->seqCount > 0 ? proto->seqCount : 1);
  scrpDestroy(proto->script);
  std::memset(proto, 0, sizeof *proto);
}

// ---- Scene objects ---------------------------------------------------------

scnINSTANCE* scnCreateInstProto(scnSCENE* scene, scnPROTO* proto, const scnPLACEMENT* placement) {
  // Construction claims a slot and links it into the live list before anything that can fail, so
  // that scnDestroyInst can undo a partial object. On such a failure the destroy hook and callback
  // run although the creation hook never did.
  if (!scene || !proto || proto->magic != SCN_PROTO_MAGIC) return nullptr;
  int32_t slot = 0;
  while (slot < SCN_MAX_INSTS && scene->insts[slot].magic) slot++;
  if (slot == SCN_MAX_INSTS) return nullptr;

  scnINSTANCE* o = &scene->insts[slot];
  std::memset(o, 0, sizeof *o);
  o->magic = SCN_INST_MAGIC;
  o->placement = r3dMIdentity;
  o->invPlacement = r3dMIdentity;
  o->scene = scene;
  o->cullDist = kNoCull;
  o->seq = -1;
  o->prevSeq = -1;
  o->reqSeq = -1;
  o->scale = 1.0f;
  scnMarkDirty(o, SCND_PLACEMENT | SCND_MATRICES);
  // usedSlots is one past the highest slot in use: filling slot 4 when it stands at 2 raises it to
  // 5.
  if (slot + 1 > scene->usedSlots) scene->usedSlots = slot + 1;
  // New objects go to the head of the list, so list walks meet the newest first.
  o->next = scene->firstLive;
  if (o->next) o->next->prev = o;
  scene->firstLive = o;

  if (proto->tree) {
    o->tree = objCreateInstance(proto->tree, 0, 1);
    if (!o->tree) {
      scnDestroyInst(scene, o);
      return nullptr;
    }
    // Hidden or collapsed parts hanging off the root carry no live skin.
    objForAllChild(o->tree, bindRootChild, o->tree);
  }

  o->flags = proto->flags;
  _scnCopyName(o->name, proto->name);
  _scnCopyName(o->className, proto->className);
  o->seqCount = proto->seqCount;
  // The sequence array is borrowed from the prototype, not copied.
  o->seqs = proto->seqs;
  o->proto = proto;
  if (o->tree) o->tree->flags |= OBJ_PLACEMENT_ROOT;

  scnApplyPlacement(o, placement);
  scnMarkDirty(o, SCND_MATRICES);
  o->radius = proto->radius;

  if (!scnMakeVolumes(o, proto)) {
    scnDestroyInst(scene, o);
    return nullptr;
  }
  o->cullDist = o->radius > 0.0f ? kCullDist : kNoCull;
  if (o->tree) setOwner(o->tree, o);

  // Hook and callback come last, so they see an object with its placement, volumes and node owners
  // already set.
  callHook(o, SCN_HOOK_INST_CREATED);
  if (scnCreateCB) scnCreateCB(o, 0);
  return o;
}

void scnDestroyInst(scnSCENE* scene, scnINSTANCE* o) {
  // The magic test makes destroying an already destroyed slot a no-op, as long as the slot has not
  // been reused.
  if (!scene || !o || o->magic != SCN_INST_MAGIC) return;
  callHook(o, SCN_HOOK_INST_DESTROY);
  if (scnDestroyCB) scnDestroyCB(o, 0);
  objDestroy(o->tree);
  o->tree = nullptr;
  // Without SCNF_OWNSEQ the sequences belong to the prototype and must survive this object.
  if (o->flags & SCNF_OWNSEQ) freeSequences(o->seqs, o->seqCount);
  o->seqs = nullptr;
  _scnFreeVolumes(o->vols, o->volCount);
  _scnFreeVolumes(o->seqVols, o->seqCount);
  if (o->curVol.type == SCNV_FACES) scnFreeGrid(o->curVol.local.grid);
  vekFree(o->renderBlock);
  scrpDestroy(o->script);
  o->vols = o->seqVols = nullptr;
  o->renderBlock = nullptr;
  o->script = nullptr;

  if (o->prev) o->prev->next = o->next;
  else if (scene->firstLive == o) scene->firstLive = o->next;
  if (o->next) o->next->prev = o->prev;
  o->next = o->prev = nullptr;
  // The slot becomes free here, and this must precede the trim below, which stops at the first
  // slot still in use. With slots 0, 1 and 4 taken, destroying 4 drops usedSlots from 5 to 2.
  o->magic = 0;
  while (scene->usedSlots > 0 && scene->insts[scene->usedSlots - 1].magic == 0) scene->usedSlots--;
}

void scnForAllInst(scnSCENE* scene, scnFORALLCB callback, void* user) {
  if (!scene || !callback) return;
  for (scnINSTANCE* o = scene->firstLive; o;) {
    scnINSTANCE* next = o->next;  // the callback may destroy its object
    // A zero return from the callback ends the walk. The saved link covers only the object passed
    // in, so the callback must leave the following one alive.
    if (!callback(o, user)) return;
    o = next;
  }
}

scnINSTANCE* scnGetNextInst(scnSCENE* scene, scnINSTANCE* object) {
  if (!scene) return nullptr;
  // Passing null starts the walk, and a null result ends it. Fetch the next object before
  // destroying the current one, whose links are cleared.
  return object ? object->next : scene->firstLive;
}

scnINSTANCE* scnFindInstName(scnSCENE* scene, const char* name) {
  if (!scene || !name) return nullptr;
  // For duplicate names the most recently created object is returned, as it is nearer the head of
  // the list.
  for (scnINSTANCE* o = scene->firstLive; o; o = o->next)
    if (strcasecmp(o->name, name) == 0) return o;
  return nullptr;
}

void scnSetFlagsAllInst(scnSCENE* scene, uint32_t bits) {
  if (!scene) return;
  for (scnINSTANCE* o = scene->firstLive; o; o = o->next) o->flags |= bits;
}

void scnClearFlagsAllInst(scnSCENE* scene, uint32_t bits) {
  if (!scene) return;
  for (scnINSTANCE* o = scene->firstLive; o; o = o->next) o->flags &= ~bits;
}

// ---- Queries ---------------------------------------------------------------

void scnQueryOnly(scnSCENE* scene, scnINSTANCE* caller, uint32_t flagMask, uint32_t layerMask) {
  if (!scene) return;
  // Everything is marked first and the matching objects are then unmarked, so marks from earlier
  // queries do not carry over. A flagMask of 0 matches nothing and leaves all objects excluded,
  // whereas a layerMask of 0 turns the layer test off.
  scnSetFlagsAllInst(scene, SCNF_NOQUERY);
  for (scnINSTANCE* o = scene->firstLive; o; o = o->next) {
    if (o == caller || !(o->flags & flagMask)) continue;
    if (o->flags & (SCNF_HIDDEN | SCNF_DISABLED | SCNF_NOCONSTRAINTS)) continue;
    if (!(o->flags & SCNF_DRAWN) || rootHiddenOrDisabled(o)) continue;
    if (layerMask != 0 && !(o->layers & layerMask)) continue;
    o->flags &= ~SCNF_NOQUERY;
  }
}

void scnQueryExclude(scnSCENE* scene, scnINSTANCE* caller, uint32_t flagMask, uint32_t layerMask) {
  if (!scene) return;
  // Marks are only added, never cleared, so exclusions accumulate over calls until something
  // resets SCNF_NOQUERY. Here a flagMask of 0 excludes nothing by itself.
  for (scnINSTANCE* o = scene->firstLive; o; o = o->next) {
    if ((o->flags & (flagMask | SCNF_HIDDEN | SCNF_DISABLED | SCNF_NOCONSTRAINTS)) || rootHiddenOrDisabled(o) ||
        (layerMask != 0 && (o->layers & layerMask)))
      o->flags |= SCNF_NOQUERY;
  }
  if (caller) caller->flags |= SCNF_NOQUERY;
}

void scnQueryVolumes(scnSCENE* scene, const r3dV* start, const r3dV* end, float radius, scnVOLHIT* out,
                     int32_t* count, int32_t capacity) {
  // Hits are listed per volume, so one object can appear several times with different indices.
  // They follow list order, not distance, and the search stops once `capacity` is reached.
  int32_t n = 0;
  if (scene && start && end && out) {
    constexpr uint32_t skip = SCNF_HIDDEN | SCNF_NOQUERY | SCNF_NOVOLSEARCH | SCNF_NOCONSTRAINTS;
    for (scnINSTANCE* o = scene->firstLive; o && n < capacity; o = o->next) {
      if ((o->flags & skip) || (o->tree && (o->tree->flags & OBJ_HIDDEN))) continue;
      // The update comes after the flag tests, so skipped objects cost nothing, and before the
      // volumes are read.
      scnUpdate(o, SCND_VOLS);
      for (int32_t v = 0; v < o->volCount && n < capacity; v++) {
        const scnBVOL& vol = o->vols[v];
        if (vol.node && (vol.node->flags & OBJ_HIDDEN)) continue;
        if (volumeReached(vol, *start, *end, radius)) out[n++] = scnVOLHIT{o, v};
      }
    }
  }
  // Written even when an argument was null, so the caller then reads 0 hits.
  if (count) *count = n;
}

// ---- Collision cell grid ---------------------------------------------------

scnGRID* scnCreateGrid(int32_t cellsX, int32_t cellsY, int32_t cellsZ, int32_t meshCapacity) {
  // Only the record is allocated; its arrays start out null. meshCapacity must match the per-mesh
  // arrays attached later, since scnFreeGrid uses it as their length.
  auto* g = static_cast<scnGRID*>(vekCalloc(1, sizeof(scnGRID)));
  if (!g) return nullptr;
  g->cells.countX = cellsX;
  g->cells.countY = cellsY;
  g->cells.countZ = cellsZ;
  g->meshCapacity = meshCapacity;
  return g;
}

namespace {

// A per-mesh or per-entry array set: separate blocks unless `block` holds them.
template <typename T>
void freeSet(T** arrays, void* block, int64_t count) {
  if (!arrays) return;
  if (block) {
    vekFree(block);
  } else {
    for (int64_t i = 0; i < count; i++) vekFree(arrays[i]);
  }
  vekFree(arrays);
}

}  // namespace

void scnFreeGrid(scnGRID* g) {
  if (!g) return;
  const int64_t meshes = g->meshCapacity > 0 ? g->meshCapacity : 0;
  vekFree(g->cellEntryCount);
  vekFree(g->cellFirstEntry);
  vekFree(g->entries);
  vekFree(g->meshMarks);
  vekFree(g->entryFaceCount);
  vekFree(g->entryFirstFace);
  vekFree(g->faces);
  vekFree(g->reservedBlock);
  freeSet(g->meshFaceMarks, g->meshFaceMarksBlock, meshes);
  // freeSet returns at once when the pointer array is null, which would leave the block behind.
  // The condition matters: with an array present the block has already been freed. The same
  // pairing repeats for the sets below.
  if (!g->meshFaceMarks) vekFree(g->meshFaceMarksBlock);
  freeSet(g->entryFaceBits, g->entryFaceBitsBlock, g->entryCount);
  if (!g->entryFaceBits) vekFree(g->entryFaceBitsBlock);
  vekFree(g->meshBitsLength);
  freeSet(g->meshFaceMarks2, g->meshFaceMarks2Block, meshes);
  if (!g->meshFaceMarks2) vekFree(g->meshFaceMarks2Block);
  freeSet(g->meshPointers, g->meshPointersBlock, meshes);
  if (!g->meshPointers) vekFree(g->meshPointersBlock);
  vekFree(g->meshValues);
  // The index is released through the function stored with it, which must happen while the record
  // still exists.
  if (g->queryIndexFree) g->queryIndexFree(g->queryIndex);
  vekFree(g);
}

uint32_t scnGridGetEntryCount(const scnGRID* g) {
  if (!g || !g->cellEntryCount) return 0;
  const int64_t cells = cellCount(g->cells);
  uint32_t sum = 0;
  for (int64_t i = 0; i < cells; i++) sum += g->cellEntryCount[i];
  return sum;
}

uint32_t scnGridGetFaceCount(const scnGRID* g) {
  if (!g || !g->entryFaceCount) return 0;
  // Per-entry arrays run over the entries of all cells in sequence: cells holding 2, 0 and 3
  // entries mean that five face counts are summed.
  const uint32_t entries = scnGridGetEntryCount(g);
  uint32_t sum = 0;
  for (uint32_t i = 0; i < entries; i++) sum += g->entryFaceCount[i];
  return sum;
}

uint32_t scnGridGetDataSize(const scnGRID* g) {
  if (!g) return 0;
  const uint64_t cells = uint64_t(cellCount(g->cells));
  const uint64_t meshes = g->meshCapacity > 0 ? uint64_t(g->meshCapacity) : 0;
  const uint64_t entries = scnGridGetEntryCount(g);
  // With 8 cells, 3 meshes and 10 entries this gives 288 + 48 + 6 + 40 = 382. If a face array with
  // 25 faces is present, 50 + 60 is added, making 492.
  uint64_t size = 288 + 6 * cells + 2 * meshes + 4 * entries;
  if (g->faces) size += 2 * uint64_t(scnGridGetFaceCount(g)) + 6 * entries;
  // The sum is built in 64 bits and capped, so an oversized grid reports UINT32_MAX instead of a
  // small wrapped number.
  return size > UINT32_MAX ? UINT32_MAX : uint32_t(size);
}
