// Render objects, internals shared by the module's files: the tree visits the
// workers recurse with, and the checks that keep face and index data from a
// model inside the node's arrays.
#pragma once

#include <type_traits>

#include "engine/obj/obj.h"

// Calls fn(node, user) on the node itself, then depth first on its
// children; hidden or zero-scale children (and their subtrees) are skipped
// unless `all`. The node given is always visited, hidden or not. Stops at the
// first call answering 0, and then answers 0.
int _objVisitCB(objINSTANCE* node, bool all, objWALKCB fn, void* user);

template <typename Fn>
int _objVisit(objINSTANCE* node, bool all, Fn&& fn) {
  using F = std::remove_reference_t<Fn>;
  return _objVisitCB(
      node, all, [](objINSTANCE* n, void* user) -> int { return (*static_cast<F*>(user))(n); }, &fn);
}

// fn on the node and its subtree (visible part unless `all`), to the end.
template <typename Fn>
void _objForTree(objINSTANCE* node, bool all, Fn&& fn) {
  if (!node) return;
  _objVisit(node, all, [&](objINSTANCE* n) {
    fn(n);
    return 1;
  });
}

// A face whose corners all index the node's vertices, with 3 to 20 of them.
bool _objFaceOk(const objINSTANCE* node, const objFACE* face);

// Number of positions a node contributes to bounds: its index list when
// present, else all vertices; _objPosition(node, i) is the i-th of them in
// local space, or null for an index list entry beyond the vertices.
int32_t _objPositionCount(const objINSTANCE* node);
const r3dV* _objPosition(const objINSTANCE* node, int32_t i);

// A position in world space: as stored under OBJ_WORLD_VERTICES, else
// through the world matrix.
r3dV _objToWorld(const objINSTANCE* node, const r3dV* p);

// Whether an axis of this squared length is shorter than the zero-scale
// bound, as its correctly rounded root compared with the bound would answer.
bool _objAxisBelowZeroScale(float squaredLength);
