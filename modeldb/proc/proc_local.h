// Internals of model processing shared by its files: walks with lambdas.
#pragma once

#include "modeldb/proc/modp.h"

// Walks like modWalk with any callable: visit(node) returns false to end the
// walk. Returns the node the walk ended at, or null.
template <class Visit>
modOBJECT* _modpWalk(modOBJECT* start, uint32_t flags, Visit&& visit) {
  return modWalk(
      start, flags, [](modOBJECT* n, void* context) { return (*static_cast<Visit*>(context))(n) ? 1 : 0; },
      &visit);
}

// True for a node of the given kind.
inline bool _modpIs(const modOBJECT* node, uint32_t code) { return node && node->kind == code; }
