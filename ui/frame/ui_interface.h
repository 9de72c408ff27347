// The interface manager 'G_IF' 0: the interface textures read from
// "Interface.qv" and "RaceTextures.qv" and swapped between the menus and a
// race, the menu sound channels made and deleted with them, the car preview
// sets loaded (ui/draw/), the menu sweeps' motion and the chat records from
// the network. The game manager reaches it only through the handler of
// 'G_IF' and the interface table the installer hands over.
// Depends on the game manager (settings, scene, tables), the engine's
// texture manager, scene and renderer, the menu sounds (ui/sound/), the
// preview sets (ui/draw/) and the chat (ui/chat/).
// Errors: calls answer 1/0 and log the reason; a missing file, texture or
// sound set leaves its part empty.
// Ownership: the module owns the texture list, the preview instances (until
// their map ends) and cameras; the texture manager owns the slots.
// Threads: main thread only.
#pragma once

#include "core/messages/gmp.h"
#include "core/r3dtypes.h"

#include <cstdint>

struct modOBJECT;
struct txmTEXTURE;

// ---- interface manager ----

// The handler of 'G_IF' 0.
int32_t gmrInterfaceProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                         gmpADDRESS* self);

// The interface textures' kinds: what the menus' load and a map's load do
// with each (see gmrLoadInterface and gmrUnloadInterface).
constexpr int32_t GMR_TEX_PLAIN = 0;      // loaded for the menus, out of video memory during a race
constexpr int32_t GMR_TEX_PROTECTED = 1;  // as plain, its picture from its ".pxa" file given at each load
constexpr int32_t GMR_TEX_ALWAYS = 2;     // loaded for the menus and kept
constexpr int32_t GMR_TEX_INRACE = 3;     // out of video memory in the menus, loaded for a race
constexpr int32_t GMR_TEX_MAX = 250;      // entries of the texture list

struct gmrTEXENTRY {
  txmTEXTURE* slot;
  int32_t kind;  // GMR_TEX_*
};

// Reads the setting "DataLocation" and scans "<DataLocation>/Interface.qv"
// (kind plain) and "<DataLocation>/RaceTextures.qv" (kind in-race) into the
// texture list; 1, or 0 after an error ("%s can't be found", "%s can't be
// load", a full list).
int32_t gmrInitInterfaceFiles();
// The menus come: textures by kind, the menu sound channels, the sounds, the
// preview instances and cameras. 1 when every menu texture loaded.
int32_t gmrLoadInterface();
// A map comes or the program ends: textures by kind, channels, sounds,
// previews and cameras go. 1 when every in-race texture loaded.
int32_t gmrUnloadInterface();
// The per-node step of the scan: a texture node ('GLTX') gets an entry of the
// kind given (plain when null) changed by its keys "AlwaysLoad", "Protected",
// "InRace" (value "1", in that order, the last that applies wins); then its
// children. 0 stops the scan (a full list, a texture not made).
int32_t _gmrScanInterfaceTex(modOBJECT* node, const int32_t* kind);
// The texture list (tests and the screens): its count and entry n, or null.
int32_t gmrGetTexCount();
const gmrTEXENTRY* gmrGetTexEntry(int32_t n);

// ---- sweeps ----

// The menu spotlight sweeps: 'G_IF' moves each by its velocities every
// frame; the menu frame sets and draws them.
constexpr int32_t UI_SWEEPS = 5;
struct gmrSWEEP {
  r2dV pos;     // normalised screen units
  r2dV vel;     // per second
  r2dV pixPos;  // pixels
  r2dV pixVel;  // per second
  r2dV half;    // pixels: half the drawn quad's width and height
};
extern gmrSWEEP gmrSweeps[UI_SWEEPS];
