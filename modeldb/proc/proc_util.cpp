// Model, sequence, spline, texture and transform utilities.
#include <cstring>

#include "modeldb/proc/proc_local.h"

// ---- Internal functions ---------------------------------------------------------

namespace {

// Visits the start node and, below it, only 'MODL', 'DESC' and 'FOLD' nodes
// (the containers models live in); visit(model) returns false to stop.
template <class Visit>
bool _eachModel(modOBJECT* node, bool isStart, Visit& visit) {
  const bool container = node->kind == MOD_MODEL || node->kind == MOD_DESCR || node->kind == MOD_FOLDER;
  // A start of another kind, such as a mesh, is still searched, but below it a model under a node
  // that is no container is not reached.
  if (!isStart && !container) return true;
  if (node->kind == MOD_MODEL && !visit(node)) return false;
  for (modOBJECT* c = modGetNextChild(node, nullptr); c; c = modGetNextChild(node, c))
    if (!_eachModel(c, false, visit)) return false;
  return true;
}

// The 'ANIM' nodes of the sequence's ID below its parent, in pre-order.
int32_t _sequenceAnims(modOBJECT* sequence, modOBJECT*** anims) {
  *anims = nullptr;
  modOBJECT* parent = sequence->parent;
  // The anims are looked for in the parent's whole subtree, so a sequence without a parent has
  // none.
  if (!parent) return 0;
  int32_t n = 0;
  modOBJECT** list = nullptr;
  int32_t allocated = 0;
  bool ok = true;
  _modpWalk(parent, MOD_ANIMATION, [&](modOBJECT* a) {
    if (a->id != sequence->id) return true;
    if (n == allocated) {
      allocated += MODP_COLLECT_STEP;
      // Growth goes through a second pointer, so a failed call leaves list on the old block; the
      // assignment in the return both notes the failure and ends the walk.
      auto* grown = static_cast<modOBJECT**>(vekRealloc(list, sizeof(modOBJECT*) * allocated));
      if (!grown) return ok = false;
      list = grown;
    }
    list[n++] = a;
    return true;
  });
  *anims = list;
  // A list cut short counts as a failure, so the callers change nothing rather than part of the
  // sequence.
  return ok ? n : -1;
}

bool _splineEmpty(const modOBJECT* node) {
  if (!_modpIs(node, MOD_SPLINE)) return false;
  const r3dSpline* s = reinterpret_cast<const modSPLINE*>(node)->spline;
  return !s || s->keyCount <= 0;
}

// Counts destroyed splines at every depth below parent; parent itself is not tested. With children
// A (empty), B and C (empty), A goes, the scan restarts at B, C goes, and the second visit to B
// adds nothing: 2.
int32_t _cleanSplines(modOBJECT* parent) {
  int32_t removed = 0;
  modOBJECT* c = modGetNextChild(parent, nullptr);
  while (c) {
    if (_splineEmpty(c)) {
      modDestroy(c);
      ++removed;
      c = modGetNextChild(parent, nullptr);  // the sibling ring changed: start again
      continue;
    }
    removed += _cleanSplines(c);
    c = modGetNextChild(parent, c);
  }
  return removed;
}

}  // namespace

// ---- Public functions: models ------------------------------------------------------

modOBJECT* modpModFind1stModel(modOBJECT* start, uint32_t exStateMask) {
  if (!start) return nullptr;
  modOBJECT* found = nullptr;
  bool several = false;
  auto visit = [&](modOBJECT* m) {
    // One shared bit is enough to match, and a mask of 0 matches no model. A second match makes
    // the answer ambiguous: the walk stops and null is returned, as when nothing matches.
    if (!(m->exState & exStateMask)) return true;
    if (found) {
      several = true;
      return false;
    }
    found = m;
    return true;
  };
  _eachModel(start, true, visit);
  return several ? nullptr : found;
}

// Gives the first match in pre-order; letter case counts, and a mask of 0 finds nothing.
modOBJECT* modpModFindName(modOBJECT* start, const char* name, uint32_t exStateMask) {
  if (!start || !name) return nullptr;
  modOBJECT* found = nullptr;
  auto visit = [&](modOBJECT* m) {
    if (!(m->exState & exStateMask) || std::strcmp(m->name, name) != 0) return true;
    found = m;
    return false;
  };
  _eachModel(start, true, visit);
  return found;
}

int modpModSetScale(modOBJECT* model, float scale) {
  if (!_modpIs(model, MOD_MODEL) || !(model->exState & MOD_MOD_STX_ANIMATION)) return 0;
  // The model must hold exactly one mesh, and it must have ID 1.
  modOBJECT* mesh = modFindID(model, 1, MOD_MESH);
  if (!mesh || modGetNObjects(model, MOD_MESH) != 1) return 0;
  // The scale replaces the old one rather than multiplying it, and the matrices are rebuilt from
  // it afterwards.
  modGetTRS(mesh)->scale = {scale, scale, scale};
  for (modOBJECT* c = modGetNextChildEx(mesh, nullptr, MOD_ANIMATION); c;
       c = modGetNextChildEx(mesh, c, MOD_ANIMATION))
    reinterpret_cast<modANIM*>(c)->scale = {scale, scale, scale};
  modpTRSCalcLTM(mesh);
  return 1;
}

// ---- Public functions: sequences and splines --------------------------------------

int modpSeqSetIndex(modOBJECT* sequence, int32_t index) {
  if (!_modpIs(sequence, MOD_SEQUENCE)) return 0;
  modOBJECT** anims;
  // Gathered before the sequence gets its new ID, because the old ID is what ties the anims to it.
  const int32_t n = _sequenceAnims(sequence, &anims);
  if (n < 0) return 0;
  for (int32_t i = 0; i < n; ++i) anims[i]->id = index;
  vekFree(anims);
  sequence->id = index;
  return 1;
}

int modpSeqDelete(modOBJECT* sequence) {
  if (!_modpIs(sequence, MOD_SEQUENCE)) return 0;
  modOBJECT** anims;
  const int32_t n = _sequenceAnims(sequence, &anims);
  if (n < 0) return 0;
  // Last first: in pre-order a nested 'ANIM' comes after its ancestor, so it
  // is gone before the ancestor's subtree is.
  for (int32_t i = n - 1; i >= 0; --i) modDestroy(anims[i]);
  vekFree(anims);
  modDestroy(sequence);
  return 1;
}

int32_t modpSplEmptyClean(modOBJECT* start) { return start ? _cleanSplines(start) : 0; }

// ---- Public functions: transforms ------------------------------------------------------

int _modpTRSCalcLTM(modOBJECT* node) {
  modTRS* t = modGetTRS(node);
  if (!t) return 0;
  r3dMComposeTRS(t->pos.x, t->pos.y, t->pos.z, t->rot.x, t->rot.y, t->rot.z, t->scale.x, t->scale.y, t->scale.z,
                 &t->local);
  // Reads just the direct parent, whose world matrix must be up to date. A parent at x 10 and a
  // child at x 2, without rotation or scaling, give world x 12.
  const modTRS* parent = node->parent ? modGetTRS(static_cast<const modOBJECT*>(node->parent)) : nullptr;
  if (parent) r3dMMultiply(&t->local, &parent->world, &t->world);
  else t->world = t->local;
  return 1;
}

void modpTRSCalcLTM(modOBJECT* start) {
  // Pre-order brings parents before their children, so a child builds on a finished world matrix.
  // The parent of start is not recalculated.
  _modpWalk(start, MOD_TRS_MARKER, [](modOBJECT* n) { return _modpTRSCalcLTM(n), true; });
}

int _modpTRSIdentity(modOBJECT* node) {
  modTRS* t = modGetTRS(node);
  if (!t) return 0;
  t->pos = {0.0f, 0.0f, 0.0f};
  t->rot = {0.0f, 0.0f, 0.0f};
  t->scale = {1.0f, 1.0f, 1.0f};
  t->local = r3dMIdentity;
  t->world = r3dMIdentity;
  return 1;
}

void modpTRSIdentity(modOBJECT* start) {
  _modpWalk(start, MOD_TRS_MARKER, [](modOBJECT* n) { return _modpTRSIdentity(n), true; });
}

// Position and direction are relative to the parent, not world values, and either output may be
// null. The matrix leaves out the scale, so scaling can't stretch or flip the direction; without
// rotation it is (0, 0, 1).
int _modpTRSGetPosDir(const modOBJECT* node, r3dV* position, r3dV* direction) {
  const modTRS* t = modGetTRS(node);
  if (!t) return 0;
  if (position) *position = t->pos;
  if (direction) {
    r3dM m;
    r3dMComposeTRS(0.0f, 0.0f, 0.0f, t->rot.x, t->rot.y, t->rot.z, 1.0f, 1.0f, 1.0f, &m);
    r3dMGetZAxis(&m, direction);
  }
  return 1;
}
