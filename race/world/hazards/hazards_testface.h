// Test face of the world's hazards: calls that only tests (tests/, testing/, bench/,
// fuzz/) make, to switch them, read their state and put settings, routes and zones in. They are defined in the
// module's sources because they reach its statics; product code never includes this file
// (scripts/check-includes.sh keeps it so).
#pragma once

#include "race/world/hazards/hazards_local.h"

// ---- bursts --------------------------------------------------------------------
void _bmngSetEnabled(int32_t enabled);
int32_t _bmngIsReady();
int32_t _bmngHasEffects();

// ---- fog -----------------------------------------------------------------------
void _fogReset();
const fogVALUES* _fogCurrent();
const fogVALUES* _fogTarget();
int32_t _fogZoneValid();
float _fogTimer();

// ---- road cars -----------------------------------------------------------------
void _rdcSetSettings(const rdcSETTINGS& settings);
ProfileTrack* _rdcGetProfile(int32_t forward);
const rdcSCHEDULER* _rdcScheduler();
void _rdcSetZones(modOBJECT* const* volumes, int32_t count);  // at most RDCR_MAX_ZONES kept
