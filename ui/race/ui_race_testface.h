// Test face of the race interface: calls that only tests (tests/, testing/, bench/,
// fuzz/) make, to give the HUD keys and reset it. They are defined in the module's sources because
// they reach its statics; product code never includes this file
// (scripts/check-includes.sh keeps it so).
#pragma once

#include "core/messages/gmp.h"

class INPActionMap;

// The hot-key map the HUD reads instead of the in-race key layout (null: the
// layout, updated from the devices); the HUD state back to its start.
void _gmrRaceHudKeys(const INPActionMap* map);
void _gmrResetRaceHud();
// The procedure the in-race menu knows the race HUD by (null: gmrScrRaceHud),
// so that a stand-in HUD can lie under it.
void _gmrInRaceHudProc(gmpPROC hud);
