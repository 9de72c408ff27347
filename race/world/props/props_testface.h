// Test face of the world's props: calls that only tests (tests/, testing/, bench/,
// fuzz/) make, to set the stones' start counter and put a fake sound in. They are defined in the module's sources
// because they reach its statics; product code never includes this file (scripts/check-includes.sh keeps it so).
#pragma once

#include "race/world/props/props_local.h"

// The class-wide start counter (seconds of stone timer messages).
float _stoneStartCounter();
void _stoneSetStartCounter(float seconds);
// The knock channel calls replaced (null: the sound manager's).
void _stoneSetSound(const stoneSOUND* sound);
