// Test face of the world's creatures: calls that only tests (tests/, testing/, bench/,
// fuzz/) make, to read and set their tuning and reach their set-up. They are defined in the module's sources
// because they reach its statics; product code never includes this file (scripts/check-includes.sh keeps it so).
#pragma once

#include "race/world/creatures/creatures_local.h"
#include "race/world/creatures/dogguard_local.h"

// ---- vultures ------------------------------------------------------------------
const vultSETTINGS* _vultGetSettings();
void _vultSetSettings(const vultSETTINGS& settings);
int32_t _vultGetCount();  // vultures created on this map

// ---- people --------------------------------------------------------------------
const inhANIM_SET* _peopleAnimSet();

// ---- crabs ---------------------------------------------------------------------
int32_t _crabCreate(scnINSTANCE* object);  // GMP_CREATE: the prototype's volume and holes

// ---- spiders -------------------------------------------------------------------
const spdrSETTINGS* _spdrGetSettings();
void _spdrSetSettings(const spdrSETTINGS& settings);

// ---- gulls ---------------------------------------------------------------------
const gullSETTINGS* _gullGetSettings();
void _gullSetSettings(const gullSETTINGS& settings);

// ---- dogs ----------------------------------------------------------------------
const dogSETTINGS* _dogGetSettings();
void _dogSetSettings(const dogSETTINGS& settings);
