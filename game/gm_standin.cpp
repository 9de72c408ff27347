// Stand-ins for the game's modules that are not built yet: the interface,
// sound, render and input layers, the intro, faces, players, the race and
// the world. Each answers as its module does when it has nothing to do, so
// the start-up, the frame and the window procedure run whole; each goes when
// its module lands.
// Depends on the process flags and the settings store.
#include "game/gm_local.h"

#include "core/framework/vekcfg.h"

// ---- public functions ------------------------------------------------------

// ---- settings tree and control layouts ----
// The menu cursor's window mode and the input devices of menus and races.
int32_t gmcSetWindowMode(int32_t) { return 1; }
void _gmcSetInputDevices(int32_t) {}

// ---- classes, instances and the message processors ----
// Message processors, script constants, classes.
void gmInstallMessageProcessors() {}
void gmRegisterScriptConstants() {}
int32_t gmRegisterUIClasses() { return 1; }
int32_t gmRegisterWorldClasses() { return 1; }

// ---- system addresses, level hooks, race and world ----
int32_t gmCreateSystemAddresses() { return 1; }
void gmDestroySystemAddresses() {}

// ---- prototypes and the render start ----
// Sound channels of a prototype: without sound there are none to collect.
int32_t gmsSoundCollectChannelNodes(scnPROTO*, modOBJECT*) { return 1; }

// ---- map loading and unloading ----
// The sound glue: pausing around a load, the map's sounds.
void gmsSoundPause(int32_t) {}
int32_t gmsSoundIsOn() { return 0; }
int32_t snmLoadAllSounds() { return 0; }
int32_t snmUnloadAllSounds() { return 0; }
// The desktop's picture (the loading screen's background).
int32_t gmrDesktopSet(gmpADDRESS*, const char*, const char*, uint32_t) { return 1; }

// ---- render layer, hardware dialog, interface ----
void gmrApplyVideoQuality() {}
int gmHardwareDialog() { return 1; }
int gmHardwareDialogWrite() { return 1; }
int gmHardwareIsAcquiring() { return 0; }
// Of the render device's opening only the texture paths and the frame limit
// exist yet.
int gmInitHardware(int32_t) {
  gmfSetTexturePaths();
  int32_t limit = 0;
  gmSetFrameLimit(vekCfgGetInt(VEKCFG_APP, "Video", "FPS_Limit", &limit) ? limit : 0);
  return 1;
}
void gmReleaseHardware() {}
int gmrLoadInterface() { return 1; }
void gmrUnloadInterface() {}
int32_t gmInitRaceInterface() { return 1; }
void gmTermRaceInterface() {}
void gmStartupPictureDraw(int32_t) {}
void gmStartupPictureFree() {}
void gmShowFirstScreen() {}
void gmFreeSceneObjects() {}

// Sound and intro.
void gmsSoundInitDevice() {}
void gmsSoundTerm() {}
void gmsStartMusic() {}
int32_t gmIntroStep() { return 1; }
int32_t gmIntroWndHook(winWINDOW*, uint32_t, uintptr_t, intptr_t, intptr_t*) { return 0; }

// Input layer.
int gmInputWindowHook(winWINDOW*, uint32_t, uintptr_t, intptr_t, intptr_t*) { return 0; }

// Faces and players.
int gmFaceLoadAll() { return 1; }
void gmFaceReset() {}
int gmPlayerLoadAll() { return 1; }
void gmPlayerFreeAll() {}
