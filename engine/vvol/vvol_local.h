// Internals shared by the visibility and trigger-volume files.
#pragma once

#include "core/framework/vek.h"
#include "modeldb/mod.h"

// The level's model-database root that GMP_INIT_MAP's parameter gives (the
// resolver of vvolSetMapRoot).
modOBJECT* _vvolMapRoot(vekPtrInt mapParam);
