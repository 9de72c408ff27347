// Animated models into scene prototypes: sequences with their part poses and
// splines, the render object tree, the volume list.
#include <cstring>

#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "engine/mod2/mod2.h"
#include "engine/mod2/mod2_local.h"
#include "math/r3d.h"
#include "modeldb/mod_kinds.h"

namespace {

constexpr uint32_t kProtoNoVolumes = 0x40;
// One past the nine curve slots 0 to 8; this channel goes into the pose's visibility pointer
// instead of its curves.
constexpr int32_t kVisibilitySlot = 9;
constexpr int32_t kConstantKind = 0x111;

void copyName(char* out, const char* name) {
  // strncpy adds no terminator when the name fills the space, hence the explicit zero.
  std::strncpy(out, name, SCN_NAME_MAX - 1);
  out[SCN_NAME_MAX - 1] = 0;
}

// The sequence's window in seconds; a frame rate below 1 is a model fault and
// gives an empty sequence.
bool fillSequence(scnSEQUENCE& s, const modSEQUENCE* q, int32_t parts) {
  // At 30 frames a second, 60 frames give a length of 2 seconds. Loop frames count from 1, so a
  // loop from 11 to 40 runs from 10 / 30 = 0.33 to 40 / 30 = 1.33 seconds. If both loop bits are
  // set, 0x02 wins and the mode is 1.
  copyName(s.name, q->obj.name);
  s.speed = q->speed;
  s.mode = 0;
  s.winStart = 0.0f;
  if (q->frameRate <= 0) {
    vekWarning("Sequence %s has no frame rate", q->obj.name);
    _mod2CountError();
  } else {
    const float rate = static_cast<float>(q->frameRate);
    s.length = static_cast<float>(q->frameCount) / rate;
    s.winEnd = s.length;
    if (q->obj.exState & 0x06) {
      s.mode = (q->obj.exState & 0x02) ? 1 : 2;
      s.winStart = static_cast<float>(q->loopStart - 1) / rate;
      s.winEnd = static_cast<float>(q->loopEnd) / rate;
    }
  }
  s.trackCount = static_cast<int16_t>(parts);
  // Made even for a sequence without a frame rate, so that its poses still have a place. The spare
  // entry keeps the request above zero bytes for a model without parts.
  s.tracks = static_cast<scnSEQTRACK*>(vekCalloc(static_cast<size_t>(parts) + 1, sizeof(scnSEQTRACK)));
  return s.tracks != nullptr;
}

bool makeSequences(scnPROTO* p, modOBJECT* model) {
  const int32_t n = modGetNObjects(model, MOD_SEQUENCE);
  // The number of meshes is the size of each sequence's pose table, which is indexed by mesh ID;
  // meshes numbered past it get no pose.
  const int32_t parts = modGetNObjects(model, MOD_MESH);
  if (n <= 0) return true;
  // Both counts are stored in 16 signed bits.
  if (n > INT16_MAX || parts > INT16_MAX) {
    vekErrorCode = MOD2_ERR_MEMORY;
    return false;
  }
  p->seqs = static_cast<scnSEQUENCE*>(vekCalloc(static_cast<size_t>(n), sizeof(scnSEQUENCE)));
  if (!p->seqs) {
    vekErrorCode = MOD2_ERR_MEMORY;
    return false;
  }
  p->seqCount = static_cast<int16_t>(n);
  for (int32_t i = 0; i < n; ++i) {
    // Sequence IDs must run from 0 to n - 1 without a gap; a missing one fails the prototype.
    modOBJECT* q = modFindID(model, i, MOD_SEQUENCE);
    if (!q) {
      vekError("FATAL: sequence ID synchronization error");
      return false;
    }
    if (!fillSequence(p->seqs[i], reinterpret_cast<modSEQUENCE*>(q), parts)) {
      vekErrorCode = MOD2_ERR_MEMORY;
      return false;
    }
  }
  return true;
}

// The part pose of (sequence, part), or null (warned and counted) for an ID
// outside the prototype's tables.
scnSEQTRACK* track(scnPROTO* p, int32_t seq, int32_t part, const char* what) {
  // The sequence is tested first, so the table is not read with a bad index. With no sequences
  // every request is refused.
  if (seq < 0 || seq >= p->seqCount || part < 0 || part >= p->seqs[seq].trackCount) {
    vekWarning("Prototype %s: %s with sequence %d, part %d out of range", p->name, what, seq, part);
    _mod2CountError();
    return nullptr;
  }
  return &p->seqs[seq].tracks[part];
}

// The order of the nine values matches the slots of slotOf: rot.y is element 4, as is 'ROTY'.
void setPose(scnSEQTRACK& t, const r3dV& pos, const r3dV& rot, const r3dV& scale) {
  const float v[9] = {pos.x, pos.y, pos.z, rot.x, rot.y, rot.z, scale.x, scale.y, scale.z};
  std::memcpy(t.defaults, v, sizeof v);
}

// What stays the same during the whole walk. The parent object and the current sequence change
// from level to level and are passed as arguments.
struct Walk {
  scnPROTO* p;
  modOBJECT* model;
  const mod2TEXLIST* textures;
  bool animation;
};

// The position in the table is the slot, so its order must not change. Both 'NODV' and 'TREV' give
// the visibility slot.
int32_t slotOf(uint32_t channel) {
  static const uint32_t kChannels[] = {'TRNX', 'TRNY', 'TRNZ', 'ROTX', 'ROTY', 'ROTZ', 'SCLX', 'SCLY', 'SCLZ'};
  for (int32_t i = 0; i < 9; ++i)
    if (kChannels[i] == channel) return i;
  if (channel == 'NODV' || channel == 'TREV') return kVisibilitySlot;
  return -1;
}

bool walk(Walk& w, modOBJECT* node, objINSTANCE* current, modOBJECT* seqNode, int32_t seq);

bool walkChildren(Walk& w, modOBJECT* node, objINSTANCE* current, modOBJECT* seqNode, int32_t seq) {
  modOBJECT* first = node->child;
  // Siblings may form a ring that leads back to the first child or end in null; the loop stops at
  // either.
  for (modOBJECT* c = first; c; c = c->next == first ? nullptr : c->next)
    if (!walk(w, c, current, seqNode, seq)) return false;
  return true;
}

// Converts the mesh, hangs it in the object tree and gives it a default pose in each sequence,
// then visits its children. Returning false ends the whole walk.
bool walkMesh(Walk& w, modOBJECT* node, objINSTANCE* current) {
  objINSTANCE* o = mod2ConvertObj(node, w.textures);
  if (!o) return false;
  objINSTANCE* below = o;
  if (current) {
    objAttach(current, o);
  } else {
    // A model has one root part; a second one would be lost, so it goes below the first.
    if (w.p->tree) {
      vekWarning("Prototype %s: mesh %s is a second root and goes below the first", w.p->name, node->name);
      objAttach(w.p->tree, o);
    } else {
      w.p->tree = o;
      // The dummy sits between the root and the parts below it: the root's child meshes are
      // attached to the dummy, not to the root. Its ID of -1 matches no part.
      objINSTANCE* dummy = objCreate();
      if (!dummy) return false;
      copyName(dummy->name, "Dummy-scale");
      dummy->id = -1;
      dummy->flags |= OBJ_PLACEMENT_ROOT;
      objAttach(o, dummy);
      below = dummy;
    }
  }
  const modTRS* trs = modGetTRS(node);
  for (int32_t s = 0; s < w.p->seqCount; ++s) {
    scnSEQTRACK* t = track(w.p, s, node->id, "mesh");
    // The pose tables are all the same size, so an ID that fails for one sequence fails for the
    // rest; stopping here counts it once.
    if (!t) break;
    // The mesh's own transform serves as the default. Poses are children of the mesh and are
    // visited afterwards, so walkAnim can overwrite it for its sequence.
    setPose(*t, trs->pos, trs->rot, trs->scale);
    t->base = o->local;
  }
  return walkChildren(w, node, below, nullptr, -1);
}

bool walkAnim(Walk& w, modOBJECT* node) {
  const auto* a = reinterpret_cast<const modANIM*>(node);
  // A pose's own ID names the sequence, its parent's ID the part.
  const int32_t part = node->parent ? node->parent->id : -1;
  modOBJECT* seqNode = modFindID(w.model, node->id, MOD_SEQUENCE | MODF_SHALLOW);
  if (!seqNode) {
    vekError("FATAL: MOD_SEQUENCE ID error");
    return false;
  }
  scnSEQTRACK* t = track(w.p, node->id, part, "pose");
  if (!t) return true;  // the pose and its splines are left out
  setPose(*t, a->pos, a->rot, a->scale);
  r3dMComposeTRS(a->pos.x, a->pos.y, a->pos.z, a->rot.x, a->rot.y, a->rot.z, a->scale.x, a->scale.y, a->scale.z,
                 &t->base);
  if ((node->exState | seqNode->exState) & 0x01) t->flags |= SCNT_SKIP;
  // Set before the children are visited, because mod2MakeSpline clears it again once a curve
  // arrives for this pose.
  t->flags |= SCNT_BASEONLY;
  return walkChildren(w, node, nullptr, seqNode, node->id);
}

bool walkSpline(Walk& w, modOBJECT* node, modOBJECT* seqNode, int32_t seq) {
  if (!seqNode) return true;  // a spline outside a pose drives nothing
  // A spline hangs below a pose and the pose below its mesh, so the part ID is two levels up.
  const modOBJECT* grand = node->parent ? node->parent->parent : nullptr;
  scnSEQTRACK* t = track(w.p, seq, grand ? grand->id : -1, "spline");
  if (!t) return true;
  if (!mod2MakeSpline(node, node->parent, seqNode, t)) {
    vekError("Can't create spline");
    return false;
  }
  return true;
}

// With animation off, poses and splines count as done and nothing below them is visited. Other
// node kinds pass no parent object on, so a mesh below one is treated as a root.
bool walk(Walk& w, modOBJECT* node, objINSTANCE* current, modOBJECT* seqNode, int32_t seq) {
  switch (node->kind) {
    case MOD_MESH: return walkMesh(w, node, current);
    case MOD_ANIMATION: return !w.animation || walkAnim(w, node);
    case MOD_SPLINE: return !w.animation || walkSpline(w, node, seqNode, seq);
    default: return walkChildren(w, node, nullptr, nullptr, -1);
  }
}

bool makeVolumes(scnPROTO* p, modOBJECT* model) {
  // Only the constraint node with ID 0 is used. Without one the prototype is still valid, marked
  // by its flag and a radius of -1.
  auto* c = reinterpret_cast<modCONSTRAINT*>(modFindID(model, 0, MOD_CONSTRAINT | MODF_SHALLOW));
  if (!c) {
    p->flags |= kProtoNoVolumes;
    p->volCount = 0;
    p->radius = -1.0f;
    return true;
  }
  const int32_t n = c->items ? c->itemCount : 0;
  p->vols = static_cast<scnBVOL*>(vekCalloc(static_cast<size_t>(n) + 1, sizeof(scnBVOL)));
  if (!p->vols) {
    vekError("Not enough memory");
    return false;
  }
  int32_t made = 0;
  for (int32_t i = 0; i < n; ++i) {
    const modCNSTITEM& item = c->items[i];
    if (item.type > 4) {
      vekWarning("Constraint item %d of %s: unknown type %u", i, p->name, item.type);
      _mod2CountError();
      continue;
    }
    // The search goes through the finished object tree, so the walk must come first. A name not
    // found fails the prototype, whereas an unknown type only drops its item.
    objINSTANCE* o = objFindName(p->tree, item.name);
    if (!o) {
      vekWarning("Constraint item: can't find object %s", item.name);
      p->volCount = made;
      return false;
    }
    scnBVOL& v = p->vols[made++];
    v.node = o;
    v.radius = item.radius;
    // Types 0 to 4 are stored as 1 to 5.
    v.type = static_cast<int32_t>(item.type) + 1;
  }
  p->volCount = made;
  p->volScale = c->volumeScale;
  p->radius = c->radius;
  return true;
}

scnPROTO* fail(scnSCENE* scene, scnPROTO* p, mod2TEXLIST* list) {
  mod2FreeTexList(list);
  scnFreeProto(scene, p);
  return nullptr;
}

}  // namespace

int mod2MakeSpline(modOBJECT* node, modOBJECT* parent, modOBJECT* seqNode, scnSEQTRACK* pose) {
  (void)parent;
  if (!node || node->kind != MOD_SPLINE || !pose) return 0;
  const auto* s = reinterpret_cast<const modSPLINE*>(node);
  const int32_t slot = slotOf(s->channel);
  if (slot < 0) {
    vekErrorCode = MOD2_ERR_SPLINE;
    vekError("mod2MakeSpline(): unknown spline type");
    return 0;
  }
  // A visibility spline of another kind is reported but still copied and used.
  if (slot == kVisibilitySlot && (!s->spline || s->spline->kind != kConstantKind)) {
    vekErrorCode = MOD2_ERR_VISIBILITY;
    vekWarning("Visibility spline: type error (CONSTANT expected)");
  }
  // The keys are shifted in a copy, so the model's spline keeps its times and can be converted
  // again without shifting twice.
  r3dSpline* copy = s->spline ? r3dSplDuplicate(s->spline) : nullptr;
  if (!copy) {
    vekErrorCode = MOD2_ERR_SPLINE;
    vekError("mod2MakeSpline(): not enough memory to copy spline");
    return 0;
  }
  const auto* q =
      seqNode && seqNode->kind == MOD_SEQUENCE ? reinterpret_cast<const modSEQUENCE*>(seqNode) : nullptr;
  // Keys are handled as raw records of keySize bytes with the time as a float at offset 4, so a
  // record needs at least 8 bytes. At 25 frames a second the shift is 0.04, and a key at 0.04
  // moves to 0. Without a frame rate the times stay as they are.
  if (q && q->frameRate > 0 && copy->keys && copy->keySize >= 8) {
    const float shift = 1.0f / static_cast<float>(q->frameRate);
    auto* bytes = static_cast<uint8_t*>(copy->keys);
    for (int32_t k = 0; k < copy->keyCount; ++k) {
      float t;
      std::memcpy(&t, bytes + static_cast<size_t>(k) * copy->keySize + 4, sizeof t);
      t -= shift;
      std::memcpy(bytes + static_cast<size_t>(k) * copy->keySize + 4, &t, sizeof t);
    }
  }
  r3dSpline*& target = slot == kVisibilitySlot ? pose->visibility : pose->curves[slot];
  // A second spline for the same channel replaces the first, which is destroyed here so that it
  // does not leak.
  r3dSplDestroy(target);
  target = copy;
  // A visibility spline alone leaves the pose marked as base only.
  if (slot < kVisibilitySlot) pose->flags &= static_cast<uint8_t>(~SCNT_BASEONLY);
  // Leaves the visibility code standing for a direct caller; mod2MakeProto clears it when it
  // succeeds.
  if (vekErrorCode != MOD2_ERR_VISIBILITY) vekErrorCode = MOD2_ERR_NONE;
  return 1;
}

scnPROTO* mod2MakeProto(modOBJECT* model, scnSCENE* scene, uint32_t flags) {
  if (!model || !scene) return nullptr;
  if (model->kind != MOD_MODEL || !(model->exState & MOD_MOD_STX_ANIMATION)) {
    vekErrorCode = MOD2_ERR_NOT_ANIMATED;
    vekError("Prototype %s has no MOD_MOD_STX_ANIMATION flag", model->name);
    return nullptr;
  }
  // The name alone decides: flags are not applied to a known prototype, and another model of the
  // same name gets the first one's.
  if (scnPROTO* known = scnFindProtoName(scene, model->name)) {
    vekErrorCode = MOD2_ERR_NONE;
    return known;
  }
  scnPROTO* p = scnAllocProto(scene);
  if (!p) {
    vekErrorCode = MOD2_ERR_MEMORY;
    vekError("Not enough memory to create prototype");
    return nullptr;
  }
  const auto* md = reinterpret_cast<const modMODEL*>(model);
  p->model = model;
  p->flags |= flags;
  p->initSeq = static_cast<int16_t>(md->initSequence);
  p->initTime = md->initTime;
  copyName(p->name, model->name);
  mod2TEXLIST list{};
  const bool animation = !(mod2GetOptions() & MOD2_OPT_NO_ANIMATION);
  // Sequences come before the walk, which writes poses into their tables.
  if (animation && !makeSequences(p, model)) return fail(scene, p, &list);
  if (!mod2MakeTexList(model, &list)) return fail(scene, p, &list);
  copyName(p->className, md->className[0] ? md->className : model->name);
  Walk w{p, model, &list, animation};
  walkChildren(w, model, nullptr, nullptr, -1);  // what was made stays
  // The objects hold the texture pointers themselves by now, so the list is no longer needed.
  mod2FreeTexList(&list);
  if (!scnGrowWorkBuffer(scene, objGetMaxVertexCount(p->tree))) {
    vekError("Can't allocate temporary vertex list");
    return fail(scene, p, &list);
  }
  if (!makeVolumes(p, model)) return fail(scene, p, &list);
  // One volume per sequence, and at least one when there are none.
  auto* seqVols =
      static_cast<scnBVOL*>(vekCalloc(static_cast<size_t>(p->seqCount > 0 ? p->seqCount : 1), sizeof(scnBVOL)));
  if (!seqVols) {
    vekError("Not enough memory");
    return fail(scene, p, &list);
  }
  if (!scnProtoSetData(p, seqVols)) {
    // Freed here only if the prototype did not take the array; otherwise it would be freed twice
    // when the prototype goes.
    if (p->seqVols != seqVols) vekFree(seqVols);
    vekError("FATAL: can't initialize BVol");
    return fail(scene, p, &list);
  }
  // Compiled last, when nothing can fail any more. A null script is accepted, and the error code
  // left by parts that were skipped is then cleared.
  p->script = mod2CompileScript(model, model->name);
  vekErrorCode = MOD2_ERR_NONE;
  return p;
}
