// Internals shared by the conversion files.
#pragma once

#include "math/r3d.h"
#include "modeldb/mod.h"

// Counts one item skipped for a bad index.
void _mod2CountError();
// The bind matrix of a mesh: its own and those of its 'MESH' ancestors,
// nearest first.
int _mod2BindMatrix(const modOBJECT* mesh, r3dM* out);
