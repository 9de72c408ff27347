// Test face of the multiplayer screens: calls that only tests (tests/,
// testing/, bench/, fuzz/) make, to script the slide show's draws and read
// the join screen's list. They are defined in the module's sources because
// they reach its statics; product code never includes this file.
#pragma once

#include "ui/multi/ui_multi.h"

// The multiplayer menu's random source for the slide show (0..32767; null:
// the effects' generator).
void _gmrMultiplayerSetRandom(int (*random)());
// The join screen's found sessions in list order, and the selected entry's
// index (-1 none).
int32_t _gmrNetJoinCount();
const gmrSESSIONINFO* _gmrNetJoinEntry(int32_t index);
int32_t _gmrNetJoinSelected();
// The join screen's sort mode.
int32_t _gmrNetJoinSortMode();
