// Internals of the game manager's render system shared between the files of
// game/render/: the hardware record, the acquisition's states and sub-codes,
// the hardware choice, the light maps and the test calls.
// Not for other folders: they use game/gm_local.h or the faces.
#pragma once

#include "game/gm_local.h"
#include "gamelib/vekgame.h"

// ---- render system address ----
// The record the set-up dialog and the configuration read: the render
// hardware's drivers and monitors, as the shared library's set-up reads it.
using gmHARDWARE = vekgHARDWARE;

// The start-up hardware choice of game event 10 with the Shift state given
// (gmHardwareDialog asks the platform): 1 with the mode chosen for
// gmHardwareDialogWrite, 0 after Quit or a failure (told in a box).
int gmHardwareChoose(bool shiftHeld);

// Acquisition states: idle (device ready or closed), failed (until the next
// gmInitHardware), then one step a frame.
constexpr int32_t GM_ACQUIRE_IDLE = 0;
constexpr int32_t GM_ACQUIRE_FAILED = 1;
constexpr int32_t GM_ACQUIRE_FIRST = 2;
constexpr int32_t GM_ACQUIRE_LAST = 11;

// Ask 0: the stored choice must resolve; ask 1: the shared library's set-up
// dialog until it does (first pass also when ShowShift is off or Shift is
// held). 1, or 0 without a driver or when the dialog is left with Exit.
int32_t gmChooseHardware(int32_t ask);

// The texture manager's load callback: a light map's kept pixels, shaded
// with its brightness, become the picture that goes to the hardware. 1.
int gmLightMapBrightnessCB(txmTEXTURE* slot, int32_t operation);

// Every colour channel (R, G, B, I) of every kept pixel moves brightness x
// 0.5 % of the way to its maximum, clamped to the channel; 0 copies. 1, or 0
// for pictures of different layouts.
int32_t gmShadeLightMap(const pxaPICTURE* kept, pxaPICTURE* target, int32_t brightness);
int32_t gmRenderProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);

// The set-up dialog the test face can put in place of the library's.
using gmHWDIALOG = int32_t (*)(void* hardware);
