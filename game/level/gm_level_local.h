// Internals of the game manager's level shared between the files of
// game/level/: the race address without the race module, the network start,
// the race flags of the level hooks and the hooks' test calls.
// Not for other folders: they use game/gm_local.h or the faces.
#pragma once

#include "game/gm_local.h"

// ---- level hooks, the race address and the game's system addresses ---------
// The race flags the level hooks set and clear.
constexpr uint32_t GM_RACE_FLAG_10 = 0x10;
constexpr uint32_t GM_RACE_FLAG_100 = 0x100;
constexpr uint32_t GM_RACE_FLAG_MENUS = 0x400;  // held while the unload pushes the menus

#define GM_MAP2PL_ENTRY "2PLEntry"

// The handler of 'RACE' 0 without the race module (a map without a race)
// and of the '&CMD' address of event 11 (Map2Pl).
int32_t _gmRaceProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
int32_t _gmMap2PlCmd(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);

// The return to the menus' display mode after a race, one step a frame of
// the unload: 1 done, -1 again.
int32_t gmfMapStartStep();

// Pushes the main menu with the page of the game mode (after a race).
void gmfReturnToMenus();

// The set lap count (gmSetNLaps), whatever the mode.
int32_t gmGetSetNLaps();

// The rate 'RACE' registers with the packet server at a bandwidth level
// 0..4 (statistics items a second; a level outside takes the nearest).
int32_t gmRaceSendRate(int32_t bpsLevel);

// The map loader's calls the hooks make (the test face's call can replace them).
struct gmfLOADERCALLS {
  const gmfLOADER* (*getLoader)();
  int (*loadScene)(const char* map, const char* entryPoint);
  int32_t (*getProgress)();
  const char* (*getMapName)();
};
