// Internals of the game manager's input layer shared between the files of
// game/input/: the menu map's actions, the cursor modes, the scripted race
// of -drive and the device manager of 'GINP'.
// Not for other folders: they use game/gm_local.h or the faces.
#pragma once

#include "game/gm_local.h"
#include "game/input/gm_input.h"

// ---- game input layer and menu cursor ----
// The menu map's actions are in game/input/gm_input.h.

// The scripted race of -drive: with -drive, before the devices are made, a
// scripted keyboard replaces the platform's devices and the address 'GDRV' 0
// holds the throttle from the race's start and closes the window when the
// race has run its seconds; removed again when 'GINP' goes. Nothing without -drive.
void _gmDriveInstall();
void _gmDriveRemove();

// The menu map of 'GINP' (its device manager: game/input/gm_input.h); null
// before it exists.
INPActionMap* gmInputGetMenuMap();

// Cursor modes: none (racing), drawn and moved by the mouse device (full
// screen), the system cursor through the window's mouse messages.
constexpr int32_t GM_CURSOR_NONE = 1, GM_CURSOR_DRAWN = 2, GM_CURSOR_SYSTEM = 3;
