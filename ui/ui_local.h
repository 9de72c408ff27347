// Internals of the interface module, shared by its files only.
#pragma once

#include "game/gm.h"
#include "ui/ui.h"

struct modOBJECT;

// ---- menu sound channels (frame/gmr_sound.cpp) ----
// The calls in use (the sound manager's unless a test put in others).
const gmrSOUNDCALLS& _gmrSound();
// The dialog channel from "Dialog sounds" and the three control channels
// from "Control sounds" of the interface tree, each made when missing and
// its node exists; all deleted (the dialog channel with a warning when it
// was never made).
void _gmrMakeMenuChannels(modOBJECT* interfaceTree);
void _gmrDeleteMenuChannels();
// The in-race channel from a "MenuIngameSound" node, when not made yet; its
// deletion.
void _gmrMakeInRaceChannel(modOBJECT* node);
void _gmrDeleteInRaceChannel();

// ---- menu frame (frame/gmr_sweeps.cpp) ----
// The sweeps' textures by name, on every screen start; one missing is
// logged at the screen's first draw only.
void _gmrFindSweepTextures();
