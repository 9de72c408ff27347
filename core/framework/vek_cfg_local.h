// Internals of the configuration stores shared by the store, file and
// registry code of the framework.
#pragma once
#include "core/framework/vek_local.h"
#include "core/framework/vekcfg.h"

// ASCII comparison without case (names are 8-bit code-page text).
bool _vekNameEquals(const char* a, const char* b);

// New zeroed section or value at the front of its list (flags 0: loaded).
vekCFGSECTION* _veksNewSection(vekCFGSTORE* store, const char* name);
vekCFGVALUE* _veksNewValue(vekCFGSECTION* section, const char* name);

int _vekCfgCreateStores();
void _vekCfgDestroyStores();
