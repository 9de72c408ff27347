// Map unloading: the address 'GUNL' 0 takes the loaded map down in eight
// steps, one a frame (the classes are told, the level, map scripts, sounds
// and the map's textures are freed), then returns where its mode says: to
// nothing more, the console, the main menu, the game mode's menus, or the
// end of the program.
// Depends on the message framework, the scene, the texture manager and the
// game's level hooks.
#include "game/map/gm_map_local.h"

#include "core/messages/gmp.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "game/raceui/gm_raceui.h"

// ---- state -----------------------------------------------------------------

namespace {

constexpr int32_t kUnloadPriority = 15;
constexpr int32_t kLastStep = 7;
// The map's textures: made with the map's flag, not kept across maps.
constexpr uint32_t kMapTexture = 0x80;
constexpr uint32_t kKeptTexture = 0x18;

int32_t g_stage = 0;

// ---- internal functions ----------------------------------------------------

gmpADDRESS* unloader() { return gmpFindAddress(GM_ADR_UNLOAD, 0); }

void destroyMapTextures() {
  // A removal shifts the later textures down: the same index is looked at again.
  for (int32_t i = 0; txmTEXTURE* t = txmGetByIndex(i);) {
    if ((t->flags & kMapTexture) && !(t->flags & kKeptTexture)) txmDestroyTexture(t);
    else ++i;
  }
}

// One step; false while it waits (the stage stays).
bool unloadStep() {
  switch (g_stage) {
    case 1: return gmfLevelHook(11) > 0;
    case 3:
      gmpBroadcastEx(GMP_TERM, 0, 0, unloader(), nullptr, nullptr);
      gmpBroadcastEx(GMP_TERM_MAP, 0, GMPB_CLASSES, unloader(), nullptr, nullptr);
      gmpSetGMPIdle();
      return true;
    case 4:
      scnFreeLevel(static_cast<scnSCENE*>(_gmScene));
      gmcFreeMapScripts();
      _gmfSetMapLoaded(0);
      return true;
    case 5: snmUnloadAllSounds(); return true;
    case 6: destroyMapTextures(); return true;
    case kLastStep:
      if (gmfLevelHook(14) == -1) return false;
      gmpClearGMPIdle();
      gmpDestroyAddress(GM_ADR_UNLOAD, 0);
      return false;
    default: return true;
  }
}

void unloadEnd(int32_t mode) {
  if (mode != GM_UNLOAD_QUIT) gmfLevelHook(14);
  switch (mode) {
    case GM_UNLOAD_CONSOLE:
      // Back to the console: no object is controlled.
      if (gmpADDRESS* text = gmpFindAddress(GM_ADR_CONSOLE, GM_CONSOLE_NUMBER)) gmpEnableAddress(text, 1);
      gmpSetFocus(nullptr, GM_FOCUS_CONTROL, 0);
      break;
    case GM_UNLOAD_MAIN_MENU: gmfLevelHook(15); break;
    case GM_UNLOAD_MODE_MENUS: gmfLevelHook(16); break;
    case GM_UNLOAD_QUIT: gmQuit(); break;
    default: break;
  }
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t _gmfUnloadProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                       gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  switch (message) {
    case GMP_CREATE:
      g_stage = 0;
      gmpCloseDialogs(0);
      gmfLevelHook(10);
      return 1;
    case GMP_TIMER:
      if (unloadStep()) ++g_stage;
      return 1;
    case GMP_DRAW: gmfLevelHook(12); return 1;
    case GMP_DESTROY:
      if (!_gmfSilent()) unloadEnd(static_cast<int32_t>(userData));
      return 1;
    default: return _gmfMapBroadcast(message);
  }
}

// With no map loaded or loading there is nothing to unload: the unload that
// ends the program ends it at once (the quit flag, not gmQuit: its close
// would come back here). A load still running ends first: it would go on
// making objects beside the unload; the unload takes down what it had made.
int gmfUnloadScene(int32_t mode) {
  if (mode == GM_UNLOAD_QUIT && !unloader()) {
    _gmfEndLoadForQuit();
    if (!_gmfMapLoaded()) {
      _gmQuitFlag = 1;
      return 1;
    }
  }
  return gmpCreateAddress(GM_ADR_UNLOAD, 0, GMPA_SYSTEM | GMPA_ENABLED, _gmfUnloadProc, mode, kUnloadPriority) ? 1
                                                                                                               : 0;
}

int32_t _gmfUnloadStage() { return g_stage; }
