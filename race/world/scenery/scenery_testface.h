// Test face of the world's scenery: calls that only tests (tests/, testing/, bench/,
// fuzz/) make, to read and set the arrows' markers, blink and tuning and view the animated parts. They are defined
// in the module's sources because they reach its statics; product code never includes this file
// (scripts/check-includes.sh keeps it so).
#pragma once

#include "race/world/scenery/scenery_local.h"

// ---- arrows --------------------------------------------------------------------
int32_t _acpGetMarkerCount();
const acpMARKER* _acpGetMarker(int32_t index);  // null out of range
void _acpSetBlink(float timer, int32_t phase);
float _acpGetBlinkTimer();
int32_t _acpGetBlinkPhase();
const acpSETTINGS* _acpGetSettings();
void _acpSetSettings(const acpSETTINGS& settings);
snmCHANNEL* _acpGetChannel(int32_t prestart);  // the open channels, or null

// ---- animated scene objects ----------------------------------------------------
int32_t _animRadarCount();
const animRADAR_PART* _animRadar(int32_t i);
float _animRadarAngle();  // degrees
int32_t _animSubmarineCount();
const animSUBMARINE* _animSubmarine(int32_t i);
