// Framework internals shared between its own source files.
#pragma once
#include "core/framework/vek.h"

// Steps of vekInit/vekTerm that belong to the configuration stores and the
// module registry.
int _vekCfgStartup();
void _vekCfgTeardown();
int _vekBindPendingModules();

// The root pool of pool headers; created on first need.
vekPOOL* _vekRootPool();

// The memory hooks of a module library's copy (null in a program).
const vekMEMHOOKS* _vekMemHooks();
