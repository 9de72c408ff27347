// The interface: the layer above the race that draws every screen. So far
// the interface manager 'G_IF' 0: the interface textures read from
// "Interface.qv" and "RaceTextures.qv" and swapped between the menus and a
// race, the menu sound channels and their player, the car preview sets and
// the menu sweeps' motion. The game manager reaches it only through the
// handler of 'G_IF' and the interface table that gmrInstall hands over.
// Depends on the game manager (settings, scene, tables), the engine's
// texture manager, scene and renderer, and the sound manager's channels.
// Errors: calls answer 1/0 and log the reason; a missing file, texture or
// sound set leaves its part empty.
// Ownership: the module owns the texture list, the channels, the preview
// instances (until their map ends) and cameras; the texture manager owns
// the slots.
// Threads: main thread only.
#pragma once

#include "core/messages/gmp.h"
#include "core/r3dtypes.h"

#include <cstdint>

struct modOBJECT;
struct r3dCamera;
struct scnINSTANCE;
struct snmCHANNEL;
struct txmTEXTURE;

// Hands the handler of 'G_IF' and the interface's entries of the interface
// table to the game manager (before the start-up).
void gmrInstall();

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
// The texture manager's no-auto-load flag (in the slot's load flags).
constexpr uint32_t GMR_TEX_NO_AUTOLOAD = 0x10;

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

// ---- menu sounds ----
// Numbers: 0 focus, 1 change, 2 step, 3 press, 4 hover, 5 confirm,
// 6 question, 7 notice on a control channel; 8 and up entry number - 8 of
// "Dialog sounds" (8 screen change, 9 page change); -1 stops every control
// channel. During a race (the in-race channel exists) 0..3 play that entry
// of "MenuIngameSound" and 7 its entry 4.
constexpr int32_t UI_SOUND_FOCUS = 0;
constexpr int32_t UI_SOUND_CHANGE = 1;
constexpr int32_t UI_SOUND_STEP = 2;
constexpr int32_t UI_SOUND_PRESS = 3;
constexpr int32_t UI_SOUND_HOVER = 4;
constexpr int32_t UI_SOUND_CONFIRM = 5;
constexpr int32_t UI_SOUND_QUESTION = 6;
constexpr int32_t UI_SOUND_NOTICE = 7;
constexpr int32_t UI_SOUND_SCREEN = 8;
constexpr int32_t UI_SOUND_PAGE = 9;
constexpr int32_t UI_SOUND_STOP = -1;
constexpr int32_t UI_CONTROL_CHANNELS = 3;

// The menu sound player: plays the number for a control (its id binds a
// control channel); the sound manager's result (1 started), 0 when nothing
// played.
int32_t play(int32_t number, int32_t controlId);

// The sound manager's channel calls the interface uses: its own by default;
// a test puts in a fake (null puts the defaults back). The table is copied.
struct gmrSOUNDCALLS {
  snmCHANNEL* (*channelCreate)(modOBJECT* node);
  void (*channelDelete)(snmCHANNEL* channel, int32_t warn);
  int32_t (*channelPlay)(snmCHANNEL* channel, int32_t entry);
  int32_t (*channelIsPlaying)(const snmCHANNEL* channel);
  int32_t (*channelGetCurrent)(const snmCHANNEL* channel);
  uint32_t (*channelGetTimer)(const snmCHANNEL* channel);  // milliseconds since its entry started
  int32_t (*loadAllSounds)();
  int32_t (*unloadAllSounds)();
};
void gmrSetSoundCalls(const gmrSOUNDCALLS* calls);

// ---- car previews and sweeps ----
// Two sets (A = 0 for every single-screen preview, B = 1 for the second
// preview of the two-player screens) of three cars (index = car type) and
// their cameras; the screens read and bind them. An instance stays until its
// map ends, a camera until gmrUnloadInterface.
constexpr int32_t UI_PREVIEW_SETS = 2;
constexpr int32_t UI_PREVIEW_CARS = 3;
extern scnINSTANCE* gmrPreviewCars[UI_PREVIEW_SETS][UI_PREVIEW_CARS];
extern r3dCamera* gmrPreviewCams[UI_PREVIEW_SETS][UI_PREVIEW_CARS];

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
